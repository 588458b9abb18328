// Work done away from the UI thread, with its result handed back to the UI thread: a long job (a
// large log read and decoded, a document laid out and printed) must never hold up the program.
#pragma once
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace Background {

// The way back to the UI thread for one piece of work. Made on the UI thread with the object that
// waits for the result; post() may then be called from any thread: the function runs later on the
// UI thread (never inside post), and not at all once the listener is gone.
class Return
{
public:
    explicit Return(QObject *listener) : m_listener(listener) {}
    void post(std::function<void()> fn) const;

private:
    QPointer<QObject> m_listener;
};

// Starts fn on the program's background thread, after the work started before it: one thread, alive
// as long as the program, takes every piece in turn.
void start(std::function<void()> fn);

// Runs work on the background thread and hands its result to done on the UI thread, while the
// listener lives.
template <typename T> void run(QObject *listener, std::function<T()> work, std::function<void(T)> done)
{
    const Return back(listener);
    start([back, work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<T>(work());
        back.post([done, result] { done(std::move(*result)); });
    });
}

} // namespace Background
