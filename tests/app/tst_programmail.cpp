// The program's mail client as the program runs it: the program installs its one SMTPMailer, and a
// software-log delivery or an alarm notification of a site goes out through it to a real SMTP
// server (aiosmtpd on loopback, with log-on), its reports landing in the event list under
// "LogSend" or under the site's caption, with the main window open or without one; a delivery
// e-mail that the server refuses is named in the error log with its site, log and archive. A log that
// cannot be read for its delivery is mailed only once it can be read, and a clock corrected
// forward mails each due time's log once.
#include "../notify/AiosmtpdServer.h"
#include "../platform/XdgEmailStub.h"
#include "AppTestSupport.h"
#include "Background.h"
#include "EmailSettings.h"
#include "EventList.h"
#include "LargeLog.h"
#include "LogClock.h"
#include "LogFormats.h"
#include "MailClient.h"
#include "MeterWindowState.h"
#include "NotificationPass.h"
#include "Program.h"
#include "SMTPMailer.h"
#include "SoftwareLogCycle.h"
#include "TestTime.h"
#include "WinTimer.h"
#include "modSoftwareLog.h"

#include <QScopeGuard>
#include <QUrl>

Q_DECLARE_METATYPE(AiosmtpdServer::Options)

class tst_ProgramMail : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    AiosmtpdServer server;
    Program program;

    // The event list as "source | message": as the main window shows it while it is open, else as
    // the site core holds it.
    QStringList events() const
    {
        if (fx.main)
            return fx.eventMessages();
        QStringList out;
        for (const EventListRow &r : EventList::instance()->rows())
            out << r.src + QStringLiteral(" | ") + r.msg;
        return out;
    }
    // The test runs without a main window: the window goes, and the core is left with none.
    void dropMainWindowWhen(bool windowless)
    {
        if (!windowless)
            return;
        delete fx.main;
        QVERIFY(!fx.main);
        QCOMPARE(ProgramMainWindow(), nullptr);
    }

