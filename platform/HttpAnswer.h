// The reader of one HTTP/1.0 or 1.1 answer as the request server's client receives it: the bytes
// are taken as they come, in any split, and the reader tells when the answer is complete or cannot
// be one. Content-Length, chunked and close-delimited bodies are read; interim 1xx answers are
// skipped. The answer is the body whatever the HTTP status.
//
// Every limit is a named constant: a unit's page is under 2 KB, so a body beyond MaxBody is no
// answer of a unit and is refused before it is stored.
#pragma once
#include <QByteArray>
#include <QByteArrayView>

class HttpAnswer
{
public:
    // The status line and the header section (and each chunk-size line) together.
    static constexpr qsizetype MaxHeader = 64 * 1024;
    // The body; a larger one makes the answer malformed.
    static constexpr qsizetype MaxBody = 64 * 1024;

    enum class Result { NeedMore, Complete, Bad };

    // Takes the next bytes. Once the answer is complete or bad, later bytes are ignored and the
    // result stays.
    Result feed(QByteArrayView bytes);
    // The peer has closed the connection: a body that runs to the close is complete now, one that
    // announced its length or came in chunks and stopped short is not (a missing trailer section is
    // tolerated).
    Result close();
    Result result() const { return m_result; }

    // The HTTP status and the body of a complete answer; 0 and empty otherwise.
    int status() const { return m_result == Result::Complete ? m_status : 0; }
    QByteArray body() const { return m_result == Result::Complete ? m_body : QByteArray(); }

    // Ready for a new answer.
    void reset() { *this = HttpAnswer(); }

private:
    enum class Stage { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, End };
    enum class BodyMode { None, Length, Chunked, UntilClose };
    enum class Line { Got, NeedMore, Bad };
    // What one step of the reader leaves: go on, wait for more bytes, or a malformed answer.
    enum class Step { Next, Wait, Bad };

    // Consumes what it can of m_in; false when the answer is malformed.
    bool parse();
    Step parseStep();
    // The body or a chunk's data, as far as it has come.
    Step bodyStep();
    // One line of the current stage; false when it makes the answer malformed.
    bool takeLine(QByteArray &line);
    bool statusLine(const QByteArray &line);
    bool headerLine(const QByteArray &line);
    bool endOfHeaders();
    bool chunkSizeLine(QByteArray line);
    Line nextLine(QByteArray &line);
    // Moves what has come of the current fixed-length part (body or chunk) into the body; true once
    // all of it has come.
    bool takeRemaining();

    Result m_result = Result::NeedMore;
    QByteArray m_in;
    Stage m_stage = Stage::StatusLine;
    BodyMode m_mode = BodyMode::None;
    qsizetype m_headerBytes = 0;
    qint64 m_remaining = 0;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    bool m_otherCoding = false;
    int m_status = 0;
    QByteArray m_body;
};
