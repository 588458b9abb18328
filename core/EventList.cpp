#include "EventList.h"

#include "Ansi.h"
#include "FileSave.h"
#include "PeerText.h"
#include "modMain.h"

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

void EventList::addMessage(const QString &srcText, const QString &msgText, bool replaceLast)
{
    // Sources and messages carry what units, mail servers and files sent: shown with their control
    // characters escaped, they can neither break a row nor a line of the export.
    const QString src = PeerText::printable(srcText);
    const QString msg = PeerText::printable(msgText);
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

void EventList::clearRows()
{
    m_rows.clear();
    emit cleared();
}

void PrintMsg(const QString &src, const QString &msg, bool replaceLast)
{
    EventList::instance()->addMessage(src, msg, replaceLast);
}

bool EventList::exportTo(const QString &path) const
{
    QByteArray out;
    for (const EventListRow &row : m_rows)
        out +=
            Ansi::fromUnicode(row.time + QLatin1Char('\t') + row.src + QLatin1Char('\t') + row.msg) + "\r\n";
    // The old file is replaced only once the whole list is on the disk.
    const FileSave::Result saved = FileSave::write(path, out);
    if (!saved.ok())
        instance()->addMessage(QStringLiteral("ERROR"),
                               QStringLiteral("The event list could not be saved to \"") + path +
                                   QStringLiteral("\" (") + saved.error +
                                   QStringLiteral("); the file was left as it was."),
                               false);
    if (saved.stage == FileSave::Result::Write) {
        trap(61, QStringLiteral("Disk full"), __LINE__);
        return false;
    }
    if (!saved.ok()) {
        trap(75, QStringLiteral("Path/File access error"), __LINE__);
        return false;
    }
    return true;
}
