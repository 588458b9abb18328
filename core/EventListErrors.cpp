/*
 * Gathers "ERROR" messages while an instance lives, by connecting to the event list's append and
 * change signals and disconnecting in the destructor.
 */
#include "EventListErrors.h"

#include "EventList.h"

EventListErrors::EventListErrors()
{
    EventList *list = EventList::instance();
    // An appended row is always the last one.
    m_appended = QObject::connect(list, &EventList::rowAppended, list,
                                  [this, list] { take(int(list->rows().size() - 1)); });
    m_changed = QObject::connect(list, &EventList::rowChanged, list, [this](int row) { take(row); });
}

EventListErrors::~EventListErrors()
{
    QObject::disconnect(m_appended);
    QObject::disconnect(m_changed);
}

void EventListErrors::take(int row)
{
    const EventListRow &r = EventList::instance()->rows().at(row);
    if (r.src == QLatin1String("ERROR"))
        m_messages << r.msg;
}
