// Alarm notifications end to end: a simulated unit polled through the request server, the site
// core storing its pages, the site monitor showing them, the notification pass of the site and the
// program's mail client delivering to a real SMTP server (aiosmtpd on loopback). A channel going
// into alarm gives one e-mail after the entry's delay and a log entry per entry; a recipient
// outside its time window gets none; the unit falling silent gives the "Disconnected" e-mail; an
// alarm already on when the site is created is not mailed until it has cleared and come back.
// The pass interval is shortened for the test (the program keeps 10 s).
#include "../core/CoreTestSupport.h"
#include "AiosmtpdServer.h"
#include "EmailSettings.h"
#include "InstallMonitor.h"
#include "InstallNotifications.h"
#include "LogFormats.h"
#include "MeterWindowState.h"
#include "NotificationPass.h"
#include "SMTPMailer.h"
#include "TestTime.h"
#include "UnitSim.h"
#include "modDynVars.h"

#include <QElapsedTimer>
#include <QScopeGuard>

namespace {
constexpr int PassMs = 400;

int textLogEntries(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("\r\n")) - 1 : 0;
}
} // namespace

class tst_NotifyEndToEnd : public QObject
{
    Q_OBJECT
    MessageBoxRecorder boxes;
    AiosmtpdServer smtp;
    SMTPMailer *mailer = nullptr;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")))
            QSKIP("The request server QarnThreadCOM is not built in this tree.");
        QVERIFY2(smtp.start(QStringLiteral("desk"), QStringLiteral("pump-secret")), "aiosmtpd did not start");
        boxes.install();
        InstallSiteMonitor();
        InstallNotifications();
        QVERIFY(StartCore(300));
        SMTPMailer::Timing timing;
        timing.queue = 100;
        timing.quitWait = 200;
        mailer = new SMTPMailer(timing, this);
        SetEmailClient(mailer);
    }
    void cleanupTestCase()
    {
        SetEmailClient(nullptr);
        EndCore();
        Options().setEmailSettings(EmailSettingsRecord());
    }

    void alarmThenSilence()
    {
        Options().setEmailSettings(smtp.programSettings(QStringLiteral("desk@plant.test")));
        Options().EmailSettings().Emails[0] = QStringLiteral("ops@plant.test\bOps\bAlways");
        // A window that opens two hours from now: closed for the whole test.
        const QTime now = QTime::currentTime();
        Options().EmailSettings().Emails[1] = QStringLiteral("night@plant.test\bNight\b") +
                                              now.addSecs(7200).toString(QStringLiteral("HH:mm")) +
                                              QStringLiteral(" - ") +
                                              now.addSecs(10800).toString(QStringLiteral("HH:mm"));

        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        sim.setUnitName(QStringLiteral("Pump House"));
        // A name with characters an HTML escape would change: the mail is plain text.
        sim.state().lowerAlarms[0].name = QStringLiteral("Tank <Low> & Dry");
        const QString key = QStringLiteral("127.0.0.1:%1").arg(sim.port());
        CreateLocation(QStringLiteral("127.0.0.1"), QString::number(sim.port()), QStringLiteral("adm"));
        const qint16 idx = Host2Index(key);
        QVERIFY(isValidIDx(idx));
        SiteState *site = MeterAt(idx);
        NotificationPass::of(site)->tmrProcessEmails()->setInterval(PassMs);
        LocationRecord &rec = *LocationAt(idx);
        rec.Logging.LogFile = Options().DataFolder() + QStringLiteral("/pump.rtf");
        SetDefaultLogFormat(MeterAt(idx), 0);
        rec.NotifyInfo[0] = QStringLiteral("0\b2\b0");    // ops, 2 s, "Lower ON (CH1)"
        rec.NotifyInfo[1] = QStringLiteral("1\b0\b0");    // night (window closed), at once
        rec.NotifyInfo[2] = QStringLiteral("0\b600\b32"); // ops, "Disconnected" (no wait when dropped)

        // Connected and shown, and a pass has armed the entries.
        QTRY_VERIFY_WITH_TIMEOUT(MeterWindowState::of(site)->Display.gaugeEnabled[0] &&
                                     rec.AlarmMonEnabled[0],
                                 QarnTest::scaled(20000));
        const NotificationPass *pass = NotificationPass::of(site);
        QTRY_VERIFY_WITH_TIMEOUT(!pass->AlarmSent()[0].Triggered && !pass->AlarmSent()[2].Triggered,
                                 QarnTest::scaled(10000));

        sim.state().lowerAlarms[0].active = true;
        QTRY_VERIFY_WITH_TIMEOUT(LocationAt(Host2Index(key))->LowerAlarm[0].Active, QarnTest::scaled(10000));
        QElapsedTimer sinceShown;
        sinceShown.start();
        QTRY_COMPARE_WITH_TIMEOUT(smtp.received().size(), 1, QarnTest::scaled(20000));
        QVERIFY2(sinceShown.elapsed() >= 1500, qPrintable(QString::number(sinceShown.elapsed())));
        const ReceivedMail alarm = smtp.received().at(0);
        QVERIFY(alarm.authenticated);
        QCOMPARE(alarm.rcptTos, QStringList{"ops@plant.test"});
        QVERIFY2(alarm.subject.startsWith(QStringLiteral("Tank <Low> & Dry ON (CH1) triggered on ") + key +
                                          " at "),
                 qPrintable(alarm.subject));
        QVERIFY(alarm.text.startsWith(QStringLiteral("http://") + key + QStringLiteral("\r\n")));
        QTRY_VERIFY_WITH_TIMEOUT(eventListLines().contains(QStringLiteral("Pump House [") + key +
                                                           QStringLiteral("] | Email(s) sent")),
                                 QarnTest::scaled(10000));
        // Both entries took a log entry, the one outside its window too.
        QCOMPARE(textLogEntries(rec.Logging.LogFile), 2);

        // Once per occurrence: more passes while the alarm lasts send nothing.
        QTest::qWait(4 * PassMs);
        QCOMPARE(smtp.received().size(), 1);

        // The unit falls silent: the site is dropped and "Disconnected" goes out at once.
        sim.stop();
        QTRY_COMPARE_WITH_TIMEOUT(LineStatus(FindSiteLine(key)), QStringLiteral("No Response, disconnected."),
                                  QarnTest::scaled(30000));
        QTRY_COMPARE_WITH_TIMEOUT(smtp.received().size(), 2, QarnTest::scaled(20000));
        const ReceivedMail dropped = smtp.received().at(1);
        QCOMPARE(dropped.rcptTos, QStringList{"ops@plant.test"});
        QVERIFY2(dropped.subject.startsWith(key + QStringLiteral(" disconnected triggered on ")),
                 qPrintable(dropped.subject));
        QCOMPARE(textLogEntries(rec.Logging.LogFile), 3);
        for (const ReceivedMail &m : smtp.received())
            QVERIFY(!m.rcptTos.contains(QStringLiteral("night@plant.test")));
    }

    // A site made on the simulated unit (started here, with its passwords) as Add Location makes
    // it, whose first notification entry mails ops at once for "Lower ON (CH1)"; null when the unit
    // or the site could not be made.
    static SiteState *alarmSite(UnitSim &sim)
    {
        if (!sim.start())
            return nullptr;
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        SiteState *site =
            CreateLocation(QStringLiteral("127.0.0.1"), QString::number(sim.port()), QStringLiteral("adm"));
        if (site)
            site->Record()->NotifyInfo[0] = QStringLiteral("0\b0\b0"); // ops, at once, "Lower ON (CH1)"
        return site;
    }

    // A unit whose lower alarm is already on when its site is created: the site's passes, made
    // frequent here so that several run before the unit's first values page is shown, mail
    // nothing for it. Once it has cleared and come back it is mailed, once.
    void standingAlarmAtTheStart()
    {
        Options().setEmailSettings(smtp.programSettings(QStringLiteral("desk@plant.test")));
        Options().EmailSettings().Emails[0] = QStringLiteral("ops@plant.test\bOps\bAlways");
        UnitSim sim;
        sim.state().lowerAlarms[0].active = true;
        const qsizetype before = smtp.received().size();
        SiteState *site = alarmSite(sim);
        QVERIFY(site);
        const QString key = QStringLiteral("127.0.0.1:%1").arg(sim.port());
        const auto drop = qScopeGuard([&] { DisconnectLocation(FindSiteLine(key)); });
        LocationRecord &rec = *site->Record();
        NotificationPass *pass = NotificationPass::of(site);
        pass->tmrProcessEmails()->setInterval(50);
        int passesBeforeValues = 0;
        const SiteDisplay &display = MeterWindowState::of(site)->Display;
        connect(pass, &NotificationPass::passDone, this,
                [&] { passesBeforeValues += display.valuesShownSinceConnect ? 0 : 1; });

        QTRY_VERIFY_WITH_TIMEOUT(display.valuesShownSinceConnect && rec.LowerAlarm[0].Active,
                                 QarnTest::scaled(20000));
        QVERIFY2(passesBeforeValues > 0, "no pass ran before the first values page");
        QTest::qWait(1500); // thirty passes with the alarm on
        QCOMPARE(smtp.received().size(), before);

        sim.state().lowerAlarms[0].active = false;
        QTRY_VERIFY_WITH_TIMEOUT(!rec.LowerAlarm[0].Active && !pass->AlarmSent()[0].Triggered,
                                 QarnTest::scaled(10000));
        sim.state().lowerAlarms[0].active = true;
        QTRY_COMPARE_WITH_TIMEOUT(smtp.received().size(), before + 1, QarnTest::scaled(20000));
        QVERIFY2(smtp.received().last().subject.contains(QStringLiteral(" ON (CH1) triggered on ") + key),
                 qPrintable(smtp.received().last().subject));
        QTest::qWait(1500);
        QCOMPARE(smtp.received().size(), before + 1);
        DisconnectLocation(FindSiteLine(key));
    }

    // A subject template that the site's variables expand past what a line of the message may
    // hold (1000 octets): the server takes the alarm e-mail, and a mail reader reads the subject
    // as expanded.
    void longExpandedSubject_data()
    {
        QTest::addColumn<QString>("subjectTemplate");
        QTest::newRow("words") << QStringList(25, QStringLiteral("%alarmname on %sitename, %mtrname1"))
                                      .join(QStringLiteral("; "));
        QTest::newRow("site names without a blank") << QStringLiteral("%sitename").repeated(70);
    }
    void longExpandedSubject()
    {
        QFETCH(QString, subjectTemplate);
        Options().setEmailSettings(smtp.programSettings(QStringLiteral("desk@plant.test")));
        Options().EmailSettings().Emails[0] = QStringLiteral("ops@plant.test\bOps\bAlways");
        Options().EmailSettings().Subject = subjectTemplate;
        UnitSim sim;
        sim.state().lowerAlarms[0].name = QStringLiteral("Tank Low");
        const qsizetype before = smtp.received().size();
        SiteState *site = alarmSite(sim);
        QVERIFY(site);
        const QString key = QStringLiteral("127.0.0.1:%1").arg(sim.port());
        const auto drop = qScopeGuard([&] { DisconnectLocation(FindSiteLine(key)); });
        LocationRecord &rec = *site->Record();
        NotificationPass *pass = NotificationPass::of(site);
        pass->tmrProcessEmails()->setInterval(PassMs);
        QTRY_VERIFY_WITH_TIMEOUT(MeterWindowState::of(site)->Display.gaugeEnabled[0] &&
                                     rec.AlarmMonEnabled[0],
                                 QarnTest::scaled(20000));
        QTRY_VERIFY_WITH_TIMEOUT(!pass->AlarmSent()[0].Triggered, QarnTest::scaled(10000));

        sim.state().lowerAlarms[0].active = true;
        // Taken, or refused by the server.
        const auto reports = [&] { return eventListLines().filter(key + QStringLiteral("] | ")); };
        const auto refused = [&] { return !reports().filter(QStringLiteral("Line too long")).isEmpty(); };
        QTRY_VERIFY_WITH_TIMEOUT(smtp.received().size() > before || refused(), QarnTest::scaled(20000));
        QVERIFY2(!refused(), qPrintable(reports().join(QLatin1Char('\n'))));
        QCOMPARE(smtp.received().size(), before + 1);
        const QString expected = ProcDynDataReplacements(
            site, QString(subjectTemplate)
                      .replace(QStringLiteral("%alarmname"), QStringLiteral("Tank Low ON (CH1)")));
        QVERIFY2(expected.size() > 1000, qPrintable(expected));
        QCOMPARE(smtp.received().last().subject, expected);
    }
};

QARN_CORE_TEST_MAIN(tst_NotifyEndToEnd)
#include "tst_notifyendtoend.moc"
