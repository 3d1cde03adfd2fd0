/*
 * Enciphers and deciphers the stored access token. The key is a SHA-256 digest of the machine
 * identifier and user name, hashed 100 more times. The stored form is the Base64 of the
 * initialisation vector followed by the token enciphered with that vector. The name-based
 * overloads build the key, and a fresh vector for enciphering, then call the key-based ones.
 */
#include "api_token_store.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSysInfo>
#include <cstring>

#include "rhash/aes.h"

ApiTokenKey deriveApiTokenKey(const QByteArray &machineId, const std::string &userName)
{
    // The identifier and name are joined, then the digest is rehashed 100 times; its 32 bytes fill
    // the key exactly.
    QByteArray digest =
        QCryptographicHash::hash(machineId + QByteArray::fromStdString(userName), QCryptographicHash::Sha256);
    for (int i = 0; i < 100; i++)
        digest = QCryptographicHash::hash(digest, QCryptographicHash::Sha256);
    ApiTokenKey key;
    std::memcpy(key.data(), digest.constData(), key.size());
    return key;
}

ApiTokenKey deriveApiTokenKey(const std::string &userName)
{
    return deriveApiTokenKey(QSysInfo::machineUniqueId(), userName);
}

std::string encryptApiToken(const ApiTokenKey &key, const std::array<uint8_t, 16> &iv, const std::string &token)
{
    QByteArray bytes(reinterpret_cast<const char *>(iv.data()), 16);
    bytes.append(token.data(), qsizetype(token.size()));
    AES_ctx context;
    AES_init_ctx_iv(&context, key.data(), iv.data());
    AES_CTR_xcrypt_buffer(&context, reinterpret_cast<uint8_t *>(bytes.data()) + 16, token.size());
    return bytes.toBase64().toStdString();
}

std::string decryptApiToken(const ApiTokenKey &key, const std::string &stored)
{
    // The decoder skips whatever is not Base64.
    QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(stored));
    // Sixteen bytes or fewer hold the vector but no token.
    if (bytes.size() <= 16)
        return {};
    AES_ctx context;
    AES_init_ctx_iv(&context, key.data(), reinterpret_cast<const uint8_t *>(bytes.constData()));
    auto *cipher = reinterpret_cast<uint8_t *>(bytes.data()) + 16;
    AES_CTR_xcrypt_buffer(&context, cipher, size_t(bytes.size() - 16));
    return std::string(reinterpret_cast<const char *>(cipher), size_t(bytes.size() - 16));
}

std::string encryptApiToken(const std::string &userName, const std::string &token)
{
    if (userName.empty() || token.empty())
        return {};
    std::array<uint8_t, 16> iv;
    // Four 32-bit words from the system generator, copied in machine byte order, give a new vector
    // on each call, so the same token is stored differently each time.
    for (int i = 0; i < 4; i++) {
        quint32 word = QRandomGenerator::system()->generate();
        std::memcpy(iv.data() + 4 * i, &word, 4);
    }
    return encryptApiToken(deriveApiTokenKey(userName), iv, token);
}

std::string decryptApiToken(const std::string &userName, const std::string &stored)
{
    if (userName.empty() || stored.empty())
        return {};
    return decryptApiToken(deriveApiTokenKey(userName), stored);
}
