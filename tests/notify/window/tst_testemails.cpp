// The two test e-mails of the master e-mail list window reach a real SMTP server (aiosmtpd on
// loopback) through the program's mail client: the SMTP test with the option fields as typed, sent
// to the sender's own address and logged on with the typed user; the recipient test with the saved
// settings, sent to the selected row's address.
#include "../AiosmtpdServer.h"
#include "Base64.h"
#include "EmailSettings.h"
#include "NotifyWindowTest.h"
#include "SMTPMailer.h"
#include "TestTime.h"
#include "frmEmailList.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
const QString User = QStringLiteral("alarm-desk");
const QString Password = QStringLiteral("Kx9-pump!house");
const QString B(QChar(8));
} // namespace

class tst_TestEmails : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        fx.setUp();
        QVERIFY(server.start(User, Password));
        SMTPMailer::Timing t;
        t.queue = 20;
        mailer = new SMTPMailer(t, this);
        SetEmailClient(mailer);
    }
    void cleanupTestCase()
    {
        SetEmailClient(nullptr);
        fx.tearDown();
    }

    void bothTestsReachTheServer()
    {
        Options().setEmailSettings(DefaultEmailSettings());
        Options().EmailSettings().Emails[2] = "ops@plant.example" + B + "Ops" + B + "Always";
        QPointer<frmEmailList> w = frmEmailList::Open();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        // The SMTP test, from the fields as typed (nothing saved yet).
        QTest::mouseClick(w->cmdEmailOpt, Qt::LeftButton);
        w->optionFrames()->txtSMTPServ->setText(QStringLiteral("127.0.0.1"));
        w->optionFrames()->txtSMTPPort->setText(QString::number(server.port()));
        w->optionFrames()->txtSMTPSenderName->setText(QStringLiteral("Control Room"));
        w->optionFrames()->txtSMTPSenderEmail->setText(QStringLiteral("control@plant.example"));
        if (!w->optionFrames()->chkSMTPReqAuth->isChecked())
            QTest::mouseClick(w->optionFrames()->chkSMTPReqAuth, Qt::LeftButton);
        w->optionFrames()->txtSMTPUN->setText(User);
        w->optionFrames()->txtSMTPPW->setText(Password);
        QTest::mouseClick(w->optionFrames()->cmdEMailSetupTest, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server.received().size(), 1, QarnTest::scaled(20000));
        ReceivedMail m = server.received()[0];
        QVERIFY(m.authenticated);
        QCOMPARE(m.login, User);
        QCOMPARE(m.mailFrom, QStringLiteral("control@plant.example"));
        QCOMPARE(m.rcptTos, QStringList{"control@plant.example"});
        QVERIFY(m.content.contains("Subject: " + Options().AppTitle().toUtf8() + " SMTP Test Email\r\n"));
        QVERIFY(m.text.startsWith(
            QStringLiteral("Congratulations, your SMTP settings are correctly configured")));
        QVERIFY(Options().EmailSettings().SMTPServer.isEmpty());

        // The recipient test goes out with the saved settings only.
        w->cmdEmailsUpdate_Click();
        QCOMPARE(Options().EmailSettings().SMTPServer, QStringLiteral("127.0.0.1"));
        w->optionFrames()->txtSMTPServ->setText(QStringLiteral("unsaved.invalid"));
        QTreeWidget *list = w->lstEmails;
        const QRect row = list->visualItemRect(list->topLevelItem(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, row.center().y()));
        QVERIFY(w->cmdEmailTest->isEnabled());
        QTest::mouseClick(w->cmdEmailTest, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server.received().size(), 2, QarnTest::scaled(20000));
        m = server.received()[1];
        QVERIFY(m.authenticated);
        QCOMPARE(m.rcptTos, QStringList{"ops@plant.example"});
        QVERIFY(m.content.contains("Subject: Test email for ops@plant.example\r\n"));
        QVERIFY(m.text.startsWith(QStringLiteral("Test email from Control Room <control@plant.example>")));
        QTRY_VERIFY_WITH_TIMEOUT(eventListLines().contains(QStringLiteral("Main | Email(s) sent")),
                                 QarnTest::scaled(5000));
        w->close();
    }

    // A test e-mail that the mail client refuses before it is queued is one line of the error log,
    // the mail client's; the window adds none. The SMTP test with a server box of blanks (the
    // window lets it through), the recipient test with no sender's address saved.
    void refusedTestEmailIsOneErrorLogLine_data()
    {
        QTest::addColumn<bool>("smtpTest");
        QTest::addColumn<QString>("expected");
        QTest::newRow("SMTP test, blank server")
            << true
            << "E-mail not sent from Main; to control@plant.example; subject \"" + Options().AppTitle() +
                   " SMTP Test Email\"; handed over at ";
        QTest::newRow("recipient test, no sender") << false
                                                   << "E-mail not sent from Main; to ops@plant.example; "
                                                      "subject \"Test email for ops@plant.example\"; "
                                                      "handed over at ";
    }
    void refusedTestEmailIsOneErrorLogLine()
    {
        QFETCH(bool, smtpTest);
        QFETCH(QString, expected);
        Options().setEmailSettings(DefaultEmailSettings());
        Options().EmailSettings().Emails[2] = "ops@plant.example" + B + "Ops" + B + "Always";
        Options().EmailSettings().SMTPServer = QStringLiteral("127.0.0.1");
        Options().EmailSettings().SMTPPort = qint16(server.port());
        if (!smtpTest)
            Options().EmailSettings().SendersEmail.clear();
        QFile::remove(ErrorLogFile());
        const qsizetype before = server.received().size();
        QPointer<frmEmailList> w = frmEmailList::Open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (smtpTest) {
            QTest::mouseClick(w->cmdEmailOpt, Qt::LeftButton);
            w->optionFrames()->txtSMTPServ->setText(QStringLiteral("   "));
            w->optionFrames()->txtSMTPSenderEmail->setText(QStringLiteral("control@plant.example"));
            QTest::mouseClick(w->optionFrames()->cmdEMailSetupTest, Qt::LeftButton);
        } else {
            QTreeWidget *list = w->lstEmails;
            const QRect row = list->visualItemRect(list->topLevelItem(2));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, row.center().y()));
            QTest::mouseClick(w->cmdEmailTest, Qt::LeftButton);
        }
        const QString reason =
            smtpTest ? QStringLiteral("SMTP server is blank") : QStringLiteral("Sender's email is blank");
        QTRY_VERIFY_WITH_TIMEOUT(eventListLines().contains(QStringLiteral("Main | ") + reason),
                                 QarnTest::scaled(5000));
        w->close();
        const QStringList logged = errorLogEntries();
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged[0].startsWith(expected) && logged[0].endsWith(QStringLiteral("; reason: ") + reason),
                 qPrintable(logged[0]));
        QCOMPARE(server.received().size(), before);
    }

private:
    SiteFixture fx;
    AiosmtpdServer server;
    SMTPMailer *mailer = nullptr;
};

QARN_WINDOW_TEST_MAIN(tst_TestEmails)
#include "tst_testemails.moc"
