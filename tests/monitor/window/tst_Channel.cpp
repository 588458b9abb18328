// The analogue gauge: needle angles, layout, redraw on change, threshold clamping, zones, ticks,
// labels, needle and hub, the alarm flashing and the limit lamps.
#include "TestTime.h"
#include "WidgetTest.h"

#include "Channel.h"
#include "LampImage.h"
#include "WinTimer.h"
#include "frmImgLeds.h"
#include "modConvert.h"
#include "modGdiDrawing.h"

#include <QElapsedTimer>
#include <cmath>
#include <memory>

namespace {

// Colours as packed values with red in the low byte, matching what winPixel returns: the face and
// the three zones.
constexpr quint32 kFace = 0xF8F0F0;
constexpr quint32 kRed = 0x3030D0;
constexpr quint32 kYellow = 0x30D0D0;
constexpr quint32 kGreen = 0x30D030;

// The defaults are the designed size, 3015 × 3390 twips at 15 twips per pixel.
std::unique_ptr<Channel> makeGauge(int w = 201, int h = 226)
{
    auto ch = std::make_unique<Channel>();
    ch->resize(w, h);
    ch->show();
    return ch;
}

// Turns a value into the screen point at the given share of the radius along the needle's
// direction. The angle is in radians, and y is subtracted because screen y grows downwards.
// Rounding to the even neighbour matches how the hub position is rounded.
QPoint pointAt(const Channel &ch, quint8 value, double share)
{
    const float a = ch.GetNeedleAngle(value);
    const double R = share * ch.layout().radius;
    const QPoint hub = ch.layout().hub;
    return QPoint(int(RoundHalfEven(hub.x() + R * std::cos(a))),
                  int(RoundHalfEven(hub.y() - R * std::sin(a))));
}

quint32 pixelAt(const Channel &ch, QPoint p)
{
    return winPixel(ch.surface(), p.x(), p.y());
}

// Whether a pixel of the colour lies within one pixel of p.
bool colorNear(const QImage &img, QPoint p, quint32 color)
{
    // Looks at the 3 × 3 block around p, so one pixel of rounding between the test's geometry and
    // the drawing does not fail a check.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (winPixel(img, p.x() + dx, p.y() + dy) == color)
                return true;
    return false;
}

// The darkest pixel within one pixel of p: the needle narrows to its tip, and its edges are mixed
// with what lies under them.
quint32 darkestNear(const QImage &img, QPoint p)
{
    // Starts above the largest channel sum, 3 × 255, so the first pixel always replaces it. On a
    // tie the pixel found first is kept.
    quint32 darkest = 0xFFFFFF;
    int best = 3 * 255 + 1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const quint32 c = winPixel(img, p.x() + dx, p.y() + dy);
            const int sum = int(c & 0xFF) + int((c >> 8) & 0xFF) + int((c >> 16) & 0xFF);
            if (sum < best) {
                best = sum;
                darkest = c;
            }
        }
    return darkest;
}

// The same left-edge, mid-height sample used for the border colour in the panel tests.
quint32 rimColor(const Channel &ch)
{
    return winPixel(ch.surface(), 1, ch.layout().height / 2);
}

// Returns null if no timer has that object name; flashing() checks for this before using it.
WinTimer *flashTimer(Channel &ch)
{
    return ch.findChild<WinTimer *>(QStringLiteral("tmrAlarmFlash"));
}

QImage pictureOf(Channel &ch, const char *lamp)
{
    return ch.findChild<LampImage *>(QLatin1String(lamp))->pixmap().toImage();
}

} // namespace

class tst_Channel : public QObject
{
    Q_OBJECT

private slots:
    void needleAngle_data();
    void needleAngle();
    void invalidScalePointsUp();
    void layoutOfDesignedGauge();
    void fontHeightsCapped();
    void nothingDrawnBeforeFirstSizeChange();
    void redrawOnlyOnChange();
    void hiddenWindowDrawsLatestStateWhenNeeded();
    void scaleEndsRedrawOnlyWhenValid();
    void thresholdsClamped_data();
    void thresholdsClamped();
    void clampedValueCountsAsChange();
    void zoneColours_data();
    void zoneColours();
    void ticks_data();
    void ticks();
    void needleDirection_data();
    void needleDirection();
    void hubShading();
    void invalidScaleDrawing();
    void texts();
    void labelsUnderOrOverNeedle();
    void flashing();
    void flashingFollowsFlashFlags();
    void disabledGaugeStaysGrey();
    void flashTimerRuns();
    void limitLamps();
    void oddSizes_data();
    void oddSizes();
};

