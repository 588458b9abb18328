// The reader of SMTP replies: whole replies only, whatever pieces the bytes come in.
#include "SmtpReply.h"

#include <QCoreApplication>
#include <QTest>

namespace {
// Every reply the reader hands out for the bytes, given in pieces of `piece` bytes (0: at once),
// as "code|lines" or "invalid|line".
QStringList readAll(const QByteArray &bytes, int piece)
{
    SmtpReplyReader r;
    QStringList out;
    auto take = [&] {
        while (const auto reply = r.next())
            out << (reply->valid ? QString::number(reply->code) : QStringLiteral("invalid")) +
                       QLatin1Char('|') + reply->lines.join(QLatin1Char('/'));
    };
    if (piece <= 0) {
        r.feed(bytes);
        take();
    } else {
        for (qsizetype i = 0; i < bytes.size(); i += piece) {
            r.feed(bytes.mid(i, piece));
            take();
        }
    }
    return out;
}
} // namespace

class tst_SmtpReply : public QObject
{
    Q_OBJECT
private slots:
    void replies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("replies");
        QTest::newRow("one line") << QByteArray("220 ready\r\n") << QStringList{"220|220 ready"};
        QTest::newRow("multi-line greeting is one reply")
            << QByteArray("220-first\r\n220-second\r\n220 last\r\n")
            << QStringList{"220|220-first/220-second/220 last"};
        QTest::newRow("two replies in one read")
            << QByteArray("250 ok\r\n354 go\r\n") << QStringList{"250|250 ok", "354|354 go"};
        QTest::newRow("code alone") << QByteArray("250\r\n") << QStringList{"250|250"};
        QTest::newRow("bare LF") << QByteArray("250-a\n250 b\n") << QStringList{"250|250-a/250 b"};
        QTest::newRow("unfinished reply is held back") << QByteArray("250-a\r\n250 b") << QStringList{};
        QTest::newRow("not a reply line")
            << QByteArray("hello\r\n250 ok\r\n") << QStringList{"invalid|hello"};
        QTest::newRow("code without separator") << QByteArray("2500 x\r\n") << QStringList{"invalid|2500 x"};
        QTest::newRow("line too long")
            << QByteArray("250 ") + QByteArray(SmtpReplyReader::MaxLine, 'x') + "\r\n250 ok\r\n"
            << QStringList{"invalid|250 " + QString(196, QLatin1Char('x'))};
        QTest::newRow("endless line without its end")
            << QByteArray(SmtpReplyReader::MaxLine + 1, 'x')
            << QStringList{"invalid|" + QString(200, QLatin1Char('x'))};
        // Its first 200 bytes, whether the line came whole or was cut off while it came.
        const QString e = QString::fromUtf8("\xc3\xa9");
        QTest::newRow("too long in two-byte characters")
            << QByteArray("250 ") + QByteArray("\xc3\xa9").repeated(2098) + "\r\n"
            << QStringList{"invalid|250 " + e.repeated(98)};
        QTest::newRow("longest line, its LF after the CR")
            << QByteArray("250 ") + QByteArray(SmtpReplyReader::MaxLine - 4, 'x') + "\r\n"
            << QStringList{"250|250 " + QString(SmtpReplyReader::MaxLine - 4, QLatin1Char('x'))};
        QTest::newRow("bytes that are no UTF-8 and control characters")
            << QByteArray("220 caf\xe9 \x07ready\r\n") << QStringList{"220|220 caf\\xe9 \\x07ready"};
    }
    // The same replies whether the bytes come at once, one by one, in pieces of three or in pieces that
    // end just past the longest line.
    void replies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, replies);
        QCOMPARE(readAll(bytes, 0), replies);
        QCOMPARE(readAll(bytes, 1), replies);
        QCOMPARE(readAll(bytes, 3), replies);
        QCOMPARE(readAll(bytes, SmtpReplyReader::MaxLine + 1), replies);
    }

    void aReplyTooLongInAllEnds()
    {
        QByteArray bytes;
        for (int i = 0; i < 20000; ++i)
            bytes += "250-capability\r\n";
        bytes += "250 end\r\n";
        const QStringList r = readAll(bytes, 0);
        QCOMPARE(r.size(), 1);
        QVERIFY(r[0].startsWith(QStringLiteral("invalid|")));
    }

    void capabilitiesAndRefusal()
    {
        SmtpReplyReader r;
        r.feed("250-mail.test\r\n250-STARTTLS\r\n250 AUTH LOGIN PLAIN\r\n421 4.3.2 closing\r\n");
        const auto ehlo = r.next();
        QVERIFY(ehlo && !ehlo->refused());
        QCOMPARE(ehlo->texts(), (QStringList{"mail.test", "STARTTLS", "AUTH LOGIN PLAIN"}));
        QCOMPARE(ehlo->text(), QStringLiteral("250-mail.test 250-STARTTLS 250 AUTH LOGIN PLAIN"));
        const auto closing = r.next();
        QVERIFY(closing && closing->refused());
        QCOMPARE(closing->text(), QStringLiteral("421 4.3.2 closing"));
        QVERIFY(!r.next());
    }

    // What came in the clear before an encrypted connection does not count after it.
    void clearForgetsWhatWasNotTaken()
    {
        SmtpReplyReader r;
        r.feed("220 go ahead\r\n250 injected\r\n250-half");
        QCOMPARE(r.next()->code, 220);
        r.clear();
        QVERIFY(!r.hasPending());
        QVERIFY(!r.next());
        r.feed("250 real\r\n");
        QCOMPARE(r.next()->text(), QStringLiteral("250 real"));
    }
};

QTEST_GUILESS_MAIN(tst_SmtpReply)
#include "tst_smtpreply.moc"
