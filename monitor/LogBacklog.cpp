/*
 * Limits, for each log folder, how many characters of software-log entries may wait for it. take
 * books an entry's size plus EntryOverhead against the folder and returns a Ticket, whose
 * destructor gives the size back. A folder's first refusal in a run of drops is reported once,
 * under the site key. When the folder's backlog drains, a second message gives the number of drops
 * and the folder's record is erased.
 */
#include "LogBacklog.h"

#include "EventList.h"

#include <QHash>

namespace LogBacklog {

namespace {
struct Folder
{
    qint64 waiting = 0;
    qint64 dropped = 0; // entries dropped in the current run of drops
    QString toldUnder;  // the site key the first drop was told under
};

QHash<QString, Folder> &folders()
{
    static QHash<QString, Folder> f;
    return f;
}
} // namespace

Ticket::~Ticket()
{
    const auto it = folders().find(m_folder);
    if (it == folders().end())
        return;
    it->waiting -= m_size;
    if (it->waiting > 0)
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
    // The first entry of an idle folder is always taken, even one larger than FolderLimit. Only an
    // entry that would push an existing backlog over the limit is dropped.
    if (f.waiting > 0 && f.waiting + size > FolderLimit) {
        if (f.dropped++ == 0) {
            f.toldUnder = siteKey;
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
