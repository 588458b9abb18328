/*
 * Holds the one installed mail sender and routes its Feedback signal to the event list through a
 * single stored connection. SendMailMessage forwards each message to that sender. The base sender
 * and a missing sender both end in the same not-sent text.
 */
#include "MailClient.h"

#include "EventList.h"
#include "modMain.h"

#include <QPointer>

namespace {
const QString NotSentText = QStringLiteral("No mail client is available; the message was not sent.");

// A QPointer, so a destroyed sender reads as null and sends take the no-client path.
QPointer<MailSender> &client()
{
    static QPointer<MailSender> c;
    return c;
}
QMetaObject::Connection &feedbackConnection()
{
    static QMetaObject::Connection c;
    return c;
}
} // namespace

bool MailSender::DoSendMessage(const QString &ID, const QString &, qint16, const QString &, const QString &,
                               const QString &, const QString &, const QString &, const QString &, bool,
                               const QString &, const MailOrigin &, const MailAttachment &)
{
    emit Feedback(ID, NotSentText, -1);
    return false;
}

MailSender *EmailClient()
{
    return client();
}

void SetEmailClient(MailSender *c, MailFeedbackWriter writer)
{
    // Dropped first, so a replaced sender no longer reaches the old writer.
    QObject::disconnect(feedbackConnection());
    client() = c;
    if (!c)
        return;
    if (!writer)
        writer = [](const QString &id, const QString &msg, qint16) { PrintMsg(id, msg, false); };
    // With the sender as context object, the writer runs in its thread and the connection ends
    // with it.
    feedbackConnection() = QObject::connect(c, &MailSender::Feedback, c, std::move(writer));
}

bool SendMailMessage(const QString &ID, const QString &sServer, qint16 iPort, const QString &sSenderName,
                     const QString &sSenderEmail, const QString &sRecipientEmail, const QString &sSubject,
                     const QString &sBody, const QString &Authentication, bool UseOutlook,
                     const QString &sContentType, const MailOrigin &origin, const MailAttachment &attachment)
{
    MailSender *c = client();
    if (!c) {
        // No connection exists here, so the text goes straight to PrintMsg.
        PrintMsg(ID, NotSentText, false);
        return false;
    }
    return c->DoSendMessage(ID, sServer, iPort, sSenderName, sSenderEmail, sRecipientEmail, sSubject, sBody,
                            Authentication, UseOutlook, sContentType, origin, attachment);
}
