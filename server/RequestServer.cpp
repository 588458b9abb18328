#include "RequestServer.h"

#include "RequestLink.h"
#include "clsMain.h"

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
    return std::max(2, QThread::idealThreadCount());
}

RequestServer::RequestServer(int inputFd, int outputFd, QObject *parent)
    : QObject(parent), m_in(inputFd), m_out(outputFd)
{
    ::fcntl(m_in, F_SETFL, ::fcntl(m_in, F_GETFL) | O_NONBLOCK);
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
    if (!m_exchangesEnded)
        return;
    m_exchangesEnded = false;
    ::malloc_trim(0);
}

RequestServer::~RequestServer()
{
    // The objects left are deleted on their threads as those end.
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
    QMetaObject::invokeMethod(
        this, [this, id, seq, body, status] { writeCompletion(id, seq, body, status); },
        Qt::QueuedConnection);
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
        closed = n == 0 || errno != EAGAIN;
        break;
    }

    for (;;) {
        Message m;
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
            clsMain *object = m_objects.value(m.id).object;
            if (!object) {
                writeCompletion(m.id, m.seq, {}, 0);
                break;
            }
            // The call runs on the object's thread; a refused call is answered empty so that
            // the caller, which counts it as accepted, still receives its one completion.
            QMetaObject::invokeMethod(
                object,
                [this, object, m] {
                    const bool accepted =
                        m.kind == Kind::Download
                            ? object->HTTPReq_DOWNLOAD(m.host, m.port, m.file, m.timeOut, m.seq)
                            : object->HTTPReq_GET(m.host, m.port, m.file, m.request, m.timeOut, m.seq);
                    if (!accepted)
                        postCompletion(m.id, m.seq, {}, 0);
                },
                Qt::QueuedConnection);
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

void RequestServer::create(quint32 id)
{
    if (m_objects.contains(id))
        return;
    if (m_pool.isEmpty()) {
        for (int i = 0; i < poolSize(); ++i) {
            auto *thread = new QThread;
            thread->setStackSize(StackSize);
            thread->start();
            m_pool.append(thread);
            m_load.append(0);
        }
    }
    const int at = int(std::min_element(m_load.cbegin(), m_load.cend()) - m_load.cbegin());
    QThread *thread = m_pool.at(at);
    ++m_load[at];

    auto *object = new clsMain;
    object->moveToThread(thread);
    // Completions are emitted on the object's thread, with the status of the exchange they end.
    connect(
        object, &clsMain::DownloadComplete, object,
        [this, id, object](const QString &, qint32, const QString &, const QByteArray &raw, quint32 tag) {
            postCompletion(id, tag, raw, object->lastHttpStatus());
        },
        Qt::DirectConnection);
    connect(
        object, &clsMain::RequestComplete, object,
        [this, id, object](const QString &, qint32, const QString &, const QString &, const QByteArray &raw,
                           quint32 tag) { postCompletion(id, tag, raw, object->lastHttpStatus()); },
        Qt::DirectConnection);
    connect(object, &clsMain::released, object, &QObject::deleteLater);
    connect(thread, &QThread::finished, object, &QObject::deleteLater);
    m_objects.insert(id, {object, at});
}

void RequestServer::release(quint32 id)
{
    const Placed placed = m_objects.take(id);
    if (!placed.object)
        return;
    --m_load[placed.thread];
    QMetaObject::invokeMethod(
        placed.object, [object = placed.object] { object->release(); }, Qt::QueuedConnection);
}
