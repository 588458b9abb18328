#include "modSites.h"

#include "SiteEvents.h"

void CreateSiteTable()
{
    DiscardSiteTable();
    AppendSiteElement();
}

qint16 AppendSiteElement()
{
    Locations.emplace_back();
    auto *site = new SiteState();
    Meters.append(QPointer<SiteState>(site));
    emit SiteEvents::instance()->siteAdded(site);
    return static_cast<qint16>(Meters.size() - 1);
}

void DiscardSiteTable()
{
    // The list is emptied first so that nothing reached while a site unloads finds it.
    const QList<QPointer<SiteState>> sites = Meters;
    Meters.clear();
    Locations.clear();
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
    for (qsizetype i = 0; i < Meters.size(); ++i) {
        if (Meters[i] && Meters[i]->HostPortIDx().compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<qint16>(i);
    }
    return -1;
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
