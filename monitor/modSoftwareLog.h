// The software log of a site: the writing of one entry (with the header on a new file and the
// repair of a wrong extension), the closing line of an HTML log, the archive that takes the log's
// place and the deletion of old archives (its formats and templates are in LogFormats). The site's
// log cycle decides when these run (SoftwareLogCycle).
#pragma once
#include "LogFormats.h"

#include <QDateTime>
#include <QString>

#include <functional>

class SiteState;

// Every write into a software log goes through this: appends the text and CR LF to the file. A
// failure leaves the file as it was and is told in the event list (under the site's key) and the
// error log once, until an append for that site succeeds again. False when it was not written.
bool AppendToSoftwareLog(const QString &siteKey, const QString &file, const QString &text);
// Appends one entry (the line template expanded) to the site's log: a missing file is created first
// with its header; an HTML log under another extension is moved to the ".html" name (a question box
// decides about an existing file of that name). Old archives are then deleted. The question box
// lets other events run: a site that left its table meanwhile takes no entry. Messages name the
// site by the key it had when the entry began. Several entries (those of one notification pass) go
// into the file in one write. False when the entries could not be written; nothing is deleted then.
bool WriteLogEntry(SiteState *site, int entries = 1);
// Appends the closing line to an HTML log (HTML templates and an HTML extension); false when it
// could not be written.
bool CloseHtmlLog(const SiteState *site);
// The archive name of a log file at a time, without the counter that keeps it unique:
// "<name> Archived Software Log MMDDYYYY HHNN.<ext>" in the log's folder.
QString ArchiveName(const QString &logFile, const QDateTime &time);
// Renames the site's log file to its archive name (the next free one); LogFile keeps its value,
// so the next entry starts a new log.
void DoArchive(const SiteState *site);
// The same for a log file named by the caller: a delivery that ran for a while archives the file
// it delivered, even when the site's LogFile was changed meanwhile.
void ArchiveLogFile(const QString &file);
// Deletes the site's archives last written more than LogDelInt days ago. LogDelInt of 0 or below
// deletes nothing, and an archive whose time cannot be read is kept.
void DoDeleteOld(const SiteState *site);

// Test hook: how the last-write time of an archive is read (invalid: cannot be read).
void SetArchiveTimeReader(std::function<QDateTime(const QString &path)> reader);
