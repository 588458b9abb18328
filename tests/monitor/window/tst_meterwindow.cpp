// What a monitor window draws from its site: the record UpdateData showed (gauges, lamps, relay
// rows, alarm lights, tooltips, the caption) with what the site's display data enables, a gauge that
// keeps its threshold when a tolerance overflows, and no redraw for an unchanged record. A window
// made after the site was shown (or reset) shows exactly what a window that was open all along
// shows, and a site whose window is hidden holds no window.
#include "../../app/AppTestSupport.h"
#include "../UnitRecord.h"
#include "AlarmStates.h"
#include "Channel.h"
#include "LED.h"
#include "LampImage.h"
#include "MeterWindowState.h"
#include "PageParser.h"
#include "RelayBox.h"
#include "SoftwareLogCycle.h"
#include "UnitPages.h"
#include "modRender.h"

#include <QCryptographicHash>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>

#include <memory>

namespace {
const QString Key = QStringLiteral("10.0.0.5:80");

// Text of the site's row in the main list under the named column, such as "name" or "ch2". Updates
// that only reach the row are checked through this rather than through the window.
QString cell(const QString &column)
{
    return shownCell(Key, column);
}

// Searches every depth below the parent by object name. It returns null when nothing matches, so a
// renamed control makes the caller's dereference fail.
QWidget *child(QWidget *parent, const QString &name)
{
    return parent->findChild<QWidget *>(name);
}

// Relay row buttons are named by kind plus row in parentheses, so "cmdRelayLatch" and row 3 look
// up "cmdRelayLatch(3)" inside the window's relay box.
QPushButton *rowButton(frmMeter *m, const char *kind, int row)
{
    return m->Relays()->findChild<QPushButton *>(QStringLiteral("%1(%2)").arg(QLatin1String(kind)).arg(row));
}

// Reduces an image to its width, height, pixel format and an MD5 of its raw bytes, so two drawings
// give the same text only when they match byte for byte. A null image gives "none" instead of a
// hash of nothing.
QString imageHash(const QImage &img)
{
    if (img.isNull())
        return QStringLiteral("none");
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(QByteArrayView(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes()));
    return QStringLiteral("%1x%2/%3/").arg(img.width()).arg(img.height()).arg(int(img.format())) +
           QString::fromLatin1(h.result().toHex());
}

// Everything a window shows, one line per item: its caption and size, then every control with its
// place, whether it is enabled and shown, its tooltip and text, the drawings of the gauges and
// panels and the pictures of the lamps, and the properties each gauge, lamp and panel shows.
QStringList shownState(frmMeter *w)
{
    // The caption and the window size come first, so a differing title or size shows at the top of
    // a failed comparison.
    QStringList out;
    out << QStringLiteral("title ") + w->windowTitle();
    out << QStringLiteral("size %1x%2").arg(w->width()).arg(w->height());
    // Every descendant at any depth gets one line. Two windows' lists are compared line by line,
    // so both must yield their children in the same order.
    for (QWidget *c : w->findChildren<QWidget *>()) {
        QString path = c->objectName();
        // The path climbs parent widgets up to the window and joins their object names with '/'. A
        // control with an empty object name leaves an empty segment.
        for (QWidget *p = c->parentWidget(); p && p != w; p = p->parentWidget())
            path = p->objectName() + QLatin1Char('/') + path;
        const QRect g = c->geometry();
        // isVisibleTo(w) asks whether the control would show together with the window, so the line
        // is the same whether or not the window itself is on screen yet.
        QString line = path + QLatin1Char(' ') + QLatin1String(c->metaObject()->className()) +
                       QStringLiteral(" %1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()) +
                       (c->isEnabled() ? QStringLiteral(" enabled") : QStringLiteral(" disabled")) +
                       (c->isVisibleTo(w) ? QStringLiteral(" shown") : QStringLiteral(" hidden")) +
                       QStringLiteral(" tip=") + c->toolTip();
        // Buttons add their text and checked state, which covers the relay latches and their
        // captions.
        if (auto *b = qobject_cast<QAbstractButton *>(c))
            line += QStringLiteral(" text=") + b->text() +
                    (b->isChecked() ? QStringLiteral(" checked") : QStringLiteral(" unchecked"));
        // Gauges and panels that draw into a surface add the hash of that surface, so any pixel
        // difference in a drawing makes the lines differ.
        if (auto *s = qobject_cast<SurfaceWidget *>(c))
            line += QStringLiteral(" drawing=") + imageHash(s->surface());
        // Lamps add the hash of their current picture, turned into an image first so it can be
        // hashed like a surface.
        if (auto *l = qobject_cast<LampImage *>(c))
            line += QStringLiteral(" picture=") + imageHash(l->pixmap().toImage());
        out << line;
    }
    // Properties that may not show in pixels are listed per gauge in a fixed order, joined by '|',
    // so one differing value gives one differing line.
    for (int i = 0; i < 4; ++i) {
        const Channel *g = w->CH(i);
        const QStringList shownValues{g->meterCaption(),
                                      QString::number(g->Enabled()),
                                      QString::number(g->meterMIN()),
                                      QString::number(g->meterMAX()),
                                      g->meterMINLabel(),
                                      g->meterMAXLabel(),
                                      QString::number(g->meterValue()),
                                      g->meterValueLabel(),
                                      g->meterUnitLabel(),
                                      QString::number(g->meterLower()),
                                      QString::number(g->meterUpper()),
                                      QString::number(g->lowerState()),
                                      QString::number(g->upperState()),
                                      QString::number(g->activeAlarm()),
                                      QString::number(g->panelScheme()),
                                      QString::number(g->flashTimerOn())};
        out << QStringLiteral("CH(%1) ").arg(i) + shownValues.join(QLatin1Char('|'));
    }
    // The lamps come in the order cust 0, ext 0, cust 1, ext 1, each as object name, caption,
    // enabled flag and state.
    for (int i = 0; i < 2; ++i)
        for (const LED *l : {w->ledCust(i), w->ledExt(i)})
            out << l->objectName() + QLatin1Char(' ') + l->caption() + QLatin1Char('|') +
                       QString::number(l->Enabled()) + QLatin1Char('|') + QString::number(l->state());
    QString relays = QStringLiteral("Relays ") + QString::number(w->Relays()->Enabled());
    // Each relay row adds two digits, state then lock, so an on, unlocked row adds " 10".
    for (int i = 0; i < RelayBox::RowCount; ++i)
        relays +=
            QStringLiteral(" %1%2").arg(int(w->Relays()->rowState(i))).arg(int(w->Relays()->rowLock(i)));
    out << relays;
    QString alarms = QStringLiteral("AlarmStates ") + QString::number(w->AlarmStates()->Enabled());
    // Each alarm adds its state, its enabled flag and its caption, so a lit, enabled alarm adds "
    // 11:" followed by its caption.
    for (int k = 0; k < AlarmStates::AlarmCount; ++k)
        alarms += QStringLiteral(" %1%2:")
                      .arg(int(w->AlarmStates()->alarmState(k)))
                      .arg(int(w->AlarmStates()->alarmEnabled(k))) +
                  w->AlarmStates()->alarmCaption(k);
    out << alarms;
    return out;
}

// Counts every frmMeter in the application, including a hidden one whose deferred deletion has not
// run yet. Tests flush DeferredDelete events before they expect zero.
int meterWindowCount()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        n += qobject_cast<frmMeter *>(w) != nullptr;
    return n;
}
} // namespace

