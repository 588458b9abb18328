/*
 * Keeps, under one lock, the software-log work handed to writers and not yet settled, and writes
 * what is left to the error log once the end's wait is over. Each handed call stores a record
 * under an id from one counter shared by entries and deliveries. Later calls fill in what became
 * of that record, and settling removes it. The first change of any kind arranges the report with
 * Background::whenEnded. The report sums the remaining entries per log and reason, turns each
 * remaining delivery into a line, and clears both tables.
 */
#include "LogWorkLedger.h"

#include "Background.h"
#include "LogIdentity.h"
#include "modMain.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <mutex>

namespace LogWorkLedger {

namespace {
// The fallback reason, used when nothing more specific is known: the write never ran and the
// folder's queue did not answer in the end's wait, or a delivery has no failure of its own.
const QString NoAnswer = QStringLiteral("its folder did not answer");
const QString AnswerAwaited =
    QStringLiteral("the operator's answer on moving the log to \".html\" was still awaited");
const QString WaitRanOut = QStringLiteral("the end's wait ran out while its folder was writing");

struct Entries
{
    QString file;
    int count = 0;
    QString failure;             // the write ran and failed for this reason
    bool awaitingAnswer = false; // they wait for the operator's answer on the ".html" name
};

// Why entries were not written by the end: the reason their write failed; the operator's answer
// they waited for; or, when their write never ran, whether their folder went on working during the
// end's wait (the wait ran out) or not (it did not answer).
QString lostReason(const Entries &e)
{
    if (!e.failure.isEmpty())
        return e.failure;
    if (e.awaitingAnswer)
        return AnswerAwaited;
    // known() gives the log learned for the name without looking at the file system. So a name
    // reached through a link is judged by the queue of the file it was learned as.
    return Background::answeredAtEnd(LogIdentity::queueOf(LogIdentity::known(e.file))) ? WaitRanOut
                                                                                       : NoAnswer;
}

// One delivery, or only an archive at the size limit when print and email are both false. print
// and email say what was asked; printed and emailed say what was handed over.
struct Delivery
{
    QString file;
    bool print = false;
    bool email = false;
    bool printed = false;
    bool emailed = false;
    QString pending;      // where the log went, until the hand-over
    QString archive;      // the archive's own name, once it has it
    QString failure;      // why it could not be closed or read
    QString archiveError; // why its archive could not be made
};

class Ledger
{
public:
    static Ledger &instance()
    {
        static Ledger *l = new Ledger; // the writers may still come back to it as the process goes
        return *l;
    }

    // Runs fn with the lock held; fn reaches the tables through ledger(), which is this same
    // instance. The report is registered only on the first change, because m_reportAtEnd is set
    // here and never reset.
    template <typename Fn> void change(Fn fn)
    {
        const std::lock_guard lk(m_lock);
        if (!m_reportAtEnd) {
            m_reportAtEnd = true;
            Background::whenEnded([this] { report(); });
        }
        fn();
    }

    // The last id given out, shared by both tables. The first id is therefore 1, and an id names
    // at most one record in either table.
    quint64 m_last = 0;
    QHash<quint64, Entries> m_entries;
    QHash<quint64, Delivery> m_deliveries;

private:
    // The tables are read and cleared under the lock, but WriteErrorLog is called only after the
    // lock is released. So writing the error log never holds up a writer that is still noting
    // work.
    void report()
    {
        // Keyed by log and reason, so 3 and 2 lost entries of one log with the same reason make a
        // single line of 5.
        QMap<std::pair<QString, QString>, int> lost; // (log, reason) -> entries
        QStringList lines;
        {
            const std::lock_guard lk(m_lock);
            for (const Entries &e : std::as_const(m_entries))
                lost[{e.file, lostReason(e)}] += e.count;
            for (const Delivery &d : std::as_const(m_deliveries)) {
                // A delivery that asked for print or e-mail may turn out to owe nothing. A
                // size-limit archive is reported only when it never took its own name.
                if (d.print || d.email) {
                    const QString line = undeliveredText(d);
                    if (!line.isEmpty())
                        lines << line;
                } else if (d.archive.isEmpty()) {
                    lines << unarchivedText(d);
                }
            }
            m_entries.clear();
            m_deliveries.clear();
        }
        for (auto it = lost.cbegin(); it != lost.cend(); ++it)
            WriteErrorLog(lostEntriesText(it.key().first, it.value(), it.key().second));
        for (const QString &line : std::as_const(lines))
            WriteErrorLog(line);
    }

    // A delivery the end found unfinished: what was not made, and what became of the log.
    static QString undeliveredText(const Delivery &d)
    {
        // Example: print and email asked, only printed. done is "printed" and notDone is
        // "e-mailed".
        const QString done = handedWords(d.print && d.printed, d.email && d.emailed);
        const QString notDone = undoneWords(d.print && !d.printed, d.email && !d.emailed);
        // Everything asked was handed over, so there is only something to say if the archive
        // failed or still has its pending name.
        if (notDone.isEmpty()) {
            if (!d.archiveError.isEmpty())
                return notArchivedText(d.file, true, done, d.archiveError);
            if (!d.pending.isEmpty() && d.archive.isEmpty())
                return QStringLiteral("The software log \"") + d.file + QStringLiteral("\" was ") + done +
                       QStringLiteral(", but its archive \"") + d.pending +
                       QStringLiteral("\" did not take its own name before the program ended; it is "
                                      "delivered again at the next start.");
            return {};
        }
        const QString head = QStringLiteral("The software log \"") + d.file +
                             QStringLiteral("\" could not be ") + notDone +
                             QStringLiteral(" before the program ended");
        const QString was = done.isEmpty() ? QString() : QStringLiteral("; it was ") + done;
        // The first state that applies is the one reported: still pending, then archived, then
        // archive failed, and last the read failure or NoAnswer.
        if (!d.pending.isEmpty())
            return head + was + QStringLiteral("; its archive \"") + d.pending + QStringLiteral("\" is ") +
                   notDone + QStringLiteral(" at the next start.");
        if (!d.archive.isEmpty())
            return head + was + QStringLiteral("; it is archived as \"") + d.archive + QStringLiteral("\".");
        if (!d.archiveError.isEmpty())
            return head + was + QStringLiteral("; its archive could not be made (") + d.archiveError +
                   QStringLiteral("), and its next delivery holds these rows again.");
        return head + QStringLiteral(" (") + (d.failure.isEmpty() ? NoAnswer : d.failure) +
               QStringLiteral(").");
    }

