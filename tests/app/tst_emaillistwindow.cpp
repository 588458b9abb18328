// The master e-mail list window in the program: Notifications > Emails and the settings window's
// way in (ShowEmailList) open the one window; edits left unsaved in it reach the workspace file
// when the program closes or the workspace is saved, and a workspace loaded while it is open is
// what the window then shows and what its closing keeps.
#include "AppTestSupport.h"
#include "EmailSettings.h"
#include "FormHelpers.h"
#include "MainWindowPort.h"
#include "WorkspaceFormat.h"
#include "frmEmailList.h"
#include "modHelpers.h"
#include "modWorkspace.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {
const QString B(QChar(8));

int emailListWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<frmEmailList *>(w) && w->isVisible() ? 1 : 0;
    return n;
}
} // namespace

class tst_EmailListWindow : public QObject
{
    Q_OBJECT
    MainFixture fx;
    MessageBoxRecorder boxes;

private slots:
    void initTestCase()
    {
        InstallProgramWindows();
        boxes.install();
    }
    void cleanupTestCase() { MessageBoxRecorder::uninstall(); }
    void init()
    {
        fx.setUp();
        Options().setEmailSettings(DefaultEmailSettings());
        fx.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.main));
    }
    void cleanup()
    {
        if (frmEmailList *w = frmEmailList::Current())
            w->close();
        fx.tearDown();
    }

    void openedFromTheMenuAndFromTheSettingsWindow()
    {
        emit fx.main->menuBar()->hovered(fx.main->mnuEmails);
        QVERIFY(fx.main->mnuNotify->menuAction()->isVisible());
        QVERIFY(fx.main->mnuEmails->isVisible());
        fx.main->mnuEmails->trigger();
        QVERIFY(frmEmailList::Current());
        QCOMPARE(emailListWindows(), 1);
        ShowEmailList();
        fx.main->mnuEmails->trigger();
        QCOMPARE(emailListWindows(), 1);
        // Closing brings the main window forward and the next opening loads the window again.
        const QPointer<frmEmailList> first = frmEmailList::Current();
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        ShowEmailList();
        QVERIFY(frmEmailList::Current());
    }

    void unsavedEditsReachTheWorkspaceAtShutdown()
    {
        SetWorkspaceFile(ProgramFolder() + QStringLiteral("/mail edits.qvw"));
        QFile::remove(WorkspaceFile());
        fx.main->mnuEmails->trigger();
        frmEmailList *w = frmEmailList::Current();
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));

        // An address typed into row 5 and left in its editor, and a server in the options frame.
        QTreeWidget *list = w->lstEmails;
        const QRect row = list->visualItemRect(list->topLevelItem(4));
        const int col = GetColumnIndex(list, QStringLiteral("email"));
        const QPoint cell(list->header()->sectionViewportPosition(col) + 10, row.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QVERIFY(w->txtCell->isVisible());
        QTest::keyClicks(w->txtCell, QStringLiteral("ops@plant.example"));
        QTest::mouseClick(w->cmdEmailOpt, Qt::LeftButton);
        w->optionFrames()->txtSMTPServ->setText(QStringLiteral("mail.plant.example"));
        QVERIFY(Options().EmailSettings().Emails[4].isEmpty());

        QVERIFY(fx.main->close());
        QVERIFY(!frmEmailList::Current());
        QFile file(WorkspaceFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const WorkspaceData saved = ParseWorkspace(file.readAll());
        QCOMPARE(saved.email.Emails[4], "ops@plant.example" + B + B + "Always");
        QCOMPARE(saved.email.SMTPServer, QStringLiteral("mail.plant.example"));
        QCOMPARE(saved.email.Emails[0], B + B);
    }

    void workspaceSavedAndLoadedWithTheWindowOpen()
    {
        const QString first = ProgramFolder() + QStringLiteral("/first mail.qvw");
        const QString second = ProgramFolder() + QStringLiteral("/second mail.qvw");
        // The second workspace has a server and a recipient of its own.
        QVERIFY(ClearFile(second));
        SetWorkspaceFile(second);
        Options().EmailSettings().SMTPServer = QStringLiteral("second.plant.example");
        Options().EmailSettings().Emails[0] = "second@plant.example" + B + B + "Never";
        QVERIFY(ProcessWorkSpaceSave());
        Options().setEmailSettings(DefaultEmailSettings());
        QVERIFY(ClearFile(first));
        SetWorkspaceFile(first);

        fx.main->mnuEmails->trigger();
        frmEmailList *w = frmEmailList::Current();
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // An address entered into row 2 without "Save Emails", and a server typed in the options.
        clickCell(w, 1, QStringLiteral("email"));
        QVERIFY(w->txtCell->isVisible());
        QTest::keyClicks(w->txtCell, QStringLiteral("ops@plant.example"));
        QTest::keyClick(w->txtCell, Qt::Key_Return);
        w->optionFrames()->txtSMTPServ->setText(QStringLiteral("first.plant.example"));
        QVERIFY(Options().EmailSettings().SMTPServer.isEmpty());

        QVERIFY(ProcessWorkSpaceSave());
        QFile file(first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const WorkspaceData saved = ParseWorkspace(file.readAll());
        QCOMPARE(saved.email.Emails[1], "ops@plant.example" + B + B + "Always");
        QCOMPARE(saved.email.SMTPServer, QStringLiteral("first.plant.example"));

        // The second workspace loaded while a name is being typed: the window shows its settings,
        // and closing the window keeps them.
        clickCell(w, 2, QStringLiteral("name"));
        QTest::keyClicks(w->txtCell, QStringLiteral("half typed"));
        SetWorkspaceFile(second);
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(frmEmailList::Current(), w);
        QVERIFY(!w->txtCell->isVisible());
        QCOMPARE(cellText(w, 0, QStringLiteral("email")), QStringLiteral("second@plant.example"));
        QCOMPARE(cellText(w, 0, QStringLiteral("time")), QStringLiteral("Never"));
        QCOMPARE(cellText(w, 1, QStringLiteral("email")), QString());
        QCOMPARE(cellText(w, 2, QStringLiteral("name")), QString());
        QCOMPARE(w->optionFrames()->txtSMTPServ->text(), QStringLiteral("second.plant.example"));
        w->close();
        QCOMPARE(Options().EmailSettings().SMTPServer, QStringLiteral("second.plant.example"));
        QCOMPARE(Options().EmailSettings().Emails[0], "second@plant.example" + B + B + "Never");
        QCOMPARE(Options().EmailSettings().Emails[1], B + B);
        QCOMPARE(Options().EmailSettings().Emails[2], B + B);
    }

private:
    static void clickCell(frmEmailList *w, int row, const QString &key)
    {
        QTreeWidget *list = w->lstEmails;
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        const int col = GetColumnIndex(list, key);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(list->header()->sectionViewportPosition(col) + 10, r.center().y()));
    }
    static QString cellText(frmEmailList *w, int row, const QString &key)
    {
        return w->lstEmails->topLevelItem(row)->text(GetColumnIndex(w->lstEmails, key));
    }
};

QARN_TEST_MAIN(tst_EmailListWindow)
#include "tst_emaillistwindow.moc"
