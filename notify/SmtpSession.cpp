#include "SmtpSession.h"

#include "MailText.h"
#include "SocketInUse.h"
#include "modMain.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSslCertificate>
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

// A limit of the watchdog as a reason gives it: "5 s", "0.4 s", "120 s".
QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 6) + QStringLiteral(" s");
}
} // namespace

SmtpSession::SmtpSession(const SmtpJob &job, const SmtpTiming &timing, const SmtpClientLink &link,
                         QObject *parent)
    : QObject(parent), m_job(job), m_timing(timing), m_link(link)
{
    m_watchdog.setObjectName(QStringLiteral("tmrTimeOut"));
    m_watchdog.setSingleShot(true);
    // A limit is never cut short (a coarse timer may fire up to 5 % early).
    m_watchdog.setTimerType(Qt::PreciseTimer);
    m_quitTimer.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &SmtpSession::onTimeOut);
    connect(&m_quitTimer, &QTimer::timeout, this, [this] { end(true); });
}

SmtpSession::~SmtpSession()
{
    cancel();
    // The session may go from inside a signal of its connection (the mail client's caller ended
    // the program): the connection, cut already, goes once that signal is done.
    if (m_socket) {
        m_socket->setParent(nullptr);
        SocketInUse::retire(m_socket);
    }
}

void SmtpSession::start()
{
    m_socket = new QSslSocket(this);
    connect(m_socket, &QAbstractSocket::connected, this, &SmtpSession::onConnected);
    connect(m_socket, &QIODevice::readyRead, this, &SmtpSession::onReadyRead);
    connect(m_socket, &QSslSocket::encrypted, this, &SmtpSession::onEncrypted);
    connect(m_socket, &QSslSocket::sslErrors, this, &SmtpSession::onSslErrors);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &SmtpSession::onError);
    connect(m_socket, &QIODevice::bytesWritten, this, &SmtpSession::onBytesWritten);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &SmtpSession::onSendProgress);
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
    const SocketInUse use(m_socket);
    m_connected = true;
    m_watchdog.start(m_timing.timeOut);
    m_helo = MailText::GetHeloName(m_socket->localAddress()).toLatin1();
    report(QStringLiteral("Connecting..."), 0);
}

void SmtpSession::onReadyRead()
{
    const SocketInUse use(m_socket);
    if (m_step == Step::Ended)
        return;
    m_reader.feed(m_socket->readAll());
    if (m_dispatching)
        return; // a report's handler let events run: the outer loop takes the reply
    m_dispatching = true;
    const QPointer<SmtpSession> self(this);
    while (self && m_step != Step::Ended) {
        const std::optional<SmtpReply> reply = m_reader.next();
        if (!reply)
            break;
        handle(*reply);
        if (self && m_step != Step::Ended)
            armWatchdog();
    }
    if (self)
        m_dispatching = false;
}

bool SmtpSession::expected(const SmtpReply &reply) const
{
    if (!reply.valid)
        return false;
    switch (m_step) {
    case Step::Data:
        return reply.code == 354;
    case Step::AuthLogin:
    case Step::AuthUser:
        return reply.code == 334;
    default:
        return reply.code / 100 == 2;
    }
}

void SmtpSession::handle(const SmtpReply &reply)
{
    if (!takeOutOfTurn(reply))
        advance(reply);
}

bool SmtpSession::takeOutOfTurn(const SmtpReply &reply)
{
    if (m_step == Step::Quit) {
        end(true);
        return true;
    }
    if (m_step == Step::Reset && !expected(reply)) {
        // The last message went out; the next one waits in the queue for a connection of its own.
        sendQuit();
        return true;
    }
    if (reply.refused() && handBack(&reply))
        return true;
    if (m_step == Step::Text && unwritten()) {
        // The server answered before it had the whole text: whatever it said, the message did not
        // arrive as written. QUIT cannot follow inside the text; the connection is cut.
        lose(QStringLiteral("Email not sent: the server answered before the whole message was sent: ") +
                 reply.text(),
             serverName() + QStringLiteral(" answered before the whole message text was sent: ") + reply.text(),
             false);
        return true;
    }
    if (reply.refused()) {
        // A server that does not know EHLO is greeted the old way.
        if (m_step == Step::Ehlo && reply.valid && reply.code / 100 == 5) {
            m_step = Step::Helo;
            sendCommand("HELO " + m_helo);
            return true;
        }
        fail(reply.text(), reply);
        return true;
    }
    if (!expected(reply)) {
        fail(QStringLiteral("Email not sent: unexpected reply: ") + reply.text(), reply);
        return true;
    }
    return false;
}

