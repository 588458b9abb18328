// The request object of the request server: one timed HTTP GET at a time, either a page download
// or a command request, performed on the object's thread and reported by one completion event.
//
// A call only stores its arguments, marks the object busy and arms its 1 ms timer; the exchange
// then starts from that timer on the object's thread and runs on that thread's event loop, driven
// by the HTTP client's end and one time-out timer of the object's own. Nothing in it waits or runs
// a loop of its own, so many objects share one thread and no object's exchange holds another's.
// Calls while busy return false and store nothing.
#pragma once
#include <QBasicTimer>
#include <QByteArray>
#include <QObject>
#include <QString>

class HttpGet;
class clsTimer;

class clsMain : public QObject
{
    Q_OBJECT
public:
    // An exchange is looked at against its time-out in steps of this many milliseconds: it is
    // given its whole time-out and ends on the first step past it (at least one step).
    static constexpr qint32 CheckStep = 10;

    explicit clsMain(QObject *parent = nullptr);
    ~clsMain() override;

    // Asks for http://sHost:lPort/sFile&timestamp=YYYYMMDDHHNNSS. tag comes back with the event.
    bool HTTPReq_DOWNLOAD(const QString &sHost, qint32 lPort, const QString &sFile, qint32 lTimeOut,
                          quint32 tag = 0);
    // Asks for http://sHost:lPort/sFile?sRequest&timestamp=YYYYMMDDHHNNSS.
    bool HTTPReq_GET(const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRequest,
                     qint32 lTimeOut, quint32 tag = 0);

    bool isBusy() const { return m_busy; }
    // The client has let the object go: a call not yet started is dropped, an exchange under way
    // runs to its end and reports it, and released() follows once no exchange runs.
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
    // The object has been released and no exchange runs any more: its owner may delete it.
    void released();

protected:
    void timerEvent(QTimerEvent *event) override;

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
    void startExchange(const QString &target);
    void armTimeOut();
    void endExchange();

    Slot m_download;
    Slot m_request;
    // The exchange under way: its call, and its start on the wrapping millisecond count.
    Slot m_current;
    bool m_currentIsDownload = false;
    quint32 m_start = 0;
    QBasicTimer m_timeOut;
    HttpGet *m_http = nullptr;
    clsTimer *dTimer = nullptr;
    clsTimer *rTimer = nullptr;
    bool m_busy = false;
    bool m_inExchange = false;
    int m_lastStatus = 0;
    bool m_released = false;
};
