// Base64 over the single-byte codes of a text: known vectors, padding and bad input.
#include "Base64.h"

#include <QTest>

class tst_Base64 : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a text with its expected encoding; the "f" to "foobar" rows cover all three
    // leftover lengths, as one, two or three trailing bytes give two '=', one '=' or none.
    void vectors_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("f") << "f" << "Zg==";
        QTest::newRow("fo") << "fo" << "Zm8=";
        QTest::newRow("foo") << "foo" << "Zm9v";
        QTest::newRow("foob") << "foob" << "Zm9vYg==";
        QTest::newRow("fooba") << "fooba" << "Zm9vYmE=";
        QTest::newRow("foobar") << "foobar" << "Zm9vYmFy";
        QTest::newRow("user:pass") << "admin:secret" << "YWUkaM59x0YpbvG0";
        // Three characters give three bytes and so four output characters with no padding, which
        // holds only if U+20AC maps to a single byte of the code page.
        QTest::newRow("high codes") << QString(QChar(0xFF)) + QChar(0xE9) + QChar(0x20AC) << "/+mA";
        QTest::newRow("code 0") << QString(QChar(0)) + "a" << "AGE=";
    }
    void vectors()
    {
        QFETCH(QString, plain);
        QFETCH(QString, encoded);
        // Both directions run on every row, so each vector is also checked as a round trip.
        QCOMPARE(Base64Encode(plain), encoded);
        QCOMPARE(Base64Decode(encoded), plain);
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("line break") << "Zm9v\r\nYmFy" << "";
        QTest::newRow("space") << "Zm9v YmFy" << "";
        QTest::newRow("url-safe minus") << "Zm9-" << "";
        QTest::newRow("url-safe underscore") << "Zm9_" << "";
        QTest::newRow("non-ascii") << QString::fromUtf8("Zm9\u00e9") << "";
        // An unpadded partial group on its own decodes to empty, while the next row shows a
        // partial group after whole ones is dropped and the whole ones are kept.
        QTest::newRow("unpadded two chars") << "Zg" << "";
        QTest::newRow("trailing chars ignored") << "Zm9vYg" << "foo";
        QTest::newRow("group after padding decoded") << "Zg==Zm8=" << "ffo";
    }
    void badInput()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, decoded);
        QCOMPARE(Base64Decode(encoded), decoded);
    }

    void characterOutsideCodePageEncodesEmpty()
    {
        QCOMPARE(Base64Encode(QString::fromUtf8("ab\u0416")), QString());
    }

    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all += char(i);
        QCOMPARE(Base64DecodeBytes(Base64EncodeBytes(all)), all);
        // Also matches Qt's standard-alphabet padded encoding for all 256 byte values.
        QCOMPARE(Base64EncodeBytes(all), all.toBase64());
    }
};

QTEST_GUILESS_MAIN(tst_Base64)
#include "tst_base64.moc"
