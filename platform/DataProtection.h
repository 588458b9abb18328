// Per-user data protection for secrets kept in files (unit passwords, SMTP credentials): an
// authenticated secret box under a random per-user key that only this user can read.
#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace DataProtection {
// nonce + ciphertext of the bytes; empty when no key could be made or stored.
QByteArray protect(const QByteArray &plain);
// The plain bytes, or nothing for a blob of another user or machine, a lost key or damage.
std::optional<QByteArray> unprotect(const QByteArray &blob);
// The key file: $XDG_CONFIG_HOME/QarnMulti/protect.key, mode 0600.
QString keyFilePath();
} // namespace DataProtection
