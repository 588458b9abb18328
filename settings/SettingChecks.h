// The checks of the values an operator types into the settings window, and the texts the window
// shows for stored values. Numbers are read and written with "." as the decimal point whatever the
// user's locale, by the program's number rule (a leading number; a text without one reads as 0).
#pragma once
#include <QString>

#include <array>
#include <optional>

namespace SettingChecks {

// Only an admin (access level 3) changes unit settings.
inline bool IsAdmin(qint16 accessLevel)
{
    return accessLevel > 2;
}

// Texts go into a unit query as typed, so one holding "&", "=", "#" or "?" would change the query.
bool HasRefusedCharacter(const QString &text);
inline const QString RefusedCharactersHint = QStringLiteral("Cannot contain &, =, # or ?");
// The text without double quotes and apostrophes.
QString StripQuotes(const QString &text);

// A limit or delay box: its number lies within 0..bound.
bool ByteValueAccepted(double value, int bound);
// Its Submit is open: the value is accepted, differs from the stored byte, and the user is admin.
bool ByteSubmitEnabled(const QString &text, quint8 stored, int bound, bool admin);

// A scalar box: the whole text is a number (blanks around it allowed) that a single-precision
// number holds (ToSingle), as the unit keeps its scalars.
std::optional<float> ScalarValue(const QString &text);
bool ScalarSubmitEnabled(const QString &text, float stored, bool admin);

// A name box: not empty, no refused character, nothing the unit's one-byte alphabet cannot hold.
bool LabelAccepted(const QString &text);
bool LabelSubmitEnabled(const QString &text, const QString &stored, bool admin);

// An octet box: its number, rounded to a whole number, lies within 0..255 (an empty box is 0).
std::optional<quint8> OctetValue(const QString &text);
// The address Submit is open: every octet is valid, the user is admin, and the octets (as typed,
// joined by ".") or the static flag differ from the stored ones.
bool AddressSubmitEnabled(const std::array<QString, 4> &texts, bool staticTicked,
                          const std::array<quint8, 4> &stored, bool storedStatic, bool admin);

// A password box: 3 to 8 characters (the box takes no more), none refused, all of the unit's
// one-byte alphabet.
inline constexpr int PasswordMaxLength = 8;
bool PasswordAccepted(const QString &text);

// Texts shown for stored values.
QString ByteText(quint8 value);
QString ScalarText(float value); // shortest, at most seven significant digits
// "Firmware v1.10", or "Firmware ver. N/A" when both numbers are 0.
QString FirmwareText(quint8 major, quint8 minor);

} // namespace SettingChecks
