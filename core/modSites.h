// The site table: the program-wide parallel tables of site records and site states, and the two
// lookups every other part uses. Element i of both tables is the same site; element 0 always
// exists (an empty placeholder while there is no site).
//
// Nested event loops (Wait, message boxes) let timers and completions run inside other handlers,
// and a workspace load rebuilds both tables. Never hold a reference or an index into the tables
// across such a yield: hold the site key and look the index up again with Host2Index.
#pragma once
#include "LocationRecord.h"
#include "SiteState.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <deque>

// The most sites the table holds: site indices are 16-bit, and one more site would wrap to a
// negative index.
inline constexpr qsizetype MaxSites = 32767;

// Site records; a deque so that growing the table never moves the existing records.
inline std::deque<LocationRecord> Locations;
// Site states (each with its request queue, timers, main-list line and window data), parallel to
// Locations.
inline QList<QPointer<SiteState>> Meters;

// Discards both tables and creates them again with the single placeholder element 0 (an empty
// record and a new, not yet loaded state with the empty key).
void CreateSiteTable();
// Grows both tables by one element (empty record, new unloaded state); returns its index.
qint16 AppendSiteElement();
// Unloads every site (from the last index down) and erases both tables.
void DiscardSiteTable();
// True while the table holds nothing but the keyless placeholder element 0.
bool SiteTableIsPlaceholderOnly();

// True when idx lies within both tables.
bool isValidIDx(qint16 idx);
// The first index whose key equals key without regard to case (the placeholder and sites marked
// "REMOVEME" included); -1 when none does. Looked up in a map that the table keeps, so it costs the
// same for one site as for a thousand.
qint16 Host2Index(const QString &key);
// Another site than `self` has this key (without regard to case): two sites sharing a key would
// have one record receive both units' data.
bool KeyTakenByOther(const QString &key, qint16 self);
// The first index whose main-list line has that text without regard to case; -1 when none does.
qint16 RowText2Index(const QString &text);
// The table's lookups learn of a site's new key or line text (SiteState and the row helpers call
// these; nothing else needs to).
void SiteKeyChanged(const SiteState *site, const QString &oldKey);
void SiteRowChanged(const SiteState *site, bool hadLine, const QString &oldText);
// The index of this site in the table now; -1 when the table no longer holds it (the site was
// removed, or a workspace load replaced the table). A site is found by its object, whatever its key.
qint16 IndexOfSite(const SiteState *site);
// The state of a valid index, else null.
SiteState *MeterAt(qint16 idx);
// The record of a valid index, else null. The pointer is valid only until the next yield.
LocationRecord *LocationAt(qint16 idx);

// The key of a site: host, ":" and the port as decimal text.
QString SiteKey(const QString &host, qint32 port);
