// The software log of a site: its three formats and their templates, the two HTML tests, the
// writing of one entry (with the header on a new file and the repair of a wrong extension), the
// closing line of an HTML log, the archive that takes the log's place and the deletion of old
// archives. The site's monitor window decides when these run (SoftwareLogCycle).
#pragma once
#include <QDateTime>
#include <QString>

#include <functional>

// Default templates of the formats 0 (text), 1 (comma-separated) and 2 (HTML); empty for any
// other type.
QString DefaultLogHeader(int type);
QString DefaultLogLine(int type);
// The line that closes an HTML log.
inline constexpr const char *HtmlLogClosing = "</table></body></html>";

// Gives a site the text (0), CSV (1) or HTML (2) templates and adjusts the extension of its log
// file path (".rtf" for text and CSV when it was an HTML one, ".html" for HTML when it was not);
// no file on disk changes. Any other type changes nothing. In every case the settings window is
// told, so that it shows the site's templates and path when it shows that site.
void SetDefaultLogFormat(qint16 idx, int type);
// The extension of the site's log file is "html" or "htm" in any letter case.
bool IsLogFileHtml(qint16 idx);
// The site's header template begins with "<html>" in any letter case.
bool IsLogFormatHtml(qint16 idx);

// The default log file of a site: the data folder and the key made safe as a file name, with
// " Software Log.html", made unique.
QString DefaultLogFileName(const QString &siteKey);
// Appends one entry (the line template expanded) to the log of the site with that key: a missing
// file is created first with its header; an HTML log under another extension is moved to the
// ".html" name (a question box decides about an existing file of that name). Old archives are then
// deleted. The question box lets other events run: the site is looked up by its key again after it.
void WriteLogEntry(const QString &siteKey);
// Appends the closing line to an HTML log (HTML templates and an HTML extension).
void CloseHtmlLog(qint16 idx);
// The archive name of a log file at a time, without the counter that keeps it unique:
// "<name> Archived Software Log MMDDYYYY HHNN.<ext>" in the log's folder.
QString ArchiveName(const QString &logFile, const QDateTime &time);
// Renames the site's log file to its archive name (the next free one); LogFile keeps its value,
// so the next entry starts a new log.
void DoArchive(qint16 idx);
// Deletes the site's archives last written more than LogDelInt days ago. LogDelInt of 0 or below
// deletes nothing, and an archive whose time cannot be read is kept.
void DoDeleteOld(qint16 idx);

// The settings window installs a handler while it is loaded; SetDefaultLogFormat calls it with the
// site index, and the window refreshes its log boxes when it shows that site.
void SetLogFormatChangedHandler(std::function<void(qint16 idx)> handler);
// Test hook: how the last-write time of an archive is read (invalid: cannot be read).
void SetArchiveTimeReader(std::function<QDateTime(const QString &path)> reader);
