// The mail client hands messages to the desktop's default mail client, here a stand-in xdg-email
// that records its arguments: a software log of 10 MB, far too long for the tool's command line,
// goes with its archive attached and a short text; a text too long with no file, or with a file
// that cannot go, is refused before the tool starts and leaves one line in the error log; and a
// hand-off under way when the program ends is counted and named in the error log with what was
// still queued.
#include "../core/CoreTestSupport.h"
#include "../platform/XdgEmailStub.h"
#include "MailClient.h"
#include "SMTPMailer.h"
#include "TestTime.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString Subject = QStringLiteral("Software log of Pump House");
const QString ShortText = QStringLiteral("The log is attached: pump 1216.htm");
const MailOrigin Origin{
    QStringLiteral("10.0.0.5:80"),
    QStringLiteral("the software log \"/logs/pump.htm\", archived as \"/logs/pump 1216.htm\"")};
// The error log's line about the delivery, up to its reason.
const QString NotSent = QStringLiteral(
    "E-mail not sent from LogSend, site 10.0.0.5:80; to ops@plant.test; subject \"Software log of Pump "
    "House\"; concerning the software log \"/logs/pump.htm\", archived as \"/logs/pump 1216.htm\"; handed "
    "over at <T>; reason: ");

// A software log of about 10 MB, as the default size limit lets one grow: HTML rows, whose
// characters mostly need percent-encoding in a mailto: address.
QString largeLog()
{
    const QString row =
        QStringLiteral("<tr><td>12/16/26 10:00:00</td><td>12.5</td><td>Tank Low</td></tr>\r\n");
    QString log;
    log.reserve(10 * 1024 * 1024 + row.size());
    while (log.size() < 10 * 1024 * 1024)
        log += row;
    return log;
}

// Matches an error-log entry against the expected one, "<T>" standing for the time of day.
bool matches(const QString &entry, const QString &expected)
{
    QString pattern = QRegularExpression::escape(expected);
    pattern.replace(QStringLiteral("\\<T\\>"), QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')).match(entry).hasMatch();
}
} // namespace

class tst_MailHandOff : public QObject
{
    Q_OBJECT
    XdgEmailStub stub;
    QStringList feedback; // "ID|code|text"

    void listen(SMTPMailer *mailer)
    {
        connect(mailer, &MailSender::Feedback, this,
                [this](const QString &id, const QString &msg, qint16 code) {
                    feedback << id + QLatin1Char('|') + QString::number(code) + QLatin1Char('|') + msg;
                });
    }
    static bool sendLog(SMTPMailer &mailer, const QString &body, const MailAttachment &attachment)
    {
        return mailer.DoSendMessage(QStringLiteral("LogSend"), QString(), 0, QStringLiteral("Desk"),
                                    QString(), QStringLiteral("ops@plant.test"), Subject, body, QString(),
                                    true, QStringLiteral("html"), Origin, attachment);
    }

private slots:
    void init()
    {
        QFile::remove(ErrorLogFile());
        feedback.clear();
    }

