/*
 * Draws the meter widgets' panels, texts, gradient regions and anti-aliased lines on a QPainter or
 * a QImage, taking colours as 0x00BBGGRR values (red in the low byte) and turning them into Qt
 * colours or ARGB quads as each routine needs. Texts are placed from alignment bits by textOrigin,
 * using fonts chosen by cell height in cellFont; the drawing, measuring and fitting routines all
 * share those fonts. Regions are rasterised once into a mask, so gradient fills and bounding boxes
 * visit only covered pixels. While a DrawRecorder exists, every text and line drawn is also
 * appended to the most recently made recorder.
 */
#include "modGdiDrawing.h"

#include "WinColor.h"
#include "modConvert.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>

#include <cmath>
#include <limits>

namespace {

QColor qc(quint32 color)
{
    return WinColor::toQColor(color);
}

int roundToInt(double v)
{
    return static_cast<int>(RoundHalfEven(v));
}

// The recorder that currently listens, if any (the widgets draw on the user-interface thread only).
DrawRecorder *g_recorder = nullptr;

// A font whose cell height (ascent plus descent) is the given number of pixels, as the widgets ask
// for it. The pixel size of a Qt font is the em size, so the size is searched for once per height.
QFont cellFont(const QString &faceName, int cellHeight, qint32 weight)
{
    // The cache is function-local and static and is never pruned: it grows by one font for each
    // new face, height and weight combination, and relies on all callers being on the
    // user-interface thread.
    static QHash<QString, QFont> cache;
    const QString key = faceName + QLatin1Char('|') + QString::number(cellHeight) + QLatin1Char('|') +
                        QString::number(weight);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;

    QFont font(faceName);
    // A weight of zero or less means normal (400); any other weight is clamped into Qt's 1 to 1000
    // range. A cell height of 0 leaves the face's default size.
    font.setWeight(QFont::Weight(weight <= 0 ? 400 : qBound(1, int(weight), 1000)));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    if (cellHeight < 0) {
        // A negative height asks for the character height without the internal leading.
        font.setPixelSize(-cellHeight);
    } else if (cellHeight > 0) {
        // The search starts at 86% of the cell, e.g. 17 pixels for a 20-pixel cell. It shrinks
        // while the font is too tall, then grows while one pixel more still fits, so it ends at
        // the largest size whose height() is at most the cell.
        int size = qMax(1, roundToInt(cellHeight * 0.86));
        font.setPixelSize(size);
        while (size > 1 && QFontMetrics(font).height() > cellHeight) {
            font.setPixelSize(--size);
        }
        for (;;) {
            QFont larger = font;
            larger.setPixelSize(size + 1);
            if (QFontMetrics(larger).height() > cellHeight)
                break;
            font = larger;
            ++size;
        }
    }
    cache.insert(key, font);
    return font;
}

QRgb systemColor(int index)
{
    // Without an application object the default palette is used, so colours can be asked for
    // before the GUI starts.
    const QPalette pal = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
    // The index is the low byte of a system colour value; the listed indices map to palette roles,
    // and any other index gets the window colour.
    switch (index) {
    case 5: // window
        return pal.color(QPalette::Base).rgb();
    case 8: // window text
        return pal.color(QPalette::Text).rgb();
    case 13: // highlight
        return pal.color(QPalette::Highlight).rgb();
    case 14: // highlighted text
        return pal.color(QPalette::HighlightedText).rgb();
    case 15: // button face
        return pal.color(QPalette::Button).rgb();
    case 16: // button shadow
        return pal.color(QPalette::Dark).rgb();
    case 17: // grey text
        return pal.color(QPalette::Disabled, QPalette::Text).rgb();
    case 18: // button text
        return pal.color(QPalette::ButtonText).rgb();
    case 20: // button highlight
        return pal.color(QPalette::Light).rgb();
    case 23: // tooltip text
        return pal.color(QPalette::ToolTipText).rgb();
    case 24: // tooltip background
        return pal.color(QPalette::ToolTipBase).rgb();
    default:
        return pal.color(QPalette::Window).rgb();
    }
}

bool insideImage(const QImage &img, int x, int y)
{
    return x >= 0 && y >= 0 && x < img.width() && y < img.height();
}

} // namespace

