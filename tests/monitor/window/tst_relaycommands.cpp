// The monitor window against a simulated unit through the real request server, with the whole
// program: a connected site shows the unit's values in its main-list row and in its window; the
// relay buttons send their
// commands with the exact queries the unit expects when the operator is a controller or an admin,
// and the next values page shows the change; a reader's buttons are closed.
#include "../../app/AppTestSupport.h"
#include "AlarmStates.h"
#include "Channel.h"
#include "IniFile.h"
#include "LED.h"
#include "MeterWindowState.h"
#include "RelayBox.h"
#include "SingleInstance.h"
#include "TestTime.h"
#include "UnitSim.h"
#include "modLifecycle.h"
#include "modStartup.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {
QString cell(const QString &key, const QString &column)
{
    return shownCell(key, column);
}

// The site's window while it is shown.
frmMeter *meterOf(const QString &key)
{
    return MeterWindow(MeterAt(Host2Index(key)));
}

QPushButton *rowButton(frmMeter *m, const char *kind, int row)
{
    return m->Relays()->findChild<QPushButton *>(QStringLiteral("%1(%2)").arg(QLatin1String(kind)).arg(row));
}

QCheckBox *lockBox(frmMeter *m, int row)
{
    return m->Relays()->findChild<QCheckBox *>(QStringLiteral("chkLock(%1)").arg(row));
}

// The targets of the commands the unit received, other than the log-in status requests.
QStringList commandTargets(const UnitSim &sim)
{
    QStringList out;
    for (const UnitSim::Request &r : sim.requests())
        if (r.page == QLatin1String("get.spi") && !r.target.contains("pwstat_sp=p"))
            out << QString::fromLatin1(r.target);
    return out;
}

int valuesPages(const UnitSim &sim)
{
    int n = 0;
    for (const UnitSim::Request &r : sim.requests())
        n += r.page == QLatin1String("vardata.htm");
    return n;
}
} // namespace

class tst_RelayCommands : public QObject
{
    Q_OBJECT
    MessageBoxRecorder boxes;
    QString m_key;

