/*
 * Every file operation here runs through openPlain, which opens the path without blocking and
 * keeps the descriptor only when fstat shows a regular file. Each public call then reads, writes
 * or truncates through that descriptor and closes it before it returns. Failures come back as
 * text: strerror's wording for system errors, and fixed phrases for a wrong kind of file, a short
 * write or a file that changed. cutEnding builds on tail and then opens the file a second time for
 * writing, comparing the file's size in between. rename prefers renameat2 with RENAME_NOREPLACE
 * and otherwise falls back to link and unlink; two process-wide atomics let tests force that
 * fallback or a refusal.
 */
#include "PlainFile.h"

#include <QFile>

#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlainFile {

namespace {
// The system's message for an errno value, decoded from the local 8-bit encoding.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens the path without blocking (a FIFO without a reader, a device) and keeps the descriptor
// only when it is a plain file. -1 with the reason otherwise.
int openPlain(const QString &path, int flags, QString *error, bool *created = nullptr)
{
    // The path in the file system's own encoding, as every system call below takes it.
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    // The two-step open happens only when the caller asks to be told about creation; otherwise a
    // single open carries O_CREAT as given.
    if ((flags & O_CREAT) && created) {
        // Made here when missing: tried first without O_CREAT, so the call knows which it was.
        fd = ::open(name.constData(), (flags & ~O_CREAT) | O_NONBLOCK | O_CLOEXEC);
        // Only a missing name leads to creation; any other failure, such as a permission error,
        // falls through to the report below with its own errno.
        if (fd < 0 && errno == ENOENT) {
            // O_EXCL also refuses a link at the path, even one that leads nowhere. For a dangling
            // link this gives EEXIST, the reopen below then fails with ENOENT, and no file is made
            // at the link's target.
            fd = ::open(name.constData(), flags | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
            *created = fd >= 0;
            if (fd < 0 && errno == EEXIST) // made by someone else meanwhile
                fd = ::open(name.constData(), (flags & ~O_CREAT) | O_NONBLOCK | O_CLOEXEC);
        }
    } else {
        fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        // errno is saved because the stat below may overwrite it.
        const int openError = errno;
        // A FIFO without a reader and a folder refuse the open itself: told as what they are.
        struct stat st;
        const bool special = ::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode);
        *error = special ? notAPlainFile() : systemReason(openError);
        return -1;
    }
    struct stat st;
    // The kind is read from the descriptor and not from the name again, so it belongs to the file
    // actually opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = notAPlainFile();
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

QString notAPlainFile()
{
    return QStringLiteral("it is not an ordinary file");
}

Status status(const QString &path)
{
    struct stat st;
    // An empty path yields the default Status: nothing there and no error.
    if (path.isEmpty())
        return {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        Status missing;
        // A missing name (ENOENT) leaves error empty; any other failure, such as EACCES, carries
        // its reason with exists still false.
        if (errno != ENOENT)
            missing.error = systemReason(errno);
        return missing;
    }
    if (!S_ISREG(st.st_mode))
        return {true, false, 0, notAPlainFile()};
    return {true, true, qint64(st.st_size), QString()};
}

AppendResult append(const QString &path, const QByteArray &bytes, bool create)
{
    AppendResult r;
    const int fd = openPlain(path, O_WRONLY | O_APPEND | (create ? O_CREAT : 0), &r.error, &r.created);
    if (fd < 0)
        return r;
    r.opened = true;
    struct stat st;
    // When fstat fails, before stays -1 and a failed write is then not cut back.
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    r.sizeBefore = before;
    qsizetype done = 0;
    // write may take only part of the bytes, so the loop resumes at done. EINTR is retried, and a
    // write of zero bytes counts as a failure so the loop cannot spin.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            r.error = n < 0 ? systemReason(errno) : QStringLiteral("the line was not written whole");
            break;
        }
        done += n;
    }
    // The file is cut back to its old length only on a failure and only when that length is known.
    if (!r.error.isEmpty() && before >= 0 && ::ftruncate(fd, before) != 0) {
        // The part that got in stays; the reason of the write is the one told.
    }
    ::close(fd);
    return r;
}

QString readStopped()
{
    return QStringLiteral("the read was stopped");
}

QString read(const QString &path, QByteArray *bytes, const std::function<bool()> &stop)
{
    QString error;
    const int fd = openPlain(path, O_RDONLY, &error);
    if (fd < 0)
        return error;
    // *bytes is cleared only after the open succeeded, so a failed open leaves the caller's bytes
    // as they were.
    bytes->clear();
    struct stat st;
    // The size only sets how much is reserved, and only when it fits below INT_MAX. The loop reads
    // until end of file, so bytes added during the read are taken too.
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < qint64(std::numeric_limits<int>::max()))
        bytes->reserve(qsizetype(st.st_size));
    char block[65536];
    for (;;) {
        // stop is asked before every read, so at most one 64 KiB block is read after it first says
        // yes.
        if (stop && stop()) {
            error = readStopped();
            break;
        }
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = systemReason(errno);
            break;
        }
        if (n == 0)
            break;
        bytes->append(block, n);
    }
    ::close(fd);
    return error;
}