void tst_Channel::needleAngle_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("raw");
    QTest::addColumn<double>("degrees");
    // The scale runs linearly from 150° down to 30°. For example, 127 gives 150 − 120 × 127 / 255
    // = 90.24° and 200 gives 150 − 94.12 = 55.88°.
    QTest::newRow("0") << 0 << 255 << 0 << 150.0;
    QTest::newRow("127") << 0 << 255 << 127 << 90.24;
    QTest::newRow("128") << 0 << 255 << 128 << 89.76;
    QTest::newRow("200") << 0 << 255 << 200 << 55.88;
    QTest::newRow("255") << 0 << 255 << 255 << 30.0;
    // Values outside the scale are held at its ends. On a 20–120 scale, 70 is the middle and gives
    // 90°.
    QTest::newRow("below the scale") << 20 << 120 << 10 << 150.0;
    QTest::newRow("above the scale") << 20 << 120 << 200 << 30.0;
    QTest::newRow("middle of 20-120") << 20 << 120 << 70 << 90.0;
}

void tst_Channel::needleAngle()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, raw);
    QFETCH(double, degrees);
    Channel ch;
    ch.MeterMIN(quint8(minimum));
    ch.MeterMAX(quint8(maximum));
    // Converts radians to degrees and allows 0.01° of difference.
    const double got = ch.GetNeedleAngle(quint8(raw)) * 180.0 / M_PI;
    QVERIFY2(qAbs(got - degrees) < 0.01, qPrintable(QString::number(got)));
}

// When minimum equals maximum the scale is invalid, and the expected angle is 90°, straight up,
// for any value.
void tst_Channel::invalidScalePointsUp()
{
    Channel ch;
    ch.MeterMIN(10);
    ch.MeterMAX(10);
    for (int raw : {0, 10, 255})
        QVERIFY(qAbs(ch.GetNeedleAngle(quint8(raw)) * 180.0 / M_PI - 90.0) < 0.01);
}

void tst_Channel::layoutOfDesignedGauge()
{
    // 3015 x 3390 twips at 15 twips per pixel.
    auto ch = makeGauge(201, 226);
    const Channel::Layout &L = ch->layout();
    QCOMPARE(L.width, 201);
    QCOMPARE(L.height, 226);
    QCOMPARE(L.captionFont, qint16(38));
    QCOMPARE(L.valueFont, qint16(38));
    QCOMPARE(L.labelFont, qint16(34));
    // With the designed size the radius is about 100.90 and the face margin about 6.054 pixels.
    QVERIFY2(qAbs(L.radius - 100.90) < 0.01, qPrintable(QString::number(L.radius)));
    QVERIFY(qAbs(L.faceMargin - 6.054) < 0.01);
    QCOMPARE(L.hub, QPoint(100, 155)); // 100.5 goes to the even neighbour

    // The limit lamps sit mirrored in the upper corners.
    const QRect lower = ch->findChild<LampImage *>(QStringLiteral("imgLower"))->geometry();
    const QRect upper = ch->findChild<LampImage *>(QStringLiteral("imgUpper"))->geometry();
    // The two lamps share a top and a size. Only the lower lamp's position is pinned exactly, and
    // the upper lamp sits at x 161 near the right edge.
    QCOMPARE(lower, QRect(9, 45, 32, 32));
    QCOMPARE(upper.top(), 45);
    QCOMPARE(upper.size(), QSize(32, 32));
    QCOMPARE(upper.left(), 161);
}

void tst_Channel::fontHeightsCapped()
{
    auto ch = makeGauge(300, 400);
    // At 300 × 400 all three font heights reach the cap of 50.
    QCOMPARE(ch->layout().captionFont, qint16(50));
    QCOMPARE(ch->layout().valueFont, qint16(50));
    QCOMPARE(ch->layout().labelFont, qint16(50));
}

