// Start-up: the two options read before any window, the command line, the uninstall start, a
// second running instance, a whole start with the main window and the poll timer, and the
// workspace the next start opens after a start whose workspace was refused.
#include "../core/WorkspaceTestFiles.h"
#include "AppTestSupport.h"
#include "IniFile.h"
#include "MailClient.h"
#include "SMTPMailer.h"
#include "SingleInstance.h"
#include "TestTime.h"
#include "WinTimer.h"
#include "WorkspaceSession.h"
#include "frmUninstall.h"
#include "modHelpers.h"
#include "modStartup.h"

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QSysInfo>

// Qt Test case class for start-up. Each slot starts its own Program, and cleanup ends it through
// stop and removes the settings file, so a case begins without an earlier case's main window,
// sites, instance lock or option keys.
class tst_Startup : public QObject
{
    Q_OBJECT
    MessageBoxRecorder boxes;
    // Installed once in initTestCase and kept for the whole run.
    ScriptedFactory factory;
    // The program a case started, held here so stop can destroy it after the main form and before
    // posted deletes are delivered.
    std::unique_ptr<Program> program;

    // Starts a program as the entry point does.
    bool start(const QString &commandLine)
    {
        // Assigning a new Program destroys any earlier one. startUp returns false when start-up
        // does not go on, as in secondInstanceEnds.
        program = std::make_unique<Program>();
        return program->startUp(commandLine);
    }

    static QString lockFile()
    {
        // secondInstanceEnds waits for a separately started QarnMulti to create this file, and
        // staleLockDoesNotBlock plants one here. The separately started program is given this
        // process's environment, so both resolve RuntimeLocation alike.
        return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/QarnMulti.lock";
    }

    // Ends the program a case started, as its end does.
    void stop()
    {
        // MainForm is null when the case made no window, as in uninstall and second-instance
        // starts. The form goes first, while the program and site table still exist.
        if (frmMain *f = MainForm())
            delete f;
        ProgramSiteTable().discardSites();
        program.reset();
        // Delivers deleteLater requests posted during the case, so its widgets are really gone
        // before the next case starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Frees the single-instance lock, so the next start in this same process is not refused as
        // a second instance.
        SingleInstance::release();
        // Options() outlives the program, so the closing flag is set back here rather than by the
        // next start.
        Options().setAppClosing(false);
        // The next run starts without this one's workspace, as a new process does.
        WorkspaceSession::instance() = WorkspaceSession();
    }

private slots:
    void initTestCase()
    {
        // Message boxes are recorded as texts and titles, which the cases compare instead of
        // showing them.
        boxes.install();
        factory.install();
        // Cases write their keys into this file, and cleanup deletes it, so keys a case does not
        // write are missing.
        Options().setSettingsFile(ProgramFolder() + QStringLiteral("/Settings.ini"));
    }
    void init()
    {
        // Cleared for each case, so counts such as the single box in
        // refusedStartKeepsTheLastWorkspace cover that case only.
        boxes.texts.clear();
        boxes.titles.clear();
        // Removed so a case never sees log entries from an earlier one.
        QFile::remove(ErrorLogFile());
    }
    void cleanup()
    {
        stop();
        QFile::remove(Options().SettingsFile());
    }

