// Archives whose delivery is still owed. A delivery renames the log to its archive first, under a
// pending name that says what the archive still owes (its closing line, its print, its e-mail):
// the archive's own name followed by ".pending", ".pending-print", ".pending-email" or
// ".pending-print-email". The rename itself records the debt, so a kill at any later step leaves
// it on disk; the archive takes its own name only once its print and e-mail have been handed over.
// What finds such a name (the first work of its log in a later run, or a later tick of this run)
// closes the archive if it must be and delivers what it owes, once. Clean-up and listings of
// archives skip pending names: an owed archive is never aged away.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace OwedArchives {

// What an archive still owes besides its closing line.
struct Owed
{
    bool print = false;
    bool email = false;
    bool operator==(const Owed &) const = default;
};

// The pending name of an archive (its full path) that owes this.
QString pendingName(const QString &archive, Owed owed);

// A pending name read back: the archive's own name and what it owes.
struct Pending
{
    QString archive;
    Owed owed;
};
std::optional<Pending> parse(const QString &path);
bool isPending(const QString &name);

// Whether neither the archive name nor any pending form of it is taken, so that an archive may
// take it. Looks at the file system.
bool isFree(const QString &archive);

// The pending archives of a log (its file, every link followed) that lie in its folder, each given
// to one asker only. The folder is read once per run, the first time one of its logs asks; the
// archives that this run is delivering are not among them, and what it leaves owed (left) is
// added. Runs on the folder's worker.
struct Found
{
    QString pending;
    bool earlierRun = false; // left by an earlier run of the program (else by this one)
};
QList<Found> take(const QString &logFile);
// This run delivers the archive: no take finds it until it is left.
void begun(const QString &pendingPath);
// The archive took another pending name, or its own name (settled: not pending any more).
void renamed(const QString &from, const QString &to);
void settled(const QString &pendingPath);
// A pending archive that this run could not finish: the next take of its log gets it again.
void leave(const QString &pendingPath);
// Whether take may find anything for the log (its folder not read yet, or something owed there);
// asks nothing of the file system, so that the UI thread may ask at every tick.
bool mayHave(const QString &logFile);

// Test hook: forgets every folder read, as a new run would.
void forgetForTests();

} // namespace OwedArchives
