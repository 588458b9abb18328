#include "LogFileRequests.h"

#include "LogIdentity.h"
#include "PlainFile.h"
#include "SoftwareLogCycle.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modSoftwareLog.h"

namespace LogFileRequests {

void clear(const QString &file, SoftwareLogCycle *cycle, QObject *listener,
           std::function<void(const QString &)> done)
{
    if (cycle)
        cycle->clearLog(file, listener, std::move(done));
    else
        clearNow(file, listener, std::move(done));
}

void clearNow(const QString &file, QObject *listener, std::function<void(const QString &)> done)
{
    // On the log's folder's queue: never between a delivery's read and its archive. Carried out at the end
    // like an entry, whoever waits for it.
    LogIdentity::run<QString>(
        listener, file, [](const QString &physical) { return PlainFile::clear(physical); }, std::move(done),
        Background::AtEnd::Finish);
}

void look(const QString &file, QObject *listener, std::function<void(const DesktopFile::Look &)> done)
{
    LogIdentity::run<DesktopFile::Look>(
        listener, file, [file](const QString &) { return DesktopFile::look(file); }, std::move(done));
}

void nextFreeName(const QString &path, QObject *listener, std::function<void(const QString &)> done)
{
    struct Found
    {
        QString name;
        QString trapText; // every name of the series is taken
    };
    LogIdentity::run<Found>(
        listener, path,
        [path](const QString &) {
            Found found;
            found.name = GetNextAvailFile(path, false, &found.trapText);
            return found;
        },
        [done = std::move(done)](const Found &found) {
            if (!found.trapText.isEmpty())
                WriteErrorLog(found.trapText);
            done(found.name);
        },
        Background::AtEnd::Drop);
}

} // namespace LogFileRequests
