/*
 * Tracks, per folder and under one lock, the pending archives: an archive name plus a suffix
 * saying whether a print, an e-mail, both or neither are still owed. look reads from disk, once,
 * those left by earlier runs, and begun adds those made by this run. claim moves a log's due ones
 * from pending to inFlight. renamed, settled, leave or failed then ends each one; leave and failed
 * put it back in pending. notAskedAbout hands out each pending archive once.
 */
#include "OwedArchives.h"

#include "ArchiveNames.h"
#include "FolderNames.h"
#include "PlainFile.h"
#include "modHelpers.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <mutex>

namespace OwedArchives {

namespace {
const QString Suffix = QStringLiteral(".pending");
const QString &Marker = ArchiveNames::Marker;

// Example: {print, email} gives ".pending-print-email", and {false, false} gives the bare
// ".pending".
QString suffixOf(Owed owed)
{
    if (owed.print && owed.email)
        return Suffix + QStringLiteral("-print-email");
    if (owed.print)
        return Suffix + QStringLiteral("-print");
    if (owed.email)
        return Suffix + QStringLiteral("-email");
    return Suffix;
}

// Every suffix, the longest first, so that ".pending" is tried last.
const std::array<Owed, 4> &everyOwed()
{
    static const std::array<Owed, 4> all{Owed{true, true}, Owed{true, false}, Owed{false, true},
                                         Owed{false, false}};
    return all;
}

struct Entry
{
    // True when look found it on disk rather than this run making it.
    bool earlierRun = false;
    qint64 notBefore = 0; // local time as written (ms): a failed one waits until then
};

struct Folder
{
    bool listed = false;
    QHash<QString, Entry> pending; // full paths
    QHash<QString, bool> inFlight; // delivered by this run now, and whether an earlier run left it
    QSet<QString> failedOnce;      // failed in this run: said once
    QSet<QString> askedAbout;      // handed out by notAskedAbout
};

struct Folders
{
    std::mutex lock;
    QHash<QString, Folder> folders;
};

Folders &folders()
{
    static Folders *f = new Folders; // the workers may come back to it as the process goes
    return *f;
}

// Whether the pending archive (a full path) is one of the log's (a full path): in its folder, and
// named as the log's archives are.
bool owedBy(const QString &pendingPath, const QString &logFile)
{
    const std::optional<Pending> p = parse(pendingPath);
    return p && GetFolderPart(p->archive) == GetFolderPart(logFile) &&
           ArchiveNames::isArchiveOf(GetFileNamePart(p->archive, 0), GetFileNamePart(logFile, 0));
}

Found found(const QString &pendingPath, const Entry &e)
{
    const QString archive = parse(pendingPath)->archive;
    // The log shares the archive's folder, and its name is derived by ArchiveNames from the
    // archive's file name.
    return {pendingPath, GetFolderPart(archive) + ArchiveNames::logNameOf(GetFileNamePart(archive, 0)),
            e.earlierRun};
}
} // namespace

QString pendingName(const QString &archive, Owed owed)
{
    return archive + suffixOf(owed);
}

std::optional<Pending> parse(const QString &path)
{
    // The archive part must be non-empty. Example: "X.pending-email" gives archive "X" with only
    // an e-mail owed.
    for (const Owed &owed : everyOwed()) {
        const QString suffix = suffixOf(owed);
        if (path.endsWith(suffix) && path.size() > suffix.size())
            return Pending{path.left(path.size() - suffix.size()), owed};
    }
    return std::nullopt;
}

bool isPending(const QString &name)
{
    return parse(name).has_value();
}

bool isFree(const QString &archive, const QString &besides)
{
    // Taken only if neither the archive nor any of its four pending names exists; besides is left
    // out of the check.
    if (PlainFile::status(archive).exists)
        return false;
    for (const Owed &owed : everyOwed())
        if (const QString name = pendingName(archive, owed);
            name != besides && PlainFile::status(name).exists)
            return false;
    return true;
}

bool look(const QString &folder)
{
    {
        const std::lock_guard lk(folders().lock);
        if (folders().folders[folder].listed)
            return true;
    }
    // Read outside the lock: a folder of many archives takes a while, and only its own worker asks
    // for it.
    bool ok = false;
    QStringList found;
    for (const QString &name : FolderNames::containing(folder, Marker.toLatin1(), &ok))
        if (const std::optional<Pending> p = parse(name); p && !ArchiveNames::logNameOf(p->archive).isEmpty())
            found << folder + name;
    const std::lock_guard lk(folders().lock);
    Folder &f = folders().folders[folder];
    // A failed listing leaves the folder unlisted, so a later look tries again. If another thread
    // listed it meanwhile, that listing stands.
    if (!ok || f.listed)
        return f.listed;
    f.listed = true;
    // Paths already claimed or noted by this run are kept as they are. The rest are due at once
    // and marked as coming from an earlier run.
    for (const QString &path : std::as_const(found))
        if (!f.inFlight.contains(path) && !f.pending.contains(path))
            f.pending.insert(path, Entry{true, 0});
    return true;
}

bool listed(const QString &folder)
{
    const std::lock_guard lk(folders().lock);
    // constFind means asking never creates a folder record, unlike the other calls.
    const auto it = folders().folders.constFind(folder);
    return it != folders().folders.cend() && it->listed;
}

QList<Found> claim(const QString &logFile, qint64 nowMs)
{
    QList<Found> mine;
    const std::lock_guard lk(folders().lock);
    Folder &f = folders().folders[GetFolderPart(logFile)];
    for (auto it = f.pending.begin(); it != f.pending.end();) {
        // Example: after failed with retryAtMs 5000, a claim at 4999 skips it and a claim at 5000
        // takes it. earlierRun moves with it into inFlight.
        if (it->notBefore <= nowMs && owedBy(it.key(), logFile)) {
            mine.append(found(it.key(), *it));
            f.inFlight.insert(it.key(), it->earlierRun);
            it = f.pending.erase(it);
        } else {
            ++it;
        }
    }
    // In a steady order.
    std::sort(mine.begin(), mine.end(), [](const Found &a, const Found &b) { return a.pending < b.pending; });
    return mine;
}

QList<Found> notAskedAbout(const QString &folder)
{
    QList<Found> out;
    const std::lock_guard lk(folders().lock);
    Folder &f = folders().folders[folder];
    // askedAbout is emptied only by forgetForTests, so each path is handed out at most once per
    // run. The path stays in pending.
    for (auto it = f.pending.cbegin(); it != f.pending.cend(); ++it)
        if (!f.askedAbout.contains(it.key())) {
            f.askedAbout.insert(it.key());
            out.append(found(it.key(), *it));
        }
    std::sort(out.begin(), out.end(), [](const Found &a, const Found &b) { return a.pending < b.pending; });
    return out;
}

void begun(const QString &pendingPath)
{
    const std::lock_guard lk(folders().lock);
    folders().folders[GetFolderPart(pendingPath)].inFlight.insert(pendingPath, false);
}

void renamed(const QString &from, const QString &to)
{
    const std::lock_guard lk(folders().lock);
    Folder &f = folders().folders[GetFolderPart(from)];
    // take gives false for a name not in flight. The record follows the rename only while the new
    // name is still pending.
    const bool earlierRun = f.inFlight.take(from);
    if (isPending(to))
        f.inFlight.insert(to, earlierRun);
}

void settled(const QString &pendingPath)
{
    const std::lock_guard lk(folders().lock);
    folders().folders[GetFolderPart(pendingPath)].inFlight.remove(pendingPath);
}

void leave(const QString &pendingPath)
{
    const std::lock_guard lk(folders().lock);
    Folder &f = folders().folders[GetFolderPart(pendingPath)];
    f.pending.insert(pendingPath, Entry{f.inFlight.take(pendingPath), 0});
}

bool failed(const QString &pendingPath, qint64 retryAtMs)
{
    const std::lock_guard lk(folders().lock);
    Folder &f = folders().folders[GetFolderPart(pendingPath)];
    f.pending.insert(pendingPath, Entry{f.inFlight.take(pendingPath), retryAtMs});
    // Returns true only on this path's first failure in this run, so that failure is told once.
    if (f.failedOnce.contains(pendingPath))
        return false;
    f.failedOnce.insert(pendingPath);
    return true;
}

void forgetForTests()
{
    const std::lock_guard lk(folders().lock);
    folders().folders.clear();
}

} // namespace OwedArchives
