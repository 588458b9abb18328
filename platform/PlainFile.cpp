#include "PlainFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlainFile {

namespace {
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens the path without blocking (a FIFO without a reader, a device) and keeps the descriptor
// only when it is a plain file. -1 with the reason otherwise.
int openPlain(const QString &path, int flags, QString *error, bool *created = nullptr, bool throughLink = false)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    if ((flags & O_CREAT) && created) {
        // Made here when missing: tried first without O_CREAT, so the call knows which it was.
        fd = ::open(name.constData(), (flags & ~O_CREAT) | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(name.constData(), flags | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
            *created = fd >= 0;
            if (fd < 0 && errno == EEXIST) { // made by someone else meanwhile
                fd = ::open(name.constData(), (flags & ~O_CREAT) | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0 && errno == ENOENT && throughLink) {
                    // A link whose file is gone (archived under another of its names): the file is
                    // made where the link leads.
                    fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
                    *created = fd >= 0;
                }
            }
        }
    } else {
        fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        const int openError = errno;
        // A FIFO without a reader and a folder refuse the open itself: told as what they are.
        struct stat st;
        const bool special = ::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode);
        *error = special ? notAPlainFile() : systemReason(openError);
        return -1;
    }
    struct stat st;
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
    if (path.isEmpty())
        return {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        Status missing;
        if (errno != ENOENT)
            missing.error = systemReason(errno);
        return missing;
    }
    if (!S_ISREG(st.st_mode))
        return {true, false, 0, notAPlainFile()};
    return {true, true, qint64(st.st_size), QString()};
}

AppendResult append(const QString &path, const QByteArray &bytes, bool create, bool throughLink)
{
    AppendResult r;
    const int fd =
        openPlain(path, O_WRONLY | O_APPEND | (create ? O_CREAT : 0), &r.error, &r.created, throughLink);
    if (fd < 0)
        return r;
    r.opened = true;
    struct stat st;
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    r.sizeBefore = before;
    qsizetype done = 0;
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
    bytes->clear();
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < qint64(std::numeric_limits<int>::max()))
        bytes->reserve(qsizetype(st.st_size));
    char block[65536];
    for (;;) {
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
    const int fd = openPlain(path, O_WRONLY, &error);
    if (fd < 0)
        return error;
    // Cut only once the descriptor is known to be a plain file.
    if (::ftruncate(fd, off_t(length)) != 0)
        error = systemReason(errno);
    ::close(fd);
    return error;
}

QString cutEnding(const QString &path, const QByteArray &ending, bool *cut)
{
    *cut = false;
    QString error;
    const int fd = openPlain(path, O_RDWR, &error);
    if (fd < 0)
        return error;
    struct stat st;
    QByteArray tail(ending.size(), '\0');
    if (::fstat(fd, &st) != 0) {
        error = systemReason(errno);
    } else if (st.st_size >= ending.size()) {
        const off_t at = st.st_size - ending.size();
        const ssize_t n = ::pread(fd, tail.data(), size_t(tail.size()), at);
        if (n < 0)
            error = systemReason(errno);
        else if (n == tail.size() && tail == ending) {
            if (::ftruncate(fd, at) != 0)
                error = systemReason(errno);
            else
                *cut = true;
        }
    }
    ::close(fd);
    return error;
}

QString clear(const QString &path)
{
    return cutTo(path, 0);
}

} // namespace PlainFile
