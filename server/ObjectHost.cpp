#include "ObjectHost.h"

#include "clsMain.h"

using namespace RequestLink;

ObjectHost::ObjectHost(Completion completion) : m_completion(std::move(completion)) {}

// The objects are children of the host: those not released yet go with it when its thread ends.
ObjectHost::~ObjectHost() = default;

void ObjectHost::post(const Message &message)
{
    if (m_inbox.put(message))
        QMetaObject::invokeMethod(this, "takeMessages", Qt::QueuedConnection);
}

void ObjectHost::takeMessages()
{
    for (const Message &m : m_inbox.takeAll()) {
        switch (m.kind) {
        case Kind::Create:
            create(m.id);
            break;
        case Kind::Download:
        case Kind::Get:
            call(m);
            break;
        case Kind::Release:
            release(m.id);
            break;
        case Kind::Complete:
            break;
        }
    }
}

void ObjectHost::create(quint32 id)
{
    auto *object = new clsMain(this);
    // Completions are emitted on this thread, with the status of the exchange they end.
    connect(object, &clsMain::DownloadComplete, this,
            [this, id, object](const QString &, qint32, const QString &, const QByteArray &raw, quint32 tag) {
                m_completion(id, tag, raw, object->lastHttpStatus());
            });
    connect(object, &clsMain::RequestComplete, this,
            [this, id, object](const QString &, qint32, const QString &, const QString &,
                               const QByteArray &raw,
                               quint32 tag) { m_completion(id, tag, raw, object->lastHttpStatus()); });
    connect(object, &clsMain::released, object, &QObject::deleteLater);
    m_objects.insert(id, object);
}

void ObjectHost::call(const Message &m)
{
    clsMain *object = m_objects.value(m.id);
    // A refused call is answered empty, so that the caller, which counts it as accepted, still
    // receives its one completion.
    const bool accepted =
        object &&
        (m.kind == Kind::Download ? object->HTTPReq_DOWNLOAD(m.host, m.port, m.file, m.timeOut, m.seq)
                                  : object->HTTPReq_GET(m.host, m.port, m.file, m.request, m.timeOut, m.seq));
    if (!accepted)
        m_completion(m.id, m.seq, {}, 0);
}

// The object leaves the host's table at once (its number may come back for a new object); it
// deletes itself once its exchange under way, if any, has ended and been reported.
void ObjectHost::release(quint32 id)
{
    if (clsMain *object = m_objects.take(id))
        object->release();
}