void tst_Channel::nothingDrawnBeforeFirstSizeChange()
{
    Channel ch;
    ch.MeterValue(100);
    ch.MeterCaption(QStringLiteral("Volts"));
    ch.DrawEnable(true);
    // Before any size change nothing is drawn and the surface is a null image.
    QCOMPARE(ch.renderCount(), 0);
    QVERIFY(ch.surface().isNull());
    ch.resize(201, 226);
    ch.show();
    QCOMPARE(ch.renderCount(), 1);
    QCOMPARE(ch.surface().size(), QSize(201, 226));
}

void tst_Channel::redrawOnlyOnChange()
{
    auto ch = makeGauge();
    int count = ch->renderCount();
    ch->MeterValue(77);
    ch->MeterValue(77);
    QCOMPARE(ch->renderCount(), ++count);
    // DrawEnable(true) redraws on every call, even when drawing is already on, which is why the
    // count rises by two.
    ch->DrawEnable(true);
    ch->DrawEnable(true);
    count += 2;
    QCOMPARE(ch->renderCount(), count);
    ch->MeterFormat(QStringLiteral("0.00"));
    ch->LowerCaption(QStringLiteral("Low"));
    ch->LowerState(true);
    ch->UpperLEDONColor(4);
    // None of these four calls adds a redraw of the surface.
    QCOMPARE(ch->renderCount(), count);
    ch->MeterCaption(QStringLiteral("Channel"));
    ch->MeterUnitLabel(QStringLiteral("N/A"));
    ch->ActiveAlarm(0);
    ch->Enabled(true);
    // These values match what the gauge already has; the texts test shows "Channel" and "N/A" as
    // the drawn defaults. So no redraw happens.
    QCOMPARE(ch->renderCount(), count);
    ch->MeterCaption(QStringLiteral("channel")); // letter case counts
    QCOMPARE(ch->renderCount(), ++count);

    // While drawing is off, changes are stored but not drawn; switching it on draws them.
    ch->DrawEnable(false);
    ch->MeterValue(200);
    QCOMPARE(ch->renderCount(), count);
    DrawRecorder rec;
    ch->DrawEnable(true);
    QCOMPARE(ch->renderCount(), ++count);
    // The needle drawn on switching drawing back on points at 200, the value stored while drawing
    // was off.
    QVERIFY(isNeedleGrey(pixelAt(*ch, pointAt(*ch, 200, 0.5))));
}

void tst_Channel::hiddenWindowDrawsLatestStateWhenNeeded()
{
    // A gauge in a window that is not shown draws when its picture is needed, and then shows the
    // same picture as a gauge that drew every change in a shown window.
    QWidget hiddenWindow, shownWindow;
    auto *hidden = new Channel(&hiddenWindow);
    auto *shown = new Channel(&shownWindow);
    shownWindow.show();
    for (Channel *ch : {hidden, shown}) {
        ch->resize(201, 226);
        // As the monitor window does for its hidden controls: the size change is delivered now.
        QResizeEvent sized(ch->size(), QSize(-1, -1));
        QCoreApplication::sendEvent(ch, &sized);
        ch->DrawEnable(true);
        ch->Enabled(true);
    }
    // Only the shown gauge is checked to have drawn.
    QVERIFY(shown->renderCount() > 0);
    for (Channel *ch : {hidden, shown}) {
        ch->MeterCaption(QStringLiteral("Tank"));
        ch->MeterValue(40);
        ch->MeterLower(60);
        ch->ActiveAlarm(1);
        ch->MeterValue(210);
        ch->Enabled(false);
        ch->Enabled(true);
    }
    // The sequence includes an alarm and a disable/enable toggle, so the hidden gauge's surface
    // must reflect all of them when read.
    QCOMPARE(hidden->surface(), shown->surface());
    hidden->MeterValue(15);
    shown->MeterValue(15);
    hiddenWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hiddenWindow));
    // After one more change and showing the hidden window, both the painted widgets and their
    // surfaces must match.
    QCOMPARE(hidden->grab().toImage(), shown->grab().toImage());
    QCOMPARE(hidden->surface(), shown->surface());
}

