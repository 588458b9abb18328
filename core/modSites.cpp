/*
 * Gives the rest of the program the one site table, created on first use and kept for the
 * program's life, and passes each lookup straight to it.
 */
#include "modSites.h"

SiteTable &ProgramSiteTable()
{
    // Never destroyed: sites may still be reached while the program ends.
    static SiteTable *table = new SiteTable();
    return *table;
}

SiteLine *FindSiteLine(const QString &key)
{
    SiteState *site = ProgramSiteTable().siteByLine(key);
    // The line lives inside its site, so the pointer holds only while that site does.
    return site ? &site->Line : nullptr;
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
