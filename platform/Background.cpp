#include "Background.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Background {

namespace {
// Threads that may run pieces at the same time, not counting those whose piece has run longer
// than StuckAfterMs: file work gains nothing from more, and a queue whose piece is stuck must not
// hold the others back, so a stuck thread is not counted and another one is made beside it. A
// queue that has waited StuckAfterMs for a thread gets one whatever the others do, so that a
// folder that answers waits at most that long behind a crowd of folders that stopped at once.
constexpr int AnsweringThreads = 4;
// How often the end of the program looks whether a thread must be made for what it waits for.
constexpr int EndLookMs = 50;

struct Piece
{
    std::function<void()> fn;
    AtEnd atEnd = AtEnd::Drop;
};

struct Queue
{
    std::deque<Piece> pieces;
    bool running = false;  // a thread runs one of its pieces
    bool ready = false;    // it waits in the ready list for a thread
    qint64 readySince = 0; // when it began to wait there (pool clock, ms)
    bool toldStuck = false;
    bool toldWaiting = false; // said waiting for a thread that could not be had
};

struct Worker
{
    bool busy = false;
    qint64 since = 0; // when its piece began (pool clock, ms)
    QString queue;    // the queue of that piece
};

struct Pool
{
    std::mutex lock;
    std::condition_variable work;  // a queue became ready, or the work is over
    std::condition_variable ended; // a piece ended
    std::unordered_map<QString, Queue> queues;
    std::deque<QString> ready; // queues with pieces that no thread runs yet, in turn
    std::vector<Worker *> workers;
    int idle = 0;
    int maxThreads = 0; // a test's bound, else MaxThreads
    bool recheckPending = false;
    std::atomic<bool> closing{false}; // the program ends: no new work, no result handed back
    QSet<QString> answeredAtEnd;      // queues that ended a piece during the end's wait
    bool over = false;                // the end's wait is over: the threads take nothing more
    std::function<void(const QString &)> stuckReporter;
    std::function<void(const QString &, const QStringList &)> waitReporter;
    std::vector<std::function<void()>> endReports;
    std::function<void(std::function<void()>)> makeThread;
    QElapsedTimer clock;
};

// The pool is never destroyed: a thread left in a stuck call when the program ends may still come
// back to it while the process goes.
Pool &pool();

int threadBound(const Pool &p)
{
    return p.maxThreads > 0 ? p.maxThreads : MaxThreads;
}

void markReady(Pool &p, const QString &name, Queue &q)
{
    q.ready = true;
    q.readySince = p.clock.elapsed();
    p.ready.push_back(name);
    p.work.notify_one();
}

// After a piece ended: the queue waits for a thread again when it has a piece to run, and goes
// when it holds nothing. Called under the lock.
void settle(Pool &p, std::unordered_map<QString, Queue>::iterator it)
{
    Queue &q = it->second;
    if (q.running || q.ready)
        return;
    if (!p.over && !q.pieces.empty())
        markReady(p, it->first, q);
    else if (q.pieces.empty())
        p.queues.erase(it);
}

void runWorker(Worker *self)
{
    Pool &p = pool();
    std::unique_lock lk(p.lock);
    for (;;) {
        p.work.wait(lk, [&p] { return p.over || !p.ready.empty(); });
        if (p.over)
            return;
        const QString name = p.ready.front();
        p.ready.pop_front();
        Queue &q = p.queues[name];
        q.ready = false;
        if (q.pieces.empty())
            continue;
        q.running = true;
        Piece piece = std::move(q.pieces.front());
        q.pieces.pop_front();
        --p.idle;
        self->busy = true;
        self->since = p.clock.elapsed();
        self->queue = name;
        lk.unlock();
        piece.fn();
        piece.fn = nullptr; // what it held goes here, outside the lock
        lk.lock();
        self->busy = false;
        ++p.idle;
        if (p.closing)
            p.answeredAtEnd.insert(name);
        const auto it = p.queues.find(name);
        it->second.running = false;
        settle(p, it);
        p.ended.notify_all();
    }
}

void scheduleRecheck(Pool &p);

// One more thread; false when the system would not make it (the work waits for a later try).
bool addThread(Pool &p)
{
    auto *w = new Worker;
    p.workers.push_back(w);
    ++p.idle;
    try {
        if (p.makeThread)
            p.makeThread([w] { runWorker(w); });
        else
            std::thread(runWorker, w).detach();
    } catch (const std::system_error &) {
        p.workers.pop_back();
        --p.idle;
        delete w;
        return false;
    }
    return true;
}

// Makes threads for the ready queues that no idle thread will take, up to the bound: as long as
// fewer than AnsweringThreads are idle or running a young piece, for every queue that has waited
// StuckAfterMs, and for everything at the end. Called under the lock.
void ensureThreads(Pool &p)
{
    const int waiting = int(p.ready.size());
    if (p.idle >= waiting)
        return;
    const qint64 now = p.clock.elapsed();
    int live = p.idle;
    for (const Worker *w : p.workers)
        if (w->busy && now - w->since < StuckAfterMs)
            ++live;
    // The ready list is in the order the queues began to wait: the long waits are in front.
    int overdue = 0;
    for (const QString &name : p.ready) {
        if (now - p.queues[name].readySince < StuckAfterMs)
            break;
        ++overdue;
    }
    while (p.idle < waiting && int(p.workers.size()) < threadBound(p) &&
           (live < AnsweringThreads || p.idle < overdue || p.closing)) {
        if (!addThread(p))
            break;
        ++live;
    }
    if (p.idle < waiting)
        scheduleRecheck(p); // the busy threads may turn out stuck, or a thread be made later: look again then
}

// The queues whose piece has run longer than StuckAfterMs and that were not said yet; they count
// as said from now on. Called under the lock.
QStringList newlyStuck(Pool &p)
{
    QStringList stuck;
    const qint64 now = p.clock.elapsed();
    for (const Worker *w : p.workers) {
        if (!w->busy || now - w->since < StuckAfterMs)
            continue;
        const auto it = p.queues.find(w->queue);
        if (it != p.queues.end() && !it->second.toldStuck) {
            it->second.toldStuck = true;
            stuck << w->queue;
        }
    }
    return stuck;
}

// The queues that have waited longer than StuckAfterMs and that no thread will take (the idle ones
// take the front of the ready list), not said yet; they count as said from now on. holders
// receives the queues whose pieces hold the threads. Called under the lock, after ensureThreads.
QStringList newlyWaiting(Pool &p, QStringList *holders)
{
    QStringList waiting;
    const qint64 now = p.clock.elapsed();
    for (size_t i = size_t(std::max(0, p.idle)); i < p.ready.size(); ++i) {
        Queue &q = p.queues[p.ready[i]];
        if (now - q.readySince >= StuckAfterMs && !q.toldWaiting) {
            q.toldWaiting = true;
            waiting << p.ready[i];
        }
    }
    if (!waiting.isEmpty()) {
        for (const Worker *w : p.workers)
            if (w->busy && !holders->contains(w->queue))
                *holders << w->queue;
        holders->sort();
    }
    return waiting;
}

// Whether a later look is needed: a piece runs that was not said stuck, or work waits for a thread
// (also one that is idle but has not taken it yet).
bool worthALook(Pool &p)
{
    if (!p.ready.empty())
        return true;
    for (const Worker *w : p.workers) {
        if (!w->busy)
            continue;
        const auto it = p.queues.find(w->queue);
        if (it != p.queues.end() && !it->second.toldStuck)
            return true;
    }
    return false;
}

void recheck()
{
    Pool &p = pool();
    QStringList stuck;
    QStringList waiting;
    QStringList holders;
    std::function<void(const QString &)> reportStuck;
    std::function<void(const QString &, const QStringList &)> reportWaiting;
    {
        const std::lock_guard lk(p.lock);
        p.recheckPending = false;
        if (p.closing)
            return;
        stuck = newlyStuck(p);
        ensureThreads(p);
        waiting = newlyWaiting(p, &holders);
        reportStuck = p.stuckReporter;
        reportWaiting = p.waitReporter;
        if (worthALook(p))
            scheduleRecheck(p);
    }
    if (reportStuck)
        for (const QString &queue : std::as_const(stuck))
            reportStuck(queue);
    if (reportWaiting)
        for (const QString &queue : std::as_const(waiting))
            reportWaiting(queue, holders);
}

void scheduleRecheck(Pool &p)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (p.recheckPending || !app || p.closing)
        return;
    p.recheckPending = true;
    QMetaObject::invokeMethod(
        app, [] { QTimer::singleShot(StuckAfterMs, QCoreApplication::instance(), recheck); },
        Qt::QueuedConnection);
}

