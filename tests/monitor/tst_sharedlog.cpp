// One log file shared by two sites that name it in different ways (relative and "./", "..", a
// linked folder, a link to the file): the file has one writer. An entry of the second site that
// comes while the first site's delivery is printed begins the next log: the archive ends with its
// one closing line and holds exactly the entries taken before the delivery, in their order, and
// the live log never holds a closing line. A site that names the log by a link to it archives the
// file, not the link.
// Headless, with a clock of the test's own; printing goes to the test's handler.
#include "../core/CoreTestSupport.h"
#include "Background.h"
#include "InstallMonitor.h"
#include "LogClock.h"
#include "Print.h"
#include "SoftwareLogCycle.h"
#include "TestTime.h"
#include "modSoftwareLog.h"

#include <QScopeGuard>

#include <atomic>
#include <memory>
#include <utility>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray Closing = "</table></body></html>\r\n";
} // namespace

class tst_SharedLog : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString startFolder;
    QStringList prints;
    std::function<void()> onPrint;
    ScriptedFactory factory;

    QString path(const QString &name) const { return dir.filePath(name); }
    static SiteState *siteA() { return MeterAt(0); }
    static SiteState *siteB() { return MeterAt(1); }
    // The site's next entry is the row "<tr><td>tag</td></tr>".
    static void nextRow(SiteState *site, const QString &tag)
    {
        site->Record()->Logging.LogFormat[1] =
            QStringLiteral("<tr><td>") + tag + QStringLiteral("</td></tr>");
    }
    static void logNow(SiteState *site)
    {
        SoftwareLogCycle::of(site)->cmdLogNow_Click();
        QTRY_VERIFY_WITH_TIMEOUT(!SoftwareLogCycle::of(site)->isTicking(), QarnTest::scaled(10000));
    }
    static SiteState *addSite(SiteState *site, const QString &key, const QString &file)
    {
        site->setHostPortIDx(key);
        SetDefaultLogFormat(site, 2);
        LogSettings &log = site->Record()->Logging;
        log.LogFile = file;
        log.LogSizeLimit = 10240;
        SoftwareLogCycle::of(site)->LogInterval = 1000; // entries come from Log Now only
        return site;
    }

