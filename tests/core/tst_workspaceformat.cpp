// The workspace file's bytes without any window: a reference file of a small workspace, every key in
// its order and back, the record rules, and the secrets (protected form, older Base64 form, a
// protected value this user cannot read).
#include "Ansi.h"
#include "Base64.h"
#include "PeerText.h"
#include "ProgramOptions.h"
#include "SiteKey.h"
#include "WorkspaceFormat.h"
#include "WorkspaceRecords.h"
#include "modMain.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

const QChar S(3);
const QChar B(8);

// Reads records with ReadBinString until the buffer reports its end, so a tail that cuts a record
// still yields whatever ReadBinString returns for it. Comparing these lists shows the first record
// that differs, which a raw byte comparison would not.
QStringList recordTexts(const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QStringList out;
    while (!buf.atEnd())
        out << ReadBinString(buf);
    return out;
}

// The inverse of recordTexts: writes each string with WriteBinString into an in-memory buffer.
// Files can then be built by hand, including older value forms, without going through a
// WorkspaceData.
QByteArray fileBytes(const QStringList &records)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    for (const QString &r : records)
        WriteBinString(buf, r);
    return buf.data();
}

// Renders an optional rectangle as comparable text: "none" when absent, otherwise the four parts
// joined by commas with "-" for a missing part. For example, a rectangle holding only 120 in its
// first part gives "120,-,-,-", the same notation the rectangle round-trip rows use.
QString rectText(const std::optional<WorkspaceRect> &r)
{
    if (!r)
        return QStringLiteral("none");
    QStringList parts;
    for (const auto &p : *r)
        parts << (p ? QString::number(*p) : QStringLiteral("-"));
    return parts.join(QLatin1Char(','));
}

// Every field of two workspaces that differs, by name.
QStringList differences(const WorkspaceData &a, const WorkspaceData &b)
{
    // Collects the names of mismatching fields, so an empty list means every field compared here
    // agrees. Fields not named below, such as accPWStored, are never compared.
    QStringList d;
    auto check = [&d](bool same, const QString &name) {
        if (!same)
            d << name;
    };
    check(rectText(a.mainRect) == rectText(b.mainRect), QStringLiteral("MainRect"));
    check(a.sites.size() == b.sites.size(), QStringLiteral("site count"));
    // Only sites present in both workspaces are compared field by field; a difference in length is
    // already reported once as "site count".
    for (size_t i = 0; i < qMin(a.sites.size(), b.sites.size()); ++i) {
        const WorkspaceSite &x = a.sites[i];
        const WorkspaceSite &y = b.sites[i];
        const LogSettings &l = x.Logging;
        const LogSettings &m = y.Logging;
        // The prefix carries the site index, so a mismatch reads as, for example, "site 1
        // LogSizeLimit".
        const QString s = QStringLiteral("site %1 ").arg(i);
        check(x.key == y.key, s + "key");
        check(x.NotifyInfo == y.NotifyInfo, s + "NotifyInfo");
        check(l.LogFile == m.LogFile, s + "LogFile");
        check(l.LogInt == m.LogInt, s + "LogInt");
        check(l.LogFormat == m.LogFormat, s + "LogFormat");
        check(l.LogDelInt == m.LogDelInt, s + "LogDelInt");
        check(l.LogSizeLimit == m.LogSizeLimit, s + "LogSizeLimit");
        check(l.LogAutoPrint == m.LogAutoPrint, s + "LogAutoPrint");
        check(l.LogAutoPrintDetails == m.LogAutoPrintDetails, s + "LogAutoPrintDetails");
        check(l.LogEmailAddr == m.LogEmailAddr, s + "LogEmailAddr");
        check(l.LogEmailSubj == m.LogEmailSubj, s + "LogEmailSubj");
        check(l.LogAutoEmail == m.LogAutoEmail, s + "LogAutoEmail");
        check(l.LogAutoEmailDetails == m.LogAutoEmailDetails, s + "LogAutoEmailDetails");
        check(l.LogAlarmSym == m.LogAlarmSym, s + "LogAlarmSym");
        check(l.LogAppendMarkers == m.LogAppendMarkers, s + "LogAppendMarkers");
        // Both the readable password and the kept unreadable form are compared, so a secret that
        // should have been kept but was dropped shows up here.
        check(x.accPW == y.accPW, s + "accPW");
        check(x.accPWKept == y.accPWKept, s + "accPWKept");
        check(x.connected == y.connected, s + "connected");
        check(x.detailedOn == y.detailedOn, s + "detailedOn");
        check(rectText(x.detailedRect) == rectText(y.detailedRect), s + "detailedRect");
    }
    const EmailSettingsRecord &e = a.email;
    const EmailSettingsRecord &f = b.email;
    check(e.Emails == f.Emails, QStringLiteral("Emails"));
    check(e.SMTPServer == f.SMTPServer, QStringLiteral("SMTPServer"));
    check(e.SMTPPort == f.SMTPPort, QStringLiteral("SMTPPort"));
    check(e.ReqAuth == f.ReqAuth, QStringLiteral("ReqAuth"));
    check(e.AuthUN == f.AuthUN, QStringLiteral("AuthUN"));
    check(e.AuthPW == f.AuthPW, QStringLiteral("AuthPW"));
    check(e.SendersEmail == f.SendersEmail, QStringLiteral("SendersEmail"));
    check(e.SendersName == f.SendersName, QStringLiteral("SendersName"));
    check(e.Subject == f.Subject, QStringLiteral("Subject"));
    check(e.AdditionalMsg == f.AdditionalMsg, QStringLiteral("AdditionalMsg"));
    check(e.UseOutlook == f.UseOutlook, QStringLiteral("UseOutlook"));
    // The kept SMTP values sit on the workspace itself, not in the email record, so they are
    // checked apart from it.
    check(a.authUNKept == b.authUNKept, QStringLiteral("authUNKept"));
    check(a.authPWKept == b.authPWKept, QStringLiteral("authPWKept"));
    return d;
}