// At 15 twips per pixel, 1440 twips become 96 pixels.
qint32 ConvertTwipsToPixels(qint32 twips, bool vertical, double twipsPerPixel)
{
    Q_UNUSED(vertical) // the screen has the same scale in both directions
    return static_cast<qint32>(RoundHalfEven(twips / twipsPerPixel));
}

// With red in the low byte, 0x3030C0 (the red scheme's mid colour) gives red 0xC0, green 0x30 and
// blue 0x30.
qint16 GetRedValue(quint32 color)
{
    return qint16(color & 0xFF);
}
qint16 GetGreenValue(quint32 color)
{
    return qint16((color >> 8) & 0xFF);
}
qint16 GetBlueValue(quint32 color)
{
    return qint16((color >> 16) & 0xFF);
}

// An unknown scheme leaves all three outputs untouched. DrawSchemePanel zeroes them first, so an
// unknown scheme draws an all-black panel.
void GetSchemeColors(qint16 scheme, quint32 &light, quint32 &mid, quint32 &dark)
{
    switch (scheme) {
    case 0: // grey, also every widget's colours while disabled
        light = 0xE0E0E0;
        mid = 0xA0A0A0;
        dark = 0x505050;
        break;
    case 1: // green
        light = 0xF0FFF0;
        mid = 0x30C030;
        dark = 0x209020;
        break;
    case 2: // blue
        light = 0xFFF0E8;
        mid = 0xC03030;
        dark = 0x902020;
        break;
    case 3: // red
        light = 0xA0A0FF;
        mid = 0x3030C0;
        dark = 0x202090;
        break;
    case 4: // yellow
        light = 0x80FFFF;
        mid = 0x30D0D0;
        dark = 0x209090;
        break;
    default:
        break;
    }
}

void DrawRoundedPanel(QPainter &dc, int left, int top, int right, int bottom, quint32 light, quint32 mid,
                      quint32 dark, quint32 background)
{
    // Right and bottom lie outside the shape: a 1-pixel outline of QRect(l, t, r - l - 1, b - t - 1)
    // covers exactly the columns l to r - 1 and the rows t to b - 1.
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(QPen(qc(background), 1));
    dc.setBrush(qc(background));
    // Painting the whole rectangle in the background colour first makes the pixels outside the
    // rounded corners show that colour instead of what was there before.
    dc.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));

    // A corner ellipse of 20 x 20 pixels is a corner radius of 10.
    dc.setPen(QPen(qc(dark), 1));
    dc.setBrush(qc(mid));
    dc.drawRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), 10.0, 10.0);

    dc.setBrush(qc(light));
    // The inner shape covers columns left + 3 to right - 4, leaving a 3-pixel mid-coloured band
    // inside the outer outline.
    dc.drawRoundedRect(QRectF(left + 3, top + 3, right - left - 7, bottom - top - 7), 8.5, 8.5);
    dc.restore();
}

void DrawSchemePanel(QPainter &dc, int left, int top, int right, int bottom, qint16 scheme,
                     quint32 background)
{
    quint32 light = 0, mid = 0, dark = 0;
    GetSchemeColors(scheme, light, mid, dark);
    DrawRoundedPanel(dc, left, top, right, bottom, light, mid, dark, background);
}

namespace {
// Where DrawTextOut puts a text: the left end of its advance and its baseline.
QPointF textOrigin(const QFontMetricsF &fm, const QString &text, qint32 x, qint32 y, qint16 alignment)
{
    double left = x;
    // Bits 6 both set centre the text on x, bit 2 alone makes x its right end, and otherwise x is
    // its left end. E.g. an advance of 40 centred at x = 100 starts at 80.
    const int horizontal = alignment & 6;
    if (horizontal == 6)
        left = x - fm.horizontalAdvance(text) / 2.0;
    else if (horizontal == 2)
        left = x - fm.horizontalAdvance(text);
    double baseline = y + fm.ascent();
    // Bits 24 both set put the baseline on y, bit 8 alone puts the descent's bottom on y, and
    // otherwise y is the top of the ascent.
    const int vertical = alignment & 24;
    if (vertical == 24)
        baseline = y;
    else if (vertical == 8)
        baseline = y - fm.descent();
    return QPointF(left, baseline);
}
} // namespace

