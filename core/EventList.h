// The event list: what the program tells the operator, one row per message (time, source,
// message), at most 101 rows, the newest last, and the text of the status-bar panel "log". The main
// window shows it; its export writes it to a text file.
#pragma once
#include <QList>
#include <QObject>
#include <QString>

struct EventListRow
{
    QString time; // the system's long time format, without the time zone
    QString src;
    QString msg;
};

class EventList : public QObject
{
    Q_OBJECT
public:
    static EventList *instance();

    // PrintMsg: the panel shows "HH:NN:SS [src]: msg" (empty for an empty message); a message with
    // a source becomes a row, or replaces the last row when asked to or when that row's message
    // begins with it. Control characters in either are shown as escapes ("\x07").
    void addMessage(const QString &src, const QString &msg, bool replaceLast);
    const QList<EventListRow> &rows() const { return m_rows; }
    QString statusText() const { return m_status; }
    void clearRows();
    // One line per row, time, tab, source, tab, message, CR LF, in the program's single-byte code
    // page. False (and logged) when the file could not be written.
    bool exportTo(const QString &path) const;

    static constexpr int MaxRows = 101;

signals:
    void statusTextChanged(const QString &text);
    void rowRemoved(int index);
    void rowChanged(int index);
    void rowAppended();
    void cleared();

private:
    using QObject::QObject;
    QList<EventListRow> m_rows;
    QString m_status;
};

// Writes a message to the event list and its status-bar panel (EventList::addMessage).
void PrintMsg(const QString &src, const QString &msg, bool replaceLast = false);
