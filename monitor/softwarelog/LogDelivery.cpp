#include "LogDelivery.h"

#include "Background.h"
#include "EventList.h"
#include "LogClock.h"
#include "LogIdentity.h"
#include "LogWorkLedger.h"
#include "MailClient.h"
#include "OwedArchives.h"
#include "Print.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modSoftwareLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>

LogEmailBody ComposeLogEmailBody(const QString &logText, const QString &ext, const QString &intervalText,
                                 bool archived)
{
    QString head;
    QString rest = logText;
    QString br = QStringLiteral("\r\n");
    const bool html = ext.startsWith(QLatin1String("htm"));
    if (html) {
        const qsizetype body = logText.indexOf(QLatin1String("<body>"));
        const qsizetype headLength = body < 0 ? 5 : body + 6;
        head = logText.left(headLength);
        rest = logText.mid(headLength);
        br = QStringLiteral("<br/>");
    }
    const QString text =
        head +
        QStringLiteral(
            "Your Vorrindesk software settings are setup to deliver this software log via email at the "
            "following interval:") +
        br + intervalText + br + br +
        QStringLiteral(
            "If you would like to change the interval or disable auto-emailing, go to Vorrindesk's "
            "configuration window, select 'Logs' tab in the 'Site' tab option, click 'Local Logs', and "
            "click 'Delivery Options'.") +
        br + br +
        (archived ? QStringLiteral("This log file is now archived.")
                  : QStringLiteral("This log file could not be archived; its next delivery holds these rows again.")) +
        br + br +
        QString(100, QLatin1Char('=')) + br + rest;
    return {text, html ? QStringLiteral("html") : QStringLiteral("plain")};
}

QString LogEmailNotice(const QString &intervalText, const QString &archive)
{
    return ComposeLogEmailBody(QString(), QString(), intervalText).body +
           QStringLiteral("The log is attached as \"") + GetFileNamePart(archive, 0) + QStringLiteral("\".");
}

QString LogNotReadText(const QString &file, const LogFileWork::DeliveryRead &read, bool delivering)
{
    const bool closing = !read.closeError.isEmpty();
    const QString what = closing ? QStringLiteral("closed") : QStringLiteral("read");
    return QStringLiteral(
               "The software log \"%1\" could not be %2 for its %3 (%4); it is %5 when it can be %2.")
        .arg(file, what, delivering ? QStringLiteral("delivery") : QStringLiteral("archive"),
             closing ? read.closeError : read.readError,
             delivering ? QStringLiteral("delivered") : QStringLiteral("archived"));
}

