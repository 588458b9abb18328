// The settings window's Alarms page and its settings file, with the main window and the site core,
// the site's requests answered by a scripted request object: the lists, an alarm shown from the
// site record (also a stored sequence the page cannot show), the edits that open Submit, Submit
// and its refusals, the alarm list sending an edited alarm before it opens, "Submit all
// sequences", and Export and Import through the window with their dialogs answered by the test.
#include "AlarmSequence.h"
#include "SettingsSubmits.h"
#include "SettingsTestSupport.h"
#include "UnitSettingsFile.h"
#include "frmSettings_Sequences.h"

namespace {
// The golden file of the headless tests: what it gives each box and alarm.
const QString GoldenFile = QStringLiteral(QARN_SOURCE_DIR "/tests/settings/data/exported-settings.txt");
} // namespace

class tst_SequencePage : public QObject
{
    Q_OBJECT
    SettingsWindowFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;
    QTemporaryDir m_dir;

    // The file dialogs the window showed, and the answers the test gives them (empty: cancelled).
    FileDialogRecorder fileDialogs;
    QList<FileDialogRecorder::Seen> &dialogs = fileDialogs.dialogs;
    QStringList &answers = fileDialogs.answers;

    SequencesPage *page() const { return qobject_cast<SequencesPage *>(frmSettings::Current()->page[3]); }
    // The page as it shows an alarm: event, actions and pauses.
    QString shown() const
    {
        SequencesPage *p = page();
        QStringList parts{QString::number(p->cmbEvent->currentIndex())};
        for (int k = 0; k < 3; ++k)
            parts << QString::number(p->cmbAction[k]->currentIndex()) + QLatin1Char('/') + p->txtPause[k]->text();
        return parts.join(QLatin1Char(' '));
    }
    // A record with sequences and labels the page can show, and an admin site.
    frmSettings *openAsAdmin()
    {
        fx.addSite(3);
        LocationRecord *rec = fx.record();
        for (int i = 0; i < 9; ++i) {
            rec->AlarmSeq[i] = QString(11, QLatin1Char('@'));
            rec->AlarmLabel[i] = QStringLiteral("Alarm %1").arg(i + 1);
        }
        rec->AlarmSeq[0] = QStringLiteral("AEAf@@@@@@@");
        rec->AlarmLabel[0] = QStringLiteral("Mains Fail");
        rec->AlarmSeq[1] = QStringLiteral("`V}RW|[N{\\@");
        return fx.open();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QByteArray fileBytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString line(const QByteArray &bytes, int n) // 1-based
    {
        return QString::fromLatin1(bytes.split('\n').value(n - 1)).chopped(1);
    }
    // What the window's boxes and check box show, and the alarms as the window holds them.
    QStringList windowState() const
    {
        QStringList out;
        for (const QString &key : UnitSettingsFile::SettingKeys() + UnitSettingsFile::LabelKeys()) {
            const QString name = UnitSettingsFile::ControlName(key);
            out << (key == UnitSettingsFile::StaticKey ? (check(name)->isChecked() ? "on" : "off") : box(name)->text());
        }
        for (int i = 0; i < 9; ++i)
            out << page()->HeldSequence(i) << page()->HeldLabel(i);
        return out;
    }

private slots:
    void initTestCase()
    {
        InstallSettingsTestServices(factory, boxes);
        fileDialogs.install();
    }
    void cleanupTestCase() { FileDialogRecorder::uninstall(); }
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
        fileDialogs.clear();
        SetWorkspaceFile(ProgramFolder() + QStringLiteral("/sequences-test.qvw"));
    }
    void cleanup()
    {
        fx.tearDown();
    }

