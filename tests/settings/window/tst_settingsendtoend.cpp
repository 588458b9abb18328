// The settings window with the whole program, the request server and a simulated unit: every
// command reaches the unit byte for byte and the unit's next pages show the change, a typed text
// reaching the unit exactly as typed ("%" and "+" included); the Submit-all runs arrive in their
// order; a newer value is never overtaken by an older one; closing the window loses no queued
// command; the address and the passwords are followed by the site, and the window's edits follow
// the site to its new address; no output of a session shows a password, not even of commands that
// were dropped; the alarm sequences reach the unit with every character as built, and come back
// with its alarm page; imported alarms wait as edits of the window, whatever the unit's alarm page
// says meanwhile, until they are sent.
#include "EmailSettings.h"
#include "LogFormats.h"
#include "MeterWindowState.h"
#include "SettingChecks.h"
#include "SettingsTestSupport.h"
#include "SoftwareLogCycle.h"
#include "TestTime.h"
#include "UnitPages.h"
#include "UnitSettingsFile.h"
#include "UnitSim.h"
#include "frmSettings_Logging.h"
#include "frmSettings_Notifications.h"
#include "frmSettings_Sequences.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTreeWidget>

namespace {
// The commands the unit received (the log-in status requests aside), without their time stamps.
QStringList commandsAtUnit(const UnitSim &sim)
{
    static const QRegularExpression stamp(QStringLiteral("&timestamp=\\d{14}$"));
    QStringList out;
    for (const UnitSim::Request &r : sim.requests())
        if (r.page == QLatin1String("get.spi") && !r.target.contains("pwstat_sp=p"))
            out << QString::fromLatin1(r.target).remove(stamp);
    return out;
}
} // namespace

class tst_SettingsEndToEnd : public QObject
{
    Q_OBJECT
    MessageBoxRecorder boxes;
    QString m_key;
    // One unit and site serve every row of the command table.
    std::unique_ptr<UnitSim> m_shared;
    QString m_sharedKey;

    SiteState *site() const { return MeterAt(Host2Index(m_key)); }
    LocationRecord *record() const { return LocationAt(Host2Index(m_key)); }
    QString status() const { return LineStatus(FindSiteLine(m_key)); }

