// The link between the main program and its request server QarnThreadCOM: the messages both sides
// exchange over the server's stdin and stdout, and the main program's proxy of a request object.
//
// Every message is a 32-bit big-endian length followed by that many bytes: the kind, the object's
// number and the fields of the kind. The main program creates objects, hands them downloads and
// requests and releases them; the server answers each accepted call with one completion carrying
// the answer's body bytes. Nothing travels over a socket or a name another user could reach.
#pragma once
#include "RequestObject.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <functional>

namespace RequestLink {

enum class Kind : quint8 { Create = 1, Download = 2, Get = 3, Release = 4, Complete = 5 };

struct Message
{
    Kind kind = Kind::Create;
    quint32 id = 0;  // the request object
    quint32 seq = 0; // the call a completion answers
    QString host;
    qint32 port = 0;
    QString file;
    QString request;
    qint32 timeOut = 0;
    QByteArray body; // the answer of a completion
    qint32 status = 0; // the HTTP status of a completion, 0 when no complete answer came
};

// A message longer than this is taken for a broken link. The largest real one is a completion with
// an answer of at most HttpAnswer::MaxBody bytes; requests carry a host, a page and a query.
constexpr quint32 MaxMessage = 1024 * 1024;

// The message with its length in front, ready to be written.
QByteArray frame(const Message &message);

enum class Take { Message, NeedMore, Bad };
// Takes the first whole message off the front of buffer.
Take takeMessage(QByteArray &buffer, Message &message);

} // namespace RequestLink

// The main program's request object: a proxy of a clsMain in the request server. A call returns
// at once without waiting on the server; the object stays busy from an accepted call until the
// completion handler has returned, so a second call meanwhile returns false and reaches nothing.
class RequestProxy final : public RequestObject
{
    Q_OBJECT
public:
    explicit RequestProxy(QObject *parent = nullptr);
    ~RequestProxy() override;

    bool HTTPReq_DOWNLOAD(const QString &sHost, qint32 lPort, const QString &sFile, qint32 lTimeOut) override;
    bool HTTPReq_GET(const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRequest,
                     qint32 lTimeOut) override;

private:
    friend class RequestClient;
    bool accept(bool isGet, const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRequest,
                qint32 lTimeOut);
    // Raises the completion event of call seq (once; any other seq is dropped), then clears busy. A
    // body larger than any answer of a unit is delivered as no answer.
    void complete(quint32 seq, const QByteArray &body, int status = 0);

    quint32 m_id = 0;
    bool m_busy = false;
    quint32 m_seq = 0;        // the number of the last accepted call
    quint32 m_pendingSeq = 0; // the call still waiting for its completion, 0 when none
    quint64 m_server = 0;     // the server (start count) the pending call went to
    QDeadlineTimer m_overdue; // the server is taken for stuck when the call is still open then
    bool m_isGet = false;
    QString m_host;
    qint32 m_port = 0;
    QString m_file;
    QString m_request;
};

// The request server's executable: by default QarnThreadCOM beside the running program. An empty
// path restores the default; the next server start uses the new path.
void SetRequestServerPath(const QString &path);
QString RequestServerPath();

// Receives the one report of a server that cannot be started or has died (the main program writes
// it to the event list and the error log). Reported again only after a server has run since.
using RequestServerFailureReporter = std::function<void(const QString &message)>;
void SetRequestServerFailureReporter(RequestServerFailureReporter reporter);

// How long after a call's own time-out the server may still answer it (default 30 s); a server that
// does not is taken for stuck and ended. Tests shorten it; 0 restores the default.
void SetRequestServerAnswerGrace(int ms);

// The process id of the running request server, 0 when none runs.
qint64 RequestServerProcessId();

// Ends the running request server by its own handle: its stdin is closed, on which it exits, and
// one still running after graceMs is killed. Calls still open are answered empty; a later call
// starts a new server. False when no server was running.
bool EndRequestServer(int graceMs = 2000);

// Watches the completion events of the request server's objects from outside (the scale benchmark
// times them on the UI thread); none by default. `started` comes just before an event is raised,
// `ended` right after its handlers returned, with the page's name and the body (empty: no answer).
class RequestCompletionWatch
{
public:
    virtual void started() = 0;
    virtual void ended(const QString &file, const QString &raw) = 0;

protected:
    ~RequestCompletionWatch() = default;
};
void SetRequestCompletionWatch(RequestCompletionWatch *watch);

using RequestObjectFactory = std::function<RequestObject *(QObject *parent)>;

// Creates a request object (by default a proxy of one in the request server, which is started on
// the first object). Never returns null.
RequestObject *CreateRequestObject(QObject *parent);
// Replaces the factory (tests); an empty function restores the default.
void SetRequestObjectFactory(RequestObjectFactory factory);
