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

#include <memory>
#include <optional>

LogEmailBody ComposeLogEmailBody(const QString &logText, const QString &ext, const QString &intervalText)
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
        br + br + QStringLiteral("This log file is now archived.") + br + br +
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
// The state the delivery's pieces share on the folder's worker: the read tells the archive
// whether there is a log to archive.
struct Shared
{
    LogFileWork::DeliveryRead read;
};

// One delivery under way. It belongs to the application object, not to the site or the listener,
// and goes once the log is archived (or could not be read).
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
        const bool delivers = m_order.print || m_order.email;
        m_ledgerId = LogWorkLedger::deliveryHanded(m_order.file, m_order.print, m_order.email);
        auto shared = std::make_shared<Shared>();
        const QString file = m_order.file;
        const bool closeHtml = m_order.closeHtml;
        const quint64 id = m_ledgerId;
        // A log can be megabytes long: it is closed, read and decoded by the folder's worker, and
        // the polls of every site go on meanwhile.
        const bool started = LogIdentity::run<LogFileWork::DeliveryRead>(
            this, file,
            [file, closeHtml, delivers, shared, id] {
                shared->read = LogFileWork::closeAndRead(file, closeHtml, delivers, Background::ending);
                if (!shared->read.toArchive())
                    LogWorkLedger::deliveryFailed(id, shared->read.closeError.isEmpty()
                                                          ? shared->read.readError
                                                          : shared->read.closeError);
                LogFileWork::DeliveryRead forUi = shared->read;
                shared->read.text.clear(); // the text goes to the UI thread only
                return forUi;
            },
            [this](const LogFileWork::DeliveryRead &read) { logRead(read); }, Background::AtEnd::Finish);
        if (!started) {
            // The program is ending (no tick runs then): nothing was touched.
            LogWorkLedger::deliverySettled(id);
            deleteLater();
            return;
        }
        // While the text goes to the printer and the mail client, the log waits for its archive.
        if (delivers)
            m_gate = LogIdentity::hold(file);
        const QString archiveName = ArchiveName(file, m_order.archiveTime);
        LogIdentity::run<LogFileWork::Archived>(
            this, file,
            [file, archiveName, shared, id] {
                if (!shared->read.toArchive())
                    return LogFileWork::Archived{};
                LogFileWork::Archived a = LogFileWork::archive(file, archiveName);
                if (a.archived.isEmpty())
                    LogWorkLedger::deliveryFailed(id, QStringLiteral("its archive could not be made"));
                else
                    LogWorkLedger::deliveryArchived(id, a.archived);
                return a;
            },
            [this](const LogFileWork::Archived &a) { archived(a); }, Background::AtEnd::Finish);
    }

private:
    void logRead(const LogFileWork::DeliveryRead &read)
    {
        m_outcome.read = read;
        if (!read.read()) {
            // Nothing to deliver: the log is left as it was, and the archive does nothing.
            m_gate.open();
            return;
        }
        if (m_order.print) {
            // The job is laid out and printed away from the UI thread too; the e-mail follows when it
            // has ended.
            Print::printDocument(read.text, m_order.printHtml, m_order.printTitle, this,
                                 [this](const Print::Result &printed) { printFinished(printed); });
            return;
        }
        sendAndRelease();
    }

    void printFinished(const Print::Result &printed)
    {
        if (!printed.printed) {
            const QString msg = QStringLiteral("The software log could not be printed (") + printed.error +
                                QStringLiteral("); it is archived unprinted.");
            PrintMsg(m_order.siteKey, msg, false);
            WriteErrorLog(m_order.siteKey + QStringLiteral(": ") + msg);
        }
        sendAndRelease();
    }

    // The e-mail, then the log goes to its archive.
    void sendAndRelease()
    {
        const QPointer<Delivery> self(this);
        if (m_order.email && !SendLogInEmail()) {
            if (!self)
                return;
            const QString msg =
                QStringLiteral("The software log of ") + m_order.siteKey +
                QStringLiteral(
                    " could not be handed to the mail client; it is archived without being e-mailed.");
            PrintMsg(QStringLiteral("LogSend"), msg, false);
            WriteErrorLog(msg);
        }
        if (!self)
            return;
        // The log's text served this delivery only.
        m_outcome.read.text = QString();
        LogWorkLedger::deliveryHandedOver(m_ledgerId);
        if (m_handedOver && m_listener) {
            m_handedOver();
            if (!self)
                return;
        }
        m_gate.open();
    }

    bool SendLogInEmail()
    {
        const EmailSettingsRecord &es = m_order.mailSettings;
        const LogEmailBody mail = ComposeLogEmailBody(m_outcome.read.text, m_order.ext, m_order.intervalText);
        // The subject is sent as stored: no variables are expanded in it.
        return SendMailMessage(QStringLiteral("LogSend"), es.SMTPServer, es.SMTPPort, es.SendersName,
                               es.SendersEmail, m_order.recipient, m_order.subject, mail.body,
                               EmailAuthentication(es), es.UseOutlook, mail.contentType);
    }

    void archived(const LogFileWork::Archived &a)
    {
        for (const QString &note : a.notes)
            WriteErrorLog(note);
        const LogFileWork::DeliveryRead &read = m_outcome.read;
        if (!read.read() && !m_listener) {
            // The site that asked went meanwhile: the delivery says why it was not made.
            const QString msg = LogNotReadText(m_order.file, read, m_order.print || m_order.email);
            PrintMsg(m_order.siteKey, msg, false);
            WriteErrorLog(m_order.siteKey + QStringLiteral(": ") + msg);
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
    LogIdentity::Gate m_gate;
    LogDeliveryOutcome m_outcome;
};
} // namespace

void DeliverLog(const LogDeliveryOrder &order, QObject *listener, std::function<void()> handedOver,
                std::function<void(const LogDeliveryOutcome &)> done)
{
    (new Delivery(order, listener, std::move(handedOver), std::move(done)))->start();
}
