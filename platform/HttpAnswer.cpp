/*
 * Parses one HTTP answer as a state machine: feed() appends the bytes to m_in and runs parse(),
 * which repeats parseStep() until a step must wait or fails. Each step either takes one line
 * through nextLine() and takeLine(), which dispatches on m_stage to the status, header and chunk
 * handlers, or moves body bytes with bodyStep(). endOfHeaders() chooses the body mode. The result
 * stays fixed once it is Complete or Bad, and close() settles an answer that was still waiting.
 */
#include "HttpAnswer.h"

namespace {

// An empty text is not digits, so an empty Content-Length value or status code is refused.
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

HttpAnswer::Result HttpAnswer::feed(QByteArrayView bytes)
{
    if (m_result != Result::NeedMore)
        return m_result;
    m_in.append(bytes);
    if (!parse())
        m_result = Result::Bad;
    else if (m_stage == Stage::End)
        m_result = Result::Complete;
    // Bytes left after the decision are dropped; the early return above means they would never be
    // read anyway.
    if (m_result != Result::NeedMore)
        m_in.clear();
    return m_result;
}

HttpAnswer::Result HttpAnswer::close()
{
    if (m_result != Result::NeedMore)
        return m_result;
    // parse() first consumes what is still buffered. An answer cut off in the status line, the
    // headers, a chunk or a Content-Length body is Bad.
    const bool complete = parse() && (m_stage == Stage::End || m_stage == Stage::Trailers ||
                                      (m_stage == Stage::Body && m_mode == BodyMode::UntilClose));
    m_result = complete ? Result::Complete : Result::Bad;
    m_in.clear();
    return m_result;
}

HttpAnswer::Line HttpAnswer::nextLine(QByteArray &line)
{
    const qsizetype nl = m_in.indexOf('\n');
    if (nl < 0)
        return m_headerBytes + m_in.size() > MaxHeader ? Line::Bad : Line::NeedMore;
    // The count runs over the status line and all the headers; it is reset only after the headers,
    // after each chunk-size line and after each chunk's closing line.
    m_headerBytes += nl + 1;
    if (m_headerBytes > MaxHeader)
        return Line::Bad;
    line = m_in.left(nl);
    // A bare LF also ends a line.
    if (line.endsWith('\r'))
        line.chop(1);
    m_in.remove(0, nl + 1);
    return Line::Got;
}

bool HttpAnswer::takeRemaining()
{
    // With m_remaining 10 and 4 bytes buffered, 4 are taken and 6 remain, so the result is false.
    const qsizetype take = qMin<qint64>(m_remaining, m_in.size());
    m_body.append(m_in.constData(), take);
    m_in.remove(0, take);
    m_remaining -= take;
    return m_remaining == 0;
}

bool HttpAnswer::parse()
{
    for (;;) {
        const Step step = parseStep();
        if (step != Step::Next)
            return step == Step::Wait;
    }
}

HttpAnswer::Step HttpAnswer::parseStep()
{
    switch (m_stage) {
    case Stage::Body:
    case Stage::ChunkData:
        return bodyStep();
    case Stage::End:
        // A complete answer consumes nothing more; feed() then clears any extra bytes.
        return Step::Wait;
    default:
        break;
    }
    QByteArray line;
    const Line r = nextLine(line);
    if (r != Line::Got)
        return r == Line::NeedMore ? Step::Wait : Step::Bad;
    return takeLine(line) ? Step::Next : Step::Bad;
}

HttpAnswer::Step HttpAnswer::bodyStep()
{
    // A close-delimited body never finishes here: every byte goes to the body and only close()
    // ends it.
    if (m_stage == Stage::Body && m_mode == BodyMode::UntilClose) {
        if (m_body.size() + m_in.size() > MaxBody)
            return Step::Bad;
        m_body.append(m_in);
        m_in.clear();
        return Step::Wait;
    }
    if (!takeRemaining())
        return Step::Wait;
    // A chunk's data is followed by its own line end, which ChunkEnd must find empty.
    m_stage = m_stage == Stage::Body ? Stage::End : Stage::ChunkEnd;
    return Step::Next;
}

bool HttpAnswer::takeLine(QByteArray &line)
{
    switch (m_stage) {
    case Stage::StatusLine:
        return statusLine(line);
    case Stage::Headers:
        return line.isEmpty() ? endOfHeaders() : headerLine(line);
    case Stage::ChunkSize:
        return chunkSizeLine(line);
    case Stage::ChunkEnd:
        // A chunk longer than its announced size leaves bytes on this line, which makes the answer
        // malformed.
        if (!line.isEmpty())
            return false;
        m_headerBytes = 0;
        m_stage = Stage::ChunkSize;
        return true;
    case Stage::Trailers:
        if (line.isEmpty())
            m_stage = Stage::End;
        return true;
    default:
        return false;
    }
}

bool HttpAnswer::statusLine(const QByteArray &line)
{
    if (line.isEmpty())
        return true; // stray line end after an interim answer
    // "HTTP/" major "." minor, a blank and a three-digit status; the reason may be missing.
    if (!line.startsWith("HTTP/") || line.size() < 12 || line[6] != '.' || line[8] != ' ')
        return false;
    // In "HTTP/1.1 200 OK" the dot is at 6, the blank at 8, the code at 9 to 11 and the blank
    // before the reason at 12; "HTTP/1.1 200" is the shortest line accepted.
    const QByteArray code = line.mid(9, 3);
    if (!isDigits(code) || (line.size() > 12 && line[12] != ' '))
        return false;
    m_status = code.toInt();
    // These fields are cleared for each status line, so the headers of an interim 1xx answer never
    // reach the final one.
    m_contentLength = -1;
    m_chunked = false;
    m_otherCoding = false;
    m_stage = Stage::Headers;
    return true;
}

bool HttpAnswer::headerLine(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    // A line with no colon, or with the colon first, has no header name and is refused.
    if (colon <= 0)
        return false;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
        // With at most 15 digits, toLongLong cannot overflow a qint64.
        if (!isDigits(value) || value.size() > 15)
            return false;
        const qint64 length = value.toLongLong();
        // A repeated Content-Length must repeat the same value: "5" and then "6" is Bad.
        if (m_contentLength >= 0 && m_contentLength != length)
            return false;
        m_contentLength = length;
    } else if (name == "transfer-encoding") {
        // Chunked last: chunks; any other coding: the body runs to the close.
        m_chunked = value.toLower().endsWith("chunked");
        // The last Transfer-Encoding header decides, and any coding other than chunked voids the
        // Content-Length.
        m_otherCoding = !m_chunked;
    }
    return true;
}

