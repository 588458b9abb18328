// Five hundred simulated units polled at once through the request server, which runs its request
// objects on a few threads: a few units answer too late and a few never answer, and every other
// unit still sees its requests in the order they were made, each one at least 150 ms after its
// answer to the one before, and answered without waiting on anybody else's time-out.
#include "RequestLink.h"
#include "TestTime.h"
#include "UnitSim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

const QString Host = QStringLiteral("127.0.0.1");

// What each site asks its unit, in this order, as a round of polls and a command do.
struct Step
{
    QString file;
    QString request; // empty: a page download
};
const QList<Step> Steps = {{QStringLiteral("logindata.htm"), {}},
                           {QStringLiteral("vardata.htm"), {}},
                           {QStringLiteral("get.spi"), QStringLiteral("pwstat_sp=p")},
                           {QStringLiteral("alarmdata.htm"), {}},
                           {QStringLiteral("vardata.htm"), {}}};
// The queue's pause after an answer before the next request to the same unit.
constexpr int Spacing = 150;
// The time-out of every call; the slow units answer well after it. Both stretch on a slow build or
// a busy machine, where a normal unit's answer takes longer too; the checks below hold against them.
const int TimeOut = QarnTest::scaled(1500);
const int SlowDelay = TimeOut + QarnTest::scaled(1000);
// How long after its time-out a call that gets no answer may end.
const int TimeOutSlack = QarnTest::scaled(1500);

// One site: a request object that works through Steps, Spacing ms after each completion.
struct Site
{
    enum class Kind { Normal, Slow, Silent };

    Site(Kind kind, QElapsedTimer &clock) : kind(kind), clock(clock), object(CreateRequestObject(nullptr))
    {
        if (kind == Kind::Slow)
            sim.setFault(QStringLiteral("*"), UnitSim::Fault::Delay, SlowDelay);
        else if (kind == Kind::Silent)
            sim.setFault(QStringLiteral("*"), UnitSim::Fault::NoAnswer);
        QObject::connect(object.get(), &RequestObject::DownloadComplete, object.get(),
                         [this](const QString &, qint32, const QString &, const QString &raw) { done(raw); });
        QObject::connect(object.get(), &RequestObject::RequestComplete, object.get(),
                         [this](const QString &, qint32, const QString &, const QString &,
                                const QString &raw) { done(raw); });
    }

    void next()
    {
        const Step &s = Steps[answers.size()];
        sentAt = clock.elapsed();
        const bool accepted = s.request.isEmpty()
                                  ? object->HTTPReq_DOWNLOAD(Host, sim.port(), s.file, TimeOut)
                                  : object->HTTPReq_GET(Host, sim.port(), s.file, s.request, TimeOut);
        if (!accepted)
            refused = true;
    }

    void done(const QString &raw)
    {
        answers.append(raw);
        took.append(clock.elapsed() - sentAt);
        if (answers.size() < Steps.size())
            QTimer::singleShot(Spacing, object.get(), [this] { next(); });
    }

    bool finished() const { return answers.size() == Steps.size(); }

    Kind kind;
    QElapsedTimer &clock;
    UnitSim sim;
    std::unique_ptr<RequestObject> object;
    qint64 sentAt = 0;
    bool refused = false;
    QStringList answers;
    QList<qint64> took; // from each call to its completion
};

qint64 serverThreads()
{
    QFile f(QStringLiteral("/proc/%1/status").arg(RequestServerProcessId()));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toLongLong();
    return -1;
}

} // namespace

class tst_ManyUnits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void slowAndSilentUnitsHoldUpNoOtherUnit();

private:
    QTemporaryDir m_home;
};

void tst_ManyUnits::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_home.path().toUtf8());
    // Five hundred listening units and their connections live in this process.
    rlimit files{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = files.rlim_max;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < 2000)
        QSKIP("This system allows too few open files for 500 units.");
}

