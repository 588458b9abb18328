// Stateless drawing functions shared by the monitor window's widgets (Channel, LED, RelayBox,
// AlarmStates): twips to pixels, the five panel colour schemes and the rounded panel, text output
// with a font of a given cell height, colour mixing, a radial gradient fill of a region, the colour
// quad helpers and an anti-aliased line drawn pixel by pixel.
//
// Shape functions draw through a QPainter and leave its pen, brush and render hints as they found
// them. The pixel functions read what is already drawn, so they work on the image itself; the widgets
// keep their drawing in a retained QImage and may call both kinds on it in any order.
//
// Colours are Windows colour values (0x00BBGGRR, red in the low byte). A colour quad holds blue,
// green, red and alpha in memory order, which is a QRgb (0xAARRGGBB) on this platform.
#pragma once
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QtGlobal>

class QPainter;

// Length in twips to whole pixels, horizontally (vertical false) or vertically, halves to even.
// The screen has 15 twips per pixel in both directions; a test may pass another scale.
qint32 ConvertTwipsToPixels(qint32 twips, bool vertical, double twipsPerPixel = 15.0);

qint16 GetRedValue(quint32 color);
qint16 GetGreenValue(quint32 color);
qint16 GetBlueValue(quint32 color);

// Light, mid and dark colour of a panel scheme 0 (grey) to 4; other numbers leave the outputs alone.
void GetSchemeColors(qint16 scheme, quint32 &light, quint32 &mid, quint32 &dark);

// A rounded panel over (left, top, right, bottom), right and bottom outside the shape: the corners
// in the background colour, a 3-pixel rim in mid outlined in dark on both edges, the inside light.
void DrawRoundedPanel(QPainter &dc, int left, int top, int right, int bottom, quint32 light, quint32 mid,
                      quint32 dark, quint32 background);
// The rim of a rounded panel, in pixels from each edge; the panel's face lies inside it.
inline constexpr int PanelRim = 3;
// DrawRoundedPanel in the colours of a scheme; a scheme outside 0 to 4 paints a black panel.
void DrawSchemePanel(QPainter &dc, int left, int top, int right, int bottom, qint16 scheme,
                     quint32 background);

// Text alignment values of the widgets: centred horizontally at the top, or left and top.
inline constexpr qint16 TextAlignCenterTop = 6;
inline constexpr qint16 TextAlignLeftTop = 0;

// One line of text at (x, y) with a font whose cell height (ascent plus descent) is fontHeight
// pixels, in the given weight (400 normal, 700 bold) and face. The background stays untouched.
void DrawTextOut(QPainter &dc, const QString &text, qint32 x, qint32 y, qint16 fontHeight, qint32 weight,
                 const QString &faceName, quint32 textColor, qint16 alignment);
// The box DrawTextOut fills with that text: its advance across, its font cell down.
QRectF TextOutBox(const QString &text, qint32 x, qint32 y, qint16 fontHeight, qint32 weight,
                  const QString &faceName, qint16 alignment);
// The font height for a text that has `room` pixels across: fontHeight when the text fits in it,
// else the largest smaller height at which it does (at least 1). Names come from the unit; one
// longer than its place is drawn smaller rather than cut off.
qint16 FittingFontHeight(const QString &text, qint16 fontHeight, qint32 weight, const QString &faceName,
                         double room);
// DrawTextOut for a text that must stay between the columns left and right (a name from the unit in
// its place on a panel), at the fitting font height for the room its alignment leaves it there.
void DrawTextWithin(QPainter &dc, const QString &text, qint32 x, qint32 y, qint16 fontHeight, qint32 weight,
                    const QString &faceName, quint32 textColor, qint16 alignment, double left, double right);

// Weighted mix of two colours; each weight is clamped to 0..1 and each component capped at 255.
quint32 BlendColors(quint32 color1, quint32 color2, double weight1, double weight2);

// Sets every pixel of the image whose centre lies inside the region to the mix of the centre colour
// and the edge colour by its distance from (centreX, centreY) relative to the radius.
void FillRegionRadialGradient(QImage &dc, const QPainterPath &region, qint32 centreX, qint32 centreY,
                              double radius, quint32 centreColor, quint32 edgeColor);
// The pixels of the image inside a region, as their bounding box (empty when there are none).
QRect RegionBox(const QPainterPath &region);

quint32 MakeQuad(quint8 red, quint8 green, quint8 blue, quint8 alpha);
quint32 QuadToColor(quint32 quad, bool keepAlpha);
// A system colour (0x80 in the top byte, the index in the low byte) is taken from the palette.
quint32 ColorToQuad(quint32 color, bool keepAlpha);
quint32 BlendQuads(quint32 quadA, quint32 quadB, float t);
// (1 - t) * a + t * b to a byte; the callers keep t within 0..1.
quint8 LerpByte(quint8 a, quint8 b, float t);
quint64 PackPoint(qint32 x, qint32 y);

// A line of the given width in the colour of a quad, one run of pixels across the line per step
// along its major axis, the two edge pixels of the run mixed with what the image already shows.
void DrawAntiAliasedLine(QImage &dc, QPoint p1, QPoint p2, quint32 quad, qint16 width);

// Records what the drawing functions draw while it lives, so that a test can check texts, their
// colours and places, and the order of lines and texts, without comparing glyph pixels.
class DrawRecorder
{
public:
    struct Item
    {
        enum Kind { Text, Line } kind;
        QString text;  // Text only
        QPoint p1, p2; // the text's (x, y) in p1; the line's end points
        quint32 color; // Windows colour value (a line's colour quad is converted)
        qint16 height; // font cell height, or line width
        qint32 weight; // font weight
        qint16 alignment;
    };
    DrawRecorder();
    ~DrawRecorder();
    DrawRecorder(const DrawRecorder &) = delete;
    DrawRecorder &operator=(const DrawRecorder &) = delete;

    const QList<Item> &items() const { return m_items; }
    QList<Item> texts() const;
    void clear() { m_items.clear(); }

    static void record(const Item &item);

private:
    QList<Item> m_items;
    DrawRecorder *m_previous;
};
