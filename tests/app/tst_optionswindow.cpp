// The Options window against a temporary Settings.ini and autostart folder: what it shows on
// opening, what every way of closing writes, and the program-wide values, poll timer and main
// window it sets. The readers of the options file are tested headless in tests/core/tst_options.
#include "../core/TestMainWindow.h"
#include "AppFolder.h"
#include "AppTestSupport.h"
#include "Autostart.h"
#include "ProgramOptions.h"
#include "frmOptions.h"
#include "modDLG.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modOptions.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using IniValues = QMap<QString, QString>;
// Registers the key-to-value map as a metatype so it can be a data column and be fetched with
// QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(IniValues)

class tst_OptionsWindow : public QObject
{
    Q_OBJECT
    int m_frontCalls = 0;
    // Main window whose front hook only counts calls, so each closing test can check that closing
    // the Options window reaches the main window exactly once.
    TestMainWindow m_window;

    // Deletes the options file before writing, so keys from an earlier data row never carry over;
    // an empty map leaves no file at all, which is how the "no options file" row is made.
    void writeSettings(const IniValues &values)
    {
        QFile::remove(Options().SettingsFile());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QVERIFY(WriteIniString(OptionsSection, it.key(), it.value()));
    }
    static QString ini(const char *key) { return ReadIniString(OptionsSection, QString::fromLatin1(key)); }
    // Returns the index of the first ticked auto-load radio button among the three, or -1 when
    // none is ticked, as for an unknown LoadOPT value.
    static int checkedOption(const frmOptions &dlg)
    {
        for (int i = 0; i < 3; ++i)
            if (dlg.optLoad[i]->isChecked())
                return i;
        return -1;
    }
    // Gives an empty string when the log cannot be opened, which after init() means nothing was
    // logged during the test.
    static QString errorLog()
    {
        QFile f(ErrorLogFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

private slots:
    // Points the settings file at the program folder once for the whole run; the counter in
    // m_frontCalls is reset per test in init().
    void initTestCase()
    {
        Options().setAppTitle(MakeAppTitle());
        Options().setSettingsFile(ProgramFolder() + "/Settings.ini");
        m_window.front = [this] { ++m_frontCalls; };
    }

    // Leaves the program-wide poll timer at interval 0 once all tests are done.
    void cleanupTestCase() { PollTimer()->setInterval(0); }

    // Options(), PollTimer() and the autostart entry are shared by every test, so each one starts
    // with no options file, no error log, no autostart entry, an enabled timer at 0 and zeroed
    // option values.
    void init()
    {
        QFile::remove(Options().SettingsFile());
        QFile::remove(ErrorLogFile());
        Autostart::deleteValue(frmOptions::autostartName());
        PollTimer()->setEnabled(true);
        PollTimer()->setInterval(0);
        m_frontCalls = 0;
        Options().setScanInterval(0);
        Options().setForceConnect(false);
        Options().setLoadOPT(0);
    }

    // The interval column is the text the box shows, not the stored number. Per the rows, leading
    // digits are read ("750ms" gives 750), anything under 200 or non-numeric shows 200, and only a
    // leading "1" turns force-connect on ("1 yes" is on, "2" and "yes" are off).
    void opening_data()
    {
        QTest::addColumn<IniValues>("settings");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("constFile"); // "" = the program folder's Untitled.qvw

        QTest::newRow("no options file") << IniValues{} << false << "200" << 0 << "";
        QTest::newRow("all set") << IniValues{{"ForceConnect", "1"},
                                              {"ScanInterval", "500"},
                                              {"LoadOPT", "2"},
                                              {"LoadCONSTFILE", "/w s/site list.qvw"}}
                                 << true << "500" << 2 << "/w s/site list.qvw";
        QTest::newRow("interval below 200 shows 200")
            << IniValues{{"ScanInterval", "150"}} << false << "200" << 0 << "";
        QTest::newRow("interval not a number")
            << IniValues{{"ScanInterval", "abc"}} << false << "200" << 0 << "";
        QTest::newRow("interval with unit")
            << IniValues{{"ScanInterval", "750ms"}} << false << "750" << 0 << "";
        QTest::newRow("force needs leading 1")
            << IniValues{{"ForceConnect", "2"}} << false << "200" << 0 << "";
        QTest::newRow("force leading 1 with text")
            << IniValues{{"ForceConnect", "1 yes"}} << true << "200" << 0 << "";
        QTest::newRow("force yes is off") << IniValues{{"ForceConnect", "yes"}} << false << "200" << 0 << "";
        QTest::newRow("last file") << IniValues{{"LoadOPT", "1"}} << false << "200" << 1 << "";
    }
    void opening()
    {
        QFETCH(IniValues, settings);
        QFETCH(bool, force);
        QFETCH(QString, interval);
        QFETCH(int, option);
        QFETCH(QString, constFile);
        writeSettings(settings);
        // Set to a value no row expects, so the check of LoadOPT below proves opening reloads it
        // from the file rather than keeping the earlier value.
        Options().setLoadOPT(9);

        frmOptions dlg;
        QCOMPARE(dlg.windowTitle(), QString("Options"));
        QVERIFY(!dlg.chkWindowsStart->isChecked());
        QCOMPARE(dlg.chkForceConnection->isChecked(), force);
        QCOMPARE(dlg.txtInterval->text(), interval);
        QCOMPARE(checkedOption(dlg), option);
        QCOMPARE(int(Options().LoadOPT()), option);
        // The fixed-file box and its Browse button are enabled only for choice 2.
        QCOMPARE(dlg.txtConst->isEnabled(), option == 2);
        QCOMPARE(dlg.cmdBrowse->isEnabled(), option == 2);
        QCOMPARE(dlg.txtConst->text(), constFile.isEmpty() ? ProgramFolder() + "/Untitled.qvw" : constFile);
        QCOMPARE(dlg.chkWindowsStart->toolTip(),
                 "Tick here to have " + Options().AppTitle() + " load with Windows.");
        QCOMPARE(dlg.chkForceConnection->toolTip(), "Tick here to have " + Options().AppTitle() +
                                                        " force to stay connected to each loaded site.");
        QCOMPARE(dlg.palette().color(QPalette::Window), QColor(0xD0, 0xE0, 0xFF));
    }

    // An out-of-range choice of 7 ticks no button and leaves the fixed-file box disabled. It keeps
    // 7 in Options() and writes a log entry naming the form's load step.
    void unknownAutoLoadChoiceChoosesNothingAndIsLogged()
    {
        writeSettings({{"LoadOPT", "7"}});
        frmOptions dlg;
        QCOMPARE(checkedOption(dlg), -1);
        QCOMPARE(int(Options().LoadOPT()), 7);
        QVERIFY(!dlg.txtConst->isEnabled());
        QVERIFY(errorLog().contains("Form_Load of Form frmOptions"));
    }

    // "written" is the ScanInterval text expected in the file, and "interval" is the value the
    // program runs at. For example "150" is written as typed but runs at 200; "abc" is checked to
    // "0" before writing and runs at 200; "99999" is held to 32767; "-40" becomes "0" and runs at
    // 200; an empty box writes "" and runs at 200.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("interval");

        QTest::newRow("Close, 1000") << "button"
                                     << "1000" << true << 1 << "1000" << 1000;
        QTest::newRow("Close, 150 runs at 200") << "button"
                                                << "150" << false << 0 << "150" << 200;
        QTest::newRow("close box, 0") << "closebox"
                                      << "0" << false << 2 << "0" << 200;
        QTest::newRow("close box, letters checked first") << "closebox"
                                                          << "abc" << false << 0 << "0" << 200;
        QTest::newRow("Esc, too large held to 32767") << "escape"
                                                      << "99999" << true << 2 << "32767" << 32767;
        QTest::newRow("Esc, negative held to 0") << "escape"
                                                 << "-40" << false << 1 << "0" << 200;
        QTest::newRow("Close, empty box") << "button"
                                          << "" << false << 0 << "" << 200;
    }
    void closing()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(bool, force);
        QFETCH(int, option);
        QFETCH(QString, written);
        QFETCH(int, interval);

        frmOptions dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.chkForceConnection->setChecked(force);
        // A real click, so the radio button's own handling runs; LoadOPT is expected to change at
        // once, before any close.
        QTest::mouseClick(dlg.optLoad[option], Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(int(Options().LoadOPT()), option);
        // Set whatever the choice is, because closing writes LoadCONSTFILE even when the box is
        // disabled.
        dlg.txtConst->setText("/some where/fixed.qvw");
        // keyClicks appends to the existing text, so the box is emptied first to hold exactly the
        // typed value.
        dlg.txtInterval->clear();
        QTest::keyClicks(dlg.txtInterval, typed);

        // The Close button, Escape and the window's close box must all save and apply the same
        // way.
        if (how == "button")
            dlg.cmdClose->click();
        else if (how == "escape")
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            QVERIFY(dlg.close());
        QVERIFY(!dlg.isVisible());

        QCOMPARE(ini("ScanInterval"), written);
        QCOMPARE(ini("ForceConnect"), QString(force ? "1" : "0"));
        QCOMPARE(ini("LoadOPT"), QString::number(option));
        QCOMPARE(ini("LoadCONSTFILE"), QString("/some where/fixed.qvw"));
        QCOMPARE(int(Options().ScanInterval()), interval);
        QCOMPARE(Options().ForceConnect(), force);
        QCOMPARE(PollTimer()->interval(), interval); // the poll timer runs at the new interval
        // Each close reaches the main window's front hook once.
        QCOMPARE(m_frontCalls, 1);
        // The program's own readers of the options file must agree with what the dialog wrote,
        // cast to the 16-bit type they return.
        QCOMPARE(ReadScanIntervalSetting(), qint16(interval));
        QCOMPARE(ReadForceConnectSetting(), force);
    }

    // With no options file, closing writes the defaults. The inner scope destroys the dialog
    // before the file is read back.
    void closingWithoutOptionsFileWritesDefaults()
    {
        {
            frmOptions dlg;
            dlg.show();
            dlg.close();
        }
        QCOMPARE(ini("ForceConnect"), QString("0"));
        QCOMPARE(ini("LoadOPT"), QString("0"));
        QCOMPARE(ini("LoadCONSTFILE"), ProgramFolder() + "/Untitled.qvw");
        QCOMPARE(ini("ScanInterval"), QString("200"));
        // The next opening shows what was written; a written 150 comes back as 200.
        WriteIniString(OptionsSection, "ScanInterval", "150");
        frmOptions again;
        QCOMPARE(again.txtInterval->text(), QString("200"));
    }

    // Return runs the interval check in place: 40000 is held to 32767 in the box, the window stays
    // open, and the file is untouched until close.
    void enterChecksTheIntervalAndKeepsTheWindowOpen()
    {
        frmOptions dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.txtInterval->setFocus();
        dlg.txtInterval->clear();
        QTest::keyClicks(dlg.txtInterval, "40000");
        QTest::keyClick(dlg.txtInterval, Qt::Key_Return);
        QCOMPARE(dlg.txtInterval->text(), QString("32767"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(ini("ScanInterval"), QString()); // nothing written before the window closes
        dlg.close();
    }

    // Each dialog lives in its own scope so it is closed and destroyed before the next one reads
    // the autostart state. Ticking and closing creates the "QarnGUI" entry pointing at this
    // executable, and unticking and closing removes the entry file.
    void startWithSession()
    {
        {
            frmOptions dlg;
            QVERIFY(!dlg.chkWindowsStart->isChecked());
            dlg.show();
            dlg.chkWindowsStart->setChecked(true);
            dlg.close();
        }
        QVERIFY(QFile::exists(Autostart::entryPath("QarnGUI")));
        QCOMPARE(Autostart::queryValue("QarnGUI"), AppFolder::executablePath());
        {
            frmOptions dlg;
            QVERIFY(dlg.chkWindowsStart->isChecked());
            dlg.show();
            dlg.chkWindowsStart->setChecked(false);
            dlg.close();
        }
        QVERIFY(!QFile::exists(Autostart::entryPath("QarnGUI")));

        // An entry of another copy of the program elsewhere shows the box ticked; closing with the
        // box ticked points it at this copy.
        QVERIFY(Autostart::setValue("QarnGUI", "/opt/other copy/QarnMulti", "QarnMulti"));
        // The box shows ticked because an entry exists, whatever path it holds.
        frmOptions dlg;
        QVERIFY(dlg.chkWindowsStart->isChecked());
        dlg.show();
        dlg.close();
        QCOMPARE(Autostart::queryValue("QarnGUI"), AppFolder::executablePath());
    }

    // The runner replaces the real file dialog. It records what the dialog was set up with, and
    // returning false with no files acts as a cancel when answer is empty.
    void browse()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath("fixed site list.qvw");
        // Creates an empty file so the chosen path exists, since only an existing file is
        // accepted.
        QFile(existing).open(QIODevice::WriteOnly);
        QString answer;
        QString seenTitle;
        QStringList seenFilters;
        QFileDialog::FileMode seenMode{};
        SetFileDialogRunner([&](QFileDialog &d, QStringList &files, QString &filter) {
            seenTitle = d.windowTitle();
            seenFilters = d.nameFilters();
            seenMode = d.fileMode();
            if (answer.isEmpty())
                return false;
            files = {answer};
            // Reports the first filter as the chosen one.
            filter = d.nameFilters().value(0);
            return true;
        });

        writeSettings({{"LoadOPT", "2"}, {"LoadCONSTFILE", "/old.qvw"}});
        frmOptions dlg;
        answer = existing;
        dlg.cmdBrowse->click();
        QCOMPARE(dlg.txtConst->text(), existing);
        QCOMPARE(seenTitle, QString("Load Workspace File"));
        // The filter strings as the dialog holds them after setup.
        QCOMPARE(seenFilters, QStringList({"Workspace File (*.qvw) (*.qvw)", "All files (*.*) (*)"}));
        QCOMPARE(seenMode, QFileDialog::ExistingFile);

        // Choosing a file that does not exist, then cancelling, must both leave the box showing
        // the earlier choice.
        answer = dir.filePath("missing.qvw");
        dlg.cmdBrowse->click();
        QCOMPARE(dlg.txtConst->text(), existing);
        answer.clear();
        dlg.cmdBrowse->click();
        QCOMPARE(dlg.txtConst->text(), existing);
        // Clears the runner so later tests do not call a lambda whose captured locals have gone
        // out of scope.
        SetFileDialogRunner({});
    }
};

// Entry point for this test class. The generated moc file is included because the Q_OBJECT class
// is defined in this .cpp file.
QARN_TEST_MAIN(tst_OptionsWindow)
#include "tst_optionswindow.moc"
