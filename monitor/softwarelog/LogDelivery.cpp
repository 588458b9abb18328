#include "LogDelivery.h"

#include "Background.h"
#include "EventList.h"
#include "LogIdentity.h"
#include "LogWorkLedger.h"
#include "MailClient.h"
#include "Print.h"
#include "modMain.h"
#include "modSoftwareLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>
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

// One delivery under way. It belongs to the application object, not to the site or the listener,
// and goes once its outcome was told. Each outcome (archived, printed, e-mailed, failed) is noted
// in the ledger where it happens, so that the end of the program says only what happened.
class Delivery : public QObject
{
public:
    Delivery(const LogDeliveryOrder &order, QObject *listener, std::function<void()> handedOver,
             std::function<void(const LogDeliveryOutcome &)> done)
        : QObject(QCoreApplication::instance()), m_order(order), m_listener(listener),
          m_handedOver(std::move(handedOver)), m_done(std::move(done))
    {}

    void start()
    {
        m_ledgerId = LogWorkLedger::deliveryHanded(m_order.file, m_order.print, m_order.email);
        LogFileWork::DeliveryFile d;
        d.file = m_order.file;
        d.closeHtml = m_order.closeHtml;
        d.header = m_order.header;
        d.keepText = m_order.print || m_order.email;
        const quint64 id = m_ledgerId;
        // A log can be megabytes long: it is archived, closed, read and decoded by the folder's
        // worker in one piece of the log's lane, and the polls of every site go on meanwhile.
        const QDateTime archiveTime = m_order.archiveTime;
        const bool started = LogIdentity::run<LogFileWork::DeliveryRead>(
            this, m_order.file,
            [d, archiveTime, id]() mutable {
                // The file the log's name means is archived: through a link to the file, the file it
                // leads to goes to its archive (beside it), not the link, which would leave the live
                // log to take the archive's closing line.
                d.file = LogIdentity::resolve(d.file).file;
                d.archiveName = ArchiveName(d.file, archiveTime);
                const LogFileWork::DeliveryRead read = LogFileWork::archiveAndRead(d, Background::ending);
                if (!read.toArchive())
                    LogWorkLedger::deliveryFailed(id, read.closeError.isEmpty() ? read.readError
                                                                                 : read.closeError);
                else if (!read.archived.isEmpty())
                    LogWorkLedger::deliveryArchived(id, read.archived);
                else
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
    void tell(const QString &msg)
    {
        PrintMsg(m_order.siteKey, msg, false);
        WriteErrorLog(m_order.siteKey + QStringLiteral(": ") + msg);
    }

    void logRead(const LogFileWork::DeliveryRead &read)
    {
        m_outcome.read = read;
        for (const QString &note : read.notes)
            WriteErrorLog(note);
        if (read.reopened)
            tell(LogFileWork::reopenedText(m_order.file));
        if (!read.read()) {
            // Nothing to deliver: the log is left as it was.
            if (!m_listener) // the site that asked went meanwhile: the delivery says why
                tell(LogNotReadText(m_order.file, read, m_order.print || m_order.email));
            finish();
            return;
        }
        if (m_order.print) {
            // The job is laid out and printed away from the UI thread too; the e-mail follows when it
            // has ended. The ledger hears of its end where it ends.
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
            Print::printDocument(
                read.text, m_order.printHtml, m_order.printTitle, this,
                [this](const Print::Result &printed) { printFinished(printed); },
                [id](const Print::Result &printed) {
                    if (printed.printed)
                        LogWorkLedger::deliveryPrinted(id);
                });
            return;
        }
        sendAndFinish();
    }

    void printFinished(const Print::Result &printed)
    {
        m_printing = false;
        m_printed = printed.printed;
        if (!printed.printed) {
            const QString msg = QStringLiteral("The software log could not be printed (") + printed.error +
                                (m_outcome.read.archived.isEmpty()
                                     ? QStringLiteral(").")
                                     : QStringLiteral("); it is archived unprinted."));
            tell(msg);
        }
        sendAndFinish();
    }

    // The e-mail, then what became of the archive is said.
    void sendAndFinish()
    {
        const QPointer<Delivery> self(this);
        if (m_order.email) {
            const bool sent = SendLogInEmail();
            if (!self)
                return;
            if (sent) {
                m_emailed = true;
                LogWorkLedger::deliveryEmailed(m_ledgerId);
            } else {
                const QString msg = QStringLiteral("The software log of ") + m_order.siteKey +
                                    (m_outcome.read.archived.isEmpty()
                                         ? QStringLiteral(" could not be handed to the mail client.")
                                         : QStringLiteral(" could not be handed to the mail client; it is "
                                                          "archived without being e-mailed."));
                PrintMsg(QStringLiteral("LogSend"), msg, false);
                WriteErrorLog(msg);
                if (!self)
                    return;
            }
        }
        LogFileWork::killPointForTests("handedover");
        // The log's text served this delivery only.
        m_outcome.read.text = QString();
        if (m_handedOver && m_listener) {
            m_handedOver();
            if (!self)
                return;
        }
        finish();
    }

    bool SendLogInEmail()
    {
        const EmailSettingsRecord &es = m_order.mailSettings;
        const LogEmailBody mail = ComposeLogEmailBody(m_outcome.read.text, m_order.ext, m_order.intervalText,
                                                      !m_outcome.read.archived.isEmpty());
        const QString &archive = m_outcome.read.archived;
        const QString about =
            QStringLiteral("the software log \"") + m_order.file +
            (archive.isEmpty() ? QStringLiteral("\" (its archive could not be made)")
                               : QStringLiteral("\", archived as \"") + archive + QLatin1Char('"'));
        // The subject is sent as stored: no variables are expanded in it.
        return SendMailMessage(QStringLiteral("LogSend"), es.SMTPServer, es.SMTPPort, es.SendersName,
                               es.SendersEmail, m_order.recipient, m_order.subject, mail.body,
                               EmailAuthentication(es), es.UseOutlook, mail.contentType,
                               MailOrigin{m_order.siteKey, about});
    }

    // The archive's failure is said once until an archive of the log is made; the delivery ends.
    void finish()
    {
        const LogFileWork::DeliveryRead &read = m_outcome.read;
        if (!read.archived.isEmpty()) {
            unarchivedLogs().remove(m_order.file);
        } else if (read.toArchive() && !unarchivedLogs().contains(m_order.file)) {
            unarchivedLogs().insert(m_order.file);
            const bool delivering = m_order.print || m_order.email;
            tell(LogWorkLedger::notArchivedText(m_order.file, delivering,
                                                LogWorkLedger::deliveredWords(m_printed, m_emailed),
                                                read.archiveError));
        }
        LogWorkLedger::deliverySettled(m_ledgerId);
        if (m_done && m_listener)
            m_done(m_outcome);
        deleteLater();
    }

    LogDeliveryOrder m_order;
    QPointer<QObject> m_listener;
    std::function<void()> m_handedOver;
    std::function<void(const LogDeliveryOutcome &)> m_done;
    quint64 m_ledgerId = 0;
    LogDeliveryOutcome m_outcome;
    bool m_printing = false;
    bool m_printed = false;
    bool m_emailed = false;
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
