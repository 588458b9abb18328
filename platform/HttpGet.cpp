#include "HttpGet.h"

#include "Ansi.h"

#include <QNetworkProxy>
#include <QTcpSocket>

namespace {

enum class Line { Got, NeedMore, Bad };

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

bool isDigits(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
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
        if (code < 0)
            code = '?';
        else if (code >= 0x21 && code <= 0x7E) {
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
    m_in.clear();
    m_stage = Stage::StatusLine;
    m_mode = BodyMode::None;
    m_headerBytes = 0;
    m_remaining = 0;
    m_contentLength = -1;
    m_chunked = false;
    m_otherCoding = false;
    m_status = 0;
    m_body.clear();
}

void HttpGet::get(const QString &host, qint32 port, const QString &target)
{
    abort();
    m_state = Opened;

    QString address = host;
    if (address.startsWith(u'[') && address.endsWith(u']'))
        address = address.mid(1, address.size() - 2);
    if (!usableHost(host) || address.contains(u'[') || address.contains(u']') || port < 1 || port > 65535) {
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
    m_in.append(m_socket->readAll());
    if (!parse())
        end(false);
    else if (m_stage == Stage::End)
        end(true);
}

void HttpGet::onClosed()
{
    if (!m_socket || m_state == Done)
        return;
    m_in.append(m_socket->readAll());
    if (!parse()) {
        end(false);
        return;
    }
    // A body that runs to the end of the connection is complete now; one that announced its
    // length or came in chunks and stopped short is not (a missing trailer section is tolerated).
    const bool complete = m_stage == Stage::End || m_stage == Stage::Trailers ||
                          (m_stage == Stage::Body && m_mode == BodyMode::UntilClose);
    end(complete);
}

void HttpGet::end(bool ok)
{
    if (m_state == Done)
        return;
    m_state = Done;
    m_ok = ok;
    if (!ok)
        m_body.clear();
    m_in.clear();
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

bool HttpGet::takeRemaining()
{
    const qsizetype take = qMin<qint64>(m_remaining, m_in.size());
    m_body.append(m_in.constData(), take);
    m_in.remove(0, take);
    m_remaining -= take;
    return m_remaining == 0;
}

bool HttpGet::parse()
{
    auto nextLine = [this](QByteArray &line) {
        const qsizetype nl = m_in.indexOf('\n');
        if (nl < 0)
            return m_headerBytes + m_in.size() > MaxHeader ? Line::Bad : Line::NeedMore;
        m_headerBytes += nl + 1;
        if (m_headerBytes > MaxHeader)
            return Line::Bad;
        line = m_in.left(nl);
        if (line.endsWith('\r'))
            line.chop(1);
        m_in.remove(0, nl + 1);
        return Line::Got;
    };

    for (;;) {
        QByteArray line;
        switch (m_stage) {
        case Stage::StatusLine: {
            const Line r = nextLine(line);
            if (r != Line::Got)
                return r == Line::NeedMore;
            if (line.isEmpty())
                continue; // stray line end after an interim answer
            // "HTTP/" major "." minor, a blank and a three-digit status; the reason may be missing.
            if (!line.startsWith("HTTP/") || line.size() < 12 || line[6] != '.' || line[8] != ' ')
                return false;
            const QByteArray code = line.mid(9, 3);
            if (!isDigits(code) || (line.size() > 12 && line[12] != ' '))
                return false;
            m_status = code.toInt();
            m_contentLength = -1;
            m_chunked = false;
            m_otherCoding = false;
            m_stage = Stage::Headers;
            break;
        }
        case Stage::Headers: {
            const Line r = nextLine(line);
            if (r != Line::Got)
                return r == Line::NeedMore;
            if (!line.isEmpty()) {
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    return false;
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-length") {
                    if (!isDigits(value) || value.size() > 15)
                        return false;
                    const qint64 length = value.toLongLong();
                    if (m_contentLength >= 0 && m_contentLength != length)
                        return false;
                    m_contentLength = length;
                } else if (name == "transfer-encoding") {
                    // Chunked last: chunks; any other coding: the body runs to the close.
                    m_chunked = value.toLower().endsWith("chunked");
                    m_otherCoding = !m_chunked;
                }
                break;
            }
            // End of the header section.
            if (m_status >= 100 && m_status < 200) {
                m_stage = Stage::StatusLine; // interim answer: the real one follows
                break;
            }
            m_headerBytes = 0;
            if (m_status == 204 || m_status == 304) {
                m_stage = Stage::End;
            } else if (m_chunked) {
                m_mode = BodyMode::Chunked;
                m_stage = Stage::ChunkSize;
            } else if (m_contentLength >= 0 && !m_otherCoding) {
                if (m_contentLength > MaxBody)
                    return false;
                m_mode = BodyMode::Length;
                m_remaining = m_contentLength;
                m_stage = m_remaining == 0 ? Stage::End : Stage::Body;
            } else {
                m_mode = BodyMode::UntilClose;
                m_stage = Stage::Body;
            }
            break;
        }
        case Stage::Body:
            if (m_mode == BodyMode::UntilClose) {
                if (m_body.size() + m_in.size() > MaxBody)
                    return false;
                m_body.append(m_in);
                m_in.clear();
                return true;
            } else {
                if (!takeRemaining())
                    return true;
                m_stage = Stage::End;
            }
            break;
        case Stage::ChunkSize: {
            const Line r = nextLine(line);
            if (r != Line::Got)
                return r == Line::NeedMore;
            const qsizetype semicolon = line.indexOf(';');
            if (semicolon >= 0)
                line.truncate(semicolon);
            line = line.trimmed();
            if (line.isEmpty() || line.size() > 12)
                return false;
            bool ok = false;
            const qint64 size = line.toLongLong(&ok, 16);
            if (!ok || size < 0 || m_body.size() + size > MaxBody)
                return false;
            m_headerBytes = 0;
            if (size == 0) {
                m_stage = Stage::Trailers;
            } else {
                m_remaining = size;
                m_stage = Stage::ChunkData;
            }
            break;
        }
        case Stage::ChunkData: {
            if (!takeRemaining())
                return true;
            m_stage = Stage::ChunkEnd;
            break;
        }
        case Stage::ChunkEnd: {
            const Line r = nextLine(line);
            if (r != Line::Got)
                return r == Line::NeedMore;
            if (!line.isEmpty())
                return false;
            m_headerBytes = 0;
            m_stage = Stage::ChunkSize;
            break;
        }
        case Stage::Trailers: {
            const Line r = nextLine(line);
            if (r != Line::Got)
                return r == Line::NeedMore;
            if (line.isEmpty())
                m_stage = Stage::End;
            break;
        }
        case Stage::End:
            return true;
        }
    }
}
