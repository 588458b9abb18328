#include "modSites.h"

SiteTable &ProgramSiteTable()
{
    // Never destroyed: sites may still be reached while the program ends.
    static SiteTable *table = new SiteTable();
    return *table;
}

bool isValidIDx(qint16 idx)
{
    return ProgramSiteTable().isValidIDx(idx);
}

qint16 Host2Index(const QString &key)
{
    return ProgramSiteTable().Host2Index(key);
}

SiteState *MeterAt(qint16 idx)
{
    return ProgramSiteTable().MeterAt(idx);
}

LocationRecord *LocationAt(qint16 idx)
{
    return ProgramSiteTable().LocationAt(idx);
}

QString SiteKey(const QString &host, qint32 port)
{
    return host + QLatin1Char(':') + QString::number(port);
}
