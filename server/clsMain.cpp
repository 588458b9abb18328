#include "clsMain.h"

#include "HttpGet.h"
#include "TickCount.h"
#include "clsTimer.h"

#include <QDateTime>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <utility>

namespace {
// A timer of the object that runs one of the object's steps at its tick, with no connection.
class StepTimer final : public clsTimer
{
public:
    using Step = void (clsMain::*)();
    StepTimer(clsMain *object, Step step) : clsTimer(object), m_object(object), m_step(step) {}

protected:
    void tick() override { (m_object->*m_step)(); }

private:
    clsMain *m_object;
    Step m_step;
};
} // namespace

clsMain::clsMain(QObject *parent)
    : QObject(parent), dTimer(new StepTimer(this, &clsMain::dTimer_Timer)),
      rTimer(new StepTimer(this, &clsMain::rTimer_Timer))
{
    dTimer->setInterval(1);
    rTimer->setInterval(1);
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
    // Busy from here on, not only once the exchange runs: a call in the meantime is refused too.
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
    if (!m_inExchange)
        emit released();
}

void clsMain::dTimer_Timer()
{
    dTimer->setEnabled(false);
    m_current = std::exchange(m_download, Slot());
    m_currentIsDownload = true;
    startExchange(downloadTarget(m_current.sFile, timeStamp()));
}

void clsMain::rTimer_Timer()
{
    rTimer->setEnabled(false);
    m_current = std::exchange(m_request, Slot());
    m_currentIsDownload = false;
    startExchange(requestTarget(m_current.sFile, m_current.sRequest, timeStamp()));
}

void clsMain::startExchange(const QString &target)
{
    m_busy = true;
    m_inExchange = true;
    if (!m_http) {
        m_http = new HttpGet(this);
        // The end of an exchange is taken at once, not on the next step of the time-out.
        connect(m_http, &HttpGet::finished, this, &clsMain::endExchange);
    }
    m_http->abort();
    m_http->get(m_current.sHost, m_current.lPort, target);
    m_start = TickCount();
    armTimeOut();
}

// Arms the time-out for the first step past the call's time-out, as measured from the start of the
// exchange on the wrapping 32-bit millisecond count (the difference modulo 2^32 is the elapsed time).
void clsMain::armTimeOut()
{
    const qint64 limit = qMax<qint32>(m_current.lTimeOut, 0);
    const qint64 elapsed = static_cast<quint32>(TickCount() - m_start);
    const qint64 due = (limit / CheckStep + 1) * CheckStep;
    m_timeOut.start(static_cast<int>(std::clamp<qint64>(due - elapsed, 1, INT_MAX)), Qt::PreciseTimer, this);
}

void clsMain::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timeOut.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_timeOut.stop();
    if (!m_inExchange)
        return;
    const qint64 elapsed = static_cast<quint32>(TickCount() - m_start);
    if (elapsed <= qMax<qint32>(m_current.lTimeOut, 0))
        armTimeOut(); // a long time-out is armed in parts
    else
        endExchange();
}

void clsMain::endExchange()
{
    if (!m_inExchange)
        return;
    m_timeOut.stop();
    const bool done = m_http->readyState() == HttpGet::Done;
    const QByteArray answer = m_http->body();
    m_lastStatus = done ? m_http->status() : 0;
    // An unfinished exchange is not answered any more: let the unit's connection go now. A
    // finished one gives up its client, request and answer, which the object need not keep until its
    // next call: a server holds thousands of objects, most of them between two calls.
    m_http->abort();
    m_http->disconnect(this);
    m_http->deleteLater();
    m_http = nullptr;

    const Slot s = std::exchange(m_current, Slot());
    if (m_currentIsDownload)
        emit DownloadComplete(s.sHost, s.lPort, s.sFile, answer, s.tag);
    else
        emit RequestComplete(s.sHost, s.lPort, s.sFile, s.sRequest, answer, s.tag);

    m_busy = false;
    m_inExchange = false;
    if (m_released)
        emit released();
}
