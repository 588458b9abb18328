// The texts of an outgoing e-mail: recipient lists, header values that cannot leave their line,
// encoded-words, the body for the DATA phase, the whole message text and the greeting name.
#include "LongHeaderTexts.h"
#include "MailText.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QTimeZone>

using namespace MailText;

namespace {
// Decodes every encoded-word of a header value (and unfolds it) to check what a reader sees.
QString decodeWords(const QByteArray &value)
{
    // A value that does not begin with an encoded-word is returned whole, CR LF folds included, so
    // a folded ASCII value is compared with its folds still in it.
    if (!value.startsWith("=?"))
        return QString::fromUtf8(value);
    QString out;
    // Pieces are split at blanks and joined with no blank between them, because blanks between two
    // encoded-words are not part of the text. Trimming removes the CR LF that a fold leaves at the
    // end of a piece.
    for (QByteArray w : value.split(' ')) {
        w = w.trimmed();
        // The prefix "=?UTF-8?B?" is 10 characters and the closing "?=" is 2, so mid(10, size -
        // 12) is the base64 text. For example, a word of 20 characters gives mid(10, 8), the 8
        // characters between the markers.
        if (w.startsWith("=?UTF-8?B?") && w.endsWith("?="))
            out += QString::fromUtf8(QByteArray::fromBase64(w.mid(10, w.size() - 12)));
        else
            out += QString::fromUtf8(w);
    }
    return out;
}
// What a mail reader makes of a message's Subject and sender: Python's email package, through its
// current policy and through decode_header and make_header (tests/notify/mail_reader.py).
QJsonObject readByMailReader(const QByteArray &message)
{
    // Python's stderr is forwarded to the test's own output, so stdout holds only the JSON that is
    // parsed below.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The script path is built from QARN_SOURCE_DIR, so the test reads the script from the source
    // tree rather than the build folder.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(QARN_SOURCE_DIR "/tests/notify/mail_reader.py")});
    // Any failure gives an empty object: not started within 30 s, not finished within 60 s, or a
    // non-zero exit. The caller then fails with "the mail reader read nothing" rather than on a
    // missing key.
    if (!p.waitForStarted(30000))
        return {};
    p.write(message);
    // Closing the write channel gives the script end of input, so its read of the whole message
    // can return.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
// A header field of a header block with its folds taken out: CR LF before a blank is dropped.
QByteArray unfoldedField(const QByteArray &headers, const QByteArray &name)
{
    // The field is found either at the very start of the block or after a CR LF. The + 2 skips
    // that CR LF, so "at" points at the field name.
    const qsizetype at = headers.startsWith(name + ": ") ? 0 : headers.indexOf("\r\n" + name + ": ") + 2;
    QByteArray field = headers.mid(at);
    qsizetype end = 0;
    // A CR LF followed by a blank is a fold and is stepped over. The first CR LF followed by
    // anything else ends the field. For example, "Subject: a\r\n b\r\nDate: x" passes the fold at
    // 10, stops at 14, is cut to "Subject: a\r\n b", and becomes "Subject: a b".
    while ((end = field.indexOf("\r\n", end)) >= 0 && field.mid(end + 2, 1) == " ")
        end += 2;
    // When no CR LF ends the field, end is -1 and the field runs to the end of the block.
    field.truncate(end < 0 ? field.size() : end);
    // Only CR LF is removed, so the blank that begins each continuation line stays in the value.
    return field.replace("\r\n", "");
}
// Reads a quoted-printable text back as a mail reader does: "=" CR LF joins two lines, "=XX" is
// one byte.
QByteArray readQuotedPrintable(const QByteArray &wire)
{
    QByteArray out;
    for (qsizetype i = 0; i < wire.size(); ++i) {
        if (wire[i] != '=') {
            out += wire[i];
            continue;
        }
        const QByteArray next = wire.mid(i + 1, 2);
        // After "=", a CR LF is a soft line break and adds nothing. Otherwise the two characters
        // are hex for one byte, so "=3D" gives "=". In both cases i += 2 skips them, and the
        // loop's ++i then moves past the "=". A CR LF with no "=" before it is copied as a real
        // line end.
        out += next == "\r\n" ? QByteArray() : QByteArray::fromHex(next);
        i += 2;
    }
    return out;
}
} // namespace

// Each test calls one function of MailText with fixed input and compares its exact output. The
// long-header test also has the message read by Python's email package.
class tst_MailText : public QObject
{
    Q_OBJECT
private slots:
    void recipients_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("three kinds of separator and brackets")
            << "a@x.test; <b@y.test>, c" << QStringList{"a@x.test", "b@y.test"};
        QTest::newRow("blanks and empty parts") << " ;, a@x.test ,, ;" << QStringList{"a@x.test"};
        QTest::newRow("none holds @") << "nobody, <>; ;" << QStringList{};
        // The CR LF is removed and the brackets are stripped, so the injected command stays inside
        // one address string and never starts a line of its own.
        QTest::newRow("control characters dropped")
            << "a@x.test\r\nRCPT TO:<evil@z.test>" << QStringList{"a@x.testRCPT TO:evil@z.test"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void recipients()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, addresses);
        QCOMPARE(CleanRecipients(text), addresses);
    }