namespace {
int &printWaitMs()
{
    static int ms = 60 * 1000;
    return ms;
}

// The logs whose archive failed at their last delivery: said once, until an archive is made.
QSet<QString> &unarchivedLogs()
{
    static QSet<QString> files;
    return files;
}

// Where a delivery's archive lies while it is delivered, shared by the pieces of work that rename
// it (on the log's folder's queue) and the UI thread.
struct ArchiveState
{
    std::mutex lock;
    QString pending;         // its pending name (empty: it has its own name, or none was made)
    QString archived;        // its own name
    OwedArchives::Owed owed; // what it still owes
};

// Renames the archive to what it owes now (a pending name, or its own one once it owes nothing):
// on the log's folder's queue, from any thread, and carried out within the end's wait. The lock is
// never held across the rename, so the UI thread never waits for a folder.
void settleOnQueue(const std::shared_ptr<ArchiveState> &state, quint64 ledgerId,
                   std::function<void()> done = {}, QObject *listener = nullptr)
{
    QString queueFile;
    {
        const std::lock_guard lk(state->lock);
        queueFile = state->pending;
    }
    const Background::Return back(listener);
    const auto piece = [state, ledgerId, back, done = std::move(done)] {
        QString pending;
        QString archived;
        OwedArchives::Owed owed;
        {
            const std::lock_guard lk(state->lock);
            pending = state->pending;
            archived = state->archived;
            owed = state->owed;
        }
        if (!pending.isEmpty()) {
            // Only the pieces on this queue rename it, one at a time.
            const LogFileWork::Settled s = LogFileWork::settle(pending, archived, owed);
            if (s.pending.isEmpty())
                LogWorkLedger::deliveryArchived(ledgerId, s.archived);
            else
                LogWorkLedger::deliveryPending(ledgerId, s.pending);
            const std::lock_guard lk(state->lock);
            state->pending = s.pending;
            if (s.pending.isEmpty())
                state->archived = s.archived;
        }
        if (done)
            back.post(done);
    };
    if (queueFile.isEmpty())
        piece(); // nothing to rename: told at once
    else
        LogIdentity::startOnFileQueue(queueFile, piece); // refused only once the end's wait is over:
                                                         // the archive then stays pending
}

// What is said of an owed archive when its delivery has ended: its log, its pending name, whether
// an earlier run left it, and whether it owed more than its closing line.
QString owedText(const LogDeliveryOrder &o, const QString &outcome)
{
    const bool delivering = o.print || o.email;
    if (o.resumeEarlierRun)
        return QStringLiteral("The software log \"") + o.file + QStringLiteral("\" went to its archive \"") +
               o.resumeArchive +
               QStringLiteral("\" when the program last ran, but the program ended before ") +
               (delivering ? QStringLiteral("it was delivered; it ")
                           : QStringLiteral("the archive was finished; it ")) +
               outcome;
    return QStringLiteral("The archive \"") + o.resumeArchive + QStringLiteral("\" of the software log \"") +
           o.file + QStringLiteral("\" ") + outcome;
}

// One delivery under way. It belongs to the application object, not to the site or the listener,
// and goes once its outcome was told. Each outcome (archived, printed, e-mailed, failed) is noted
// in the ledger where it happens, so that the end of the program says only what happened. An
// e-mail is owed until the mail client says it has ended: the tick goes on meanwhile, and the
// archive keeps its pending name until then, so a kill or the end leaves it owed.
class Delivery : public QObject
{
public:
    Delivery(const LogDeliveryOrder &order, QObject *listener, std::function<void()> handedOver,
             std::function<void(const LogDeliveryOutcome &)> done)
        : QObject(QCoreApplication::instance()), m_order(order), m_listener(listener),
          m_handedOver(std::move(handedOver)), m_done(std::move(done)),
          m_state(std::make_shared<ArchiveState>())
    {}

    void start()
    {
        m_ledgerId = LogWorkLedger::deliveryHanded(m_order.file, m_order.print, m_order.email);
        LogFileWork::DeliveryFile d;
        d.closeHtml = m_order.closeHtml;
        d.header = m_order.header;
        d.owed = {m_order.print, m_order.email};
        d.onlyWithArchive = m_order.onlyWithArchive;
        d.resume = m_order.resumeArchive;
        const quint64 id = m_ledgerId;
        // A log can be megabytes long: it is archived, closed, read and decoded by the folder's
        // worker in one piece, and the polls of every site go on meanwhile. The piece is given the
        // file the log's name means (through a link, the file it leads to, archived beside it).
        const QDateTime archiveTime = m_order.archiveTime;
        const bool started = LogIdentity::run<LogFileWork::DeliveryRead>(
            this, m_order.file,
            [d, archiveTime, id](const QString &file) mutable {
                d.file = file;
                d.archiveName = ArchiveName(file, archiveTime);
                const LogFileWork::DeliveryRead read = LogFileWork::archiveAndRead(d, Background::ending);
                if (!read.toArchive() && !read.vanished)
                    LogWorkLedger::deliveryFailed(id, read.closeError.isEmpty() ? read.readError
                                                                                : read.closeError);
                if (!read.pending.isEmpty())
                    LogWorkLedger::deliveryPending(id, read.pending);
                else if (!read.archived.isEmpty())
                    LogWorkLedger::deliveryArchived(id, read.archived);
                else if (!read.archiveError.isEmpty())
                    LogWorkLedger::deliveryNotArchived(id, read.archiveError);
                return read;
            },
            [this](const LogFileWork::DeliveryRead &read) { logRead(read); }, Background::AtEnd::Finish);
        if (!started) {
            // The program is ending (no tick runs then): nothing was touched.
            LogWorkLedger::deliverySettled(id);
            deleteLater();
        }
    }

private:
    bool resumed() const { return !m_order.resumeArchive.isEmpty(); }

    void tell(const QString &msg)
    {
        PrintMsg(m_order.siteKey, msg, false);
        WriteErrorLog(m_order.siteKey + QStringLiteral(": ") + msg);
    }

    QString archived() const
    {
        const std::lock_guard lk(m_state->lock);
        return m_state->archived;
    }

