// The main window: its menus and shortcuts and the commands they reach, the mouse, key,
// double-click and check-box handlers of the site list, the layout in twips, hiding the event
// list, the export of the event list, Save As into a file that cannot be written, and the choice of
// the workspace at load.
#include "../core/WorkspaceTestFiles.h"
#include "AppTestSupport.h"
#include "Background.h"
#include "FileSave.h"
#include "FormHelpers.h"
#include "IniFile.h"
#include "MailClient.h"
#include "MeterWindowState.h"
#include "SMTPMailer.h"
#include "TestTime.h"
#include "Twips.h"
#include "WinTimer.h"
#include "WorkspaceFormat.h"
#include "frmAbout.h"
#include "frmOptions.h"
#include "modDLG.h"
#include "modHelpers.h"
#include "modLifecycle.h"
#include "modSoftwareLog.h"
#include "modWorkspace.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QUrl>

// Records what the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to the desktop, in call order; init clears it.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by name for the schemes registered in initTestCase.
    void open(const QUrl &url) { urls.append(url); }
};

class tst_MainWindow : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;
    UrlRecorder urls;
    // Counts of calls to the stub loader and saver that init installs in place of the real
    // workspace load and save.
    int loads = 0;
    int saves = 0;

    // The file dialogs shown, and the answers the next ones give ("" cancels).
    FileDialogRecorder fileDialogs;
    // References into the recorder, so cases can read the seen dialogs and queue answers without
    // going through fileDialogs.
    QList<FileDialogRecorder::Seen> &dialogs = fileDialogs.dialogs;
    QStringList &answers = fileDialogs.answers;

    // The i-th line of the site list, and the site core's row it shows.
    ListLine item(int i) const { return fx.item(i); }
    // The site core's line behind list line i, used for comparisons with SelItem and for the Line*
    // accessors.
    SiteLine *row(int i) const { return fx.row(i); }
    // What line i shows the operator: a ticked check box, and the status icon of that key.
    bool shownChecked(int i) const { return item(i).checkState(0) == Qt::Checked; }
    // Comparing cache keys checks that the item carries the very icon imgStatus returns for that
    // key, not merely one that looks alike.
    bool showsIcon(int i, const QString &key) const
    {
        return item(i).icon(0).cacheKey() == fx.main->imgStatus(key).cacheKey();
    }
    // Matches the keys addSites makes: for example, key(8001) is "unit:8001".
    static QString key(int port) { return QStringLiteral("unit:%1").arg(port); }

    // Site i gets port 8000 + i on host "unit". For example, addSites(2) creates unit:8000 and
    // unit:8001.
    void addSites(int n)
    {
        for (int i = 0; i < n; ++i)
            CreateLocation(QStringLiteral("unit"), QString::number(8000 + i), QStringLiteral("pwd"));
    }

    // The centre of a row's check box in the list's viewport.
    static QPoint checkBoxPoint(QTreeView *list, const QModelIndex &item)
    {
        // The option is built the way the view lays out column 0 of the row, so the style places
        // the check indicator exactly where a real click has to land.
        QStyleOptionViewItem opt;
        opt.initFrom(list);
        const QRect rowRect = list->visualRect(item);
        // The rectangle spans column 0 only, from the header's viewport position, at the row's own
        // top and height.
        opt.rect = QRect(list->header()->sectionViewportPosition(0), rowRect.top(), list->columnWidth(0),
                         rowRect.height());
        // The features declare a check box, text and icon so the indicator rect accounts for the
        // decoration and the text beside it.
        opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                       QStyleOptionViewItem::HasDecoration;
        opt.decorationSize = list->iconSize();
        return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list).center();
    }

    // Must be called before the command that opens the dialog, because that command blocks in the
    // modal loop. The timer fires 50 ms later inside that loop, records the modal window's object
    // name and closes it. If no modal window is up by then, *seenName stays unchanged and the
    // caller's comparison fails.
    void closeModalLater(QString *seenName)
    {
        QTimer::singleShot(50, this, [seenName] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                *seenName = w->objectName();
                w->close();
            }
        });
    }