    void pageShowsTheRecord()
    {
        QVERIFY(openAsAdmin());
        SequencesPage *p = page();
        QCOMPARE(p->cmbSeq->count(), 9);
        QCOMPARE(p->cmbSeq->itemText(8), QStringLiteral("9"));
        QCOMPARE(p->cmbEvent->count(), 33);
        QCOMPARE(p->cmbEvent->itemText(0), QStringLiteral("Disabled"));
        for (QComboBox *a : p->cmbAction) {
            QCOMPARE(a->count(), 24);
            QCOMPARE(a->itemText(23), QStringLiteral("Reset the Unit"));
        }
        // The window opens on alarm 1.
        QCOMPARE(p->cmbSeq->currentIndex(), 0);
        QCOMPARE(shown(), QStringLiteral("1 5/100 0/0 0/0"));
        QCOMPARE(p->txtAlarmLabel->text(), QStringLiteral("Mains Fail"));
        QVERIFY(!p->cmdSeqSubmit->isEnabled());
        QVERIFY(p->cmdSeqSubmitAll->isEnabled());
        p->cmbSeq->setCurrentIndex(1);
        QCOMPARE(shown(), QStringLiteral("32 22/3800 23/3747 14/3686"));
        QCOMPARE(p->txtAlarmLabel->text(), QStringLiteral("Alarm 2"));
        QVERIFY(!p->cmdSeqSubmit->isEnabled());

        // A stored sequence of another length leaves the page as it was; the label follows.
        for (const QString &bad : {QStringLiteral("@@@@@@@@@@"), QStringLiteral("@@@@@@@@@@@@"), QString()}) {
            fx.record()->AlarmSeq[2] = bad;
            p->cmbSeq->setCurrentIndex(1);
            p->cmbSeq->setCurrentIndex(2);
            QCOMPARE(shown(), QStringLiteral("32 22/3800 23/3747 14/3686"));
            QCOMPARE(p->txtAlarmLabel->text(), QStringLiteral("Alarm 3"));
        }
        // "?" chooses nothing; an index beyond a list is refused and logged, the list keeping its
        // choice; a pause beyond 3800 read from the unit is shown as 3800.
        QFile::remove(ErrorLogFile());
        fx.record()->AlarmSeq[3] = QStringLiteral("?a@@A@@@}~@");
        p->cmbSeq->setCurrentIndex(3);
        QCOMPARE(shown(), QStringLiteral("-1 22/0 1/0 0/3800"));
        QVERIFY2(errorLogText().contains(QLatin1String(
                     "Error 380 (Invalid property value) in procedure ParseSequence of Form frmSettings")),
                 qPrintable(errorLogText()));
        QCOMPARE(fx.record()->AlarmSeq[3], QStringLiteral("?a@@A@@@}~@"));
        // Nothing was sent by showing alarms.
        QCOMPARE(queuedRequests(fx.key), (QStringList{"setdata.htm", "alarmdata.htm"}));
    }

    void editsOpenSubmit()
    {
        QVERIFY(openAsAdmin());
        SequencesPage *p = page();
        p->activateWindow();
        p->cmbEvent->setCurrentIndex(2);
        QVERIFY(p->cmdSeqSubmit->isEnabled());
        p->cmbEvent->setCurrentIndex(1);
        QVERIFY(!p->cmdSeqSubmit->isEnabled());
        p->cmbAction[2]->setCurrentIndex(3);
        QVERIFY(p->cmdSeqSubmit->isEnabled());
        p->cmbAction[2]->setCurrentIndex(0);
        QVERIFY(!p->cmdSeqSubmit->isEnabled());
        // 61.6 and 62 are the same pause; 100.4 is 100.
        typeInto(p->txtPause[0], QStringLiteral("100.4"));
        QVERIFY(!p->cmdSeqSubmit->isEnabled());
        typeInto(p->txtPause[0], QStringLiteral("101"));
        QVERIFY(p->cmdSeqSubmit->isEnabled());
        typeInto(p->txtPause[1], QStringLiteral("3801"));
        QCOMPARE(p->txtPause[1]->text(), QStringLiteral("3800"));
        typeInto(p->txtPause[1], QStringLiteral("-5"));
        QCOMPARE(p->txtPause[1]->text(), QStringLiteral("-5"));
        typeInto(p->txtPause[1], QStringLiteral("0"));
        typeInto(p->txtPause[0], QStringLiteral("100"));
        QVERIFY(!p->cmdSeqSubmit->isEnabled());
        // The label: 14 characters are typed at most; the last change decides, so a sequence
        // edit whose label is then typed back to the stored one leaves Submit closed.
        typeInto(p->txtAlarmLabel, QStringLiteral("Mains Failure 12"));
        QCOMPARE(p->txtAlarmLabel->text(), QStringLiteral("Mains Failure "));
        QVERIFY(p->cmdSeqSubmit->isEnabled());
        p->cmbEvent->setCurrentIndex(3);
        typeInto(p->txtAlarmLabel, QStringLiteral("Mains Fail"));
        QVERIFY(!p->cmdSeqSubmit->isEnabled());
    }

