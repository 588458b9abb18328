// Work done away from the UI thread, with its result handed back to the UI thread: a long job (a
// large log read and decoded, a file on a folder that answers slowly) must never hold up the
// program.
//
// Work goes into queues. The pieces of one queue run one after another in the order they came; the
// queues run side by side, so a piece that blocks (a log folder on a share that stopped answering)
// holds back only the pieces of its own queue. The threads that run them last as long as the
// program: work comes in bursts (every site's log in the same minute), and threads that came for
// each burst and went after it would each take an allocator arena of their own, spreading what a
// burst leaves behind over ever more heaps. There are at most MaxThreads of them: beyond that,
// work waits for a thread to come free, and a thread that the system refuses to make is tried
// again later while the work waits.
//
// When the program ends (its application object goes), the pieces that must be carried out (data
// the program has taken, such as log entries) run on within a bounded time (ShutdownWaitMs in all),
// the other queued pieces are dropped, and the running ones get the same bounded time to end; a
// piece that is still stuck (in a system call on a folder that does not answer) is left behind,
// and never keeps the process alive.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace Background {

// How long the end of the program waits, in all, for the pieces that run at that moment and for
// those that must be carried out.
inline constexpr int ShutdownWaitMs = 2000;
// The most threads that run pieces: queues whose piece is stuck take one each, and past this
// bound the work of the other queues waits for a thread to come free.
inline constexpr int MaxThreads = 16;
// A piece that has run this long counts as stuck: it is said once (setStuckReporter), and another
// thread may be made beside its own for the queues that wait.
inline constexpr int StuckAfterMs = 1000;

// What the end of the program does with a piece still queued.
enum class AtEnd {
    Drop,   // dropped: the work can be done again by the next run, or is not worth the wait
    Finish, // carried out within the end's bounded wait
};

// The way back to the UI thread for one piece of work. Made on the UI thread with the object that
// waits for the result; post() may then be called from any thread: the function runs later on the
// UI thread (never inside post), and not at all once the listener is gone or the program ends.
class Return
{
public:
    explicit Return(QObject *listener) : m_listener(listener) {}
    void post(std::function<void()> fn) const;

private:
    QPointer<QObject> m_listener;
};

// Starts fn on the program's shared queue, after the work started there before it.
void start(std::function<void()> fn);
// Starts fn on the named queue (for example a folder), after the work started there before it.
// False when the program is ending: the piece is dropped.
bool start(const QString &queue, std::function<void()> fn, AtEnd atEnd = AtEnd::Drop);

// Who is told, on the UI thread, of a queue whose piece has run longer than StuckAfterMs (the
// work behind it waits): once for the queue, and again only after it has emptied. Named once at
// start-up; none by default.
void setStuckReporter(std::function<void(const QString &queue)> report);
// Runs report once the end's wait is over (what had to be carried out has run or was given up),
// on the thread that ends the program.
void whenEnded(std::function<void()> report);
// Test hook: makes a thread that runs fn, or throws std::system_error as the system may when it
// cannot make one. None: an ordinary detached thread.
void setThreadMakerForTests(std::function<void(std::function<void()> fn)> make);

// Runs work on a queue and hands its result to done on the UI thread, while the listener lives.
// False when the program is ending: nothing runs.
template <typename T>
bool run(QObject *listener, const QString &queue, std::function<T()> work, std::function<void(T)> done,
         AtEnd atEnd = AtEnd::Drop)
{
    const Return back(listener);
    return start(
        queue,
        [back, work = std::move(work), done = std::move(done)] {
            auto result = std::make_shared<T>(work());
            back.post([done, result] { done(std::move(*result)); });
        },
        atEnd);
}
// The same on the shared queue.
template <typename T> void run(QObject *listener, std::function<T()> work, std::function<void(T)> done)
{
    run<T>(listener, QString(), std::move(work), std::move(done));
}

// Ends the background work: later pieces are refused and results no longer handed back; the
// queued pieces to be finished run on, and the running pieces end, within waitMs in all; what is
// left then (and every piece to be dropped) is dropped, and the whenEnded reports run. It runs as
// the application object goes; a second call does nothing. Returns whether all that work ended in
// time.
bool shutDown(int waitMs = ShutdownWaitMs);

} // namespace Background
