// Text boxes that take only what the one-byte files and the units hold: a typed, pasted or inserted
// text of other characters is refused whole, the box keeps what it held, and one message names
// every refused character; Western text passes, and a box's own limit on typed length still holds.
#include "../core/CoreTestSupport.h"
#include "FormHelpers.h"
#include "StorableText.h"
#include "TypeText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
const QString Tail = QStringLiteral(
    ".\r\n\r\nThe workspace file, the options file and the units hold only the characters of the Western "
    "European alphabet (Windows-1252). The text was not taken.");
}

class tst_StorableText : public QObject
{
    Q_OBJECT
    MessageBoxRecorder boxes;

private slots:
    void initTestCase()
    {
        Options().setAppTitle(MakeAppTitle());
        boxes.install();
    }
    void cleanupTestCase() { MessageBoxRecorder::uninstall(); }
    void init() { boxes.clear(); }

    // `how`: typed key by key, inserted at once (a paste), or into a box limited to 8 typed
    // characters.
    void refusedWhereTyped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("named"); // empty: no message
        QTest::newRow("Western text") << "keys" << QString::fromUtf8("Müller €5 “ok” ½°")
                                      << QString::fromUtf8("Müller €5 “ok” ½°") << "";
        QTest::newRow("typed, two refused") << "keys" << QString::fromUtf8("Wang 主管.") << "Wang ."
                                            << QString::fromUtf8("主 (U+4E3B), 管 (U+7BA1)");
        QTest::newRow("pasted, refused whole")
            << "insert" << QString::fromUtf8("a😀b") << "" << QString::fromUtf8("😀 (U+1F600)");
        QTest::newRow("Cyrillic") << "keys" << QString::fromUtf8("Жd") << "d"
                                  << QString::fromUtf8("Ж (U+0416)");
        QTest::newRow("limited box, limit holds") << "limited"
                                                  << "abcdefghij"
                                                  << "abcdefgh"
                                                  << "";
        QTest::newRow("limited box, refused")
            << "limited" << QString::fromUtf8("ab主") << "ab" << QString::fromUtf8("主 (U+4E3B)");
    }
    void refusedWhereTyped()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, named);
        QLineEdit box;
        if (how == QLatin1String("limited"))
            LimitTypedLength(&box, 8);
        RefuseUnstorableText(&box);
        box.show();
        if (how == QLatin1String("insert"))
            box.insert(typed);
        else
            typeText(&box, typed);
        QCOMPARE(box.text(), kept);
        QTest::qWait(0);
        QCOMPARE(boxes.texts,
                 named.isEmpty()
                     ? QStringList()
                     : QStringList{QStringLiteral("These characters cannot be stored: ") + named + Tail});
        // The program's own texts (from the files and units) are shown as they are.
        box.setText(QStringLiteral("from the unit"));
        QCOMPARE(box.text(), QStringLiteral("from the unit"));
    }

    // A password field hides what is typed into it: its refusal names the field (by its accessible
    // name, or the label that leads to it) and none of the characters.
    void passwordFieldNamesNoCharacter_data()
    {
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<bool>("labelled");
        QTest::addColumn<int>("echo");
        QTest::addColumn<QString>("field");
        QTest::newRow("accessible name")
            << "Admin PW" << true << int(QLineEdit::Password) << "the password field \"Admin PW\"";
        QTest::newRow("label") << "" << true << int(QLineEdit::Password) << "the password field \"Password\"";
        QTest::newRow("unnamed") << "" << false << int(QLineEdit::Password) << "the password field";
        QTest::newRow("shown while edited")
            << "" << true << int(QLineEdit::PasswordEchoOnEdit) << "the password field \"Password\"";
    }
    void passwordFieldNamesNoCharacter()
    {
        QFETCH(QString, accessibleName);
        QFETCH(bool, labelled);
        QFETCH(int, echo);
        QFETCH(QString, field);
        QWidget form;
        QLabel label(QStringLiteral("&Password:"), &form);
        auto *box = new QLineEdit(&form);
        if (labelled)
            label.setBuddy(box);
        box->setAccessibleName(accessibleName);
        box->setEchoMode(QLineEdit::EchoMode(echo));
        RefuseUnstorableText(box);
        form.show();
        typeText(box, QString::fromUtf8("pw主"));
        box->insert(QString::fromUtf8("😀"));
        QCOMPARE(box->text(), QStringLiteral("pw"));
        QTest::qWait(0);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Characters typed into ") + field +
                                          QStringLiteral(" cannot be stored") + Tail});
    }

    void multiLineBox()
    {
        QPlainTextEdit box;
        box.setPlainText(QStringLiteral("head\n"));
        RefuseUnstorableText(&box);
        box.show();
        box.moveCursor(QTextCursor::End);
        typeText(&box, QString::fromUtf8("%sitename 主"));
        QCOMPARE(box.toPlainText(), QStringLiteral("head\n%sitename "));
        QCOMPARE(box.textCursor().position(), box.toPlainText().size());
        box.insertPlainText(QString::fromUtf8("é\nok"));
        QCOMPARE(box.toPlainText(), QString::fromUtf8("head\n%sitename é\nok"));
        QTest::qWait(0);
        QCOMPARE(boxes.texts,
                 QStringList{QString::fromUtf8("These characters cannot be stored: 主 (U+4E3B)") + Tail});
    }

    void chosenText()
    {
        QVERIFY(StorableOrTold(QString::fromUtf8("/home/op/Zürich.qvw")));
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(!StorableOrTold(QString::fromUtf8("/home/op/站点.log")));
        QCOMPARE(boxes.texts, QStringList{QString::fromUtf8(
                                              "These characters cannot be stored: 站 (U+7AD9), 点 (U+70B9)") +
                                          Tail});
    }
};

int main(int argc, char *argv[])
{
    setUpTestHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_StorableText tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_storabletext.moc"
