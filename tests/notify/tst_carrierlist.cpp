// The carrier list of the SMS frame: which lines of CarrierList.txt are carriers, the gateway
// address built from a line and a phone number, the phone box's pre-fill from an address, the
// file's encodings, and opening the list for editing.
#include "../core/CoreTestSupport.h"
#include "Ansi.h"
#include "CarrierList.h"
#include "ShellOpenRecorder.h"

#include <QFileInfo>

namespace {
const QString Phone = QStringLiteral("(555) 123-4567");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class tst_CarrierList : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QDir().mkpath(ProgramFolder());
        path = ProgramFolder() + QStringLiteral("/CarrierList.txt");
        QFile::remove(path);
    }

    // One file line: whether it is listed, as what, and the address "Save" builds from it.
    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("listed"); // empty: not a carrier
        QTest::addColumn<QString>("address");
        QTest::newRow("blanks around the line") << "   Example Mobile [phone#@sms.example.net]  "
                                                << "Example Mobile [phone#@sms.example.net]"
                                                << "5551234567@sms.example.net";
        QTest::newRow("placeholder in capitals") << "Big Tel [PHONE#@txt.bigtel.example]"
                                                 << "Big Tel [PHONE#@txt.bigtel.example]"
                                                 << "5551234567@txt.bigtel.example";
        QTest::newRow("mixed case, tab before it") << "\tNorth Cell [Phone#@mms.north.example]\r"
                                                   << "North Cell [Phone#@mms.north.example]"
                                                   << "5551234567@mms.north.example";
        QTest::newRow("no closing bracket") << "Broken Mobile [phone#@sms.broken.example"
                                            << ""
                                            << "";
        QTest::newRow("text after the bracket") << "Later Tel [phone#@later.example] (old)"
                                                << ""
                                                << "";
        QTest::newRow("two bracket groups: the last is the gateway")
            << "Two Tel [was phone#@old.example] [phone#@new.example]"
            << "Two Tel [was phone#@old.example] [phone#@new.example]"
            << "5551234567@new.example";
        QTest::newRow("every placeholder replaced") << "Odd [phone#@phone#.gw.example]"
                                                    << "Odd [phone#@phone#.gw.example]"
                                                    << "5551234567@5551234567.gw.example";
        QTest::newRow("comment") << "# carriers: Name [phone#@gateway]x"
                                 << ""
                                 << "";
        QTest::newRow("blank line") << "   "
                                    << ""
                                    << "";
        QTest::newRow("no placeholder") << "Plain [sms.example.net]"
                                        << ""
                                        << "";
        QTest::newRow("placeholder without @") << "Near [phone# sms.example.net]"
                                               << ""
                                               << "";
    }
    void lines()
    {
        QFETCH(QString, line);
        QFETCH(QString, listed);
        QFETCH(QString, address);
        QCOMPARE(CarrierList::IsCarrierLine(line), !listed.isEmpty());
        QVERIFY(writeFile(path, "First [phone#@first.example]\r\n" + line.toUtf8() + "\r\n"));
        QStringList expected{QStringLiteral("First [phone#@first.example]")};
        if (!listed.isEmpty())
            expected << listed;
        QCOMPARE(CarrierList::ReadCarrierLines(path), expected);
        QCOMPARE(CarrierList::Choices(path), expected << CarrierList::NotInTheList);
        if (!listed.isEmpty())
            QCOMPARE(CarrierList::SmsAddress(listed, Phone, CarrierList::CustomGatewayHint), address);
    }

    void notInTheListTakesTheTypedGateway()
    {
        QCOMPARE(CarrierList::SmsAddress(CarrierList::NotInTheList, Phone, CarrierList::CustomGatewayHint),
                 QStringLiteral("5551234567@your-carrier-here"));
        QCOMPARE(CarrierList::SmsAddress(CarrierList::NotInTheList, QStringLiteral("555 0100"),
                                         QStringLiteral("sms.custom.example")),
                 QStringLiteral("5550100@sms.custom.example"));
        // Only blanks, "-" and parentheses go; nothing else of the number is checked.
        QCOMPARE(CarrierList::PhoneDigits(QStringLiteral("+1 (555) 123-45.67")),
                 QStringLiteral("+155512345.67"));
    }

    void phoneOfAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("digits before @") << "5551234567@sms.example.net"
                                         << "999"
                                         << "5551234567";
        QTest::newRow("name before @ empties the box") << "ops@plant.example"
                                                       << "999"
                                                       << "";
        QTest::newRow("exponent is no phone number") << "1e5@sms.example"
                                                     << "999"
                                                     << "";
        QTest::newRow("grouped digits are no phone number") << "1,000@sms.example"
                                                            << "999"
                                                            << "";
        QTest::newRow("nothing before @") << "@sms.example"
                                          << "999"
                                          << "";
        QTest::newRow("no @ keeps the box") << "not an address"
                                            << "999"
                                            << "999";
        QTest::newRow("empty address keeps the box") << ""
                                                     << "555 0100"
                                                     << "555 0100";
    }
    void phoneOfAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QCOMPARE(CarrierList::PhoneOfAddress(address, before), after);
    }

    void fileForms()
    {
        // Missing and empty files give only the custom choice.
        QCOMPARE(CarrierList::Choices(path), QStringList{CarrierList::NotInTheList});
        QVERIFY(writeFile(path, QByteArray()));
        QCOMPARE(CarrierList::Choices(path), QStringList{CarrierList::NotInTheList});

        // UTF-8 with a byte-order mark, and a file in the Windows code page from an older editor.
        const QString name = QStringLiteral("T\u00e9l\u00e9 Nord [phone#@sms.nord.example]");
        QVERIFY(writeFile(path, "\xEF\xBB\xBF" + name.toUtf8() + "\n"));
        QCOMPARE(CarrierList::ReadCarrierLines(path), QStringList{name});
        QVERIFY(writeFile(path, Ansi::fromUnicode(name) + "\r\n"));
        QCOMPARE(CarrierList::ReadCarrierLines(path), QStringList{name});
        // The last line needs no line end.
        QVERIFY(writeFile(path, "A [phone#@a.example]\nB [phone#@b.example]"));
        QCOMPARE(CarrierList::ReadCarrierLines(path),
                 (QStringList{"A [phone#@a.example]", "B [phone#@b.example]"}));
    }

    // Editing the list as the SMS frame's button does: made and looked at first (on a worker in the
    // window), then handed to the desktop.
    void editingAMissingListCreatesItEmpty()
    {
        ShellOpenRecorder opened;
        const CarrierList::Prepared made = CarrierList::PrepareForEditing(path);
        QCOMPARE(made.error, QString());
        QCOMPARE(made.found.verdict, DesktopFile::Look::Fit);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(QFileInfo(path).size(), 0);
        QVERIFY(opened.paths.isEmpty()); // the preparation hands nothing over
        QCOMPARE(CarrierList::OpenPrepared(made), QString());
        QCOMPARE(opened.paths, QStringList{QFileInfo(path).absoluteFilePath()});

        // An existing list is opened as it is.
        QVERIFY(writeFile(path, "A [phone#@a.example]\n"));
        QCOMPARE(CarrierList::OpenPrepared(CarrierList::PrepareForEditing(path)), QString());
        QCOMPARE(opened.paths.size(), 2);
        QCOMPARE(QFileInfo(path).size(), qint64(21));
    }

    void editingFailuresAreReported()
    {
        ShellOpenRecorder opened;
        const auto edit = [](const QString &p) {
            return CarrierList::OpenPrepared(CarrierList::PrepareForEditing(p));
        };
        // The desktop finds no editor.
        opened.answer = false;
        QVERIFY(edit(path).startsWith(QLatin1String("The carrier list could not be opened")));
        opened.answer = true;
        opened.paths.clear();

        // The file cannot be created: the preparation says why, and nothing is handed over.
        const QString missingFolder = ProgramFolder() + QStringLiteral("/no such folder/CarrierList.txt");
        const CarrierList::Prepared notMade = CarrierList::PrepareForEditing(missingFolder);
        QVERIFY(notMade.error.startsWith(QLatin1String("The carrier list could not be created")));
        QCOMPARE(CarrierList::OpenPrepared(notMade), notMade.error);
        // A folder or a script in its place is not handed to the desktop, and the refusal says what
        // it is in the words View Log and Open Log use.
        const auto refused = [](const QString &p, const QString &what) {
            return QStringLiteral("The file ") + p + QStringLiteral(" is not opened: it is ") + what +
                   QLatin1Char('.');
        };
        const QString folder = ProgramFolder() + QStringLiteral("/folder list");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(edit(folder), refused(folder, QStringLiteral("a folder")));
        QVERIFY(writeFile(path, "#!/bin/sh\n"));
        QCOMPARE(edit(path), refused(path, QStringLiteral("a script")));
        // A link to nothing in the list's place: no file is made where it leads, and the reason is
        // the system's.
        QVERIFY(QFile::remove(path));
        const QString target = ProgramFolder() + QStringLiteral("/made through the link.txt");
        QVERIFY(QFile::link(target, path));
        QCOMPARE(edit(path), QStringLiteral("The carrier list could not be created: ") + path +
                                 QStringLiteral(" (No such file or directory)."));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(opened.paths.isEmpty());
        QVERIFY(QFile::remove(path));
    }

private:
    QString path;
};

QARN_CORE_TEST_MAIN(tst_CarrierList)
#include "tst_carrierlist.moc"
