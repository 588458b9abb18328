// The replies of an SMTP server as complete units: bytes are taken in whatever pieces the
// connection delivers them, and a reply is handed out only once its last line ("NNN " or "NNN"
// followed by the line end) has come, so a multi-line reply counts once and a reply split over
// several reads is never taken twice.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct SmtpReply
{
    // False for a line that is not a reply line (no three-digit code, or longer than the limits
    // below); the dialogue ends on it.
    bool valid = false;
    int code = 0; // the code of the last line
    // Every line without its line end, codes included; bytes that are no UTF-8 and control
    // characters as visible escapes ("\x07"), so a line shows as it came.
    QStringList lines;

    // The reply as the event list shows it: its lines joined by a blank.
    QString text() const { return lines.join(QLatin1Char(' ')); }
    // A refusal: a reply whose first character is "4" or "5", or no reply at all.
    bool refused() const { return !valid || code / 100 == 4 || code / 100 == 5; }
    // The text after the code of each line (the capabilities of an EHLO reply).
    QStringList texts() const;
};

class SmtpReplyReader
{
public:
    // A reply line longer than this, or a reply longer than MaxReply, is not read further.
    static constexpr qsizetype MaxLine = 4096;
    static constexpr qsizetype MaxReply = 64 * 1024;

    // Takes the next bytes of the connection.
    void feed(const QByteArray &bytes);
    // The next complete reply, if one has come. After an invalid reply the reader hands out
    // nothing more.
    std::optional<SmtpReply> next();
    // Forgets what has come and not been taken (at the start of an encrypted connection nothing the
    // server sent in the clear may count).
    void clear();
    bool hasPending() const { return !m_buffer.isEmpty() || !m_lines.isEmpty(); }

private:
    QByteArray m_buffer; // bytes not yet forming a whole line
    QStringList m_lines; // lines of the reply being read
    qsizetype m_replySize = 0;
    bool m_broken = false;
};
