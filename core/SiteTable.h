// The site table: owns the sites (each a SiteState with its record and its request queue) in their
// order, and finds a site by its key or by the text of its main-list line.
//
// Element 0 always exists while the table is set up: with no site it is an empty placeholder (no
// key), which the first site created takes over. Positions matter only where order is the subject
// (the workspace's record order, the poll round, the main list's row order); everything else holds
// the site itself, guarded with a QPointer across a yield, and asks whether it is still in a table
// (SiteState::Table). A site leaves its table only when the table is rebuilt (a workspace load,
// which a removal also runs) or discarded.
#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "SiteState.h"

struct LocationRecord;
struct SiteLine;

// The most sites the table holds: site indices are 16-bit, and one more site would wrap to a
// negative index.
inline constexpr qsizetype MaxSites = 32767;

class SiteTable : public QObject, public SiteTableLink
{
    Q_OBJECT
public:
    explicit SiteTable(QObject *parent = nullptr);
    // Unloads the sites still held.
    ~SiteTable() override;

    // How the sites of this table make their request queue when they load (the program's table
    // gets one whose queues report to the site lifecycle: InstallSiteLifecycle). Sites not yet
    // loaded take the new maker too; without one a site loads without a queue.
    void setQueueMaker(SiteState::QueueMaker maker);

    // Discards every site and starts again with the single placeholder element 0 (an empty record
    // and a new, not yet loaded site with the empty key).
    void resetSites();
    // Adds a new element at the end: an empty, not yet loaded site.
    SiteState *appendSite();
    // The element a new site takes: the placeholder while it is the only element, else a new one
    // at the end. Null when the placeholder is no longer there to take.
    SiteState *addSite();
    // Takes every site out of the table (their records go at once) and unloads them, from the last
    // index down; the table is then empty (not even the placeholder).
    void discardSites();
    // True while the table holds nothing but the keyless placeholder element 0.
    bool isPlaceholderOnly() const;
    // The site of element 0 when it is a site and not the placeholder; else null.
    SiteState *firstSite() const;

    qsizetype siteCount() const { return m_sites.size(); }
    // The sites in table order. An element reads null once its site has been deleted while still
    // held (the shutdown unloads every site before it discards the table).
    const QList<QPointer<SiteState>> &sites() const { return m_sites; }

    // Positions, by the names the rest of the program knows them by.
    // True when idx names an element of the table.
    bool isValidIDx(qint16 idx) const;
    // The site of a valid index, else null.
    SiteState *MeterAt(qint16 idx) const;
    // The record of a valid index, else null. The pointer is valid only until the next yield.
    LocationRecord *LocationAt(qint16 idx) const;
    // The first index whose key equals key without regard to case (the placeholder and sites marked
    // "REMOVEME" included); -1 when none does.
    qint16 Host2Index(const QString &key) const;
    // The index of a site in this table; -1 when the table does not hold it.
    qint16 indexOfSite(const SiteState *site) const;

    // The first site whose key equals key without regard to case; null when none does.
    SiteState *siteByKey(const QString &key) const;
    // Another site than `self` has this key (without regard to case): two sites sharing a key would
    // have one unit's answers taken for the other's.
    bool keyTakenByOther(const QString &key, const SiteState *self) const;
    // The first site whose main-list line has this text without regard to case; null when none does.
    SiteState *siteByLine(const QString &text) const;

private:
    // The lookups learn of a site's new key or line text, and of a site deleted while the table
    // still holds it, from the site.
    void siteKeyChanged(SiteState *site, const QString &oldKey) override;
    void siteLineChanged(SiteState *site, bool hadLine, const QString &oldText) override;
    void forgetSite(SiteState *site) override;

    // Folded text -> the sites that carry it, in table order.
    using Lookup = QHash<QString, QList<SiteState *>>;
    static void addToLookup(Lookup &map, const QString &text, SiteState *site);
    static void removeFromLookup(Lookup &map, const QString &text, SiteState *site);
    static SiteState *firstInLookup(const Lookup &map, const QString &text);

    SiteState::QueueMaker m_queueMaker;
    QList<QPointer<SiteState>> m_sites;
    Lookup m_byKey;
    Lookup m_byLine;
};

// The line of a site: the first line of its table whose text equals the site's key without regard
// to case, its own line when that one does; null when none does or the site has left its table.
SiteLine *LineOfSite(SiteState *site);
const SiteLine *LineOfSite(const SiteState *site);
// The site a line stands for: the first site of its table whose key equals the line's text without
// regard to case, the line's own site when that one does; null when none does.
SiteState *SiteOfLine(const SiteLine *line);
