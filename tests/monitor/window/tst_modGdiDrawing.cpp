// The widgets' drawing helpers: conversions, colour mixes and quads, the scheme panel, text
// placement, the radial gradient, the anti-aliased line and the LED pictures.
#include "WidgetTest.h"

#include "frmImgLeds.h"
#include "modGdiDrawing.h"

#include <QPainter>

// Each private slot is one Qt Test case; a slot ending in _data adds named rows of columns that
// the slot of the same name without the suffix reads back with QFETCH, running once per row.
class tst_modGdiDrawing : public QObject
{
    Q_OBJECT

private slots:
    void convertTwipsToPixels_data();
    void convertTwipsToPixels();
    void colorBytes();
    void schemeColors_data();
    void schemeColors();
    void schemeOutsideRangeLeavesOutputs();
    void blendColors_data();
    void blendColors();
    void quads();
    void lerpByte_data();
    void lerpByte();
    void packPoint();
    void schemePanel_data();
    void schemePanel();
    void tinyPanelDrawsBothOutlines();
    void textPlacement_data();
    void textPlacement();
    void radialGradient();
    void radialGradientEmptyRegion();
    void antiAliasedLineEqualPoints();
    void antiAliasedLineHorizontal();
    void antiAliasedLineSlope();
    void antiAliasedLineDiagonalRunsAlongY();
    void antiAliasedLineWidth();
    void ledPictures();
};

void tst_modGdiDrawing::convertTwipsToPixels_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("perPixel");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("pixels");
    QTest::newRow("300 at 15") << 300 << 15.0 << false << 20;
    QTest::newRow("7 at 15 (0.47)") << 7 << 15.0 << true << 0;
    QTest::newRow("23 at 15 (1.53)") << 23 << 15.0 << false << 2;
    QTest::newRow("30 at 12 (2.5 to even)") << 30 << 12.0 << false << 2;
    QTest::newRow("18 at 12 (1.5 to even)") << 18 << 12.0 << true << 2;
    QTest::newRow("negative") << -23 << 15.0 << false << -2;
    QTest::newRow("screen scale") << 3015 << 15.0 << false << 201;
}

void tst_modGdiDrawing::convertTwipsToPixels()
{
    QFETCH(int, twips);
    QFETCH(double, perPixel);
    QFETCH(bool, vertical);
    QFETCH(int, pixels);
    // The three-argument call is checked on every row; the two-argument call is expected to use 15
    // twips per pixel, so it is checked only on the rows built on that factor.
    QCOMPARE(ConvertTwipsToPixels(twips, vertical, perPixel), pixels);
    if (perPixel == 15.0)
        QCOMPARE(ConvertTwipsToPixels(twips, vertical), pixels);
}

void tst_modGdiDrawing::colorBytes()
{
    // A colour integer holds red in its low byte, green in the next and blue in the third, so
    // 0xFFE0D0 splits into red 208, green 224 and blue 255.
    QCOMPARE(GetRedValue(0xFFE0D0), qint16(0xD0));
    QCOMPARE(GetGreenValue(0xFFE0D0), qint16(0xE0));
    QCOMPARE(GetBlueValue(0xFFE0D0), qint16(0xFF));
    QCOMPARE(WinColor::toQColor(0xFFE0D0), QColor(208, 224, 255));
}

void tst_modGdiDrawing::schemeColors_data()
{
    // Schemes 0 to 4 each give a light, a mid and a dark colour, compared here as QColor values.
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QColor>("light");
    QTest::addColumn<QColor>("mid");
    QTest::addColumn<QColor>("dark");
    QTest::newRow("grey") << 0 << QColor(224, 224, 224) << QColor(160, 160, 160) << QColor(80, 80, 80);
    QTest::newRow("green") << 1 << QColor(240, 255, 240) << QColor(48, 192, 48) << QColor(32, 144, 32);
    QTest::newRow("blue") << 2 << QColor(232, 240, 255) << QColor(48, 48, 192) << QColor(32, 32, 144);
    QTest::newRow("red") << 3 << QColor(255, 160, 160) << QColor(192, 48, 48) << QColor(144, 32, 32);
    QTest::newRow("yellow") << 4 << QColor(255, 255, 128) << QColor(208, 208, 48) << QColor(144, 144, 32);
}

