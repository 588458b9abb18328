// The names of the ordinary files of a folder, read straight from the folder's entries: a folder
// of many thousand files is listed in one pass, and only the names that hold a given text (in any
// letter case) become strings. Hidden files, folders and special files are left out, as a file
// listing leaves them out; a link counts as what it points to.
#pragma once
#include <QString>
#include <QStringList>

namespace FolderNames {

// The names in the folder holding `part` (ASCII, any letter case). ok tells whether the folder
// could be read.
QStringList containing(const QString &folder, const QByteArray &part, bool *ok = nullptr);

} // namespace FolderNames
