// The checks of what an operator types into the settings window (which Submit opens), the texts
// shown for stored values whatever the user's locale, and what each access level may edit.
#include "AccessRules.h"
#include "SettingChecks.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

using namespace SettingChecks;

// Tests of the pure check functions behind the settings window and of AccessRules. None of them
// needs a site fixture.
class tst_SettingChecks : public QObject
{
    Q_OBJECT

private slots:
    // Submit is enabled only for an admin, with a value from 0 to bound inclusive that differs
    // from the stored byte. Empty and "abc" both read 0, so they are enabled against 7 but not
    // against 0. "12x" reads 12.
    void byteSubmit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("bound");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("changed") << "30" << 7 << 255 << true << true;
        QTest::newRow("stored number typed back") << "7" << 7 << 255 << true << false;
        // The comparison uses the typed value unrounded: 3.0 equals 3, but 2.5 differs from 2.
        QTest::newRow("3.0 equals a stored 3") << "3.0" << 3 << 255 << true << false;
        QTest::newRow("2.5 differs from a stored 2") << "2.5" << 2 << 255 << true << true;
        QTest::newRow("limit above 100") << "101" << 0 << 100 << true << false;
        QTest::newRow("limit 100") << "100" << 0 << 100 << true << true;
        QTest::newRow("delay 256") << "256" << 0 << 255 << true << false;
        QTest::newRow("negative") << "-1" << 0 << 255 << true << false;
        QTest::newRow("empty reads 0") << "" << 7 << 255 << true << true;
        QTest::newRow("letters read 0") << "abc" << 0 << 255 << true << false;
        QTest::newRow("leading number") << "12x" << 0 << 255 << true << true;
        QTest::newRow("controller") << "30" << 7 << 255 << false << false;
    }
    void byteSubmit()
    {
        QFETCH(QString, text);
        QFETCH(int, stored);
        QFETCH(int, bound);
        QFETCH(bool, admin);
        QFETCH(bool, enabled);
        // The stored value is narrowed to a byte before the call, so stored values in the rows
        // stay within 0 to 255.
        QCOMPARE(ByteSubmitEnabled(text, quint8(stored), bound, admin), enabled);
    }

    // numeric is whether ScalarValue parses the whole text. Submit then also needs the value to
    // differ from the stored one once held as a single, which is why "1.8000000001" counts as
    // unchanged from 1.8f.
    void scalar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("stored");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("changed") << "2.5" << 1.5f << true << true;
        QTest::newRow("same") << "1.5" << 1.5f << true << false;
        QTest::newRow("same in single precision") << "1.8000000001" << 1.8f << true << false;
        QTest::newRow("blanks and exponent") << " 1e3 " << 0.f << true << true;
        QTest::newRow("signed") << "-0.5" << 0.f << true << true;
        QTest::newRow("empty") << "" << 1.f << false << false;
        QTest::newRow("letters") << "abc" << 1.f << false << false;
        // Unlike the byte boxes, trailing letters make the whole text refused.
        QTest::newRow("trailing letters") << "2.5x" << 1.f << false << false;
        QTest::newRow("decimal comma") << "1,5" << 1.f << false << false;
        // The unit holds its scalar in single precision: any finite single is sent, none beyond.
        QTest::newRow("largest typed") << "9e9" << 1.f << true << true;
        QTest::newRow("1e12 from a file") << "1e12" << 1.f << true << true;
        QTest::newRow("-1e20 from a file") << "-1e20" << 1.f << true << true;
        QTest::newRow("the largest single") << "3.4028235e38" << 1.f << true << true;
        // Even the largest single counts as unchanged when it is already stored.
        QTest::newRow("the largest single, stored") << "3.4028235e38" << 3.4028235e38f << true << false;
        // Any value that does not fit a finite single is refused, down to the named limit, so it
        // is never sent.
        QTest::newRow("just beyond a single") << "-3.4028236e38" << 1.f << false << false;
        QTest::newRow("beyond single precision") << "1e39" << 1.f << false << false;
        QTest::newRow("beyond double") << "1e999" << 1.f << false << false;
    }
    void scalar()
    {
        QFETCH(QString, text);
        QFETCH(float, stored);
        QFETCH(bool, numeric);
        QFETCH(bool, enabled);
        QCOMPARE(ScalarValue(text).has_value(), numeric);
        QCOMPARE(ScalarSubmitEnabled(text, stored, true), enabled);
        // Without admin rights no scalar row is ever enabled.
        QVERIFY(!ScalarSubmitEnabled(text, stored, false));
    }

    // Submit needs a non-empty label that differs from the stored one, case counting. "&", "=",
    // "#" and "?" are refused, while blanks and "%" pass.
    void label_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("changed") << "Pump"
                                 << "Fan" << true;
        QTest::newRow("stored text typed back") << "Fan"
                                                << "Fan" << false;
        QTest::newRow("case counts") << "fan"
                                     << "Fan" << true;
        QTest::newRow("empty") << ""
                               << "Fan" << false;
        QTest::newRow("ampersand") << "A&B"
                                   << "Fan" << false;
        QTest::newRow("equals") << "A=B"
                                << "Fan" << false;
        QTest::newRow("hash") << "No#1"
                              << "Fan" << false;
        QTest::newRow("question mark") << "Why?"
                                       << "Fan" << false;
        QTest::newRow("blank and percent pass") << "50 % open"
                                                << "Fan" << true;
        // The unit holds one byte per character.
        QTest::newRow("Western accents pass") << QString::fromUtf8("Pumpe Süd €") << "Fan" << true;
        // Characters outside the one-byte set refuse the label, while the accented letters and the
        // euro sign above pass.
        QTest::newRow("other alphabet") << QString::fromUtf8("泵 1") << "Fan" << false;
    }
    void label()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(bool, enabled);
        QCOMPARE(LabelSubmitEnabled(text, stored, true), enabled);
        QVERIFY(!LabelSubmitEnabled(text, stored, false));
    }

    // Half values round to even: 2.5 gives 2, and 255.4 gives 255. 255.5 rounds to 256 and is
    // refused. Leading zeros read as decimal, so "010" is 10.
    void octets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value"); // -1: refused
        QTest::newRow("empty is 0") << "" << 0;
        QTest::newRow("255") << "255" << 255;
        QTest::newRow("256") << "256" << -1;
        QTest::newRow("300") << "300" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("255.4 rounds to 255") << "255.4" << 255;
        // Rounds to 256: refused here already, so no address is sent that was not typed.
        QTest::newRow("255.5") << "255.5" << -1;
        QTest::newRow("2.5 rounds to even") << "2.5" << 2;
        QTest::newRow("leading zeros") << "010" << 10;
    }
    void octets()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        const std::optional<quint8> v = OctetValue(text);
        QCOMPARE(v ? int(*v) : -1, value);
    }

    void addressSubmit_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("enabled");
        // Stored: 192.168.1.20, dynamic.
        QTest::newRow("unchanged") << QStringList{"192", "168", "1", "20"} << false << true << false;
        QTest::newRow("octet changed") << QStringList{"192", "168", "1", "21"} << false << true << true;
        // "020" has the stored value 20, yet it counts as a change.
        QTest::newRow("leading zero is a change")
            << QStringList{"192", "168", "1", "020"} << false << true << true;
        QTest::newRow("flag changed") << QStringList{"192", "168", "1", "20"} << true << true << true;
        // A changed flag does not enable Submit while an octet is out of range.
        QTest::newRow("octet out of range") << QStringList{"192", "168", "1", "256"} << true << true << false;
        QTest::newRow("controller") << QStringList{"192", "168", "1", "21"} << true << false << false;
    }
    void addressSubmit()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, ticked);
        QFETCH(bool, admin);
        QFETCH(bool, enabled);
        const std::array<QString, 4> t{texts[0], texts[1], texts[2], texts[3]};
        // The stored address and flag (false, not ticked) are fixed for every row, so only texts,
        // tick and admin vary.
        QCOMPARE(AddressSubmitEnabled(t, ticked, {192, 168, 1, 20}, false, admin), enabled);
    }

    // Passwords need 3 to 8 characters inclusive. "&" and "?" are refused, and only characters
    // from the same one-byte set as labels pass.
    void passwords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("2 characters") << "ab" << false;
        QTest::newRow("3 characters") << "abc" << true;
        QTest::newRow("8 characters") << "abcdefgh" << true;
        QTest::newRow("9 characters") << "abcdefghi" << false;
        QTest::newRow("ampersand") << "ab&cd" << false;
        QTest::newRow("question mark") << "abc?" << false;
        QTest::newRow("Western accents") << QString::fromUtf8("pé€ü") << true;
        QTest::newRow("other alphabet") << QString::fromUtf8("ab密码") << false;
    }
    void passwords()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(PasswordAccepted(text), accepted);
    }

    void texts()
    {
        // Both double and single quotes are removed and the rest is kept as it is.
        QCOMPARE(StripQuotes(QStringLiteral("\"Pump's\" 1")), QStringLiteral("Pumps 1"));
        // Version 0.0 reads "N/A". Otherwise the minor number is printed as is, so 1 and 10 give
        // "v1.10".
        QCOMPARE(FirmwareText(0, 0), QStringLiteral("Firmware ver. N/A"));
        QCOMPARE(FirmwareText(0, 5), QStringLiteral("Firmware v0.5"));
        QCOMPARE(FirmwareText(1, 10), QStringLiteral("Firmware v1.10"));
        QCOMPARE(ByteText(0), QStringLiteral("0"));
        QCOMPARE(ByteText(255), QStringLiteral("255"));
        // Numbers keep "." under a locale whose decimal separator is a comma.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Under a locale with a decimal comma, the text still uses "." and drops trailing zeros
        // (2.0 gives "2").
        QCOMPARE(ScalarText(1.8f), QStringLiteral("1.8"));
        QCOMPARE(ScalarText(2.0f), QStringLiteral("2"));
        QCOMPARE(ScalarText(0.125f), QStringLiteral("0.125"));
        // Parsing likewise accepts "." under that locale, so a text shown by ScalarText can be
        // read back.
        QVERIFY(ScalarValue(QStringLiteral("1.8")).has_value());
        QCOMPARE(*ScalarValue(QStringLiteral("1.8")), 1.8f);
        QLocale::setDefault(before);
    }

    // Levels 0 to 2 disable unit settings and submit buttons but leave logging-page controls
    // alone. Level 3 enables unit settings, export and the logging page, and leaves the submit
    // buttons as they are.
    void accessRules_data()
    {
        using AccessRules::Change;
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onLoggingPage");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("change");
        for (int level = 0; level <= 2; ++level) {
            // The level number is added to the row name so each generated row name is unique.
            const QByteArray l = QByteArray::number(level);
            QTest::newRow("unit setting, level " + l)
                << "chkCHEnab(0)" << false << level << int(Change::Disable);
            QTest::newRow("submit, level " + l)
                << "cmdLblLSubmit(0)" << false << level << int(Change::Disable);
            QTest::newRow("logging page, level " + l)
                << "cmdLogBrowse" << true << level << int(Change::Leave);
        }
        QTest::newRow("unit setting, admin") << "chkCHEnab(0)" << false << 3 << int(Change::Enable);
        QTest::newRow("export, admin") << "cmdExport" << false << 3 << int(Change::Enable);
        QTest::newRow("submit, admin") << "cmdLblLSubmit(0)" << false << 3 << int(Change::Leave);
        QTest::newRow("submit all, admin") << "cmdSetSubmitAll" << false << 3 << int(Change::Leave);
        QTest::newRow("logging page, admin") << "cmdLogBrowse" << true << 3 << int(Change::Enable);
    }
    void accessRules()
    {
        QFETCH(QString, name);
        QFETCH(bool, onLoggingPage);
        QFETCH(int, level);
        QFETCH(int, change);
        // The level is passed as qint16, the type ForControl and SubmitAllOpen take.
        QCOMPARE(int(AccessRules::ForControl(name, onLoggingPage, qint16(level))), change);
        // In every row, Submit All opens at level 3 only.
        QCOMPARE(AccessRules::SubmitAllOpen(qint16(level)), level == 3);
    }
};

QTEST_GUILESS_MAIN(tst_SettingChecks)
#include "tst_settingchecks.moc"
