// The notification pass of a site, headless, driven pass by pass with clocks of the test's own:
// delays on the 10-second grid, once per occurrence and re-arming, AND events, recipients without
// an address or outside their time window, the e-mail's texts, the disconnecting pass (with an
// alarm waiting out its delay kept for after the reconnection), a wall-clock jump, passes that
// come while a log entry waits, a site that left the table, and the slot states following their
// entries when the settings window writes the list back packed. Mails go to a recording client
// here; tst_notifyendtoend sends them to a real SMTP server.
#include "../core/CoreTestSupport.h"
#include "EmailSettings.h"
#include "InstallNotifications.h"
#include "LogFormats.h"
#include "MeterWindowState.h"
#include "NotificationPass.h"
#include "NotifyList.h"
#include "PassTestSupport.h"
#include "SMTPMailer.h"
#include "TestTime.h"

#include <QSignalSpy>

namespace {
QString entry(int recipient, int delay, int event)
{
    return QStringLiteral("%1\b%2\b%3").arg(recipient).arg(delay).arg(event);
}
} // namespace

class tst_NotificationPass : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    PassFixture pf;

    static QString key() { return QStringLiteral("10.0.0.5:80"); }
    // The site under test stands at index 1, behind the table's placeholder.
    static SiteState *site() { return MeterAt(1); }
    static LocationRecord &rec() { return (*LocationAt(1)); }
    static NotificationPass *pass() { return NotificationPass::of(site()); }

    // One pass ten seconds after the one before.
    void tick(int seconds = 10)
    {
        pf.elapsed += seconds * 1000;
        pf.local = pf.local.addSecs(seconds);
        pass()->tmrProcessEmails_Timer();
    }
    // The site as the unit's values page showed it while connected: every gauge and LED enabled.
    static void showConnected()
    {
        SiteDisplay &d = MeterWindowState::of(site())->Display;
        d.gaugeEnabled.fill(true);
        d.ledExtEnabled.fill(true);
        d.ledCustEnabled.fill(true);
        d.valuesShownSinceConnect = true;
    }
    static void disconnectForTimeOuts()
    {
        site()->setTimeoutCnt(0); // the third time-out in a row resets the count before the drop
        DisconnectLocation(FindSiteLine(key()));
        NotifyLocationDisconnect(MeterAt(Host2Index(key())));
    }

