// The software-log settings of a site as the settings window's Logging page edits them, without the
// window: the delivery schedules (DeliveryMode) with their details (DeliveryDetails: the hour, and
// the weekday or the day of the month) and the summary shown beside each schedule, the page's
// values read from and stored into the site's LogSettings, the log file proposed by Browse, and
// the test file written from the templates.
#pragma once
#include "LocationRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

class SiteState;

namespace LoggingSettings {

// --- Delivery schedules -------------------------------------------------------------------------

// The schedules of printing and e-mailing a log, in index order: "Disabled", "Every hour", ...
// "Every month", "On reaching size limit".
const QStringList &DeliveryModeTexts();
// Modes 4-6 ("Every day", "Every week", "Every month") deliver at a chosen hour; 5 and 6 also on a
// chosen day.
bool HasDetails(int mode);
bool HasDay(int mode);

// The hours a delivery can begin: "00:00" to "23:00".
QStringList HourTexts();
// The days of a schedule: for "Every week" the weekday names of the system's language, Sunday
// first; otherwise "1" to "28".
QStringList DayTexts(int mode);
// The weekday name of a day counted from 0 = Sunday, in the system's language.
QString WeekdayName(int day);
// The entry a list presets for a stored byte: the byte itself when the list has it, else the first.
int PresetIndex(int stored, int count);
// The summary beside a schedule: "at HH:00" for mode 4, with " every " and the weekday for mode 5,
// with " every ", the day and " day" for mode 6; empty for the other modes. A weekday beyond the
// week shows as the day list presets it (Sunday).
QString DeliverySummary(int mode, const std::array<quint8, 2> &details);

// --- The page's values --------------------------------------------------------------------------

// The Logging page as its controls hold it; a schedule is the index of its list (-1: none chosen).
struct PageValues
{
    QString logFile;
    QString logInt;
    QString logDays;
    QString sizeLimit;
    int autoPrint = -1;
    int autoEmail = -1;
    QString emailAddr;
    QString emailSubj;
    std::array<QString, 2> formats;
    std::array<QString, 2> alarmSymbols;
    bool appendMarkers = false;
    bool operator==(const PageValues &) const = default;
};

// What the page shows of a site's settings: the numbers as decimal text; a stored schedule beyond
// the list chooses none.
PageValues ValuesOf(const LogSettings &settings);

// Stores the page into a site's settings. Each whole-number box is first held to 0-32767 as a box
// is when the operator leaves it (a text that is not a number takes the absolute value of its
// leading number), so a negative interval, archive age or size limit is never stored; an empty
// box stores 0. A schedule without a choice keeps the stored mode; the details are not touched
// (the details panel writes them). Returns the interval to hand to the site's log cycle.
qint16 Store(LogSettings &settings, const PageValues &values);

// --- Files --------------------------------------------------------------------------------------

// The filter list of the log file's save dialog, and the filter preselected for a log file: 1 for
// ".txt", 2 for ".html" or ".htm", 3 for ".rtf", else 0 (the first).
extern const QString LogFileFilter;
int BrowseFilterIndex(const QString &logFile);
// The name the save dialog starts with: the log file's folder and its file name made safe.
QString BrowseStartName(const QString &logFile);

// The message of "Open Log" when the file in the box does not exist.
QString MissingLogMessage(const QString &boxText);

// The test file of the templates: "test.htm" in the data folder for a site whose log file is an
// HTML file, else "test.txt".
QString TestFilePath(const SiteState *site);
// The test file and what it holds: the templates 0 to upTo, each expanded for the site and ended
// by CR LF.
struct TestFile
{
    QString path;
    QByteArray bytes;
};
TestFile TestFileOf(const SiteState *site, const std::array<QString, 2> &templates, int upTo);
// Writes the test file whole; a link in its place is replaced by the file, and what it led to is
// left untouched. False when it cannot be written (nothing is written then). Safe from any thread.
bool WriteTestFile(const TestFile &file);
// The template expanded for the site as the test file holds it.
QString TestExpansion(const SiteState *site, const QString &templateText);
// The title of the message that shows the expansion when the test file cannot be written.
inline const QString TestFileLockedTitle = QStringLiteral("Unable to save to test file.  File is locked.");

} // namespace LoggingSettings
