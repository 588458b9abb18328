/*
 * Converts between Unicode text and the single-byte code page, one character per byte in both
 * directions. Bytes outside 0x80-0x9F map to the character of the same value. That block goes
 * through the High table, which codeOf searches in reverse. Conversion to bytes puts '?' wherever
 * codeOf has no code and reports that it did so.
 */
#include "Ansi.h"

namespace {
// 0x80-0x9F of Windows-1252; the five bytes the code page leaves unassigned keep their own value
// (as the system's conversion does), so that they survive a read and a write.
constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

namespace Ansi {

QString toUnicode(QByteArrayView bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar *d = out.data();
    const char *s = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(High[b - 0x80]) : QChar(b);
    }
    return out;
}

int codeOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // A linear search of the 32 table entries; any other character gives -1.
    for (int i = 0; i < 32; ++i)
        if (High[i] == u)
            return 0x80 + i;
    return -1;
}

QString unrepresentable(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (codeOf(text[i]) >= 0)
            continue;
        // A surrogate pair is one character.
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        if (!out.contains(character))
            out += character;
        i += length - 1;
    }
    return out;
}

bool appendFromUnicode(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    // The output is grown once by the text's length and filled in place, one byte per UTF-16 unit.
    out.resize(start + text.size());
    char *d = out.data() + start;
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        int code = codeOf(text[i]);
        if (code < 0) {
            code = '?';
            all = false;
        }
        d[i] = static_cast<char>(code);
    }
    return all;
}

QByteArray fromUnicode(const QString &text, bool *ok)
{
    QByteArray out;
    // ok is optional; without it, a lossy conversion shows only in the question marks.
    const bool all = appendFromUnicode(out, text);
    if (ok)
        *ok = all;
    return out;
}

} // namespace Ansi
