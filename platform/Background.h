// Work done away from the UI thread, with its result handed back to the UI thread: a long job (a
// large log read and decoded, a file on a folder that answers slowly) must never hold up the
// program.
//
// Work goes into queues. The pieces of one queue run one after another in the order they came; the
// queues run side by side, so a piece that blocks (a log folder on a share that stopped answering)
// holds back only the pieces of its own queue. The threads that run them last as long as the
// program: work comes in bursts (every site's log in the same minute), and threads that came for
// each burst and went after it would each take an allocator arena of their own, spreading what a
// burst leaves behind over ever more heaps.
//
// When the program ends (its application object goes), pieces still queued are dropped and the
// running ones get a bounded time (ShutdownWaitMs) to end; a piece that is still stuck (in a system
// call on a folder that does not answer) is left behind, and never keeps the process alive.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace Background {

// How long the end of the program waits for the pieces that run at that moment.
inline constexpr int ShutdownWaitMs = 500;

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
bool start(const QString &queue, std::function<void()> fn);

// Runs work on a queue and hands its result to done on the UI thread, while the listener lives.
template <typename T>
void run(QObject *listener, const QString &queue, std::function<T()> work, std::function<void(T)> done)
{
    const Return back(listener);
    start(queue, [back, work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<T>(work());
        back.post([done, result] { done(std::move(*result)); });
    });
}
// The same on the shared queue.
template <typename T> void run(QObject *listener, std::function<T()> work, std::function<void(T)> done)
{
    run<T>(listener, QString(), std::move(work), std::move(done));
}

// Ends the background work: queued pieces are dropped, later ones refused, results no longer
// handed back, and the running pieces get up to waitMs to end. It runs as the application object
// goes; a second call does nothing. Returns whether every running piece ended in time.
bool shutDown(int waitMs = ShutdownWaitMs);

} // namespace Background
