/*
 * Frames messages between this program and a separate request-server process as a 4-byte
 * big-endian length followed by a QDataStream payload. RequestClient, a single instance on the UI
 * thread, starts that process and writes Create, Release, Download and Get frames to its stdin. It
 * reads Complete frames from its stdout and hands each to the RequestProxy registered under the
 * frame's id. A proxy runs one call at a time, tagged with a nonzero sequence number, and
 * complete() emits that call's signal. m_serverCount numbers each server started: when a server
 * ends or stays silent past a call's deadline, the calls it held are answered empty, and failures
 * are reported once until a later server delivers a completion.
 */
#include "RequestLink.h"

#include "Ansi.h"
#include "HttpAnswer.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace RequestLink {

QByteArray frame(const Message &message)
{
    // Four zero bytes hold the place of the length, which is written once the payload is known.
    QByteArray out(4, '\0');
    {
        QDataStream s(&out, QIODevice::WriteOnly | QIODevice::Append);
        // The stream version is fixed so that both ends encode and decode the fields the same way.
        s.setVersion(QDataStream::Qt_6_0);
        s << static_cast<quint8>(message.kind) << message.id;
        switch (message.kind) {
        case Kind::Create:
        case Kind::Release:
            break;
        case Kind::Download:
            s << message.seq << message.host << message.port << message.file << message.timeOut;
            break;
        case Kind::Get:
            s << message.seq << message.host << message.port << message.file << message.request
              << message.timeOut;
            break;
        case Kind::Complete:
            s << message.seq << message.body << message.status;
            break;
        }
    }
    // The length counts only the payload, not the four header bytes.
    qToBigEndian<quint32>(static_cast<quint32>(out.size() - 4), out.data());
    return out;
}

Take takeMessage(QByteArray &buffer, Message &message)
{
    // For example, a 3-byte buffer, or a header announcing 20 bytes with only 10 after it, leaves
    // the buffer untouched and asks for more.
    if (buffer.size() < 4)
        return Take::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // The length is checked before any waiting for more data, so a corrupt header cannot make the
    // buffer grow toward a huge size.
    if (length > MaxMessage || length < 5)
        return Take::Bad;
    if (static_cast<quint64>(buffer.size()) < 4 + static_cast<quint64>(length))
        return Take::NeedMore;

    const QByteArray payload = buffer.mid(4, length);
    // The frame leaves the buffer before it is decoded, so the next call starts at the next
    // header.
    buffer.remove(0, 4 + length);

    QDataStream s(payload);
    s.setVersion(QDataStream::Qt_6_0);
    quint8 kind = 0;
    // Reset so that fields from an earlier message never carry over.
    message = Message();
    s >> kind >> message.id;
    message.kind = static_cast<Kind>(kind);
    switch (message.kind) {
    case Kind::Create:
    case Kind::Release:
        break;
    case Kind::Download:
        s >> message.seq >> message.host >> message.port >> message.file >> message.timeOut;
        break;
    case Kind::Get:
        s >> message.seq >> message.host >> message.port >> message.file >> message.request >>
            message.timeOut;
        break;
    case Kind::Complete:
        s >> message.seq >> message.body >> message.status;
        break;
    default:
        return Take::Bad;
    }
    // A payload that ends early or has bytes left over is refused.
    if (s.status() != QDataStream::Ok || !s.atEnd())
        return Take::Bad;
    return Take::Message;
}

} // namespace RequestLink

using namespace RequestLink;

namespace {
QString &serverPathSetting()
{
    static QString path;
    return path;
}

RequestServerFailureReporter &failureReporter()
{
    static RequestServerFailureReporter reporter;
    return reporter;
}

// Milliseconds added to each call's own time-out before the server is judged stuck.
int g_answerGrace = 30000;
} // namespace

void SetRequestServerAnswerGrace(int ms)
{
    // Zero or a negative value restores the default of 30000.
    g_answerGrace = ms > 0 ? ms : 30000;
}

void SetRequestServerPath(const QString &path)
{
    serverPathSetting() = path;
}

