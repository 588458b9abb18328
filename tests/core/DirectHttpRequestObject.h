// A request object that performs the HTTP GET itself, in the test process, on the UI thread, with
// the request server's own HTTP client: it lets the site core run against a simulated unit without
// the request server. Same calls, same
// completion events, same busy rule (busy until the completion handler has returned).
#pragma once
#include "Ansi.h"
#include "HttpGet.h"
#include "RequestObject.h"
#include "modConvert.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

class DirectHttpRequestObject : public RequestObject
{
public:
    using RequestObject::RequestObject;

    bool HTTPReq_DOWNLOAD(const QString &sHost, qint32 lPort, const QString &sFile, qint32 lTimeOut) override
    {
        return start(false, sHost, lPort, sFile, QString(), lTimeOut);
    }
    bool HTTPReq_GET(const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRequest,
                     qint32 lTimeOut) override
    {
        return start(true, sHost, lPort, sFile, sRequest, lTimeOut);
    }

private:
    bool start(bool command, const QString &host, qint32 port, const QString &file, const QString &request,
               qint32 timeOut)
    {
        if (m_busy)
            return false;
        m_busy = true;
        const QString stamp = FormatTime(QDateTime::currentDateTime(), QStringLiteral("YYYYMMDDHHNNSS"));
        const QString target = QLatin1Char('/') + file + (command ? QLatin1Char('?') + request : QString()) +
                               QStringLiteral("&timestamp=") + stamp;
        auto *http = new HttpGet(this);
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        // Ends the call once: with the answer when the exchange has ended, with none at the time-out.
        auto done = std::make_shared<bool>(false);
        auto finish = [=, this] {
            if (std::exchange(*done, true))
                return;
            timer->stop();
            const QString body = http->hasAnswer() ? Ansi::toUnicode(http->body()) : QString();
            setHttpStatus(http->status());
            http->abort();
            http->deleteLater();
            timer->deleteLater();
            const QPointer<DirectHttpRequestObject> self(this);
            if (command)
                emit RequestComplete(host, port, file, request, body);
            else
                emit DownloadComplete(host, port, file, body);
            if (self)
                m_busy = false;
        };
        connect(http, &HttpGet::finished, this, finish);
        connect(timer, &QTimer::timeout, this, finish);
        timer->start(timeOut);
        http->get(host, port, target);
        return true;
    }

    bool m_busy = false;
};