void tst_modGdiDrawing::schemeColors()
{
    QFETCH(int, scheme);
    QFETCH(QColor, light);
    QFETCH(QColor, mid);
    QFETCH(QColor, dark);
    // The outputs start at 1, which none of the expected colours equals, so a scheme that failed
    // to write an output would fail the comparison.
    quint32 l = 1, m = 1, d = 1;
    GetSchemeColors(qint16(scheme), l, m, d);
    QCOMPARE(WinColor::toQColor(l), light);
    QCOMPARE(WinColor::toQColor(m), mid);
    QCOMPARE(WinColor::toQColor(d), dark);
}

void tst_modGdiDrawing::schemeOutsideRangeLeavesOutputs()
{
    // Each of -1, 5 and 255 lies outside schemes 0 to 4; each must leave all three outputs with
    // the values they had before the call.
    for (qint16 scheme : {qint16(-1), qint16(5), qint16(255)}) {
        quint32 l = 7, m = 8, d = 9;
        GetSchemeColors(scheme, l, m, d);
        QCOMPARE(l, 7u);
        QCOMPARE(m, 8u);
        QCOMPARE(d, 9u);
    }
}

void tst_modGdiDrawing::blendColors_data()
{
    // The expected results follow c1 times w1 plus c2 times w2 for each channel, with the weights
    // clamped to 0..1 and the sum capped at 255. In the capped row, blue is 240 + 128 = 368 and
    // green 224 + 64 = 288, both giving 255, while red is 208 + 32 = 240. In the quarter row, 255
    // x 0.25 = 63.75 rounds to 64, which is 0x40.
    QTest::addColumn<quint32>("c1");
    QTest::addColumn<quint32>("c2");
    QTest::addColumn<double>("w1");
    QTest::addColumn<double>("w2");
    QTest::addColumn<quint32>("result");
    QTest::newRow("weights clamped to 1 and 0") << 0x102030u << 0xA0B0C0u << 1.5 << -0.2 << 0x102030u;
    QTest::newRow("light colours capped at 255") << 0xF0E0D0u << 0x804020u << 1.0 << 1.0 << 0xFFFFF0u;
    QTest::newRow("even mix") << 0x0000C8u << 0xC80000u << 0.5 << 0.5 << 0x640064u;
    // 3 x 0.5 = 1.5 goes to 2 and 1 x 0.5 = 0.5 to 0: halves go to the even neighbour.
    QTest::newRow("halves to even") << 0x000103u << 0x000000u << 0.5 << 0.5 << 0x000002u;
    QTest::newRow("quarter") << 0xFFFFFFu << 0x000000u << 0.25 << 0.75 << 0x404040u;
}

void tst_modGdiDrawing::blendColors()
{
    QFETCH(quint32, c1);
    QFETCH(quint32, c2);
    QFETCH(double, w1);
    QFETCH(double, w2);
    QFETCH(quint32, result);
    QCOMPARE(colorText(BlendColors(c1, c2, w1, w2)), colorText(result));
}

void tst_modGdiDrawing::quads()
{
    // ColorToQuad reorders a colour integer into Qt's QRgb layout: 0x00123456 reads as red 0x56,
    // green 0x34 and blue 0x12. With the flag false, alpha is 255; with it true, the top byte 0x7F
    // becomes the alpha.
    const quint32 q = ColorToQuad(0x00123456, false);
    QCOMPARE(qRed(q), 0x56);
    QCOMPARE(qGreen(q), 0x34);
    QCOMPARE(qBlue(q), 0x12);
    QCOMPARE(qAlpha(q), 255);
    QCOMPARE(qAlpha(ColorToQuad(0x7F123456, true)), 0x7F);

    // The arguments are red, green, blue and alpha, as the byte checks show. QuadToColor reverses
    // this, giving red 1 in the low byte; with its flag set, it also moves alpha 4 into the top
    // byte.
    const quint32 made = MakeQuad(1, 2, 3, 4);
    // Blue, green, red, alpha in memory order.
    const uchar *bytes = reinterpret_cast<const uchar *>(&made);
    QCOMPARE(int(bytes[0]), 3);
    QCOMPARE(int(bytes[1]), 2);
    QCOMPARE(int(bytes[2]), 1);
    QCOMPARE(int(bytes[3]), 4);
    QCOMPARE(QuadToColor(made, false), 0x030201u);
    QCOMPARE(QuadToColor(made, true), 0x04030201u);

    // A system colour comes from the palette, with its top byte taken as alpha.
    const quint32 sys = ColorToQuad(0x8000000F, true);
    QCOMPARE(qAlpha(sys), 255);
    QCOMPARE(QColor::fromRgb(sys).rgb(), QApplication::palette().color(QPalette::Button).rgb());

    // Each channel moves a quarter of the way from the first quad to the second: red 0 to 100
    // gives 25, green 100 to 0 gives 75, blue 200 to 0 gives 150 and alpha 255 to 55 gives 205.
    const quint32 mixed = BlendQuads(MakeQuad(0, 100, 200, 255), MakeQuad(100, 0, 0, 55), 0.25f);
    QCOMPARE(qRed(mixed), 25);
    QCOMPARE(qGreen(mixed), 75);
    QCOMPARE(qBlue(mixed), 150);
    QCOMPARE(qAlpha(mixed), 205);
}

