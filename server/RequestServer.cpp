/*
 * Reads framed messages from the input descriptor and routes them: a new object goes to the
 * least-loaded pool thread, and its calls and release go to that thread's ObjectHost. Completions
 * come back through a mailbox to the server's thread, which writes them out. The pool starts at
 * the first create.
 */
#include "RequestServer.h"

#include "ObjectHost.h"
#include "RequestLink.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

using namespace RequestLink;

int RequestServer::poolSize()
{
    // idealThreadCount reports 1 when it cannot tell, so the pool keeps at least two threads.
    return std::max(2, QThread::idealThreadCount());
}

RequestServer::RequestServer(int inputFd, int outputFd, QObject *parent)
    : QObject(parent), m_in(inputFd), m_out(outputFd)
{
    ::fcntl(m_in, F_SETFL, ::fcntl(m_in, F_GETFL) | O_NONBLOCK);
    // Each time this fires, readInput drains the input down to EAGAIN.
    m_notifier = new QSocketNotifier(m_in, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RequestServer::readInput);
    m_trimTimer = startTimer(TrimInterval, Qt::VeryCoarseTimer);
}

void RequestServer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_trimTimer)
        trimMemory();
    else
        QObject::timerEvent(event);
}

// A connection takes buffers of several KB while its exchange runs; a thousand exchanges at once
// leave that much memory free in the heap afterwards, which the heap does not return by itself.
void RequestServer::trimMemory()
{
    // Skipped unless a completion was written since the last pass, so an idle server never trims.
    if (!m_exchangesEnded)
        return;
    m_exchangesEnded = false;
    ::malloc_trim(0);
}

RequestServer::~RequestServer()
{
    // The hosts and the objects left are deleted on their threads as those end.
    for (QThread *thread : std::as_const(m_pool)) {
        thread->quit();
        thread->wait();
        delete thread;
    }
}

void RequestServer::writeCompletion(quint32 id, quint32 seq, const QByteArray &body, qint32 status)
{
    Message m;
    m.kind = Kind::Complete;
    m.id = id;
    m.seq = seq;
    m.body = body;
    m.status = status;
    const QByteArray bytes = frame(m);
    m_exchangesEnded = true;
    qsizetype done = 0;
    // Loops over partial writes and retries a write cut short by a signal.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_out, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // The main program has gone: nobody is left to serve.
            ::_exit(0);
        }
    }
}

void RequestServer::postCompletion(quint32 id, quint32 seq, const QByteArray &body, qint32 status)
{
    // Runs on a host's thread; only the put that finds the box empty posts the wake-up, and later
    // completions go out with it.
    if (m_completions.put({id, seq, body, status}))
        QMetaObject::invokeMethod(this, "writeCompletions", Qt::QueuedConnection);
}

void RequestServer::writeCompletions()
{
    for (const Completion &c : m_completions.takeAll())
        writeCompletion(c.id, c.seq, c.body, c.status);
}

void RequestServer::readInput()
{
    char chunk[16384];
    bool closed = false;
    for (;;) {
        const ssize_t n = ::read(m_in, chunk, sizeof chunk);
        if (n > 0) {
            m_buffer.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is end of input; any error other than EAGAIN also ends it.
        closed = n == 0 || errno != EAGAIN;
        break;
    }

    for (;;) {
        Message m;
        // Takes every complete message buffered so far; at NeedMore the rest waits in m_buffer for
        // more bytes.
        const Take t = takeMessage(m_buffer, m);
        if (t == Take::NeedMore)
            break;
        if (t == Take::Bad) {
            closed = true;
            break;
        }
        switch (m.kind) {
        case Kind::Create:
            create(m.id);
            break;
        case Kind::Release:
            release(m.id);
            break;
        case Kind::Download:
        case Kind::Get: {
            const auto placed = m_objects.constFind(m.id);
            // An unknown object gets an empty completion with status 0, so the caller still
            // receives its one completion.
            if (placed == m_objects.cend())
                writeCompletion(m.id, m.seq, {}, 0);
            else
                m_hosts.at(*placed)->post(m);
            break;
        }
        case Kind::Complete:
            break;
        }
    }

    if (closed) {
        m_notifier->setEnabled(false);
        emit inputClosed();
    }
}

void RequestServer::startPool()
{
    for (int i = 0; i < poolSize(); ++i) {
        auto *thread = new QThread;
        thread->setStackSize(StackSize);
        auto *host = new ObjectHost([this](quint32 id, quint32 seq, const QByteArray &body, qint32 status) {
            postCompletion(id, seq, body, status);
        });
        host->moveToThread(thread);
        // The host's queued calls run on that thread, and the host is deleted there when the loop
        // ends.
        connect(thread, &QThread::finished, host, &QObject::deleteLater);
        thread->start();
        m_pool.append(thread);
        m_hosts.append(host);
        m_load.append(0);
    }
}

void RequestServer::create(quint32 id)
{
    // A repeated create is ignored, so the load is not counted twice.
    if (m_objects.contains(id))
        return;
    if (m_pool.isEmpty())
        startPool();
    // Picks the first thread of least load: loads 3, 1, 1 pick thread 1.
    const int at = int(std::min_element(m_load.cbegin(), m_load.cend()) - m_load.cbegin());
    ++m_load[at];
    m_objects.insert(id, at);
    Message m;
    m.kind = Kind::Create;
    m.id = id;
    m_hosts.at(at)->post(m);
}

void RequestServer::release(quint32 id)
{
    const auto placed = m_objects.constFind(id);
    if (placed == m_objects.cend())
        return;
    const int at = *placed;
    m_objects.erase(placed);
    // The load drops at once, though the object may live until its exchange is reported, so new
    // objects may meanwhile be placed here.
    --m_load[at];
    Message m;
    m.kind = Kind::Release;
    m.id = id;
    m_hosts.at(at)->post(m);
}
