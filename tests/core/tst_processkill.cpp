// Ending left-over request-server processes: only children of this program, of this user, with
// the executable's name, are ended; a same-named process that is not a child, and a child of
// another user, are left running.
#include "ProcessKill.h"
#include "TestTime.h"
#include "XdgTestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reads the process's /proc status file; an unreadable file means the process is gone, and a
// zombie (Z) or dead (X) state also counts as not alive, because an ended child keeps its /proc
// entry until it is reaped.
bool alive(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = status.readAll();
    return !s.contains("State:\tZ") && !s.contains("State:\tX");
}
// Returns the PPid field of the /proc status file, or -1 when the file cannot be read or has no
// such line.
pid_t parentOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("PPid:"))
            return pid_t(line.mid(5).trimmed().toInt());
    return -1;
}
} // namespace

static const XdgTestHome g_home;

class tst_ProcessKill : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_server; // a copy of sleep named like the request server
    // Ids from startStray; this test is not their parent, so no QProcess ends them and
    // cleanupTestCase must.
    QList<pid_t> m_strays;

    // Runs the program with the argument 60 as a child owned by the test object; returns null if
    // it has not started within the scaled 5 s, so callers QVERIFY the pointer.
    QProcess *startChild(const QString &program)
    {
        auto *p = new QProcess(this);
        p->start(program, {"60"});
        if (!p->waitForStarted(QarnTest::scaled(5000)))
            return nullptr;
        return p;
    }
    // A process with the server's name whose parent is not this test: started through a shell
    // that exits at once, so the process is handed to the system's reaper.
    pid_t startStray()
    {
        QProcess sh;
        // The shell backgrounds the server copy with its output sent to /dev/null and prints only
        // its pid ($!), so the pid is all that stdout carries.
        sh.start("/bin/sh", {"-c", QString("'%1' 60 >/dev/null 2>&1 & echo $!").arg(m_server)});
        if (!sh.waitForFinished(QarnTest::scaled(5000)))
            return -1;
        const pid_t pid = pid_t(sh.readAllStandardOutput().trimmed().toInt());
        // A failed toInt gives 0, which is not recorded.
        if (pid > 0)
            m_strays.append(pid);
        QElapsedTimer t;
        t.start();
        // Polls every 10 ms for up to a scaled 2 s while the process still reports this test as
        // its parent; -1 from parentOf (process gone) also ends the wait.
        while (parentOf(pid) == ::getpid() && t.elapsed() < QarnTest::scaled(2000))
            QTest::qWait(10);
        return pid;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Lets group and other users read and enter the temporary directory, so the user in
        // leavesChildOfAnotherUser can run the copy inside it.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                QFile::ExeGroup);
        // The copy of sleep gets the server's name, so its executable name matches the name passed
        // to endChildProcesses.
        m_server = m_dir.filePath("QarnThreadCOM");
        QVERIFY(QFile::copy("/bin/sleep", m_server));
        QVERIFY(QFile::setPermissions(m_server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                    QFile::ExeGroup));
    }

    // Only strays that are still alive and whose parent is not this test are sent SIGKILL.
    void cleanupTestCase()
    {
        // The strays were started by this test; end them by their ids.
        for (pid_t pid : std::as_const(m_strays))
            if (alive(pid) && parentOf(pid) != ::getpid())
                ::kill(pid, SIGKILL);
    }

    void targetRule_data()
    {
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("parent");
        QTest::addColumn<int>("uid");
        QTest::addColumn<QString>("exe");
        QTest::addColumn<bool>("shortName");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("target");
        // This process is 100, user 1000.
        QTest::newRow("own child") << 200 << 100 << 1000 << "QarnThreadCOM" << false << "QarnThreadCOM"
                                   << true;
        // Letter case of the executable name is ignored, and a ".exe" ending on the wanted name is
        // dropped in the next row.
        QTest::newRow("letter case") << 200 << 100 << 1000 << "qarnthreadcom" << false << "QarnThreadCOM"
                                     << true;
        QTest::newRow(".exe asked") << 200 << 100 << 1000 << "QarnThreadCOM" << false << "QarnThreadCOM.exe"
                                    << true;
        QTest::newRow("other user") << 200 << 100 << 0 << "QarnThreadCOM" << false << "QarnThreadCOM"
                                    << false;
        QTest::newRow("not a child") << 200 << 1 << 1000 << "QarnThreadCOM" << false << "QarnThreadCOM"
                                     << false;
        // Parent 150 is not this process: only direct children are targets.
        QTest::newRow("grandchild") << 200 << 150 << 1000 << "QarnThreadCOM" << false << "QarnThreadCOM"
                                    << false;
        QTest::newRow("longer name ending in it")
            << 200 << 100 << 1000 << "MyQarnThreadCOM" << false << "QarnThreadCOM" << false;
        QTest::newRow("other child") << 200 << 100 << 1000 << "xdg-email" << false << "QarnThreadCOM"
                                     << false;
        // A pid equal to this process's own pid is never a target, even with a matching name.
        QTest::newRow("itself") << 100 << 100 << 1000 << "QarnThreadCOM" << false << "QarnThreadCOM" << false;
        QTest::newRow("empty name") << 200 << 100 << 1000 << "QarnThreadCOM" << false << "" << false;
        QTest::newRow("kernel short name")
            << 200 << 100 << 1000 << "QarnThreadCOM" << true << "QarnThreadCOM" << true;
        // With exeNameIsShort, the 15-character name "QarnRequestServ" matches "QarnRequestServer"
        // by its first 15 characters, the length the kernel keeps for a process's short name.
        QTest::newRow("kernel short name cut")
            << 200 << 100 << 1000 << "QarnRequestServ" << true << "QarnRequestServer" << true;
    }
    void targetRule()
    {
        QFETCH(int, pid);
        QFETCH(int, parent);
        QFETCH(int, uid);
        QFETCH(QString, exe);
        QFETCH(bool, shortName);
        QFETCH(QString, wanted);
        QFETCH(bool, target);
        ProcessKill::ProcessInfo info;
        info.pid = pid;
        info.parentPid = parent;
        info.realUid = uid_t(uid);
        info.exeName = exe;
        info.exeNameIsShort = shortName;
        // 100 and 1000 stand for this process's pid and real uid, matching the rows' parent and
        // uid columns.
        QCOMPARE(ProcessKill::isTarget(info, wanted, 100, 1000), target);
    }

    void listSeesOwnChild()
    {
        QProcess *child = startChild(m_server);
        QVERIFY(child);
        const pid_t pid = pid_t(child->processId());
        bool seen = false;
        // Lists the live processes; the entry for the child must carry this test as parent, this
        // user, and the name of the copied file.
        for (const ProcessKill::ProcessInfo &info : ProcessKill::listProcesses()) {
            if (info.pid != pid)
                continue;
            seen = true;
            QCOMPARE(info.parentPid, ::getpid());
            QCOMPARE(info.realUid, ::getuid());
            QCOMPARE(info.exeName, QString("QarnThreadCOM"));
        }
        QVERIFY(seen);
        child->kill();
        child->waitForFinished();
    }

    void endsOwnChildrenOnly()
    {
        QProcess *first = startChild(m_server);
        QProcess *second = startChild(m_server);
        // A child of this test with a different executable name, which must keep running.
        QProcess *unrelatedChild = startChild("/bin/sleep");
        QVERIFY(first && second && unrelatedChild);
        const pid_t stray = startStray();
        QVERIFY(stray > 0);
        QVERIFY(alive(stray));
        QVERIFY(parentOf(stray) != ::getpid());

        // Exactly the two server children are expected, with a grace time of 3000 ms before
        // forcing.
        const ProcessKill::Result r = ProcessKill::endChildProcesses("QarnThreadCOM", 3000);
        QCOMPARE(r.ended.size() + r.forced.size(), 2);
        QVERIFY(r.forced.isEmpty()); // sleep ends on SIGTERM
        QVERIFY(first->waitForFinished(QarnTest::scaled(3000)));
        QVERIFY(second->waitForFinished(QarnTest::scaled(3000)));
        // A process ended by a signal is reported by QProcess as CrashExit.
        QCOMPARE(first->exitStatus(), QProcess::CrashExit); // ended by a signal

        QVERIFY(alive(stray));
        QCOMPARE(unrelatedChild->state(), QProcess::Running);
        unrelatedChild->kill();
        unrelatedChild->waitForFinished();
    }

    void killsWhatIgnoresTheRequest()
    {
        // A server that ignores SIGTERM is killed once the grace time is over.
        auto *p = new QProcess(this);
        // trap '' TERM sets SIGTERM to ignored, and exec keeps that setting while the shell
        // becomes the server copy under the same pid.
        p->start("/bin/sh", {"-c", QString("trap '' TERM; exec '%1' 60").arg(m_server)});
        QVERIFY(p->waitForStarted());
        QElapsedTimer t;
        t.start();
        // Waits up to 3 s until /proc/<pid>/exe points at the copy, i.e. until the exec has
        // happened; before that the process is still the shell and would not be a target.
        while (QFileInfo(QFile::symLinkTarget(QString("/proc/%1/exe").arg(p->processId()))).fileName() !=
                   "QarnThreadCOM" &&
               t.elapsed() < 3000)
            QTest::qWait(10);
        t.restart();
        const ProcessKill::Result r = ProcessKill::endChildProcesses("QarnThreadCOM", 300);
        QCOMPARE(r.forced, QList<pid_t>{pid_t(p->processId())});
        QVERIFY(r.ended.isEmpty());
        // At least 300 ms passed, so the grace time was waited before the kill.
        QVERIFY(t.elapsed() >= 300);
        QVERIFY(p->waitForFinished(QarnTest::scaled(3000)));
    }

    void emptyNameOrNoMatchEndsNothing()
    {
        QProcess *child = startChild(m_server);
        QVERIFY(child);
        // An empty name matches no process.
        QVERIFY(ProcessKill::endChildProcesses("").ended.isEmpty());
        const ProcessKill::Result r = ProcessKill::endChildProcesses("NoSuchServer");
        QVERIFY(r.ended.isEmpty() && r.forced.isEmpty());
        QCOMPARE(child->state(), QProcess::Running);
        // The ".exe" ending is dropped, so this ends the child.
        KillProcess("QarnThreadCOM.exe"); // the name the shutdown passes
        QVERIFY(child->waitForFinished(QarnTest::scaled(3000)));
    }

    void leavesChildOfAnotherUser()
    {
        if (::geteuid() != 0)
            QSKIP("starting a process as another user needs root");
        // A child of this test that runs as user nobody: same name, same parent, other user.
        auto *p = new QProcess(this);
        // Runs in the child before exec: supplementary groups, then the group, then the user are
        // set to 65534; the group must be changed first, as after setuid the right to change it is
        // gone. Failure exits with 127.
        p->setChildProcessModifier([] {
            ::setgroups(0, nullptr);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(127);
        });
        p->start(m_server, {"60"});
        QVERIFY(p->waitForStarted());
        QTest::qWait(50);
        // Still running confirms the user switch did not make the child exit with 127.
        QCOMPARE(p->state(), QProcess::Running);
        const ProcessKill::Result r = ProcessKill::endChildProcesses("QarnThreadCOM", 300);
        QVERIFY(r.ended.isEmpty() && r.forced.isEmpty());
        QCOMPARE(p->state(), QProcess::Running);
        p->kill();
        p->waitForFinished();
    }
};

QTEST_MAIN(tst_ProcessKill)
#include "tst_processkill.moc"
