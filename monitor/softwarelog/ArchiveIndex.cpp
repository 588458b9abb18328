#include "ArchiveIndex.h"

#include "ArchiveNames.h"
#include "FolderNames.h"
#include "LogClock.h"
#include "OwedArchives.h"
#include "SystemServices.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>

namespace ArchiveIndex {

namespace {
const QString &Marker = ArchiveNames::Marker;
constexpr qint64 DayMs = qint64(24) * 3600 * 1000;
constexpr qint64 Never = std::numeric_limits<qint64>::max();

struct Archive
{
    QString name;
    qint64 written = 0; // last write, local time as written (ms)
    bool known = false; // written has been read
};

// The archives of one log (by its name without extension, case folded).
struct Log
{
    QList<Archive> archives;
    qint64 earliest = Never; // the earliest known last write
    bool unknown = false;    // some archive's time has not been read (or could not be)
};

struct Folder
{
    std::mutex lock; // held by the clean-up of the folder, which runs one piece at a time
    bool walked = false;
    qint64 walkedAt = 0;
    QHash<QString, Log> logs;
    // Archives made since the last clean-up, told by the folder's log work: under a lock of their
    // own, so that an archive never waits for a clean-up's look at the files.
    std::mutex addedLock;
    QStringList added;
    std::atomic<bool> listed{false}; // walked once: later archives are told (else the walk finds them)
};

struct Index
{
    std::mutex lock; // the map and the reader; never held during file work
    QHash<QString, std::shared_ptr<Folder>> folders;
    std::function<QDateTime(const QString &)> reader;
    QElapsedTimer clock;
};

// Never destroyed: a worker left in a stuck call at the end of the program may still come back.
Index &index()
{
    static Index *i = [] {
        auto *made = new Index;
        made->clock.start();
        return made;
    }();
    return *i;
}

using LogClock::wallMs;

// The logs (names without extension, case folded) that the name is an archive of.
QStringList basesOf(const QString &name)
{
    QStringList bases;
    if (OwedArchives::isPending(name))
        return bases; // still owes its delivery: never aged away
    for (qsizetype at = name.indexOf(Marker, 0, Qt::CaseInsensitive); at >= 0;
         at = name.indexOf(Marker, at + 1, Qt::CaseInsensitive))
        if (ArchiveNames::isArchiveTail(QStringView(name).mid(at + Marker.size())))
            bases << name.left(at).toCaseFolded();
    return bases;
}

// Takes the archives made since the last clean-up into the lists (a walk may have seen them).
void takeAdded(Folder &f)
{
    QStringList names;
    {
        const std::lock_guard lk(f.addedLock);
        names.swap(f.added);
    }
    for (const QString &name : std::as_const(names)) {
        for (const QString &base : basesOf(name)) {
            Log &log = f.logs[base];
            const bool known = std::any_of(log.archives.cbegin(), log.archives.cend(),
                                           [&name](const Archive &a) { return a.name == name; });
            if (!known) {
                log.archives.append({name});
                log.unknown = true;
            }
        }
    }
}

void settle(Log &log)
{
    log.earliest = Never;
    log.unknown = false;
    for (const Archive &a : std::as_const(log.archives)) {
        if (!a.known)
            log.unknown = true;
        else
            log.earliest = std::min(log.earliest, a.written);
    }
}

// Reads the folder's names anew; the archives known before keep their times.
void walk(Folder &f, const QString &folderPath, qint64 at)
{
    QHash<QString, Log> logs;
    const QStringList names = FolderNames::containing(folderPath, Marker.toLatin1());
    for (const QString &name : names)
        for (const QString &base : basesOf(name))
            logs[base].archives.append({name});
    for (auto it = logs.begin(); it != logs.end(); ++it) {
        const auto before = f.logs.constFind(it.key());
        if (before != f.logs.cend()) {
            QHash<QString, const Archive *> known;
            for (const Archive &a : before->archives)
                if (a.known)
                    known.insert(a.name, &a);
            for (Archive &a : it->archives)
                if (const Archive *k = known.value(a.name))
                    a = *k;
        }
        settle(*it);
    }
    f.logs = std::move(logs);
    f.walked = true;
    f.listed = true;
    f.walkedAt = at;
}

std::shared_ptr<Folder> folderNamed(const QString &key)
{
    Index &i = index();
    const std::lock_guard lk(i.lock);
    std::shared_ptr<Folder> &f = i.folders[key];
    if (!f)
        f = std::make_shared<Folder>();
    return f;
}

void trapNote(QStringList *notes, int number, const QString &description, int line)
{
    *notes << ErrorMessage(number, description, QStringLiteral("DoDeleteOld"), QStringLiteral("Module"),
                           QStringLiteral("modSoftwareLog"), line);
}
} // namespace

void deleteOld(const QString &logFile, int days, const QDateTime &now, QStringList *notes)
{
    if (days <= 0)
        return;
    std::function<QDateTime(const QString &)> reader;
    qint64 clockNow = 0;
    {
        const std::lock_guard lk(index().lock);
        reader = index().reader;
        clockNow = index().clock.elapsed();
    }
    const auto readTime = [&reader](const QString &path) {
        return reader ? reader(path) : SystemServices::fileModified(path);
    };
    const std::shared_ptr<Folder> folder = folderNamed(folderOf(logFile));
    const std::lock_guard lk(folder->lock);
    const QString prefix = GetFolderPart(logFile);
    if (!folder->walked || clockNow - folder->walkedAt >= ArchiveWalkPeriodMs)
        walk(*folder, prefix.isEmpty() ? QStringLiteral(".") : prefix, clockNow);
    takeAdded(*folder);
    const auto it = folder->logs.find(GetFileNamePart(logFile, 1).toCaseFolded());
    if (it == folder->logs.end())
        return;
    Log &log = *it;
    const qint64 nowMs = wallMs(now);
    const qint64 age = qint64(days) * DayMs;
    if (!log.unknown && (log.earliest == Never || log.earliest + age >= nowMs))
        return; // nothing of this log is old enough yet
    for (qsizetype i = 0; i < log.archives.size();) {
        Archive &a = log.archives[i];
        const QString path = prefix + a.name;
        // A time read before is read again before the archive goes: it may have been written since.
        if (!a.known || a.written + age < nowMs) {
            const QDateTime written = readTime(path);
            if (!written.isValid()) {
                if (!QFileInfo::exists(path)) {
                    log.archives.removeAt(i); // deleted by someone else
                    continue;
                }
                // Without its time the age of an archive is unknown: it is kept.
                *notes << QStringLiteral("The time of ") + path +
                              QStringLiteral(" cannot be read; the archive is kept.");
                a.known = false;
                ++i;
                continue;
            }
            a.written = wallMs(written);
            a.known = true;
        }
        if (a.written + age < nowMs) {
            if (QFile::remove(path) || !QFileInfo::exists(path)) {
                log.archives.removeAt(i);
                continue;
            }
            trapNote(notes, 70, QStringLiteral("Permission denied"), __LINE__);
        }
        ++i;
    }
    settle(log);
}

void added(const QString &archivePath)
{
    const std::shared_ptr<Folder> folder = folderNamed(folderOf(archivePath));
    if (!folder->listed)
        return; // the first walk finds it
    const std::lock_guard lk(folder->addedLock);
    folder->added << GetFileNamePart(archivePath, 0);
}

void setTimeReader(std::function<QDateTime(const QString &path)> reader)
{
    const std::lock_guard lk(index().lock);
    index().reader = std::move(reader);
    index().folders.clear();
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace ArchiveIndex
