#include "HttpFixture.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Builds a complete HTTP/1.1 reply with Content-Length taken from body.size() and Connection:
// close; for example, 404 with body "ab" gives a header "Content-Length: 2" followed by "ab".
QByteArray response(int status, const char *reason, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}
} // namespace

HttpFixture::HttpFixture(QObject *parent) : QObject(parent)
{
    // With no answer set, every request gets a 200 with an empty body.
    m_responder = [](const QByteArray &) { return Answer{}; };
    connect(&m_server, &QTcpServer::newConnection, this, &HttpFixture::onConnection);
}

HttpFixture::~HttpFixture() = default;

bool HttpFixture::listen(int backlog)
{
    m_server.setListenBacklogSize(backlog);
    // Port 0 lets the system pick a free port, which port() then reports.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void HttpFixture::setAnswer(const Answer &answer)
{
    // The answer is captured by value, so every request gets it whatever its target.
    m_responder = [answer](const QByteArray &) { return answer; };
}

QList<QByteArray> HttpFixture::targets() const
{
    QList<QByteArray> out;
    for (const QByteArray &line : m_lines) {
        const QList<QByteArray> parts = line.split(' ');
        // A line that does not split into exactly three parts yields an empty target, which keeps
        // this list index-aligned with requestLines().
        out.append(parts.size() == 3 ? parts[1] : QByteArray());
    }
    return out;
}

void HttpFixture::clear()
{
    m_lines.clear();
    m_heads.clear();
}

void HttpFixture::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpFixture::onReadable(QTcpSocket *socket)
{
    // The head may arrive over several readyRead calls, so the bytes collect in the "head"
    // property. The "seen" flag lets only the first complete head per connection be recorded and
    // answered.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0 || socket->property("seen").toBool())
        return;
    socket->setProperty("seen", true);
    head.truncate(end);
    // If the head has no CRLF, indexOf returns -1 and left(-1) keeps the whole head as the line.
    const QByteArray line = head.left(head.indexOf("\r\n"));
    m_lines.append(line);
    m_heads.append(head);
    const QList<QByteArray> parts = line.split(' ');
    const QByteArray target = parts.size() == 3 ? parts[1] : QByteArray();
    answer(socket, m_responder(target));
    emit requestReceived(target);
}

void HttpFixture::answer(QTcpSocket *socket, const Answer &a)
{
    switch (a.mode) {
    case Mode::Normal:
        socket->write(response(200, "OK", a.body));
        socket->disconnectFromHost();
        break;
    case Mode::NotFound:
        socket->write(response(404, "Not Found", a.body));
        socket->disconnectFromHost();
        break;
    case Mode::Empty:
        socket->write(response(200, "OK", QByteArray()));
        socket->disconnectFromHost();
        break;
    case Mode::Late: {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(a.delayMs, this, [guard, body = a.body] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState) {
                guard->write(response(200, "OK", body));
                guard->disconnectFromHost();
            }
        });
        break;
    }
    // Nothing is sent and the socket stays open, so the client has to end the exchange on its own.
    case Mode::Never:
        break;
    case Mode::Close:
        // Drops the connection at once without sending any bytes.
        socket->abort();
        socket->deleteLater();
        break;
    case Mode::Raw: {
        QPointer<QTcpSocket> guard(socket);
        for (int i = 0; i < a.raw.size(); ++i) {
            const bool last = i == a.raw.size() - 1;
            const bool close = last && !a.keepOpen;
            // Piece i is scheduled at i * pieceDelayMs, so three pieces 20 ms apart go out at 0,
            // 20 and 40 ms. Only the last piece closes, and only when keepOpen is false. flush()
            // pushes each piece out as soon as it is written.
            QTimer::singleShot(i * a.pieceDelayMs, this, [guard, piece = a.raw[i], close] {
                if (!guard || guard->state() != QAbstractSocket::ConnectedState)
                    return;
                guard->write(piece);
                guard->flush();
                if (close)
                    guard->disconnectFromHost();
            });
        }
        // An empty piece list closes the connection straight away, since no timer would ever close
        // it.
        if (a.raw.isEmpty())
            socket->disconnectFromHost();
        break;
    }
    }
}
