// Which log a name means, and where its file work runs. A log is known by its file, not by the way
// a site spells it: "logs/site.html", "./logs/site.html", "logs/x/../site.html", the same file
// through a linked folder or a link to the file are one log, with one writer: the queue of its
// folder (Background), which runs one piece at a time. So the entries of every site that shares a
// log keep their order, and none lands inside a delivery.
//
// What a name means is the file system's to say (links), and the UI thread never looks at the file
// system (a share that stops answering would hold every site's polling). So a name is looked up on
// a worker the first time it is used: its first work waits, in the order it came, while the worker
// of the folder as written finds the file, and is then handed on to the file's queue; from then on
// the name's work goes to that queue at once. Each piece is given the file the name was learned
// as, and works on that file, never on the name: the file a piece touches is the one whose queue
// it runs on. A name that reaches its file through a link is looked at again by each piece before
// it runs: when the link leads elsewhere now, the name is learned anew, and its pieces go to the
// new file's queue in the order they came.
#pragma once
#include "Background.h"

#include <QString>

#include <functional>
#include <memory>

namespace LogIdentity {

// A log's file and its folder, absolute.
struct Id
{
    QString folder;
    QString file;
    bool operator==(const Id &) const = default;
};

// The log that the name means, as the file system has it now (PhysicalPath: links followed; a file
// or folder not made yet as written). It looks at the file system: never on the UI thread.
Id resolve(const QString &name);
// The log as far as it is known without a look at the file system: the one learned for the name,
// else the name made absolute and cleaned as written.
Id known(const QString &name);
// The queue of a log folder's file work.
QString queueOf(const Id &log);

// A piece of a log's work: it is given the log's file (absolute, every link followed).
using Work = std::function<void(const QString &file)>;

// Starts fn on the log's queue, after the work of the log started before it. False when the
// program is ending: nothing runs.
bool start(const QString &name, Work fn, Background::AtEnd atEnd = Background::AtEnd::Drop);

// Starts fn on the queue of the folder of a file (every link followed already: an archive made
// beside a log), from any thread, after the work started there before it; carried out within the
// end's wait. False once that wait is over: nothing runs.
bool startOnFileQueue(const QString &file, std::function<void()> fn);

// Runs work on the log's queue and hands its result to done on the UI thread while the listener
// lives (Background::run). False when the program is ending: nothing runs.
template <typename T>
bool run(QObject *listener, const QString &name, std::function<T(const QString &file)> work,
         std::function<void(T)> done, Background::AtEnd atEnd = Background::AtEnd::Drop)
{
    const Background::Return back(listener);
    return start(
        name,
        [back, work = std::move(work), done = std::move(done)](const QString &file) {
            auto result = std::make_shared<T>(work(file));
            back.post([done, result] { done(std::move(*result)); });
        },
        atEnd);
}

} // namespace LogIdentity
