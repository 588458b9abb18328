#include "OwedArchives.h"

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
const QString Marker = QStringLiteral(" Archived Software Log ");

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

struct Folder
{
    bool read = false;
    QHash<QString, bool> pending; // full paths, and whether an earlier run left them
    QSet<QString> inFlight;       // delivered by this run now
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

// Whether the archive (a full path) is one of the log's: in its folder, named after it, with its
// extension.
bool archiveOf(const QString &archive, const QString &logFile)
{
    if (GetFolderPart(archive) != GetFolderPart(logFile))
        return false;
    const QString name = GetFileNamePart(archive, 0);
    const QString prefix = GetFileNamePart(logFile, 1) + Marker;
    return name.startsWith(prefix) && GetFileNamePart(archive, 2) == GetFileNamePart(logFile, 2);
}
} // namespace

QString pendingName(const QString &archive, Owed owed)
{
    return archive + suffixOf(owed);
}

std::optional<Pending> parse(const QString &path)
{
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

bool isFree(const QString &archive)
{
    if (PlainFile::status(archive).exists)
        return false;
    for (const Owed &owed : everyOwed())
        if (PlainFile::status(pendingName(archive, owed)).exists)
            return false;
    return true;
}

QList<Found> take(const QString &logFile)
{
    const QString folder = GetFolderPart(logFile);
    bool read = false;
    {
        const std::lock_guard lk(folders().lock);
        read = folders().folders[folder].read;
    }
    QStringList found;
    if (!read) {
        // Read outside the lock: a folder of many archives takes a while, and only its own worker
        // asks for it.
        for (const QString &name : FolderNames::containing(folder, Marker.toLatin1()))
            if (isPending(name))
                found << folder + name;
    }
    QList<Found> mine;
    const std::lock_guard lk(folders().lock);
    Folder &f = folders().folders[folder];
    if (!f.read) {
        f.read = true;
        for (const QString &path : std::as_const(found))
            if (!f.inFlight.contains(path))
                f.pending.insert(path, true);
    }
    for (auto it = f.pending.begin(); it != f.pending.end();) {
        const std::optional<Pending> p = parse(it.key());
        if (p && archiveOf(p->archive, logFile)) {
            mine.append({it.key(), it.value()});
            f.inFlight.insert(it.key());
            it = f.pending.erase(it);
        } else {
            ++it;
        }
    }
    // In a steady order.
    std::sort(mine.begin(), mine.end(), [](const Found &a, const Found &b) { return a.pending < b.pending; });
    return mine;
}

void begun(const QString &pendingPath)
{
    const std::lock_guard lk(folders().lock);
    folders().folders[GetFolderPart(pendingPath)].inFlight.insert(pendingPath);
}

void renamed(const QString &from, const QString &to)
{
    const std::lock_guard lk(folders().lock);
    Folder &f = folders().folders[GetFolderPart(from)];
    f.inFlight.remove(from);
    if (isPending(to))
        f.inFlight.insert(to);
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
    f.inFlight.remove(pendingPath);
    f.pending.insert(pendingPath, false);
}

bool mayHave(const QString &logFile)
{
    const std::lock_guard lk(folders().lock);
    const auto it = folders().folders.constFind(GetFolderPart(logFile));
    if (it == folders().folders.cend() || !it->read)
        return true;
    for (auto p2 = it->pending.cbegin(); p2 != it->pending.cend(); ++p2) {
        const std::optional<Pending> p = parse(p2.key());
        if (p && archiveOf(p->archive, logFile))
            return true;
    }
    return false;
}

void forgetForTests()
{
    const std::lock_guard lk(folders().lock);
    folders().folders.clear();
}

} // namespace OwedArchives
