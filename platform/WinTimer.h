// A window timer: Enabled and Interval are separate properties, an interval of 0 never fires, and
// enabling a running timer does not restart it. Changing the interval of a running timer starts
// its count again.
#pragma once
#include <QObject>
#include <QTimer>

class WinTimer : public QObject
{
    Q_OBJECT
public:
    explicit WinTimer(QObject *parent = nullptr, int interval = 0, bool enabled = true);

    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // True while the timer counts towards its next tick.
    bool isRunning() const { return m_timer.isActive(); }

signals:
    void timeout();

private:
    void apply(bool restart);

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = true;
};
