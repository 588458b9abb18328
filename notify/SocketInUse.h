// A connection whose signal a handler is taking: the handler may end the connection's owner (a
// caller told of a message's end may end the program), and the connection cannot go at once then,
// as its own code still runs once the handler returns. A SocketInUse is held for the time of each
// handler; retire() deletes a connection at once when none runs, otherwise once the outermost one
// has returned (events that a handler lets run meanwhile never see it deleted).
#pragma once
#include <QObject>

class SocketInUse
{
public:
    explicit SocketInUse(QObject *socket);
    ~SocketInUse();
    SocketInUse(const SocketInUse &) = delete;
    SocketInUse &operator=(const SocketInUse &) = delete;

    // The owner lets the connection go (it has no parent any more).
    static void retire(QObject *socket);

private:
    QObject *m_socket;
};