void tst_ManyUnits::slowAndSilentUnitsHoldUpNoOtherUnit()
{
    // QARN_MANY_UNITS lowers the number for a run under a sanitizer, whose slowdown of the
    // simulated units, which all answer on this process's one thread, would overrun the time-outs
    // with 500. 200 still put a slow or a silent unit on each of 8 threads of the server.
    const int Units =
        qEnvironmentVariableIsSet("QARN_MANY_UNITS") ? qEnvironmentVariableIntValue("QARN_MANY_UNITS") : 500;
    QVERIFY(Units > 0);
    // The server is started and answering before the polls begin, so that its start (long under a
    // sanitizer) is not counted in anybody's first step.
    {
        UnitSim unit;
        QVERIFY(unit.start());
        const std::unique_ptr<RequestObject> object(CreateRequestObject(nullptr));
        bool answered = false;
        QObject::connect(object.get(), &RequestObject::DownloadComplete, object.get(),
                         [&answered](const QString &, qint32, const QString &, const QString &raw) {
                             answered = !raw.isEmpty();
                         });
        QVERIFY(object->HTTPReq_DOWNLOAD(Host, unit.port(), Steps.first().file, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(answered, QarnTest::scaled(30000));
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<Site>> sites;
    for (int i = 0; i < Units; ++i) {
        // Every 50th unit answers too late, every 50th from the 25th on never answers.
        const Site::Kind kind = i % 50 == 0    ? Site::Kind::Slow
                                : i % 50 == 25 ? Site::Kind::Silent
                                               : Site::Kind::Normal;
        sites.push_back(std::make_unique<Site>(kind, clock));
        QVERIFY(sites.back()->sim.start());
    }

    // The slow and silent units go first, so that their exchanges are under way on every thread
    // of the server when the others start; the others follow in the course of one spacing.
    for (int i = 0; i < Units; ++i)
        if (sites[i]->kind != Site::Kind::Normal)
            sites[i]->next();
    for (int i = 0; i < Units; ++i)
        if (sites[i]->kind == Site::Kind::Normal)
            QTimer::singleShot(20 + i % Spacing, sites[i]->object.get(), [s = sites[i].get()] { s->next(); });

    QTRY_VERIFY_WITH_TIMEOUT(RequestServerProcessId() > 0, QarnTest::scaled(10000));
    // A few threads serve them all.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(sites.begin(), sites.end(), [](const auto &s) { return s->answers.size() > 0; }),
        QarnTest::scaled(30000));
    const qint64 threads = serverThreads();
    QVERIFY2(threads > 0 && threads <= std::max(2, QThread::idealThreadCount()) + 16,
             qPrintable(QString::number(threads)));

    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(sites.begin(), sites.end(), [](const auto &s) { return s->finished(); }),
        QarnTest::scaled(60000));
    QTest::qWait(50); // the last answers are written

    QStringList faults;
    for (int i = 0; i < Units; ++i) {
        const Site &site = *sites[i];
        const QList<UnitSim::Request> seen = site.sim.requests();
        const QString name = QStringLiteral("unit %1: ").arg(i);
        if (site.refused)
            faults << name + QStringLiteral("a call was refused");
        // The unit saw every step, once, in order.
        if (seen.size() != Steps.size()) {
            faults << name + QStringLiteral("%1 requests").arg(seen.size());
            continue;
        }
        for (qsizetype k = 0; k < Steps.size(); ++k) {
            const QByteArray expected =
                ('/' + Steps[k].file + (Steps[k].request.isEmpty() ? QString() : u'?' + Steps[k].request) +
                 QStringLiteral("&timestamp="))
                    .toLatin1();
            if (!seen[k].target.startsWith(expected))
                faults << name + QStringLiteral("request %1 was %2")
                                     .arg(k)
                                     .arg(QString::fromLatin1(seen[k].target));
        }
        for (qsizetype k = 1; k < seen.size() && site.kind == Site::Kind::Normal; ++k) {
            // The next request comes at least the spacing after the unit's answer.
            if (seen[k - 1].answeredMsecs < 0 || seen[k].msecs - seen[k - 1].answeredMsecs < Spacing)
                faults << name + QStringLiteral("request %1 %2 ms after the answer")
                                     .arg(k)
                                     .arg(seen[k].msecs - seen[k - 1].answeredMsecs);
        }
        for (qsizetype k = 0; k < site.answers.size(); ++k) {
            const qint64 took = site.took[k];
            switch (site.kind) {
            case Site::Kind::Normal:
                // Answered, and long before any other unit's time-out could have ended.
                if (site.answers[k].isEmpty() || took >= TimeOut)
                    faults << name + QStringLiteral("step %1 answered after %2 ms with %3 characters")
                                         .arg(k)
                                         .arg(took)
                                         .arg(site.answers[k].size());
                break;
            case Site::Kind::Slow:
            case Site::Kind::Silent:
                // No answer, and not before the call's own time-out.
                if (!site.answers[k].isEmpty() || took < TimeOut || took >= TimeOut + TimeOutSlack)
                    faults << name + QStringLiteral(
                                         "step %1 of a unit that does not answer in time ended after %2 ms")
                                         .arg(k)
                                         .arg(took);
                break;
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 40).join(u'\n')));
}

QTEST_GUILESS_MAIN(tst_ManyUnits)
#include "tst_ManyUnits.moc"
