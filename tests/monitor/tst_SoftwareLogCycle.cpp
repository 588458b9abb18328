// The software-log cycle of a site, headless, with a clock of the test's own: interval counting
// and Log Now (driven by the site through the site monitor), every delivery schedule at and around
// its time, the size limit, print and e-mail due together, the delivery e-mail, failed prints and a
// missing mail client reported and counted as delivered (one archive per schedule), a print that
// the tick waits for without holding anything up, ticks that never nest, a site let go during a
// tick, the site found by its key, a log folder that stops answering holding back only its own
// logs, and the bound on the entries that wait for it. A clock corrected either way delivers each
// due time once, and a log that cannot be read for its delivery is delivered once it can be.
// Printing goes to the test's handler; the real printer is tested with the whole program in
// window/tst_logendtoend.
#include "../core/CoreTestSupport.h"
#include "../platform/AppendOnly.h"
#include "../platform/FullDisk.h"
#include "Background.h"
#include "EmailSettings.h"
#include "InstallMonitor.h"
#include "LargeLog.h"
#include "LogBacklog.h"
#include "LogClock.h"
#include "LogFileWork.h"
#include "MailClient.h"
#include "OwedArchives.h"
#include "PlainFile.h"
#include "Print.h"
#include "SoftwareLogCycle.h"
#include "TestTime.h"
#include "modHelpers.h"
#include "modSoftwareLog.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <optional>

namespace {
QDateTime g_now;
QStringList g_order; // print, mail, in the order they happened

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Mail
{
    QString id, server;
    qint16 port = 0;
    QString senderName, senderEmail, recipient, subject, body, auth;
    bool useOutlook = false;
    QString contentType;
    MailOrigin origin;
};

// Records each message; one it accepts is told sent at once, unless the test holds the ends (then
// it tells them itself, as a server that answers late).
class RecordingMailer : public MailSender
{
public:
    bool accept = true;
    bool holdEnds = false;
    QList<Mail> sent;
    bool DoSendMessage(const QString &ID, const QString &sServer, qint16 iPort, const QString &sSenderName,
                       const QString &sSenderEmail, const QString &sRecipientEmail, const QString &sSubject,
                       const QString &sBody, const QString &Authentication, bool UseOutlook,
                       const QString &sContentType, const MailOrigin &origin = {},
                       const MailAttachment & = {}) override
    {
        g_order << QStringLiteral("mail");
        sent.append({ID, sServer, iPort, sSenderName, sSenderEmail, sRecipientEmail, sSubject, sBody,
                     Authentication, UseOutlook, sContentType, origin});
        if (!accept)
            emit Feedback(ID, QStringLiteral("SMTP server is blank"), 1);
        else if (!holdEnds && origin.ended)
            origin.ended(MailEnd::Sent, QString());
        return accept;
    }
};

// A folder that lets files be made but none renamed, as an append-only folder does (where the
// mark cannot be set here, the refusal is injected), until released; the folder goes with it.
class RefusedRenames
{
public:
    explicit RefusedRenames(const QString &folder) : m_folder(folder)
    {
        QString why;
        if (!m_mark.mark(folder, &why)) {
            qInfo("%s: the refusal is injected", qPrintable(why));
            PlainFile::setRenameRefusalForTests(EPERM);
        }
    }
    ~RefusedRenames()
    {
        release();
        QDir(m_folder).removeRecursively();
    }
    void release()
    {
        PlainFile::setRenameRefusalForTests(0);
        m_mark.release();
    }

private:
    QString m_folder;
    AppendOnly m_mark;
};

struct PrintJob
{
    QString text;
    bool html = false;
};
} // namespace

