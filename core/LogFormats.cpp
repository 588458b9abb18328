#include "LogFormats.h"

#include "modHelpers.h"
#include "modMain.h"
#include "modSites.h"

namespace {
const QString TextLine = QStringLiteral(
    "%sitename %timestamp %mtrname1: %mtrval1 %mtrname2: %mtrval2 %mtrname3: %mtrval3 %mtrname4: %mtrval4 "
    "%custname1: %custval1 %custname2: %custval2 %extname1: %extval1 %extname2: %extval2 %relaystates");
const QString CsvLine = QStringLiteral(
    "%sitename,%timestamp,%mtrname1,%mtrval1,%mtrname2,%mtrval2,%mtrname3,%mtrval3,%mtrname4,%mtrval4,"
    "%custname1,%custval1,%custname2,%custval2,%extname1,%extval1,%extname2,%extval2,%relaystates");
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

void trap(int number, const QString &description, const QString &procedure, int line)
{
    TrapError(number, description, procedure, QStringLiteral("Module"), QStringLiteral("modSoftwareLog"), line);
}

std::function<void(qint16)> &formatChangedHandler()
{
    static std::function<void(qint16)> h;
    return h;
}

} // namespace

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

void SetDefaultLogFormat(qint16 idx, int type)
{
    LocationRecord *rec = LocationAt(idx);
    if (!rec) {
        trap(9, QStringLiteral("Subscript out of range"), QStringLiteral("SetDefaultLogFormat"), __LINE__);
    } else if (type == 0 || type == 1) {
        if (IsLogFileHtml(idx))
            rec->Logging.LogFile = ReplaceExtension(rec->Logging.LogFile, QStringLiteral(".rtf"));
        rec->Logging.LogFormat[0] = DefaultLogHeader(type);
        rec->Logging.LogFormat[1] = DefaultLogLine(type);
    } else if (type == 2) {
        if (!IsLogFileHtml(idx))
            rec->Logging.LogFile = ReplaceExtension(rec->Logging.LogFile, QStringLiteral(".html"));
        rec->Logging.LogFormat[0] = HtmlHeader;
        rec->Logging.LogFormat[1] = HtmlLine;
    }
    if (formatChangedHandler())
        formatChangedHandler()(idx);
}

bool IsLogFileHtml(qint16 idx)
{
    const LocationRecord *rec = LocationAt(idx);
    if (!rec)
        return false;
    const QString ext = GetFileNamePart(rec->Logging.LogFile, 2).toLower();
    return ext == QLatin1String("html") || ext == QLatin1String("htm");
}

bool IsLogFormatHtml(qint16 idx)
{
    const LocationRecord *rec = LocationAt(idx);
    return rec && rec->Logging.LogFormat[0].left(6).toLower() == QLatin1String("<html>");
}

QString DefaultLogFileName(const QString &siteKey)
{
    // The key is made one file name as a whole: a host holding "/" or "\" cannot lead the log out
    // of the data folder.
    QString name = siteKey;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return GetNextAvailFile(DataFolder + QLatin1Char('/') + MakeSafeFileName(name) +
                            QStringLiteral(" Software Log.html"));
}

void SetLogFormatChangedHandler(std::function<void(qint16)> handler)
{
    formatChangedHandler() = std::move(handler);
}