private slots:
    void initTestCase()
    {
        startFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path())); // the sites' relative names start here
        Options().setAppTitle(MakeAppTitle());
        Options().setDataFolder(path(QStringLiteral("data")));
        LogClock::setClock([] { return QDateTime(QDate(2026, 3, 10), QTime(9, 5, 4)); });
        Print::setHandler([this](const QString &text, bool, const QString &) {
            prints << text;
            if (onPrint)
                onPrint();
            return Print::Result{true, QString()};
        });
        factory.install();
        InstallSiteMonitor();
        // logs/site.html, the folder "linked" that leads to logs, and "link.html" that leads to the log.
        QVERIFY(QDir().mkpath(path(QStringLiteral("logs/x"))));
        QVERIFY(QFile::link(QStringLiteral("logs"), path(QStringLiteral("linked"))));
        QVERIFY(QFile::link(QStringLiteral("logs/site.html"), path(QStringLiteral("link.html"))));
    }
    void cleanupTestCase()
    {
        QDir::setCurrent(startFolder);
        LogClock::setClock({});
        Print::setHandler({});
        ScriptedFactory::uninstall();
    }

    // Site A names the log "logs/site.html" and prints it every hour; site B names the same file
    // another way. B's entry b1 and A's entry a1 are written; A's a1 makes the delivery due, and
    // while A's log is printed (after its closing line, before its archive) B takes entry b2.
    void entryOfAnotherNameWaitsForTheArchive_data()
    {
        QTest::addColumn<QString>("nameA");
        QTest::addColumn<QString>("nameB");
        const QString log = QStringLiteral("logs/site.html");
        QTest::newRow("relative and ./") << log << "./logs/site.html";
        QTest::newRow("..") << log << "logs/x/../site.html";
        QTest::newRow("linked folder") << log << "linked/site.html";
        QTest::newRow("link to the file") << log << "link.html";
        QTest::newRow("delivered through the link") << "link.html" << log;
    }
    void entryOfAnotherNameWaitsForTheArchive()
    {
        QFETCH(QString, nameA);
        QFETCH(QString, nameB);
        const QString log = path(QStringLiteral("logs/site.html"));
        ProgramSiteTable().resetSites();
        const auto dropSites = qScopeGuard([this] {
            onPrint = nullptr;
            ProgramSiteTable().discardSites();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (const QString &f : QDir(path(QStringLiteral("logs"))).entryList(QDir::Files))
                QFile::remove(path(QStringLiteral("logs/") + f));
            EventList::instance()->clearRows();
            prints.clear();
        });
        SiteState *a = addSite(siteA(), QStringLiteral("10.0.0.5:80"), nameA);
        SiteState *b = addSite(ProgramSiteTable().appendSite(), QStringLiteral("10.0.0.6:80"), nameB);

        nextRow(b, QStringLiteral("b1"));
        logNow(b);
        nextRow(a, QStringLiteral("a1"));
        a->Record()->Logging.LogAutoPrint = DeliveryEveryHour;
        // While A's log is printed, B takes b2; the print ends once the work that B's name leads to
        // on its folder's queue has gone past B's entry or left it waiting.
        nextRow(b, QStringLiteral("b2"));
        QByteArray duringPrint;
        bool taken = false;
        onPrint = [&] {
            if (std::exchange(taken, true))
                return;
            SoftwareLogCycle::of(b)->cmdLogNow_Click();
            auto passed = std::make_shared<std::atomic<bool>>(false);
            Background::start(LogQueue(nameB), [passed] { *passed = true; });
            QTRY_VERIFY_WITH_TIMEOUT(*passed, QarnTest::scaled(10000));
            duringPrint = readAll(log);
        };
        logNow(a);
        QTRY_VERIFY_WITH_TIMEOUT(!SoftwareLogCycle::of(b)->isTicking(), QarnTest::scaled(10000));

        QCOMPARE(prints.size(), 1);
        const QStringList archives =
            QDir(path(QStringLiteral("logs"))).entryList({QStringLiteral("site Archived Software Log *")});
        QCOMPARE(archives, QStringList{QStringLiteral("site Archived Software Log 03102026 0905.html")});
        const QByteArray archived = readAll(path(QStringLiteral("logs/") + archives[0]));
        // The live log held no closing line while the archive was printed, and the link is a link.
        QVERIFY2(!duringPrint.contains("</table>"), duringPrint.constData());
        QVERIFY(QFileInfo(path(QStringLiteral("link.html"))).isSymLink());
        QCOMPARE(QString::fromLatin1(archived), prints[0]);
        const QList<QByteArray> rows = archived.split('\n');
        QCOMPARE(rows.size(), 5); // the header, b1, a1, the closing line and the empty rest
        QVERIFY(rows[0].startsWith("<html><head>"));
        QCOMPARE(rows[1], QByteArray("<tr><td>b1</td></tr>\r"));
        QCOMPARE(rows[2], QByteArray("<tr><td>a1</td></tr>\r"));
        QCOMPARE(rows[3] + '\n', Closing);
        // b2 begins the next log, open.
        const QList<QByteArray> next = readAll(log).split('\n');
        QCOMPARE(next.size(), 3);
        QVERIFY(next[0].startsWith("<html><head>"));
        QCOMPARE(next[1], QByteArray("<tr><td>b2</td></tr>\r"));
        QCOMPARE(readAll(path(nameB)), readAll(log)); // B's name still names the log
        for (const QString &e : eventListLines())
            QVERIFY2(!e.contains(QStringLiteral("closed for an archive")), qPrintable(e));
    }
};

QARN_CORE_TEST_MAIN(tst_SharedLog)
#include "tst_sharedlog.moc"
