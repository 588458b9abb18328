// The SMTP dialogue of one connection: greeting with EHLO (HELO when the server refuses EHLO),
// STARTTLS when the server offers it, AUTH LOGIN when the message carries a user name (only after
// EHLO), MAIL FROM, one RCPT TO per recipient, DATA, the message text. A message counts as sent
// only when the server accepts its whole text; further messages for the same server and log-on
// then follow over the same connection (RSET between two), and QUIT ends it, after which the
// connection is closed in order. Relays limit the messages of a connection: a message that
// follows another and is refused (any 4xx, or its MAIL FROM refused) or loses the connection
// before its DATA is answered goes back to the mail client and is sent again over a connection
// of its own, where a failure is final. A message whose text was accepted is never sent again.
//
// Each reply must be the one its step expects (354 to DATA, 334 during AUTH LOGIN, 2xx otherwise);
// any other reply, and any reply that comes while the message text is still being written, ends
// the message as failed. A watchdog runs from the start of the connection to its end: a silent
// server ends the message with "Timeout" at every step. Its limit is that of the reply awaited
// (the reply to DATA and to the end of the text may take minutes on a busy server) or, while
// bytes are still being written, the time between two bits of send progress. Progress is what
// left for the server: on an encrypted connection the encrypted bytes, as the text is handed to
// encryption at once.
//
// A certificate that cannot be verified does not stop the message: the connection is encrypted
// all the same, and the mail client says once per server and certificate which one it was and why
// it was not verified. Credentials are sent only over the encrypted connection once the server has
// offered STARTTLS; to a server that offers no STARTTLS they go in the clear (relays on closed
// networks), and the mail client says so once per server.
//
// Every step, result and failure is reported through feedback(); a failed message ends with
// exactly one report, and the mail client is told once of every message the server accepted
// (sent of its link) and once, with why, of every message given up (notSent). finished() follows
// exactly once when the connection is given up.
// Nothing waits inside the dialogue: every pause is a timer of the session, which goes with it.
#pragma once
#include "MailClient.h"
#include "MailText.h"
#include "SmtpReply.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

struct SmtpJob
{
    QString ID; // reports about the message go out under it
    QString server;
    quint16 port = 0;
    QString user;              // Base64 user name; empty: no authentication
    QString password;          // Base64 password
    MailText::Message message; // its recipients are cleaned addresses, at least one
    MailOrigin origin;         // what the message concerns, as a line about its loss names it
    QDateTime handedOver;      // when the caller handed it to the mail client
};

// How long the server may stay silent, in milliseconds. The defaults for the replies to DATA and
// to the end of the text are the mail standard's (2 and 10 minutes).
struct SmtpTiming
{
    int timeOut = 5000;     // the greeting, every other reply, and between two bits of send progress
    int dataReply = 120000; // the reply to DATA
    int textReply = 600000; // the reply to the end of the message text
    int quitWait = 500;     // how long the answer to QUIT is waited for
};

// What a session asks its mail client: whether the next queued message may follow over the open
// connection (same server, port and log-on), and to hand it over; to take back a message that
// followed another and was refused, to send it again first over a connection of its own; whether
// a note about a server is new in this run; to say that the server accepted a message's whole
// text (sent, before its report); and to say that a message was given up, and why (the server's
// reply or the system's error, with what the dialogue was waiting for). The session has ended
// when it says that. A message handed back is neither sent nor given up yet. Each of these may
// let events run and even destroy the session.
struct SmtpClientLink
{
    std::function<bool(const SmtpJob &current)> hasFollowUp;
    std::function<SmtpJob()> takeFollowUp;
    std::function<void(const SmtpJob &job)> sendAgain;
    std::function<bool(const QString &noteKey)> firstNote;
    std::function<void(const SmtpJob &job)> sent;
    std::function<void(const SmtpJob &job, const QString &reason)> notSent;
};

class SmtpSession : public QObject
{
    Q_OBJECT
public:
    SmtpSession(const SmtpJob &job, const SmtpTiming &timing, const SmtpClientLink &link = {},
                QObject *parent = nullptr);
    ~SmtpSession() override;

    // Connects to the server; the dialogue runs from the connection's events.
    void start();
    // Ends the dialogue without a report (the mail client is going away).
    void cancel();