void tst_Channel::scaleEndsRedrawOnlyWhenValid()
{
    auto ch = makeGauge();
    int count = ch->renderCount();
    ch->MeterMIN(150);
    // A minimum of 150 against the default maximum of 255 is a valid scale, so this redraws.
    QCOMPARE(ch->renderCount(), ++count);
    ch->MeterMAX(100); // stored, not drawn: the scale would be invalid
    QCOMPARE(ch->renderCount(), count);
    DrawRecorder rec;
    ch->MeterValue(5);
    // A value change still redraws while the scale is invalid, and it draws "Invalid Scale" as its
    // first text.
    QCOMPARE(ch->renderCount(), ++count);
    QCOMPARE(rec.texts().first().text, QStringLiteral("Invalid Scale"));
    ch->MeterMAX(200);
    // Restoring a maximum above the minimum redraws at once.
    QCOMPARE(ch->renderCount(), ++count);
}

void tst_Channel::thresholdsClamped_data()
{
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("storedLower");
    QTest::addColumn<int>("storedUpper");
    QTest::addColumn<int>("warnLower");
    QTest::addColumn<int>("warnUpper");
    // Thresholds are kept within 1–254, and the upper one is not allowed below the lower one. The
    // warning edges lie inside them: 25 → 45 and 230 → 210 by default, but only 1 → 2 and 254 →
    // 253 at the scale ends. When the thresholds cross, all four read 240.
    QTest::newRow("defaults") << 25 << 230 << 25 << 230 << 45 << 210;
    QTest::newRow("at the scale ends") << 0 << 255 << 1 << 254 << 2 << 253;
    QTest::newRow("crossed") << 240 << 200 << 240 << 240 << 240 << 240;
}

void tst_Channel::thresholdsClamped()
{
    QFETCH(int, lower);
    QFETCH(int, upper);
    auto ch = makeGauge();
    ch->MeterLower(quint8(lower));
    ch->MeterUpper(quint8(upper));
    QTEST(int(ch->meterLower()), "storedLower");
    QTEST(int(ch->meterUpper()), "storedUpper");
    QTEST(int(ch->warnLower()), "warnLower");
    QTEST(int(ch->warnUpper()), "warnUpper");
}

void tst_Channel::clampedValueCountsAsChange()
{
    auto ch = makeGauge();
    ch->MeterLower(0);
    QCOMPARE(ch->meterLower(), quint8(1));
    const int count = ch->renderCount();
    // The comparison is with the stored, clamped 1, not with the 0 passed before.
    ch->MeterLower(0); // the stored value is 1 now, so 0 is a change again
    QCOMPARE(ch->renderCount(), count + 1);
}

void tst_Channel::zoneColours_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<quint32>("color");
    // With the default thresholds 25/230 and warning edges 45/210: 250 lies above 230 (red), 220
    // between 210 and 230 (yellow), 128 inside both (green), 35 between 25 and 45 (yellow) and 10
    // below 25 (red).
    QTest::newRow("250 red") << 250 << kRed;
    QTest::newRow("220 yellow") << 220 << kYellow;
    QTest::newRow("128 green") << 128 << kGreen;
    QTest::newRow("35 yellow") << 35 << kYellow;
    QTest::newRow("10 red") << 10 << kRed;
}

void tst_Channel::zoneColours()
{
    QFETCH(int, raw);
    QFETCH(quint32, color);
    auto ch = makeGauge();
    // A value of 100 keeps the needle off every sampled direction.
    ch->MeterValue(100); // the needle away from the sampled points
    // At 0.9 of the radius the point lies within the zone band.
    const QPoint p = pointAt(*ch, quint8(raw), 0.9);
    QCOMPARE(colorText(pixelAt(*ch, p)), colorText(color));
    // Inside the zones' inner edge lies the face.
    QCOMPARE(colorText(pixelAt(*ch, pointAt(*ch, quint8(raw), 0.7))), colorText(kFace));
}

void tst_Channel::ticks_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<double>("step");
    QTest::addColumn<QList<int>>("at");
    QTest::addColumn<QList<int>>("between");
    // The step is 51 for both 0–255 and 20–255, and ticks count from the minimum: 20 + 51 = 71,
    // 122, 173 and 224. The "between" values lie halfway between ticks, where no tick may appear.
    QTest::newRow("0-255") << 0 << 255 << 25 << 230 << 51.0 << QList<int>{51, 102, 153, 204}
                           << QList<int>{76, 128, 178};
    QTest::newRow("0-120") << 0 << 120 << 10 << 110 << 24.0 << QList<int>{24, 48, 72, 96}
                           << QList<int>{36, 60, 84};
    QTest::newRow("20-255") << 20 << 255 << 25 << 230 << 51.0 << QList<int>{71, 122, 173, 224}
                            << QList<int>{96, 147, 198};
}

