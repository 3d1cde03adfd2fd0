// The stored achievements login: the cipher against published and pinned
// answers (worked out with other tools), the key from an injected machine
// identifier, and the stored text's form and round trip.
#include <QSysInfo>
#include <QtTest>

#include "achievements/api_token_store.h"
#include "rhash/aes.h"

namespace {
QByteArray Hex(const char *text) { return QByteArray::fromHex(text); }

QByteArray KeyBytes(const ApiTokenKey &key) { return QByteArray(reinterpret_cast<const char *>(key.data()), 32); }
}  // namespace

class ApiTokenStoreTest : public QObject {
    Q_OBJECT

private slots:
    void counterModeKnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        // The four blocks of CTR-AES128.Encrypt in NIST SP 800-38A, F.5.1.
        QTest::newRow("SP 800-38A F.5.1")
            << Hex("2b7e151628aed2a6abf7158809cf4f3c") << Hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff")
            << Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                   "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710")
            << Hex("874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
                   "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee");
        // The counter carries out of its low half and wraps round at the
        // top: the whole block is one number.
        QTest::newRow("carry into the high half")
            << Hex("000102030405060708090a0b0c0d0e0f") << Hex("0000000000000000ffffffffffffffff")
            << QByteArray(48, '\0')
            << Hex("39a7ef0a0a5852a8bfd2032344bf941213189a6ae4ab07ae70a3aabd30be99de"
                   "8f9429444c8f4b3599421235b510df3d");
        QTest::newRow("wrap round") << Hex("000102030405060708090a0b0c0d0e0f")
                                    << Hex("ffffffffffffffffffffffffffffffff") << QByteArray(48, '\0')
                                    << Hex("3c441f32ce07822364d7a2990e50bb13c6a13b37878f5b826f4f8162a1c8d879"
                                           "7346139595c0b41e497bbde365f42d0a");
    }
    void counterModeKnownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        auto bytes = [](QByteArray &b) { return reinterpret_cast<uint8_t *>(b.data()); };
        AES_ctx context;
        AES_init_ctx_iv(&context, bytes(key), bytes(iv));
        QByteArray data = plain;
        AES_CTR_xcrypt_buffer(&context, bytes(data), size_t(data.size()));
        QCOMPARE(data.toHex(), cipher.toHex());

        // The same call deciphers.
        AES_init_ctx_iv(&context, bytes(key), bytes(iv));
        AES_CTR_xcrypt_buffer(&context, bytes(data), size_t(data.size()));
        QCOMPARE(data.toHex(), plain.toHex());
    }

    void keyFromMachineAndUser()
    {
        const QByteArray machine = "0123456789abcdef0123456789abcdef";
        ApiTokenKey key = deriveApiTokenKey(machine, "Player");
        QCOMPARE(KeyBytes(key).toHex(), QByteArray("232bac80eeb00a10206910a4dd7705e74bf994011c2907a7d81c17e9143378de"));
        // Without a machine identifier the user name alone is the material.
        QCOMPARE(KeyBytes(deriveApiTokenKey(QByteArray(), "Player")).toHex(),
                 QByteArray("8623d712b3889233ea95a9b73a090a44bfaf2f9d839ffe7860a1f2ba13cca387"));
        // The identifier comes first, with nothing between: "ab" + "c"
        // and "a" + "bc" are one material.
        QCOMPARE(KeyBytes(deriveApiTokenKey("ab", "c")), KeyBytes(deriveApiTokenKey("a", "bc")));
        QCOMPARE(KeyBytes(deriveApiTokenKey("a", "bc")), KeyBytes(deriveApiTokenKey("abc", "")));
        QVERIFY(KeyBytes(deriveApiTokenKey(machine, "player")) != KeyBytes(key));
        // On this machine, its own identifier.
        QCOMPARE(KeyBytes(deriveApiTokenKey("Player")),
                 KeyBytes(deriveApiTokenKey(QSysInfo::machineUniqueId(), "Player")));
    }

    void storedTextKnownAnswer()
    {
        ApiTokenKey key = deriveApiTokenKey(QByteArray("0123456789abcdef0123456789abcdef"), "Player");
        std::array<uint8_t, 16> iv;
        for (int i = 0; i < 16; i++)
            iv[size_t(i)] = uint8_t(i);
        const std::string stored = "AAECAwQFBgcICQoLDA0OD8UwxZSX1kpMrzBhzr/ZIth3yec=";
        QCOMPARE(encryptApiToken(key, iv, "AbCdEf0123456789xyz"), stored);
        QCOMPARE(decryptApiToken(key, stored), std::string("AbCdEf0123456789xyz"));
        // Line breaks and other characters outside the alphabet are
        // skipped as the text is decoded.
        QCOMPARE(decryptApiToken(key, "AAECAwQFBgcI\nCQoLDA0OD8Uw xZSX1kpMrzBhzr/ZIth3yec=\n"),
                 std::string("AbCdEf0123456789xyz"));
    }

    void roundTripOnThisMachine()
    {
        const std::string token = "0123456789ABCDEFfedcba9876543210";
        std::string first = encryptApiToken("Player", token);
        std::string second = encryptApiToken("Player", token);
        // A fresh initialisation vector each time, both deciphering.
        QVERIFY(first != second);
        QCOMPARE(decryptApiToken("Player", first), token);
        QCOMPARE(decryptApiToken("Player", second), token);
        // Base64 of 16 + N bytes, with no line breaks, and the token is
        // nowhere in it.
        QCOMPARE(first.size(), size_t(QByteArray(16 + qsizetype(token.size()), 'x').toBase64().size()));
        QVERIFY(first.find('\n') == std::string::npos);
        QVERIFY(QByteArray::fromBase64(QByteArray::fromStdString(first)).indexOf(token.c_str()) < 0);
        // Read under another user name it gives a wrong token of the same
        // length, not an error.
        std::string other = decryptApiToken("Player2", first);
        QCOMPARE(other.size(), token.size());
        QVERIFY(other != token);
    }

    void emptyAndShortInputs_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("stored");
        QTest::newRow("no user") << "" << QString::fromStdString(encryptApiToken("Player", "token"));
        QTest::newRow("no text") << "Player"
                                 << "";
        QTest::newRow("vector alone") << "Player" << QString(QByteArray(16, 'v').toBase64());
        QTest::newRow("shorter") << "Player" << QString(QByteArray(5, 'v').toBase64());
        QTest::newRow("not Base64") << "Player"
                                    << "!!!!";
    }
    void emptyAndShortInputs()
    {
        QFETCH(QString, user);
        QFETCH(QString, stored);
        QCOMPARE(decryptApiToken(user.toStdString(), stored.toStdString()), std::string());
    }

    void nothingStoredForAnEmptyUserOrToken()
    {
        QCOMPARE(encryptApiToken("", "token"), std::string());
        QCOMPARE(encryptApiToken("Player", ""), std::string());
    }
};

QTEST_APPLESS_MAIN(ApiTokenStoreTest)
#include "api_token_store_test.moc"
