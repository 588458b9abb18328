// The pieces the tests of the mail client against the scripted SMTP server share: a log-on, short
// intervals, a mail client that keeps every report it raised, and the wire texts a dialogue is
// compared with.
#pragma once
#include "FakeSmtpServer.h"
#include "MailText.h"
#include "SMTPMailer.h"
#include "TestTime.h"
#include "WinTimer.h"
#include "modMain.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

Q_DECLARE_METATYPE(FakeSmtpServer::Action)

inline const QString User = QStringLiteral("bWFpbC1vcGVyYXRvcg=="); // "mail-operator"
inline const QString Password = QStringLiteral("czNjcjN0LXB3");     // "s3cr3t-pw"
inline const QString Auth = User + QLatin1Char(':') + Password;
inline const QStringList Secrets{User, Password, QStringLiteral("mail-operator"),
                                 QStringLiteral("s3cr3t-pw")};

inline SMTPMailer::Timing fast()
{
    SMTPMailer::Timing t;
    t.queue = 20;
    t.timeOut = 400;
    t.dataReply = 800;
    t.textReply = 800;
    t.quitWait = 100;
    t.settle = 400;
    return t;
}

// The TLS handshake is not a reply: on a busy machine it may take longer than a step.
inline SMTPMailer::Timing forTls()
{
    SMTPMailer::Timing t = fast();
    t.timeOut = 5000;
    t.dataReply = 5000;
    t.textReply = 5000;
    return t;
}

// A mail client with short intervals and every report it raised, as "ID|code|text".
struct Client
{
    SMTPMailer mailer;
    QStringList lines;
    // Runs at each report, inside the client's own call.
    std::function<void(const QString &, const QString &, qint16)> also;

    explicit Client(const SMTPMailer::Timing &timing = fast()) : mailer(timing, nullptr)
    {
        QObject::connect(&mailer, &MailSender::Feedback, &mailer,
                         [this](const QString &id, const QString &msg, qint16 code) {
                             lines << id + QLatin1Char('|') + QString::number(code) + QLatin1Char('|') + msg;
                             if (also)
                                 also(id, msg, code);
                         });
    }
    bool idle() const { return mailer.queueLength() == 0 && !mailer.isBusy() && !mailer.tmrQue->isRunning(); }
    // Waits until the client has nothing more to do and has reported `line` (or anything). The
    // event loop runs without pauses, so each step of the dialogue follows at once.
    bool settled(const QString &line = QString(), int ms = 10000)
    {
        const auto done = [&] {
            return idle() && (line.isEmpty() ? !lines.isEmpty() : lines.contains(line));
        };
        QElapsedTimer elapsed;
        elapsed.start();
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done() || elapsed.elapsed() > QarnTest::scaled(ms))
                loop.quit();
        });
        check.start(5);
        if (!done())
            loop.exec();
        return done();
    }
    QStringList of(const QString &id) const
    {
        QStringList out;
        for (const QString &l : lines)
            if (l.startsWith(id + QLatin1Char('|')))
                out << l;
        return out;
    }
    int indexOf(const QString &line) const { return int(lines.indexOf(line)); }
};

inline QString helo()
{
    return MailText::GetHeloName(QHostAddress::LocalHost);
}

// The wire text with the two values that change from message to message masked.
inline QByteArray masked(QByteArray wire)
{
    QString s = QString::fromUtf8(wire);
    s.replace(QRegularExpression(QStringLiteral("\r\nDate: [^\r]*\r\n")), QStringLiteral("\r\nDate: *\r\n"));
    s.replace(QRegularExpression(QStringLiteral("\r\nMessage-ID: <[^>\r]*>\r\n")),
              QStringLiteral("\r\nMessage-ID: <*>\r\n"));
    return s.toUtf8();
}

inline QByteArray plainDialogue(const QByteArray &text)
{
    return "EHLO " + helo().toLatin1() + "\r\nMAIL FROM: <s@x.test>\r\nRCPT TO: <a@x.test>\r\nDATA\r\n" +
           text + "QUIT\r\n";
}

inline QByteArray messageText(const QByteArray &to, const QByteArray &subject, const QByteArray &body)
{
    return "From: \"Ops\" <s@x.test>\r\nTo: " + to + "\r\nSubject: " + subject +
           "\r\nDate: *\r\nMessage-ID: <*>\r\nMime-Version: 1.0\r\nContent-Type: text/plain; "
           "charset=\"utf-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n"
           "X-Mailer: " +
           ProgramTitle().toLatin1() + "\r\n\r\n" + body + "\r\n.\r\n";
}

// Queues the test's alarm from "s@x.test" for the scripted server on `port`.
inline bool sendAlarm(SMTPMailer &m, const QString &id, quint16 port, const QString &auth = QString(),
                      const QString &recipients = QStringLiteral("a@x.test"))
{
    return m.DoSendMessage(id, QStringLiteral("127.0.0.1"), qint16(port), QStringLiteral("Ops"),
                           QStringLiteral("s@x.test"), recipients, QStringLiteral("Alarm"),
                           QStringLiteral("Level high"), auth);
}
