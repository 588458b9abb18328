// The real SMTP server of the mail tests: aiosmtpd (Debian's python3-aiosmtpd) started by the test
// on a free 127.0.0.1 port through aiosmtpd_server.py, with AUTH LOGIN for one user, optionally
// behind STARTTLS and with the limits of real relays (messages per connection, a connection dropped
// after some messages, a text it stops reading) and their failures (no greeting, a connection
// closed mid-dialogue, a refused recipient or text, the answer to a whole text held back). Every
// line of a message's text may be 1000 octets with its CR LF, no more, as the mail standard allows.
// Each received message comes back as its envelope, the log-on, whether the connection was
// encrypted, its bytes, and its body and Subject as a mail reader decodes them. The server ends
// when the test (or benchmark) lets it go.
#pragma once
#include "Base64.h"
#include "EmailSettings.h"
#include "TestTime.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

struct ReceivedMail
{
    QString helo;
    bool tls = false;
    bool authenticated = false;
    QString login;
    QString mailFrom;
    QStringList mailOptions; // the parameters of MAIL FROM (BODY=..., SIZE=...)
    QStringList rcptTos;
    QByteArray content;
    QString transferEncoding; // the Content-Transfer-Encoding header, empty without one
    QString text;             // the body as a mail reader reads it (transfer encoding, charset undone)
    QString subject;          // the Subject as a mail reader reads it (unfolded, encoded-words decoded)
};

class AiosmtpdServer
{
public:
    ~AiosmtpdServer() { stop(); }

    // What the server offers and the limits it sets, beyond plain AUTH LOGIN.
    struct Options
    {
        QString certFile; // with keyFile: STARTTLS offered, AUTH taken only after it
        QString keyFile;
        int limit = 0;      // messages a connection takes (0: any number)
        QString limitReply; // the answer to the MAIL FROM over the limit (empty: none), then a close
        int dropAfter = 0;  // the connection is closed right after it took this many messages
        int stallData = 0;  // the first message's text: the server reads this many bytes, then nothing
        bool noGreeting = false; // a connection is taken and never greeted
        QString dropAt;          // the command ("MAIL", "RCPT", "DATA") at which the connection is closed
        QString refuseRcpt;      // the recipient refused with 550
        QString refuseData;      // the refusal that answers the end of every message's text
        int stallReply = 0;      // the first this many messages: the whole text is taken, never answered
                                 // (the connection stays open until the client goes); not recorded
        int lineLimit = 1000;    // octets of a line of the text with its CR LF
    };

    // Starts the server; with a certificate and key it offers STARTTLS and takes AUTH only after it.
    bool start(const QString &user, const QString &password, const QString &certFile = {},
               const QString &keyFile = {})
    {
        Options o;
        o.certFile = certFile;
        o.keyFile = keyFile;
        return start(user, password, o);
    }

    bool start(const QString &user, const QString &password, const Options &o)
    {
        QStringList args{QStringLiteral(QARN_SOURCE_DIR "/tests/notify/aiosmtpd_server.py"),
                         QStringLiteral("--out"),
                         m_dir.filePath(QStringLiteral("received.jsonl")),
                         QStringLiteral("--user"),
                         user,
                         QStringLiteral("--password"),
                         password,
                         QStringLiteral("--line-limit"),
                         QString::number(o.lineLimit)};
        if (!o.certFile.isEmpty())
            args << QStringLiteral("--cert") << o.certFile << QStringLiteral("--key") << o.keyFile;
        if (o.limit > 0)
            args << QStringLiteral("--limit") << QString::number(o.limit) << QStringLiteral("--limit-reply")
                 << o.limitReply;
        if (o.dropAfter > 0)
            args << QStringLiteral("--drop-after") << QString::number(o.dropAfter);
        if (o.stallData > 0)
            args << QStringLiteral("--stall-data") << QString::number(o.stallData);
        if (o.noGreeting)
            args << QStringLiteral("--no-greeting");
        if (!o.dropAt.isEmpty())
            args << QStringLiteral("--drop-at") << o.dropAt;
        if (!o.refuseRcpt.isEmpty())
            args << QStringLiteral("--refuse-rcpt") << o.refuseRcpt;
        if (!o.refuseData.isEmpty())
            args << QStringLiteral("--refuse-data") << o.refuseData;
        if (o.stallReply > 0)
            args << QStringLiteral("--stall-reply") << QString::number(o.stallReply);
        m_user = user;
        m_password = password;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_process.waitForStarted(QarnTest::scaled(30000)))
            return false;
        // The first line is the port; starting Python can take a while on a busy machine.
        QElapsedTimer t;
        t.start();
        while (!m_process.canReadLine() && t.elapsed() < 60000 && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(QarnTest::scaled(200));
        m_port = quint16(m_process.readLine().trimmed().toUInt());
        return m_port != 0;
    }

    quint16 port() const { return m_port; }

    // The program's e-mail settings (from their defaults) for sending to this server with its log-on.
    EmailSettingsRecord programSettings(const QString &senderEmail) const
    {
        EmailSettingsRecord s = DefaultEmailSettings();
        s.SMTPServer = QStringLiteral("127.0.0.1");
        s.SMTPPort = qint16(m_port);
        s.SendersEmail = senderEmail;
        s.ReqAuth = true;
        s.AuthUN = Base64Encode(m_user);
        s.AuthPW = Base64Encode(m_password);
        return s;
    }

    // How many messages have arrived so far; reads only what was added since the last call, so
    // that a long run can watch the count cheaply.
    qint64 receivedCount()
    {
        QFile f(m_dir.filePath(QStringLiteral("received.jsonl")));
        if (!f.open(QIODevice::ReadOnly))
            return m_counted;
        f.seek(m_countedUpTo);
        const QByteArray more = f.readAll();
        const qsizetype lastLine = more.lastIndexOf('\n');
        if (lastLine >= 0) {
            m_counted += more.left(lastLine + 1).count('\n');
            m_countedUpTo += lastLine + 1;
        }
        return m_counted;
    }

    QList<ReceivedMail> received() const
    {
        QList<ReceivedMail> out;
        QFile f(m_dir.filePath(QStringLiteral("received.jsonl")));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        while (!f.atEnd()) {
            const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
            if (o.isEmpty())
                continue;
            ReceivedMail m;
            m.helo = o.value(QLatin1String("helo")).toString();
            m.tls = o.value(QLatin1String("tls")).toBool();
            m.authenticated = o.value(QLatin1String("authenticated")).toBool();
            m.login = o.value(QLatin1String("login")).toString();
            m.mailFrom = o.value(QLatin1String("mail_from")).toString();
            for (const QJsonValue &v : o.value(QLatin1String("mail_options")).toArray())
                m.mailOptions << v.toString();
            for (const QJsonValue &v : o.value(QLatin1String("rcpt_tos")).toArray())
                m.rcptTos << v.toString();
            m.content = QByteArray::fromBase64(o.value(QLatin1String("content")).toString().toLatin1());
            m.transferEncoding = o.value(QLatin1String("transfer_encoding")).toString();
            m.text = o.value(QLatin1String("text")).toString();
            m.subject = o.value(QLatin1String("subject")).toString();
            out << m;
        }
        return out;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(QarnTest::scaled(10000))) {
            m_process.kill();
            m_process.waitForFinished(QarnTest::scaled(5000));
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_user;
    QString m_password;
    qint64 m_counted = 0;
    qint64 m_countedUpTo = 0;
};
