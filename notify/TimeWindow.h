// The daily time window of a recipient: "Always", "Never", or a start and an end time joined by
// " - ", each hours ":" minutes ("08:00 - 17:30"). The window runs from the start (inclusive) to the
// end (exclusive), across midnight when the end is earlier; an end of 24:00 keeps it open to the
// end of the day and equal times give a window that is never open. "1" is an older "Always"; the
// empty text and any other text are never open.
//
// Two readers tell the forms apart differently, and both rules are kept: the notification pass and
// the settings window's list take a text with ":" as a specified window and "always" in any case
// as Always; the master list's time editor takes a text with "-" as a specified window and only
// "Always" itself as Always.
#pragma once
#include <QString>
#include <QTime>

namespace TimeWindow {

inline const QString Always = QStringLiteral("Always");
inline const QString Never = QStringLiteral("Never");

enum class Kind { Always, Specified, Never };

// The notification pass's reading of the forms.
Kind Classify(const QString &window);
// True when the local time lies inside the window, as the notification pass tests it: with ":",
// every ":" is dropped, the start is the leading number before the first "-" and the end the number
// after the last "-" (no "-": outside), compared with the time as hours times 100 plus minutes.
bool IsInside(const QString &window, const QTime &localTime);

// The master list's time editor: its preselected choice for a text ...
Kind EditorKind(const QString &window);
// ... and, for a text with "-", the four boxes: the part before the first "-" and the one after
// it, each split at ":" into hours and minutes, trimmed; missing parts are empty.
struct Times
{
    QString startHH, startMM, endHH, endMM;
};
Times EditorTimes(const QString &window);
// A specified window from the four boxes, each trimmed: "HH:MM - HH:MM".
QString Specified(const Times &times);

} // namespace TimeWindow
