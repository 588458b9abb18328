// The texts of an outgoing e-mail: the recipient list as the mail client reads it, header values
// that cannot break out of their header line and fit the wire whatever their length (folded, or
// as encoded-words), the From value, the message text as quoted-printable (7-bit, short lines,
// safe for the DATA phase), and the name the client gives itself in its greeting.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace MailText {

// The addresses of a recipient text: ";" counts as ",", each part is trimmed and loses "<", ">"
// and control characters; the parts that are left non-empty and hold "@" are kept, in order.
QStringList CleanRecipients(const QString &recipients);

// An address for the envelope and the headers: without control characters, "<" and ">", trimmed.
QString CleanAddress(const QString &address);

// A header value without CR, LF or any other control character.
QString HeaderSafe(const QString &value);

// A header value as it goes on the wire, for a field whose name, ":" and blank take the first
// `start` characters of its line. The value is cleaned first. ASCII goes as it is, folded at its
// blanks (CR LF in front of a run of blanks, so that unfolding gives the value back) into lines
// that aim at 78 characters; a word too long for that gets a line of its own. A value that cannot
// go so (another alphabet, a word too long for any line of 998, a blank at either end, or "=?",
// which a reader could take for an encoded-word) becomes UTF-8 encoded-words ("=?UTF-8?B?...?="),
// each at most 75 characters, one a line: a reader decodes them to the value exactly. So no line
// of the field grows past 998 octets, the most a server must take.
QByteArray EncodeHeaderValue(const QString &value, qsizetype start);

// The From value, after "From: ": the sender's name in double quotes (its own double quotes
// removed, a backslash escaped), folded at its blanks, then " <", the address, ">" (on a line of
// its own where the line is full). A name that is not ASCII, has "=?" or a word too long for a
// line becomes encoded-words instead of a quoted text.
QByteArray FromValue(const QString &senderName, const QString &senderEmail);

// The body for the DATA phase: its UTF-8 as quoted-printable. Every CR LF, lone CR and lone LF
// is a line break (CR LF); "=", every byte that is not printable ASCII, a blank (space or tab)
// that ends a line and a "." that begins one are written as "=XX"; a longer line is broken with
// "=" CR LF. So every line is 7-bit and at most 76 characters, and none begins with ".": a server
// that limits lines or takes only 7-bit text takes it, no line needs a dot in front, and none can
// end the data early. Read back, it is the text with CR LF line ends.
QByteArray BodyForData(const QString &body);

// A Date value: "Mon, 02 Mar 2026 07:59:40 +0100", in English whatever the user's language.
QByteArray DateValue(const QDateTime &time);

// What one message sends after the server has accepted DATA: the header block (which names the
// body's transfer encoding), the empty line, the body and the final CR LF "." CR LF.
struct Message
{
    QString senderName;
    QString senderEmail;
    QStringList recipients;
    QString subject;
    QString body;
    QString contentType = QStringLiteral("plain"); // "plain" or "html"
    QString mailer;                                // X-Mailer: the program's title
    QDateTime date;                                // Date:
    QString messageId;                             // Message-ID without the angle brackets
};
QByteArray DataText(const Message &m);

// A name for EHLO and HELO made from the machine's host name: only letters, digits, "-" and "."
// are kept, labels neither begin nor end with "-" and are at most 63 characters, the whole at most
// 253. When nothing is left, the local address of the connection as an address literal.
QString HeloName(const QString &hostName, const QHostAddress &localAddress);
// The same for this machine's host name.
QString GetHeloName(const QHostAddress &localAddress);

} // namespace MailText