QString RequestServerPath()
{
    if (!serverPathSetting().isEmpty())
        return serverPathSetting();
    // Without a set path, the server is looked for next to this program's executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/QarnThreadCOM");
}

void SetRequestServerFailureReporter(RequestServerFailureReporter reporter)
{
    failureReporter() = std::move(reporter);
}

// The main program's end of the link: one server process at a time, started for the first object
// and again for the first call after it has gone; every object's calls and completions pass here.
// Lives on the UI thread.
class RequestClient : public QObject
{
public:
    // The client is parented to the application object and goes with it; create false never makes
    // one.
    static RequestClient *instance(bool create)
    {
        if (!s_instance && create)
            s_instance = new RequestClient(QCoreApplication::instance());
        return s_instance;
    }

    ~RequestClient() override
    {
        s_instance = nullptr;
        if (QProcess *p = std::exchange(m_proc, nullptr)) {
            // Disconnected first, so the process's finished signal cannot reach serverGone while
            // the client is being destroyed.
            p->disconnect(this);
            // The server ends when its stdin closes; one that does not is ended.
            p->closeWriteChannel();
            if (!p->waitForFinished(2000)) {
                p->kill();
                p->waitForFinished(1000);
            }
            delete p;
        }
    }

    qint64 processId() const { return m_proc ? m_proc->processId() : 0; }

    // Returns false when no server runs. Otherwise the server is stopped like the destructor does,
    // and its calls are then answered empty from the event loop. The next call starts a new server
    // under a new number.
    bool endServer(int graceMs)
    {
        QProcess *p = std::exchange(m_proc, nullptr);
        if (!p)
            return false;
        p->disconnect(this);
        p->closeWriteChannel();
        if (!p->waitForFinished(graceMs)) {
            p->kill();
            p->waitForFinished(1000);
        }
        delete p;
        m_buffer.clear();
        m_created.clear();
        m_watchdog.stop();
        answerOpenCallsEmpty(m_serverCount);
        return true;
    }

    void add(RequestProxy *proxy)
    {
        // Ids start at 1. If the server cannot start now, the object stays registered, and send
        // makes it known to the next server.
        proxy->m_id = ++m_nextId;
        m_objects.insert(proxy->m_id, proxy);
        if (ensureServer())
            createOnServer(proxy->m_id);
    }

    void remove(RequestProxy *proxy)
    {
        m_objects.remove(proxy->m_id);
        // Release is sent only when the running server was told of the object; QSet::remove
        // returns whether it was there.
        if (m_proc && m_created.remove(proxy->m_id)) {
            Message m;
            m.kind = Kind::Release;
            m.id = proxy->m_id;
            m_proc->write(frame(m));
        }
    }

    void send(RequestProxy *proxy, const Message &message)
    {
        if (!ensureServer()) {
            // Answered empty, but never inside the call itself.
            QMetaObject::invokeMethod(
                proxy, [proxy, seq = message.seq] { proxy->complete(seq, {}); }, Qt::QueuedConnection);
            return;
        }
        // The call is tied to the current server number, so only that server's end answers it
        // empty.
        proxy->m_server = m_serverCount;
        // For example, a time-out of 5000 ms with the default grace gives a due time 35 s away; a
        // negative time-out counts as 0.
        proxy->m_overdue.setRemainingTime(qint64(qMax(message.timeOut, 0)) + g_answerGrace);
        watchDeadline(proxy, message.seq);
        // The object's Create frame is written before its first call on a new server.
        createOnServer(proxy->m_id);
        m_proc->write(frame(message));
        if (!m_watchdog.isActive())
            m_watchdog.start(qBound(10, g_answerGrace / 4, 1000));
    }

private:
    explicit RequestClient(QObject *parent) : QObject(parent)
    {
        connect(&m_watchdog, &QTimer::timeout, this, &RequestClient::checkOverdue);
    }

    // The due time of a call, in the order of the calls' due times. An entry whose call has
    // completed (or went to an earlier server, or whose object is gone) is stale and dropped when
    // it comes to the front.
    struct Deadline
    {
        qint64 at; // QDeadlineTimer::deadlineNSecs()
        quint32 id;
        quint32 seq;
        quint64 server;
        bool operator>(const Deadline &o) const { return at > o.at; }
    };