void tst_Channel::ticks()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(double, step);
    QFETCH(QList<int>, at);
    QFETCH(QList<int>, between);
    auto ch = makeGauge();
    ch->MeterMAX(quint8(maximum));
    ch->MeterMIN(quint8(minimum));
    ch->MeterLower(quint8(lower));
    ch->MeterUpper(quint8(upper));
    // The needle at the maximum end lies over no sampled point, so it cannot be mistaken for a
    // tick.
    ch->MeterValue(quint8(maximum)); // needle at the right end, over no tick
    QCOMPARE(ch->tickStep(), float(step));
    for (int v : at)
        QVERIFY2(colorNear(ch->surface(), pointAt(*ch, quint8(v), 0.825), 0),
                 qPrintable(QStringLiteral("no tick at %1").arg(v)));
    for (int v : between)
        QVERIFY2(!colorNear(ch->surface(), pointAt(*ch, quint8(v), 0.825), 0),
                 qPrintable(QStringLiteral("a tick at %1").arg(v)));
}

void tst_Channel::needleDirection_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("mirror");
    // Each row pairs the needle's value with one on the other side of the gauge, where only the
    // face may show at half the radius.
    QTest::newRow("0 upper left") << 0 << 255;
    QTest::newRow("255 upper right") << 255 << 0;
    QTest::newRow("200 right of the middle") << 200 << 55;
    QTest::newRow("128 straight up") << 128 << 64;
}

void tst_Channel::needleDirection()
{
    QFETCH(int, raw);
    QFETCH(int, mirror);
    auto ch = makeGauge();
    ch->MeterValue(quint8(raw));
    // The needle must be grey along its whole length, from 0.3 to 0.9 of the radius.
    for (double share : {0.3, 0.5, 0.7, 0.9}) {
        const quint32 c = darkestNear(ch->surface(), pointAt(*ch, quint8(raw), share));
        QVERIFY2(isNeedleGrey(c), qPrintable(QStringLiteral("at %1: %2").arg(share).arg(colorText(c))));
    }
    QCOMPARE(colorText(pixelAt(*ch, pointAt(*ch, quint8(mirror), 0.5))), colorText(kFace));
    // The tip reaches past the zones' outer edge (1.05 r), not much further.
    QVERIFY(isNeedleGrey(darkestNear(ch->surface(), pointAt(*ch, quint8(raw), 1.03))));
    QVERIFY(!isNeedleGrey(darkestNear(ch->surface(), pointAt(*ch, quint8(raw), 1.1))));
}

void tst_Channel::hubShading()
{
    auto ch = makeGauge();
    ch->MeterValue(0);
    const QPoint hub = ch->layout().hub;
    // With the designed radius of 100.9 this gives 10, and the samples below are 5 pixels
    // diagonally from the centre.
    const int hr = int(0.1 * ch->layout().radius); // about 10 pixels
    // Lit from the upper left: lighter there than at the lower right; outlined in the edge colour.
    const quint32 lit = pixelAt(*ch, hub + QPoint(-hr / 2, -hr / 2));
    const quint32 shade = pixelAt(*ch, hub + QPoint(hr / 2, hr / 2));
    // The upper-left sample's red channel must exceed the lower-right one's by more than 20 and
    // lie between 0x90 and 0xB0.
    QVERIFY2(GetRedValue(lit) > GetRedValue(shade) + 20,
             qPrintable(colorText(lit) + QLatin1Char(' ') + colorText(shade)));
    QVERIFY(GetRedValue(lit) >= 0x90 && GetRedValue(lit) <= 0xB0);
    // The hub's outline is expected near its lowest point, one hub radius below the centre.
    QVERIFY(colorNear(ch->surface(), hub + QPoint(0, hr), 0x1E1E1E));
}

