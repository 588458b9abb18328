#include "LogIdentity.h"

#include "PhysicalPath.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace LogIdentity {

namespace {
Id idOfFile(const QString &file)
{
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    return {slash > 0 ? file.left(slash) : QStringLiteral("/"), file};
}

// The name as written, made absolute: what a name means is learned once per spelling.
QString absoluteAsWritten(const QString &name)
{
    return QDir::isAbsolutePath(name) ? name : QDir::currentPath() + QLatin1Char('/') + name;
}

Id asWritten(const QString &absolute)
{
    return idOfFile(QDir::cleanPath(absolute));
}

QString laneOf(const Id &log, Lane lane)
{
    return lane == Lane::File ? log.file : QString();
}

// The log's work that came before its name was known, in order.
struct Waiting
{
    std::function<void()> fn;
    Background::AtEnd atEnd = Background::AtEnd::Drop;
    Lane lane = Lane::File;
};

struct Name
{
    std::optional<Id> log;        // the log it means, once learned
    std::vector<Waiting> waiting; // its work until then
    bool lookingUp = false;       // a worker looks it up
};

// Every name used, under one lock; the lock is held for bookkeeping only, never across a look at
// the file system.
struct Names
{
    std::mutex lock;
    QHash<QString, Name> names;
};

Names &names()
{
    static Names *n = new Names; // the workers may come back to it as the process goes
    return *n;
}
} // namespace

namespace {
// Takes the work that waited for the name, now that it means log. When the look's own piece may run
// it (the name means the file as written), it goes to *here, in order; otherwise it is handed on to
// the log's lane, in order. Under the lock.
void learn(Name &n, const Id &log, bool asWritten, std::vector<Waiting> *here)
{
    n.log = log;
    n.lookingUp = false;
    for (Waiting &w : n.waiting) {
        if (asWritten)
            here->push_back(std::move(w));
        else
            Background::handOn(queueOf(log), std::move(w.fn), w.atEnd, laneOf(log, w.lane));
    }
    n.waiting.clear();
}

// The look at the file system that learns what the name means, in the lane of the file as written
// on the queue of its folder as written: where the name's work would run if it means that file,
// which it does unless a link leads elsewhere. Its work then runs right there, in the order it came;
// otherwise it is handed on, in order, to the lane of the file it means.
void lookUp(const QString &absolute)
{
    const Id written = asWritten(absolute);
    const bool started = Background::start(
        queueOf(written),
        [absolute, written] {
            const Id log = resolve(absolute);
            std::vector<Waiting> here;
            {
                const std::lock_guard lk(names().lock);
                learn(names().names[absolute], log, log == written, &here);
            }
            for (Waiting &w : here)
                if (w.atEnd == Background::AtEnd::Finish || !Background::ending())
                    w.fn();
        },
        Background::AtEnd::Finish, written.file);
    Name &n = names().names[absolute];
    n.lookingUp = started;
    if (!started)
        n.waiting.clear(); // the program ends: what waited is dropped, as a refused start drops it
}
} // namespace

Id resolve(const QString &name)
{
    return idOfFile(PhysicalPath::of(name));
}

Id known(const QString &name)
{
    const QString absolute = absoluteAsWritten(name);
    const std::lock_guard lk(names().lock);
    const auto it = names().names.constFind(absolute);
    return it != names().names.cend() && it->log ? *it->log : asWritten(absolute);
}

QString queueOf(const Id &log)
{
    return QStringLiteral("software logs in ") + log.folder;
}

bool start(const QString &name, std::function<void()> fn, Background::AtEnd atEnd, Lane lane)
{
    if (Background::ending())
        return false;
    const QString absolute = absoluteAsWritten(name);
    const std::lock_guard lk(names().lock);
    Name &n = names().names[absolute];
    if (n.log && n.waiting.empty())
        return Background::start(queueOf(*n.log), std::move(fn), atEnd, laneOf(*n.log, lane));
    n.waiting.push_back({std::move(fn), atEnd, lane});
    if (!n.lookingUp)
        lookUp(absolute);
    return n.lookingUp;
}

} // namespace LogIdentity