void tst_modGdiDrawing::lerpByte_data()
{
    // The rows follow a + (b - a) x t rounded with halves to even: 0.5 gives 0 and 1.5 gives 2.
    // Going downwards, 255 - 63.75 = 191.25 gives 191.
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<float>("t");
    QTest::addColumn<int>("result");
    QTest::newRow("t 0") << 10 << 200 << 0.0f << 10;
    QTest::newRow("t 1") << 10 << 200 << 1.0f << 200;
    QTest::newRow("0.5 to even") << 0 << 1 << 0.5f << 0;
    QTest::newRow("1.5 to even") << 0 << 3 << 0.5f << 2;
    QTest::newRow("downwards") << 255 << 0 << 0.25f << 191;
}

void tst_modGdiDrawing::lerpByte()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(float, t);
    QFETCH(int, result);
    QCOMPARE(int(LerpByte(quint8(a), quint8(b), t)), result);
}

void tst_modGdiDrawing::packPoint()
{
    // y goes in the high 32 bits and x in the low 32. The second case shows that x = -1 is stored
    // as 0xFFFFFFFF without its sign spreading into the y half.
    QCOMPARE(PackPoint(3, 7), (quint64(7) << 32) | 3u);
    QCOMPARE(PackPoint(-1, 2), (quint64(2) << 32) | 0xFFFFFFFFu);
}

// filled makes an RGB32 image of one colour-integer colour, giving every drawing test a known
// background to compare pixels against.
static QImage filled(int w, int h, quint32 color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(WinColor::toQColor(color));
    return img;
}

void tst_modGdiDrawing::schemePanel_data()
{
    // These are the scheme colours as colour integers rather than QColors; for example, the red
    // scheme's light QColor(255, 160, 160) becomes 0xA0A0FF. For a scheme outside the range, all
    // three are expected to be black.
    QTest::addColumn<int>("scheme");
    QTest::addColumn<quint32>("light");
    QTest::addColumn<quint32>("mid");
    QTest::addColumn<quint32>("dark");
    QTest::newRow("grey") << 0 << 0xE0E0E0u << 0xA0A0A0u << 0x505050u;
    QTest::newRow("red") << 3 << 0xA0A0FFu << 0x3030C0u << 0x202090u;
    QTest::newRow("outside the range is black") << 5 << 0u << 0u << 0u;
}

void tst_modGdiDrawing::schemePanel()
{
    QFETCH(int, scheme);
    QFETCH(quint32, light);
    QFETCH(quint32, mid);
    QFETCH(quint32, dark);
    // The fill 0x123456 is not the form background, so the corner checks show that the panel
    // paints its corners with WinColor::FormBack rather than leaving them as they were.
    QImage img = filled(60, 40, 0x123456);
    {
        QPainter p(&img);
        DrawSchemePanel(p, 0, 0, 60, 40, qint16(scheme), WinColor::FormBack);
    }
    // Corners take the background; along a straight edge: dark outline, 2 pixels of mid rim, the
    // inner dark outline, then the light inside.
    QCOMPARE(colorText(winPixel(img, 0, 0)), colorText(WinColor::FormBack));
    QCOMPARE(colorText(winPixel(img, 59, 39)), colorText(WinColor::FormBack));
    QCOMPARE(colorText(winPixel(img, 0, 20)), colorText(dark));
    QCOMPARE(colorText(winPixel(img, 1, 20)), colorText(mid));
    QCOMPARE(colorText(winPixel(img, 2, 20)), colorText(mid));
    QCOMPARE(colorText(winPixel(img, 3, 20)), colorText(dark));
    QCOMPARE(colorText(winPixel(img, 30, 20)), colorText(light));
    // Right and bottom lie outside the shape: the outline stands on the last column and row inside.
    QCOMPARE(colorText(winPixel(img, 59, 20)), colorText(dark));
    QCOMPARE(colorText(winPixel(img, 30, 39)), colorText(dark));
    // Column 56 is the inner outline on the right: 59 holds the outer outline and 58 and 57 the
    // mid rim, mirroring columns 0 to 3 on the left.
    QCOMPARE(colorText(winPixel(img, 56, 20)), colorText(dark));
}

