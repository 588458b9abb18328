#include "modNumberFormat.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace {
bool isDigitPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

// A pattern's number section and the literal text around it.
struct NumberPattern
{
    QString prefix;
    QString suffix;
    bool hasPoint = false;
    int minWhole = 0;
    bool grouping = false;
    int minFrac = 0;
    int maxFrac = 0;
};

// The pattern's parts; nothing when it has no digit placeholder.
std::optional<NumberPattern> readPattern(const QString &pattern)
{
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
    if (first < 0)
        return std::nullopt;
    // A point directly before the first or after the last placeholder belongs to the number.
    if (first > 0 && pattern[first - 1] == u'.')
        --first;
    if (last + 1 < pattern.size() && pattern[last + 1] == u'.')
        ++last;
    NumberPattern p;
    p.prefix = pattern.left(first);
    p.suffix = pattern.mid(last + 1);
    const QString section = pattern.mid(first, last - first + 1);
    const qsizetype point = section.indexOf(QLatin1Char('.'));
    const QString wholeSpec = point < 0 ? section : section.left(point);
    const QString fracSpec = point < 0 ? QString() : section.mid(point + 1);
    p.hasPoint = point >= 0;
    p.minWhole = int(wholeSpec.count(QLatin1Char('0')));
    p.grouping = wholeSpec.contains(QLatin1Char(','));
    p.minFrac = int(fracSpec.count(QLatin1Char('0')));
    p.maxFrac = p.minFrac + int(fracSpec.count(QLatin1Char('#')));
    return p;
}

// A magnitude as decimal digits: whole part and fraction.
struct Digits
{
    QString whole;
    QString frac;
};

Digits decimalDigits(double magnitude, int significantDigits)
{
    const QString sci = QString::number(magnitude, 'e', significantDigits - 1);
    const qsizetype e = sci.indexOf(QLatin1Char('e'));
    QString digits = sci.left(e);
    digits.remove(QLatin1Char('.'));
    const int exponent = sci.mid(e + 1).toInt();
    if (exponent < 0)
        return {QStringLiteral("0"), QString(-exponent - 1, QLatin1Char('0')) + digits};
    while (digits.size() < exponent + 1)
        digits += QLatin1Char('0');
    return {digits.left(exponent + 1), digits.mid(exponent + 1)};
}

// Rounds to maxFrac decimals, halves away from zero.
void roundTo(Digits &d, int maxFrac)
{
    if (d.frac.size() <= maxFrac)
        return;
    const bool up = d.frac[maxFrac] >= u'5';
    d.frac.truncate(maxFrac);
    if (!up)
        return;
    QString all = d.whole + d.frac;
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
    d.whole = all.left(all.size() - d.frac.size());
    d.frac = all.right(d.frac.size());
}

// Drops the zeros the pattern does not ask for and adds those it does.
void padTo(Digits &d, const NumberPattern &p)
{
    while (d.frac.size() > p.minFrac && d.frac.endsWith(QLatin1Char('0')))
        d.frac.chop(1);
    // A value whose significant digits all lie in the whole part still shows its decimals.
    while (d.frac.size() < p.minFrac)
        d.frac += QLatin1Char('0');
    while (d.whole.size() > 1 && d.whole.startsWith(QLatin1Char('0')))
        d.whole.remove(0, 1);
    if (d.whole == QLatin1String("0") && p.minWhole == 0)
        d.whole.clear();
    while (d.whole.size() < p.minWhole)
        d.whole.prepend(QLatin1Char('0'));
}

bool allZero(const Digits &d)
{
    bool isZero = true;
    for (const QChar c : d.whole + d.frac)
        isZero = isZero && c == u'0';
    return isZero;
}
} // namespace

QString FormatNumber(double value, const QString &pattern, int significantDigits)
{
    const QLocale locale;
    if (!std::isfinite(value))
        return QString::number(value);
    significantDigits = qBound(1, significantDigits, 17);

    const std::optional<NumberPattern> p = readPattern(pattern);
    if (!p) {
        const QString general = QString::number(value, 'g', significantDigits);
        return pattern.isEmpty() ? QString(general).replace(QLatin1Char('.'), locale.decimalPoint())
                                 : pattern;
    }
    Digits d = decimalDigits(std::fabs(value), significantDigits);
    roundTo(d, p->maxFrac);
    padTo(d, *p);
    const bool isZero = allZero(d);

    QString out = d.whole;
    if (p->grouping) {
        for (qsizetype i = out.size() - 3; i > 0; i -= 3)
            out.insert(i, locale.groupSeparator());
    }
    if (p->hasPoint)
        out += locale.decimalPoint() + d.frac;
    const QString sign = value < 0 && !isZero ? QStringLiteral("-") : QString();
    return sign + p->prefix + out + p->suffix;
}
