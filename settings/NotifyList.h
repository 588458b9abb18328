// The notification list of a site, without the window: the text of a notification slot
// (NotifyEntry: recipient index, wait in seconds and event index joined by the character of code
// 8), how the site's 20 slots become the rows of the list and the rows become slots again, the
// texts a row shows for its recipient of the master e-mail list, and the recipient items of the
// list's pop-up menu.
//
// A slot holding the empty text is free. The list writes its rows packed into slots 0 to n-1; the
// readers skip empty slots wherever they are, so slots with gaps (older files) read the same.
#pragma once
#include "AlarmEvents.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace NotifyList {

constexpr int SlotCount = 20;
using Slots = std::array<QString, SlotCount>;
using MasterEmails = std::array<QString, SlotCount>;

// The event index that stands for no event and never fires.
constexpr qint16 NoEvent = NoEmailEvent;

// The list texts of the alarm events in index order, "Lower ON (CH1)" first, "Disconnected" last
// (33 of them), as the event combo of the list holds them.
const QStringList &EmailEventList();

// One row of the list: its wait (the row's own text), its recipient index (the row's tag, as the
// slot held it), the recipient's address and time window as shown, and the event's list text
// (empty for no event).
struct Row
{
    QString wait;
    QString tag;
    QString address;
    QString time;
    QString event;
    bool operator==(const Row &) const = default;
};

// The text shown for a recipient's time window: a window with ":" as it is; "1" or "always" in any
// letter case "Always"; anything else (the empty text included) "Never".
QString EmailTime2Text(const QString &timeWindow);

// The index of an event text among the events, compared without regard to letter case; the empty
// text is the index just past the last event (NoEvent); any other text gives 0.
qint16 EmailEvent2Index(const QString &name, const QStringList &events);

// The rows the list shows for the site's slots, in slot order. A slot whose recipient field is
// empty is skipped; one whose recipient lies outside 0-19 is skipped with the event-list message
// "Incorrect email index" (source "Settings"); a slot naming a master entry saved as blank (it
// begins with the character of code 8) is emptied in `entries` at once.
QList<Row> LoadRows(Slots &entries, const MasterEmails &emails, const QStringList &events);

// The slots the rows write: row i into slot i (recipient and wait as numbers, then the event's
// index), the remaining slots empty.
Slots SaveRows(const QList<Row> &rows, const QStringList &events);

// The row for a recipient chosen from the menu: wait "0", the recipient's address and window, the
// first event.
Row RecipientRow(int index, const MasterEmails &emails, const QStringList &events);

// A recipient item of the pop-up menu: the master entry's index, its caption (address, " [",
// the window as shown, "]") and whether it can be chosen (not when its window is exactly "0").
struct MenuItem
{
    int index = 0;
    QString caption;
    bool enabled = true;
};
// The master entries that have an address, in order.
QList<MenuItem> RecipientItems(const MasterEmails &emails);
// A chosen master entry this short opens the master list instead of changing a row.
bool OpensMasterList(const QString &entry);

// The wait an in-place edit may leave in a row: a number in any form the number rules accept.
bool IsWaitAccepted(const QString &text);
// The wait an accepted edit leaves in the row, held to 0-32767 seconds as every whole-number box is.
QString AcceptedWait(const QString &text);

} // namespace NotifyList
