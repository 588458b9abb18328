// The record layer of the workspace file: length-counted Windows-1252 text records, the byte
// routines, and the protected form of the secrets kept in it.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringView>

#include <optional>

// Largest text one record can frame (16-bit length minus one).
inline constexpr qsizetype MaxRecordText = 65536;

// Appends one record: LoByte(n-1), HiByte(n-1), the text as Windows-1252. A text longer than a
// record can frame is cut (and logged) rather than written with a wrapped length; an empty text
// is not written. Returns false when the device refused the bytes.
bool WriteBinString(QIODevice &file, const QString &text);
// The same record appended to a file's bytes built in memory, its text given as a key and a value
// (the record of key + value, without that text being built).
void AppendBinRecord(QByteArray &out, QStringView key, QStringView value);
// Reads the next record; a single character of code 0 at the end of the file. A record that the
// end of the file cuts short gives what is there.
QString ReadBinString(QIODevice &file);

// The record that starts at `offset` of a file's bytes, as ReadBinString reads it from there: its
// bytes still in the code page (what the end of the file leaves of them), or the end-of-file record
// when less than its two length bytes are left; and where the next record starts.
struct BinRecord
{
    QByteArrayView bytes;
    bool endOfFile = false;
    qsizetype next = 0;
};
BinRecord NextBinRecord(QByteArrayView file, qsizetype offset);

quint8 LoByte(qint32 value);
quint8 HiByte(qint32 value);
qint32 MakeWord(quint8 high, quint8 low);
qint32 BytesToWord(const QByteArray &bytes);
bool IsBitSet(quint8 value, int bit);

// Secrets in the file: a marker that no Base64 text can begin with, then the Base64 of the
// per-user protected Windows-1252 bytes.
inline constexpr const char *SecretMarker = "#QP1:";
QString ProtectSecret(const QString &plain);

struct SecretValue
{
    QString text;        // the plain text (empty when it could not be read)
    bool unreadable = false; // a protected value that this user cannot unprotect (kept as it was)
};
// Reads a value written by ProtectSecret or, without the marker, an older Base64 value.
SecretValue ReadSecret(const QString &stored);
