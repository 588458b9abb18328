// Work on files that must be plain (regular) files, such as the software logs. A path that names
// a FIFO, a device or a folder is refused without waiting: the file is opened without blocking and
// its kind is read from the open descriptor, so the check itself never waits for a reader of a
// FIFO and nothing can take the file's place between the check and the write. Every call works
// on its own descriptor, opened and closed within it, so other programs may read the file in
// between; calls are safe from any thread.
#pragma once
#include <QByteArray>
#include <QString>

namespace PlainFile {

// The reason given for a path that is there but is not a plain file.
QString notAPlainFile();

struct Status
{
    bool exists = false; // something is at the path (a plain file or not)
    bool plain = false;  // it is a plain file (links followed)
    qint64 size = 0;
};
// What is at the path, without opening it.
Status status(const QString &path);

// Appends the bytes. With create, a missing file is made first (created then tells so). The bytes
// go straight to the file, so a full disk shows here, and a part that got in is cut off again: the
// file keeps its old length. Returns the reason on failure, empty when every byte was written.
struct AppendResult
{
    QString error;
    bool opened = false;  // the file was open for writing (the failure was in the write)
    bool created = false; // the call made the file
};
AppendResult append(const QString &path, const QByteArray &bytes, bool create = false);

// Reads the whole file into *bytes; the reason on failure, empty on success.
QString read(const QString &path, QByteArray *bytes);

// Cuts an existing plain file to length 0 (a missing file is not made); the reason on failure,
// empty on success.
QString clear(const QString &path);

} // namespace PlainFile
