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
};

QTEST_GUILESS_MAIN(tst_WorkspaceRecords)
#include "tst_workspacerecords.moc"
