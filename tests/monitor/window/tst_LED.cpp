// The captioned LED: layout, redraw on change, scheme and enabled colours, lamp pictures.
#include "WidgetTest.h"

#include "LED.h"
#include "LampImage.h"
#include "frmImgLeds.h"
#include "modGdiDrawing.h"

#include <memory>

namespace {

// Resizing and showing before returning makes the LED draw once, so a render count read afterwards
// counts only what the test itself causes.
std::unique_ptr<LED> makeLed(int w = 200, int h = 40)
{
    auto led = std::make_unique<LED>();
    led->resize(w, h);
    led->show();
    return led;
}

LampImage *lamp(LED &led)
{
    // Looks the lamp up by its object name, which gives null if no child of that type has that
    // name.
    return led.findChild<LampImage *>(QStringLiteral("imgLed"));
}
quint32 rim(const LED &led)
{
    // Samples one pixel in from the left edge at half the height, on the panel's rim, whose colour
    // follows the scheme and the enabled state.
    return winPixel(led.surface(), 1, led.surface().height() / 2);
}

} // namespace

class tst_LED : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void fontHeight_data();
    void fontHeight();
    void nothingDrawnBeforeFirstSizeChange();
    void captionComparesExactly();
    void schemeColor();
    void disabledIsGrey();
    void litAgainstUnlit();
    void colourSetsAlwaysRedraw();
    void badColourIndexFails();
};

void tst_LED::layout()
{
    // 3000 x 600 twips at 15 twips per pixel.
    auto led = makeLed(200, 40);
    QCOMPARE(led->surface().size(), QSize(200, 40));
    // Half the 40-pixel height, as the fontHeight rows below show.
    QCOMPARE(led->fontHeight(), qint16(20));
    // Lamp at 240, 120 twips, 360 twips square.
    QCOMPARE(lamp(*led)->geometry(), QRect(16, 8, 24, 24));
    QCOMPARE(lamp(*led)->toolTip(), QStringLiteral("Current LED Status"));

    DrawRecorder rec;
    led->Caption(QStringLiteral("Door open"));
    QCOMPARE(rec.texts().size(), 1);
    const auto text = rec.texts().first();
    QCOMPARE(text.text, QStringLiteral("Door open"));
    QCOMPARE(text.p1, QPoint(45, 10)); // 44.8 rounded; the cell centred vertically
    QCOMPARE(text.height, qint16(20));
    QCOMPARE(text.weight, 400);
    QCOMPARE(text.color, 0x604040u);
    QCOMPARE(text.alignment, TextAlignLeftTop);
}

void tst_LED::fontHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("font");
    // 41 / 2 is 20.5 and 43 / 2 is 21.5. The expected 20 and 22 mean halves go to the even
    // neighbour, where rounding halves up would give 21 and 22.
    QTest::newRow("41 (20.5 to even)") << 41 << 20;
    QTest::newRow("43 (21.5 to even)") << 43 << 22;
    QTest::newRow("60") << 60 << 30;
}

void tst_LED::fontHeight()
{
    QFETCH(int, height);
    auto led = makeLed(200, height);
    QTEST(int(led->fontHeight()), "font");
}

void tst_LED::nothingDrawnBeforeFirstSizeChange()
{
    LED led;
    led.Caption(QStringLiteral("Input"));
    led.State(true);
    led.Enabled(false);
    led.Enabled(true);
    led.LEDONColor(2);
    // None of these setters draws before the first size change, whatever the values.
    QCOMPARE(led.renderCount(), 0);
    led.State(false);
    led.resize(200, 40);
    led.show();
    // The single draw shows only the latest values: the state was set back to false, so the lamp
    // is unlit and the on-colour 2 is not seen.
    QCOMPARE(led.renderCount(), 1);
    QCOMPARE(colorText(rim(led)), colorText(0x30C030)); // green panel
    QCOMPARE(lamp(led)->pixmap().toImage(), frmImgLeds::imgLED(frmImgLeds::Grey).toImage());
}

void tst_LED::captionComparesExactly()
{
    auto led = makeLed();
    const int count = led->renderCount();
    led->Caption(QStringLiteral("State"));
    // Setting the caption it already has does not redraw, but a caption that differs only in
    // letter case does.
    QCOMPARE(led->renderCount(), count);
    led->Caption(QStringLiteral("STATE"));
    QCOMPARE(led->renderCount(), count + 1);
    led->State(false);
    led->Enabled(true);
    // State and Enabled set to the values they already hold draw nothing.
    QCOMPARE(led->renderCount(), count + 1);
}