    void submitAndItsRefusals()
    {
        QVERIFY(openAsAdmin());
        SequencesPage *p = page();
        p->cmbSeq->setCurrentIndex(3);
        QCOMPARE(shown(), QStringLiteral("0 0/0 0/0 0/0"));
        p->cmbEvent->setCurrentIndex(25);
        p->cmbAction[0]->setCurrentIndex(13);
        typeInto(p->txtPause[0], QStringLiteral("61.6"));
        typeInto(p->txtAlarmLabel, QStringLiteral("Flood"));
        QVERIFY(p->cmdSeqSubmit->isEnabled());
        QTest::mouseClick(p->cmdSeqSubmit, Qt::LeftButton);
        QVERIFY(!p->cmdSeqSubmit->isEnabled());
        QCOMPARE(fx.record()->AlarmSeq[3], QStringLiteral("YMA@@@@@@@@"));
        QCOMPARE(fx.record()->AlarmLabel[3], QStringLiteral("Flood"));
        QCOMPARE(queuedRequests(fx.key).mid(2), (QStringList{"newdata_sp=YMA@@@@@@@@&param_sp=0&cmd3_sp=3",
                                                             "newdata_sp=Flood&param_sp=1&cmd3_sp=3"}));
        QVERIFY(boxes.texts.isEmpty());

        // Refused, whatever characters the pause gives: nothing stored or sent, Submit stays open.
        for (const QString &pause : {QStringLiteral("-124"), QStringLiteral("-1")}) {
            typeInto(p->txtPause[0], pause);
            QVERIFY(p->cmdSeqSubmit->isEnabled());
            QTest::mouseClick(p->cmdSeqSubmit, Qt::LeftButton);
            QCOMPARE(boxes.texts.takeLast(), SettingsSubmit::AlarmRefusedMessage(3));
            QVERIFY(p->cmdSeqSubmit->isEnabled());
            QCOMPARE(fx.record()->AlarmSeq[3], QStringLiteral("YMA@@@@@@@@"));
            QCOMPARE(queuedRequests(fx.key).size(), 4);
        }
        typeInto(p->txtPause[0], QStringLiteral("62"));
        typeInto(p->txtAlarmLabel, QStringLiteral("Flood?"));
        QTest::mouseClick(p->cmdSeqSubmit, Qt::LeftButton);
        QCOMPARE(boxes.texts.takeLast(), SettingsSubmit::AlarmRefusedMessage(3));
        QCOMPARE(fx.record()->AlarmLabel[3], QStringLiteral("Flood"));
        // A list without a choice, until one is made.
        typeInto(p->txtAlarmLabel, QStringLiteral("Flood"));
        p->cmbAction[1]->setCurrentIndex(-1);
        QVERIFY(p->cmdSeqSubmit->isEnabled());
        QTest::mouseClick(p->cmdSeqSubmit, Qt::LeftButton);
        QCOMPARE(boxes.texts.size(), 1);
        p->cmbAction[1]->setCurrentIndex(2);
        QTest::mouseClick(p->cmdSeqSubmit, Qt::LeftButton);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(fx.record()->AlarmSeq[3], QStringLiteral("YMA@B@@@@@@"));
        // The newer commands of alarm 4 replace the ones still waiting.
        QCOMPARE(queuedRequests(fx.key).mid(2), (QStringList{"newdata_sp=YMA@B@@@@@@&param_sp=0&cmd3_sp=3",
                                                             "newdata_sp=Flood&param_sp=1&cmd3_sp=3"}));
    }

    void openingTheListSendsTheEditedAlarm()
    {
        QVERIFY(openAsAdmin());
        SequencesPage *p = page();
        typeInto(p->txtAlarmLabel, QStringLiteral("Mains"));
        p->cmbSeq->showPopup();
        QCOMPARE(queuedRequests(fx.key).mid(2), (QStringList{"newdata_sp=AEAf@@@@@@@&param_sp=0&cmd3_sp=0",
                                                             "newdata_sp=Mains&param_sp=1&cmd3_sp=0"}));
        p->cmbSeq->hidePopup();
        // Nothing edited: opening the list sends nothing.
        p->cmbSeq->showPopup();
        p->cmbSeq->hidePopup();
        QCOMPARE(queuedRequests(fx.key).size(), 4);
    }

