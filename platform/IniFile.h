// INI files with the semantics of the private-profile functions: section and key names compared
// without case, values trimmed and stripped of surrounding quotes, the default returned for a
// missing key, file and section created on write, CR LF line ends, Windows-1252 text.
#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace IniFile {
QString readString(const QString &section, const QString &key, const QString &defaultValue,
                   const QString &file);
// Writes key=value into the section, replacing an existing value of the key; false (with the
// reason in error) when the file cannot be written, or cannot be read to keep its other keys: the
// file is then left as it was. A section, key or value holding a line break cannot be one line of
// the file (its second line would become a key of its own): it is refused the same way.
bool writeString(const QString &section, const QString &key, const QString &value, const QString &file,
                 QString *error = nullptr);

// The same on the contents of a file: the value read from them, and the contents with the value
// written (a missing file is empty contents; nothing when the write is refused).
QString readStringIn(const QByteArray &contents, const QString &section, const QString &key,
                     const QString &defaultValue);
std::optional<QByteArray> withString(const QByteArray &contents, const QString &section, const QString &key,
                                     const QString &value);
} // namespace IniFile