void tst_LED::schemeColor()
{
    auto led = makeLed();
    int count = led->renderCount();
    led->SchemeColor(7); // above 4 is taken as green
    QCOMPARE(led->schemeNumber(), qint16(1));
    QCOMPARE(led->renderCount(), ++count);
    led->SchemeColor(1);
    // No redraw here, so the comparison is made against the stored scheme, which 7 turned into 1.
    QCOMPARE(led->renderCount(), count);
    led->SchemeColor(0);
    QCOMPARE(colorText(rim(*led)), colorText(0xA0A0A0)); // grey even while enabled
    led->SchemeColor(3);
    QCOMPARE(colorText(rim(*led)), colorText(0x3030C0));
}

void tst_LED::disabledIsGrey()
{
    auto led = makeLed();
    led->State(true);
    DrawRecorder rec;
    led->Enabled(false);
    QCOMPARE(colorText(rim(*led)), colorText(0xA0A0A0));
    // The DrawRecorder holds the texts of the redraw that Enabled(false) caused.
    QCOMPARE(rec.texts().first().color, 0x604040u); // the caption keeps its colour
    QVERIFY(!lamp(*led)->isEnabled());
    // The lamp keeps its lit picture while disabled; only the lamp widget is disabled.
    QCOMPARE(lamp(*led)->pixmap().toImage(), frmImgLeds::imgLED(frmImgLeds::Green).toImage());
    led->Enabled(true);
    QVERIFY(lamp(*led)->isEnabled());
    QCOMPARE(colorText(rim(*led)), colorText(0x30C030));
}

void tst_LED::litAgainstUnlit()
{
    auto on = makeLed();
    auto off = makeLed();
    on->State(true);
    const QPoint centre = lamp(*on)->geometry().center();
    // The lamp centre is in LED coordinates, and each LED has the same size and layout, so the
    // same point is sampled on both.
    const QColor lit = on->grab().toImage().pixelColor(centre);
    const QColor unlit = off->grab().toImage().pixelColor(centre);
    QCOMPARE(lit, QColor(58, 229, 71));
    QCOMPARE(unlit, QColor(137, 137, 137));
    on->State(false);
    QCOMPARE(on->grab().toImage().pixelColor(centre), unlit);
}

void tst_LED::colourSetsAlwaysRedraw()
{
    auto led = makeLed();
    int count = led->renderCount();
    led->LEDONColor(1); // nothing visible changes while off, but it redraws
    QCOMPARE(led->renderCount(), ++count);
    QCOMPARE(lamp(*led)->pixmap().toImage(), frmImgLeds::imgLED(frmImgLeds::Grey).toImage());
    // The off-colour is out of view while the LED is off too, yet it still redraws.
    led->LEDOFFColor(9);
    QCOMPARE(led->renderCount(), ++count);
    led->State(true);
    QCOMPARE(led->renderCount(), ++count);
    // Lit, the lamp uses the on-colour 1 set above, which gives the red picture.
    QCOMPARE(lamp(*led)->pixmap().toImage(), frmImgLeds::imgLED(frmImgLeds::Red).toImage());
}

void tst_LED::badColourIndexFails()
{
    auto led = makeLed();
    const int count = led->renderCount();
    QVERIFY(!led->LEDOFFColor(10));
    QVERIFY(!led->LEDONColor(0));
    QVERIFY(!led->LEDONColor(65537)); // 1 once cut to 16 bits, but it does not fit them
    // Rejected colour indexes draw nothing and leave both colours as they were.
    QCOMPARE(led->renderCount(), count);
    QCOMPARE(lamp(*led)->pixmap().toImage(), frmImgLeds::imgLED(frmImgLeds::Grey).toImage());
    led->State(true);
    // The default on-colour still gives the green picture, so the failed LEDONColor calls changed
    // nothing.
    QCOMPARE(lamp(*led)->pixmap().toImage(), frmImgLeds::imgLED(frmImgLeds::Green).toImage());
}

QARN_WIDGET_TEST_MAIN(tst_LED)
#include "tst_LED.moc"