    void nothingOpensBelowAdmin()
    {
        fx.addSite(2);
        fx.record()->AlarmSeq[0] = QStringLiteral("AEAf@@@@@@@");
        QVERIFY(fx.open());
        SequencesPage *p = page();
        QVERIFY(!p->cmbSeq->isEnabled() && !p->cmbEvent->isEnabled() && !p->cmbAction[0]->isEnabled());
        QVERIFY(!p->cmdSeqSubmitAll->isEnabled());
        p->cmbEvent->setCurrentIndex(4);
        typeInto(p->txtPause[2], QStringLiteral("7"));
        typeInto(p->txtAlarmLabel, QStringLiteral("x"));
        QVERIFY(!p->cmdSeqSubmit->isEnabled());
    }

    void submitAllSequences()
    {
        QVERIFY(openAsAdmin());
        SequencesPage *p = page();
        p->cmbSeq->setCurrentIndex(3);
        p->cmbEvent->setCurrentIndex(2);
        QVERIFY(p->cmdSeqSubmit->isEnabled());
        QTest::mouseClick(p->cmdSeqSubmitAll, Qt::LeftButton);
        QVERIFY(!p->cmdSeqSubmitAll->isEnabled());
        QVERIFY(!p->cmdSeqSubmit->isEnabled());
        // The two pages of the load and the 18 commands: alarm 4 from the page, the others in order.
        QCOMPARE(p->cmdSeqSubmitAll->text(), QStringLiteral("Processing #20"));
        const QStringList q = queuedRequests(fx.key).mid(2);
        QCOMPARE(q.size(), 18);
        QCOMPARE(q[0], QStringLiteral("newdata_sp=B@@@@@@@@@@&param_sp=0&cmd3_sp=3"));
        QCOMPARE(q[1], QStringLiteral("newdata_sp=Alarm 4&param_sp=1&cmd3_sp=3"));
        QCOMPARE(q[2], QStringLiteral("newdata_sp=AEAf@@@@@@@&param_sp=0&cmd3_sp=0"));
        QCOMPARE(q[5], QStringLiteral("newdata_sp=Alarm 2&param_sp=1&cmd3_sp=1"));
        QCOMPARE(q[17], QStringLiteral("newdata_sp=Alarm 9&param_sp=1&cmd3_sp=8"));
        QStringList alarms;
        for (const QString &c : q)
            alarms << c.right(1);
        QCOMPARE(alarms.join(QString()), QStringLiteral("330011224455667788"));
        fx.drain();
        QCOMPARE(p->cmdSeqSubmitAll->text(), QStringLiteral("Submit all sequences"));
        QVERIFY(p->cmdSeqSubmitAll->isEnabled());
    }

    void exportThroughTheWindow()
    {
        QVERIFY(openAsAdmin());
        LocationRecord *rec = fx.record();
        // What the boxes show goes out, sent or not.
        typeInto(box(QStringLiteral("txtLowerSet(0)")), QStringLiteral("77"));
        typeInto(box(QStringLiteral("txtLblL(0)")), QStringLiteral("Tank Farm"));
        const QString file = path(QStringLiteral("export.txt"));

        // Cancelled: nothing is written.
        QTest::mouseClick(button(QStringLiteral("cmdExport")), Qt::LeftButton);
        QCOMPARE(dialogs.size(), 1);
        const FileDialogRecorder::Seen &d = dialogs[0];
        QCOMPARE(d.title, QStringLiteral("Export Settings File"));
        QVERIFY(d.save);
        QCOMPARE(d.suffix, QStringLiteral("txt"));
        QCOMPARE(d.filters, (QStringList{"Tollaven 2 Settings File (*.txt) (*.txt)", "All files (*.*) (*)"}));
        QCOMPARE(d.proposed, ProgramFolder() + QStringLiteral("/unit1_80 Exported Settings.txt"));
        QVERIFY(!QFile::exists(d.proposed));

        answers << file;
        QTest::mouseClick(button(QStringLiteral("cmdExport")), Qt::LeftButton);
        const QByteArray bytes = fileBytes(file);
        QCOMPARE(bytes.count("\r\n"), 83);
        QCOMPARE(line(bytes, 1), QStringLiteral("seta0<%%>77"));
        QCOMPARE(line(bytes, 29), QStringLiteral("seti0<%%>") + box(QStringLiteral("txtScalar(0)"))->text());
        QCOMPARE(line(bytes, 33), QStringLiteral("sets<%%>off"));
        QCOMPARE(line(bytes, 38), QStringLiteral("LBLS"));
        QCOMPARE(line(bytes, 39), QStringLiteral("lbll0<%%>Tank Farm"));
        QCOMPARE(line(bytes, 65), QStringLiteral("ALARMS"));
        QCOMPARE(line(bytes, 67), QStringLiteral("`V}RW|[N{\\@"));
        QCOMPARE(line(bytes, 75), QStringLiteral("Mains Fail"));
        QCOMPARE(rec->LowerAlarm[0].Tolerance, quint8(0));
        QCOMPARE(queuedRequests(fx.key), (QStringList{"setdata.htm", "alarmdata.htm"}));

        // A file that cannot be written: the user is told, and the error log has it.
        answers << path(QStringLiteral("no/such/folder/export.txt"));
        QTest::mouseClick(button(QStringLiteral("cmdExport")), Qt::LeftButton);
        QVERIFY(boxes.texts.last().startsWith(QLatin1String("The settings could not be written to ")));
        QVERIFY(errorLogText().contains(QLatin1String("in procedure ProcessSettingsExport of Form frmSettings")));
    }