void DrawTextOut(QPainter &dc, const QString &text, qint32 x, qint32 y, qint16 fontHeight, qint32 weight,
                 const QString &faceName, quint32 textColor, qint16 alignment)
{
    // The call is recorded before drawing, with the height actually drawn, even for an empty text.
    if (g_recorder)
        DrawRecorder::record({DrawRecorder::Item::Text, text, QPoint(x, y), QPoint(), textColor, fontHeight,
                              weight, alignment});

    const QFont font = cellFont(faceName, fontHeight, weight);
    // The metrics are taken for the painter's own device, so the placement matches what that
    // device renders.
    const QFontMetricsF fm(font, dc.device());
    dc.save();
    dc.setFont(font);
    dc.setPen(qc(textColor));
    dc.drawText(textOrigin(fm, text, x, y, alignment), text);
    dc.restore();
}

QRectF TextOutBox(const QString &text, qint32 x, qint32 y, qint16 fontHeight, qint32 weight,
                  const QString &faceName, qint16 alignment)
{
    const QFontMetricsF fm(cellFont(faceName, fontHeight, weight));
    const QPointF origin = textOrigin(fm, text, x, y, alignment);
    // The box is the ascent-plus-descent cell at the same origin DrawTextOut would use, found
    // without drawing or recording.
    return QRectF(origin.x(), origin.y() - fm.ascent(), fm.horizontalAdvance(text),
                  fm.ascent() + fm.descent());
}

qint16 FittingFontHeight(const QString &text, qint16 fontHeight, qint32 weight, const QString &faceName,
                         double room)
{
    // The height drops one pixel at a time until the advance fits the room, and never goes below
    // 1. The text can therefore still overflow at height 1, and a height of 1 or less is returned
    // unchanged.
    qint16 height = fontHeight;
    while (height > 1 && QFontMetricsF(cellFont(faceName, height, weight)).horizontalAdvance(text) > room)
        --height;
    return height;
}

void DrawTextWithin(QPainter &dc, const QString &text, qint32 x, qint32 y, qint16 fontHeight, qint32 weight,
                    const QString &faceName, quint32 textColor, qint16 alignment, double left, double right)
{
    const int horizontal = alignment & 6;
    // Left-aligned text may run from x to right, and right-aligned text from left to x. Centred
    // text gets twice the nearer side so both halves fit: x = 50 between 0 and 80 gives a room of
    // 60.
    double room = right - x;
    if (horizontal == 6)
        room = 2 * qMin(x - left, right - x);
    else if (horizontal == 2)
        room = x - left;
    DrawTextOut(dc, text, x, y, FittingFontHeight(text, fontHeight, weight, faceName, room), weight, faceName,
                textColor, alignment);
}

quint32 BlendColors(quint32 color1, quint32 color2, double weight1, double weight2)
{
    // The weights are clamped one by one, not normalised, so their sum may exceed 1 and saturate
    // at 255. E.g. 0.25 of 200 plus 0.75 of 100 gives 125. The top byte of each colour is dropped.
    weight1 = qBound(0.0, weight1, 1.0);
    weight2 = qBound(0.0, weight2, 1.0);
    auto mix = [&](int shift) {
        const double v = ((color1 >> shift) & 0xFF) * weight1 + ((color2 >> shift) & 0xFF) * weight2;
        return quint32(qMin(255.0, RoundHalfEven(v)));
    };
    return mix(0) | (mix(8) << 8) | (mix(16) << 16);
}

