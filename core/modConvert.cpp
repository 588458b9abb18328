/*
 * Turns text into numbers and numbers and times into text by fixed rules. ReadNumber reads the
 * longest leading number and ignores whatever follows. ReadSingle and ToSingle narrow to float and
 * give no value when the result would not be finite. RoundHalfEven rounds halves to the even
 * neighbour, NumberText writes a double back, and FormatTime fills a pattern with the locale's
 * date and time separators. IsNumberText and ValidIntText check numeric text and clamp it to 0 to
 * 32767.
 */
#include "modConvert.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <string>

double ReadNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only blanks and tabs are skipped before the number.
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    std::string s;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        s += char(text[i++].unicode());
    bool digits = false;
    // Only ASCII digits are taken, since isDigit alone also accepts digits of other scripts that
    // strtod cannot read.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        s += char(text[i++].unicode());
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        s += '.';
        ++i;
        while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
            s += char(text[i++].unicode());
            digits = true;
        }
    }
    // Text with no digit in either the whole or the fraction part reads as 0, for example "abc",
    // "-", "." and "".
    if (!digits)
        return 0;
    // An exponent counts only when it has at least one digit, so "12e" and "12e+" read 12 and
    // "1.5e3x" reads 1500.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string e = "e";
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            e += char(text[j++].unicode());
        bool expDigits = false;
        while (j < n && text[j].unicode() >= '0' && text[j].unicode() <= '9') {
            e += char(text[j++].unicode());
            expDigits = true;
        }
        if (expDigits)
            s += e;
    }
    // strtod sees only the ASCII text gathered above. An exponent too large for a double, such as
    // "1e999", gives HUGE_VAL, which is infinity.
    return std::strtod(s.c_str(), nullptr);
}

namespace {
// The largest magnitude that still rounds to a finite single: halfway between the largest single
// (2^128 - 2^104) and 2^128, which itself rounds to infinity.
constexpr double SingleRoundingLimit = 0x1.ffffffp+127;

// Blanks and a sign, then "nan" or "inf".
bool writesNonFinite(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const QStringView word = text.mid(i, 3);
    return word.compare(u"nan", Qt::CaseInsensitive) == 0 || word.compare(u"inf", Qt::CaseInsensitive) == 0;
}
} // namespace

std::optional<float> ToSingle(double value)
{
    // The negated test also rejects NaN, whose comparisons are all false, as well as both
    // infinities.
    if (!(std::fabs(value) < SingleRoundingLimit))
        return std::nullopt;
    return static_cast<float>(value);
}

std::optional<float> ReadSingle(QStringView text)
{
    // ReadNumber alone would read "nan" or "inf" as 0, so those words are refused first.
    if (writesNonFinite(text))
        return std::nullopt;
    return ToSingle(ReadNumber(text));
}

double RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    // For example, 2.5 has floor 2 and diff 0.5, and 2 is even, so it gives 2. 3.5 gives 4. -2.5
    // has floor -3, which is odd, so it gives -2.
    const double fl = std::floor(value);
    const double diff = value - fl;
    if (diff > 0.5)
        return fl + 1;
    if (diff < 0.5)
        return fl;
    return std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
}

QString NumberText(double value)
{
    // Whole values below 1e15 print without a decimal point (3.0 gives "3"); any other value
    // prints with 15 significant digits (0.1 gives "0.1").
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

namespace {
// The separator a locale's short date or time format puts between its fields: the first character
// that is not a field letter, a blank or quoted text; the fallback when the format has none.
QChar separatorOf(const QString &format, QChar fallback)
{
    // For example, "dd.MM.yyyy" gives '.' and "HH:mm" gives ':'; letters inside quotes are skipped
    // over.
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c.isLetter() || c.isSpace())
            continue;
        return c;
    }
    return fallback;
}
} // namespace

QChar DateSeparator()
{
    return separatorOf(QLocale().dateFormat(QLocale::ShortFormat), u'/');
}

QChar TimeSeparator()
{
    return separatorOf(QLocale().timeFormat(QLocale::ShortFormat), u':');
}

QString FormatTime(const QDateTime &time, const QString &pattern)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Locale separators are looked up only when the pattern uses them. "HH:NN:SS" at 9:05:07 gives
    // "09:05:07", with ':' replaced by the locale's time separator.
    const QChar dateSeparator = pattern.contains(u'/') ? DateSeparator() : u'/';
    const QChar timeSeparator = pattern.contains(u':') ? TimeSeparator() : u':';
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    out.reserve(pattern.size() + 4);
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        // YYYY is tried before YY so a four-letter year is not read as two two-digit years. NN
        // stands for minutes because MM is the month.
        if (rest.startsWith(u"YYYY")) {
            out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            i += 4;
        } else if (rest.startsWith(u"YY")) {
            out += two(d.year() % 100);
            i += 2;
        } else if (rest.startsWith(u"MM")) {
            out += two(d.month());
            i += 2;
        } else if (rest.startsWith(u"DD")) {
            out += two(d.day());
            i += 2;
        } else if (rest.startsWith(u"HH")) {
            out += two(t.hour());
            i += 2;
        } else if (rest.startsWith(u"NN")) {
            out += two(t.minute());
            i += 2;
        } else if (rest.startsWith(u"SS")) {
            out += two(t.second());
            i += 2;
        } else if (rest.front() == u'/') {
            out += dateSeparator;
            ++i;
        } else if (rest.front() == u':') {
            out += timeSeparator;
            ++i;
        } else {
            // Any other character, including a lone letter, is copied as it is.
            out += pattern[i++];
        }
    }
    return out;
}

bool IsNumberText(const QString &text)
{
    // Accepts, for example, "12", " -3.5 ", ".5", "5." and "1e3"; rejects "1e", "abc" and empty
    // text.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return number.match(text).hasMatch();
}

QString ValidIntText(const QString &text, bool *numeric)
{
    // Empty text counts as numeric and is returned unchanged.
    const bool isNumber = text.isEmpty() || IsNumberText(text);
    if (numeric)
        *numeric = isNumber;
    if (text.isEmpty())
        return text;
    // Non-numeric text is replaced by its leading number without sign, so "-12abc" gives "12".
    // Numeric text is kept as typed and then clamped: "40000" gives "32767" and "-5" gives "0".
    const QString kept = isNumber ? text : NumberText(std::abs(ReadNumber(text)));
    const double v = ReadNumber(kept);
    if (v > 32767)
        return QStringLiteral("32767");
    if (v < 0)
        return QStringLiteral("0");
    return kept;
}