    void watchDeadline(const RequestProxy *proxy, quint32 seq)
    {
        m_deadlines.push_back({proxy->m_overdue.deadlineNSecs(), proxy->m_id, seq, m_serverCount});
        std::push_heap(m_deadlines.begin(), m_deadlines.end(), std::greater<>());
        // Calls mostly complete long before their due time: the stale entries are dropped in one
        // sweep once they outnumber the objects, so the heap stays near one entry per open call.
        if (m_deadlines.size() > 2 * size_t(m_objects.size()) + 64) {
            std::erase_if(m_deadlines, [this](const Deadline &d) { return !isOpen(d); });
            std::make_heap(m_deadlines.begin(), m_deadlines.end(), std::greater<>());
        }
    }

    bool isOpen(const Deadline &d) const
    {
        const RequestProxy *proxy = m_objects.value(d.id);
        // Stale when the object is gone, its pending call differs (completed, or a newer one), no
        // call is pending, or the entry belongs to an earlier server.
        return proxy && proxy->m_pendingSeq == d.seq && d.seq != 0 && d.server == m_serverCount;
    }

    // A server that leaves a call unanswered long after its time-out is stuck: it is ended, which
    // answers its calls empty, and the next call starts a new one. Only the open call due first
    // is looked at.
    void checkOverdue()
    {
        if (!m_proc)
            m_deadlines.clear();
        while (!m_deadlines.empty() && !isOpen(m_deadlines.front())) {
            std::pop_heap(m_deadlines.begin(), m_deadlines.end(), std::greater<>());
            m_deadlines.pop_back();
        }
        if (m_deadlines.empty()) {
            m_watchdog.stop();
            return;
        }
        // The front entry is open here, so its object is in m_objects.
        if (m_objects.value(m_deadlines.front().id)->m_overdue.hasExpired()) {
            reportServerFailure(
                QStringLiteral("The request server QarnThreadCOM did not answer in time and has been "
                               "ended; requests in progress are answered empty and a new server "
                               "is started."));
            // Killing makes finished follow, and serverGone then answers the open calls empty.
            m_proc->kill();
        }
    }

