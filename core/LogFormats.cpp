/*
 * Holds the default text, CSV and HTML log templates, writes them into a site's location record
 * together with a matching log file extension, and answers whether a site's file or header
 * template is HTML. Every site access goes through recordOf, so a site the table no longer holds
 * reads as null. A change of format is announced through one stored handler, which
 * SetLogFormatChangedHandler replaces.
 */
#include "LogFormats.h"

#include "ProgramOptions.h"
#include "SiteState.h"
#include "modHelpers.h"
#include "modMain.h"

namespace {
const QString TextLine = QStringLiteral(
    "%sitename %timestamp %mtrname1: %mtrval1 %mtrname2: %mtrval2 %mtrname3: %mtrval3 %mtrname4: %mtrval4 "
    "%custname1: %custval1 %custname2: %custval2 %extname1: %extval1 %extname2: %extval2 %relaystates");
const QString CsvLine = QStringLiteral(
    "%sitename,%timestamp,%mtrname1,%mtrval1,%mtrname2,%mtrval2,%mtrname3,%mtrval3,%mtrname4,%mtrval4,"
    "%custname1,%custval1,%custname2,%custval2,%extname1,%extval1,%extname2,%extval2,%relaystates");
// Only HTML has a header; its column names follow the same order as the cells of HtmlLine.
const QString HtmlHeader = QStringLiteral(
    "<html><head><meta http-equiv=\"refresh\" content=\"60\" /><style type=\"text/css\">body{font-family: "
    "arial;}td {white-space: nowrap;}</style></head><body><span style=\"font-size: large;\">%sitename</span>"
    "<br /><table border=1><tr><td><b>Date/Time</b></td><td><b>%mtrname1</b></td><td><b>%mtrname2</b></td>"
    "<td><b>%mtrname3</b></td><td><b>%mtrname4</b></td><td><b>%extname1</b></td><td><b>%extname2</b></td>"
    "<td><b>%custname1</b></td><td><b>%custname2</b></td><td><b>Relays</b></td></tr>");
const QString HtmlLine = QStringLiteral(
    "<tr><td>%timestamp</td><td><b>%mtrval1</b></td><td><b>%mtrval2</b></td><td><b>%mtrval3</b></td>"
    "<td><b>%mtrval4</b></td><td align=\"center\"><b>%extval1</b></td><td align=\"center\"><b>%extval2</b>"
    "</td><td align=\"center\"><b>%custval1</b></td><td align=\"center\"><b>%custval2</b></td><td><b>"
    "%relaystates</b></td></tr>");

// Fixes the module kind and name, so callers pass only the number, text, procedure and line.
void trap(int number, const QString &description, const QString &procedure, int line)
{
    TrapError(number, description, procedure, QStringLiteral("Module"), QStringLiteral("modSoftwareLog"), line);
}

// A function-local static that stays empty until SetLogFormatChangedHandler fills it, so callers
// test it before calling.
std::function<void(SiteState *)> &formatChangedHandler()
{
    static std::function<void(SiteState *)> h;
    return h;
}

// The record of a site that the table holds, else null.
template <typename Site> auto recordOf(Site *site) -> decltype(site->Record())
{
    return SiteInTable(site) ? site->Record() : nullptr;
}

} // namespace

// For example "logs/a.html" with ".rtf" becomes "logs/a.rtf"; dotExt carries its own dot.
QString ReplaceExtension(const QString &path, const QString &dotExt)
{
    return GetFolderPart(path) + GetFileNamePart(path, 1) + dotExt;
}

QString DefaultLogHeader(int type)
{
    return type == 2 ? HtmlHeader : QString();
}

QString DefaultLogLine(int type)
{
    switch (type) {
    case 0:
        return TextLine;
    case 1:
        return CsvLine;
    case 2:
        return HtmlLine;
    default:
        return {};
    }
}

void SetDefaultLogFormat(SiteState *site, int type)
{
    LocationRecord *rec = recordOf(site);
    if (!rec) {
        trap(9, QStringLiteral("Subscript out of range"), QStringLiteral("SetDefaultLogFormat"), __LINE__);
    } else if (type == 0 || type == 1) {
        if (IsLogFileHtml(site))
            rec->Logging.LogFile = ReplaceExtension(rec->Logging.LogFile, QStringLiteral(".rtf"));
        rec->Logging.LogFormat[0] = DefaultLogHeader(type);
        rec->Logging.LogFormat[1] = DefaultLogLine(type);
    } else if (type == 2) {
        // "x.rtf" becomes "x.html", while "x.HTM" keeps its extension.
        if (!IsLogFileHtml(site))
            rec->Logging.LogFile = ReplaceExtension(rec->Logging.LogFile, QStringLiteral(".html"));
        rec->Logging.LogFormat[0] = HtmlHeader;
        rec->Logging.LogFormat[1] = HtmlLine;
    }
    // Runs after every branch, including the trapped error and an unknown type.
    if (formatChangedHandler())
        formatChangedHandler()(site);
}

bool IsLogFileHtml(const SiteState *site)
{
    const LocationRecord *rec = recordOf(site);
    if (!rec)
        return false;
    // Part 2 is compared without its dot and lowercased, so "Log.HTM" counts.
    const QString ext = GetFileNamePart(rec->Logging.LogFile, 2).toLower();
    return ext == QLatin1String("html") || ext == QLatin1String("htm");
}

bool IsLogFormatHtml(const SiteState *site)
{
    const LocationRecord *rec = recordOf(site);
    // A header shorter than six characters, or with anything before "<html>", gives false.
    return rec && rec->Logging.LogFormat[0].left(6).toLower() == QLatin1String("<html>");
}

QString DefaultLogFilePath(const QString &siteKey)
{
    // The key is made one file name as a whole: a host holding "/" or "\" cannot lead the log out
    // of the data folder.
    QString name = siteKey;
    // For example "host/a\b" becomes "host_a_b" before MakeSafeFileName sees it.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return Options().DataFolder() + QLatin1Char('/') + MakeSafeFileName(name) +
           QStringLiteral(" Software Log.html");
}

QString DefaultLogFileName(const QString &siteKey)
{
    return GetNextAvailFile(DefaultLogFilePath(siteKey));
}

void SetLogFormatChangedHandler(std::function<void(SiteState *)> handler)
{
    // An empty function removes the handler, and SetDefaultLogFormat then calls nothing.
    formatChangedHandler() = std::move(handler);
}

