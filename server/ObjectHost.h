// The request objects of one thread of the request server's pool. The host lives on that thread:
// the server posts it the messages for its objects (create, call, release) from the main thread,
// and the host makes, calls and releases the objects on its own thread, in the order posted. So
// each object is made and used on one thread only, and the messages reach it through a mailbox.
#pragma once
#include "Mailbox.h"
#include "RequestLink.h"

#include <QHash>
#include <QObject>

#include <functional>

class clsMain;

class ObjectHost : public QObject
{
    Q_OBJECT
public:
    // Called on the host's thread with every completion of its objects, and with the empty one of
    // a refused call.
    using Completion = std::function<void(quint32 id, quint32 seq, const QByteArray &body, qint32 status)>;

    explicit ObjectHost(Completion completion);
    ~ObjectHost() override;

    // From any thread: a Create, Download, Get or Release message for one of the host's objects.
    void post(const RequestLink::Message &message);

private:
    Q_INVOKABLE void takeMessages();
    void create(quint32 id);
    void call(const RequestLink::Message &message);
    void release(quint32 id);

    const Completion m_completion;
    Mailbox<RequestLink::Message> m_inbox;
    QHash<quint32, clsMain *> m_objects;
};
