// A scripted SMTP server on 127.0.0.1 inside the test process. By default it answers like a
// plain ESMTP server (AUTH LOGIN offered, every command accepted); a test changes the greeting, the
// EHLO answer, offers STARTTLS with a certificate of its own, and sets for any step a reply of its
// own, a late reply, a stall (no answer at all) or a closed connection, and can answer the message
// text early (at its first line) and then stop reading. Replies can go out in small pieces. Every
// byte each client sent is kept per connection, so a test compares the whole wire text.
// Its port lies below 32768, as the program's port numbers are 16-bit signed.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

class FakeSmtpServer : public QTcpServer
{
public:
    // What the server does at a step, instead of its normal answer.
    struct Action
    {
        enum Kind { Reply, Stall, Close, Late, Early } kind = Reply;
        QByteArray reply;
        int delayMs = 0; // Late: how long the reply waits
    };
    static Action reply(const QByteArray &bytes) { return {Action::Reply, bytes}; }
    static Action stall() { return {Action::Stall, {}}; }
    static Action close() { return {Action::Close, {}}; }
    // The normal reply of the step (or `bytes`), sent `ms` later.
    static Action late(int ms, const QByteArray &bytes = {}) { return {Action::Late, bytes, ms}; }
    // For "TEXT": the reply goes out at the first line of the message text, and the server reads
    // nothing more from then on.
    static Action early(const QByteArray &bytes) { return {Action::Early, bytes}; }

    struct Connection
    {
        QPointer<QSslSocket> socket;
        QByteArray received;      // every byte the client sent (decrypted after STARTTLS)
        QByteArray receivedClear; // what it sent before STARTTLS
        bool encrypted = false;
        bool closed = false;
        QString closeError;  // how the connection ended, as the server's socket saw it
        bool paused = false; // reads nothing more
        bool textStarted = false;
        // Dialogue state.
        QByteArray line;
        bool inData = false;
        int authStage = 0; // 1 after AUTH LOGIN, 2 after the user name
        QByteArray out;    // replies waiting to go out in pieces
    };

    // Steps: "GREETING", "EHLO", "HELO", "STARTTLS", "AUTH", "USER", "PASS", "MAIL", "RCPT", "DATA",
    // "TEXT" (the first line of the message text; normally no reply), "DOT" (the end of the
    // message text), "RSET", "QUIT". A step with "2" appended is its second time on a connection
    // ("RCPT2", or "MAIL2" for the second message); without such an action the step's own applies.
    QHash<QByteArray, Action> actions;
    // The actions apply to this many connections from the first (-1: to all).
    int scriptedConnections = -1;
    // Actions for one connection only (by its number from 0), before those above.
    QHash<int, QHash<QByteArray, Action>> actionsOn;
    QByteArray greeting = "220 fake.test ESMTP ready\r\n";
    QByteArray ehloReply = "250-fake.test\r\n250-AUTH LOGIN\r\n250 8BITMIME\r\n";
    bool offerStartTls = false;
    // After the go-ahead for STARTTLS, these bytes are sent in the clear as well.
    QByteArray afterStartTlsGoAhead;
    QSslCertificate certificate;
    QSslKey key;
    int pieceSize = 0; // > 0: replies go out in pieces of this many bytes, 2 ms apart
    QList<Connection *> connections;

    FakeSmtpServer()
    {
        m_pieces.setInterval(2);
        connect(&m_pieces, &QTimer::timeout, this, [this] { writePieces(); });
    }
    ~FakeSmtpServer() override { qDeleteAll(connections); }

    // Listens on a free port that fits the program's 16-bit signed port numbers (below 32768).
    bool start()
    {
        quint16 p = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        for (int tries = 0; tries < 500; ++tries, p = p >= 32767 ? 20000 : p + 1)
            if (listen(QHostAddress::LocalHost, p))
                return true;
        return false;
    }
    quint16 port() const { return serverPort(); }
    Connection *last() const { return connections.isEmpty() ? nullptr : connections.last(); }
    int connectionCount() const { return int(connections.size()); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *s = new QSslSocket(this);
        if (!s->setSocketDescriptor(descriptor)) {
            delete s;
            return;
        }
        auto *c = new Connection;
        c->socket = s;
        connections << c;
        connect(s, &QIODevice::readyRead, this, [this, c] { onRead(c); });
        connect(s, &QSslSocket::encrypted, this, [c] { c->encrypted = true; });
        connect(s, &QAbstractSocket::disconnected, this, [c] { c->closed = true; });
        connect(s, &QAbstractSocket::errorOccurred, this, [c, s] {
            if (c->closeError.isEmpty())
                c->closeError = s->errorString();
        });
        act(c, "GREETING", greeting);
    }

private:
    void onRead(Connection *c)
    {
        if (c->paused)
            return;
        const QByteArray bytes = c->socket->readAll();
        c->received += bytes;
        if (!c->encrypted)
            c->receivedClear += bytes;
        c->line += bytes;
        for (;;) {
            const qsizetype eol = c->line.indexOf("\r\n");
            if (eol < 0)
                return;
            const QByteArray l = c->line.left(eol);
            c->line.remove(0, eol + 2);
            onLine(c, l);
            if (c->paused)
                return;
            if (!c->socket || c->socket->state() != QAbstractSocket::ConnectedState)
                return;
        }
    }

