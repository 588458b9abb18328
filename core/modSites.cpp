#include "modSites.h"

#include "SiteEvents.h"

#include <QHash>

#include <algorithm>

namespace {
// Folded key (or line text) -> the indices that carry it, in ascending order. Rebuilt from the table
// whenever it is found out of step with it.
struct Lookup
{
    QHash<QString, QList<qint16>> byKey;
    QHash<QString, QList<qint16>> byLine;
    qsizetype indexed = 0; // how many elements of Meters the maps cover
};

Lookup &lookup()
{
    static Lookup l;
    return l;
}

void insertSorted(QList<qint16> &list, qint16 idx)
{
    list.insert(std::lower_bound(list.begin(), list.end(), idx), idx);
}

void erase(QHash<QString, QList<qint16>> &map, const QString &folded, qint16 idx)
{
    auto it = map.find(folded);
    if (it == map.end())
        return;
    it->removeOne(idx);
    if (it->isEmpty())
        map.erase(it);
}

// The index of a site in the table; -1 when it is not there.
qint16 indexOf(const SiteState *site)
{
    const qint16 idx = site ? site->TableIndex() : qint16(-1);
    return isValidIDx(idx) && Meters[idx] == site ? idx : qint16(-1);
}

void index(qint16 idx)
{
    Lookup &l = lookup();
    const SiteState *site = Meters[idx];
    if (!site)
        return;
    insertSorted(l.byKey[site->HostPortIDx().toCaseFolded()], idx);
    if (site->Row.present)
        insertSorted(l.byLine[site->Row.text.toCaseFolded()], idx);
}

void rebuild()
{
    Lookup &l = lookup();
    l.byKey.clear();
    l.byLine.clear();
    for (qsizetype i = 0; i < Meters.size(); ++i)
        index(qint16(i));
    l.indexed = Meters.size();
}

// The first index of the map that carries the text and is not `except`, or -1. An index found that
// no longer carries the text shows the map out of step with the table: it is rebuilt and asked again.
template <typename Carries>
qint16 find(QHash<QString, QList<qint16>> Lookup::*map, const QString &text, Carries carries, qint16 except = -1)
{
    Lookup &l = lookup();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (l.indexed != Meters.size())
            rebuild();
        const QList<qint16> found = (l.*map).value(text.toCaseFolded());
        bool inStep = true;
        qint16 first = -1;
        for (qint16 idx : found) {
            if (!isValidIDx(idx) || !Meters[idx] || !carries(Meters[idx].data())) {
                inStep = false;
                break;
            }
            if (idx != except && first < 0)
                first = idx;
        }
        if (inStep)
            return first;
        l.indexed = -1;
    }
    return -1;
}

bool carriesKey(const SiteState *site, const QString &key)
{
    return site->HostPortIDx().compare(key, Qt::CaseInsensitive) == 0;
}
} // namespace

void CreateSiteTable()
{
    DiscardSiteTable();
    AppendSiteElement();
}

qint16 AppendSiteElement()
{
    Locations.emplace_back();
    auto *site = new SiteState();
    const auto idx = static_cast<qint16>(Meters.size());
    site->setTableIndex(idx);
    Meters.append(QPointer<SiteState>(site));
    if (lookup().indexed == idx) {
        index(idx);
        lookup().indexed = Meters.size();
    }
    emit SiteEvents::instance()->siteAdded(site);
    return idx;
}

void DiscardSiteTable()
{
    // The list is emptied first so that nothing reached while a site unloads finds it.
    const QList<QPointer<SiteState>> sites = Meters;
    Meters.clear();
    Locations.clear();
    rebuild();
    for (qsizetype i = sites.size() - 1; i >= 0; --i)
        if (sites[i])
            sites[i]->Unload();
}

bool SiteTableIsPlaceholderOnly()
{
    return Meters.size() == 1 && Locations.size() == 1 && (!Meters[0] || Meters[0]->HostPortIDx().isEmpty());
}

bool isValidIDx(qint16 idx)
{
    return idx >= 0 && idx < Meters.size() && static_cast<size_t>(idx) < Locations.size();
}

qint16 Host2Index(const QString &key)
{
    return find(&Lookup::byKey, key, [&key](const SiteState *site) { return carriesKey(site, key); });
}

bool KeyTakenByOther(const QString &key, qint16 self)
{
    return find(&Lookup::byKey, key, [&key](const SiteState *site) { return carriesKey(site, key); }, self) >= 0;
}

qint16 RowText2Index(const QString &text)
{
    return find(&Lookup::byLine, text, [&text](const SiteState *site) {
        return site->Row.present && site->Row.text.compare(text, Qt::CaseInsensitive) == 0;
    });
}

void SiteKeyChanged(const SiteState *site, const QString &oldKey)
{
    const qint16 idx = indexOf(site);
    if (idx < 0 || lookup().indexed != Meters.size())
        return;
    erase(lookup().byKey, oldKey.toCaseFolded(), idx);
    insertSorted(lookup().byKey[site->HostPortIDx().toCaseFolded()], idx);
}

void SiteRowChanged(const SiteState *site, bool hadLine, const QString &oldText)
{
    const qint16 idx = indexOf(site);
    if (idx < 0 || lookup().indexed != Meters.size())
        return;
    if (hadLine)
        erase(lookup().byLine, oldText.toCaseFolded(), idx);
    if (site->Row.present)
        insertSorted(lookup().byLine[site->Row.text.toCaseFolded()], idx);
}

qint16 IndexOfSite(const SiteState *site)
{
    return indexOf(site);
}

SiteState *MeterAt(qint16 idx)
{
    return isValidIDx(idx) ? Meters[idx].data() : nullptr;
}

LocationRecord *LocationAt(qint16 idx)
{
    return isValidIDx(idx) ? &Locations[static_cast<size_t>(idx)] : nullptr;
}

QString SiteKey(const QString &host, qint32 port)
{
    return host + QLatin1Char(':') + QString::number(port);
}
