/*
 * Makes outside text fit for display by writing control characters and line or paragraph
 * separators as visible escapes. printable() works on UTF-16 units; fromUtf8() decodes the bytes
 * itself, so each byte that does not belong to a well-formed sequence is escaped on its own. Both
 * use mustEscape() and appendEscaped().
 */
#include "PeerText.h"

namespace {

bool mustEscape(char32_t c)
{
    // C0 controls, DEL, C1 controls, U+2028 and U+2029.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

void appendEscaped(QString &out, char32_t c)
{
    if (c <= 0xFF)
        out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    else
        out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

void appendCodePoint(QString &out, char32_t c)
{
    if (mustEscape(c))
        appendEscaped(out, c);
    else
        out += QString::fromUcs4(&c, 1);
}

// The code point of the well-formed UTF-8 sequence at bytes[i], and its length; length 0 when the
// byte there does not begin one (a stray continuation byte, an overlong form, a surrogate, a value
// beyond U+10FFFF, or a sequence cut short).
int sequenceAt(const QByteArray &bytes, qsizetype i, char32_t *code)
{
    const auto byte = [&bytes](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    int length = 0;
    char32_t c = 0;
    char32_t min = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those from 0xF5 up would pass
    // U+10FFFF; both fall to the else branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 decodes to 0xD800, a
    // surrogate; both give 0.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return length;
}

} // namespace

namespace PeerText {

QString printable(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && !mustEscape(text[i].unicode()))
        ++i;
    // Text with nothing to escape is returned as it came.
    if (i == text.size())
        return text;
    QString out = text.left(i);
    for (; i < text.size(); ++i) {
        // Each UTF-16 unit is checked alone; surrogate halves are never escaped, so pairs pass
        // through whole.
        const char16_t c = text[i].unicode();
        if (mustEscape(c))
            appendEscaped(out, c);
        else
            out += text[i];
    }
    return out;
}

QString fromUtf8(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = sequenceAt(bytes, i, &code);
        if (length == 0) {
            // Only the bad byte is skipped, so decoding resumes at the next byte: C3 28 gives
            // "\xc3(".
            appendEscaped(out, static_cast<unsigned char>(bytes[i]));
            ++i;
        } else {
            appendCodePoint(out, code);
            i += length;
        }
    }
    return out;
}

} // namespace PeerText
