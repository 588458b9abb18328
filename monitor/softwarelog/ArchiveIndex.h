// The archives of the software logs, remembered per folder, and the deletion of old ones. The
// folder is read at most once a minute (ArchiveWalkPeriodMs), shared by every log that lives there,
// and the archives this program makes or deletes change the list at once; so the clean-up after
// a log entry costs the same whatever the folder holds. The last-write time of an archive is read
// once, when the clean-up of its log first looks at it, and again just before it is deleted.
// The clean-up runs on a queue of its own per folder, beside the folder's log work, which tells it
// of the archives it makes; the lists are guarded for any thread.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace ArchiveIndex {

// The folder a log or archive lies in, as the remembered lists, the logs' work queues and their
// bound on waiting entries all name it.
QString folderOf(const QString &path);

inline constexpr qint64 ArchiveWalkPeriodMs = 60 * 1000;

// Deletes the archives of the log file (same folder; its name without extension, " Archived
// Software Log ", the time as "MMDDYYYY HHNN", an optional " (n)" counter, any extension) whose
// last write lies more than `days` days before now (local time as written). days of 0 or below
// deletes nothing. An archive whose time cannot be read is kept. Error-log lines go to notes.
void deleteOld(const QString &logFile, int days, const QDateTime &now, QStringList *notes);

// An archive this program has just made: its log's clean-up knows it without reading the folder.
void added(const QString &archivePath);

// How the last-write time of an archive is read (local time; invalid: cannot be read). An empty
// function reads the file's own time. Setting it forgets the remembered lists and times.
void setTimeReader(std::function<QDateTime(const QString &path)> reader);

} // namespace ArchiveIndex
