#include "DataProtection.h"

#include "AppFolder.h"

#include <QFile>
#include <QSaveFile>

#include <sodium.h>

namespace {

bool initSodium()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::optional<QByteArray> readKey()
{
    QFile f(DataProtection::keyFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray key = f.readAll();
    if (key.size() != crypto_secretbox_KEYBYTES)
        return std::nullopt;
    return key;
}

std::optional<QByteArray> readOrCreateKey()
{
    if (auto key = readKey())
        return key;
    if (QFile::exists(DataProtection::keyFilePath()))
        return std::nullopt; // never replace a key that exists but cannot be read: its secrets would be lost
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    QSaveFile f(DataProtection::keyFilePath());
    if (!f.open(QIODevice::WriteOnly))
        return std::nullopt;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(key);
    if (!f.commit())
        return std::nullopt;
    QFile::setPermissions(DataProtection::keyFilePath(), QFile::ReadOwner | QFile::WriteOwner);
    return key;
}

} // namespace

namespace DataProtection {

QString keyFilePath() { return AppFolder::configFolder() + QStringLiteral("/protect.key"); }

QByteArray protect(const QByteArray &plain)
{
    if (!initSodium())
        return {};
    const auto key = readOrCreateKey();
    if (!key)
        return {};
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key->constData()));
    return out;
}

std::optional<QByteArray> unprotect(const QByteArray &blob)
{
    if (!initSodium() || blob.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const auto key = readKey();
    if (!key)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(blob.constData());
    const qsizetype cipherLen = blob.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherLen), nonce,
                                   reinterpret_cast<const unsigned char *>(key->constData())) != 0)
        return std::nullopt;
    return plain;
}

} // namespace DataProtection
