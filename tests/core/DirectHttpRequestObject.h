// A request object that performs the HTTP GET itself, in the test process, on the UI thread: it
// lets the site core run against a simulated unit without the request server. Same calls, same
// completion events, same busy rule (busy until the completion handler has returned).
#pragma once
#include "RequestObject.h"
#include "modConvert.h"

#include <QDateTime>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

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
        auto *socket = new QTcpSocket(this);
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        auto finish = [=, this](bool ok) {
            if (!socket->property("done").isNull())
                return;
            socket->setProperty("done", true);
            timer->stop();
            QString body;
            if (ok) {
                const QByteArray all = socket->readAll();
                const qsizetype split = all.indexOf("\r\n\r\n");
                body = split < 0 ? QString() : QString::fromLatin1(all.mid(split + 4));
            }
            socket->abort();
            socket->deleteLater();
            timer->deleteLater();
            const QPointer<DirectHttpRequestObject> self(this);
            if (command)
                emit RequestComplete(host, port, file, request, body);
            else
                emit DownloadComplete(host, port, file, body);
            if (self)
                m_busy = false;
        };
        connect(socket, &QTcpSocket::connected, this, [=] {
            socket->write("GET " + target.toLatin1() + " HTTP/1.1\r\nHost: " + host.toLatin1() + ':' +
                          QByteArray::number(port) + "\r\nConnection: close\r\n\r\n");
        });
        connect(socket, &QTcpSocket::disconnected, this, [=] { finish(true); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [=](QAbstractSocket::SocketError e) { finish(e == QAbstractSocket::RemoteHostClosedError); });
        connect(timer, &QTimer::timeout, this, [=] { finish(false); });
        timer->start(timeOut);
        socket->connectToHost(host, quint16(port));
        return true;
    }

    bool m_busy = false;
};
