/*
 * Drives a QBasicTimer owned by this object and sends its events to tick(), passing any other
 * timer event on to QObject.
 */
#include "clsTimer.h"

#include <QTimerEvent>

clsTimer::clsTimer(QObject *parent) : QObject(parent) {}

void clsTimer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        tick();
    else
        QObject::timerEvent(event);
}

void clsTimer::setInterval(qint32 ms)
{
    if (!m_enabled)
        m_interval = ms > 0 ? ms : 0;
}

void clsTimer::setEnabled(bool bValue)
{
    if (bValue) {
        // The isActive test keeps a repeated enable from restarting the count.
        if (!m_timer.isActive() && m_interval > 0)
            m_timer.start(m_interval, Qt::PreciseTimer, this);
    } else {
        m_timer.stop();
    }
    m_enabled = bValue;
}