// The small workspace of the reference file data/small-workspace.qvw.
WorkspaceData smallWorkspace()
{
    WorkspaceData d;
    // All four parts are present here, so the reference file holds a whole main rectangle.
    d.mainRect = WorkspaceRect{1500, 3000, 12960, 5505};

    WorkspaceSite a;
    a.key = QStringLiteral("unit1:80");
    // Each notify entry is three fields joined by the code 8 character B; only entries 0 and 1 are
    // set, the rest keep their defaults.
    a.NotifyInfo[0] = QStringLiteral("0") + B + "30" + B + "5";
    a.NotifyInfo[1] = QStringLiteral("2") + B + "0" + B + "32";
    LogSettings &l = a.Logging;
    l.LogFile = QStringLiteral("/srv/qarn/data/unit1_80 Software Log.html");
    l.LogInt = 180;
    l.LogDelInt = 7;
    l.LogSizeLimit = 10240;
    l.LogAutoPrint = 4;
    l.LogAutoPrintDetails = {0, 0};
    l.LogAutoEmail = 5;
    l.LogAutoEmailDetails = {13, 6};
    l.LogEmailAddr = QStringLiteral("ops@example.org");
    l.LogEmailSubj = QStringLiteral("Software Log delivery for unit1");
    l.LogFormat = {QStringLiteral("<html>%sitename"), QStringLiteral("<tr><td>%timestamp</td></tr>")};
    l.LogAlarmSym = {QStringLiteral("*"), QStringLiteral("#")};
    l.LogAppendMarkers = true;
    a.connected = true;
    a.detailedOn = true;
    a.detailedRect = WorkspaceRect{1200, 2400, 11050, 4305};
    d.sites.push_back(a);

    WorkspaceSite b;
    b.key = QStringLiteral("Unit2:8080");
    // Written as -5 so the reference file holds the sign. The reference test shows that reading
    // gives 5 and patches that one field before comparing.
    b.Logging.LogSizeLimit = -5;
    b.Logging.LogAutoPrintDetails = {23, 27};
    b.Logging.LogAutoEmail = 7;
    b.Logging.LogAutoEmailDetails = {0, 255};
    // A subject outside ASCII fixes how such text is encoded in the reference bytes.
    b.Logging.LogEmailSubj = QString::fromUtf8("Caf\u00e9 \u20ac report");
    // accPW stays empty and only a kept value is set. The reference test expects this value
    // written unchanged and later reported as unreadable under this site's key.
    b.accPWKept = QStringLiteral("#QP1:AAAA");
    d.sites.push_back(b);

    EmailSettingsRecord &e = d.email;
    // Clears every entry before two are set, so the other entries are known to be empty.
    e.Emails = {};
    e.Emails[0] = QStringLiteral("a@example.org") + B + "Alice" + B + "Always";
    e.Emails[1] = QStringLiteral("b@example.org") + B + "Bob" + B + "08:00 - 17:00";
    e.SMTPServer = QStringLiteral("smtp.example.org");
    e.SendersName = QStringLiteral("Plant monitor");
    e.SendersEmail = QStringLiteral("no-reply@qarnmulti.invalid");
    e.SMTPPort = 587;
    e.ReqAuth = true;
    e.UseOutlook = false;
    e.Subject = QStringLiteral("%alarmname triggered on %sitename at %timestamp");
    // A CR LF inside a value checks that a line break survives inside a single record.
    e.AdditionalMsg = QStringLiteral("Line 1\r\nLine 2");
    return d;
}