    void importRoundTrip()
    {
        QVERIFY(openAsAdmin());
        check(QStringLiteral("chkStatIP"))->click();
        typeInto(box(QStringLiteral("txtUpperONAlarmDet(2)")), QStringLiteral("44"));
        const QStringList before = windowState();
        const QString file = path(QStringLiteral("roundtrip.txt"));
        answers << file;
        QTest::mouseClick(button(QStringLiteral("cmdExport")), Qt::LeftButton);
        QVERIFY(QFile::exists(file));

        // Changed after the export, then the file read back: everything as it was.
        typeInto(box(QStringLiteral("txtUpperONAlarmDet(2)")), QStringLiteral("9"));
        typeInto(box(QStringLiteral("txtLblR(1)")), QStringLiteral("Fan"));
        check(QStringLiteral("chkStatIP"))->click();
        fx.record()->AlarmSeq[5] = QStringLiteral("B@@@@@@@@@@");
        fx.record()->AlarmLabel[0] = QStringLiteral("Other");
        answers << file;
        QTest::mouseClick(button(QStringLiteral("cmdImport")), Qt::LeftButton);
        const FileDialogRecorder::Seen &d = dialogs.last();
        QCOMPARE(d.title, QStringLiteral("Import Settings File"));
        QVERIFY(!d.save);
        QCOMPARE(d.suffix, QString());
        QCOMPARE(windowState(), before);
        QCOMPARE(page()->txtAlarmLabel->text(), QStringLiteral("Mains Fail"));
        QVERIFY(boxes.texts.isEmpty());
        // The record keeps what it held until the alarms are sent.
        QCOMPARE(fx.record()->AlarmSeq[5], QStringLiteral("B@@@@@@@@@@"));
        QCOMPARE(fx.record()->AlarmLabel[0], QStringLiteral("Other"));

        // Cancelled, or a file that is not there: nothing happens.
        typeInto(box(QStringLiteral("txtLblR(1)")), QStringLiteral("Fan"));
        QTest::mouseClick(button(QStringLiteral("cmdImport")), Qt::LeftButton);
        answers << path(QStringLiteral("missing.txt"));
        QTest::mouseClick(button(QStringLiteral("cmdImport")), Qt::LeftButton);
        QCOMPARE(box(QStringLiteral("txtLblR(1)"))->text(), QStringLiteral("Fan"));
        QVERIFY(boxes.texts.isEmpty());
    }

