#include "Background.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Background {

namespace {
// Threads that may run pieces at the same time, not counting those whose piece has run longer
// than StuckAfterMs: file work gains nothing from more, and a queue whose piece is stuck must not
// hold the others back, so a stuck thread is not counted and another one is made beside it.
constexpr int AnsweringThreads = 4;
constexpr qint64 StuckAfterMs = 1000;

using Piece = std::function<void()>;

struct Queue
{
    std::deque<Piece> pieces;
    bool running = false; // a thread runs one of its pieces
    bool ready = false;   // it waits in the ready list for a thread
};

struct Worker
{
    bool busy = false;
    qint64 since = 0; // when its piece began (pool clock, ms)
};

struct Pool
{
    std::mutex lock;
    std::condition_variable work;  // a queue became ready, or the program ends
    std::condition_variable ended; // a piece ended
    std::unordered_map<QString, Queue> queues;
    std::deque<QString> ready; // queues with pieces that no thread runs yet, in turn
    std::vector<Worker *> workers;
    int idle = 0;
    bool recheckPending = false;
    std::atomic<bool> closing{false};
    QElapsedTimer clock;
};

// The pool is never destroyed: a thread left in a stuck call when the program ends may still come
// back to it while the process goes.
Pool &pool();

void runWorker(Worker *self)
{
    Pool &p = pool();
    std::unique_lock lk(p.lock);
    for (;;) {
        p.work.wait(lk, [&p] { return p.closing || !p.ready.empty(); });
        if (p.closing)
            return;
        const QString name = p.ready.front();
        p.ready.pop_front();
        Queue &q = p.queues[name];
        q.ready = false;
        q.running = true;
        Piece piece = std::move(q.pieces.front());
        q.pieces.pop_front();
        --p.idle;
        self->busy = true;
        self->since = p.clock.elapsed();
        lk.unlock();
        piece();
        piece = nullptr; // what it held goes here, outside the lock
        lk.lock();
        self->busy = false;
        ++p.idle;
        const auto it = p.queues.find(name);
        it->second.running = false;
        if (!p.closing && !it->second.pieces.empty()) {
            it->second.ready = true;
            p.ready.push_back(name);
        } else if (it->second.pieces.empty()) {
            p.queues.erase(it);
        }
        p.ended.notify_all();
    }
}

void scheduleRecheck(Pool &p);

// Makes threads for the ready queues that no idle thread will take, as long as fewer than
// AnsweringThreads are idle or running a young piece. Called under the lock.
void ensureThreads(Pool &p)
{
    if (p.idle >= int(p.ready.size()))
        return;
    const qint64 now = p.clock.elapsed();
    int live = p.idle;
    for (const Worker *w : p.workers)
        if (w->busy && now - w->since < StuckAfterMs)
            ++live;
    while (p.idle < int(p.ready.size()) && live < AnsweringThreads) {
        auto *w = new Worker;
        p.workers.push_back(w);
        ++p.idle;
        ++live;
        std::thread(runWorker, w).detach();
    }
    if (p.idle < int(p.ready.size()))
        scheduleRecheck(p); // the busy threads may turn out stuck: look again then
}

void scheduleRecheck(Pool &p)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (p.recheckPending || !app)
        return;
    p.recheckPending = true;
    QMetaObject::invokeMethod(
        app,
        [] {
            QTimer::singleShot(StuckAfterMs, QCoreApplication::instance(), [] {
                Pool &p = pool();
                const std::lock_guard lk(p.lock);
                p.recheckPending = false;
                if (!p.closing)
                    ensureThreads(p);
            });
        },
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
} // namespace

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

bool start(const QString &queue, std::function<void()> fn)
{
    Pool &p = pool();
    std::unique_lock lk(p.lock);
    if (p.closing)
        return false;
    Queue &q = p.queues[queue];
    q.pieces.push_back(std::move(fn));
    if (!q.running && !q.ready) {
        q.ready = true;
        p.ready.push_back(queue);
        p.work.notify_one();
    }
    ensureThreads(p);
    return true;
}

bool shutDown(int waitMs)
{
    Pool &p = pool();
    std::deque<Piece> dropped;
    std::unique_lock lk(p.lock);
    const auto noneRunning = [&p] {
        for (const Worker *w : p.workers)
            if (w->busy)
                return false;
        return true;
    };
    if (p.closing)
        return noneRunning();
    p.closing = true;
    for (auto &[name, q] : p.queues)
        for (Piece &piece : q.pieces)
            dropped.push_back(std::move(piece));
    for (auto &[name, q] : p.queues)
        q.pieces.clear();
    p.ready.clear();
    p.work.notify_all();
    const bool ended = p.ended.wait_for(lk, std::chrono::milliseconds(waitMs), noneRunning);
    lk.unlock();
    dropped.clear(); // the dropped pieces' captures go outside the lock
    return ended;
}

} // namespace Background
