// Which log a name means, and where its file work runs. A log is known by its file, not by the way
// a site spells it: "logs/site.html", "./logs/site.html", "logs/x/../site.html", the same file
// through a linked folder or a link to the file are one log, with one writer: the lane of that file
// on the queue of its folder (Background). So the entries of every site that shares a log keep their
// order, and none lands inside a delivery.
//
// What a name means is the file system's to say (links), and the UI thread never looks at the file
// system (a share that stops answering would hold every site's polling). So a name is looked up on
// a worker the first time it is used: its first work waits, in the order it came, while the worker
// of the folder as written finds the file, and is then handed on to the file's lane; from then on
// the name's work goes to that lane at once. Every name a site has used is learned once per run: a
// link changed while the program runs keeps its first file's lane (its file work follows the link).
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

// The log's file work runs in the log's own lane (File), or in the folder's (Folder: a look that
// only reads).
enum class Lane { File, Folder };

// Starts fn on the log's queue, in its lane or the folder's, after the work of the log started
// before it. False when the program is ending: nothing runs.
bool start(const QString &name, std::function<void()> fn, Background::AtEnd atEnd = Background::AtEnd::Drop,
           Lane lane = Lane::File);

// Runs work on the log's queue and hands its result to done on the UI thread while the listener
// lives (Background::run). False when the program is ending: nothing runs.
template <typename T>
bool run(QObject *listener, const QString &name, std::function<T()> work, std::function<void(T)> done,
         Background::AtEnd atEnd = Background::AtEnd::Drop, Lane lane = Lane::File)
{
    return start(name, Background::handingBack(listener, std::move(work), std::move(done)), atEnd, lane);
}

} // namespace LogIdentity