    void logRead(const LogFileWork::DeliveryRead &read)
    {
        m_outcome.read = read;
        {
            const std::lock_guard lk(m_state->lock);
            m_state->pending = read.pending;
            m_state->archived = read.archived;
            m_state->owed = {m_order.print, m_order.email};
        }
        for (const QString &note : read.notes)
            WriteErrorLog(note);
        if (read.reopened)
            tell(LogFileWork::reopenedText(m_order.file));
        if (!read.read()) {
            // Nothing to deliver. An archive that stays pending (it could not be taken back, or it
            // was left before and cannot be closed or read) is delivered when it can be.
            if (!read.pending.isEmpty() && !read.stopped && !read.vanished) {
                if (resumed())
                    owedNotRead(read);
                else
                    OwedArchives::leave(read.pending);
            } else if (read.vanished && resumed()) {
                OwedArchives::settled(m_order.resumeArchive); // gone meanwhile: nothing is owed
            }
            if (!resumed() && !m_listener && !read.skipped && !read.vanished) // the site that asked
                tell(LogNotReadText(m_order.file, read, m_order.print || m_order.email)); // went meanwhile
            finish();
            return;
        }
        m_print = m_order.print && !read.dropped.print;
        m_email = m_order.email && !read.dropped.email;
        if (m_print)
            print();
        else
            sendAndFinish();
    }

    // An owed archive that could not be closed or read: tried again in an hour (at the latest at
    // the next start), and said once in this run.
    void owedNotRead(const LogFileWork::DeliveryRead &read)
    {
        const qint64 retryAt = LogClock::wallMs(LogClock::now()) + OwedRetryMs;
        if (!OwedArchives::failed(read.pending, retryAt))
            return;
        const bool closing = !read.closeError.isEmpty();
        tell(owedText(m_order, QStringLiteral("could not be delivered now: it could not be ") +
                                   (closing ? QStringLiteral("closed (") + read.closeError
                                            : QStringLiteral("read (") + read.readError) +
                                   QStringLiteral("); it is tried again in an hour, or at the next start.")));
    }

    void print()
    {
        // The job is laid out and printed away from the UI thread too; the e-mail follows when it
        // has ended. Where the job ends, the ledger hears of it, and the archive no longer owes its
        // print (so that the end, which waits for the job, leaves it owing only its e-mail).
        const quint64 id = m_ledgerId;
        QTimer::singleShot(printWaitMs(), this, [this] {
            if (m_printing)
                PrintMsg(m_order.siteKey,
                         QStringLiteral("Waiting for the printer: the print job of the software log \"") +
                             m_order.file +
                             QStringLiteral("\" has not ended for more than a minute; the site's "
                                            "software-log work waits until it does."),
                         false);
        });
        m_printing = true;
        const std::shared_ptr<ArchiveState> state = m_state;
        const bool html = resumed() ? m_outcome.read.html : m_order.printHtml;
        Print::printDocument(
            m_outcome.read.text, html, m_order.printTitle, this,
            [this](const Print::Result &printed) { printFinished(printed); },
            [id, state](const Print::Result &printed) {
                if (printed.printed)
                    LogWorkLedger::deliveryPrinted(id);
                {
                    const std::lock_guard lk(state->lock);
                    state->owed.print = false;
                }
                settleOnQueue(state, id);
            });
    }

    void printFinished(const Print::Result &printed)
    {
        m_printing = false;
        m_printed = printed.printed;
        if (!printed.printed) {
            m_printError = printed.error;
            const QString msg = QStringLiteral("The software log could not be printed (") + printed.error +
                                (archived().isEmpty() ? QStringLiteral(").")
                                                      : QStringLiteral("); it is archived unprinted."));
            tell(msg);
        }
        sendAndFinish();
    }

    // The e-mail (handed over under the archive's own name when the desktop's mail client may be
    // given the archive as a file), then the archive takes its own name.
    void sendAndFinish()
    {
        if (!m_email) {
            handedOver();
            return;
        }
        QString pending;
        {
            const std::lock_guard lk(m_state->lock);
            pending = m_state->pending;
        }
        if (m_order.mailSettings.UseOutlook && !pending.isEmpty()) {
            // The desktop's mail client may be given the archive as a file: it has its own name first.
            const std::shared_ptr<ArchiveState> state = m_state;
            const quint64 id = m_ledgerId;
            const bool started = LogIdentity::run<QString>(
                this, m_order.file,
                [state, id](const QString &) {
                    QString pending;
                    QString archived;
                    {
                        const std::lock_guard lk(state->lock);
                        pending = state->pending;
                        archived = state->archived;
                    }
                    const LogFileWork::Settled named = LogFileWork::nameForHandOver(pending, archived);
                    if (!named.error.isEmpty())
                        return QStringLiteral("The archive \"") + pending +
                               QStringLiteral("\" could not be given its own name for the mail client (") +
                               named.error + QStringLiteral(").");
                    if (named.pending.isEmpty())
                        LogWorkLedger::deliveryArchived(id, named.archived);
                    const std::lock_guard lk(state->lock);
                    state->pending = named.pending;
                    state->archived = named.archived;
                    return QString();
                },
                [this](const QString &note) {
                    if (note.isEmpty())
                        m_namedForHandOver = true;
                    else
                        WriteErrorLog(note);
                    email();
                });
            if (started)
                return;
        }
        email();
    }