void tst_Channel::invalidScaleDrawing()
{
    auto ch = makeGauge();
    ch->MeterMIN(10);
    // The scale is now invalid, so the next value change draws the invalid-scale picture.
    ch->MeterMAX(10); // stored without a redraw
    DrawRecorder rec;
    ch->MeterValue(200);
    const QImage img = ch->surface();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            QVERIFY2(winPixel(img, x, y) != kFace && winPixel(img, x, y) != kGreen,
                     qPrintable(QStringLiteral("face or zone at %1,%2").arg(x).arg(y)));
    const QPoint hub = ch->layout().hub;
    const float r = ch->layout().radius;
    // The needle points straight up, as in invalidScalePointsUp.
    QVERIFY(isNeedleGrey(winPixel(img, hub.x(), hub.y() - int(0.5 * r))));
    const auto texts = rec.texts();
    // Only the message, the caption and the value text are drawn, with no end labels.
    QCOMPARE(texts.size(), 3);
    QCOMPARE(texts[0].text, QStringLiteral("Invalid Scale"));
    // The message is centred on the hub's x, at 0.8 of the radius above the hub plus 2 pixels.
    QCOMPARE(texts[0].p1, QPoint(hub.x(), int(RoundHalfEven(hub.y() - 0.8 * r + 2))));
    QCOMPARE(texts[1].text, QStringLiteral("Channel"));
    QCOMPARE(texts[2].text, QStringLiteral("0.0 N/A"));
}

void tst_Channel::texts()
{
    auto ch = makeGauge();
    DrawRecorder rec;
    ch->MeterValueLabel(QStringLiteral("2.5"));
    const auto texts = rec.texts();
    // In order: the minimum label, the maximum label, the caption and the value text.
    QCOMPARE(texts.size(), 4);
    const QPoint hub = ch->layout().hub;
    const float r = ch->layout().radius;

    const auto &minLabel = texts[0];
    QCOMPARE(minLabel.text, QStringLiteral("0.0"));
    // The minimum label sits at 0.8 of the radius along 2.617983 radians (150°, the scale's
    // start), shifted 2 pixels down.
    QCOMPARE(minLabel.p1, QPoint(int(RoundHalfEven(hub.x() + 0.8 * r * std::cos(2.617983))),
                                 int(RoundHalfEven(hub.y() - 0.8 * r * std::sin(2.617983) + 2))));
    QCOMPARE(minLabel.height, qint16(34));
    QCOMPARE(minLabel.weight, 400);
    const auto &maxLabel = texts[1];
    QCOMPARE(maxLabel.text, QStringLiteral("5.0"));
    QCOMPARE(maxLabel.p1.y(), minLabel.p1.y());
    // The maximum label mirrors the minimum label about the hub.
    QCOMPARE(maxLabel.p1.x() - hub.x(), hub.x() - minLabel.p1.x());

    const auto &caption = texts[2];
    QCOMPARE(caption.text, QStringLiteral("Channel"));
    QCOMPARE(caption.p1, QPoint(100, 3));
    QCOMPARE(caption.color, 0x604040u);
    QCOMPARE(caption.weight, 700);
    QCOMPARE(caption.height, qint16(38));
    QCOMPARE(caption.alignment, TextAlignCenterTop);

    const auto &value = texts[3];
    QCOMPARE(value.text, QStringLiteral("2.5 N/A"));
    // 155 + 0.1 × 100.9 + 6.054 = 171.14, which rounds to 171.
    QCOMPARE(value.p1, QPoint(100, 171)); // hub y + 0.1 r + face margin
    QCOMPARE(value.color, 0u);
    QCOMPARE(value.height, qint16(38));
}

void tst_Channel::labelsUnderOrOverNeedle()
{
    // Finds the first recorded item of the given kind. Lines match whatever their text, and texts
    // must match exactly. Returns −1 when none is found.
    auto indexOf = [](const DrawRecorder &rec, DrawRecorder::Item::Kind kind, const QString &text) {
        const auto &items = rec.items();
        for (int i = 0; i < items.size(); ++i)
            if (items[i].kind == kind && (kind == DrawRecorder::Item::Line || items[i].text == text))
                return i;
        return -1;
    };
    {
        auto large = makeGauge(201, 226);
        QVERIFY(large->layout().radius > 55);
        DrawRecorder rec;
        large->MeterValue(3);
        // On a large gauge the end label is drawn before the needle's line, so the needle lies
        // over it.
        QVERIFY(indexOf(rec, DrawRecorder::Item::Text, QStringLiteral("0.0")) <
                indexOf(rec, DrawRecorder::Item::Line, QString()));
    }
    {
        auto small = makeGauge(100, 120);
        QVERIFY(small->layout().radius <= 55);
        DrawRecorder rec;
        small->MeterValue(3);
        // On a gauge with a radius of 55 or less the label is drawn after the line, on top of the
        // needle.
        QVERIFY(indexOf(rec, DrawRecorder::Item::Text, QStringLiteral("0.0")) >
                indexOf(rec, DrawRecorder::Item::Line, QString()));
    }
}

