// A small file system filled to its last byte, for tests of what a full disk does to a write: a
// 200 KB tmpfs mounted on a fresh folder. And a limit on the size of files, which makes a write fail
// the same way everywhere. Mounting needs the superuser and a system that lets it
// mount; where either is missing the test says so and skips, and the save's failure seam
// (FileSave::setFaultForTests) covers the same path.
#pragma once
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <csignal>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

class FullDisk
{
public:
    FullDisk() = default;
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
    ~FullDisk() { unmount(); }

    // Mounts the file system; false with the reason when it cannot be had here.
    bool mount(QString *why)
    {
        if (::geteuid() != 0) {
            *why = QStringLiteral("mounting a small tmpfs needs the superuser");
            return false;
        }
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=200k") != 0) {
            *why = QStringLiteral("this system does not let the test mount a tmpfs (%1)")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_mounted = true;
        return true;
    }
    QString path() const { return m_dir.path(); }

    // Fills the file system with one file in its own folder until not a byte more fits; then gives
    // `spare` bytes back, so that a larger write fills the disk part-way through.
    bool fill(qint64 spare = 0)
    {
        QDir().mkpath(path() + QStringLiteral("/filler"));
        const int fd = ::open(QFile::encodeName(path() + QStringLiteral("/filler/bytes")).constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        const bool full = errno == ENOSPC;
        const off_t size = ::lseek(fd, 0, SEEK_END);
        const bool spared = spare <= 0 || (size > spare && ::ftruncate(fd, size - off_t(spare)) == 0);
        ::close(fd);
        return full && spared;
    }
    // Gives the space back.
    void empty() { QFile::remove(path() + QStringLiteral("/filler/bytes")); }

    void unmount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        m_mounted = false;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// While it lives, no file of this process may grow beyond `bytes`: a write past that fails with
// "File too large", as a write on a full disk fails, on any system and without the superuser.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN); // the failed write reports, instead of a signal
        rlimit limit = m_old;
        limit.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