private slots:
    void initTestCase()
    {
        factory.install();
        program.startParts();
        QVERIFY2(server.start(QStringLiteral("desk"), QStringLiteral("pump-secret")),
                 "aiosmtpd did not start");
    }
    void init() { fx.setUp(); }
    void cleanup()
    {
        fx.tearDown();
        Options().setEmailSettings(EmailSettingsRecord());
    }

    void programInstallsItsMailClient()
    {
        QVERIFY(program.mailClient());
        QCOMPARE(program.mailClient()->objectName(), QStringLiteral("EmailClient"));
        QCOMPARE(EmailClient(), static_cast<MailSender *>(program.mailClient()));
        program.startParts(); // a second start keeps the one client
        QCOMPARE(EmailClient(), static_cast<MailSender *>(program.mailClient()));
        // Its reports reach the event list once.
        emit program.mailClient()->Feedback(QStringLiteral("Main"), QStringLiteral("Connecting..."), 0);
        QCOMPARE(fx.eventMessages().filter(QStringLiteral("Main | Connecting...")).size(), 1);
        // The client ends with its program.
        {
            Program other;
            other.startParts();
            QCOMPARE(EmailClient(), static_cast<MailSender *>(other.mailClient()));
        }
        QCOMPARE(EmailClient(), nullptr);
        SetEmailClient(program.mailClient());
    }

    // The program's end takes its mail client with it: messages still queued are not sent, and the
    // error log counts them and names each.
    void endSaysWhatItDropped()
    {
        QFile::remove(ErrorLogFile());
        {
            Program ending;
            ending.startParts();
            for (const QString &subject : {QStringLiteral("High level"), QStringLiteral("Low level")})
                QVERIFY(SendMailMessage(QStringLiteral("Pump House [10.0.0.5:80]"), QStringLiteral("127.0.0.1"),
                                        qint16(server.port()), QStringLiteral("Desk"),
                                        QStringLiteral("desk@plant.test"), QStringLiteral("ops@plant.test"),
                                        subject, QStringLiteral("Level"), QString(), false,
                                        QStringLiteral("plain"), MailOrigin{QStringLiteral("10.0.0.5:80"), {}}));
        }
        SetEmailClient(program.mailClient());
        const QStringList lines = errorLogText().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.filter(QStringLiteral(" The program ended with 2 e-mails not sent (2 still queued)")).size(),
                 1);
        const QStringList named = lines.filter(
            QStringLiteral(" E-mail not sent from Pump House [10.0.0.5:80], site 10.0.0.5:80; to ops@plant.test; "));
        QCOMPARE(named.size(), 2);
        QVERIFY2(named[0].contains(QStringLiteral("subject \"High level\"")) &&
                     named[0].endsWith(QStringLiteral("; reason: the program ended while it was queued (1 of 2)")),
                 qPrintable(named[0]));
        QVERIFY2(named[1].contains(QStringLiteral("subject \"Low level\"")) &&
                     named[1].endsWith(QStringLiteral("; reason: the program ended while it was queued (2 of 2)")),
                 qPrintable(named[1]));
    }

    void messageWithoutAWayToSendIsRefused_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("no mail client") << false;
        QTest::newRow("a client without a way to send") << true;
    }
    // Without a mail client, or with one that has no way to send, a message is not taken: the
    // caller learns it from the result and the event list says so once under the message's ID.
    void messageWithoutAWayToSendIsRefused()
    {
        QFETCH(bool, installed);
        MailSender plain;
        SetEmailClient(installed ? &plain : nullptr);
        const bool taken = SendMailMessage(QStringLiteral("Pump"), QStringLiteral("127.0.0.1"), 25,
                                           QStringLiteral("Desk"), QStringLiteral("desk@plant.test"),
                                           QStringLiteral("ops@plant.test"), QStringLiteral("Subject"),
                                           QStringLiteral("Body"), QString(), false, QStringLiteral("plain"));
        SetEmailClient(program.mailClient());
        QVERIFY(!taken);
        const QStringList refused = fx.eventMessages().filter(QStringLiteral("Pump | "));
        QCOMPARE(refused, QStringList{QStringLiteral(
                              "Pump | No mail client is available; the message was not sent.")});
    }

    void softwareLogDeliveryReachesTheServer_data()
    {
        QTest::addColumn<bool>("windowless");
        QTest::newRow("main window open") << false;
        QTest::newRow("no main window") << true;
    }
    void softwareLogDeliveryReachesTheServer()
    {
        QFETCH(bool, windowless);
        dropMainWindowWhen(windowless);
        Options().setEmailSettings(server.programSettings(QStringLiteral("desk@plant.test")));

        SiteState *site = MeterAt(0);
        site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
        LogSettings &log = LocationAt(0)->Logging;
        log.LogFile = Options().DataFolder() + QStringLiteral("/pump.rtf");
        SetDefaultLogFormat(MeterAt(0), 0);
        log.LogInt = 1;
        log.LogAutoEmail = 1; // every hour: the first delivery is due at once
        log.LogEmailAddr = QStringLiteral("ops@plant.test");
        log.LogEmailSubj = QStringLiteral("Pump House log");
        const qsizetype before = server.received().size();
        SoftwareLogCycle::of(site)->cmdLogNow_Click();

        QTRY_VERIFY_WITH_TIMEOUT(events().contains(QStringLiteral("LogSend | Email(s) sent")),
                                 QarnTest::scaled(30000));
        const QList<ReceivedMail> got = server.received().mid(before);
        QCOMPARE(got.size(), 1);
        QVERIFY(got[0].authenticated);
        QCOMPARE(got[0].login, QStringLiteral("desk"));
        QCOMPARE(got[0].rcptTos, QStringList{"ops@plant.test"});
        QVERIFY(got[0].content.contains("\r\nSubject: Pump House log\r\n"));
        const QStringList lines = events().filter(QStringLiteral("LogSend | "));
        QVERIFY2(lines.contains(QStringLiteral("LogSend | Connecting...")), qPrintable(lines.join('\n')));
        for (const QString &l : lines)
            QVERIFY2(!l.contains(QLatin1String("pump-secret")) &&
                         !l.contains(Options().EmailSettings().AuthPW),
                     qPrintable(l));
    }

    void softwareLogDeliveryRefusedIsSaidWhereItLasts_data()
    {
        QTest::addColumn<AiosmtpdServer::Options>("refusing");
        QTest::addColumn<QString>("reason");
        AiosmtpdServer::Options rcpt;
        rcpt.refuseRcpt = QStringLiteral("ops@plant.test");
        QTest::newRow("recipient refused") << rcpt << QStringLiteral(" refused RCPT TO <ops@plant.test>: 550");
        AiosmtpdServer::Options text;
        text.refuseData = QStringLiteral("554 5.6.0 Message refused");
        QTest::newRow("text refused") << text << QStringLiteral(" refused the message text: 554 5.6.0 Message refused");
    }
    // A delivery e-mail that the server refuses leaves, besides the event list's line under
    // "LogSend", one line in the error log naming the site, the log and the archive that holds its
    // rows. The log is archived once all the same, and the e-mail is not sent again.
    void softwareLogDeliveryRefusedIsSaidWhereItLasts()
    {
        QFETCH(AiosmtpdServer::Options, refusing);
        QFETCH(QString, reason);
        AiosmtpdServer refuser;
        QVERIFY2(refuser.start(QStringLiteral("desk"), QStringLiteral("pump-secret"), refusing),
                 "aiosmtpd did not start");
        Options().setEmailSettings(refuser.programSettings(QStringLiteral("desk@plant.test")));
        QFile::remove(ErrorLogFile());

        SiteState *site = MeterAt(0);
        site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
        LogSettings &log = LocationAt(0)->Logging;
        const QString folder = Options().DataFolder() + QStringLiteral("/refused ") + QTest::currentDataTag();
        QVERIFY(QDir(folder).removeRecursively() && QDir().mkpath(folder));
        log.LogFile = folder + QStringLiteral("/pump.rtf");
        SetDefaultLogFormat(site, 0);
        log.LogInt = 1;
        log.LogSizeLimit = 10240;
        log.LogAutoEmail = 1; // every hour: the first delivery is due at once
        log.LogEmailAddr = QStringLiteral("ops@plant.test");
        log.LogEmailSubj = QStringLiteral("Pump House log");
        SoftwareLogCycle *cycle = SoftwareLogCycle::of(site);
        cycle->cmdLogNow_Click();

        const auto notSent = [] {
            return errorLogText().split(QStringLiteral("\r\n")).filter(QStringLiteral(" E-mail not sent from LogSend"));
        };
        QTRY_COMPARE_WITH_TIMEOUT(notSent().size(), 1, QarnTest::scaled(30000));
        const QStringList archives =
            QDir(folder).entryList({QStringLiteral("pump Archived Software Log *.rtf")}, QDir::Files);
        QCOMPARE(archives.size(), 1);
        const QString line = notSent().constFirst();
        const QString about = QStringLiteral("; concerning the software log \"") + log.LogFile +
                              QStringLiteral("\", archived as \"") + folder + QLatin1Char('/') + archives[0] +
                              QStringLiteral("\";");
        QVERIFY2(line.contains(QStringLiteral(", site 10.0.0.5:80; to ops@plant.test; subject \"Pump House log\"")),
                 qPrintable(line));
        QVERIFY2(line.contains(about), qPrintable(line + QLatin1Char('\n') + about));
        QVERIFY2(line.contains(reason), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("pump-secret")), qPrintable(line));
        QVERIFY(events().filter(QStringLiteral("LogSend | ")).size() >= 1);
        QVERIFY(refuser.received().isEmpty());

        // The next Log Now writes an entry into a new log and delivers nothing again.
        cycle->cmdLogNow_Click();
        QTRY_VERIFY_WITH_TIMEOUT(!cycle->isTicking(), QarnTest::scaled(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log.LogFile), QarnTest::scaled(10000));
        QTest::qWait(QarnTest::scaled(500));
        QCOMPARE(notSent().size(), 1);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("pump Archived Software Log *.rtf")}, QDir::Files).size(),
                 1);
    }

    // "Send via default email client" with a software log of 10 MB (the default size limit): far too
    // long for the desktop mail tool's command line, it is handed over as its archive attached, under
    // the archive's own name, with the notice as the text; the archive keeps every row and its
    // closing line, and nothing is said in the error log. One refused delivery e-mail (no file to
    // attach: the archive could not be made) leaves one line in the error log.
    void largeLogReachesTheDesktopMailClient()
    {
        XdgEmailStub stub;
        QVERIFY(stub.make());
        EmailSettingsRecord mail = Options().EmailSettings();
        mail.UseOutlook = true;
        Options().setEmailSettings(mail);
        QFile::remove(ErrorLogFile());
        SiteState *site = MeterAt(0);
        site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
        LogSettings &log = LocationAt(0)->Logging;
        const QString folder = Options().DataFolder() + QStringLiteral("/large");
        QVERIFY(QDir(folder).removeRecursively() && QDir().mkpath(folder));
        log.LogFile = folder + QStringLiteral("/pump.html");
        SetDefaultLogFormat(site, 2);
        log.LogSizeLimit = 32767;
        log.LogAutoEmail = 1; // every hour: the first delivery is due at once
        log.LogEmailAddr = QStringLiteral("ops@plant.test");
        log.LogEmailSubj = QStringLiteral("Pump House log");
        QVERIFY(QarnTest::writeLargeHtmlLog(log.LogFile, 11));
        const qint64 length = QFileInfo(log.LogFile).size();
        QVERIFY(length >= 10 * 1024 * 1024);
        SoftwareLogCycle *cycle = SoftwareLogCycle::of(site);
        cycle->LogInterval = 1000; // the tick only delivers
        cycle->timerTick();
        QTRY_VERIFY_WITH_TIMEOUT(stub.started(), QarnTest::scaled(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!cycle->isTicking(), QarnTest::scaled(10000));
        // The archive owes its e-mail until the desktop's mail client has taken it: its pending
        // name goes then, and its own name stays.
        const auto archivesNow = [&folder] {
            return QDir(folder).entryList({QStringLiteral("pump Archived Software Log *")});
        };
        QTRY_COMPARE_WITH_TIMEOUT(archivesNow().size(), 1, QarnTest::scaled(10000));
        const QStringList archives = archivesNow();
        QVERIFY2(archives[0].endsWith(QStringLiteral(".html")), qPrintable(archives[0]));
        const QString archive = folder + QLatin1Char('/') + archives[0];
        QCOMPARE(QFileInfo(archive).size(), length + qint64(qstrlen(QarnTest::HtmlClosing)));
        const QList<QByteArray> args = stub.recorded();
        QCOMPARE(args.size(), 3);
        QCOMPARE(args[0], QByteArray("--attach"));
        QCOMPARE(QString::fromLocal8Bit(args[1]), archive);
        const QString address = QUrl::fromPercentEncoding(args[2]);
        QVERIFY2(address.contains(QStringLiteral("This log file is now archived.")),
                 qPrintable(address.left(2000)));
        QVERIFY(
            address.contains(QStringLiteral("The log is attached as \"") + archives[0] + QLatin1Char('"')));
        QVERIFY(address.size() < 64 * 1024);
        QTRY_VERIFY_WITH_TIMEOUT(
            events().contains(QStringLiteral(
                "LogSend | Email information sent to default mail client for 'ops@plant.test'")),
            QarnTest::scaled(10000));
        QVERIFY2(!errorLogText().contains(QStringLiteral("E-mail not sent")), qPrintable(errorLogText()));

        // The next delivery's archive cannot be made (every name of its minute is taken): the text
        // is too long and there is no file to attach, so the e-mail is refused before the tool
        // starts, and the error log has one line for it.
        QVERIFY(QarnTest::writeLargeHtmlLog(log.LogFile, 11));
        const QDateTime later = QDateTime::currentDateTime().addSecs(7200);
        LogClock::setClock([later] { return later; });
        const auto realClock = qScopeGuard([] { LogClock::setClock({}); });
        for (const QDateTime &t : {later, later.addSecs(60)})
            QarnTest::takeEveryArchiveName(ArchiveName(log.LogFile, t));
        QVERIFY(stub.make());
        QFile::remove(ErrorLogFile());
        cycle->timerTick();
        QTRY_VERIFY_WITH_TIMEOUT(!cycle->isTicking(), QarnTest::scaled(30000));
        QTRY_COMPARE_WITH_TIMEOUT(errorLogText()
                                      .split(QStringLiteral("\r\n"))
                                      .filter(QStringLiteral("E-mail not sent from LogSend"))
                                      .size(),
                                  1, QarnTest::scaled(10000));
        QTest::qWait(QarnTest::scaled(500));
        const QStringList lines = errorLogText().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.filter(QStringLiteral("E-mail not sent from LogSend")).size(), 1);
        QVERIFY2(lines.filter(QStringLiteral("E-mail not sent"))[0].contains(
                     QStringLiteral("the text is too long for the mail program's command line")),
                 qPrintable(lines.join('\n')));
        QCOMPARE(lines.filter(QStringLiteral("could not be handed to the mail client")).size(), 0);
        QVERIFY(!stub.started());
    }

    // A software log that cannot be read when its delivery reads it (a folder took its place after
    // the tick looked at it) is not mailed: the event list names the log and why, and the next tick
    // that reads it mails the log, once, to the server.
    void unreadableLogIsMailedOnceItCanBeRead()
    {
        Options().setEmailSettings(server.programSettings(QStringLiteral("desk@plant.test")));
        SiteState *site = MeterAt(0);
        site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
        LogSettings &log = LocationAt(0)->Logging;
        const QString file = Options().DataFolder() + QStringLiteral("/tank.rtf");
        log.LogFile = file;
        SetDefaultLogFormat(site, 0);
        log.LogSizeLimit = 10240;
        log.LogAutoEmail = 1; // every hour: the first delivery is due at once
        log.LogEmailAddr = QStringLiteral("ops@plant.test");
        log.LogEmailSubj = QStringLiteral("Tank log");
        auto removeFolder = qScopeGuard([file] { QDir().rmdir(file); }); // when the test stops early
        const auto writeLog = [&file] {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\r\nTank level 2.50 m\r\n");
        };
        writeLog();
        SoftwareLogCycle *cycle = SoftwareLogCycle::of(site);
        cycle->LogInterval = 1000; // the ticks write no entry
        const qsizetype before = server.received().size();

        cycle->timerTick();
        Background::start(LogQueue(file), [file] { // behind the tick's look at the log
            if (QFile::remove(file))
                QDir().mkdir(file);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!cycle->isTicking(), QarnTest::scaled(10000));
        const QString told = QStringLiteral("10.0.0.5:80 | The software log \"") + file +
                             QStringLiteral("\" could not be read for its delivery (it is not an ordinary "
                                            "file); it is delivered when it can be read.");
        QVERIFY2(events().contains(told), qPrintable(events().join('\n')));
        QVERIFY2(events().filter(QStringLiteral("LogSend | ")).isEmpty(), qPrintable(events().join('\n')));

        QVERIFY(QDir().rmdir(file));
        writeLog();
        cycle->timerTick();
        QTRY_VERIFY_WITH_TIMEOUT(events().contains(QStringLiteral("LogSend | Email(s) sent")),
                                 QarnTest::scaled(30000));
        const QList<ReceivedMail> got = server.received().mid(before);
        QCOMPARE(got.size(), 1);
        QVERIFY(got[0].content.contains("\r\nSubject: Tank log\r\n"));
        QVERIFY(got[0].text.contains(QStringLiteral("Tank level 2.50 m")));
        QCOMPARE(events().filter(told).size(), 1);
    }

    // A clock a year behind, set forward to today 06:58 while entries go on every minute: the
    // server gets one log for the due times the clock went over, at the 06:59:30 tick, and today's
    // 07:00 log at the 07:00:30 tick; a Log Now at 07:00:40 and the 07:01:30 tick mail nothing more.
    void correctedClockMailsTodaysLogOnce()
    {
        Options().setEmailSettings(server.programSettings(QStringLiteral("desk@plant.test")));
        QDateTime now(QDate(2025, 12, 16), QTime(6, 57, 30));
        LogClock::setClock([&now] { return now; });
        auto systemClock = qScopeGuard([] { LogClock::setClock({}); });
        SiteState *site = MeterAt(0);
        site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
        LogSettings &log = LocationAt(0)->Logging;
        log.LogFile = Options().DataFolder() + QStringLiteral("/boiler.rtf");
        SetDefaultLogFormat(site, 0);
        log.LogSizeLimit = 10240;
        log.LogAutoEmail = DeliveryEveryDay;
        log.LogAutoEmailDetails = {7, 0};
        log.LogEmailAddr = QStringLiteral("ops@plant.test");
        log.LogEmailSubj = QStringLiteral("Boiler log");
        SoftwareLogCycle *cycle = SoftwareLogCycle::of(site);
        cycle->SetLoggingParams(true, 1); // an entry at every tick
        const auto entryAt = [&](const QDate &day, int h, int m, int s, bool logNow = false) {
            now = QDateTime(day, QTime(h, m, s));
            if (logNow)
                cycle->cmdLogNow_Click();
            else
                emit cycle->tmrLogTMR()->timeout();
            QTRY_VERIFY_WITH_TIMEOUT(!cycle->isTicking(), QarnTest::scaled(10000));
        };
        entryAt(QDate(2025, 12, 16), 6, 58, 30);
        const qsizetype before = server.received().size();
        const QDate today(2026, 12, 16);
        entryAt(today, 6, 59, 30);
        entryAt(today, 7, 0, 30);
        entryAt(today, 7, 0, 40, true);
        entryAt(today, 7, 1, 30);
        QTRY_VERIFY_WITH_TIMEOUT(server.received().size() - before >= 2, QarnTest::scaled(30000));
        QTest::qWait(QarnTest::scaled(1000)); // time for a third one to arrive, were one sent
        const QList<ReceivedMail> got = server.received().mid(before);
        QCOMPARE(got.size(), 2);
        // The first log holds the entry of the year-behind clock and the 06:59:30 one, the second
        // only the 07:00:30 one: it went out at its tick, not with a later entry.
        QVERIFY(got[0].text.contains(QStringLiteral("10.0.0.5:80 12/16/25 06:58:30")));
        QVERIFY(got[0].text.contains(QStringLiteral("10.0.0.5:80 12/16/26 06:59:30")));
        QVERIFY(got[1].text.contains(QStringLiteral("10.0.0.5:80 12/16/26 07:00:30")));
        QVERIFY(!got[1].text.contains(QStringLiteral("06:59:30")));
        QVERIFY(!got[1].text.contains(QStringLiteral("07:00:40")));
    }

    void alarmOfASiteReachesTheServer_data()
    {
        QTest::addColumn<bool>("windowless");
        QTest::newRow("main window open") << false;
        QTest::newRow("no main window") << true;
    }
    // The program installs every site's notification pass: an alarm of a site whose monitor
    // window was never shown is mailed through the program's client at the site's pass, whether
    // the main window is open or not.
    void alarmOfASiteReachesTheServer()
    {
        QFETCH(bool, windowless);
        dropMainWindowWhen(windowless);
        Options().setEmailSettings(server.programSettings(QStringLiteral("desk@plant.test")));
        Options().EmailSettings().Emails[0] = QStringLiteral("ops@plant.test\bOps\bAlways");

        SiteState *site = MeterAt(0);
        site->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
        site->Load();
        site->setCaption(QStringLiteral("Pump House [10.0.0.5:80]"));
        MeterWindowState::of(site)->Display.ledCustEnabled.fill(true);
        MeterWindowState::of(site)->Display.valuesShownSinceConnect = true;
        LocationRecord &rec = (*LocationAt(0));
        rec.CustomLED[0].Name = QStringLiteral("Service");
        rec.NotifyInfo[0] = QStringLiteral("0\b0\b26"); // ops, at once, "Custom 1 ON"
        const qsizetype before = server.received().size();
        // Two ticks of the site's notification timer: the first arms the entry.
        emit NotificationPass::of(site)->tmrProcessEmails()->timeout();
        rec.CustomLED[0].IsOn = true;
        emit NotificationPass::of(site)->tmrProcessEmails()->timeout();

        QTRY_VERIFY_WITH_TIMEOUT(
            events().contains(QStringLiteral("Pump House [10.0.0.5:80] | Email(s) sent")),
            QarnTest::scaled(30000));
        QVERIFY(!MeterWindowState::of(site)->WindowVisible());
        const QList<ReceivedMail> got = server.received().mid(before);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].rcptTos, QStringList{"ops@plant.test"});
        QVERIFY(got[0].content.contains("\r\nSubject: Service ON (CUST1) triggered on 10.0.0.5:80 at "));
    }
};

QARN_TEST_MAIN(tst_ProgramMail)
#include "tst_programmail.moc"
