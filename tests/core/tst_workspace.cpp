// Saving and loading the workspace with the site table, the per-site window data, the main list's
// rows and the main window's rectangle (through its port), headless: the loader's rules as one
// table, a round trip, failed saves, unreadable files, the Untitled fallback, the secrets, and a site
// removal end to end. The same with the real windows is tested in tests/app/tst_workspacewindows.
#include "Base64.h"
#include "CoreTestSupport.h"
#include "DataProtection.h"
#include "EmailSettings.h"
#include "FileSave.h"
#include "InstallMonitor.h"
#include "InstallNotifications.h"
#include "MeterWindowState.h"
#include "NotificationPass.h"
#include "PeerText.h"
#include "SoftwareLogCycle.h"
#include "TestMainWindow.h"
#include "Twips.h"
#include "WinTimer.h"
#include "WorkspaceFormat.h"
#include "WorkspaceRecords.h"
#include "WorkspaceTestFiles.h"
#include "modHelpers.h"
#include "modLifecycle.h"
#include "modWorkspace.h"

#include <QScopeGuard>

#include <QBuffer>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace WorkspaceFiles;

namespace {

// Separates the parts of a multi-part record value, such as the four MainRect coordinates or the
// notify list entries; the literal "\x03" in the MainRect row below is the same character.
const QChar S(3);
// Separates the fields inside a single notify or e-mail entry; the loader keeps each such entry as
// one string, which is why the round trip compares it whole.
const QChar B(8);

// The parts of a main-window rectangle in twips, a missing part left empty.
QString partsText(const WindowRectParts &parts)
{
    QStringList out;
    for (const auto &p : parts)
        out << (p ? QString::number(*p) : QString());
    // Joined with commas, so the parts {120, none, 9000, 6000} read "120,,9000,6000", the form the
    // mainrect rows of loadRules expect.
    return out.join(QLatin1Char(','));
}

// Sets or clears the immutable attribute (root only); false when the file system refuses.
bool setImmutable(const QString &path, bool on)
{
    // A read-only descriptor is enough for the flag ioctls, so the attribute can be cleared again
    // on a file that refuses every write.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes and every other
    // attribute of the file is written back as it was.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Fails without the privilege or on a file system that has no such flags; the caller then
        // skips the row rather than testing a file the superuser could still write.
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    // True only when both the read and the write of the flags succeeded; the descriptor is closed
    // on every path once it was opened.
    return ok;
}

// A workspace as the writer makes it: two sites with passwords and log settings, and e-mail
// settings with credentials.
QByteArray writtenWorkspace()
{
    // The rectangle is given in twips as the file stores it; writtenWorkspaceSavesBackTheSameBytes
    // hands the same four numbers to the window port so that a save writes this record again
    // unchanged.
    WorkspaceData data;
    data.mainRect = WorkspaceRect{1200, 900, 9000, 6000};
    // Two sites with many fields give enough records for the damaged-file rows, which need more
    // than 40 offsets to cut at every record boundary.
    for (const char *key : {"site1:80", "site2:8081"}) {
        WorkspaceSite site;
        site.key = QString::fromLatin1(key);
        // Each site gets its own password, so a password that followed the wrong site after a
        // round trip would show.
        site.accPW = QStringLiteral("pw of ") + site.key;
        site.NotifyInfo[0] = QStringLiteral("1") + B + QStringLiteral("3") + B + QStringLiteral("60");
        site.Logging.LogFile = QStringLiteral("/logs/") + site.key;
        site.Logging.LogInt = 5;
        // A pair of byte codes; the loader reads this pair from the characters of the stored
        // value, as the pair rows of loadRules show.
        site.Logging.LogAutoPrintDetails = {0, 3};
        site.connected = true;
        data.sites.push_back(site);
    }
    // E-mail settings including credentials, which the options keep in their encoded form, as
    // olderFormIsSavedProtected compares AuthUN with a Base64Encode result.
    data.email.SMTPServer = QStringLiteral("smtp.example.invalid");
    data.email.AuthUN = QStringLiteral("dXNlcg==");
    data.email.AuthPW = QStringLiteral("c2VjcmV0");
    // Only the bytes of the result are kept; they are the file exactly as the writer makes it,
    // which the damaged rows then change byte by byte.
    return BuildWorkspaceBytes(data).bytes;
}

// The offset of each record of a file, and the file's size last.
QList<qsizetype> recordOffsets(const QByteArray &bytes)
{
    // Each record is two length bytes, low byte first, one more byte, then as many bytes as the
    // length says: a record whose length bytes are 0x10, 0x00 takes 2 + 1 + 16 = 19 bytes.
    QList<qsizetype> offsets;
    qsizetype at = 0;
    // The walk stops once fewer than two bytes remain; on a well-formed file the last step lands
    // exactly on the end, so the offsets cover every record.
    while (at + 2 <= bytes.size()) {
        offsets << at;
        at += 2 + 1 + qsizetype(quint8(bytes[at])) + (qsizetype(quint8(bytes[at + 1])) << 8);
    }
    // The size appended last lets at[r + 1] give the end of record r even for the last record.
    offsets << bytes.size();
    return offsets;
}

// Frames each string through WriteBinString as the writer frames a record, so hand-made files
// match the loader's framing byte for byte.
QByteArray framed(const QStringList &records)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    for (const QString &r : records)
        WriteBinString(buf, r);
    return buf.data();
}

} // namespace

// Every test starts with fx.setUp() and ends with fx.tearDown(), so the program-wide site table,
// list rows and workspace state are fresh; the factory, the box recorder and the window callbacks
// are installed once in initTestCase.
class tst_Workspace : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    // Collects every request object the sites create; eventsRunBetweenRecords checks that none of
    // them received a call while the load was running.
    ScriptedFactory factory;
    // Records message boxes instead of showing them; a load of a good file must leave its texts
    // empty, and a refused one must leave exactly one.
    MessageBoxRecorder boxes;
    // The main window's rectangle as its port tells it: what a save reads, what loads applied.
    std::optional<WindowRectParts> mainRect;
    // Stands in for the main window: its rect and applyRect callbacks route the main rectangle
    // through mainRect and appliedMainRects.
    TestMainWindow window;
    // Each rectangle a load applied, in order; a load that sets the main window once leaves
    // exactly one entry, which the mainrect probe and the round trip require.
    QList<WindowRectParts> appliedMainRects;

    // Prints the table as count/records [keys] rows [list rows]; a table holding only its
    // placeholder reads "1/1 [] rows []", because the placeholder has a record and an empty key
    // and the list has no row.
    QString sitesText() const
    {
        QStringList keys;
        int records = 0;
        for (const auto &m : ProgramSiteTable().sites()) {
            // A null element, a site deleted while the table still held it, shows as "null" and
            // does not stop the walk.
            keys << (m ? m->HostPortIDx() : QStringLiteral("null"));
            // keys.size() - 1 is the index of the element just printed, since keys grows by one
            // per element; the count shows how many elements still have a record.
            records += LocationAt(qint16(keys.size() - 1)) ? 1 : 0;
        }
        QStringList rows;
        for (int i = 0; i < fx.rowCount(); ++i)
            rows << LineText(fx.row(i));
        return QStringLiteral("%1/%2 [%3] rows [%4]")
            .arg(ProgramSiteTable().siteCount())
            .arg(records)
            .arg(keys.join(QLatin1Char(',')), rows.join(QLatin1Char(',')));
    }
    // Only five fields, joined by '|': server, port, subject, sender's name and sender's address;
    // the credentials are checked on their own, so their values never enter a row string.
    QString emailText() const
    {
        const EmailSettingsRecord &e = Options().EmailSettings();
        return QStringList{e.SMTPServer, QString::number(e.SMTPPort), e.Subject, e.SendersName,
                           e.SendersEmail}
            .join(QLatin1Char('|'));
    }

