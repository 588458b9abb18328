// The one way a whole file is written: the new contents go to a temporary file beside the old
// one, are written through to the disk and synced, and only then take the old file's place. On any
// failure (a full disk, a read-only folder, a file system that reports the error late) the old file
// stays byte for byte as it was and the caller is told why.
#pragma once
#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

namespace FileSave {

struct Result
{
    enum Stage { Done, Open, Write, Replace };
    Stage stage = Done; // where it failed: the temporary file, its contents, or taking the old place
    QString error;      // the system's reason; empty on success
    bool ok() const { return stage == Done; }
};

// What a write does with a link in the file's place.
enum class AtLink {
    Follow,  // the file the link leads to takes the new contents (a workspace kept elsewhere)
    Replace, // the link goes and a file takes its place; what it led to is left untouched
};

// Writes bytes as the whole new contents of path. The new file gets `permissions` before any byte
// goes in (a secret is never readable by others, not even for a moment); without them it keeps
// those of the old file, or the usual ones of a new file.
Result write(const QString &path, const QByteArray &bytes,
             std::optional<QFileDevice::Permissions> permissions = std::nullopt, AtLink atLink = AtLink::Follow);

// For tests: called with the path of every write once its bytes are in the temporary file; a
// non-empty answer makes that write fail there with this reason, as a disk that filled up would.
// An empty function removes it.
void setFaultForTests(std::function<QString(const QString &path)> fault);

} // namespace FileSave