    void email()
    {
        const QPointer<Delivery> self(this);
        m_mailOnItsWay = true;
        const bool queued = SendLogInEmail();
        if (!self)
            return;
        m_mailQueued = queued;
        if (!queued) {
            // The mail client has said why in the event list and the error log; this says what
            // became of the log. Not queued, it is not owed any more.
            m_mailOnItsWay = false;
            m_mailError = QStringLiteral("the mail client did not take it");
            {
                const std::lock_guard lk(m_state->lock);
                m_state->owed.email = false;
            }
            PrintMsg(QStringLiteral("LogSend"),
                     QStringLiteral("The software log of ") + m_order.siteKey +
                         (m_outcome.read.archived.isEmpty()
                              ? QStringLiteral(" could not be handed to the mail client.")
                              : QStringLiteral(" could not be handed to the mail client; it is archived "
                                               "without being e-mailed.")),
                     false);
            if (!self)
                return;
        }
        handedOver();
    }

    // The mail client has ended the message: sent, or given up (it is not sent again). The archive
    // owes its e-mail no more.
    void mailEnded(MailEnd end, const QString &reason)
    {
        if (!m_mailOnItsWay)
            return;
        m_mailOnItsWay = false;
        {
            const std::lock_guard lk(m_state->lock);
            m_state->owed.email = false;
        }
        if (end == MailEnd::Sent) {
            m_emailed = true;
            LogWorkLedger::deliveryEmailed(m_ledgerId);
        } else {
            m_mailError = reason.isEmpty() ? QStringLiteral("the mail client gave it up") : reason;
        }
        if (m_released) // the tick went on while the e-mail was on its way: the rest waited for it
            settleAndFinish();
    }

    // Everything was handed over: the schedules count the delivery. Once the e-mail has ended (at
    // once, when there is none or it was not queued) the archive takes its own name, and the
    // delivery ends; while it is on its way, the tick goes on.
    void handedOver()
    {
        LogFileWork::stepForTests("handedover");
        // The log's text served this delivery only.
        m_outcome.read.text = QString();
        const QPointer<Delivery> self(this);
        if (m_handedOver && m_listener) {
            m_handedOver();
            if (!self)
                return;
        }
        if (m_mailOnItsWay) {
            release();
            return;
        }
        settleAndFinish();
    }

    void settleAndFinish()
    {
        {
            const std::lock_guard lk(m_state->lock);
            m_state->owed = {};
        }
        settleOnQueue(
            m_state, m_ledgerId, [this] { finish(); }, this);
    }

    // The tick that ordered the delivery goes on (once).
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        if (m_done && m_listener)
            m_done(m_outcome);
    }

    bool SendLogInEmail()
    {
        const EmailSettingsRecord &es = m_order.mailSettings;
        const QString archive = archived();
        const LogEmailBody mail =
            ComposeLogEmailBody(m_outcome.read.text, m_order.ext, m_order.intervalText, !archive.isEmpty());
        const QString about =
            QStringLiteral("the software log \"") + m_order.file +
            (archive.isEmpty() ? QStringLiteral("\" (its archive could not be made)")
                               : QStringLiteral("\", archived as \"") + archive + QLatin1Char('"'));
        // The desktop's mail client takes a large log as the archive attached, with the notice as the
        // text (an archive under its own name by now; none: the log goes in the text or not at all).
        MailAttachment attachment;
        if (es.UseOutlook && m_namedForHandOver) {
            attachment.file = archive;
            attachment.text = LogEmailNotice(m_order.intervalText, archive);
        }
        const QPointer<Delivery> self(this);
        MailOrigin origin{m_order.siteKey, about, [self](MailEnd end, const QString &reason) {
                              if (self)
                                  self->mailEnded(end, reason);
                          }};
        // The subject is sent as stored: no variables are expanded in it.
        return SendMailMessage(QStringLiteral("LogSend"), es.SMTPServer, es.SMTPPort, es.SendersName,
                               es.SendersEmail, m_order.recipient, m_order.subject, mail.body,
                               EmailAuthentication(es), es.UseOutlook, mail.contentType, origin, attachment);
    }

