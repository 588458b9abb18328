// Work on files that must be plain (regular) files, such as the software logs. A path that names
// a FIFO, a device or a folder is refused without waiting: the file is opened without blocking and
// its kind is read from the open descriptor, so the check itself never waits for a reader of a
// FIFO and nothing can take the file's place between the check and the write. Every call works
// on its own descriptor, opened and closed within it, so other programs may read the file in
// between; calls are safe from any thread.
#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

namespace PlainFile {

// The reason given for a path that is there but is not a plain file.
QString notAPlainFile();

struct Status
{
    bool exists = false; // something is at the path (a plain file or not)
    bool plain = false;  // it is a plain file (links followed)
    qint64 size = 0;
    // Why the path does not name a plain file that can be looked at, when it is not simply missing:
    // it names something else (notAPlainFile), or the look itself failed (a permission, an I/O
    // error, a share that went away). Empty for a plain file and for a missing one.
    QString error;
};
// What is at the path, without opening it.
Status status(const QString &path);

// Appends the bytes. With create, a missing file is made first (created then tells so), in the
// path's own place: a link there that leads nowhere makes no file. The bytes go straight to the file, so a
// full disk shows here, and a part that got in is cut off again: the file keeps its old length. Returns the
// reason on failure, empty when every byte was written.
struct AppendResult
{
    QString error;
    bool opened = false;    // the file was open for writing (the failure was in the write)
    bool created = false;   // the call made the file
    qint64 sizeBefore = -1; // the file's length before the bytes went in (-1: not known)
};
AppendResult append(const QString &path, const QByteArray &bytes, bool create = false);

// Reads the whole file into *bytes; the reason on failure, empty on success. stop, when given, is
// asked between blocks: when it says so the read ends early with the reason readStopped().
QString read(const QString &path, QByteArray *bytes, const std::function<bool()> &stop = {});
QString readStopped();

// Cuts a plain file back to length (what was appended after it is taken back); the reason on
// failure, empty on success.
QString cutTo(const QString &path, qint64 length);
// The last bytes of a plain file (up to TailBytes), read through a descriptor opened for reading
// only; *size receives the file's length. The reason on failure.
inline constexpr qint64 TailBytes = 64 * 1024;
QString tail(const QString &path, QByteArray *bytes, qint64 *size);

// The first bytes of a plain file (up to count; fewer when it is shorter), read through a
// descriptor opened for reading only. The reason on failure.
QString head(const QString &path, qint64 count, QByteArray *bytes);

// Cuts an ending off a plain file. The file's last bytes (up to TailBytes) are read, through a
// descriptor opened for reading only, and `find` is asked where the ending begins (-1: there is
// none); only then is the file opened for writing and cut there, provided it has not grown
// meanwhile. So a file that takes appends only (an append-only file) is looked at without a
// refusal, and refuses only a cut. cut tells whether it was cut; the reason on failure, empty on
// success (also when there was nothing to cut).
using EndingFinder = std::function<qint64(const QByteArray &tail, qint64 fileSize)>;
QString cutEnding(const QString &path, const EndingFinder &find, bool *cut);

// Gives the file a new name, never replacing a file that has that name: the system's rename with
// no replacement, or, where the file system does not offer it, a second name (a link) and the old
// one removed. Never a copy. The system's reason on failure, empty on success.
QString rename(const QString &from, const QString &to);
// Gives the file a second name, never replacing a file that has that name; the reason on failure.
QString link(const QString &from, const QString &to);
// Removes the name (the file goes with its last name); the reason on failure.
QString remove(const QString &path);
// Whether both names name the same file.
bool sameFile(const QString &a, const QString &b);

// Test hooks: rename as on a file system without a rename that never replaces (a link and an
// unlink); and refuse every rename with the system error given (0: none), as a folder that lets
// files be made but not renamed refuses, where a test cannot make such a folder.
void setRenameWithoutNoReplaceForTests(bool on);
void setRenameRefusalForTests(int error);

// Cuts an existing plain file to length 0 (a missing file is not made); the reason on failure,
// empty on success.
QString clear(const QString &path);

} // namespace PlainFile
