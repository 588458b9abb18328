// The event list (PrintMsg, the status-bar text, the queue length) and the error log
// (WriteErrorLog), headless; the main window's display of them is tested in
// tests/app/tst_eventlistwindow.
#include "CoreTestSupport.h"
#include "modLifecycle.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {
// One PrintMsg call as test data: source, text, and whether to replace the last row.
struct Msg
{
    QString src;
    QString msg;
    bool replace = false;
};
} // namespace
// Registers the list type so QTest can hold it in a data column.
Q_DECLARE_METATYPE(QList<Msg>)

// Receives the shell's "open" of the error log in place of a text editor.
struct OpenRecorder
{
    // Paths the program asked to open, in the order asked.
    QStringList opened;
    void install()
    {
        // Records the path and reports success in place of launching anything.
        SystemServices::setShellOpenHandler([this](const QString &path) {
            opened << path;
            return true;
        });
    }
    // Passes an empty handler so the recorder, which captures this, is no longer called once the
    // tests end.
    static void uninstall() { SystemServices::setShellOpenHandler({}); }
};

// fx builds and tears down the site table around each test; factory, boxes and shell are installed
// once in initTestCase and stay for the whole run.
class tst_EventList : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;
    OpenRecorder shell;

    // Flattens each row to "source|message" so a whole list compares in one QCOMPARE.
    static QStringList rows()
    {
        QStringList out;
        for (const EventListRow &r : EventList::instance()->rows())
            out << r.src + QLatin1Char('|') + r.msg;
        return out;
    }
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    // The name a full error log is moved to when the size limit is reached.
    static QString oldLogFile() { return ProgramFolder() + QStringLiteral("/ErrorLog.old.txt"); }

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
        shell.install();
    }
    void cleanupTestCase() { OpenRecorder::uninstall(); }
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
        shell.opened.clear();
        // Both logs are removed so every test starts with no log file, which the errorLog rows
        // without an existing file rely on.
        QFile::remove(ErrorLogFile());
        QFile::remove(oldLogFile());
    }
    void cleanup() { fx.tearDown(); }

    // A new message that is the beginning of the last row's message replaces that row, source
    // included; an equal message also replaces; one that is longer, or differs in case, is added.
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
        // The replace flag overwrites the last row, or adds one when the list is empty.
        QTest::newRow("replace flag") << QList<Msg>{{"a", "one"}, {"b", "two", true}} << QStringList{"b|two"};
        QTest::newRow("replace flag on an empty list adds")
            << QList<Msg>{{"a", "one", true}} << QStringList{"a|one"};
        // An empty source or an empty message adds no row; the first still sets the panel text,
        // the second clears it.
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
        // The text of the status-bar panel "log", announced on every change.
        EventList *list = EventList::instance();
        QSignalSpy changed(list, &EventList::statusTextChanged);
        PrintMsg(QStringLiteral("unit1:80"), QStringLiteral("Command queued: log in"));
        // The panel text is "hh:mm:ss [source]: message" with the current time, so only its form
        // is checked.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\[unit1:80\\]: Command queued: log in$"))
                     .match(list->statusText())
                     .hasMatch(),
                 qPrintable(list->statusText()));
        // Each change is signalled with the new text as the argument.
        QCOMPARE(changed.last().at(0).toString(), list->statusText());
        PrintMsg(QString(), QStringLiteral("only here"));
        // An empty source still gets its empty brackets.
        QVERIFY(list->statusText().endsWith(QStringLiteral(" []: only here")));
        QCOMPARE(changed.last().at(0).toString(), list->statusText());
        PrintMsg(QStringLiteral("x"), QString());
        QCOMPARE(list->statusText(), QString());
        QCOMPARE(changed.last().at(0).toString(), QString());
    }

    // What a unit, a mail server or a file sent shows its control characters as escapes: in the
    // rows, in the panel, in the export (one line a row) and in the error log (one line a message).
    void peerTextIsShownPrintable()
    {
        // Each control character becomes a backslash, x and two lowercase hex digits: BEL as \x07,
        // CR LF as \x0d\x0a, tab as \x09 and ESC as \x1b, while printable text such as "[2J"
        // stays.
        PrintMsg(QStringLiteral("Pump\x07House"), QStringLiteral("Error: 554 no\r\nsuch\tuser\x1b[2J"));
        QCOMPARE(rows(),
                 QStringList{QStringLiteral("Pump\\x07House|Error: 554 no\\x0d\\x0asuch\\x09user\\x1b[2J")});
        QVERIFY(EventList::instance()->statusText().endsWith(
            QStringLiteral("[Pump\\x07House]: Error: 554 no\\x0d\\x0asuch\\x09user\\x1b[2J")));
        const QString exported = ProgramFolder() + QStringLiteral("/events.txt");
        QVERIFY(EventList::instance()->exportTo(exported));
        QFile f(exported);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // One row gives exactly one CR LF in the export, since the row's own CR LF was escaped.
        QCOMPARE(f.readAll().count("\r\n"), 1);
        QFile::remove(ErrorLogFile());
        // A peer's CR LF cannot start a line of its own in the log that would read as a separate
        // error entry.
        WriteErrorLog(QStringLiteral("unit says\r\nError 0 (forged) in procedure x"));
        QVERIFY(errorLogText().contains(
            QStringLiteral("unit says\\x0d\\x0aError 0 (forged) in procedure x\r\n")));
    }

    void listKeepsTheLast101()
    {
        // 150 messages, each different from the one before and not its beginning, so each adds a
        // row.
        for (int i = 1; i <= 150; ++i)
            PrintMsg(QStringLiteral("src"), QStringLiteral("message %1.").arg(i));
        const QStringList r = rows();
        // Only the newest 101 survive: messages 50 through 150.
        QCOMPARE(r.size(), 101);
        QCOMPARE(r.first(), QStringLiteral("src|message 50."));
        QCOMPARE(r.last(), QStringLiteral("src|message 150."));
    }

    void queueInformation()
    {
        // Each queue's new length is announced with the queue it belongs to (the status bar and
        // the settings window's Submit-all buttons show it, see tests/app/tst_eventlistwindow).
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("pw"));
        INETThread *q = MeterAt(0)->QueObj();
        INETThread *other = MeterAt(1)->QueObj();
        q->SetSubmitAllPending(INETThread::LabelsRun, true);
        QSignalSpy announced(SiteEvents::instance(), &SiteEvents::queueLengthChanged);
        // One signal per call, carrying the new length and the queue, even when calls alternate
        // between queues.
        UpdateQueueInformation(5, q);
        UpdateQueueInformation(3, other);
        UpdateQueueInformation(1, q);
        QCOMPARE(announced.size(), 3);
        const QList<std::pair<qint16, const INETThread *>> expected{{5, q}, {3, other}, {1, q}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(announced[i].at(0).value<qint16>(), expected[i].first);
            QCOMPARE(announced[i].at(1).value<const INETThread *>(), expected[i].second);
        }
        // The queue's own changes are announced the same way.
        announced.clear();
        // Adding a request emits once with the queue's size after the add.
        q->AddQue(QStringLiteral("vardata.htm"), MeterAt(0)->HostPortIDx(), QStringLiteral("vardata.htm"),
                  QString(), 5000, QString());
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced[0].at(0).value<qint16>(), qint16(q->Queue().size()));
        QCOMPARE(announced[0].at(1).value<const INETThread *>(), q);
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
        // A message equal to the last one written is not written again.
        QTest::newRow("repeat dropped") << QByteArray() << QStringList{e9, e9} << QStringList{e9} << 0;
        QTest::newRow("line 11 after line 9 written")
            << QByteArray() << QStringList{e9, e11} << QStringList{e9, e11} << 0;
        // e1 is the beginning of e11, so it counts as a repeat and is dropped, while e11 after e9
        // differs and is written.
        QTest::newRow("line 1 after line 11 dropped")
            << QByteArray() << QStringList{e11, e1} << QStringList{e11} << 0;
        // Messages with error number 400 or 401 are dropped, and the next message is still
        // written.
        QTest::newRow("400 and 401 dropped")
            << QByteArray()
            << QStringList{"Error 400 (x) in procedure p of Form f on line 1", "Error 401 (y) z", e9}
            << QStringList{e9} << 0;
        // With no text after the number it is not read as an error number, so the line is kept.
        QTest::newRow("two words are no error number")
            << QByteArray() << QStringList{"Error 400"} << QStringList{"Error 400"} << 0;
        // A log already at the limit is moved aside before writing; both messages then go into a
        // fresh file and one box is shown.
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
            // The header plus 131072 filler bytes and a CR LF; this exact content must reappear in
            // the kept old file.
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
        // Each entry is the version "1.0.0", the date as MMddyy, the time as four digits and the
        // message, separated by single spaces.
        const QRegularExpression entry(QStringLiteral("^1\\.0\\.0 (\\d{6}) (\\d{4}) (.*)$"));
        for (int i = 0; i < entries.size(); ++i) {
            const auto m = entry.match(lines[i + 2]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i + 2]));
            QCOMPARE(m.captured(3), entries[i]);
            QCOMPARE(m.captured(1), QDateTime::currentDateTime().toString(QStringLiteral("MMddyy")));
        }
        // this-> is needed because the fetched int boxes hides the member recorder of the same
        // name.
        QCOMPARE(this->boxes.texts.size(), boxes);
        if (boxes) {
            // The full log is kept under the old name and shown; the user is asked to send it.
            QFile old(oldLogFile());
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), full);
            QCOMPARE(shell.opened, QStringList{oldLogFile()});
            // Captioned with the program's title, without the version, like every other box.
            QCOMPARE(this->boxes.titles.first(), QStringLiteral("QarnMulti"));
            QCOMPARE(this->boxes.texts.first(),
                     QStringLiteral(
                         "'ErrorLog.txt' is too large, indicating there's something wrong with the software "
                         "and/or its components.\r\n\r\nPlease email the contents of 'ErrorLog.txt' shown in "
                         "the Notepad window to Qarn Systems's support team."));
        } else {
            // Below the limit nothing is moved and nothing is opened.
            QVERIFY(!QFile::exists(oldLogFile()));
            QVERIFY(shell.opened.isEmpty());
        }
    }

    void errorsWhileTheSizeBoxIsOpenGoToTheNewFile()
    {
        // Past the limit, so the first write moves this file aside and shows the box.
        writeFile(ErrorLogFile(),
                  "QarnMulti Error Log\r\n====================\r\n" + QByteArray(131100, 'x') + "\r\n");
        const QString nested =
            QStringLiteral("Error 5 (Invalid procedure call) in procedure p of Form f on line 2");
        int shownBoxes = 0;
        // The handler writes another error from inside the box, as an error raised while the box
        // waits would.
        MsgBox::setHandler([&](MsgBox::Icon, const QString &, const QString &, MsgBox::StandardButtons) {
            ++shownBoxes;
            WriteErrorLog(nested); // an error raised while the box is open
            return MsgBox::Ok;
        });
        WriteErrorLog(QStringLiteral("Error 9 (Subscript out of range) in procedure a of Form f on line 1"));
        // Puts the recording handler back for the rest of the run.
        boxes.install();
        // Only one box: the nested write finds the fresh small file and goes into it without a
        // second move.
        QCOMPARE(shownBoxes, 1);
        const QString text = errorLogText();
        QVERIFY(text.startsWith(QStringLiteral("QarnMulti Error Log\r\n")));
        QVERIFY(text.contains(nested));
        // The fresh log holds just the header and the few entries, far below the old size.
        QVERIFY(text.size() < 1000);
        QVERIFY(QFileInfo(oldLogFile()).size() > 131072);
        // An older kept log is replaced by the next full one.
        writeFile(ErrorLogFile(), QByteArray(140000, 'y'));
        WriteErrorLog(QStringLiteral("Error 7 (Out of memory) in procedure b of Form f on line 3"));
        QCOMPARE(QFileInfo(oldLogFile()).size(), qint64(140000));
    }
};

QARN_CORE_TEST_MAIN(tst_EventList)
#include "tst_eventlist.moc"
