#include "SocketInUse.h"

#include <QHash>

namespace {
struct Use
{
    int depth = 0;        // handlers of the connection running, one inside another
    bool retired = false; // its owner let it go meanwhile
};

// The connections with a handler running, on the UI thread.
QHash<QObject *, Use> &inUse()
{
    static QHash<QObject *, Use> uses;
    return uses;
}
} // namespace

SocketInUse::SocketInUse(QObject *socket) : m_socket(socket)
{
    if (m_socket)
        ++inUse()[m_socket].depth;
}

SocketInUse::~SocketInUse()
{
    if (!m_socket)
        return;
    const auto it = inUse().find(m_socket);
    if (it == inUse().end() || --it->depth > 0)
        return;
    const bool retired = it->retired;
    inUse().erase(it);
    // The connection's own code finishes its signal before the event loop runs again.
    if (retired)
        m_socket->deleteLater();
}

void SocketInUse::retire(QObject *socket)
{
    const auto it = inUse().find(socket);
    if (it == inUse().end())
        delete socket;
    else
        it->retired = true;
}
