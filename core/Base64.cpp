/*
 * Encodes and decodes Base64 in the standard alphabet, with the text forms first converting
 * through the program's single-byte code page (Ansi). Encoding turns each three bytes into four
 * characters and pads a short tail with "=". Decoding maps characters to 6-bit values and gives up
 * with an empty result on any foreign byte.
 */
#include "Base64.h"

#include "Ansi.h"

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives 0..63 for alphabet characters, 64 for the "=" pad so the decoder can tell padding apart,
// and -1 for anything else.
int decodeValue(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 64;
    return -1;
}
} // namespace

QByteArray Base64EncodeBytes(const QByteArray &bytes)
{
    QByteArray out;
    const qsizetype n = bytes.size();
    // Four characters for each started group of three bytes: 5 bytes reserve (5+2)/3*4 = 8.
    out.reserve((n + 2) / 3 * 4);
    auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    qsizetype i = 0;
    for (; i + 2 < n; i += 3) {
        const unsigned b0 = at(i), b1 = at(i + 1), b2 = at(i + 2);
        out += Alphabet[b0 >> 2];
        out += Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += Alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        out += Alphabet[b2 & 63];
    }
    // One leftover byte yields two characters and "==", two yield three and "=": "M" (0x4D) gives
    // 0x4D>>2 = 19 'T' and (1<<4) = 16 'Q', so "TQ==".
    if (n - i == 1) {
        const unsigned b0 = at(i);
        out += Alphabet[b0 >> 2];
        out += Alphabet[(b0 & 3) << 4];
        out += "==";
    } else if (n - i == 2) {
        const unsigned b0 = at(i), b1 = at(i + 1);
        out += Alphabet[b0 >> 2];
        out += Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += Alphabet[(b1 & 15) << 2];
        out += '=';
    }
    return out;
}

QByteArray Base64DecodeBytes(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    int s[4];
    int k = 0;
    // Characters left over after the last full group of four never reach the output, because a
    // partial group is never flushed.
    for (const char ch : text) {
        const int v = decodeValue(static_cast<unsigned char>(ch));
        if (v < 0)
            return {};
        s[k++] = v;
        if (k < 4)
            continue;
        k = 0;
        out += static_cast<char>(((s[0] << 2) & 255) | ((s[1] >> 4) & 3));
        out += static_cast<char>((((s[1] & 15) << 4) | ((s[2] >> 2) & 15)) & 255);
        out += static_cast<char>((((s[2] & 3) << 6) | s[3]) & 255);
        // A pad in the fourth place drops the third byte, in the third place the second too:
        // "TQ==" decodes to three bytes, then two chops leave "M".
        if (s[3] == 64)
            out.chop(1);
        if (s[2] == 64)
            out.chop(1);
    }
    return out;
}

QString Base64Encode(const QString &text)
{
    bool ok = true;
    // Text the single-byte code page cannot hold encodes to the empty text.
    const QByteArray bytes = Ansi::fromUnicode(text, &ok);
    if (!ok)
        return {};
    return QString::fromLatin1(Base64EncodeBytes(bytes));
}

QString Base64Decode(const QString &text)
{
    // A character above ASCII cannot be Base64, and toLatin1 would alter it.
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return {};
    return Ansi::toUnicode(Base64DecodeBytes(text.toLatin1()));
}