void tst_modGdiDrawing::tinyPanelDrawsBothOutlines()
{
    QImage img = filled(12, 12, 0xFFFFFF);
    {
        QPainter p(&img);
        // The colours are chosen so each part can be told apart by value: green, blue as the mid
        // colour, black as the dark colour and white as the corner background. The 10-pixel panel
        // is small enough to test whether the inner outline still appears.
        DrawRoundedPanel(p, 1, 1, 11, 11, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF);
    }
    // The inner shape spans columns 4 to 7; its outline is dark, and mid shows between the two.
    int darkInner = 0, midPixels = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const quint32 c = winPixel(img, x, y);
            if (c == 0x0000FF)
                ++midPixels;
            if (c == 0 && x >= 4 && x <= 7 && y >= 4 && y <= 7)
                ++darkInner;
        }
    QVERIFY(midPixels > 0);
    QVERIFY(darkInner > 0);
    // The pixel at (0, 0) lies outside the panel rectangle, which starts at 1, and so must keep
    // the white fill.
    QCOMPARE(winPixel(img, 0, 0), 0xFFFFFFu);
}

void tst_modGdiDrawing::textPlacement_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("alignment");
    QTest::newRow("cell 20, left and top") << 20 << int(TextAlignLeftTop);
    QTest::newRow("cell 38, centred") << 38 << int(TextAlignCenterTop);
    QTest::newRow("cell 12, centred") << 12 << int(TextAlignCenterTop);
}

void tst_modGdiDrawing::textPlacement()
{
    // The font height is the cell height and (x, y) its top: the ink stays within the cell rows and
    // begins near its top; centred text has its middle at x.
    QFETCH(int, height);
    QFETCH(int, alignment);
    QImage img = filled(400, 120, 0xFFFFFF);
    // Centred text is placed at x = 200, the middle of the 400-pixel image, so it has room on both
    // sides; left-aligned text starts at 30.
    const int x = alignment == TextAlignCenterTop ? 200 : 30;
    const int y = 40;
    {
        QPainter p(&img);
        DrawTextOut(p, QStringLiteral("HgjyW"), x, y, qint16(height), 700, QStringLiteral("Arial"), 0x000000,
                    qint16(alignment));
    }
    // The scan gives the bounding box of every non-white pixel. If nothing is drawn, bottom stays
    // at -1, which the first check catches.
    int top = 1000, bottom = -1, left = 1000, right = -1;
    for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = 0; xx < img.width(); ++xx)
            if (winPixel(img, xx, yy) != 0xFFFFFF) {
                top = qMin(top, yy);
                bottom = qMax(bottom, yy);
                left = qMin(left, xx);
                right = qMax(right, xx);
            }
    QVERIFY(bottom >= 0);
    // For example, with height 20 at y = 40, all ink must lie in rows 40 to 59, start by row 46
    // and reach at least row 60 / 2 = row 50.
    QVERIFY2(top >= y && bottom < y + height, qPrintable(QStringLiteral("ink %1..%2").arg(top).arg(bottom)));
    QVERIFY2(top <= y + height / 3, qPrintable(QStringLiteral("ink starts at %1").arg(top)));
    QVERIFY2(bottom >= y + height / 2, qPrintable(QStringLiteral("ink ends at %1").arg(bottom)));
    if (alignment == TextAlignCenterTop)
        QVERIFY(qAbs((left + right) / 2 - x) <= 2);
    else
        QVERIFY(left >= x && left <= x + 3);
}

