#include "FileSave.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {
std::function<QString(const QString &)> &fault()
{
    static std::function<QString(const QString &)> f;
    return f;
}
} // namespace

namespace FileSave {

Result write(const QString &path, const QByteArray &bytes,
             std::optional<QFileDevice::Permissions> permissions)
{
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
    // A small write stays in the device's buffer and a full disk shows only when it is flushed;
    // the buffer is flushed and checked here, since the commit would not report that failure.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    // Some file systems report a lack of space only when the data is synced.
    if (::fsync(file.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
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
