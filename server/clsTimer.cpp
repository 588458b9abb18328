#include "clsTimer.h"

clsTimer::clsTimer(QObject *parent) : QObject(parent), m_timer(this)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &clsTimer::Timer);
}

void clsTimer::setInterval(qint32 ms)
{
    if (!m_enabled)
        m_interval = ms > 0 ? ms : 0;
}

void clsTimer::setEnabled(bool bValue)
{
    if (bValue) {
        if (!m_timer.isActive() && m_interval > 0)
            m_timer.start(m_interval);
    } else {
        m_timer.stop();
    }
    m_enabled = bValue;
}
