// What the event list is told under "ERROR" while an operation runs: the rows it gains and the rows
// whose message is replaced, in order. An operation whose failure the operator must not miss (a
// save at exit, when the event list goes with the window, or a Save As) shows them in a box too.
#pragma once
#include <QMetaObject>
#include <QStringList>

class EventListErrors
{
public:
    EventListErrors();
    ~EventListErrors();
    EventListErrors(const EventListErrors &) = delete;
    EventListErrors &operator=(const EventListErrors &) = delete;

    // The messages so far, the first one first.
    const QStringList &messages() const { return m_messages; }

private:
    void take(int row);

    QStringList m_messages;
    QMetaObject::Connection m_appended;
    QMetaObject::Connection m_changed;
};
