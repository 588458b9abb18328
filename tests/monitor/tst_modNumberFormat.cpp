// Channel values written by their number pattern: rounding of halves away from zero, single
// precision values, grouping, optional digits, literal text and the user's decimal separator.
#include "modNumberFormat.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

class tst_modNumberFormat : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts in the C locale, so "." and "," are the decimal and group separators the
    // rows expect; userDecimalSeparator switches to German without switching back.
    void init() { QLocale::setDefault(QLocale::c()); }

    void patterns_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        // The count of significant digits the value is taken to carry: 7 for a single-precision
        // value, 15 for a double.
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two decimals") << 1.5 << "0.00" << 15 << "1.50";
        QTest::newRow("exact half rounds up") << 0.125 << "0.00" << 15 << "0.13";
        QTest::newRow("half to whole") << 2.5 << "0" << 15 << "3";
        QTest::newRow("negative half away from zero") << -2.5 << "0" << 15 << "-3";
        // The double nearest 9.995 lies just below it, but read to 15 digits it is 9.995, so it
        // rounds up and carries into the whole part as "10.00".
        QTest::newRow("carry into the whole part") << 9.995 << "0.00" << 15 << "10.00";
        QTest::newRow("single 2.345 as written") << double(2.345f) << "0.00" << 7 << "2.35";
        QTest::newRow("single 1.005 as written") << double(1.005f) << "0.00" << 7 << "1.01";
        // As a double, 1.005f is just under 1.005, so with 15 digits it rounds down to "1.00",
        // while with 7 digits it is read as 1.005 and gives "1.01".
        QTest::newRow("single 1.005 as double") << double(1.005f) << "0.00" << 15 << "1.00";
        QTest::newRow("negative value") << -4.0 << "0.00" << 15 << "-4.00";
        // -0.001 rounds to zero, and the minus sign is dropped rather than written as "-0.00".
        QTest::newRow("no negative zero") << -0.001 << "0.00" << 15 << "0.00";
        QTest::newRow("one decimal") << 100.04 << "0.0" << 15 << "100.0";
        QTest::newRow("grouping") << 1234567.891 << "#,##0.00" << 15 << "1,234,567.89";
        // "#" makes the whole digit optional, so a zero whole part is left out.
        QTest::newRow("optional whole digit") << 0.5 << "#.00" << 15 << ".50";
        QTest::newRow("optional decimals kept") << 3.14159 << "0.0#" << 15 << "3.14";
        QTest::newRow("optional decimals dropped") << 3.0 << "0.0#" << 15 << "3.0";
        QTest::newRow("leading zeros") << 7.0 << "000" << 15 << "007";
        QTest::newRow("literal text") << 12.0 << "0.0 V" << 15 << "12.0 V";
        // The minus sign goes before any literal text that leads the pattern.
        QTest::newRow("sign before literal") << -1.0 << "$0" << 15 << "-$1";
        QTest::newRow("large exponent") << 1.5e20 << "0" << 15 << "150000000000000000000";
        QTest::newRow("single with more whole digits than it has")
            << double(2.162109e10f) << "0.00" << 7 << "21621090000.00";
        QTest::newRow("single of seven whole digits") << double(1234567.5f) << "0.00" << 7 << "1234568.00";
        QTest::newRow("double of fifteen whole digits")
            << 123456789012345.6 << "0.0" << 15 << "123456789012346.0";
        QTest::newRow("tiny value") << 1.5e-7 << "0.00" << 15 << "0.00";
        // With no pattern, the value is written in its shortest form.
        QTest::newRow("empty pattern") << 1.5 << "" << 15 << "1.5";
    }
    void patterns()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(int, digits);
        QFETCH(QString, expected);
        QCOMPARE(FormatNumber(value, pattern, digits), expected);
    }

    void userDecimalSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(FormatNumber(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1.234,50"));
        // The single-precision call with 7 digits also uses the locale's decimal comma.
        QCOMPARE(FormatNumber(2.345f, QStringLiteral("0.00"), 7), QStringLiteral("2,35"));
    }
};

int main(int argc, char *argv[])
{
    // Nothing here reads the per-user folders; they point into a temporary home all the same.
    QTemporaryDir home;
    // The variables are set before QCoreApplication is built, so any per-user path the code looks
    // up resolves inside the temporary folder, which lives until main returns.
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    tst_modNumberFormat tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_modNumberFormat.moc"
