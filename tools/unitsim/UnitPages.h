// What a unit says and does, without any networking: the five pages built from its state, the
// reading of a get.spi query, the access level a password grants, and the commands that change
// the state. UnitSim serves these over HTTP; tests may call them directly.
#pragma once
#include "UnitState.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace UnitPages {

// "logindata.htm", "vardata.htm", "lbldata.htm", "setdata.htm", "alarmdata.htm".
QStringList pageNames();
bool isPage(const QString &name);

// The lines of a page from line 0 on. Each is sent followed by CR LF, so a reader that splits the
// body at CR LF finds one more element, empty, at the end: 54 for the values page, 28 for the
// labels, 35 for the settings, 20 for the alarm page; the log-in page has 4 lines (level,
// firmware major, firmware minor after line 0). An unknown name gives an empty list.
QStringList pageLines(const UnitState &state, const QString &page, int accessLevel);
// Each line followed by CR LF, in Windows-1252.
QByteArray encodeLines(const QStringList &lines);

struct Param
{
    QByteArray name;
    QString value; // percent escapes (%20, %B0...) decoded, then read as Windows-1252
};
// Splits a query at "&" into name=value pairs, in order; empty pieces are skipped.
QList<Param> parseQuery(const QByteArray &query);
// The first value of a parameter, or a null string when the query does not have it.
QString paramValue(const QList<Param> &params, const char *name);

// 3 admin, 2 controller, 1 reader, 0 for a wrong or missing password; when two levels share a
// password the higher one is granted.
int grantedLevel(const UnitState &state, const QString &password, bool present = true);

struct CommandResult
{
    int status = 200;        // 200 done, 400 malformed, 403 level too low, 409 relay locked
    QByteArray body;         // always a short non-empty text
    int momentaryRelay = -1; // a relay to pulse (0-5), or -1
    int latchedRelay = -1;   // a relay latched on or off (0-5), or -1
    bool changed = false;
};
// Carries out one command (pwstat_sp, cmd_sp, cmd2_sp or cmd3_sp with its parameters) at the
// given access level. Relay commands need level 2, every other change level 3, the log-in
// status request none. A refused or malformed command changes nothing.
CommandResult applyCommand(UnitState &state, const QList<Param> &params, int accessLevel);

} // namespace UnitPages
