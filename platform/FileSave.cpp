#include "FileSave.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {
std::function<QString(const QString &)> &fault()
{
    static std::function<QString(const QString &)> f;
    return f;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all bytes to the file descriptor; the system's reason when a write fails. A write that
// stops part-way (the disk filled up meanwhile) is followed by one for the rest, which then tells
// why: the buffered writer of the file device would report it as an unknown error.
QString writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A regular file never takes no byte of a write without an error; should one, the write
        // ends there rather than trying for ever.
        if (n <= 0)
            return systemReason(n < 0 ? errno : EIO);
        data += n;
        left -= n;
    }
    return {};
}
} // namespace

namespace FileSave {

Result write(const QString &path, const QByteArray &bytes,
             std::optional<QFileDevice::Permissions> permissions, AtLink atLink)
{
    // The saved file writes through a link to the file it leads to; a link that must not be
    // followed is taken away first, so the new file is made in its place.
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (atLink == AtLink::Replace && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::unlink(name.constData()) != 0 && errno != ENOENT)
        return {Result::Open, systemReason(errno)};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {Result::Open, file.errorString()};
    const auto fail = [&file](const QString &reason) {
        // The temporary file goes; the old file was never touched.
        file.cancelWriting();
        return Result{Result::Write, reason};
    };
    if (permissions && !file.setPermissions(*permissions))
        return fail(file.errorString());
    // The bytes go to the temporary file's descriptor directly (nothing of them waits in a buffer
    // that the commit would flush without reporting), so every failure carries its own reason.
    if (const QString reason = writeAll(file.handle(), bytes); !reason.isEmpty())
        return fail(reason);
    // Some file systems report a lack of space only when the data is synced.
    if (::fsync(file.handle()) != 0)
        return fail(systemReason(errno));
    if (fault()) {
        const QString reason = fault()(path);
        if (!reason.isEmpty())
            return fail(reason);
    }
    if (!file.commit())
        return {Result::Replace, file.errorString()};
    return {};
}

void setFaultForTests(std::function<QString(const QString &)> f)
{
    fault() = std::move(f);
}

} // namespace FileSave
