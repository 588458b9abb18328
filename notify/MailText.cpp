#include "MailText.h"

#include <QLocale>
#include <QSysInfo>
#include <QUrl>

#include <array>
#include <optional>

namespace MailText {
namespace {

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

QString withoutControls(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!isControl(c))
            out += c;
    return out;
}

bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 0x7E)
            return false;
    return true;
}

// A header line is at most 998 octets without its CR LF (a server may refuse a longer one);
// folding aims at lines of 78.
constexpr qsizetype HeaderLineLimit = 998;
constexpr qsizetype HeaderLineAim = 78;

// The UTF-8 of a text cut into pieces, never inside a character: the first of at most firstBytes
// bytes, the others of at most maxBytes.
QList<QByteArray> utf8Pieces(const QString &s, qsizetype firstBytes, qsizetype maxBytes)
{
    QList<QByteArray> pieces;
    QByteArray current;
    for (qsizetype i = 0; i < s.size(); ++i) {
        qsizetype n = 1;
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            n = 2;
        const QByteArray ch = s.mid(i, n).toUtf8();
        i += n - 1;
        if (!current.isEmpty() && current.size() + ch.size() > (pieces.isEmpty() ? firstBytes : maxBytes)) {
            pieces << current;
            current.clear();
        }
        current += ch;
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

// Encoded-words of a text, one a line, for a value that begins `start` characters into its
// line. A word is "=?UTF-8?B?", 4 Base64 characters per 3 bytes and "?=": 45 bytes make a word of
// 72 (the limit is 75), and the first word takes what fits in the rest of its line. A reader
// drops the folding blanks between the words, so the text comes back as it was.
QByteArray encodedWords(const QString &s, qsizetype start)
{
    constexpr qsizetype WordFrame = 12;
    constexpr qsizetype MaxBytes = 45;
    const qsizetype firstBytes = qBound(qsizetype(6), (HeaderLineAim - start - WordFrame) / 4 * 3, MaxBytes);
    QByteArray out;
    for (const QByteArray &piece : utf8Pieces(s, firstBytes, MaxBytes)) {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + piece.toBase64() + "?=";
    }
    return out;
}

// An ASCII text folded at its blanks for a value that begins `start` characters into its line:
// CR LF goes in front of a run of blanks, so that unfolding gives the text back exactly. A word
// (with the blanks before it) that does not fit the rest of a line of HeaderLineAim begins the
// next one. Nothing when a word and its blanks are too long for even a line of their own. The
// text neither begins nor ends with a blank: no line is only blanks.
std::optional<QByteArray> foldedAtBlanks(const QByteArray &text, qsizetype start)
{
    QByteArray out;
    qsizetype column = start;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        while (end < text.size() && text[end] == ' ')
            ++end;
        while (end < text.size() && text[end] != ' ')
            ++end;
        const qsizetype length = end - i;
        if (i > 0 && column + length > HeaderLineAim) {
            out += "\r\n";
            column = 0;
        }
        if (column + length > HeaderLineLimit)
            return std::nullopt;
        out += QByteArrayView(text).sliced(i, length);
        column += length;
        i = end;
    }
    return out;
}

// Whether a header text may go as it is (folded at its blanks): ASCII, no blank at either end (a
// reader drops them, and a folded line must hold more than blanks) and no "=?", which a reader
// could take for the start of an encoded-word.
bool goesAsItIs(const QString &s)
{
    return isAscii(s) && !s.startsWith(QLatin1Char(' ')) && !s.endsWith(QLatin1Char(' ')) &&
           !s.contains(QLatin1String("=?"));
}

// The characters on the last line of a folded value that began `start` characters into its line.
qsizetype lastLineLength(const QByteArray &value, qsizetype start)
{
    const qsizetype lineEnd = value.lastIndexOf('\n');
    return lineEnd < 0 ? start + value.size() : value.size() - lineEnd - 1;
}

bool isLabelChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

// The longest line of the quoted-printable body, its soft line break's "=" included.
constexpr qsizetype QpLineLength = 76;
constexpr char HexDigits[] = "0123456789ABCDEF";

// What a byte of the body is in quoted-printable: written as it is (printable ASCII but "="), a
// blank (as it is, unless it ends a line), a line end, or written as "=XX".
enum class QpClass : uchar { Literal, Blank, LineEnd, Escape };
constexpr std::array<QpClass, 256> QpClasses = [] {
    std::array<QpClass, 256> classes{};
    for (int c = 0; c < 256; ++c)
        classes[c] = c > ' ' && c < 0x7F && c != '=' ? QpClass::Literal
                     : c == ' ' || c == '\t'         ? QpClass::Blank
                     : c == '\r' || c == '\n'        ? QpClass::LineEnd
                                                     : QpClass::Escape;
    return classes;
}();

} // namespace

