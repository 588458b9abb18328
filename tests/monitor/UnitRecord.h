// Site 0's record as a simulated unit's pages give it, read by the page parser in the order the
// program reads them after a log-in: labels, settings and alarm settings, then the values.
#pragma once
#include "PageParser.h"
#include "UnitPages.h"
#include "modSites.h"

#include <QTest>

inline QString unitPage(const UnitState &s, const QString &name)
{
    QString text;
    for (const QString &l : UnitPages::pageLines(s, name, 3))
        text += l + QStringLiteral("\r\n");
    return text;
}

inline void readUnit(const UnitState &s)
{
    LocationRecord &rec = (*LocationAt(0));
    QVERIFY(PageParser::StoreLabelsPage(unitPage(s, PageParser::LabelsPage), rec));
    QVERIFY(PageParser::StoreSettingsPage(unitPage(s, PageParser::SettingsPage), rec));
    QVERIFY(PageParser::StoreAlarmPage(unitPage(s, PageParser::AlarmsPage), rec));
    QVERIFY(PageParser::StoreValuesPage(unitPage(s, PageParser::ValuesPage), rec));
}
