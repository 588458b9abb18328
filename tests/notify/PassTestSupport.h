// Shared pieces of the notification-pass tests, headless: a mail client that keeps every message
// handed to it, and a fixture that gives the pass clocks of the test's own (they stand still until
// the test moves them), counts the software-log entries the passes take and sets up the mail
// settings with ops@ as the first recipient, always inside its window.
#pragma once
#include "EmailSettings.h"
#include "MailClient.h"
#include "NotifyClock.h"
#include "ProgramOptions.h"
#include "SiteEvents.h"

#include <QStringList>

class SentMail : public MailSender
{
public:
    // Each message: ID, server, port, sender name, sender, recipient, subject, body, log-on,
    // default mail client ("1"/"0") and content type.
    QList<QStringList> messages;
    // What each message concerns: its site, and what the subject does not say.
    QList<QStringList> origins;
    bool DoSendMessage(const QString &ID, const QString &sServer, qint16 iPort, const QString &sSenderName,
                       const QString &sSenderEmail, const QString &sRecipientEmail, const QString &sSubject,
                       const QString &sBody, const QString &Authentication, bool UseOutlook,
                       const QString &sContentType, const MailOrigin &origin = {},
                       const MailAttachment & = {}) override
    {
        QStringList m{ID, sServer, QString::number(iPort), sSenderName, sSenderEmail, sRecipientEmail};
        m << sSubject << sBody << Authentication << (UseOutlook ? "1" : "0") << sContentType;
        messages << m;
        origins << QStringList{origin.site, origin.about};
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

struct PassFixture
{
    // The pass's clocks: elapsed milliseconds and the local time.
    inline static qint64 elapsed = 0;
    inline static QDateTime local;
    SentMail *mail = nullptr;
    int logEntries = 0; // entries asked of the software log by the passes
    QMetaObject::Connection counting;

    // Once per test program.
    void install()
    {
        NotifyClock::setClocks([] { return elapsed; }, [] { return local; });
        counting = QObject::connect(SiteEvents::instance(), &SiteEvents::logNowRequested,
                                    [this](SiteState *, int entries) { logEntries += entries; });
    }
    void uninstall()
    {
        QObject::disconnect(counting);
        NotifyClock::setClocks({}, {});
    }
    // Before each test: noon on a Monday, nothing mailed or logged yet.
    void setUp()
    {
        elapsed = 1000000;
        local = QDateTime(QDate(2026, 3, 2), QTime(12, 0));
        logEntries = 0;
        mail = new SentMail;
        SetEmailClient(mail);
        Options().setEmailSettings(DefaultEmailSettings());
        Options().EmailSettings().SMTPServer = QStringLiteral("mail.plant.test");
        Options().EmailSettings().Emails[0] = QStringLiteral("ops@plant.test\bOps\bAlways");
    }
    void tearDown()
    {
        SetEmailClient(nullptr);
        delete mail;
        mail = nullptr;
        Options().setEmailSettings(EmailSettingsRecord());
    }
};
