#include "LogFileRequests.h"

#include "Background.h"
#include "PlainFile.h"
#include "SoftwareLogCycle.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modSoftwareLog.h"

#include <memory>
#include <utility>

namespace LogFileRequests {

namespace {
// Runs fn once the requests that the site's log cycle holds now have run (at once when it holds none, or
// when the cycle goes): work of the operator on the log then comes after the entries taken before
// it and before those taken after it, and never between a delivery's read and its archive. fn runs
// as the last of those requests ends, before the next one begins.
void afterLogRequests(SoftwareLogCycle *cycle, QObject *context, std::function<void()> fn)
{
    const int ahead = cycle ? cycle->requestsAhead() : 0;
    if (ahead == 0) {
        fn();
        return;
    }
    struct Wait
    {
        int ahead;
        std::function<void()> fn;
        QMetaObject::Connection done, gone;
    };
    auto wait = std::make_shared<Wait>(Wait{ahead, std::move(fn), {}, {}});
    const auto end = [wait] {
        QObject::disconnect(wait->done);
        QObject::disconnect(wait->gone);
        if (wait->fn)
            std::exchange(wait->fn, nullptr)();
    };
    wait->done = QObject::connect(cycle, &SoftwareLogCycle::tickDone, context, [wait, end] {
        if (--wait->ahead == 0)
            end();
    });
    wait->gone = QObject::connect(cycle, &QObject::destroyed, context, end);
}

} // namespace

void clear(const QString &file, SoftwareLogCycle *cycle, QObject *listener,
           std::function<void(const QString &)> done)
{
    afterLogRequests(cycle, listener, [file, listener, done = std::move(done)] {
        Background::run<QString>(
            listener, LogQueue(file), [file] { return PlainFile::clear(file); }, done);
    });
}

void look(const QString &file, QObject *listener, std::function<void(const DesktopFile::Look &)> done)
{
    Background::run<DesktopFile::Look>(
        listener, LogQueue(file), [file] { return DesktopFile::look(file); }, std::move(done));
}

void nextFreeName(const QString &path, QObject *listener, std::function<void(const QString &)> done)
{
    struct Found
    {
        QString name;
        QString trapText; // every name of the series is taken
    };
    Background::run<Found>(
        listener, LogQueue(path),
        [path] {
            Found found;
            found.name = GetNextAvailFile(path, false, &found.trapText);
            return found;
        },
        [done = std::move(done)](const Found &found) {
            if (!found.trapText.isEmpty())
                WriteErrorLog(found.trapText);
            done(found.name);
        });
}

} // namespace LogFileRequests
