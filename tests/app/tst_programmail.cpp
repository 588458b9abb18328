// The program's mail client as the program runs it: the main window installs its one SMTPMailer,
// and a software-log delivery or an alarm notification of a site goes out through it to a real
// SMTP server (aiosmtpd on loopback, with log-on), its reports landing in the event list under
// "LogSend" or under the site's caption.
#include "../notify/AiosmtpdServer.h"
#include "AppTestSupport.h"
#include "EmailSettings.h"
#include "LogFormats.h"
#include "MeterWindowState.h"
#include "SMTPMailer.h"
#include "SoftwareLogCycle.h"
#include "WinTimer.h"

class tst_ProgramMail : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    AiosmtpdServer server;

private slots:
    void initTestCase()
    {
        factory.install();
        QVERIFY2(server.start(QStringLiteral("desk"), QStringLiteral("pump-secret")),
                 "aiosmtpd did not start");
    }
    void init() { fx.setUp(); }
    void cleanup()
    {
        fx.tearDown();
        EmailSettings = EmailSettingsRecord();
    }

    void mainWindowInstallsItsMailClient()
    {
        QVERIFY(fx.main->EmailClient);
        QCOMPARE(EmailClient(), static_cast<MailSender *>(fx.main->EmailClient));
        // Its reports reach the event list once, through the main window's handler.
        emit fx.main->EmailClient->Feedback(QStringLiteral("Main"), QStringLiteral("Connecting..."), 0);
        QCOMPARE(fx.eventMessages().filter(QStringLiteral("Main | Connecting...")).size(), 1);
        delete fx.main;
        QCOMPARE(EmailClient(), nullptr); // the client ends with the main window
        fx.main = new frmMain();
    }

    void softwareLogDeliveryReachesTheServer()
    {
        EmailSettings = server.programSettings(QStringLiteral("desk@plant.test"));

        SiteState *site = MeterAt(0);
        site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
        LogSettings &log = LocationAt(0)->Logging;
        log.LogFile = DataFolder + QStringLiteral("/pump.rtf");
        SetDefaultLogFormat(MeterAt(0), 0);
        log.LogInt = 1;
        log.LogAutoEmail = 1; // every hour: the first delivery is due at once
        log.LogEmailAddr = QStringLiteral("ops@plant.test");
        log.LogEmailSubj = QStringLiteral("Pump House log");
        SoftwareLogCycle::of(site)->cmdLogNow_Click();

        QTRY_VERIFY_WITH_TIMEOUT(fx.eventMessages().contains(QStringLiteral("LogSend | Email(s) sent")),
                                 30000);
        const QList<ReceivedMail> got = server.received();
        QCOMPARE(got.size(), 1);
        QVERIFY(got[0].authenticated);
        QCOMPARE(got[0].login, QStringLiteral("desk"));
        QCOMPARE(got[0].rcptTos, QStringList{"ops@plant.test"});
        QVERIFY(got[0].content.contains("\r\nSubject: Pump House log\r\n"));
        const QStringList lines = fx.eventMessages().filter(QStringLiteral("LogSend | "));
        QVERIFY2(lines.contains(QStringLiteral("LogSend | Connecting...")), qPrintable(lines.join('\n')));
        for (const QString &l : lines)
            QVERIFY2(!l.contains(QLatin1String("pump-secret")) && !l.contains(EmailSettings.AuthPW),
                     qPrintable(l));
    }

    // The program installs every site's notification pass: an alarm of a site whose monitor
    // window was never shown is mailed through the program's client at the site's pass.
    void alarmOfASiteReachesTheServer()
    {
        InstallProgramWindows();
        EmailSettings = server.programSettings(QStringLiteral("desk@plant.test"));
        EmailSettings.Emails[0] = QStringLiteral("ops@plant.test\bOps\bAlways");

        SiteState *site = MeterAt(0);
        site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
        site->Load();
        site->setCaption(QStringLiteral("Pump House [10.0.0.5:80]"));
        MeterWindowState::of(site)->Display.ledCustEnabled.fill(true);
        LocationRecord &rec = (*LocationAt(0));
        rec.CustomLED[0].Name = QStringLiteral("Service");
        rec.NotifyInfo[0] = QStringLiteral("0\b0\b26"); // ops, at once, "Custom 1 ON"
        const qsizetype before = server.received().size();
        // Two ticks of the site's notification timer: the first arms the entry.
        emit site->tmrProcessEmails()->timeout();
        rec.CustomLED[0].IsOn = true;
        emit site->tmrProcessEmails()->timeout();

        QTRY_VERIFY_WITH_TIMEOUT(
            fx.eventMessages().contains(QStringLiteral("Pump House [10.0.0.5:80] | Email(s) sent")), 30000);
        QVERIFY(!MeterWindowState::of(site)->WindowVisible());
        const QList<ReceivedMail> got = server.received().mid(before);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].rcptTos, QStringList{"ops@plant.test"});
        QVERIFY(got[0].content.contains("\r\nSubject: Service ON (CUST1) triggered on 10.0.0.5:80 at "));
    }
};

QARN_TEST_MAIN(tst_ProgramMail)
#include "tst_programmail.moc"