void SmtpSession::advance(const SmtpReply &reply)
{
    switch (m_step) {
    case Step::Greeting:
        m_step = Step::Ehlo;
        sendCommand("EHLO " + m_helo);
        break;
    case Step::Ehlo:
        afterEhlo(reply);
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
        if (!noteClearLogOn())
            return;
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
    case Step::Data:
        sendText();
        break;
    case Step::Text:
        // The server has the whole text and took it.
        ++m_carried;
        m_open = false;
        if (!sayAccepted())
            return;
        // The server may have closed the connection meanwhile.
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            nextOrQuit();
        else
            end();
        break;
    case Step::Reset:
        if (m_link.hasFollowUp && m_link.hasFollowUp(m_job)) {
            m_job = m_link.takeFollowUp();
            m_open = true;
            sendMailFrom();
        } else {
            sendQuit();
        }
        break;
    case Step::Handshake:
    case Step::Quit:
    case Step::Ended:
        break;
    }
}

void SmtpSession::afterEhlo(const SmtpReply &reply)
{
    if (!m_socket->isEncrypted() && offersStartTls(reply)) {
        if (!QSslSocket::supportsSsl()) {
            lose(QStringLiteral("Error: the server offers encryption (STARTTLS), which is not available here"),
                 serverName() + QStringLiteral(" offers encryption (STARTTLS), which is not available here"),
                 true);
            return;
        }
        m_step = Step::StartTls;
        sendCommand("STARTTLS");
        return;
    }
    afterGreeting(true);
}

void SmtpSession::sendText()
{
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
    // No BODY parameter: the text is 7-bit (quoted-printable), which every server takes, whether it
    // offers 8BITMIME or not.
    sendCommand("MAIL FROM: <" + MailText::CleanAddress(m_job.message.senderEmail).toUtf8() + '>');
}

void SmtpSession::nextOrQuit()
{
    if (m_link.hasFollowUp && m_link.hasFollowUp(m_job)) {
        m_step = Step::Reset;
        sendCommand("RSET");
        return;
    }
    sendQuit();
}

void SmtpSession::sendQuit()
{
    m_step = Step::Quit;
    send("QUIT\r\n");
    m_quitTimer.start(m_timing.quitWait);
}

void SmtpSession::onEncrypted()
{
    const SocketInUse use(m_socket);
    if (m_step != Step::Handshake)
        return;
    noteUnverifiedCertificate();
    if (m_step != Step::Handshake)
        return; // a report's handler ended the dialogue
    m_step = Step::Ehlo;
    sendCommand("EHLO " + m_helo);
    armWatchdog();
}

void SmtpSession::onSslErrors(const QList<QSslError> &errors)
{
    const SocketInUse use(m_socket);
    // The connection is encrypted all the same: a relay addressed by its IP address, or with a
    // self-signed, internal or expired certificate, still gets every alarm.
    m_tlsErrors = errors;
    m_socket->ignoreSslErrors();
}

void SmtpSession::noteUnverifiedCertificate()
{
    if (m_tlsErrors.isEmpty())
        return;
    const QSslCertificate cert = m_socket->peerCertificate();
    const QByteArray digest = cert.digest(QCryptographicHash::Sha256).toHex(':').toUpper();
    const QString server = serverName();
    if (m_link.firstNote && !m_link.firstNote(server + QLatin1Char(' ') + QString::fromLatin1(digest)))
        return;
    QStringList why;
    for (const QSslError &e : std::as_const(m_tlsErrors))
        if (!why.contains(e.errorString()))
            why << e.errorString();
    QString subject = cert.subjectDisplayName();
    if (subject.isEmpty())
        subject = QStringLiteral("no name");
    // The certificate's name is the server's text: it stays on one line.
    subject = MailText::HeaderSafe(subject).left(200);
    report(QStringLiteral("The certificate of ") + server + QStringLiteral(" was not verified (") +
               why.join(QStringLiteral("; ")) +
               QStringLiteral("); mail to it goes out encrypted all the same. ") +
               QStringLiteral("Certificate: ") + subject + QStringLiteral(", SHA-256 ") +
               QString::fromLatin1(digest),
           0);
}

bool SmtpSession::noteClearLogOn()
{
    // Relays on closed networks may offer no encryption: the log-on still goes, and the event list
    // says so once per server in a run (without the credentials).
    if (m_socket->isEncrypted())
        return true;
    const QString server = serverName();
    if (m_link.firstNote && !m_link.firstNote(QStringLiteral("log-on in the clear ") + server))
        return true;
    return report(QStringLiteral("The log-on to ") + server +
                      QStringLiteral(" was sent unencrypted because the server offers no STARTTLS"),
                  0);
}