void shutDownAtExit()
{
    shutDown(ShutdownWaitMs);
}

Pool &pool()
{
    static Pool *p = [] {
        auto *made = new Pool;
        made->clock.start();
        // The work ends as the application object goes, before it stops taking events. (Not at
        // the end of its event loop: a program may run its loop more than once.)
        qAddPostRoutine(shutDownAtExit);
        return made;
    }();
    return *p;
}

bool noneRunning(const Pool &p)
{
    for (const Worker *w : p.workers)
        if (w->busy)
            return false;
    return true;
}

// Takes the queued pieces out of the queues, those to be dropped only or all of them; the queues
// left with work wait for a thread. Called under the lock.
void takeQueued(Pool &p, bool all, std::deque<Piece> *out)
{
    p.ready.clear();
    for (auto &[name, q] : p.queues) {
        std::deque<Piece> kept;
        for (Piece &piece : q.pieces)
            (all || piece.atEnd == AtEnd::Drop ? *out : kept).push_back(std::move(piece));
        q.pieces = std::move(kept);
        q.ready = !q.running && !q.pieces.empty();
        if (q.ready) {
            q.readySince = p.clock.elapsed();
            p.ready.push_back(name);
        }
    }
    p.work.notify_all();
}
} // namespace

bool ending()
{
    return pool().closing;
}

