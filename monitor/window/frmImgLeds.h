// The nine LED pictures that every widget copies its lamp images from: 48 x 48 round lamps on a
// transparent background, drawn once at their first use and kept until the program ends.
#pragma once
#include <QPixmap>

namespace frmImgLeds {
// LED colour indexes of the widgets' colour properties.
enum LedColor { Red = 1, Orange, Yellow, Green, LightBlue, Blue, Violet, White, Grey };
inline constexpr int PictureSize = 48;

bool isValidIndex(qint64 index);
// The picture of an index 1 to 9; a null pixmap for any other index.
QPixmap imgLED(int index);
// The colour in the middle of the lamp of an index (Windows colour value); 0 for other indexes.
quint32 centreColor(int index);
} // namespace frmImgLeds