// A workspace in which every key holds something other than its default.
WorkspaceData fullWorkspace()
{
    WorkspaceData d;
    d.mainRect = WorkspaceRect{15, 30, 9000, 6000};
    for (int i = 0; i < 2; ++i) {
        WorkspaceSite s;
        s.key = QStringLiteral("10.0.0.%1:8%1").arg(i + 1);
        for (int n = 0; n < 20; ++n)
            s.NotifyInfo[size_t(n)] = QStringLiteral("%1").arg(n) + B + QString::number(n * 10 + i) + B + "3";
        LogSettings &l = s.Logging;
        l.LogFile = QStringLiteral("/logs/site %1.html").arg(i);
        // The largest qint16 for site 0 and one less for site 1, so the two sites also differ in
        // this value.
        l.LogInt = qint16(32767 - i);
        l.LogFormat = {QStringLiteral("<HTML>head %1").arg(i), QStringLiteral("%mtrval1;%relaystates")};
        l.LogDelInt = 30;
        l.LogSizeLimit = 512;
        l.LogAutoPrint = 6;
        // Detail pairs are quint8; 27 - i gives 27 and 26. LogAutoEmail below takes the top value
        // 255.
        l.LogAutoPrintDetails = {0, quint8(27 - i)};
        l.LogEmailAddr = QStringLiteral("log%1@example.org").arg(i);
        l.LogEmailSubj = QString::fromUtf8("Log \u00fc\u0152 %1").arg(i);
        l.LogAutoEmail = 255;
        // This pair of 23 and 0 is what the later byte check finds as "\x17\x00" after the key.
        l.LogAutoEmailDetails = {23, 0};
        l.LogAlarmSym = {QStringLiteral("<"), QStringLiteral(">")};
        // The flags alternate between the two sites, so both true and false of each are written
        // and read.
        l.LogAppendMarkers = i == 0;
        s.accPW = QStringLiteral("unit pass %1").arg(i);
        s.connected = i == 1;
        s.detailedOn = i == 0;
        // Only site 0 gets a detailed rectangle. Site 1 still writes an empty [HOST.DETAILEDRECT]
        // record, as the order test expects.
        if (s.detailedOn)
            s.detailedRect = WorkspaceRect{-300, 450, 11055, 4305};
        d.sites.push_back(s);
    }
    EmailSettingsRecord &e = d.email;
    for (int n = 0; n < 20; ++n)
        e.Emails[size_t(n)] = QStringLiteral("r%1@example.org").arg(n) + B + "R" + B + "Never";
    e.SMTPServer = QStringLiteral("mail.example.org");
    // A negative port, later found in the bytes as the text "-30".
    e.SMTPPort = -30;
    e.ReqAuth = true;
    // The SMTP user name and password are held in memory as Base64 of the clear text. Reading back
    // must give that Base64 form, not the clear text.
    e.AuthUN = Base64Encode(QStringLiteral("mailuser"));
    e.AuthPW = Base64Encode(QStringLiteral("mail secret"));
    e.SendersEmail = QStringLiteral("from@example.org");
    e.SendersName = QStringLiteral("Sender");
    e.Subject = QStringLiteral("Alarm %alarmname");
    e.AdditionalMsg = QStringLiteral("Extra");
    e.UseOutlook = true;
    return d;
}

} // namespace

