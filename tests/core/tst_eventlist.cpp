// The event list (PrintMsg, the status-bar panels) and the error log (WriteErrorLog).
#include "CoreTestSupport.h"
#include "modLifecycle.h"

#include <QDateTime>
#include <QPushButton>
#include <QRegularExpression>

namespace {
struct Msg
{
    QString src;
    QString msg;
    bool replace = false;
};
} // namespace
Q_DECLARE_METATYPE(QList<Msg>)

// Receives the shell's "open" of the error log in place of a text editor.
class OpenRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class tst_EventList : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;
    OpenRecorder shell;

    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < fx.main->lstLog->topLevelItemCount(); ++i)
            out << fx.main->lstLog->topLevelItem(i)->text(1) + QLatin1Char('|') +
                       fx.main->lstLog->topLevelItem(i)->text(2);
        return out;
    }
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    static QString oldLogFile() { return ProgramFolder() + QStringLiteral("/ErrorLog.old.txt"); }

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &shell, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
        shell.opened.clear();
        QFile::remove(ErrorLogFile());
        QFile::remove(oldLogFile());
    }
    void cleanup() { fx.tearDown(); }

    void printMsgRows_data()
    {
        QTest::addColumn<QList<Msg>>("messages");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two rows") << QList<Msg>{{"a:80", "Command queued: log in"},
                                                {"ERROR", "Site not found in the list."}}
                                  << QStringList{"a:80|Command queued: log in",
                                                 "ERROR|Site not found in the list."};
        QTest::newRow("beginning of the last replaces it")
            << QList<Msg>{{"x", "Sending mail"}, {"Main", "Sending"}} << QStringList{"Main|Sending"};
        QTest::newRow("longer than the last adds") << QList<Msg>{{"x", "Sending"}, {"Main", "Sending mail"}}
                                                   << QStringList{"x|Sending", "Main|Sending mail"};
        QTest::newRow("same message replaces")
            << QList<Msg>{{"a", "Timed"}, {"b", "Timed"}} << QStringList{"b|Timed"};
        QTest::newRow("replace flag") << QList<Msg>{{"a", "one"}, {"b", "two", true}} << QStringList{"b|two"};
        QTest::newRow("replace flag on an empty list adds")
            << QList<Msg>{{"a", "one", true}} << QStringList{"a|one"};
        QTest::newRow("empty source only shows the panel")
            << QList<Msg>{{"a", "one"}, {"", "two"}} << QStringList{"a|one"};
        QTest::newRow("empty message only clears the panel")
            << QList<Msg>{{"a", "one"}, {"b", ""}} << QStringList{"a|one"};
        QTest::newRow("case counts") << QList<Msg>{{"a", "Sending mail"}, {"b", "sending"}}
                                     << QStringList{"a|Sending mail", "b|sending"};
    }
    void printMsgRows()
    {
        QFETCH(QList<Msg>, messages);
        QFETCH(QStringList, expected);
        for (const Msg &m : messages)
            PrintMsg(m.src, m.msg, m.replace);
        QCOMPARE(rows(), expected);
    }

    void statusPanel()
    {
        QLabel *panel = fx.main->MsgBarPanel(QStringLiteral("log"));
        PrintMsg(QStringLiteral("unit1:80"), QStringLiteral("Command queued: log in"));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\[unit1:80\\]: Command queued: log in$"))
                     .match(panel->text())
                     .hasMatch(),
                 qPrintable(panel->text()));
        PrintMsg(QString(), QStringLiteral("only here"));
        QVERIFY(panel->text().endsWith(QStringLiteral(" []: only here")));
        PrintMsg(QStringLiteral("x"), QString());
        QCOMPARE(panel->text(), QString());
        QCOMPARE(fx.main->MsgBarPanel(QStringLiteral("log"))->toolTip(),
                 QStringLiteral("Notifications (Double-click to view Log History)"));
    }

    void listKeepsTheLast101()
    {
        for (int i = 1; i <= 150; ++i)
            PrintMsg(QStringLiteral("src"), QStringLiteral("message %1.").arg(i));
        const QStringList r = rows();
        QCOMPARE(r.size(), 101);
        QCOMPARE(r.first(), QStringLiteral("src|message 50."));
        QCOMPARE(r.last(), QStringLiteral("src|message 150."));
    }

    void queueInformation()
    {
        // A stand-in settings window with the three Submit-all buttons.
        QWidget settings;
        settings.setObjectName(QStringLiteral("frmSettings"));
        auto *lbl = new QPushButton(QStringLiteral("Submit all labels"), &settings);
        lbl->setObjectName(QStringLiteral("cmdLblSubmitAll"));
        auto *set = new QPushButton(QStringLiteral("Submit all settings"), &settings);
        set->setObjectName(QStringLiteral("cmdSetSubmitAll"));
        settings.show();
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("pw"));
        INETThread *q = Meters[0]->QueObj();
        q->SetSubmitAllPending(INETThread::LabelsRun, true);
        UpdateQueueInformation(5, q);
        QCOMPARE(fx.main->MsgBarPanel(QStringLiteral("qsize"))->text(), QStringLiteral("Que: 5 "));
        QCOMPARE(lbl->text(), QStringLiteral("Processing #5"));
        QCOMPARE(set->text(), QStringLiteral("Submit all settings")); // its run is not pending
        // Another site's queue leaves this site's run alone.
        UpdateQueueInformation(3, Meters[1]->QueObj());
        QCOMPARE(lbl->text(), QStringLiteral("Processing #5"));
        UpdateQueueInformation(1, q);
        QCOMPARE(lbl->text(), QStringLiteral("Submit all labels"));
        QCOMPARE(fx.main->MsgBarPanel(QStringLiteral("qsize"))->text(), QStringLiteral("Que: 1 "));
    }

    void errorLog_data()
    {
        QTest::addColumn<QByteArray>("existing"); // "" no file; "FULL" a file at the size limit
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("entries"); // the messages written, in order
        QTest::addColumn<int>("boxes");
        const QString e9 = QStringLiteral(
            "Error 9 (Subscript out of range) in procedure isValidIDx of Module modMain on line 9");
        const QString e11 = QStringLiteral(
            "Error 9 (Subscript out of range) in procedure isValidIDx of Module modMain on line 11");
        const QString e1 = QStringLiteral(
            "Error 9 (Subscript out of range) in procedure isValidIDx of Module modMain on line 1");
        QTest::newRow("new file") << QByteArray() << QStringList{e9} << QStringList{e9} << 0;
        QTest::newRow("repeat dropped") << QByteArray() << QStringList{e9, e9} << QStringList{e9} << 0;
        QTest::newRow("line 11 after line 9 written")
            << QByteArray() << QStringList{e9, e11} << QStringList{e9, e11} << 0;
        QTest::newRow("line 1 after line 11 dropped")
            << QByteArray() << QStringList{e11, e1} << QStringList{e11} << 0;
        QTest::newRow("400 and 401 dropped")
            << QByteArray()
            << QStringList{"Error 400 (x) in procedure p of Form f on line 1", "Error 401 (y) z", e9}
            << QStringList{e9} << 0;
        QTest::newRow("two words are no error number")
            << QByteArray() << QStringList{"Error 400"} << QStringList{"Error 400"} << 0;
        QTest::newRow("size limit") << QByteArray("FULL") << QStringList{e9, e11} << QStringList{e9, e11}
                                    << 1;
    }
    void errorLog()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, entries);
        QFETCH(int, boxes);
        QByteArray full;
        if (existing == "FULL") {
            full = "QarnMulti Error Log\r\n====================\r\n" + QByteArray(131072, 'x') + "\r\n";
            writeFile(ErrorLogFile(), full);
        }
        for (const QString &m : messages)
            WriteErrorLog(m);
        const QStringList lines = errorLogText().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("QarnMulti Error Log"));
        QCOMPARE(lines.value(1), QString(20, QLatin1Char('=')));
        QCOMPARE(lines.size(), entries.size() + 3); // the last element is empty after the final CR LF
        QCOMPARE(lines.last(), QString());
        const QRegularExpression entry(QStringLiteral("^1\\.0\\.0 (\\d{6}) (\\d{4}) (.*)$"));
        for (int i = 0; i < entries.size(); ++i) {
            const auto m = entry.match(lines[i + 2]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i + 2]));
            QCOMPARE(m.captured(3), entries[i]);
            QCOMPARE(m.captured(1), QDateTime::currentDateTime().toString(QStringLiteral("MMddyy")));
        }
        QCOMPARE(this->boxes.texts.size(), boxes);
        if (boxes) {
            // The full log is kept under the old name and shown; the user is asked to send it.
            QFile old(oldLogFile());
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), full);
            QCOMPARE(shell.opened, QList<QUrl>{QUrl::fromLocalFile(oldLogFile())});
            QCOMPARE(this->boxes.titles.first(), AppTitle);
            QCOMPARE(this->boxes.texts.first(),
                     QStringLiteral(
                         "'ErrorLog.txt' is too large, indicating there's something wrong with the software "
                         "and/or its components.\r\n\r\nPlease email the contents of 'ErrorLog.txt' shown in "
                         "the Notepad window to Qarn Systems's support team."));
        } else {
            QVERIFY(!QFile::exists(oldLogFile()));
            QVERIFY(shell.opened.isEmpty());
        }
    }

    void errorsWhileTheSizeBoxIsOpenGoToTheNewFile()
    {
        writeFile(ErrorLogFile(),
                  "QarnMulti Error Log\r\n====================\r\n" + QByteArray(131100, 'x') + "\r\n");
        const QString nested =
            QStringLiteral("Error 5 (Invalid procedure call) in procedure p of Form f on line 2");
        int shownBoxes = 0;
        MsgBox::setHandler(
            [&](QMessageBox::Icon, const QString &, const QString &, QMessageBox::StandardButtons) {
                ++shownBoxes;
                WriteErrorLog(nested); // an error raised while the box is open
                return QMessageBox::Ok;
            });
        WriteErrorLog(QStringLiteral("Error 9 (Subscript out of range) in procedure a of Form f on line 1"));
        boxes.install();
        QCOMPARE(shownBoxes, 1);
        const QString text = errorLogText();
        QVERIFY(text.startsWith(QStringLiteral("QarnMulti Error Log\r\n")));
        QVERIFY(text.contains(nested));
        QVERIFY(text.size() < 1000);
        QVERIFY(QFileInfo(oldLogFile()).size() > 131072);
        // An older kept log is replaced by the next full one.
        writeFile(ErrorLogFile(), QByteArray(140000, 'y'));
        WriteErrorLog(QStringLiteral("Error 7 (Out of memory) in procedure b of Form f on line 3"));
        QCOMPARE(QFileInfo(oldLogFile()).size(), qint64(140000));
    }
};

QARN_TEST_MAIN(tst_EventList)
#include "tst_eventlist.moc"