    // A site of this unit, logged in with the password, its window shown with the unit's values.
    bool connectSite(UnitSim &sim, const QString &password, const QString &levelText)
    {
        m_key = QStringLiteral("127.0.0.1:") + QString::number(sim.port());
        CreateLocation(QStringLiteral("127.0.0.1"), QString::number(sim.port()), password);
        if (!QTest::qWaitFor([&] { return cell(m_key, QStringLiteral("status")) == levelText; },
                             QarnTest::scaled(15000)))
            return false;
        if (!QTest::qWaitFor([&] { return cell(m_key, QStringLiteral("name")) == sim.state().unitName; },
                             QarnTest::scaled(15000)))
            return false;
        frmMeter *m = ShowMeterWindow(MeterAt(Host2Index(m_key)));
        return m && QTest::qWaitForWindowExposed(m);
    }

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")))
            QSKIP("The request server QarnThreadCOM is not built in this tree.");
        boxes.install();
        QVERIFY(StartProgram(300));
    }
    void cleanupTestCase() { EndProgram(); }
    void cleanup()
    {
        // The unit goes away with the test: take its site offline first.
        if (SiteLine *row = FindSiteLine(m_key); row && LineChecked(row))
            DisconnectLocation(row);
        if (SiteState *site = MeterAt(Host2Index(m_key)))
            MeterWindowState::of(site)->setWindowVisible(false);
    }

    void siteShowsUnit()
    {
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        sim.state().alarmStateBits = 5;
        sim.setRelay(3, true);
        QVERIFY(connectSite(sim, QStringLiteral("rdr"), QStringLiteral("Logged in as Reader")));
        QTRY_COMPARE_WITH_TIMEOUT(cell(m_key, QStringLiteral("relays")), QStringLiteral("1, 0, 0, 1, 0, 0"),
                                  QarnTest::scaled(10000));
        QCOMPARE(cell(m_key, QStringLiteral("ch1")), QStringLiteral("12.01 V"));
        QCOMPARE(cell(m_key, QStringLiteral("ch2")), QStringLiteral("13.28 V"));
        QCOMPARE(cell(m_key, QStringLiteral("ch3")), QString::fromUtf8("22.56 °C"));
        QCOMPARE(cell(m_key, QStringLiteral("ch4")), QStringLiteral("-4.08 dB"));
        QCOMPARE(cell(m_key, QStringLiteral("cust")), QStringLiteral("0, 1"));
        QCOMPARE(cell(m_key, QStringLiteral("ext")), QStringLiteral("0, 0"));

        frmMeter *m = meterOf(m_key);
        QVERIFY(m);
        QCOMPARE(m->windowTitle(), QStringLiteral("North Pump House [") + m_key + QLatin1Char(']'));
        QCOMPARE(m->CH(0)->meterCaption(), QStringLiteral("Mains Supply"));
        QCOMPARE(int(m->CH(1)->meterValue()), 136);
        QCOMPARE(m->CH(2)->meterValueLabel(), QStringLiteral("22.56"));
        QCOMPARE(m->ledCust(1)->caption(), QStringLiteral("Standby"));
        QVERIFY(m->ledCust(1)->state());
        QVERIFY(m->Relays()->rowState(3));
        QCOMPARE(rowButton(m, "cmdRelayLatch", 5)->text(), QStringLiteral("Yard Light"));
        QVERIFY(m->AlarmStates()->alarmState(0) && m->AlarmStates()->alarmState(2));
        QVERIFY(!m->AlarmStates()->alarmState(1));
        QCOMPARE(m->AlarmStates()->alarmCaption(0), QStringLiteral("Mains Fail"));
        QVERIFY(m->cmdLogNow()->isEnabled());

        // A reader's relay buttons and lock boxes are closed, and clicking them sends nothing.
        for (int row = 0; row < 6; ++row) {
            QVERIFY(!rowButton(m, "cmdRelayLatch", row)->isEnabled());
            QVERIFY(!rowButton(m, "cmdRelayMom", row)->isEnabled());
            QVERIFY(!lockBox(m, row)->isEnabled());
        }
        QTest::mouseClick(rowButton(m, "cmdRelayLatch", 0), Qt::LeftButton);
        QTest::mouseClick(rowButton(m, "cmdRelayMom", 1), Qt::LeftButton);
        QTest::mouseClick(lockBox(m, 2), Qt::LeftButton);
        const int seen = valuesPages(sim);
        QTRY_VERIFY_WITH_TIMEOUT(valuesPages(sim) >= seen + 2, QarnTest::scaled(10000));
        QCOMPARE(commandTargets(sim), QStringList());
        QVERIFY(sim.state().relays[0].on);
        QVERIFY(!sim.state().relays[2].locked);
    }

    void relayCommandAtUnit_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("cellAfter"); // the "relays" cell once the next values page is shown

        QTest::newRow("controller latches relay 3 on") << "ctl"
                                                       << "Controller"
                                                       << "latch" << 2 << "param_sp=2&cmd_sp=c"
                                                       << "1, 0, 1, 0, 0, 0";
        QTest::newRow("admin latches relay 1 off") << "adm"
                                                   << "Admin"
                                                   << "latch" << 0 << "param_sp=0&cmd_sp=o"
                                                   << "0, 0, 0, 0, 0, 0";
        QTest::newRow("controller pulses relay 2") << "ctl"
                                                   << "Controller"
                                                   << "momentary" << 1 << "param_sp=1&cmd_sp=m"
                                                   << "1, 1, 0, 0, 0, 0";
        QTest::newRow("admin locks relay 6") << "adm"
                                             << "Admin"
                                             << "lock" << 5 << "param_sp=5&param2_sp=1&cmd_sp=v"
                                             << "1, 0, 0, 0, 0, 0";
        QTest::newRow("controller unlocks relay 6") << "ctl"
                                                    << "Controller"
                                                    << "unlock" << 5 << "param_sp=5&param2_sp=0&cmd_sp=v"
                                                    << "1, 0, 0, 0, 0, 0";
    }
    void relayCommandAtUnit()
    {
        QFETCH(QString, password);
        QFETCH(QString, level);
        QFETCH(QString, action);
        QFETCH(int, row);
        QFETCH(QString, query);
        QFETCH(QString, cellAfter);

        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        sim.setMomentaryMs(60000); // long enough to see the pulse on a values page
        if (action == QLatin1String("unlock"))
            sim.setRelayLocked(row, true);
        QVERIFY(connectSite(sim, password, QStringLiteral("Logged in as ") + level));
        frmMeter *m = meterOf(m_key);
        QVERIFY(m);
        QTRY_VERIFY_WITH_TIMEOUT(m->Relays()->rowLock(5) == (action == QLatin1String("unlock")),
                                 QarnTest::scaled(10000));
        QVERIFY(rowButton(m, "cmdRelayLatch", 0)->isEnabled());
        QVERIFY(lockBox(m, row)->isEnabled());

        if (action == QLatin1String("latch")) {
            QTest::mouseClick(rowButton(m, "cmdRelayLatch", row), Qt::LeftButton);
        } else if (action == QLatin1String("momentary")) {
            // From the keyboard the momentary button raises only its own command.
            rowButton(m, "cmdRelayMom", row)->setFocus();
            QTest::keyClick(rowButton(m, "cmdRelayMom", row), Qt::Key_Space);
        } else {
            QTest::mouseClick(lockBox(m, row), Qt::LeftButton);
            // The box shows the unit's lock until the unit reports the new one.
            QCOMPARE(lockBox(m, row)->isChecked(), action == QLatin1String("unlock"));
        }

        QTRY_COMPARE_WITH_TIMEOUT(commandTargets(sim).size(), 1, QarnTest::scaled(10000));
        const QString target = commandTargets(sim).constFirst();
        const QRegularExpression form(
            QStringLiteral("^/get\\.spi\\?pw_sp=") + QRegularExpression::escape(password) + QLatin1Char('&') +
            QRegularExpression::escape(query) + QStringLiteral("&timestamp=\\d{14}$"));
        QVERIFY2(form.match(target).hasMatch(), qPrintable(target));

        QTRY_COMPARE_WITH_TIMEOUT(cell(m_key, QStringLiteral("relays")), cellAfter, QarnTest::scaled(10000));
        const bool locked = action == QLatin1String("lock");
        QTRY_COMPARE_WITH_TIMEOUT(m->Relays()->rowLock(5), locked, QarnTest::scaled(10000));
        QCOMPARE(lockBox(m, 5)->isChecked(), locked);
        // The panel shows the unit's relays as the values page gave them.
        const QStringList states = cellAfter.split(QStringLiteral(", "));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(m->Relays()->rowState(i), states[i] == QLatin1String("1"));
        // A locked relay's buttons close; its lock box stays open.
        QCOMPARE(rowButton(m, "cmdRelayLatch", 5)->isEnabled(), !locked);
        QVERIFY(lockBox(m, 5)->isEnabled());
        QCOMPARE(commandTargets(sim).size(), 1);
    }
};

QARN_TEST_MAIN(tst_RelayCommands)
#include "tst_relaycommands.moc"
