// The monitor window as a view of its site: what loading the site sets up and what the window made
// on its first showing looks like, its proportional layout, the relay rows by access level, its
// reset, closing by the user (the window goes, the site keeps everything and a window shown again
// shows it) and the window position the site keeps for the workspace file.
#include "../../app/AppTestSupport.h"
#include "AlarmStates.h"
#include "Channel.h"
#include "InstallNotifications.h"
#include "LED.h"
#include "MeterWindowState.h"
#include "NotificationPass.h"
#include "RelayBox.h"
#include "SoftwareLogCycle.h"
#include "TestTime.h"
#include "Twips.h"
#include "WinTimer.h"
#include "modRender.h"

#include <QCheckBox>
#include <QPushButton>

#include <memory>

namespace {
const QString Key = QStringLiteral("unit7:8080");

QStringList controlNames()
{
    return {"CH(0)",      "CH(1)",      "CH(2)",     "CH(3)",     "Relays",   "AlarmStates",
            "ledCust(0)", "ledCust(1)", "ledExt(0)", "ledExt(1)", "cmdLogNow"};
}

QPushButton *rowButton(frmMeter *m, const char *kind, int row)
{
    return m->Relays()->findChild<QPushButton *>(QStringLiteral("%1(%2)").arg(QLatin1String(kind)).arg(row));
}
} // namespace

using Rects = QList<QRect>;

class tst_frmMeter : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    SiteState *site = nullptr;

    static Rects geometries(frmMeter *meter)
    {
        Rects out;
        for (const QString &n : controlNames())
            out << meter->findChild<QWidget *>(n)->geometry();
        return out;
    }
    // The site's window, shown and on the screen.
    frmMeter *shown()
    {
        frmMeter *w = ShowMeterWindow(site);
        if (!w || !QTest::qWaitForWindowExposed(w))
            return nullptr;
        return w;
    }
    // A site record with names everywhere, shown while connected.
    void render()
    {
        LocationRecord &rec = (*LocationAt(0));
        rec.UnitName = QStringLiteral("Tank Farm");
        for (int i = 0; i < 4; ++i) {
            rec.Channels[i].Name = QStringLiteral("Gauge %1").arg(i + 1);
            rec.Channels[i].MonitorEnabled = true;
            rec.Channels[i].RawValue = quint8(40 * (i + 1));
            rec.LowerAlarm[i].Active = i == 0;
        }
        for (int i = 0; i < 6; ++i) {
            rec.Relay[i].Name = QStringLiteral("Relay %1 name").arg(i + 1);
            rec.Relay[i].IsOn = i == 1;
        }
        rec.CustomLED[0] = {QStringLiteral("Service"), true};
        rec.ExtInput[1] = {QStringLiteral("Door"), true};
        rec.AlarmLabel[4] = QStringLiteral("Mains Fail");
        rec.AlarmStateBits = 16;
        site->setConnected(true);
        UpdateData(MeterAt(0), false);
    }