    // Start-up reads both options by the same rules as every other reader of them.
    void startReadsOptions_data()
    {
        // A null string means the key is not written at all. The empty string in the last row
        // instead writes an empty value.
        QTest::addColumn<QString>("interval"); // null: no key
        QTest::addColumn<QString>("force");
        // Expected ScanInterval after start, and also the expected interval of the download timer.
        QTest::addColumn<int>("scan");
        QTest::addColumn<bool>("forced");
        // With neither key written, the interval is the default 200 and connecting is not forced.
        QTest::newRow("missing keys") << QString() << QString() << 200 << false;
        // 50 comes back as 200, and "1" reads as true.
        QTest::newRow("50 raised, 1") << "50"
                                      << "1" << 200 << true;
        // Text that is not a number falls back to 200, while "1.0" still counts as true.
        QTest::newRow("letters, 1.0") << "abc"
                                      << "1.0" << 200 << true;
        // 251.5 rounds half to even, giving 252. "2" is not taken as true.
        QTest::newRow("251.5 to even, 2") << "251.5"
                                          << "2" << 252 << false;
        // 40000 exceeds the 32767 a qint16 ScanInterval can hold, so it falls back to 200. "yes"
        // is not true.
        QTest::newRow("beyond 16 bits: overflow, yes") << "40000"
                                                       << "yes" << 200 << false;
        // 1000 is kept as written, and an empty ForceConnect value reads as false.
        QTest::newRow("1000, empty") << "1000"
                                     << "" << 1000 << false;
    }
    void startReadsOptions()
    {
        QFETCH(QString, interval);
        QFETCH(QString, force);
        QFETCH(int, scan);
        QFETCH(bool, forced);
        // Removed first, so a key written by an earlier row cannot stand in for a missing one.
        QFile::remove(Options().SettingsFile());
        if (!interval.isNull())
            QVERIFY(IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval"), interval,
                                         Options().SettingsFile()));
        if (!force.isNull())
            QVERIFY(IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ForceConnect"), force,
                                         Options().SettingsFile()));
        QVERIFY(start(QString()));
        QCOMPARE(int(Options().ScanInterval()), scan);
        QCOMPARE(Options().ForceConnect(), forced);
        // The timer must be set to exactly the interval the options report, row by row.
        QCOMPARE(MainForm()->tmrDownload->interval(), scan);
        // The flag lives in Options(), not the program, so it is cleared by hand for the next row.
        Options().setForceConnect(false);
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("uninstall");
        // Whether CommandLineWorkspace should return the path of the file made below rather than
        // an empty string.
        QTest::addColumn<bool>("names");
        // Blanks around the switch are ignored, but its letter case is not, as the next row shows.
        QTest::newRow("uninstall with blanks") << "  -uninstall " << true << false;
        QTest::newRow("other letter case") << "-UNINSTALL" << false << false;
        // %1 becomes a path with blanks in both folder and file name. Quoted or not, the whole
        // line names that file.
        QTest::newRow("quoted path with blanks") << "\"%1\"" << false << true;
        QTest::newRow("unquoted path with blanks") << "%1" << false << true;
        // A path to a file that does not exist gives an empty workspace name.
        QTest::newRow("missing file") << "\"%1.missing\"" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void commandLine()
    {
        QFETCH(QString, commandLine);
        QFETCH(bool, uninstall);
        QFETCH(bool, names);
        const QString path = testHome().path() + QStringLiteral("/my sites/plant one.qvw");
        QDir().mkpath(testHome().path() + QStringLiteral("/my sites"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Rows without %1 are used exactly as written.
        const QString line = commandLine.contains(QLatin1String("%1")) ? commandLine.arg(path) : commandLine;
        QCOMPARE(IsUninstallStart(line), uninstall);
        QCOMPARE(CommandLineWorkspace(line), names ? path : QString());
    }

    void wholeStart()
    {
        const QString path = testHome().path() + QStringLiteral("/start ws.qvw");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Settings file and data folder are removed first, so the checks below show start-up
        // creating the data folder itself.
        QFile::remove(ProgramFolder() + QStringLiteral("/Settings.ini"));
        QDir(ProgramFolder() + QStringLiteral("/data")).removeRecursively();
        Options().setSettingsFile(ProgramFolder() + QStringLiteral("/Settings.ini"));
        QVERIFY(IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval"),
                                     QStringLiteral("300"), Options().SettingsFile()));
        QVERIFY(IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ForceConnect"),
                                     QStringLiteral("1"), Options().SettingsFile()));
        // The workspace path is passed in quotes, because it contains a blank.
        QVERIFY(start(QStringLiteral("\"") + path + QStringLiteral("\"")));
        QCOMPARE(Options().AppTitle(), QStringLiteral("QarnMulti v1.0.0"));
        QCOMPARE(Options().DataFolder(), ProgramFolder() + QStringLiteral("/data"));
        QVERIFY(QFileInfo(Options().DataFolder()).isDir());
        QCOMPARE(Options().CarrierListFile(), ProgramFolder() + QStringLiteral("/CarrierList.txt"));
        QCOMPARE(Options().ScanInterval(), qint16(300));
        QVERIFY(Options().ForceConnect());
        QCOMPARE(WorkspaceFile(), path);
        // An empty file opens as a workspace holding one placeholder entry, with no box shown, as
        // the last check confirms.
        QCOMPARE(ProgramSiteTable().siteCount(), 1);
        QVERIFY(ProgramSiteTable().isPlaceholderOnly());
        frmMain *f2 = MainForm();
        QVERIFY(f2 && f2->isVisible());
        QCOMPARE(f2->tmrDownload->interval(), 300);
        QVERIFY(f2->tmrDownload->isEnabled());
        // The title is the application title followed by the workspace file name in brackets.
        QCOMPARE(f2->windowTitle(), QStringLiteral("QarnMulti v1.0.0 [start ws.qvw]"));
        // The window is handed to the core, and the program's mail client is installed.
        QCOMPARE(ProgramMainWindow(), static_cast<MainWindowPort *>(f2));
        QCOMPARE(program->mainWindow(), f2);
        QVERIFY(program->mailClient());
        QCOMPARE(EmailClient(), static_cast<MailSender *>(program->mailClient()));
        QVERIFY(boxes.texts.isEmpty());
        // Cleared for later cases, since Options() outlives the program.
        Options().setForceConnect(false);
    }

    void startWithoutWorkspaceNamesUntitled()
    {
        // LoadOPT is on but no LoadLASTFILE key is written, and start-up then names Untitled.qvw
        // in the program folder.
        QVERIFY(IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("LoadOPT"),
                                     QStringLiteral("1"), Options().SettingsFile()));
        QVERIFY(start(QString()));
        QCOMPARE(WorkspaceFile(), ProgramFolder() + QStringLiteral("/Untitled.qvw"));
        QCOMPARE(MainForm()->windowTitle(), QStringLiteral("QarnMulti v1.0.0 [Untitled.qvw]"));
        // No ScanInterval key is written, so the timer runs at the default 200.
        QCOMPARE(MainForm()->tmrDownload->interval(), 200);
    }

    // A start whose workspace is refused runs on an empty list. Unless the operator then loads,
    // saves or changes a workspace, the options file keeps naming the workspace of the last run, so
    // the next start opens the operator's sites again.
    void refusedStartKeepsTheLastWorkspace_data()
    {
        QTest::addColumn<QString>("then"); // what the operator does before closing the program
        // A host that must be found after the next start, showing which workspace that start
        // opened.
        QTest::addColumn<QString>("nextSite");
        // With nothing done, the options file still names plant.qvw, so unit1 returns.
        QTest::newRow("nothing") << ""
                                 << "unit1:80";
        // An added site is saved on exit and its file recorded, so unit5 is found next time.
        QTest::newRow("a site added") << "add"
                                      << "unit5:80";
        // Loading other.qvw makes it the recorded workspace, so unit9 is found.
        QTest::newRow("a workspace loaded") << "load"
                                            << "unit9:80";
    }
    void refusedStartKeepsTheLastWorkspace()
    {
        QFETCH(QString, then);
        QFETCH(QString, nextSite);
        using namespace WorkspaceFiles;
        const QString last = folder() + QStringLiteral("/plant.qvw");
        QVERIFY(writeRecords(last, {"[MainRect]", "[NEWHOST]unit1:80", "[HOST.CONNECTED]0"}));
        // Kept to prove later that the refused run never rewrites the last workspace.
        const QByteArray lastBytes = readBytes(last);
        const QString other = folder() + QStringLiteral("/other.qvw");
        QVERIFY(writeRecords(other, {"[MainRect]", "[NEWHOST]unit9:80", "[HOST.CONNECTED]0"}));
        const QString refused = folder() + QStringLiteral("/notaworkspace.qvw");
        // Text that is not workspace records, so loading it is refused with a box.
        QVERIFY(writeBytes(refused, "these are not the records of a workspace\r\n"));
        QVERIFY(IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("LoadOPT"),
                                     QStringLiteral("1"), Options().SettingsFile()));
        // These two keys make the options file name plant.qvw as the workspace of the last run.
        QVERIFY(IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"), last,
                                     Options().SettingsFile()));

        // The workspace named on the command line takes the place of the last one. It is refused,
        // so the program runs on the placeholder list.
        QVERIFY(start(QStringLiteral("\"") + refused + QStringLiteral("\"")));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(QStringLiteral("could not be read")), qPrintable(boxes.texts[0]));
        QVERIFY(ProgramSiteTable().isPlaceholderOnly());
        if (then == QLatin1String("add")) {
            CreateLocation(QStringLiteral("unit5"), QStringLiteral("80"), QStringLiteral("pw"));
        } else if (then == QLatin1String("load")) {
            // Points the workspace at other.qvw, which WorkspaceLoad then reads through the main
            // form.
            SetWorkspaceFile(other);
            QVERIFY(MainForm()->WorkspaceLoad());
        }
        // Closing the main form runs the exit, whose effect on LoadLASTFILE is checked next.
        QVERIFY(MainForm()->close());
        const QString lastFile = ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"));
        if (then.isEmpty())
            QCOMPARE(lastFile, last);
        else
            QCOMPARE(lastFile, WorkspaceFile()); // where the exit saved the workspace
        QCOMPARE(readBytes(last), lastBytes);    // the last run's file itself is not written
        // Ends the run and empties the workspace session, so the next start knows only what the
        // options file names.
        stop();

        // The next normal start opens what the options file names.
        QVERIFY(start(QString()));
        // If the host is missing, the failure message shows which workspace file was opened.
        QVERIFY2(Host2Index(nextSite) >= 0, qPrintable(WorkspaceFile()));
        // Boxes are not cleared by stop, so the one box is still the first run's refusal: the
        // second start showed none.
        QCOMPARE(boxes.texts.size(), 1);
    }

    // "-uninstall" shows only the uninstall window; Proceed deletes exactly what is ticked in the
    // program folder and its data folder, and the program ends when the window closes.
    void uninstallStart()
    {
        // The window factory installed here is emptied again at the end of the case, so no other
        // case gets it.
        InstallProgramWindows();
        const QString program = ProgramFolder();
        const QString data = program + QStringLiteral("/data");
        QDir().mkpath(data);
        // Settings, workspace and other files in both folders, so the effect of each ticked and
        // unticked box can be seen.
        const QStringList files{program + "/Settings.ini", program + "/plant.qvw", program + "/notes.txt",
                                data + "/site log.txt",    data + "/old.qvw",      data + "/keep.dat"};
        for (const QString &f : files)
            QVERIFY(ClearFile(f));

        QVERIFY(start(QStringLiteral(" -uninstall")));
        QVERIFY(!MainForm());
        // An uninstall start makes no main window and loads no sites.
        QVERIFY((ProgramSiteTable().siteCount() == 0));
        frmUninstallOpt *w = nullptr;
        // The test has no other handle to the uninstall window, so it is found among the top-level
        // widgets.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *u = qobject_cast<frmUninstallOpt *>(top))
                w = u;
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        // The QPointer turns null once the window is deleted, which is checked after posted
        // deletes run.
        const QPointer<frmUninstallOpt> guard(w);

        // Only the settings file and the workspace files are ticked.
        w->chkDel[0]->click(); // clears and frees the other three
        w->chkDel[1]->click();
        w->chkDel[2]->click();
        QVERIFY(w->chkDel[1]->isChecked() && w->chkDel[2]->isChecked() && !w->chkDel[3]->isChecked());
        // The file checks follow the click at once, so no settle delay is allowed.
        w->setSettleDelay(0);
        w->cmdOK->click();

        QVERIFY(!QFile::exists(program + "/Settings.ini"));
        QVERIFY(!QFile::exists(program + "/plant.qvw"));
        QVERIFY(!QFile::exists(data + "/old.qvw"));
        // Files that are neither settings nor workspaces stay, in both folders.
        QVERIFY(QFile::exists(program + "/notes.txt"));
        QVERIFY(QFile::exists(data + "/site log.txt"));
        QVERIFY(QFile::exists(data + "/keep.dat"));
        // The window is gone and no other window is open, so the program ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
        // With quit-on-last-window-closed still on and no visible window left, the application
        // would end.
        QVERIFY(qApp->quitOnLastWindowClosed());
        SetUninstallWindowFactory({});
    }

    void secondInstanceEnds()
    {
        // QARN_BIN_DIR comes from the build. The case is skipped when the program binary does not
        // exist there.
        const QString exe = QStringLiteral(QARN_BIN_DIR "/QarnMulti");
        if (!QFile::exists(exe))
            QSKIP("QarnMulti is not built");
        // Removes a lock left by an earlier run, so the wait below sees only the new instance's
        // lock.
        QFile::remove(lockFile());
        QProcess first;
        first.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        first.start(exe, {});
        QVERIFY(first.waitForStarted());
        // Waits, with a scaled timeout, until the first instance has taken its lock.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockFile()), QarnTest::scaled(10000));
        // The start in this process is the second instance and must return false, with one box and
        // no window.
        QVERIFY(!start(QString()));
        QCOMPARE(boxes.texts,
                 QStringList{QStringLiteral("Another instance of QarnMulti is already running.")});
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("QarnMulti")});
        QVERIFY(!MainForm());
        // The running instance is not affected.
        QVERIFY(!first.waitForFinished(300));
        QCOMPARE(first.state(), QProcess::Running);
        // Ended here so the case leaves no process behind.
        first.terminate();
        QVERIFY(first.waitForFinished(QarnTest::scaled(10000)));
    }

    void staleLockDoesNotBlock()
    {
        QFile lock(lockFile());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The lock of a process that no longer runs, as a crashed instance leaves it.
        lock.write("999999\nQarnMulti\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        // Start-up goes on even though a lock file exists.
        QVERIFY(start(QString()));
        QVERIFY(MainForm());
        QVERIFY(boxes.texts.isEmpty());
    }
};

QARN_TEST_MAIN(tst_Startup)
#include "tst_startup.moc"
