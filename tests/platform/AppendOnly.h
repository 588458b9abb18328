// A file or folder made append-only, as an administrator protects logs: a file that takes appends
// only (no cut, no rename), a folder where files can be made but none renamed or removed; or made
// immutable (Immutable): a file that takes no write at all. Setting the mark needs the superuser
// and a file system that keeps it; where either is missing the test says so. The mark is taken off
// again when the holder goes, so that the folder can be cleaned up.
#pragma once
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

template <int Flag> class FileMark
{
public:
    FileMark() = default;
    FileMark(const FileMark &) = delete;
    FileMark &operator=(const FileMark &) = delete;
    ~FileMark() { release(); }

    // Marks the path; false with the reason when it cannot be done here.
    bool mark(const QString &path, QString *why)
    {
        if (!set(path, true, why))
            return false;
        m_path = path;
        return true;
    }
    void release()
    {
        QString ignored;
        if (!m_path.isEmpty())
            set(m_path, false, &ignored);
        m_path.clear();
    }

private:
    static bool set(const QString &path, bool on, QString *why)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | Flag) : (flags & ~Flag);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!done)
            *why = QStringLiteral("the mark cannot be set here (%1)")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return done;
    }

    QString m_path;
};

using AppendOnly = FileMark<FS_APPEND_FL>;
using Immutable = FileMark<FS_IMMUTABLE_FL>;