void tst_Channel::flashing()
{
    auto ch = makeGauge();
    WinTimer *timer = flashTimer(*ch);
    QVERIFY(timer);
    // The flash timer ticks every 500 ms and stays stopped while no alarm is active.
    QCOMPARE(timer->interval(), 500);
    QVERIFY(!ch->flashTimerOn());
    QCOMPARE(colorText(rimColor(*ch)), colorText(0x30C030));

    ch->ActiveAlarm(1);
    QVERIFY(ch->flashTimerOn());
    QCOMPARE(colorText(rimColor(*ch)), colorText(0x30C030)); // the first tick turns it red
    // Emitting timeout directly runs one tick without waiting. Ticks alternate between scheme 3
    // and the normal border.
    emit timer->timeout();
    QCOMPARE(ch->panelScheme(), qint16(3));
    QCOMPARE(colorText(rimColor(*ch)), colorText(0x3030C0));
    emit timer->timeout();
    QCOMPARE(colorText(rimColor(*ch)), colorText(0x30C030));
    emit timer->timeout();
    QCOMPARE(colorText(rimColor(*ch)), colorText(0x3030C0));

    ch->ActiveAlarm(0);
    QVERIFY(!ch->flashTimerOn());
    // Clearing the alarm stops the timer and restores the normal border even mid-flash.
    QCOMPARE(colorText(rimColor(*ch)), colorText(0x30C030));
}

void tst_Channel::flashingFollowsFlashFlags()
{
    auto ch = makeGauge();
    ch->FlashLower(false);
    ch->ActiveAlarm(1);
    // With lower flashing off, alarm 1 neither starts the timer nor changes the scheme.
    QVERIFY(!ch->flashTimerOn());
    QCOMPARE(ch->panelScheme(), qint16(1));
    ch->ActiveAlarm(2); // only the lower alarm is kept from flashing
    QVERIFY(ch->flashTimerOn());
    ch->FlashUpper(false);
    // Turning off upper flashing while alarm 2 is active stops the timer and restores the normal
    // border.
    QVERIFY(!ch->flashTimerOn());
    QCOMPARE(colorText(rimColor(*ch)), colorText(0x30C030));
}

void tst_Channel::disabledGaugeStaysGrey()
{
    auto ch = makeGauge();
    ch->Enabled(false);
    QCOMPARE(colorText(rimColor(*ch)), colorText(0xA0A0A0));
    QVERIFY(!ch->findChild<LampImage *>(QStringLiteral("imgLower"))->isEnabled());
    QVERIFY(!ch->findChild<LampImage *>(QStringLiteral("imgUpper"))->isEnabled());
    ch->ActiveAlarm(1);
    QVERIFY(ch->flashTimerOn());
    const int count = ch->renderCount();
    emit flashTimer(*ch)->timeout();
    emit flashTimer(*ch)->timeout();
    // Each tick still redraws while the gauge is disabled, but the border stays grey.
    QCOMPARE(ch->renderCount(), count + 2);
    QCOMPARE(colorText(rimColor(*ch)), colorText(0xA0A0A0));
    QVERIFY(ch->flashTimerOn());
    ch->Enabled(true);
    QVERIFY(ch->findChild<LampImage *>(QStringLiteral("imgLower"))->isEnabled());
}

void tst_Channel::flashTimerRuns()
{
    auto ch = makeGauge();
    QElapsedTimer clock;
    clock.start();
    ch->ActiveAlarm(2);
    // QarnTest::scaled stretches the timeout. The first switch to scheme 3 comes after one tick,
    // so at least about 400 ms must pass.
    QTRY_COMPARE_WITH_TIMEOUT(ch->panelScheme(), qint16(3), QarnTest::scaled(2000));
    QVERIFY(clock.elapsed() >= 400);
    // The next tick switches back to scheme 1.
    QTRY_COMPARE_WITH_TIMEOUT(ch->panelScheme(), qint16(1), QarnTest::scaled(2000));
}