    void onLine(Connection *c, const QByteArray &l)
    {
        if (c->inData) {
            if (!c->textStarted) {
                c->textStarted = true;
                const auto it = actions.constFind("TEXT");
                if (it != actions.constEnd() && it->kind == Action::Early) {
                    write(c, it->reply);
                    c->paused = true;
                    c->socket->setReadBufferSize(1);
                    return;
                }
            }
            if (l == ".") {
                c->inData = false;
                act(c, "DOT", "250 2.0.0 queued as FAKE1\r\n");
            }
            return;
        }
        if (c->authStage == 1) {
            c->authStage = 2;
            act(c, "USER", "334 UGFzc3dvcmQ6\r\n");
            return;
        }
        if (c->authStage == 2) {
            c->authStage = 0;
            act(c, "PASS", "235 2.7.0 Authentication successful\r\n");
            return;
        }
        const QByteArray verb = l.left(4).toUpper();
        if (verb == "EHLO") {
            QByteArray r = ehloReply;
            if (offerStartTls && !c->encrypted)
                r = "250-fake.test\r\n250-STARTTLS\r\n" + ehloReply.mid(ehloReply.indexOf("\r\n") + 2);
            act(c, "EHLO", r);
        } else if (verb == "HELO") {
            act(c, "HELO", "250 fake.test\r\n");
        } else if (verb == "STAR") {
            if (act(c, "STARTTLS", "220 2.0.0 Ready to start TLS\r\n" + afterStartTlsGoAhead)) {
                c->socket->flush();
                c->socket->setLocalCertificate(certificate);
                c->socket->setPrivateKey(key);
                c->socket->startServerEncryption();
            }
        } else if (verb == "AUTH") {
            if (act(c, "AUTH", "334 VXNlcm5hbWU6\r\n"))
                c->authStage = 1;
        } else if (verb == "MAIL") {
            act(c, "MAIL", "250 2.1.0 Ok\r\n");
        } else if (verb == "RCPT") {
            act(c, "RCPT", "250 2.1.5 Ok\r\n");
        } else if (verb == "DATA") {
            if (act(c, "DATA", "354 End data with <CR><LF>.<CR><LF>\r\n"))
                c->inData = true;
        } else if (verb == "RSET") {
            act(c, "RSET", "250 2.0.0 Ok\r\n");
        } else if (verb == "QUIT") {
            // A late answer to QUIT leaves the closing to the client.
            const bool late = actions.value("QUIT").kind == Action::Late;
            if (act(c, "QUIT", "221 2.0.0 Bye\r\n") && !late)
                c->socket->disconnectFromHost();
        } else {
            act(c, "OTHER", "502 5.5.2 Error: command not recognized\r\n");
        }
    }

    // Carries out a step: the test's action, else the normal reply. True when the normal reply
    // (or a reply of the test's) went out and the dialogue goes on as usual.
    bool act(Connection *c, const QByteArray &step, const QByteArray &normal)
    {
        const Action *it = actionFor(c, step);
        if (!it) {
            write(c, normal);
            return true;
        }
        switch (it->kind) {
        case Action::Reply:
            write(c, it->reply);
            return it->reply.startsWith('2') || it->reply.startsWith('3');
        case Action::Stall:
            return false;
        case Action::Close:
            c->socket->abort();
            c->closed = true;
            return false;
        case Action::Late: {
            const QByteArray bytes = it->reply.isEmpty() ? normal : it->reply;
            QTimer::singleShot(it->delayMs, c->socket, [this, c, bytes] { write(c, bytes); });
            return bytes.startsWith('2') || bytes.startsWith('3');
        }
        case Action::Early:
            write(c, normal);
            return true;
        }
        return false;
    }

    // The test's action for a step on a connection, if it set one: the connection's own before
    // the general ones, and a step's second time before the step.
    const Action *actionFor(Connection *c, const QByteArray &step)
    {
        const int index = int(connections.indexOf(c));
        const bool second = ++m_seen[c][step] == 2;
        QList<const QHash<QByteArray, Action> *> sets;
        const auto own = actionsOn.constFind(index);
        if (own != actionsOn.constEnd())
            sets << &*own;
        if (scriptedConnections < 0 || index < scriptedConnections)
            sets << &actions;
        for (const QHash<QByteArray, Action> *set : std::as_const(sets))
            for (const QByteArray &key : {second ? step + '2' : QByteArray(), step}) {
                const auto it = set->constFind(key);
                if (!key.isEmpty() && it != set->constEnd())
                    return &*it;
            }
        return nullptr;
    }

    void write(Connection *c, const QByteArray &bytes)
    {
        if (pieceSize <= 0) {
            c->socket->write(bytes);
            return;
        }
        c->out += bytes;
        if (!m_pieces.isActive())
            m_pieces.start();
    }

    void writePieces()
    {
        bool more = false;
        for (Connection *c : std::as_const(connections)) {
            if (c->out.isEmpty() || !c->socket)
                continue;
            c->socket->write(c->out.left(pieceSize));
            c->socket->flush();
            c->out.remove(0, pieceSize);
            more = more || !c->out.isEmpty();
        }
        if (!more)
            m_pieces.stop();
    }

    QTimer m_pieces;
    QHash<Connection *, QHash<QByteArray, int>> m_seen; // how often each step came, per connection
};
