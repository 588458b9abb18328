// The Windows-1252 codec keeps every byte of existing files and marks characters it cannot hold.
#include "Ansi.h"

#include <QTest>

class tst_Ansi : public QObject
{
    Q_OBJECT
private slots:
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all += char(i);
        const QString text = Ansi::toUnicode(all);
        QCOMPARE(text.size(), 256);
        bool ok = false;
        QCOMPARE(Ansi::fromUnicode(text, &ok), all);
        QVERIFY(ok);
    }

    void mapping_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("unicode");
        QTest::newRow("euro") << 0x80 << 0x20AC;
        QTest::newRow("left double quote") << 0x93 << 0x201C;
        QTest::newRow("trade mark") << 0x99 << 0x2122;
        QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
        QTest::newRow("degree") << 0xB0 << 0x00B0;
        QTest::newRow("unassigned 0x81 kept") << 0x81 << 0x0081;
    }
    void mapping()
    {
        QFETCH(int, byte);
        QFETCH(int, unicode);
        QCOMPARE(Ansi::toUnicode(QByteArray(1, char(byte))).at(0).unicode(), unicode);
        QCOMPARE(Ansi::codeOf(QChar(unicode)), byte);
    }

    void characterOutsideCodePage()
    {
        bool ok = true;
        QCOMPARE(Ansi::fromUnicode(QString::fromUtf8("a\u0416b"), &ok), QByteArray("a?b"));
        QVERIFY(!ok);
    }

    // The characters a text holds that the code page cannot: each once, in the order they first
    // come, a character beyond the basic plane as one; none for a text of the code page, whose
    // euro sign, typographic quotes and accented letters all fit.
    void unrepresentableCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refused");
        QTest::newRow("Western text") << QString::fromUtf8("Pümpé “Nord” 5 €, ½ °C") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("host of two alphabets")
            << QString::fromUtf8("pümpé-主机.local") << QString::fromUtf8("主机");
        QTest::newRow("each once") << QString::fromUtf8("Ж-Ж-ж") << QString::fromUtf8("Жж");
        QTest::newRow("beyond the basic plane") << QString::fromUtf8("ok 😀 ok 😀") << QString::fromUtf8("😀");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QString(QChar(0xD800));
    }
    void unrepresentableCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, refused);
        QCOMPARE(Ansi::unrepresentable(text), refused);
        bool ok = false;
        Ansi::fromUnicode(text, &ok);
        QCOMPARE(ok, refused.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_Ansi)
#include "tst_ansi.moc"