void tst_Channel::limitLamps()
{
    auto ch = makeGauge();
    const QImage grey = frmImgLeds::imgLED(frmImgLeds::Grey).toImage();
    const QImage red = frmImgLeds::imgLED(frmImgLeds::Red).toImage();
    const QImage green = frmImgLeds::imgLED(frmImgLeds::Green).toImage();
    QCOMPARE(pictureOf(*ch, "imgLower"), grey);
    QCOMPARE(pictureOf(*ch, "imgUpper"), grey);
    // "Lower Present" is the lower lamp's default tooltip.
    QCOMPARE(ch->findChild<LampImage *>(QStringLiteral("imgLower"))->toolTip(),
             QStringLiteral("Lower Present"));

    ch->LowerState(true);
    ch->UpperState(true);
    // A lit lower lamp shows red by default.
    QCOMPARE(pictureOf(*ch, "imgLower"), red);
    ch->UpperLEDONColor(4);
    // Colour index 4 for a lit upper lamp gives the green picture.
    QCOMPARE(pictureOf(*ch, "imgUpper"), green);
    QCOMPARE(pictureOf(*ch, "imgLower"), red);
    ch->LowerLEDOFFColor(5); // replaces the picture for off; the lit lamp stays red
    QCOMPARE(pictureOf(*ch, "imgLower"), red);
    ch->LowerState(false);
    // Once off, the lower lamp shows the picture for index 5.
    QCOMPARE(pictureOf(*ch, "imgLower"), frmImgLeds::imgLED(5).toImage());

    // Indexes 10 and 0 are rejected: the calls return false and the pictures stay as they were.
    QVERIFY(!ch->UpperLEDONColor(10));
    QVERIFY(!ch->LowerLEDOFFColor(0));
    QCOMPARE(pictureOf(*ch, "imgUpper"), green);
    QCOMPARE(pictureOf(*ch, "imgLower"), frmImgLeds::imgLED(5).toImage());

    ch->UpperCaption(QStringLiteral("Over 5 V"));
    // The upper caption becomes the upper lamp's tooltip.
    QCOMPARE(ch->findChild<LampImage *>(QStringLiteral("imgUpper"))->toolTip(), QStringLiteral("Over 5 V"));

    // The lamps show over the drawing: the grabbed gauge has the lit lamp's colour in its middle.
    ch->UpperState(true);
    const QRect upper = ch->findChild<LampImage *>(QStringLiteral("imgUpper"))->geometry();
    const QImage shot = ch->grab().toImage();
    // grab() paints the lamp over the gauge, so its centre shows the lit lamp's colour.
    QCOMPARE(shot.pixelColor(upper.center()), QColor(58, 229, 71));
}

void tst_Channel::oddSizes_data()
{
    QTest::addColumn<QSize>("size");
    // Sizes from 1 × 1 up to 900 × 1000, including very flat and very narrow ones.
    QTest::newRow("1 x 1") << QSize(1, 1);
    QTest::newRow("flat") << QSize(200, 8);
    QTest::newRow("narrow") << QSize(4, 200);
    QTest::newRow("large") << QSize(900, 1000);
}

void tst_Channel::oddSizes()
{
    // Whatever size the host gives, the gauge lays itself out and draws without fault.
    QFETCH(QSize, size);
    auto ch = makeGauge(size.width(), size.height());
    QCOMPARE(ch->surface().size(), size);
    ch->MeterValue(200);
    ch->ActiveAlarm(1);
    // At least three redraws are expected: the first size change, the value and the alarm.
    QVERIFY(ch->renderCount() >= 3);
    // Pixels are checked only where the gauge is at least 200 pixels each way, large enough for
    // the sampled points to fall clear of other parts.
    if (size.height() >= 200 && size.width() >= 200) {
        QVERIFY(isNeedleGrey(darkestNear(ch->surface(), pointAt(*ch, 200, 0.5))));
        QCOMPARE(colorText(pixelAt(*ch, pointAt(*ch, 128, 0.9))), colorText(kGreen));
    }
}

// Runs the tests with temporary XDG folders and the offscreen platform.
QARN_WIDGET_TEST_MAIN(tst_Channel)
#include "tst_Channel.moc"
