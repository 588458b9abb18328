/*
 * Frames, reads and protects the workspace file's records. Each record is a 16-bit little-endian
 * count (text length minus one) followed by the text as Windows-1252. AppendBinRecord and
 * WriteBinString write records. ReadBinString reads them from a device, and NextBinRecord reads
 * them from bytes in memory. ProtectSecret and ReadSecret convert secrets to and from the marked,
 * per-user protected Base64 form.
 */
#include "WorkspaceRecords.h"

#include "Ansi.h"
#include "Base64.h"
#include "DataProtection.h"
#include "modMain.h"

quint8 LoByte(qint32 value) { return quint8(value & 0xFF); }
quint8 HiByte(qint32 value) { return quint8((value >> 8) & 0xFF); }
qint32 MakeWord(quint8 high, quint8 low) { return qint32(high) * 256 + low; }
qint32 BytesToWord(const QByteArray &bytes)
{
    // The low byte comes first: bytes 0x10, 0x02 give 0x0210 = 528.
    return bytes.size() < 2 ? 0 : MakeWord(quint8(bytes[1]), quint8(bytes[0]));
}
bool IsBitSet(quint8 value, int bit) { return bit >= 0 && bit <= 7 && (value >> bit) & 1; }

void AppendBinRecord(QByteArray &out, QStringView key, QStringView value)
{
    qsizetype size = key.size() + value.size();
    if (size == 0)
        return;
    if (size > MaxRecordText) {
        TrapError(6, QStringLiteral("Overflow"), QStringLiteral("WriteBinString"), QStringLiteral("Module"),
                  QStringLiteral("modMain"), __LINE__);
        // The key is kept first and the value gets what is left. For example, a 10-character key
        // with a 70000-character value keeps 65526 characters of the value.
        key = key.first(qMin(key.size(), MaxRecordText));
        value = value.first(MaxRecordText - key.size());
        size = MaxRecordText;
    }
    // Storing the length minus one lets a 65536-character text fit in 16 bits. This is also why an
    // empty text cannot be framed.
    const qint32 n = qint32(size) - 1;
    out += char(LoByte(n));
    out += char(HiByte(n));
    Ansi::appendFromUnicode(out, key);
    Ansi::appendFromUnicode(out, value);
}

bool WriteBinString(QIODevice &file, const QString &text)
{
    if (text.isEmpty())
        return true;
    QByteArray out;
    out.reserve(qMin(text.size(), MaxRecordText) + 2);
    AppendBinRecord(out, text, {});
    return file.write(out) == out.size();
}

QString ReadBinString(QIODevice &file)
{
    const QByteArray len = file.read(2);
    if (len.size() < 2)
        return QString(QChar(0));
    // Reads the stored count plus one; a file that ends early gives only what remains.
    return Ansi::toUnicode(file.read(BytesToWord(len) + 1));
}

BinRecord NextBinRecord(QByteArrayView file, qsizetype offset)
{
    const qsizetype left = file.size() - offset;
    if (left < 2)
        return {QByteArrayView(), true, file.size()};
    const qsizetype length = qsizetype(MakeWord(quint8(file[offset + 1]), quint8(file[offset]))) + 1;
    // A cut-off record takes what is left, and next lands on the file size.
    const qsizetype taken = qMin(length, left - 2);
    return {file.sliced(offset + 2, taken), false, offset + 2 + taken};
}

QString ProtectSecret(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    const QByteArray blob = DataProtection::protect(Ansi::fromUnicode(plain));
    // A failed protection gives an empty result, never the plain text.
    if (blob.isEmpty())
        return {};
    return QString::fromLatin1(SecretMarker) + QString::fromLatin1(Base64EncodeBytes(blob));
}

SecretValue ReadSecret(const QString &stored)
{
    const QString marker = QString::fromLatin1(SecretMarker);
    // Without the marker, the value is the older plain Base64 form.
    if (!stored.startsWith(marker))
        return {Base64Decode(stored), false};
    const QByteArray blob = Base64DecodeBytes(stored.mid(marker.size()).toLatin1());
    if (const auto plain = DataProtection::unprotect(blob))
        return {Ansi::toUnicode(*plain), false};
    return {QString(), true};
}
