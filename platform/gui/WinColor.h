// Windows colour values (0x00BBGGRR, red in the low byte), and twips (15 twips = 1 pixel).
#pragma once
#include "Twips.h"

#include <QColor>
#include <QtGlobal>

namespace WinColor {
inline QColor toQColor(quint32 win) { return QColor(win & 0xFF, (win >> 8) & 0xFF, (win >> 16) & 0xFF); }
inline quint32 fromQColor(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}
inline quint32 rgb(int r, int g, int b) { return quint32(r & 0xFF) | (quint32(g & 0xFF) << 8) | (quint32(b & 0xFF) << 16); }
// The background of the program's windows.
inline constexpr quint32 FormBack = 0xFFE0D0;
} // namespace WinColor
