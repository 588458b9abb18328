// The software-log entries that wait for their log's folder, counted per folder and held to a
// bound. An entry is taken at its time (its texts made from the site's data) and waits until the
// folder's worker has written it: behind a question to the operator, a delivery of its log, or a
// folder that answers slowly or not at all (a network share that stopped answering). Up to
// FolderLimit characters of entries wait per folder; that keeps several minutes of every entry of
// a 3000-site plant (about 1.5 KB an entry, one a minute each) and hours of a small one, while a
// folder that never answers again holds no more than that much memory. An entry beyond the bound
// is dropped; the event list says so once when the drops begin and once, with their count, when
// the folder has taken what waited (an entry of the folder was written and none waits any more).
// An entry holds its share until the folder's worker is done with it, whatever happens meanwhile to
// the site it was taken for. UI thread only.
#pragma once
#include <QString>

#include <memory>

namespace LogBacklog {

inline constexpr qint64 FolderLimit = 16 * 1024 * 1024;
// What an entry counts besides its text, so that a flood of tiny entries is bounded too.
inline constexpr qint64 EntryOverhead = 256;

// The share of the bound that one waiting entry holds; given back by release(), or as not
// written when it goes without.
class Ticket
{
public:
    Ticket(QString folder, qint64 size) : m_folder(std::move(folder)), m_size(size) {}
    ~Ticket() { release(false); }
    Ticket(const Ticket &) = delete;
    Ticket &operator=(const Ticket &) = delete;

    // The folder's worker is done with the entry: written into its log or not.
    void release(bool written);

private:
    QString m_folder;
    qint64 m_size;
    bool m_released = false;
};

// Takes room for an entry of `chars` characters for the folder; null when the folder's entries
// already fill the bound (the entry is dropped; the event list is told under siteKey when this is
// the first drop since the folder last caught up).
std::unique_ptr<Ticket> take(const QString &folder, qint64 chars, const QString &siteKey);

// What waits for the folder now (characters, with the overhead).
qint64 waiting(const QString &folder);

} // namespace LogBacklog