bool HttpAnswer::endOfHeaders()
{
    // After a 1xx answer the header count is not reset, so its headers count toward MaxHeader
    // together with the final answer's headers.
    if (m_status >= 100 && m_status < 200) {
        m_stage = Stage::StatusLine; // interim answer: the real one follows
        return true;
    }
    m_headerBytes = 0;
    // A 204 or 304 answer has no body, whatever its headers say.
    if (m_status == 204 || m_status == 304) {
        m_stage = Stage::End;
    } else if (m_chunked) {
        m_mode = BodyMode::Chunked;
        m_stage = Stage::ChunkSize;
    } else if (m_contentLength >= 0 && !m_otherCoding) {
        // An announced length above MaxBody is refused before any of the body is stored.
        if (m_contentLength > MaxBody)
            return false;
        m_mode = BodyMode::Length;
        m_remaining = m_contentLength;
        m_stage = m_remaining == 0 ? Stage::End : Stage::Body;
    } else {
        m_mode = BodyMode::UntilClose;
        m_stage = Stage::Body;
    }
    return true;
}

bool HttpAnswer::chunkSizeLine(QByteArray line)
{
    // A chunk extension after ";" is dropped.
    const qsizetype semicolon = line.indexOf(';');
    if (semicolon >= 0)
        line.truncate(semicolon);
    line = line.trimmed();
    if (line.isEmpty() || line.size() > 12)
        return false;
    bool ok = false;
    const qint64 size = line.toLongLong(&ok, 16);
    // The size is hexadecimal ("1a" is 26), and it is checked against MaxBody together with the
    // body so far, before its data arrives.
    if (!ok || size < 0 || m_body.size() + size > MaxBody)
        return false;
    m_headerBytes = 0;
    // The zero-size chunk ends the data; trailer lines follow until an empty line.
    if (size == 0) {
        m_stage = Stage::Trailers;
    } else {
        m_remaining = size;
        m_stage = Stage::ChunkData;
    }
    return true;
}
