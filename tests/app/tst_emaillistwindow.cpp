// The master e-mail list window in the program: Notifications > Emails and the settings window's
// way in (ShowEmailList) open the one window, and edits left unsaved in it when the program closes
// reach the workspace file.
#include "AppTestSupport.h"
#include "EmailSettings.h"
#include "FormHelpers.h"
#include "MainWindowHooks.h"
#include "WorkspaceFormat.h"
#include "frmEmailList.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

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
        EmailSettings = DefaultEmailSettings();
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
        WorkspaceFile = ProgramFolder() + QStringLiteral("/mail edits.qvw");
        QFile::remove(WorkspaceFile);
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
        w->txtSMTPServ->setText(QStringLiteral("mail.plant.example"));
        QVERIFY(EmailSettings.Emails[4].isEmpty());

        QVERIFY(fx.main->close());
        QVERIFY(!frmEmailList::Current());
        QFile file(WorkspaceFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const WorkspaceData saved = ParseWorkspace(file.readAll());
        QCOMPARE(saved.email.Emails[4], "ops@plant.example" + B + B + "Always");
        QCOMPARE(saved.email.SMTPServer, QStringLiteral("mail.plant.example"));
        QCOMPARE(saved.email.Emails[0], B + B);
    }
};

QARN_TEST_MAIN(tst_EmailListWindow)
#include "tst_emaillistwindow.moc"
