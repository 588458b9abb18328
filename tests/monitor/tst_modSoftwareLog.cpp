// The software log file of a site: the three formats as golden bytes, the default templates and
// the extension rules, a new file with its header, the repair of an HTML log under another
// extension, the closing line, archive names, the ageing of archives (also between two reads of
// the folder), the cut of an entry that is too long, and a log path that is not an ordinary file.
#include "../core/CoreTestSupport.h"
#include "../platform/AppendOnly.h"
#include "../platform/FullDisk.h"
#include "ArchiveNames.h"
#include "LogClock.h"
#include "LogDelivery.h"
#include "OwedArchives.h"
#include "TestTime.h"
#include "modHelpers.h"
#include "modSoftwareLog.h"

#include <QLocale>
#include <QScopeGuard>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QDateTime g_now;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void setModified(const QString &path, const QDateTime &t)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(t, QFileDevice::FileModificationTime));
}

const QByteArray DotOn = "<span style=\"font-family: Marlett; font-size: 25px; color: #0F0;\">n</span>";
const QByteArray DotOff = "<span style=\"font-family: Marlett; font-size: 25px; color: #CCC;\">n</span>";
const QByteArray RelaysHtml = "<span style=\"font-family: Marlett; font-size: 25px;\"><span style=\"color: "
                              "#0F0;\">n</span><span style=\"color: #CCC;\">n</span><span style=\"color: "
                              "#0F0;\">n</span><span style=\"color: #CCC;\">n</span><span style=\"color: "
                              "#CCC;\">n</span><span style=\"color: #CCC;\">n</span></span>";
} // namespace

