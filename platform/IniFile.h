// INI files with the semantics of the private-profile functions: section and key names compared
// without case, values trimmed and stripped of surrounding quotes, the default returned for a
// missing key, file and section created on write, CR LF line ends, Windows-1252 text.
#pragma once
#include <QString>

namespace IniFile {
QString readString(const QString &section, const QString &key, const QString &defaultValue,
                   const QString &file);
// Writes key=value into the section, replacing an existing value of the key; false when the file
// cannot be written.
bool writeString(const QString &section, const QString &key, const QString &value, const QString &file);
} // namespace IniFile
