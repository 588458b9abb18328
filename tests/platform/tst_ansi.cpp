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
};

QTEST_GUILESS_MAIN(tst_Ansi)
#include "tst_ansi.moc"