class tst_modSoftwareLog : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QStringList events;
    int prints = 0;
    QStringList questions;
    MsgBox::StandardButton answer = MsgBox::No;
    std::function<void()> onQuestion; // runs while a question box is open
    int formatRefreshes = 0;
    SiteState *formatRefreshSite = nullptr;

    static const QString key() { return QStringLiteral("10.0.0.5:80"); }
    static LogSettings &log() { return LocationAt(0)->Logging; }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Takes a batch of entries of the site now and waits until its log's worker has written it
    // (or given it up); whether it was written.
    bool writeEntry(SiteState *site = MeterAt(0), int entries = 1)
    {
        const LogEntryPtr entry = TakeLogEntry(site, entries);
        if (!entry)
            return false;
        std::optional<bool> written;
        WriteLogEntry(site, entry, this, [&written](const LogWriteDone &d) { written = d.written; });
        return QTest::qWaitFor([&written] { return written.has_value(); }, QarnTest::scaled(20000)) &&
               *written;
    }
    // Starts a piece of log work with a `done` of its own and waits for it.
    template <typename Start> bool awaitWork(Start start)
    {
        bool done = false;
        start([&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, QarnTest::scaled(20000));
    }
    // The site's log read for a delivery: archived first (as deliveredArchive()), the archive
    // closed when it is an HTML log with HTML templates.
    QString readForDelivery()
    {
        LogFileWork::DeliveryFile d;
        d.file = log().LogFile;
        d.archiveName = deliveredArchive();
        d.closeHtml = IsLogFileHtml(MeterAt(0)) && IsLogFormatHtml(MeterAt(0));
        d.owed.email = true;
        const LogFileWork::DeliveryRead read = LogFileWork::archiveAndRead(d, {});
        if (!read.read() || read.archived != d.archiveName)
            return QStringLiteral("<not read: %1 %2 %3 %4 %5>")
                .arg(read.closeError, read.readError, read.archiveError, read.archived, read.pending);
        // Handed over: the archive takes its own name.
        const LogFileWork::Settled settled = LogFileWork::settle(read.pending, read.archived, {});
        return settled.archived == d.archiveName ? read.text : QStringLiteral("<not named>");
    }
    QString deliveredArchive() const { return path(QStringLiteral("delivered.") + GetFileNamePart(log().LogFile, 2)); }
    // The site's log archived at its size limit, as its cycle archives it; how the delivery ended.
    LogFileWork::DeliveryRead archive()
    {
        LogDeliveryOrder order;
        order.siteKey = key();
        order.file = log().LogFile;
        order.closeHtml = IsLogFileHtml(MeterAt(0)) && IsLogFormatHtml(MeterAt(0));
        order.archiveTime = g_now;
        std::optional<LogFileWork::DeliveryRead> read;
        DeliverLog(order, this, {}, [&read](const LogDeliveryOutcome &done) { read = done.read; });
        [&read] { QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), QarnTest::scaled(20000)); }();
        return read.value_or(LogFileWork::DeliveryRead{});
    }
    // Waits until the deletions of old archives asked for so far in the site's log folder have run.
    void waitForCleanUps()
    {
        QVERIFY(awaitWork(
            [this](std::function<void()> done) { AfterArchiveCleanUps(log().LogFile, this, done); }));
    }
    void deleteOld()
    {
        QVERIFY(awaitWork([this](std::function<void()> done) { DoDeleteOld(MeterAt(0), this, done); }));
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        LogClock::setClock([] { return g_now; });
        // Every message printed, as "source | message": each becomes a row of the event list (a
        // new one, or the last one replaced); `prints` counts the messages, rows or not.
        const auto record = [this](int index) {
            const EventListRow &r = EventList::instance()->rows().at(index);
            events << r.src + " | " + r.msg;
        };
        connect(EventList::instance(), &EventList::rowAppended, this,
                [record] { record(int(EventList::instance()->rows().size() - 1)); });
        connect(EventList::instance(), &EventList::rowChanged, this, record);
        connect(EventList::instance(), &EventList::statusTextChanged, this, [this] { ++prints; });
        MsgBox::setHandler(
            [this](MsgBox::Icon, const QString &title, const QString &text, MsgBox::StandardButtons) {
                questions << title + " | " + text;
                if (onQuestion)
                    onQuestion();
                return answer;
            });
        SetLogFormatChangedHandler([this](SiteState *site) {
            ++formatRefreshes;
            formatRefreshSite = site;
        });
        Options().setAppTitle(MakeAppTitle());
        Options().setDataFolder(path(QStringLiteral("data")));
        QDir().mkpath(Options().DataFolder());
    }
    void init()
    {
        g_now = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4));
        EventList::instance()->clearRows();
        events.clear();
        prints = 0;
        questions.clear();
        answer = MsgBox::No;
        onQuestion = nullptr;
        formatRefreshes = 0;
        formatRefreshSite = nullptr;
        for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
        ProgramSiteTable().resetSites();
        MeterAt(0)->setHostPortIDx(key());
        LocationRecord &r = (*LocationAt(0));
        const QStringList names{"Inlet", "Outlet", "Temp", "Level"};
        const QStringList units{"V", "A",
                                QString::fromUtf8("\xC2\xB0"
                                                  "F"),
                                "dB"};
        const float values[] = {1.5f, 2.25f, 70.125f, -3.5f};
        for (int i = 0; i < 4; ++i) {
            r.Channels[i].Name = names[i];
            r.Channels[i].Units = units[i];
            r.Channels[i].ScaledValue = values[i];
            r.Channels[i].ValueFormat = QStringLiteral("0.00");
        }
        r.LowerAlarm[0].Active = true;
        r.ExtInput[0] = {QStringLiteral("Door"), true};
        r.ExtInput[1] = {QStringLiteral("Gate"), false};
        r.CustomLED[0] = {QStringLiteral("Service"), false};
        r.CustomLED[1] = {QStringLiteral("Ready"), true};
        r.Relay[0].IsOn = 1;
        r.Relay[2].IsOn = 1;
        log().LogDelInt = 0;
    }
    void cleanup()
    {
        SetArchiveTimeReader({});
        QCOMPARE(prints, events.size()); // no message went past the event list
    }
    void cleanupTestCase()
    {
        ProgramSiteTable().discardSites();
        LogClock::setClock({});
        MsgBox::setHandler({});
        SetLogFormatChangedHandler({});
    }

    void defaultTemplateLengths()
    {
        QCOMPARE(DefaultLogHeader(2).size(), 476);
        QCOMPARE(DefaultLogLine(2).size(), 310);
        QVERIFY(DefaultLogHeader(0).isEmpty());
        QVERIFY(DefaultLogHeader(1).isEmpty());
    }

    // Two entries a minute apart (and the closing line of an HTML log), byte for byte.
    void goldenFiles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("text") << 0 << "site.rtf"
                              << QByteArray(
                                     "\r\n"
                                     "10.0.0.5:80 03/07/26 09:05:04 Inlet: 1.50 V Outlet: 2.25 A Temp: "
                                     "70.13 \xB0"
                                     "F Level: -3.50 dB Service: 0 Ready: 1 Door: 1 Gate: 0 "
                                     "1,0,1,0,0,0\r\n"
                                     "10.0.0.5:80 03/07/26 09:06:04 Inlet: 1.50 V Outlet: 2.25 A Temp: "
                                     "70.13 \xB0"
                                     "F Level: -3.50 dB Service: 0 Ready: 1 Door: 1 Gate: 0 "
                                     "1,0,1,0,0,0\r\n");
        QTest::newRow("csv") << 1 << "site.csv"
                             << QByteArray(
                                    "\r\n"
                                    "10.0.0.5:80,03/07/26 09:05:04,Inlet,1.50 V,Outlet,2.25 A,Temp,70.13 "
                                    "\xB0"
                                    "F,Level,-3.50 dB,Service,0,Ready,1,Door,1,Gate,0,1,0,1,0,0,0\r\n"
                                    "10.0.0.5:80,03/07/26 09:06:04,Inlet,1.50 V,Outlet,2.25 A,Temp,70.13 "
                                    "\xB0"
                                    "F,Level,-3.50 dB,Service,0,Ready,1,Door,1,Gate,0,1,0,1,0,0,0\r\n");
        const QByteArray header =
            "<html><head><meta http-equiv=\"refresh\" content=\"60\" /><style "
            "type=\"text/css\">body{font-family: "
            "arial;}td {white-space: nowrap;}</style></head><body><span style=\"font-size: "
            "large;\">10.0.0.5:80"
            "</span><br /><table border=1><tr><td><b>Date/Time</b></td><td><b>Inlet</b></td><td><b>Outlet</b>"
            "</td><td><b>Temp</b></td><td><b>Level</b></td><td><b>Door</b></td><td><b>Gate</b></td><td><b>"
            "Service</b></td><td><b>Ready</b></td><td><b>Relays</b></td></tr>\r\n";
        auto row = [](const char *time) {
            return QByteArray("<tr><td>03/07/26 ") + time +
                   "</td><td><b><span style=\"background-color: #F88;\">1.50 V</span></b></td><td><b>2.25 A"
                   "</b></td><td><b>70.13 \xB0"
                   "F</b></td><td><b>-3.50 dB</b></td><td align=\"center\"><b>" +
                   DotOn + "</b></td><td align=\"center\"><b>" + DotOff +
                   "</b></td><td align=\"center\"><b>" + DotOff + "</b></td><td align=\"center\"><b>" +
                   DotOn + "</b></td><td><b>" + RelaysHtml + "</b></td></tr>\r\n";
        };
        QTest::newRow("html") << 2 << "site.html"
                              << header + row("09:05:04") + row("09:06:04") + "</table></body></html>\r\n";
    }
    void goldenFiles()
    {
        QFETCH(int, type);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, expected);
        log().LogFile = path(fileName);
        SetDefaultLogFormat(MeterAt(0), qint16(type));
        QCOMPARE(log().LogFile, path(fileName));
        QVERIFY(writeEntry());
        g_now = g_now.addSecs(60);
        QVERIFY(writeEntry());
        // The log as its delivery reads it, closed first when it is HTML.
        QCOMPARE(readForDelivery(), QString::fromLatin1(expected));
        QCOMPARE(readAll(deliveredArchive()), expected);
        QVERIFY(!QFile::exists(path(fileName)));
        QVERIFY(events.isEmpty());
    }

    // A log found ending with its closing line (an older file, another program's, one edited and
    // saved by another program) is opened again by its next entry, in whichever form the closing
    // line ends it: the entry does not follow the closing line and begins a line of its own, the
    // event list and the error log say so once, and the log's delivery closes its archive once. A
    // text or CSV log that happens to end with the same text is its own content and stays as it is.
    void logLeftClosedIsOpenedAgain_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("closing");
        QTest::addColumn<bool>("sameLine"); // the closing line follows the last row on its line
        QTest::addColumn<bool>("reopened");
        const QByteArray line = "</table></body></html>";
        QTest::newRow("HTML log, CR LF") << 2 << "closed.html" << line + "\r\n" << false << true;
        QTest::newRow("LF") << 2 << "closed.html" << line + "\n" << false << true;
        QTest::newRow("no line break") << 2 << "closed.html" << line << false << true;
        QTest::newRow("blank lines after it") << 2 << "closed.html" << line + "\r\n\r\n\n\r\n"
                                              << false << true;
        QTest::newRow("spaces and tabs after it")
            << 2 << "closed.html" << line + " \t\r\n  " << false << true;
        QTest::newRow("indented") << 2 << "closed.html"
                                  << "  \t" + line + "\r\n"
                                  << false << true;
        QTest::newRow("tags on lines of their own")
            << 2 << "closed.html" << QByteArray("</table>\r\n</body>\n  </html>\r\n") << false << true;
        QTest::newRow("upper case") << 2 << "closed.html" << QByteArray("</TABLE></Body></HTML>\r\n") << false
                                    << true;
        QTest::newRow("on the last row's line") << 2 << "closed.html" << line + "\r\n" << true << true;
        QTest::newRow("text log ending in the same text") << 0 << "closed.rtf" << line + "\r\n"
                                                          << false << false;
    }
    void logLeftClosedIsOpenedAgain()
    {
        QFETCH(int, type);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, closing);
        QFETCH(bool, sameLine);
        QFETCH(bool, reopened);
        log().LogFile = path(fileName);
        SetDefaultLogFormat(MeterAt(0), qint16(type));
        QVERIFY(writeEntry());
        QByteArray before = readAll(log().LogFile);
        if (sameLine)
            before.chop(2);
        writeFile(log().LogFile, before + closing);
        QFile::remove(ErrorLogFile());
        g_now = g_now.addSecs(60);
        QVERIFY(writeEntry());
        const QByteArray text = readAll(log().LogFile);
        QCOMPARE(text.toLower().count("</table>"), reopened ? 0 : 1);
        QCOMPARE(text.count("09:06:04"), 1);
        if (!reopened) {
            QVERIFY(text.startsWith(before + closing));
            QVERIFY(events.isEmpty());
            return;
        }
        // Every row stands on a line of its own, the new one last.
        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.size(), 4); // the header, two rows and the empty rest
        QVERIFY(lines[1].startsWith("<tr>") && lines[1].endsWith("</tr>\r"));
        QVERIFY(lines[2].startsWith("<tr>") && lines[2].contains("09:06:04"));
        const QString msg = "The software log \"" + log().LogFile +
                            "\" ended with its closing line; the closing line was taken back, and the log "
                            "goes on.";
        QCOMPARE(events, QStringList{key() + " | " + msg});
        QVERIFY(errorLogText().contains(key() + ": " + msg));
        const QString delivered = readForDelivery();
        const QString closed = QStringLiteral("</table></body></html>\r\n");
        QCOMPARE(delivered.toLower().count(QStringLiteral("</table>")), 1);
        QVERIFY(delivered.endsWith(QStringLiteral("</tr>\r\n") + closed));
    }

    void setDefaultLogFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("line");
        QTest::newRow("text on html") << 0 << "log.html"
                                      << "log.rtf" << DefaultLogLine(0);
        QTest::newRow("text on HTM") << 0 << "log.HTM"
                                     << "log.rtf" << DefaultLogLine(0);
        QTest::newRow("csv on txt") << 1 << "log.txt"
                                    << "log.txt" << DefaultLogLine(1);
        QTest::newRow("html on txt") << 2 << "log.txt"
                                     << "log.html" << DefaultLogLine(2);
        QTest::newRow("html on htm") << 2 << "log.htm"
                                     << "log.htm" << DefaultLogLine(2);
        QTest::newRow("html without extension") << 2 << "log"
                                                << "log.html" << DefaultLogLine(2);
        QTest::newRow("unknown type") << 5 << "log.txt"
                                      << "log.txt"
                                      << "my line";
    }
    void setDefaultLogFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, line);
        log().LogFile = path(before);
        log().LogFormat = {QStringLiteral("my header"), QStringLiteral("my line")};
        SetDefaultLogFormat(MeterAt(0), qint16(type));
        QCOMPARE(log().LogFile, path(after));
        QCOMPARE(log().LogFormat[1], line);
        QCOMPARE(log().LogFormat[0], type == 5 ? QStringLiteral("my header") : DefaultLogHeader(type));
        QVERIFY(!QFile::exists(path(before)) && !QFile::exists(path(after))); // nothing on disk
        QCOMPARE(formatRefreshes, 1); // the settings window is told for every type
        QCOMPARE(formatRefreshSite, MeterAt(0));
    }

    // An HTML log under another extension moves to the ".html" name; the old file stays. Entries
    // appended to an existing complete HTML file take its closing line back, and that is what is
    // said.
    void extensionRepair_data()
    {
        QTest::addColumn<bool>("htmlExists");
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("keepsOldHtml");
        QTest::addColumn<bool>("complete"); // the existing HTML file ends with its closing line
        QTest::newRow("no html file yet") << false << int(MsgBox::No) << false << false;
        QTest::newRow("html file exists, yes: fresh file") << true << int(MsgBox::Yes) << false << false;
        QTest::newRow("html file exists, no: appended") << true << int(MsgBox::No) << true << false;
        QTest::newRow("complete html file exists, no: appended") << true << int(MsgBox::No) << true << true;
    }
    void extensionRepair()
    {
        QFETCH(bool, htmlExists);
        QFETCH(int, reply);
        QFETCH(bool, keepsOldHtml);
        QFETCH(bool, complete);
        answer = MsgBox::StandardButton(reply);
        log().LogFormat = {DefaultLogHeader(2), DefaultLogLine(2)};
        log().LogFile = path(QStringLiteral("x.txt"));
        writeFile(path(QStringLiteral("x.txt")), "old text log\r\n");
        if (htmlExists)
            writeFile(path(QStringLiteral("x.html")),
                      complete ? "old html log\r\n</table></body></html>\r\n" : "old html log\r\n");
        QVERIFY(writeEntry());

        QCOMPARE(log().LogFile, path(QStringLiteral("x.html")));
        QCOMPARE(readAll(path(QStringLiteral("x.txt"))), QByteArray("old text log\r\n"));
        QStringList said{key() + " | HTML tags found, however, current log file has a non-html "
                                 "extension txt.  Extension fixed."};
        if (complete)
            said << key() + " | The software log \"" + path(QStringLiteral("x.html")) +
                        "\" ended with its closing line; the closing line was taken back, and the log "
                        "goes on.";
        QCOMPARE(events, said);
        QCOMPARE(questions.size(), htmlExists ? 1 : 0);
        if (htmlExists)
            QVERIFY(questions[0].startsWith(Options().AppTitle() +
                                            " | Due to the presence of HTML tags, log file extension "
                                            "has been changed to .html, however, such file already "
                                            "exists.  Press YES to delete"));
        const QByteArray html = readAll(path(QStringLiteral("x.html")));
        const QList<QByteArray> lines = html.split('\n');
        QCOMPARE(lines.size(), 3); // two lines and the empty rest after the last line break
        QCOMPARE(lines[0].startsWith("old html log"), keepsOldHtml);
        QCOMPARE(lines[0].startsWith("<html>"), !keepsOldHtml);
        QVERIFY(lines[1].startsWith("<tr><td>03/07/26 09:05:04</td>"));
    }

    // The question box lets other events run. The site that asked keeps its entry when its key
    // changes meanwhile; when the table was rebuilt meanwhile the entry goes into the log the
    // operator was asked about, and never to the new table's site of the same key.
    void siteHeldAcrossTheQuestion_data()
    {
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("key changed") << false;
        QTest::newRow("table rebuilt") << true;
    }
    void siteHeldAcrossTheQuestion()
    {
        QFETCH(bool, rebuilt);
        log().LogFormat = {DefaultLogHeader(2), DefaultLogLine(2)};
        log().LogFile = path(QStringLiteral("x.txt"));
        writeFile(path(QStringLiteral("x.txt")), "old text log\r\n");
        writeFile(path(QStringLiteral("x.html")), "old html log\r\n");
        SiteState *asking = MeterAt(0);
        onQuestion = [&] {
            if (!rebuilt) {
                asking->setHostPortIDx(QStringLiteral("10.0.0.77:80"));
                return;
            }
            ProgramSiteTable().resetSites();
            MeterAt(0)->setHostPortIDx(key());
            log().LogFormat = {DefaultLogHeader(2), DefaultLogLine(2)};
            log().LogFile = path(QStringLiteral("new.html"));
        };
        QVERIFY(writeEntry(asking));
        QCOMPARE(questions.size(), 1);
        const QList<QByteArray> lines = readAll(path(QStringLiteral("x.html"))).split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("old html log"));
        QVERIFY(lines[1].startsWith("<tr><td>03/07/26 09:05:04</td>"));
        QVERIFY(!FileExists(path(QStringLiteral("new.html"))));
        QCOMPARE(log().LogFile, path(rebuilt ? QStringLiteral("new.html") : QStringLiteral("x.html")));
    }

    void emptyHeaderOnHtmlFileGetsHtmlTemplates()
    {
        log().LogFile = path(QStringLiteral("y.html"));
        log().LogFormat = {QString(), QStringLiteral("%sitename user line")};
        QVERIFY(writeEntry());
        QCOMPARE(log().LogFormat[0], DefaultLogHeader(2));
        QCOMPARE(log().LogFormat[1], DefaultLogLine(2));
        const QList<QByteArray> lines = readAll(log().LogFile).split('\n');
        QVERIFY(lines[0].startsWith("<html><head>"));
        QVERIFY(lines[1].startsWith("<tr><td>03/07/26 09:05:04</td>"));
    }

    // Blank stands for the site's default file, the same one every time: a log begun there in an
    // earlier run (whose workspace kept the path blank) goes on in that file, not in a new one.
    void blankLogFileGetsTheDefaultName()
    {
        log().LogFile.clear();
        log().LogFormat = {QString(), QStringLiteral("%sitename")};
        const QString begun = Options().DataFolder() + QStringLiteral("/10.0.0.5_80 Software Log.html");
        writeFile(begun, "\r\nearlier entry\r\n");
        QVERIFY(writeEntry());
        QCOMPARE(events, QStringList{key() + " | Blank log file.  Default filename used."});
        QCOMPARE(log().LogFile, begun);
        QCOMPARE(readAll(begun), QByteArray("\r\nearlier entry\r\n10.0.0.5:80\r\n"));
        QVERIFY(
            !QFile::exists(Options().DataFolder() + QStringLiteral("/10.0.0.5_80 Software Log (1).html")));
        QFile::remove(begun);
    }

    void defaultNameStaysInTheDataFolder()
    {
        QCOMPARE(DefaultLogFileName(QStringLiteral("../../etc/x:80")),
                 Options().DataFolder() + QStringLiteral("/.._.._etc_x_80 Software Log.html"));
    }

    void unopenableFileIsReported()
    {
        log().LogFile = path(QStringLiteral("no/such/folder/z.rtf"));
        log().LogFormat = {QString(), DefaultLogLine(0)};
        const QString before = errorLogText();
        QVERIFY(!writeEntry());
        QCOMPARE(events, QStringList{key() + " | Unable to open " + log().LogFile});
        QVERIFY(errorLogText().size() > before.size()); // the lost entry is in the error log
        QVERIFY(
            errorLogText().contains(QStringLiteral("in procedure WriteLogEntry of Module modSoftwareLog")));
    }

    // An entry that cannot be written is told once (event list and error log) until one is written
    // again; the next failure after that is told anew.
    void failedEntriesAreToldOncePerRun()
    {
        // A header larger than the error log, so that the limit stops the log and not the error log.
        log().LogFormat = {QString(20000, QLatin1Char('h')), QStringLiteral("line")};
        log().LogFile = path(QStringLiteral("site.txt"));
        QVERIFY(writeEntry()); // whatever ran before, the site's log is fine now
        const QByteArray written = readAll(log().LogFile);
        const QString told = key() + " | The software log \"" + log().LogFile + "\" could not be written (";
        QFile::remove(ErrorLogFile());
        {
            const FileSizeLimit noRoom(written.size()); // the log cannot grow by a byte
            QVERIFY(!writeEntry());
            QVERIFY(!writeEntry());
        }
        QCOMPARE(events.size(), 1);
        QVERIFY2(events[0].startsWith(told), qPrintable(events[0]));
        QVERIFY(errorLogText().contains(key() + ": The software log \"" + log().LogFile));
        QCOMPARE(readAll(log().LogFile), written);

        QVERIFY(writeEntry());
        QCOMPARE(readAll(log().LogFile), written + "line\r\n");
        QCOMPARE(events.size(), 1);
        {
            const FileSizeLimit noRoom(written.size() + 6);
            QVERIFY(!writeEntry());
        }
        QCOMPARE(events.size(), 2);
        QVERIFY(events[1].startsWith(told));
        QCOMPARE(readAll(log().LogFile), written + "line\r\n");
    }

    // On a full disk the log keeps what it had (an entry that got in only in part is cut off again)
    // and its old archives stay until an entry could be written.
    void fullDiskKeepsTheLogAndItsArchives()
    {
        FullDisk disk;
        QString why;
        if (!disk.mount(&why))
            QSKIP(qPrintable(
                QStringLiteral("No full disk to test on: ") + why +
                QStringLiteral(". A limit on the file size covers the report of a failed entry.")));
        // An entry longer than a page: the part that fits the log's last page gets in, the rest not.
        log().LogFormat = {QStringLiteral("head"), QString(6000, QLatin1Char('e'))};
        log().LogFile = disk.path() + QStringLiteral("/site.txt");
        log().LogDelInt = 1;
        QVERIFY(writeEntry());
        waitForCleanUps();
        const QByteArray before = readAll(log().LogFile);
        const QString archive = disk.path() + QStringLiteral("/site Archived Software Log 01012026 0000.txt");
        writeFile(archive, "old entries\r\n");
        SetArchiveTimeReader([](const QString &) { return QDateTime(QDate(2026, 1, 1), QTime(0, 0)); });
        QVERIFY(disk.fill());

        QVERIFY(!writeEntry());
        waitForCleanUps();
        QCOMPARE(readAll(log().LogFile), before);
        QVERIFY(QFile::exists(archive));
        QCOMPARE(events.size(), 1);

        disk.empty();
        QVERIFY(writeEntry());
        waitForCleanUps();
        QCOMPARE(readAll(log().LogFile), before + QByteArray(6000, 'e') + "\r\n");
        QVERIFY(!QFile::exists(archive));
        disk.unmount();
    }

    void closingLine_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("closed");
        QTest::newRow("html templates, html") << "c.html" << 2 << true;
        QTest::newRow("html templates, HTM") << "c.HTM" << 2 << true;
        QTest::newRow("html templates, log") << "c.log" << 2 << false;
        QTest::newRow("text templates, html") << "c.html" << 0 << false;
    }
    void closingLine()
    {
        QFETCH(QString, fileName);
        QFETCH(int, type);
        QFETCH(bool, closed);
        log().LogFile = path(fileName);
        log().LogFormat = {DefaultLogHeader(type), DefaultLogLine(type)};
        writeFile(log().LogFile, "entry\r\n");
        const QByteArray expected = closed ? QByteArray("entry\r\n</table></body></html>\r\n") : "entry\r\n";
        QCOMPARE(readForDelivery(), QString::fromLatin1(expected));
        QCOMPARE(readAll(deliveredArchive()), expected);
        QVERIFY(!QFile::exists(log().LogFile));
    }

    void archiveNames()
    {
        log().LogFile = path(QStringLiteral("a.html"));
        QCOMPARE(ArchiveName(log().LogFile, g_now),
                 path(QStringLiteral("a Archived Software Log 03072026 0905.html")));
        writeFile(log().LogFile, "first\r\n");
        archive();
        writeFile(log().LogFile, "second\r\n");
        g_now = g_now.addSecs(30); // the same minute
        archive();
        writeFile(log().LogFile, "third\r\n");
        archive();
        QCOMPARE(log().LogFile, path(QStringLiteral("a.html"))); // the setting keeps its name
        QVERIFY(!QFile::exists(log().LogFile));
        QCOMPARE(readAll(path(QStringLiteral("a Archived Software Log 03072026 0905.html"))),
                 QByteArray("first\r\n"));
        QCOMPARE(readAll(path(QStringLiteral("a Archived Software Log 03072026 0905 (1).html"))),
                 QByteArray("second\r\n"));
        QCOMPARE(readAll(path(QStringLiteral("a Archived Software Log 03072026 0905 (2).html"))),
                 QByteArray("third\r\n"));
    }

    // A log gone when its delivery's turn comes (another site's delivery of the same log took it)
    // delivers nothing, and nothing failed.
    void archiveOfMissingLogDeliversNothing()
    {
        log().LogFile = path(QStringLiteral("gone.html"));
        const LogFileWork::DeliveryRead read = archive();
        QVERIFY(read.vanished);
        QVERIFY(!read.read());
        QVERIFY(read.readError.isEmpty() && read.closeError.isEmpty());
        QVERIFY(read.archived.isEmpty());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // Whose archive a name is, by the one grammar of archive names: the log's name without its
    // extension, the marker, "MMDDYYYY HHNN", an optional " (n)", and the log's extension.
    void whoseArchive_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("owner"); // empty: no log's archive
        QTest::newRow("plain") << "pump Archived Software Log 03102026 0800.html"
                               << "pump.html";
        QTest::newRow("counted") << "pump Archived Software Log 03102026 0800 (12).html"
                                 << "pump.html";
        QTest::newRow("no extension") << "pump Archived Software Log 03102026 0800"
                                      << "pump";
        QTest::newRow("a log named with the marker")
            << "pump Archived Software Log 1 Archived Software Log 03102026 0800.html"
            << "pump Archived Software Log 1.html";
        QTest::newRow("a log named like an archive")
            << "pump Archived Software Log 03092026 0700 Archived Software Log 03102026 0800.htm"
            << "pump Archived Software Log 03092026 0700.htm";
        QTest::newRow("short time") << "pump Archived Software Log 0310202 0800.html"
                                    << "";
        QTest::newRow("letters in the time") << "pump Archived Software Log 0310202x 0800.html"
                                             << "";
        QTest::newRow("something after the time") << "pump Archived Software Log 03102026 0800 old.html"
                                                  << "";
        QTest::newRow("empty counter") << "pump Archived Software Log 03102026 0800 ().html"
                                       << "";
        QTest::newRow("two extensions") << "pump Archived Software Log 03102026 0800.html.bak"
                                        << "";
        QTest::newRow("no marker") << "pump 03102026 0800.html"
                                   << "";
    }
    void whoseArchive()
    {
        QFETCH(QString, archive);
        QFETCH(QString, owner);
        QCOMPARE(ArchiveNames::logNameOf(archive), owner);
        for (const QString &log :
             {QStringLiteral("pump.html"), QStringLiteral("pump Archived Software Log 1.html"),
              QStringLiteral("pump Archived Software Log 03092026 0700.htm"), QStringLiteral("pump"),
              QStringLiteral("pump.htm")})
            QCOMPARE(ArchiveNames::isArchiveOf(archive, log), log == owner);
    }

    // Archives last written more than LogDelInt days ago go; nothing else does: an archive exactly
    // that old stays, one a second older goes; the log's name and the marker match in any letter
    // case, with or without the counter and the extension; names that only look alike stay.
    void ageing_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("remaining");
        const QStringList never{"a Archived Software Log notes.html",
                                "a.html",
                                "b Archived Software Log 01012020 0000.html",
                                "a Archived Software Log 03052026 0800 (x).html",
                                "a Archived Software Log 0305202 0800.html",
                                "a Archived Software Log 03052026 0800.tar.gz",
                                "a Archived Software Log 03052026 0700.html.pending-email",
                                "a Archived Software Log 03052026 0700.pending"};
        QTest::newRow("1 day") << 1
                               << never + QStringList{"a Archived Software Log 03062026 1000.html",
                                                      "A ARCHIVED SOFTWARE LOG 03062026 0905.HTML"};
        QTest::newRow("2 days") << 2
                                << never + QStringList{"a Archived Software Log 03052026 0800.html",
                                                       "a Archived Software Log 03062026 1000.html",
                                                       "A ARCHIVED SOFTWARE LOG 03062026 0905.HTML",
                                                       "a Archived Software Log 03062026 0905 (12)"};
        const QStringList all = never + QStringList{"a Archived Software Log 03052026 0800 (1).html",
                                                    "a Archived Software Log 03052026 0800.html",
                                                    "a Archived Software Log 03062026 1000.html",
                                                    "A ARCHIVED SOFTWARE LOG 03062026 0905.HTML",
                                                    "a Archived Software Log 03062026 0905 (12)"};
        QTest::newRow("0 days: never") << 0 << all;
        QTest::newRow("negative: never") << -1 << all;
        QTest::newRow("32767 days") << 32767 << all;
    }
    void ageing()
    {
        QFETCH(int, days);
        QFETCH(QStringList, remaining);
        log().LogFile = path(QStringLiteral("a.html"));
        log().LogDelInt = qint16(days);
        // Each file with its age at the time of the call.
        const QList<QPair<QString, qint64>> files{
            {"a Archived Software Log 03052026 0800 (1).html", 49 * 3600},
            {"a Archived Software Log 03052026 0800.html", 25 * 3600},
            {"a Archived Software Log 03062026 1000.html", 23 * 3600},
            {"A ARCHIVED SOFTWARE LOG 03062026 0905.HTML", 24 * 3600},
            {"a Archived Software Log 03062026 0905 (12)", 24 * 3600 + 1},
            {"a Archived Software Log notes.html", 400 * 24 * 3600},
            {"a.html", 400 * 24 * 3600},
            {"b Archived Software Log 01012020 0000.html", 400 * 24 * 3600},
            {"a Archived Software Log 03052026 0800 (x).html", 400 * 24 * 3600},
            {"a Archived Software Log 0305202 0800.html", 400 * 24 * 3600},
            {"a Archived Software Log 03052026 0800.tar.gz", 400 * 24 * 3600},
            // Archives that still owe their delivery are never aged away.
            {"a Archived Software Log 03052026 0700.html.pending-email", 400 * 24 * 3600},
            {"a Archived Software Log 03052026 0700.pending", 400 * 24 * 3600}};
        for (const auto &[name, age] : files) {
            writeFile(path(name), "x");
            setModified(path(name), g_now.addSecs(-age));
        }
        deleteOld();
        QStringList left = QDir(dir.path()).entryList(QDir::Files);
        left.sort();
        remaining.sort();
        QCOMPARE(left, remaining);
    }

    // The folder is read once and its archives remembered: each archive still goes at its own day
    // boundary, judged at every clean-up (a second before it stays, a second after it goes), an
    // archive made meanwhile is known without reading the folder again, and one written again
    // since its time was read is judged by its new time.
    void archivesGoAtTheirBoundaryBetweenWalks()
    {
        log().LogFile = path(QStringLiteral("a.rtf"));
        log().LogDelInt = 1;
        QHash<QString, QDateTime> written;
        SetArchiveTimeReader([&written](const QString &p) { return written.value(p); });
        const QString first = path(QStringLiteral("a Archived Software Log 03062026 0800.rtf"));
        const QString rewritten = path(QStringLiteral("a Archived Software Log 03062026 0900.rtf"));
        writeFile(first, "x");
        writeFile(rewritten, "x");
        written[first] = g_now.addSecs(-24 * 3600 + 2);
        written[rewritten] = g_now.addSecs(-24 * 3600 + 2);
        deleteOld();
        QVERIFY(QFile::exists(first));

        // The log is archived now: the new archive ages from its own time.
        writeFile(log().LogFile, "entries\r\n");
        archive();
        const QString made = path(QStringLiteral("a Archived Software Log 03072026 0905.rtf"));
        QVERIFY(QFile::exists(made));
        written[made] = g_now;
        written[rewritten] = g_now; // written again since its time was first read

        g_now = g_now.addSecs(2); // exactly one day for the first: it stays
        deleteOld();
        QVERIFY(QFile::exists(first));
        g_now = g_now.addSecs(1);
        deleteOld();
        QVERIFY(!QFile::exists(first));
        QVERIFY(QFile::exists(rewritten));
        QVERIFY(QFile::exists(made));

        g_now = g_now.addSecs(24 * 3600 - 3); // exactly one day for the archive made
        deleteOld();
        QVERIFY(QFile::exists(made));
        g_now = g_now.addSecs(1);
        deleteOld();
        QVERIFY(!QFile::exists(made));
        QVERIFY(!QFile::exists(rewritten));
    }

    void archiveWithUnreadableTimeIsKept()
    {
        log().LogFile = path(QStringLiteral("a.html"));
        log().LogDelInt = 1;
        const QString unreadable = path(QStringLiteral("a Archived Software Log 01012020 0000.html"));
        const QString old = path(QStringLiteral("a Archived Software Log 01022020 0000.html"));
        writeFile(unreadable, "x");
        writeFile(old, "x");
        SetArchiveTimeReader(
            [&](const QString &p) { return p == unreadable ? QDateTime() : g_now.addDays(-3); });
        deleteOld();
        QVERIFY(QFile::exists(unreadable));
        QVERIFY(!QFile::exists(old));
        QVERIFY(errorLogText().contains(QStringLiteral("cannot be read; the archive is kept.")));
    }

    // Every entry prunes old archives.
    // An entry deletes the log's old archives where they are made: beside the log's file, also
    // when the site names the log by a link to it or through a linked folder.
    void entryDeletesOldArchives_data()
    {
        QTest::addColumn<QString>("name"); // as the site names the log ("" : its own name)
        QTest::newRow("the log's own name") << "";
        QTest::newRow("a link to the file") << "link.rtf";
        QTest::newRow("a linked folder") << "linked/a.rtf";
    }
    void entryDeletesOldArchives()
    {
        QFETCH(QString, name);
        const QString folder = path(QStringLiteral("real"));
        QVERIFY(QDir().mkpath(folder));
        const auto cleanUp = qScopeGuard([this, folder] {
            QDir(folder).removeRecursively();
            QFile::remove(path(QStringLiteral("link.rtf")));
            QFile::remove(path(QStringLiteral("linked")));
        });
        const QString file = folder + QStringLiteral("/a.rtf");
        QVERIFY(QFile::link(file, path(QStringLiteral("link.rtf"))));
        QVERIFY(QFile::link(folder, path(QStringLiteral("linked"))));
        log().LogFile = name.isEmpty() ? file : path(name);
        log().LogFormat = {QString(), DefaultLogLine(0)};
        log().LogDelInt = 1;
        const QString old = folder + QStringLiteral("/a Archived Software Log 03052026 0800.rtf");
        const QString young = folder + QStringLiteral("/a Archived Software Log 03062026 1000.rtf");
        writeFile(old, "x");
        writeFile(young, "x");
        setModified(old, g_now.addSecs(-25 * 3600));
        setModified(young, g_now.addSecs(-23 * 3600));
        QVERIFY(writeEntry());
        waitForCleanUps();
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(young));
        QVERIFY(readAll(file).contains("10.0.0.5:80"));
    }

    // A log file made append-only (as administrators protect logs) takes its entries: the look for
    // a closing line only reads it. Its archive is refused with the system's reason, and it is
    // delivered closed in the text only.
    void appendOnlyLogTakesItsEntries()
    {
        log().LogFile = path(QStringLiteral("protected.html"));
        SetDefaultLogFormat(MeterAt(0), 2);
        QVERIFY(writeEntry());
        AppendOnly mark;
        QString why;
        if (!mark.mark(log().LogFile, &why))
            QSKIP(qPrintable(why));
        for (int i = 1; i <= 2; ++i) {
            g_now = g_now.addSecs(60);
            QVERIFY2(writeEntry(), qPrintable(events.join(QLatin1Char('\n'))));
        }
        const QByteArray text = readAll(log().LogFile);
        QCOMPARE(text.count("<tr><td>"), 4); // the header's row and three entries
        QVERIFY(events.isEmpty());
        LogFileWork::DeliveryFile d;
        d.file = log().LogFile;
        d.archiveName = deliveredArchive();
        d.closeHtml = true;
        d.owed.email = true;
        const LogFileWork::DeliveryRead read = LogFileWork::archiveAndRead(d, {});
        QVERIFY(read.read());
        QCOMPARE(read.archiveError, QString::fromLocal8Bit(std::strerror(EPERM)));
        QCOMPARE(read.text, QString::fromLatin1(text + "</table></body></html>\r\n"));
        QCOMPARE(readAll(log().LogFile), text);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"protected.html"});
    }

    // A closing line that cannot be written (the disk is full) takes the archive back under the
    // log's name, as it was. A file another program made under that name meanwhile is never
    // replaced: it stays as it is, and the archive stays pending with every row, owed, and says so.
    void takeBackNeverReplaces_data()
    {
        QTest::addColumn<bool>("madeMeanwhile");
        QTest::newRow("nothing made meanwhile") << false;
        QTest::newRow("a file made under the log's name meanwhile") << true;
    }
    void takeBackNeverReplaces()
    {
        QFETCH(bool, madeMeanwhile);
        log().LogFile = path(QStringLiteral("t.html"));
        SetDefaultLogFormat(MeterAt(0), 2);
        QVERIFY(writeEntry());
        const QByteArray rows = readAll(log().LogFile);
        const QByteArray other = "made meanwhile\r\n";
        const QString file = log().LogFile;
        LogFileWork::setStepHookForTests([madeMeanwhile, file, other](const char *step) {
            // Another program makes a file under the log's name (on the log's worker).
            QFile made(file);
            if (madeMeanwhile && qstrcmp(step, "renamed") == 0 && made.open(QIODevice::NewOnly))
                made.write(other);
        });
        const auto unhook = qScopeGuard([] { LogFileWork::setStepHookForTests({}); });
        LogFileWork::DeliveryFile d;
        d.file = file;
        d.archiveName = deliveredArchive();
        d.closeHtml = true;
        d.owed.email = true;
        LogFileWork::DeliveryRead read;
        {
            const FileSizeLimit noRoom(rows.size() + 10); // the closing line does not fit
            read = LogFileWork::archiveAndRead(d, {});
        }
        QVERIFY(!read.closeError.isEmpty());
        QVERIFY(!read.read());
        if (!madeMeanwhile) {
            QCOMPARE(readAll(file), rows);
            QVERIFY(read.pending.isEmpty());
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"t.html"});
            return;
        }
        QCOMPARE(readAll(file), other);
        QCOMPARE(read.pending, OwedArchives::pendingName(deliveredArchive(), {false, true}));
        QCOMPARE(readAll(read.pending), rows);
        QVERIFY2(read.closeError.contains(QStringLiteral("could not be taken back from its archive \"") +
                                          read.pending + QStringLiteral("\" (") +
                                          QString::fromLocal8Bit(std::strerror(EEXIST))),
                 qPrintable(read.closeError));
    }

    // An entry or a header longer than MaxLogEntryChars is cut to that length; the event list says
    // so once per run of cut entries, and again after an entry that fitted.
    void longEntryIsCut_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("headerLength");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<bool>("cut");
        const int max = int(MaxLogEntryChars);
        const QString variable = QStringLiteral("%sitename"); // 11 characters each: 10.0.0.5:80
        QTest::newRow("line of the longest length")
            << QString() << QString(max, QLatin1Char('e')) << 0 << max << false;
        QTest::newRow("line a character longer")
            << QString() << QString(max + 1, QLatin1Char('e')) << 0 << max << true;
        QTest::newRow("a variable 10000 times") << QString() << variable.repeated(10000) << 0 << max << true;
        QTest::newRow("header a variable 10000 times")
            << variable.repeated(10000) << QStringLiteral("line") << max << 4 << true;
    }
    void longEntryIsCut()
    {
        QFETCH(QString, header);
        QFETCH(QString, line);
        QFETCH(int, headerLength);
        QFETCH(int, lineLength);
        QFETCH(bool, cut);
        // An entry that fits first: whatever was cut before, a new run begins.
        log().LogFile = path(QStringLiteral("short.txt"));
        log().LogFormat = {QString(), QStringLiteral("short")};
        QVERIFY(writeEntry());
        log().LogFile = path(QStringLiteral("long.txt"));
        log().LogFormat = {header, line};
        const QString told = key() + QStringLiteral(" | A software-log entry was longer than 65536 "
                                                    "characters; it was cut to that length.");
        QVERIFY(writeEntry());
        QVERIFY(writeEntry());
        const QList<QByteArray> lines = readAll(log().LogFile).split('\n');
        QCOMPARE(lines.size(), 4); // header, two entries, the empty rest
        QCOMPARE(lines[0].size(), headerLength + 1);
        QCOMPARE(lines[1].size(), lineLength + 1);
        QCOMPARE(lines[2], lines[1]);
        QCOMPARE(events, cut ? QStringList{told} : QStringList());
        if (!cut || !header.isEmpty())
            return;
        // An entry that fits ends the run: the next cut one is told again.
        log().LogFormat = {header, QStringLiteral("short")};
        QVERIFY(writeEntry());
        log().LogFormat = {header, line};
        QVERIFY(writeEntry());
        QCOMPARE(events, (QStringList{told, told}));
    }

    // A log path that is not an ordinary file takes nothing, and waits for nothing (no reader of
    // the FIFO ever comes): the event list names the site and the path once, however many entries
    // are refused, until the log can be written again.
    void pathThatIsNotAFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a device") << "device";
    }
    void pathThatIsNotAFileIsRefused()
    {
        QFETCH(QString, kind);
        log().LogFile = path(QStringLiteral("special.txt"));
        log().LogFormat = {QString(), QStringLiteral("%sitename entry")};
        const QByteArray name = QFile::encodeName(log().LogFile);
        if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(log().LogFile));
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), log().LogFile));
        const auto removeSpecial = [this] {
            QDir().rmdir(log().LogFile);
            QFile::remove(log().LogFile);
        };
        auto removeAtEnd = qScopeGuard(removeSpecial);
        QVERIFY(!writeEntry());
        QVERIFY(!writeEntry());
        QCOMPARE(events, QStringList{key() + " | The software log \"" + log().LogFile +
                                     "\" could not be written (it is not an ordinary file); its entries are "
                                     "lost until it can be written again."});
        if (kind == QLatin1String("fifo")) {
            // Nothing waits in it: a reader that opens it now finds no writer and no byte.
            const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(fd >= 0);
            char byte = 0;
            QCOMPARE(::read(fd, &byte, 1), ssize_t(0));
            ::close(fd);
        }
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(log().LogFile).isEmpty());

        // An ordinary file in its place takes the next entry.
        removeSpecial();
        QVERIFY(writeEntry());
        QCOMPARE(readAll(log().LogFile), QByteArray("\r\n10.0.0.5:80 entry\r\n"));
    }

    void htmlTests_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("fileHtml");
        QTest::addColumn<bool>("formatHtml");
        QTest::newRow("html") << "l.html"
                              << "<html>" << true << true;
        QTest::newRow("HTM, upper-case tag") << "l.HTM"
                                             << "<HTML><body>" << true << true;
        QTest::newRow("blank before the tag") << "l.txt"
                                              << " <html>" << false << false;
        QTest::newRow("htmlx") << "l.htmlx"
                               << "" << false << false;
        QTest::newRow("dot in folder only") << "f.html/l"
                                            << "<html" << false << false;
    }
    void htmlTests()
    {
        QFETCH(QString, file);
        QFETCH(QString, header);
        QFETCH(bool, fileHtml);
        QFETCH(bool, formatHtml);
        log().LogFile = path(file);
        log().LogFormat[0] = header;
        QCOMPARE(IsLogFileHtml(MeterAt(0)), fileHtml);
        QCOMPARE(IsLogFormatHtml(MeterAt(0)), formatHtml);
    }
};

QARN_CORE_TEST_MAIN(tst_modSoftwareLog)
#include "tst_modSoftwareLog.moc"