namespace {
// The pixels of a region, as Qt fills the path without anti-aliasing (a pixel belongs to it when
// its centre lies inside), over the path's bounding pixels: one fill instead of a point test per
// pixel.
struct RegionMask
{
    // The candidate rectangle is the path's bounding rectangle rounded outward to whole pixels,
    // and the mask has the same size. An empty path leaves both empty, so covers is false
    // everywhere.
    QRect candidates;
    QImage mask;
    bool covers(int x, int y) const
    {
        // The containment test comes first so the scanline index stays inside the mask.
        return candidates.contains(x, y) &&
               mask.constScanLine(y - candidates.top())[x - candidates.left()] != 0;
    }
};

RegionMask regionMask(const QPainterPath &region)
{
    RegionMask m;
    m.candidates = region.boundingRect().toAlignedRect();
    if (m.candidates.isEmpty())
        return m;
    m.mask = QImage(m.candidates.size(), QImage::Format_Grayscale8);
    m.mask.fill(0);
    QPainter p(&m.mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-m.candidates.topLeft());
    p.fillPath(region, Qt::white);
    return m;
}

QRect maskBox(const RegionMask &m)
{
    int left = std::numeric_limits<int>::max(), top = left;
    int right = std::numeric_limits<int>::min(), bottom = right;
    // Every candidate pixel is visited; the tight box of covered pixels can be smaller than the
    // rounded-out candidates. If none are covered, the box is an empty QRect.
    for (int y = m.candidates.top(); y <= m.candidates.bottom(); ++y) {
        for (int x = m.candidates.left(); x <= m.candidates.right(); ++x) {
            if (m.covers(x, y)) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    if (left > right)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
} // namespace

QRect RegionBox(const QPainterPath &region)
{
    return maskBox(regionMask(region));
}

void FillRegionRadialGradient(QImage &dc, const QPainterPath &region, qint32 centreX, qint32 centreY,
                              double radius, quint32 centreColor, quint32 edgeColor)
{
    const RegionMask mask = regionMask(region);
    const QRect box = maskBox(mask);
    if (box.isEmpty() || radius <= 0)
        return;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            // Pixels are clipped both to the image and to the region.
            if (!insideImage(dc, x, y) || !mask.covers(x, y))
                continue;
            // The distance is normalised by the radius and capped at 1, so pixels at or beyond the
            // radius get the edge colour. A pixel 5 away with radius 10 is an even mix.
            double d = std::hypot(double(x - centreX), double(y - centreY)) / radius;
            if (d > 1)
                d = 1;
            dc.setPixel(x, y, qc(BlendColors(centreColor, edgeColor, 1 - d, d)).rgb());
        }
    }
}

quint32 MakeQuad(quint8 red, quint8 green, quint8 blue, quint8 alpha)
{
    // Quads are Qt ARGB values; QuadToColor and ColorToQuad swap red and blue between the two
    // layouts. E.g. the quad 0xFFFF0000 becomes the colour 0x000000FF, or 0xFF0000FF when alpha is
    // kept.
    return qRgba(red, green, blue, alpha);
}

quint32 QuadToColor(quint32 quad, bool keepAlpha)
{
    quint32 color = quint32(qRed(quad)) | (quint32(qGreen(quad)) << 8) | (quint32(qBlue(quad)) << 16);
    if (keepAlpha)
        color |= quint32(qAlpha(quad)) << 24;
    return color;
}

quint32 ColorToQuad(quint32 color, bool keepAlpha)
{
    // A high word of 0x8000 marks a system colour with its index in the low byte; it becomes an
    // opaque palette colour. A plain colour whose top byte is 0 comes out fully transparent when
    // keepAlpha is set.
    if ((color & 0xFFFF0000u) == 0x80000000u) {
        const QRgb sys = systemColor(int(color & 0xFF));
        color = 0xFF000000u | quint32(qRed(sys)) | (quint32(qGreen(sys)) << 8) | (quint32(qBlue(sys)) << 16);
    }
    const int alpha = keepAlpha ? int(color >> 24) : 255;
    return qRgba(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF), alpha);
}

quint8 LerpByte(quint8 a, quint8 b, float t)
{
    // t = 0 gives a and t = 1 gives b; a t outside 0 to 1 extrapolates, and the result is clamped
    // to 0..255.
    const float v = (1.0f - t) * float(a) + t * float(b);
    return quint8(qBound(0.0, RoundHalfEven(double(v)), 255.0));
}

