// Printing a document in the program's process through the desktop printer: HTML and plain text
// go into a PDF file through the test hook, a job that cannot be written is reported as not printed, and without a default
// printer nothing is printed and the reason is given. The result always comes later, on the UI
// thread, and only while its listener lives.
#include "GuiServices.h"
#include "Print.h"
#include "TestTime.h"

#include <QApplication>
#include <QFile>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int pageCount(const QByteArray &pdf)
{
    // Latin-1 maps each byte to one character, so binary streams pass through unchanged. The
    // pattern counts page objects, and [^s] leaves out the /Pages nodes of the page tree.
    return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}
} // namespace

class tst_Print : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // Starts a job and waits for its result; the result never comes inside the call.
    Print::Result printAndWait(const QString &text, bool html, const QString &title)
    {
        std::optional<Print::Result> result;
        Print::printDocument(text, html, title, this, [&result](const Print::Result &r) { result = r; });
        // This is checked before waiting: a callback run during printDocument itself would already
        // have set the result here.
        const bool inside = result.has_value();
        // QTRY_VERIFY returns from its enclosing function on failure; inside this void lambda that
        // ends only the lambda, so a timeout is recorded as a failure and the "no result" value
        // below is returned.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), QarnTest::scaled(60000)); }();
        if (inside)
            return {false, QStringLiteral("the result came inside the call")};
        return result.value_or(Print::Result{false, QStringLiteral("no result")});
    }

private slots:
    void cleanup()
    {
        // Both hooks are reset after each test so that none inherits another's PDF output; the
        // default-printer test depends on this.
        Print::setPdfOutput(QString());
        Print::setHandler({});
    }

    void documentIntoPdf_data()
    {
        QTest::addColumn<bool>("html");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("severalPages");
        QTest::newRow("html, one page") << true << 3 << false;
        // 400 rows are expected to need more than one page, and 3 rows exactly one.
        QTest::newRow("html, long table") << true << 400 << true;
        QTest::newRow("text, one page") << false << 3 << false;
        QTest::newRow("text, long") << false << 400 << true;
    }
    void documentIntoPdf()
    {
        QFETCH(bool, html);
        QFETCH(int, lines);
        QFETCH(bool, severalPages);
        QString text;
        if (html) {
            text = QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"60\" /></head><body>"
                                  "<table border=1>");
            for (int i = 0; i < lines; ++i)
                text +=
                    QStringLiteral("<tr><td>03/07/26 09:%1:00</td><td><b>1.50 V</b></td></tr>").arg(i % 60);
            text += QStringLiteral("</table></body></html>");
        } else {
            for (int i = 0; i < lines; ++i)
                text += QStringLiteral("10.0.0.5:80 03/07/26 09:05:00 Inlet: 1.50 V\r\n");
        }
        const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
        // The file is removed first so that a PDF left by an earlier row cannot pass the checks
        // below.
        QFile::remove(pdf);
        Print::setPdfOutput(pdf);
        const Print::Result r = printAndWait(text, html, QStringLiteral("log.html"));
        QVERIFY2(r.printed, qPrintable(r.error));
        QVERIFY(r.error.isEmpty());
        const QByteArray bytes = readFile(pdf);
        QVERIFY(bytes.startsWith("%PDF-"));
        QCOMPARE(pageCount(bytes) > 1, severalPages);
        QVERIFY(pageCount(bytes) >= 1);
    }

    void unwritableOutputIsNotPrinted()
    {
        // The folder is never created, so the PDF cannot be written.
        Print::setPdfOutput(dir.filePath(QStringLiteral("missing/folder/job.pdf")));
        const Print::Result r = printAndWait(QStringLiteral("text"), false, QStringLiteral("log.rtf"));
        QVERIFY(!r.printed);
        QVERIFY(!r.error.isEmpty());
    }

    void withoutDefaultPrinterNothingIsPrinted()
    {
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("This machine has a default printer; a job would really be printed.");
        const Print::Result r = printAndWait(QStringLiteral("<html>x</html>"), true, QStringLiteral("a"));
        QVERIFY(!r.printed);
        QCOMPARE(r.error, QStringLiteral("no default printer is set up"));
    }

    // A listener that is gone by the time the job ends hears nothing; the job still ends.
    void resultOfAGoneListenerIsDropped()
    {
        const QString pdf = dir.filePath(QStringLiteral("dropped.pdf"));
        QFile::remove(pdf);
        Print::setPdfOutput(pdf);
        // The listener is deleted right after the job starts, before any event is processed, so
        // the result arrives with its listener gone.
        auto *listener = new QObject;
        bool called = false;
        Print::printDocument(QStringLiteral("text"), false, QStringLiteral("t"), listener,
                             [&called](const Print::Result &) { called = true; });
        delete listener;
        // The %%EOF marker is taken as the sign that the job has finished writing its file.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(pdf).endsWith("%%EOF\n") || readFile(pdf).contains("%%EOF"),
                                 QarnTest::scaled(30000));
        // This gives a result that was queued after the file was finished time to be delivered,
        // before the test checks that it was dropped.
        QTest::qWait(200);
        QVERIFY(!called);
    }

    // A large document is laid out and printed while the UI thread goes on.
    void theUiThreadGoesOnWhileAJobPrints()
    {
        QString text = QStringLiteral("<html><body><table border=1>");
        // 4000 rows make the layout long enough to span many turns of the event loop.
        for (int i = 0; i < 4000; ++i)
            text += QStringLiteral("<tr><td>03/07/26 09:%1:00</td><td><b>1.50 V</b></td><td>x</td></tr>").arg(i % 60);
        text += QStringLiteral("</table></body></html>");
        const QString pdf = dir.filePath(QStringLiteral("large.pdf"));
        Print::setPdfOutput(pdf);
        bool done = false;
        int turns = 0;
        Print::printDocument(text, true, QStringLiteral("large"), this, [&done](const Print::Result &r) {
            QVERIFY(r.printed);
            done = true;
        });
        while (!done) {
            // Each turn handles events for at most 5 ms; turns counts how often the loop ran
            // before the result came.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ++turns;
            QTest::qSleep(1);
        }
        // More than five turns shows that the UI thread kept running its loop while the job
        // printed.
        QVERIFY2(turns > 5, qPrintable(QString::number(turns)));
        QVERIFY(readFile(pdf).startsWith("%PDF-"));
    }
};

int main(int argc, char *argv[])
{
    // The offscreen platform lets the test run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // The XDG folders point into a temporary folder, so nothing is written into the user's own.
    // home is declared before app, so it outlives the application.
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    // The GUI services are installed after the application exists and before any test runs.
    InstallGuiServices();
    tst_Print tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_print.moc"