QString SmtpSession::serverName() const
{
    return m_job.server + QLatin1Char(':') + QString::number(m_job.port);
}

void SmtpSession::onError(QAbstractSocket::SocketError error)
{
    const SocketInUse use(m_socket);
    // While an accepted message is being said, the dialogue waits for that to end.
    if (m_step == Step::Ended || m_holding)
        return;
    // A reply that came with the end of the connection is taken first.
    if (m_socket->bytesAvailable() > 0) {
        const QPointer<SmtpSession> self(this);
        onReadyRead();
        if (!self || m_step == Step::Ended)
            return;
    }
    if (m_step == Step::Quit || m_step == Step::Reset) {
        // The last message is at the server; the connection ended with it.
        end();
        return;
    }
    if (handBack(nullptr))
        return;
    const QString why = m_socket->errorString();
    lose(QStringLiteral("Error: ") + QString::number(int(error)) + QLatin1Char(' ') + why +
             QStringLiteral(" SMTP"),
         m_connected ? QStringLiteral("the connection to ") + serverName() + QStringLiteral(" ended at ") +
                           awaited() + QStringLiteral(": ") + why
                     : QStringLiteral("no connection to ") + serverName() + QStringLiteral(": ") + why,
         false);
}

void SmtpSession::onBytesWritten(qint64)
{
    const SocketInUse use(m_socket);
    // Once the connection is encrypted, written bytes have only been handed to encryption, long
    // before they leave: what left is counted by encryptedBytesWritten.
    if (m_socket->mode() == QSslSocket::UnencryptedMode)
        onSendProgress();
}

void SmtpSession::onSendProgress()
{
    const SocketInUse use(m_socket);
    if (m_step == Step::Ended)
        return;
    armWatchdog();
    if (!m_sendingText)
        return;
    const qint64 remaining = unsent();
    if (remaining == 0)
        m_sendingText = false;
    if (m_job.ID == LogSendID)
        report(QStringLiteral("Bytes Remaining ") + QString::number(remaining), 0);
}

qint64 SmtpSession::unsent() const
{
    // Text not yet encrypted and encrypted bytes not yet gone; in the clear only the former.
    return m_socket ? m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() : 0;
}

bool SmtpSession::unwritten() const
{
    return unsent() > 0;
}

void SmtpSession::armWatchdog()
{
    int limit = m_timing.timeOut;
    if (!unwritten()) {
        if (m_step == Step::Data)
            limit = m_timing.dataReply;
        else if (m_step == Step::Text)
            limit = m_timing.textReply;
    }
    m_watchdog.start(limit);
}

void SmtpSession::onTimeOut()
{
    if (m_step == Step::Ended || m_holding)
        return;
    if (m_step == Step::Quit || m_step == Step::Reset) {
        // The last message is at the server: a silence now costs nothing but the connection.
        end(m_step == Step::Quit);
        return;
    }
    lose(QStringLiteral("Timeout"), timeOutReason(), false);
}

QString SmtpSession::timeOutReason() const
{
    const QString server = serverName();
    const QString limit = seconds(m_watchdog.interval());
    QString why;
    if (!m_connected)
        why = QStringLiteral("no connection to ") + server + QStringLiteral(" within ") + limit;
    else if (m_step == Step::Greeting)
        why = QStringLiteral("no greeting from ") + server + QStringLiteral(" within ") + limit;
    else if (unwritten())
        why = QStringLiteral("nothing more left for ") + server + QStringLiteral(" for ") + limit +
              QStringLiteral(" while ") + awaited() + QStringLiteral(" was being sent");
    else
        why = QStringLiteral("no answer from ") + server + QStringLiteral(" to ") + awaited() +
              QStringLiteral(" within ") + limit;
    return why + QStringLiteral(" (Timeout)");
}

