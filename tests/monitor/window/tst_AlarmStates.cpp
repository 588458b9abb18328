// The alarm-state panel: layout of the nine lamps and captions, redraw on change, caption colours,
// lamp pictures, scheme and index checks.
#include "WidgetTest.h"

#include "AlarmStates.h"
#include "LampImage.h"
#include "frmImgLeds.h"
#include "modGdiDrawing.h"

#include <memory>

namespace {

// Builds a panel at its designed size (2205 × 2415 twips) and shows it. Most checks need this,
// because newPanel shows that nothing is drawn and no surface exists until the panel has been
// sized and shown.
std::unique_ptr<AlarmStates> makePanel()
{
    // 2205 x 2415 twips at 15 twips per pixel.
    auto panel = std::make_unique<AlarmStates>();
    panel->resize(147, 161);
    panel->show();
    return panel;
}

// Finds lamp i by its object name "imgAlarm(i)" and returns the pixmap it currently shows. This
// relies on every index from 0 to 8 existing as a child of the panel.
QImage picture(AlarmStates &panel, int i)
{
    return panel.findChild<LampImage *>(QStringLiteral("imgAlarm(%1)").arg(i))->pixmap().toImage();
}

// The reference picture for an LED colour index, as an image, so that QCOMPARE compares it pixel
// by pixel with what picture() returns.
QImage led(int index)
{
    return frmImgLeds::imgLED(index).toImage();
}

// Samples one pixel in from the left edge at half the height, where the tests expect the border
// colour of the current scheme or of the disabled state.
quint32 rim(const AlarmStates &panel)
{
    return winPixel(panel.surface(), 1, panel.surface().height() / 2);
}

// The captions drawn by one redraw of the panel.
QList<DrawRecorder::Item> redrawTexts(AlarmStates &panel)
{
    // The recorder must exist before the size changes so that the redraws they cause are captured
    // in it.
    DrawRecorder rec;
    // Growing by one pixel and shrinking back forces a redraw and leaves the panel at its former
    // size, so later pixel checks still hold.
    panel.resize(panel.width(), panel.height() + 1);
    panel.resize(panel.width(), panel.height() - 1);
    const auto texts = rec.texts();
    // Keeps the last AlarmCount texts, which are the captions of the final redraw at the original
    // size, assuming one caption is drawn per alarm.
    return texts.mid(texts.size() - AlarmStates::AlarmCount);
}

} // namespace

class tst_AlarmStates : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void newPanel();
    void alarmStateRedrawsOnChange();
    void captionColours();
    void captionsCompareExactly();
    void colourSets();
    void schemeColor();
    void badIndexesFail();
};

void tst_AlarmStates::layout()
{
    auto panel = makePanel();
    QCOMPARE(panel->surface().size(), QSize(147, 161));
    // 2415 twips at 15 twips per pixel gives the 17.71 that is rounded here.
    QCOMPARE(panel->fontHeight(), qint16(18)); // 17.71 rounded
    for (int i = 0; i < AlarmStates::AlarmCount; ++i) {
        const QRectF lamp = panel->lampTwips(i);
        QCOMPARE(lamp.left(), 121.0);
        // Lamp i starts 241.5 twips below lamp i−1. For lamp 8 that is 121 + 8 × 241.5 = 2053, and
        // its bottom is 2294.5, as checked below.
        QCOMPARE(lamp.top(), 121.0 + 241.5 * i);
        QCOMPARE(lamp.width(), 241.5);
        QCOMPARE(lamp.height(), 241.5);
    }
    QCOMPARE(panel->lampTwips(8).bottom(), 2294.5);
    // Lamps on the screen: 8 pixels in, 16 square, stacked without gaps.
    const QRect first = panel->findChild<LampImage *>(QStringLiteral("imgAlarm(0)"))->geometry();
    const QRect last = panel->findChild<LampImage *>(QStringLiteral("imgAlarm(8)"))->geometry();
    QCOMPARE(first, QRect(8, 8, 16, 16));
    // 2053 twips / 15 = 136.87, which rounds to 137, not 8 + 8 × 16 = 136. The expected top
    // follows the twip position rather than a sum of pixel heights.
    QCOMPARE(last.top(), 137);

    const auto texts = redrawTexts(*panel);
    QCOMPARE(texts.size(), 9);
    // Caption tops are 17 pixels apart for the first gap and 16 for the rest, and each caption
    // starts at x 32, to the right of the 16-pixel lamps.
    const QList<int> ys = {6, 23, 39, 55, 71, 87, 103, 119, 135};
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(texts[i].text, QStringLiteral("Alarm #%1").arg(i + 1));
        QCOMPARE(texts[i].p1, QPoint(32, ys[i]));
        QCOMPARE(texts[i].height, qint16(18));
        QCOMPARE(texts[i].weight, 700);
        QCOMPARE(texts[i].alignment, TextAlignLeftTop);
    }
}