private slots:
    // Runs once for the whole class; the callbacks set here read mainRect and appliedMainRects,
    // which init resets before each test.
    void initTestCase()
    {
        factory.install();
        boxes.install();
        ProvideMonitorSiteParts();
        InstallNotifications();
        // A save reads the main rectangle through this callback; with mainRect empty, as init
        // leaves it, the port reports no rectangle.
        window.rect = [this] { return mainRect; };
        window.applyRect = [this](const WindowRectParts &parts) { appliedMainRects << parts; };
    }
    // Reset before every test, so that one test's rectangle, applied rectangles or recorded boxes
    // never carry into the next.
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
        boxes.titles.clear();
        mainRect.reset();
        appliedMainRects.clear();
    }
    void cleanup() { fx.tearDown(); }

    // The loader's rules, each row a file and what it gives.
    void loadRules_data()
    {
        // Each string is written as one framed record, so a row's list is the whole file; probe
        // names the value read after the load and expected is its printed text.
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");
        // The e-mail fields as emailText prints them when the file holds no e-mail record: an
        // empty server, port 25 and the default subject, sender name and sender address.
        const QString defaults = QStringLiteral("|25|%alarmname triggered on %sitename at %timestamp|"
                                                "QarnMulti v1.0.0|no-reply@qarnmulti.invalid");
        // A loaded file without a site still leaves the placeholder element with its record.
        const QString placeholder = QStringLiteral("1/1 [] rows []");
        // The notify list holds 20 entries: three given parts fill the first three and the other
        // seventeen stay empty, while twenty-five parts are cut to the first twenty.
        QStringList threeParts{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QStringList twenty = threeParts;
        while (twenty.size() < 20)
            twenty << QString();
        QStringList twentyFive;
        for (int i = 0; i < 25; ++i)
            twentyFive << QString::number(i);

        // An empty file is a valid workspace: the table is left with its placeholder and the
        // e-mail settings fall back to their defaults.
        QTest::newRow("empty file: defaults, placeholder")
            << QStringList() << "sites+email" << placeholder + " " + defaults;
        // MainRect and e-mail records alone make no site, and the e-mail record changes only its
        // own field: the server and port change while the other three stay at their defaults.
        QTest::newRow("only MainRect and e-mail keys")
            << QStringList{"[MainRect]15\x03"
                           "15\x03"
                           "9000\x03"
                           "6000",
                           "[SMTP.SMTPServer]smtp.x", "[SMTP.SMTPPort]2525"}
            << "sites+email"
            << placeholder + " smtp.x|2525|%alarmname triggered on %sitename at %timestamp|"
                             "QarnMulti v1.0.0|no-reply@qarnmulti.invalid";
        // A site record with no NEWHOST before it has no site to go to and is dropped, so the site
        // a:1 keeps a LogInt of 0.
        QTest::newRow("site records before the first NEWHOST are skipped")
            << QStringList{"[HOST.LOGINT]5", "[NEWHOST]a:1"} << "logint"
            << "0";
        // The loader does not merge two sites of one key: both become sites and both get a list
        // row.
        QTest::newRow("repeated keys are taken unchanged")
            << QStringList{"[NEWHOST]a:1", "[NEWHOST]a:1"} << "sites"
            << "2/2 [a:1,a:1] rows [a:1,a:1]";
        // An e-mail record between the records of a site neither ends the site nor stops its later
        // records from applying to it.
        QTest::newRow("records of a site in any order, e-mail keys anywhere")
            << QStringList{"[NEWHOST]a:1", "[SMTP.SMTPServer]s", "[HOST.LOGINT]7"} << "logint+server"
            << "7 s";
        // Three parts fill the first three entries; the others stay empty.
        QTest::newRow("notify list of 3 parts")
            << QStringList{"[NEWHOST]a:1", "[HOST.NOTIFYINFO]" + threeParts.join(S)} << "notify"
            << twenty.join(QLatin1Char('|'));
        // Parts after the twentieth are dropped, since the list holds only 20 entries.
        QTest::newRow("notify list of 25 parts")
            << QStringList{"[NEWHOST]a:1", "[HOST.NOTIFYINFO]" + twentyFive.join(S)} << "notify"
            << twentyFive.mid(0, 20).join(QLatin1Char('|'));
        // The main window gets the parts read, in twips (a window at 50,10 700x300 pixels then
        // stands at 8,10 600x400 and at 50,20 700x300: see tests/app/tst_workspacewindows).
        QTest::newRow("MainRect -120, empty, 9000, 6000")
            << QStringList{QStringLiteral("[MainRect]-120") + S + S + "9000" + S + "6000"} << "mainrect"
            << "120,,9000,6000";
        // A left coordinate outside the integer range is left empty rather than cut, and the
        // Overflow error is logged; the missing width and height stay empty too, giving ",300,,
        // overflow".
        QTest::newRow("MainRect too large keeps that coordinate")
            << QStringList{QStringLiteral("[MainRect]99999999999") + S + "300"} << "mainrect"
            << ",300,, overflow";
        // The sign is dropped, as with the -120 of MainRect.
        QTest::newRow("LOGINT -30 gives 30") << QStringList{"[NEWHOST]a:1", "[HOST.LOGINT]-30"} << "logint"
                                             << "30";
        // 70000 lies outside the 16-bit range of LogInt: the Overflow error is logged and the
        // field keeps its 0.
        QTest::newRow("LOGINT 70000 overflows, stays 0")
            << QStringList{"[NEWHOST]a:1", "[HOST.LOGINT]70000"} << "logint"
            << "0 overflow";
        // Halves round to the even neighbour, so 2.5 gives 2 (and 3.5 would give 4).
        QTest::newRow("LOGINT 2.5 rounds to even")
            << QStringList{"[NEWHOST]a:1", "[HOST.LOGINT]2.5"} << "logint"
            << "2";
        // LogAutoPrint is a byte: 256 is outside its range, is logged as an Overflow error, and
        // leaves the field at 0.
        QTest::newRow("LOGAUTOPRINT 256 overflows, stays 0")
            << QStringList{"[NEWHOST]a:1", "[HOST.LOGAUTOPRINT]256"} << "autoprint"
            << "0 overflow";
        // Unlike LOGINT, the port keeps a negative sign.
        QTest::newRow("SMTPPort -30 keeps its sign") << QStringList{"[SMTP.SMTPPort]-30"} << "port"
                                                     << "-30";
        // 40000 is outside the port's range: the Overflow error is logged and the default port 25
        // stays.
        QTest::newRow("SMTPPort 40000 overflows, stays 25") << QStringList{"[SMTP.SMTPPort]40000"} << "port"
                                                            << "25 overflow";
        // Only a value that reads as 1 connects, 1.0 included; the probe prints the row's check
        // state, its icon and the site's own state.
        QTest::newRow("CONNECTED 1 connects")
            << QStringList{"[NEWHOST]a:1", "[HOST.CONNECTED]1"} << "connected"
            << "checked red connected";
        QTest::newRow("CONNECTED 1.0 connects")
            << QStringList{"[NEWHOST]a:1", "[HOST.CONNECTED]1.0"} << "connected"
            << "checked red connected";
        // 0, an empty value, 2 and a missing record all leave the row unchecked with the black
        // icon and the site disconnected.
        QTest::newRow("CONNECTED 0 disconnects")
            << QStringList{"[NEWHOST]a:1", "[HOST.CONNECTED]0"} << "connected"
            << "unchecked black disconnected";
        QTest::newRow("CONNECTED empty disconnects")
            << QStringList{"[NEWHOST]a:1", "[HOST.CONNECTED]"} << "connected"
            << "unchecked black disconnected";
        QTest::newRow("CONNECTED 2 disconnects")
            << QStringList{"[NEWHOST]a:1", "[HOST.CONNECTED]2"} << "connected"
            << "unchecked black disconnected";
        QTest::newRow("CONNECTED missing disconnects") << QStringList{"[NEWHOST]a:1"} << "connected"
                                                       << "unchecked black disconnected";
        // Either way the site's window state is loaded; DETAILEDON decides only whether its window
        // is shown.
        QTest::newRow("DETAILEDON 1 shows the window")
            << QStringList{"[NEWHOST]a:1", "[HOST.DETAILEDON]1"} << "window"
            << "loaded shown";
        QTest::newRow("DETAILEDON 0 loads it hidden")
            << QStringList{"[NEWHOST]a:1", "[HOST.DETAILEDON]0"} << "window"
            << "loaded hidden";
        // An empty DETAILEDRECT leaves the default frame: at 0,0, with the default size of 11050
        // by 4300 twips converted to pixels.
        QTest::newRow("DETAILEDRECT empty leaves the window's own place")
            << QStringList{"[NEWHOST]a:1", "[HOST.DETAILEDON]0", "[HOST.DETAILEDRECT]"} << "rect"
            << QStringLiteral("0,0,%1,%2").arg(Twips::toPixels(11050)).arg(Twips::toPixels(4300));
        // The missing width and height leave the window's own size (they were once read as 0).
        QTest::newRow("DETAILEDRECT 100, 200 keeps the size")
            << QStringList{"[NEWHOST]a:1", QStringLiteral("[HOST.DETAILEDRECT]100") + S + "200"} << "rect"
            << QStringLiteral("7,13,%1,%2").arg(Twips::toPixels(11050)).arg(Twips::toPixels(4300));
        // Twips become pixels at 15 to a pixel, rounded: left 100 gives 7, top 200 gives 13 and
        // height 3000 gives 200, while the empty width keeps the default.
        QTest::newRow("DETAILEDRECT empty width kept, height read")
            << QStringList{"[NEWHOST]a:1",
                           QStringLiteral("[HOST.DETAILEDRECT]100") + S + "200" + S + S + "3000"}
            << "rect" << QStringLiteral("7,13,%1,200").arg(Twips::toPixels(11050));
        // Unlike MainRect, a negative left keeps its sign: -150, 300, 9000 and 3000 twips become
        // -10, 20, 600 and 200 pixels.
        QTest::newRow("DETAILEDRECT negative left kept")
            << QStringList{"[NEWHOST]a:1",
                           QStringLiteral("[HOST.DETAILEDRECT]-150") + S + "300" + S + "9000" + S + "3000"}
            << "rect"
            << "-10,20,600,200";
        // "01" reads as the number 1 and is true.
        QTest::newRow("flag 01 is true")
            << QStringList{"[NEWHOST]a:1", "[HOST.LOGAPPENDMARKERS]01"} << "markers"
            << "1";
        // -1 is false here, so a flag does not take every non-zero value as true.
        QTest::newRow("flag -1 is false")
            << QStringList{"[NEWHOST]a:1", "[HOST.LOGAPPENDMARKERS]-1"} << "markers"
            << "0";
        // The pair comes from character codes: two NUL characters give 0 and 0.
        QTest::newRow("detail pair of codes 0 and 0")
            << QStringList{"[NEWHOST]a:1", QStringLiteral("[HOST.LOGAUTOPRINTDETAILS]") + QChar(0) + QChar(0)}
            << "pair"
            << "0,0";
        // A single character gives its code to both halves: 'x' gives 120 and 120.
        QTest::newRow("detail pair of one character")
            << QStringList{"[NEWHOST]a:1", "[HOST.LOGAUTOPRINTDETAILS]x"} << "pair"
            << "120,120";
        // Of three characters, 'a' and 'c' give 97 and 99; the middle one is not used.
        QTest::newRow("detail pair of three characters")
            << QStringList{"[NEWHOST]a:1", "[HOST.LOGAUTOPRINTDETAILS]abc"} << "pair"
            << "97,99";
        // Only the leading key is taken off the record, so the same text later inside the value
        // stays as part of it.
        QTest::newRow("a value holding its own key keeps it")
            << QStringList{"[NEWHOST]a:1",
                           QStringLiteral("[HOST.LOGFORMAT]<p>[HOST.LOGFORMAT]</p>") + S + "line"}
            << "format"
            << "<p>[HOST.LOGFORMAT]</p>|line";
        // A password in plain Base64, as older files hold it, is still read and decoded.
        QTest::newRow("ACCPW in the older form")
            << QStringList{"[NEWHOST]a:1", "[HOST.ACCPW]" + Base64Encode("unitpw")} << "accpw"
            << "unitpw";
        // Keys match with their case, so [host.logint] is skipped like the records without a key
        // or of unknown kinds, and the site keeps a LogInt of 0.
        QTest::newRow("records without a key or of other keys are skipped")
            << QStringList{"no key here", "[Other]1", "[HOST.UNKNOWN]1", "[NEWHOST]a:1", "[host.logint]9"}
            << "sites+logint"
            << "1/1 [a:1] rows [a:1] 0";
    }
    void loadRules()
    {
        QFETCH(QStringList, records);
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        // The error log is removed so that the overflow check below sees only the errors of this
        // load.
        QFile::remove(ErrorLogFile());
        const QString path = folder() + QStringLiteral("/rules.qvw");
        QVERIFY(writeRecords(path, records));
        SetWorkspaceFile(path);
        // The modified flag is set and polling stopped beforehand, so the checks after the load
        // show that the load clears the one and starts the other.
        SetWorkspaceModified(true);
        PollTimer()->setEnabled(false);
        QVERIFY(ProcessWorkSpaceLoad());
        QVERIFY(!WorkspaceModified());
        QVERIFY(PollTimer()->isEnabled());
        QCOMPARE(MainCaption(), Options().AppTitle() + QStringLiteral(" [rules.qvw]"));
        QVERIFY(boxes.texts.isEmpty());

        // Rows whose expected text ends in " overflow" pass only when this load logged the
        // Overflow error.
        const QString overflow =
            errorLogText().contains(QStringLiteral("Error 6 (Overflow) in procedure "
                                                   "ProcessWorkSpaceLoad of Module modMain"))
                ? QStringLiteral(" overflow")
                : QString();
        // Every row's file leaves at least the placeholder element with a record, so index 0
        // always has one to read.
        const LocationRecord &rec = (*LocationAt(0));
        SiteState *meter = MeterAt(0);
        QString actual;
        if (probe == QLatin1String("sites"))
            actual = sitesText();
        else if (probe == QLatin1String("sites+email"))
            actual = sitesText() + " " + emailText();
        else if (probe == QLatin1String("sites+logint"))
            actual = sitesText() + " " + QString::number(rec.Logging.LogInt);
        else if (probe == QLatin1String("logint"))
            actual = QString::number(rec.Logging.LogInt) + overflow;
        else if (probe == QLatin1String("logint+server"))
            actual = QString::number(rec.Logging.LogInt) + " " + Options().EmailSettings().SMTPServer;
        else if (probe == QLatin1String("autoprint"))
            actual = QString::number(rec.Logging.LogAutoPrint) + overflow;
        else if (probe == QLatin1String("port"))
            actual = QString::number(Options().EmailSettings().SMTPPort) + overflow;
        else if (probe == QLatin1String("notify"))
            actual = QStringList(rec.NotifyInfo.begin(), rec.NotifyInfo.end()).join(QLatin1Char('|'));
        else if (probe == QLatin1String("mainrect"))
            actual =
                (appliedMainRects.size() == 1 ? partsText(appliedMainRects[0]) : QStringLiteral("none")) +
                overflow;
        else if (probe == QLatin1String("connected"))
            actual = QStringLiteral("%1 %2 %3")
                         .arg(LineChecked(fx.row(0)) ? "checked" : "unchecked", LineIcon(fx.row(0)),
                              meter->Connected() ? "connected" : "disconnected");
        else if (probe == QLatin1String("window"))
            actual = QStringLiteral("%1 %2").arg(meter->IsLoaded() ? "loaded" : "not loaded",
                                                 MeterWindowState::of(meter)->WindowVisible() ? "shown"
                                                                                              : "hidden");
        else if (probe == QLatin1String("rect"))
            actual = pixels(MeterWindowState::of(meter)->WindowFrame());
        else if (probe == QLatin1String("markers"))
            actual = QString::number(rec.Logging.LogAppendMarkers);
        else if (probe == QLatin1String("pair"))
            actual = QStringLiteral("%1,%2")
                         .arg(rec.Logging.LogAutoPrintDetails[0])
                         .arg(rec.Logging.LogAutoPrintDetails[1]);
        else if (probe == QLatin1String("format"))
            actual = rec.Logging.LogFormat[0] + "|" + rec.Logging.LogFormat[1];
        else if (probe == QLatin1String("accpw"))
            actual = meter->accPW();
        // The probe text and the expected text are compared whole, so an extra or missing "
        // overflow" suffix fails the row as well.
        QCOMPARE(actual, expected);
    }

    void roundTripThroughTheWindows()
    {
        // An empty file is put at the path first: a missing file would send the save to the data
        // folder's Untitled.qvw instead, as untitledFallback shows.
        const QString path = folder() + QStringLiteral("/round.qvw");
        QVERIFY(writeBytes(path, QByteArray())); // as Save As leaves a new file
        SetWorkspaceFile(path);
        // Three sites, the second with no password, so the round trip must also bring back an
        // empty password.
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw one"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("81"), QString());
        CreateLocation(QStringLiteral("unit3"), QStringLiteral("82"), QStringLiteral("pw three"));
        // The second site is disconnected through its list row, so the file must bring back an
        // unchecked row with the black icon.
        DisconnectLocation(FindSiteLine(QStringLiteral("unit2:81")));
        // Every log field of the third site gets a non-default value, so each field must go
        // through the file to come back.
        LogSettings &l = LocationAt(2)->Logging;
        l.LogFile = QStringLiteral("/logs/unit3.csv");
        l.LogInt = 15;
        l.LogFormat = {QStringLiteral("head"), QStringLiteral("%mtrval1")};
        l.LogDelInt = 9;
        l.LogSizeLimit = 100;
        l.LogAutoPrint = 5;
        l.LogAutoPrintDetails = {0, 3};
        l.LogEmailAddr = QStringLiteral("a@b.c");
        l.LogEmailSubj = QString::fromUtf8("Subj \u20ac");
        l.LogAutoEmail = 6;
        l.LogAutoEmailDetails = {23, 27};
        l.LogAlarmSym = {QStringLiteral("v"), QStringLiteral("^")};
        l.LogAppendMarkers = true;
        // The last of the 20 notify entries, so the whole list has to be written and read back.
        LocationAt(2)->NotifyInfo[19] = QStringLiteral("1") + B + "60" + B + "32";
        QPointer<SiteState> shown = MeterAt(2);
        MeterWindowState::of(shown)->setWindowVisible(true);
        // Only the frame of a shown window is stored; the frame read back just below is the value
        // the load must reproduce.
        MeterWindowState::of(shown)->setWindowFrame(
            QRect(120, 45, 510, 280)); // the outer frame is what is kept
        const QString shownFrame = pixels(MeterWindowState::of(shown)->WindowFrame());
        QPointer<SiteState> hidden = MeterAt(0);
        // This site's window is placed but never shown, so its frame is not written and the load
        // gives it the default frame.
        MeterWindowState::of(hidden)->setWindowFrame(QRect(5, 6, 300, 200)); // placed but not shown: not kept
        // The main rectangle is given in twips, as the port reports it to a save.
        mainRect = WindowRectParts{Twips::fromPixels(30), Twips::fromPixels(40), Twips::fromPixels(800),
                                   Twips::fromPixels(400)};
        // The e-mail settings start from their defaults, then every field is given a value of its
        // own for the file to carry.
        Options().setEmailSettings(DefaultEmailSettings());
        Options().EmailSettings().Emails[3] = QStringLiteral("x@y.z") + B + "X" + B + "00:00 - 24:00";
        Options().EmailSettings().SMTPServer = QStringLiteral("smtp.y.z");
        Options().EmailSettings().SMTPPort = 465;
        Options().EmailSettings().ReqAuth = true;
        Options().EmailSettings().AuthUN = Base64Encode(QStringLiteral("me"));
        Options().EmailSettings().AuthPW = Base64Encode(QStringLiteral("mine"));
        Options().EmailSettings().SendersEmail = QStringLiteral("me@y.z");
        Options().EmailSettings().SendersName = QStringLiteral("Me");
        Options().EmailSettings().Subject = QStringLiteral("S");
        Options().EmailSettings().AdditionalMsg = QStringLiteral("M");
        Options().EmailSettings().UseOutlook = true;
        // A copy of the settings as saved; the load below replaces the live settings.
        const EmailSettingsRecord mail = Options().EmailSettings();
        const LogSettings log = l; // the record itself goes with the load

        // Creating and changing sites marks the workspace modified; the save must clear the mark
        // and show the file name in the caption.
        QVERIFY(WorkspaceModified());
        QVERIFY(ProcessWorkSpaceSave());
        QCOMPARE(WorkspaceFile(), path);
        QVERIFY(!WorkspaceModified());
        QCOMPARE(MainCaption(), Options().AppTitle() + QStringLiteral(" [round.qvw]"));

        // Everything is changed, then the load puts it back.
        Options().setEmailSettings(EmailSettingsRecord());
        // A different rectangle before the load, so the rectangle applied afterwards can only have
        // come from the file.
        mainRect = WindowRectParts{0, 0, Twips::fromPixels(300), Twips::fromPixels(200)};
        SetWorkspaceModified(true);
        QVERIFY(ProcessWorkSpaceLoad());
        // Running the deferred deletes makes the QPointers show that the sites of the old table
        // were destroyed by the load.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown); // the old sites were unloaded
        QVERIFY(!hidden);

        QCOMPARE(sitesText(),
                 QStringLiteral("3/3 [unit1:80,unit2:81,unit3:82] rows [unit1:80,unit2:81,unit3:82]"));
        QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("pw one"));
        QCOMPARE(MeterAt(1)->accPW(), QString());
        QCOMPARE(MeterAt(2)->accPW(), QStringLiteral("pw three"));
        QVERIFY(LineChecked(fx.row(0)) && MeterAt(0)->Connected());
        QVERIFY(!LineChecked(fx.row(1)) && !MeterAt(1)->Connected());
        QCOMPARE(LineIcon(fx.row(1)), QStringLiteral("black"));
        QVERIFY(LineChecked(fx.row(2)) && MeterAt(2)->Connected());
        // The site's log cycle takes its interval from the loaded record, not only the record
        // itself.
        QCOMPARE(SoftwareLogCycle::of(MeterAt(2))->LogInterval, qint16(15));
        QVERIFY(!MeterWindowState::of(MeterAt(0))->WindowVisible());
        QVERIFY(!MeterWindowState::of(MeterAt(1))->WindowVisible());
        QVERIFY(MeterWindowState::of(MeterAt(2))->WindowVisible());
        // The loaded frame equals the frame the window reported before the save.
        QCOMPARE(pixels(MeterWindowState::of(MeterAt(2))->WindowFrame()), shownFrame);
        // A site whose window was not shown keeps no place: its window would open where it opens
        // by default.
        QCOMPARE(pixels(MeterWindowState::of(MeterAt(0))->WindowFrame()),
                 QStringLiteral("0,0,%1,%2").arg(Twips::toPixels(11050)).arg(Twips::toPixels(4300)));
        // Exactly one rectangle is applied per load, and it equals the saved one part by part.
        QCOMPARE(appliedMainRects.size(), 1);
        QCOMPARE(partsText(appliedMainRects[0]),
                 partsText(WindowRectParts{Twips::fromPixels(30), Twips::fromPixels(40),
                                           Twips::fromPixels(800), Twips::fromPixels(400)}));
        // The record of the third site after the load; each field is compared with what was set
        // before the save.
        const LogSettings &r = LocationAt(2)->Logging;
        QCOMPARE(r.LogFile, log.LogFile);
        QCOMPARE(r.LogInt, qint16(15));
        QCOMPARE(r.LogFormat, log.LogFormat);
        QCOMPARE(r.LogDelInt, qint16(9));
        QCOMPARE(r.LogSizeLimit, qint16(100));
        QCOMPARE(r.LogAutoPrint, quint8(5));
        QCOMPARE(r.LogAutoPrintDetails, (std::array<quint8, 2>{0, 3}));
        QCOMPARE(r.LogEmailAddr, QStringLiteral("a@b.c"));
        QCOMPARE(r.LogEmailSubj, QString::fromUtf8("Subj \u20ac"));
        QCOMPARE(r.LogAutoEmail, quint8(6));
        QCOMPARE(r.LogAutoEmailDetails, (std::array<quint8, 2>{23, 27}));
        QCOMPARE(r.LogAlarmSym, log.LogAlarmSym);
        QVERIFY(r.LogAppendMarkers);
        QCOMPARE(LocationAt(2)->NotifyInfo[19], QStringLiteral("1") + B + "60" + B + "32");
        // Site 0's LogInt was never set by hand: the value given when the site was created was
        // saved and loaded back.
        QCOMPARE(LocationAt(0)->Logging.LogInt, qint16(180)); // site defaults of creation were stored
        // The e-mail entries and the credentials are compared with the copy directly, since
        // emailText prints neither.
        QCOMPARE(Options().EmailSettings().Emails, mail.Emails);
        QCOMPARE(emailText(), QStringLiteral("smtp.y.z|465|S|Me|me@y.z"));
        QCOMPARE(Options().EmailSettings().AuthUN, mail.AuthUN);
        QCOMPARE(Options().EmailSettings().AuthPW, mail.AuthPW);
        QVERIFY(Options().EmailSettings().ReqAuth && Options().EmailSettings().UseOutlook);
        QCOMPARE(Options().EmailSettings().AdditionalMsg, QStringLiteral("M"));
        // A load leaves the workspace unmodified and polling on.
        QVERIFY(!WorkspaceModified());
        QVERIFY(PollTimer()->isEnabled());
    }

    void failedSaveKeepsTheOldFile_data()
    {
        // Two ways a save can fail: a file and folder that cannot be written, or a file name so
        // long that no other name can be made beside it.
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only file in a read-only folder") << "read-only";
        QTest::newRow("no room for a temporary file beside it") << "long name";
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, how);
        const QString dir = folder() + QStringLiteral("/locked");
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        // 251 characters plus ".qvw" make 255, the longest name common Linux file systems allow,
        // so any longer temporary name in the same folder cannot be created.
        const QString path =
            dir + QLatin1Char('/') +
            (how == QLatin1String("long name") ? QString(251, QLatin1Char('w')) + QStringLiteral(".qvw")
                                               : QStringLiteral("kept.qvw"));
        // The old workspace, loaded so that it is the workspace in use.
        QVERIFY(writeRecords(path, {"[MainRect]", "[NEWHOST]unit1:80", "[HOST.CONNECTED]1"}));
        // The file as loaded, so that the check after the failed save shows not one byte of it
        // changed.
        const QByteArray old = readBytes(path);
        SetWorkspaceFile(path);
        // The file is loaded first so that it is the workspace in use; the save below writes over
        // it rather than looking for another name.
        QVERIFY(ProcessWorkSpaceLoad());

        // A new site makes the workspace modified, so the save has something to write.
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("pw"));
        QVERIFY(WorkspaceModified());
        bool immutable = false;
        if (how == QLatin1String("read-only")) {
            // Read and execute are kept on the folder so the file can still be found and read
            // while nothing in the folder can be written.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
            // geteuid() == 0: the superuser ignores permission bits, so only the immutable
            // attribute makes the save fail.
            if (::geteuid() == 0) {
                // Permissions do not stop the superuser; the immutable attribute does.
                immutable = setImmutable(path, true);
                if (!immutable) {
                    // The folder is made writable again before skipping, so that removing it at
                    // the start of the next run still works.
                    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                    QSKIP("This file system cannot make the file read-only for the superuser.");
                }
            }
        }
        // The error log is removed so that the check below sees only the error of this save.
        QFile::remove(ErrorLogFile());
        // The result is kept and the file and folder are unlocked before any check, so a failing
        // check cannot leave a locked folder behind for later tests.
        const bool saved = ProcessWorkSpaceSave();
        if (immutable)
            setImmutable(path, false);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        QVERIFY(!saved);
        QCOMPARE(readBytes(path), old);
        // Hidden files are counted too, so a temporary file with a dot name left by the failed
        // save would fail the check.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left
        QCOMPARE(WorkspaceFile(), path);
        QVERIFY(WorkspaceModified());
        // The caption ending in "*]" shows the workspace is still marked as not saved.
        QVERIFY(MainCaption().endsWith(QStringLiteral("*]")));
        // One event list entry and one error log entry for one failed save.
        QCOMPARE(fx.countInEventList(QStringLiteral("ERROR | The workspace could not be saved to")), 1);
        QVERIFY(
            errorLogText().contains(QStringLiteral("in procedure ProcessWorkSpaceSave of Module modMain")));
        // Only the read-only row can become writable again; the long name stays too long for any
        // temporary name.
        if (how == QLatin1String("read-only")) {
            // Once the file can be written again, the same save succeeds.
            QVERIFY(ProcessWorkSpaceSave());
            QVERIFY(readBytes(path).contains("unit2:80"));
        }
    }

    void unreadableWorkspaceIsNotSavedOver_data()
    {
        // Four ways a file can fail to load, each of which must leave the workspace in use
        // untouched.
        QTest::addColumn<QString>("how");
        QTest::newRow("not a workspace") << "garbage";
        QTest::newRow("read error") << "read error";
        QTest::newRow("no read permission") << "no permission";
        // Site indices are 16-bit: one site more than the table holds would wrap to another site.
        QTest::newRow("more sites than the table holds") << "too many sites";
    }
    void unreadableWorkspaceIsNotSavedOver()
    {
        QFETCH(QString, how);
        // The superuser reads any file, so this row would load and could not fail.
        if (how == QLatin1String("no permission") && ::geteuid() == 0)
            QSKIP("The superuser reads every file; the other rows cover this path.");
        // A good workspace is loaded first; it must stay the workspace in use through the failed
        // load.
        const QString good = folder() + QStringLiteral("/good.qvw");
        QVERIFY(writeRecords(good, {"[MainRect]", "[NEWHOST]kept:1", "[HOST.CONNECTED]1"}));
        SetWorkspaceFile(good);
        QVERIFY(ProcessWorkSpaceLoad());

        QString bad = folder() + QStringLiteral("/bad.qvw");
        QByteArray badBytes = QByteArray("this is not a workspace at all");
        if (how == QLatin1String("read error")) {
            // This path is never written over and is not read back at the end, which is why the
            // final byte check leaves this row out.
            bad = QStringLiteral("/proc/self/mem"); // opens, but reading it fails
        } else if (how == QLatin1String("too many sites")) {
            // MaxSites + 1 sites: the loop runs from 0 to MaxSites inclusive, and the expected
            // message below gives the count as 32768 against 32767 supported.
            QStringList records{QStringLiteral("[MainRect]")};
            for (qsizetype i = 0; i <= MaxSites; ++i)
                records << QStringLiteral("[NEWHOST]unit%1:80").arg(i) << QStringLiteral("[HOST.CONNECTED]1");
            QVERIFY(writeRecords(bad, records));
            // The bytes as written, to show after the save that the refused file was not written
            // over.
            badBytes = readBytes(bad);
        } else {
            QVERIFY(writeBytes(bad, badBytes));
        }
        // With every permission removed the file exists but cannot be opened for reading.
        if (how == QLatin1String("no permission"))
            QFile::setPermissions(bad, QFileDevice::Permissions());

        SetWorkspaceFile(bad);
        // Marked modified so the check after the failed load shows that the load left the mark as
        // it was.
        SetWorkspaceModified(true);
        // A refused load returns false, shows one box naming the file and adds one event list
        // entry.
        QVERIFY(!ProcessWorkSpaceLoad());
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts[0].contains(bad));
        QCOMPARE(fx.countInEventList(QStringLiteral("ERROR | The workspace file \"") + bad), 1);
        if (how == QLatin1String("too many sites"))
            QVERIFY2(
                boxes.texts[0].contains(QStringLiteral("it names 32768 sites; at most 32767 are supported")),
                qPrintable(boxes.texts[0]));
        QVERIFY(
            errorLogText().contains(QStringLiteral("in procedure ProcessWorkSpaceLoad of Module modMain")));
        // The site list and the workspace in use stay.
        QCOMPARE(WorkspaceFile(), good);
        // The table, its rows and the connected state are those of the good workspace.
        QCOMPARE(sitesText(), QStringLiteral("1/1 [kept:1] rows [kept:1]"));
        QVERIFY(MeterAt(0)->Connected());
        QVERIFY(WorkspaceModified());

        // The next save goes to the workspace in use, not to the file that failed to load.
        QVERIFY(ProcessWorkSpaceSave());
        QCOMPARE(WorkspaceFile(), good);
        if (how != QLatin1String("read error")) {
            // Permissions are given back so the refused file can be read and compared with the
            // bytes it held.
            QFile::setPermissions(bad, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(readBytes(bad), badBytes);
        }
        QVERIFY(readBytes(good).contains("kept:1"));
    }

    // A damaged file is refused whole through the unreadable-file path, with the file and the first
    // bad record named: nothing of it is loaded, it is not touched, and the next save goes to the
    // workspace in use instead of over it.
    void damagedWorkspaceIsRefusedWhole_data()
    {
        // Each row is a whole file; reason is the start of the explanation the message box must
        // give.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // empty: any record may be the first that shows it
        // A file as the writer makes it, then changed one way per row.
        const QByteArray whole = writtenWorkspace();
        const QList<qsizetype> at = recordOffsets(whole);
        // The offsets must end at the file's size, and there must be more than 40 of them, for the
        // rows to cover every kind of record.
        QVERIFY(at.last() == whole.size() && at.size() > 40);
        // The last offset is the file's size, not a record, so the loop stops one short of it.
        for (qsizetype r = 0; r + 1 < at.size(); ++r) {
            const qsizetype o = at[r];
            const int number = int(r + 1);
            // The stored length of the record, low byte first.
            const quint16 length = quint16(quint8(whole[o]) | (quint8(whole[o + 1]) << 8));
            // A length one too long or one too short misframes every record after it, so the fault
            // may show first at any later record.
            for (int step : {+1, -1}) {
                // At length 0 a step of -1 would wrap the length to 0xFFFF, so that row is left
                // out.
                if (length == 0 && step < 0)
                    continue;
                QByteArray changed = whole;
                changed[o] = char((length + step) & 0xFF);
                changed[o + 1] = char(((length + step) >> 8) & 0xFF);
                // An empty reason, since which record first shows the bad length depends on what
                // the misframed bytes happen to read as.
                QTest::addRow("record %d length %+d", number, step) << changed << QString();
            }
            // The expected message names the record counting from 1 and the byte offset where it
            // starts.
            const QString cut = QStringLiteral("record %1 at byte %2 ").arg(number).arg(o);
            // Without a whole record the first bytes are no workspace at all.
            const QString none = QStringLiteral("not a workspace file");
            // Only the first length byte of the record is kept; for the first record this leaves
            // no whole record, hence "not a workspace file".
            QTest::addRow("cut within the length of record %d", number)
                << whole.left(o + 1)
                << (r == 0 ? none
                           : cut + QStringLiteral("is cut off by the end of the file within its length"));
            // Both length bytes kept but nothing after them; for the first record this is still no
            // whole record.
            QTest::addRow("cut after the length of record %d", number)
                << whole.left(o + 2)
                << (r == 0 ? none : cut + QStringLiteral("runs past the end of the file"));
            // The file ends halfway into the record's body: a body from byte 2 to byte 20 is cut
            // to (2 + 20) / 2 + 1 = 12 bytes.
            QTest::addRow("cut inside record %d", number)
                << whole.left((o + 2 + at[r + 1]) / 2 + 1)
                << cut + QStringLiteral("runs past the end of the file");
            // All of the record but its last byte: the smallest cut that still runs past the end.
            QTest::addRow("record %d one byte short", number)
                << whole.left(at[r + 1] - 1) << cut + QStringLiteral("runs past the end of the file");
        }
        // A valid file whose second site's key is filled in below, one bad key per row.
        const QStringList records{"[MainRect]", "[NEWHOST]site1:80", "[HOST.CONNECTED]1", "[NEWHOST]%1",
                                  "[HOST.CONNECTED]1"};
        // The bytes of the first three records, so the offset of the fourth record, where the bad
        // key is, in the expected message.
        const qsizetype secondSite = framed(records.mid(0, 3)).size();
        // Each of these keys is refused as no host:port; the rest of the file is valid, so the key
        // alone refuses the file.
        for (const QString &key :
             {QStringLiteral("site2"), QString(), QStringLiteral("site2:"), QStringLiteral("site2:0"),
              QStringLiteral("site2:49152"), QStringLiteral("site2:080"), QStringLiteral("site2:80\x10"),
              QStringLiteral("site 2:80"), QStringLiteral("user@site2:80")}) {
            QStringList bad = records;
            bad[3] = bad[3].arg(key);
            // PeerText::printable puts the control character into a form a row name and the
            // message can show.
            QTest::addRow("site key \"%s\"", qPrintable(PeerText::printable(key)))
                << framed(bad)
                << QStringLiteral("record 4 at byte %1 names the site \"%2\", which is no host:port")
                       .arg(secondSite)
                       .arg(PeerText::printable(key));
        }
    }
    void damagedWorkspaceIsRefusedWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // A good workspace in use, which the refused file must leave in place.
        const QString good = folder() + QStringLiteral("/good.qvw");
        QVERIFY(writeRecords(good, {"[MainRect]", "[NEWHOST]kept:1", "[HOST.CONNECTED]1"}));
        SetWorkspaceFile(good);
        QVERIFY(ProcessWorkSpaceLoad());

        const QString bad = folder() + QStringLiteral("/damaged.qvw");
        QVERIFY(writeBytes(bad, bytes));
        SetWorkspaceFile(bad);
        SetWorkspaceModified(true);
        // The load fails, with one box whose text starts with the file name and the reason and
        // ends with the promise not to save over it.
        QVERIFY(!ProcessWorkSpaceLoad());
        QCOMPARE(boxes.texts.size(), 1);
        const QString told = boxes.texts[0];
        const QString start =
            QStringLiteral("The workspace file \"") + bad + QStringLiteral("\" could not be read (");
        // With an empty reason only "record " has to follow, since any record may be named.
        QVERIFY2(told.startsWith(start + (reason.isEmpty() ? QStringLiteral("record ") : reason)),
                 qPrintable(told));
        QVERIFY(told.endsWith(QStringLiteral("It was not loaded and will not be saved over.")));
        QCOMPARE(fx.countInEventList(QStringLiteral("ERROR | The workspace file \"") + bad), 1);

        // Nothing of the damaged file was loaded, and the next save goes to the good file and
        // leaves the damaged one as it was.
        QCOMPARE(sitesText(), QStringLiteral("1/1 [kept:1] rows [kept:1]"));
        QCOMPARE(WorkspaceFile(), good);
        QVERIFY(ProcessWorkSpaceSave());
        QCOMPARE(WorkspaceFile(), good);
        QCOMPARE(readBytes(bad), bytes);
    }

    // The same file whole loads, and saved without a change gives its bytes back.
    void writtenWorkspaceSavesBackTheSameBytes()
    {
        const QByteArray whole = writtenWorkspace();
        const QString path = folder() + QStringLiteral("/whole.qvw");
        QVERIFY(writeBytes(path, whole));
        SetWorkspaceFile(path);
        // The port reports the file's own rectangle, so that the MainRect record the save writes
        // is the same as the one loaded.
        mainRect = WindowRectParts{1200, 900, 9000, 6000};
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(sitesText(), QStringLiteral("2/2 [site1:80,site2:8081] rows [site1:80,site2:8081]"));
        QVERIFY(ProcessWorkSpaceSave());
        // An unchanged save gives the file back byte for byte.
        QCOMPARE(readBytes(path), whole);
        QVERIFY(boxes.texts.isEmpty());
    }

    // Every site the workspace loads gets its notification pass with its timer, each timer at its
    // own phase of the period; the timer runs while the site is connected.
    void loadedSitesGetTheirNotificationTimers()
    {
        const QString path = folder() + QStringLiteral("/whole.qvw");
        QVERIFY(writeBytes(path, writtenWorkspace()));
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        // The list of sites is copied, so the walk does not depend on the table while the checks
        // run.
        const QList<QPointer<SiteState>> sites = ProgramSiteTable().sites();
        QSet<int> phases;
        int running = 0;
        for (SiteState *site : sites) {
            QVERIFY(site && site->IsLoaded());
            // qobject_cast gives null if the site's notification part is no NotificationPass,
            // which the next check then fails.
            auto *pass = qobject_cast<NotificationPass *>(ExistingSitePart<SiteNotification>(site));
            QVERIFY(pass);
            const WinTimer *timer = pass->tmrProcessEmails();
            QCOMPARE(timer->interval(), 10000);
            QVERIFY(timer->phase() >= 0 && timer->phase() < 10000);
            // The timer runs just when the site's row is checked, that is while the site is
            // connected.
            QCOMPARE(timer->isEnabled(), LineChecked(&site->Line));
            running += timer->isEnabled() ? 1 : 0;
            phases.insert(timer->phase());
        }
        // One distinct phase per site.
        QCOMPARE(phases.size(), sites.size());
        // The sites of writtenWorkspace are connected, so at least one timer must be running.
        QVERIFY(running > 0);
    }

    // Records of kinds the program does not know are skipped, counted and named once.
    void unknownRecordsAreNamed()
    {
        const QString path = folder() + QStringLiteral("/unknown.qvw");
        // Five records are of unknown kinds; [Other] appears twice but is named once, and
        // [host.logint] differs from the real key only in its case.
        QVERIFY(writeRecords(path, {"no key here", "[Other]1", "[NEWHOST]a:1", "[Other]2", "[HOST.UNKNOWN]1",
                                    "[host.logint]9", "[HOST.LOGINT]7"}));
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        // Only the correctly written key sets the value.
        QCOMPARE(LocationAt(0)->Logging.LogInt, qint16(7));
        // The whole event list entry, with its count of five and four names, must appear exactly
        // once.
        QCOMPARE(
            fx.countInEventList(QStringLiteral("ERROR | The workspace file \"") + path +
                             QStringLiteral("\" holds 5 record(s) of kinds this program does not know (a "
                                            "record without a key, [Other], [HOST.UNKNOWN], [host.logint]); "
                                            "they were skipped and will not be saved again.")),
            1);
        QVERIFY(errorLogText().contains(QStringLiteral("[HOST.UNKNOWN], [host.logint]")));
        // Unknown records do not refuse the file, so no box is shown.
        QVERIFY(boxes.texts.isEmpty());
    }

    // Save As over another existing workspace: the file is not emptied first, and is replaced only by
    // a save that succeeds.
    void saveAsOverAnExistingFile()
    {
        const QString other = folder() + QStringLiteral("/other.qvw");
        // The other file holds a site, so a save that emptied it before failing would show.
        QVERIFY(writeRecords(other, {"[MainRect]", "[NEWHOST]other:1"}));
        const QByteArray old = readBytes(other);
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw one"));
        SetWorkspaceFile(other);
        // ChooseWorkspaceFile stands for the operator's choice in Save As, which lets the save
        // replace a file that is not the workspace in use.
        ChooseWorkspaceFile(other);
        // Every file save now fails with this text, as if the disk were full.
        FileSave::setFaultForTests([](const QString &) { return QStringLiteral("No space left on device"); });
        const bool saved = ProcessWorkSpaceSave();
        // The fault is removed before any check, so the saves after it are real.
        FileSave::setFaultForTests({});
        QVERIFY(!saved);
        // The failed save left the old contents whole: the file was not emptied before the write.
        QCOMPARE(readBytes(other), old);
        QVERIFY(ProcessWorkSpaceSave());
        QCOMPARE(WorkspaceFile(), other);
        // The successful save wrote the current site and nothing of the old contents.
        QVERIFY(readBytes(other).contains("unit1:80"));
        QVERIFY(!readBytes(other).contains("other:1"));
    }

    // Another program (another user's copy, say) writes the workspace in use after this program
    // loaded it: the save is refused and the file left as the other program wrote it, until the
    // operator confirms the replacement. A file written again with the bytes it held is no change.
    // After a save, or a load of the file as it now is, the next save goes through.
    void changedFileIsNotSavedOver_data()
    {
        // change is how the file is written over after the load; an empty reason means the save
        // goes through.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason"); // empty: the save goes through
        QTest::newRow("unchanged") << "none"
                                   << "";
        QTest::newRow("same bytes written again") << "same"
                                                  << "";
        QTest::newRow("a site more") << "grow"
                                     << "now holds %1 bytes, %2 when this program last loaded or saved it";
        QTest::newRow("same size, other bytes") << "flip"
                                                << "the same size, other contents";
    }
    void changedFileIsNotSavedOver()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        const QString path = folder() + QStringLiteral("/shared.qvw");
        // A loaded workspace with one site, then a site more, so the save has something to write.
        QVERIFY(writeRecords(path, {"[MainRect]", "[NEWHOST]unit1:80", "[HOST.CONNECTED]0"}));
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("pw two"));
        // The file as loaded; the grow and flip rows change this copy before writing it back.
        QByteArray other = readBytes(path);
        // The size at load, which the grow row's reason names next to the new size.
        const qsizetype loaded = other.size();
        // A framed NEWHOST record of 19 bytes, two length bytes 0x10 and 0x00 and the 17
        // characters, makes the file larger.
        if (change == QLatin1String("grow"))
            other += QByteArray("\x10\x00[NEWHOST]unit3:80", 19);
        else if (change == QLatin1String("flip"))
            other.replace("unit1", "unitX");
        // The "same" row writes its bytes again with a later time, so a change is judged by the
        // contents and not only by the modification time.
        if (change != QLatin1String("none")) {
            QTest::qWait(20); // a later modification time
            QVERIFY(writeBytes(path, other));
        }
        // The event list is emptied so that the count below sees only the entry of this save.
        EventList::instance()->clearRows();

        const bool saved = ProcessWorkSpaceSave();
        // The save goes through exactly in the rows without a reason.
        QCOMPARE(saved, reason.isEmpty());
        QCOMPARE(LastWorkspaceSave().file, path);
        if (saved) {
            QCOMPARE(LastWorkspaceSave().outcome, WorkspaceSaveResult::Saved);
            QVERIFY(readBytes(path).contains("unit2:80"));
            return;
        }
        // A refused save reports ChangedElsewhere, with a reason that starts with the time of the
        // change and ends with the row's text.
        QCOMPARE(LastWorkspaceSave().outcome, WorkspaceSaveResult::ChangedElsewhere);
        if (reason.contains(QLatin1String("%1")))
            reason = reason.arg(other.size()).arg(loaded);
        QVERIFY2(LastWorkspaceSave().reason.startsWith(QStringLiteral("changed at ")) &&
                     LastWorkspaceSave().reason.endsWith(reason),
                 qPrintable(LastWorkspaceSave().reason));
        // The file stays as the other program wrote it, and the workspace stays modified.
        QCOMPARE(readBytes(path), other);
        QVERIFY(WorkspaceModified());
        QCOMPARE(
            fx.countInEventList(QStringLiteral("ERROR | The workspace file \"") + path +
                                QStringLiteral("\" was changed by another program since this program loaded "
                                               "or last saved it (") +
                                LastWorkspaceSave().reason + QStringLiteral("); it was not saved over.")),
            1);
        // Asking again changes nothing; the confirmed replacement writes the file, once.
        QVERIFY(!ProcessWorkSpaceSave());
        QCOMPARE(readBytes(path), other);
        // ChooseWorkspaceFile confirms the replacement; the save after it writes over the changed
        // file.
        ChooseWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceSave());
        QVERIFY(readBytes(path).contains("unit2:80"));
        QVERIFY(!WorkspaceModified());
        // After that save the file as written is the new reference, so a further save goes
        // through.
        QVERIFY(ProcessWorkSpaceSave());

        // Changed again and loaded as it now is: the file is the workspace in use again.
        QTest::qWait(20);
        // Written over again after the save; the save is refused until a load takes the file as it
        // now is.
        QVERIFY(writeBytes(path, other));
        QVERIFY(!ProcessWorkSpaceSave());
        QVERIFY(ProcessWorkSpaceLoad());
        QVERIFY(ProcessWorkSpaceSave());
    }

    void workspaceInUseThatBecameUnreadable()
    {
        const QString path = folder() + QStringLiteral("/spoilt.qvw");
        // A good file is loaded first so that it is the workspace in use before it is spoilt.
        QVERIFY(writeRecords(path, {"[NEWHOST]a:1"}));
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        QVERIFY(writeBytes(path, "spoilt"));
        // The load of the spoilt file fails and leaves no workspace in use.
        QVERIFY(!ProcessWorkSpaceLoad());
        // No workspace is in use any more: the start-up name, and a save goes elsewhere.
        QCOMPARE(WorkspaceFile(), ProgramFolder() + QStringLiteral("/Untitled.qvw"));
        // The data folder's Untitled.qvw is removed so that the fallback save takes that name and
        // not a numbered one.
        QFile::remove(Options().DataFolder() + QStringLiteral("/Untitled.qvw"));
        QVERIFY(ProcessWorkSpaceSave());
        // The spoilt file is not written over; the save goes to Untitled.qvw in the data folder
        // instead.
        QCOMPARE(readBytes(path), QByteArray("spoilt"));
        QCOMPARE(WorkspaceFile(), Options().DataFolder() + QStringLiteral("/Untitled.qvw"));
        // The file made by the fallback is removed so later tests start without it.
        QFile::remove(WorkspaceFile());
    }

    void untitledFallback()
    {
        const QString untitled = Options().DataFolder() + QStringLiteral("/Untitled.qvw");
        const QString next = Options().DataFolder() + QStringLiteral("/Untitled (1).qvw");
        // Both names are removed first so that the fallback starts from the plain Untitled.qvw.
        QFile::remove(untitled);
        QFile::remove(next);

        // A missing workspace file: the data folder's Untitled.qvw, which becomes the workspace.
        SetWorkspaceFile(folder() + QStringLiteral("/missing.qvw"));
        // A site, so that the save writes a workspace with something in it.
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QString());
        QVERIFY(ProcessWorkSpaceSave());
        QCOMPARE(WorkspaceFile(), untitled);
        QVERIFY(readBytes(untitled).contains("unit1:80"));
        QCOMPARE(MainCaption(), Options().AppTitle() + QStringLiteral(" [Untitled.qvw]"));
        // Saved again, it is the workspace in use and is written over.
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QString());
        QVERIFY(ProcessWorkSpaceSave());
        QCOMPARE(WorkspaceFile(), untitled);
        QVERIFY(readBytes(untitled).contains("unit2:80"));
        // The second save wrote over the same file and did not make a numbered one.
        QVERIFY(!QFile::exists(next));

        // Another Untitled.qvw that is not the workspace in use is never replaced.
        const QByteArray other = readBytes(untitled);
        // A fresh fixture: Untitled.qvw is no longer the workspace in use, though it still holds
        // the sites saved above.
        fx.tearDown();
        fx.setUp();
        SetWorkspaceFile(folder() + QStringLiteral("/missing.qvw"));
        CreateLocation(QStringLiteral("unit9"), QStringLiteral("90"), QString());
        // First a load elsewhere, so that Untitled.qvw is not the file in use.
        const QString elsewhere = folder() + QStringLiteral("/elsewhere.qvw");
        // A workspace loaded from elsewhere, so that the workspace in use is neither Untitled
        // file.
        QVERIFY(writeRecords(elsewhere, {"[NEWHOST]unit9:90"}));
        SetWorkspaceFile(elsewhere);
        QVERIFY(ProcessWorkSpaceLoad());
        // A missing workspace file again, which sends the save to an Untitled name; Untitled.qvw
        // holds another workspace, so the save goes to Untitled (1).qvw.
        SetWorkspaceFile(folder() + QStringLiteral("/missing.qvw"));
        QVERIFY(ProcessWorkSpaceSave());
        QCOMPARE(WorkspaceFile(), next);
        QCOMPARE(readBytes(untitled), other);
        QVERIFY(readBytes(next).contains("unit9:90"));
        QCOMPARE(MainCaption(), Options().AppTitle() + QStringLiteral(" [Untitled (1).qvw]"));

        // An existing file with contents that is not the workspace in use (the start-up name of a
        // program folder that holds an older Untitled.qvw) is not written over either.
        const QString startName = folder() + QStringLiteral("/Untitled.qvw");
        // An existing file with contents that is not a workspace in use, as a program folder with
        // an older Untitled.qvw would hold.
        QVERIFY(writeBytes(startName, "someone's sites"));
        SetWorkspaceFile(startName);
        // The numbered file is removed so that the save can take that name again.
        QFile::remove(next);
        QVERIFY(ProcessWorkSpaceSave());
        QCOMPARE(readBytes(startName), QByteArray("someone's sites"));
        // The save went to the data folder's Untitled (1).qvw, not over the file of the start-up
        // name.
        QCOMPARE(WorkspaceFile(), next);
        QFile::remove(untitled);
        QFile::remove(next);
    }

    // Runs with the default options start without a workspace and save at exit: each run with sites
    // saves to the file the run before saved, so the data folder keeps one Untitled.qvw; a run that
    // ends without a site does not write over the sites saved before. Another Untitled file is
    // written over when it holds no site; one that holds sites gets a fresh name beside it.
    void untitledOfEveryRunIsOneFile()
    {
        // Every Untitled file is removed so the counts below see only the files these runs make.
        const QDir data(Options().DataFolder());
        for (const QString &f : data.entryList({QStringLiteral("Untitled*.qvw")}, QDir::Files))
            QFile::remove(data.filePath(f));
        const QString untitled = Options().DataFolder() + QStringLiteral("/Untitled.qvw");
        const QString next = Options().DataFolder() + QStringLiteral("/Untitled (1).qvw");
        // Without the settings file no last file is recorded, as on a first run.
        QFile::remove(Options().SettingsFile());
        // A run as the program starts and ends it: the start-up name, then the save and
        // LoadLASTFILE at exit.
        auto run = [this](const QString &host) {
            // A fresh fixture per run, as a new start of the program.
            fx.tearDown();
            fx.setUp();
            // The start-up name in the program folder, which the save sends to the data folder.
            SetWorkspaceFile(ProgramFolder() + QStringLiteral("/Untitled.qvw"));
            if (!host.isEmpty())
                CreateLocation(host, QStringLiteral("80"), QString());
            const bool saved = ProcessWorkSpaceSave();
            // The file just saved is recorded as the last file, as the program does at exit.
            WriteIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"), WorkspaceFile());
            return saved;
        };
        // Three runs with sites all save to one Untitled.qvw: each time it is the last run's file.
        QVERIFY(run(QStringLiteral("unit1")));
        QVERIFY(run(QStringLiteral("unit2")));
        QVERIFY(run(QStringLiteral("unit3")));
        QCOMPARE(WorkspaceFile(), untitled);
        QCOMPARE(data.entryList({QStringLiteral("Untitled*.qvw")}, QDir::Files), QStringList{"Untitled.qvw"});
        QVERIFY(readBytes(untitled).contains("unit3:80"));
        // A run without a site keeps the last run's sites and saves beside them, to a file that
        // the next run without a site takes again.
        QVERIFY(run(QString()));
        // A run without a site does not write over the sites of the run before; it saves to
        // Untitled (1).qvw.
        QCOMPARE(WorkspaceFile(), next);
        QVERIFY(readBytes(untitled).contains("unit3:80"));
        // The next run without a site takes the same Untitled (1).qvw again rather than a new
        // name.
        QVERIFY(run(QString()));
        QCOMPARE(WorkspaceFile(), next);
        QCOMPARE(data.entryList({QStringLiteral("Untitled*.qvw")}, QDir::Files),
                 (QStringList{"Untitled (1).qvw", "Untitled.qvw"}));
        QFile::remove(next);

        // Untitled.qvw that holds sites but is not the last run's file keeps them ...
        WriteIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"), folder() + "/other.qvw");
        // With the last file named elsewhere, Untitled.qvw is not the last run's file and keeps
        // its sites; the run saves to Untitled (1).qvw.
        QVERIFY(run(QStringLiteral("unit4")));
        QCOMPARE(WorkspaceFile(), next);
        QVERIFY(readBytes(untitled).contains("unit3:80"));
        QVERIFY(readBytes(next).contains("unit4:80"));
        // ... one without a site is written over; a file that is no workspace is kept.
        QVERIFY(writeRecords(next, {"[MainRect]1"}));
        // A file that is no workspace, which no run may write over.
        const QString second = Options().DataFolder() + QStringLiteral("/Untitled (2).qvw");
        QVERIFY(writeBytes(second, "not a workspace"));
        // No last file, so Untitled (1).qvw is not the last run's file; it holds only a MainRect
        // and no site, and so is written over.
        WriteIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"), QString());
        QVERIFY(run(QStringLiteral("unit5")));
        QCOMPARE(WorkspaceFile(), next);
        QVERIFY(readBytes(next).contains("unit5:80"));
        QCOMPARE(readBytes(second), QByteArray("not a workspace"));
        // The Untitled files and the settings file are removed so later tests start without them.
        for (const QString &f : data.entryList({QStringLiteral("Untitled*.qvw")}, QDir::Files))
            QFile::remove(data.filePath(f));
        QFile::remove(Options().SettingsFile());
    }

    void noSecretInTheFileTheLogOrTheEventList()
    {
        const QString path = folder() + QStringLiteral("/secrets.qvw");
        // An empty file at the path, so that the save writes there.
        QVERIFY(writeBytes(path, QByteArray()));
        SetWorkspaceFile(path);
        // The error log is removed so the search below sees only what this save and load wrote.
        QFile::remove(ErrorLogFile());
        // One site password and two e-mail credentials, none of which may appear in any form in
        // the file, the error log or the event list.
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("Unit-Secret-1"));
        Options().setEmailSettings(DefaultEmailSettings());
        Options().EmailSettings().AuthUN = Base64Encode(QStringLiteral("Mail-User-2"));
        Options().EmailSettings().AuthPW = Base64Encode(QStringLiteral("Mail-Secret-3"));
        // An overlong text is cut, and that is logged.
        LocationAt(0)->Logging.LogFormat[0] = QString(70000, QLatin1Char('h'));
        // The save goes through although one value is too long for a record; the cut is logged.
        QVERIFY(ProcessWorkSpaceSave());
        QVERIFY(ProcessWorkSpaceLoad());
        // Key and value together are cut to 65536 characters: the value read back is 65536 less
        // the 16 characters of "[HOST.LOGFORMAT]", that is 65520.
        QCOMPARE(LocationAt(0)->Logging.LogFormat[0].size() + QStringLiteral("[HOST.LOGFORMAT]").size(),
                 65536);
        // The error log names WriteBinString, where the value was cut.
        QVERIFY(errorLogText().contains(QStringLiteral("WriteBinString")));
        // The password still comes back whole after the save and load.
        QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("Unit-Secret-1"));

        // fromLatin1 maps each byte of the file to one character, so any byte sequence of a secret
        // can be found.
        const QString file = QString::fromLatin1(readBytes(path));
        const QString log = errorLogText();
        const QString events = fx.eventMessages().join(QLatin1Char('\n'));
        for (const QString &secret : {QStringLiteral("Unit-Secret-1"), QStringLiteral("Mail-User-2"),
                                      QStringLiteral("Mail-Secret-3")}) {
            // Each secret is looked for as it is, Base64-encoded once and Base64-encoded twice,
            // the forms the older files used.
            for (const QString &form : {secret, Base64Encode(secret), Base64Encode(Base64Encode(secret))}) {
                QVERIFY2(!file.contains(form), qPrintable(form));
                QVERIFY2(!log.contains(form), qPrintable(form));
                QVERIFY2(!events.contains(form), qPrintable(form));
            }
        }
    }

    // A password that cannot be protected (the key file damaged) does not stop the save: the other
    // edits are written, that one value stays as the file held it (never in clear), and the event
    // list and the error log name it.
    void passwordThatCannotBeProtectedDoesNotStopTheSave()
    {
        const QString path = folder() + QStringLiteral("/keyless.qvw");
        // The protected form of the password, written into the file as a save would write it.
        const QString heldA = ProtectSecret(QStringLiteral("pw a"));
        // Site a has a stored password and site b none; both have a LogInt, so the save can be
        // checked for the other edits.
        QVERIFY(writeRecords(path, {"[NEWHOST]a:80", "[HOST.ACCPW]" + heldA, "[HOST.LOGINT]30",
                                    "[NEWHOST]b:80", "[HOST.LOGINT]30"}));
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        QFile::remove(ErrorLogFile());
        // The key file is moved aside and replaced by a short one that cannot serve as a key.
        const QString keyFile = DataProtection::keyFilePath();
        QFile::remove(keyFile + ".saved");
        QVERIFY(QFile::rename(keyFile, keyFile + ".saved"));
        QFile bad(keyFile);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("short");
        bad.close();
        // The guard puts the key file back even when a check fails early, so later tests find
        // their key.
        const auto restoreKey = [keyFile] {
            QFile::remove(keyFile);
            QFile::rename(keyFile + ".saved", keyFile);
        };
        auto restore = qScopeGuard(restoreKey);

        // Both sites get new passwords and new LogInt values; only the passwords should fail to be
        // stored.
        MeterAt(0)->setAccPW(QStringLiteral("New-Secret-A"));
        MeterAt(1)->setAccPW(QStringLiteral("New-Secret-B"));
        LocationAt(0)->Logging.LogInt = 45;
        LocationAt(1)->Logging.LogInt = 60;
        SetWorkspaceModified(true);
        QVERIFY(ProcessWorkSpaceSave());
        const QByteArray saved = readBytes(path);
        // The LogInt edits were written.
        QVERIFY(saved.contains("[HOST.LOGINT]45"));
        QVERIFY(saved.contains("[HOST.LOGINT]60"));
        // Site a's value is the one the file already held, still protected; neither new password
        // is in the file in clear or in Base64.
        QVERIFY(saved.contains(("[HOST.ACCPW]" + heldA).toLatin1()));
        for (const QString &secret : {QStringLiteral("New-Secret-A"), QStringLiteral("New-Secret-B")}) {
            QVERIFY(!saved.contains(secret.toLatin1()));
            QVERIFY(!saved.contains(Base64Encode(secret).toLatin1()));
        }
        // One event list entry names both sites whose passwords were not stored.
        const QString told =
            QStringLiteral("The workspace was saved, but these passwords could not be protected "
                           "for this user and were not stored: a:80, b:80.");
        QCOMPARE(fx.countInEventList(told), 1);
        QVERIFY(errorLogText().contains(QStringLiteral("ProcessWorkSpaceSave")));
        // The save leaves the workspace modified, and the caption says so.
        QVERIFY(WorkspaceModified()); // what was not stored is still to be saved
        QVERIFY(MainCaption().endsWith(QStringLiteral("*]")));

        // With the key back, the file holds the old password of a and none for b.
        restore.dismiss();
        // The key is put back by hand and the guard dismissed, so it is not restored twice.
        restoreKey();
        // Loaded with the key back: site a reads its old password, site b none, and the LogInt
        // edit of site a is there.
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("pw a"));
        QCOMPARE(MeterAt(1)->accPW(), QString());
        QCOMPARE(LocationAt(0)->Logging.LogInt, qint16(45));
    }

    void olderFormIsSavedProtected()
    {
        const QString path = folder() + QStringLiteral("/older.qvw");
        // Both values in their older forms: the password in Base64 and the user name in Base64
        // twice.
        QVERIFY(writeRecords(path, {"[NEWHOST]u:80", "[HOST.ACCPW]" + Base64Encode("unitpw"),
                                    "[SMTP.AuthUN]" + Base64Encode(Base64Encode("olduser"))}));
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("unitpw"));
        // The options keep the user name Base64-encoded once, so one encoding of the older form
        // was taken off when it was read.
        QCOMPARE(Options().EmailSettings().AuthUN, Base64Encode("olduser"));
        // The save writes both values as protected, after the marker, and neither older form
        // remains in the file.
        QVERIFY(ProcessWorkSpaceSave());
        const QByteArray saved = readBytes(path);
        QVERIFY(saved.contains(QByteArray("[HOST.ACCPW]") + SecretMarker));
        QVERIFY(saved.contains(QByteArray("[SMTP.AuthUN]") + SecretMarker));
        QVERIFY(!saved.contains(Base64Encode("unitpw").toLatin1()));
        QVERIFY(!saved.contains(Base64Encode(Base64Encode("olduser")).toLatin1()));
        // The protected values read back to the same password and user name.
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("unitpw"));
        QCOMPARE(Options().EmailSettings().AuthUN, Base64Encode("olduser"));
    }

    void unreadableProtectedValueIsKept()
    {
        // The protected form of a password with its middle character changed to A, or to B where
        // it already was A, so it no longer reads.
        QString damaged = ProtectSecret(QStringLiteral("unitpw"));
        damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == QLatin1Char('A') ? 'B' : 'A';
        // A value with the marker whose body was not made by ProtectSecret, so it cannot be read
        // either.
        const QString foreign = QLatin1String(SecretMarker) + Base64Encode(QString(48, QLatin1Char('z')));
        const QString path = folder() + QStringLiteral("/foreign.qvw");
        QVERIFY(writeRecords(path, {"[NEWHOST]far:80", "[HOST.ACCPW]" + damaged, "[HOST.CONNECTED]1",
                                    "[SMTP.AuthPW]" + foreign}));
        QFile::remove(ErrorLogFile());
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        // An unreadable password leaves the site without one; the raw value is kept in KeptPW for
        // the next save.
        QCOMPARE(MeterAt(0)->accPW(), QString());
        QCOMPARE(MeterAt(0)->KeptPW, damaged);
        // The e-mail password that cannot be read is left empty as well.
        QCOMPARE(Options().EmailSettings().AuthPW, QString());
        const QString told = QStringLiteral("Stored passwords that this user cannot read were kept unchanged "
                                            "(far:80, SMTP password)");
        // One notice names the site and the SMTP password, once in the event list and once in the
        // error log.
        QCOMPARE(fx.countInEventList(told), 1);
        QCOMPARE(errorLogText().count(told), 1);

        // The site asks for its password as one without a password does (the main window's site
        // panel that this opens is tested in tests/app/tst_pollprompt): no log-in is sent.
        QStringList prompted;
        // The prompt is captured instead of shown, and cleared after the poll tick.
        window.passwordPrompt = [&](const QString &key) { prompted << key; };
        // The poll starts at site 0, so this tick reaches the site whose password was kept.
        PollIndex = 0;
        tmrDownload_Timer();
        window.passwordPrompt = {};
        QCOMPARE(prompted, QStringList{QStringLiteral("far:80")});
        // No log-in was queued for the site, though it stays connected.
        QVERIFY(MeterAt(0)->QueObj()->Queue().isEmpty());
        QVERIFY(MeterAt(0)->Connected());

        // Saved and loaded again: written back unchanged, and not told a second time.
        PrintMsg(QStringLiteral("test"), QStringLiteral("between two loads"));
        WriteErrorLog(QStringLiteral("between two loads"));
        // The save writes both kept values back exactly as the file held them.
        QVERIFY(ProcessWorkSpaceSave());
        QVERIFY(readBytes(path).contains((QStringLiteral("[HOST.ACCPW]") + damaged).toLatin1()));
        QVERIFY(readBytes(path).contains((QStringLiteral("[SMTP.AuthPW]") + foreign).toLatin1()));
        QVERIFY(ProcessWorkSpaceLoad());
        // After the second load the value is kept again, but the notice is not given a second
        // time.
        QCOMPARE(MeterAt(0)->KeptPW, damaged);
        QCOMPARE(fx.countInEventList(told), 1);
        QCOMPARE(errorLogText().count(told), 1);

        // A password entered by the user replaces the kept value.
        UpdateLocation(MeterAt(0), QStringLiteral("far"), QStringLiteral("80"), QStringLiteral("typed"));
        // A password typed for the site replaces the kept value, which the save no longer writes.
        QVERIFY(ProcessWorkSpaceSave());
        QVERIFY(!readBytes(path).contains(damaged.toLatin1()));
        QVERIFY(ProcessWorkSpaceLoad());
        // The typed password reads back after a load.
        QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("typed"));
    }

    void eventsRunBetweenRecords()
    {
        const QString path = folder() + QStringLiteral("/busy.qvw");
        // Twenty connected sites, so the load runs long enough for the timer to fire between
        // records.
        QStringList records;
        for (int i = 0; i < 20; ++i)
            records << QStringLiteral("[NEWHOST]s%1:80").arg(i) << QStringLiteral("[HOST.CONNECTED]1");
        QVERIFY(writeRecords(path, records));
        // The file as written, so that a save from inside the load would show as a change.
        const QByteArray before = readBytes(path);
        SetWorkspaceFile(path);
        // The nested results start true, so the checks below prove both nested calls returned
        // false.
        int ticks = 0;
        bool nestedSave = true;
        bool nestedLoad = true;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // Only the first tick tries a nested save and load; later ticks only poll.
            if (ticks++ == 0) {
                nestedSave = ProcessWorkSpaceSave();
                nestedLoad = ProcessWorkSpaceLoad();
            }
            // A poll tick between two records finds the new rows unchecked and does nothing.
            tmrDownload_Timer();
        });
        // A 0 ms timer fires each time events are processed, which the load does between records.
        timer.start(0);
        QVERIFY(ProcessWorkSpaceLoad());
        timer.stop();
        // More than one tick shows events ran more than once during the load.
        QVERIFY(ticks > 1);
        QVERIFY(!nestedSave);
        QVERIFY(!nestedLoad);
        // The refused nested save left the file as it was.
        QCOMPARE(readBytes(path), before);
        // The outer load still finished with all twenty sites connected and their rows checked.
        QCOMPARE(ProgramSiteTable().siteCount(), 20);
        for (int i = 0; i < 20; ++i)
            QVERIFY(MeterAt(i)->Connected() && LineChecked(fx.row(i)));
        // The polls during the load sent nothing: no request object got a call, whether it still
        // exists or not.
        for (const auto &o : factory.objects)
            QVERIFY(!o || o->calls.isEmpty());
    }

    void siteRemovalThroughTheFile()
    {
        const QString path = folder() + QStringLiteral("/removal.qvw");
        // An empty file at the path, so the removal's save writes there.
        QVERIFY(writeBytes(path, QByteArray()));
        SetWorkspaceFile(path);
        // Three sites with different states, so the reload must keep each state with its own site
        // after the removal.
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("p1"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("p2"));
        CreateLocation(QStringLiteral("unit3"), QStringLiteral("80"), QStringLiteral("p3"));
        DisconnectLocation(FindSiteLine(QStringLiteral("unit1:80")));
        LocationAt(2)->Logging.LogInt = 77;
        MeterWindowState::of(MeterAt(2))->setWindowVisible(true);
        QPointer<SiteState> removed = MeterAt(1);
        // The removal loads the workspace again: whoever held a site, the removed one or another,
        // finds it gone; the sites of the new table are new objects.
        QPointer<SiteState> other = MeterAt(2);

        // The removal saves and loads the workspace again; the table is rebuilt without the second
        // site.
        QVERIFY(DeleteLocation(MeterAt(1)));
        // Neither held site is in the new table; the site now at index 1 is a new object for
        // unit3:80.
        QVERIFY(!SiteInTable(removed) && !SiteInTable(other));
        QVERIFY(MeterAt(1) != other);
        QCOMPARE(MeterAt(1)->HostPortIDx(), QStringLiteral("unit3:80"));
        // Running the deferred deletes shows both old sites were destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!removed);
        QVERIFY(!other);
        // The remaining sites keep their connection, password, log interval and window state
        // through the reload.
        QCOMPARE(sitesText(), QStringLiteral("2/2 [unit1:80,unit3:80] rows [unit1:80,unit3:80]"));
        QVERIFY(!LineChecked(fx.row(0)) && !MeterAt(0)->Connected());
        QVERIFY(LineChecked(fx.row(1)) && MeterAt(1)->Connected());
        QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("p1"));
        QCOMPARE(MeterAt(1)->accPW(), QStringLiteral("p3"));
        QCOMPARE(LocationAt(1)->Logging.LogInt, qint16(77));
        QVERIFY(MeterWindowState::of(MeterAt(1))->WindowVisible());
        QVERIFY(!MeterWindowState::of(MeterAt(0))->WindowVisible());
        // The removed site is gone from the file as well.
        QVERIFY(!readBytes(path).contains("unit2"));
        QVERIFY(PollTimer()->isEnabled());
        QVERIFY(!WorkspaceModified());
        QVERIFY(boxes.texts.isEmpty());

        // Removing the last two sites leaves only the placeholder, and the file then holds no site
        // record.
        QVERIFY(DeleteLocation(MeterAt(0)));
        QVERIFY(DeleteLocation(MeterAt(0)));
        QCOMPARE(sitesText(), QStringLiteral("1/1 [] rows []"));
        QVERIFY(ProgramSiteTable().isPlaceholderOnly());
        QVERIFY(!readBytes(path).contains("[NEWHOST]"));
    }
};

QARN_CORE_TEST_MAIN(tst_Workspace)
#include "tst_workspace.moc"