    void fromValue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("value");
        // The display name is always put in double quotes. Quotes inside it are removed, and a
        // backslash is doubled, as the next row shows.
        QTest::newRow("quotes removed") << "Jo \"Q\" X"
                                        << "s@x.test" << QByteArray("\"Jo Q X\" <s@x.test>");
        QTest::newRow("backslash escaped") << "A\\B"
                                           << "s@x.test" << QByteArray("\"A\\\\B\" <s@x.test>");
        // CR LF is removed from the name and from the address, and the brackets inside the address
        // are dropped, so the whole value stays on one header line.
        QTest::newRow("line break in name and address")
            << "Ops\r\nX-Evil: 1"
            << "s@x.test\r\n<b>" << QByteArray("\"OpsX-Evil: 1\" <s@x.testb>");
        QTest::newRow("empty name") << ""
                                    << "s@x.test" << QByteArray("\"\" <s@x.test>");
        // A name that is not ASCII is sent as an unquoted base64 encoded-word and not in quotes.
        QTest::newRow("not ASCII") << QString::fromUtf8("Zürich Pumpen") << "s@x.test"
                                   << QByteArray("=?UTF-8?B?WsO8cmljaCBQdW1wZW4=?= <s@x.test>");
    }
    void fromValue()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QByteArray, value);
        QCOMPARE(FromValue(name, address), value);
    }

    // ASCII stays as it is; any other text becomes encoded-words of at most 75 characters that
    // never cut a character and decode to the cleaned text.
    void headerValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("ASCII") << "Low ON (CH1) triggered"
                               << "Low ON (CH1) triggered";
        // CR, LF and DEL are removed while the rest of the text is kept. An ASCII value is then
        // still sent unencoded.
        QTest::newRow("injected header") << "Alarm\r\nBcc: victim@z.test\x7f"
                                         << "AlarmBcc: victim@z.test";
        QTest::newRow("umlaut") << QString::fromUtf8("Füllstand hoch") << QString::fromUtf8("Füllstand hoch");
        const QString longText =
            QString::fromUtf8("Température élevée ").repeated(6) + QString::fromUtf8("🚨");
        // The emoji lies outside the basic plane and is a surrogate pair in QString. decodeWords
        // can only give back the text if no encoded-word ends between the two halves or inside a
        // UTF-8 sequence.
        QTest::newRow("long, with a character outside the basic plane") << longText << longText;
        QTest::newRow("not ASCII with a line break")
            << QString::fromUtf8("Ω\nBcc: x@z.test") << QString::fromUtf8("ΩBcc: x@z.test");
    }
    void headerValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, decoded);
        // The second argument, 9, is passed as it stands. The loop splits the result at LF, so
        // every line except the last must still end with CR.
        const QByteArray wire = EncodeHeaderValue(value, 9);
        const QList<QByteArray> lines = wire.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray l = lines[i];
            if (i + 1 < lines.size()) {
                QVERIFY(l.endsWith('\r'));
                l.chop(1);
            }
            if (i > 0)
                QVERIFY2(l.startsWith(' '), "a continuation line begins with a blank");
            for (char c : l)
                QVERIFY(uchar(c) >= 0x20 && uchar(c) < 0x7f);
            if (l.trimmed().startsWith("=?"))
                QVERIFY(l.trimmed().size() <= 75);
        }
        QCOMPARE(decodeWords(wire), decoded);
    }

    // Header values of any length fit the wire: every line of the header block is 7-bit and at most
    // 998 octets (78 where the value's words allow), a continuation line begins with a blank and
    // holds more than blanks, and a mail reader reads the subject and the sender's name exactly as
    // given. ASCII is folded at its blanks and otherwise left as it is; a value that cannot be
    // (a word too long for a line, blanks at its ends, text a reader would take for an
    // encoded-word, another alphabet) goes as encoded-words of at most 75 characters.
    void longHeaderValues_data()
    {
        // senderName fills the From name. encoded says whether the Subject must go as
        // encoded-words. lineLimit is the longest line allowed anywhere in the header block.
        QTest::addColumn<QString>("senderName");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("encoded"); // the Subject goes as encoded-words
        QTest::addColumn<int>("lineLimit");
        const QString desk = QStringLiteral("Plant Desk");
        const QString noBlanks = LongHeaderTexts::noBlanks();
        const QString words = LongHeaderTexts::words();
        const QString nonAscii = LongHeaderTexts::nonAscii();
        QString runs;
        // Each label "CHi" is followed by 1 to 10 blanks: i % 10 + 1 gives 1 for CH0, 10 for CH9,
        // and 1 again for CH10. The run lengths must come back exactly.
        for (int i = 0; i < 150; ++i)
            runs += QStringLiteral("CH%1").arg(i) + QString(1 + i % 10, QLatin1Char(' '));
        runs += QStringLiteral("end");
        const QString longWord =
            QStringLiteral("Level high ") + QString(900, QLatin1Char('x')) + QStringLiteral(" at 07:59");

        QTest::newRow("2000 ASCII without blanks") << desk << noBlanks << true << 78;
        QTest::newRow("2000 ASCII with blanks") << desk << words << false << 78;
        QTest::newRow("long, other alphabets") << desk << nonAscii << true << 78;
        QTest::newRow("runs of blanks") << desk << runs << false << 78;
        QTest::newRow("blanks at both ends")
            << desk << QStringLiteral("  Level   high  on  Pump House   ") << true << 78;
        QTest::newRow("a run of 1500 blanks")
            << desk << QStringLiteral("Level") + QString(1500, QLatin1Char(' ')) + QStringLiteral("high")
            << true << 78;
        // The 900-character word cannot be folded inside itself, so this row allows the 998-octet
        // hard limit and not 78, and the value still goes unencoded.
        QTest::newRow("a word of 900 among short ones") << desk << longWord << false << 998;
        // "Subject: " and the word: 998 octets fit a line, 999 do not.
        QTest::newRow("a word that just fits its line")
            << desk << QString(989, QLatin1Char('y')) << false << 998;
        // 9 characters of "Subject: " plus 990 characters make 999 octets, one more than a line
        // may hold. The value must therefore be encoded, and then every line fits in 78.
        QTest::newRow("a word one longer") << desk << QString(990, QLatin1Char('y')) << true << 78;
        QTest::newRow("text like an encoded-word")
            << desk << QStringLiteral("Alarm =?UTF-8?B?QWxhcm0=?= on CH1") << true << 78;
        QTest::newRow("long sender name with blanks")
            << QStringLiteral("Plant Desk of the Northern Water Works ").repeated(30).trimmed()
            << QStringLiteral("Alarm") << false << 78;
        QTest::newRow("long sender name without blanks")
            << QStringLiteral("PlantDesk-NorthernWaterWorks_").repeated(50) << QStringLiteral("Alarm")
            << false << 78;
        QTest::newRow("long sender name in other alphabets")
            << QString::fromUtf8("Leitstand Wasserwerk Süd – Диспетчерская ").repeated(25).trimmed()
            << QStringLiteral("Alarm") << false << 78;
        // The mail reader must give back the blanks at the ends and the runs of blanks exactly, as
        // checked against from_name below.
        QTest::newRow("sender name with runs of blanks and blanks at its ends")
            << QStringLiteral("  Plant   Desk  ") << QStringLiteral("Alarm") << false << 78;
    }
    void longHeaderValues()
    {
        QFETCH(QString, senderName);
        QFETCH(QString, subject);
        QFETCH(bool, encoded);
        QFETCH(int, lineLimit);
        Message m;
        m.senderName = senderName;
        m.senderEmail = QStringLiteral("desk@plant.test");
        m.recipients = QStringList{"ops@plant.test"};
        m.subject = subject;
        m.body = QStringLiteral("Level high");
        m.mailer = QStringLiteral("QarnMulti");
        m.date = QDateTime(QDate(2026, 3, 2), QTime(7, 59, 40), QTimeZone(3600));
        m.messageId = QStringLiteral("1234@host");
        const QByteArray text = DataText(m);
        // The index of the blank line plus 2 keeps the CR LF of the last header line. chopped(2)
        // removes that CR LF again, so splitting leaves no empty line at the end.
        const QByteArray headers = text.left(text.indexOf("\r\n\r\n") + 2);
        QVERIFY(headers.endsWith("\r\n"));
        const QList<QByteArray> lines = headers.chopped(2).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray l = lines[i];
            QVERIFY2(l.endsWith('\r') || i + 1 == lines.size(), l.constData());
            if (l.endsWith('\r'))
                l.chop(1);
            QVERIFY2(l.size() <= lineLimit, QByteArray::number(l.size()) + ": " + l.left(100));
            for (char c : l)
                QVERIFY2(uchar(c) >= 0x20 && uchar(c) < 0x7F, l.constData());
            // A field begins "Name: "; a continuation line begins with a blank and holds more.
            const qsizetype colon = l.indexOf(": ");
            // A line with no leading blank must begin a field: its text before ": " must be a name
            // with no blank in it. A continuation line must hold more than blanks.
            QVERIFY2(l.startsWith(' ') ? !l.trimmed().isEmpty() : colon > 0 && !l.left(colon).contains(' '),
                     l.constData());
            for (const QByteArray &w : l.split(' '))
                if (w.startsWith("=?"))
                    QVERIFY2(w.size() <= 75 && w.endsWith("?="), w.constData());
        }
        const QByteArray subjectField = unfoldedField(headers, "Subject");
        // The Subject must be encoded exactly when the row says so. When it is not encoded, the
        // unfolded field must equal the subject byte for byte, so folding only put CR LF before
        // blanks already in the text.
        QCOMPARE(subjectField.startsWith("Subject: =?UTF-8?"), encoded);
        if (!encoded)
            QCOMPARE(subjectField, "Subject: " + subject.toLatin1());

        const QJsonObject read = readByMailReader(text);
        QVERIFY2(!read.isEmpty(), "the mail reader read nothing");
        // Both of Python's ways of reading must give the subject exactly as it was written, blanks
        // included.
        QCOMPARE(read.value(QLatin1String("subject")).toString(), subject);
        QCOMPARE(read.value(QLatin1String("subject_words")).toString(), subject);
        QCOMPARE(read.value(QLatin1String("from_name")).toString(), senderName);
        QCOMPARE(read.value(QLatin1String("from_address")).toString(), QStringLiteral("desk@plant.test"));
    }

    // The body goes out as quoted-printable: lines of at most 76 characters, 7-bit, none that
    // begins with "." or ends with a blank, every kind of line end a CR LF; read back, it is the
    // text with CR LF line ends.
    void body_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("read"); // what a mail reader decodes
        const QByteArray x75(75, 'x');
        const QByteArray x73(73, 'x');
        QTest::newRow("plain") << "a\r\nb" << QByteArray("a\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("line of exactly 76") << QString(76, 'x') << QByteArray(76, 'x') << QByteArray(76, 'x');
        // 75 x and a soft "=" fill the 76-character line, and the last two x go to the next line.
        // 3000 x likewise give 39 lines of 75 x plus "=", then 75 x (39 × 75 + 75 = 3000).
        QTest::newRow("line of 77") << QString(77, 'x') << x75 + "=\r\nxx" << QByteArray(77, 'x');
        QTest::newRow("line of 3000")
            << QString(3000, 'x') << (x75 + "=\r\n").repeated(39) + x75 << QByteArray(3000, 'x');
        QTest::newRow("equals signs")
            << "a=b==\r\n=" << QByteArray("a=3Db=3D=3D\r\n=3D") << QByteArray("a=b==\r\n=");
        // 73 x and "=3D" make 76, and a real line end follows, so no soft break is needed. In the
        // next row another character follows, so "=3D" would leave no room for the "=" of a soft
        // break: the line breaks after 73 and the escape moves whole to the next line.
        QTest::newRow("escape that fits as the last of its line")
            << QString::fromLatin1(x73 + "=\r\nz") << x73 + "=3D\r\nz" << x73 + "=\r\nz";
        QTest::newRow("escape that goes to the next line")
            << QString::fromLatin1(x73 + "=z") << x73 + "=\r\n=3Dz" << x73 + "=z";
        // A blank or tab is escaped only where it would end a line, before a CR LF or at the end
        // of the body. The space in "c \t" stays because the tab after it is the one escaped.
        QTest::newRow("blanks before CR LF and at the end")
            << "a \r\nb\t\r\nc \t" << QByteArray("a=20\r\nb=09\r\nc =09") << QByteArray("a \r\nb\t\r\nc \t");
        QTest::newRow("blanks inside a line") << "a b\tc" << QByteArray("a b\tc") << QByteArray("a b\tc");
        // A final blank must be written as "=20". 75 + 3 would exceed 76, so a soft break comes
        // first.
        QTest::newRow("blank that ends a full line")
            << QString::fromLatin1(x75 + ' ') << x75 + "=\r\n=20" << x75 + ' ';
        // Only a dot at the start of a line is escaped. In "..y" the second dot stays, and "z." is
        // left as it is.
        QTest::newRow("lone dot line and dots that begin lines")
            << ".\r\n.x\r\n..y\r\nz." << QByteArray("=2E\r\n=2Ex\r\n=2E.y\r\nz.")
            << QByteArray(".\r\n.x\r\n..y\r\nz.");
        QTest::newRow("dot after a soft line break")
            << QString::fromLatin1(x75 + ".y") << x75 + "=\r\n=2Ey" << x75 + ".y";
        // Each bare LF becomes CR LF and the dot line becomes "=2E", so the body cannot contain
        // the CR LF "." CR LF that ends DATA.
        QTest::newRow("smuggled end of data with bare LF")
            << "a\n.\nMAIL FROM:<x@z.test>\n"
            << QByteArray("a\r\n=2E\r\nMAIL FROM:<x@z.test>\r\n")
            << QByteArray("a\r\n.\r\nMAIL FROM:<x@z.test>\r\n");
        QTest::newRow("Cyrillic") << QString::fromUtf8("Привет")
                                  << QByteArray("=D0=9F=D1=80=D0=B8=D0=B2=D0=B5=D1=82")
                                  << QByteArray("Привет");
        QTest::newRow("CJK and emoji")
            << QString::fromUtf8("水位 🚨") << QByteArray("=E6=B0=B4=E4=BD=8D =F0=9F=9A=A8")
            << QByteArray("水位 🚨");
        // 25 escapes fill a line; the next goes to the next line whole.
        QTest::newRow("long Cyrillic line")
            << QString::fromUtf8("Ж").repeated(30)
            << QByteArray("=D0=96").repeated(12) + "=D0=\r\n=96" + QByteArray("=D0=96").repeated(12) +
                   "=\r\n" + QByteArray("=D0=96").repeated(5)
            << QByteArray("Ж").repeated(30);
        // CR CR LF gives two line ends: the lone CR is one and the CR LF is the other.
        QTest::newRow("CR LF, lone LF, lone CR, CR CR LF")
            << "a\nb\rc\r\nd\r\r\ne" << QByteArray("a\r\nb\r\nc\r\nd\r\n\r\ne")
            << QByteArray("a\r\nb\r\nc\r\nd\r\n\r\ne");
        QTest::newRow("control characters")
            << "bell\x07\x7f" << QByteArray("bell=07=7F") << QByteArray("bell\x07\x7f");
        QTest::newRow("empty") << "" << QByteArray() << QByteArray();
    }
    void body()
    {
        QFETCH(QString, body);
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, read);
        const QByteArray text = BodyForData(body);
        QCOMPARE(text, wire);
        for (const QByteArray &line : text.split('\n')) {
            const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
            QVERIFY2(l.size() <= 76, l.constData());
            // Tab is allowed inside a line by the next check, but no line may end with a tab or a
            // blank.
            QVERIFY2(!l.startsWith('.') && !l.endsWith(' ') && !l.endsWith('\t'), l.constData());
            for (char c : l)
                QVERIFY2((c >= ' ' && c < 0x7F) || c == '\t', l.constData());
        }
        QCOMPARE(readQuotedPrintable(text), read);
    }

    void wholeMessageText()
    {
        Message m;
        m.senderName = QStringLiteral("Site \"Monitor\"");
        m.senderEmail = QStringLiteral("ops@x.test");
        m.recipients = QStringList{"a@x.test", "b@y.test"};
        m.subject = QStringLiteral("Alarm");
        m.body = QStringLiteral("http://10.0.0.5:80\r\n\r\n.done");
        m.contentType = QStringLiteral("html");
        m.mailer = QStringLiteral("QarnMulti");
        m.date = QDateTime(QDate(2026, 3, 2), QTime(7, 59, 40), QTimeZone(3600));
        m.messageId = QStringLiteral("1234@host");
        // The quotes in the sender name are removed. The body line ".done" becomes "=2Edone", and
        // DataText itself adds the final CR LF and the "." CR LF that ends DATA. The time zone of
        // 3600 seconds appears as +0100.
        QCOMPARE(DataText(m), QByteArray("From: \"Site Monitor\" <ops@x.test>\r\n"
                                         "To: <a@x.test>, <b@y.test>\r\n"
                                         "Subject: Alarm\r\n"
                                         "Date: Mon, 02 Mar 2026 07:59:40 +0100\r\n"
                                         "Message-ID: <1234@host>\r\n"
                                         "Mime-Version: 1.0\r\n"
                                         "Content-Type: text/html; charset=\"utf-8\"\r\n"
                                         "Content-Transfer-Encoding: quoted-printable\r\n"
                                         "X-Mailer: QarnMulti\r\n"
                                         "\r\n"
                                         "http://10.0.0.5:80\r\n\r\n=2Edone\r\n.\r\n"));
    }

    // Many recipients: one To field, folded so that no line grows past 78 characters.
    void longRecipientListIsFolded()
    {
        Message m;
        for (int i = 0; i < 12; ++i)
            m.recipients << QStringLiteral("operator%1@example.test").arg(i);
        // Only the recipients and the date are set. The test looks only at the To field, which is
        // cut off where "\r\nSubject" begins.
        m.date = QDateTime(QDate(2026, 3, 2), QTime(7, 0), QTimeZone::utc());
        const QByteArray text = DataText(m);
        const QByteArray headers = text.left(text.indexOf("\r\n\r\n"));
        QCOMPARE(headers.count("To: "), 1);
        QByteArray to = headers.mid(headers.indexOf("To: "));
        to = to.left(to.indexOf("\r\nSubject"));
        // After a split at LF each line still ends with its CR, so 79 here means 78 visible
        // characters.
        for (const QByteArray &l : to.split('\n'))
            QVERIFY(l.size() <= 79);
        QCOMPARE(to.count('<'), 12);
        // Every CR LF in the field follows a comma and comes before a blank, so lines break only
        // between addresses.
        QCOMPARE(to.count(",\r\n "), qsizetype(to.count("\r\n")));
    }

    void dateIsEnglishWithOffset_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("UTC") << 0 << QByteArray("Sun, 01 Nov 2026 23:05:09 +0000");
        // -(3 × 3600 + 1800) is -12600 seconds, shown as -0330. The next row's 5 × 3600 + 2700 is
        // 20700 seconds, shown as +0545.
        QTest::newRow("west, half hour")
            << -(3 * 3600 + 1800) << QByteArray("Sun, 01 Nov 2026 23:05:09 -0330");
        QTest::newRow("east") << 5 * 3600 + 2700 << QByteArray("Sun, 01 Nov 2026 23:05:09 +0545");
    }
    void dateIsEnglishWithOffset()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, value);
        // With a German default locale, day and month names written through the default locale
        // would be German. The value must still use English names.
        QLocale::setDefault(QLocale(QLocale::German));
        const QDateTime t(QDate(2026, 11, 1), QTime(23, 5, 9), QTimeZone(offset));
        QCOMPARE(DateValue(t), value);
        QLocale::setDefault(QLocale::c());
    }

    void heloName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "pumphouse-pc"
                               << "127.0.0.1"
                               << "pumphouse-pc";
        QTest::newRow("domain") << "ops.example.test"
                                << "127.0.0.1"
                                << "ops.example.test";
        // Only letters, digits, hyphens and dots are kept, so the underscore and the blank are
        // removed.
        QTest::newRow("underscore and blanks") << "my_host name"
                                               << "127.0.0.1"
                                               << "myhostname";
        // Hyphens are stripped from both ends of each label, and empty labels are dropped in the
        // next row.
        QTest::newRow("hyphens at the ends of labels") << "-a-.-b"
                                                       << "127.0.0.1"
                                                       << "a.b";
        QTest::newRow("empty labels") << "a..b."
                                      << "127.0.0.1"
                                      << "a.b";
        QTest::newRow("line break") << "host\r\nMAIL FROM:<x@z>"
                                    << "127.0.0.1"
                                    << "hostMAILFROMxz";
        // A label is cut to 63 characters.
        QTest::newRow("long label cut")
            << QString(70, QLatin1Char('x')) << "127.0.0.1" << QString(63, QLatin1Char('x'));
        // A label that is not ASCII becomes its punycode form with the "xn--" prefix.
        QTest::newRow("not ASCII") << QString::fromUtf8("büro") << "127.0.0.1"
                                   << "xn--bro-hoa";
        QTest::newRow("nothing usable, IPv4") << "___"
                                              << "192.168.1.20"
                                              << "[192.168.1.20]";
        QTest::newRow("nothing usable, IPv4 in IPv6") << ""
                                                      << "::ffff:10.1.2.3"
                                                      << "[10.1.2.3]";
        QTest::newRow("nothing usable, IPv6") << ""
                                              << "fe80::1%eth0"
                                              << "[IPv6:fe80::1]";
        QTest::newRow("nothing usable, no address") << ""
                                                    << ""
                                                    << "[127.0.0.1]";
    }
    void heloName()
    {
        QFETCH(QString, host);
        QFETCH(QString, local);
        QFETCH(QString, name);
        QCOMPARE(HeloName(host, QHostAddress(local)), name);
    }

    void heloNameOfThisMachineIsUsable()
    {
        // The result depends on this machine's name, so only its form is checked: not empty, at
        // most 253 characters, and only letters, digits and the characters of an address literal.
        const QString n = GetHeloName(QHostAddress::LocalHost);
        QVERIFY(!n.isEmpty());
        QVERIFY(n.size() <= 253);
        for (QChar c : n)
            QVERIFY(c.isLetterOrNumber() || QStringLiteral(".-[]:").contains(c));
    }
};

// The tests run under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(tst_MailText)
#include "tst_mailtext.moc"
