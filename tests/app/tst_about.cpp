// The About window: its texts from the version information, and that every way of closing it
// brings the main window to the front.
#include "../core/TestMainWindow.h"
#include "AppTestSupport.h"
#include "ProgramInfo.h"
#include "frmAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class tst_About : public QObject
{
    Q_OBJECT
    int m_front = 0;
    TestMainWindow m_window;

private slots:
    void initTestCase()
    {
        // Each call of the front callback adds one to m_front, so a test can count how often the
        // main window was brought forward; everyCloseBringsMainWindowToFront resets it before each
        // close and expects exactly one call.
        m_window.front = [this] { ++m_front; };
    }

    void programTexts()
    {
        frmAbout dlg;
        const QString title = QString::fromUtf8(ProgramInfo::Title);
        QCOMPARE(dlg.windowTitle(), "About " + title);
        QCOMPARE(dlg.lblTitle->text(), title);
        // The version line is the title, then CR LF, then the three numbers as plain integers
        // joined by dots; for example 2, 0 and 17 give "Version 2.0.17", as
        // versionNumbersWithoutLeadingZeros checks with its own values.
        QCOMPARE(dlg.lblVersion->text(), title + QStringLiteral("\r\nVersion %1.%2.%3")
                                                     .arg(ProgramInfo::VersionMajor)
                                                     .arg(ProgramInfo::VersionMinor)
                                                     .arg(ProgramInfo::VersionRevision));
        QCOMPARE(dlg.lblCopyRight->text(), QString::fromUtf8(ProgramInfo::LegalCopyright));
        QCOMPARE(dlg.lblDescription->text(), QString::fromUtf8(ProgramInfo::FileDescription));
        QCOMPARE(dlg.lblTitle->font().family(), QString("Arial"));
        QCOMPARE(dlg.lblTitle->font().pointSizeF(), 13.5);
        QCOMPARE(dlg.size(), QSize(292, 325));
        QCOMPARE(dlg.cmdOK->text(), QString("OK"));
        QVERIFY(dlg.cmdOK->isDefault());
        QCOMPARE(dlg.palette().color(QPalette::Window), QColor(0xD0, 0xE0, 0xFF));
        QCOMPARE(dlg.lblVersion->palette().color(QPalette::Window), QColor(0xD0, 0xE0, 0xFF));
        // The side picture depends only on the title; its size and 24-bit depth are all that is
        // checked.
        const QImage picture = frmAbout::aboutPicture(title);
        QCOMPARE(picture.size(), QSize(65, 316));
        QCOMPARE(picture.depth(), 24);
    }

    void versionNumbersWithoutLeadingZeros()
    {
        frmAbout dlg;
        dlg.Form_Load({"Qarn Test", 2, 0, 17, QString(), "Legal"});
        QCOMPARE(dlg.windowTitle(), QString("About Qarn Test"));
        // A zero minor number stays a single "0" and 17 is not padded.
        QCOMPARE(dlg.lblVersion->text(), QString("Qarn Test\r\nVersion 2.0.17"));
        QCOMPARE(dlg.lblDescription->text(), QString()); // an empty description leaves the label empty
        QCOMPARE(dlg.lblCopyRight->text(), QString("Legal"));
    }

    void everyCloseBringsMainWindowToFront_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << "ok";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("close box") << "closebox";
    }
    void everyCloseBringsMainWindowToFront()
    {
        QFETCH(QString, how);
        frmAbout dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Reset after the window is shown, so only a call made while closing counts.
        m_front = 0;
        // Return closes the dialog because OK is its default button, checked in programTexts; the
        // last branch, close(), stands in for the close box.
        if (how == "ok")
            dlg.cmdOK->click();
        else if (how == "enter")
            QTest::keyClick(&dlg, Qt::Key_Return);
        else if (how == "escape")
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
        QVERIFY(!dlg.isVisible());
        // Exactly one: a close that brought the main window forward twice, or not at all, fails.
        QCOMPARE(m_front, 1);
    }
};

QARN_TEST_MAIN(tst_About)
#include "tst_about.moc"
