// What the operator meets when the workspace file cannot simply be written: another program (the
// same program run by another user, with its own settings and key) changed the file since this
// program loaded it, or the disk is full. File > Save, Remove Location and the save at exit ask
// instead of overwriting, and a save that fails says so in a box naming the file and the reason; at
// exit the operator chooses another file, closes without saving, or keeps the program open, which
// is also what a box dismissed without a choice does.
#include "../core/WorkspaceTestFiles.h"
#include "../platform/FullDisk.h"
#include "AppTestSupport.h"
#include "IniFile.h"
#include "TestTime.h"
#include "UnitSim.h"
#include "WindowFactories.h"
#include "WorkspaceFormat.h"
#include "frmSettings.h"
#include "frmSettings_Logging.h"
#include "modLifecycle.h"
#include "modWorkspace.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

namespace {
QStringList siteKeys(const QString &path)
{
    QStringList keys;
    for (const WorkspaceSite &s : ParseWorkspace(WorkspaceFiles::readBytes(path)).sites)
        keys << s.key;
    return keys;
}

const QString Title = QStringLiteral("QarnMulti");
const QString ExitChangedCaptions =
    QStringLiteral("Overwrite|Save to another file...|Leave it as it is|Don't close");
const QString ChangedCaptions = QStringLiteral("Overwrite|Save to another file...|Cancel");
const QString ExitFailedCaptions = QStringLiteral("Choose another file...|Close without saving|Don't close");

// The button of a message box with this caption; null when it has none.
QAbstractButton *captionedButton(const QMessageBox *box, const QString &caption)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == caption)
            return b;
    return nullptr;
}

QString changedQuestion(const QString &path, const QString &ending)
{
    return QStringLiteral("The workspace file \"") + path +
           QStringLiteral(
               "\" was changed by another program since this program loaded or last saved it (changed "
               "at ") +
           QFileInfo(path).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
           QStringLiteral(": ") + ending;
}
} // namespace

