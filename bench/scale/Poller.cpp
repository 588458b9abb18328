// The plain poller of the scale benchmark, the measure the program is held against.
#include "Poller.h"

#include "LogFormats.h"
#include "ScaleMeasure.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTreeWidget>

namespace {

// --- The plain poller ---------------------------------------------------------------------------

// One thread with QNetworkAccessManager: a timer at the scan interval visits one site per tick in
// turn and fetches its values page (every 31st visit its labels, settings and alarm settings
// instead, as the program does); each answer is split into its lines and shown in the site's row
// of a list. With a software log, every minute it appends a line per site to the site's own file
// (the program's HTML entry template filled with the values of the site's row; a new file begins
// with the template's header), opening the file for each line as the program does.
class Poller : public QObject
{
public:
    Samples ticks, renders;
    int answers = 0, empty = 0;

    Poller(const QList<quint16> &ports, int interval, bool probe) : m_ports(ports), m_probe(probe)
    {
        m_list.setColumnCount(10);
        m_list.setHeaderLabels({QStringLiteral("Host"), QStringLiteral("Name"), QStringLiteral("Ch 1"),
                                QStringLiteral("Ch 2"), QStringLiteral("Ch 3"), QStringLiteral("Ch 4"),
                                QStringLiteral("Cust"), QStringLiteral("Ext"), QStringLiteral("Relays"),
                                QStringLiteral("Status")});
        m_list.resize(900, 600);
        m_list.show();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_probe)
                timed(ticks, [this] { tick(); });
            else
                tick();
        });
        m_logTimer.setInterval(60000);
        connect(&m_logTimer, &QTimer::timeout, this, [this] { writeLogs(); });
    }

    // Every minute from now on, a line per site into the files in folder.
    void logEveryMinute(const QString &folder)
    {
        m_logFolder = folder;
        QDir().mkpath(folder);
        m_logTimer.start();
    }

    // Shows the rows of the first n sites.
    void addRows(int n)
    {
        while (int(m_items.size()) < n) {
            auto *item = new QTreeWidgetItem(&m_list);
            item->setText(0, QStringLiteral("127.0.0.1:%1").arg(m_ports[int(m_items.size())]));
            m_items.push_back(item);
            m_visits.push_back(30);
        }
    }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    // Fetches one page of site i now.
    void fetch(int i, const QString &page)
    {
        const QString url =
            QStringLiteral("http://127.0.0.1:%1/%2&timestamp=%3")
                .arg(m_ports[i])
                .arg(page, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(5000);
        QNetworkReply *reply = m_nam.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply, i, page] {
            // Values pages are timed, as for the program.
            if (m_probe && page == QLatin1String("vardata.htm"))
                timed(renders, [&] { show(i, page, reply->readAll()); });
            else
                show(i, page, reply->readAll());
            reply->deleteLater();
        });
    }

