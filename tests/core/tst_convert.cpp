// The number rule, rounding, checked narrowing, time patterns and the error-trap message form.
#include "modConvert.h"
#include "modMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

// QTemporaryDir removes m_home with the test object, so whatever lands in it does not outlive the
// run.
class tst_Convert : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // Points the XDG data and config locations into the temporary directory before any test
        // runs, so files resolved through them stay out of the user's own.
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    }

    // ReadNumber takes the longest leading number and ignores the rest: "12abc" gives 12, "1.2.3"
    // gives 1.2, and text without leading digits gives 0. Only '.' is a decimal point and only
    // ASCII digits count; an 'e' is an exponent only when digits follow.
    void readNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << "250" << 250.0;
        QTest::newRow("trailing letters") << "12abc" << 12.0;
        QTest::newRow("letters only") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("decimal point") << "250.5" << 250.5;
        QTest::newRow("comma is not a point") << "2,5" << 2.0;
        QTest::newRow("leading blanks") << "  7" << 7.0;
        QTest::newRow("negative") << "-40" << -40.0;
        QTest::newRow("plus sign") << "+3" << 3.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("bare e is not an exponent") << "5e" << 5.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("two points") << "1.2.3" << 1.2;
        QTest::newRow("arabic-indic digit is not a digit") << QString::fromUtf8("\u0663") << 0.0;
    }
    void readNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(ReadNumber(text), expected);
    }

    // Halves go to the even neighbour in both signs: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and
    // 0.5 gives 0; values off the half round to nearest.
    void roundHalfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("3.5") << 3.5 << 4.0;
        QTest::newRow("250.5") << 250.5 << 250.0;
        QTest::newRow("251.5") << 251.5 << 252.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("-3.5") << -3.5 << -4.0;
        QTest::newRow("2.4999") << 2.4999 << 2.0;
        QTest::newRow("2.5001") << 2.5001 << 3.0;
        QTest::newRow("0.5") << 0.5 << 0.0;
    }
    void roundHalfEven()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(RoundHalfEven(value), expected);
    }

    // ToWhole rounds half-even first and range-checks the rounded value, returning an empty
    // optional when it does not fit the target type or the input is NaN.
    void narrowing()
    {
        QCOMPARE(ToWhole<quint8>(255.4).value(), quint8(255));
        QVERIFY(!ToWhole<quint8>(255.5).has_value()); // rounds to 256 first
        // -0.6 rounds to -1, below the unsigned range.
        QVERIFY(!ToWhole<quint8>(-0.6).has_value());
        QCOMPARE(ToWhole<quint8>(-0.5).value(), quint8(0)); // rounds to 0 before the check
        QCOMPARE(ToWhole<qint16>(32767).value(), qint16(32767));
        QVERIFY(!ToWhole<qint16>(40000).has_value());
        QCOMPARE(ToWhole<qint16>(-32768).value(), qint16(-32768));
        QVERIFY(!ToWhole<qint32>(3e9).has_value());
        QVERIFY(!ToWhole<qint32>(std::numeric_limits<double>::quiet_NaN()).has_value());
    }

    // The log is removed first so that its contents come only from these two calls.
    void storeWholeKeepsOldValueAndLogs()
    {
        QFile::remove(ErrorLogFile());
        quint8 field = 7;
        QVERIFY(!StoreWhole(field, 300, TrapSite{"ParsePage", "User Control", "INETThread"}, 42));
        QCOMPARE(field, quint8(7));
        // 12.5 rounds half-even to 12, fits, is stored, and logs nothing.
        QVERIFY(StoreWhole(field, 12.5, TrapSite{"ParsePage", "User Control", "INETThread"}, 43));
        QCOMPARE(field, quint8(12));
        QFile log(ErrorLogFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("Error 6 (Overflow) in procedure ParsePage of User Control INETThread on line 42\r\n"));
        QVERIFY(!text.contains("line 43"));
    }

    // The message is built from number, description, procedure, kind of container, its name and
    // line, in that order; negative numbers print with their sign.
    void errorMessageForm()
    {
        QCOMPARE(ErrorMessage(9, "Subscript out of range", "isValidIDx", "Module", "modMain", 9),
                 QString("Error 9 (Subscript out of range) in procedure isValidIDx of Module modMain on line 9"));
        QCOMPARE(ErrorMessage(-2147467259, "Automation error", "Form_Load", "Form", "frmMain", 3),
                 QString("Error -2147467259 (Automation error) in procedure Form_Load of Form frmMain on line 3"));
    }

    // "/" and ":" are the user's date and time separators; the fields keep their order.
    void formatTime_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale finnish(QLocale::Finnish, QLocale::Finland);
        // YYYY, MM, DD, HH, NN and SS are year, month, day, hour, minute and second, zero-padded;
        // minutes are NN, so MM always means month.
        QTest::newRow("stamp") << us << "YYYYMMDDHHNNSS" << "20260307090504";
        QTest::newRow("error log") << us << "MMDDYY HHNN" << "030726 0905";
        QTest::newRow("event") << us << "MM/DD/YY HH:NN:SS" << "03/07/26 09:05:04";
        QTest::newRow("archive") << us << "MMDDYYYY HHNN" << "03072026 0905";
        QTest::newRow("literal text kept") << us << "at HH" << "at 09";
        QTest::newRow("no locale formats: / and :") << QLocale::c() << "MM/DD/YY HH:NN:SS" << "03/07/26 09:05:04";
        QTest::newRow("German date separator") << german << "MM/DD/YY HH:NN:SS" << "03.07.26 09:05:04";
        QTest::newRow("Finnish date and time separators") << finnish << "MM/DD/YY HH:NN:SS" << "03.07.26 09.05.04";
        QTest::newRow("Finnish panel time") << finnish << "HH:NN:SS" << "09.05.04";
        // Patterns without '/' or ':' come out the same in every locale.
        QTest::newRow("Finnish file-name stamp unchanged") << finnish << "MMDDYYYY HHNN" << "03072026 0905";
    }
    void formatTime()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QLocale::setDefault(locale);
        // Resets the default locale even when the comparison fails and returns early, so later
        // rows and tests start from the C locale.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        QCOMPARE(FormatTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)), pattern), expected);
    }

    void numberTextIgnoresLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        // A German default would print 2,5; NumberText keeps '.' regardless.
        QCOMPARE(NumberText(2.5), QString("2.5"));
        QCOMPARE(NumberText(-40), QString("-40"));
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_GUILESS_MAIN(tst_Convert)
#include "tst_convert.moc"
