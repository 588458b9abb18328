/*
 * Keeps the table's sites in order as guarded pointers, with two lookups from case-folded text
 * (key, line text) to the sites carrying it. Each lookup entry is kept sorted by table index, so
 * its first site is the earliest one. Sites report a new key or line text through the
 * SiteTableLink calls, and these move them between entries. LineOfSite and SiteOfLine pair a site
 * with its line through these lookups, and prefer the site's own line.
 */
#include "SiteTable.h"

#include "SiteEvents.h"
#include "SiteState.h"

#include <algorithm>

namespace {
bool sameKey(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

SiteTable::SiteTable(QObject *parent) : QObject(parent) {}

SiteTable::~SiteTable()
{
    discardSites();
}

void SiteTable::setQueueMaker(SiteState::QueueMaker maker)
{
    m_queueMaker = std::move(maker);
    // Every site still held takes the new maker, so a site that loads later makes its queue with
    // it.
    for (const QPointer<SiteState> &site : std::as_const(m_sites))
        if (site)
            site->m_makeQueue = m_queueMaker;
}

void SiteTable::resetSites()
{
    discardSites();
    appendSite();
}

SiteState *SiteTable::appendSite()
{
    auto *site = new SiteState(this);
    site->m_table = this;
    site->m_link = this;
    site->m_makeQueue = m_queueMaker;
    // The index is the position the site is about to take; the 16-bit cast holds only while the
    // table stays within MaxSites.
    site->m_tableIndex = static_cast<qint16>(m_sites.size());
    m_sites.append(site);
    addToLookup(m_byKey, site->HostPortIDx(), site);
    if (site->Line.present)
        addToLookup(m_byLine, site->Line.text, site);
    emit SiteEvents::instance()->siteAdded(site);
    return site;
}

SiteState *SiteTable::addSite()
{
    // Right after resetSites, the lone keyless element 0 is handed out; once it has a key, the
    // next call appends index 1.
    return isPlaceholderOnly() ? m_sites[0].get() : appendSite();
}

void SiteTable::discardSites()
{
    // The table is emptied first, so that nothing reached while a site unloads finds it.
    const QList<QPointer<SiteState>> sites = m_sites;
    m_sites.clear();
    m_byKey.clear();
    m_byLine.clear();
    for (const QPointer<SiteState> &site : sites) {
        if (site) {
            // Clearing table and link first makes SiteInTable false for these sites and stops a
            // site deleted while unloading from calling forgetSite here; every record goes before
            // any site unloads.
            site->m_table = nullptr;
            site->m_link = nullptr;
            site->m_record.reset();
        }
    }
    for (qsizetype i = sites.size() - 1; i >= 0; --i)
        if (sites[i])
            sites[i]->Unload();
}

bool SiteTable::isPlaceholderOnly() const
{
    return m_sites.size() == 1 && (!m_sites[0] || m_sites[0]->HostPortIDx().isEmpty());
}

SiteState *SiteTable::firstSite() const
{
    return m_sites.isEmpty() || isPlaceholderOnly() ? nullptr : m_sites[0].get();
}

bool SiteTable::isValidIDx(qint16 idx) const
{
    return idx >= 0 && idx < m_sites.size();
}

SiteState *SiteTable::MeterAt(qint16 idx) const
{
    return isValidIDx(idx) ? m_sites[idx].get() : nullptr;
}

LocationRecord *SiteTable::LocationAt(qint16 idx) const
{
    SiteState *site = MeterAt(idx);
    return site ? site->Record() : nullptr;
}

qint16 SiteTable::Host2Index(const QString &key) const
{
    return indexOfSite(siteByKey(key));
}

qint16 SiteTable::indexOfSite(const SiteState *site) const
{
    // A site that left this table keeps its old index, so the table check is what makes it read
    // -1.
    return site && site->m_table == this ? site->m_tableIndex : qint16(-1);
}

SiteState *SiteTable::siteByKey(const QString &key) const
{
    return firstInLookup(m_byKey, key);
}

bool SiteTable::keyTakenByOther(const QString &key, const SiteState *self) const
{
    const QList<SiteState *> sites = m_byKey.value(key.toCaseFolded());
    return std::any_of(sites.begin(), sites.end(), [self](const SiteState *s) { return s != self; });
}

SiteState *SiteTable::siteByLine(const QString &text) const
{
    return firstInLookup(m_byLine, text);
}

void SiteTable::siteKeyChanged(SiteState *site, const QString &oldKey)
{
    removeFromLookup(m_byKey, oldKey, site);
    addToLookup(m_byKey, site->HostPortIDx(), site);
}

void SiteTable::siteLineChanged(SiteState *site, bool hadLine, const QString &oldText)
{
    if (hadLine)
        removeFromLookup(m_byLine, oldText, site);
    if (site->Line.present)
        addToLookup(m_byLine, site->Line.text, site);
}

void SiteTable::forgetSite(SiteState *site)
{
    removeFromLookup(m_byKey, site->HostPortIDx(), site);
    if (site->Line.present)
        removeFromLookup(m_byLine, site->Line.text, site);
}

void SiteTable::addToLookup(Lookup &map, const QString &text, SiteState *site)
{
    QList<SiteState *> &sites = map[text.toCaseFolded()];
    const auto before = [](const SiteState *a, const SiteState *b) {
        return a->m_tableIndex < b->m_tableIndex;
    };
    // Inserting by table index keeps each entry sorted: with sites 0 and 2 filed, site 1 goes
    // between them, so firstInLookup yields the lowest index, as Host2Index promises.
    sites.insert(std::lower_bound(sites.begin(), sites.end(), site, before), site);
}

void SiteTable::removeFromLookup(Lookup &map, const QString &text, SiteState *site)
{
    const auto it = map.find(text.toCaseFolded());
    if (it == map.end())
        return;
    it->removeOne(site);
    // An emptied entry is erased, so every entry firstInLookup finds holds a site and first() is
    // defined.
    if (it->isEmpty())
        map.erase(it);
}

SiteState *SiteTable::firstInLookup(const Lookup &map, const QString &text)
{
    const auto it = map.constFind(text.toCaseFolded());
    return it == map.constEnd() ? nullptr : it->first();
}

// --- Main-list lines ----------------------------------------------------------------------------

const SiteLine *LineOfSite(const SiteState *site)
{
    const SiteTable *table = site ? site->Table() : nullptr;
    if (!table)
        return nullptr;
    // Two sites of one key (a workspace file can hold them) each keep to their own line.
    if (site->Line.present && sameKey(site->Line.text, site->HostPortIDx()))
        return &site->Line;
    // Else the first site whose line text folds to this key: a site keyed "h:1" without its own
    // line gets the line whose text is "H:1".
    const SiteState *found = table->siteByLine(site->HostPortIDx());
    return found ? &found->Line : nullptr;
}

SiteLine *LineOfSite(SiteState *site)
{
    // Every line is a member of a site the table holds as a changeable object.
    return const_cast<SiteLine *>(LineOfSite(static_cast<const SiteState *>(site)));
}

SiteState *SiteOfLine(const SiteLine *line)
{
    const SiteTable *table = line && line->site ? line->site->Table() : nullptr;
    if (!table)
        return nullptr;
    // The line's own site wins when its key matches; else the first site whose key folds to the
    // line's text.
    if (sameKey(line->site->HostPortIDx(), line->text))
        return line->site;
    return table->siteByKey(line->text);
}