QString cutTo(const QString &path, qint64 length)
{
    QString error;
    // The file is opened without O_TRUNC, so the open itself never cuts; ftruncate beyond the
    // current size lengthens the file with zero bytes.
    const int fd = openPlain(path, O_WRONLY, &error);
    if (fd < 0)
        return error;
    // Cut only once the descriptor is known to be a plain file.
    if (::ftruncate(fd, off_t(length)) != 0)
        error = systemReason(errno);
    ::close(fd);
    return error;
}

QString tail(const QString &path, QByteArray *bytes, qint64 *size)
{
    QString error;
    const int fd = openPlain(path, O_RDONLY, &error);
    if (fd < 0)
        return error;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = systemReason(errno);
    } else {
        *size = qint64(st.st_size);
        // For example, a file of 100000 bytes gives a length of 65536, read from offset 34464 to
        // the end.
        const qint64 length = qMin<qint64>(*size, TailBytes);
        bytes->resize(qsizetype(length));
        qint64 done = 0;
        while (done < length) {
            const ssize_t n =
                ::pread(fd, bytes->data() + done, size_t(length - done), off_t(*size - length + done));
            if (n < 0 && errno == EINTR)
                continue;
            // A zero-byte read before length is reached means the file shrank after fstat.
            if (n <= 0) {
                error = n < 0 ? systemReason(errno) : QStringLiteral("the file changed while it was read");
                break;
            }
            done += n;
        }
    }
    ::close(fd);
    return error;
}

QString head(const QString &path, qint64 count, QByteArray *bytes)
{
    QString error;
    const int fd = openPlain(path, O_RDONLY, &error);
    if (fd < 0)
        return error;
    // The buffer is sized to count and shrunk to what was read. A 40-byte file asked for 100
    // yields 40 bytes and no error; a read error keeps the bytes read before it.
    bytes->resize(qsizetype(count));
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, bytes->data() + done, size_t(count - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = systemReason(errno);
        if (n <= 0)
            break;
        done += n;
    }
    bytes->resize(qsizetype(done));
    ::close(fd);
    return error;
}

QString cutEnding(const QString &path, const EndingFinder &find, bool *cut)
{
    *cut = false;
    QByteArray last;
    qint64 size = 0;
    // The size comes from the same descriptor as the bytes, so find sees a consistent pair.
    QString error = tail(path, &last, &size);
    if (!error.isEmpty())
        return error;
    // find returns an absolute offset into the file: with size 1000 and a 20-byte ending, it
    // returns 980 and the file is cut to 980.
    const qint64 at = find(last, size);
    if (at < 0)
        return {};
    // Opened for writing only now that there is something to cut.
    const int fd = openPlain(path, O_WRONLY, &error);
    if (fd < 0)
        return error;
    struct stat now;
    if (::fstat(fd, &now) != 0)
        error = systemReason(errno);
    else if (qint64(now.st_size) != size)
        error = QStringLiteral("the file changed while it was looked at");
    else if (::ftruncate(fd, off_t(at)) != 0)
        error = systemReason(errno);
    else
        *cut = true;
    ::close(fd);
    return error;
}

namespace {
// Set by the test hook: skips renameat2 and goes straight to link and unlink.
std::atomic<bool> &renameWithoutNoReplace()
{
    static std::atomic<bool> on{false};
    return on;
}
// A nonzero errno here makes every rename fail with that error before anything is touched.
std::atomic<int> &renameRefusal()
{
    static std::atomic<int> error{0};
    return error;
}
} // namespace

QString rename(const QString &from, const QString &to)
{
    if (const int refused = renameRefusal())
        return systemReason(refused);
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (!renameWithoutNoReplace()) {
        if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
            return {};
        // Only errors that mean the flag or the call is unsupported lead to the fallback; any
        // other error, such as EEXIST for a taken name, is returned as it is.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return systemReason(errno);
    }
    // The file system has no rename that never replaces: a second name, then the first one goes.
    // A link never replaces an existing name either.
    if (::link(a.constData(), b.constData()) != 0)
        return systemReason(errno);
    // When the old name cannot be removed, the new one is taken away again so the file keeps a
    // single name; the added text says when that also fails.
    if (::unlink(a.constData()) != 0) {
        QString error = systemReason(errno);
        if (::unlink(b.constData()) != 0) // the file keeps its one name, where it can
            error += QStringLiteral("; the file keeps the second name \"") + to + QLatin1Char('"');
        return error;
    }
    return {};
}

QString link(const QString &from, const QString &to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return systemReason(errno);
    return {};
}

QString remove(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return systemReason(errno);
    return {};
}

// Both names must resolve and share device and inode; a missing name gives false.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa;
    struct stat sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void setRenameWithoutNoReplaceForTests(bool on)
{
    renameWithoutNoReplace() = on;
}

void setRenameRefusalForTests(int error)
{
    renameRefusal() = error;
}

QString clear(const QString &path)
{
    // cutTo opens without O_CREAT, so a missing file gives an error and is not made.
    return cutTo(path, 0);
}

} // namespace PlainFile
