#include "SmtpSession.h"

#include "MailText.h"
#include "modMain.h"

#include <QDateTime>
#include <QUuid>

namespace {
const QString LogSendID = QStringLiteral("LogSend");

bool offersStartTls(const SmtpReply &reply)
{
    const QStringList texts = reply.texts();
    for (qsizetype i = 1; i < texts.size(); ++i) {
        const QString keyword = texts[i].trimmed().section(QLatin1Char(' '), 0, 0);
        if (keyword.compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
} // namespace

SmtpSession::SmtpSession(const SmtpJob &job, const SmtpTiming &timing, QObject *parent)
    : QObject(parent), m_job(job), m_timing(timing)
{
    m_watchdog.setObjectName(QStringLiteral("tmrTimeOut"));
    m_watchdog.setSingleShot(true);
    m_quitTimer.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &SmtpSession::onTimeOut);
    connect(&m_quitTimer, &QTimer::timeout, this, &SmtpSession::sent);
}

SmtpSession::~SmtpSession()
{
    cancel();
}

void SmtpSession::start()
{
    m_socket = new QSslSocket(this);
    connect(m_socket, &QAbstractSocket::connected, this, &SmtpSession::onConnected);
    connect(m_socket, &QIODevice::readyRead, this, &SmtpSession::onReadyRead);
    connect(m_socket, &QSslSocket::encrypted, this, &SmtpSession::onEncrypted);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &SmtpSession::onError);
    connect(m_socket, &QIODevice::bytesWritten, this, &SmtpSession::onBytesWritten);
    m_watchdog.start(m_timing.timeOut);
    m_socket->connectToHost(m_job.server, m_job.port);
}

void SmtpSession::cancel()
{
    if (m_step == Step::Ended)
        return;
    m_step = Step::Ended;
    m_watchdog.stop();
    m_quitTimer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void SmtpSession::onConnected()
{
    m_watchdog.start(m_timing.timeOut);
    m_helo = MailText::GetHeloName(m_socket->localAddress()).toLatin1();
    report(QStringLiteral("Connecting..."), 0);
}

void SmtpSession::onReadyRead()
{
    if (m_step == Step::Ended)
        return;
    m_reader.append(m_socket->readAll());
    if (m_dispatching)
        return; // a report's handler let events run: the outer loop takes the reply
    m_dispatching = true;
    const QPointer<SmtpSession> self(this);
    while (self && m_step != Step::Ended) {
        const std::optional<SmtpReply> reply = m_reader.next();
        if (!reply)
            break;
        m_watchdog.start(m_timing.timeOut);
        handle(*reply);
    }
    if (self)
        m_dispatching = false;
}

void SmtpSession::handle(const SmtpReply &reply)
{
    if (m_step == Step::Quit) {
        sent();
        return;
    }
    if (reply.refused()) {
        // A server that does not know EHLO is greeted the old way.
        if (m_step == Step::Ehlo && reply.valid && reply.code / 100 == 5) {
            m_step = Step::Helo;
            sendCommand("HELO " + m_helo);
            return;
        }
        fail(reply.text());
        return;
    }
    switch (m_step) {
    case Step::Greeting:
        m_step = Step::Ehlo;
        sendCommand("EHLO " + m_helo);
        break;
    case Step::Ehlo:
        if (!m_socket->isEncrypted() && offersStartTls(reply)) {
            if (!QSslSocket::supportsSsl()) {
                fail(QStringLiteral(
                    "Error: the server offers encryption (STARTTLS), which is not available here"));
                return;
            }
            m_step = Step::StartTls;
            sendCommand("STARTTLS");
            return;
        }
        afterGreeting(true);
        break;
    case Step::Helo:
        afterGreeting(false);
        break;
    case Step::StartTls:
        // Whatever came in the clear after the go-ahead is dropped, so that nothing an attacker
        // slipped into the connection counts as a reply on the encrypted one.
        m_reader.clear();
        m_socket->readAll();
        m_step = Step::Handshake;
        m_socket->startClientEncryption();
        break;
    case Step::AuthLogin:
        m_step = Step::AuthUser;
        sendCommand(m_job.user.toLatin1());
        break;
    case Step::AuthUser:
        m_step = Step::AuthPass;
        sendCommand(m_job.password.toLatin1());
        break;
    case Step::AuthPass:
        sendMailFrom();
        break;
    case Step::MailFrom:
        m_step = Step::RcptTo;
        m_rcpt = 0;
        sendCommand("RCPT TO: <" + m_job.message.recipients.value(0).toUtf8() + '>');
        break;
    case Step::RcptTo:
        if (++m_rcpt < m_job.message.recipients.size()) {
            sendCommand("RCPT TO: <" + m_job.message.recipients[m_rcpt].toUtf8() + '>');
        } else {
            m_step = Step::Data;
            sendCommand("DATA");
        }
        break;
    case Step::Data: {
        if (!report(QStringLiteral("Sending to ") + m_job.message.recipients.join(QStringLiteral(", ")), 0))
            return;
        MailText::Message m = m_job.message;
        m.mailer = ProgramTitle();
        m.date = QDateTime::currentDateTime();
        m.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') +
                      QString::fromLatin1(m_helo).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        m_step = Step::Text;
        m_sendingText = true;
        send(MailText::DataText(m));
        break;
    }
    case Step::Text:
        m_step = Step::Quit;
        send("QUIT\r\n");
        m_quitTimer.start(m_timing.quitWait);
        break;
    case Step::Handshake:
    case Step::Quit:
    case Step::Ended:
        break;
    }
}

void SmtpSession::afterGreeting(bool extended)
{
    // AUTH belongs to the extended greeting; after HELO the message goes out without it.
    if (extended && !m_job.user.isEmpty()) {
        m_step = Step::AuthLogin;
        sendCommand("AUTH LOGIN");
        return;
    }
    sendMailFrom();
}

void SmtpSession::sendMailFrom()
{
    if (!report(QStringLiteral("Connected"), 0))
        return;
    m_step = Step::MailFrom;
    sendCommand("MAIL FROM: <" + MailText::CleanAddress(m_job.message.senderEmail).toUtf8() + '>');
}

void SmtpSession::onEncrypted()
{
    if (m_step != Step::Handshake)
        return;
    m_watchdog.start(m_timing.timeOut);
    m_step = Step::Ehlo;
    sendCommand("EHLO " + m_helo);
}

void SmtpSession::onError(QAbstractSocket::SocketError error)
{
    if (m_step == Step::Ended)
        return;
    // A reply that came with the end of the connection is taken first.
    if (m_socket->bytesAvailable() > 0) {
        const QPointer<SmtpSession> self(this);
        onReadyRead();
        if (!self || m_step == Step::Ended)
            return;
    }
    if (m_step == Step::Quit) {
        sent();
        return;
    }
    if (report(QStringLiteral("Error: ") + QString::number(int(error)) + QLatin1Char(' ') +
                   m_socket->errorString() + QStringLiteral(" SMTP"),
               -1))
        end();
}

void SmtpSession::onBytesWritten(qint64)
{
    if (m_step == Step::Ended)
        return;
    m_watchdog.start(m_timing.timeOut);
    if (!m_sendingText)
        return;
    const qint64 remaining = m_socket->bytesToWrite();
    if (remaining == 0)
        m_sendingText = false;
    if (m_job.ID == LogSendID)
        report(QStringLiteral("Bytes Remaining ") + QString::number(remaining), 0);
}

void SmtpSession::onTimeOut()
{
    if (m_step == Step::Ended)
        return;
    if (m_step == Step::Quit) {
        sent();
        return;
    }
    if (report(QStringLiteral("Timeout"), -1))
        end();
}

void SmtpSession::send(const QByteArray &bytes)
{
    m_socket->write(bytes);
}

void SmtpSession::sendCommand(const QByteArray &command)
{
    send(command + "\r\n");
}

bool SmtpSession::report(const QString &msg, qint16 code)
{
    const QPointer<SmtpSession> self(this);
    emit feedback(m_job.ID, msg, code);
    return self && m_step != Step::Ended;
}

void SmtpSession::fail(const QString &msg)
{
    if (!report(msg, -1))
        return;
    // Leave politely; the answer is not waited for.
    if (m_socket->state() == QAbstractSocket::ConnectedState && m_step != Step::Handshake) {
        m_socket->write("QUIT\r\n");
        m_socket->flush();
    }
    end();
}

void SmtpSession::sent()
{
    if (m_step == Step::Ended)
        return;
    if (report(QStringLiteral("Email(s) sent"), 0))
        end();
}

void SmtpSession::end()
{
    if (m_step == Step::Ended)
        return;
    cancel();
    emit finished();
}