private slots:
    void initTestCase()
    {
        factory.install();
        InstallNotifications();
        pf.install();
    }
    void cleanupTestCase()
    {
        pf.uninstall();
        ScriptedFactory::uninstall();
    }

    void init()
    {
        fx.setUp();
        pf.setUp();
        Options().EmailSettings().Emails[1] = QStringLiteral("night@plant.test\bNight\b22:00 - 06:00");

        SiteState *added = ProgramSiteTable().appendSite();
        QCOMPARE(ProgramSiteTable().indexOfSite(added), qint16(1));
        site()->setHostPortIDx(key());
        site()->Load();
        SiteLine *row = AddSiteLine(added, key());
        SetLineChecked(row, true);
        site()->setConnected(true);
        showConnected();
        rec().LowerAlarm[0].Name = QStringLiteral("Tank Low");
        rec().LowerAlarm[1].Name = QStringLiteral("Well Low");
        rec().AlarmMonEnabled.fill(true);
        // The tests run the passes themselves.
        pass()->tmrProcessEmails()->setEnabled(false);
    }
    void cleanup()
    {
        fx.tearDown();
        pf.tearDown();
    }

    // An alarm e-mail that the mail client refuses before it is queued (no server) is one line of
    // the error log, the mail client's, naming the site and the alarm; the pass writes none.
    void refusedAlarmIsOneErrorLogLine()
    {
        SMTPMailer mailer;
        SetEmailClient(&mailer);
        QFile::remove(ErrorLogFile());
        Options().EmailSettings().SMTPServer.clear();
        Options().EmailSettings().SendersEmail = QStringLiteral("desk@plant.test");
        Options().EmailSettings().Subject = QStringLiteral("Alarm at %sitename");
        rec().NotifyInfo[0] = entry(0, 0, 0);
        tick();
        rec().LowerAlarm[0].Active = true;
        tick();
        SetEmailClient(pf.mail);
        QCOMPARE(pf.logEntries, 1); // the pass handled the entry
        const QStringList logged = errorLogEntries();
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged[0].startsWith(
                     QStringLiteral("E-mail not sent from 10.0.0.5:80, site 10.0.0.5:80; to "
                                    "ops@plant.test; subject \"Alarm at 10.0.0.5:80\"; concerning "
                                    "the alarm \"Tank Low ON (CH1)\"; handed over at ")) &&
                     logged[0].endsWith(QStringLiteral("; reason: SMTP server is blank")),
                 qPrintable(logged[0]));
    }

    // A site's slots start handled: an alarm already on when the site loads is not mailed until
    // it has cleared and come back.
    void slotsStartHandled()
    {
        rec().NotifyInfo[0] = entry(0, 0, 0);
        rec().LowerAlarm[0].Active = true;
        for (int i = 0; i < 3; ++i)
            tick();
        QCOMPARE(pf.mail->messages.size(), 0);
        QCOMPARE(pf.logEntries, 0);
        QVERIFY(pass()->AlarmSent()[0].Triggered);
        rec().LowerAlarm[0].Active = false;
        tick();
        QVERIFY(!pass()->AlarmSent()[0].Triggered);
        rec().LowerAlarm[0].Active = true;
        tick();
        QCOMPARE(pf.mail->recipients(), QStringList{"ops@plant.test"});
        QCOMPARE(pf.logEntries, 1);
    }

    // Presence of "Lower ON (CH1)" at each 10-second pass, and the passes that mail it (each with
    // its log entry).
    void delays_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("mailed");
        QTest::newRow("delay 0: the first pass that sees it") << 0 << "0111"
                                                              << "0100";
        QTest::newRow("delay 10: the next pass") << 10 << "0111"
                                                 << "0010";
        QTest::newRow("delay 15: rounded up to the 20 s pass") << 15 << "01111"
                                                               << "00010";
        QTest::newRow("gone before its delay: never; back: counts anew") << 30 << "0111011110"
                                                                         << "0000000010";
        QTest::newRow("once per occurrence, again after it cleared") << 0 << "0110110"
                                                                     << "0100100";
        QTest::newRow("a wait beyond the longest one is held to it, never read as none") << 40000 << "0111"
                                                                                         << "0000";
    }
    void delays()
    {
        QFETCH(int, delay);
        QFETCH(QString, present);
        QFETCH(QString, mailed);
        rec().NotifyInfo[0] = entry(0, delay, 0);
        QString got;
        QString logged;
        for (const QChar c : present) {
            rec().LowerAlarm[0].Active = c == QLatin1Char('1');
            const auto before = pf.mail->messages.size();
            const int logsBefore = pf.logEntries;
            tick();
            got += pf.mail->messages.size() > before ? QLatin1Char('1') : QLatin1Char('0');
            logged += pf.logEntries > logsBefore ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(got, mailed);
        QCOMPARE(logged, mailed);
    }

    // The time an alarm has lasted is counted in whole seconds, to the nearest: a pass that comes
    // a moment early after the one that first saw it still counts its ten seconds.
    void delayToTheNearestSecond_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("mailed");
        QTest::newRow("10 s") << 10000 << 10 << true;
        QTest::newRow("a moment early") << 9999 << 10 << true;
        QTest::newRow("half a second early") << 9499 << 10 << false;
        QTest::newRow("late") << 10700 << 11 << true;
    }
    void delayToTheNearestSecond()
    {
        QFETCH(int, afterMs);
        QFETCH(int, delay);
        QFETCH(bool, mailed);
        rec().NotifyInfo[0] = entry(0, delay, 0);
        tick();
        rec().LowerAlarm[0].Active = true;
        tick(); // first seen
        QCOMPARE(pf.mail->messages.size(), 0);
        pf.elapsed += afterMs;
        pass()->tmrProcessEmails_Timer();
        QCOMPARE(pf.mail->messages.size(), mailed ? 1 : 0);
    }

    // The delay runs on elapsed time: the local clock jumping an hour (daylight saving) neither
    // fires the alarm early nor holds it back.
    void wallClockJump_data()
    {
        QTest::addColumn<int>("jump");
        QTest::newRow("back an hour") << -3600;
        QTest::newRow("forward an hour") << 3600;
    }
    void wallClockJump()
    {
        QFETCH(int, jump);
        rec().NotifyInfo[0] = entry(0, 60, 0);
        pf.local = QDateTime(QDate(2026, 10, 25), QTime(2, 59, 30));
        tick(); // arms
        rec().LowerAlarm[0].Active = true;
        int mailedAt = -1;
        for (int t = 0; t <= 8 && mailedAt < 0; ++t) {
            if (t == 2)
                pf.local = pf.local.addSecs(jump);
            tick();
            if (!pf.mail->messages.isEmpty())
                mailedAt = t;
        }
        QCOMPARE(mailedAt, 6); // first seen at pass 0, 60 s later
    }

    // The recipient's daily window at the local time of the pass that handles the alarm: mailed
    // only inside, a log entry either way.
    void timeWindows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("mailed");
        QTest::newRow("across midnight, late") << "22:00 - 06:00"
                                               << "23:30" << true;
        QTest::newRow("across midnight, early") << "22:00 - 06:00"
                                                << "05:59" << true;
        QTest::newRow("across midnight, its end") << "22:00 - 06:00"
                                                  << "06:00" << false;
        QTest::newRow("across midnight, day") << "22:00 - 06:00"
                                              << "12:00" << false;
        QTest::newRow("whole day") << "00:00 - 24:00"
                                   << "23:59" << true;
        QTest::newRow("equal ends") << "08:00 - 08:00"
                                    << "08:00" << false;
        QTest::newRow("always in any case") << "ALWAYS"
                                            << "03:00" << true;
        QTest::newRow("older always") << "1"
                                      << "03:00" << true;
        QTest::newRow("never") << "Never"
                               << "12:00" << false;
        QTest::newRow("no window") << ""
                                   << "12:00" << false;
    }
    void timeWindows()
    {
        QFETCH(QString, window);
        QFETCH(QString, time);
        QFETCH(bool, mailed);
        Options().EmailSettings().Emails[3] = QStringLiteral("shift@plant.test\bShift\b") + window;
        rec().NotifyInfo[0] = entry(3, 0, 0);
        pf.local =
            QDateTime(QDate(2026, 3, 2), QTime::fromString(time, QStringLiteral("hh:mm"))).addSecs(-20);
        tick(); // arms
        rec().LowerAlarm[0].Active = true;
        tick();
        QCOMPARE(pf.mail->recipients(), mailed ? QStringList{"shift@plant.test"} : QStringList{});
        QCOMPARE(pf.logEntries, 1);
        QVERIFY(pass()->AlarmSent()[0].Triggered);
    }

    // An occurrence handled outside the window stays unmailed when the window opens while it lasts.
    void windowOpeningDuringAnOccurrence()
    {
        Options().EmailSettings().Emails[3] = QStringLiteral("day@plant.test\bDay\b08:00 - 17:00");
        rec().NotifyInfo[0] = entry(3, 0, 0);
        pf.local = QDateTime(QDate(2026, 3, 2), QTime(7, 59, 30));
        tick(); // 07:59:40, arms
        rec().LowerAlarm[0].Active = true;
        tick(); // 07:59:50: handled outside the window
        QCOMPARE(pf.logEntries, 1);
        for (int i = 0; i < 3; ++i)
            tick(); // 08:00:00 on, the alarm still on
        QCOMPARE(pf.mail->messages.size(), 0);
        QCOMPARE(pf.logEntries, 1);
    }

    // Two entries for the same event, one recipient each: two mails, two log entries; an entry
    // whose recipient has no address: nothing until an address is added and the event returns.
    void recipients()
    {
        Options().EmailSettings().Emails[1] = QStringLiteral("night@plant.test\bNight\bAlways");
        Options().EmailSettings().Emails[2] = QStringLiteral("\bNobody\bAlways");
        rec().NotifyInfo[0] = entry(0, 0, 0);
        rec().NotifyInfo[3] = entry(1, 0, 0); // gaps between used slots are fine
        rec().NotifyInfo[5] = entry(2, 0, 0);
        tick();
        rec().LowerAlarm[0].Active = true;
        tick();
        QCOMPARE(pf.mail->recipients(), (QStringList{"ops@plant.test", "night@plant.test"}));
        QCOMPARE(pf.logEntries, 2);
        QVERIFY(pass()->AlarmSent()[5].Triggered);

        // The address comes while the alarm is on: the slot waits for the alarm to clear.
        Options().EmailSettings().Emails[2] = QStringLiteral("late@plant.test\bLate\bAlways");
        tick();
        QCOMPARE(pf.mail->messages.size(), 2);
        rec().LowerAlarm[0].Active = false;
        tick();
        QVERIFY(!pass()->AlarmSent()[5].Triggered);
        rec().LowerAlarm[0].Active = true;
        tick();
        QCOMPARE(pf.mail->recipients().mid(2),
                 (QStringList{"ops@plant.test", "night@plant.test", "late@plant.test"}));
        QCOMPARE(pf.logEntries, 5);
    }

    // The entries are read once and kept: a change of an entry, of its recipient's row in the
    // master list or of the whole list is seen by the next pass. Slot 0 mails ops@ once, its
    // alarm clears, the change is made, and the alarm of `channel` comes.
    void changesSeenByTheNextPass_data()
    {
        QTest::addColumn<QString>("newEntry");    // empty: unchanged
        QTest::addColumn<QString>("newFirstRow"); // the master list's row 0; null: unchanged
        QTest::addColumn<bool>("wholeList");      // the list saved as a whole, as its window does
        QTest::addColumn<int>("channel");
        QTest::addColumn<QStringList>("recipients");
        const QString moved = QStringLiteral("moved@plant.test\bOps\bAlways");
        QTest::newRow("address of the row")
            << QString() << moved << false << 0 << QStringList{"ops@plant.test", "moved@plant.test"};
        QTest::newRow("address, list saved")
            << QString() << moved << true << 0 << QStringList{"ops@plant.test", "moved@plant.test"};
        QTest::newRow("row's window closed")
            << QString() << QStringLiteral("ops@plant.test\bOps\b22:00 - 06:00") << false << 0
            << QStringList{"ops@plant.test"};
        QTest::newRow("row emptied") << QString() << QStringLiteral("\bOps\bAlways") << true << 0
                                     << QStringList{"ops@plant.test"};
        QTest::newRow("entry's recipient")
            << entry(2, 0, 0) << QString() << false << 0 << QStringList{"ops@plant.test", "third@plant.test"};
        QTest::newRow("entry's event")
            << entry(0, 0, 1) << QString() << false << 1 << QStringList{"ops@plant.test", "ops@plant.test"};
        QTest::newRow("entry's event, old one comes")
            << entry(0, 0, 1) << QString() << false << 0 << QStringList{"ops@plant.test"};
        QTest::newRow("entry's delay")
            << entry(0, 60, 0) << QString() << false << 0 << QStringList{"ops@plant.test"};
    }
    void changesSeenByTheNextPass()
    {
        QFETCH(QString, newEntry);
        QFETCH(QString, newFirstRow);
        QFETCH(bool, wholeList);
        QFETCH(int, channel);
        QFETCH(QStringList, recipients);
        Options().EmailSettings().Emails[2] = QStringLiteral("third@plant.test\bThird\bAlways");
        rec().NotifyInfo[0] = entry(0, 0, 0);
        tick();
        rec().LowerAlarm[0].Active = true;
        tick();
        QCOMPARE(pf.mail->recipients(), QStringList{"ops@plant.test"});
        rec().LowerAlarm[0].Active = false;

        if (!newEntry.isEmpty())
            rec().NotifyInfo[0] = newEntry;
        if (!newFirstRow.isNull()) {
            EmailSettingsRecord list = Options().EmailSettings();
            list.Emails[0] = newFirstRow;
            if (wholeList)
                Options().setEmailSettings(list);
            else
                Options().EmailSettings().Emails[0] = newFirstRow;
        }
        tick(); // the alarm is off: the slot is armed again
        rec().LowerAlarm[size_t(channel)].Active = true;
        tick();
        QCOMPARE(pf.mail->recipients(), recipients);
    }

    // Sites whose entries read the same share what was read of them: a change of the master list's
    // row reaches every site that mails it, whichever site's pass runs first after the change.
    void masterListChangeReachesEverySite_data()
    {
        QTest::addColumn<bool>("otherSiteFirst");
        QTest::newRow("this site's pass first") << false;
        QTest::newRow("other site's pass first") << true;
    }
    void masterListChangeReachesEverySite()
    {
        QFETCH(bool, otherSiteFirst);
        const QString otherKey = QStringLiteral("10.0.0.6:80");
        SiteState *other = ProgramSiteTable().appendSite();
        other->setHostPortIDx(otherKey);
        other->Load();
        SetLineChecked(AddSiteLine(other, otherKey), true);
        other->setConnected(true);
        MeterWindowState::of(other)->Display.gaugeEnabled.fill(true);
        MeterWindowState::of(other)->Display.valuesShownSinceConnect = true;
        LocationRecord &otherRec = *other->Record();
        otherRec.LowerAlarm[0].Name = QStringLiteral("Tank Low");
        otherRec.AlarmMonEnabled.fill(true);
        NotificationPass::of(other)->tmrProcessEmails()->setEnabled(false);

        rec().NotifyInfo[0] = entry(0, 0, 0);
        otherRec.NotifyInfo[0] = entry(0, 0, 0);
        const auto bothPasses = [&] {
            pf.elapsed += 10000;
            pf.local = pf.local.addSecs(10);
            if (otherSiteFirst)
                NotificationPass::of(other)->tmrProcessEmails_Timer();
            pass()->tmrProcessEmails_Timer();
            if (!otherSiteFirst)
                NotificationPass::of(other)->tmrProcessEmails_Timer();
        };
        const auto alarm = [&](bool on) {
            rec().LowerAlarm[0].Active = on;
            otherRec.LowerAlarm[0].Active = on;
            bothPasses();
        };
        alarm(false); // armed
        alarm(true);
        QCOMPARE(pf.mail->recipients(), (QStringList{"ops@plant.test", "ops@plant.test"}));
        alarm(false);
        Options().EmailSettings().Emails[0] = QStringLiteral("moved@plant.test\bOps\bAlways");
        alarm(true);
        QCOMPARE(pf.mail->recipients(),
                 (QStringList{"ops@plant.test", "ops@plant.test", "moved@plant.test", "moved@plant.test"}));
    }

    // An entry whose reading logs an error is read anew at every pass, and logged each time.
    void entryErrorLoggedAtEveryPass()
    {
        rec().NotifyInfo[0] = entry(20, 0, 0);
        const QString error =
            QStringLiteral("Error 9 (Subscript out of range) in procedure GetAlarmEmailInfo");
        for (int i = 0; i < 3; ++i) {
            QFile::remove(ErrorLogFile());
            tick();
            QVERIFY2(errorLogText().contains(error), qPrintable(QString::number(i)));
        }
    }

    // A recipient index outside the master list is logged and the entry has no recipient; so is
    // an entry naming no event. An empty recipient field names nobody.
    void entriesThatCannotFire()
    {
        rec().NotifyInfo[0] = entry(20, 0, 0);
        rec().NotifyInfo[1] = entry(0, 0, 33);
        rec().NotifyInfo[2] = QStringLiteral("x\bsoon\b0"); // reads as recipient 0, delay 0
        rec().NotifyInfo[3] = QStringLiteral("\b0\b0");     // names no recipient, as the list reads it
        tick();
        rec().LowerAlarm[0].Active = true;
        tick();
        tick();
        QCOMPARE(pf.mail->recipients(), QStringList{"ops@plant.test"}); // slot 2 only
        QCOMPARE(pf.logEntries, 1);
        QVERIFY(errorLogText().contains(QStringLiteral(
            "Error 9 (Subscript out of range) in procedure GetAlarmEmailInfo of Form frmMeter")));
        const AlarmEmailInfo info = GetAlarmEmailInfo(QStringLiteral("1\b 45s\b12\bextra"));
        QCOMPARE(info.RecipientIdx, qint16(1));
        QCOMPARE(info.DelaySec, qint16(45));
        QCOMPARE(info.EventIdx, qint16(12));
        QCOMPARE(info.Email, QStringLiteral("night@plant.test"));
        QCOMPARE(info.TimeWindow, QStringLiteral("22:00 - 06:00"));
    }

    // "Lower ON (CH1 AND CH2)": mailed once; one alarm clearing does not arm it again, both must.
    void andEvent()
    {
        rec().NotifyInfo[0] = entry(0, 0, 4);
        tick();
        rec().LowerAlarm[0].Active = true;
        rec().LowerAlarm[1].Active = true;
        tick();
        QCOMPARE(pf.mail->messages.size(), 1);
        QVERIFY(pf.mail->messages[0][6].startsWith(
            QLatin1String("Tank Low ON (CH1) and Well Low ON (CH2) triggered")));
        rec().LowerAlarm[0].Active = false;
        tick();
        rec().LowerAlarm[0].Active = true;
        tick();
        QCOMPARE(pf.mail->messages.size(), 1);
        rec().LowerAlarm[0].Active = false;
        rec().LowerAlarm[1].Active = false;
        tick();
        rec().LowerAlarm[0].Active = true;
        rec().LowerAlarm[1].Active = true;
        tick();
        QCOMPARE(pf.mail->messages.size(), 2);
    }

    // The e-mail: the site's caption as ID, the settings' server and sender, the subject and the
    // additional message with the alarm name put in first and the variables expanded for the
    // site (their HTML forms for a site with an HTML log, but nothing escaped: the mail is plain
    // text), the site's address in front of the message, the log-on when required; a message that
    // is not sent is named by the site's key, and by its alarm where the subject does not name it.
    void theEmail_data()
    {
        QTest::addColumn<bool>("htmlLog");
        QTest::addColumn<QString>("subject");
        QTest::newRow("text log") << false << "Tank 10.0.0.5:80 <low> & dry ON (CH1) at 10.0.0.5:80 (1)";
        QTest::newRow("html log")
            << true
            << "Tank 10.0.0.5:80 <low> & dry ON (CH1) at 10.0.0.5:80 (<span style=\"font-family: Marlett; "
               "font-size: 25px; color: #0F0;\">n</span>)";
    }
    void theEmail()
    {
        QFETCH(bool, htmlLog);
        QFETCH(QString, subject);
        site()->setCaption(QStringLiteral("Pump House [10.0.0.5:80]"));
        rec().LowerAlarm[0].Name = QStringLiteral("Tank %sitename <low> & dry");
        rec().CustomLED[0].IsOn = true;
        rec().Channels[0].Name = QStringLiteral("Inlet");
        SetDefaultLogFormat(MeterAt(1), htmlLog ? 2 : 0);
        Options().EmailSettings().SMTPPort = 2525;
        Options().EmailSettings().SendersName = QStringLiteral("Plant Desk");
        Options().EmailSettings().SendersEmail = QStringLiteral("desk@plant.test");
        Options().EmailSettings().Subject = QStringLiteral("%alarmname at %sitename (%custval1)");
        Options().EmailSettings().AdditionalMsg =
            QStringLiteral("Check %mtrname1.\r\nCall the %ALARMNAME desk.");
        Options().EmailSettings().ReqAuth = true;
        Options().EmailSettings().AuthUN = QStringLiteral("ZGVzaw==");
        Options().EmailSettings().AuthPW = QStringLiteral("c2VjcmV0");
        rec().NotifyInfo[0] = entry(0, 0, 0);
        pass()->SiteIDx = 0; // the pass finds its index from the key
        tick();
        rec().LowerAlarm[0].Active = true;
        tick();
        QCOMPARE(pass()->SiteIDx, qint16(1));
        QCOMPARE(pf.mail->messages.size(), 1);
        const QStringList m = pf.mail->messages[0];
        QCOMPARE(m[0], QStringLiteral("Pump House [10.0.0.5:80]"));
        QCOMPARE(m.mid(1, 5),
                 (QStringList{"mail.plant.test", "2525", "Plant Desk", "desk@plant.test", "ops@plant.test"}));
        QCOMPARE(m[6], subject);
        QCOMPARE(m[7], QStringLiteral("http://10.0.0.5:80\r\n\r\nCheck Inlet.\r\nCall the %ALARMNAME desk."));
        QCOMPARE(m.mid(8), (QStringList{"ZGVzaw==:c2VjcmV0", "0", "plain"}));
        QCOMPARE(pf.mail->origins[0], (QStringList{"10.0.0.5:80", ""}));

        // Without log-on required, none is passed, whatever the settings hold.
        Options().EmailSettings().ReqAuth = false;
        Options().EmailSettings().UseOutlook = true;
        Options().EmailSettings().Subject = QStringLiteral("Alarm at %sitename");
        rec().LowerAlarm[0].Active = false;
        tick();
        rec().LowerAlarm[0].Active = true;
        tick();
        QCOMPARE(pf.mail->messages.size(), 2);
        QCOMPARE(pf.mail->messages[1].mid(8), (QStringList{"", "1", "plain"}));
        QCOMPARE(pf.mail->origins[1],
                 (QStringList{"10.0.0.5:80", "the alarm \"" + subject.section(QStringLiteral(" at "), 0, 0) + '"'}));
    }

    // The site drops after time-outs: "Disconnected" is mailed at once, whatever its delay, to a
    // recipient inside the window; one outside gets a log entry only. With the time-out count at
    // 0 the slot is armed again in the same pass.
    void disconnectedAtOnce()
    {
        Options().EmailSettings().Emails[2] = QStringLiteral("nobody-now@plant.test\bN\bNever");
        rec().NotifyInfo[0] = entry(0, 600, 32);
        rec().NotifyInfo[1] = entry(2, 600, 32);
        tick();
        tick();
        QCOMPARE(pf.mail->messages.size(), 0); // connected: not present
        QVERIFY(!pass()->AlarmSent()[0].Triggered);

        QSignalSpy passes(pass(), &NotificationPass::passDone);
        disconnectForTimeOuts();
        QCOMPARE(passes.size(), 1);
        QVERIFY(!pass()->Disconnecting);
        QCOMPARE(pf.mail->recipients(), QStringList{"ops@plant.test"});
        QVERIFY(pf.mail->messages[0][6].startsWith(QLatin1String("10.0.0.5:80 disconnected triggered on")));
        QCOMPARE(pf.logEntries, 2);
        QVERIFY(!pass()->AlarmSent()[0].Triggered);
        QVERIFY(!pass()->AlarmSent()[1].Triggered);
    }

    // A site dropped before its first pass (a unit already unreachable, or refusing the log-in,
    // when the site loads) mails its "Disconnected" entries all the same; an alarm already on at
    // the load is still not mailed.
    void disconnectedBeforeTheFirstPass_data()
    {
        QTest::addColumn<int>("timeOuts");
        QTest::newRow("after time-outs") << 0;
        QTest::newRow("after a refused log-in (time-outs still counted)") << 1;
    }
    void disconnectedBeforeTheFirstPass()
    {
        QFETCH(int, timeOuts);
        rec().NotifyInfo[0] = entry(0, 600, 32);
        rec().NotifyInfo[1] = entry(1, 0, 0);
        Options().EmailSettings().Emails[1] = QStringLiteral("night@plant.test\bNight\bAlways");
        rec().LowerAlarm[0].Active = true;
        DisconnectLocation(FindSiteLine(key()));
        site()->setTimeoutCnt(quint8(timeOuts));
        NotifyLocationDisconnect(MeterAt(Host2Index(key())));
        QCOMPARE(pf.mail->recipients(), QStringList{"ops@plant.test"});
        QVERIFY(pf.mail->messages[0][6].startsWith(QLatin1String("10.0.0.5:80 disconnected")));
    }

    // A drop that leaves time-outs counted (a failed log-in keeps the count): the slot stays
    // handled, and a second disconnect mails nothing more until the count is 0 again.
    void disconnectedWhileTimeOutsCount()
    {
        rec().NotifyInfo[0] = entry(0, 0, 32);
        tick();
        site()->setTimeoutCnt(1);
        DisconnectLocation(FindSiteLine(key()));
        NotifyLocationDisconnect(MeterAt(1));
        QCOMPARE(pf.mail->messages.size(), 1);
        QVERIFY(pass()->AlarmSent()[0].Triggered);
        NotifyLocationDisconnect(MeterAt(1));
        QCOMPARE(pf.mail->messages.size(), 1);
        site()->setTimeoutCnt(0);
        NotifyLocationDisconnect(MeterAt(1)); // the sweep arms it (after its slot was skipped)
        QCOMPARE(pf.mail->messages.size(), 1);
        NotifyLocationDisconnect(MeterAt(1));
        QCOMPARE(pf.mail->messages.size(), 2);
    }

    // An alarm still inside its delay when the site drops is not lost: after the reconnection it
    // counts anew while it lasts and is mailed once its delay has passed again. An alarm that was
    // already mailed is not mailed again for the same occurrence.
    void pendingAlarmAcrossADisconnect()
    {
        rec().NotifyInfo[0] = entry(0, 30, 0);
        rec().NotifyInfo[1] = entry(1, 0, 10);
        Options().EmailSettings().Emails[1] = QStringLiteral("night@plant.test\bNight\bAlways");
        tick();
        rec().LowerAlarm[0].Active = true;
        rec().UpperAlarm[0].Active = true; // mailed at once to night@
        tick();
        tick();
        QCOMPARE(pf.mail->recipients(), QStringList{"night@plant.test"});
        QVERIFY(pass()->AlarmSent()[0].SentTime.has_value()); // waiting out its 30 s

        disconnectForTimeOuts();
        QCOMPARE(pf.mail->messages.size(), 1);
        QVERIFY(!pass()->AlarmSent()[0].Triggered);
        QVERIFY(!pass()->AlarmSent()[0].SentTime.has_value());

        // Back: the display shows the unit again, the alarm still on.
        ConnectLocation(FindSiteLine(key()));
        pass()->tmrProcessEmails()->setEnabled(false);
        tick(); // before the first values page: the display is still reset
        showConnected();
        QString mailed;
        for (int i = 0; i < 5; ++i) {
            const auto before = pf.mail->messages.size();
            tick();
            mailed += pf.mail->messages.size() > before ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(mailed, QStringLiteral("00010"));
        QCOMPARE(pf.mail->recipients(), (QStringList{"night@plant.test", "ops@plant.test"}));
    }

    // The pass runs from the site's own notification timer, with the site's index refreshed.
    void timerDrivesThePass()
    {
        rec().NotifyInfo[0] = entry(0, 0, 26);
        rec().CustomLED[0].Name = QStringLiteral("Service");
        pass()->SiteIDx = 0;
        pass()->tmrProcessEmails()->setInterval(20);
        pass()->tmrProcessEmails()->setEnabled(true);
        QSignalSpy passes(pass(), &NotificationPass::passDone);
        QVERIFY(passes.wait(QarnTest::scaled(5000)));
        QCOMPARE(pass()->SiteIDx, qint16(1));
        rec().CustomLED[0].IsOn = true;
        QTRY_COMPARE_WITH_TIMEOUT(pf.mail->messages.size(), 1, QarnTest::scaled(5000));
        QVERIFY(
            pf.mail->messages[0][6].startsWith(QLatin1String("Service ON (CUST1) triggered on 10.0.0.5:80")));
        // Disconnecting stops the timer: no more passes.
        DisconnectLocation(FindSiteLine(key()));
        passes.clear();
        QTest::qWait(100);
        QCOMPARE(passes.size(), 0);
    }

    // A log entry can wait (while it prints) and let other events run: a tick meanwhile is left
    // out, a disconnect is carried out right after the pass, and nothing is mailed twice.
    void eventsWhileALogEntryWaits()
    {
        rec().NotifyInfo[0] = entry(0, 0, 0);
        rec().NotifyInfo[1] = entry(0, 0, 32);
        tick();
        rec().LowerAlarm[0].Active = true;
        bool inner = false;
        const auto c = connect(SiteEvents::instance(), &SiteEvents::logNowRequested, this, [this, &inner] {
            if (inner)
                return;
            inner = true;
            pass()->tmrProcessEmails_Timer();
            disconnectForTimeOuts();
            QCOMPARE(pf.mail->messages.size(), 1);
        });
        tick();
        disconnect(c);
        QCOMPARE(pf.mail->messages.size(), 2);
        QVERIFY(pf.mail->messages[0][6].startsWith(QLatin1String("Tank Low ON (CH1)")));
        QVERIFY(pf.mail->messages[1][6].startsWith(QLatin1String("10.0.0.5:80 disconnected")));
        QCOMPARE(pf.logEntries, 2);
    }

    // The site leaves the table while the pass's log entries wait (they are taken after every
    // handled entry was mailed): the pass ends there.
    void siteGoneDuringALogEntry()
    {
        rec().NotifyInfo[0] = entry(0, 0, 0);
        rec().NotifyInfo[1] = entry(1, 0, 0);
        Options().EmailSettings().Emails[1] = QStringLiteral("night@plant.test\bNight\bAlways");
        tick();
        rec().LowerAlarm[0].Active = true;
        QPointer<NotificationPass> p = pass();
        const auto c = connect(SiteEvents::instance(), &SiteEvents::logNowRequested, this, [] {
            ProgramSiteTable().resetSites();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        tick();
        disconnect(c);
        QVERIFY(!p);
        QCOMPARE(pf.mail->messages.size(), 2);
    }

    // A site no longer in the table (or replaced by a new element with its key) does nothing at
    // its ticks.
    void removedSite_data()
    {
        QTest::addColumn<bool>("keyTakenAgain");
        QTest::newRow("gone") << false;
        QTest::newRow("new element with its key") << true;
    }
    void removedSite()
    {
        QFETCH(bool, keyTakenAgain);
        rec().NotifyInfo[0] = entry(0, 0, 0);
        tick();
        QPointer<SiteState> old = site();
        QPointer<NotificationPass> oldPass = pass();
        ProgramSiteTable().resetSites(); // the old element unloads
        if (keyTakenAgain) {
            SiteState *again = ProgramSiteTable().appendSite();
            again->setHostPortIDx(key());
            again->Record()->NotifyInfo[0] = entry(0, 0, 0);
            again->Record()->LowerAlarm[0].Active = true;
            again->Record()->AlarmMonEnabled.fill(true);
        }
        QVERIFY(old && oldPass);
        MeterWindowState::of(old)->Display.gaugeEnabled.fill(true);
        MeterWindowState::of(old)->Display.valuesShownSinceConnect = true;
        oldPass->tmrProcessEmails_Timer();
        oldPass->DisconnectNotify();
        QCOMPARE(pf.mail->messages.size(), 0);
        QCOMPARE(pf.logEntries, 0);
    }

    // The settings window writes the list back packed: removing an entry moves the ones after it
    // up a slot. Each slot's state goes with its entry, so an entry already mailed for the
    // current occurrence is not mailed again, and one waiting out its delay is mailed when the
    // delay has passed. An entry new to a slot starts as one loaded with the site.
    void statesFollowTheirEntries_data()
    {
        QTest::addColumn<bool>("aOn");
        QTest::addColumn<int>("delayB");
        QTest::addColumn<QString>("mailedAfter"); // per pass after the removal: B mailed
        QTest::newRow("A armed, B already mailed: not again for the same occurrence")
            << false << 0 << "000000000";
        QTest::newRow("A mailed, B waiting out its 60 s: mailed when they have passed")
            << true << 60 << "000010000";
    }
    void statesFollowTheirEntries()
    {
        QFETCH(bool, aOn);
        QFETCH(int, delayB);
        QFETCH(QString, mailedAfter);
        Options().EmailSettings().Emails[1] = QStringLiteral("b@plant.test\bB\bAlways");
        rec().NotifyInfo[0] = entry(0, 0, 0);       // A: "Lower ON (CH1)" at once
        rec().NotifyInfo[1] = entry(1, delayB, 10); // B: "Upper ON (CH1)"
        tick();
        rec().LowerAlarm[0].Active = aOn;
        rec().UpperAlarm[0].Active = true;
        tick(); // A mailed or armed; B mailed at once, or first seen
        tick();
        const auto before = pf.mail->messages.size();
        QCOMPARE(before, (aOn ? 1 : 0) + (delayB == 0 ? 1 : 0));

        // The window removes A and writes the list back, as it does when it closes.
        NotifyList::Slots written;
        std::copy(rec().NotifyInfo.begin(), rec().NotifyInfo.end(), written.begin());
        NotifyList::MasterEmails emails;
        std::copy(Options().EmailSettings().Emails.begin(), Options().EmailSettings().Emails.end(),
                  emails.begin());
        QList<NotifyList::Row> rows = NotifyList::LoadRows(written, emails, NotifyList::EmailEventList());
        QCOMPARE(rows.size(), 2);
        rows.removeFirst();
        written = NotifyList::SaveRows(rows, NotifyList::EmailEventList());
        std::copy(written.begin(), written.end(), rec().NotifyInfo.begin());
        QCOMPARE(rec().NotifyInfo[0], entry(1, delayB, 10));
        QVERIFY(rec().NotifyInfo[1].isEmpty());

        QString mailed;
        for (int i = 0; i < mailedAfter.size(); ++i) {
            const auto n = pf.mail->messages.size();
            tick();
            mailed += pf.mail->messages.size() > n ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(mailed, mailedAfter);
        for (qsizetype i = before; i < pf.mail->messages.size(); ++i)
            QCOMPARE(pf.mail->messages[i][5], QStringLiteral("b@plant.test"));

        // The next occurrence of B is mailed as ever.
        rec().UpperAlarm[0].Active = false;
        tick();
        rec().UpperAlarm[0].Active = true;
        for (int i = 0; i <= delayB / 10; ++i)
            tick();
        QCOMPARE(pf.mail->recipients().last(), QStringLiteral("b@plant.test"));
        QCOMPARE(pf.mail->messages.size(), mailedAfter.count(QLatin1Char('1')) + before + 1);
    }

    // An entry that comes into a slot (added, or moved there from a slot that held another one)
    // starts handled, as at the load: an alarm already on is not mailed until it has cleared.
    void newEntryInASlotStartsHandled()
    {
        rec().NotifyInfo[0] = entry(0, 0, 0);
        rec().UpperAlarm[0].Active = true;
        tick(); // slot 0 armed: its lower alarm is off
        QVERIFY(!pass()->AlarmSent()[0].Triggered);
        // A new first entry for the upper alarm, which is on already; the old one moves to slot 1.
        Options().EmailSettings().Emails[1] = QStringLiteral("b@plant.test\bB\bAlways");
        rec().NotifyInfo[1] = rec().NotifyInfo[0];
        rec().NotifyInfo[0] = entry(1, 0, 10);
        tick();
        tick();
        QCOMPARE(pf.mail->messages.size(), 0);
        QVERIFY(pass()->AlarmSent()[0].Triggered);
        // The moved entry kept its armed state.
        QVERIFY(!pass()->AlarmSent()[1].Triggered);
        rec().LowerAlarm[0].Active = true;
        tick();
        QCOMPARE(pf.mail->recipients(), QStringList{"ops@plant.test"});
        rec().UpperAlarm[0].Active = false;
        tick();
        rec().UpperAlarm[0].Active = true;
        tick();
        QCOMPARE(pf.mail->recipients(), (QStringList{"ops@plant.test", "b@plant.test"}));
    }
};

QARN_CORE_TEST_MAIN(tst_NotificationPass)
#include "tst_notificationpass.moc"