class tst_WorkspaceFormat : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so every test in the class sees the same application title
    // in the options.
    void initTestCase() { Options().setAppTitle(QStringLiteral("QarnMulti v1.0.0")); }

    // Builds the small workspace and expects exactly the reference bytes, then parses the
    // reference bytes and expects the same workspace back.
    void smallWorkspaceMatchesTheReferenceFile()
    {
        QFile ref(QStringLiteral(QARN_TEST_DATA "/small-workspace.qvw"));
        QVERIFY(ref.open(QIODevice::ReadOnly));
        const QByteArray golden = ref.readAll();
        const BuiltWorkspace built = BuildWorkspaceBytes(smallWorkspace());
        // Nothing is left unstored: every secret was either protected or kept as the workspace
        // held it.
        QVERIFY(built.notStored.isEmpty());
        QCOMPARE(recordTexts(built.bytes), recordTexts(golden)); // names the first record that differs
        QCOMPARE(built.bytes, golden);

        // Not const, so the one field known to change on reading can be patched before the full
        // comparison.
        WorkspaceData read = ParseWorkspace(golden);
        // "-5" in an absolute field reads as 5; everything else comes back as written.
        QCOMPARE(read.sites.at(1).Logging.LogSizeLimit, qint16(5));
        read.sites[1].Logging.LogSizeLimit = -5;
        // The kept value could not be unprotected, so it stays as it was for the next save.
        QCOMPARE(UnreadableSecrets(read), QStringList{QStringLiteral("Unit2:8080")});
        // Joining the names gives an empty string only when nothing differs; otherwise the failure
        // message lists every differing field.
        QCOMPARE(differences(read, smallWorkspace()).join(", "), QString());
    }

    void everyKeyInItsOrderAndBack()
    {
        const WorkspaceData full = fullWorkspace();
        const BuiltWorkspace built = BuildWorkspaceBytes(full);
        QVERIFY(built.notStored.isEmpty());

        QStringList keys;
        for (const QString &text : recordTexts(built.bytes))
            keys << SplitRecord(text)->key;
        // The expected order is MainRect, then for each site every key from NewHost through
        // DetailedRect in enum order, then EmailML through the last key.
        QStringList expected{WorkspaceKeyText(WsKey::MainRect)};
        for (int site = 0; site < 2; ++site)
            for (int k = int(WsKey::NewHost); k <= int(WsKey::DetailedRect); ++k)
                expected << WorkspaceKeyText(WsKey(k));
        for (int k = int(WsKey::EmailML); k < WsKeyCount; ++k)
            expected << WorkspaceKeyText(WsKey(k));
        QCOMPARE(keys, expected);
        // Two sites give 1 + 38 + 11 = 50 keys. The sum ties the enum ranges to 19 keys per site
        // and 11 trailing keys, so adding a key to WsKey fails here until the numbers follow.
        QCOMPARE(expected.size(), 1 + 2 * 19 + 11);

        const QByteArray *bytes = &built.bytes;
        QCOMPARE(differences(ParseWorkspace(*bytes), full).join(", "), QString());
        // A detail pair of bytes 23 and 0 is two characters, the second of code 0.
        QVERIFY(bytes->contains(QByteArray("[HOST.LOGAUTOEMAILDETAILS]\x17\x00", 28)));
        QVERIFY(bytes->contains(QByteArray("[SMTP.SMTPPort]-30")));
        // Rectangle parts are separated by the code 3 character and written as signed decimal
        // text, including the negative -300.
        QVERIFY(bytes->contains(QByteArray("[HOST.DETAILEDRECT]-300\x03"
                                           "450\x03"
                                           "11055\x03"
                                           "4305")));
        QVERIFY(recordTexts(*bytes).contains(QStringLiteral("[HOST.DETAILEDRECT]"))); // hidden: empty
    }

    void secretsAreNeverInTheClear()
    {
        // Every secret of the full workspace must appear neither in clear, nor as its Base64, nor
        // as the Base64 of its Base64.
        const WorkspaceData full = fullWorkspace();
        const QByteArray bytes = BuildWorkspaceBytes(full).bytes;
        const QStringList clear{QStringLiteral("unit pass 0"), QStringLiteral("unit pass 1"),
                                QStringLiteral("mailuser"), QStringLiteral("mail secret")};
        for (const QString &c : clear) {
            QVERIFY2(!bytes.contains(c.toLatin1()), qPrintable(c));
            // The Base64 forms are checked because the SMTP texts are held as Base64 in memory and
            // older files wrote the doubled form.
            QVERIFY2(!bytes.contains(Base64Encode(c).toLatin1()), qPrintable(c));
            QVERIFY2(!bytes.contains(Base64Encode(Base64Encode(c)).toLatin1()), qPrintable(c));
        }
        const WorkspaceData read = ParseWorkspace(bytes);
        // Each record of the three secret keys must start with SecretMarker. The loop checks every
        // record of each key, so both site passwords are covered.
        for (const WsKey key : {WsKey::AccPW, WsKey::AuthUN, WsKey::AuthPW}) {
            for (const QString &text : recordTexts(bytes)) {
                const auto r = SplitRecord(text);
                if (r->key == WorkspaceKeyText(key))
                    QVERIFY2(r->value.startsWith(QLatin1String(SecretMarker)), qPrintable(r->key));
            }
        }
        // The protected password reads back in clear, while AuthUN comes back in its in-memory
        // Base64 form. Nothing is reported as unreadable.
        QCOMPARE(read.sites[0].accPW, QStringLiteral("unit pass 0"));
        QCOMPARE(read.email.AuthUN, Base64Encode(QStringLiteral("mailuser")));
        QVERIFY(UnreadableSecrets(read).isEmpty());
    }

    void olderBase64FormsReadAndWrittenProtected()
    {
        // Older files: the password as Base64; the SMTP texts as the Base64 of their Base64 form.
        const QString userB64 = Base64Encode(QStringLiteral("olduser"));
        const QString pwB64 = Base64Encode(QStringLiteral("oldpw"));
        const QByteArray old =
            fileBytes({QStringLiteral("[NEWHOST]u:80"),
                       QStringLiteral("[HOST.ACCPW]") + Base64Encode(QStringLiteral("unitpw")),
                       QStringLiteral("[SMTP.AuthUN]") + Base64Encode(userB64),
                       QStringLiteral("[SMTP.AuthPW]") + Base64Encode(pwB64)});
        // Older forms are decoded on reading: the password to clear text, and the SMTP texts by
        // one layer, to the Base64 form held in memory.
        const WorkspaceData read = ParseWorkspace(old);
        QCOMPARE(read.sites.at(0).accPW, QStringLiteral("unitpw"));
        QCOMPARE(read.email.AuthUN, userB64);
        QCOMPARE(read.email.AuthPW, pwB64);
        QVERIFY(UnreadableSecrets(read).isEmpty());

        // Saving what was read must protect all three values; none of the three older or clear
        // forms may remain.
        const QByteArray saved = BuildWorkspaceBytes(read).bytes;
        for (const QString &c :
             {QStringLiteral("unitpw"), QStringLiteral("olduser"), QStringLiteral("oldpw")}) {
            QVERIFY(!saved.contains(c.toLatin1()));
            QVERIFY(!saved.contains(Base64Encode(c).toLatin1()));
            QVERIFY(!saved.contains(Base64Encode(Base64Encode(c)).toLatin1()));
        }
        // Exactly three markers in the whole file, one for each secret record.
        QCOMPARE(saved.count(SecretMarker), 3);
        // The protected forms must read back to the same values the older forms gave.
        const WorkspaceData again = ParseWorkspace(saved);
        QCOMPARE(again.sites.at(0).accPW, QStringLiteral("unitpw"));
        QCOMPARE(again.email.AuthUN, userB64);
        QCOMPARE(again.email.AuthPW, pwB64);
        // An older value with a character outside the alphabet reads as empty.
        QCOMPARE(ParseWorkspace(fileBytes({"[NEWHOST]u:80", "[HOST.ACCPW]cGFz c3dk"})).sites[0].accPW,
                 QString());
    }

    void protectedValueThisUserCannotReadIsKept()
    {
        // Changes the middle character to 'B' if it is 'A', otherwise to 'A', so the value always
        // differs from what ProtectSecret produced.
        QString damaged = ProtectSecret(QStringLiteral("unitpw"));
        damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == QLatin1Char('A') ? 'B' : 'A';
        // A value with the marker but content that the test expects this user cannot unprotect.
        const QString foreignUser = QLatin1String(SecretMarker) + Base64Encode(QString(40, QLatin1Char('x')));
        const QByteArray file = fileBytes(
            {QStringLiteral("[NEWHOST]u:80"), QStringLiteral("[HOST.ACCPW]") + damaged,
             QStringLiteral("[SMTP.AuthUN]") + foreignUser, QStringLiteral("[SMTP.AuthPW]") + foreignUser});
        WorkspaceData read = ParseWorkspace(file);
        // An unreadable value reads as empty, and the original text is held in the kept field so
        // it is not lost.
        QCOMPARE(read.sites[0].accPW, QString());
        QCOMPARE(read.sites[0].accPWKept, damaged);
        QCOMPARE(read.email.AuthUN, QString());
        QCOMPARE(read.authUNKept, foreignUser);
        QCOMPARE(read.authPWKept, foreignUser);
        // A site password is named by its site key, the SMTP values by fixed labels, in that
        // order.
        QCOMPARE(UnreadableSecrets(read),
                 (QStringList{QStringLiteral("u:80"), QStringLiteral("SMTP user name"),
                              QStringLiteral("SMTP password")}));

        // Written back exactly as read while nothing new was entered.
        const QByteArray saved = BuildWorkspaceBytes(read).bytes;
        // The kept values go back into the file byte for byte, since no new value was entered.
        QVERIFY(saved.contains((QStringLiteral("[HOST.ACCPW]") + damaged).toLatin1()));
        QVERIFY(saved.contains((QStringLiteral("[SMTP.AuthPW]") + foreignUser).toLatin1()));

        // A new password replaces the kept value.
        read.sites[0].accPW = QStringLiteral("fresh");
        read.email.AuthPW = Base64Encode(QStringLiteral("fresh mail"));
        // After the round trip, the new values read back and the site's kept value is cleared.
        const WorkspaceData again = ParseWorkspace(BuildWorkspaceBytes(read).bytes);
        QCOMPARE(again.sites[0].accPW, QStringLiteral("fresh"));
        QCOMPARE(again.sites[0].accPWKept, QString());
        QCOMPARE(again.email.AuthPW, Base64Encode(QStringLiteral("fresh mail")));
        // The user name was not replaced, so its kept value survives the save.
        QCOMPARE(again.authUNKept, foreignUser);
    }

    // A key file that exists but is not a key: nothing can be protected. The file is still built,
    // with each secret that could not be protected written as the file held it (or empty), never in
    // clear, and named.
    void secretsThatCannotBeProtected()
    {
        // The key file lies under XDG_CONFIG_HOME, which main points into a temporary directory.
        const QString keyFile =
            QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("QarnMulti/protect.key");
        // Removes a leftover copy so the rename below cannot collide with it.
        QFile::remove(keyFile + ".saved");
        QDir().mkpath(QFileInfo(keyFile).path());
        WorkspaceData d = smallWorkspace();
        // Two sites copied from site 0, the second renamed so the two can be told apart in
        // notStored.
        d.sites.resize(1);
        d.sites.push_back(d.sites[0]);
        d.sites[1].key = QStringLiteral("second:80");
        d.sites[0].accPW.clear();
        // Protected while the real key is still in place, so the file can read it again once the
        // key is restored.
        d.sites[0].accPWStored = ProtectSecret(QStringLiteral("old one")); // as the file held it
        d.sites[1].accPW.clear();
        d.email.AuthUN.clear();
        d.email.AuthPW.clear();
        // had records whether a real key was moved aside and so must be moved back afterwards.
        const bool had = QFile::exists(keyFile) && QFile::rename(keyFile, keyFile + ".saved");
        QFile bad(keyFile);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // A few bytes that are no key, so every attempt to protect must fail.
        bad.write("short");
        bad.close();
        const auto restoreKey = [&] {
            QFile::remove(keyFile);
            if (had)
                QFile::rename(keyFile + ".saved", keyFile);
        };
        // If a QVERIFY returns early, the guard still removes the bad key and restores the real
        // one.
        auto restore = qScopeGuard(restoreKey);

        // With every password empty there is nothing to protect, so nothing is reported even with
        // a bad key.
        QVERIFY(BuildWorkspaceBytes(d).notStored.isEmpty()); // no password to protect
        d.sites[0].accPW = QStringLiteral("new one");
        d.sites[1].accPW = QStringLiteral("never stored");
        d.email.AuthPW = Base64Encode(QStringLiteral("mail secret"));
        const BuiltWorkspace built = BuildWorkspaceBytes(d);
        // The site keys come first in site order, then the SMTP password; the empty user name is
        // not named.
        QCOMPARE(built.notStored,
                 (QStringList{d.sites[0].key, QStringLiteral("second:80"), "SMTP password"}));
        // Site 0 falls back to the protected form the file held; site 1 had none, so its entry is
        // empty.
        QCOMPARE(built.sitePasswords, (std::vector<QString>{d.sites[0].accPWStored, QString()}));
        for (const char *clear : {"new one", "never stored", "mail secret"}) {
            QVERIFY2(!built.bytes.contains(clear), clear);
            QVERIFY(!built.bytes.contains(Base64Encode(QString::fromLatin1(clear)).toLatin1()));
            QVERIFY(!built.bytes.contains(Base64Encode(Base64Encode(QString::fromLatin1(clear))).toLatin1()));
        }
        // Everything else is written; the secrets are the values the file held.
        restore.dismiss();
        restoreKey();
        const WorkspaceData read = ParseWorkspace(built.bytes);
        QCOMPARE(read.sites.size(), size_t(2));
        // "old one" comes back because site 0's stored form was written in place of the new
        // password.
        QCOMPARE(read.sites[0].accPW, QStringLiteral("old one"));
        QCOMPARE(read.sites[1].accPW, QString());
        QCOMPARE(read.sites[1].key, QStringLiteral("second:80"));
        QCOMPARE(read.email.AuthPW, QString());
        QCOMPARE(read.email.SMTPServer, d.email.SMTPServer);
    }

    void recordRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Each row gives a record text and the expected key and value; "-" as key means
        // SplitRecord must return nothing.
        QTest::newRow("key and value") << "[HOST.LOGINT]180"
                                       << "[HOST.LOGINT]"
                                       << "180";
        QTest::newRow("empty value") << "[HOST.ACCPW]"
                                     << "[HOST.ACCPW]"
                                     << "";
        // Only the first key splits the record, so a later copy of the key stays in the value.
        QTest::newRow("value holding its own key keeps it") << "[HOST.LOGFORMAT]a[HOST.LOGFORMAT]b"
                                                            << "[HOST.LOGFORMAT]"
                                                            << "a[HOST.LOGFORMAT]b";
        // Text in front of the key is joined to the value: "x" and "h:1" give "xh:1".
        QTest::newRow("text before the key stays in the value") << "x[NEWHOST]h:1"
                                                                << "[NEWHOST]"
                                                                << "xh:1";
        QTest::newRow("no bracket") << "NEWHOST h:1"
                                    << "-"
                                    << "";
        QTest::newRow("no closing bracket") << "[NEWHOST h:1"
                                            << "-"
                                            << "";
        // A lone code 0 character, the text of a record at the end of the file, splits into
        // nothing.
        QTest::newRow("end of file") << QString(QChar(0)) << "-"
                                     << "";
    }
    void recordRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // SplitRecord returns an optional record, empty when the text holds no bracketed key.
        const auto r = SplitRecord(text);
        if (key == QLatin1String("-")) {
            QVERIFY(!r);
            return;
        }
        QVERIFY(r);
        QCOMPARE(r->key, key);
        QCOMPARE(r->value, value);
    }

    // The writer puts a missing part of a rectangle as an empty part; the reader must take an empty
    // part as missing again (it once read it as 0, shrinking a site window to nothing).
    void rectanglesRoundTrip_data()
    {
        // Rows use rectText's notation, so the expected text is also the input.
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("detailed");
        QTest::newRow("whole") << "120,300,9000,6000"
                               << "-300,450,11055,4305";
        QTest::newRow("position only") << "-,300,-,6000"
                                       << "100,200,-,-";
        QTest::newRow("size only") << "120,-,-,-"
                                   << "-,-,-,4000";
        QTest::newRow("none") << "none"
                              << "none";
    }
    void rectanglesRoundTrip()
    {
        QFETCH(QString, main);
        QFETCH(QString, detailed);
        // Parses the notation back into a rectangle: "-" leaves a part missing, any other part is
        // read with toInt.
        auto rect = [](const QString &text) -> std::optional<WorkspaceRect> {
            if (text == QLatin1String("none"))
                return std::nullopt;
            WorkspaceRect r;
            const QStringList parts = text.split(QLatin1Char(','));
            for (int i = 0; i < 4; ++i)
                if (parts[i] != QLatin1String("-"))
                    r[size_t(i)] = parts[i].toInt();
            return r;
        };
        WorkspaceData data;
        data.mainRect = rect(main);
        data.sites.emplace_back();
        data.sites[0].key = QStringLiteral("unit:80");
        // detailedOn is set so the detailed rectangle is written and can be read back.
        data.sites[0].detailedOn = true;
        data.sites[0].detailedRect = rect(detailed);
        const WorkspaceData back = ParseWorkspace(BuildWorkspaceBytes(data).bytes);
        QCOMPARE(rectText(back.mainRect), main);
        QCOMPARE(rectText(back.sites.at(0).detailedRect), detailed);
    }

    void sitesCountedBeforeReading()
    {
        QCOMPARE(CountWorkspaceSites(QByteArray()), 0);
        // Only records whose key is exactly [NEWHOST] count: a:1, and b:1 with text before the
        // key. The lower-case key and the unclosed bracket do not, giving 2.
        QCOMPARE(CountWorkspaceSites(fileBytes({"[MainRect]", "[NEWHOST]a:1", "[HOST.LOGINT]5",
                                                "x[NEWHOST]b:1", "[newhost]c:1", "[NEWHOST"})),
                 2);
        QCOMPARE(CountWorkspaceSites(BuildWorkspaceBytes(fullWorkspace()).bytes), 2);
    }

    // Every unreadable protected value of a large file is reported once, by its site key (a key
    // the file names twice once). How the time grows with the sites is measured by bench_workspace.
    void unreadableSecretsOfManySites()
    {
        const QString foreign = QLatin1String(SecretMarker) + Base64Encode(QString(40, QLatin1Char('x')));
        QStringList records;
        // Enough sites to make a count that grows badly with the sites show up in the test's run
        // time.
        constexpr int Sites = 32000;
        for (int i = 0; i < Sites; ++i)
            records << QStringLiteral("[NEWHOST]10.%1.%2.1:80").arg(i / 250 % 250).arg(i % 250)
                    << QStringLiteral("[HOST.ACCPW]") + foreign;
        records << QStringLiteral("[NEWHOST]10.0.0.1:80") << QStringLiteral("[HOST.ACCPW]") + foreign;
        const WorkspaceData read = ParseWorkspace(fileBytes(records));
        QCOMPARE(qsizetype(read.sites.size()), qsizetype(Sites + 1));
        const QStringList names = UnreadableSecrets(read);
        // 32000 names for 32001 sites: the repeated key is reported only once.
        QCOMPARE(names.size(), Sites);
        QCOMPARE(names.first(), QStringLiteral("10.0.0.1:80"));
        // The last site, i = 31999, gives 31999/250 = 127 and 31999 % 250 = 249.
        QCOMPARE(names.last(), QStringLiteral("10.127.249.1:80"));
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), Sites);
    }

    // The file's readers take each record from its bytes; what they find must be what the record's
    // text says, read with ReadBinString, split with SplitRecord and looked up with
    // FindWorkspaceKey: text before a key, bytes of the code page's upper half next to a bracket, a
    // key in another case, records the end of the file cuts, stray bytes.
    void bytesReadAsTheirText_data()
    {
        QTest::addColumn<QByteArrayList>("records");
        QTest::addColumn<QByteArray>("tail");
        // A real protected value as Latin-1 bytes, placed before and after the first site.
        const QByteArray secret = ProtectSecret(QStringLiteral("pw")).toLatin1();
        QTest::newRow("text before a key")
            << QByteArrayList{"x[NEWHOST]a:1", "ab[HOST.LOGINT]5", "[HOST.LOGFILE]pre[x]post", "[MainRect]1,2,3,4"}
            << QByteArray();
        QTest::newRow("upper half of the code page by the brackets")
            << QByteArrayList{"\x9b[NEWHOST]a:1", "[HOST.LOGFILE]\x80\x9f\xff[", "[NEWHOST\x80]b:1",
                              "\xdb[HOST.LOGEMAILSUBJ]\x8c\x9c]", "[SMTP.Subject\x9d]x", "[SMTP.Subject]\x81\x8d"}
            << QByteArray();
        QTest::newRow("keys in another case, cut or unknown")
            << QByteArrayList{"[newhost]c:1", "[NEWHOST", "NEWHOST]d:1", "[Unknown]1", "plain", QByteArray(1, '\0'),
                              "[NEWHOST]e:1", "[]", "[HOST.LOGINT]]9"}
            << QByteArray();
        QTest::newRow("site records before the first site")
            << QByteArrayList{"[HOST.LOGINT]5", "[HOST.ACCPW]" + secret, "[NEWHOST]a:1", "[HOST.LOGINT]7",
                              "[HOST.ACCPW]" + secret, "[SMTP.AuthPW]" + secret}
            << QByteArray();
        QTest::newRow("the end cuts the last record")
            << QByteArrayList{"[NEWHOST]a:1"} << QByteArray("\x20\x00[NEWHOST]z:1", 14);
        // A single byte, too short even for a length.
        QTest::newRow("a stray byte at the end") << QByteArrayList{"[NEWHOST]a:1", "[HOST.LOGINT]3"}
                                                 << QByteArray("\x07", 1);
        // A length of one record byte with no byte after it.
        QTest::newRow("only a length at the end") << QByteArrayList{"[NEWHOST]a:1"} << QByteArray("\x00\x00", 2);
        QTest::newRow("a site that is no host:port")
            << QByteArrayList{"[NEWHOST]a:1", "[NEWHOST]\x80no key\x9f", "[NEWHOST]b:2"} << QByteArray();
    }
    void bytesReadAsTheirText()
    {
        QFETCH(QByteArrayList, records);
        QFETCH(QByteArray, tail);
        QByteArray bytes;
        for (const QByteArray &r : records)
            bytes += char(LoByte(qint32(r.size()) - 1)) + QByteArray(1, char(HiByte(qint32(r.size()) - 1))) + r;
        bytes += tail;
        const QStringList texts = recordTexts(bytes);

        // The expected results are derived record by record from the texts, then compared with
        // what the byte readers find in one pass.
        WorkspaceData asText;
        qsizetype sites = 0;
        bool known = false;
        qsizetype unknown = 0;
        QStringList kinds;
        std::optional<qsizetype> badSite;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString &text = texts[i];
            ApplyWorkspaceRecord(asText, text);
            const auto split = SplitRecord(text);
            const auto key = split ? FindWorkspaceKey(split->key) : std::nullopt;
            // The file counts as known once any record carries a key FindWorkspaceKey recognises.
            known = known || key;
            if (key == WsKey::NewHost) {
                ++sites;
                // Records the 1-based index of the first NewHost whose value SiteKeyAllowed
                // rejects, the record FindWorkspaceDamage must name.
                if (!badSite && !SiteKeyAllowed(split->value))
                    badSite = i + 1;
            }
            // The lone code 0 text that ends a file is not counted as an unknown record.
            if (!key && text != QString(QChar(0))) {
                ++unknown;
                // The key is made printable and cut to 80 characters; kinds keep their first-seen
                // order without repeats.
                const QString kind =
                    split ? PeerText::printable(split->key.left(80)) : QStringLiteral("a record without a key");
                if (!kinds.contains(kind))
                    kinds << kind;
            }
        }

        // Parsing the whole file must give exactly what applying each record text in turn gives.
        QCOMPARE(differences(ParseWorkspace(bytes), asText).join(u", "), QString());
        QCOMPARE(CountWorkspaceSites(bytes), sites);
        QCOMPARE(LooksLikeWorkspace(bytes), known);
        const auto damage = FindWorkspaceDamage(bytes);
        // Damage and unknown records are compared only for whole files; a cut tail must make
        // FindWorkspaceDamage report something.
        if (tail.isEmpty()) {
            QCOMPARE(damage.has_value(), badSite.has_value());
            if (badSite)
                QCOMPARE(damage->record, *badSite);
            const UnknownRecords found = FindUnknownRecords(bytes);
            QCOMPARE(found.count, unknown);
            QCOMPARE(found.kinds, kinds);
        } else {
            QVERIFY(damage); // a file the end cuts is refused whole
        }
    }

    void notAWorkspace()
    {
        // Empty bytes count as a workspace, as does a file whose single record has a known key.
        QVERIFY(LooksLikeWorkspace(QByteArray()));
        QVERIFY(LooksLikeWorkspace(fileBytes({"[SMTP.SMTPPort]25"})));
        // One known key is enough, even after an unknown one.
        QVERIFY(LooksLikeWorkspace(fileBytes({"[Unknown]1", "[NEWHOST]h:1"})));
        QVERIFY(!LooksLikeWorkspace(QByteArray("just some text, no records")));
        // Records with neither a known key nor any key do not make a workspace.
        QVERIFY(!LooksLikeWorkspace(fileBytes({"[Unknown]1", "plain"})));
    }
};

int main(int argc, char *argv[])
{
    // Points the per-user data, config and runtime directories into a temporary directory before
    // the application object exists, so the protection key file the tests replace lives there. The
    // directory is removed when main returns.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.filePath("runtime").toUtf8());
    QCoreApplication app(argc, argv);
    tst_WorkspaceFormat tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_workspaceformat.moc"