class tst_SoftwareLogCycle : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QStringList events;
    int printedMessages = 0;
    QList<PrintJob> prints;
    Print::Result printResult{true, QString()};
    RecordingMailer *mailer = nullptr;
    ScriptedFactory factory;
    std::function<void()> onQuestion;
    std::function<void()> onPrint; // runs while a print job is taken: the tick waits for its end

    static QString key() { return QStringLiteral("10.0.0.5:80"); }
    static SiteState *site() { return MeterAt(0); }
    static LogSettings &log() { return LocationAt(0)->Logging; }
    static SoftwareLogCycle *cycle() { return SoftwareLogCycle::of(site()); }
    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList archives() const
    {
        QStringList out =
            QDir(dir.path()).entryList({QStringLiteral("* Archived Software Log *")}, QDir::Files);
        out.sort();
        return out;
    }
    // Entries of a text log: its lines after the (empty) header line.
    static int textEntries(const QString &file)
    {
        const QByteArray data = readAll(file);
        return data.isEmpty() ? 0 : int(data.count("\r\n")) - 1;
    }
    // One tick, carried out to its end (a print's result comes later, from the event loop).
    void tick()
    {
        cycle()->timerTick();
        waitForTicks();
    }
    void waitForTicks() { QTRY_VERIFY_WITH_TIMEOUT(!cycle()->isTicking(), QarnTest::scaled(5000)); }
    // A log to deliver at the next tick (each delivery archives it).
    void keepALog()
    {
        QFile f(log().LogFile);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("\r\nentry\r\n");
    }
    void useFormat(int type, const QString &fileName)
    {
        log().LogFile = path(fileName);
        SetDefaultLogFormat(MeterAt(0), qint16(type));
    }

    // An HTML log of 40 rows (over 1 KB) as the site's log, as a site with the HTML templates
    // writes it.
    QByteArray writeHtmlLog(bool closed)
    {
        useFormat(2, QStringLiteral("s.html"));
        return QarnTest::writeHtmlLog(log().LogFile, 40, closed);
    }
    static constexpr const char *Closing = QarnTest::HtmlClosing;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Options().setAppTitle(MakeAppTitle());
        Options().setDataFolder(path(QStringLiteral("data")));
        LogClock::setClock([] { return g_now; });
        // Every message printed, as "source | message": each becomes a row of the event list (a
        // new one, or the last one replaced); printedMessages counts them, rows or not.
        const auto record = [this](int index) {
            const EventListRow &r = EventList::instance()->rows().at(index);
            events << r.src + " | " + r.msg;
        };
        connect(EventList::instance(), &EventList::rowAppended, this,
                [record] { record(int(EventList::instance()->rows().size() - 1)); });
        connect(EventList::instance(), &EventList::rowChanged, this, record);
        connect(EventList::instance(), &EventList::statusTextChanged, this, [this] { ++printedMessages; });
        MsgBox::setHandler([this](MsgBox::Icon, const QString &, const QString &, MsgBox::StandardButtons) {
            if (onQuestion)
                onQuestion();
            return MsgBox::No;
        });
        // A loaded site creates its request object: a scripted one that is never asked anything.
        factory.install();
        // The sites' log timers and "Log Now" drive their cycles.
        InstallSiteMonitor();
    }
    void init()
    {
        g_now = QDateTime(QDate(2026, 3, 10), QTime(9, 5, 4));
        g_order.clear();
        EventList::instance()->clearRows();
        events.clear();
        printedMessages = 0;
        prints.clear();
        printResult = {true, QString()};
        onQuestion = nullptr;
        onPrint = nullptr;
        Print::setHandler([this](const QString &text, bool html, const QString &) {
            g_order << QStringLiteral("print");
            prints.append({text, html});
            if (onPrint)
                onPrint();
            return printResult;
        });
        for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
        ProgramSiteTable().resetSites();
        site()->setHostPortIDx(key());
        LocationRecord &r = (*LocationAt(0));
        r.Channels[0].Name = QStringLiteral("Inlet");
        r.Channels[0].ValueFormat = QStringLiteral("0.00");
        log().LogSizeLimit = 10240;
        log().LogDelInt = 0;
        log().LogEmailAddr = QStringLiteral("ops@example.invalid");
        log().LogEmailSubj = QStringLiteral("Log of %sitename");
        useFormat(0, QStringLiteral("s.rtf"));
        Options().setEmailSettings(EmailSettingsRecord());
        Options().EmailSettings().SMTPServer = QStringLiteral("127.0.0.1");
        Options().EmailSettings().SMTPPort = 2525;
        Options().EmailSettings().SendersName = QStringLiteral("Site monitor");
        Options().EmailSettings().SendersEmail = QStringLiteral("monitor@example.invalid");
        Options().EmailSettings().AuthUN = QStringLiteral("dW4=");
        Options().EmailSettings().AuthPW = QStringLiteral("cHc=");
        mailer = new RecordingMailer;
        SetEmailClient(mailer);
    }
    void cleanup()
    {
        SetEmailClient(nullptr);
        delete mailer;
        mailer = nullptr;
        const int messages = printedMessages;
        const qsizetype rows = events.size();
        ProgramSiteTable().discardSites();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(messages, rows); // no message of the test went past the event list
    }
    void cleanupTestCase()
    {
        LogClock::setClock({});
        Print::setHandler({});
        MsgBox::setHandler({});
        ScriptedFactory::uninstall();
    }

    // The entries a notification pass takes go in as one batch: every entry written (after the
    // header of a new log), in one tick, which then checks the schedules once; the next automatic
    // entry still follows a full interval later.
    void entriesOfOnePassInOneBatch()
    {
        SoftwareLogCycle::of(site())->LogInterval = 5;
        SoftwareLogCycle::of(site())->LogCounter = 3;
        QSignalSpy ticks(cycle(), &SoftwareLogCycle::tickDone);
        SoftwareLogCycle::of(site())->TakeLogEntries(20);
        waitForTicks();
        QCOMPARE(ticks.size(), 1);
        QCOMPARE(textEntries(log().LogFile), 20);
        const QList<QByteArray> lines = readAll(log().LogFile).split('\n');
        QCOMPARE(lines.first(), QByteArray("\r")); // the empty header, once
        QCOMPARE(SoftwareLogCycle::of(site())->LogCounter, qint16(0));
        for (int i = 1; i <= 5; ++i) {
            g_now = g_now.addSecs(60);
            emit SoftwareLogCycle::of(site())->tmrLogTMR()->timeout();
            waitForTicks();
            QCOMPARE(textEntries(log().LogFile), i < 5 ? 20 : 21);
        }
    }

    // With an interval of 5 the entries come at the 5th, 10th and 15th tick; Log Now writes one at
    // once and the next automatic one follows 5 ticks later. The ticks come from the site's log
    // timer, and the Log Now from the site.
    void intervalCounting()
    {
        SoftwareLogCycle::of(site())->LogInterval = 5;
        SoftwareLogCycle::of(site())->LogCounter = 0;
        QList<int> entryTicks;
        for (int tick = 1; tick <= 24; ++tick) {
            g_now = g_now.addSecs(60);
            const int before = textEntries(log().LogFile);
            if (tick == 17)
                SoftwareLogCycle::of(site())->cmdLogNow_Click();
            else
                emit SoftwareLogCycle::of(site())->tmrLogTMR()->timeout();
            waitForTicks();
            if (textEntries(log().LogFile) > before)
                entryTicks << tick;
        }
        QCOMPARE(entryTicks, (QList<int>{5, 10, 15, 17, 22}));
        QVERIFY(prints.isEmpty() && mailer->sent.isEmpty() && archives().isEmpty());
    }

    void schedule_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        const QDate tue(2026, 3, 10);
        const QDate sun(2026, 3, 8);
        const QDate first(2026, 4, 1); // a Wednesday
        auto at = [](QDate d, int h, int m, int s) { return QDateTime(d, QTime(h, m, s)); };
        const QDateTime never;
        auto row = [](const char *name, int kind, int mode, int hour, int day, QDateTime last, QDateTime now,
                      bool due) { QTest::newRow(name) << kind << mode << hour << day << last << now << due; };
        row("disabled", 0, 0, 0, 0, never, at(tue, 9, 0, 0), false);
        row("hourly, nothing delivered yet", 0, 1, 0, 0, never, at(tue, 9, 5, 0), true);
        row("hourly, 59 minutes", 1, 1, 0, 0, at(tue, 8, 6, 0), at(tue, 9, 5, 59), false);
        row("hourly, 60 minute marks", 1, 1, 0, 0, at(tue, 8, 5, 59), at(tue, 9, 5, 1), true);
        row("3 hours, 179 minutes", 0, 2, 0, 0, at(tue, 6, 6, 0), at(tue, 9, 5, 0), false);
        row("3 hours, 180 minutes", 0, 2, 0, 0, at(tue, 6, 5, 0), at(tue, 9, 5, 0), true);
        row("12 hours, 719 minutes", 1, 3, 0, 0, at(tue.addDays(-1), 21, 6, 0), at(tue, 9, 5, 0), false);
        row("12 hours, 720 minutes", 1, 3, 0, 0, at(tue.addDays(-1), 21, 5, 0), at(tue, 9, 5, 0), true);
        row("daily 7, at 07:00:40", 1, 4, 7, 0, never, at(tue, 7, 0, 40), true);
        row("daily 7, at 06:59:40", 1, 4, 7, 0, never, at(tue, 6, 59, 40), false);
        row("daily 7, at 07:01:40", 1, 4, 7, 0, never, at(tue, 7, 1, 40), false);
        row("daily 7, yesterday's delivery", 0, 4, 7, 0, at(tue.addDays(-1), 7, 0, 10), at(tue, 7, 0, 10),
            true);
        row("daily 0, at midnight", 0, 4, 0, 0, never, at(tue, 0, 0, 5), true);
        row("daily 7, at 19:00", 0, 4, 7, 0, never, at(tue, 19, 0, 0), false);
        row("weekly Sunday, on Sunday", 1, 5, 7, 0, never, at(sun, 7, 0, 30), true);
        row("weekly Sunday, on Tuesday", 1, 5, 7, 0, never, at(tue, 7, 0, 30), false);
        row("weekly Sunday, Sunday 08:00", 1, 5, 7, 0, never, at(sun, 8, 0, 30), false);
        row("weekly Tuesday", 0, 5, 7, 2, never, at(tue, 7, 0, 30), true);
        row("weekly Saturday", 0, 5, 7, 6, never, at(QDate(2026, 3, 7), 7, 0, 30), true);
        row("weekly day 9: never", 0, 5, 7, 9, never, at(sun, 7, 0, 30), false);
        row("monthly day 1, on the 1st", 1, 6, 7, 0, never, at(first, 7, 0, 0), true);
        row("monthly day 1, on the 2nd", 1, 6, 7, 0, never, at(first.addDays(1), 7, 0, 0), false);
        row("monthly day 28", 0, 6, 23, 27, never, at(QDate(2026, 2, 28), 23, 0, 59), true);
        row("unknown mode", 0, 8, 7, 0, never, at(tue, 7, 0, 0), false);
        row("a minute gate: exactly 60 s", 0, 1, 0, 0, at(tue, 9, 4, 0), at(tue, 9, 5, 0), false);
    }
    void schedule()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(int, hour);
        QFETCH(int, day);
        QFETCH(QDateTime, last);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        g_now = now;
        // The other kind's time must play no part.
        (kind == 1 ? SoftwareLogCycle::of(site())->LastEmailed : SoftwareLogCycle::of(site())->LastPrinted) =
            last;
        (kind == 1 ? SoftwareLogCycle::of(site())->LastPrinted : SoftwareLogCycle::of(site())->LastEmailed) =
            now.addSecs(-5);
        QCOMPARE(cycle()->CheckDeliveryConditions(kind, quint8(mode), {quint8(hour), quint8(day)}), due);
    }

    // The minute tick keeps its grid but may come up to a quarter of a second late (so that the
    // sites' ticks share wake-ups), or later while the program is held up. A schedule at a fixed
    // time is printed and e-mailed exactly once, by the first check at or after its time, however
    // the ticks fall around it. The ticks are due every minute at `grid` ms from the boundary, one
    // minute apart, each late by its `late` ms; `delivering` is the tick that delivers (-1: none).
    void lateTicksAroundTheDueTime_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDateTime>("boundary");
        QTest::addColumn<int>("grid");
        QTest::addColumn<QList<int>>("late");
        QTest::addColumn<int>("delivering");
        const QDateTime seven(QDate(2026, 3, 10), QTime(7, 0));
        const QDateTime midnight(QDate(2026, 3, 11), QTime(0, 0));
        const QDateTime sunday(QDate(2026, 3, 8), QTime(0, 0));
        const QDateTime april(QDate(2026, 4, 1), QTime(0, 0));
        const QDateTime year(QDate(2027, 1, 1), QTime(0, 0));
        auto row = [](const char *name, int mode, int hour, int day, const QDateTime &boundary, int grid,
                      QList<int> late, int delivering) {
            QTest::newRow(name) << mode << hour << day << boundary << grid << late << delivering;
        };
        row("daily, on time", 4, 7, 0, seven, -100, {0, 0, 0, 0}, 2);
        row("daily, on the boundary", 4, 7, 0, seven, 0, {0, 0, 0, 0}, 1);
        row("daily, the tick after it late by the slack", 4, 7, 0, seven, -100, {0, 0, 250, 0}, 2);
        row("daily, the tick before it late into the hour", 4, 7, 0, seven, -100, {0, 250, 0, 0}, 1);
        row("daily, both late", 4, 7, 0, seven, -100, {0, 250, 250, 0}, 1);
        row("daily, 1 ms before, then late", 4, 7, 0, seven, -1, {0, 0, 250, 0}, 2);
        row("daily, just short of it, then late", 4, 7, 0, seven, -250, {0, 249, 250, 0}, 2);
        row("daily, held up for 5 s", 4, 7, 0, seven, -100, {0, 0, 5000, 0}, 2);
        row("daily at 8: not at 7", 4, 8, 0, seven, -100, {0, 0, 250, 0}, -1);
        row("day boundary: daily at 0", 4, 0, 0, midnight, -100, {0, 0, 250, 0}, 2);
        row("week boundary: Sundays at 0", 5, 0, 0, sunday, -100, {0, 0, 250, 0}, 2);
        row("week boundary: Mondays at 0, not on Sunday", 5, 0, 1, sunday, -100, {0, 0, 250, 0}, -1);
        row("month boundary: the 1st at 0", 6, 0, 0, april, -100, {0, 0, 250, 0}, 2);
        row("month boundary: the 2nd at 0, not on the 1st", 6, 0, 1, april, -100, {0, 0, 250, 0}, -1);
        row("year boundary: the 1st at 0", 6, 0, 0, year, -100, {0, 0, 250, 0}, 2);
    }
    void lateTicksAroundTheDueTime()
    {
        QFETCH(int, mode);
        QFETCH(int, hour);
        QFETCH(int, day);
        QFETCH(QDateTime, boundary);
        QFETCH(int, grid);
        QFETCH(QList<int>, late);
        QFETCH(int, delivering);
        log().LogAutoPrint = quint8(mode);
        log().LogAutoEmail = quint8(mode);
        log().LogAutoPrintDetails = {quint8(hour), quint8(day)};
        log().LogAutoEmailDetails = {quint8(hour), quint8(day)};
        // The cycle starts a minute before the first tick; it writes no entry meanwhile.
        const QDateTime firstDue = boundary.addMSecs(grid - 60000);
        g_now = firstDue.addSecs(-60);
        cycle()->SetLoggingParams(true, 1000);
        QString delivered;
        for (int k = 0; k < late.size(); ++k) {
            keepALog();
            g_now = firstDue.addMSecs(k * 60000 + late[k]);
            emit cycle()->tmrLogTMR()->timeout();
            waitForTicks();
            delivered += QString::number(prints.size()) + QString::number(mailer->sent.size());
        }
        QString expected;
        for (int k = 0; k < late.size(); ++k)
            expected += delivering >= 0 && k >= delivering ? QStringLiteral("11") : QStringLiteral("00");
        QCOMPARE(delivered, expected);
    }

    // The span since the previous check is judged only while the cycle runs: a due time that
    // passed while it was stopped is not delivered late, neither by a Log Now meanwhile nor by the
    // first tick after it starts again. A Log Now within the due minute delivers, and the late tick
    // after it does not deliver again.
    void spansOnlyWhileTheCycleRuns()
    {
        log().LogAutoEmail = DeliveryEveryDay;
        log().LogAutoEmailDetails = {7, 0};
        QDate day(2026, 3, 10);
        const auto at = [&](int h, int m, int s, int ms = 0) {
            keepALog();
            g_now = QDateTime(day, QTime(h, m, s, ms));
        };
        const auto tick = [&] {
            emit cycle()->tmrLogTMR()->timeout();
            waitForTicks();
        };
        const auto logNow = [&] {
            cycle()->cmdLogNow_Click();
            waitForTicks();
        };
        at(6, 57, 59, 900);
        cycle()->SetLoggingParams(true, 1000);
        at(6, 58, 59, 900);
        tick();
        at(6, 59, 30);
        cycle()->SetLoggingParams(false, 0); // disconnected before 07:00
        at(7, 1, 5);
        logNow();
        QCOMPARE(mailer->sent.size(), 0);

        // The next day the cycle starts again at 07:00:20; its first tick comes late.
        day = day.addDays(1);
        at(7, 0, 20);
        cycle()->SetLoggingParams(true, 1000);
        at(7, 1, 20, 250);
        tick();
        QCOMPARE(mailer->sent.size(), 0);

        day = day.addDays(1);
        at(6, 59, 59, 900);
        tick();
        at(7, 0, 30);
        logNow();
        QCOMPARE(mailer->sent.size(), 1);
        at(7, 1, 0, 150);
        tick();
        QCOMPARE(mailer->sent.size(), 1);
    }

    // A due time is delivered once, whatever the clock does: a daily delivery made at 07:00:00.1,
    // the clock then set back to 06:58:30, and ticks at 06:59:00.1 and, more than a minute late, at
    // 07:01:05 give one delivery and one archive; the next day's 07:00 is delivered as usual.
    void oneDeliveryPerDueTimeWhenTheClockGoesBack_data()
    {
        QTest::addColumn<bool>("email");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("date");
        QTest::newRow("daily e-mail") << true << int(DeliveryEveryDay) << 0 << QDate(2026, 3, 10);
        QTest::newRow("daily print") << false << int(DeliveryEveryDay) << 0 << QDate(2026, 3, 10);
        QTest::newRow("weekly e-mail, Tuesdays") << true << int(DeliveryEveryWeek) << 2 << QDate(2026, 3, 10);
        QTest::newRow("monthly print, the 10th")
            << false << int(DeliveryEveryMonth) << 9 << QDate(2026, 3, 10);
    }
    void oneDeliveryPerDueTimeWhenTheClockGoesBack()
    {
        QFETCH(bool, email);
        QFETCH(int, mode);
        QFETCH(int, day);
        QFETCH(QDate, date);
        (email ? log().LogAutoEmail : log().LogAutoPrint) = quint8(mode);
        (email ? log().LogAutoEmailDetails : log().LogAutoPrintDetails) = {7, quint8(day)};
        const auto delivered = [&] { return int(email ? mailer->sent.size() : prints.size()); };
        const auto tickAt = [&](const QDate &d, int h, int m, int s, int ms) {
            keepALog();
            g_now = QDateTime(d, QTime(h, m, s, ms));
            emit cycle()->tmrLogTMR()->timeout();
            waitForTicks();
        };
        g_now = QDateTime(date, QTime(6, 59, 0, 100));
        cycle()->SetLoggingParams(true, 1000);
        tickAt(date, 7, 0, 0, 100);
        QCOMPARE(delivered(), 1);
        QCOMPARE(archives().size(), 1);

        g_now = QDateTime(date, QTime(6, 58, 30)); // the clock is set back
        tickAt(date, 6, 59, 0, 100);
        tickAt(date, 7, 1, 5, 0);
        QCOMPARE(delivered(), 1);
        QCOMPARE(archives().size(), 1);
        QCOMPARE(prints.size() + mailer->sent.size(), 1); // the other kind never delivered

        // The next due time is delivered once, on time.
        const QDate next = mode == DeliveryEveryDay    ? date.addDays(1)
                           : mode == DeliveryEveryWeek ? date.addDays(7)
                                                       : date.addMonths(1);
        tickAt(next, 6, 59, 0, 100);
        tickAt(next, 7, 0, 0, 100);
        tickAt(next, 7, 1, 0, 100);
        QCOMPARE(delivered(), 2);
        QCOMPARE(archives().size(), 2);
    }

    // A clock corrected by a year loses no due time and delivers none twice; an entry goes in at
    // every tick. A clock a year ahead has delivered its 07:00 and is set back to today 06:58:
    // today's 07:00 is delivered by the 07:00:30 tick. A clock a year behind is set forward to today
    // 06:58: the 06:59:30 tick delivers once for the due times it went over, and the 07:00:30 tick
    // delivers today's 07:00, a minute after it. A Log Now at 07:00:40 and the 07:01:30 tick do not
    // deliver again, and the next day's 07:00 is delivered on time. `delivered`: the deliveries since
    // the correction after each of those four.
    void correctedClockDeliversTheNextDueTimeOnce_data()
    {
        QTest::addColumn<bool>("email");
        QTest::addColumn<int>("years"); // the clock was this many years off
        QTest::addColumn<QString>("delivered");
        QTest::newRow("a year ahead, e-mail") << true << 1 << "0111";
        QTest::newRow("a year ahead, print") << false << 1 << "0111";
        QTest::newRow("a year behind, e-mail") << true << -1 << "1222";
        QTest::newRow("a year behind, print") << false << -1 << "1222";
    }
    void correctedClockDeliversTheNextDueTimeOnce()
    {
        QFETCH(bool, email);
        QFETCH(int, years);
        QFETCH(QString, delivered);
        (email ? log().LogAutoEmail : log().LogAutoPrint) = DeliveryEveryDay;
        (email ? log().LogAutoEmailDetails : log().LogAutoPrintDetails) = {7, 0};
        const auto deliveries = [&] { return int(email ? mailer->sent.size() : prints.size()); };
        const auto at = [&](const QDate &d, int h, int m, int s, int ms = 0) {
            g_now = QDateTime(d, QTime(h, m, s, ms));
        };
        const auto tick = [&] {
            emit cycle()->tmrLogTMR()->timeout();
            waitForTicks();
        };
        const QDate today(2026, 12, 16);
        const QDate wrong = today.addYears(years);
        at(wrong, 6, 57, 30);
        cycle()->SetLoggingParams(true, 1); // an entry at every tick
        at(wrong, 6, 58, 30);
        tick();
        if (years > 0) {
            at(wrong, 6, 59, 30);
            tick();
            at(wrong, 7, 0, 30);
            tick();
            QCOMPARE(deliveries(), 1);
        }
        const int before = deliveries();
        const qsizetype archivesBefore = archives().size();

        QString seen;
        const auto count = [&] { seen += QString::number(deliveries() - before); };
        at(today, 6, 59, 30); // the clock was corrected at 06:58
        tick();
        count();
        at(today, 7, 0, 30);
        tick();
        count();
        at(today, 7, 0, 40);
        cycle()->cmdLogNow_Click();
        waitForTicks();
        count();
        at(today, 7, 1, 30);
        tick();
        count();
        QCOMPARE(seen, delivered);
        QCOMPARE(archives().size(), archivesBefore + delivered.back().digitValue());

        const QDate tomorrow = today.addDays(1);
        for (int m = 0; m < 3; ++m) {
            g_now = QDateTime(tomorrow, QTime(6, 59, 30)).addSecs(60 * m);
            tick();
        }
        QCOMPARE(deliveries() - before, delivered.back().digitValue() + 1);
        QCOMPARE(prints.size() + mailer->sent.size(), deliveries()); // the other kind never delivered
        QVERIFY2(events.isEmpty(), qPrintable(events.join('\n')));
    }

    // A schedule by the hour whose last delivery was made while the clock ran a year ahead: once
    // the clock is set right, the next delivery comes an interval after the first tick that sees the
    // corrected time, not a year later.
    void intervalAfterAClockSetBack_data()
    {
        QTest::addColumn<bool>("email");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("minutes");
        QTest::newRow("every hour, e-mail") << true << int(DeliveryEveryHour) << 60;
        QTest::newRow("every hour, print") << false << int(DeliveryEveryHour) << 60;
        QTest::newRow("every 3 hours, e-mail") << true << int(DeliveryEvery3Hours) << 180;
        QTest::newRow("every 12 hours, print") << false << int(DeliveryEvery12Hours) << 720;
    }
    void intervalAfterAClockSetBack()
    {
        QFETCH(bool, email);
        QFETCH(int, mode);
        QFETCH(int, minutes);
        (email ? log().LogAutoEmail : log().LogAutoPrint) = quint8(mode);
        const auto delivered = [&] { return int(email ? mailer->sent.size() : prints.size()); };
        const auto tickAt = [&](const QDateTime &t) {
            keepALog();
            g_now = t;
            emit cycle()->tmrLogTMR()->timeout();
            waitForTicks();
        };
        const QDateTime wrong(QDate(2027, 12, 16), QTime(6, 58, 30));
        g_now = wrong.addSecs(-60);
        cycle()->SetLoggingParams(true, 1000);
        tickAt(wrong);
        QCOMPARE(delivered(), 1);

        const QDateTime corrected(QDate(2026, 12, 16), QTime(6, 59, 30));
        tickAt(corrected);
        tickAt(corrected.addSecs(60 * (minutes - 1)));
        QCOMPARE(delivered(), 1);
        tickAt(corrected.addSecs(60 * minutes));
        QCOMPARE(delivered(), 2);
        tickAt(corrected.addSecs(60 * (minutes + 1)));
        QCOMPARE(delivered(), 2);
        QCOMPARE(archives().size(), 2);
    }

    // A log that cannot be closed or read when its delivery reads it (a folder took its place after
    // the tick found it, or its HTML closing line finds no room) is neither printed, nor e-mailed,
    // nor archived: the event list and the error log say why, once, and the delivery follows at the
    // first tick that reads the log (on the hour schedule too, whose time is kept), once. The same
    // for a log that is only archived at its size limit.
    void unreadableLogIsNotDelivered_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("folder"); // else no room for one more byte
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("told");
        const QString folder = QStringLiteral(
            "read for its delivery (it is not an ordinary file); it is delivered when it can be "
            "read.");
        QTest::newRow("text log, a folder by its read")
            << 0 << "s.rtf" << true << int(DeliveryEveryDay) << folder;
        QTest::newRow("text log, a folder by its read, every hour")
            << 0 << "s.rtf" << true << int(DeliveryEveryHour) << folder;
        QTest::newRow("text log at its size limit, a folder by its read")
            << 0 << "s.rtf" << true << int(DeliveryDisabled)
            << "read for its archive (it is not an ordinary file); it is archived when it can be read.";
        QTest::newRow("HTML log, a folder by its closing line")
            << 2 << "s.html" << true << int(DeliveryEveryDay)
            << "closed for its delivery (it is not an ordinary file); it is delivered when it can be closed.";
        QTest::newRow("HTML log, no room for its closing line")
            << 2 << "s.html" << false << int(DeliveryEveryDay)
            << "closed for its delivery (" + QString::fromLocal8Bit(std::strerror(EFBIG)) +
                   "); it is delivered when it can be closed.";
    }
    void unreadableLogIsNotDelivered()
    {
        QFETCH(int, format);
        QFETCH(QString, fileName);
        QFETCH(bool, folder);
        QFETCH(int, mode);
        QFETCH(QString, told);
        useFormat(format, fileName);
        log().LogAutoPrint = quint8(mode);
        log().LogAutoEmail = quint8(mode);
        log().LogAutoPrintDetails = {7, 0};
        log().LogAutoEmailDetails = {7, 0};
        const bool delivered = mode != DeliveryDisabled; // else archived at its size limit only
        if (!delivered)
            log().LogSizeLimit = 1;
        const QString file = log().LogFile;
        auto removeFolder = qScopeGuard([file] { QDir().rmdir(file); }); // when the test stops early
        // Larger than the error log, so that a limit at its size stops only the log's closing line.
        QByteArray text = "<html><body><table>\r\n";
        for (int i = 0; i < 1000; ++i)
            text += "<tr><td>10.0.0.5:80</td><td>03/10/26 06:59:04</td><td>Inlet: 1.00</td></tr>\r\n";
        const auto writeLog = [&] {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        };
        const auto tickAt = [&](int h, int m, int s) {
            g_now = QDateTime(QDate(2026, 3, 10), QTime(h, m, s, 100));
            emit cycle()->tmrLogTMR()->timeout();
        };
        QFile::remove(ErrorLogFile());
        g_now = QDateTime(QDate(2026, 3, 10), QTime(6, 59, 0, 100));
        cycle()->SetLoggingParams(true, 1000); // no entries: the ticks only deliver
        writeLog();
        {
            std::optional<FileSizeLimit> noRoom;
            if (!folder)
                noRoom.emplace(text.size());
            tickAt(7, 0, 0);
            if (folder) // behind the tick's look at the log, before its read
                Background::start(LogQueue(file), [file] {
                    if (QFile::remove(file))
                        QDir().mkdir(file);
                });
            waitForTicks();
            tickAt(7, 0, 30); // fails again, or finds no log file
            waitForTicks();
        }
        QVERIFY(prints.isEmpty());
        QVERIFY(mailer->sent.isEmpty());
        QVERIFY(archives().isEmpty());
        const QString msg = "The software log \"" + file + "\" could not be " + told;
        QCOMPARE(events, QStringList{key() + " | " + msg});
        QVERIFY(errorLogText().contains(key() + ": " + msg));
        QVERIFY(folder ? QFileInfo(file).isDir() : readAll(file) == text);

        if (folder)
            QVERIFY(QDir().rmdir(file));
        writeLog();
        tickAt(7, 1, 0);
        waitForTicks();
        QCOMPARE(prints.size(), int(delivered));
        QCOMPARE(mailer->sent.size(), int(delivered));
        QCOMPARE(archives().size(), 1);
        const QByteArray archived = readAll(path(archives()[0]));
        QCOMPARE(archived, format == 2 ? text + "</table></body></html>\r\n" : text);
        if (delivered) {
            QCOMPARE(prints[0].text, QString::fromLatin1(archived));
            const QByteArray mailed = format == 2 ? archived.mid(archived.indexOf("<body>") + 6) : archived;
            QVERIFY(mailer->sent[0].body.endsWith(QString::fromLatin1(mailed)));
            writeLog(); // a log to deliver again, were it delivered twice
        }
        tickAt(7, 2, 0);
        waitForTicks();
        QCOMPARE(prints.size() + mailer->sent.size(), 2 * int(delivered));
        QCOMPARE(archives().size(), 1);
        QCOMPARE(events.size(), 1);
    }

    // The tick's look at the log fails at a daily due time (a folder in the log's place, or a file
    // in place of its folder): the due time is kept, the event list and the error log say why,
    // once, and the first tick that can read the log, a minute later, delivers it, once.
    void failedLookKeepsTheDueTime_data()
    {
        QTest::addColumn<bool>("folderInPlace"); // else a file in place of the log's folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder in the log's place") << true << "it is not an ordinary file";
        QTest::newRow("a file in place of its folder")
            << false << QString::fromLocal8Bit(std::strerror(ENOTDIR));
    }
    void failedLookKeepsTheDueTime()
    {
        QFETCH(bool, folderInPlace);
        QFETCH(QString, reason);
        const QString folder = path(QStringLiteral("look"));
        log().LogFile = folder + QStringLiteral("/s.rtf");
        log().LogAutoEmail = DeliveryEveryDay;
        log().LogAutoEmailDetails = {7, 0};
        const QString file = log().LogFile;
        auto tidy = qScopeGuard([folder] {
            QDir(folder).removeRecursively();
            QFile::remove(folder);
        });
        if (folderInPlace) {
            QVERIFY(QDir().mkpath(file));
        } else {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QFile::remove(ErrorLogFile());
        const auto tickAt = [&](int h, int m) {
            g_now = QDateTime(QDate(2026, 3, 10), QTime(h, m, 0, 100));
            emit cycle()->tmrLogTMR()->timeout();
            waitForTicks();
        };
        g_now = QDateTime(QDate(2026, 3, 10), QTime(6, 59, 0, 100));
        cycle()->SetLoggingParams(true, 1000); // no entries: the ticks only deliver
        tickAt(7, 0);
        const QString msg = "The software log \"" + file + "\" could not be read for its delivery (" +
                            reason + "); it is delivered when it can be read.";
        QCOMPARE(events, QStringList{key() + " | " + msg});
        QVERIFY(errorLogText().contains(key() + ": " + msg));
        QVERIFY(mailer->sent.isEmpty());

        // Readable again at 07:01: the 07:00 log is mailed and archived, once.
        if (folderInPlace)
            QVERIFY(QDir().rmdir(file));
        else
            QVERIFY(QFile::remove(folder) && QDir().mkpath(folder));
        keepALog();
        tickAt(7, 1);
        QCOMPARE(mailer->sent.size(), 1);
        QVERIFY(mailer->sent[0].body.contains(QStringLiteral("Every day at 07:00")));
        keepALog();
        tickAt(7, 2);
        QCOMPARE(mailer->sent.size(), 1);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("* Archived Software Log *")}, QDir::Files).size(),
                 1);
        QCOMPARE(events.size(), 1);
    }

    // Forty daily e-mails, then the clock set back 33 days and run on to the last of them again:
    // the 32 latest due times are remembered, so only the two older ones go again, once each.
    void clockSetBackBeyondTheRememberedDueTimes()
    {
        log().LogAutoEmail = DeliveryEveryDay;
        log().LogAutoEmailDetails = {7, 0};
        const QDate first(2026, 1, 1);
        const auto dayAt = [&](int day) {
            for (const QTime &t : {QTime(6, 59, 30), QTime(7, 0, 30)}) {
                keepALog();
                g_now = QDateTime(first.addDays(day), t);
                emit cycle()->tmrLogTMR()->timeout();
                waitForTicks();
            }
        };
        g_now = QDateTime(first, QTime(6, 58, 30));
        cycle()->SetLoggingParams(true, 1000);
        for (int day = 0; day < 40; ++day)
            dayAt(day);
        QCOMPARE(mailer->sent.size(), 40);

        for (int day = 39 - 33; day < 40; ++day)
            dayAt(day);
        QCOMPARE(mailer->sent.size(), 42);
        QVERIFY(mailer->sent[40].body.contains(QStringLiteral("Every day at 07:00")));
        // The day after the last one is delivered as usual.
        dayAt(40);
        QCOMPARE(mailer->sent.size(), 43);
    }

    // A workspace load while a large HTML log is read for its delivery or its archive (its closing
    // line written): the archive follows the read all the same, before the entries of the site
    // loaded again with the same log, so no log holds a row after its closing line or two closing
    // lines. A due e-mail is sent as the tick found it, once.
    void loadDuringTheReadOfALargeLog_data()
    {
        QTest::addColumn<bool>("email"); // else only its size limit is reached
        QTest::newRow("size limit") << false;
        QTest::newRow("e-mail due") << true;
    }
    void loadDuringTheReadOfALargeLog()
    {
        QFETCH(bool, email);
        useFormat(2, QStringLiteral("large.html"));
        const QString file = log().LogFile;
        if (email)
            log().LogAutoEmail = DeliveryEveryHour;
        else
            log().LogSizeLimit = 1024;
        SoftwareLogCycle::of(site())->LogInterval = 1000; // the tick only delivers
        QVERIFY(QarnTest::writeLargeHtmlLog(file, 100));
        const qint64 length = QFileInfo(file).size();
        cycle()->timerTick();
        // The tick looks at the log, then it goes to its archive and the read begins: from then on
        // nothing else runs on the UI thread until the workspace is loaded again.
        QElapsedTimer waited;
        waited.start();
        while (QFileInfo::exists(file) && waited.elapsed() < QarnTest::scaled(20000)) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        QVERIFY(!QFileInfo::exists(file));
        ProgramSiteTable().discardSites();
        ProgramSiteTable().resetSites();
        site()->setHostPortIDx(key());
        useFormat(2, QStringLiteral("large.html"));
        log().LogSizeLimit = 10240;
        cycle()->cmdLogNow_Click();
        waitForTicks();
        QTRY_VERIFY_WITH_TIMEOUT(!archives().isEmpty(), QarnTest::scaled(20000));
        QTest::qWait(100);

        const QByteArray closing = "</table></body></html>\r\n";
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
            const QByteArray text = readAll(path(name));
            QVERIFY2(text.count(closing) <= 1, qPrintable(name));
            QVERIFY2(!text.contains(closing) || text.endsWith(closing), qPrintable(name));
        }
        QCOMPARE(archives().size(), 1);
        QVERIFY(FileExists(file));
        const QByteArray archived = readAll(path(archives()[0]));
        QCOMPARE(archived.size(), length + closing.size());
        const QList<QByteArray> lines = readAll(file).split('\n');
        QCOMPARE(lines.size(), 3); // the new log: its header, the entry and the empty rest
        QVERIFY(lines[0].startsWith("<html><head>"));
        QVERIFY(lines[1].startsWith("<tr><td>"));
        QCOMPARE(mailer->sent.size(), int(email));
        if (email)
            QVERIFY(mailer->sent[0].body.endsWith(QString::fromLatin1(closing)));
        QVERIFY(events.isEmpty());
    }

    void sizeLimitSchedule_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("due");
        QTest::newRow("2048 bytes, 2 KB") << 2048 << 2 << true;
        QTest::newRow("2047 bytes, 2 KB") << 2047 << 2 << false;
        QTest::newRow("empty log, 0 KB") << 0 << 0 << true;
        QTest::newRow("no log file") << -1 << 0 << false;
    }
    void sizeLimitSchedule()
    {
        QFETCH(int, bytes);
        QFETCH(int, limit);
        QFETCH(bool, due);
        log().LogSizeLimit = qint16(limit);
        if (bytes >= 0) {
            QFile f(log().LogFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(bytes, 'x'));
        }
        QCOMPARE(cycle()->CheckDeliveryConditions(1, 7, {0, 0}), due);
    }

    void intervalText_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << 7 << 0 << "Unknown interval";
        QTest::newRow("1") << 1 << 7 << 0 << "Every hour";
        QTest::newRow("2") << 2 << 7 << 0 << "Every 3 hours";
        QTest::newRow("3") << 3 << 7 << 0 << "Every 12 hours";
        QTest::newRow("4") << 4 << 7 << 0 << "Every day at 07:00";
        QTest::newRow("5") << 5 << 23 << 0 << "Every week on Sunday at 23:00";
        QTest::newRow("5 Saturday") << 5 << 0 << 6 << "Every week on Saturday at 00:00";
        QTest::newRow("6") << 6 << 7 << 0 << "Every month on 1 at 07:00";
        QTest::newRow("6 day 28") << 6 << 12 << 27 << "Every month on 28 at 12:00";
        QTest::newRow("7") << 7 << 0 << 0 << "On reaching size limit of 512 KBs";
        QTest::newRow("9") << 9 << 0 << 0 << "Unknown interval";
    }
    void intervalText()
    {
        QFETCH(int, mode);
        QFETCH(int, hour);
        QFETCH(int, day);
        QFETCH(QString, text);
        QCOMPARE(DeliveryIntervalText(quint8(mode), {quint8(hour), quint8(day)}, 512), text);
    }

    // One tick with both schedules due: one print, one e-mail, one archive, in that order; the
    // archive and both deliveries end with the closing line of the HTML log. The archive owes both
    // until they are handed over, and takes its own name then.
    void printAndMailDueTogether()
    {
        useFormat(2, QStringLiteral("s.html"));
        log().LogAutoPrint = 1;
        log().LogAutoEmail = 1;
        Options().EmailSettings().ReqAuth = true;
        SoftwareLogCycle::of(site())->LogInterval = 1;
        // The log is archived first, and its archive printed; the e-mail waits for the job's end.
        bool tickingAtPrint = false;
        bool logAtPrint = true;
        QStringList archivesAtPrint;
        onPrint = [&] {
            tickingAtPrint = cycle()->isTicking();
            logAtPrint = FileExists(log().LogFile);
            archivesAtPrint = archives();
        };
        cycle()->timerTick();
        waitForTicks();
        QVERIFY(tickingAtPrint);
        QVERIFY(!logAtPrint);
        // While it is printed, the archive's name says that it owes its print and its e-mail.
        QCOMPARE(archivesAtPrint,
                 QStringList{"s Archived Software Log 03102026 0905.html.pending-print-email"});

        QCOMPARE(g_order, (QStringList{"print", "mail"}));
        QCOMPARE(prints.size(), 1);
        QVERIFY(prints[0].html);
        QVERIFY(prints[0].text.endsWith(QStringLiteral("</table></body></html>\r\n")));
        QVERIFY(!FileExists(log().LogFile));
        QCOMPARE(archives(), QStringList{"s Archived Software Log 03102026 0905.html"});
        const QByteArray archived = readAll(path(archives()[0]));
        QCOMPARE(QString::fromLatin1(archived), prints[0].text);

        QCOMPARE(mailer->sent.size(), 1);
        const Mail &m = mailer->sent[0];
        QCOMPARE(m.id, QStringLiteral("LogSend"));
        QCOMPARE(m.server, QStringLiteral("127.0.0.1"));
        QCOMPARE(m.port, qint16(2525));
        QCOMPARE(m.senderName, QStringLiteral("Site monitor"));
        QCOMPARE(m.senderEmail, QStringLiteral("monitor@example.invalid"));
        QCOMPARE(m.recipient, QStringLiteral("ops@example.invalid"));
        QCOMPARE(m.subject, QStringLiteral("Log of %sitename")); // sent as stored
        QCOMPARE(m.auth, QStringLiteral("dW4=:cHc="));
        QVERIFY(!m.useOutlook);
        QCOMPARE(m.contentType, QStringLiteral("html"));
        // A message that is not sent is named by its site, its log and the archive that holds it.
        QCOMPARE(m.origin.site, key());
        QCOMPARE(m.origin.about,
                 "the software log \"" + log().LogFile + "\", archived as \"" + path(archives()[0]) + "\"");
        const qsizetype bodyTag = prints[0].text.indexOf(QStringLiteral("<body>")) + 6;
        const QString head = prints[0].text.left(bodyTag);
        QCOMPARE(
            m.body,
            head +
                "Your Vorrindesk software settings are setup to deliver this software log via email at the "
                "following interval:<br/>Every hour<br/><br/>If you would like to change the interval or "
                "disable auto-emailing, go to Vorrindesk's configuration window, select 'Logs' tab in the "
                "'Site' tab option, click 'Local Logs', and click 'Delivery Options'.<br/><br/>This log file "
                "is now archived.<br/><br/>" +
                QString(100, QLatin1Char('=')) + "<br/>" + prints[0].text.mid(bodyTag));
        QCOMPARE(SoftwareLogCycle::of(site())->LastPrinted, g_now);
        QCOMPARE(SoftwareLogCycle::of(site())->LastEmailed, g_now);

        // Log Now half a minute later: an entry, no second delivery, no archive.
        g_now = g_now.addSecs(30);
        SoftwareLogCycle::of(site())->cmdLogNow_Click();
        waitForTicks();
        QCOMPARE(prints.size(), 1);
        QCOMPARE(mailer->sent.size(), 1);
        QVERIFY(FileExists(log().LogFile));
        QCOMPARE(archives().size(), 1);
    }

    // A Log Now and a timer tick that arrive while a print job runs are carried out after the job's
    // tick, never inside it; the log printed is its archive.
    void requestsDuringAPrintFollowIt()
    {
        log().LogAutoPrint = 1;
        SoftwareLogCycle::of(site())->LogInterval = 1;
        QSignalSpy done(cycle(), &SoftwareLogCycle::tickDone);
        QByteArray printed;
        QByteArray afterRequests;
        int doneDuringJob = -1;
        onPrint = [&] {
            if (doneDuringJob >= 0)
                return; // the first job only
            printed = readAll(path(archives().value(0)));
            SoftwareLogCycle::of(site())->cmdLogNow_Click();
            cycle()->timerTick();
            afterRequests = readAll(path(archives().value(0)));
            QVERIFY(!FileExists(log().LogFile));
            doneDuringJob = int(done.count());
        };
        cycle()->timerTick();
        waitForTicks();
        QCOMPARE(afterRequests, printed); // nothing written while the job runs
        QCOMPARE(doneDuringJob, 0);
        QCOMPARE(done.count(), 3);
        QCOMPARE(archives().size(), 1);
        QVERIFY(!printed.isEmpty());
        QCOMPARE(readAll(path(archives()[0])), printed);
        QCOMPARE(textEntries(log().LogFile), 2); // the Log Now entry and the tick's, in the new log
        QCOMPARE(prints.size(), 1);
    }

    // The log file is renamed in the settings while its print job runs: the tick archives the log it
    // printed, and the file now named stays as it is, neither printed nor archived.
    void logFileChangedDuringPrint()
    {
        log().LogAutoPrint = 1;
        SoftwareLogCycle::of(site())->LogInterval = 1;
        const QString printedFile = log().LogFile;
        const QString other = path(QStringLiteral("other.rtf"));
        QByteArray printed;
        onPrint = [&] {
            printed = readAll(path(archives().value(0)));
            QFile f(other);
            if (f.open(QIODevice::WriteOnly))
                f.write("another log\r\n");
            log().LogFile = other;
        };
        cycle()->timerTick();
        waitForTicks();
        QCOMPARE(prints.size(), 1);
        QVERIFY(!FileExists(printedFile));
        QCOMPARE(archives().size(), 1);
        QVERIFY(!printed.isEmpty());
        QCOMPARE(readAll(path(archives()[0])), printed);
        QCOMPARE(readAll(other), QByteArray("another log\r\n"));
    }

    void textLogEmail_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("interval");
        QTest::newRow("daily") << 4 << 0 << QDateTime(QDate(2026, 3, 10), QTime(7, 0, 40))
                               << "Every day at 07:00";
        QTest::newRow("monthly on the 1st")
            << 6 << 0 << QDateTime(QDate(2026, 4, 1), QTime(7, 0, 5)) << "Every month on 1 at 07:00";
        QTest::newRow("weekly on Sunday")
            << 5 << 0 << QDateTime(QDate(2026, 3, 8), QTime(7, 0, 59)) << "Every week on Sunday at 07:00";
    }
    void textLogEmail()
    {
        QFETCH(int, mode);
        QFETCH(int, day);
        QFETCH(QDateTime, now);
        QFETCH(QString, interval);
        g_now = now;
        log().LogAutoEmail = quint8(mode);
        log().LogAutoEmailDetails = {7, quint8(day)};
        Options().EmailSettings().UseOutlook = true;
        SoftwareLogCycle::of(site())->LogInterval = 1;
        tick();
        QCOMPARE(mailer->sent.size(), 1);
        const Mail &m = mailer->sent[0];
        QCOMPARE(m.contentType, QStringLiteral("plain"));
        QCOMPARE(m.auth, QString()); // no authentication asked for
        QVERIFY(m.useOutlook);
        const QString log = QString::fromLatin1(readAll(path(archives().value(0))));
        QVERIFY(log.startsWith(QStringLiteral("\r\n10.0.0.5:80 ")));
        QCOMPARE(m.body,
                 "Your Vorrindesk software settings are setup to deliver this software log via email at "
                 "the following interval:\r\n" +
                     interval +
                     "\r\n\r\nIf you would like to change the interval or disable auto-emailing, go to "
                     "Vorrindesk's configuration window, select 'Logs' tab in the 'Site' tab option, click "
                     "'Local Logs', and click 'Delivery Options'.\r\n\r\nThis log file is now archived."
                     "\r\n\r\n" +
                     QString(100, QLatin1Char('=')) + "\r\n" + log);
        QVERIFY(prints.isEmpty());
    }

    // At the size limit the log is archived without being delivered; with a limit of 0 every
    // entry is archived in its own tick.
    void sizeLimitArchivesWithoutDelivery()
    {
        log().LogSizeLimit = 0;
        SoftwareLogCycle::of(site())->LogInterval = 180;
        for (int i = 0; i < 3; ++i) {
            SoftwareLogCycle::of(site())->cmdLogNow_Click();
            waitForTicks();
            g_now = g_now.addSecs(30);
        }
        QVERIFY(prints.isEmpty());
        QVERIFY(mailer->sent.isEmpty());
        QVERIFY(!FileExists(log().LogFile));
        QCOMPARE(archives(), (QStringList{"s Archived Software Log 03102026 0905 (1).rtf",
                                          "s Archived Software Log 03102026 0905.rtf",
                                          "s Archived Software Log 03102026 0906.rtf"}));
        for (const QString &a : archives())
            QCOMPARE(textEntries(path(a)), 1);
    }

    void sizeLimitModeMails()
    {
        log().LogSizeLimit = 1;
        log().LogAutoEmail = 7;
        SoftwareLogCycle::of(site())->LogInterval = 1;
        QFile f(log().LogFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x') + "\r\n");
        f.close();
        tick(); // the entry takes the log past 1 KB
        QCOMPARE(mailer->sent.size(), 1);
        QVERIFY(mailer->sent[0].body.contains(
            QStringLiteral("interval:\r\nOn reaching size limit of 1 KBs\r\n")));
        QCOMPARE(archives().size(), 1);
    }

    // A failed print is reported; it counts as the schedule's print (it is not tried again at every
    // tick) and the log is kept in its archive.
    void failedPrintIsReported()
    {
        log().LogAutoPrint = 1;
        printResult = {false, QStringLiteral("no default printer is set up")};
        SoftwareLogCycle::of(site())->LogInterval = 1;
        tick();
        QCOMPARE(prints.size(), 1);
        const QString msg = QStringLiteral("The software log could not be printed (no default printer is set "
                                           "up); it is archived unprinted.");
        QVERIFY2(events.contains(key() + " | " + msg), qPrintable(events.join('\n')));
        QVERIFY(errorLogText().contains(key() + ": " + msg));
        QCOMPARE(SoftwareLogCycle::of(site())->LastPrinted, g_now);
        QCOMPARE(archives().size(), 1);
    }

    // A delivery that fails (a print, an e-mail the mail client refuses) archives once per schedule,
    // not at every tick: over 70 one-minute ticks with an entry each, an hourly schedule delivers at
    // the first tick and an hour later, and each failure is told once.
    void failingDeliveryArchivesOncePerSchedule_data()
    {
        QTest::addColumn<bool>("email");
        QTest::newRow("print fails") << false;
        QTest::newRow("e-mail refused") << true;
    }
    void failingDeliveryArchivesOncePerSchedule()
    {
        QFETCH(bool, email);
        if (email) {
            log().LogAutoEmail = 1;
            mailer->accept = false;
            Options().EmailSettings().SMTPServer.clear();
        } else {
            log().LogAutoPrint = 1;
            printResult = {false, QStringLiteral("no default printer is set up")};
        }
        SoftwareLogCycle::of(site())->LogInterval = 1;
        QList<int> deliveredAt;
        for (int t = 1; t <= 70; ++t) {
            const int attempts = int(prints.size() + mailer->sent.size());
            tick();
            if (prints.size() + mailer->sent.size() > attempts)
                deliveredAt << t;
            g_now = g_now.addSecs(60);
        }
        QCOMPARE(deliveredAt, (QList<int>{1, 61}));
        QCOMPARE(archives().size(), 2);
        const QString failure = email ? QStringLiteral("could not be handed to the mail client")
                                      : QStringLiteral("could not be printed");
        QCOMPARE(events.filter(failure).size(), 2);
        QCOMPARE(textEntries(log().LogFile), 9); // the entries since the last archive
    }

    void mailNotHandedOverIsReported_data()
    {
        QTest::addColumn<bool>("client");
        QTest::newRow("no mail client") << false;
        QTest::newRow("client refuses") << true;
    }
    void mailNotHandedOverIsReported()
    {
        QFETCH(bool, client);
        if (client) {
            mailer->accept = false;
            Options().EmailSettings().SMTPServer.clear();
        } else {
            SetEmailClient(nullptr);
        }
        log().LogAutoEmail = 1;
        SoftwareLogCycle::of(site())->LogInterval = 1;
        tick();
        const QString msg =
            QStringLiteral("LogSend | The software log of 10.0.0.5:80 could not be handed to the "
                           "mail client; it is archived without being e-mailed.");
        QVERIFY2(events.contains(msg), qPrintable(events.join('\n')));
        QVERIFY(events.contains(client
                                    ? QStringLiteral("LogSend | SMTP server is blank")
                                    : QStringLiteral("LogSend | No mail client is available; the message was "
                                                     "not sent.")));
        QCOMPARE(SoftwareLogCycle::of(site())->LastEmailed,
                 g_now); // the e-mail is not repeated at the next tick
        QCOMPARE(archives().size(), 1);
    }

    // A log found ending with its closing line (an older file, another program's) is opened again
    // by its next delivery, when that comes before any entry: its archive and its e-mail hold one
    // closing line, at the end, and the taking back is said once.
    void logLeftClosedIsDeliveredClosedOnce_data()
    {
        QTest::addColumn<bool>("email");
        QTest::newRow("size limit") << false;
        QTest::newRow("e-mail due") << true;
    }
    void logLeftClosedIsDeliveredClosedOnce()
    {
        QFETCH(bool, email);
        const QByteArray text = writeHtmlLog(true);
        QVERIFY(!text.isEmpty());
        if (email)
            log().LogAutoEmail = DeliveryEveryHour;
        else
            log().LogSizeLimit = 1;
        SoftwareLogCycle::of(site())->LogInterval = 1000; // the tick only delivers
        QFile::remove(ErrorLogFile());
        tick();
        QCOMPARE(archives().size(), 1);
        QCOMPARE(readAll(path(archives()[0])), text);
        QVERIFY(!FileExists(log().LogFile));
        QCOMPARE(mailer->sent.size(), int(email));
        if (email)
            QVERIFY(mailer->sent[0].body.endsWith(QString::fromLatin1(text.mid(text.indexOf("<body>") + 6))));
        const QString msg = "The software log \"" + log().LogFile +
                            "\" ended with its closing line; the closing line was taken back, and the log "
                            "goes on.";
        QCOMPARE(events, QStringList{key() + " | " + msg});
        QVERIFY(errorLogText().contains(key() + ": " + msg));
    }

    // An archive refused at three ticks in a row (every archive name of the minute is taken), with
    // an entry among them: the live log never gets a closing line and takes the entry; the failure
    // is said once. Delivered at its size limit, the e-mail holds the log closed in its text only,
    // and names the log as not archived. The next minute's archive holds every row, closed once.
    void refusedArchiveLeavesTheLogOpen_data()
    {
        QTest::addColumn<bool>("email");
        QTest::addColumn<QString>("said");
        QTest::newRow("size limit")
            << false << "\" could not be archived at its size limit (every archive name of its minute is "
                        "taken); it goes on, and is archived when it can be.";
        QTest::newRow("e-mailed at its size limit")
            << true
            << "\" was handed to the mail client but could not be archived (every archive name of its "
               "minute is taken); it goes on, and its next delivery holds these rows again.";
    }
    void refusedArchiveLeavesTheLogOpen()
    {
        QFETCH(bool, email);
        QFETCH(QString, said);
        const QByteArray text = writeHtmlLog(false);
        QVERIFY(!text.isEmpty());
        log().LogSizeLimit = 1;
        if (email)
            log().LogAutoEmail = DeliveryAtSizeLimit;
        SoftwareLogCycle::of(site())->LogInterval = 1000;
        const QString file = log().LogFile;
        QarnTest::takeEveryArchiveName(ArchiveName(file, g_now));
        QFile::remove(ErrorLogFile());
        const QStringList taken = archives();
        for (int t = 0; t < 3; ++t) {
            g_now = QDateTime(QDate(2026, 3, 10), QTime(9, 5, 4 + 20 * t));
            if (t == 1)
                cycle()->cmdLogNow_Click();
            else
                cycle()->timerTick();
            waitForTicks();
            const QByteArray now = readAll(file);
            QVERIFY2(!now.contains("</table>"), qPrintable(QStringLiteral("tick %1").arg(t)));
            QVERIFY(now.startsWith(text));
            QCOMPARE(archives(), taken);
        }
        QCOMPARE(readAll(file).count("<tr><td>"), 41); // the rows and the entry
        const QString msg = "The software log \"" + file + said;
        QCOMPARE(events.filter(QStringLiteral("could not be archived")), QStringList{key() + " | " + msg});
        QVERIFY(errorLogText().contains(key() + ": " + msg));
        if (email) {
            QCOMPARE(mailer->sent.size(), 1);
            QVERIFY(mailer->sent[0].body.endsWith(QString::fromLatin1(text.mid(text.indexOf("<body>") + 6)) +
                                                  QString::fromLatin1(Closing)));
            QCOMPARE(mailer->sent[0].origin.about,
                     "the software log \"" + file + "\" (its archive could not be made)");
        }

        g_now = QDateTime(QDate(2026, 3, 10), QTime(9, 6, 30));
        tick();
        const QString made = ArchiveName(file, g_now);
        QVERIFY(FileExists(made));
        QVERIFY(!FileExists(file));
        const QByteArray archived = readAll(made);
        QVERIFY(archived.startsWith(text));
        QCOMPARE(archived.count("<tr><td>"), 41);
        QVERIFY(QarnTest::closedAtMostOnce(archived));
        QVERIFY(archived.endsWith(Closing));
        QCOMPARE(mailer->sent.size(), email ? 2 : 0);
        if (email) {
            QVERIFY(mailer->sent[1].body.endsWith(QString::fromLatin1(archived.mid(archived.indexOf("<body>") + 6))));
            // Each e-mail's notice says what became of the log.
            const QString refused = QStringLiteral(
                "This log file could not be archived; its next delivery holds these rows again.");
            QVERIFY(mailer->sent[0].body.contains(refused));
            QVERIFY(!mailer->sent[0].body.contains(QStringLiteral("This log file is now archived.")));
            QVERIFY(mailer->sent[1].body.contains(QStringLiteral("This log file is now archived.")));
        }
        QCOMPARE(events.filter(QStringLiteral("could not be archived")).size(), 1);
    }

    // "On reaching size limit" in a folder that lets files be made but not renamed (append-only):
    // the log is delivered once at its limit, closed in the text only, and the refusal is said once
    // with the system's reason; the ticks that follow try the archive again without delivering the
    // growing log again, and nothing besides the live log appears in the folder (nothing is copied).
    // At the first tick that allows it, the archive is made and delivered with every row.
    void sizeLimitDeliveredOnceWhileTheArchiveIsRefused_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("email");
        QTest::newRow("e-mail") << false << true;
        QTest::newRow("print") << true << false;
        QTest::newRow("print and e-mail") << true << true;
    }
    void sizeLimitDeliveredOnceWhileTheArchiveIsRefused()
    {
        QFETCH(bool, print);
        QFETCH(bool, email);
        const QString folder = path(QStringLiteral("protected"));
        QVERIFY(QDir().mkpath(folder));
        useFormat(2, QStringLiteral("protected/s.html"));
        const QByteArray text = QarnTest::writeHtmlLog(log().LogFile, 40);
        log().LogSizeLimit = 1;
        if (print)
            log().LogAutoPrint = DeliveryAtSizeLimit;
        if (email)
            log().LogAutoEmail = DeliveryAtSizeLimit;
        cycle()->LogInterval = 1000;
        QFile::remove(ErrorLogFile());
        RefusedRenames refusing(folder);
        for (int t = 0; t < 6; ++t) {
            g_now = QDateTime(QDate(2026, 3, 10), QTime(9, 5 + t, 4));
            if (t == 2)
                cycle()->cmdLogNow_Click(); // the log grows meanwhile
            else
                cycle()->timerTick();
            waitForTicks();
        }
        QCOMPARE(mailer->sent.size(), int(email));
        QCOMPARE(prints.size(), int(print));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"s.html"});
        QVERIFY(readAll(log().LogFile).startsWith(text));
        const QString reason = QString::fromLocal8Bit(std::strerror(EPERM));
        const QStringList said = events.filter(QStringLiteral("could not be archived"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains(QStringLiteral("could not be archived (") + reason + QStringLiteral(")")),
                 qPrintable(said[0]));
        QVERIFY(errorLogText().contains(reason));

        refusing.release();
        g_now = QDateTime(QDate(2026, 3, 10), QTime(9, 11, 4));
        tick();
        QCOMPARE(mailer->sent.size(), email ? 2 : 0);
        QCOMPARE(prints.size(), print ? 2 : 0);
        const QStringList archived = QDir(folder).entryList({QStringLiteral("s Archived Software Log *")});
        QCOMPARE(archived, QStringList{"s Archived Software Log 03102026 0911.html"});
        const QByteArray archive = readAll(folder + QLatin1Char('/') + archived[0]);
        QCOMPARE(archive.count("<tr><td>"), 41); // the rows and the entry
        QVERIFY(QarnTest::closedAtMostOnce(archive) && archive.endsWith(Closing));
        if (email) {
            QVERIFY(mailer->sent[1].body.endsWith(
                QString::fromLatin1(archive.mid(archive.indexOf("<body>") + 6))));
            QVERIFY(mailer->sent[1].body.contains(QStringLiteral("This log file is now archived.")));
        }
        if (print)
            QCOMPARE(prints[1].text, QString::fromLatin1(archive));
        QCOMPARE(events.filter(QStringLiteral("could not be archived")).size(), 1);
    }

    // "On reaching size limit" for e-mail, with the limit crossed again within the minute of the
    // last e-mail (Log Now, alarms that each write an entry): the archive waits for the tick that
    // may e-mail it, so every archived row is in an e-mail.
    void limitCrossedTwiceWithinAMinute()
    {
        const QByteArray text = writeHtmlLog(false);
        log().LogSizeLimit = 1;
        log().LogAutoEmail = DeliveryAtSizeLimit;
        cycle()->LogInterval = 1000;
        tick(); // 09:05:04: e-mailed and archived
        QCOMPARE(mailer->sent.size(), 1);
        for (const QTime &at : {QTime(9, 5, 20), QTime(9, 5, 40), QTime(9, 6, 2)}) {
            g_now = QDateTime(QDate(2026, 3, 10), at);
            cycle()->TakeLogEntries(5); // over the limit again
            waitForTicks();
        }
        QCOMPARE(mailer->sent.size(), 1);
        QCOMPARE(archives().size(), 1);
        g_now = QDateTime(QDate(2026, 3, 10), QTime(9, 6, 10));
        tick();
        QCOMPARE(mailer->sent.size(), 2);
        const QStringList made = archives();
        QCOMPARE(made.size(), 2);
        for (const QString &name : made) {
            const QByteArray archive = readAll(path(name));
            const QString rows = QString::fromLatin1(archive.mid(archive.indexOf("<body>") + 6));
            const bool mailed = std::any_of(mailer->sent.cbegin(), mailer->sent.cend(),
                                            [&rows](const Mail &m) { return m.body.endsWith(rows); });
            QVERIFY2(mailed, qPrintable(name));
        }
        QCOMPARE(readAll(path(made[1])).count("<tr><td>"), 16); // the header's row and 15 entries
    }

    // A closing line that cannot be written (the disk is full) while another program has made a
    // file under the log's name: the archive is not taken back over that file; it stays pending,
    // the event list says so, and the next tick closes it and delivers it, once.
    void archiveThatCannotBeTakenBackIsDeliveredLater()
    {
        const QByteArray text = writeHtmlLog(false);
        log().LogAutoEmail = DeliveryEveryHour;
        cycle()->LogInterval = 1000;
        const QString file = log().LogFile;
        LogFileWork::setStepHookForTests([file](const char *step) {
            QFile made(file);
            if (qstrcmp(step, "renamed") == 0 && made.open(QIODevice::NewOnly))
                made.write("made meanwhile\r\n");
        });
        {
            const auto unhook = qScopeGuard([] { LogFileWork::setStepHookForTests({}); });
            const FileSizeLimit noRoom(text.size() + 10); // the closing line does not fit
            tick();
        }
        QCOMPARE(mailer->sent.size(), 0);
        const QString pending =
            path(QStringLiteral("s Archived Software Log 03102026 0905.html.pending-email"));
        QCOMPARE(readAll(pending), text);
        QCOMPARE(readAll(file), QByteArray("made meanwhile\r\n"));
        const QString said =
            key() + " | The software log \"" + file + "\" could not be closed for its delivery (" +
            QString::fromLocal8Bit(std::strerror(EFBIG)) +
            "; it could not be taken back from its archive \"" + pending + "\" (" +
            QString::fromLocal8Bit(std::strerror(EEXIST)) + ")); it is delivered when it can be closed.";
        QCOMPARE(events.filter(QStringLiteral("could not be closed")), QStringList{said});

        // The next tick delivers the archive beside the log's own hourly e-mail, which is still due
        // (the log made meanwhile goes in it).
        g_now = g_now.addSecs(60);
        tick();
        QTRY_COMPARE_WITH_TIMEOUT(mailer->sent.size(), 2, QarnTest::scaled(5000));
        const QString archive = path(QStringLiteral("s Archived Software Log 03102026 0905.html"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(pending), QarnTest::scaled(5000));
        QCOMPARE(readAll(archive), text + Closing);
        const auto mailed = [this](const QByteArray &rows) {
            return std::count_if(mailer->sent.cbegin(), mailer->sent.cend(), [&rows](const Mail &m) {
                return m.body.endsWith(QString::fromLatin1(rows));
            });
        };
        QCOMPARE(mailed(text.mid(text.indexOf("<body>") + 6) + Closing), 1);
        QCOMPARE(mailed("meanwhile\r\n" + QByteArray(Closing)), 1); // an HTML log without "<body>"
        QCOMPARE(events.filter(QStringLiteral("has now been delivered")),
                 QStringList{key() + " | The archive \"" + pending + "\" of the software log \"" + file +
                             "\" has now been delivered, and is archived as \"" + archive + "\"."});
    }

    // An archive that an earlier run left owing its delivery (killed after the rename, during the
    // read, or ended before the hand-over) is found by the log's first work: closed if it must be,
    // delivered once as it was to be, given its own name, and said in the event list and the error
    // log, naming it.
    void owedArchiveIsDeliveredAtTheLogsFirstWork_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("closed");
        QTest::newRow("e-mail owed, not closed") << ".pending-email" << false;
        QTest::newRow("print and e-mail owed, closed") << ".pending-print-email" << true;
        QTest::newRow("only its closing line") << ".pending" << false;
    }
    void owedArchiveIsDeliveredAtTheLogsFirstWork()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, closed);
        OwedArchives::forgetForTests(); // as a new run
        useFormat(2, QStringLiteral("s.html"));
        const QString archive = path(QStringLiteral("s Archived Software Log 03102026 0800.html"));
        const QByteArray text = QarnTest::writeHtmlLog(archive + suffix, 12, closed);
        cycle()->LogInterval = 1000;
        QFile::remove(ErrorLogFile());
        tick();
        const bool email = suffix.contains(QStringLiteral("email"));
        const bool print = suffix.contains(QStringLiteral("print"));
        QCOMPARE(archives(), QStringList{GetFileNamePart(archive, 0)});
        const QByteArray archived = readAll(archive);
        QCOMPARE(archived, closed ? text : text + Closing);
        QCOMPARE(mailer->sent.size(), int(email));
        QCOMPARE(prints.size(), int(print));
        if (email) {
            QVERIFY(mailer->sent[0].body.endsWith(
                QString::fromLatin1(archived.mid(archived.indexOf("<body>") + 6))));
            QCOMPARE(mailer->sent[0].origin.about,
                     "the software log \"" + log().LogFile + "\", archived as \"" + archive + "\"");
        }
        if (print)
            QCOMPARE(prints[0].text, QString::fromLatin1(archived));
        const QString msg = "The software log \"" + log().LogFile + "\" went to its archive \"" + archive +
                            suffix + "\" when the program last ran, but the program ended before " +
                            (email || print ? "it was delivered; it has now been delivered"
                                            : "the archive was finished; it has now been finished") +
                            ", and is archived as \"" + archive + "\".";
        QCOMPARE(events.filter(QStringLiteral("went to its archive")), QStringList{key() + " | " + msg});
        QVERIFY(errorLogText().contains(key() + ": " + msg));
        g_now = g_now.addSecs(3600);
        tick();
        QCOMPARE(mailer->sent.size(), int(email));
        QCOMPARE(prints.size(), int(print));
    }

    // An owed archive that cannot be closed (made immutable) holds nothing up: the live log's
    // hourly e-mails go at every hour, the failure is said once in the run with its reason, and
    // nothing says it was delivered. It is tried again an hour later, and once it can be closed it
    // is delivered, once, and said.
    void owedArchiveThatFailsHoldsNothingUp()
    {
        OwedArchives::forgetForTests(); // as a new run
        useFormat(2, QStringLiteral("s.html"));
        log().LogAutoEmail = DeliveryEveryHour;
        cycle()->LogInterval = 1000;
        const QString archive = path(QStringLiteral("s Archived Software Log 03102026 0800.html"));
        const QString pending = archive + QStringLiteral(".pending-email");
        const QByteArray owedText = QarnTest::writeHtmlLog(pending, 12);
        Immutable mark;
        QString why;
        if (!mark.mark(pending, &why))
            QSKIP(qPrintable(why));
        QFile::remove(ErrorLogFile());
        const QStringList hours{"09:05:04", "10:06:04", "11:07:04"};
        for (const QString &at : hours) {
            g_now = QDateTime(QDate(2026, 3, 10), QTime::fromString(at, QStringLiteral("hh:mm:ss")));
            QarnTest::writeHtmlLog(log().LogFile, 3);
            tick();
        }
        QCOMPARE(mailer->sent.size(), 3); // the live log's, one an hour
        for (const Mail &m : std::as_const(mailer->sent))
            QVERIFY(m.body.contains(QStringLiteral("row 2</td>")) &&
                    !m.body.contains(QStringLiteral("row 11<")));
        const QString reason = QString::fromLocal8Bit(std::strerror(EPERM));
        const QString said =
            key() + " | The software log \"" + log().LogFile + "\" went to its archive \"" + pending +
            "\" when the program last ran, but the program ended before it was delivered; it "
            "could not be delivered now: it could not be closed (" +
            reason + "); it is tried again in an hour, or at the next start.";
        QCOMPARE(events.filter(QStringLiteral("went to its archive")), QStringList{said});
        QCOMPARE(errorLogText().count(QStringLiteral("could not be delivered now")), 1);
        QVERIFY(!errorLogText().contains(QStringLiteral("has now been delivered")));
        QCOMPARE(readAll(pending), owedText);

        mark.release();
        g_now = QDateTime(QDate(2026, 3, 10), QTime(11, 30, 4)); // within the hour after the last try
        tick();
        QCOMPARE(mailer->sent.size(), 3);
        QVERIFY(QFile::exists(pending));
        g_now = QDateTime(QDate(2026, 3, 10), QTime(12, 8, 4));
        tick(); // the archive's retry, and the live log's hour, which has no log to deliver
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(pending), QarnTest::scaled(5000));
        QCOMPARE(mailer->sent.size(), 4);
        QVERIFY(mailer->sent[3].body.endsWith(
            QString::fromLatin1(owedText.mid(owedText.indexOf("<body>") + 6) + Closing)));
        QCOMPARE(readAll(archive), owedText + Closing);
        QCOMPARE(events.filter(QStringLiteral("has now been delivered")).size(), 1);
    }

    // A size-limit delivery made while the archive is refused is not made again by the other
    // kind's schedule: with print at the size limit and e-mail every hour (or the reverse), three
    // hours give three hourly deliveries and one at the size limit.
    void sizeLimitDeliveryNotRepeatedByTheOtherSchedule_data()
    {
        QTest::addColumn<bool>("printAtLimit");
        QTest::newRow("print at the size limit, e-mail hourly") << true;
        QTest::newRow("e-mail at the size limit, print hourly") << false;
    }
    void sizeLimitDeliveryNotRepeatedByTheOtherSchedule()
    {
        QFETCH(bool, printAtLimit);
        const QString folder = path(QStringLiteral("protected"));
        QVERIFY(QDir().mkpath(folder));
        useFormat(2, QStringLiteral("protected/s.html"));
        QarnTest::writeHtmlLog(log().LogFile, 40);
        log().LogSizeLimit = 1;
        log().LogAutoPrint = printAtLimit ? DeliveryAtSizeLimit : DeliveryEveryHour;
        log().LogAutoEmail = printAtLimit ? DeliveryEveryHour : DeliveryAtSizeLimit;
        cycle()->LogInterval = 1000;
        RefusedRenames refusing(folder);
        for (int hour = 9; hour < 12; ++hour) {
            g_now = QDateTime(QDate(2026, 3, 10), QTime(hour, 5 + hour, 4));
            tick();
        }
        QCOMPARE(prints.size(), printAtLimit ? 1 : 3);
        QCOMPARE(mailer->sent.size(), printAtLimit ? 3 : 1);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"s.html"});
    }

    // Owed archives go by the archive names' grammar, date included: a log never takes the owed
    // archives of a log named like its archive, nor of one that begins with its name and the
    // marker; such an archive, which no site's log claims, is said once in the error log and left.
    void owedArchivesStayTheirOwnLogs_data()
    {
        QTest::addColumn<QString>("logName");
        QTest::addColumn<QString>("owed");
        QTest::addColumn<QString>("owner");
        QTest::newRow("a log named with the marker")
            << "pump.html"
            << "pump Archived Software Log 1 Archived Software Log 03102026 0800.html"
            << "pump Archived Software Log 1.html";
        QTest::newRow("a log named like an archive")
            << "pump.html"
            << "pump Archived Software Log 03092026 0700 Archived Software Log 03102026 0800.html"
            << "pump Archived Software Log 03092026 0700.html";
        QTest::newRow("the log named like an archive, pump's archive")
            << "pump Archived Software Log 03092026 0700.html"
            << "pump Archived Software Log 03102026 0800.html"
            << "pump.html";
        QTest::newRow("another extension") << "pump.htm"
                                           << "pump Archived Software Log 03102026 0800.html"
                                           << "pump.html";
    }
    void owedArchivesStayTheirOwnLogs()
    {
        QFETCH(QString, logName);
        QFETCH(QString, owed);
        QFETCH(QString, owner);
        OwedArchives::forgetForTests();
        useFormat(2, logName);
        cycle()->LogInterval = 1000;
        const QString pending = path(owed) + QStringLiteral(".pending-email");
        const QByteArray text = QarnTest::writeHtmlLog(pending, 12);
        QFile::remove(ErrorLogFile());
        tick();
        g_now = g_now.addSecs(3600);
        tick();
        QCOMPARE(mailer->sent.size(), 0);
        QCOMPARE(readAll(pending), text);
        QVERIFY(events.filter(QStringLiteral("went to its archive")).isEmpty());
        const QString said =
            "The archive \"" + pending + "\" of the software log \"" + path(owner) +
            "\" still owes its delivery, but no site keeps that log now; it is left as it is.";
        QCOMPARE(errorLogText().count(said), 1);
    }

    // A log folder that cannot be listed at the log's first look (a share mounted later) is looked
    // at again at a later tick: the archives it holds owing are delivered then.
    void folderThatAppearsAfterTheFirstLook()
    {
        OwedArchives::forgetForTests();
        useFormat(2, QStringLiteral("late/s.html"));
        cycle()->LogInterval = 1000;
        tick();
        QVERIFY(!QDir(path(QStringLiteral("late"))).exists());
        QVERIFY(QDir().mkpath(path(QStringLiteral("late"))));
        const QString pending =
            path(QStringLiteral("late/s Archived Software Log 03102026 0800.html.pending-email"));
        QarnTest::writeHtmlLog(pending, 12);
        g_now = g_now.addSecs(60);
        tick();
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(pending), QarnTest::scaled(5000));
        QCOMPARE(mailer->sent.size(), 1);
        QVERIFY(QFile::exists(path(QStringLiteral("late/s Archived Software Log 03102026 0800.html"))));
    }

    // The site let go while its log's folder is looked at drops nothing: the next site that keeps
    // the log delivers the owed archive, once.
    void siteGoneDuringTheLook()
    {
        OwedArchives::forgetForTests();
        useFormat(2, QStringLiteral("s.html"));
        cycle()->LogInterval = 1000;
        const QString pending =
            path(QStringLiteral("s Archived Software Log 03102026 0800.html.pending-email"));
        QarnTest::writeHtmlLog(pending, 12);
        std::promise<void> go;
        std::atomic<bool> looking{false};
        LogFileWork::setStepHookForTests([&looking, gate = go.get_future().share()](const char *step) {
            if (qstrcmp(step, "look") == 0) {
                looking = true;
                gate.wait();
            }
        });
        auto unhook = qScopeGuard([&go] {
            go.set_value();
            LogFileWork::setStepHookForTests({});
        });
        QPointer<SoftwareLogCycle> siteCycle = cycle();
        siteCycle->timerTick();
        QTRY_VERIFY_WITH_TIMEOUT(looking.load(), QarnTest::scaled(5000));
        ProgramSiteTable().resetSites(); // the site goes (a workspace load)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(siteCycle.isNull());
        unhook.dismiss();
        go.set_value();
        LogFileWork::setStepHookForTests({});
        QTest::qWait(200);
        QCOMPARE(mailer->sent.size(), 0);

        site()->setHostPortIDx(key()); // the site comes back with the same log
        log().LogEmailAddr = QStringLiteral("ops@example.invalid");
        useFormat(2, QStringLiteral("s.html"));
        cycle()->LogInterval = 1000;
        tick();
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(pending), QarnTest::scaled(5000));
        QCOMPARE(mailer->sent.size(), 1);
    }

    // Owed archives claimed before the site's log is renamed are delivered and said as their own
    // log's, not the new log's.
    void renamedLogsOwedArchivesStayItsOwn()
    {
        OwedArchives::forgetForTests();
        useFormat(2, QStringLiteral("pump.html"));
        const QString pump = log().LogFile;
        cycle()->LogInterval = 1000;
        QStringList pendings;
        for (const char *minute : {"0800", "0801"}) {
            pendings << path(QStringLiteral("pump Archived Software Log 03102026 %1.html.pending-email")
                                 .arg(QLatin1String(minute)));
            QarnTest::writeHtmlLog(pendings.last(), 5);
        }
        tick();
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(pendings[0]), QarnTest::scaled(5000));
        useFormat(2, QStringLiteral("tank.html")); // the operator names the log anew
        g_now = g_now.addSecs(60);
        tick();
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(pendings[1]), QarnTest::scaled(5000));
        QCOMPARE(mailer->sent.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString archive = OwedArchives::parse(pendings[i])->archive;
            QCOMPARE(mailer->sent[i].origin.about,
                     "the software log \"" + pump + "\", archived as \"" + archive + "\"");
        }
        const QStringList said = events.filter(QStringLiteral("went to its archive"));
        QCOMPARE(said.size(), 2);
        for (const QString &line : said)
            QVERIFY2(line.contains("The software log \"" + pump + "\"") &&
                         !line.contains(QStringLiteral("tank")),
                     qPrintable(line));
    }

    // An HTML archive owed from before a change of the log's format is closed as what it is: it
    // gets its closing line and goes as HTML, whatever the log's templates are today.
    void owedArchiveClosedByWhatItIs()
    {
        OwedArchives::forgetForTests();
        useFormat(2, QStringLiteral("s.html"));
        log().LogFormat = {QString(), QStringLiteral("%sitename %timestamp")}; // text templates now
        cycle()->LogInterval = 1000;
        const QString archive = path(QStringLiteral("s Archived Software Log 03102026 0800.html"));
        const QByteArray text = QarnTest::writeHtmlLog(archive + QStringLiteral(".pending-email"), 12);
        tick();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(archive), QarnTest::scaled(5000));
        QCOMPARE(readAll(archive), text + Closing);
        QCOMPARE(mailer->sent.size(), 1);
        QCOMPARE(mailer->sent[0].contentType, QStringLiteral("html"));
        QVERIFY(mailer->sent[0].body.endsWith(QLatin1String(Closing)));
    }

    // A kill between the second name given for the desktop mail client and the pending name's
    // removal leaves both names: the next start's delivery gives the archive no further name,
    // whichever name of its series the second one was, and whether the desktop mail client or the
    // SMTP server takes the e-mail now.
    void secondNameLeftByAKillIsKept_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("ownNameTaken"); // another file had the own name: the link is "(1)"
        QTest::newRow("desktop, own name") << true << false;
        QTest::newRow("desktop, counted name") << true << true;
        QTest::newRow("smtp, counted name") << false << true;
    }
    void secondNameLeftByAKillIsKept()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, ownNameTaken);
        OwedArchives::forgetForTests();
        useFormat(2, QStringLiteral("s.html"));
        cycle()->LogInterval = 1000;
        Options().EmailSettings().UseOutlook = desktop;
        const QString archive = path(QStringLiteral("s Archived Software Log 03102026 0800.html"));
        const QString pending = archive + QStringLiteral(".pending-email");
        QarnTest::writeHtmlLog(pending, 12, true);
        QString second = archive;
        if (ownNameTaken) {
            QarnTest::writeHtmlLog(archive, 2, true);
            second = path(QStringLiteral("s Archived Software Log 03102026 0800 (1).html"));
        }
        QVERIFY(PlainFile::link(pending, second).isEmpty());
        tick();
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(pending), QarnTest::scaled(5000));
        QCOMPARE(mailer->sent.size(), 1);
        QStringList expected{GetFileNamePart(second, 0)};
        if (ownNameTaken)
            expected.append(GetFileNamePart(archive, 0));
        expected.sort();
        QCOMPARE(archives(), expected);
    }

    // Two sites that keep one log, due in the same tick: the log's rows are archived and e-mailed
    // once, and neither site hears of a failure.
    void twoSitesOnOneLogInOneTick()
    {
        useFormat(2, QStringLiteral("shared.html"));
        log().LogAutoEmail = DeliveryEveryHour;
        cycle()->LogInterval = 1000;
        const QByteArray text = QarnTest::writeHtmlLog(log().LogFile, 23);
        SiteState *b = ProgramSiteTable().appendSite();
        b->setHostPortIDx(QStringLiteral("10.0.0.6:80"));
        b->Record()->Logging = log();
        SoftwareLogCycle::of(b)->LogInterval = 1000;
        cycle()->timerTick();
        SoftwareLogCycle::of(b)->timerTick();
        waitForTicks();
        QTRY_VERIFY_WITH_TIMEOUT(!SoftwareLogCycle::of(b)->isTicking(), QarnTest::scaled(5000));
        QCOMPARE(mailer->sent.size(), 1);
        QCOMPARE(archives().size(), 1);
        QCOMPARE(readAll(path(archives()[0])).count("<tr><td>"), 23);
        QVERIFY2(events.filter(QStringLiteral("could not")).isEmpty(), qPrintable(events.join('\n')));
    }

    // An e-mail is owed until the mail client has ended it: the archive keeps its pending name
    // while the message waits (the tick goes on meanwhile), and takes its own name when the
    // message is sent, or given up (not sent again).
    void archiveOwesItsEmailUntilTheMailEnds_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::newRow("sent") << true;
        QTest::newRow("given up") << false;
    }
    void archiveOwesItsEmailUntilTheMailEnds()
    {
        QFETCH(bool, sent);
        useFormat(2, QStringLiteral("s.html"));
        log().LogAutoEmail = DeliveryEveryHour;
        cycle()->LogInterval = 1000;
        QarnTest::writeHtmlLog(log().LogFile, 10);
        mailer->holdEnds = true;
        tick();
        QCOMPARE(mailer->sent.size(), 1);
        const QString archive = path(QStringLiteral("s Archived Software Log 03102026 0905.html"));
        QCOMPARE(archives(), QStringList{GetFileNamePart(archive, 0) + ".pending-email"});
        cycle()->cmdLogNow_Click(); // the log goes on meanwhile
        waitForTicks();
        QVERIFY(FileExists(log().LogFile));
        QTest::qWait(100);
        QVERIFY(QFile::exists(archive + ".pending-email"));
        mailer->sent[0].origin.ended(sent ? MailEnd::Sent : MailEnd::NotSent,
                                     QStringLiteral("550 mailbox unavailable (the reply to RCPT TO)"));
        QTRY_COMPARE_WITH_TIMEOUT(archives(), QStringList{GetFileNamePart(archive, 0)},
                                  QarnTest::scaled(5000));
        QCOMPARE(mailer->sent.size(), 1);
    }

    // A cleared HTML log (empty) whose e-mail is due before any entry is delivered whole: its
    // archive and the e-mail are one document, the header first, as an entry would write it.
    void clearedHtmlLogIsMailedWhole()
    {
        useFormat(2, QStringLiteral("s.html"));
        QFile(log().LogFile).open(QIODevice::WriteOnly);
        log().LogAutoEmail = DeliveryEveryHour;
        SoftwareLogCycle::of(site())->LogInterval = 1000;
        tick();
        QCOMPARE(archives().size(), 1);
        const QByteArray archived = readAll(path(archives()[0]));
        const QList<QByteArray> lines = archived.split('\n');
        QCOMPARE(lines.size(), 3); // the header, the closing line, the empty rest
        QVERIFY(lines[0].startsWith("<html><head>"));
        QVERIFY(lines[0].contains("<body>"));
        QVERIFY(archived.endsWith(Closing));
        QCOMPARE(mailer->sent.size(), 1);
        const QString body = mailer->sent[0].body;
        const qsizetype bodyTag = archived.indexOf("<body>") + 6;
        QVERIFY(body.startsWith(QString::fromLatin1(archived.left(bodyTag)) + "Your Vorrindesk software"));
        QVERIFY(body.endsWith("<br/>" + QString::fromLatin1(archived.mid(bodyTag))));
    }

    // A print job that has not ended within its wait is said once in the event list, under the
    // site, naming the log; the site's log work waits for it and goes on once it ends.
    void printThatDoesNotAnswerIsSaid()
    {
        log().LogAutoPrint = DeliveryEveryHour;
        SoftwareLogCycle::of(site())->LogInterval = 1;
        Print::Done held;
        Print::setHandler({});
        Print::setPrinter([&held](const QString &, bool, const QString &, Print::Done finished) {
            held = std::move(finished);
        });
        SetPrintWaitForTests(50);
        const auto restore = qScopeGuard([] {
            Print::setPrinter({});
            SetPrintWaitForTests(0);
        });
        cycle()->timerTick();
        QTRY_VERIFY_WITH_TIMEOUT(bool(held), QarnTest::scaled(5000));
        const QString msg = key() + " | Waiting for the printer: the print job of the software log \"" +
                            log().LogFile +
                            "\" has not ended for more than a minute; the site's software-log work waits "
                            "until it does.";
        QTRY_COMPARE_WITH_TIMEOUT(events.count(msg), 1, QarnTest::scaled(5000));
        cycle()->cmdLogNow_Click(); // waits for the print
        QTest::qWait(200);
        QCOMPARE(events.count(msg), 1);
        QVERIFY(cycle()->isTicking());
        QVERIFY(!FileExists(log().LogFile));
        held({true, QString()});
        waitForTicks();
        QCOMPARE(textEntries(log().LogFile), 1); // the Log Now entry, in the new log
        QCOMPARE(events.count(msg), 1);
    }

    // A Log Now and a timer tick that arrive while a tick waits on a question box run after it,
    // never inside it.
    void ticksNeverNest()
    {
        useFormat(2, QStringLiteral("x.txt"));
        log().LogFile = path(QStringLiteral("x.txt")); // HTML entries under a text name
        QFile old(path(QStringLiteral("x.txt")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
        old.close();
        QFile html(path(QStringLiteral("x.html")));
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.write("kept\r\n");
        html.close();
        SoftwareLogCycle::of(site())->LogInterval = 5;
        int questions = 0;
        QByteArray duringQuestion;
        bool tickingDuringQuestion = false;
        onQuestion = [&] {
            ++questions;
            SoftwareLogCycle::of(site())->cmdLogNow_Click();
            cycle()->timerTick();
            duringQuestion = readAll(path(QStringLiteral("x.html")));
            tickingDuringQuestion = cycle()->isTicking();
        };
        QSignalSpy done(cycle(), &SoftwareLogCycle::tickDone);
        SoftwareLogCycle::of(site())->cmdLogNow_Click();
        waitForTicks();
        QCOMPARE(questions, 1);
        QVERIFY(tickingDuringQuestion);
        QCOMPARE(duringQuestion, QByteArray("kept\r\n")); // nothing was written inside the outer tick
        const QList<QByteArray> lines = readAll(path(QStringLiteral("x.html"))).split('\n');
        QCOMPARE(lines.size(), 4); // kept, the outer entry, the Log Now entry, and the empty rest
        QVERIFY(lines[1].startsWith("<tr><td>") && lines[2].startsWith("<tr><td>"));
        QCOMPARE(done.count(), 3);
        QCOMPARE(SoftwareLogCycle::of(site())->LogCounter,
                 qint16(1)); // the queued timer tick counted after the Log Now
        QVERIFY(!cycle()->isTicking());
    }

    // A site let go while its tick waits on a question box (deleted at once, or unloaded as a
    // workspace load does) ends the tick quietly, and the entry it took is written all the same,
    // into the empty ".html" file it was asked about, after the header that begins an empty log.
    void siteGoneDuringTick_data()
    {
        QTest::addColumn<bool>("unload");
        QTest::newRow("deleted") << false;
        QTest::newRow("unloaded") << true;
    }
    void siteGoneDuringTick()
    {
        QFETCH(bool, unload);
        useFormat(2, QStringLiteral("x.txt"));
        log().LogFile = path(QStringLiteral("x.txt")); // HTML entries under a text name
        QFile old(path(QStringLiteral("x.txt")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
        old.close();
        QFile html(path(QStringLiteral("x.html")));
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.close();
        QPointer<SiteState> gone = site();
        QPointer<SoftwareLogCycle> siteCycle = cycle();
        onQuestion = [&] {
            if (unload) {
                gone->Unload();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            } else {
                delete gone.data();
            }
        };
        SoftwareLogCycle::of(gone)->cmdLogNow_Click();
        QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), QarnTest::scaled(5000));
        QTRY_VERIFY_WITH_TIMEOUT(siteCycle.isNull(), QarnTest::scaled(5000)); // the cycle went with its site
        // The entry it took goes into the log the operator was asked about, once.
        QTRY_VERIFY_WITH_TIMEOUT(!readAll(path(QStringLiteral("x.html"))).isEmpty(), QarnTest::scaled(5000));
        QTest::qWait(100);
        const QList<QByteArray> lines = readAll(path(QStringLiteral("x.html"))).split('\n');
        QCOMPARE(lines.size(), 3); // the header, the entry and the empty rest
        QVERIFY(lines[0].startsWith("<html><head>"));
        QVERIFY(lines[1].startsWith("<tr><td>03/10/26 09:05:04</td>"));
        QCOMPARE(readAll(path(QStringLiteral("x.txt"))), QByteArray("old\r\n"));
    }

    // A site let go while its log is printed (a workspace load) ends its tick quietly, but the
    // delivery it began runs to its end as the tick ordered it: printed and e-mailed once, with the
    // site's settings of the tick, and archived once.
    void siteGoneWhileItsLogIsDelivered()
    {
        log().LogAutoPrint = 1;
        log().LogAutoEmail = 1;
        SoftwareLogCycle::of(site())->LogInterval = 1;
        QPointer<SoftwareLogCycle> siteCycle = cycle();
        const QString file = log().LogFile;
        onPrint = [&] { site()->Unload(); };
        siteCycle->timerTick();
        QTRY_COMPARE_WITH_TIMEOUT(prints.size(), 1, QarnTest::scaled(5000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(siteCycle.isNull());
        QTRY_COMPARE_WITH_TIMEOUT(archives().size(), 1, QarnTest::scaled(5000));
        QCOMPARE(mailer->sent.size(), 1);
        QCOMPARE(mailer->sent[0].recipient, QStringLiteral("ops@example.invalid"));
        QCOMPARE(g_order, (QStringList{"print", "mail"}));
        QVERIFY(!FileExists(file));
        QVERIFY(events.isEmpty());
    }

    // A log folder that stops answering holds back only the logs that live there: another site's
    // log in another folder takes its entry meanwhile, and this site's entries wait, each with the
    // time and data it was taken with, until the folder answers again.
    void stalledFolderHoldsOnlyItsOwnLogs()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("a"))) && QDir().mkpath(path(QStringLiteral("b"))));
        log().LogFile = path(QStringLiteral("a/s.rtf"));
        SiteState *b = ProgramSiteTable().appendSite();
        b->setHostPortIDx(QStringLiteral("10.0.0.6:80"));
        b->Record()->Logging.LogFile = path(QStringLiteral("b/b.rtf"));
        b->Record()->Logging.LogSizeLimit = 10240;
        SetDefaultLogFormat(b, 0);
        std::promise<void> answer;
        Background::start(LogQueue(log().LogFile), [gate = answer.get_future().share()] { gate.wait(); });
        auto answerAtEnd = qScopeGuard([&answer] { answer.set_value(); });

        for (int i = 0; i < 3; ++i) {
            cycle()->cmdLogNow_Click();
            LocationAt(0)->Channels[0].ScaledValue = float(i + 1); // the data after each entry
            g_now = g_now.addSecs(60);
        }
        SoftwareLogCycle::of(b)->cmdLogNow_Click();
        QTRY_VERIFY_WITH_TIMEOUT(!SoftwareLogCycle::of(b)->isTicking(), QarnTest::scaled(20000));
        QCOMPARE(textEntries(path(QStringLiteral("b/b.rtf"))), 1);
        QVERIFY(cycle()->isTicking());
        QVERIFY(!FileExists(log().LogFile));

        answerAtEnd.dismiss();
        answer.set_value();
        QTRY_VERIFY_WITH_TIMEOUT(!cycle()->isTicking(), QarnTest::scaled(20000));
        const QList<QByteArray> lines = readAll(log().LogFile).split('\n');
        QCOMPARE(lines.size(), 5); // the header, three entries, the empty rest
        QVERIFY(lines[1].startsWith("10.0.0.5:80 03/10/26 09:05:04 Inlet: 0.00 "));
        QVERIFY(lines[2].startsWith("10.0.0.5:80 03/10/26 09:06:04 Inlet: 1.00 "));
        QVERIFY(lines[3].startsWith("10.0.0.5:80 03/10/26 09:07:04 Inlet: 2.00 "));
        QVERIFY2(events.isEmpty(), qPrintable(events.join(QLatin1Char(10))));
    }

    // An entry once taken reaches its log whatever becomes of the site: three entries taken while
    // the folder does not answer (one on its way, two waiting for their tick), or the first entry of
    // a new log whose folder answers, and the site let go at once as a workspace load (and Remove
    // Location, which reloads) or the end does: the log holds its header and every entry. Until the
    // folder has taken them the entries still count against its bound.
    void takenEntriesOutliveTheSite_data()
    {
        QTest::addColumn<bool>("stalled");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("deleted"); // the site deleted at once, or let go as a load does
        QTest::newRow("stalled folder, workspace reloaded") << true << 3 << false;
        QTest::newRow("stalled folder, site deleted") << true << 3 << true;
        QTest::newRow("new log, site let go at once") << false << 1 << false;
    }
    void takenEntriesOutliveTheSite()
    {
        QFETCH(bool, stalled);
        QFETCH(int, entries);
        QFETCH(bool, deleted);
        useFormat(2, QStringLiteral("gone.html"));
        const QString file = log().LogFile;
        const QString folder = QFileInfo(file).absolutePath();
        std::promise<void> answer;
        if (stalled)
            Background::start(LogQueue(file), [gate = answer.get_future().share()] { gate.wait(); });
        auto answerAtEnd = qScopeGuard([&answer, stalled] {
            if (stalled)
                answer.set_value();
        });
        for (int i = 0; i < entries; ++i) {
            cycle()->cmdLogNow_Click();
            g_now = g_now.addSecs(60);
        }
        QPointer<SiteState> gone = site();
        QPointer<SoftwareLogCycle> goneCycle = cycle();
        if (deleted)
            delete gone.data();
        else
            ProgramSiteTable().discardSites();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull() && goneCycle.isNull());
        if (stalled) {
            QTest::qWait(100);
            QVERIFY(!FileExists(file));
            QVERIFY(LogBacklog::waiting(folder) > 0); // the entries still wait for the folder
            answerAtEnd.dismiss();
            answer.set_value();
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(readAll(file).count("\r\n")), 1 + entries, QarnTest::scaled(20000));
        const QList<QByteArray> lines = readAll(file).split('\n');
        QVERIFY(lines[0].startsWith("<html><head>"));
        for (int i = 0; i < entries; ++i)
            QVERIFY2(lines[i + 1].startsWith(QStringLiteral("<tr><td>03/10/26 09:%1:04</td>")
                                                 .arg(5 + i, 2, 10, QLatin1Char('0'))
                                                 .toLatin1()),
                     lines[i + 1].constData());
        QTRY_COMPARE_WITH_TIMEOUT(LogBacklog::waiting(folder), qint64(0), QarnTest::scaled(5000));
        QVERIFY(events.isEmpty());
        ProgramSiteTable().resetSites(); // cleanup() finds a table
        site()->setHostPortIDx(key());
    }

    // The entries that wait for a folder are bounded: beyond LogBacklog::FolderLimit they are
    // dropped, the event list says so once when the drops begin and once, with their count, when
    // the folder has taken what waited; every entry that was kept is written. A folder that, once
    // it answers, writes none of them (it is gone by then) has taken nothing: the count waits for
    // the first entry it writes.
    void entriesBeyondTheBoundAreDroppedAndTold_data()
    {
        QTest::addColumn<bool>("folderGone");
        QTest::newRow("folder writes them") << false;
        QTest::newRow("folder gone meanwhile") << true;
    }
    void entriesBeyondTheBoundAreDroppedAndTold()
    {
        QFETCH(bool, folderGone);
        constexpr int Requests = 300;
        const int lineLength = 60000;
        QVERIFY(QDir().mkpath(path(QStringLiteral("bound"))));
        log().LogFile = path(QStringLiteral("bound/s.rtf"));
        log().LogFormat = {QString(), QString(lineLength, QLatin1Char('e'))};
        log().LogSizeLimit = 32767; // every entry kept fits in one log
        SoftwareLogCycle::of(site())->LogInterval = 1;
        const QString folder = QFileInfo(log().LogFile).absolutePath();
        std::promise<void> answer;
        Background::start(LogQueue(log().LogFile), [gate = answer.get_future().share()] { gate.wait(); });
        auto answerAtEnd = qScopeGuard([&answer] { answer.set_value(); });
        for (int i = 0; i < Requests; ++i)
            cycle()->cmdLogNow_Click();
        const int kept = int(LogBacklog::FolderLimit / (lineLength + LogBacklog::EntryOverhead));
        QVERIFY(kept < Requests);
        QCOMPARE(events, QStringList{key() + " | The log folder \"" + folder +
                                     "\" does not take the software-log entries that wait for it; new "
                                     "entries for it are dropped until it does."});
        if (folderGone)
            QVERIFY(QDir(folder).removeRecursively());

        answerAtEnd.dismiss();
        answer.set_value();
        QTRY_VERIFY_WITH_TIMEOUT(!cycle()->isTicking(), QarnTest::scaled(60000));
        const QString taken = key() + " | The log folder \"" + folder +
                              "\" has taken the software-log entries that waited for it; " +
                              QString::number(Requests - kept) + " entries were dropped meanwhile.";
        if (folderGone) {
            QTRY_COMPARE_WITH_TIMEOUT(LogBacklog::waiting(folder), qint64(0), QarnTest::scaled(5000));
            QTest::qWait(100);
            QVERIFY(!events.contains(taken));
            QVERIFY(!FileExists(log().LogFile));
            QVERIFY(QDir().mkpath(folder));
        } else {
            QCOMPARE(textEntries(log().LogFile), kept);
            QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, QarnTest::scaled(5000));
            QCOMPARE(events[1], taken);
            QCOMPARE(LogBacklog::waiting(folder), qint64(0));
        }

        // The next entry is taken again; in a folder that had written none, the count is told now.
        const qsizetype before = events.size();
        cycle()->cmdLogNow_Click();
        waitForTicks();
        QCOMPARE(textEntries(log().LogFile), folderGone ? 1 : kept + 1);
        if (folderGone)
            QTRY_COMPARE_WITH_TIMEOUT(events.mid(before), QStringList{taken}, QarnTest::scaled(5000));
        else
            QCOMPARE(events.size(), 2);
        QCOMPARE(LogBacklog::waiting(folder), qint64(0));
    }

    // The cycle writes to its own site's log, not to that of the site before it in the table.
    void siteFoundByKey()
    {
        SiteState *b = ProgramSiteTable().appendSite();
        b->setHostPortIDx(QStringLiteral("10.0.0.6:80"));
        b->Record()->Logging.LogFile = path(QStringLiteral("b.rtf"));
        b->Record()->Logging.LogSizeLimit = 10240;
        SetDefaultLogFormat(b, 0);
        SoftwareLogCycle::of(b)->LogInterval = 10;
        SoftwareLogCycle::of(b)->cmdLogNow_Click();
        QTRY_VERIFY_WITH_TIMEOUT(!SoftwareLogCycle::of(b)->isTicking(), QarnTest::scaled(5000));
        QVERIFY(!FileExists(log().LogFile));
        QVERIFY(readAll(path(QStringLiteral("b.rtf"))).contains("\r\n10.0.0.6:80 03/10/26 09:05:04 "));
    }
};

QARN_CORE_TEST_MAIN(tst_SoftwareLogCycle)
#include "tst_SoftwareLogCycle.moc"
