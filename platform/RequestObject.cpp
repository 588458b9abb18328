#include "RequestObject.h"

#include <QTimer>

#include <utility>

namespace {
// Stands in while no request server is built: every call is accepted and completes with an empty
// answer, so a site shows its time-outs.
class NoServerRequestObject : public RequestObject
{
public:
    using RequestObject::RequestObject;
    bool HTTPReq_DOWNLOAD(const QString &sHost, qint32 lPort, const QString &sFile, qint32) override
    {
        if (m_busy)
            return false;
        m_busy = true;
        QTimer::singleShot(0, this, [=, this] {
            emit DownloadComplete(sHost, lPort, sFile, QString());
            m_busy = false;
        });
        return true;
    }
    bool HTTPReq_GET(const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRequest,
                     qint32) override
    {
        if (m_busy)
            return false;
        m_busy = true;
        QTimer::singleShot(0, this, [=, this] {
            emit RequestComplete(sHost, lPort, sFile, sRequest, QString());
            m_busy = false;
        });
        return true;
    }

private:
    bool m_busy = false;
};

RequestObjectFactory &factory()
{
    static RequestObjectFactory f;
    return f;
}
} // namespace

RequestObject *CreateRequestObject(QObject *parent)
{
    if (factory()) {
        if (RequestObject *object = factory()(parent))
            return object;
    }
    return new NoServerRequestObject(parent);
}

void SetRequestObjectFactory(RequestObjectFactory f)
{
    factory() = std::move(f);
}
