#include "modNumberFormat.h"

#include <QLocale>

#include <cmath>

namespace {
bool isDigitPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}
} // namespace

QString FormatNumber(double value, const QString &pattern, int significantDigits)
{
    const QLocale locale;
    if (!std::isfinite(value))
        return QString::number(value);
    significantDigits = qBound(1, significantDigits, 17);

    // The number section runs from the first to the last placeholder; the rest is literal text.
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (isDigitPlaceholder(pattern[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        const QString general = QString::number(value, 'g', significantDigits);
        return pattern.isEmpty() ? QString(general).replace(QLatin1Char('.'), locale.decimalPoint())
                                 : pattern;
    }
    // A point directly before the first or after the last placeholder belongs to the number.
    if (first > 0 && pattern[first - 1] == u'.')
        --first;
    if (last + 1 < pattern.size() && pattern[last + 1] == u'.')
        ++last;
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString section = pattern.mid(first, last - first + 1);
    const qsizetype point = section.indexOf(QLatin1Char('.'));
    const QString wholeSpec = point < 0 ? section : section.left(point);
    const QString fracSpec = point < 0 ? QString() : section.mid(point + 1);
    const int minWhole = int(wholeSpec.count(QLatin1Char('0')));
    const bool grouping = wholeSpec.contains(QLatin1Char(','));
    const int minFrac = int(fracSpec.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracSpec.count(QLatin1Char('#')));

    // The magnitude as decimal digits: whole part and fraction.
    const QString sci = QString::number(std::fabs(value), 'e', significantDigits - 1);
    const qsizetype e = sci.indexOf(QLatin1Char('e'));
    QString digits = sci.left(e);
    digits.remove(QLatin1Char('.'));
    const int exponent = sci.mid(e + 1).toInt();
    QString whole;
    QString frac;
    if (exponent >= 0) {
        while (digits.size() < exponent + 1)
            digits += QLatin1Char('0');
        whole = digits.left(exponent + 1);
        frac = digits.mid(exponent + 1);
    } else {
        whole = QStringLiteral("0");
        frac = QString(-exponent - 1, QLatin1Char('0')) + digits;
    }

    // Round to maxFrac decimals, halves away from zero.
    if (frac.size() > maxFrac) {
        const bool up = frac[maxFrac] >= u'5';
        frac.truncate(maxFrac);
        if (up) {
            QString all = whole + frac;
            qsizetype i = all.size() - 1;
            for (; i >= 0; --i) {
                if (all[i] == u'9') {
                    all[i] = u'0';
                } else {
                    all[i] = QChar(all[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0)
                all.prepend(QLatin1Char('1'));
            whole = all.left(all.size() - frac.size());
            frac = all.right(frac.size());
        }
    }
    while (frac.size() > minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole == QLatin1String("0") && minWhole == 0)
        whole.clear();
    while (whole.size() < minWhole)
        whole.prepend(QLatin1Char('0'));
    bool isZero = true;
    for (const QChar c : whole + frac)
        isZero = isZero && c == u'0';

    if (grouping) {
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, locale.groupSeparator());
    }
    QString out = whole;
    if (point >= 0)
        out += locale.decimalPoint() + frac;
    const QString sign = value < 0 && !isZero ? QStringLiteral("-") : QString();
    return sign + prefix + out + suffix;
}
