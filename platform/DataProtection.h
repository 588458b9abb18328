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

// While a scope lives, its thread looks the key file up once, at its first need, and keeps what it
// found (or the key it made) for every protect and unprotect after that: a workspace of thousands
// of secrets is read or written with one look-up of the key instead of one per secret. A scope
// opened inside another one changes nothing.
class KeyScope
{
public:
    KeyScope();
    ~KeyScope();
    KeyScope(const KeyScope &) = delete;
    KeyScope &operator=(const KeyScope &) = delete;

    struct Kept
    {
        bool looked = false;
        std::optional<QByteArray> key;
    };

private:
    Kept m_kept;
    bool m_active = false;
};
} // namespace DataProtection
