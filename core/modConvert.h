// The program's rules for numbers and times: reading a number from a text, rounding to a whole
// number, checked narrowing into byte and 16/32-bit fields, and time texts by patterns.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <limits>
#include <optional>

// The leading decimal number of a text, "." as decimal point: leading blanks are skipped, a sign
// and an exponent ("1e3") are accepted; a text that does not begin with a number reads as 0.
double ReadNumber(QStringView text);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double value);

// Rounds and range-checks a value for a whole-number field; empty on overflow.
template <typename T> std::optional<T> ToWhole(double value)
{
    const double r = RoundHalfEven(value);
    if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
          r <= static_cast<double>(std::numeric_limits<T>::max())))
        return std::nullopt;
    return static_cast<T>(r);
}

// A number as a single-precision field holds it: empty when the number is not finite or lies beyond
// the largest single. A number that rounds to the largest single is taken ("3.4028235e38", as a
// unit writes that single in eight digits, lies a little above it).
std::optional<float> ToSingle(double value);
// The number of a text as a single-precision field takes it (the leading number, as ReadNumber
// reads it): empty when ToSingle refuses it, or when the text writes a number that is not finite
// ("nan", "inf", "-Infinity", in any letter case, as the C library and Qt write one), which the
// number rule alone would read as 0.
std::optional<float> ReadSingle(QStringView text);

// Number formatting that never depends on the user's locale.
QString NumberText(double value);

// The text is a number as it stands: optional blanks and sign, digits with at most one point, an
// optional exponent, optional blanks.
bool IsNumberText(const QString &text);

// The text a whole-number box keeps (0 to 32767): an empty text stays; a text that is not a number
// (optional blanks and sign, digits with at most one point, an exponent) becomes the absolute value
// of its leading number; then a value above 32767 becomes "32767" and one below 0 becomes "0".
// numeric (when given) tells whether the text was a number as it stood.
QString ValidIntText(const QString &text, bool *numeric = nullptr);

// Time text by pattern: YYYY, YY, MM, DD, HH (00-23), NN (minutes) and SS are replaced, with
// leading zeros; "/" and ":" become the user's date and time separators (those of the default
// locale); every other character stays as it is.
QString FormatTime(const QDateTime &time, const QString &pattern);
// The user's date and time separators, as the default locale's short formats write them.
QChar DateSeparator();
QChar TimeSeparator();
