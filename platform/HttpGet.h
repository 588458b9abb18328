// The request server's HTTP client: one GET at a time over a plain TCP connection, with the ready
// states of the client the request objects were written for (4 = the exchange has ended).
//
// The request target goes on the wire as it was built: bytes 0x21-0x7E unchanged (so the braces,
// bars and carets of alarm sequences arrive as they are, and "+" stays "+"), and only space, "%",
// control bytes and bytes of 0x80 and above (their Windows-1252 value) percent-encoded; the unit
// decodes every "%" and two hex digits, so a typed "%" must reach it as "%25". The answer is the body
// whatever the HTTP status; the bytes of the answer are read by HttpAnswer, with its limits.
#pragma once
#include "HttpAnswer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

class HttpGet : public QObject
{
    Q_OBJECT
public:
    enum ReadyState { Unsent = 0, Opened = 1, Sent = 2, Receiving = 3, Done = 4 };
    // Larger answers are not read: the exchange ends without an answer.
    static constexpr qsizetype MaxHeader = HttpAnswer::MaxHeader;
    static constexpr qsizetype MaxBody = HttpAnswer::MaxBody;

    explicit HttpGet(QObject *parent = nullptr);
    ~HttpGet() override;

    // Ends whatever exchange the client holds; the ready state returns to Unsent.
    void abort();
    // Starts "GET target" on host:port and returns at once; target is the path with its query.
    // A host or port that cannot be used ends the exchange without an answer.
    void get(const QString &host, qint32 port, const QString &target);

    int readyState() const { return m_state; }
    // True once the exchange has ended with a complete answer.
    bool hasAnswer() const { return m_state == Done && m_ok; }
    // The HTTP status of a complete answer, 0 otherwise.
    int status() const { return hasAnswer() ? m_answer.status() : 0; }
    // The body of a complete answer; empty otherwise.
    QByteArray body() const { return hasAnswer() ? m_answer.body() : QByteArray(); }

    // The request target as it is written on the wire.
    static QByteArray encodeTarget(const QString &target);

signals:
    // The ready state has reached Done (delivered through the event loop, never inside get()).
    void finished();

private:
    void onConnected();
    void onReadyRead();
    void onClosed();
    void end(bool ok);

    QTcpSocket *m_socket = nullptr;
    quint64 m_exchange = 0;
    int m_state = Unsent;
    bool m_ok = false;
    QByteArray m_request;
    HttpAnswer m_answer;
};
