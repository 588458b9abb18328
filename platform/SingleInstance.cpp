/*
 * Holds one lock file for the rest of the process; once held, acquire returns true again without
 * touching the file, and release drops it.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

namespace {
std::unique_ptr<QLockFile> g_lock;
}

namespace SingleInstance {

bool acquire(const QString &name)
{
    if (g_lock)
        return true;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder the lock file goes to the temporary folder.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    auto lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    // Only a lock whose process is gone counts as stale.
    lock->setStaleLockTime(0);
    // Waits zero time: returns false at once while another live process holds the file.
    if (!lock->tryLock(0))
        return false;
    g_lock = std::move(lock);
    return true;
}

void release()
{
    g_lock.reset();
}

} // namespace SingleInstance
