// The settings export file of one site: the unit settings the settings window shows (limits,
// delays, scalars, static address, labels) and the site's nine alarm sequences with their labels,
// so that one unit's settings can be copied to another unit or kept for later.
//
// The file is 83 lines ending with CR LF, in the program's ANSI code page, in a fixed order: 37
// value lines ("seta0<%%>10", ..., "sets<%%>on", "sets1<%%>192", ...), "LBLS", 26 label lines
// ("lbll0<%%>Tank Farm", ...), "ALARMS", the nine sequences and the nine alarm labels, one a line.
// The letters after "set" and "lbl" are those of the unit commands that submit the same values.
// A reader takes the file by position: a value line counts only when it carries its own key.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace UnitSettingsFile {

inline const QString Separator = QStringLiteral("<%%>");
inline const QString LabelsSection = QStringLiteral("LBLS");
inline const QString AlarmsSection = QStringLiteral("ALARMS");
// The key of the static-address flag ("on" or "off"); its octets are "sets1" to "sets4".
inline const QString StaticKey = QStringLiteral("sets");
inline constexpr int LineCount = 83;

// The dialogs' filter, and the file the export proposes: in the program folder, the site key and
// " Exported Settings.txt", made safe as a file name.
inline const QString Filter = QStringLiteral("Tollaven 2 Settings File (*.txt)|*.txt|All files (*.*)|*.*");
QString ProposedFile(const QString &siteKey);

// The keys of the value lines, in file order: the settings (lines 1-37) and the labels (39-64).
const QStringList &SettingKeys();
const QStringList &LabelKeys();
// The settings window's control that shows a key's value: "txtLowerSet(0)", ..., "chkStatIP",
// "txtStatIP(0)", ..., "txtLblP(2)".
QString ControlName(const QString &key);
// The static-address flag read from its value: "on" in any letter case.
bool StaticOn(const QString &value);

struct Contents
{
    QHash<QString, QString> values; // by key; StaticKey holds "on" or "off"
    std::array<QString, 9> sequences;
    std::array<QString, 9> labels;
};
// The file's bytes. A value is written as it is; a line break in it would shift every later line,
// so line breaks are left out.
QByteArray Write(const Contents &contents);

// What a file gives. Only lines that carry their key, and only alarm lines that pass the checks (a
// sequence a unit takes, a label of at most 14 characters without "&", "=", "#" or "?"), are taken;
// every other line is named in refused ("Line 67: ..."). A file that ends early gives what it holds.
struct Imported
{
    QHash<QString, QString> values;
    std::array<std::optional<QString>, 9> sequences;
    std::array<std::optional<QString>, 9> labels;
    QStringList refused;
};
Imported Read(const QByteArray &bytes);

// A real export is 83 lines, about 1.2 KB. A file larger than MaxFileSize or with a line longer
// than MaxLineLength (its line end not counted) is no settings file: it is refused before any of it
// is decoded, so that a crafted file can hold up nothing.
inline constexpr qsizetype MaxFileSize = 64 * 1024;
inline constexpr qsizetype MaxLineLength = 1024;
// Why these bytes are refused by those limits; empty when they are within them.
QString LimitRefusal(const QByteArray &bytes);

// Writing and reading the file; false (with the reason) when it cannot be written, or cannot be read
// or is beyond the limits above (the reason then names the file).
bool Save(const QString &path, const Contents &contents, QString *error);
std::optional<Imported> Import(const QString &path, QString *error);

} // namespace UnitSettingsFile