private:
    void tick()
    {
        if (m_items.empty())
            return;
        const int i = m_next;
        m_next = (m_next + 1) % int(m_items.size());
        if (m_visits[size_t(i)] >= 30) {
            m_visits[size_t(i)] = 0;
            for (const char *page : {"lbldata.htm", "setdata.htm", "alarmdata.htm"})
                fetch(i, QString::fromLatin1(page));
        } else {
            ++m_visits[size_t(i)];
            fetch(i, QStringLiteral("vardata.htm"));
        }
    }

    // One line per site: the entry template filled with what the site's row shows.
    void writeLogs()
    {
        static const QString header = DefaultLogHeader(2);
        static const QString line = DefaultLogLine(2);
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yy HH:mm:ss"));
        for (size_t i = 0; i < m_items.size(); ++i) {
            const QTreeWidgetItem *item = m_items[i];
            QString text = line;
            text.replace(QStringLiteral("%timestamp"), now);
            for (int c = 1; c <= 4; ++c)
                text.replace(QStringLiteral("%mtrval") + QString::number(c), item->text(1 + c));
            for (int n = 1; n <= 2; ++n) {
                text.replace(QStringLiteral("%custval") + QString::number(n),
                             item->text(6).section(QLatin1Char('/'), n - 1, n - 1));
                text.replace(QStringLiteral("%extval") + QString::number(n),
                             item->text(7).section(QLatin1Char('/'), n - 1, n - 1));
            }
            text.replace(QStringLiteral("%relaystates"), item->text(8));
            QFile f(m_logFolder + QLatin1Char('/') +
                    item->text(0).replace(QLatin1Char(':'), QLatin1Char('_')) +
                    QStringLiteral(" Software Log.html"));
            const bool fresh = !f.exists();
            if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                continue;
            if (fresh)
                f.write(QString(header).replace(QStringLiteral("%sitename"), item->text(1)).toLatin1() +
                        "\r\n");
            f.write(text.toLatin1() + "\r\n");
        }
    }

    void show(int i, const QString &page, const QByteArray &body)
    {
        QTreeWidgetItem *item = m_items[size_t(i)];
        if (body.isEmpty()) {
            ++empty;
            item->setText(9, QStringLiteral("No answer"));
            return;
        }
        ++answers;
        const QList<QByteArray> lines = body.split('\n');
        auto field = [&lines](int n) { return QString::fromLatin1(lines.value(n).trimmed()); };
        if (page == QLatin1String("lbldata.htm")) {
            item->setText(1, field(1));
        } else if (page == QLatin1String("vardata.htm")) {
            // Relays 1-6, custom LEDs 15-16, inputs 17-18, raw channel values 19-22, scalars 37-40.
            for (int c = 0; c < 4; ++c) {
                const double value = field(19 + c).toDouble() * field(37 + c).toDouble() / 255.0;
                item->setText(2 + c, QString::number(value, 'f', 2));
            }
            item->setText(6, field(15) + QLatin1Char('/') + field(16));
            item->setText(7, field(17) + QLatin1Char('/') + field(18));
            QString relays;
            for (int r = 1; r <= 6; ++r)
                relays += field(r) == QLatin1String("1") ? QLatin1Char('X') : QLatin1Char('-');
            item->setText(8, relays);
            item->setText(9, QStringLiteral("OK"));
        }
    }

    QList<quint16> m_ports;
    bool m_probe;
    QTreeWidget m_list;
    QNetworkAccessManager m_nam;
    QTimer m_timer;
    QTimer m_logTimer;
    QString m_logFolder;
    std::vector<QTreeWidgetItem *> m_items;
    std::vector<int> m_visits;
    int m_next = 0;
};

} // namespace

int runPoller(const RunConfig &cfg)
{
    Poller poller(cfg.ports, cfg.interval, cfg.probe);
    auto *probe = cfg.probe ? new PostedEventProbe(qApp) : nullptr;
    // As for the program: the first site's row and page, then what the others add.
    poller.addRows(1);
    poller.fetch(0, QStringLiteral("vardata.htm"));
    runFor(2000);
    const long base = rssKb(0);
    poller.addRows(int(cfg.ports.size()));
    poller.start();
    if (cfg.logEveryMinute)
        poller.logEveryMinute(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/logs"));
    runFor(cfg.roundMs());
    poller.ticks.clear();
    poller.renders.clear();
    if (probe)
        probe->waits.clear();
    poller.answers = poller.empty = 0;
    Window steady;
    steady.start(0);
    runFor(qint64(cfg.seconds) * 1000);
    steady.stop(0);

    Result r;
    r[QStringLiteral("sites")] = cfg.ports.size();
    r[QStringLiteral("rss_base_kb")] = base;
    r[QStringLiteral("rss_kb")] = rssKb(0);
    r[QStringLiteral("cpu_pct")] = steady.cpuPct;
    r[QStringLiteral("answers")] = poller.answers;
    r[QStringLiteral("empty_answers")] = poller.empty;
    addTimes(r, QStringLiteral("tick"), poller.ticks);
    addTimes(r, QStringLiteral("render"), poller.renders);
    if (probe)
        addTimes(r, QStringLiteral("post"), probe->waits);
    printResult(r);
    std::fflush(stdout);
    ::_exit(0);
}
