#include "EventList.h"

#include "Ansi.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QFile>
#include <QLocale>
#include <QTime>

namespace {
// The time of a row as the system's own time format shows it.
QString rowTime()
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
    return QLocale::system().toString(QTime::currentTime(), format.trimmed());
}

void trap(int number, const QString &description, int line)
{
    TrapError(number, description, QStringLiteral("mnuLogSaveAs_Click"), QStringLiteral("Form"),
              QStringLiteral("frmMain"), line);
}
} // namespace

EventList *EventList::instance()
{
    static EventList *list = new EventList();
    return list;
}

void EventList::print(const QString &src, const QString &msg, bool replaceLast)
{
    m_status = msg.isEmpty() ? QString()
                             : FormatTime(QDateTime::currentDateTime(), QStringLiteral("HH:NN:SS")) +
                                   QStringLiteral(" [") + src + QStringLiteral("]: ") + msg;
    emit statusTextChanged(m_status);
    if (msg.isEmpty() || src.isEmpty())
        return;
    if (m_rows.size() >= MaxRows) {
        m_rows.removeFirst();
        emit rowRemoved(0);
    }
    if (!m_rows.isEmpty() && (m_rows.last().msg.startsWith(msg) || replaceLast)) {
        m_rows.last() = {rowTime(), src, msg};
        emit rowChanged(int(m_rows.size() - 1));
        return;
    }
    m_rows.append({rowTime(), src, msg});
    emit rowAppended();
}

void EventList::clear()
{
    m_rows.clear();
    emit cleared();
}

bool EventList::exportTo(const QString &path) const
{
    if (!ClearFile(path)) {
        trap(75, QStringLiteral("Path/File access error"), __LINE__);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        trap(75, QStringLiteral("Path/File access error"), __LINE__);
        return false;
    }
    QByteArray out;
    for (const EventListRow &row : m_rows)
        out += Ansi::fromUnicode(row.time + QLatin1Char('\t') + row.src + QLatin1Char('\t') + row.msg) + "\r\n";
    if (f.write(out) != out.size() || !f.flush()) {
        trap(61, QStringLiteral("Disk full"), __LINE__);
        return false;
    }
    return true;
}
