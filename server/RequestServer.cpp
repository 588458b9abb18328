#include "RequestServer.h"

#include "RequestLink.h"
#include "clsMain.h"

#include <QMutex>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace RequestLink;

namespace {

int g_out = 1;
QMutex g_outLock;

// Writes one completion; the workers of all objects write through here, one message at a time.
void writeCompletion(quint32 id, quint32 seq, const QByteArray &body, qint32 status)
{
    Message m;
    m.kind = Kind::Complete;
    m.id = id;
    m.seq = seq;
    m.body = body;
    m.status = status;
    const QByteArray bytes = frame(m);
    QMutexLocker lock(&g_outLock);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(g_out, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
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

} // namespace

RequestServer::RequestServer(int inputFd, int outputFd, QObject *parent) : QObject(parent), m_in(inputFd)
{
    g_out = outputFd;
    ::fcntl(m_in, F_SETFL, ::fcntl(m_in, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_in, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RequestServer::readInput);
}

RequestServer::~RequestServer() = default;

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
            clsMain *object = m_objects.value(m.id);
            if (!object) {
                writeCompletion(m.id, m.seq, {}, 0);
                break;
            }
            // The call runs on the object's thread; a refused call is answered empty so that
            // the caller, which counts it as accepted, still receives its one completion.
            QMetaObject::invokeMethod(
                object,
                [object, m] {
                    const bool accepted =
                        m.kind == Kind::Download
                            ? object->HTTPReq_DOWNLOAD(m.host, m.port, m.file, m.timeOut, m.seq)
                            : object->HTTPReq_GET(m.host, m.port, m.file, m.request, m.timeOut, m.seq);
                    if (!accepted)
                        writeCompletion(m.id, m.seq, {}, 0);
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
    auto *thread = new QThread;
    thread->setStackSize(StackSize);
    auto *object = new clsMain;
    object->moveToThread(thread);
    connect(
        object, &clsMain::DownloadComplete, object,
        [id, object](const QString &, qint32, const QString &, const QByteArray &raw, quint32 tag) {
            writeCompletion(id, tag, raw, object->lastHttpStatus());
        },
        Qt::DirectConnection);
    connect(
        object, &clsMain::RequestComplete, object,
        [id, object](const QString &, qint32, const QString &, const QString &, const QByteArray &raw,
                     quint32 tag) { writeCompletion(id, tag, raw, object->lastHttpStatus());
        },
        Qt::DirectConnection);
    connect(thread, &QThread::finished, object, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_objects.insert(id, object);
    thread->start();
}

void RequestServer::release(quint32 id)
{
    clsMain *object = m_objects.take(id);
    if (!object)
        return;
    QMetaObject::invokeMethod(
        object, [object] { object->release(); }, Qt::QueuedConnection);
}
