// The program's mail client: takes messages through DoSendMessage, keeps them in a first-in
// first-out queue and sends them one at a time, over SMTP (SmtpSession) or by handing them to the
// desktop's default mail client. Every step, result and failure is reported through Feedback
// under the ID of the message it concerns.
//
// A message queued while another is being sent waits until that one has ended (sent, refused,
// failed or timed out). When the one before was sent and the next one goes to the same server and
// port with the same log-on, it follows over the same connection, so that a burst of alarms does
// not cost a connection (and an encryption handshake) per message; otherwise tmrQue starts it
// after its interval over a connection of its own. A message that such a connection could not
// take (a relay's limit of messages per connection) comes back to the head of the queue and goes
// again over a connection of its own. Each queued message keeps its own ID, server, port and
// authentication.
//
// A message for the default mail client whose text is too long for that client's command line
// goes with the caller's attachment and short text instead; without them it is refused before it
// is queued (DefaultMailClient::handover says how each message goes).
//
// Every message that is not sent is said in the error log, here and nowhere else, in one line,
// with who sent it, its site, its recipients, its subject, what it concerns and why
// (MailNotSent): refused before it was queued, refused or cut off by the server, given up by the
// watchdog, not taken by the default mail client, and at the end of the program each message
// still queued, being sent or being handed to the default mail client. The event list keeps its
// reports as they were.
//
// A caller that asks (MailOrigin::ended) is told once how its queued message ended: sent when the
// server accepted its whole text or the default mail client took it, not sent when it was given
// up. A message handed back to go again over a connection of its own has not ended yet. Nothing
// is told of a message refused before it was queued, nor of one the end of the program drops.
#pragma once
#include "MailClient.h"
#include "MailNotSent.h"
#include "SmtpSession.h"

#include <QPointer>
#include <QSet>

#include <deque>

class DefaultMailClient;
class WinTimer;

class SMTPMailer : public MailSender
{
    Q_OBJECT
public:
    struct Timing
    {
        int queue = 500;        // tmrQue: from the end of one message to the start of the next
        int timeOut = 5000;     // the watchdog of a connection: greeting, replies, send progress
        int dataReply = 120000; // how long the reply to DATA may take
        int textReply = 600000; // how long the reply to the end of a message's text may take
        int quitWait = 500;     // how long the answer to QUIT is waited for
        int settle = 5000;      // how long a running default-mail-client hand-off is waited for
    };

    explicit SMTPMailer(QObject *parent = nullptr);
    SMTPMailer(const Timing &timing, QObject *parent);
    ~SMTPMailer() override;

    bool DoSendMessage(const QString &ID, const QString &sServer, qint16 iPort, const QString &sSenderName,
                       const QString &sSenderEmail, const QString &sRecipientEmail, const QString &sSubject,
                       const QString &sBody, const QString &Authentication = QString(),
                       bool UseOutlook = false, const QString &sContentType = QStringLiteral("plain"),
                       const MailOrigin &origin = {}, const MailAttachment &attachment = {}) override;

    // Messages waiting (the one being sent is no longer in the queue).
    int queueLength() const { return int(m_queue.size()); }
    // A message is being sent or handed to the default mail client.
    bool isBusy() const { return m_session || m_handingOff; }

    WinTimer *tmrQue = nullptr;

private:
    struct MailQueRecord
    {
        SmtpJob job; // with what the message concerns and when it was handed over
        bool useOutlook = false;
        MailAttachment attachment; // for the default mail client
    };
    // The message on its way when the program ends.
    struct InFlight
    {
        SmtpJob job;
        MailNotSent::InFlight kind = MailNotSent::InFlight::None;
        bool toolLeftRunning = false; // a hand-off whose xdg-email runs on
    };

    void tmrQue_Timer();
    void startHandoff(const MailQueRecord &record);
    void handoffEnded(bool ok, const QString &reason);
    void messageEnded();
    // The one place that writes the error log's line for a message that was not sent.
    static void sayNotSent(const SmtpJob &job, const QString &reason);
    // Tells the message's caller, when it asked, how its message ended.
    static void tellEnded(const SmtpJob &job, MailEnd end, const QString &reason);
    // At the end: what was dropped, the message on its way (a dialogue cut, a hand-off not taken)
    // first.
    void sayDroppedAtEnd(const InFlight &inFlight) const;
    // Takes the message at the head of the queue (there is one).
    MailQueRecord takeHead();
    // The head of the queue may follow `current` over its connection.
    bool headMayFollow(const SmtpJob &current) const;

    Timing m_timing;
    // A burst of alarms queues tens of thousands of messages: the queue grows in blocks and never
    // moves the messages it holds (a growing array would move them all at once on the UI thread).
    std::deque<MailQueRecord> m_queue;
    QPointer<SmtpSession> m_session;
    DefaultMailClient *m_defaultClient = nullptr;
    bool m_handingOff = false;
    MailQueRecord m_handoff;    // the message being handed to the default mail client
    QSet<QString> m_notesGiven; // notes about servers already given in this run
};