    // A site of this unit on host, logged in with the password, the current row of the main list.
    bool connectSite(UnitSim &sim, const QString &password, const QString &host = QStringLiteral("127.0.0.1"))
    {
        m_key = host + QLatin1Char(':') + QString::number(sim.port());
        CreateLocation(host, QString::number(sim.port()), password);
        if (!QTest::qWaitFor([&] { return status() == QLatin1String("Logged in as Admin"); },
                             QarnTest::scaled(15000)))
            return false;
        // The first full download (labels, settings, alarms) is in the record.
        if (!QTest::qWaitFor(
                [&] {
                    return record() && record()->UnitName == sim.state().unitName &&
                           record()->AlarmSeq[0] == sim.state().alarms[0].sequence;
                },
                QarnTest::scaled(15000)))
            return false;
        selectSite();
        return true;
    }
    // The site becomes the current row of the main list.
    void selectSite()
    {
        MainForm()->lstDisplay->setCurrentIndex(MainForm()->IndexOf(FindSiteLine(m_key)));
        emit MainForm()->mnuLocations->aboutToShow();
    }
    // Starts the unit (passwords adm, ctl, rdr), connects its site as admin and opens the window.
    frmSettings *startAndOpen(UnitSim &sim, const QString &host = QStringLiteral("127.0.0.1"))
    {
        if (!sim.start())
            return nullptr;
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        return connectSite(sim, QStringLiteral("adm"), host) ? open() : nullptr;
    }
    frmSettings *open()
    {
        MainForm()->mnuSettings->trigger();
        frmSettings *w = frmSettings::Current();
        return w && QTest::qWaitForWindowExposed(w) ? w : nullptr;
    }
    // The operator submits the static address 127.0.0.1 on the Connection page.
    static void submitStaticLoopback()
    {
        for (int k = 0; k < 4; ++k)
            typeInto(box(QStringLiteral("txtStatIP(%1)").arg(k)), QString::number(k == 0   ? 127
                                                                                  : k == 3 ? 1
                                                                                           : 0));
        if (!check(QStringLiteral("chkStatIP"))->isChecked())
            check(QStringLiteral("chkStatIP"))->click();
        QTest::mouseClick(button(QStringLiteral("cmdIPSubmit")), Qt::LeftButton);
    }
    QString command(const QString &query, const QString &password = QStringLiteral("adm")) const
    {
        return QStringLiteral("/get.spi?pw_sp=") + password + QLatin1Char('&') + query;
    }

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")))
            QSKIP("The request server QarnThreadCOM is not built in this tree.");
        boxes.install();
        InstallProgramWindows();
        QVERIFY(StartProgram(200));
    }
    void cleanupTestCase()
    {
        EndProgram();
        m_shared.reset();
    }
    void init() { boxes.texts.clear(); }
    void cleanup()
    {
        if (frmSettings *w = frmSettings::Current())
            w->close();
        // The unit goes away with the test: take its site offline first.
        if (SiteLine *row = FindSiteLine(m_key); row && LineChecked(row))
            DisconnectLocation(row);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void commandAtUnit_data()
    {
        QTest::addColumn<QString>("boxName"); // empty: a check box is clicked
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("control"); // the Submit, or the check box
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("page"); // the unit's page that shows the change
        QTest::addColumn<QString>("line"); // on this line, "n=value"
        QTest::newRow("lower limit") << "txtLowerSet(1)"
                                     << "15"
                                     << "cmdLowerSubmit(1)"
                                     << "param_sp=1&newdata_sp=15&cmd2_sp=a"
                                     << "setdata.htm"
                                     << "2=15";
        QTest::newRow("upper limit") << "txtUpperSet(0)"
                                     << "85"
                                     << "cmdUpperSubmit(0)"
                                     << "param_sp=0&newdata_sp=85&cmd2_sp=b"
                                     << "setdata.htm"
                                     << "5=85";
        QTest::newRow("lower ON delay") << "txtLowerONAlarmDet(1)"
                                        << "30"
                                        << "cmdLowerONAlarmDetSubmit(1)"
                                        << "param_sp=1&newdata_sp=30&cmd2_sp=c"
                                        << "setdata.htm"
                                        << "10=30";
        QTest::newRow("lower OFF delay") << "txtLowerOFFAlarmDet(3)"
                                         << "7"
                                         << "cmdLowerOFFAlarmDetSubmit(3)"
                                         << "param_sp=3&newdata_sp=7&cmd2_sp=d"
                                         << "setdata.htm"
                                         << "16=7";
        QTest::newRow("upper ON delay 2.5") << "txtUpperONAlarmDet(2)"
                                            << "2.5"
                                            << "cmdUpperONAlarmDetSubmit(2)"
                                            << "param_sp=2&newdata_sp=2&cmd2_sp=e"
                                            << "setdata.htm"
                                            << "19=2";
        QTest::newRow("upper OFF delay 3.5") << "txtUpperOFFAlarmDet(0)"
                                             << "3.5"
                                             << "cmdUpperOFFAlarmDetSubmit(0)"
                                             << "param_sp=0&newdata_sp=4&cmd2_sp=f"
                                             << "setdata.htm"
                                             << "21=4";
        QTest::newRow("external ON delay") << "txtExtONAlarmDet(1)"
                                           << "9"
                                           << "cmdExtONAlarmDetSubmit(1)"
                                           << "param_sp=1&newdata_sp=9&cmd2_sp=g"
                                           << "setdata.htm"
                                           << "26=9";
        QTest::newRow("external OFF delay") << "txtExtOFFAlarmDet(0)"
                                            << "12"
                                            << "cmdExtOFFAlarmDetSubmit(0)"
                                            << "param_sp=0&newdata_sp=12&cmd2_sp=h"
                                            << "setdata.htm"
                                            << "27=12";
        QTest::newRow("scalar") << "txtScalar(0)"
                                << "2.5"
                                << "cmdScalarSubmit(0)"
                                << "param_sp=0&newdata_sp=2.5&cmd2_sp=i"
                                << "vardata.htm"
                                << "44=2.5";
        QTest::newRow("relay name") << "txtLblR(2)"
                                    << "Pump"
                                    << "cmdLblRSubmit(2)"
                                    << "newdata_sp=Pump&cmd2_sp=r&param_sp=2"
                                    << "lbldata.htm"
                                    << "8=Pump";
        // A blank goes on the wire percent-encoded; the unit decodes it.
        QTest::newRow("unit name") << "txtLblL(0)"
                                   << "Tank Farm"
                                   << "cmdLblLSubmit(0)"
                                   << "newdata_sp=Tank%20Farm&cmd2_sp=l&param_sp=0"
                                   << "lbldata.htm"
                                   << "1=Tank Farm";
        QTest::newRow("channel 1 name") << "txtLblL(1)"
                                        << "Mains"
                                        << "cmdLblLSubmit(1)"
                                        << "newdata_sp=Mains&cmd2_sp=l&param_sp=1"
                                        << "lbldata.htm"
                                        << "2=Mains";
        QTest::newRow("channel 2 unit") << "txtLblP(1)"
                                        << "bar"
                                        << "cmdLblPSubmit(1)"
                                        << "newdata_sp=bar&cmd2_sp=p&param_sp=1"
                                        << "lbldata.htm"
                                        << "25=bar";
        QTest::newRow("lower name") << "txtLblM(3)"
                                    << "Low"
                                    << "cmdLblMSubmit(3)"
                                    << "newdata_sp=Low&cmd2_sp=m&param_sp=3"
                                    << "lbldata.htm"
                                    << "15=Low";
        QTest::newRow("upper name") << "txtLblN(0)"
                                    << "High"
                                    << "cmdLblNSubmit(0)"
                                    << "newdata_sp=High&cmd2_sp=n&param_sp=0"
                                    << "lbldata.htm"
                                    << "16=High";
        QTest::newRow("external input 1") << "txtLblO(2)"
                                          << "Gate"
                                          << "cmdLblOSubmit(2)"
                                          << "newdata_sp=Gate&cmd2_sp=o&param_sp=2"
                                          << "lbldata.htm"
                                          << "22=Gate";
        QTest::newRow("controller password") << "txtAdminSet(1)"
                                             << "ctl2"
                                             << "cmdAdminSubmit(1)"
                                             << "newdata_sp=ctl2&cmd2_sp=v"
                                             << ""
                                             << "";
        QTest::newRow("external 2 alarms") << ""
                                           << ""
                                           << "chkAlarmMonEnabled(9)"
                                           << "param_sp=9&param2_sp=0&cmd_sp=a"
                                           << "vardata.htm"
                                           << "42=0";
        QTest::newRow("channel 3 monitoring") << ""
                                              << ""
                                              << "chkCHEnab(2)"
                                              << "param_sp=2&param2_sp=0&cmd_sp=e"
                                              << "vardata.htm"
                                              << "25=0";
        QTest::newRow("temperature scale") << ""
                                           << ""
                                           << "chkTSReportinCelcius"
                                           << "param2_sp=0&cmd_sp=t"
                                           << "vardata.htm"
                                           << "52=0";
        QTest::newRow("dynamic address") << "txtStatIP(3)"
                                         << "77"
                                         << "cmdIPSubmit"
                                         << "newdata_sp=1921680010771&cmd2_sp=s"
                                         << "setdata.htm"
                                         << "33=77";
    }
    void commandAtUnit()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, text);
        QFETCH(QString, control);
        QFETCH(QString, query);
        QFETCH(QString, page);
        QFETCH(QString, line);
        if (!m_shared) {
            m_shared = std::make_unique<UnitSim>();
            QVERIFY(m_shared->start());
            m_shared->setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
            QVERIFY(connectSite(*m_shared, QStringLiteral("adm")));
            m_sharedKey = m_key;
        }
        UnitSim &sim = *m_shared;
        m_key = m_sharedKey;
        // Closing the window of the row before connected the site again: it logs in anew.
        if (site()->accLevel() < 3) {
            if (!LineChecked(FindSiteLine(m_key)))
                ConnectLocation(FindSiteLine(m_key));
            QTRY_COMPARE_WITH_TIMEOUT(site()->accLevel(), qint16(3), QarnTest::scaled(15000));
        }
        selectSite();
        QVERIFY(open());
        sim.clearRequests();
        if (boxName.isEmpty()) {
            QVERIFY(check(control)->isChecked()); // every enable of the unit is on at first
            check(control)->click();
        } else {
            typeInto(box(boxName), text);
            QVERIFY(button(control)->isEnabled());
            QTest::mouseClick(button(control), Qt::LeftButton);
            QVERIFY(!button(control)->isEnabled());
        }
        QTRY_COMPARE_WITH_TIMEOUT(commandsAtUnit(sim), QStringList{command(query)}, QarnTest::scaled(10000));
        QTest::qWait(300);
        QCOMPARE(commandsAtUnit(sim), QStringList{command(query)});
        // The unit's page shows the change.
        if (!page.isEmpty()) {
            const int n = line.section(QLatin1Char('='), 0, 0).toInt();
            const QStringList lines = UnitPages::pageLines(sim.state(), page, 3);
            QCOMPARE(lines.value(n), line.section(QLatin1Char('='), 1));
        } else {
            QCOMPARE(sim.state().controllerPassword, QStringLiteral("ctl2"));
        }
        QVERIFY(!fxHasErrorLines());
    }

    void unitPagesComeBackIntoTheRecord()
    {
        UnitSim sim;
        QVERIFY(startAndOpen(sim));
        typeInto(box(QStringLiteral("txtLowerONAlarmDet(2)")), QStringLiteral("44"));
        QTest::mouseClick(button(QStringLiteral("cmdLowerONAlarmDetSubmit(2)")), Qt::LeftButton);
        typeInto(box(QStringLiteral("txtLblR(5)")), QStringLiteral("Siren"));
        QTest::mouseClick(button(QStringLiteral("cmdLblRSubmit(5)")), Qt::LeftButton);
        check(QStringLiteral("chkCHEnab(1)"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(sim.state().relays[5].name, QStringLiteral("Siren"),
                                  QarnTest::scaled(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!sim.state().channels[1].monitorEnabled, QarnTest::scaled(10000));
        QCOMPARE(sim.state().lowerAlarms[2].onDelay, 44);
        // The record forgets the values; the pages read after the site is online again bring them back.
        record()->LowerOnDelay[2] = 0;
        record()->Relay[5].Name.clear();
        record()->Channels[1].MonitorEnabled = true;
        frmSettings::Current()->close();
        QCOMPARE(site()->accLevel(), qint16(0));
        QTRY_VERIFY_WITH_TIMEOUT(record()->LowerOnDelay[2] == 44 &&
                                     record()->Relay[5].Name == QLatin1String("Siren") &&
                                     !record()->Channels[1].MonitorEnabled,
                                 QarnTest::scaled(15000));
        QTRY_COMPARE_WITH_TIMEOUT(site()->accLevel(), qint16(3), QarnTest::scaled(15000));
    }

    void submitAllRunsAtUnit()
    {
        UnitSim sim;
        QVERIFY(startAndOpen(sim));
        sim.clearRequests();
        // Nothing changed: every limit and delay goes again, family by family.
        QPushButton *settings = button(QStringLiteral("cmdSetSubmitAll"));
        QTest::mouseClick(settings, Qt::LeftButton);
        QVERIFY(!settings->isEnabled());
        QVERIFY(settings->text().startsWith(QLatin1String("Processing #")));
        QTRY_VERIFY_WITH_TIMEOUT(settings->isEnabled(), QarnTest::scaled(20000));
        QCOMPARE(settings->text(), QStringLiteral("Submit all settings"));
        QStringList expected;
        const UnitState &u = sim.state();
        const std::array<std::function<int(int)>, 8> values{[&](int i) { return u.lowerAlarms[i].tolerance; },
                                                            [&](int i) { return u.upperAlarms[i].tolerance; },
                                                            [&](int i) { return u.lowerAlarms[i].onDelay; },
                                                            [&](int i) { return u.lowerAlarms[i].offDelay; },
                                                            [&](int i) { return u.upperAlarms[i].onDelay; },
                                                            [&](int i) { return u.upperAlarms[i].offDelay; },
                                                            [&](int i) { return u.extInputs[i].onDelay; },
                                                            [&](int i) { return u.extInputs[i].offDelay; }};
        for (int f = 0; f < 8; ++f)
            for (int i = 0; i < (f < 6 ? 4 : 2); ++i)
                expected << command(QStringLiteral("param_sp=%1&newdata_sp=%2&cmd2_sp=%3")
                                        .arg(i)
                                        .arg(values[f](i))
                                        .arg(QLatin1Char('a' + f)));
        QCOMPARE(commandsAtUnit(sim), expected);

        // Every name in its order: L, P, M, N, R, O.
        sim.clearRequests();
        QPushButton *labels = button(QStringLiteral("cmdLblSubmitAll"));
        QTest::mouseClick(labels, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(labels->isEnabled(), QarnTest::scaled(20000));
        const QStringList got = commandsAtUnit(sim);
        QCOMPARE(got.size(), 26);
        QStringList order;
        for (const QString &c : got)
            order
                << c.section(QStringLiteral("cmd2_sp="), 1).replace(QStringLiteral("&param_sp="), QString());
        QCOMPARE(order.join(QLatin1Char(' ')),
                 QStringLiteral("l0 l1 l2 l3 l4 p0 p1 p2 m0 m1 m2 m3 n0 n1 n2 n3 "
                                "r0 r1 r2 r3 r4 r5 o0 o1 o2 o3"));
        QCOMPARE(got.first(),
                 command(QStringLiteral("newdata_sp=") +
                         QString(sim.state().unitName).replace(QLatin1Char(' '), QStringLiteral("%20")) +
                         QStringLiteral("&cmd2_sp=l&param_sp=0")));
    }

    void newestValueWins()
    {
        UnitSim sim;
        QVERIFY(startAndOpen(sim));
        sim.clearRequests();
        sim.setFault(QStringLiteral("get.spi"), UnitSim::Fault::Delay, 400);
        // Cleared, ticked, cleared, ticked while the first is on its way.
        QCheckBox *temp = check(QStringLiteral("chkTSReportinCelcius"));
        temp->click();
        QTRY_COMPARE_WITH_TIMEOUT(commandsAtUnit(sim).size(), 1, QarnTest::scaled(5000));
        temp->click();
        temp->click();
        temp->click();
        QVERIFY(temp->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(commandsAtUnit(sim).size(), 2, QarnTest::scaled(10000));
        QTest::qWait(600);
        QCOMPARE(commandsAtUnit(sim), (QStringList{command(QStringLiteral("param2_sp=0&cmd_sp=t")),
                                                   command(QStringLiteral("param2_sp=1&cmd_sp=t"))}));
        QTRY_VERIFY_WITH_TIMEOUT(site()->QueObj()->Queue().isEmpty(), QarnTest::scaled(5000));
        QVERIFY(sim.state().tempInCelsius);
        sim.clearFaults();
    }

    void closingKeepsQueuedCommands()
    {
        UnitSim sim;
        QVERIFY(startAndOpen(sim));
        sim.clearRequests();
        sim.setFault(QStringLiteral("get.spi"), UnitSim::Fault::Delay, 50);
        for (int i = 0; i < 6; ++i)
            typeInto(box(QStringLiteral("txtLblR(%1)").arg(i)), QStringLiteral("Relay-%1").arg(i));
        QTest::mouseClick(button(QStringLiteral("cmdLblSubmitAll")), Qt::LeftButton);
        frmSettings::Current()->close();
        QTRY_COMPARE_WITH_TIMEOUT(commandsAtUnit(sim).filter(QStringLiteral("cmd2_sp=")).size(), 26,
                                  QarnTest::scaled(30000));
        QCOMPARE(commandsAtUnit(sim).filter(QStringLiteral("cmd2_sp=r")).size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(sim.state().relays[i].name, QStringLiteral("Relay-%1").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(site()->accLevel(), qint16(3), QarnTest::scaled(15000));
        sim.clearFaults();
    }

    void passwordFollowUps()
    {
        UnitSim sim;
        QVERIFY(startAndOpen(sim));
        // The reader password is only sent.
        typeInto(box(QStringLiteral("txtAdminSet(2)")), QStringLiteral("rdr2"));
        QTest::mouseClick(button(QStringLiteral("cmdAdminSubmit(2)")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sim.state().readerPassword, QStringLiteral("rdr2"),
                                  QarnTest::scaled(10000));
        QTest::qWait(300);
        QCOMPARE(site()->accPW(), QStringLiteral("adm"));
        // The admin password becomes the site's log-in password once the unit took it.
        typeInto(box(QStringLiteral("txtAdminSet(0)")), QStringLiteral("adm2"));
        QTest::mouseClick(button(QStringLiteral("cmdAdminSubmit(0)")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(site()->accPW(), QStringLiteral("adm2"), QarnTest::scaled(10000));
        QCOMPARE(sim.state().adminPassword, QStringLiteral("adm2"));
        // The next command carries it, and the unit grants admin level for it.
        typeInto(box(QStringLiteral("txtLblN(1)")), QStringLiteral("Peak"));
        QTest::mouseClick(button(QStringLiteral("cmdLblNSubmit(1)")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sim.state().upperAlarms[1].name, QStringLiteral("Peak"),
                                  QarnTest::scaled(10000));
        QVERIFY(commandsAtUnit(sim).contains(
            command(QStringLiteral("newdata_sp=Peak&cmd2_sp=n&param_sp=1"), QStringLiteral("adm2"))));
        for (const QString &line : eventListLines())
            QVERIFY2(!line.contains(QLatin1String("adm2")) && !line.contains(QLatin1String("rdr2")),
                     qPrintable(line));
        // Online again, the site logs in as admin with the new password.
        frmSettings::Current()->close();
        QCOMPARE(site()->accLevel(), qint16(0));
        QTRY_COMPARE_WITH_TIMEOUT(site()->accLevel(), qint16(3), QarnTest::scaled(15000));
    }

    void addressFollowUp()
    {
        UnitSim sim;
        // The site is reached as 127.1 and moves to the unit's static address 127.0.0.1.
        frmSettings *w = startAndOpen(sim, QStringLiteral("127.1"));
        QVERIFY(w);
        const QString oldKey = m_key;
        const QString newKey = QStringLiteral("127.0.0.1:") + QString::number(sim.port());
        submitStaticLoopback();
        QVERIFY(!control<QLabel>(QStringLiteral("lblUpdateIP"))->isHidden());
        QCOMPARE(fxLastEvent(oldKey), QStringLiteral("Command queued: IP is static and set to 127000000001"));
        // The command reaches the unit; then the site moves and the window loads again for it.
        QTRY_VERIFY_WITH_TIMEOUT(frmSettings::Current() && frmSettings::Current() != w,
                                 QarnTest::scaled(15000));
        QVERIFY(commandsAtUnit(sim).contains(command(QStringLiteral("newdata_sp=1270000000010&cmd2_sp=s"))));
        QVERIFY(sim.state().staticIpEnabled);
        w = frmSettings::Current();
        QCOMPARE(w->windowTitle(), QStringLiteral("Settings for ") + newKey);
        QTRY_COMPARE_WITH_TIMEOUT(w->CurrentTab(), qint16(1), QarnTest::scaled(5000));
        QVERIFY(control<QLabel>(QStringLiteral("lblUpdateIP"))->isHidden());
        QCOMPARE(Host2Index(oldKey), qint16(-1));
        QVERIFY(FindSiteLine(newKey));
        QVERIFY(!MainForm()->lstDisplay->isEnabled());
        m_key = newKey;
        // Closed, the site comes online at its new address.
        w->close();
        QCOMPARE(site()->accLevel(), qint16(0));
        QTRY_COMPARE_WITH_TIMEOUT(site()->accLevel(), qint16(3), QarnTest::scaled(15000));
        QVERIFY(MainForm()->lstDisplay->isEnabled());
    }

    void sequencesAtUnit()
    {
        UnitSim sim;
        frmSettings *w = startAndOpen(sim);
        QVERIFY(w);
        w->optTabs_Click(3);
        w->FinishSlide();
        auto *p = qobject_cast<SequencesPage *>(w->page[3]);
        sim.clearRequests();
        // Alarm 4: "External 1 OR 2 OFF", then "Unlatch: Relay 6", "Reset the Unit" and
        // "Latch: Relay 4" with pauses whose characters are { | } [ \ and the backquote.
        p->cmbSeq->setCurrentIndex(3);
        p->cmbEvent->setCurrentIndex(32);
        const int actions[3] = {22, 23, 14};
        const char *pauses[3] = {"3800", "3747", "3686"};
        for (int k = 0; k < 3; ++k) {
            p->cmbAction[k]->setCurrentIndex(actions[k]);
            typeInto(p->txtPause[k], QString::fromLatin1(pauses[k]));
        }
        typeInto(p->txtAlarmLabel, QStringLiteral("High Water"));
        QTest::mouseClick(p->cmdSeqSubmit, Qt::LeftButton);
        const QByteArray sequence = "`V}RW|[N{\\@";
        const QList<QByteArray> sent{"/get.spi?pw_sp=adm&newdata_sp=" + sequence + "&param_sp=0&cmd3_sp=3",
                                     "/get.spi?pw_sp=adm&newdata_sp=High%20Water&param_sp=1&cmd3_sp=3"};
        QTRY_COMPARE_WITH_TIMEOUT(commandsAtUnit(sim).size(), 2, QarnTest::scaled(10000));
        QList<QByteArray> targets;
        for (const UnitSim::Request &r : sim.requests())
            if (r.page == QLatin1String("get.spi") && !r.target.contains("pwstat_sp=p"))
                targets << r.target.left(r.target.indexOf("&timestamp="));
        QCOMPARE(targets, sent);
        QCOMPARE(sim.state().alarms[3].sequence, QString::fromLatin1(sequence));
        QCOMPARE(sim.state().alarms[3].label, QStringLiteral("High Water"));
        QCOMPARE(UnitPages::pageLines(sim.state(), QStringLiteral("alarmdata.htm"), 3).value(4),
                 QString::fromLatin1(sequence));

        // Submit all: alarm 4 from the page, then the others from the record, each sequence and label.
        sim.clearRequests();
        QTest::mouseClick(p->cmdSeqSubmitAll, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(p->cmdSeqSubmitAll->isEnabled(), QarnTest::scaled(20000));
        const QStringList got = commandsAtUnit(sim);
        QCOMPARE(got.size(), 18);
        QString order;
        for (const QString &c : got)
            order += c.right(1) + c.section(QStringLiteral("param_sp="), 1).left(1);
        QCOMPARE(order, QStringLiteral("303100011011202140415051606170718081"));
        QCOMPARE(got[2], command(QStringLiteral("newdata_sp=AEAf@@@@@@@&param_sp=0&cmd3_sp=0")));
        QCOMPARE(got[3], command(QStringLiteral("newdata_sp=Mains%20Fail&param_sp=1&cmd3_sp=0")));

        // The record forgets alarm 4; the unit's next alarm page, read once the site is online
        // again, brings it back.
        record()->AlarmSeq[3] = QString(11, QLatin1Char('@'));
        record()->AlarmLabel[3].clear();
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(record()->AlarmSeq[3] == QString::fromLatin1(sequence) &&
                                     record()->AlarmLabel[3] == QLatin1String("High Water"),
                                 QarnTest::scaled(15000));
        QVERIFY(!fxHasErrorLines());
    }

    // Texts as typed reach the unit as typed: the unit decodes "%" and two hex digits, so a "%"
    // goes as "%25"; it reads "+" as itself, so "+" goes as it is.
    void typedTextsReachTheUnitAsTyped_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("submitName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("wire"); // the value as it goes on the wire
        const QString name = QStringLiteral("txtLblL(1)"), nameSubmit = QStringLiteral("cmdLblLSubmit(1)");
        QTest::newRow("percent and hex digits")
            << name << nameSubmit << "Tank %41" << QByteArray("Tank%20%2541");
        QTest::newRow("percent at the end") << name << nameSubmit << "50%" << QByteArray("50%25");
        QTest::newRow("plus") << name << nameSubmit << "a+b" << QByteArray("a+b");
        QTest::newRow("degree sign") << "txtLblP(2)"
                                     << "cmdLblPSubmit(2)" << QString::fromUtf8("\u00b0F")
                                     << QByteArray("%B0F");
        QTest::newRow("a blank") << name << nameSubmit << " " << QByteArray("%20");
        QTest::newRow("reader password") << "txtAdminSet(2)"
                                         << "cmdAdminSubmit(2)"
                                         << "r%41d+x" << QByteArray("r%2541d+x");
    }
    void typedTextsReachTheUnitAsTyped()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, submitName);
        QFETCH(QString, text);
        QFETCH(QByteArray, wire);
        UnitSim sim;
        QVERIFY(startAndOpen(sim));
        sim.clearRequests();
        typeInto(box(boxName), text);
        QVERIFY(button(submitName)->isEnabled());
        QTest::mouseClick(button(submitName), Qt::LeftButton);
        const auto stored = [&] {
            if (boxName == QLatin1String("txtLblL(1)"))
                return sim.state().channels[0].name;
            if (boxName == QLatin1String("txtLblP(2)"))
                return sim.state().channels[2].units;
            return sim.state().readerPassword;
        };
        QTRY_COMPARE_WITH_TIMEOUT(stored(), text, QarnTest::scaled(10000));
        QList<QByteArray> sent;
        for (const UnitSim::Request &r : sim.requests())
            if (r.target.contains("newdata_sp="))
                sent << r.target.mid(r.target.indexOf("newdata_sp=") + 11).split('&').first();
        QCOMPARE(sent, QList<QByteArray>{wire});
    }

    // A session that submits all three passwords, whose commands are then dropped: a slow settings
    // page ends in an empty answer after the window was closed. Nothing the program writes (event
    // list, status bar, error log, the files in its folder, the software log) holds a password.
    // The request server's standard error goes nowhere; the unit's trace is checked in its own test.
    void noOutputHoldsAPassword()
    {
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        QVERIFY(connectSite(sim, QStringLiteral("adm")));
        QSignalSpy statusSpy(EventList::instance(), &EventList::statusTextChanged);
        LogSettings &log = record()->Logging;
        log.LogFile = Options().DataFolder() + QStringLiteral("/password-session.html");
        // The settings page the window asks for stays unanswered until its request times out; the
        // commands typed meanwhile wait behind it, also when the window closes.
        sim.setFault(QStringLiteral("setdata.htm"), UnitSim::Fault::NoAnswer);
        sim.clearRequests();
        frmSettings *w = open();
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(!sim.requests().isEmpty() &&
                                     sim.requests().last().page == QLatin1String("setdata.htm"),
                                 QarnTest::scaled(5000));
        typeInto(box(QStringLiteral("txtLblR(0)")), QStringLiteral("Pump"));
        QTest::mouseClick(button(QStringLiteral("cmdLblRSubmit(0)")), Qt::LeftButton);
        const QStringList secrets{QStringLiteral("Zq9secr"), QStringLiteral("Ct1secr"),
                                  QStringLiteral("Rd2secr")};
        for (int i = 0; i < 3; ++i) {
            typeInto(box(QStringLiteral("txtAdminSet(%1)").arg(i)), secrets[i]);
            QTest::mouseClick(button(QStringLiteral("cmdAdminSubmit(%1)").arg(i)), Qt::LeftButton);
        }
        w->close();
        // The settings page's time-out empties the queue: the four commands are dropped.
        QTRY_VERIFY_WITH_TIMEOUT(eventListLines().filter(QStringLiteral("Command dropped: ")).size() >= 2,
                                 QarnTest::scaled(15000));
        QCOMPARE(sim.state().adminPassword, QStringLiteral("adm"));
        sim.clearFaults();
        // A software-log entry, and the site online again.
        SoftwareLogCycle::of(site())->cmdLogNow_Click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log.LogFile), QarnTest::scaled(10000));
        QTRY_COMPARE_WITH_TIMEOUT(site()->accLevel(), qint16(3), QarnTest::scaled(15000));

        QStringList outputs = eventListLines();
        for (const QList<QVariant> &changed : std::as_const(statusSpy))
            outputs << changed.value(0).toString();
        outputs << MainForm()->MsgBarPanel(QStringLiteral("log"))->text();
        outputs << errorLogText();
        QDirIterator files(ProgramFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            outputs << f.fileName() + QStringLiteral(": ") + QString::fromLatin1(bytes) +
                           QString::fromUtf8(bytes);
        }
        QVERIFY(outputs.size() > 5);
        for (const QString &out : std::as_const(outputs))
            for (const QString &secret : secrets)
                QVERIFY2(!out.contains(secret), qPrintable(out.left(300)));
        // The dropped commands are named by what they did (equal messages in a row share a line).
        QVERIFY(
            eventListLines().contains(m_key + QStringLiteral(" | Command dropped: label changed to Pump")));
        QVERIFY(eventListLines().contains(m_key + QStringLiteral(" | Command dropped: password submitted")));
    }

    // A completed move to the static address keeps the window's notification list and logging
    // settings: closing for the reload stores them into the site, the window loads them again, and
    // the last close stores them too.
    void editsFollowTheSiteToItsNewAddress()
    {
        Options().EmailSettings().Emails[0] = QStringLiteral("ops@example.net") + QChar(8) +
                                              QStringLiteral("Ops") + QChar(8) + QStringLiteral("Always");
        UnitSim sim;
        frmSettings *w = startAndOpen(sim, QStringLiteral("127.1"));
        QVERIFY(w);
        const QString newKey = QStringLiteral("127.0.0.1:") + QString::number(sim.port());
        NotificationsPage *n = w->Notifications();
        n->AddNewRow = true;
        n->mnuEmailAddr_Click(0);
        QCOMPARE(n->lstChanEmails->topLevelItemCount(), 1);
        typeInto(w->Logging()->txtLogInt, QStringLiteral("45"));
        submitStaticLoopback();
        QTRY_VERIFY_WITH_TIMEOUT(frmSettings::Current() && frmSettings::Current() != w,
                                 QarnTest::scaled(15000));
        m_key = newKey;
        w = frmSettings::Current();
        QCOMPARE(w->windowTitle(), QStringLiteral("Settings for ") + newKey);
        QCOMPARE(record()->Logging.LogInt, qint16(45));
        QCOMPARE(record()->NotifyInfo[0],
                 QStringLiteral("0") + QChar(8) + QStringLiteral("0") + QChar(8) + QStringLiteral("0"));
        QCOMPARE(w->Notifications()->lstChanEmails->topLevelItemCount(), 1);
        QCOMPARE(w->Logging()->txtLogInt->text(), QStringLiteral("45"));
        typeInto(w->Logging()->txtLogDays, QStringLiteral("7"));
        w->close();
        QCOMPARE(record()->Logging.LogDelInt, qint16(7));
        QVERIFY(!boxes.texts.join(QLatin1Char('\n')).contains(QLatin1String("no longer in the site list")));
    }

    // Imported alarms are edits of the window: the alarm page asked for at opening comes late from
    // a slow unit and leaves them as they are; each alarm's Submit is open for them, Submit all
    // sends all nine from the file, and only what is sent reaches the site record.
    void importedAlarmsWaitUntilSent()
    {
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        QVERIFY(connectSite(sim, QStringLiteral("adm")));
        const std::array<QString, 9> unitSequences = record()->AlarmSeq;
        const std::array<QString, 9> unitLabels = record()->AlarmLabel;
        UnitSettingsFile::Contents file;
        for (int i = 0; i < 9; ++i) {
            file.sequences[i] = QStringLiteral("%1F%2g@@@@@@@").arg(QChar('A' + i)).arg(QChar('A' + i));
            file.labels[i] = QStringLiteral("File alarm %1").arg(i + 1);
            QVERIFY(file.sequences[i] != unitSequences[i]);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("alarms.txt"));
        QVERIFY(UnitSettingsFile::Save(path, file, nullptr));
        sim.setFault(QStringLiteral("alarmdata.htm"), UnitSim::Fault::Delay, 1500, 1);
        sim.clearRequests();
        const auto alarmPage = [&sim] {
            for (const UnitSim::Request &r : sim.requests())
                if (r.page == QLatin1String("alarmdata.htm"))
                    return r;
            return UnitSim::Request{};
        };
        frmSettings *w = open();
        QVERIFY(w);
        auto *p = qobject_cast<SequencesPage *>(w->page[3]);
        FileDialogRecorder dialogs;
        dialogs.install();
        dialogs.answers << path;
        QTest::mouseClick(w->cmdImport, Qt::LeftButton);
        FileDialogRecorder::uninstall();
        QCOMPARE(p->txtAlarmLabel->text(), QStringLiteral("File alarm 1"));
        QVERIFY(p->cmdSeqSubmit->isEnabled());
        QCOMPARE(record()->AlarmSeq, unitSequences);
        // The unit's alarm page arrives after the import: the record has it, the window keeps the
        // file's alarms.
        QCOMPARE(alarmPage().answeredMsecs, -1);
        QTRY_VERIFY_WITH_TIMEOUT(alarmPage().answeredMsecs >= 0, QarnTest::scaled(10000));
        QTRY_VERIFY_WITH_TIMEOUT(site()->QueObj()->Queue().isEmpty(), QarnTest::scaled(5000));
        QCOMPARE(record()->AlarmLabel, unitLabels);
        QCOMPARE(p->txtAlarmLabel->text(), QStringLiteral("File alarm 1"));
        p->cmbSeq->setCurrentIndex(4);
        QCOMPARE(p->ConstructSequence(), file.sequences[4]);
        QCOMPARE(p->txtAlarmLabel->text(), QStringLiteral("File alarm 5"));
        QVERIFY(p->cmdSeqSubmit->isEnabled());
        // Submit all: every alarm of the file reaches the unit, and the record follows.
        QTest::mouseClick(p->cmdSeqSubmitAll, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(p->cmdSeqSubmitAll->isEnabled(), QarnTest::scaled(20000));
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(sim.state().alarms[i].sequence, file.sequences[i]);
            QCOMPARE(sim.state().alarms[i].label, file.labels[i]);
        }
        QCOMPARE(record()->AlarmSeq, file.sequences);
        QVERIFY(!p->cmdSeqSubmit->isEnabled());
    }

    // A settings file may hold a scalar beyond what the box takes typed: one a single-precision
    // number holds is the unit's to keep. Its Submit opens, the unit receives it, and the values
    // pages that report it back keep the site online with a reading.
    void importedLargeScalarReachesTheUnit()
    {
        UnitSim sim;
        frmSettings *w = startAndOpen(sim);
        QVERIFY(w);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large scalar.txt"));
        FileDialogRecorder dialogs;
        dialogs.install();
        const auto uninstall = qScopeGuard([] { FileDialogRecorder::uninstall(); });
        dialogs.answers << path;
        QTest::mouseClick(w->cmdExport, Qt::LeftButton);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        const QByteArray scalarLine =
            "seti0<%%>" + SettingChecks::ScalarText(record()->Channels[0].Scalar).toLatin1();
        QVERIFY(bytes.contains(scalarLine + "\r\n"));
        bytes.replace(scalarLine + "\r\n", "seti0<%%>1e12\r\n");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        dialogs.answers << path;
        QTest::mouseClick(w->cmdImport, Qt::LeftButton);
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(box(QStringLiteral("txtScalar(0)"))->text(), QStringLiteral("1e12"));
        QVERIFY(button(QStringLiteral("cmdScalarSubmit(0)"))->isEnabled());
        sim.clearRequests();
        QTest::mouseClick(button(QStringLiteral("cmdScalarSubmit(0)")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sim.state().channels[0].scalar, 1e12f, QarnTest::scaled(10000));
        QCOMPARE(commandsAtUnit(sim),
                 QStringList{command(QStringLiteral("param_sp=0&newdata_sp=1e+12&cmd2_sp=i"))});
        // The site reads the unit again once the window is closed: two values pages later it is
        // still online, the scalar as the unit holds it.
        w->close();
        sim.clearRequests();
        const auto valuesPages = [&sim] {
            int n = 0;
            for (const UnitSim::Request &r : sim.requests())
                n += r.page == QLatin1String("vardata.htm") && r.answeredMsecs >= 0;
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(valuesPages() >= 2, QarnTest::scaled(20000));
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Logged in as Admin"), QarnTest::scaled(5000));
        QVERIFY(LineChecked(FindSiteLine(m_key)));
        QCOMPARE(record()->Channels[0].Scalar, 1e12f);
        QVERIFY(site()->Line.valuesShown);
    }

    // Closing without sending leaves the record, and what the monitor window shows, as they were.
    void importedAlarmsNotSentLeaveTheRecord()
    {
        UnitSim sim;
        QVERIFY(startAndOpen(sim));
        const std::array<QString, 9> labels = record()->AlarmLabel;
        UnitSettingsFile::Contents file;
        for (int i = 0; i < 9; ++i) {
            file.sequences[i] = QString(11, QLatin1Char('@'));
            file.labels[i] = QStringLiteral("Imported %1").arg(i + 1);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("alarms.txt"));
        QVERIFY(UnitSettingsFile::Save(path, file, nullptr));
        FileDialogRecorder dialogs;
        dialogs.install();
        dialogs.answers << path;
        QTest::mouseClick(frmSettings::Current()->cmdImport, Qt::LeftButton);
        FileDialogRecorder::uninstall();
        frmSettings::Current()->close();
        QCOMPARE(record()->AlarmLabel, labels);
        QTRY_COMPARE_WITH_TIMEOUT(site()->accLevel(), qint16(3), QarnTest::scaled(15000));
        QTRY_COMPARE_WITH_TIMEOUT(MeterWindowState::of(site())->shownRecord().AlarmLabel, labels,
                                  QarnTest::scaled(10000));
        QCOMPARE(sim.state().alarms[0].label, labels[0]);
    }

private:
    static bool fxHasErrorLines()
    {
        for (const QString &l : eventListLines())
            if (l.startsWith(QLatin1String("ERROR")))
                return true;
        return false;
    }
    static QString fxLastEvent(const QString &src)
    {
        QString last;
        for (const EventListRow &r : EventList::instance()->rows())
            if (r.src == src)
                last = r.msg;
        return last;
    }
};

QARN_TEST_MAIN(tst_SettingsEndToEnd)
#include "tst_settingsendtoend.moc"