void tst_modGdiDrawing::radialGradient()
{
    QImage img = filled(40, 40, 0x00FF00);
    QPainterPath circle;
    circle.addEllipse(QRectF(10, 10, 20, 20));
    // The circle is centred at (20, 20), while the light point (15, 15) is off-centre. The sample
    // at (20, 20) is about 7.07 from the light point and so gets a mix. The sample at (26, 26) is
    // about 15.6 away, past the radius of 15, and so gets the edge colour.
    FillRegionRadialGradient(img, circle, 15, 15, 15.0, 0xB0B0B0, 0x505050);
    // The light point takes the centre colour, the far side of the region the edge colour, and
    // nothing outside the region changes.
    QCOMPARE(colorText(winPixel(img, 15, 15)), colorText(0xB0B0B0));
    const quint32 mid = winPixel(img, 20, 20); // about 7 pixels from the light point
    QVERIFY(GetRedValue(mid) < 0xB0 && GetRedValue(mid) > 0x50);
    QCOMPARE(colorText(winPixel(img, 26, 26)), colorText(0x505050)); // beyond the radius
    // (10, 10) is the corner of the circle's bounding box, outside the ellipse itself. (5, 20) and
    // (31, 20) lie to the left and right of the circle.
    QCOMPARE(winPixel(img, 10, 10), 0x00FF00u);
    QCOMPARE(winPixel(img, 5, 20), 0x00FF00u);
    QCOMPARE(winPixel(img, 31, 20), 0x00FF00u);
    // RegionBox gives the path's bounding rectangle, here exactly the ellipse's rectangle.
    QCOMPARE(RegionBox(circle), QRect(10, 10, 20, 20));
}

void tst_modGdiDrawing::radialGradientEmptyRegion()
{
    QImage img = filled(10, 10, 0x00FF00);
    const QImage before = img;
    // An empty path must change no pixel and must have an empty box.
    FillRegionRadialGradient(img, QPainterPath(), 5, 5, 3.0, 0xFFFFFF, 0x000000);
    QCOMPARE(img, before);
    QVERIFY(RegionBox(QPainterPath()).isEmpty());
}

void tst_modGdiDrawing::antiAliasedLineEqualPoints()
{
    QImage img = filled(20, 20, 0xFFFFFF);
    const QImage before = img;
    // A line whose two ends are the same point draws nothing, not even that point.
    DrawAntiAliasedLine(img, QPoint(10, 10), QPoint(10, 10), MakeQuad(0, 0, 0, 255), 1);
    QCOMPARE(img, before);
}

void tst_modGdiDrawing::antiAliasedLineHorizontal()
{
    QImage img = filled(12, 12, 0xFFFFFF);
    // The colour is 30 in each channel, which is 0x1E1E1E. Both end columns, 0 and 9, are drawn;
    // column 10 and the rows above and below are untouched.
    DrawAntiAliasedLine(img, QPoint(0, 5), QPoint(9, 5), MakeQuad(30, 30, 30, 255), 1);
    for (int x = 0; x <= 9; ++x) {
        QCOMPARE(colorText(winPixel(img, x, 5)), colorText(0x1E1E1E));
        QCOMPARE(winPixel(img, x, 6), 0xFFFFFFu);
        QCOMPARE(winPixel(img, x, 4), 0xFFFFFFu);
    }
    QCOMPARE(winPixel(img, 10, 5), 0xFFFFFFu);
}

