#include "LogIdentity.h"

#include "PhysicalPath.h"

#include <QDir>
#include <QHash>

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

// A piece of a name's work that waits for the name to be learned (or learned anew).
struct Waiting
{
    Work fn;
    Background::AtEnd atEnd = Background::AtEnd::Drop;
};

struct Name
{
    std::optional<Id> log;        // the log it means, once learned
    bool linked = false;          // it reaches its file through a link: looked at again by each piece
    std::vector<Waiting> waiting; // its work until it is learned, or until the pieces queued under
                                  // the file it meant before have gone on to the new one
    bool lookingUp = false;       // a worker looks it up
    int queued = 0;               // its pieces queued under log, not begun yet
    int stale = 0;                // its pieces queued under a file it no longer means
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

void runPiece(const QString &absolute, const Id &startedFor, const Waiting &w);

// Queues one piece of the name's work on the queue of the file it means (from a running piece:
// handed on). Under the lock.
bool queuePiece(const QString &absolute, Name &n, Waiting w, bool handedOn)
{
    const Id log = *n.log;
    const Background::AtEnd atEnd = w.atEnd;
    auto piece = [absolute, log, w = std::move(w)] { runPiece(absolute, log, w); };
    const bool started = handedOn ? Background::handOn(queueOf(log), std::move(piece), atEnd)
                                  : Background::start(queueOf(log), std::move(piece), atEnd);
    if (started)
        ++n.queued;
    return started;
}

// Hands the work that waited on to the file the name means, after the pieces before it. Under the
// lock, from a running piece.
void releaseWaiting(const QString &absolute, Name &n)
{
    std::vector<Waiting> waiting;
    waiting.swap(n.waiting);
    for (Waiting &w : waiting)
        queuePiece(absolute, n, std::move(w), true);
}

// The name means log now (it was looked up, or its link leads elsewhere now). The pieces still
// queued under the file it meant before go on to log as they come to run, in order; the work
// started meanwhile waits behind them. Under the lock.
void learn(const QString &absolute, Name &n, const Id &log)
{
    n.log = log;
    n.linked = log != asWritten(absolute);
    n.lookingUp = false;
    n.stale += n.queued;
    n.queued = 0;
}

// One piece of the name's work, on the queue of the file it meant when the piece was queued.
void runPiece(const QString &absolute, const Id &startedFor, const Waiting &w)
{
    bool linked = false;
    {
        const std::lock_guard lk(names().lock);
        Name &n = names().names[absolute];
        if (n.log != startedFor) {
            // Queued under a file the name no longer means: on to the one it means, in order.
            --n.stale;
            queuePiece(absolute, n, w, true);
            if (n.stale == 0)
                releaseWaiting(absolute, n);
            return;
        }
        --n.queued;
        linked = n.linked;
    }
    if (linked) {
        // The link may lead elsewhere now: the piece works on the file it leads to, on that file's
        // queue, so that one file never has two writers.
        const Id now = resolve(absolute);
        if (now != startedFor) {
            const std::lock_guard lk(names().lock);
            Name &n = names().names[absolute];
            learn(absolute, n, now);
            queuePiece(absolute, n, w, true);
            if (n.stale == 0)
                releaseWaiting(absolute, n);
            return;
        }
    }
    if (w.atEnd == Background::AtEnd::Finish || !Background::ending())
        w.fn(startedFor.file);
}

// The look at the file system that learns what the name means, on the queue of its folder as
// written: where the name's work runs if it means the file as written, which it does unless a link
// leads elsewhere. Its work then runs right there, in the order it came; otherwise it is handed on,
// in order, to the queue of the file it means. Under the lock.
void lookUp(const QString &absolute, Name &n)
{
    const Id written = asWritten(absolute);
    n.lookingUp = Background::start(
        queueOf(written),
        [absolute, written] {
            const Id log = resolve(absolute);
            std::vector<Waiting> here;
            {
                const std::lock_guard lk(names().lock);
                Name &learned = names().names[absolute];
                learn(absolute, learned, log);
                if (log == written)
                    here.swap(learned.waiting);
                else
                    releaseWaiting(absolute, learned);
            }
            for (const Waiting &w : here)
                if (w.atEnd == Background::AtEnd::Finish || !Background::ending())
                    w.fn(log.file);
        },
        Background::AtEnd::Finish);
    if (!n.lookingUp)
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

bool startOnFileQueue(const QString &file, std::function<void()> fn)
{
    return Background::handOn(queueOf(idOfFile(file)), std::move(fn), Background::AtEnd::Finish);
}

bool start(const QString &name, Work fn, Background::AtEnd atEnd)
{
    if (Background::ending())
        return false;
    const QString absolute = absoluteAsWritten(name);
    const std::lock_guard lk(names().lock);
    Name &n = names().names[absolute];
    if (n.log && n.waiting.empty() && n.stale == 0)
        return queuePiece(absolute, n, {std::move(fn), atEnd}, false);
    n.waiting.push_back({std::move(fn), atEnd});
    if (n.log)
        return true; // behind the pieces that go on to the file the name means now
    if (!n.lookingUp)
        lookUp(absolute, n);
    return n.lookingUp;
}

} // namespace LogIdentity