    // The archive goes as the attachment, the short text as the body: the operator's mail program
    // opens with the whole log. Nothing is said in the error log.
    void largeLogGoesWithItsArchive()
    {
        QVERIFY(stub.make(0));
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("pump 1216.htm"));
        const QString log = largeLog();
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(log.toLatin1()), qint64(log.size()));
        file.close();

        SMTPMailer mailer;
        listen(&mailer);
        QVERIFY(sendLog(mailer, log, {archive, ShortText}));
        QTRY_COMPARE_WITH_TIMEOUT(
            feedback,
            QStringList{QStringLiteral(
                "LogSend|0|Email information sent to default mail client for 'ops@plant.test'")},
            QarnTest::scaled(10000));
        QCOMPARE(stub.recorded(),
                 (QList<QByteArray>{
                     "--attach", archive.toUtf8(),
                     "mailto:ops@plant.test?subject=Software%20log%20of%20Pump%20House&body=The%20log"
                     "%20is%20attached%3A%20pump%201216.htm"}));
        QCOMPARE(errorLogEntries(), QStringList());
    }

    // Refused before the tool starts: by the mail client as the message comes (no file, or one
    // that is no absolute path), or as it is handed over (a file that is not there). Either way the
    // event list says why, and the error log has one line.
    void refusedBeforeTheToolStarts_data()
    {
        QTest::addColumn<QString>("file"); // <D>: the test's folder
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QString>("reason"); // <F>: the file
        QTest::newRow("no file") << QString() << false
                                 << "the text is too long for the mail program's command line";
        QTest::newRow("relative file") << "pump 1216.htm" << false
                                       << "the attachment 'pump 1216.htm' cannot be handed to the mail "
                                          "program: it is not an absolute path";
        QTest::newRow("the archive is gone")
            << "<D>/pump 1216.htm" << true
            << "the attachment '<F>' cannot be handed to the mail program: it does not exist";
    }
    void refusedBeforeTheToolStarts()
    {
        QFETCH(QString, file);
        QFETCH(bool, queued);
        QFETCH(QString, reason);
        QVERIFY(stub.make(0));
        QTemporaryDir dir;
        file.replace(QStringLiteral("<D>"), dir.path());
        reason.replace(QStringLiteral("<F>"), file);

        SMTPMailer mailer;
        listen(&mailer);
        QCOMPARE(sendLog(mailer, largeLog(), {file, ShortText}), queued);
        QTRY_VERIFY_WITH_TIMEOUT(!feedback.isEmpty() && !mailer.isBusy() && mailer.queueLength() == 0,
                                 QarnTest::scaled(10000));
        QCOMPARE(
            feedback,
            QStringList{QStringLiteral("LogSend|-1|Email not handed to the default mail client: ") + reason});
        QVERIFY(!stub.started());
        const QStringList logged = errorLogEntries();
        QCOMPARE(logged.size(), 1);
        const QString expected =
            NotSent + (queued ? QStringLiteral("the default mail client did not take it: ") : QString()) +
            reason;
        QVERIFY2(matches(logged[0], expected), qPrintable(logged[0]));
    }

    // The program ends while the tool runs and has not yet been taken (its mail program may keep
    // it running): the hand-off is counted with the queue and named first, the tool left to run.
    void handOffUnderWayAtTheEnd()
    {
        QVERIFY(stub.make(0, 3));
        SMTPMailer::Timing timing;
        timing.queue = 20;
        timing.settle = QarnTest::scaled(60000);
        auto *mailer = new SMTPMailer(timing, nullptr);
        QVERIFY(sendLog(*mailer, QStringLiteral("<html>rows</html>"), {}));
        for (const QString &site : {QStringLiteral("Tank Farm"), QStringLiteral("North Gate")})
            QVERIFY(mailer->DoSendMessage(site, QStringLiteral("127.0.0.1"), 2525, QStringLiteral("Desk"),
                                          QStringLiteral("desk@plant.test"), QStringLiteral("ops@plant.test"),
                                          QStringLiteral("Alarm at ") + site, QStringLiteral("Level low")));
        QTRY_VERIFY_WITH_TIMEOUT(stub.started(), QarnTest::scaled(10000));
        QVERIFY(mailer->isBusy());
        QCOMPARE(mailer->queueLength(), 2);
        delete mailer; // the program ends

        const QStringList logged = errorLogEntries();
        const QStringList expected{
            QStringLiteral(
                "The program ended with 3 e-mails not sent (1 being handed to the default mail client "
                "and 2 still queued); the next lines name each."),
            NotSent +
                QStringLiteral("the program ended while it was being handed to the default mail client, "
                               "which had not taken it (xdg-email was left running: the mail program may "
                               "still open it) (1 of 3)"),
            QStringLiteral(
                "E-mail not sent from Tank Farm; to ops@plant.test; subject \"Alarm at Tank Farm\"; "
                "handed over at <T>; reason: the program ended while it was queued (2 of 3)"),
            QStringLiteral(
                "E-mail not sent from North Gate; to ops@plant.test; subject \"Alarm at North Gate\"; "
                "handed over at <T>; reason: the program ended while it was queued (3 of 3)")};
        QVERIFY2(logged.size() == expected.size(), qPrintable(logged.join(QLatin1Char('\n'))));
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(matches(logged[i], expected[i]), qPrintable(logged[i]));
    }
};

// The mail client writes the error log: it goes into a private home.
QARN_CORE_TEST_MAIN(tst_MailHandOff)
#include "tst_mailhandoff.moc"
