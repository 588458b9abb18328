/*
 * Checks the values an operator types into the settings window and formats stored values for
 * display. Each "SubmitEnabled" check opens Submit only for an admin, only when the value is
 * accepted and only when it differs from the stored one.
 */
#include "SettingChecks.h"

#include "Ansi.h"
#include "modConvert.h"

#include <QRegularExpression>
#include <QStringList>

namespace SettingChecks {

bool HasRefusedCharacter(const QString &text)
{
    // Any one of these four characters refuses the whole text; the empty text has none.
    for (const QChar c : text)
        if (c == u'&' || c == u'=' || c == u'#' || c == u'?')
            return true;
    return false;
}

QString StripQuotes(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('"'));
    s.remove(QLatin1Char('\''));
    return s;
}

bool ByteValueAccepted(double value, int bound)
{
    return value >= 0 && value <= bound;
}

bool ByteSubmitEnabled(const QString &text, quint8 stored, int bound, bool admin)
{
    // A text with no leading number reads as 0, so an empty box against a stored 0 keeps Submit
    // closed.
    const double v = ReadNumber(text);
    return admin && ByteValueAccepted(v, bound) && v != double(stored);
}

std::optional<float> ScalarValue(const QString &text)
{
    // The pattern takes the whole text, so "12abc" is refused although ReadNumber alone would read
    // 12; " -1.5e3 " and ".5" pass.
    static const QRegularExpression numeric(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!numeric.match(text).hasMatch())
        return std::nullopt;
    // The unit holds its scalar in single precision, and reports it back on its values page: a
    // number beyond that (an imported file may hold any) is never sent.
    return ToSingle(ReadNumber(text));
}

bool ScalarSubmitEnabled(const QString &text, float stored, bool admin)
{
    const std::optional<float> v = ScalarValue(text);
    return admin && v && *v != stored;
}

bool LabelAccepted(const QString &text)
{
    return !text.isEmpty() && !HasRefusedCharacter(text) && Ansi::unrepresentable(text).isEmpty();
}

bool LabelSubmitEnabled(const QString &text, const QString &stored, bool admin)
{
    return admin && text != stored && LabelAccepted(text);
}

std::optional<quint8> OctetValue(const QString &text)
{
    const double v = ReadNumber(text);
    // A negative number is refused here; ToWhole decides the rest of the 0..255 range.
    if (v < 0)
        return std::nullopt;
    return ToWhole<quint8>(v);
}

bool AddressSubmitEnabled(const std::array<QString, 4> &texts, bool staticTicked,
                          const std::array<quint8, 4> &stored, bool storedStatic, bool admin)
{
    QStringList typed, kept;
    for (int k = 0; k < 4; ++k) {
        // One invalid octet closes Submit whatever else changed.
        if (!OctetValue(texts[k]))
            return false;
        typed << texts[k];
        kept << QString::number(stored[k]);
    }
    // The comparison is of texts, so a typed "010" differs from the stored 10, which is kept as
    // "10".
    const bool addressChanged = typed.join(QLatin1Char('.')) != kept.join(QLatin1Char('.'));
    return admin && (addressChanged || staticTicked != storedStatic);
}

bool PasswordAccepted(const QString &text)
{
    return text.size() >= 3 && text.size() <= PasswordMaxLength && !HasRefusedCharacter(text) &&
           Ansi::unrepresentable(text).isEmpty();
}

QString ByteText(quint8 value)
{
    return QString::number(value);
}

QString ScalarText(float value)
{
    // 'g' with 7 digits: 0.1f shows as "0.1", not its longer double expansion.
    return QString::number(double(value), 'g', 7);
}

QString FirmwareText(quint8 major, quint8 minor)
{
    if (major == 0 && minor == 0)
        return QStringLiteral("Firmware ver. N/A");
    // The minor number is written whole, not padded: 1 and 10 give "Firmware v1.10".
    return QStringLiteral("Firmware v%1.%2").arg(major).arg(minor);
}

} // namespace SettingChecks
