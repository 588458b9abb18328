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
// path's own place: a link there that leads nowhere makes no file, unless throughLink asks for the
// file where the link leads (a log named by a link to it, whose file went to its archive). The bytes
// go straight to the file, so a full disk shows here, and a part that got in is cut off again: the
// file keeps its old length. Returns the reason on failure, empty when every byte was written.
struct AppendResult
{
    QString error;
    bool opened = false;    // the file was open for writing (the failure was in the write)
    bool created = false;   // the call made the file
    qint64 sizeBefore = -1; // the file's length before the bytes went in (-1: not known)
};
AppendResult append(const QString &path, const QByteArray &bytes, bool create = false, bool throughLink = false);

// Reads the whole file into *bytes; the reason on failure, empty on success. stop, when given, is
// asked between blocks: when it says so the read ends early with the reason readStopped().
QString read(const QString &path, QByteArray *bytes, const std::function<bool()> &stop = {});
QString readStopped();

// Cuts a plain file back to length (what was appended after it is taken back); the reason on
// failure, empty on success.
QString cutTo(const QString &path, qint64 length);
// Cuts the bytes off the end of a plain file when it ends with them (cut then tells so); the
// reason on failure, empty on success (also when the file does not end with them).
QString cutEnding(const QString &path, const QByteArray &ending, bool *cut);

// Cuts an existing plain file to length 0 (a missing file is not made); the reason on failure,
// empty on success.
QString clear(const QString &path);

} // namespace PlainFile