bool answeredAtEnd(const QString &queue)
{
    Pool &p = pool();
    const std::lock_guard lk(p.lock);
    return p.answeredAtEnd.contains(queue);
}

void Return::post(std::function<void()> fn) const
{
    // Through the application object, which outlives every piece of work; the listener is asked
    // only there, on its own thread. Once the program ends there is no one left to tell.
    Pool &p = pool();
    const std::lock_guard lk(p.lock);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || p.closing)
        return;
    QMetaObject::invokeMethod(
        app,
        [listener = m_listener, fn = std::move(fn)] {
            if (listener && fn && !pool().closing)
                fn();
        },
        Qt::QueuedConnection);
}

void start(std::function<void()> fn)
{
    start(QString(), std::move(fn));
}

namespace {
// Puts the piece at the end of the queue. During the end's wait, a piece handed on that must be
// carried out is still taken; everything else is refused once the end has begun.
bool enqueue(const QString &queue, std::function<void()> fn, AtEnd atEnd, bool handedOn)
{
    Pool &p = pool();
    std::unique_lock lk(p.lock);
    if (p.over || (p.closing && !(handedOn && atEnd == AtEnd::Finish)))
        return false;
    Queue &q = p.queues[queue];
    q.pieces.push_back({std::move(fn), atEnd});
    if (!q.running && !q.ready)
        markReady(p, queue, q);
    ensureThreads(p);
    // A piece that turns out stuck is said, and the work behind it gets a thread.
    scheduleRecheck(p);
    return true;
}
} // namespace

bool start(const QString &queue, std::function<void()> fn, AtEnd atEnd)
{
    return enqueue(queue, std::move(fn), atEnd, false);
}

bool handOn(const QString &queue, std::function<void()> fn, AtEnd atEnd)
{
    return enqueue(queue, std::move(fn), atEnd, true);
}

void setStuckReporter(std::function<void(const QString &)> report)
{
    Pool &p = pool();
    const std::lock_guard lk(p.lock);
    p.stuckReporter = std::move(report);
}

void whenEnded(std::function<void()> report)
{
    Pool &p = pool();
    const std::lock_guard lk(p.lock);
    p.endReports.push_back(std::move(report));
}

void setWaitReporter(std::function<void(const QString &, const QStringList &)> report)
{
    Pool &p = pool();
    const std::lock_guard lk(p.lock);
    p.waitReporter = std::move(report);
}

void setThreadMakerForTests(std::function<void(std::function<void()>)> make)
{
    Pool &p = pool();
    const std::lock_guard lk(p.lock);
    p.makeThread = std::move(make);
}

void setMaxThreadsForTests(int threads)
{
    Pool &p = pool();
    const std::lock_guard lk(p.lock);
    p.maxThreads = threads;
}

bool shutDown(int waitMs)
{
    Pool &p = pool();
    std::deque<Piece> dropped;
    std::vector<std::function<void()>> reports;
    std::unique_lock lk(p.lock);
    if (p.closing)
        return noneRunning(p) && p.ready.empty();
    p.closing = true;
    takeQueued(p, false, &dropped);
    // What must be finished runs on, within the bound; a thread is made for it where the others
    // are stuck.
    const auto allEnded = [&p] { return noneRunning(p) && p.ready.empty(); };
    QElapsedTimer waited;
    waited.start();
    while (!allEnded() && waited.elapsed() < waitMs) {
        ensureThreads(p);
        const qint64 left = qMax<qint64>(0, waitMs - waited.elapsed());
        p.ended.wait_for(lk, std::chrono::milliseconds(qMin<qint64>(left, EndLookMs)));
    }
    const bool ended = allEnded();
    p.over = true;
    takeQueued(p, true, &dropped);
    p.work.notify_all();
    reports.swap(p.endReports);
    lk.unlock();
    dropped.clear(); // the dropped pieces' captures go outside the lock
    for (const auto &report : reports)
        report();
    return ended;
}

} // namespace Background
