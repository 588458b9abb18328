// The request object of the request server: one timed HTTP GET at a time, either a page download
// or a command request, performed on the object's own thread and reported by one completion event.
//
// A call only stores its arguments, marks the object busy and arms its 1 ms timer; the worker then
// runs from that timer on the object's thread. Calls while busy return false and store nothing.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

class HttpGet;
class clsTimer;

class clsMain : public QObject
{
    Q_OBJECT
public:
    explicit clsMain(QObject *parent = nullptr);
    ~clsMain() override;

    // Asks for http://sHost:lPort/sFile&timestamp=YYYYMMDDHHNNSS. tag comes back with the event.
    bool HTTPReq_DOWNLOAD(const QString &sHost, qint32 lPort, const QString &sFile, qint32 lTimeOut,
                          quint32 tag = 0);
    // Asks for http://sHost:lPort/sFile?sRequest&timestamp=YYYYMMDDHHNNSS.
    bool HTTPReq_GET(const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRequest,
                     qint32 lTimeOut, quint32 tag = 0);

    bool isBusy() const { return m_busy; }
    // The client has let the object go: its thread ends as soon as no worker runs on it.
    void release();
    // The HTTP status of the exchange just ended (read by the completion's handlers), 0 without a
    // complete answer.
    int lastHttpStatus() const { return m_lastStatus; }

    // The request targets as they are sent, with the local time stamp "YYYYMMDDHHNNSS".
    static QString downloadTarget(const QString &sFile, const QString &timeStamp);
    static QString requestTarget(const QString &sFile, const QString &sRequest, const QString &timeStamp);
    static QString timeStamp();

signals:
    // sRawData: the body of the answer whatever its HTTP status; empty when none came in time.
    void DownloadComplete(const QString &sHost, qint32 lPort, const QString &sFile,
                          const QByteArray &sRawData, quint32 tag);
    void RequestComplete(const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRequest,
                         const QByteArray &sRawData, quint32 tag);

private:
    struct Slot
    {
        QString sHost;
        qint32 lPort = 0;
        QString sFile;
        QString sRequest;
        qint32 lTimeOut = 0;
        quint32 tag = 0;
    };

    void dTimer_Timer();
    void rTimer_Timer();
    QByteArray exchange(const QString &host, qint32 port, const QString &target, qint32 timeOut);
    void workerDone();

    Slot m_download;
    Slot m_request;
    HttpGet *m_http = nullptr;
    clsTimer *dTimer = nullptr;
    clsTimer *rTimer = nullptr;
    bool m_busy = false;
    bool m_inWorker = false;
    int m_lastStatus = 0;
    bool m_released = false;
};