    void importFillsTheWindowForSubmitting()
    {
        QVERIFY(openAsAdmin());
        answers << GoldenFile;
        QTest::mouseClick(button(QStringLiteral("cmdImport")), Qt::LeftButton);
        QVERIFY(boxes.texts.isEmpty());
        // The boxes as typed: their Submits open where the value differs from the record.
        QCOMPARE(box(QStringLiteral("txtLowerSet(0)"))->text(), QStringLiteral("10"));
        QVERIFY(button(QStringLiteral("cmdLowerSubmit(0)"))->isEnabled());
        QCOMPARE(box(QStringLiteral("txtScalar(3)"))->text(), QStringLiteral("-3.5"));
        QVERIFY(button(QStringLiteral("cmdScalarSubmit(3)"))->isEnabled());
        QCOMPARE(box(QStringLiteral("txtLblL(3)"))->text(), QStringLiteral("Température"));
        QVERIFY(button(QStringLiteral("cmdLblLSubmit(3)"))->isEnabled());
        QCOMPARE(box(QStringLiteral("txtLblP(2)"))->text(), QStringLiteral("°C"));
        QVERIFY(check(QStringLiteral("chkStatIP"))->isChecked());
        QCOMPARE(box(QStringLiteral("txtStatIP(0)"))->text(), QStringLiteral("192"));
        // The alarms are held by the page, which shows alarm 1; the record and the unit have
        // nothing of them yet.
        QCOMPARE(page()->HeldSequence(2), QStringLiteral("[K@]@@^@@@@"));
        QCOMPARE(fx.record()->AlarmSeq[2], QStringLiteral("@@@@@@@@@@@"));
        QCOMPARE(page()->HeldLabel(8), QStringLiteral("Alarm 9"));
        QCOMPARE(shown(), QStringLiteral("1 5/100 0/0 0/0"));
        QCOMPARE(fx.record()->LowerAlarm[0].Tolerance, quint8(0));
        QVERIFY(!fx.record()->StaticIPEnabled);
        QCOMPARE(queuedRequests(fx.key), (QStringList{"setdata.htm", "alarmdata.htm"}));
        // Submitted as any edit is.
        QTest::mouseClick(button(QStringLiteral("cmdLowerSubmit(0)")), Qt::LeftButton);
        QTest::mouseClick(page()->cmdSeqSubmitAll, Qt::LeftButton);
        const QStringList q = queuedRequests(fx.key);
        QCOMPARE(q[2], QStringLiteral("param_sp=0&newdata_sp=10&cmd2_sp=a"));
        QVERIFY(q.contains(QStringLiteral("newdata_sp=[K@]@@^@@@@&param_sp=0&cmd3_sp=2")));
        QCOMPARE(q.size(), 2 + 1 + 18);
    }

    void damagedImportIsRefusedLineByLine()
    {
        QVERIFY(openAsAdmin());
        QList<QByteArray> lines = fileBytes(GoldenFile).split('\n');
        lines[0] = "seta1<%%>55\r";
        lines[67] = "@X@@@@@@@@@\r"; // sequence of alarm 3
        lines[75] = "Mains Failure 2\r"; // label of alarm 2: 15 characters
        lines[82] = "Gate=\r";
        const QString file = path(QStringLiteral("damaged.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines.join('\n'));
        f.close();
        answers << file;
        QTest::mouseClick(button(QStringLiteral("cmdImport")), Qt::LeftButton);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.texts[0], QStringLiteral("These lines of ") + file +
                                     QStringLiteral(" were not imported:\n\n"
                                                    "Line 1: does not hold seta0<%%>\n"
                                                    "Line 68: alarm sequence #3 action 1 not of the list\n"
                                                    "Line 76: alarm label #2 longer than 14 characters\n"
                                                    "Line 83: alarm label #9 holds &, =, # or ?"));
        // The refused lines leave their box and record entries; the others are taken.
        QCOMPARE(box(QStringLiteral("txtLowerSet(0)"))->text(), QStringLiteral("0"));
        QCOMPARE(box(QStringLiteral("txtLowerSet(1)"))->text(), QStringLiteral("11"));
        const LocationRecord *rec = fx.record();
        QCOMPARE(rec->AlarmSeq[2], QStringLiteral("@@@@@@@@@@@"));
        QCOMPARE(rec->AlarmLabel[1], QStringLiteral("Alarm 2"));
        QCOMPARE(rec->AlarmLabel[8], QStringLiteral("Alarm 9"));
        QCOMPARE(rec->AlarmSeq[1], QStringLiteral("`V}RW|[N{\\@"));
        QCOMPARE(rec->AlarmLabel[0], QStringLiteral("Mains Fail"));
        QCOMPARE(queuedRequests(fx.key), (QStringList{"setdata.htm", "alarmdata.htm"}));
    }
};

QARN_TEST_MAIN(tst_SequencePage)
#include "tst_sequencepage.moc"
