// A request object of the request server as the main program sees it: one timed HTTP GET at a
// time, a Boolean answer at once (false while busy), and a completion event on the UI thread.
// The real one is a proxy of an object living in the QarnThreadCOM process (RequestLink.h, which
// also creates them); tests may install a factory of their own.
#pragma once
#include <QObject>
#include <QString>

class RequestObject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~RequestObject() override = default;

    // Downloads http://host:port/file&timestamp=YYYYMMDDHHNNSS (a unit page).
    virtual bool HTTPReq_DOWNLOAD(const QString &sHost, qint32 lPort, const QString &sFile, qint32 lTimeOut) = 0;
    // Requests http://host:port/file?request&timestamp=YYYYMMDDHHNNSS (a unit command).
    virtual bool HTTPReq_GET(const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRequest,
                             qint32 lTimeOut) = 0;

    // The HTTP status of the answer being reported, readable while a completion handler runs;
    // 0 when no complete answer came.
    int httpStatus() const { return m_httpStatus; }

signals:
    // sRawData is the answer's body (Windows-1252 text), empty when no usable answer came in time.
    void DownloadComplete(const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRawData);
    void RequestComplete(const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRequest,
                         const QString &sRawData);

protected:
    void setHttpStatus(int status) { m_httpStatus = status; }

private:
    int m_httpStatus = 0;
};
