// The site core, headless, against simulated units through the real request server: the core's
// start-up with its poll timer, a site created through CreateLocation, the log-in and the four
// pages, the records filled, the full download at every 31st poll counted at the unit, a wrong
// password, a unit that stops answering, a fault ridden out online that the status no longer
// claims once good pages come again, and the pacing every unit sees while many sites poll at
// once. (The whole program with its windows runs in
// tests/app/tst_demo.)
#include "CoreTestSupport.h"
#include "IniFile.h"
#include "RequestLink.h"
#include "TestTime.h"
#include "UnitSim.h"
#include "WinTimer.h"
#include "modLifecycle.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <vector>

#ifdef QARN_DIRECT_HTTP
#include "DirectHttpRequestObject.h"
#endif

class tst_EndToEnd : public QObject
{
    Q_OBJECT
    MessageBoxRecorder boxes;

    static QString status(const QString &key) { return LineStatus(FindSiteLine(key)); }
    static QStringList pages(const UnitSim &sim)
    {
        QStringList out;
        for (const UnitSim::Request &r : sim.requests())
            out << r.page;
        return out;
    }

private slots:
    void initTestCase()
    {
#ifdef QARN_DIRECT_HTTP
        SetRequestObjectFactory([](QObject *parent) { return new DirectHttpRequestObject(parent); });
#else
        if (!QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")))
            QSKIP("The request server QarnThreadCOM is not built in this tree.");
#endif
        boxes.install();
        QVERIFY(StartCore(500));
        QCOMPARE(PollTimer()->interval(), 500);
        QVERIFY(PollTimer()->isEnabled());
    }
    void cleanupTestCase()
    {
        EndCore();
    }

    void logInPagesAndRecord()
    {
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        sim.setUnitName(QStringLiteral("Pump House"));
        for (int ch = 0; ch < 4; ++ch)
            sim.setRawValue(ch, 64);
        sim.setRelay(1, true);
        const QString port = QString::number(sim.port());
        const QString key = QStringLiteral("127.0.0.1:") + port;
        CreateLocation(QStringLiteral("127.0.0.1"), port, QStringLiteral("adm"));
        const qint16 idx = Host2Index(key);
        QVERIFY(isValidIDx(idx));

        QTRY_COMPARE_WITH_TIMEOUT(status(key), QStringLiteral("Logged in as Admin"), QarnTest::scaled(15000));
        QCOMPARE(LineIcon(FindSiteLine(key)), QStringLiteral("green"));
        QTRY_VERIFY_WITH_TIMEOUT(pages(sim).count(QStringLiteral("vardata.htm")) >= 2 &&
                                     LocationAt(Host2Index(key))->Channels[0].RawValue == 64,
                                 QarnTest::scaled(15000));
        const LocationRecord *rec = LocationAt(Host2Index(key));
        QCOMPARE(rec->UnitName, QStringLiteral("Pump House"));
        QCOMPARE(rec->FirmwareMajor, quint8(2));
        QCOMPARE(rec->Relay[1].IsOn, quint8(1));
        QCOMPARE(rec->Channels[3].Units, QStringLiteral("dB"));
        QCOMPARE(QString::number(double(rec->Channels[3].ScaledValue), 'f', 2), QStringLiteral("1.94"));
        QCOMPARE(rec->StaticIP[0], quint8(sim.state().staticIp[0]));
        QCOMPARE(rec->AlarmSeq[0], sim.state().alarms[0].sequence);
        QCOMPARE(MeterAt(Host2Index(key))->accLevel(), qint16(3));

        // The order the unit saw: the log-in command and the login page first (polls that come
        // before the login page is answered may log in again), later the full download.
        const QStringList seen = pages(sim);
        QCOMPARE(seen.mid(0, 2), (QStringList{"get.spi", "logindata.htm"}));
        const int full = seen.indexOf(QStringLiteral("lbldata.htm"));
        QVERIFY(full > 1);
        QCOMPARE(seen.mid(full, 3), (QStringList{"lbldata.htm", "setdata.htm", "alarmdata.htm"}));
        const QList<QByteArray> targets = sim.targets();
        QVERIFY2(QRegularExpression(QStringLiteral("^/get\\.spi\\?pw_sp=adm&pwstat_sp=p&timestamp=\\d{14}$"))
                     .match(QString::fromLatin1(targets[0]))
                     .hasMatch(),
                 targets[0].constData());
        QVERIFY2(QRegularExpression(QStringLiteral("^/logindata\\.htm&timestamp=\\d{14}$"))
                     .match(QString::fromLatin1(targets[1]))
                     .hasMatch(),
                 targets[1].constData());
        // Pages never carry the password.
        for (int i = 0; i < targets.size(); ++i)
            QVERIFY(seen.value(i) == QLatin1String("get.spi") || !targets[i].contains("adm"));

        // The full download comes again at the 31st poll after the first one: 30 values pages between.
        // (The scan interval leaves each values page time to complete before the next poll, which
        // would otherwise find it still queued and add nothing.)
        QTRY_VERIFY_WITH_TIMEOUT(pages(sim).count(QStringLiteral("lbldata.htm")) >= 2 &&
                                     pages(sim).count(QStringLiteral("alarmdata.htm")) >= 2,
                                 QarnTest::scaled(30000));
        const QStringList all = pages(sim);
        const int first = all.indexOf(QStringLiteral("lbldata.htm"));
        const int second = all.indexOf(QStringLiteral("lbldata.htm"), first + 1);
        QCOMPARE(all.mid(first, second - first).count(QStringLiteral("vardata.htm")), 30);
        QCOMPARE(all.mid(second, 3), (QStringList{"lbldata.htm", "setdata.htm", "alarmdata.htm"}));

        // The unit stops answering: after the time-out run the site is dropped.
        sim.stop();
        QTRY_VERIFY_WITH_TIMEOUT(status(key).startsWith(QStringLiteral("Timed Out x")),
                                 QarnTest::scaled(15000));
        QTRY_COMPARE_WITH_TIMEOUT(status(key), QStringLiteral("No Response, disconnected."),
                                  QarnTest::scaled(20000));
        QVERIFY(!LineChecked(FindSiteLine(key)));
        QCOMPARE(LineIcon(FindSiteLine(key)), QStringLiteral("black"));
        QVERIFY(!MeterAt(Host2Index(key))->Connected());
    }

    // Many sites polling at once, their queue and time-out timers all on the one schedule of the
    // UI thread: each unit still sees one request at a time, at least 150 ms after the one before,
    // and the log-in, the values page and the full download in the usual order.
    void manySitesKeepEachUnitsPacing()
    {
        constexpr int Units = 8;
        std::vector<std::unique_ptr<UnitSim>> sims;
        PollTimer()->setInterval(200);
        const auto restore = qScopeGuard([] { PollTimer()->setInterval(500); });
        for (int i = 0; i < Units; ++i) {
            sims.push_back(std::make_unique<UnitSim>());
            QVERIFY(sims.back()->start());
            sims.back()->setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
            CreateLocation(QStringLiteral("127.0.0.1"), QString::number(sims.back()->port()),
                           QStringLiteral("adm"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(sims.begin(), sims.end(),
                                             [](const auto &sim) {
                                                 return pages(*sim).count(QStringLiteral("alarmdata.htm")) >=
                                                        1;
                                             }),
                                 QarnTest::scaled(30000));
        for (const auto &sim : sims) {
            const QList<UnitSim::Request> seen = sim->requests();
            const QStringList order = pages(*sim);
            QCOMPARE(order.mid(0, 2), (QStringList{"get.spi", "logindata.htm"}));
            const int full = order.indexOf(QStringLiteral("lbldata.htm"));
            QVERIFY(full > 2);
            QCOMPARE(order.mid(full, 3), (QStringList{"lbldata.htm", "setdata.htm", "alarmdata.htm"}));
            for (qsizetype i = 1; i < seen.size(); ++i)
                QVERIFY2(seen[i].msecs - seen[i - 1].msecs >= 150,
                         qPrintable(QStringLiteral("%1 then %2 after %3 ms")
                                        .arg(seen[i - 1].page, seen[i].page)
                                        .arg(seen[i].msecs - seen[i - 1].msecs)));
        }
        for (const auto &sim : sims)
            DisconnectLocation(FindSiteLine(QStringLiteral("127.0.0.1:%1").arg(sim->port())));
    }

    // A unit of firmware 1.4 (whose pages the tolerance cuts to their count) answers its values page
    // with a megabyte: a valid head followed by half a million lines. The request path refuses it,
    // so it counts as no answer and the record keeps what the last good page said.
    void oversizedValuesPageRefused()
    {
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        sim.setFirmware(1, 4);
        sim.setRawValue(0, 64);
        const QString port = QString::number(sim.port());
        const QString key = QStringLiteral("127.0.0.1:") + port;
        CreateLocation(QStringLiteral("127.0.0.1"), port, QStringLiteral("adm"));
        QTRY_VERIFY_WITH_TIMEOUT(isValidIDx(Host2Index(key)) &&
                                     LocationAt(Host2Index(key))->FirmwareMinor == 4 &&
                                     LocationAt(Host2Index(key))->Channels[0].RawValue == 64,
                                 QarnTest::scaled(15000));

        sim.setRawValue(0, 100);
        sim.setFault(QStringLiteral("vardata.htm"), UnitSim::Fault::WrongLineCount, 520000);
        // Three refused pages in a row are the first time-out of the site.
        QTRY_VERIFY_WITH_TIMEOUT(status(key).startsWith(QStringLiteral("Timed Out x")),
                                 QarnTest::scaled(20000));
        QCOMPARE(LocationAt(Host2Index(key))->Channels[0].RawValue, quint8(64));

        sim.setFault(QStringLiteral("vardata.htm"), UnitSim::Fault::None);
        QTRY_COMPARE_WITH_TIMEOUT(LocationAt(Host2Index(key))->Channels[0].RawValue, quint8(100),
                                  QarnTest::scaled(15000));
        DisconnectLocation(FindSiteLine(key));
    }

    // With ForceConnect a site rides out a fault online. Once its values pages are read and shown
    // again, its status no longer claims the fault: it shows the log-in the site still has.
    void passedFaultLeavesTheStatus_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("arg");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("faultStatus");
        QTest::newRow("no response") << int(UnitSim::Fault::EmptyBody) << 0 << 5
                                     << "No Response, staying online.";
        QTest::newRow("invalid data")
            << int(UnitSim::Fault::WrongLineCount) << 1 << 1 << "Invalid data received, staying online.";
    }
    void passedFaultLeavesTheStatus()
    {
        QFETCH(int, fault);
        QFETCH(int, arg);
        QFETCH(int, count);
        QFETCH(QString, faultStatus);
        // The site alone in the table, so that every poll is its own.
        ProgramSiteTable().resetSites();
        PollIndex = 0;
        Options().setForceConnect(true);
        const auto restore = qScopeGuard([] {
            Options().setForceConnect(false);
            ProgramSiteTable().resetSites();
            PollIndex = 0;
        });
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        sim.setRawValue(0, 64);
        const QString port = QString::number(sim.port());
        const QString key = QStringLiteral("127.0.0.1:") + port;
        CreateLocation(QStringLiteral("127.0.0.1"), port, QStringLiteral("adm"));
        // Logged in, the full download done and the values shown.
        QTRY_VERIFY_WITH_TIMEOUT(pages(sim).contains(QStringLiteral("alarmdata.htm")) &&
                                     LocationAt(Host2Index(key))->Channels[0].RawValue == 64,
                                 QarnTest::scaled(15000));
        QCOMPARE(status(key), QStringLiteral("Logged in as Admin"));

        sim.setFault(QStringLiteral("vardata.htm"), UnitSim::Fault(fault), arg, count);
        QTRY_COMPARE_WITH_TIMEOUT(status(key), faultStatus, QarnTest::scaled(20000));
        QVERIFY(LineChecked(FindSiteLine(key)));

        // Good pages again: the new value is read and shown, and the status follows.
        sim.setRawValue(0, 100);
        QTRY_COMPARE_WITH_TIMEOUT(LocationAt(Host2Index(key))->Channels[0].RawValue, quint8(100),
                                  QarnTest::scaled(15000));
        QCOMPARE(status(key), QStringLiteral("Logged in as Admin"));
        QCOMPARE(LineIcon(FindSiteLine(key)), QStringLiteral("green"));
    }

    void wrongPassword()
    {
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        const QString port = QString::number(sim.port());
        const QString key = QStringLiteral("127.0.0.1:") + port;
        CreateLocation(QStringLiteral("127.0.0.1"), port, QStringLiteral("wrong"));
        QTRY_COMPARE_WITH_TIMEOUT(status(key), QStringLiteral("Invalid PW. Disconnected."),
                                  QarnTest::scaled(15000));
        QVERIFY(!LineChecked(FindSiteLine(key)));
        QCOMPARE(MeterAt(Host2Index(key))->accLevel(), qint16(0));
        QVERIFY(!pages(sim).contains(QStringLiteral("vardata.htm")));
    }

#ifndef QARN_DIRECT_HTTP
    // A request server that cannot be started is told once, in the event list and the error log;
    // the site then runs into its time-outs as for a unit that does not answer.
    void missingRequestServerIsReported()
    {
        EndRequestServer();
        SetRequestServerPath(QStringLiteral(QARN_BIN_DIR "/no-such-dir/QarnThreadCOM"));
        const auto restore = qScopeGuard([] { SetRequestServerPath(QString()); });
        QFile::remove(ErrorLogFile());
        EventList::instance()->clearRows();
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        const QString port = QString::number(sim.port());
        const QString key = QStringLiteral("127.0.0.1:") + port;
        CreateLocation(QStringLiteral("127.0.0.1"), port, QStringLiteral("adm"));
        QTRY_COMPARE_WITH_TIMEOUT(status(key), QStringLiteral("No Response, disconnected."),
                                  QarnTest::scaled(20000));
        const QString expected =
            QStringLiteral("ERROR | The request server QarnThreadCOM could not be started: ") +
            QStringLiteral(QARN_BIN_DIR "/no-such-dir/QarnThreadCOM was not found.");
        QCOMPARE(eventListLines().count(expected), 1);
        QCOMPARE(errorLogText().count(expected.mid(8)), 1);
        QVERIFY(sim.requests().isEmpty());
    }
#endif
};

QARN_CORE_TEST_MAIN(tst_EndToEnd)
#include "tst_endtoend.moc"