QByteArray DateValue(const QDateTime &time)
{
    const int offset = time.offsetFromUtc() / 60;
    const int a = offset < 0 ? -offset : offset;
    return QLocale::c().toString(time, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() +
           (offset < 0 ? '-' : '+') + QByteArray::number(a / 60).rightJustified(2, '0') +
           QByteArray::number(a % 60).rightJustified(2, '0');
}

QStringList CleanRecipients(const QString &recipients)
{
    QString list = recipients;
    list.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList out;
    for (const QString &part : list.split(QLatin1Char(','))) {
        const QString a = CleanAddress(part);
        if (!a.isEmpty() && a.contains(QLatin1Char('@')))
            out << a;
    }
    return out;
}

QString CleanAddress(const QString &address)
{
    QString a = withoutControls(address);
    a.remove(QLatin1Char('<'));
    a.remove(QLatin1Char('>'));
    return a.trimmed();
}

QString HeaderSafe(const QString &value)
{
    return withoutControls(value);
}

QByteArray EncodeHeaderValue(const QString &value, qsizetype start)
{
    const QString v = HeaderSafe(value);
    if (goesAsItIs(v))
        if (const std::optional<QByteArray> folded = foldedAtBlanks(v.toLatin1(), start))
            return *folded;
    return encodedWords(v, start);
}

QByteArray FromValue(const QString &senderName, const QString &senderEmail)
{
    constexpr qsizetype Start = 6; // "From: "
    QString name = HeaderSafe(senderName);
    name.remove(QLatin1Char('"'));
    // A quoted name keeps its blanks, those at its ends too; the blanks it is folded at stay in it.
    std::optional<QByteArray> phrase;
    if (isAscii(name) && !name.contains(QLatin1String("=?"))) {
        QString quoted = name;
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        phrase = foldedAtBlanks('"' + quoted.toLatin1() + '"', Start);
    }
    if (!phrase)
        phrase = encodedWords(name, Start);
    const QByteArray address = '<' + CleanAddress(senderEmail).toUtf8() + '>';
    const bool fits = lastLineLength(*phrase, Start) + 1 + address.size() <= HeaderLineAim;
    return *phrase + (fits ? " " : "\r\n ") + address;
}

QByteArray BodyForData(const QString &body)
{
    const QByteArray in = body.toUtf8();
    const uchar *const begin = reinterpret_cast<const uchar *>(in.constData());
    const uchar *const end = begin + in.size();
    // Written through a pointer, so that a log of megabytes takes one quick pass. Text of short
    // ASCII lines grows little; when the room runs out, the rest gets what it needs at the rate so
    // far, so that the output is touched about once.
    QByteArray out;
    out.resize(in.size() + in.size() / 8 + 16);
    char *o = out.data();
    char *room = o + out.size();
    qsizetype column = 0; // characters on the wire line so far
    for (const uchar *p = begin; p < end; ++p) {
        if (room - o < 6) { // a soft line break and an escape
            const qsizetype used = o - out.data();
            out.resize(used + (end - p) * used / (p - begin) + (end - p) / 8 + 64);
            o = out.data() + used;
            room = out.data() + out.size();
        }
        const uchar c = *p;
        const QpClass kind = QpClasses[c];
        if (kind == QpClass::LineEnd) {
            if (c == '\r' && p + 1 < end && p[1] == '\n')
                ++p;
            *o++ = '\r';
            *o++ = '\n';
            column = 0;
            continue;
        }
        const bool lastOfLine = p + 1 == end || QpClasses[p[1]] == QpClass::LineEnd;
        const bool literal = kind == QpClass::Literal || (kind == QpClass::Blank && !lastOfLine);
        // Room is kept for the "=" of a soft line break, unless the line ends with this character.
        if (column + (literal ? 1 : 3) > (lastOfLine ? QpLineLength : QpLineLength - 1)) {
            *o++ = '=';
            *o++ = '\r';
            *o++ = '\n';
            column = 0;
        }
        if (literal && !(c == '.' && column == 0)) {
            *o++ = char(c);
            ++column;
        } else {
            *o++ = '=';
            *o++ = HexDigits[c >> 4];
            *o++ = HexDigits[c & 0xF];
            column += 3;
        }
    }
    out.truncate(o - out.data());
    return out;
}

QByteArray DataText(const Message &m)
{
    const auto field = [](const QByteArray &name, const QString &value) {
        return name + ": " + EncodeHeaderValue(value, name.size() + 2) + "\r\n";
    };
    QByteArray h;
    h += "From: " + FromValue(m.senderName, m.senderEmail) + "\r\n";
    // One To field with every recipient, folded when it grows long.
    QByteArray to = "To: ";
    qsizetype lineLength = to.size();
    for (qsizetype i = 0; i < m.recipients.size(); ++i) {
        const QByteArray a = '<' + CleanAddress(m.recipients[i]).toUtf8() + '>';
        if (i > 0) {
            to += ',';
            if (lineLength + 2 + a.size() > 78) {
                to += "\r\n";
                lineLength = 0;
            }
            to += ' ';
            lineLength += 2;
        }
        to += a;
        lineLength += a.size();
    }
    h += to + "\r\n";
    h += field("Subject", m.subject);
    h += "Date: " + DateValue(m.date) + "\r\n";
    h += "Message-ID: <" + CleanAddress(m.messageId).toLatin1() + ">\r\n";
    h += "Mime-Version: 1.0\r\n";
    h += "Content-Type: text/" + HeaderSafe(m.contentType).toLatin1() + "; charset=\"utf-8\"\r\n";
    h += "Content-Transfer-Encoding: quoted-printable\r\n";
    h += field("X-Mailer", m.mailer);
    h += "\r\n";
    return h + BodyForData(m.body) + "\r\n.\r\n";
}

QString HeloName(const QString &hostName, const QHostAddress &localAddress)
{
    const QString ace = QString::fromLatin1(QUrl::toAce(hostName.trimmed()));
    const QString source = ace.isEmpty() ? hostName : ace;
    QStringList labels;
    qsizetype length = 0;
    for (const QString &part : source.split(QLatin1Char('.'))) {
        QString label;
        for (QChar c : part)
            if (isLabelChar(c))
                label += c;
        while (label.startsWith(QLatin1Char('-')))
            label.remove(0, 1);
        label.truncate(63);
        while (label.endsWith(QLatin1Char('-')))
            label.chop(1);
        if (label.isEmpty())
            continue;
        if (length + label.size() + (labels.isEmpty() ? 0 : 1) > 253)
            break;
        length += label.size() + (labels.isEmpty() ? 0 : 1);
        labels << label;
    }
    if (!labels.isEmpty())
        return labels.join(QLatin1Char('.'));
    QHostAddress a = localAddress;
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    if (isV4)
        return QLatin1Char('[') + QHostAddress(v4).toString() + QLatin1Char(']');
    if (a.protocol() == QAbstractSocket::IPv6Protocol) {
        a.setScopeId(QString());
        return QStringLiteral("[IPv6:") + a.toString() + QLatin1Char(']');
    }
    return QStringLiteral("[127.0.0.1]");
}

QString GetHeloName(const QHostAddress &localAddress)
{
    return HeloName(QSysInfo::machineHostName(), localAddress);
}

} // namespace MailText
