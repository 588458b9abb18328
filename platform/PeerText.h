// Text that came from outside (a unit's pages, a mail server's replies, a file the operator opened)
// as the event list, the error log and the status bar show it: a control character or a byte that
// is no text becomes a visible escape such as "\x07", so it can neither break a row or a line of a
// log nor hide what came.
#pragma once
#include <QByteArray>
#include <QString>

namespace PeerText {
// The text with every control character (C0, DEL, C1) and line or paragraph separator written as
// "\xNN" (or "\uNNNN" above 0xFF); everything else unchanged.
QString printable(const QString &text);
// UTF-8 bytes as text: each byte that is not part of a well-formed UTF-8 sequence becomes "\xNN",
// and control characters are escaped as printable() does.
QString fromUtf8(const QByteArray &bytes);
} // namespace PeerText