    // The message of the dialogue: the one being sent, or the last one over this connection.
    const SmtpJob &job() const { return m_job; }
    // The message is still on its way: not yet accepted by the server, given up or handed back.
    bool carriesMessage() const { return m_open && m_step != Step::Ended; }

signals:
    void feedback(const QString &ID, const QString &Msg, qint16 ErrCode);
    void finished();

private:
    enum class Step {
        Greeting, // waiting for the server's greeting
        Ehlo,
        Helo,
        StartTls,
        Handshake, // the encrypted connection is being set up
        AuthLogin, // "AUTH LOGIN" sent
        AuthUser,  // user name sent
        AuthPass,  // password sent
        MailFrom,
        RcptTo,
        Data,
        Text,  // the message text is being sent, or has been sent
        Reset, // RSET before a further message over the same connection
        Quit,
        Ended
    };

    void onConnected();
    void onReadyRead();
    void onEncrypted();
    void onSslErrors(const QList<QSslError> &errors);
    void onError(QAbstractSocket::SocketError error);
    void onBytesWritten(qint64 bytes);
    // Bytes of the connection left for the server: the watchdog restarts, a log delivery shows
    // what is still to go.
    void onSendProgress();
    void onTimeOut();
    void handle(const SmtpReply &reply);
    // The replies that end or turn the dialogue whatever step it is at (QUIT's answer, a refusal,
    // an answer in the middle of the text, ...); true when the reply was one of them.
    bool takeOutOfTurn(const SmtpReply &reply);
    // The expected answer to the current step: the next command.
    void advance(const SmtpReply &reply);
    // After EHLO: STARTTLS where the server offers it, otherwise on with the greeting done.
    void afterEhlo(const SmtpReply &reply);
    // DATA was accepted: the message text goes out.
    void sendText();
    // Whether the reply is the one the current step waits for.
    bool expected(const SmtpReply &reply) const;
    void afterGreeting(bool extended);
    void sendMailFrom();
    // After a message was accepted: the next one over this connection, or QUIT.
    void nextOrQuit();
    void sendQuit();
    // Restarts the watchdog with the limit of what is awaited now.
    void armWatchdog();
    // Bytes written to the connection that have not yet left for the server.
    qint64 unsent() const;
    bool unwritten() const;
    void noteUnverifiedCertificate();
    // Says, once per server in a run, that the log-on goes out unencrypted; false when the
    // dialogue ended meanwhile.
    bool noteClearLogOn();
    // The server and port, as the event list names them.
    QString serverName() const;
    void send(const QByteArray &line);
    void sendCommand(const QByteArray &command);
    // Raises a report; false when the dialogue has ended meanwhile (a handler let events run).
    bool report(const QString &msg, qint16 code);
    // Says that the server accepted the message: tells the mail client, then reports it. False
    // when the session has gone or the dialogue has ended meanwhile.
    bool sayAccepted();
    // A message that followed another over this connection and was refused for what may be the
    // connection's limit (any 4xx; a refused MAIL FROM), or lost the connection (refusal null)
    // before its DATA was answered: it goes back to the mail client and the connection is left.
    // False when the message fails here as on a connection of its own.
    bool handBack(const SmtpReply *refusal);
    // The message fails: `msg` is its report, `reason` what the mail client is told of it; the
    // dialogue ends with QUIT where a command may still go (orderly), else the connection is cut.
    void lose(const QString &msg, const QString &reason, bool orderly);
    // A reply that ends the message as failed; the reason names what it answered.
    void fail(const QString &msg, const SmtpReply &reply);
    // What the current step waits for an answer to, as a reason names it ("RCPT TO <a@x.test>").
    QString awaited() const;
    // Why the watchdog gave up, as a reason says it.
    QString timeOutReason() const;
    // Ends the dialogue after a failure, with QUIT where a command may still go.
    void leave();
    // Ends the dialogue; after QUIT the connection is closed in order, otherwise it is cut.
    void end(bool orderly = false);

    SmtpJob m_job;
    SmtpTiming m_timing;
    SmtpClientLink m_link;
    QSslSocket *m_socket = nullptr;
    QTimer m_watchdog;
    QTimer m_quitTimer;
    SmtpReplyReader m_reader;
    Step m_step = Step::Greeting;
    QByteArray m_helo; // the name given in EHLO and HELO
    int m_rcpt = 0;
    int m_carried = 0; // messages this connection delivered
    bool m_open = true; // the current message is still on its way
    bool m_connected = false;
    bool m_sendingText = false;
    bool m_dispatching = false;
    bool m_holding = false;       // an accepted message is being said: the dialogue waits
    QList<QSslError> m_tlsErrors; // why the server's certificate was not verified
};