void tst_AlarmStates::newPanel()
{
    AlarmStates panel;
    panel.AlarmState(2, true);
    panel.AlarmCaption(0, QStringLiteral("Door"));
    // Setting a state or a caption before the first size change draws nothing.
    QCOMPARE(panel.renderCount(), 0);
    panel.AlarmState(2, false);
    panel.resize(147, 161);
    panel.show();
    QCOMPARE(panel.renderCount(), 1);
    // colorText prints each channel, so a wrong border shows as three readable numbers rather than
    // one packed value.
    QCOMPARE(colorText(rim(panel)), colorText(0x30C030));
    QCOMPARE(panel.findChildren<LampImage *>().size(), 9);
    for (int i = 0; i < 9; ++i)
        QCOMPARE(picture(panel, i), led(frmImgLeds::Grey));
    for (const auto &t : redrawTexts(panel))
        QCOMPARE(t.color, 0xE0E0E0u);
}

void tst_AlarmStates::alarmStateRedrawsOnChange()
{
    auto panel = makePanel();
    int count = panel->renderCount();
    QVERIFY(panel->AlarmState(4, true));
    // A real change of state redraws once, and the call returns true.
    QCOMPARE(panel->renderCount(), ++count);
    QCOMPARE(picture(*panel, 4), led(frmImgLeds::Green));
    QCOMPARE(picture(*panel, 3), led(frmImgLeds::Grey));
    QVERIFY(panel->AlarmState(4, true));
    // Setting a state the lamp already has still returns true but draws nothing.
    QCOMPARE(panel->renderCount(), count);
    // The lamp shows over the panel.
    const QRect lamp = panel->findChild<LampImage *>(QStringLiteral("imgAlarm(4)"))->geometry();
    // grab() paints the child lamps too, so the centre of the lamp shows its own picture, not the
    // surface under it.
    QCOMPARE(panel->grab().toImage().pixelColor(lamp.center()), QColor(58, 229, 71));
    panel->AlarmState(4, false);
    QCOMPARE(panel->grab().toImage().pixelColor(lamp.center()), QColor(137, 137, 137));
}

void tst_AlarmStates::captionColours()
{
    auto panel = makePanel();
    const int count = panel->renderCount();
    panel->AlarmEnabled(0, true);
    panel->AlarmEnabled(0, true);
    // The second, unchanged call does not add a redraw.
    QCOMPARE(panel->renderCount(), count + 1);
    auto texts = redrawTexts(*panel);
    // Only the enabled alarm's caption takes the new colour, and the others keep the default.
    QCOMPARE(texts[0].color, 0x604040u);
    QCOMPARE(texts[1].color, 0xE0E0E0u);

    panel->Enabled(false);
    QCOMPARE(colorText(rim(*panel)), colorText(0xA0A0A0));
    texts = redrawTexts(*panel);
    // Disabling the whole panel greys the border and the other captions, but the enabled alarm's
    // caption keeps its colour.
    QCOMPARE(texts[0].color, 0x604040u);
    for (int i = 1; i < 9; ++i)
        QCOMPARE(texts[i].color, 0xA0A0A0u);
    // States and captions persist across the enabled flag.
    panel->AlarmState(1, true);
    panel->Enabled(true);
    QCOMPARE(picture(*panel, 1), led(frmImgLeds::Green));
    QCOMPARE(redrawTexts(*panel)[0].color, 0x604040u);
}