    // A log at its size limit whose archive the end did not see made.
    static QString unarchivedText(const Delivery &d)
    {
        // A failure to close or read the log comes before an archive error. With neither, the
        // folder is taken not to have answered.
        return QStringLiteral("The software log \"") + d.file +
               QStringLiteral("\" could not be archived at its size limit before the program ended (") +
               (!d.failure.isEmpty() ? d.failure : !d.archiveError.isEmpty() ? d.archiveError : NoAnswer) +
               QStringLiteral(").");
    }

    std::mutex m_lock;
    bool m_reportAtEnd = false;
};

Ledger &ledger()
{
    return Ledger::instance();
}
} // namespace

quint64 entriesHanded(const QString &file, int entries)
{
    quint64 id = 0;
    ledger().change([&] {
        id = ++ledger().m_last;
        ledger().m_entries.insert(id, {file, entries, QString(), false});
    });
    return id;
}

void entriesSettled(quint64 id)
{
    ledger().change([&] { ledger().m_entries.remove(id); });
}

void entriesFailed(quint64 id, const QString &reason)
{
    ledger().change([&] {
        // An unknown id, either settled already or cleared by the report, is ignored. The same
        // holds for every call that changes a record by id.
        const auto it = ledger().m_entries.find(id);
        if (it != ledger().m_entries.end())
            it->failure = reason;
    });
}

void entriesAwaitAnswer(quint64 id)
{
    ledger().change([&] {
        const auto it = ledger().m_entries.find(id);
        if (it != ledger().m_entries.end())
            it->awaitingAnswer = true;
    });
}

quint64 deliveryHanded(const QString &file, bool print, bool email)
{
    quint64 id = 0;
    ledger().change([&] {
        id = ++ledger().m_last;
        Delivery d;
        d.file = file;
        d.print = print;
        d.email = email;
        ledger().m_deliveries.insert(id, d);
    });
    return id;
}

namespace {
template <typename Fn> void changeDelivery(quint64 id, Fn fn)
{
    ledger().change([&] {
        const auto it = ledger().m_deliveries.find(id);
        if (it != ledger().m_deliveries.end())
            fn(*it);
    });
}
} // namespace

void deliveryFailed(quint64 id, const QString &reason)
{
    changeDelivery(id, [&](Delivery &d) { d.failure = reason; });
}

void deliveryPending(quint64 id, const QString &pending)
{
    changeDelivery(id, [&](Delivery &d) { d.pending = pending; });
}

void deliveryArchived(quint64 id, const QString &archive)
{
    changeDelivery(id, [&](Delivery &d) {
        // Dropping the pending name means undeliveredText no longer treats this archive as owed.
        d.pending.clear();
        d.archive = archive;
    });
}

void deliveryNotArchived(quint64 id, const QString &reason)
{
    changeDelivery(id, [&](Delivery &d) { d.archiveError = reason; });
}

void deliveryPrinted(quint64 id)
{
    changeDelivery(id, [](Delivery &d) { d.printed = true; });
}

void deliveryEmailed(quint64 id)
{
    changeDelivery(id, [](Delivery &d) { d.emailed = true; });
}

void deliverySettled(quint64 id)
{
    ledger().change([&] { ledger().m_deliveries.remove(id); });
}

QString handedWords(bool printed, bool emailed)
{
    return printed && emailed ? QStringLiteral("printed and handed to the mail client")
           : printed          ? QStringLiteral("printed")
           : emailed          ? QStringLiteral("handed to the mail client")
                              : QString();
}

QString undoneWords(bool printed, bool emailed)
{
    return printed && emailed ? QStringLiteral("printed and e-mailed")
           : printed          ? QStringLiteral("printed")
           : emailed          ? QStringLiteral("e-mailed")
                              : QString();
}

QString notArchivedText(const QString &file, bool delivering, const QString &delivered, const QString &reason)
{
    if (!delivering)
        return QStringLiteral("The software log \"") + file +
               QStringLiteral("\" could not be archived at its size limit (") + reason +
               QStringLiteral("); it goes on, and is archived when it can be.");
    return QStringLiteral("The software log \"") + file + QStringLiteral("\" ") +
           (delivered.isEmpty() ? QString() : QStringLiteral("was ") + delivered + QStringLiteral(" but ")) +
           QStringLiteral("could not be archived (") + reason +
           QStringLiteral("); it goes on, and its next delivery holds these rows again.");
}

QString lostEntriesText(const QString &file, int entries, const QString &reason)
{
    // 1 gives "entry … it is lost"; any other count gives "entries … they are lost".
    return QString::number(entries) +
           (entries == 1 ? QStringLiteral(" software-log entry") : QStringLiteral(" software-log entries")) +
           QStringLiteral(" for \"") + file +
           QStringLiteral("\" could not be written before the program ended (") +
           (reason.isEmpty() ? NoAnswer : reason) +
           (entries == 1 ? QStringLiteral("); it is lost.") : QStringLiteral("); they are lost."));
}

} // namespace LogWorkLedger