    bool ensureServer()
    {
        if (m_proc)
            return true;
        // The number advances even when the start fails, so calls tied to the previous server
        // never match the new one.
        ++m_serverCount;
        m_created.clear();
        const QString path = RequestServerPath();
        const QFileInfo info(path);
        if (!info.isFile() || !info.isExecutable()) {
            reportServerFailure(
                QStringLiteral("The request server QarnThreadCOM could not be started: %1 was not found.")
                    .arg(path));
            return false;
        }
        auto *p = new QProcess(this);
        p->setProgram(path);
        // The server's error output is discarded.
        p->setStandardErrorFile(QProcess::nullDevice());
        p->setReadChannel(QProcess::StandardOutput);
        connect(p, &QProcess::readyReadStandardOutput, this, [this, p] { readFrom(p); });
        connect(p, &QProcess::finished, this, [this, p] { serverGone(p); });
        connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError error) {
            // FailedToStart brings no finished signal, so serverGone is called directly. Timedout
            // comes only from the waitFor calls and is ignored. Any other error on the running
            // server kills it.
            if (error == QProcess::FailedToStart)
                serverGone(p);
            else if (p == m_proc && error != QProcess::Timedout)
                p->kill(); // a broken pipe: finished follows
        });
        m_proc = p;
        p->start(QIODevice::ReadWrite);
        // When start reports FailedToStart before returning, serverGone has already cleared m_proc
        // and the result is false.
        return m_proc == p;
    }

    void createOnServer(quint32 id)
    {
        if (m_created.contains(id))
            return;
        m_created.insert(id);
        Message m;
        m.kind = Kind::Create;
        m.id = id;
        m_proc->write(frame(m));
    }

    // Takes the completions off the pipe; they are delivered from the event loop, one at a time,
    // so that a handler running a nested event loop still lets the next ones through.
    void readFrom(QProcess *p)
    {
        m_buffer.append(p->readAllStandardOutput());
        for (;;) {
            Message m;
            const Take t = takeMessage(m_buffer, m);
            if (t == Take::NeedMore)
                break;
            // The server sends only Complete frames; anything else, or a bad frame, makes the
            // client drop the buffer and kill the server.
            if (t == Take::Bad || m.kind != Kind::Complete) {
                m_buffer.clear();
                p->kill(); // a server that talks nonsense is treated as dead
                return;
            }
            m_ready.append(std::move(m));
            m_failureReported = false; // this server works: its end would be news again
        }
        postDispatch();
    }

    void postDispatch()
    {
        // Only one dispatch is queued at a time; completions read meanwhile join m_ready and go
        // with it.
        if (m_dispatchPosted || m_ready.isEmpty())
            return;
        m_dispatchPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { dispatch(); }, Qt::QueuedConnection);
    }

    void dispatch()
    {
        m_dispatchPosted = false;
        // Each completion is off the list before its event is raised.
        while (!m_ready.isEmpty()) {
            const Message m = m_ready.takeFirst();
            // A completion whose object has been destroyed since it was read is dropped.
            if (RequestProxy *proxy = m_objects.value(m.id))
                proxy->complete(m.seq, m.body, m.status);
        }
    }

    void serverGone(QProcess *p)
    {
        // Signals of a process that is no longer the current server are ignored.
        if (p != m_proc)
            return;
        // Output still in the pipe is taken first, so completions the server sent before it ended
        // come before the empty answers.
        if (p->isOpen())
            readFrom(p);
        const bool started = p->error() != QProcess::FailedToStart;
        const QString reason = p->errorString();
        m_proc = nullptr;
        m_buffer.clear();
        m_created.clear();
        p->disconnect(this);
        p->deleteLater();
        if (started)
            reportServerFailure(
                QStringLiteral("The request server QarnThreadCOM has ended unexpectedly; requests in "
                               "progress are answered empty and a new server is started."));
        else
            reportServerFailure(
                QStringLiteral("The request server QarnThreadCOM could not be started: %1").arg(reason));

        answerOpenCallsEmpty(m_serverCount);
    }

    // What the server still sent is delivered first; every call it left unanswered then completes
    // with an empty answer.
    void answerOpenCallsEmpty(quint64 server)
    {
        QMetaObject::invokeMethod(
            this,
            [this, server] {
                dispatch();
                // The ids are copied because a completion's handler may destroy proxies; each one
                // is looked up again before use.
                const QList<quint32> ids = m_objects.keys();
                for (quint32 id : ids) {
                    RequestProxy *proxy = m_objects.value(id);
                    // The proxy's own pending seq is passed, so complete's sequence check lets the
                    // empty answer through.
                    if (proxy && proxy->m_pendingSeq != 0 && proxy->m_server == server)
                        proxy->complete(proxy->m_pendingSeq, {});
                }
            },
            Qt::QueuedConnection);
    }

    void reportServerFailure(const QString &message)
    {
        // One report until a server delivers a completion again, however many failures follow.
        if (m_failureReported)
            return;
        m_failureReported = true;
        // Queued, so the reporter never runs inside the call that found the failure.
        QMetaObject::invokeMethod(
            this,
            [message] {
                if (failureReporter())
                    failureReporter()(message);
                else
                    qWarning("%s", qUtf8Printable(message));
            },
            Qt::QueuedConnection);
    }

    static inline RequestClient *s_instance = nullptr;

    QProcess *m_proc = nullptr;
    quint64 m_serverCount = 0;
    QSet<quint32> m_created; // objects the running server knows
    QHash<quint32, RequestProxy *> m_objects;
    quint32 m_nextId = 0;
    QByteArray m_buffer;
    QList<Message> m_ready;
    bool m_dispatchPosted = false;
    bool m_failureReported = false;
    QTimer m_watchdog;
    std::vector<Deadline> m_deadlines; // a min-heap on the due time
};

