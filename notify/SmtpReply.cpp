#include "SmtpReply.h"

#include "PeerText.h"

namespace {
// What is kept of a line that ends the dialogue: its first bytes, decoded as every reply line is,
// whether the line was cut off while it came or arrived whole.
constexpr qsizetype ShownBadLine = 200;
QString badLineText(const QByteArray &line)
{
    return PeerText::fromUtf8(line.left(ShownBadLine));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The code of a reply line, or -1 when the line is not one. The fourth character is "-" on every
// line but the last of a multi-line reply.
int lineCode(const QByteArray &line, bool *more)
{
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return -1;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-')
        return -1;
    *more = line.size() > 3 && line[3] == '-';
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}
} // namespace

QStringList SmtpReply::texts() const
{
    QStringList out;
    for (const QString &l : lines)
        out << l.mid(4);
    return out;
}

void SmtpReplyReader::feed(const QByteArray &bytes)
{
    if (!m_broken)
        m_buffer += bytes;
}

std::optional<SmtpReply> SmtpReplyReader::next()
{
    if (m_broken)
        return std::nullopt;
    for (;;) {
        const qsizetype eol = m_buffer.indexOf('\n');
        if (eol < 0) {
            // A line of MaxLine bytes may still be waiting for the LF after its CR.
            if (m_buffer.size() - (m_buffer.endsWith('\r') ? 1 : 0) <= MaxLine)
                return std::nullopt;
            // A line without end: the server is not speaking SMTP.
            SmtpReply bad;
            bad.lines << badLineText(m_buffer);
            m_broken = true;
            m_buffer.clear();
            m_lines.clear();
            return bad;
        }
        QByteArray line = m_buffer.left(eol);
        m_buffer.remove(0, eol + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        m_replySize += line.size() + 2;
        bool more = false;
        const int code = lineCode(line, &more);
        if (code < 0 || line.size() > MaxLine || m_replySize > MaxReply) {
            SmtpReply bad;
            bad.lines << badLineText(line);
            m_broken = true;
            m_buffer.clear();
            m_lines.clear();
            return bad;
        }
        m_lines << PeerText::fromUtf8(line);
        if (more)
            continue;
        SmtpReply r;
        r.valid = true;
        r.code = code;
        r.lines = std::move(m_lines);
        m_lines.clear();
        m_replySize = 0;
        return r;
    }
}

void SmtpReplyReader::clear()
{
    m_buffer.clear();
    m_lines.clear();
    m_replySize = 0;
}