class tst_WorkspaceSaves : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;
    FileDialogRecorder dialogs;
    QTemporaryDir files;

    // This program's workspace: `path`, loaded, with one site of its own added since.
    void loadAndAddASite(const QString &path, const QString &site)
    {
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        CreateLocation(site, QStringLiteral("80"), QStringLiteral("pw b"));
        QVERIFY(WorkspaceModified());
    }
    QString lastFileInIni() const
    {
        return IniFile::readString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"), QString(),
                                   Options().SettingsFile());
    }

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
        dialogs.install();
    }
    void cleanupTestCase()
    {
        MessageBoxRecorder::uninstall();
        FileDialogRecorder::uninstall();
    }
    void init()
    {
        fx.setUp();
        boxes.clear();
        boxes.captionAnswers.clear();
        boxes.answer = MsgBox::Ok;
        dialogs.clear();
        QFile::remove(Options().SettingsFile());
        fx.main->show();
    }
    void cleanup() { fx.tearDown(); }

    // Two users on one workspace file, each with the program's settings and key in a home of its
    // own. This program (user B) loads the file; the whole program run by user A loads it too,
    // adds a site, and closes, which saves it. B closes later: its save asks instead of writing
    // over A's site, and each answer does what it says.
    void secondProgramAsksAtExit_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("leave it") << "Leave it as it is";
        QTest::newRow("overwrite") << "Overwrite";
        QTest::newRow("another file") << "Save to another file...";
        QTest::newRow("don't close") << "Don't close";
    }
    void secondProgramAsksAtExit()
    {
        QFETCH(QString, answer);
        const QString exe = QStringLiteral(QARN_BIN_DIR "/QarnMulti");
        if (!QFile::exists(exe) || !QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")))
            QSKIP("QarnMulti and QarnThreadCOM are not built in this tree.");
        const QString shared =
            files.filePath(QLatin1String(QTest::currentDataTag()) + QStringLiteral(" shared.qvw"));
        const QString mine =
            files.filePath(QLatin1String(QTest::currentDataTag()) + QStringLiteral(" mine.qvw"));
        QFile::remove(mine);
        QVERIFY(WorkspaceFiles::writeBytes(shared, QByteArray()));
        SetWorkspaceFile(shared);
        QVERIFY(ProcessWorkSpaceSave()); // an empty workspace, as B left it the last time
        const qsizetype bLoaded = WorkspaceFiles::readBytes(shared).size();
        QVERIFY(ProcessWorkSpaceLoad());

        // User A: a home of its own (options file, key), the same file on its command line.
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        const ChildHome home;
        const QString sites = home.filePath(QStringLiteral("sites"));
        QVERIFY(WorkspaceFiles::writeBytes(sites,
                                           QStringLiteral("127.0.0.1:%1\tadm\n").arg(sim.port()).toUtf8()));
        QProcess a;
        a.setProcessEnvironment(home.environment());
        // The site goes live, the program takes its picture and closes itself, saving the file.
        a.start(exe, {shared, QStringLiteral("--demo"), sites, QStringLiteral("--screenshot"),
                      home.filePath(QStringLiteral("shot.png"))});
        QVERIFY(a.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(a.state() == QProcess::NotRunning, QarnTest::scaled(60000));
        QCOMPARE(a.exitCode(), 0);
        const QString aSite = QStringLiteral("127.0.0.1:%1").arg(sim.port());
        QCOMPARE(siteKeys(shared), QStringList{aSite});
        const QByteArray aWrote = WorkspaceFiles::readBytes(shared);
        const QString asked = changedQuestion(
            shared, QStringLiteral(
                        "it now holds %1 bytes, %2 when this program last loaded or "
                        "saved it); it was not saved over.\r\n\r\nOverwrite it with this workspace, save "
                        "this workspace to another file, leave the file as it is and close without saving, "
                        "or do not close?")
                        .arg(aWrote.size())
                        .arg(bLoaded));

        // User B added a site meanwhile, and closes.
        CreateLocation(QStringLiteral("unit-b"), QStringLiteral("80"), QStringLiteral("pw b"));
        fx.main->WorkspaceSave = [] { return ProcessWorkSpaceSave(); };
        boxes.captionAnswers = {answer};
        dialogs.answers = {mine};
        const bool closed = fx.main->close();

        QCOMPARE(closed, answer != QLatin1String("Don't close"));
        QCOMPARE(boxes.captions, QStringList{ExitChangedCaptions});
        QCOMPARE(boxes.titles, QStringList{Title});
        QCOMPARE(boxes.texts.value(0), asked);
        if (answer == QLatin1String("Don't close")) {
            QCOMPARE(WorkspaceFiles::readBytes(shared), aWrote);
            QVERIFY(lastFileInIni().isEmpty());
            QVERIFY(WorkspaceModified());
            QVERIFY(FindSiteLine(QStringLiteral("unit-b:80")));
        } else if (answer == QLatin1String("Leave it as it is")) {
            QCOMPARE(WorkspaceFiles::readBytes(shared), aWrote);
            QCOMPARE(lastFileInIni(), shared);
        } else if (answer == QLatin1String("Overwrite")) {
            QCOMPARE(siteKeys(shared), QStringList{"unit-b:80"});
            QCOMPARE(lastFileInIni(), shared);
        } else {
            QCOMPARE(dialogs.dialogs.size(), 1);
            QCOMPARE(dialogs.dialogs[0].title, QStringLiteral("Save Workspace File"));
            QCOMPARE(WorkspaceFiles::readBytes(shared), aWrote);
            QCOMPARE(siteKeys(mine), QStringList{"unit-b:80"});
            QCOMPARE(lastFileInIni(), mine);
        }
    }

    // A box at exit dismissed without a choice (Escape, Enter on its default button, its close
    // box) or answered "Don't close" keeps the program open with this run's changes: nothing is
    // written, the site added stays, and the settings window open at the close is still open with
    // its edit and its site held offline (the site list closed under it, as before the close).
    // Closed later, it brings the list and its site back as it would have. The real box answers.
    void dismissedExitBoxKeepsTheProgramOpen_data()
    {
        QTest::addColumn<bool>("changedElsewhere"); // else the save fails
        QTest::addColumn<QString>("how");           // a key, "close" or a button's caption
        for (const bool changed : {true, false}) {
            const char *box = changed ? "file changed elsewhere" : "save failed";
            QTest::addRow("%s, Escape", box) << changed << "Escape";
            QTest::addRow("%s, Enter", box) << changed << "Enter";
            QTest::addRow("%s, close box", box) << changed << "close";
            QTest::addRow("%s, Don't close", box) << changed << "Don't close";
        }
    }
    void dismissedExitBoxKeepsTheProgramOpen()
    {
        QFETCH(bool, changedElsewhere);
        QFETCH(QString, how);
        InstallProgramWindows();
        const auto noWindows = qScopeGuard([] {
            SetSettingsWindowFactory({});
            SetEmailListWindowFactory({});
        });
        const QString path = files.filePath(QStringLiteral("dismissed.qvw"));
        QVERIFY(
            WorkspaceFiles::writeRecords(path, {"[MainRect]", "[NEWHOST]unit-a:80", "[HOST.CONNECTED]1"}));
        loadAndAddASite(path, QStringLiteral("unit-a2"));
        SiteLine *unitA = FindSiteLine(QStringLiteral("unit-a:80"));
        QVERIFY(LineChecked(unitA));

        // Hosts > Location Settings for unit-a, and an edit on its logging page.
        fx.main->lstDisplay->setCurrentIndex(fx.main->IndexOf(unitA));
        emit fx.main->mnuLocations->aboutToShow();
        fx.main->mnuSettings->trigger();
        const QPointer<frmSettings> settings = frmSettings::Current();
        QVERIFY(settings);
        settings->Logging()->txtLogInt->setText(QStringLiteral("45"));
        QVERIFY(!fx.main->lstDisplay->isEnabled());

        if (changedElsewhere) {
            QTest::qWait(20);
            QVERIFY(WorkspaceFiles::writeRecords(path, {"[MainRect]", "[NEWHOST]unit-c:80"}));
            fx.main->WorkspaceSave = [] { return ProcessWorkSpaceSave(); };
        } else {
            fx.main->WorkspaceSave = [] { return false; };
        }
        const QByteArray onDisk = WorkspaceFiles::readBytes(path);

        // The program's own box, answered as the operator does.
        MessageBoxRecorder::uninstall();
        InstallGuiServices();
        const auto recordAgain = qScopeGuard([this] { boxes.install(); });
        QString question;
        QStringList captions;
        QTimer answerer;
        answerer.setInterval(20);
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            answerer.stop();
            question = box->text();
            for (QAbstractButton *b : box->buttons())
                captions << b->text();
            if (how == QLatin1String("Escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (how == QLatin1String("Enter"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (how == QLatin1String("close"))
                box->close();
            else if (QAbstractButton *b = captionedButton(box, how))
                b->click();
            else
                QTest::keyClick(box, Qt::Key_Escape); // no such answer: the box goes all the same
        });
        answerer.start();
        const bool closed = fx.main->close();
        answerer.stop();
        boxes.install();

        QVERIFY(!closed);
        captions.sort();
        QStringList offered =
            (changedElsewhere ? ExitChangedCaptions : ExitFailedCaptions).split(QLatin1Char('|'));
        offered.sort();
        QCOMPARE(captions, offered);
        QVERIFY2(question.endsWith(QStringLiteral(", or do not close?")), qPrintable(question));
        QVERIFY(fx.main->isVisible());
        QVERIFY(!Options().AppClosing());
        QVERIFY(fx.main->tmrDownload->isEnabled());
        QCOMPARE(WorkspaceFiles::readBytes(path), onDisk);
        QVERIFY(WorkspaceModified());
        QVERIFY(FindSiteLine(QStringLiteral("unit-a2:80")));
        QVERIFY(lastFileInIni().isEmpty());
        QVERIFY(fx.eventMessages().contains(
            Options().AppTitle() +
            QStringLiteral(" | The program was not closed: the workspace was not saved.")));

        QVERIFY(settings);
        QCOMPARE(frmSettings::Current(), settings.data());
        QVERIFY(settings->isVisible());
        QCOMPARE(settings->Logging()->txtLogInt->text(), QStringLiteral("45"));
        QVERIFY(!LineChecked(FindSiteLine(QStringLiteral("unit-a:80"))));
        QVERIFY(!fx.main->lstDisplay->isEnabled());

        // The operator closes the settings window later (and cancels the save it asks about).
        boxes.captionAnswers = {QStringLiteral("Cancel")};
        settings->close();
        QVERIFY(fx.main->lstDisplay->isEnabled());
        QVERIFY(LineChecked(FindSiteLine(QStringLiteral("unit-a:80"))));
        QCOMPARE(int(LocationAt(Host2Index(QStringLiteral("unit-a:80")))->Logging.LogInt), 45);
    }

    // File > Save and Remove Location after another program changed the file: the question, and
    // what each answer does. Cancel writes nothing (a removal then keeps its site and says why).
    void changedFileAsksBeforeASave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::newRow("Save, cancel") << "save"
                                      << "Cancel";
        QTest::newRow("Save, overwrite") << "save"
                                         << "Overwrite";
        QTest::newRow("Save, to another file") << "save"
                                               << "Save to another file...";
        QTest::newRow("Remove Location, cancel") << "remove"
                                                 << "Cancel";
        QTest::newRow("Remove Location, overwrite") << "remove"
                                                    << "Overwrite";
        QTest::newRow("settings window closes, cancel") << "settings"
                                                        << "Cancel";
        QTest::newRow("settings window closes, overwrite") << "settings"
                                                           << "Overwrite";
    }
    void changedFileAsksBeforeASave()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        const bool remove = how == QLatin1String("remove");
        InstallProgramWindows();
        const auto noWindows = qScopeGuard([] {
            SetSettingsWindowFactory({});
            SetEmailListWindowFactory({});
        });
        const QString shared = files.filePath(QStringLiteral("changed.qvw"));
        const QString mine = files.filePath(QStringLiteral("changed mine.qvw"));
        QFile::remove(mine);
        QVERIFY(WorkspaceFiles::writeBytes(shared, QByteArray()));
        QVERIFY(
            WorkspaceFiles::writeRecords(shared, {"[MainRect]", "[NEWHOST]unit-a:80", "[HOST.CONNECTED]0"}));
        loadAndAddASite(shared, QStringLiteral("unit-b"));
        const qsizetype loaded = WorkspaceFiles::readBytes(shared).size();
        QTest::qWait(20);
        QVERIFY(WorkspaceFiles::writeRecords(
            shared, {"[MainRect]", "[NEWHOST]unit-a:80", "[HOST.CONNECTED]0", "[NEWHOST]unit-c:80"}));
        const QByteArray other = WorkspaceFiles::readBytes(shared);
        const QString asked = changedQuestion(
            shared,
            QStringLiteral("it now holds %1 bytes, %2 when this program last loaded or "
                           "saved it); it was not saved over.\r\n\r\nOverwrite it with this workspace, save "
                           "this workspace to another file, or cancel the save?")
                .arg(other.size())
                .arg(loaded));
        boxes.captionAnswers = {answer};
        dialogs.answers = {mine};

        if (how == QLatin1String("save")) {
            fx.main->mnuSave->trigger();
        } else {
            fx.main->lstDisplay->setCurrentIndex(fx.main->IndexOf(FindSiteLine(QStringLiteral("unit-a:80"))));
            emit fx.main->mnuLocations->aboutToShow();
            if (remove) {
                fx.main->mnuRemove->trigger();
            } else {
                fx.main->mnuSettings->trigger();
                QVERIFY(frmSettings::Current());
                QVERIFY(boxes.texts.isEmpty());
                frmSettings::Current()->close();
            }
        }
        QCOMPARE(boxes.captions.value(0), ChangedCaptions);
        QCOMPARE(boxes.texts.value(0), asked);
        if (answer == QLatin1String("Cancel")) {
            QCOMPARE(WorkspaceFiles::readBytes(shared), other);
            QVERIFY(WorkspaceModified());
            QCOMPARE(boxes.texts.size(), remove ? 2 : 1);
            if (remove) {
                QCOMPARE(boxes.texts[1],
                         QStringLiteral("The workspace was not saved, so unit-a:80 was not removed."));
                QVERIFY(FindSiteLine(QStringLiteral("unit-a:80")));
            }
        } else if (answer == QLatin1String("Overwrite")) {
            QCOMPARE(boxes.texts.size(), 1);
            QCOMPARE(siteKeys(shared),
                     remove ? QStringList{"unit-b:80"} : (QStringList{"unit-a:80", "unit-b:80"}));
            QVERIFY(!WorkspaceModified());
        } else {
            QCOMPARE(boxes.texts.size(), 1);
            QCOMPARE(WorkspaceFiles::readBytes(shared), other);
            QCOMPARE(siteKeys(mine), (QStringList{"unit-a:80", "unit-b:80"}));
            QCOMPARE(WorkspaceFile(), mine);
        }
    }

    // File > Save and Remove Location on a full disk: a box names the file and the system's reason,
    // and the file stays as it was.
    void failedSaveShowsItsBox_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("File > Save") << false;
        QTest::newRow("Remove Location") << true;
    }
    void failedSaveShowsItsBox()
    {
        QFETCH(bool, remove);
        FullDisk disk;
        QString why;
        if (!disk.mount(&why))
            QSKIP(qPrintable(QStringLiteral("No full disk to test on: ") + why));
        const QString path = disk.path() + QStringLiteral("/sites.qvw");
        QVERIFY(
            WorkspaceFiles::writeRecords(path, {"[MainRect]", "[NEWHOST]unit-a:80", "[HOST.CONNECTED]0"}));
        loadAndAddASite(path, QStringLiteral("unit-b"));
        const QByteArray old = WorkspaceFiles::readBytes(path);
        QVERIFY(disk.fill());

        if (remove) {
            fx.main->lstDisplay->setCurrentIndex(fx.main->IndexOf(FindSiteLine(QStringLiteral("unit-a:80"))));
            emit fx.main->mnuLocations->aboutToShow();
            fx.main->mnuRemove->trigger();
        } else {
            fx.main->mnuSave->trigger();
        }
        const QString notSaved = QStringLiteral("The workspace could not be saved to \"") + path +
                                 QStringLiteral("\" (No space left on device)");
        QCOMPARE(boxes.texts,
                 QStringList{remove ? notSaved + QStringLiteral(", so unit-a:80 was not removed.")
                                    : notSaved + QStringLiteral("; the file was left as it was.")});
        QCOMPARE(boxes.buttons, QList<MsgBox::StandardButtons>{MsgBox::Ok});
        QCOMPARE(boxes.titles, QStringList{remove ? Options().AppTitle() : Title});
        QCOMPARE(WorkspaceFiles::readBytes(path), old);
        QVERIFY(WorkspaceModified());
        QVERIFY(FindSiteLine(QStringLiteral("unit-a:80")));
    }

    // The save at exit on a full disk offers three ways on: another file, closing without saving
    // (the old file stays as it was), or not closing; the program then polls on, and closes once the
    // disk has room.
    void exitOnAFullDisk_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("another file") << "Choose another file...";
        QTest::newRow("close without saving") << "Close without saving";
        QTest::newRow("do not close") << "Don't close";
    }
    void exitOnAFullDisk()
    {
        QFETCH(QString, answer);
        FullDisk disk;
        QString why;
        if (!disk.mount(&why))
            QSKIP(qPrintable(QStringLiteral("No full disk to test on: ") + why));
        const QString path = disk.path() + QStringLiteral("/sites.qvw");
        const QString elsewhere = files.filePath(QStringLiteral("elsewhere.qvw"));
        QFile::remove(elsewhere);
        QVERIFY(
            WorkspaceFiles::writeRecords(path, {"[MainRect]", "[NEWHOST]unit-a:80", "[HOST.CONNECTED]0"}));
        loadAndAddASite(path, QStringLiteral("unit-b"));
        const QByteArray old = WorkspaceFiles::readBytes(path);
        QVERIFY(disk.fill());
        fx.main->WorkspaceSave = [] { return ProcessWorkSpaceSave(); };
        boxes.captionAnswers = {answer};
        dialogs.answers = {elsewhere};

        const bool closed = fx.main->close();
        QCOMPARE(boxes.captions.value(0), ExitFailedCaptions);
        QCOMPARE(
            boxes.texts.value(0),
            QStringLiteral("The workspace could not be saved to \"") + path +
                QStringLiteral("\" (No space left on device); the file was left as it was.\r\n\r\nChoose "
                               "another file to save the workspace to, close without saving (the file stays "
                               "as it was), or do not close?"));
        QCOMPARE(WorkspaceFiles::readBytes(path), old);
        if (answer == QLatin1String("Choose another file...")) {
            QVERIFY(closed);
            QCOMPARE(siteKeys(elsewhere), (QStringList{"unit-a:80", "unit-b:80"}));
            QCOMPARE(lastFileInIni(), elsewhere);
        } else if (answer == QLatin1String("Close without saving")) {
            QVERIFY(closed);
            QCOMPARE(lastFileInIni(), path);
        } else {
            QVERIFY(!closed);
            QVERIFY(fx.main->isVisible());
            QVERIFY(!Options().AppClosing());
            QVERIFY(fx.main->tmrDownload->isEnabled());
            QVERIFY(LineChecked(FindSiteLine(QStringLiteral("unit-b:80"))));
            QVERIFY(lastFileInIni().isEmpty());
            // With room again, the next close saves and ends the program.
            disk.empty();
            boxes.clear();
            QVERIFY(fx.main->close());
            QVERIFY(boxes.texts.isEmpty());
            QCOMPARE(siteKeys(path), (QStringList{"unit-a:80", "unit-b:80"}));
        }
    }
};

QARN_TEST_MAIN(tst_WorkspaceSaves)
#include "tst_workspacesaves.moc"
