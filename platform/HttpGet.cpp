#include "HttpGet.h"

#include "Ansi.h"
#include "HostName.h"

#include <QNetworkProxy>
#include <QTcpSocket>

namespace {

// A host name or address as it may appear in the Host header: letters, digits, ".", "-", "_", and
// ":" for an IPv6 address (optionally in brackets). Anything else could change the request.
bool usableHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 255)
        return false;
    for (QChar c : host) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '.' || u == '-' || u == '_' || u == ':' || u == '[' || u == ']';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

HttpGet::HttpGet(QObject *parent) : QObject(parent) {}

HttpGet::~HttpGet()
{
    abort();
}

QByteArray HttpGet::encodeTarget(const QString &target)
{
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(target.size() + 16);
    for (QChar c : target) {
        int code = Ansi::codeOf(c);
        // A character the code page cannot hold goes out as an encoded "?", so that it can never
        // become a separator of the query.
        // A "%" is sent as "%25": the unit decodes "%" and two hex digits, so a typed "%41" would
        // otherwise arrive as "A". A "+" stays as it is, since the unit reads it as itself.
        if (code < 0)
            code = '?';
        else if (code >= 0x21 && code <= 0x7E && code != '%') {
            out.append(static_cast<char>(code));
            continue;
        }
        out.append('%');
        out.append(Hex[(code >> 4) & 0xF]);
        out.append(Hex[code & 0xF]);
    }
    return out;
}

void HttpGet::abort()
{
    ++m_exchange;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_state = Unsent;
    m_ok = false;
    m_request.clear();
    m_answer.reset();
}

void HttpGet::get(const QString &host, qint32 port, const QString &target)
{
    abort();
    m_state = Opened;

    // A host of other alphabets (a site key of an older workspace) is reached, and named in the
    // Host header, by its ASCII form.
    const QString ascii = HostName::ascii(host);
    QString address = ascii;
    if (address.startsWith(u'[') && address.endsWith(u']'))
        address = address.mid(1, address.size() - 2);
    if (!usableHost(ascii) || address.contains(u'[') || address.contains(u']') || port < 1 || port > 65535) {
        end(false);
        return;
    }

    QByteArray hostHeader = address.toLatin1();
    if (address.contains(u':'))
        hostHeader = '[' + hostHeader + ']';
    if (port != 80)
        hostHeader += ':' + QByteArray::number(port);
    m_request =
        "GET " + encodeTarget(target) + " HTTP/1.1\r\nHost: " + hostHeader + "\r\nConnection: close\r\n\r\n";

    m_socket = new QTcpSocket(this);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::connected, this, &HttpGet::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpGet::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpGet::onClosed);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            onClosed();
        else
            end(false);
    });
    m_socket->connectToHost(address, static_cast<quint16>(port));
}

void HttpGet::onConnected()
{
    if (!m_socket || m_state == Done)
        return;
    m_socket->write(m_request);
    m_state = Sent;
}

void HttpGet::onReadyRead()
{
    if (!m_socket || m_state == Done)
        return;
    m_state = Receiving;
    const HttpAnswer::Result result = m_answer.feed(m_socket->readAll());
    if (result != HttpAnswer::Result::NeedMore)
        end(result == HttpAnswer::Result::Complete);
}

void HttpGet::onClosed()
{
    if (!m_socket || m_state == Done)
        return;
    m_answer.feed(m_socket->readAll());
    end(m_answer.close() == HttpAnswer::Result::Complete);
}

void HttpGet::end(bool ok)
{
    if (m_state == Done)
        return;
    m_state = Done;
    m_ok = ok;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    const quint64 exchange = m_exchange;
    QMetaObject::invokeMethod(
        this,
        [this, exchange] {
            if (exchange == m_exchange && m_state == Done)
                emit finished();
        },
        Qt::QueuedConnection);
}
