// A mail client for the notification tests: every message handed to it, kept as its arguments.
#pragma once
#include "MailClient.h"

#include <QStringList>

class SentMail : public MailSender
{
public:
    // Each message: ID, server, port, sender name, sender, recipient, subject, body, log-on,
    // default mail client ("1"/"0") and content type.
    QList<QStringList> messages;
    bool DoSendMessage(const QString &ID, const QString &sServer, qint16 iPort, const QString &sSenderName,
                       const QString &sSenderEmail, const QString &sRecipientEmail, const QString &sSubject,
                       const QString &sBody, const QString &Authentication, bool UseOutlook,
                       const QString &sContentType) override
    {
        QStringList m{ID, sServer, QString::number(iPort), sSenderName, sSenderEmail, sRecipientEmail};
        m << sSubject << sBody << Authentication << (UseOutlook ? "1" : "0") << sContentType;
        messages << m;
        return true;
    }
    QStringList recipients() const
    {
        QStringList out;
        for (const QStringList &m : messages)
            out << m[5];
        return out;
    }
};