    // What an owed archive's delivery did, said when it has ended.
    void tellOwedDelivered(const LogFileWork::DeliveryRead &read)
    {
        const bool delivering = m_order.print || m_order.email;
        QStringList undone;
        if (m_print && !m_printed)
            undone << QStringLiteral("printed (") + m_printError + QLatin1Char(')');
        if (m_email && !m_emailed)
            undone << QStringLiteral("e-mailed (") + m_mailError + QLatin1Char(')');
        QString outcome;
        if (!read.pending.isEmpty())
            outcome = QStringLiteral(
                "was handed over but could not take its own name; it is delivered again at the "
                "next start.");
        else if (!undone.isEmpty())
            outcome = QStringLiteral("could not be ") + undone.join(QStringLiteral(" or ")) +
                      QStringLiteral("; it is archived as \"") + read.archived + QStringLiteral("\".");
        else
            outcome = (delivering ? QStringLiteral("has now been delivered")
                                  : QStringLiteral("has now been finished")) +
                      QStringLiteral(", and is archived as \"") + read.archived + QStringLiteral("\".");
        tell(owedText(m_order, outcome));
    }

    // The archive's failure is said once until an archive of the log is made; the delivery ends.
    void finish()
    {
        LogFileWork::DeliveryRead &read = m_outcome.read;
        {
            const std::lock_guard lk(m_state->lock);
            if (read.read()) {
                read.pending = m_state->pending;
                read.archived = m_state->archived;
            }
        }
        if (resumed() && read.read()) {
            tellOwedDelivered(read); // one that took no own name stays in flight: not again in this run
        } else if (!read.pending.isEmpty() && read.read()) {
            // Delivered, but the archive could not take its own name: it stays pending, and the
            // next start delivers it again.
            tell(QStringLiteral("The archive \"") + read.pending +
                 QStringLiteral("\" of the software log \"") + m_order.file +
                 QStringLiteral("\" was delivered but could not take its own name; it is delivered again "
                                "at the next start."));
        }
        if (!resumed()) {
            if (!read.archived.isEmpty()) {
                unarchivedLogs().remove(m_order.file);
            } else if (read.toArchive() && !read.skipped && !unarchivedLogs().contains(m_order.file)) {
                unarchivedLogs().insert(m_order.file);
                const bool delivering = m_print || m_email;
                tell(LogWorkLedger::notArchivedText(m_order.file, delivering,
                                                    LogWorkLedger::handedWords(m_printed, m_mailQueued),
                                                    read.archiveError));
            }
        }
        LogWorkLedger::deliverySettled(m_ledgerId);
        const QPointer<Delivery> self(this);
        release();
        if (self)
            deleteLater();
    }

    LogDeliveryOrder m_order;
    QPointer<QObject> m_listener;
    std::function<void()> m_handedOver;
    std::function<void(const LogDeliveryOutcome &)> m_done;
    quint64 m_ledgerId = 0;
    LogDeliveryOutcome m_outcome;
    std::shared_ptr<ArchiveState> m_state;
    bool m_print = false; // what is delivered now (a kind that waits for its archive is not)
    bool m_email = false;
    bool m_printing = false;
    bool m_namedForHandOver = false; // the archive has its own name for the desktop's mail client
    bool m_printed = false;
    QString m_printError;
    bool m_mailQueued = false;     // the mail client took it into its queue
    bool m_emailed = false;        // the mail client has sent it
    bool m_mailOnItsWay = false;   // queued by the mail client, not yet ended
    QString m_mailError;           // why it was not sent
    bool m_released = false;       // the tick has gone on
};
} // namespace

void SetPrintWaitForTests(int ms)
{
    printWaitMs() = ms > 0 ? ms : 60 * 1000;
}

void DeliverLog(const LogDeliveryOrder &order, QObject *listener, std::function<void()> handedOver,
                std::function<void(const LogDeliveryOutcome &)> done)
{
    (new Delivery(order, listener, std::move(handedOver), std::move(done)))->start();
}
