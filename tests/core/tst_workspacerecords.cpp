// Workspace records: the length framing, code-0 and high characters, cut records, and the
// protected secrets with the older Base64 form still read.
#include "Ansi.h"
#include "Base64.h"
#include "DataProtection.h"
#include "WorkspaceRecords.h"
#include "modMain.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_WorkspaceRecords : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    }

    void recordBytes()
    {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        QVERIFY(WriteBinString(buf, "[HOST.LOGINT]180"));
        QCOMPARE(buf.data(), QByteArray("\x0f\x00[HOST.LOGINT]180", 18));
        buf.buffer().clear();
        buf.seek(0);
        QVERIFY(WriteBinString(buf, "x"));
        QCOMPARE(buf.data(), QByteArray("\x00\x00x", 3));
    }

    void roundTripKeepsEveryCode()
    {
        QByteArray bytes("[HOST.LOGAUTOPRINTDETAILS]");
        for (int c = 0; c < 256; ++c)
            bytes += char(c);
        const QString text = Ansi::toUnicode(bytes);
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        QVERIFY(WriteBinString(buf, text));
        QVERIFY(WriteBinString(buf, "[NEWHOST]a:80"));
        buf.seek(0);
        QCOMPARE(ReadBinString(buf), text);
        QCOMPARE(buf.data().mid(2, bytes.size()), bytes);
        QCOMPARE(ReadBinString(buf), QString("[NEWHOST]a:80"));
        QCOMPARE(ReadBinString(buf), QString(QChar(0)));
    }

    void cutRecordGivesWhatIsThere()
    {
        QBuffer buf;
        buf.setData(QByteArray("\x10\x00[NEWHOST]", 11));
        buf.open(QIODevice::ReadOnly);
        QCOMPARE(ReadBinString(buf), QString("[NEWHOST]"));
        QCOMPARE(ReadBinString(buf), QString(QChar(0)));
        QBuffer stray;
        stray.setData(QByteArray("\x05", 1));
        stray.open(QIODevice::ReadOnly);
        QCOMPARE(ReadBinString(stray), QString(QChar(0)));
    }

    void overlongTextIsCutNotWrapped()
    {
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        const QString big = "[HOST.LOGFORMAT]" + QString(70000, 'a');
        QVERIFY(WriteBinString(buf, big));
        QCOMPARE(buf.size(), 65536 + 2);
        QCOMPARE(buf.data().left(2), QByteArray("\xff\xff"));
        buf.seek(0);
        QCOMPARE(ReadBinString(buf), big.left(65536));
        QFile log(ErrorLogFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("WriteBinString"));
    }

    // A record written from a key and a value is the record of their text, cut where that text is
    // cut.
    void recordOfKeyAndValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("key and value") << "[HOST.LOGINT]" << "180";
        QTest::newRow("empty value") << "[HOST.ACCPW]" << "";
        QTest::newRow("characters outside the code page") << "[HOST.LOGFILE]"
                                                          << QString::fromUtf8("\u20ac \u2713 \U0001F600 \u00ff");
        QTest::newRow("just fits") << "[HOST.LOGFORMAT]" << QString(65536 - 16, 'a');
        QTest::newRow("cut in the value") << "[HOST.LOGFORMAT]" << QString(65536 - 15, 'b');
        QTest::newRow("far too long") << "[HOST.LOGFORMAT]" << QString(200000, 'c');
    }
    void recordOfKeyAndValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QBuffer reference;
        reference.open(QIODevice::WriteOnly);
        QVERIFY(WriteBinString(reference, key + value));
        QByteArray appended("kept");
        AppendBinRecord(appended, key, value);
        QCOMPARE(appended, "kept" + reference.data());
    }

    // A file's records taken from its bytes in memory are the records ReadBinString reads from it,
    // however the file ends.
    void recordsFromBytesAsFromTheFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("whole records") << QByteArray("\x0f\x00[HOST.LOGINT]180\x00\x00x", 21);
        QTest::newRow("the end cuts the text") << QByteArray("\x10\x00[NEWHOST]", 11);
        QTest::newRow("one stray byte") << QByteArray("\x00\x00x\x05", 4);
        QTest::newRow("only the length is left") << QByteArray("\x00\x00x\x03\x00", 5);
        QTest::newRow("the end-of-file record") << QByteArray("\x00\x00\x00", 3);
        QTest::newRow("high bytes") << QByteArray("\x03\x00\x80\x9f\xff\x00", 6);
    }
    void recordsFromBytesAsFromTheFile()
    {
        QFETCH(QByteArray, file);
        QBuffer buf;
        buf.setData(file);
        buf.open(QIODevice::ReadOnly);
        QStringList expected;
        while (!buf.atEnd())
            expected << ReadBinString(buf);
        QStringList taken;
        for (qsizetype offset = 0; offset < file.size();) {
            const BinRecord record = NextBinRecord(file, offset);
            QVERIFY(record.next > offset);
            taken << (record.endOfFile ? QString(QChar(0)) : Ansi::toUnicode(record.bytes));
            offset = record.next;
        }
        QCOMPARE(taken, expected);
    }

    void byteRoutines()
    {
        QCOMPARE(LoByte(0x1234), quint8(0x34));
        QCOMPARE(HiByte(0x1234), quint8(0x12));
        QCOMPARE(MakeWord(0x12, 0x34), 0x1234);
        QCOMPARE(BytesToWord(QByteArray("\x34\x12", 2)), 0x1234);
        QVERIFY(IsBitSet(0x81, 0));
        QVERIFY(IsBitSet(0x81, 7));
        QVERIFY(!IsBitSet(0x81, 1));
    }

    void secretRoundTrip()
    {
        // The stored value is the marker and the Base64 of random-looking bytes: any short text may
        // turn up in it by chance. What must never be in it is the plain text in any of its
        // encodings, in the value or in the bytes it carries; many fresh values are checked, since
        // each one has a fresh nonce.
        const QString plain = QString::fromLatin1("pa\xe9ss w0rd");
        const QList<QByteArray> encodings{Ansi::fromUnicode(plain), plain.toUtf8(),
                                          QByteArray(reinterpret_cast<const char *>(plain.utf16()), plain.size() * 2)};
        for (int i = 0; i < 200; ++i) {
            const QString stored = ProtectSecret(plain);
            QVERIFY(stored.startsWith(SecretMarker));
            const QByteArray carried = Base64DecodeBytes(stored.mid(qstrlen(SecretMarker)).toLatin1());
            QVERIFY(!carried.isEmpty());
            for (const QByteArray &e : encodings) {
                for (const QByteArray &form : {e, e.toBase64(), e.toHex(), e.toHex().toUpper(),
                                               e.toPercentEncoding()}) {
                    QVERIFY2(!stored.toLatin1().contains(form), form.constData());
                    QVERIFY2(!carried.contains(form), form.constData());
                }
            }
        }
        const QString stored = ProtectSecret(plain);
        const SecretValue back = ReadSecret(stored);
        QCOMPARE(back.text, plain);
        QVERIFY(!back.unreadable);
        QCOMPARE(ProtectSecret(""), QString());
        QVERIFY(ProtectSecret("x") != ProtectSecret("x")); // a fresh nonce each time
    }

    void keyFileIsPrivate()
    {
        ProtectSecret("x");
        const QFile::Permissions p = QFile::permissions(DataProtection::keyFilePath());
        QCOMPARE(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther |
                      QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    void olderBase64FormStillRead()
    {
        const SecretValue v = ReadSecret(Base64Encode("secret"));
        QCOMPARE(v.text, QString("secret"));
        QVERIFY(!v.unreadable);
        QCOMPARE(ReadSecret("not base64!").text, QString());
    }

    void damagedOrForeignSecretIsUnreadable()
    {
        QString stored = ProtectSecret("secret");
        // flip a character inside the ciphertext (the last ones may carry only padding bits)
        const qsizetype at = stored.size() / 2;
        stored[at] = stored[at] == 'A' ? 'B' : 'A';
        const SecretValue damaged = ReadSecret(stored);
        QVERIFY(damaged.unreadable);
        QCOMPARE(damaged.text, QString());

        const QString good = ProtectSecret("secret");
        QVERIFY(QFile::rename(DataProtection::keyFilePath(), DataProtection::keyFilePath() + ".mine"));
        ProtectSecret("another user's key"); // a different key now
        const SecretValue foreign = ReadSecret(good);
        QVERIFY(foreign.unreadable);
        QCOMPARE(foreign.text, QString());
        QFile::remove(DataProtection::keyFilePath());
        QVERIFY(QFile::rename(DataProtection::keyFilePath() + ".mine", DataProtection::keyFilePath()));
        QCOMPARE(ReadSecret(good).text, QString("secret"));
        QVERIFY(ReadSecret(QString(SecretMarker) + "!!").unreadable);
    }

    // A scope reads the key once for many secrets, and only for as long as it lives: a key file
    // changed between two scopes (another key, or none yet) is what the next one uses, and one
    // changed within a scope is not looked at again until it ends.
    void keyKeptOnlyWhileItsScopeLives()
    {
        const QString path = DataProtection::keyFilePath();
        QFile::remove(path);
        QStringList stored;
        {
            const DataProtection::KeyScope scope;
            const DataProtection::KeyScope inner; // changes nothing
            for (int i = 0; i < 50; ++i)
                stored << ProtectSecret(QStringLiteral("secret %1").arg(i));
            QVERIFY(QFile::exists(path)); // made at the first need
            for (int i = 0; i < 50; ++i)
                QCOMPARE(ReadSecret(stored[i]).text, QStringLiteral("secret %1").arg(i));
        }
        for (int i = 0; i < 50; ++i)
            QCOMPARE(ReadSecret(stored[i]).text, QStringLiteral("secret %1").arg(i));

        QVERIFY(QFile::rename(path, path + ".mine"));
        ProtectSecret("x"); // another key in the file now
        {
            const DataProtection::KeyScope scope;
            QVERIFY(ReadSecret(stored[0]).unreadable);
        }
        QFile::remove(path);
        QVERIFY(QFile::rename(path + ".mine", path));
        {
            const DataProtection::KeyScope scope;
            QCOMPARE(ReadSecret(stored[0]).text, QStringLiteral("secret 0"));
        }

        // Within a scope the key is not read again: with the file gone, the kept key still reads,
        // also after a nested scope ends; once the outer scope ends, the missing file counts.
        {
            const DataProtection::KeyScope scope;
            QCOMPARE(ReadSecret(stored[1]).text, QStringLiteral("secret 1"));
            QVERIFY(QFile::rename(path, path + ".away"));
            {
                const DataProtection::KeyScope inner;
                QCOMPARE(ReadSecret(stored[2]).text, QStringLiteral("secret 2"));
            }
            QCOMPARE(ReadSecret(stored[3]).text, QStringLiteral("secret 3"));
        }
        QVERIFY(ReadSecret(stored[3]).unreadable);
        QVERIFY(QFile::rename(path + ".away", path));
        QCOMPARE(ReadSecret(stored[3]).text, QStringLiteral("secret 3"));
    }
};

QTEST_GUILESS_MAIN(tst_WorkspaceRecords)
#include "tst_workspacerecords.moc"
