// The program's mail client as the rest of the program sees it: one instance, installed when the
// program has one, to which every e-mail of the program is handed. The client sends queued
// messages later, one at a time, and reports each step and error through Feedback under the ID
// the caller gave; the event list shows those reports.
#pragma once
#include "MailAttachment.h"

#include <QObject>
#include <QString>

#include <functional>

// How a queued message ended: taken by the server (its whole text accepted) or by the desktop's
// default mail client; or given up (refused by the server, cut off, "Timeout", not taken by the
// default mail client), which is final: the mail client never sends it again.
enum class MailEnd { Sent, NotSent };

// What a message concerns, as a line about a message that was not sent names it: the site (empty
// for none) and, where the subject alone does not say it, what the message carries (for a
// software log, the log and the archive that holds its rows). ended, when given, is told once, on
// the UI thread, when the queued message has ended (with why, for one given up: the server's reply
// or the system's error, as the error log's line gives it); never for a message that DoSendMessage refused
// (it returns false), nor for one that the end of the program leaves unsent (queued, being sent or
// being handed to the default mail client): whoever waits for it then learns that it was not sent
// from never being told.
struct MailOrigin
{
    QString site;
    QString about;
    std::function<void(MailEnd end, const QString &reason)> ended;
};

class MailSender : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Queues one message. Authentication is empty for none, otherwise the Base64 user name, ":"
    // and the Base64 password; UseOutlook sends through the desktop's mail client instead of SMTP;
    // sContentType is "plain" or "html". The attachment, when the caller has one, goes to the
    // desktop's mail client with its short text in place of a text too long for that client's
    // command line; SMTP sends the whole text and no attachment. True when the message was queued;
    // a refusal is reported through Feedback and nothing is queued. A sender without a way to send
    // (this class itself) refuses every message.
    virtual bool DoSendMessage(const QString &ID, const QString &sServer, qint16 iPort,
                               const QString &sSenderName, const QString &sSenderEmail,
                               const QString &sRecipientEmail, const QString &sSubject, const QString &sBody,
                               const QString &Authentication = QString(), bool UseOutlook = false,
                               const QString &sContentType = QStringLiteral("plain"),
                               const MailOrigin &origin = {}, const MailAttachment &attachment = {});

signals:
    // ErrCode: 0 progress, -1 error, 1 to 6 a refusal.
    void Feedback(const QString &ID, const QString &Msg, qint16 ErrCode);
};

// The program's mail client; null until one is installed. Installing one routes its Feedback to
// the event list: through `writer` when one is given (the main window's handler), else straight to
// PrintMsg under the ID. The caller keeps ownership, and a destroyed client is forgotten.
using MailFeedbackWriter = std::function<void(const QString &ID, const QString &Msg, qint16 ErrCode)>;
MailSender *EmailClient();
void SetEmailClient(MailSender *client, MailFeedbackWriter writer = {});

// Hands a message to the program's mail client. Without one nothing is sent: the event list says
// so under the ID and the result is false.
bool SendMailMessage(const QString &ID, const QString &sServer, qint16 iPort, const QString &sSenderName,
                     const QString &sSenderEmail, const QString &sRecipientEmail, const QString &sSubject,
                     const QString &sBody, const QString &Authentication, bool UseOutlook,
                     const QString &sContentType, const MailOrigin &origin = {},
                     const MailAttachment &attachment = {});
