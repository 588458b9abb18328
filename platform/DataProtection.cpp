#include "DataProtection.h"

#include "AppFolder.h"
#include "FileSave.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace {

bool initSodium()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// What the key file holds: nothing when it is missing or cannot be read.
std::optional<QByteArray> keyFileBytes()
{
    QFile f(DataProtection::keyFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The key the open scope of this thread keeps, if one is open.
thread_local DataProtection::KeyScope::Kept *t_kept = nullptr;

std::optional<QByteArray> readKeyFile()
{
    const auto key = keyFileBytes();
    if (!key || key->size() != crypto_secretbox_KEYBYTES)
        return std::nullopt;
    return key;
}

std::optional<QByteArray> readKey()
{
    if (!t_kept)
        return readKeyFile();
    if (!t_kept->looked) {
        t_kept->key = readKeyFile();
        t_kept->looked = true;
    }
    return t_kept->key;
}

std::optional<QByteArray> readOrCreateKey()
{
    if (auto key = readKey())
        return key;
    const QString path = DataProtection::keyFilePath();
    // A key file that exists but cannot be used is never replaced: the values protected with it
    // would be lost. An empty one holds no key that any value could have been protected with, so it
    // counts as missing.
    if (QFile::exists(path) && QFileInfo(path).size() != 0)
        return std::nullopt;
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    if (!FileSave::write(path, key, QFile::ReadOwner | QFile::WriteOwner).ok())
        return std::nullopt;
    // A key is used only once the disk gives it back: a value protected with a key that did not
    // reach the disk could never be read again.
    if (keyFileBytes() != key)
        return std::nullopt;
    if (t_kept) {
        t_kept->key = key;
        t_kept->looked = true;
    }
    return key;
}

} // namespace

namespace DataProtection {

QString keyFilePath()
{
    return AppFolder::configFolder() + QStringLiteral("/protect.key");
}

KeyScope::KeyScope() : m_active(t_kept == nullptr)
{
    if (m_active)
        t_kept = &m_kept;
}

KeyScope::~KeyScope()
{
    if (m_active)
        t_kept = nullptr;
}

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