private slots:
    void initTestCase()
    {
        factory.install();
        InstallNotifications();
    }
    void init()
    {
        fx.setUp();
        site = MeterAt(0);
        site->setHostPortIDx(Key);
        AddSiteLine(MeterAt(0), Key);
    }
    void cleanup() { fx.tearDown(); }

    void loading()
    {
        // Holding state does not load the site.
        site->setAccPW(QStringLiteral("pw"));
        site->setConnected(false);
        QVERIFY(!site->IsLoaded());
        QVERIFY(site->QueObj());
        QVERIFY(site->IsLoaded());
        QCOMPARE(site->Caption(), Key);
        QCOMPARE(SoftwareLogCycle::of(site)->tmrLogTMR()->interval(), 60000);
        QVERIFY(!SoftwareLogCycle::of(site)->tmrLogTMR()->isEnabled());
        QCOMPARE(NotificationPass::of(site)->tmrProcessEmails()->interval(), 10000);
        QVERIFY(NotificationPass::of(site)->tmrProcessEmails()->isEnabled());
        QVERIFY(!site->QueObj()->isWidgetType()); // the queue is no window
        // Loaded as reset, and without a window until one is shown.
        const SiteDisplay &d = MeterWindowState::of(site)->Display;
        for (int i = 0; i < 4; ++i)
            QVERIFY(!d.gaugeEnabled[i]);
        for (int i = 0; i < 2; ++i)
            QVERIFY(!d.ledCustEnabled[i] && !d.ledExtEnabled[i]);
        QVERIFY(!d.relaysEnabled && !d.alarmStatesEnabled && !d.logNowEnabled);
        QVERIFY(!MeterWindowState::of(site)->WindowVisible());
        QVERIFY(!MeterWindow(site));

        frmMeter *meter = shown();
        QVERIFY(meter);
        QCOMPARE(meter->Site(), site);
        QCOMPARE(MeterWindow(site), meter);
        QVERIFY(MeterWindowState::of(site)->WindowVisible());
        QCOMPARE(meter->windowTitle(), Key);
        // 11050 x 4300 twips, the frame included.
        QCOMPARE(meter->frameGeometry().size(), QSize(737, 287));
        const Qt::WindowFlags f = meter->windowFlags();
        QCOMPARE(f & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(f & Qt::WindowCloseButtonHint);
        QVERIFY(!(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(meter->font().family(), QStringLiteral("Arial"));
        QCOMPARE(meter->palette().color(QPalette::Window), QColor(208, 224, 255));

        for (const QString &n : controlNames())
            QVERIFY2(meter->findChild<QWidget *>(n), qPrintable(n));
        QCOMPARE(meter->CH(0), meter->findChild<Channel *>(QStringLiteral("CH(0)")));
        QVERIFY(!meter->CH(4) && !meter->CH(-1) && !meter->ledCust(2) && !meter->ledExt(-1));

        QPushButton *logNow = meter->cmdLogNow();
        QCOMPARE(logNow->text(), QStringLiteral("Log Now"));
        QCOMPARE(logNow->toolTip(), QStringLiteral("Take a software log entry now."));
        QVERIFY(!logNow->isEnabled());

        // Shown as reset: every widget disabled, the relay rows closed.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!meter->CH(i)->Enabled());
        for (int i = 0; i < 2; ++i)
            QVERIFY(!meter->ledCust(i)->Enabled() && !meter->ledExt(i)->Enabled());
        QVERIFY(!meter->Relays()->Enabled());
        QVERIFY(!meter->AlarmStates()->Enabled());
        QVERIFY(!rowButton(meter, "cmdRelayLatch", 0)->isEnabled());

        // The caption follows the key only at the next load or rendering.
        site->setHostPortIDx(QStringLiteral("unit8:8080"));
        QCOMPARE(site->Caption(), Key);
        QCOMPARE(meter->windowTitle(), Key);
    }

    void relayRowsFollowAccessLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("open");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("reader") << 1 << false;
        QTest::newRow("controller") << 2 << true;
        QTest::newRow("admin") << 3 << true;
    }
    void relayRowsFollowAccessLevel()
    {
        QFETCH(int, level);
        QFETCH(bool, open);
        frmMeter *meter = shown();
        QVERIFY(meter);
        render();
        LocationAt(0)->Relay[4].IsLocked = 1;
        UpdateData(MeterAt(0), false);
        site->setAccLevel(qint16(open ? 0 : 3)); // from the other state
        site->setAccLevel(qint16(level));
        QCOMPARE(site->accLevel(), qint16(level));
        for (int row = 0; row < 6; ++row) {
            const bool rowOpen = open && row != 4; // a locked row keeps its buttons closed
            QCOMPARE(rowButton(meter, "cmdRelayLatch", row)->isEnabled(), rowOpen);
            QCOMPARE(rowButton(meter, "cmdRelayMom", row)->isEnabled(), rowOpen);
            QCOMPARE(
                meter->Relays()->findChild<QCheckBox *>(QStringLiteral("chkLock(%1)").arg(row))->isEnabled(),
                open);
        }
        // A reset closes every row whatever the level; the next rendering opens them again.
        MeterWindowState::of(site)->ResetLocation();
        QVERIFY(!rowButton(meter, "cmdRelayLatch", 0)->isEnabled());
        UpdateData(MeterAt(0), false);
        QCOMPARE(rowButton(meter, "cmdRelayLatch", 0)->isEnabled(), open);
    }

    void resetKeepsCaptions()
    {
        frmMeter *meter = shown();
        QVERIFY(meter);
        render();
        QVERIFY(meter->CH(0)->Enabled());
        QVERIFY(meter->cmdLogNow()->isEnabled());
        MeterWindowState::of(site)->ResetLocation();
        for (int i = 0; i < 4; ++i) {
            const Channel *g = meter->CH(i);
            QVERIFY(!g->Enabled());
            QCOMPARE(g->meterValue(), quint8(0));
            QVERIFY(!g->lowerState() && !g->upperState());
            QCOMPARE(g->activeAlarm(), 0);
            QCOMPARE(g->meterCaption(), QStringLiteral("Gauge %1").arg(i + 1));
        }
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!meter->ledCust(i)->Enabled() && !meter->ledCust(i)->state());
            QVERIFY(!meter->ledExt(i)->Enabled() && !meter->ledExt(i)->state());
        }
        QCOMPARE(meter->ledCust(0)->caption(), QStringLiteral("Service"));
        QVERIFY(!meter->Relays()->Enabled());
        QCOMPARE(rowButton(meter, "cmdRelayLatch", 2)->text(), QStringLiteral("Relay 3 name"));
        QVERIFY(meter->Relays()->rowState(1)); // relay states stay until the next values page
        QVERIFY(!meter->AlarmStates()->Enabled());
        QCOMPARE(meter->AlarmStates()->alarmCaption(4), QStringLiteral("Mains Fail"));
        QVERIFY(meter->AlarmStates()->alarmState(4));
        QVERIFY(!meter->cmdLogNow()->isEnabled());
        QCOMPARE(meter->windowTitle(), QStringLiteral("Tank Farm [unit7:8080]"));
        QCOMPARE(site->Caption(), QStringLiteral("Tank Farm [unit7:8080]"));
    }

    void layout_data()
    {
        QTest::addColumn<QSize>("inner");
        QTest::addColumn<Rects>("rects"); // in the order of controlNames()
        QTest::newRow("as loaded") << QSize(737, 287)
                                   << Rects{{4, 4, 168, 140},     {176, 4, 168, 140},  {4, 148, 168, 136},
                                            {176, 148, 168, 136}, {348, 4, 219, 195},  {571, 4, 164, 195},
                                            {348, 201, 146, 40},  {348, 243, 146, 40}, {498, 201, 146, 40},
                                            {498, 243, 146, 40},  {648, 201, 87, 81}};
        QTest::newRow("large") << QSize(1200, 600)
                               << Rects{{4, 4, 274, 296},     {282, 4, 274, 296},   {4, 304, 274, 292},
                                        {282, 304, 274, 292}, {560, 4, 358, 414},   {922, 4, 268, 414},
                                        {560, 420, 238, 87},  {560, 509, 238, 87},  {802, 420, 238, 87},
                                        {802, 509, 238, 87},  {1044, 420, 143, 175}};
    }
    void layout()
    {
        QFETCH(QSize, inner);
        QFETCH(Rects, rects);
        frmMeter *meter = shown();
        QVERIFY(meter);
        meter->resize(inner);
        QTRY_COMPARE_WITH_TIMEOUT(meter->size(), inner, QarnTest::scaled(5000));
        QCOMPARE(geometries(meter), rects);
        // Nothing overlaps, and everything lies inside the window.
        const Rects got = geometries(meter);
        for (int i = 0; i < got.size(); ++i) {
            QVERIFY(QRect(QPoint(0, 0), inner).contains(got[i]));
            for (int j = i + 1; j < got.size(); ++j)
                QVERIFY2(!got[i].intersects(got[j]), qPrintable(controlNames()[i] + " " + controlNames()[j]));
        }
        // The gauges and panels were laid out for their size.
        QCOMPARE(meter->CH(0)->layout().width, rects[0].width());
        QCOMPARE(meter->CH(0)->surface().size(), rects[0].size());
    }

    // A window places its controls and draws its gauges for their size as soon as it is made,
    // before it is first shown, so that it shows its site at once.
    void layoutBeforeFirstShowing()
    {
        const std::unique_ptr<frmMeter> meter(new frmMeter(site));
        QVERIFY(!meter->isVisible());
        QCOMPARE(meter->CH(3)->geometry(), QRect(176, 148, 168, 136));
        QCOMPARE(meter->CH(3)->surface().size(), QSize(168, 136));
        QVERIFY(meter->Relays()->renderCount() > 0);
    }

    void tinyWindowKeepsWhatCannotShrink()
    {
        frmMeter *meter = shown();
        QVERIFY(meter);
        meter->resize(737, 287);
        QTRY_COMPARE_WITH_TIMEOUT(meter->size(), QSize(737, 287), QarnTest::scaled(5000));
        const Rects before = geometries(meter);
        // 270 twips high: the LED rows would get a negative height and stay as they were.
        meter->resize(737, 18);
        QTRY_COMPARE_WITH_TIMEOUT(meter->size(), QSize(737, 18), QarnTest::scaled(5000));
        const Rects low = geometries(meter);
        for (int i = 6; i <= 9; ++i)
            QCOMPARE(low[i], before[i]);
        QCOMPARE(low[0], QRect(4, 4, 168, 5));
        QCOMPARE(low[2], QRect(4, 13, 168, 1));
        QCOMPARE(low[10], QRect(648, 201, 87, 1));
        // 105 twips wide: every width would be negative, so nothing moves.
        meter->resize(7, 18);
        QTRY_COMPARE_WITH_TIMEOUT(meter->size(), QSize(7, 18), QarnTest::scaled(5000));
        QCOMPARE(geometries(meter), low);
    }

    // The operator's close lets the window go; the site stays connected with its timers running,
    // and a window shown again shows its last contents.
    void closeLetsTheWindowGo()
    {
        render();
        SoftwareLogCycle::of(site)->SetLoggingParams(true, 5);
        QPointer<frmMeter> meter = shown();
        QVERIFY(meter);
        meter->close();
        QVERIFY(!meter->isVisible());
        QVERIFY(!MeterWindowState::of(site)->WindowVisible());
        QVERIFY(!MeterWindow(site));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(meter.isNull());
        QVERIFY(site->Connected());
        QVERIFY(NotificationPass::of(site)->tmrProcessEmails()->isRunning());
        QVERIFY(SoftwareLogCycle::of(site)->tmrLogTMR()->isRunning());
        QCOMPARE(site->Caption(), QStringLiteral("Tank Farm [unit7:8080]"));
        // Shown again with its last contents.
        meter = shown();
        QVERIFY(meter);
        QCOMPARE(meter->windowTitle(), QStringLiteral("Tank Farm [unit7:8080]"));
        QVERIFY(meter->CH(0)->Enabled());
        QCOMPARE(meter->CH(0)->meterCaption(), QStringLiteral("Gauge 1"));
        QCOMPARE(meter->ledCust(0)->caption(), QStringLiteral("Service"));
        // Unloading by the program closes it for good, and lets the site go.
        const QPointer<SiteState> guard(site);
        site->Unload();
        QVERIFY(!meter->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(meter.isNull());
        QVERIFY(guard.isNull());
        ProgramSiteTable().discardSites();
    }

    void positionKeptForWorkspace()
    {
        // Placing a hidden site's window is kept by the site, without a window.
        MeterWindowState::of(site)->setStoredRectTwips(QRect(1500, 3000, 9000, 4500));
        QCOMPARE(MeterWindowState::of(site)->storedRectTwips(), QRect(1500, 3000, 9000, 4500));
        QCOMPARE(MeterWindowState::of(site)->WindowFrame(), QRect(100, 200, 600, 300));
        QVERIFY(!MeterWindow(site));

        QPointer<frmMeter> meter = shown();
        QVERIFY(meter);
        QVERIFY(site->IsLoaded()); // a window shows a loaded site
        QCOMPARE(meter->WindowRectTwips(), QRect(1500, 3000, 9000, 4500));
        QCOMPARE(meter->frameGeometry().size(), QSize(600, 300));
        // The controls follow the inner size: 0.23 x (inner width - 120 twips).
        QCOMPARE(meter->CH(0)->width(), Twips::toPixels(0.23 * (Twips::fromPixels(meter->width()) - 120)));
        meter->move(200, 150);
        QTRY_COMPARE_WITH_TIMEOUT(meter->pos(), QPoint(200, 150), QarnTest::scaled(5000));
        QCOMPARE(meter->WindowRectTwips(), QRect(3000, 2250, 9000, 4500));
        // A workspace save asks the open window for its place first.
        emit SiteEvents::instance()->aboutToSaveWorkspace();
        QCOMPARE(MeterWindowState::of(site)->storedRectTwips(), QRect(3000, 2250, 9000, 4500));
        meter->move(190, 150);
        QTRY_COMPARE_WITH_TIMEOUT(meter->pos(), QPoint(190, 150), QarnTest::scaled(5000));
        meter->close(); // hidden where it stood
        QCOMPARE(MeterWindowState::of(site)->storedRectTwips(), QRect(2850, 2250, 9000, 4500));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(meter.isNull());
        meter = shown();
        QVERIFY(meter);
        QCOMPARE(meter->pos(), QPoint(190, 150));
        QCOMPARE(meter->frameGeometry().size(), QSize(600, 300));
        // Twips that fall between pixels go to the nearest pixel.
        meter->SetWindowRectTwips(QRect(1507, 22, 6000, 3000));
        QCOMPARE(MeterWindowState::of(site)->storedRectTwips(), QRect(1500, 15, 6000, 3000));
        QTRY_COMPARE_WITH_TIMEOUT(meter->WindowRectTwips(), QRect(1500, 15, 6000, 3000),
                                  QarnTest::scaled(5000));
    }
};

QARN_TEST_MAIN(tst_frmMeter)
#include "tst_frmMeter.moc"
