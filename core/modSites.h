// The program's site table and the lookups on it by the names the rest of the program knows.
//
// The table is one object (SiteTable); until start-up hands it to those who need it, it is reached
// here. Code that works on one site takes the site itself (SiteState *), never an index, and
// reaches the site's own table through SiteState::Table. Across a yield (Wait, message boxes,
// dialogs, a completion that may run nested loops) it holds a QPointer<SiteState> and checks at
// use that the site is still there and still in its table: a workspace load rebuilds the table,
// and a key change never loses a site.
#pragma once
#include "LocationRecord.h"
#include "SiteKey.h"
#include "SiteState.h"
#include "SiteTable.h"

#include <QString>

// The program's site table.
SiteTable &ProgramSiteTable();

// Positions in the program's table, where order is the subject (the workspace's record order, the
// poll round): see SiteTable for each.
bool isValidIDx(qint16 idx);
qint16 Host2Index(const QString &key);
SiteState *MeterAt(qint16 idx);
LocationRecord *LocationAt(qint16 idx);

// The first line of the program's site table whose text equals key without regard to case; null
// when none does.
SiteLine *FindSiteLine(const QString &key);
