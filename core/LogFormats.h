// The formats of a site's software log as its settings hold them: the default templates of the
// three formats, the switch between them, the two HTML tests and the default log file name. Sites
// get their defaults here when they are created; the software log itself (monitor/) writes the
// entries.
#pragma once
#include <QString>
#include <QtGlobal>

#include <functional>

class SiteState;

// Default templates of the formats 0 (text), 1 (comma-separated) and 2 (HTML); empty for any
// other type.
QString DefaultLogHeader(int type);
QString DefaultLogLine(int type);
// The line that closes an HTML log.
inline constexpr const char *HtmlLogClosing = "</table></body></html>";

// Gives a site the text (0), CSV (1) or HTML (2) templates and adjusts the extension of its log
// file path (".rtf" for text and CSV when it was an HTML one, ".html" for HTML when it was not);
// no file on disk changes. Any other type changes nothing. In every case the settings window is
// told, so that it shows the site's templates and path when it shows that site. A site that the
// table no longer holds is an error (logged).
void SetDefaultLogFormat(SiteState *site, int type);
// The extension of the site's log file is "html" or "htm" in any letter case (false for a site
// that the table no longer holds).
bool IsLogFileHtml(const SiteState *site);
// The site's header template begins with "<html>" in any letter case (false likewise).
bool IsLogFormatHtml(const SiteState *site);

// The default log file of a site: the data folder and the key made safe as a file name, with
// " Software Log.html" (a name only: no file is looked at). A blank log file stands for this file.
QString DefaultLogFilePath(const QString &siteKey);
// The same made unique: the first name of its series that no file has (looks at the disk).
QString DefaultLogFileName(const QString &siteKey);
// The settings window installs a handler while it is loaded; SetDefaultLogFormat calls it with the
// site, and the window refreshes its log boxes when it shows that site.
void SetLogFormatChangedHandler(std::function<void(SiteState *site)> handler);
// The path with its extension replaced by dotExt (the folder and the name stay).
QString ReplaceExtension(const QString &path, const QString &dotExt);
