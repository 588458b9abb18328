// A timer without a window for the request server's objects: Interval and Enabled are separate
// properties, Timer fires on every tick on the thread the timer lives on, an interval of 0 (or
// less) never ticks, and enabling a running timer does not start a second one. A bare timer of the
// thread's event loop, not a QTimer object: a thousand request objects each carry two.
#pragma once
#include <QBasicTimer>
#include <QObject>

class clsTimer : public QObject
{
    Q_OBJECT
public:
    explicit clsTimer(QObject *parent = nullptr);

    qint32 Interval() const { return m_interval; }
    // Only taken while the timer is not enabled; 0 or less stores 0.
    void setInterval(qint32 ms);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool bValue);
    // True while a tick is due (enabled with an interval above 0).
    bool isRunning() const { return m_timer.isActive(); }

signals:
    void Timer();

protected:
    void timerEvent(QTimerEvent *event) override;
    // Runs at each tick: by default emits Timer(). A timer made for one owner's step may run the step
    // here instead, saving the connection per timer (a server holds two per request object).
    virtual void tick() { emit Timer(); }

private:
    QBasicTimer m_timer;
    qint32 m_interval = 0;
    bool m_enabled = false;
};
