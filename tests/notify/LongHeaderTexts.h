// Header values longer than a line of the mail standard, as the tests of the header block and of
// the real server send them: 2000 ASCII characters without a blank, 2000 with blanks (ending in a
// letter), and a long text of other alphabets.
#pragma once
#include <QString>

namespace LongHeaderTexts {

inline QString noBlanks()
{
    return QStringLiteral("PumpHouseNorth/CH1:Level=2.50m;").repeated(70).left(2000);
}

inline QString words()
{
    QString w = QStringLiteral("Level high on Pump House North (CH1) at 07:59:40; ").repeated(40).left(2000);
    w[1999] = QLatin1Char('x');
    return w;
}

inline QString nonAscii()
{
    return QString::fromUtf8("Füllstand hoch – Pumpwerk Süd 🚨 Уровень воды ").repeated(30).trimmed();
}

} // namespace LongHeaderTexts
