#include "LogBacklog.h"

#include "EventList.h"

#include <QHash>

namespace LogBacklog {

namespace {
struct Folder
{
    qint64 waiting = 0;
    qint64 dropped = 0;   // entries dropped in the current run of drops
    QString toldUnder;    // the site key the first drop was told under
    bool written = false; // an entry was written since the drops began
};

QHash<QString, Folder> &folders()
{
    static QHash<QString, Folder> f;
    return f;
}
} // namespace

void Ticket::release(bool written)
{
    if (m_released)
        return;
    m_released = true;
    const auto it = folders().find(m_folder);
    if (it == folders().end())
        return;
    it->waiting -= m_size;
    it->written = it->written || written;
    if (it->waiting > 0)
        return;
    // A folder that has written nothing has not taken what waited: the drops are told with their
    // count once it has.
    if (it->dropped > 0 && !it->written)
        return;
    if (it->dropped > 0)
        PrintMsg(it->toldUnder,
                 QStringLiteral("The log folder \"") + m_folder +
                     QStringLiteral("\" has taken the software-log entries that waited for it; ") +
                     QString::number(it->dropped) + QStringLiteral(" entries were dropped meanwhile."),
                 false);
    folders().erase(it);
}

std::unique_ptr<Ticket> take(const QString &folder, qint64 chars, const QString &siteKey)
{
    Folder &f = folders()[folder];
    const qint64 size = chars + EntryOverhead;
    if (f.waiting > 0 && f.waiting + size > FolderLimit) {
        if (f.dropped++ == 0) {
            f.toldUnder = siteKey;
            f.written = false;
            PrintMsg(siteKey,
                     QStringLiteral("The log folder \"") + folder +
                         QStringLiteral("\" does not take the software-log entries that wait for it; "
                                        "new entries for it are dropped until it does."),
                     false);
        }
        return nullptr;
    }
    f.waiting += size;
    return std::make_unique<Ticket>(folder, size);
}

qint64 waiting(const QString &folder)
{
    return folders().value(folder).waiting;
}

} // namespace LogBacklog
