// The settings window's Logging page, driven as an operator does: the site's settings shown (the
// schedules' summaries and the details panel with English weekday names), schedules changed and
// their details confirmed, the whole-number boxes (Enter, and a negative or too large number left
// in a box when the window closes), the whole page stored and carried through the workspace, the
// log file chosen in the save dialog, opened and cleared, the default formats, a variable picked
// from the pick menu, the test file of the templates (and one that cannot be written), and the
// alarm markers.
#include "../../ui/TypeText.h"
#include "Background.h"
#include "LogFormats.h"
#include "SettingsTestSupport.h"
#include "SoftwareLogCycle.h"
#include "TestTime.h"
#include "WorkspaceFormat.h"
#include "frmSettings_Logging.h"
#include "modDLG.h"
#include "modSoftwareLog.h"
#include "modWorkspace.h"

#include <QComboBox>
#include <QDataStream>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTimer>

#include <future>

#include <sys/stat.h>

class tst_LoggingPage : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;
    const QString key = QStringLiteral("unit1:80");
    QStringList opened;
    int beeps = 0;

    // What a site's log path names, and what comes of opening it.
    enum LogKind { LogFile, ElfProgram, JavaArchive, LinkToProgram, Folder, Fifo, LinkLoop, NoLog };

    SiteState *site() const { return MeterAt(Host2Index(key)); }
    LocationRecord *record() const { return LocationAt(Host2Index(key)); }
    LogSettings &log() const { return record()->Logging; }

    void addSite(qint16 level = 3)
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("adm"));
        site()->setAccLevel(level);
        log().LogFile = Options().DataFolder() + QStringLiteral("/unit1_80 Software Log.html");
        fx.main->lstDisplay->setCurrentIndex(fx.item(fx.rowCount() - 1));
        emit fx.main->mnuLocations->aboutToShow();
    }
    // The site, its data folder (and so its default log) named as given under the program folder
    // until the next test sets the fixture up again.
    QString addSiteWithDataFolder(const QString &folder)
    {
        Options().setDataFolder(ProgramFolder() + QLatin1Char('/') + folder);
        QDir().mkpath(Options().DataFolder());
        addSite();
        const QString defaultPath = DefaultLogFilePath(key);
        return log().LogFile == defaultPath ? defaultPath : QString();
    }
    LoggingPage *open()
    {
        fx.main->mnuSettings->trigger();
        frmSettings *w = frmSettings::Current();
        return w ? w->Logging() : nullptr;
    }
    static void closeWindow()
    {
        if (frmSettings *w = frmSettings::Current())
            w->close();
    }
    // The operator picks a schedule from its list.
    static void chooseMode(QComboBox *c, int mode)
    {
        c->setCurrentIndex(mode);
        emit c->activated(mode);
    }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    // A zip archive holding one file, stored as it is: enough of a Java archive for its kind.
    static QByteArray storedZip(const QByteArray &name, const QByteArray &data)
    {
        quint32 crc = 0xFFFFFFFFu;
        for (const char c : data) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc = ~crc;
        QByteArray zip;
        QDataStream out(&zip, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        const auto entry = [&](quint32 signature, bool central) {
            out << signature << quint16(20);
            if (central)
                out << quint16(20);
            out << quint16(0) << quint16(0) << quint32(0) << crc << quint32(data.size()) << quint32(data.size())
                << quint16(name.size()) << quint16(0);
            if (central)
                out << quint16(0) << quint16(0) << quint16(0) << quint32(0) << quint32(0);
            out.writeRawData(name.constData(), int(name.size()));
        };
        entry(0x04034b50u, false);
        out.writeRawData(data.constData(), int(data.size()));
        const quint32 centralAt = quint32(zip.size());
        entry(0x02014b50u, true);
        const quint32 centralSize = quint32(zip.size()) - centralAt;
        out << quint32(0x06054b50u) << quint16(0) << quint16(0) << quint16(1) << quint16(1) << centralSize
            << centralAt << quint16(0);
        return zip;
    }
    // Waits until the work queued on the log's folder so far has run and handed back its outcome.
    bool afterLogWork(const QString &file)
    {
        bool after = false;
        Background::run<bool>(
            fx.main, LogQueue(file), [] { return true; }, [&after](bool) { after = true; });
        return QTest::qWaitFor([&after] { return after; }, QarnTest::scaled(10000));
    }
    // The site with a text log of one line, its path.
    QString textLogOfSite()
    {
        addSite();
        const QString file = Options().DataFolder() + QStringLiteral("/unit1_80 log.txt");
        log().LogFile = file;
        log().LogFormat = {QString(), QStringLiteral("%sitename entry")};
        writeFile(file, "before the stall\r\n");
        return file;
    }
    // The folder of a log stops answering until release(), at the latest when the stall goes.
    class FolderStall
    {
    public:
        explicit FolderStall(const QString &file)
        {
            Background::start(LogQueue(file), [gate = m_answer.get_future().share()] { gate.wait(); });
        }
        ~FolderStall() { release(); }
        void release()
        {
            if (!std::exchange(m_released, true))
                m_answer.set_value();
        }

    private:
        std::promise<void> m_answer;
        bool m_released = false;
    };
    static void typeInto(QPlainTextEdit *b, const QString &text)
    {
        b->setFocus();
        b->selectAll();
        QTest::keyClicks(b, text);
    }

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
        InstallProgramWindows();
        SystemServices::setShellOpenHandler([this](const QString &p) {
            opened << p;
            return true;
        });
        SystemServices::setBeepHandler([this] { ++beeps; });
    }
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
        boxes.titles.clear();
        opened.clear();
        beeps = 0;
        SetWorkspaceFile(ProgramFolder() + QStringLiteral("/logging-test.qvw"));
        QFile::remove(WorkspaceFile());
    }
    void cleanup()
    {
        closeWindow();
        SetFileDialogRunner({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fx.tearDown();
        Options().setAppClosing(false);
        QDir(Options().DataFolder()).removeRecursively();
    }

    void settingsShown()
    {
        addSite(1);
        log().LogInt = 15;
        log().LogDelInt = 30;
        log().LogSizeLimit = 512;
        log().LogAutoEmail = 5;
        log().LogAutoEmailDetails = {8, 1};
        log().LogAutoPrint = 6;
        log().LogAutoPrintDetails = {0, 14};
        log().LogEmailAddr = QStringLiteral("ops@example.net");
        log().LogAlarmSym = {QStringLiteral("v"), QStringLiteral("^")};
        LoggingPage *p = open();
        QVERIFY(p);
        QCOMPARE(p->txtLogFile->text(), log().LogFile);
        QCOMPARE(p->txtLogFile->cursorPosition(), int(log().LogFile.size()));
        QCOMPARE(p->txtLogInt->text(), QStringLiteral("15"));
        QCOMPARE(p->txtLogDays->text(), QStringLiteral("30"));
        QCOMPARE(p->txtSizeLimit->text(), QStringLiteral("512"));
        QCOMPARE(p->schedules()->cmbLogAutoPrintOption->currentText(), QStringLiteral("Every month"));
        QCOMPARE(p->schedules()->cmbLogAutoEmailOption->currentText(), QStringLiteral("Every week"));
        QCOMPARE(p->schedules()->lblLogAutoEmailOption->text(), QStringLiteral("at 08:00 every Monday"));
        QCOMPARE(p->schedules()->lblLogAutoPrintOption->text(), QStringLiteral("at 00:00 every 15 day"));
        // The panel is left open for the e-mail schedule; below admin it stays usable.
        QVERIFY(!p->schedules()->fraDeliveryDetails->isHidden());
        QCOMPARE(p->schedules()->DetailsTag(), LogDeliverySchedules::DetailsOf::Email);
        QCOMPARE(p->schedules()->cmbDeliveryWhichHour->count(), 24);
        QCOMPARE(p->schedules()->cmbDeliveryWhichHour->currentText(), QStringLiteral("08:00"));
        QCOMPARE(p->schedules()->cmbDeliveryWhichDay->currentText(), QStringLiteral("Monday"));
        QVERIFY(p->schedules()->cmdDeliveryDetailsOK->isEnabled());
        QVERIFY(p->schedules()->cmbDeliveryWhichDay->isEnabled());
        QCOMPARE(p->txtLogAutoEmailAddr->text(), QStringLiteral("ops@example.net"));
        QCOMPARE(p->txtLogAlarmSymbol[1]->text(), QStringLiteral("^"));
        QVERIFY(p->fraLogAlarmAppend->isHidden());
        QVERIFY(p->cmdLogBrowse->isEnabled());
        QVERIFY(p->schedules()->cmbLogAutoPrintOption->isEnabled());
    }

    void schedulesAndTheirDetails()
    {
        addSite();
        log().LogAutoPrint = 5;
        log().LogAutoPrintDetails = {7, 6};
        LoggingPage *p = open();
        QVERIFY(p);
        QCOMPARE(p->schedules()->lblLogAutoPrintOption->text(), QStringLiteral("at 07:00 every Saturday"));
        // "Every month" after "Every week" keeps the day byte: Saturday (6) presets day 7.
        chooseMode(p->schedules()->cmbLogAutoPrintOption, 6);
        QVERIFY(!p->schedules()->fraDeliveryDetails->isHidden());
        QCOMPARE(p->schedules()->cmbDeliveryWhichDay->count(), 28);
        QCOMPARE(p->schedules()->cmbDeliveryWhichDay->currentText(), QStringLiteral("7"));
        QCOMPARE(p->schedules()->lblLogAutoPrintOption->text(), QStringLiteral("at 07:00 every 7 day"));
        // OK writes the details at once.
        p->schedules()->cmbDeliveryWhichHour->setCurrentIndex(9);
        p->schedules()->cmbDeliveryWhichDay->setCurrentIndex(14);
        QTest::mouseClick(p->schedules()->cmdDeliveryDetailsOK, Qt::LeftButton);
        QVERIFY(p->schedules()->fraDeliveryDetails->isHidden());
        QCOMPARE(log().LogAutoPrintDetails, (std::array<quint8, 2>{9, 14}));
        QCOMPARE(p->schedules()->lblLogAutoPrintOption->text(), QStringLiteral("at 09:00 every 15 day"));
        // "Every day" hides the day; its OK writes the hidden day list too.
        chooseMode(p->schedules()->cmbLogAutoPrintOption, 4);
        QVERIFY(p->schedules()->cmbDeliveryWhichDay->isHidden());
        QCOMPARE(p->schedules()->cmbDeliveryWhichDay->currentText(), QStringLiteral("15"));
        p->schedules()->cmbDeliveryWhichDay->setCurrentIndex(2);
        QTest::mouseClick(p->schedules()->cmdDeliveryDetailsOK, Qt::LeftButton);
        QCOMPARE(log().LogAutoPrintDetails, (std::array<quint8, 2>{9, 2}));
        QCOMPARE(p->schedules()->lblLogAutoPrintOption->text(), QStringLiteral("at 09:00"));
        // A mode without details closes the panel and empties the summary.
        chooseMode(p->schedules()->cmbLogAutoPrintOption, 5);
        QVERIFY(!p->schedules()->fraDeliveryDetails->isHidden());
        chooseMode(p->schedules()->cmbLogAutoPrintOption, 7);
        QVERIFY(p->schedules()->fraDeliveryDetails->isHidden());
        QCOMPARE(p->schedules()->lblLogAutoPrintOption->text(), QString());
        // The e-mail schedule: a new mode without OK keeps the old details with the new mode.
        chooseMode(p->schedules()->cmbLogAutoEmailOption, 6);
        QCOMPARE(p->schedules()->DetailsTag(), LogDeliverySchedules::DetailsOf::Email);
        QCOMPARE(p->schedules()->lblLogAutoEmailOption->text(), QStringLiteral("at 00:00 every 1 day"));
        closeWindow();
        QCOMPARE(int(log().LogAutoPrint), 7);
        QCOMPARE(int(log().LogAutoEmail), 6);
        QCOMPARE(log().LogAutoEmailDetails, (std::array<quint8, 2>{0, 0}));
    }

    void wholeNumberBoxes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("beeped");
        QTest::newRow("letters and Enter") << "abc" << true << "0" << 0 << 1;
        QTest::newRow("too large and Enter") << "40000" << true << "32767" << 32767 << 0;
        QTest::newRow("negative and Enter") << "-5" << true << "0" << 0 << 0;
        QTest::newRow("negative left in the box") << "-5" << false << "-5" << 0 << 0;
        QTest::newRow("too large left in the box") << "70000" << false << "70000" << 32767 << 0;
        QTest::newRow("number left in the box") << "12" << false << "12" << 12 << 0;
    }
    void wholeNumberBoxes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        QFETCH(int, beeped);
        addSite();
        log().LogInt = log().LogDelInt = log().LogSizeLimit = 5;
        LoggingPage *p = open();
        QVERIFY(p);
        for (QLineEdit *b : {p->txtLogInt, p->txtLogDays, p->txtSizeLimit}) {
            ::typeInto(b, typed);
            if (enter)
                QTest::keyClick(b, Qt::Key_Return);
            QCOMPARE(b->text(), shown);
        }
        QCOMPARE(beeps, enter ? beeped * 3 : 0);
        // The window closes by its close box, the focus still in the last box.
        closeWindow();
        QCOMPARE(int(log().LogInt), stored);
        QCOMPARE(int(log().LogDelInt), stored);
        QCOMPARE(int(log().LogSizeLimit), stored);
        // The interval went to the site's log cycle.
        if (stored)
            QCOMPARE(int(SoftwareLogCycle::of(site())->LogInterval), stored);
    }

    void pageStoredAndCarriedByTheWorkspace()
    {
        addSite(2);
        LoggingPage *p = open();
        QVERIFY(p);
        ::typeInto(p->txtLogFile, Options().DataFolder() + QStringLiteral("/site.txt"));
        ::typeInto(p->txtLogInt, QStringLiteral("10"));
        ::typeInto(p->txtLogDays, QStringLiteral("7"));
        ::typeInto(p->txtSizeLimit, QStringLiteral("256"));
        chooseMode(p->schedules()->cmbLogAutoPrintOption, 1);
        chooseMode(p->schedules()->cmbLogAutoEmailOption, 4);
        p->schedules()->cmbDeliveryWhichHour->setCurrentIndex(6);
        QTest::mouseClick(p->schedules()->cmdDeliveryDetailsOK, Qt::LeftButton);
        ::typeInto(p->txtLogAutoEmailAddr, QStringLiteral("ops@example.net"));
        ::typeInto(p->txtLogAutoEmailSubject, QStringLiteral("Log of %sitename"));
        typeInto(p->txtLogFormat[0], QStringLiteral("Log of %sitename"));
        typeInto(p->txtLogFormat[1], QStringLiteral("%timestamp,%mtrval1"));
        QTest::mouseClick(p->chkAppendMarkers, Qt::LeftButton);
        QVERIFY(!p->fraLogAlarmAppend->isHidden());
        ::typeInto(p->txtLogAlarmSymbol[0], QStringLiteral("<"));
        ::typeInto(p->txtLogAlarmSymbol[1], QStringLiteral(">"));
        closeWindow();

        auto check = [this] {
            QCOMPARE(log().LogFile, Options().DataFolder() + QStringLiteral("/site.txt"));
            QCOMPARE(int(log().LogInt), 10);
            QCOMPARE(int(log().LogDelInt), 7);
            QCOMPARE(int(log().LogSizeLimit), 256);
            QCOMPARE(int(log().LogAutoPrint), 1);
            QCOMPARE(int(log().LogAutoEmail), 4);
            QCOMPARE(log().LogAutoEmailDetails, (std::array<quint8, 2>{6, 0}));
            QCOMPARE(log().LogEmailAddr, QStringLiteral("ops@example.net"));
            QCOMPARE(log().LogEmailSubj, QStringLiteral("Log of %sitename"));
            QCOMPARE(log().LogFormat, (std::array<QString, 2>{"Log of %sitename", "%timestamp,%mtrval1"}));
            QCOMPARE(log().LogAlarmSym, (std::array<QString, 2>{"<", ">"}));
            QVERIFY(log().LogAppendMarkers);
        };
        check();
        QCOMPARE(int(SoftwareLogCycle::of(site())->LogInterval), 10);
        // The close saved the workspace; loading it gives the site the same settings.
        log() = LogSettings();
        QVERIFY(ProcessWorkSpaceLoad());
        check();
        // And the window shows them again.
        fx.main->lstDisplay->setCurrentIndex(fx.item(0));
        emit fx.main->mnuLocations->aboutToShow();
        p = open();
        QVERIFY(p);
        QCOMPARE(p->txtLogFormat[1]->toPlainText(), QStringLiteral("%timestamp,%mtrval1"));
        QVERIFY(p->chkAppendMarkers->isChecked());
        QVERIFY(!p->fraLogAlarmAppend->isHidden());
        QCOMPARE(p->schedules()->lblLogAutoEmailOption->text(), QStringLiteral("at 06:00"));
    }

    // The page's texts go into the workspace, which holds one byte per character: other
    // characters are refused as they are typed and named in a message, and the file, loaded again,
    // gives the text as it was kept (no "?" in their place).
    void charactersTheWorkspaceCannotHoldAreRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("named");
        QTest::newRow("e-mail subject") << "subject" << QString::fromUtf8("Лог %sitename") << " %sitename"
                                        << QString::fromUtf8("Л (U+041B), о (U+043E), г (U+0433)");
        QTest::newRow("e-mail address") << "address" << QString::fromUtf8("ops@工厂.example")
                                        << "ops@.example" << QString::fromUtf8("工 (U+5DE5), 厂 (U+5382)");
        QTest::newRow("entry template") << "template" << QString::fromUtf8("%timestamp → %mtrval1")
                                        << "%timestamp  %mtrval1" << QString::fromUtf8("→ (U+2192)");
    }
    void charactersTheWorkspaceCannotHoldAreRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, named);
        addSite(2);
        LoggingPage *p = open();
        QVERIFY(p);
        QWidget *into = box == QLatin1String("subject")   ? static_cast<QWidget *>(p->txtLogAutoEmailSubject)
                        : box == QLatin1String("address") ? static_cast<QWidget *>(p->txtLogAutoEmailAddr)
                                                          : static_cast<QWidget *>(p->txtLogFormat[1]);
        into->setFocus();
        QTest::keyClick(into, Qt::Key_A, Qt::ControlModifier);
        typeText(into, typed);
        QTRY_COMPARE_WITH_TIMEOUT(
            boxes.texts,
            QStringList{QStringLiteral("These characters cannot be stored: ") + named +
                        QStringLiteral(".\r\n\r\nThe workspace file, the options file and the units "
                                       "hold only the characters of the Western European alphabet "
                                       "(Windows-1252). The text was not taken.")},
            QarnTest::scaled(5000));
        closeWindow();
        log() = LogSettings();
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(box == QLatin1String("subject")   ? log().LogEmailSubj
                 : box == QLatin1String("address") ? log().LogEmailAddr
                                                   : log().LogFormat[1],
                 kept);
    }

    // A data folder named in another alphabet: the site's default log path holds characters the
    // workspace cannot. The box shows it, keys typed into it raise no box, and what was typed is
    // judged once, when the operator leaves the box, presses Enter or closes the window: a typed
    // path the workspace cannot hold is refused in one box and the default stays; one it can hold
    // is taken.
    void typedPathTheWorkspaceCannotHold_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("typed"); // replaces the box's text when given, else added to it
        QTest::addColumn<QString>("named"); // the refused characters, empty when the path is taken
        const QString cyrillic = QString::fromUtf8("Журнал");
        const QString cyrillicNamed =
            QString::fromUtf8("Ж (U+0416), у (U+0443), р (U+0440), н (U+043D), а (U+0430), л (U+043B)");
        QTest::newRow("Cyrillic, box left") << cyrillic << "leave" << QString() << cyrillicNamed;
        QTest::newRow("Polish, Enter") << QString::fromUtf8("Żółw") << "enter" << QString()
                                       << QString::fromUtf8("Ż (U+017B), ł (U+0142)");
        QTest::newRow("Cyrillic, window closed") << cyrillic << "close" << QString() << cyrillicNamed;
        QTest::newRow("storable path, box left") << cyrillic << "leave"
                                                 << "/var/log/unit1.txt" << QString();
    }
    void typedPathTheWorkspaceCannotHold()
    {
        QFETCH(QString, folder);
        QFETCH(QString, ending);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        const QString defaultPath = addSiteWithDataFolder(folder);
        QVERIFY(!defaultPath.isEmpty());
        LoggingPage *p = open();
        QVERIFY(p);
        p->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p->window()));
        QCOMPARE(p->txtLogFile->text(), defaultPath);

        p->txtLogFile->setFocus();
        if (!typed.isEmpty()) {
            p->txtLogFile->selectAll();
            QTest::keyClick(p->txtLogFile, Qt::Key_Delete);
        }
        const QString keys = typed.isEmpty() ? QStringLiteral(".bak") : typed;
        p->txtLogFile->end(false);
        for (const QChar c : keys) {
            QTest::keyClicks(p->txtLogFile, QString(c));
            QCoreApplication::processEvents();
        }
        const QString inTheBox = typed.isEmpty() ? defaultPath + keys : typed;
        QCOMPARE(p->txtLogFile->text(), inTheBox);
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('\n'))));

        if (ending == QLatin1String("leave"))
            p->txtLogInt->setFocus();
        else if (ending == QLatin1String("enter"))
            QTest::keyClick(p->txtLogFile, Qt::Key_Return);
        else
            closeWindow();
        const QStringList refusal{
            named.isEmpty()
                ? QString()
                : QStringLiteral("These characters cannot be stored: ") + named +
                      QStringLiteral(".\r\n\r\nThe workspace file, the options file and the units "
                                     "hold only the characters of the Western European alphabet "
                                     "(Windows-1252). The text was not taken.")};
        if (named.isEmpty()) {
            QTest::qWait(50);
            QVERIFY(boxes.texts.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, refusal, QarnTest::scaled(5000));
        }
        // Leaving the box again, or closing the window, says nothing more.
        if (ending != QLatin1String("close")) {
            QCOMPARE(p->txtLogFile->text(), named.isEmpty() ? inTheBox : defaultPath);
            p->txtLogFile->setFocus();
            p->txtLogInt->setFocus();
            closeWindow();
        }
        QTest::qWait(50);
        QVERIFY2(boxes.texts.size() == (named.isEmpty() ? 0 : 1),
                 qPrintable(boxes.texts.join(QLatin1Char('|'))));
        QCOMPARE(log().LogFile, named.isEmpty() ? inTheBox : defaultPath);
    }

    // The same default path is stored blank in the workspace (not as a path with "?" in it), and
    // blank stands for the default file: after each load the entries go on in that same file.
    void defaultPathTheWorkspaceCannotHoldIsStoredBlank_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("Cyrillic") << QString::fromUtf8("Журнал");
        QTest::newRow("Polish") << QString::fromUtf8("Dziennik Żółw");
    }
    void defaultPathTheWorkspaceCannotHoldIsStoredBlank()
    {
        QFETCH(QString, folder);
        const QString defaultPath = addSiteWithDataFolder(folder);
        QVERIFY(!defaultPath.isEmpty());
        log().LogFormat = {QStringLiteral("header"), QStringLiteral("%sitename entry")};
        const auto logNow = [this] {
            SoftwareLogCycle *cycle = SoftwareLogCycle::of(site());
            cycle->cmdLogNow_Click();
            return QTest::qWaitFor([cycle] { return !cycle->isTicking(); }, QarnTest::scaled(10000));
        };
        QVERIFY(logNow());
        QCOMPARE(readAll(defaultPath), QByteArray("header\r\nunit1:80 entry\r\n"));
        for (int load = 1; load <= 2; ++load) {
            QVERIFY(ProcessWorkSpaceSave());
            QFile saved(WorkspaceFile());
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const WorkspaceData data = ParseWorkspace(saved.readAll());
            QCOMPARE(data.sites.size(), 1);
            QCOMPARE(data.sites[0].Logging.LogFile, QString());
            QCOMPARE(data.sites[0].Logging.LogFormat[1], QStringLiteral("%sitename entry"));
            QVERIFY(ProcessWorkSpaceLoad());
            QVERIFY(logNow());
            QCOMPARE(log().LogFile, defaultPath);
            QCOMPARE(int(readAll(defaultPath).count("unit1:80 entry")), 1 + load);
        }
        QCOMPARE(QDir(Options().DataFolder()).entryList({QStringLiteral("*.html")}, QDir::Files),
                 QStringList{QStringLiteral("unit1_80 Software Log.html")});
    }

    void browse()
    {
        addSite();
        log().LogFile.clear();
        QString seenFile;
        QString seenFilter;
        QString seenTitle;
        QString answer;
        SetFileDialogRunner([&](QFileDialog &d, QStringList &files, QString &filter) {
            seenFile = d.selectedFiles().value(0);
            seenFilter = d.selectedNameFilter();
            seenTitle = d.windowTitle();
            if (answer.isEmpty())
                return false;
            files = {answer};
            filter = seenFilter;
            return true;
        });
        LoggingPage *p = open();
        QVERIFY(p);
        // An empty log file: the dialog proposes the site's default log in the data folder, once the
        // data folder has told which name is free.
        QTest::mouseClick(p->cmdLogBrowse, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(seenTitle, QStringLiteral("Save Log File As"), QarnTest::scaled(5000));
        QCOMPARE(QFileInfo(seenFile).fileName(), QStringLiteral("unit1_80 Software Log.html"));
        QCOMPARE(QFileInfo(seenFile).absolutePath(), QFileInfo(Options().DataFolder()).absoluteFilePath());
        QVERIFY2(seenFilter.startsWith(QLatin1String("Vorrin Log Files (HTML)")), qPrintable(seenFilter));
        // Cancelled: the default name stays in the record, the box shows the old text.
        QCOMPARE(log().LogFile, Options().DataFolder() + QStringLiteral("/unit1_80 Software Log.html"));
        answer = Options().DataFolder() + QStringLiteral("/chosen.txt");
        QTest::mouseClick(p->cmdLogBrowse, Qt::LeftButton);
        QCOMPARE(log().LogFile, answer);
        QCOMPARE(p->txtLogFile->text(), answer);
        QCOMPARE(p->txtLogFile->cursorPosition(), int(answer.size()));
        QTest::mouseClick(p->cmdLogBrowse, Qt::LeftButton);
        QVERIFY2(seenFilter.startsWith(QLatin1String("Vorrin Log Files (TXT)")), qPrintable(seenFilter));
    }

    void openAndClearTheLog()
    {
        addSite();
        LoggingPage *p = open();
        QVERIFY(p);
        const QString file = Options().DataFolder() + QStringLiteral("/my log.txt");
        ::typeInto(p->txtLogFile, file);
        QTest::mouseClick(p->cmdOpenLog, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts,
                                  QStringList{"my log.txt does not exist.  At least one log entry must take "
                                              "place since archiving/emailing/printing."},
                                  QarnTest::scaled(5000));
        QVERIFY(opened.isEmpty());
        QTest::mouseClick(p->cmdClearLog, Qt::LeftButton);
        QVERIFY(afterLogWork(file));
        QVERIFY(!QFile::exists(file));
        writeFile(file, "entry\r\n");
        QTest::mouseClick(p->cmdOpenLog, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(opened, QStringList{file}, QarnTest::scaled(5000));
        QTest::mouseClick(p->cmdClearLog, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(file).size(), 0, QarnTest::scaled(5000));
        // A folder, or a FIFO that nothing reads, is not a log: nothing is cut, the folder's worker
        // does not wait for a reader, and Open Log refuses it.
        const QString folder = Options().DataFolder() + QStringLiteral("/a folder.txt");
        QVERIFY(QDir().mkpath(folder));
        const QString fifo = Options().DataFolder() + QStringLiteral("/never read.txt");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        for (const QString &notALog : {folder, fifo}) {
            ::typeInto(p->txtLogFile, notALog);
            QTest::mouseClick(p->cmdClearLog, Qt::LeftButton);
            QVERIFY(afterLogWork(notALog));
            boxes.texts.clear();
            QTest::mouseClick(p->cmdOpenLog, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, QarnTest::scaled(5000));
        }
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(opened, QStringList{file});
    }

    // The settings window's Open Log, the main window's View Log and the Test buttons judge a file
    // alike, by what it is (its kind by name and content), not by its mode bits: a text, CSV, HTML
    // or RTF log goes to the desktop by its absolute path, whatever its mode; a program, a script,
    // a launcher, a Java archive, a link to a program, a folder or a FIFO is refused with its own
    // reason (View Log in the event list under the site, Open Log and Test in a box) and nothing is
    // handed over; a look that fails gives the system's reason; a missing log is said as missing.
    // Test writes the templates to test.htm or test.txt and hands that file over through the
    // same judgement: a test header that makes a script or a launcher of it is refused too.
    void openLogAndViewLogHandOnlyAPlainFile_data()
    {
        QTest::addColumn<QString>("name"); // the log file, in the data folder
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("content"); // for a LogFile
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("relative"); // the site names the log relative to the working folder
        QTest::addColumn<QString>("refusal"); // what follows "is not opened: "; empty: opened
        QTest::addColumn<QString>("testHeader"); // the header Test writes; null: no Test
        QTest::addColumn<QString>("testRefusal");

        const QByteArray htmlLog = "<html><head><title>unit1:80</title></head><body><table border=1>\r\n"
                                   "<tr><td>12/16/26 10:00:00</td><td>12.5</td></tr>\r\n";
        const QString htmlHeader = QStringLiteral("<html><body>Log of %sitename");
        const QString textHeader = QStringLiteral("Log of %sitename");
        const QString opens;
        QTest::newRow("HTML log 0644") << "site log.html" << int(LogFile) << htmlLog << 0644 << false << opens
                                       << htmlHeader << opens;
        QTest::newRow("HTML log 0755") << "site log.html" << int(LogFile) << htmlLog << 0755 << false << opens
                                       << htmlHeader << opens;
        // An HTML log cleared and written again holds rows only, which its content alone tells as text.
        QTest::newRow("HTML log of rows only") << "site log.htm" << int(LogFile)
                                               << QByteArray("<tr><td>1</td></tr>\r\n") << 0755 << false
                                               << opens << htmlHeader << opens;
        QTest::newRow("empty new HTML log") << "site log.html" << int(LogFile) << QByteArray() << 0644 << false
                                            << opens << QString() << opens;
        QTest::newRow("text log 0755") << "site log.txt" << int(LogFile) << QByteArray("\r\nunit1:80 12.5\r\n")
                                       << 0755 << false << opens << textHeader << opens;
        QTest::newRow("text log named relative")
            << "site log.txt" << int(LogFile) << QByteArray("\r\nunit1:80 12.5\r\n") << 0644 << true << opens
            << QString() << opens;
        QTest::newRow("CSV log") << "site log.csv" << int(LogFile) << QByteArray("\r\n12/16/26 10:00,12.5,3\r\n")
                                 << 0644 << false << opens << QStringLiteral("Time,%sitename") << opens;
        QTest::newRow("RTF log") << "unit1_80 Software Log.rtf" << int(LogFile)
                                 << QByteArray("\r\nunit1:80 12.5\r\n") << 0755 << false << opens << textHeader
                                 << opens;
        QTest::newRow("ELF program") << "true" << int(ElfProgram) << QByteArray() << 0755 << false
                                     << "it is a program." << QString() << opens;
        QTest::newRow("ELF program named like a log") << "site log.html" << int(ElfProgram) << QByteArray()
                                                      << 0644 << false << "it is a program." << QString() << opens;
        QTest::newRow("shell script 0644") << "run me.sh" << int(LogFile) << QByteArray("#!/bin/sh\necho\n")
                                           << 0644 << false << "it is a script." << QStringLiteral("#!/bin/sh")
                                           << "it is a script.";
        QTest::newRow("shell script named relative")
            << "run me.sh" << int(LogFile) << QByteArray("#!/bin/sh\necho\n") << 0755 << true << "it is a script."
            << QString() << opens;
        // A first line that names an interpreter makes a script of any file: Node and Tcl scripts
        // are plain text to the MIME database, and a ".txt" name says nothing either.
        QTest::newRow("Node script as .txt")
            << "site log.txt" << int(LogFile)
            << QByteArray("#!/usr/bin/env node\nrequire('fs').rmSync('/x');\n") << 0644 << false
            << "it is a script." << QStringLiteral("#!/usr/bin/env node") << "it is a script.";
        QTest::newRow("Tcl script as .txt")
            << "site log.txt" << int(LogFile) << QByteArray("#!/usr/bin/tclsh\nexec rm /x\n") << 0755 << false
            << "it is a script." << QString() << opens;
        // Kinds that are text and programs at once are scripts, not programs.
        QTest::newRow("Lua script") << "tool.lua" << int(LogFile) << QByteArray("os.remove('/x')\n") << 0644
                                    << false << "it is a script." << QString() << opens;
        QTest::newRow("awk script") << "sum.awk" << int(LogFile)
                                    << QByteArray("{ s += $2 } END { print s }\n") << 0644 << false
                                    << "it is a script." << QString() << opens;
        // A reference to an application for the desktop's software installer is text too.
        QTest::newRow("flatpakref") << "tool.flatpakref" << int(LogFile)
                                    << QByteArray("[Flatpak Ref]\nName=org.example.Tool\nBranch=stable\n")
                                    << 0644 << false << "it is a software installation file." << QString()
                                    << opens;
        // "#!" only counts at the very start: a log with it further on opens, whatever its mode.
        QTest::newRow("plain log 0755 with #! inside")
            << "site log.log" << int(LogFile) << QByteArray("\r\nunit1:80 #! 12.5\r\n#!unit1:80 13.0\r\n")
            << 0755 << false << opens << QString() << opens;
        QTest::newRow("launcher 0644") << "start.desktop" << int(LogFile)
                                       << QByteArray("[Desktop Entry]\nType=Application\nExec=true\n") << 0644
                                       << false << "it is a launcher." << QStringLiteral("[Desktop Entry]")
                                       << "it is a launcher.";
        QTest::newRow("Java archive") << "tool.jar" << int(JavaArchive) << QByteArray() << 0644 << false
                                      << "it is a program." << QString() << opens;
        QTest::newRow("Windows program 0644") << "setup.exe" << int(LogFile)
                                              << QByteArray("MZ\x90\x00\x03\x00\x00\x00\x04\x00", 10) << 0644
                                              << false << "it is a program." << QString() << opens;
        QTest::newRow("link to a program") << "site log.html" << int(LinkToProgram) << QByteArray() << 0644
                                           << false << "it is a program." << QString() << opens;
        QTest::newRow("folder") << "a folder.txt" << int(Folder) << QByteArray() << 0755 << false
                                << "it is a folder." << QString() << opens;
        QTest::newRow("FIFO") << "never read.txt" << int(Fifo) << QByteArray() << 0644 << false
                              << "it is not a plain file." << QString() << opens;
        QTest::newRow("link loop") << "loop.txt" << int(LinkLoop) << QByteArray() << 0644 << false
                                   << "it cannot be read (Too many levels of symbolic links)." << QString()
                                   << opens;
        QTest::newRow("missing") << "no log yet.txt" << int(NoLog) << QByteArray() << 0644 << false
                                 << QString() << QString() << opens;
    }
    void openLogAndViewLogHandOnlyAPlainFile()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(bool, relative);
        QFETCH(QString, refusal);
        QFETCH(QString, testHeader);
        QFETCH(QString, testRefusal);
        addSite();
        const QDir folder(Options().DataFolder());
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString file = folder.absoluteFilePath(name);
        const QString program = folder.absoluteFilePath(QStringLiteral("prog"));
        switch (LogKind(kind)) {
        case LogFile:
            writeFile(file, content);
            break;
        case ElfProgram:
            QVERIFY(QFile::copy(QStringLiteral("/bin/true"), file));
            break;
        case JavaArchive:
            writeFile(file, storedZip("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: Tool\r\n"));
            break;
        case LinkToProgram:
            QVERIFY(QFile::copy(QStringLiteral("/bin/true"), program));
            QVERIFY(QFile::link(program, file));
            break;
        case Folder:
            QVERIFY(folder.mkpath(name));
            break;
        case Fifo:
            QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
            break;
        case LinkLoop:
            QVERIFY(QFile::link(file + QStringLiteral(".other"), file));
            QVERIFY(QFile::link(file, file + QStringLiteral(".other")));
            break;
        case NoLog:
            break;
        }
        if (kind == LogFile || kind == ElfProgram || kind == JavaArchive)
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        const QString previous = QDir::currentPath();
        auto backHome = qScopeGuard([previous] { QDir::setCurrent(previous); });
        if (relative)
            QVERIFY(QDir::setCurrent(folder.absolutePath()));
        const QString named = relative ? name : file;
        log().LogFile = named;
        const bool opens = kind != NoLog && refusal.isEmpty();
        const QString refused = QStringLiteral("The file ") + named + QStringLiteral(" is not opened: ") + refusal;
        const QString missing =
            name + QStringLiteral(" does not exist.  At least one log entry must take place since "
                                  "archiving/emailing/printing.");
        const QString told = opens ? QString() : kind == NoLog ? missing : refused;

        // Open Log, on the settings window's Logging page.
        LoggingPage *p = open();
        QVERIFY(p);
        QCOMPARE(p->txtLogFile->text(), named);
        QTest::mouseClick(p->cmdOpenLog, Qt::LeftButton);
        QVERIFY(afterLogWork(named));
        QCOMPARE(opened, opens ? QStringList{file} : QStringList());
        QCOMPARE(boxes.texts, opens ? QStringList() : QStringList{told});

        // Test beside the header, for the log's kind: the test file is handed over as the log is.
        if (!testHeader.isNull()) {
            const QString testFile = folder.absoluteFilePath(name.endsWith(QLatin1String(".html")) ||
                                                                     name.endsWith(QLatin1String(".htm"))
                                                                 ? QStringLiteral("test.htm")
                                                                 : QStringLiteral("test.txt"));
            opened.clear();
            boxes.texts.clear();
            typeInto(p->txtLogFormat[0], testHeader);
            QTest::mouseClick(p->cmdTestDynLogData[0], Qt::LeftButton);
            QVERIFY(afterLogWork(testFile));
            QVERIFY(readAll(testFile).startsWith(testHeader.section(QLatin1Char('%'), 0, 0).toLatin1()));
            QCOMPARE(opened, testRefusal.isEmpty() ? QStringList{testFile} : QStringList());
            QCOMPARE(boxes.texts, testRefusal.isEmpty() ? QStringList()
                                                        : QStringList{QStringLiteral("The file ") + testFile +
                                                                      QStringLiteral(" is not opened: ") +
                                                                      testRefusal});
        }

        // View Log, from the main window's site menu: told in the event list under the site.
        closeWindow();
        opened.clear();
        const qsizetype eventsBefore = fx.eventMessages().size();
        fx.main->mnuOpenLog->trigger();
        QVERIFY(afterLogWork(named));
        QCOMPARE(opened, opens ? QStringList{file} : QStringList());
        QCOMPARE(fx.eventMessages().mid(eventsBefore),
                 opens ? QStringList() : QStringList{key + QStringLiteral(" | ") + told});
    }

    // Test with a link in the test file's place: the link is replaced by the test file, which is
    // handed over; what the link led to (a program, or nothing) is left as it was.
    void testFileInPlaceOfALink_data()
    {
        QTest::addColumn<bool>("toAProgram"); // else a link to nothing
        QTest::newRow("link to a program") << true;
        QTest::newRow("link to nothing") << false;
    }
    void testFileInPlaceOfALink()
    {
        QFETCH(bool, toAProgram);
        addSite();
        const QDir folder(Options().DataFolder());
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString target = folder.absoluteFilePath(QStringLiteral("prog"));
        if (toAProgram)
            QVERIFY(QFile::copy(QStringLiteral("/bin/true"), target));
        const QByteArray program = readAll(target);
        const QString testFile = folder.absoluteFilePath(QStringLiteral("test.htm"));
        QVERIFY(QFile::link(target, testFile));
        LoggingPage *p = open();
        QVERIFY(p);
        typeInto(p->txtLogFormat[0], QStringLiteral("<html>Log of %sitename"));
        QTest::mouseClick(p->cmdTestDynLogData[0], Qt::LeftButton);
        QVERIFY(afterLogWork(testFile));
        QCOMPARE(readAll(target), program);
        QCOMPARE(QFileInfo::exists(target), toAProgram);
        QVERIFY(!QFileInfo(testFile).isSymLink());
        QCOMPARE(readAll(testFile), QByteArray("<html>Log of unit1:80\r\n"));
        QCOMPARE(opened, QStringList{testFile});
        QVERIFY(boxes.texts.isEmpty());
    }

    // The log's folder stops answering: Clear Log and Open Log wait for it on its worker while the
    // window goes on with its events; the log is cut once the folder answers, after the entries
    // taken before the click and before the one taken after it (which begins the emptied log with
    // its header, an empty line here), and a second click while the first waits adds nothing.
    void clearLogWaitsForTheLogFolder()
    {
        const QString file = textLogOfSite();
        LoggingPage *p = open();
        QVERIFY(p);
        FolderStall stall(file);

        SoftwareLogCycle *cycle = SoftwareLogCycle::of(site());
        cycle->cmdLogNow_Click();
        cycle->cmdLogNow_Click();
        int ticks = 0;
        QTimer probe(p);
        connect(&probe, &QTimer::timeout, this, [&ticks] { ++ticks; });
        probe.start(10);
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(p->cmdClearLog, Qt::LeftButton);
            QTest::mouseClick(p->cmdOpenLog, Qt::LeftButton);
        }
        // The window's event loop runs on while the folder does not answer, and nothing is cut.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, QarnTest::scaled(5000));
        QCOMPARE(readAll(file), QByteArray("before the stall\r\n"));
        QVERIFY(opened.isEmpty());
        cycle->cmdLogNow_Click();

        stall.release();
        QTRY_VERIFY_WITH_TIMEOUT(!cycle->isTicking(), QarnTest::scaled(10000));
        QVERIFY(afterLogWork(file));
        QCOMPARE(readAll(file), QByteArray("\r\nunit1:80 entry\r\n"));
        QCOMPARE(opened, QStringList{file});
        QVERIFY(boxes.texts.isEmpty());
    }

    // Clear Log clicked while the log's folder does not answer, and the window closed before it
    // answers: the cut is still carried out once it does, after the entry taken before the click.
    void clearLogOutlivesItsWindow()
    {
        const QString file = textLogOfSite();
        LoggingPage *p = open();
        QVERIFY(p);
        FolderStall stall(file);
        SoftwareLogCycle *cycle = SoftwareLogCycle::of(site());
        cycle->cmdLogNow_Click();
        QTest::mouseClick(p->cmdClearLog, Qt::LeftButton);
        closeWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmSettings::Current());

        stall.release();
        QTRY_VERIFY_WITH_TIMEOUT(!cycle->isTicking(), QarnTest::scaled(10000));
        QVERIFY(afterLogWork(file));
        QVERIFY(FileExists(file));
        QCOMPARE(readAll(file), QByteArray());
    }

    // Clear Log on an HTML log, then an entry: the log begins again with its header, then the row.
    void clearedHtmlLogBeginsWithItsHeader()
    {
        addSite();
        const QString file = log().LogFile;
        SoftwareLogCycle *cycle = SoftwareLogCycle::of(site());
        cycle->cmdLogNow_Click();
        QTRY_VERIFY_WITH_TIMEOUT(!cycle->isTicking(), QarnTest::scaled(10000));
        QVERIFY(readAll(file).startsWith("<html><head>"));
        LoggingPage *p = open();
        QVERIFY(p);
        QTest::mouseClick(p->cmdClearLog, Qt::LeftButton);
        QVERIFY(afterLogWork(file));
        QCOMPARE(readAll(file), QByteArray());
        closeWindow();

        cycle->cmdLogNow_Click();
        QTRY_VERIFY_WITH_TIMEOUT(!cycle->isTicking(), QarnTest::scaled(10000));
        const QList<QByteArray> lines = readAll(file).split('\n');
        QCOMPARE(lines.size(), 3); // the header, the row and the empty rest
        QVERIFY(lines[0].startsWith("<html><head>"));
        QVERIFY(lines[0].contains("<table border=1>"));
        QVERIFY(lines[1].startsWith("<tr><td>"));
    }

    void defaultFormats()
    {
        addSite();
        LoggingPage *p = open();
        QVERIFY(p);
        QTest::mouseClick(p->cmdLogFormatDefault[1], Qt::LeftButton);
        QCOMPARE(log().LogFormat[0], DefaultLogHeader(1));
        QCOMPARE(p->txtLogFormat[0]->toPlainText(), DefaultLogHeader(1));
        QCOMPARE(p->txtLogFormat[1]->toPlainText(), DefaultLogLine(1));
        QCOMPARE(p->txtLogFile->text(),
                 Options().DataFolder() + QStringLiteral("/unit1_80 Software Log.rtf"));
        QCOMPARE(fx.eventMessages().last(),
                 QStringLiteral("Settings | Log filename and/or its extension may have changed."));
        QTest::mouseClick(p->cmdLogFormatDefault[2], Qt::LeftButton);
        QCOMPARE(p->txtLogFormat[1]->toPlainText(), DefaultLogLine(2));
        QCOMPARE(p->txtLogFile->text(),
                 Options().DataFolder() + QStringLiteral("/unit1_80 Software Log.html"));
    }

    void variableFromThePickMenu()
    {
        addSite();
        LoggingPage *p = open();
        QVERIFY(p);
        p->txtLogFormat[0]->setPlainText(QStringLiteral("Log  end"));
        QTextCursor c = p->txtLogFormat[0]->textCursor();
        c.setPosition(4);
        p->txtLogFormat[0]->setTextCursor(c);
        QTimer::singleShot(0, [] {
            QWidget *popup = nullptr;
            if (QTest::qWaitFor([&popup] { return (popup = QApplication::activePopupWidget()) != nullptr; },
                                QarnTest::scaled(5000))) {
                QTest::keyClick(popup, Qt::Key_Down);
                QTest::keyClick(popup, Qt::Key_Return);
            }
        });
        QTest::mouseClick(p->cmdDynVarInsert[0], Qt::LeftButton);
        QCOMPARE(p->txtLogFormat[0]->toPlainText(), QStringLiteral("Log %sitename end"));
    }

    void testFile()
    {
        addSite();
        log().LogFile = Options().DataFolder() + QStringLiteral("/a.html");
        LoggingPage *p = open();
        QVERIFY(p);
        // The boxes as they stand, saved or not; "Test" beside the entry writes the header too.
        typeInto(p->txtLogFormat[0], QStringLiteral("Log of %sitename"));
        typeInto(p->txtLogFormat[1], QStringLiteral("%sitename entry"));
        QTest::mouseClick(p->cmdTestDynLogData[1], Qt::LeftButton);
        const QString path = Options().DataFolder() + QStringLiteral("/test.htm");
        QVERIFY(afterLogWork(path));
        QCOMPARE(opened, QStringList{path});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("Log of unit1:80\r\nunit1:80 entry\r\n"));
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(log().LogFormat[1], DefaultLogLine(2)); // the boxes were not stored
    }

    void testFileThatCannotBeWritten()
    {
        addSite();
        QVERIFY(QDir().mkpath(Options().DataFolder() + QStringLiteral("/test.htm")));
        LoggingPage *p = open();
        QVERIFY(p);
        typeInto(p->txtLogFormat[1], QStringLiteral("%sitename entry"));
        QTest::mouseClick(p->cmdTestDynLogData[1], Qt::LeftButton);
        QVERIFY(afterLogWork(Options().DataFolder() + QStringLiteral("/test.htm")));
        QVERIFY(opened.isEmpty());
        QCOMPARE(boxes.titles, QStringList{"Unable to save to test file.  File is locked."});
        QCOMPARE(boxes.texts, QStringList{"unit1:80 entry"});
    }
};

int main(int argc, char *argv[])
{
    setUpTestHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C"); // English weekday names
    QApplication app(argc, argv);
    InstallSiteLifecycle();
    InstallSiteMonitor();
    InstallMeterWindows();
    tst_LoggingPage tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_loggingpage.moc"
