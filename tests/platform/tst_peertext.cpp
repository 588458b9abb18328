// Text from outside as the event list and the error log show it: control characters and bytes that
// are no UTF-8 become visible escapes, everything else stays as it came.
#include "PeerText.h"

#include <QTest>

class tst_PeerText : public QObject
{
    Q_OBJECT
private slots:
    void printable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain text stays")
            << QStringLiteral("Température 21 °C, \\server") << QStringLiteral("Température 21 °C, \\server");
        // The literal is split after \x07 because a C++ hex escape runs on over every following
        // hex digit, so "\x07b" would be one character. Each control character, CR and LF
        // included, becomes \x and two lower-case hex digits.
        QTest::newRow("bell, tab, line ends") << QStringLiteral("a\x07"
                                                                "b\tc\r\nd")
                                              << QStringLiteral("a\\x07b\\x09c\\x0d\\x0ad");
        // DEL (0x7f) is escaped as well as NUL.
        QTest::newRow("NUL and DEL") << QString(QChar(0)) + QStringLiteral("x\x7f")
                                     << QStringLiteral("\\x00x\\x7f");
        // A C1 control such as 0x9b takes the same two-digit form; the "2J" after it stays as it
        // is.
        QTest::newRow("C1 control") << QString(QChar(0x9b)) + QStringLiteral("2J")
                                    << QStringLiteral("\\x9b2J");
        QTest::newRow("line and paragraph separators")
            << QString(QChar(0x2028)) + QString(QChar(0x2029)) << QStringLiteral("\\u2028\\u2029");
    }
    void printable()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(PeerText::printable(text), shown);
    }

    void fromUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("well-formed") << QByteArray("250 h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80")
                                     << QString::fromUtf8("250 h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80");
        // Split for the same reason as above: the 'b' would otherwise extend the hex escape.
        QTest::newRow("stray continuation byte") << QByteArray("a\x80"
                                                               "b")
                                                 << QStringLiteral("a\\x80b");
        // Each byte that is not part of a valid UTF-8 sequence is shown as \x and two hex digits,
        // and decoding goes on with the following bytes.
        QTest::newRow("Windows-1252 byte") << QByteArray("caf\xe9!") << QStringLiteral("caf\\xe9!");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xc0\\xaf");
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xed\\xa0\\x80");
        QTest::newRow("beyond U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xf4\\x90\\x80\\x80");
        QTest::newRow("sequence cut at the end")
            << QByteArray("ok\xe2\x82") << QStringLiteral("ok\\xe2\\x82");
        QTest::newRow("control characters")
            << QByteArray("220\x1b[2J\x00", 8) << QStringLiteral("220\\x1b[2J\\x00");
    }
    void fromUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(PeerText::fromUtf8(bytes), shown);
    }
};

QTEST_GUILESS_MAIN(tst_PeerText)
#include "tst_peertext.moc"
