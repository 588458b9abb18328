// Work done away from the UI thread, with its result handed back to the UI thread: a long job (a
// large log read and decoded, a file on a folder that answers slowly) must never hold up the
// program.
//
// Work goes into queues. The pieces of one queue run one after another in the order they came; the
// queues run side by side, so a piece that blocks (a log folder on a share that stopped answering)
// holds back only the pieces of its own queue.
// The threads that run them last as long as the program: work comes in bursts (every site's log
// in the same minute), and threads that came for each burst and went after it would each take an
// allocator arena of their own, spreading what a burst leaves behind over ever more heaps. A few
// threads serve the queues that answer; a queue whose piece is stuck keeps its thread, and the
// others get new ones, so a folder that answers is never held up by folders that do not. The
// threads are bounded (MaxThreads), far beyond what stuck folders take in practice; work that
// waits for a thread all the same is said once, with the queues that hold the threads, and a
// thread that the system refuses to make is tried again later while the work waits.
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
#include <QStringList>

#include <functional>
#include <memory>

namespace Background {

// How long the end of the program waits, in all, for the pieces that run at that moment and for
// those that must be carried out.
inline constexpr int ShutdownWaitMs = 2000;
// The most threads that run pieces: queues whose piece is stuck take one each, and past this
// bound the work of the other queues waits for a thread to come free. Each folder that stops
// answering holds one; a thread costs little more than its stack's address space.
inline constexpr int MaxThreads = 256;
// A piece that has run this long counts as stuck: it is said once (setStuckReporter), and another
// thread may be made beside its own for the queues that wait. A queue that has waited this long
// for a thread gets one, up to MaxThreads, and is said once when it cannot (setWaitReporter).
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
// The same from a piece that runs, for work it passes on to another queue (a piece that finds out
// where its work belongs): as long as the end's wait lasts, a piece handed on that must be carried
// out is taken and carried out within that wait.
bool handOn(const QString &queue, std::function<void()> fn, AtEnd atEnd = AtEnd::Drop);

// Whether the program is ending: a long piece (a large file read) may stop early, since its result
// can no longer be handed back. Safe from any thread.
bool ending();

// Whether a piece of the queue ended while the end's wait lasted: the queue's work went on then, and
// what it did not reach was left behind by the end's bound, not by a queue that had stopped.
bool answeredAtEnd(const QString &queue);

// Who is told, on the UI thread, of a queue whose piece has run longer than StuckAfterMs (the
// work behind it waits): once for the queue, and again only after it has emptied. Named once at
// start-up; none by default.
void setStuckReporter(std::function<void(const QString &queue)> report);
// Who is told, on the UI thread, of a queue that has waited longer than StuckAfterMs for a thread
// that cannot be had (every thread is held, or the system makes no more): once for the queue, with
// the queues whose pieces hold the threads then.
void setWaitReporter(std::function<void(const QString &queue, const QStringList &holders)> report);
// Runs report once the end's wait is over (what had to be carried out has run or was given up),
// on the thread that ends the program.
void whenEnded(std::function<void()> report);
// Test hook: makes a thread that runs fn, or throws std::system_error as the system may when it
// cannot make one. None: an ordinary detached thread.
void setThreadMakerForTests(std::function<void(std::function<void()> fn)> make);
// Test hook: the bound on threads in place of MaxThreads (0: MaxThreads again).
void setMaxThreadsForTests(int threads);

// A piece that runs work and hands its result to done on the UI thread, while the listener lives.
template <typename T>
std::function<void()> handingBack(QObject *listener, std::function<T()> work, std::function<void(T)> done)
{
    const Return back(listener);
    return [back, work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<T>(work());
        back.post([done, result] { done(std::move(*result)); });
    };
}

// Runs work on a queue and hands its result to done on the UI thread, while the listener lives.
// False when the program is ending: nothing runs.
template <typename T>
bool run(QObject *listener, const QString &queue, std::function<T()> work, std::function<void(T)> done,
         AtEnd atEnd = AtEnd::Drop)
{
    return start(queue, handingBack(listener, std::move(work), std::move(done)), atEnd);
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
