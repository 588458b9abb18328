// Archives whose delivery is still owed. A delivery renames the log to its archive first, under a
// pending name that says what the archive still owes (its closing line, its print, its e-mail):
// the archive's own name followed by ".pending", ".pending-print", ".pending-email" or
// ".pending-print-email". The rename itself records the debt, so a kill at any later step leaves
// it on disk; the archive owes its print until the print job has ended and its e-mail until the
// mail client has sent it (or given it up), and takes its own name only then. The log's own work
// finds such a name (its first look in a later run, or a later tick of this run); the log's cycle
// closes the archive if it must be and delivers what it owes, once, beside the log's schedules.
// Clean-up and listings of archives skip pending names: an owed archive is never aged away.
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

// Whether neither the archive name nor any pending form of it is taken (besides the pending name
// given: the archive that would take it), so that an archive may take it. Looks at the file system.
bool isFree(const QString &archive, const QString &besides = QString());

// The look for owed archives, on the queue of the folder's log work: the folder is listed once
// per run, when one of its logs first asks; a folder that could not be listed (missing, a share
// not mounted yet, a permission) is listed again at the next look. True when the folder's owed
// archives are known. The archives this run is delivering are not taken for owed ones.
bool look(const QString &folder);
// Whether the folder has been listed in this run (asks nothing of the file system).
bool listed(const QString &folder);

// An owed archive as a claim hands it out.
struct Found
{
    QString pending;
    QString log;             // its own log (full path): the log its name says it belongs to
    bool earlierRun = false; // left by an earlier run of the program (else by this one)
};
// The owed archives of a log (its file, every link followed) in its listed folder, by the archive
// names' own grammar (ArchiveNames): each is handed to one claim only, and is then in flight until
// it is settled, left or failed. One that failed is handed out again no sooner than its retry
// time (local time as written, ms). Asks nothing of the file system: the UI thread claims.
QList<Found> claim(const QString &logFile, qint64 nowMs);
// The owed archives of a listed folder that have not been handed out to this question before:
// each is asked about once per run (whether a log of a site claims it).
QList<Found> notAskedAbout(const QString &folder);

// This run delivers the archive: no look or claim finds it until it is left.
void begun(const QString &pendingPath);
// The archive took another pending name, or its own name (settled: not pending any more).
void renamed(const QString &from, const QString &to);
void settled(const QString &pendingPath);
// A pending archive that this run could not finish: the next claim of its log gets it again.
void leave(const QString &pendingPath);
// A pending archive whose delivery failed: claimed again no sooner than retryAtMs. True the first
// time in this run that the archive failed (its failure is said once).
bool failed(const QString &pendingPath, qint64 retryAtMs);

// Test hook: forgets every folder read, as a new run would.
void forgetForTests();

} // namespace OwedArchives
