// Reading the unit's pages into a site record. A page is text lines separated by CR LF, read by
// position: line 0 and, on the counted pages, the last line are never read. On the log-in and
// settings pages every field is read on its own by the number rules, so a line that does not fit
// its field (logged as an overflow) leaves that field as it was while the other fields are still
// stored. The values page is taken whole or not at all: a number on it that no unit can hold
// (logged as an overflow) refuses the page, so that no reading the unit cannot have made is shown.
//
// Every text a page carries is cut to MaxUnitText characters before it enters the record, so
// that the main list, the monitor window, the software logs, the e-mails and the settings window
// all see the same, bounded text.
//
// A page larger than any page of its kind can be is refused before it is split: more characters
// than the request path lets through (a real page is under 2 KB), or more lines than
// PageLineLimit. A refused page stores nothing.
//
// Writing the error log may show a message box, whose event loop may rebuild the site table. So
// the Store functions never write the log themselves while they hold the record: with `errors`
// given they collect the error messages there for the caller to write once it has let go of the
// record; without it they write each message at once.
#pragma once
#include "HttpAnswer.h"
#include "LocationRecord.h"

#include <QString>
#include <QStringList>

namespace PageParser {

inline const QString LoginPage = QStringLiteral("logindata.htm");
inline const QString ValuesPage = QStringLiteral("vardata.htm");
inline const QString LabelsPage = QStringLiteral("lbldata.htm");
inline const QString SettingsPage = QStringLiteral("setdata.htm");
inline const QString AlarmsPage = QStringLiteral("alarmdata.htm");

// True for the five page names (compared exactly).
bool IsPageName(const QString &page);
// The exact number of lines of a counted page; 0 for the login page and any other name.
int PageLineCount(const QString &page);

// The most characters a page may have: the largest answer the request path lets through.
inline constexpr qsizetype MaxPageSize = HttpAnswer::MaxBody;
// The longest text taken from a unit's page. A unit keeps names of at most 16 characters (its unit
// texts 8, its relay names and alarm labels 14, its alarm sequences 11: the settings window's boxes
// take no longer ones), so a longer text is a fault of the unit; four times the longest name leaves
// room for any firmware while a page still cannot put more than a few kilobytes into a record.
inline constexpr qsizetype MaxUnitText = 64;
// The most lines a page may have: twice its count (the firmware tolerance cuts a few lines too
// many, never a page of thousands), and 64 for the login page, of which only lines 1 to 3 are read.
int PageLineLimit(const QString &page);
// The answer split at every CR LF, empty parts kept.
QStringList SplitLines(const QString &raw);
// The lines of a page, or false (and no lines) when the page is larger than MaxPageSize or has more
// lines than maxLines; checked before the page is split.
bool SplitPage(const QString &raw, int maxLines, QStringList &lines);
// Brings a page to its line count when the unit's firmware (1.3, 1.4 or 1.5) is known to send a
// line too many or too few: cut or padded with empty lines, the first lines kept. True when the
// page now has its count.
bool CheckCount(QStringList &lines, int count, quint8 firmwareMajor, quint8 firmwareMinor);

// "Reader", "Controller", "Admin" for 1-3; empty for any other level.
QString AccessLevelText(qint16 level);

// The login page: the access level granted and the firmware version. False (and nothing stored)
// when the page is refused for its size.
bool StoreLoginPage(const QString &raw, qint16 &accLevel, LocationRecord &rec, QStringList *errors = nullptr);
// The counted pages: false (and nothing stored) when the page is refused for its size or the count
// is wrong after the firmware tolerance. The values page is refused as well, with nothing stored,
// when one of its numbers does not fit its field: its bytes 0-255, its alarm bits a 32-bit number,
// and its scalars, scale ends and flags single-precision numbers (ReadSingle); once taken it also
// computes the scales and the scaled values. The labels and alarm pages name in `cut` (when given)
// each text they cut to MaxUnitText, as TextName() calls it.
bool StoreValuesPage(const QString &raw, LocationRecord &rec, QStringList *errors = nullptr);
bool StoreLabelsPage(const QString &raw, LocationRecord &rec, QStringList *errors = nullptr,
                     QStringList *cut = nullptr);
bool StoreSettingsPage(const QString &raw, LocationRecord &rec, QStringList *errors = nullptr);
bool StoreAlarmPage(const QString &raw, LocationRecord &rec, QStringList *errors = nullptr,
                    QStringList *cut = nullptr);

// The name of the text on a line of the labels or alarm page, as the settings window calls the
// field: "Unit name", "Channel 1 name", "Relay 2 name", "Channel 3 unit name", "Alarm #4 label", ...
// Empty for a line that carries no text.
QString TextName(const QString &page, int line);

// Scales and scaled values of the four channels from the raw readings; every step is stored in
// single precision before the next one reads it.
void ComputeChannelValues(LocationRecord &rec);

} // namespace PageParser