void tst_modGdiDrawing::antiAliasedLineSlope()
{
    // Line (30, 30, 30) over the background (200, 100, 0); the line from (0, 0) to (10, 3) has offset
    // 0.3 in column 1 and 1.5 in column 5.
    QImage img = filled(12, 6, 0x0064C8);
    // The slope is 3 / 10, so column c lies at y = 0.3c. The two rows around that point share the
    // colour by its fractional part. For example, red at (1, 0) is 0.7 x 30 + 0.3 x 200 = 81, and
    // at column 5 the halves give (30 + 200) / 2 = 115.
    DrawAntiAliasedLine(img, QPoint(0, 0), QPoint(10, 3), MakeQuad(30, 30, 30, 255), 1);
    QCOMPARE(img.pixelColor(1, 0), QColor(81, 51, 21));  // 0.7 line + 0.3 background
    QCOMPARE(img.pixelColor(1, 1), QColor(149, 79, 9));  // 0.3 line + 0.7 background
    QCOMPARE(img.pixelColor(5, 1), QColor(115, 65, 15)); // halves
    QCOMPARE(img.pixelColor(5, 2), QColor(115, 65, 15));
    QCOMPARE(img.pixelColor(10, 3), QColor(30, 30, 30));
    QCOMPARE(img.pixelColor(1, 2), QColor(200, 100, 0));
    // Drawn in either direction, the line is the same.
    QImage reversed = filled(12, 6, 0x0064C8);
    DrawAntiAliasedLine(reversed, QPoint(10, 3), QPoint(0, 0), MakeQuad(30, 30, 30, 255), 1);
    // Comparing whole images requires the reversed line to match pixel for pixel, with the same
    // rounding in every position.
    QCOMPARE(reversed, img);
}

void tst_modGdiDrawing::antiAliasedLineDiagonalRunsAlongY()
{
    // At exactly 45 degrees the line steps along y: 5 steps, one full pixel each, and the pixel right
    // of each keeps the background (weight 0 for the line).
    QImage img = filled(8, 8, 0xFFFFFF);
    DrawAntiAliasedLine(img, QPoint(0, 0), QPoint(4, 4), MakeQuad(0, 0, 0, 255), 1);
    int drawn = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (winPixel(img, x, y) != 0xFFFFFF)
                ++drawn;
    // Exactly 5 changed pixels means each neighbour, at weight 0, keeps exactly its white fill.
    QCOMPARE(drawn, 5);
    for (int i = 0; i <= 4; ++i)
        QCOMPARE(winPixel(img, i, i), 0u);
}

void tst_modGdiDrawing::antiAliasedLineWidth()
{
    // Width 3: a solid run of two rows, an edge row above in full line colour (offset 0) and the
    // row below left as it was.
    QImage img = filled(12, 12, 0xFFFFFF);
    // MakeQuad(0, 0, 255, 255) is blue, which reads as 0xFF0000 as a colour integer, since blue
    // sits in the third byte.
    DrawAntiAliasedLine(img, QPoint(0, 5), QPoint(9, 5), MakeQuad(0, 0, 255, 255), 3);
    for (int x = 0; x <= 9; ++x) {
        QCOMPARE(winPixel(img, x, 3), 0xFFFFFFu);
        QCOMPARE(winPixel(img, x, 4), 0xFF0000u);
        QCOMPARE(winPixel(img, x, 5), 0xFF0000u);
        QCOMPARE(winPixel(img, x, 6), 0xFF0000u);
        QCOMPARE(winPixel(img, x, 7), 0xFFFFFFu);
    }
}

void tst_modGdiDrawing::ledPictures()
{
    // These are the expected centre colours of LEDs 1 to 9, in index order.
    const QList<QColor> centres = {QColor(230, 74, 58),  QColor(229, 164, 57),  QColor(228, 229, 58),
                                   QColor(58, 229, 71),  QColor(57, 170, 228),  QColor(57, 128, 225),
                                   QColor(163, 57, 228), QColor(225, 225, 225), QColor(137, 137, 137)};
    for (int i = 1; i <= 9; ++i) {
        // Each LED picture is 48 by 48, fully transparent at two opposite corners and opaque at
        // its centre (24, 24), where it holds the listed colour. centreColor must give the same
        // colour as a colour integer.
        const QImage pic = frmImgLeds::imgLED(i).toImage();
        QCOMPARE(pic.size(), QSize(48, 48));
        QCOMPARE(pic.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(pic.pixelColor(47, 47).alpha(), 0);
        const QColor centre = pic.pixelColor(24, 24);
        QCOMPARE(centre.alpha(), 255);
        QCOMPARE(centre.rgb(), centres[i - 1].rgb());
        QCOMPARE(WinColor::toQColor(frmImgLeds::centreColor(i)), centres[i - 1]);
    }
    // Indices 0 and 10 lie outside 1 to 9 and give a null picture.
    QVERIFY(frmImgLeds::imgLED(0).isNull());
    QVERIFY(frmImgLeds::imgLED(10).isNull());
}

QARN_WIDGET_TEST_MAIN(tst_modGdiDrawing)
#include "tst_modGdiDrawing.moc"
