// One message's SMTP dialogue over its own connection: greeting with EHLO (HELO when the server
// refuses EHLO), STARTTLS when the server offers it, AUTH LOGIN when the message carries a user
// name (only after EHLO), MAIL FROM, one RCPT TO per recipient, DATA, the message text, QUIT.
//
// A watchdog runs from the start of the connection to its end and is restarted by every reply and
// every bit of send progress, so a server that goes silent at any point ends the dialogue with
// "Timeout". Every step, result and failure is reported through feedback(); a failure ends the
// dialogue with exactly one report, and finished() follows exactly once. Nothing waits inside the
// dialogue: every pause is a timer of the session, which goes with it.
#pragma once
#include "MailText.h"
#include "SmtpReply.h"

#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTimer>

struct SmtpJob
{
    QString ID; // reports about the message go out under it
    QString server;
    quint16 port = 0;
    QString user;              // Base64 user name; empty: no authentication
    QString password;          // Base64 password
    MailText::Message message; // its recipients are cleaned addresses, at least one
};

struct SmtpTiming
{
    int timeOut = 5000; // the watchdog
    int quitWait = 500; // how long the answer to QUIT is waited for
};

class SmtpSession : public QObject
{
    Q_OBJECT
public:
    SmtpSession(const SmtpJob &job, const SmtpTiming &timing, QObject *parent = nullptr);
    ~SmtpSession() override;

    // Connects to the server; the dialogue runs from the connection's events.
    void start();
    // Ends the dialogue without a report (the mail client is going away).
    void cancel();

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
        Text, // the message text has been sent
        Quit,
        Ended
    };

    void onConnected();
    void onReadyRead();
    void onEncrypted();
    void onError(QAbstractSocket::SocketError error);
    void onBytesWritten(qint64 bytes);
    void onTimeOut();
    void handle(const SmtpReply &reply);
    void afterGreeting(bool extended);
    void sendMailFrom();
    void send(const QByteArray &line);
    void sendCommand(const QByteArray &command);
    // Raises a report; false when the dialogue has ended meanwhile (a handler let events run).
    bool report(const QString &msg, qint16 code);
    void fail(const QString &msg);
    void sent();
    void end();

    SmtpJob m_job;
    SmtpTiming m_timing;
    QSslSocket *m_socket = nullptr;
    QTimer m_watchdog;
    QTimer m_quitTimer;
    SmtpReplyReader m_reader;
    Step m_step = Step::Greeting;
    QByteArray m_helo; // the name given in EHLO and HELO
    int m_rcpt = 0;
    bool m_sendingText = false;
    bool m_dispatching = false;
};
