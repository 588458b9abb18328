// Ending processes that this program started, by the name of their executable. Only processes of
// the current user whose parent is this process are ever considered: never another user's process,
// never an unrelated program that happens to have the same name.
#pragma once
#include <QList>
#include <QString>

#include <sys/types.h>

namespace ProcessKill {

// What /proc tells about one process.
struct ProcessInfo
{
    pid_t pid = 0;
    pid_t parentPid = 0;
    uid_t realUid = 0;
    QString exeName;             // file name of the executable (or the kernel's short name when unreadable)
    bool exeNameIsShort = false; // exeName is the kernel's name, cut to 15 characters
};

// Whether a process is one to end: a child of ownPid, of user ownUid, whose executable's file
// name is exeName (letter case ignored; a trailing ".exe" of exeName is ignored when the process
// has none).
bool isTarget(const ProcessInfo &info, const QString &exeName, pid_t ownPid, uid_t ownUid);

// The processes of /proc; processes that end while they are read are left out.
QList<ProcessInfo> listProcesses();

struct Result
{
    QList<pid_t> ended;  // ended by SIGTERM within the grace time
    QList<pid_t> forced; // still running after the grace time, ended by SIGKILL
};

// Asks every child process of this program named exeName to end (SIGTERM) and kills those still
// running after graceMs (SIGKILL). An empty name ends nothing.
Result endChildProcesses(const QString &exeName, int graceMs = 1500);

} // namespace ProcessKill

// Ends the request-server processes that this program started and that are still running.
inline void KillProcess(const QString &sExeName)
{
    ProcessKill::endChildProcesses(sExeName);
}
