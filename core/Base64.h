// Base64 (standard alphabet, "=" padding, no line breaks) over the single-byte codes of a text.
#pragma once
#include <QByteArray>
#include <QString>

QString Base64Encode(const QString &text);
// The empty text for the empty text and for any text holding a character outside the alphabet.
QString Base64Decode(const QString &text);

QByteArray Base64EncodeBytes(const QByteArray &bytes);
// Empty on a byte outside the alphabet; trailing characters that form no group of four are ignored.
QByteArray Base64DecodeBytes(const QByteArray &text);
