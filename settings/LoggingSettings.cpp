/*
 * Converts a site's LogSettings to and from the texts and list indexes the Logging page shows, and
 * builds the hour, day and schedule texts its lists and summaries use. It also prepares the Browse
 * dialog and the template test file. ValuesOf and Store are the two directions: Store clamps the
 * number boxes through storeBox and leaves a schedule untouched unless a valid index is chosen.
 * TestFileOf expands the templates for the site before WriteTestFile saves the bytes.
 */
#include "LoggingSettings.h"

#include "Ansi.h"
#include "FileSave.h"
#include "LogFormats.h"
#include "ProgramOptions.h"
#include "modConvert.h"
#include "modDynVars.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QFile>
#include <QLocale>

namespace LoggingSettings {

namespace {
// The error site handed over with each box's source line, so a failed store names the line of its
// field in Store.
const TrapSite SaveSite{QStringLiteral("SaveLoggingSettings"), QStringLiteral("Form"),
                        QStringLiteral("frmSettings")};

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// A whole-number box as it is stored: held to 0-32767 first, an empty box reading as 0.
void storeBox(qint16 &field, const QString &text, int line)
{
    StoreWhole(field, ReadNumber(ValidIntText(text)), SaveSite, line);
}

void storeMode(quint8 &field, int index)
{
    // An index of -1, or one beyond the list, keeps the stored mode.
    if (index >= 0 && index < DeliveryModeTexts().size())
        field = quint8(index);
}
} // namespace

// Description|pattern pairs whose 1-based order matches BrowseFilterIndex: 1 TXT, 2 HTML, 3 RTF.
const QString LogFileFilter = QStringLiteral(
    "Vorrin Log Files (TXT)|*.txt|Vorrin Log Files (HTML)|*.html;*.htm|Vorrin Log Files (RTF)|*.rtf|"
    "All Files (*.*)|*.*");

const QStringList &DeliveryModeTexts()
{
    static const QStringList texts{QStringLiteral("Disabled"),      QStringLiteral("Every hour"),
                                   QStringLiteral("Every 3 hours"), QStringLiteral("Every 12 hours"),
                                   QStringLiteral("Every day"),     QStringLiteral("Every week"),
                                   QStringLiteral("Every month"),   QStringLiteral("On reaching size limit")};
    return texts;
}

bool HasDetails(int mode)
{
    return mode >= 4 && mode <= 6;
}

bool HasDay(int mode)
{
    return mode == 5 || mode == 6;
}

QStringList HourTexts()
{
    QStringList out;
    for (int h = 0; h < 24; ++h)
        out << twoDigits(h) + QStringLiteral(":00");
    return out;
}

// Maps 0 to 7, so 0 and 7 both give Sunday; 1 to 6 pass through as Monday to Saturday.
QString WeekdayName(int day)
{
    // The system counts 1 = Monday ... 7 = Sunday.
    return QLocale::system().dayName(day == 0 ? 7 : day, QLocale::LongFormat);
}

QStringList DayTexts(int mode)
{
    QStringList out;
    if (mode == 5) {
        // Days 0-6 through WeekdayName give Sunday, Monday ... Saturday, so a list index equals
        // the stored weekday.
        for (int d = 0; d < 7; ++d)
            out << WeekdayName(d);
    } else {
        // Index 0 is day 1, matching the +1 that DeliverySummary adds.
        for (int d = 1; d <= 28; ++d)
            out << QString::number(d);
    }
    return out;
}

int PresetIndex(int stored, int count)
{
    return stored >= 0 && stored < count ? stored : 0;
}

QString DeliverySummary(int mode, const std::array<quint8, 2> &details)
{
    if (!HasDetails(mode))
        return QString();
    QString text = QStringLiteral("at ") + twoDigits(details[0]) + QStringLiteral(":00");
    // Weekday example: details[1] = 9 lies outside 0-6, PresetIndex gives 0 and the summary reads
    // Sunday. Month example: details[1] = 0 shows as "every 1 day".
    if (mode == 5)
        text += QStringLiteral(" every ") + WeekdayName(PresetIndex(details[1], 7));
    else if (mode == 6)
        text += QStringLiteral(" every ") + QString::number(details[1] + 1) + QStringLiteral(" day");
    return text;
}

PageValues ValuesOf(const LogSettings &s)
{
    PageValues v;
    v.logFile = s.LogFile;
    v.logInt = QString::number(s.LogInt);
    v.logDays = QString::number(s.LogDelInt);
    v.sizeLimit = QString::number(s.LogSizeLimit);
    // The stored byte is never negative, so only a mode that is too large becomes -1.
    v.autoPrint = s.LogAutoPrint < DeliveryModeTexts().size() ? s.LogAutoPrint : -1;
    v.autoEmail = s.LogAutoEmail < DeliveryModeTexts().size() ? s.LogAutoEmail : -1;
    v.emailAddr = s.LogEmailAddr;
    v.emailSubj = s.LogEmailSubj;
    v.formats = s.LogFormat;
    v.alarmSymbols = s.LogAlarmSym;
    v.appendMarkers = s.LogAppendMarkers;
    return v;
}

qint16 Store(LogSettings &s, const PageValues &v)
{
    s.LogFile = v.logFile;
    // Each box passes its own __LINE__, so an error points at the field that failed.
    storeBox(s.LogInt, v.logInt, __LINE__);
    storeBox(s.LogDelInt, v.logDays, __LINE__);
    storeBox(s.LogSizeLimit, v.sizeLimit, __LINE__);
    storeMode(s.LogAutoPrint, v.autoPrint);
    storeMode(s.LogAutoEmail, v.autoEmail);
    s.LogEmailAddr = v.emailAddr;
    s.LogEmailSubj = v.emailSubj;
    s.LogFormat = v.formats;
    s.LogAlarmSym = v.alarmSymbols;
    s.LogAppendMarkers = v.appendMarkers;
    // Returns the clamped value rather than the box text, so the log cycle gets what was stored.
    return s.LogInt;
}

int BrowseFilterIndex(const QString &logFile)
{
    // Compared in lower case, so "LOG.TXT" also preselects filter 1.
    const QString ext = GetFileNamePart(logFile, 2).toLower();
    if (ext == QLatin1String("txt"))
        return 1;
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return 2;
    if (ext == QLatin1String("rtf"))
        return 3;
    return 0;
}

QString BrowseStartName(const QString &logFile)
{
    // Only the file name is made safe; the folder part is kept as given.
    return GetFolderPart(logFile) + MakeSafeFileName(GetFileNamePart(logFile, 0));
}

QString MissingLogMessage(const QString &boxText)
{
    return GetFileNamePart(boxText, 0) +
           QStringLiteral(" does not exist.  At least one log entry must take place since "
                          "archiving/emailing/printing.");
}

QString TestFilePath(const SiteState *site)
{
    return Options().DataFolder() +
           (IsLogFileHtml(site) ? QStringLiteral("/test.htm") : QStringLiteral("/test.txt"));
}

QString TestExpansion(const SiteState *site, const QString &templateText)
{
    return ProcDynDataReplacements(site, templateText, DynVarTarget::LogDocument);
}

TestFile TestFileOf(const SiteState *site, const std::array<QString, 2> &templates, int upTo)
{
    TestFile file{TestFilePath(site), {}};
    // A negative upTo writes nothing, and an upTo above 1 stops at the second template. Each
    // template becomes code-page bytes followed by CR LF.
    for (int k = 0; k <= upTo && k < int(templates.size()); ++k)
        file.bytes += Ansi::fromUnicode(TestExpansion(site, templates[size_t(k)])) + "\r\n";
    return file;
}

bool WriteTestFile(const TestFile &file)
{
    // The file goes to the desktop next; a link left in its place would hand over, and overwrite,
    // whatever it leads to.
    return FileSave::write(file.path, file.bytes, std::nullopt, FileSave::AtLink::Replace).ok();
}

} // namespace LoggingSettings