class tst_meterwindow : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    // Site 0 of the fixture, fetched again in each init after setUp.
    SiteState *site = nullptr;

    // The site's own window, shown and on the screen.
    frmMeter *shown()
    {
        // ShowMeterWindow can return null. Waiting for exposure lets geometry and drawing settle
        // before anything is compared. A window that never appears also gives null, which every
        // caller QVERIFYs.
        frmMeter *w = ShowMeterWindow(site);
        if (!w || !QTest::qWaitForWindowExposed(w))
            return nullptr;
        return w;
    }

    // A record with names everywhere and alarms, relays, lamps and lights in use.
    static void fillRecord(int variant)
    {
        // Writes straight into site 0's record. The window shows none of it until a later
        // UpdateData.
        LocationRecord &rec = (*LocationAt(0));
        rec.UnitName = QStringLiteral("Tank Farm %1").arg(variant);
        for (int i = 0; i < 4; ++i) {
            ChannelInfo &c = rec.Channels[i];
            // The variant goes into every name and value, so each "show n" step changes
            // everything. For example, variant 2 gives gauge 4 the name "Gauge 4.2", raw 40×4+2 =
            // 162, scaled 1.5×5 = 7.5 and a scale top of 11.5.
            c.Name = QStringLiteral("Gauge %1.%2").arg(i + 1).arg(variant);
            // Gauge 2 is never monitored, whatever the variant.
            c.MonitorEnabled = i != 1;
            c.RawValue = quint8(40 * (i + 1) + variant);
            c.ScaledValue = 1.5f * float(i + variant);
            c.ValueFormat = QStringLiteral("0.00");
            c.Units = QStringLiteral("V");
            c.ScaleMin = -1.0f;
            c.ScaleMax = 9.5f + float(variant);
            // The lower alarm moves with the variant: variant 1 puts it on gauge 2, variant 3 on
            // gauge 4, and 0 or 4 on gauge 1. The upper alarm stays on gauge 4.
            rec.LowerAlarm[i].Active = i == (variant % 4);
            rec.UpperAlarm[i].Active = i == 3;
            rec.LowerAlarm[i].Tolerance = quint8(10 + variant);
            rec.UpperAlarm[i].Tolerance = quint8(80 + variant);
            rec.LowerAlarm[i].Name = QStringLiteral("Low %1").arg(i);
            rec.UpperAlarm[i].Name = QStringLiteral("High <%1>").arg(i);
        }
        for (int i = 0; i < 6; ++i) {
            rec.Relay[i].Name = QStringLiteral("Relay %1.%2").arg(i + 1).arg(variant);
            // Relays alternate on and off, shifted by one with each variant. Relay 5 alone is
            // locked.
            rec.Relay[i].IsOn = (i + variant) % 2;
            rec.Relay[i].IsLocked = i == 4;
        }
        // The first custom lamp is lit only for even variants.
        rec.CustomLED[0] = {QStringLiteral("Service"), variant % 2 == 0};
        rec.ExtInput[1] = {QStringLiteral("Door"), true};
        for (int k = 0; k < 9; ++k) {
            rec.AlarmLabel[k] = QStringLiteral("Alarm %1.%2").arg(k).arg(variant);
            // The third alarm's sequence begins with '@', the form that
            // alarmCaptionStyleFollowsElevenCharacterSequences shows disabling an alarm.
            rec.AlarmSeq[k] = k == 2 ? QStringLiteral("@EAf@@@@@@@") : QStringLiteral("AEAf@@@@@@@");
        }
        // Bit 16 always lights the fifth alarm light, and the variant adds low bits. Variant 3
        // gives 19, which lights the first, second and fifth lights.
        rec.AlarmStateBits = 16 | variant;
    }

