// A site's request queue against a simulated unit through the real request server, for a minute of
// polling with the user's commands mixed in: every request reaches the unit at least 150 ms after
// the unit's answer to the one before, whatever queue timer was running while that one was on its
// way (a poll finding the queue busy, the watchdog, a command queued meanwhile).
#include "CoreTestSupport.h"
#include "TestTime.h"
#include "UnitSim.h"
#include "modLifecycle.h"

#include <QRandomGenerator>
#include <QTimer>

class tst_QueueSpacing : public QObject
{
    Q_OBJECT
    MessageBoxRecorder boxes;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")))
            QSKIP("The request server QarnThreadCOM is not built in this tree.");
        boxes.install();
        QVERIFY(StartCore(200));
    }
    void cleanupTestCase() { EndCore(); }

    void answerToNextRequestAtLeast150Ms()
    {
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        // A unit that takes a while with its pages and commands: the polls and the commands queued
        // while a request is on its way find the queue busy.
        sim.setFault(QStringLiteral("*"), UnitSim::Fault::Delay, 60);
        const QString port = QString::number(sim.port());
        const QString key = QStringLiteral("127.0.0.1:") + port;
        CreateLocation(QStringLiteral("127.0.0.1"), port, QStringLiteral("adm"));
        QTRY_COMPARE_WITH_TIMEOUT(LineStatus(FindSiteLine(key)), QStringLiteral("Logged in as Admin"),
                                  QarnTest::scaled(15000));

        // Commands at odd moments, as a user clicks: the alarm enables of the unit, on and off.
        QTimer commands;
        int sent = 0;
        connect(&commands, &QTimer::timeout, this, [&] {
            if (SiteState *s = MeterAt(Host2Index(key))) {
                const int alarm = sent % 10;
                s->QueObj()->AddQue(
                    QStringLiteral("GET"), key, QStringLiteral("get.spi"),
                    QStringLiteral("param_sp=%1&param2_sp=%2&cmd_sp=a").arg(alarm).arg(sent / 10 % 2), 5000,
                    QStringLiteral("alarm enable submitted"));
                ++sent;
            }
            commands.start(300 + QRandomGenerator::global()->bounded(700));
        });
        commands.start(500);
        sim.clearRequests();
        QTest::qWait(60000);
        commands.stop();
        DisconnectLocation(FindSiteLine(key));
        QTest::qWait(500); // the last answer is written

        const QList<UnitSim::Request> seen = sim.requests();
        QVERIFY2(seen.size() > 150, qPrintable(QString::number(seen.size())));
        int commandsSeen = 0;
        QStringList tooSoon;
        for (qsizetype i = 1; i < seen.size(); ++i) {
            commandsSeen += seen[i].target.contains("cmd_sp=a") ? 1 : 0;
            QVERIFY2(seen[i - 1].answeredMsecs >= 0, qPrintable(seen[i - 1].page));
            const qint64 gap = seen[i].msecs - seen[i - 1].answeredMsecs;
            if (gap < 150)
                tooSoon << QStringLiteral("%1 %2 ms after the answer to %3")
                               .arg(seen[i].page)
                               .arg(gap)
                               .arg(seen[i - 1].page);
        }
        QVERIFY2(tooSoon.isEmpty(), qPrintable(tooSoon.join(QLatin1Char('\n'))));
        QVERIFY(commandsSeen > 30);
        QVERIFY(seen.count() - commandsSeen > 100); // the polls went on between them
    }
};

QARN_CORE_TEST_MAIN(tst_QueueSpacing)
#include "tst_queuespacing.moc"