quint32 BlendQuads(quint32 quadA, quint32 quadB, float t)
{
    // t weights quadB, so in DrawAntiAliasedLine, which passes the line first, t is the
    // background's share.
    return qRgba(LerpByte(quint8(qRed(quadA)), quint8(qRed(quadB)), t),
                 LerpByte(quint8(qGreen(quadA)), quint8(qGreen(quadB)), t),
                 LerpByte(quint8(qBlue(quadA)), quint8(qBlue(quadB)), t),
                 LerpByte(quint8(qAlpha(quadA)), quint8(qAlpha(quadB)), t));
}

quint64 PackPoint(qint32 x, qint32 y)
{
    // Both coordinates are packed as unsigned 32-bit values, so negative ones keep their bits and
    // each point gets a distinct key.
    return quint64(quint32(x)) | (quint64(quint32(y)) << 32);
}

void DrawAntiAliasedLine(QImage &dc, QPoint p1, QPoint p2, quint32 quad, qint16 width)
{
    // Identical endpoints draw nothing and are not recorded.
    if (p1 == p2)
        return;
    if (g_recorder)
        DrawRecorder::record(
            {DrawRecorder::Item::Line, QString(), p1, p2, QuadToColor(quad, false), width, 0, 0});

    // The width is split around the interpolated minor position m: edge pixels go at m - ha and m
    // + hb, with solid pixels between them. Width 3 gives edges at m - 1 and m + 2 and a core at m
    // and m + 1; width 1 gives edges only.
    const int ha = width / 2;
    const int hb = width - ha;
    const bool majorX = std::abs(p2.x() - p1.x()) > std::abs(p2.y() - p1.y());
    auto major = [&](QPoint p) { return majorX ? p.x() : p.y(); };
    auto minor = [&](QPoint p) { return majorX ? p.y() : p.x(); };
    // The endpoints are ordered so the major coordinate rises, and the run is at least 1.
    const QPoint start = major(p1) <= major(p2) ? p1 : p2;
    const QPoint end = start == p1 ? p2 : p1;
    const int run = qMax(1, major(end) - major(start));
    // A line this long is skipped after it has already been recorded.
    if (run >= 32767) // the step counter is 16-bit
        return;
    const int rise = minor(end) - minor(start);

    auto blendPixel = [&](int maj, int min, float t) {
        const int x = majorX ? maj : min;
        const int y = majorX ? min : maj;
        if (!insideImage(dc, x, y))
            return;
        // The existing pixel's alpha is discarded, and every pixel written is opaque.
        const quint32 background = ColorToQuad(QuadToColor(dc.pixel(x, y), false), false);
        const quint32 mixed = BlendQuads(quad, background, t);
        dc.setPixel(x, y, 0xFF000000u | (mixed & 0x00FFFFFFu));
    };
    const QRgb lineColor = 0xFF000000u | (quad & 0x00FFFFFFu);

    for (int i = 0; i <= run; ++i) {
        // E.g. a run of 4 and a rise of 2 give an offset of 0.5 at i = 1, so both edge pixels get
        // half the line colour.
        const float offset = float(double(i) / run * rise);
        const float whole = std::floor(offset);
        const float f = offset - whole;
        const int m = int(whole) + minor(start);
        const int maj = major(start) + i;
        blendPixel(maj, m - ha, f);
        blendPixel(maj, m + hb, 1.0f - f);
        for (int k = m - ha + 1; k <= m + hb - 1; ++k) {
            const int x = majorX ? maj : k;
            const int y = majorX ? k : maj;
            if (insideImage(dc, x, y))
                dc.setPixel(x, y, lineColor);
        }
    }
}

// Recorders stack: each one saves the one before it and becomes the listener. They must be
// destroyed in reverse order of creation, or the destructor restores the wrong one.
DrawRecorder::DrawRecorder() : m_previous(g_recorder)
{
    g_recorder = this;
}

DrawRecorder::~DrawRecorder()
{
    g_recorder = m_previous;
}

QList<DrawRecorder::Item> DrawRecorder::texts() const
{
    // Only text items are kept, in the order they were drawn.
    QList<Item> result;
    for (const Item &item : m_items)
        if (item.kind == Item::Text)
            result.append(item);
    return result;
}

void DrawRecorder::record(const Item &item)
{
    // Items go only to the most recently made recorder; with none, recording does nothing.
    if (g_recorder)
        g_recorder->m_items.append(item);
}