private slots:
    void initTestCase()
    {
        // Labels are expected with '.' as the decimal separator, so the default locale is C.
        // readingsAsWritten switches to German only around its one update.
        QLocale::setDefault(QLocale::c());
        factory.install();
    }
    void init()
    {
        fx.setUp();
        site = MeterAt(0);
        site->setHostPortIDx(Key);
        AddSiteLine(MeterAt(0), Key);
        site->setConnected(true);
        site->setAccLevel(3);
        // Starts each test with no error log, so overflowingToleranceKeepsThreshold counts only
        // the overflow that its own update logs.
        QFile::remove(ErrorLogFile());
    }
    void cleanup()
    {
        fx.tearDown();
        // After teardown no meter window may remain, not even a hidden one still waiting for
        // deletion.
        QCOMPARE(meterWindowCount(), 0);
    }

    void windowShowsRecord_data()
    {
        QTest::addColumn<bool>("madeAfter");
        QTest::newRow("window open all along") << false;
        QTest::newRow("window made afterwards") << true;
    }
    void windowShowsRecord()
    {
        QFETCH(bool, madeAfter);
        // With madeAfter set, no window exists while the record is read and drawn. The window is
        // made only after UpdateData.
        frmMeter *meter = madeAfter ? nullptr : shown();
        QVERIFY(madeAfter || meter);
        UnitState s = UnitState::defaults();
        s.channels[1].monitorEnabled = false;
        s.lowerAlarms[1].active = true; // channel 2: lower alarm
        s.upperAlarms[0].active = true; // channel 1: upper alarm
        s.lowerAlarms[3].active = true; // channel 4: both, the lower one counts
        s.upperAlarms[3].active = true;
        s.lowerAlarms[0].tolerance = 25; // 64 on the gauge
        s.upperAlarms[0].tolerance = 80; // 204
        s.lowerAlarms[2].tolerance = 50; // temperature: 60 of 120
        s.upperAlarms[2].tolerance = 90; // 108
        s.relays[3].locked = true;
        s.extInputs[1].on = true;
        s.alarmStateBits = 5;
        s.alarms[1].sequence = QStringLiteral("BAAf@@@@@@@");
        readUnit(s);
        // Sets the sixth relay's on byte to 2, which is neither 0 nor 1. The relay check below
        // expects that row to show off.
        LocationAt(0)->Relay[5].IsOn = 2;
        MeterWindowState::of(site)->ResetLocation();
        UpdateData(MeterAt(0), false);
        if (madeAfter) {
            // UpdateData alone must not make a window for the site.
            QVERIFY(!MeterWindow(site));
            meter = shown();
            QVERIFY(meter);
        }

        QCOMPARE(meter->windowTitle(), QStringLiteral("North Pump House [10.0.0.5:80]"));
        const QStringList names{"Mains Supply", "Battery", "Temperature", "Sound Level"};
        const QStringList mins{"0.0", "0.0", "-20.0", "-40.0"};
        const QStringList maxs{"25.0", "25.0", "100.0", "6.0"};
        const QStringList values{"12.01", "13.28", "22.56", "-4.08"};
        const QStringList units{"V", "V", QString::fromUtf8("°C"), "dB"};
        const QList<int> raws{123, 136, 43, 32};
        // A threshold is the tolerance taken as a share of the gauge's top. A tolerance of 25 on
        // 255 gives 63.75, shown as 64, and 50 on 120 gives 60.
        const QList<int> lowers{64, 26, 60, 26};
        const QList<int> uppers{204, 229, 108, 229};
        // activeAlarm is 0 for none, 1 for lower and 2 for upper. Gauge 1 has only its upper
        // alarm, gauge 2 only its lower, gauge 3 none, and gauge 4 has both and shows 1.
        const QList<int> active{2, 1, 0, 1};
        const QStringList lowerNames{"Mains Low", "Battery Low", "Too Cold", "Silence"};
        const QStringList upperNames{"Mains High", "Battery High", "Too Hot", "Noise"};
        for (int i = 0; i < 4; ++i) {
            const Channel *g = meter->CH(i);
            QCOMPARE(g->meterCaption(), names[i]);
            QCOMPARE(g->Enabled(), i != 1);
            QCOMPARE(g->meterMIN(), quint8(0));
            // Only the temperature gauge tops out at 120. The others span the full byte range.
            QCOMPARE(g->meterMAX(), quint8(i == 2 ? 120 : 255));
            QCOMPARE(g->meterMINLabel(), mins[i]);
            QCOMPARE(g->meterMAXLabel(), maxs[i]);
            QCOMPARE(int(g->meterValue()), raws[i]); // the raw byte, not the scaled value
            QCOMPARE(g->meterValueLabel(), values[i]);
            QCOMPARE(g->meterUnitLabel(), units[i]);
            QCOMPARE(int(g->meterLower()), lowers[i]);
            QCOMPARE(int(g->meterUpper()), uppers[i]);
            QCOMPARE(g->lowerState(), i == 1 || i == 3);
            QCOMPARE(g->upperState(), i == 0 || i == 3);
            QCOMPARE(g->activeAlarm(), active[i]);
            QCOMPARE(child(meter->CH(i), QStringLiteral("imgLower"))->toolTip(), lowerNames[i]);
            QCOMPARE(child(meter->CH(i), QStringLiteral("imgUpper"))->toolTip(), upperNames[i]);
        }

        const QStringList custNames{"Service Due", "Standby"};
        const QStringList extNames{"Door", "Flood Sensor"};
        for (int i = 0; i < 2; ++i) {
            QVERIFY(meter->ledCust(i)->Enabled());
            QCOMPARE(meter->ledCust(i)->caption(), custNames[i]);
            // Only the second lamp of each pair is lit. The test turned on the second external
            // input, and the second custom lamp comes lit from the defaults.
            QCOMPARE(meter->ledCust(i)->state(), i == 1);
            QVERIFY(meter->ledExt(i)->Enabled());
            QCOMPARE(meter->ledExt(i)->caption(), extNames[i]);
            QCOMPARE(meter->ledExt(i)->state(), i == 1);
        }

        RelayBox *relays = meter->Relays();
        QVERIFY(relays->Enabled());
        const QStringList relayNames{"Pump 1", "Pump 2", "Fan", "Heater", "Siren", "Yard Light"};
        for (int i = 0; i < 6; ++i) {
            QPushButton *latch = rowButton(meter, "cmdRelayLatch", i);
            QCOMPARE(latch->text(), relayNames[i]);
            QCOMPARE(relays->rowState(i), i == 0); // the byte 2 of relay 6 shows as off
            // Only the fourth relay, locked above, shows a lock. At access level 3 its latch is
            // the only disabled one.
            QCOMPARE(relays->rowLock(i), i == 3);
            // Admin: every row open except the locked one.
            QCOMPARE(latch->isEnabled(), i != 3);
        }

        AlarmStates *alarms = meter->AlarmStates();
        QVERIFY(alarms->Enabled());
        for (int k = 0; k < 9; ++k) {
            // alarmStateBits 5 is binary 101, which lights alarms 1 and 3, that is k 0 and 2.
            QCOMPARE(alarms->alarmState(k), k == 0 || k == 2);
            QCOMPARE(alarms->alarmCaption(k), s.alarms[k].label);
            // Only the first two alarms are enabled. The second has the sequence "BAAf@@@@@@@" set
            // by this test.
            QCOMPARE(alarms->alarmEnabled(k), k < 2);
        }
        QVERIFY(meter->cmdLogNow()->isEnabled());
    }

    void alarmLights_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("lights");
        QTest::newRow("none") << 0 << "000000000";
        // Bit k lights light k+1, counted from the left of the string. So 256, bit 8, lights the
        // ninth, and 511 lights all nine. 512 is bit 9, beyond the nine lights, and lights none.
        QTest::newRow("first and third") << 5 << "101000000";
        QTest::newRow("ninth only") << 256 << "000000001";
        QTest::newRow("eighth") << 128 << "000000010";
        QTest::newRow("all nine") << 511 << "111111111";
        QTest::newRow("above the ninth") << 512 << "000000000";
    }
    void alarmLights()
    {
        QFETCH(int, bits);
        QFETCH(QString, lights);
        frmMeter *meter = shown();
        QVERIFY(meter);
        LocationAt(0)->AlarmStateBits = bits;
        UpdateData(MeterAt(0), false);
        QString got;
        // Builds a nine-character string in alarm order, '1' for a lit light and '0' for a dark
        // one.
        for (int k = 0; k < 9; ++k)
            got += meter->AlarmStates()->alarmState(k) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, lights);
    }

    void alarmCaptionStyleFollowsElevenCharacterSequences()
    {
        frmMeter *meter = shown();
        QVERIFY(meter);
        LocationRecord &rec = (*LocationAt(0));
        // An eleven-character sequence beginning with 'A' leaves the alarm enabled.
        rec.AlarmSeq[0] = QStringLiteral("AEAf@@@@@@@");
        UpdateData(MeterAt(0), false);
        QVERIFY(meter->AlarmStates()->alarmEnabled(0));
        rec.AlarmSeq[0] = QStringLiteral("@EAf@@@@@@"); // 10 characters: not a sequence
        UpdateData(MeterAt(0), false);
        QVERIFY(meter->AlarmStates()->alarmEnabled(0));
        rec.AlarmSeq[0] = QStringLiteral("@EAf@@@@@@@"); // trigger "Disabled"
        UpdateData(MeterAt(0), false);
        QVERIFY(!meter->AlarmStates()->alarmEnabled(0));
        // An empty sequence also disables the alarm, unlike the ten-character one above, which
        // leaves it enabled.
        rec.AlarmSeq[0] = QString();
        UpdateData(MeterAt(0), false);
        QVERIFY(!meter->AlarmStates()->alarmEnabled(0));
    }

    // The gauge keeps its threshold when a tolerance overflows, and so does a window made later.
    void overflowingToleranceKeepsThreshold()
    {
        frmMeter *meter = shown();
        QVERIFY(meter);
        LocationRecord &rec = (*LocationAt(0));
        rec.LowerAlarm[0].Tolerance = 10;
        rec.UnitName = QStringLiteral("Before");
        UpdateData(MeterAt(0), false);
        // A tolerance of 10 on 255 is 25.5, shown as 26.
        QCOMPARE(int(meter->CH(0)->meterLower()), 26);
        // A tolerance of 101 on 255 would be about 257.6, more than a byte holds. The update logs
        // Overflow and leaves the threshold at 26.
        rec.LowerAlarm[0].Tolerance = 101;
        rec.UnitName = QStringLiteral("After");
        rec.Channels[3].RawValue = 77;
        UpdateData(MeterAt(0), false);
        QCOMPARE(int(meter->CH(0)->meterLower()), 26);
        // The rest of the window is drawn all the same.
        QCOMPARE(meter->windowTitle(), QStringLiteral("After [10.0.0.5:80]"));
        QCOMPARE(int(meter->CH(3)->meterValue()), 77);
        // The log is split on CRLF, and exactly one overflow entry from UpdateData must be in it.
        // This holds because init removed the log first.
        const QStringList log = errorLogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(log.filter(QStringLiteral("Error 6 (Overflow) in procedure UpdateData of "
                                           "Module modMain on line "))
                     .size(),
                 1);

        // Hiding drops the window, so the window made next has to take the kept threshold and the
        // last reading from the site's state.
        MeterWindowState::of(site)->setWindowVisible(false);
        QVERIFY(!MeterWindow(site));
        meter = shown();
        QVERIFY(meter);
        QCOMPARE(int(meter->CH(0)->meterLower()), 26);
        QCOMPARE(int(meter->CH(3)->meterValue()), 77);
    }

    void guards()
    {
        frmMeter *meter = shown();
        QVERIFY(meter);
        UnitState s = UnitState::defaults();
        readUnit(s);
        // After readUnit with no update yet, the caption is still the bare key.
        const QString title = meter->windowTitle();
        QCOMPARE(title, Key);

        // While the program is closing, UpdateData leaves the caption as it was and the relay box
        // disabled.
        Options().setAppClosing(true);
        UpdateData(MeterAt(0), true);
        Options().setAppClosing(false);
        QCOMPARE(meter->windowTitle(), title);
        QVERIFY(!meter->Relays()->Enabled());

        // Not connected: only the row.
        site->setConnected(false);
        // With the site disconnected, the row takes the new name while the window keeps its
        // caption and disables its gauges and the Log Now button.
        UpdateData(MeterAt(0), true);
        QCOMPARE(cell(QStringLiteral("name")), QStringLiteral("North Pump House"));
        QCOMPARE(meter->windowTitle(), title);
        QVERIFY(!meter->CH(0)->Enabled());
        QVERIFY(!meter->cmdLogNow()->isEnabled());

        // After a settings page (no row flag) the window is drawn.
        site->setConnected(true);
        LocationAt(0)->UnitName = QStringLiteral("Renamed");
        UpdateData(MeterAt(0), false);
        QCOMPARE(meter->windowTitle(), QStringLiteral("Renamed [10.0.0.5:80]"));

        // A site whose row is missing still gets its window drawn.
        RemoveSiteLine(FindSiteLine(Key));
        LocationAt(0)->UnitName = QStringLiteral("No Row");
        // Taking the render count before the update lets the check below prove the gauge was
        // redrawn, not only that its value changed.
        const int renders = meter->CH(0)->renderCount();
        LocationAt(0)->Channels[0].RawValue = 3;
        UpdateData(MeterAt(0), true);
        QCOMPARE(meter->windowTitle(), QStringLiteral("No Row [10.0.0.5:80]"));
        QVERIFY(meter->CH(0)->renderCount() > renders);
        QCOMPARE(int(meter->CH(0)->meterValue()), 3);

        // A site without a window is shown all the same: the window made later shows it.
        MeterWindowState::of(site)->setWindowVisible(false);
        QVERIFY(!MeterWindow(site));
        LocationAt(0)->UnitName = QStringLiteral("Hidden");
        LocationAt(0)->Channels[0].RawValue = 4;
        // The update reaches the hidden site's state but must not make a window. The window made
        // afterwards shows what the update carried.
        UpdateData(MeterAt(0), true);
        QVERIFY(!MeterWindow(site));
        meter = shown();
        QVERIFY(meter);
        QCOMPARE(meter->windowTitle(), QStringLiteral("Hidden [10.0.0.5:80]"));
        QVERIFY(meter->CH(0)->Enabled());
        QCOMPARE(int(meter->CH(0)->meterValue()), 4);
        // A freshly made window has drawn its first gauge at least once.
        QVERIFY(meter->CH(0)->renderCount() > 0);
    }

    void unchangedRecordChangesNothing()
    {
        frmMeter *meter = shown();
        QVERIFY(meter);
        // Brings the window and the row up to date first, so the updates that follow start from an
        // unchanged record.
        readUnit(UnitState::defaults());
        UpdateData(MeterAt(0), true);
        // Spies on the main list's model, where every cell written emits dataChanged.
        QSignalSpy cells(fx.main->lstDisplay->model(), &QAbstractItemModel::dataChanged);
        // Collects render counts in a fixed order: four gauges, then cust 0, ext 0, cust 1, ext 1,
        // then the relay box and the alarm panel. That makes twelve entries, with index 1 being
        // gauge 2.
        auto counts = [meter] {
            QList<int> n;
            for (int i = 0; i < 4; ++i)
                n << meter->CH(i)->renderCount();
            for (int i = 0; i < 2; ++i)
                n << meter->ledCust(i)->renderCount() << meter->ledExt(i)->renderCount();
            n << meter->Relays()->renderCount() << meter->AlarmStates()->renderCount();
            return n;
        };
        const QList<int> renders = counts();
        // The first gauge must already have drawn, or unchanged counts would prove nothing.
        QVERIFY(renders[0] > 0);
        UpdateData(MeterAt(0), true);
        QCOMPARE(cells.count(), 0);
        QCOMPARE(counts(), renders);

        // One changed reading writes its own cell and redraws its own gauge only.
        LocationAt(0)->Channels[1].RawValue = 200;
        // With format "0.00" and units "V", this value shows in the row as "19.53 V".
        LocationAt(0)->Channels[1].ScaledValue = 19.53f;
        UpdateData(MeterAt(0), true);
        QCOMPARE(cells.count(), 1);
        QCOMPARE(cell(QStringLiteral("ch2")), QStringLiteral("19.53 V"));
        const QList<int> after = counts();
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(after[i] > renders[i], i == 1);
    }

    void unitNamesStayPlainText()
    {
        frmMeter *meter = shown();
        QVERIFY(meter);
        LocationRecord &rec = (*LocationAt(0));
        rec.UnitName = QStringLiteral("<b>Tank</b> & Co");
        rec.LowerAlarm[0].Name = QStringLiteral("<img src=\"/etc/x.png\">Low");
        rec.UpperAlarm[0].Name = QStringLiteral("High & <Dry>");
        UpdateData(MeterAt(0), true);
        // The caption shows the tags in the name as plain characters.
        QCOMPARE(meter->windowTitle(), QStringLiteral("<b>Tank</b> & Co [10.0.0.5:80]"));
        // A tooltip that would be taken as markup is shown as the very text the unit sent.
        QTextDocument shownTip;
        // Parsing the tooltip as HTML must give back the raw name, so its markup characters were
        // escaped rather than taken as tags.
        shownTip.setHtml(child(meter->CH(0), QStringLiteral("imgLower"))->toolTip());
        QCOMPARE(shownTip.toPlainText(), rec.LowerAlarm[0].Name);
        QCOMPARE(child(meter->CH(0), QStringLiteral("imgUpper"))->toolTip(), rec.UpperAlarm[0].Name);
    }

    void readingsAsWritten()
    {
        // Readings are single-precision values, written as they read: 1.005 shows as 1.01 on the
        // gauge, with the user's decimal separator.
        frmMeter *meter = shown();
        QVERIFY(meter);
        LocationRecord &rec = (*LocationAt(0));
        rec.Channels[0].ScaledValue = 1.005f;
        rec.Channels[0].ValueFormat = QStringLiteral("0.00");
        rec.Channels[0].Units = QStringLiteral("V");
        rec.Channels[0].ScaleMin = -0.05f;
        rec.Channels[0].ScaleMax = 2.25f;
        // The German locale uses ',' for decimals. It is reset right after the update, and the
        // labels made during the update keep the comma.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        UpdateData(MeterAt(0), true);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(cell(QStringLiteral("ch1")), QStringLiteral("1,01 V"));
        QCOMPARE(meter->CH(0)->meterValueLabel(), QStringLiteral("1,01"));
        // The scale ends show one decimal, so -0.05 becomes "-0,1" and 2.25 becomes "2,3".
        QCOMPARE(meter->CH(0)->meterMINLabel(), QStringLiteral("-0,1"));
        QCOMPARE(meter->CH(0)->meterMAXLabel(), QStringLiteral("2,3"));
    }

    // A window made at any point of a site's life shows what the window open all along shows:
    // one made next to it, and the site's own window hidden and shown again.
    void lateWindowShowsWhatOpenWindowShows_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("loaded, never shown") << QStringList{};
        QTest::newRow("shown") << QStringList{"show 1"};
        QTest::newRow("shown, then reset") << QStringList{"show 1", "reset"};
        QTest::newRow("reset, then shown again") << QStringList{"show 1", "reset", "show 2"};
        QTest::newRow("shown twice, changed") << QStringList{"show 1", "show 2", "show 3"};
        QTest::newRow("reader") << QStringList{"show 1", "level 1"};
        QTest::newRow("reset as a reader") << QStringList{"level 1", "show 2", "reset"};
        QTest::newRow("controller after a reset, shown again")
            << QStringList{"show 1", "level 1", "reset", "level 2", "show 2"};
        QTest::newRow("no access") << QStringList{"show 2", "level 0", "show 3"};
        QTest::newRow("tolerance overflow") << QStringList{"show 1", "overflow"};
        QTest::newRow("reset, then a row-only page") << QStringList{"show 1", "reset", "row 2"};
        QTest::newRow("disconnected page") << QStringList{"show 1", "disconnect", "show 2"};
    }
    void lateWindowShowsWhatOpenWindowShows()
    {
        QFETCH(QStringList, steps);
        frmMeter *open = shown();
        QVERIFY(open);
        // Each step is a word with an optional number. "show 2" fills the record with variant 2
        // and updates, and "level 1" sets access level 1. A step without a number reads 0.
        for (const QString &step : std::as_const(steps)) {
            const QStringList parts = step.split(QLatin1Char(' '));
            const QString what = parts[0];
            const int n = parts.value(1).toInt();
            if (what == QLatin1String("show")) {
                fillRecord(n);
                UpdateData(MeterAt(0), true);
            } else if (what == QLatin1String("row")) {
                fillRecord(n);
                site->setConnected(false);
                UpdateData(MeterAt(0), true);
                site->setConnected(true);
            } else if (what == QLatin1String("disconnect")) {
                site->setConnected(false);
                MeterWindowState::of(site)->ResetLocation();
            } else if (what == QLatin1String("reset")) {
                MeterWindowState::of(site)->ResetLocation();
            } else if (what == QLatin1String("level")) {
                site->setAccLevel(qint16(n));
            } else if (what == QLatin1String("overflow")) {
                LocationAt(0)->LowerAlarm[1].Tolerance = 200;
                LocationAt(0)->Channels[1].RawValue = 9;
                UpdateData(MeterAt(0), false);
            }
        }
        // The full state of the window that stayed open is the reference that both later windows
        // must match line by line.
        const QStringList expected = shownState(open);
        {
            // A second, freshly made window on the same site. The unique_ptr destroys it at the
            // end of the block, before any window count is taken.
            const std::unique_ptr<frmMeter> beside(new frmMeter(site));
            beside->show();
            QCOMPARE(shownState(beside.get()), expected);
        }

        MeterWindowState::of(site)->setWindowVisible(false);
        // Runs the deferred deletion of the hidden window, so the count can reach zero before the
        // site's window is made again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(meterWindowCount(), 0);
        frmMeter *again = ShowMeterWindow(site);
        QVERIFY(again);
        QCOMPARE(shownState(again), expected);
    }

    // A site holds a window only while it is shown: hiding or closing it lets the window go, and
    // nothing the site does makes one while it is hidden.
    void hiddenSiteHoldsNoWindow_data()
    {
        QTest::addColumn<bool>("byClose");
        QTest::newRow("hidden by the program") << false;
        QTest::newRow("closed by the operator") << true;
    }
    void hiddenSiteHoldsNoWindow()
    {
        QFETCH(bool, byClose);
        fillRecord(1);
        UpdateData(MeterAt(0), true);
        // None of these steps may make a window, though the site counts as loaded: an update, a
        // reset, a stored position in twips and logging settings.
        MeterWindowState::of(site)->ResetLocation();
        MeterWindowState::of(site)->setStoredRectTwips(QRect(1500, 1500, 9000, 4500));
        SoftwareLogCycle::of(site)->SetLoggingParams(true, 5);
        QVERIFY(site->IsLoaded());
        QVERIFY(!MeterWindow(site));
        QCOMPARE(meterWindowCount(), 0);

        // QPointer turns null once the window is deleted, which shows that the hidden or closed
        // window was really destroyed.
        QPointer<frmMeter> meter = shown();
        QVERIFY(meter);
        QCOMPARE(MeterWindow(site), meter.data());
        QCOMPARE(meterWindowCount(), 1);
        if (byClose)
            meter->close();
        else
            MeterWindowState::of(site)->setWindowVisible(false);
        QVERIFY(!MeterWindowState::of(site)->WindowVisible());
        // The site lets go of its window at once, before the deletion runs.
        QVERIFY(!MeterWindow(site));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(meter.isNull());
        QCOMPARE(meterWindowCount(), 0);

        // With the window gone, further updates, resets, level changes and a new stored position
        // must not make one.
        fillRecord(2);
        UpdateData(MeterAt(0), true);
        MeterWindowState::of(site)->ResetLocation();
        site->setAccLevel(1);
        MeterWindowState::of(site)->setStoredRectTwips(QRect(3000, 1500, 9000, 4500));
        QCOMPARE(meterWindowCount(), 0);
        QVERIFY(!MeterWindow(site));
    }
};

QARN_TEST_MAIN(tst_meterwindow)
#include "tst_meterwindow.moc"
