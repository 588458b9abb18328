#include "WinTimer.h"

WinTimer::WinTimer(QObject *parent, int interval, bool enabled)
    : QObject(parent), m_interval(interval < 0 ? 0 : interval), m_enabled(enabled)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &WinTimer::timeout);
    apply(true);
}

void WinTimer::setInterval(int ms)
{
    if (ms < 0)
        ms = 0;
    const bool changed = ms != m_interval;
    m_interval = ms;
    apply(changed);
}

void WinTimer::setEnabled(bool enabled)
{
    const bool changed = enabled != m_enabled;
    m_enabled = enabled;
    apply(changed);
}

void WinTimer::apply(bool restart)
{
    if (!m_enabled || m_interval <= 0) {
        m_timer.stop();
        return;
    }
    if (restart || !m_timer.isActive())
        m_timer.start(m_interval);
}
