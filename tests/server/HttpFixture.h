// A small HTTP peer on 127.0.0.1 for the request server's tests and benchmark: it records the raw
// request line and head of every request and answers as it is told (normally, 404 with a body,
// with an empty body, late, never, by closing at once, or with raw bytes sent in pieces).
#pragma once
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

class HttpFixture : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Normal, NotFound, Empty, Late, Never, Close, Raw };
    struct Answer
    {
        Mode mode = Mode::Normal;
        QByteArray body;
        int delayMs = 0;       // Late: the normal answer after this delay
        QList<QByteArray> raw; // Raw: these pieces, then the connection is closed
        int pieceDelayMs = 0;  // Raw: pause between the pieces
        bool keepOpen = false; // Raw: leave the connection open after the last piece
    };
    // Chooses the answer by the request target.
    using Responder = std::function<Answer(const QByteArray &target)>;

    explicit HttpFixture(QObject *parent = nullptr);
    ~HttpFixture() override;

    bool listen(int backlog = 50);
    quint16 port() const { return m_server.serverPort(); }

    void setAnswer(const Answer &answer);
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    QList<QByteArray> requestLines() const { return m_lines; }
    QList<QByteArray> targets() const;
    QList<QByteArray> heads() const { return m_heads; }
    void clear();

    static Answer normal(const QByteArray &body) { return {Mode::Normal, body}; }
    static Answer raw(QList<QByteArray> pieces, int pieceDelayMs = 0, bool keepOpen = false)
    {
        return {Mode::Raw, {}, 0, std::move(pieces), pieceDelayMs, keepOpen};
    }

signals:
    void requestReceived(const QByteArray &target);

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Answer &a);

    QTcpServer m_server;
    Responder m_responder;
    QList<QByteArray> m_lines;
    QList<QByteArray> m_heads;
};
Q_DECLARE_METATYPE(HttpFixture::Answer)
