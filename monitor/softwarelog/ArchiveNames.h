// How an archive of a software log is named, read back: the log's name without extension,
// " Archived Software Log ", the time as "MMDDYYYY HHNN", an optional " (n)" counter and the log's
// extension. The one grammar by which the listings of old archives and the look for archives still
// owing their delivery tell whose archive a name is, so that a log named like another log's
// archive ("pump Archived Software Log 1.html") never takes that log's archives, nor its own
// archives those of a log named like them.
#pragma once
#include <QString>

namespace ArchiveNames {

inline const QString Marker = QStringLiteral(" Archived Software Log ");

// Whether the text after the marker is an archive's tail: the time, the optional counter, an
// optional "." and extension without dots, and nothing else. ext receives the extension (empty
// for none).
bool isArchiveTail(QStringView tail, QString *ext = nullptr);

// Whether the archive's file name (no folder) is one of the log's (its file name, no folder): the
// log's name without extension, the marker, a tail, and the log's extension.
bool isArchiveOf(const QString &archiveName, const QString &logName);

// The file name (no folder) of the log that an archive's file name belongs to, read at its last
// marker: the part before it and the archive's extension; empty when the name is not an archive's.
QString logNameOf(const QString &archiveName);

} // namespace ArchiveNames