void tst_AlarmStates::captionsCompareExactly()
{
    auto panel = makePanel();
    const int count = panel->renderCount();
    panel->AlarmCaption(2, QStringLiteral("Alarm #3"));
    // The same text as the default caption is no change.
    QCOMPARE(panel->renderCount(), count);
    panel->AlarmCaption(2, QStringLiteral("alarm #3"));
    // A difference in letter case alone counts as a change and redraws.
    QCOMPARE(panel->renderCount(), count + 1);
    QCOMPARE(redrawTexts(*panel)[2].text, QStringLiteral("alarm #3"));
}

void tst_AlarmStates::colourSets()
{
    auto panel = makePanel();
    panel->AlarmState(4, true);
    const int count = panel->renderCount();
    QVERIFY(panel->AlarmsOFFColor(1));
    // Changing the picture for off lamps redraws once: lamp 0, which is off, turns red, while lamp
    // 4, which is on, stays green.
    QCOMPARE(panel->renderCount(), count + 1);
    QCOMPARE(picture(*panel, 0), led(frmImgLeds::Red));
    QCOMPARE(picture(*panel, 4), led(frmImgLeds::Green));
    panel->AlarmState(4, false);
    QCOMPARE(picture(*panel, 4), led(frmImgLeds::Red));
    QVERIFY(panel->AlarmsONColor(4)); // the same colour again still redraws
    // The three redraws come from AlarmsOFFColor(1), AlarmState(4, false) and AlarmsONColor(4),
    // even though the last one sets the colour already in use.
    QCOMPARE(panel->renderCount(), count + 3);
    QVERIFY(panel->AlarmsONColor(6));
    panel->AlarmState(7, true);
    QCOMPARE(picture(*panel, 7), led(frmImgLeds::Blue));
}

void tst_AlarmStates::schemeColor()
{
    auto panel = makePanel();
    const int count = panel->renderCount();
    panel->SchemeColor(9);
    // After 9 the scheme reads 1, and one redraw still happens.
    QCOMPARE(panel->schemeNumber(), qint16(1));
    QCOMPARE(panel->renderCount(), count + 1);
    panel->SchemeColor(3);
    QCOMPARE(colorText(rim(*panel)), colorText(0x3030C0));
    panel->Enabled(false);
    // The disabled grey takes precedence over scheme 3.
    QCOMPARE(colorText(rim(*panel)), colorText(0xA0A0A0));
}

void tst_AlarmStates::badIndexesFail()
{
    auto panel = makePanel();
    const int count = panel->renderCount();
    // Alarm indexes outside 0–8 are rejected, and so are colour indexes 10 and 0. Each rejected
    // call returns false.
    QVERIFY(!panel->AlarmCaption(9, QStringLiteral("x")));
    QVERIFY(!panel->AlarmState(-1, true));
    QVERIFY(!panel->AlarmEnabled(9, true));
    QVERIFY(!panel->AlarmsOFFColor(10));
    QVERIFY(!panel->AlarmsONColor(0));
    // No rejected call redraws, and every lamp keeps its grey picture.
    QCOMPARE(panel->renderCount(), count);
    for (int i = 0; i < 9; ++i)
        QCOMPARE(picture(*panel, i), led(frmImgLeds::Grey));
}

// Runs the tests with temporary XDG folders and the offscreen platform.
QARN_WIDGET_TEST_MAIN(tst_AlarmStates)
#include "tst_AlarmStates.moc"
