// The single-byte "ANSI" code page of the program's files and of the unit pages: Windows-1252.
// Every byte value maps to one character and back, so the bytes of existing files round-trip.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Ansi {
QString toUnicode(QByteArrayView bytes);
// Characters outside the code page become "?"; ok (when given) tells whether all of them fitted.
QByteArray fromUnicode(const QString &text, bool *ok = nullptr);
// The same bytes as fromUnicode, appended to out (one byte per character, without a copy of the
// text); false when a character did not fit.
bool appendFromUnicode(QByteArray &out, QStringView text);
// The code of one character in the code page, or -1 when it has none.
int codeOf(QChar c);
// The characters of a text that the code page has no code for, each once, in the order they first
// come (a character beyond the basic plane counts as one); empty when the whole text can be stored.
// Every check of text that goes into the program's files or to a unit asks this.
QString unrepresentable(const QString &text);
} // namespace Ansi
