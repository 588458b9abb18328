#include "clsMain.h"

#include "HttpGet.h"
#include "TickCount.h"
#include "clsTimer.h"
#include "modWait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

clsMain::clsMain(QObject *parent) : QObject(parent), dTimer(new clsTimer(this)), rTimer(new clsTimer(this))
{
    dTimer->setInterval(1);
    rTimer->setInterval(1);
    connect(dTimer, &clsTimer::Timer, this, &clsMain::dTimer_Timer);
    connect(rTimer, &clsTimer::Timer, this, &clsMain::rTimer_Timer);
}

clsMain::~clsMain() = default;

QString clsMain::timeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString clsMain::downloadTarget(const QString &sFile, const QString &timeStamp)
{
    return u'/' + sFile + QStringLiteral("&timestamp=") + timeStamp;
}

QString clsMain::requestTarget(const QString &sFile, const QString &sRequest, const QString &timeStamp)
{
    return u'/' + sFile + u'?' + sRequest + QStringLiteral("&timestamp=") + timeStamp;
}

bool clsMain::HTTPReq_DOWNLOAD(const QString &sHost, qint32 lPort, const QString &sFile, qint32 lTimeOut,
                               quint32 tag)
{
    if (m_busy)
        return false;
    m_download = {sHost, lPort, sFile, QString(), lTimeOut, tag};
    // Busy from here on, not only once the worker runs: a call in the meantime is refused too.
    m_busy = true;
    dTimer->setEnabled(true);
    return true;
}

bool clsMain::HTTPReq_GET(const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRequest,
                          qint32 lTimeOut, quint32 tag)
{
    if (m_busy)
        return false;
    m_request = {sHost, lPort, sFile, sRequest, lTimeOut, tag};
    m_busy = true;
    rTimer->setEnabled(true);
    return true;
}

void clsMain::release()
{
    m_released = true;
    dTimer->setEnabled(false);
    rTimer->setEnabled(false);
    if (!m_inWorker)
        thread()->quit();
}

void clsMain::dTimer_Timer()
{
    dTimer->setEnabled(false);
    m_busy = true;
    m_inWorker = true;
    const Slot s = m_download;
    const QByteArray answer = exchange(s.sHost, s.lPort, downloadTarget(s.sFile, timeStamp()), s.lTimeOut);
    emit DownloadComplete(s.sHost, s.lPort, s.sFile, answer, s.tag);
    workerDone();
}

void clsMain::rTimer_Timer()
{
    rTimer->setEnabled(false);
    m_busy = true;
    m_inWorker = true;
    const Slot s = m_request;
    const QByteArray answer =
        exchange(s.sHost, s.lPort, requestTarget(s.sFile, s.sRequest, timeStamp()), s.lTimeOut);
    emit RequestComplete(s.sHost, s.lPort, s.sFile, s.sRequest, answer, s.tag);
    workerDone();
}

QByteArray clsMain::exchange(const QString &host, qint32 port, const QString &target, qint32 timeOut)
{
    if (!m_http) {
        m_http = new HttpGet(this);
        // The end of an exchange ends the poll's current wait at once (a nested zero wait re-arms
        // the shared wait timer to now), so the answer does not sit out the rest of the 10 ms.
        connect(m_http, &HttpGet::finished, this, [] { Wait(0); });
    }
    m_http->abort();
    m_http->get(host, port, target);

    // Poll until the exchange has ended or the time-out has passed, measured on the wrapping
    // 32-bit millisecond count (the difference modulo 2^32 is the elapsed time).
    const quint32 start = TickCount();
    const qint64 limit = qMax<qint32>(timeOut, 0);
    while (m_http->readyState() != HttpGet::Done && static_cast<qint64>(TickCount() - start) <= limit) {
        Wait(10);
        QCoreApplication::processEvents();
    }

    const QByteArray answer = m_http->body();
    m_lastStatus = m_http->readyState() == HttpGet::Done ? m_http->status() : 0;
    // An unfinished exchange is not answered any more: let the unit's connection go now.
    if (m_http->readyState() != HttpGet::Done)
        m_http->abort();
    return answer;
}

void clsMain::workerDone()
{
    m_busy = false;
    m_inWorker = false;
    if (m_released)
        thread()->quit();
}