qint64 RequestServerProcessId()
{
    RequestClient *client = RequestClient::instance(false);
    return client ? client->processId() : 0;
}

bool EndRequestServer(int graceMs)
{
    RequestClient *client = RequestClient::instance(false);
    return client && client->endServer(graceMs);
}

RequestProxy::RequestProxy(QObject *parent) : RequestObject(parent)
{
    RequestClient::instance(true)->add(this);
}

RequestProxy::~RequestProxy()
{
    if (RequestClient *client = RequestClient::instance(false))
        client->remove(this);
}

bool RequestProxy::HTTPReq_DOWNLOAD(const QString &sHost, qint32 lPort, const QString &sFile, qint32 lTimeOut)
{
    return accept(false, sHost, lPort, sFile, QString(), lTimeOut);
}

bool RequestProxy::HTTPReq_GET(const QString &sHost, qint32 lPort, const QString &sFile,
                               const QString &sRequest, qint32 lTimeOut)
{
    return accept(true, sHost, lPort, sFile, sRequest, lTimeOut);
}

bool RequestProxy::accept(bool isGet, const QString &sHost, qint32 lPort, const QString &sFile,
                          const QString &sRequest, qint32 lTimeOut)
{
    // One call at a time per object: false while the previous one is open.
    if (m_busy)
        return false;
    RequestClient *client = RequestClient::instance(true);
    m_busy = true;
    m_isGet = isGet;
    m_host = sHost;
    m_port = lPort;
    m_file = sFile;
    m_request = sRequest;
    // When the sequence wraps to 0 it moves on to 1, since 0 means no call is pending.
    if (++m_seq == 0)
        m_seq = 1;
    m_pendingSeq = m_seq;

    Message m;
    m.kind = isGet ? Kind::Get : Kind::Download;
    m.id = m_id;
    m.seq = m_seq;
    m.host = sHost;
    m.port = lPort;
    m.file = sFile;
    m.request = sRequest;
    m.timeOut = lTimeOut;
    client->send(this, m);
    return true;
}

namespace {
RequestCompletionWatch *completionWatch = nullptr;
} // namespace

void SetRequestCompletionWatch(RequestCompletionWatch *watch)
{
    completionWatch = watch;
}

void RequestProxy::complete(quint32 seq, const QByteArray &body, int status)
{
    // An answer for a call that is no longer pending, or with sequence 0, is ignored.
    if (seq == 0 || seq != m_pendingSeq)
        return;
    m_pendingSeq = 0;
    const bool oversized = body.size() > HttpAnswer::MaxBody;
    const QString host = m_host;
    const QString file = m_file;
    const QString request = m_request;
    // A body over HttpAnswer::MaxBody is delivered as empty text, with status 0.
    const QString raw = oversized ? QString() : Ansi::toUnicode(body);
    // A handler may destroy this object; self tells whether the members may still be touched
    // afterwards.
    const QPointer<RequestProxy> self(this);
    setHttpStatus(oversized ? 0 : status);
    if (completionWatch)
        completionWatch->started();
    if (m_isGet)
        emit RequestComplete(host, m_port, file, request, raw);
    else
        emit DownloadComplete(host, m_port, file, raw);
    if (completionWatch)
        completionWatch->ended(file, raw);
    // m_busy is still set while the signal runs, so a new call started from a handler is refused.
    if (self) {
        m_busy = false;
        // The call is over: its texts are not kept until the next one.
        m_host.clear();
        m_file.clear();
        m_request.clear();
    }
}

namespace {
RequestObjectFactory &requestObjectFactory()
{
    static RequestObjectFactory f;
    return f;
}
} // namespace

RequestObject *CreateRequestObject(QObject *parent)
{
    // A factory that returns null falls back to a RequestProxy.
    if (requestObjectFactory()) {
        if (RequestObject *object = requestObjectFactory()(parent))
            return object;
    }
    return new RequestProxy(parent);
}

void SetRequestObjectFactory(RequestObjectFactory f)
{
    requestObjectFactory() = std::move(f);
}