private slots:
    void initTestCase()
    {
        // These are installed once for the whole run; cleanupTestCase removes the box recorder,
        // the dialog recorder and the URL handlers.
        factory.install();
        boxes.install();
        // The desktop opener, so that what the window opens reaches QDesktopServices.
        InstallGuiServices();
        // Routes https and file URLs to urls.open, so the help page and log files are recorded
        // rather than opened.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
        fileDialogs.install();
    }
    void cleanupTestCase()
    {
        FileDialogRecorder::uninstall();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        MessageBoxRecorder::uninstall();
    }
    void init()
    {
        // Each case starts with stub load and save that only count calls. Cases that need files
        // replace these with the real ProcessWorkSpaceLoad and ProcessWorkSpaceSave.
        fx.setUp();
        loads = saves = 0;
        fx.main->WorkspaceLoad = [this] {
            ++loads;
            return true;
        };
        fx.main->WorkspaceSave = [this] {
            ++saves;
            return true;
        };
        dialogs.clear();
        answers.clear();
        urls.urls.clear();
        boxes.texts.clear();
        boxes.titles.clear();
        boxes.buttons.clear();
        // The window is shown and waited on until active, so key clicks reach the menu shortcuts.
        fx.main->resize(900, 500);
        fx.main->show();
        fx.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fx.main));
    }
    void cleanup()
    {
        // The factories are reset to empty and any windows they made are deleted, so the settings
        // and email windows of one case do not reach the next.
        SetSettingsWindowFactory({});
        SetEmailListWindowFactory({});
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmSettings") ||
                w->objectName() == QLatin1String("frmEmailList"))
                delete w;
        // After every case the list shows exactly the site core's rows.
        QVERIFY(fx.listShowsCore());
        fx.tearDown();
    }

    void menuEntries_data()
    {
        // Each row gives a menu's object name, an action's object name, its caption and its
        // shortcut in portable text; an empty shortcut means the action has none.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("Load") << "mnuFile"
                              << "mnuLoad"
                              << "&Load"
                              << "Ctrl+L";
        QTest::newRow("Save") << "mnuFile"
                              << "mnuSave"
                              << "&Save"
                              << "Ctrl+S";
        QTest::newRow("Save As") << "mnuFile"
                                 << "mnuSaveAs"
                                 << "Save &As..."
                                 << "";
        QTest::newRow("Options") << "mnuFile"
                                 << "mnuOptions"
                                 << "&Options"
                                 << "Ctrl+O";
        QTest::newRow("Exit") << "mnuFile"
                              << "mnuExit"
                              << "E&xit"
                              << "";
        QTest::newRow("Details") << "mnuLocations"
                                 << "mnuDetails"
                                 << "Display Details"
                                 << "";
        QTest::newRow("Add") << "mnuLocations"
                             << "mnuAdd"
                             << "Add Location"
                             << "";
        QTest::newRow("Update") << "mnuLocations"
                                << "mnuUpdate"
                                << "Update Location"
                                << "";
        QTest::newRow("Remove") << "mnuLocations"
                                << "mnuRemove"
                                << "Remove Location"
                                << "";
        QTest::newRow("Settings") << "mnuLocations"
                                  << "mnuSettings"
                                  << "Location Settings"
                                  << "";
        QTest::newRow("Log Now") << "mnuLocations"
                                 << "mnuLogNow"
                                 << "Log Now"
                                 << "";
        QTest::newRow("View Log") << "mnuLocations"
                                  << "mnuOpenLog"
                                  << "View Log"
                                  << "";
        QTest::newRow("Connect") << "mnuLocations"
                                 << "mnuConnect"
                                 << "Connect"
                                 << "";
        QTest::newRow("Emails") << "mnuNotify"
                                << "mnuEmails"
                                << "Emails"
                                << "";
        QTest::newRow("Help") << "mnuHelp"
                              << "mnuViewHelp"
                              << "Help"
                              << "Ctrl+H";
        QTest::newRow("About") << "mnuHelp"
                               << "mnuAbout"
                               << "About"
                               << "";
        QTest::newRow("log Clear") << "mnuLog"
                                   << "mnuLogClear"
                                   << "Clear"
                                   << "";
        QTest::newRow("log Save As") << "mnuLog"
                                     << "mnuLogSaveAs"
                                     << "Save As..."
                                     << "";
        QTest::newRow("log Hide") << "mnuLog"
                                  << "mnuLogHide"
                                  << "Hide"
                                  << "";
    }
    void menuEntries()
    {
        QFETCH(QString, menu);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        auto *m = fx.main->findChild<QMenu *>(menu);
        QVERIFY(m);
        QAction *found = nullptr;
        // The loop keeps the last match; QVERIFY2 names the action when none is found.
        for (QAction *a : m->actions())
            if (a->objectName() == name)
                found = a;
        QVERIFY2(found, qPrintable(name));
        QCOMPARE(found->text(), caption);
        // PortableText gives "Ctrl+L" regardless of platform, so the expected strings hold
        // everywhere.
        QCOMPARE(found->shortcut().toString(QKeySequence::PortableText), shortcut);
    }

    void menuBarOrderAndEventListMenuHidden()
    {
        QStringList titles;
        for (QAction *a : fx.main->menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "Hosts", "Notifications", "&Help"}));
        // The event list's menu is not on the menu bar; it only pops up on a right click in the
        // event list.
        for (QAction *a : fx.main->menuBar()->actions())
            QVERIFY(a->menu() != fx.main->mnuLog);
        // The file menu's separators are where they belong.
        QStringList file;
        for (QAction *a : fx.main->mnuFile->actions())
            file << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(file, (QStringList{"mnuLoad", "mnuSave", "mnuSaveAs", "-", "mnuOptions", "-", "mnuExit"}));
    }

    void shortcutLoadOpensTheLoadDialogAndLoads()
    {
        const QString path = ProgramFolder() + QStringLiteral("/site list.qvw");
        QVERIFY(ClearFile(path));
        // The queued answer is taken by the load dialog that the shortcut opens.
        answers << path;
        QTest::keyClick(fx.main, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("Load Workspace File"));
        // The filter strings are what the recorder reports, each pattern repeated after its label.
        QCOMPARE(dialogs[0].filters, (QStringList{"Workspace File (*.qvw) (*.qvw)", "All files (*.*) (*)"}));
        QVERIFY(!dialogs[0].save);
        QCOMPARE(WorkspaceFile(), path);
        QCOMPARE(loads, 1);

        // Cancelled: nothing changes.
        SetWorkspaceFile(QStringLiteral("/kept.qvw"));
        // No answer is queued this time, so the dialog is cancelled: the file name stays and the
        // loader is not called.
        QTest::keyClick(fx.main, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(dialogs.size(), 2);
        QCOMPARE(WorkspaceFile(), QStringLiteral("/kept.qvw"));
        QCOMPARE(loads, 1);
    }

    // File > Load while the workspace has unsaved changes asks first: Yes saves them (and loads only
    // once they are saved), No drops them, Cancel keeps everything as it is.
    void loadAsksAboutUnsavedChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("savedFirst");
        QTest::newRow("yes") << int(MsgBox::Yes) << true << true;
        QTest::newRow("no") << int(MsgBox::No) << true << false;
        QTest::newRow("cancel") << int(MsgBox::Cancel) << false << false;
    }
    void loadAsksAboutUnsavedChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, loaded);
        QFETCH(bool, savedFirst);
        // The real load and save replace the counting stubs, because this case checks the files'
        // contents and which sites are present.
        fx.main->WorkspaceLoad = &ProcessWorkSpaceLoad;
        fx.main->WorkspaceSave = &ProcessWorkSpaceSave;
        const QString current = ProgramFolder() + QStringLiteral("/current.qvw");
        const QString other = ProgramFolder() + QStringLiteral("/other.qvw");
        QVERIFY(ClearFile(current));
        SetWorkspaceFile(current);
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pwd"));
        QVERIFY(ProcessWorkSpaceSave());
        // The other file: one site of its own.
        QVERIFY(ClearFile(other));
        SetWorkspaceFile(other);
        CreateLocation(QStringLiteral("elsewhere"), QStringLiteral("80"), QStringLiteral("pwd"));
        QVERIFY(ProcessWorkSpaceSave());
        // Reloading current leaves site unit1 only and an unmodified workspace, the starting point
        // for both halves below.
        SetWorkspaceFile(current);
        QVERIFY(ProcessWorkSpaceLoad());
        QVERIFY(!WorkspaceModified());

        // Not modified: no question.
        answers << other;
        fx.main->mnuLoad->trigger();
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(WorkspaceFile(), other);
        SetWorkspaceFile(current);
        QVERIFY(ProcessWorkSpaceLoad());

        // Adding unit2 after the reload marks the workspace modified, so the next Load must ask
        // first.
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("pwd"));
        QVERIFY(WorkspaceModified());
        QVERIFY(fx.main->windowTitle().endsWith(QStringLiteral("[current.qvw*]")));
        // The answer is set only for this trigger and reset to Ok straight after, so no later box
        // is answered by mistake.
        boxes.answer = MsgBox::StandardButton(answer);
        answers << other;
        fx.main->mnuLoad->trigger();
        boxes.answer = MsgBox::Ok;
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Save changes to the current workspace?")});
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("QarnMulti")});
        QCOMPARE(boxes.buttons, (QList<MsgBox::StandardButtons>{MsgBox::Yes | MsgBox::No | MsgBox::Cancel}));
        // When loaded, the other file's site "elsewhere:80" is present, unit2 is gone and the
        // workspace is clean. On Cancel the current file, unit2 and the modified state all remain.
        QCOMPARE(WorkspaceFile(), loaded ? other : current);
        QCOMPARE(Host2Index(QStringLiteral("elsewhere:80")) >= 0, loaded);
        QCOMPARE(Host2Index(QStringLiteral("unit2:80")) >= 0, !loaded);
        QCOMPARE(WorkspaceModified(), !loaded);
        QFile f(current);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The current file on disk contains unit2 only when Yes saved it before the load.
        QCOMPARE(f.readAll().contains("unit2:80"), savedFirst);
    }

    // Yes on a workspace that has no file yet asks for a name; cancelling that dialog loads nothing.
    void loadKeepsChangesWhenTheirSaveIsCancelled()
    {
        fx.main->WorkspaceLoad = &ProcessWorkSpaceLoad;
        fx.main->WorkspaceSave = &ProcessWorkSpaceSave;
        const QString other = ProgramFolder() + QStringLiteral("/other.qvw");
        QVERIFY(ClearFile(other));
        SetWorkspaceFile(ProgramFolder() + QStringLiteral("/never saved.qvw"));
        // The file is removed so that saving the changes must go through Save As.
        QFile::remove(WorkspaceFile());
        CreateLocation(QStringLiteral("unit3"), QStringLiteral("80"), QStringLiteral("pwd"));
        boxes.answer = MsgBox::Yes;
        answers << other << QString(); // the file to load, then the Save As dialog cancelled
        fx.main->mnuLoad->trigger();
        boxes.answer = MsgBox::Ok;
        // Two dialogs are expected: the load dialog, then the Save As dialog that was cancelled.
        QCOMPARE(dialogs.size(), 2);
        QVERIFY(dialogs[1].save);
        QVERIFY(WorkspaceModified());
        QVERIFY(Host2Index(QStringLiteral("unit3:80")) >= 0);
        QCOMPARE(QFileInfo(WorkspaceFile()).fileName(), QStringLiteral("never saved.qvw"));
    }

    void shortcutSaveSavesAnExistingFileWithoutAsking()
    {
        SetWorkspaceFile(ProgramFolder() + QStringLiteral("/existing.qvw"));
        QVERIFY(ClearFile(WorkspaceFile()));
        // The file already exists, so Ctrl+S calls the saver once and opens no dialog.
        QTest::keyClick(fx.main, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves, 1);
        QVERIFY(dialogs.isEmpty());
    }

    void saveOfAMissingFileAsksForANameAndCreatesIt()
    {
        // With no file name the dialog proposes "Untitled.qvw". The stub saver writes nothing, so
        // the file existing afterwards shows the command creates the chosen file itself.
        SetWorkspaceFile(QString());
        const QString chosen = ProgramFolder() + QStringLiteral("/chosen.qvw");
        QFile::remove(chosen);
        answers << chosen;
        fx.main->mnuSave->trigger();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("Save Workspace File"));
        QCOMPARE(dialogs[0].suffix, QStringLiteral("qvw"));
        QVERIFY(dialogs[0].save);
        QCOMPARE(QFileInfo(dialogs[0].proposed).fileName(), QStringLiteral("Untitled.qvw"));
        QCOMPARE(WorkspaceFile(), chosen);
        QVERIFY(QFileInfo(chosen).isFile());
        QCOMPARE(saves, 1);
    }

    void saveAsWhoseFileCannotBeCreatedAsksAgain()
    {
        SetWorkspaceFile(ProgramFolder() + QStringLiteral("/old.qvw"));
        const QString impossible = ProgramFolder() + QStringLiteral("/no such folder/ws.qvw");
        const QString good = ProgramFolder() + QStringLiteral("/second try.qvw");
        // The first answer lies in a folder that does not exist, so no file can be created there
        // and the dialog opens again. Only the second answer reaches the saver, once.
        answers << impossible << good;
        fx.main->mnuSaveAs->trigger();
        QCOMPARE(dialogs.size(), 2);
        // The first dialog proposes the workspace's current name.
        QCOMPARE(QFileInfo(dialogs[0].proposed).fileName(), QStringLiteral("old.qvw"));
        QCOMPARE(WorkspaceFile(), good);
        QCOMPARE(saves, 1);
    }

    // Save As into a file that cannot be written: a box names the file and the system's reason, and
    // the workspace keeps its file, its caption and its next save until a save succeeds.
    void saveAsThatCannotWriteKeepsTheWorkspace_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        // A folder that cannot take the file: its "folder" is a plain file (which holds for root too).
        QTest::newRow("file cannot be created") << "not a folder"
                                                << "Not a directory";
        QTest::newRow("new file, save fails") << "new"
                                              << "No space left on device";
        QTest::newRow("existing file, save fails") << "existing"
                                                   << "No space left on device";
    }
    void saveAsThatCannotWriteKeepsTheWorkspace()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        // The lambda wraps the real save, so the save that runs after the fault is lifted writes
        // current.qvw for real.
        fx.main->WorkspaceSave = [] { return ProcessWorkSpaceSave(); };
        const QString current = ProgramFolder() + QStringLiteral("/current.qvw");
        QVERIFY(ClearFile(current));
        SetWorkspaceFile(current);
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        QVERIFY(ProcessWorkSpaceSave());
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("pw"));
        const QString caption = fx.main->windowTitle();
        QCOMPARE(caption, Options().AppTitle() + QStringLiteral(" [current.qvw*]"));

        QTemporaryDir dir;
        QString target = dir.filePath(QStringLiteral("ws.qvw"));
        if (how == QLatin1String("not a folder")) {
            QVERIFY(ClearFile(dir.filePath(QStringLiteral("plain"))));
            target = dir.filePath(QStringLiteral("plain/ws.qvw"));
        } else if (how == QLatin1String("existing")) {
            QVERIFY(ClearFile(target));
        }
        // Only a save to the target path reports the fault; any other path gets an empty string
        // and saves normally.
        FileSave::setFaultForTests([target](const QString &path) {
            return path == target ? QStringLiteral("No space left on device") : QString();
        });
        // The guard lifts the fault when the case ends, even if a QCOMPARE returns early.
        const auto noFault = qScopeGuard([] { FileSave::setFaultForTests({}); });
        answers << target; // a dialog that comes back is cancelled
        fx.main->mnuSaveAs->trigger();

        // In the "not a folder" row creation fails, so the dialog opens again, as in the previous
        // case, and that second dialog is cancelled. In the other rows the failure happens in the
        // save after the single dialog.
        QCOMPARE(dialogs.size(), how == QLatin1String("not a folder") ? 2 : 1);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(QLatin1Char('"') + target + QStringLiteral("\" (") + reason +
                                         QLatin1Char(')')),
                 qPrintable(boxes.texts[0]));
        QCOMPARE(WorkspaceFile(), current);
        QCOMPARE(fx.main->windowTitle(), caption);
        QVERIFY(WorkspaceModified());
        // A file the save created is not left behind; one that was there stays as it was.
        QCOMPARE(QFileInfo(target).isFile(), how == QLatin1String("existing"));
        if (how == QLatin1String("existing"))
            QCOMPARE(QFileInfo(target).size(), qint64(0));

        // The next Save writes the workspace's own file.
        dialogs.clear();
        fx.main->mnuSave->trigger();
        QVERIFY(dialogs.isEmpty());
        QCOMPARE(WorkspaceFile(), current);
        // The two sites created above are both in current.qvw, and the caption loses its '*'.
        QCOMPARE(ParseWorkspace(WorkspaceFiles::readBytes(current)).sites.size(), size_t(2));
        QCOMPARE(fx.main->windowTitle(), Options().AppTitle() + QStringLiteral(" [current.qvw]"));
    }

    void shortcutOptionsAndAboutOpenTheirModalWindows()
    {
        QString seen;
        closeModalLater(&seen);
        // closeModalLater is armed before each command, because the modal window blocks until it
        // is closed.
        QTest::keyClick(fx.main, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(seen, QStringLiteral("frmOptions"));
        seen.clear();
        closeModalLater(&seen);
        fx.main->mnuAbout->trigger();
        QCOMPARE(seen, QStringLiteral("frmAbout"));
    }

    void optionsWindowGivesThePollTimerItsInterval()
    {
        // A different interval is set first, so 750 afterwards can only come from the dialog's
        // field being applied when the window closes.
        fx.main->tmrDownload->setInterval(200);
        QTimer::singleShot(50, this, [] {
            auto *dlg = qobject_cast<frmOptions *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            dlg->txtInterval->setText(QStringLiteral("750"));
            dlg->close();
        });
        fx.main->mnuOptions->trigger();
        QCOMPARE(fx.main->tmrDownload->interval(), 750);
        // The settings file is removed so values written through the dialog do not reach later
        // cases.
        QFile::remove(Options().SettingsFile());
    }

    void shortcutHelpOpensTheHelpPage()
    {
        QTest::keyClick(fx.main, Qt::Key_H, Qt::ControlModifier);
        // The help address goes through QDesktopServices exactly once and must form a valid URL.
        QCOMPARE(urls.urls, QList<QUrl>{QUrl(HelpAddress())});
        QVERIFY(QUrl(HelpAddress()).isValid());
    }

    void siteCommandsFollowTheCurrentRow()
    {
        // Without a current row the site commands are off; Add and View Log stay on.
        emit fx.main->mnuLocations->aboutToShow();
        for (QAction *a : {fx.main->mnuUpdate, fx.main->mnuRemove, fx.main->mnuConnect, fx.main->mnuSettings,
                           fx.main->mnuLogNow, fx.main->mnuDetails})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(fx.main->mnuAdd->isEnabled());
        QVERIFY(fx.main->mnuOpenLog->isEnabled());

        addSites(2);
        fx.main->lstDisplay->setCurrentIndex(item(1));
        emit fx.main->mnuLocations->aboutToShow();
        QCOMPARE(fx.main->SelItem(), row(1));
        QVERIFY(fx.main->mnuUpdate->isEnabled());
        QCOMPARE(fx.main->mnuConnect->text(), QStringLiteral("Disconnect"));

        // Connect / Disconnect acts on the current row and its caption follows the row.
        fx.main->mnuConnect->trigger();
        QVERIFY(!LineChecked(row(1)));
        QCOMPARE(LineIcon(row(1)), QStringLiteral("black"));
        QVERIFY(!shownChecked(1));
        QVERIFY(showsIcon(1, QStringLiteral("black")));
        QVERIFY(LineChecked(row(0)));
        QVERIFY(shownChecked(0));
        // After the disconnect the caption reads "Connect" on the next aboutToShow, and triggering
        // again reconnects row 1 with the red icon.
        emit fx.main->mnuLocations->aboutToShow();
        QCOMPARE(fx.main->mnuConnect->text(), QStringLiteral("Connect"));
        fx.main->mnuConnect->trigger();
        QVERIFY(LineChecked(row(1)));
        QCOMPARE(LineIcon(row(1)), QStringLiteral("red"));
        QVERIFY(shownChecked(1));
        QVERIFY(showsIcon(1, QStringLiteral("red")));
    }

    void addAndUpdateOpenThePanel()
    {
        addSites(1);
        fx.main->mnuAdd->trigger();
        // Opening the panel disables the site list.
        QVERIFY(fx.main->sitePanel()->picLocation->isVisible());
        QCOMPARE(fx.main->sitePanel()->lblLocationCaption->text(), QStringLiteral("Add Location"));
        QVERIFY(!fx.main->lstDisplay->isEnabled());
        fx.main->sitePanel()->cmdAddUpdate[0]->click();
        fx.main->lstDisplay->setCurrentIndex(item(0));
        emit fx.main->mnuLocations->aboutToShow();
        fx.main->mnuUpdate->trigger();
        QCOMPARE(fx.main->sitePanel()->lblLocationCaption->text(), QStringLiteral("Update Location"));
        // Update fills the panel from the current row; addSites(1) gave that site port 8000.
        QCOMPARE(fx.main->sitePanel()->txtPort->text(), QStringLiteral("8000"));
        fx.main->sitePanel()->cmdAddUpdate[0]->click();
    }

    void removeReachesTheSiteRemoval()
    {
        addSites(2);
        fx.main->lstDisplay->setCurrentIndex(item(1));
        emit fx.main->mnuLocations->aboutToShow();
        fx.main->mnuRemove->trigger();
        // The removal goes through the workspace: either the site is gone or its refusal names it.
        const bool gone = !FindSiteLine(key(8001));
        const bool refused = boxes.texts.join(QLatin1Char('\n')).contains(key(8001));
        QVERIFY(gone != refused);
        QVERIFY(FindSiteLine(key(8000)));
    }

    void detailsAndDoubleClickShowTheMonitorWindow()
    {
        addSites(2);
        fx.main->lstDisplay->setCurrentIndex(item(1));
        emit fx.main->mnuLocations->aboutToShow();
        fx.main->mnuDetails->trigger();
        // The site of the current row is shown in a window; the other site has none.
        QVERIFY(MeterWindowState::of(MeterAt(1))->WindowVisible());
        QVERIFY(MeterWindow(MeterAt(1)) && MeterWindow(MeterAt(1))->isVisible());
        QVERIFY(!MeterWindowState::of(MeterAt(0))->WindowVisible());
        QVERIFY(!MeterWindow(MeterAt(0)));
        // Clearing the visible flag removes the window, which MeterWindow then reports as null.
        MeterWindowState::of(MeterAt(1))->setWindowVisible(false);
        QVERIFY(!MeterWindow(MeterAt(1)));

        QWidget *vp = fx.main->lstDisplay->viewport();
        const QPoint p = fx.main->lstDisplay->visualRect(item(0)).center();
        // The single click makes row 0 current before the double click, so the window opened is
        // row 0's, while row 1's stays closed.
        QTest::mouseClick(vp, Qt::LeftButton, {}, p);
        QTest::mouseDClick(vp, Qt::LeftButton, {}, p);
        QVERIFY(MeterWindowState::of(MeterAt(0))->WindowVisible());
        QVERIFY(MeterWindow(MeterAt(0)) && MeterWindow(MeterAt(0))->isVisible());
        QVERIFY(!MeterWindowState::of(MeterAt(1))->WindowVisible());
        MeterWindowState::of(MeterAt(0))->setWindowVisible(false);
    }

    void viewLogOpensOnlyAPlainFile()
    {
        addSites(1);
        fx.main->lstDisplay->setCurrentIndex(item(0));
        emit fx.main->mnuLocations->aboutToShow();
        LogSettings &log = LocationAt(0)->Logging;
        // The file is looked at on the worker of its folder: the outcome is there once the work
        // queued there after it has run.
        const auto viewed = [this](const QString &file) {
            bool after = false;
            Background::run<bool>(
                fx.main, LogQueue(file), [] { return true; }, [&after](bool) { after = true; });
            return QTest::qWaitFor([&after] { return after; }, QarnTest::scaled(5000));
        };
        // A missing file: nothing is opened.
        log.LogFile = ProgramFolder() + QStringLiteral("/missing log.html");
        fx.main->mnuOpenLog->trigger();
        QVERIFY(viewed(log.LogFile));
        QVERIFY(urls.urls.isEmpty());
        // A plain file is opened.
        log.LogFile = Options().DataFolder() + QStringLiteral("/site log.html");
        QVERIFY(ClearFile(log.LogFile));
        fx.main->mnuOpenLog->trigger();
        // Opening follows the background check, so the case waits for the URL instead of reading
        // it at once.
        QTRY_COMPARE_WITH_TIMEOUT(urls.urls, QList<QUrl>{QUrl::fromLocalFile(log.LogFile)},
                                  QarnTest::scaled(5000));
        // A program named as the log file is not started.
        urls.urls.clear();
        log.LogFile = Options().DataFolder() + QStringLiteral("/run me.sh");
        QVERIFY(ClearFile(log.LogFile));
        // The file is marked executable; the command still must not hand it to the desktop.
        QFile::setPermissions(log.LogFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        fx.main->mnuOpenLog->trigger();
        QVERIFY(viewed(log.LogFile));
        QVERIFY(urls.urls.isEmpty());
    }

    void settingsAndEmailWindowsComeFromTheirFactories()
    {
        emit fx.main->mnuLocations->aboutToShow();
        // With no factories installed, Location Settings and the Notifications menu are hidden.
        QVERIFY(!fx.main->mnuSettings->isVisible());
        QVERIFY(!fx.main->mnuNotify->menuAction()->isVisible());

        int made = 0;
        SetSettingsWindowFactory([&made] {
            ++made;
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("frmSettings"));
            return w;
        });
        // Both factories count into made, so 2 means one settings window and one email window,
        // although Emails was asked for twice.
        SetEmailListWindowFactory([&made] {
            ++made;
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("frmEmailList"));
            return w;
        });
        addSites(1);
        fx.main->lstDisplay->setCurrentIndex(item(0));
        emit fx.main->mnuLocations->aboutToShow();
        QVERIFY(fx.main->mnuSettings->isVisible());
        fx.main->mnuSettings->trigger();
        QVERIFY(IsFormLoaded(QStringLiteral("frmSettings")));
        QVERIFY(!fx.main->lstDisplay->isEnabled()); // the settings window enables it again
        fx.main->mnuEmails->trigger();
        fx.main->mnuEmails_Click(); // a second call shows the same window
        QCOMPARE(made, 2);
        QVERIFY(IsFormLoaded(QStringLiteral("frmEmailList")));
    }

    void feedbackOfTheMailClientIsWrittenToTheEventList()
    {
        SMTPMailer client;
        SetEmailClient(&client);
        // The signal's source and text reach the event list as "source | text". The client is
        // detached before the check.
        emit client.Feedback(QStringLiteral("LogSend"), QStringLiteral("Connecting to server"), 0);
        SetEmailClient(nullptr);
        QCOMPARE(fx.eventMessages().last(), QStringLiteral("LogSend | Connecting to server"));
    }

    void operatorsTickConnectsAndClearingDisconnects_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("after");
        QTest::newRow("timed out is cleared") << "Timed Out x2"
                                              << "";
        QTest::newRow("other status stays") << "Invalid PW. Disconnected."
                                            << "Invalid PW. Disconnected.";
    }
    void operatorsTickConnectsAndClearingDisconnects()
    {
        QFETCH(QString, status);
        QFETCH(QString, after);
        addSites(1);
        SiteLine *r = row(0);
        // The status column is looked up by name, so the check follows the model's column order.
        const int statusColumn = SiteListModel::columnOf(QStringLiteral("status"));
        QWidget *vp = fx.main->lstDisplay->viewport();
        QVERIFY(LineChecked(r));
        QVERIFY(shownChecked(0));
        // A nonzero access level is set before each click; both the untick and the tick reset it
        // to 0.
        MeterAt(0)->setAccLevel(3);
        // The click lands on the check box itself, found by checkBoxPoint, so it runs the handler
        // of the operator's tick.
        QTest::mouseClick(vp, Qt::LeftButton, {}, checkBoxPoint(fx.main->lstDisplay, item(0)));
        QVERIFY(!LineChecked(r));
        QVERIFY(!shownChecked(0));
        QVERIFY(!MeterAt(0)->Connected());
        QCOMPARE(LineIcon(r), QStringLiteral("black"));
        QVERIFY(showsIcon(0, QStringLiteral("black")));
        QCOMPARE(MeterAt(0)->accLevel(), qint16(0));

        // The status text is set while unticked, to see whether the tick clears it: a time-out
        // text goes, other text stays.
        SetLineStatus(r, status);
        QCOMPARE(item(0).text(statusColumn), status);
        MeterAt(0)->setAccLevel(2);
        QTest::mouseClick(vp, Qt::LeftButton, {}, checkBoxPoint(fx.main->lstDisplay, item(0)));
        QVERIFY(LineChecked(r));
        QVERIFY(shownChecked(0));
        QVERIFY(MeterAt(0)->Connected());
        QCOMPARE(LineIcon(r), QStringLiteral("red"));
        QVERIFY(showsIcon(0, QStringLiteral("red")));
        QCOMPARE(LineStatus(r), after);
        QCOMPARE(item(0).text(statusColumn), after);
        QCOMPARE(MeterAt(0)->accLevel(), qint16(0));
    }

    void changesOfTheProgramDoNotRunTheCheckBoxHandler()
    {
        addSites(1);
        SiteLine *r = row(0);
        MeterAt(0)->setAccLevel(3);
        // Cells of the line shown by the program, which the list then shows, and other data of
        // the line are not a tick.
        MeterAt(0)->Record()->UnitName = QStringLiteral("Pump");
        // The program writes the line's cells; the list showing "Pump" is a data change, not a
        // tick.
        ShowLineValues(r);
        QCOMPARE(item(0).text(SiteListModel::columnOf(QStringLiteral("name"))), QStringLiteral("Pump"));
        // Other roles set on the item are not taken as a tick either: access level 3 and the
        // connection stay.
        fx.main->lstDisplay->model()->setData(item(0), QStringLiteral("Pump House"), Qt::ToolTipRole);
        QCOMPARE(MeterAt(0)->accLevel(), qint16(3));
        QVERIFY(MeterAt(0)->Connected());
        // Unticking through the program changes only what the box shows; the site stays connected
        // at level 3.
        SetLineChecked(r, false);
        QVERIFY(!shownChecked(0));
        QVERIFY(MeterAt(0)->Connected()); // the program's own change connects nothing and cuts nothing
        QCOMPARE(MeterAt(0)->accLevel(), qint16(3));
    }

    void mousePressSetsTheCurrentRowAndRightButtonPopsUpTheHostsMenu()
    {
        addSites(3);
        // Row 2 is disconnected, so the Hosts menu popped up for it reads "Connect".
        DisconnectLocation(row(2));
        QWidget *vp = fx.main->lstDisplay->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, fx.main->lstDisplay->visualRect(item(0)).center());
        QCOMPARE(fx.main->SelItem(), row(0));

        // A right press also makes the row current and selected, and then pops up the Hosts menu.
        QTest::mousePress(vp, Qt::RightButton, {}, fx.main->lstDisplay->visualRect(item(2)).center());
        QCOMPARE(fx.main->SelItem(), row(2));
        QVERIFY(item(2).isSelected());
        QTRY_VERIFY_WITH_TIMEOUT(fx.main->mnuLocations->isVisible(), QarnTest::scaled(5000));
        QCOMPARE(fx.main->mnuConnect->text(), QStringLiteral("Connect"));
        fx.main->mnuLocations->hide();

        // Below the last row the selection stays and the menu follows it.
        QTest::mousePress(vp, Qt::RightButton, {}, QPoint(20, vp->height() - 5));
        QCOMPARE(fx.main->SelItem(), row(2));
        QTRY_VERIFY_WITH_TIMEOUT(fx.main->mnuLocations->isVisible(), QarnTest::scaled(5000));
        fx.main->mnuLocations->hide();
    }

    void upAndDownKeysMoveTheCurrentRow()
    {
        addSites(3);
        fx.main->lstDisplay->setFocus();
        QTest::mouseClick(fx.main->lstDisplay->viewport(), Qt::LeftButton, {},
                          fx.main->lstDisplay->visualRect(item(0)).center());
        // Down from row 0 goes to row 1; Down then Up comes back to row 1.
        QTest::keyClick(fx.main->lstDisplay, Qt::Key_Down);
        QCOMPARE(fx.main->SelItem(), row(1));
        QTest::keyClick(fx.main->lstDisplay, Qt::Key_Down);
        QTest::keyClick(fx.main->lstDisplay, Qt::Key_Up);
        QCOMPARE(fx.main->SelItem(), row(1));
        // Other keys leave the current row alone until the next refresh.
        QTest::keyClick(fx.main->lstDisplay, Qt::Key_End);
        QCOMPARE(fx.main->SelItem(), row(1));
    }

    void eventListMenuClearAndRightButton()
    {
        PrintMsg(QStringLiteral("src"), QStringLiteral("first"));
        PrintMsg(QStringLiteral("src"), QStringLiteral("second"));
        // A right press in the event list pops up its own menu, which is not on the menu bar.
        QTest::mousePress(fx.main->lstLog->viewport(), Qt::RightButton, {}, QPoint(10, 5));
        QTRY_VERIFY_WITH_TIMEOUT(fx.main->mnuLog->isVisible(), QarnTest::scaled(5000));
        fx.main->mnuLog->hide();
        // Clear empties both the widget and the EventList store behind it.
        fx.main->mnuLogClear->trigger();
        QCOMPARE(fx.main->lstLog->topLevelItemCount(), 0);
        QVERIFY(EventList::instance()->rows().isEmpty());
    }

    void layoutInTwips()
    {
        QWidget *client = fx.main->centralWidget();
        fx.main->resize(1000, 600);
        QTRY_COMPARE_WITH_TIMEOUT(client->width(), 1000, QarnTest::scaled(5000));
        const int W = client->width();
        const int H = client->height();
        const int L = fx.main->lstLog->height();
        // The event list sits 4 pixels from each side, bottom-aligned. The site list starts at y 3
        // and ends 5 pixels above the event list: 3 + (H - L - 8) = H - L - 5.
        QCOMPARE(fx.main->lstLog->geometry(), QRect(4, H - L, W - 8, L));
        QCOMPARE(fx.main->lstDisplay->geometry(), QRect(4, 3, W - 8, H - L - 8));
        // The message column takes what the time and source columns leave.
        // The message column takes what the time and source columns leave, but adds no horizontal
        // scroll bar once the rows need a vertical one.
        const int frame = fx.main->frameGeometry().width() - fx.main->width();
        QTreeWidget *log = fx.main->lstLog;
        // Room is the inner width of the log minus a vertical scroll bar and the first two
        // columns, so column 2 fits even when the scroll bar is shown.
        const int room = log->width() - 2 * log->frameWidth() -
                         log->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, log) -
                         log->columnWidth(0) - log->columnWidth(1);
        // With 15 twips a pixel, as the factors use: for W = 1000, columns of 150 and 100 and no
        // frame, that is 15000 - 2250 - 1500 - 350 = 10900 twips before conversion, then capped at
        // room.
        QCOMPARE(log->columnWidth(2),
                 qMin(Twips::toPixels(std::abs(W * 15 - log->columnWidth(0) * 15 - log->columnWidth(1) * 15 -
                                               2 * 15 * frame - 350)),
                      room));
        QVERIFY(log->columnWidth(2) > W / 2);
        // Thirty messages overflow the list's height, so a vertical scroll bar appears; the cap at
        // room keeps the horizontal one away.
        for (int i = 0; i < 30; ++i)
            PrintMsg(QStringLiteral("src"), QStringLiteral("message %1").arg(i));
        QTRY_VERIFY_WITH_TIMEOUT(log->verticalScrollBar()->isVisible(), QarnTest::scaled(5000));
        QVERIFY(!log->horizontalScrollBar()->isVisible());

        // Hide: the site list grows by the event list's height; the command shows it again.
        fx.main->mnuLogHide->trigger();
        QVERIFY(fx.main->lstLog->isHidden());
        // Hidden, the event list gives its height L and its gap to the site list, which then ends
        // 5 pixels above the bottom of the client area.
        QCOMPARE(fx.main->lstDisplay->height(), H - 8);
        fx.main->mnuLogHide->trigger();
        QVERIFY(fx.main->lstLog->isVisible());
        QCOMPARE(fx.main->lstDisplay->height(), H - L - 8);

        // A double click on the status panel "log" hides it too.
        QTest::mouseDClick(fx.main->MsgBarPanel(QStringLiteral("log")), Qt::LeftButton);
        QVERIFY(fx.main->lstLog->isHidden());
        QTest::mouseDClick(fx.main->MsgBarPanel(QStringLiteral("log")), Qt::LeftButton);
        QVERIFY(!fx.main->lstLog->isHidden());
    }

    void layoutDoesNotRunWhileMinimised()
    {
        // While minimised, resizing the client area must not move the site list. The state is
        // restored afterwards.
        const QRect before = fx.main->lstDisplay->geometry();
        fx.main->setWindowState(Qt::WindowMinimized);
        QVERIFY(fx.main->isMinimized());
        fx.main->centralWidget()->resize(300, 200);
        QCOMPARE(fx.main->lstDisplay->geometry(), before);
        fx.main->setWindowState(Qt::WindowNoState);
    }

    void exportBytes_data()
    {
        // Each row is written to the list split at '|' into source and message.
        QTest::addColumn<QStringList>("rows"); // source|message
        // After each time text the file holds tab, source, tab, message and CRLF. The empty list
        // gives an empty file.
        QTest::addColumn<QByteArray>("tail");  // bytes after each time text
        QTest::newRow("empty list") << QStringList{} << QByteArray();
        QTest::newRow("two rows") << QStringList{"unit:80|Logged in as Admin", "Main|Email sent"}
                                  << QByteArray("\tunit:80\tLogged in as Admin\r\n\tMain\tEmail sent\r\n");
        // Characters the code page has are written as one byte each; the arrow has no byte there
        // and becomes '?'.
        QTest::newRow("code page") << QStringList{QString::fromUtf8("Caf\u00e9|\u20ac 5 \u2192 ok")}
                                   << QByteArray("\tCaf\xe9\t\x80 5 ? ok\r\n");
    }
    void exportBytes()
    {
        QFETCH(QStringList, rows);
        QFETCH(QByteArray, tail);
        for (const QString &r : rows)
            PrintMsg(r.section(QLatin1Char('|'), 0, 0), r.section(QLatin1Char('|'), 1));
        const QString path = Options().DataFolder() + QStringLiteral("/export.txt");
        QVERIFY(fx.main->ExportEventList(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        // Take the time texts off; each must be the one the list shows.
        QByteArray rest;
        // Each row's time text is stripped using the Latin-1 text of column 0, and then the rest
        // of the line through CRLF is taken. Bytes left over at the end would mean extra lines.
        for (int i = 0; i < fx.main->lstLog->topLevelItemCount(); ++i) {
            const QByteArray time = fx.main->lstLog->topLevelItem(i)->text(0).toLatin1();
            QVERIFY(bytes.startsWith(time));
            bytes.remove(0, time.size());
            const qsizetype end = bytes.indexOf("\r\n") + 2;
            rest += bytes.left(end);
            bytes.remove(0, end);
        }
        QVERIFY(bytes.isEmpty());
        QCOMPARE(rest, tail);
    }

    void exportThroughItsDialog()
    {
        PrintMsg(QStringLiteral("src"), QStringLiteral("line"));
        // The default log name already exists, so the proposal below must be the next free name
        // with " (1)".
        const QString taken = Options().DataFolder() + QLatin1Char('/') +
                              MakeSafeFileName(Options().AppTitle()) + QStringLiteral(" Op Log.txt");
        QVERIFY(ClearFile(taken));
        const QString path = Options().DataFolder() + QStringLiteral("/saved log.txt");
        answers << path;
        fx.main->mnuLogSaveAs->trigger();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("Save Log File As"));
        QCOMPARE(dialogs[0].suffix, QStringLiteral("txt"));
        QCOMPARE(dialogs[0].filters, (QStringList{"Text Documents (*.txt) (*.txt)", "All Files (*.*) (*)"}));
        // The proposed name is the next free one.
        QCOMPARE(QFileInfo(dialogs[0].proposed).fileName(),
                 QStringLiteral("QarnMulti v1.0.0 Op Log (1).txt"));
        QVERIFY(QFileInfo(path).size() > 0);
        // Cancelled: no file.
        const QString other = Options().DataFolder() + QStringLiteral("/not written.txt");
        fx.main->mnuLogSaveAs->trigger();
        QVERIFY(!QFile::exists(other));
        QFile::remove(taken);
    }

    void workspaceChoiceAtLoad_data()
    {
        // "exists" creates the named file and "missing" removes it. The loadOpt values in the rows
        // are 0 (none), 1 (last file) and 2 (fixed file).
        QTest::addColumn<QString>("commandLineFile"); // "" none, "exists", "missing"
        QTest::addColumn<QString>("loadOpt");
        QTest::addColumn<QString>("lastFile"); // "" none, "exists", "missing"
        QTest::addColumn<QString>("constFile");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("workspace"); // expected file name of WorkspaceFile
        // A command-line file that exists is loaded even with the fixed-file option, and the
        // stored option is left as it was in memory.
        QTest::newRow("command line wins") << "exists"
                                           << "2"
                                           << ""
                                           << "exists" << true << "cmd.qvw";
        QTest::newRow("last, empty") << ""
                                     << "1"
                                     << ""
                                     << "" << false << "Untitled.qvw";
        QTest::newRow("last, exists") << ""
                                      << "1"
                                      << "exists"
                                      << "" << true << "last.qvw";
        // A fixed file that is missing is not loaded, but the workspace still takes its name
        // "gone.qvw".
        QTest::newRow("fixed, missing") << ""
                                        << "2"
                                        << ""
                                        << "missing" << false << "gone.qvw";
        QTest::newRow("none") << ""
                              << "0"
                              << "exists"
                              << "exists" << false << "Untitled.qvw";
        QTest::newRow("missing command line, none") << "missing"
                                                    << "0"
                                                    << ""
                                                    << "" << false << "Untitled.qvw";
    }
    void workspaceChoiceAtLoad()
    {
        QFETCH(QString, commandLineFile);
        QFETCH(QString, loadOpt);
        QFETCH(QString, lastFile);
        QFETCH(QString, constFile);
        QFETCH(bool, loaded);
        QFETCH(QString, workspace);
        const QString dir = ProgramFolder();
        // This returns an empty path for an empty state; otherwise it makes the file exist or not,
        // then returns its path in the program folder.
        auto path = [&dir](const QString &state, const QString &existing, const QString &missing) {
            if (state.isEmpty())
                return QString();
            const QString p =
                dir + QLatin1Char('/') + (state == QLatin1String("exists") ? existing : missing);
            if (state == QLatin1String("exists"))
                ClearFile(p);
            else
                QFile::remove(p);
            return p;
        };
        QFile::remove(Options().SettingsFile());
        // The three start-up choices are written to the settings file that Form_Load reads.
        IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("LoadOPT"), loadOpt,
                             Options().SettingsFile());
        IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"),
                             path(lastFile, QStringLiteral("last.qvw"), QStringLiteral("lost.qvw")),
                             Options().SettingsFile());
        IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("LoadCONSTFILE"),
                             path(constFile, QStringLiteral("fixed.qvw"), QStringLiteral("gone.qvw")),
                             Options().SettingsFile());
        SetWorkspaceFile(path(commandLineFile, QStringLiteral("cmd.qvw"), QStringLiteral("nothere.qvw")));
        // A command line naming a missing file is dropped, leaving no workspace file.
        if (commandLineFile == QLatin1String("missing"))
            SetWorkspaceFile(QString()); // start-up drops a command line naming no file
        // 99 marks the in-memory option. It stays 99 only when a command-line file exists;
        // otherwise the option comes from the settings file.
        Options().setLoadOPT(99);
        // The workspace starts modified. The caption expected without '*' shows that start-up
        // leaves it clean, whether or not a file was loaded.
        SetWorkspaceModified(true);
        // The loader of the test adds one site, as a workspace with one site would.
        fx.main->WorkspaceLoad = [this] {
            ++loads;
            CreateLocation(QStringLiteral("loaded"), QStringLiteral("80"), QStringLiteral("pwd"));
            SetWorkspaceModified(false);
            UpdateMainCaption();
            return true;
        };
        fx.main->Form_Load();
        QCOMPARE(loads, loaded ? 1 : 0);
        QCOMPARE(QFileInfo(WorkspaceFile()).fileName(), workspace);
        QCOMPARE(fx.main->windowTitle(),
                 Options().AppTitle() + QStringLiteral(" [") + workspace + QStringLiteral("]"));
        QCOMPARE(Options().LoadOPT(),
                 commandLineFile == QLatin1String("exists") ? quint8(99) : quint8(loadOpt.toInt()));
        // After a load the first row is current; with nothing loaded there is no current row.
        QCOMPARE(fx.main->SelItem(), loaded ? row(0) : nullptr);
        QFile::remove(Options().SettingsFile());
    }

    void loadSetsSizeColourAndLimits()
    {
        fx.main->Form_Load();
        QCOMPARE(fx.main->palette().color(QPalette::Window), QColor(0xD0, 0xE0, 0xFF));
        // A resize far below the minimum is clamped, leaving the frame at 518 by 239 pixels.
        fx.main->resize(10, 10);
        QCOMPARE(fx.main->frameGeometry().width(), 518); // 7770 x 3585 twips
        QCOMPARE(fx.main->frameGeometry().height(), 239);
    }
};

QARN_TEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