QString SmtpSession::awaited() const
{
    switch (m_step) {
    case Step::Greeting:
        return QStringLiteral("the greeting");
    case Step::Ehlo:
        return QStringLiteral("EHLO");
    case Step::Helo:
        return QStringLiteral("HELO");
    case Step::StartTls:
        return QStringLiteral("STARTTLS");
    case Step::Handshake:
        return QStringLiteral("the encryption handshake");
    case Step::AuthLogin:
        return QStringLiteral("AUTH LOGIN");
    case Step::AuthUser:
        return QStringLiteral("the user name of the log-on");
    case Step::AuthPass:
        return QStringLiteral("the password of the log-on");
    case Step::MailFrom:
        return QStringLiteral("MAIL FROM <") + m_job.message.senderEmail + QLatin1Char('>');
    case Step::RcptTo:
        return QStringLiteral("RCPT TO <") + m_job.message.recipients.value(m_rcpt) + QLatin1Char('>');
    case Step::Data:
        return QStringLiteral("DATA");
    case Step::Text:
        return QStringLiteral("the message text");
    case Step::Reset:
        return QStringLiteral("RSET");
    case Step::Quit:
    case Step::Ended:
        break;
    }
    return QStringLiteral("QUIT");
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

bool SmtpSession::sayAccepted()
{
    // The mail client's caller and the handlers of the report may let events run, or end the
    // program: nothing of the session is used while they run, and a connection that ends or falls
    // silent meanwhile is seen to once they have returned. The caller is told first, so that it
    // learns it even where a handler of the report ends the program.
    const QPointer<SmtpSession> self(this);
    m_holding = true;
    if (const auto sent = m_link.sent) {
        const SmtpJob job = m_job;
        sent(job);
        if (!self)
            return false;
    }
    const bool goOn = report(QStringLiteral("Email(s) sent"), 0);
    if (!self)
        return false;
    m_holding = false;
    return goOn;
}

bool SmtpSession::handBack(const SmtpReply *refusal)
{
    if (m_carried == 0 || !m_link.sendAgain)
        return false;
    const bool beforeDataReply = m_step == Step::MailFrom || m_step == Step::RcptTo || m_step == Step::Data;
    bool again = false;
    if (!refusal)
        again = beforeDataReply;
    else if (refusal->valid && refusal->code / 100 == 4)
        again = beforeDataReply || m_step == Step::Text;
    else if (refusal->valid && refusal->code / 100 == 5)
        again = m_step == Step::MailFrom;
    if (!again)
        return false;
    m_open = false;
    m_link.sendAgain(m_job);
    leave();
    return true;
}

void SmtpSession::fail(const QString &msg, const SmtpReply &reply)
{
    const QString server = serverName();
    QString reason;
    if (!reply.valid)
        reason = server + QStringLiteral(" sent what is no SMTP reply at ") + awaited() + QStringLiteral(": ") +
                 reply.text();
    else if (reply.refused())
        reason = server + QStringLiteral(" refused ") +
                 (m_step == Step::Greeting ? QStringLiteral("the connection") : awaited()) +
                 QStringLiteral(": ") + reply.text();
    else
        reason = server + QStringLiteral(" answered ") + awaited() + QStringLiteral(" unexpectedly: ") +
                 reply.text();
    lose(msg, reason, true);
}

void SmtpSession::lose(const QString &msg, const QString &reason, bool orderly)
{
    const QPointer<SmtpSession> self(this);
    const SmtpJob job = m_job;
    const bool reported = report(msg, -1);
    if (!self || !m_open)
        return; // the mail client went meanwhile, and said what it had on its way
    m_open = false;
    if (reported) {
        if (orderly)
            leave();
        else
            end();
    }
    // Said once the dialogue has ended, so that nothing said here can turn it; the mail client's
    // caller may even end the program, which takes the session with it.
    if (const auto notSent = m_link.notSent)
        notSent(job, reason);
}

void SmtpSession::leave()
{
    // Politely where a command may still go; the answer is not waited for. Inside the message
    // text QUIT would count as text: the connection is cut.
    if (m_socket->state() == QAbstractSocket::ConnectedState && m_step != Step::Handshake &&
        !(m_step == Step::Text && unwritten())) {
        m_socket->write("QUIT\r\n");
        m_socket->flush();
    }
    end();
}

void SmtpSession::end(bool orderly)
{
    if (m_step == Step::Ended)
        return;
    if (orderly && m_socket) {
        // The socket outlives the session until the close is done (or cut after the watchdog's
        // limit), so that QUIT and, on an encrypted connection, its closing alert go out.
        QSslSocket *s = m_socket;
        m_socket = nullptr;
        m_step = Step::Ended;
        m_watchdog.stop();
        m_quitTimer.stop();
        s->disconnect(this);
        s->setParent(nullptr);
        connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
        QTimer::singleShot(m_timing.timeOut, s, [s] {
            s->abort();
            s->deleteLater();
        });
        s->disconnectFromHost();
        if (s->state() == QAbstractSocket::UnconnectedState)
            s->deleteLater();
    }
    cancel();
    emit finished();
}
