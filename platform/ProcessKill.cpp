/*
 * Finds this process's own children by reading /proc and matching the real user, the parent and
 * the executable's name. Each match is held with a pidfd where the kernel offers one and sent
 * SIGTERM. The survivors are polled every 10 ms until graceMs has passed and then sent SIGKILL. A
 * held pidfd keeps a reused id from redirecting a signal; without one, the id is checked again
 * before each signal.
 */
#include "ProcessKill.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Reads at most 8192 bytes unbuffered; an empty result (the file cannot be opened) is taken by
// readStatus as a process that is gone.
QByteArray readSmallFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return f.read(8192);
}

// Parent, real user and state from /proc/<pid>/status; false when the process is gone.
bool readStatus(pid_t pid, pid_t &parent, uid_t &uid, char &state)
{
    const QByteArray status = readSmallFile(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.isEmpty())
        return false;
    bool haveParent = false, haveUid = false;
    state = '?';
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("PPid:")) {
            // The line reads "PPid:" followed by whitespace and the number; the five characters of
            // the key are skipped.
            parent = static_cast<pid_t>(line.mid(5).trimmed().toLongLong(&haveParent));
        } else if (line.startsWith("Uid:")) {
            // The Uid line lists the real, effective, saved and file-system ids; the first is the
            // real one.
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            if (!ids.isEmpty())
                uid = static_cast<uid_t>(ids.first().toULongLong(&haveUid));
        } else if (line.startsWith("State:")) {
            const QByteArray s = line.mid(6).trimmed();
            if (!s.isEmpty())
                state = s.at(0);
        }
    }
    // Both the parent and the uid must parse; state stays '?' when there is no State line.
    return haveParent && haveUid;
}

bool readInfo(pid_t pid, ProcessKill::ProcessInfo &info)
{
    char state = '?';
    info.pid = pid;
    if (!readStatus(pid, info.parentPid, info.realUid, state))
        return false;
    // The exe link may be unreadable, for example for a kernel thread or another user's process;
    // comm is read instead, which the kernel cuts to 15 characters.
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (!exe.isEmpty()) {
        // The kernel adds " (deleted)" (10 characters) when the executable was removed after the
        // start.
        if (exe.endsWith(QStringLiteral(" (deleted)")))
            exe.chop(10);
        info.exeName = QFileInfo(exe).fileName();
        info.exeNameIsShort = false;
    } else {
        info.exeName = QString::fromUtf8(readSmallFile(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed();
        info.exeNameIsShort = true;
    }
    return true;
}

// A handle on a process that stays valid even if its id is reused later.
int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    // Returns -1 when the kernel lacks the call or the process is already gone; callers then work
    // by id alone.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    errno = ENOSYS;
    return -1;
#endif
}

bool sendSignal(int pidFd, pid_t pid, int sig)
{
#ifdef SYS_pidfd_send_signal
    // With a handle, the signal reaches the process the handle was opened on; otherwise kill goes
    // to whatever process now holds the id.
    if (pidFd >= 0)
        return ::syscall(SYS_pidfd_send_signal, pidFd, sig, nullptr, 0) == 0;
#endif
    return ::kill(pid, sig) == 0;
}

// Still running: not gone and not a zombie waiting to be reaped.
bool isRunning(int pidFd, pid_t pid)
{
    if (pidFd >= 0) {
        pollfd p{pidFd, POLLIN, 0};
        // The pidfd becomes readable when the process ends; a zero-timeout poll that finds nothing
        // means it still runs.
        return ::poll(&p, 1, 0) == 0;
    }
    pid_t parent = 0;
    uid_t uid = 0;
    char state = '?';
    // Without a handle, a missing status or the state Z (zombie) or X (dead) counts as ended.
    return readStatus(pid, parent, uid, state) && state != 'Z' && state != 'X';
}

struct Target
{
    pid_t pid;
    int pidFd;
};

} // namespace

namespace ProcessKill {

bool isTarget(const ProcessInfo &info, const QString &exeName, pid_t ownPid, uid_t ownUid)
{
    if (exeName.isEmpty() || info.pid <= 0 || info.pid == ownPid)
        return false;
    if (info.parentPid != ownPid || info.realUid != ownUid)
        return false;
    // For example, exeName "Server.exe" and a process named "server" gives "Server", which matches
    // when letter case is ignored.
    QString wanted = exeName;
    if (wanted.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) &&
        !info.exeName.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        wanted.chop(4);
    if (info.exeNameIsShort)
        wanted = wanted.left(15);
    return info.exeName.compare(wanted, Qt::CaseInsensitive) == 0;
}

QList<ProcessInfo> listProcesses()
{
    QList<ProcessInfo> list;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        // Only numeric entries of /proc are processes; names like "self" fail to parse and are
        // skipped.
        const pid_t pid = static_cast<pid_t>(entry.toLongLong(&ok));
        if (!ok || pid <= 0)
            continue;
        ProcessInfo info;
        if (readInfo(pid, info))
            list.append(info);
    }
    return list;
}

Result endChildProcesses(const QString &exeName, int graceMs)
{
    Result result;
    if (exeName.isEmpty())
        return result;
    const pid_t ownPid = ::getpid();
    const uid_t ownUid = ::getuid();

    QList<Target> targets;
    for (const ProcessInfo &info : listProcesses()) {
        if (!isTarget(info, exeName, ownPid, ownUid))
            continue;
        // Hold the process, then check again that the id still names the same child: between
        // the scan and the handle it may have ended and its id been given to another process.
        const int fd = openPidFd(info.pid);
        ProcessInfo again;
        if (!readInfo(info.pid, again) || !isTarget(again, exeName, ownPid, ownUid)) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        // A child that cannot be signalled is not waited for; its handle is closed at once.
        if (sendSignal(fd, info.pid, SIGTERM))
            targets.append({info.pid, fd});
        else if (fd >= 0)
            ::close(fd);
    }

    QElapsedTimer clock;
    clock.start();
    while (!targets.isEmpty()) {
        // Walking backwards lets removeAt drop an entry without skipping the next one.
        for (qsizetype i = targets.size() - 1; i >= 0; --i) {
            if (!isRunning(targets[i].pidFd, targets[i].pid)) {
                result.ended.append(targets[i].pid);
                if (targets[i].pidFd >= 0)
                    ::close(targets[i].pidFd);
                targets.removeAt(i);
            }
        }
        // The test follows a full sweep, so even a graceMs of 0 checks every child once before
        // SIGKILL.
        if (targets.isEmpty() || clock.elapsed() >= graceMs)
            break;
        ::usleep(10000);
    }
    for (const Target &t : std::as_const(targets)) {
        ProcessInfo again;
        if (t.pidFd < 0 && (!readInfo(t.pid, again) || !isTarget(again, exeName, ownPid, ownUid)))
            continue; // without a handle, only an id that still names the same child is killed
        sendSignal(t.pidFd, t.pid, SIGKILL);
        // forced lists each id that was sent SIGKILL.
        result.forced.append(t.pid);
        if (t.pidFd >= 0)
            ::close(t.pidFd);
    }
    return result;
}

} // namespace ProcessKill
