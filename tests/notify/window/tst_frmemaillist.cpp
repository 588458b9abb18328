// The master e-mail list window driven as an operator drives it, with the mouse and the keyboard:
// the cells edited in place and the time window each edit leaves, the time editor, Clear and the
// test command, Save and closing, the mail options frame with the pick menu and the test e-mails'
// arguments, and the SMS frame with the carrier list.
#include "../../ui/TypeText.h"
#include "../ShellOpenRecorder.h"
#include "Ansi.h"
#include "Base64.h"
#include "CarrierList.h"
#include "EmailSettings.h"
#include "MasterList.h"
#include "NotifyWindowTest.h"
#include "TestTime.h"
#include "frmEmailList.h"
#include "modDynVars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

namespace {
const QString B(QChar(8));

// Column indexes of the list: the row number, address, name and time window. They index rowText's
// result and pick the column for cellRect.
enum Col { Mem = 0, Email = 1, Name = 2, Time = 3 };
} // namespace

// init resets the e-mail settings and opens the window, and cleanup closes it, so every test
// function starts from the same six recipients and an unsaved window.
class tst_frmEmailList : public QObject
{
    Q_OBJECT
private slots:
    // The recording mailer is made the e-mail client for the whole run, so every test e-mail is
    // kept in mailer.messages instead of being queued.
    void initTestCase()
    {
        fx.setUp();
        Options().setCarrierListFile(ProgramFolder() + QStringLiteral("/CarrierList.txt"));
        SetEmailClient(&mailer);
    }
    void cleanupTestCase()
    {
        SetEmailClient(nullptr);
        fx.tearDown();
    }

    // The six recipients cover each way a time window is stored: a range, "Never", "Always"
    // without an address, a range across midnight, a lower-case "always", and "1". Port 0 is
    // stored so the test can check that 25 is shown. The user name and password are stored
    // Base64-encoded and shown decoded.
    void init()
    {
        Options().setEmailSettings(DefaultEmailSettings());
        Options().EmailSettings().SMTPServer = QStringLiteral("mail.plant.example");
        Options().EmailSettings().SMTPPort = 0;
        Options().EmailSettings().SendersEmail = QStringLiteral("control@plant.example");
        Options().EmailSettings().ReqAuth = true;
        Options().EmailSettings().AuthUN = Base64Encode(QStringLiteral("alarm-desk"));
        Options().EmailSettings().AuthPW = Base64Encode(QStringLiteral("Kx9-pump"));
        Options().EmailSettings().Emails[0] = "a@plant.example" + B + "Ann" + B + "08:00 - 17:00";
        Options().EmailSettings().Emails[1] = "night@plant.example" + B + "Night" + B + "Never";
        Options().EmailSettings().Emails[2] = B + "Name only" + B + "Always";
        Options().EmailSettings().Emails[3] = "5551234567@sms.north.example" + B + B + "22:00 - 06:00";
        Options().EmailSettings().Emails[4] = "b@plant.example" + B + B + "always";
        Options().EmailSettings().Emails[5] = "c@plant.example" + B + B + "1";
        // The carrier file holds two carriers around a line starting with "#". loadFillsTheWindow
        // shows that this line is not offered as a carrier.
        QFile carriers(Options().CarrierListFile());
        QVERIFY(carriers.open(QIODevice::WriteOnly | QIODevice::Truncate));
        carriers.write(
            "North Cell [phone#@sms.north.example]\n# not a carrier\nBig Tel [PHONE#@txt.big.example]\n");
        carriers.close();
        // The message box recorder is installed before the window opens, so a message shown while
        // loading is recorded too.
        mailer.messages.clear();
        boxes.texts.clear();
        boxes.titles.clear();
        boxes.install();

        // The window is made active and waited on, because the keyboard clicks of the tests go to
        // the widget that has the focus.
        w = frmEmailList::Open();
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        list = w->lstEmails;
    }
    // Posted deferred deletes are run so that the closed window is deleted, the QPointer w clears
    // and Current() reports no window. Sites created by a test are then discarded.
    void cleanup()
    {
        if (w)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmEmailList::Current());
        MessageBoxRecorder::uninstall();
        ProgramSiteTable().discardSites();
        ProgramSiteTable().resetSites();
    }

    // The list always has 20 rows. A row without an address shows no time window even when one is
    // stored, as row 3 with "Always" shows. The stored port 0 is shown as 25, and the credentials
    // are shown Base64-decoded.
    void loadFillsTheWindow()
    {
        QCOMPARE(w->windowTitle(), QStringLiteral("Master Email List"));
        QCOMPARE(list->topLevelItemCount(), 20);
        QCOMPARE(rowText(0), (QStringList{"1", "a@plant.example", "Ann", "08:00 - 17:00"}));
        QCOMPARE(rowText(2), (QStringList{"3", "", "Name only", ""})); // no address: no window shown
        QCOMPARE(rowText(19), (QStringList{"20", "", "", ""}));
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(w->optionFrames()->txtSMTPPort->text(), QStringLiteral("25"));
        QCOMPARE(w->optionFrames()->txtSMTPUN->text(), QStringLiteral("alarm-desk"));
        QCOMPARE(w->optionFrames()->txtSMTPPW->text(), QStringLiteral("Kx9-pump"));
        QVERIFY(w->optionFrames()->chkSMTPReqAuth->isChecked());
        QVERIFY(w->optionFrames()->txtSMTPUN->isVisibleTo(w->optionFrames()->fraEmailOpt));
        QCOMPARE(w->optionFrames()->txtEmailSubject->text(),
                 QStringLiteral("%alarmname triggered on %sitename at %timestamp"));
        QVERIFY(!w->cmdEmailsUpdate->isEnabled());
        QVERIFY(!w->cmdEmailTest->isEnabled());
        QVERIFY(!w->optionFrames()->fraEmailOpt->isVisible());
        QVERIFY(!w->optionFrames()->fraSMS->isVisible());
        QStringList choices;
        for (int i = 0; i < w->optionFrames()->cmbSMSCarrier->count(); ++i)
            choices << w->optionFrames()->cmbSMSCarrier->itemText(i);
        // The line starting with "#" is left out, and the "not in the list" choice comes last.
        QCOMPARE(choices, (QStringList{"North Cell [phone#@sms.north.example]",
                                       "Big Tel [PHONE#@txt.big.example]", CarrierList::NotInTheList}));
        // The box for a typed gateway stays hidden until the "not in the list" choice is picked.
        QVERIFY(!w->optionFrames()->txtSMSCustomCarrier->isVisibleTo(w->optionFrames()->fraSMS));
        // Opening it again only brings it forward.
        QCOMPARE(frmEmailList::Open(), w.data());
    }

    // The list fills the window below the hint down to a row of buttons, with margins of 60 twips
    // (4 pixels) at the left, the right and the bottom; Save and Close keep to the right edge, the
    // other three buttons to their places at the left.
    void layoutFollowsTheSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(450, 300);
        QTest::newRow("large") << QSize(760, 560);
    }
    // The resize is waited for, since the window may reach its new size only after events are
    // handled. QRect::right() is inclusive, so a margin is width - right - 1; for example, width
    // 450 and a list ending at x 445 give 450 - 445 - 1 = 4.
    void layoutFollowsTheSize()
    {
        QFETCH(QSize, size);
        w->resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), size, QarnTest::scaled(5000));
        const QRect l = list->geometry();
        QCOMPARE(l.topLeft(), QPoint(4, 20));
        QCOMPARE(w->width() - l.right() - 1, 4);
        const QRect exit = w->cmdExit->geometry();
        QCOMPARE(exit.top(), l.bottom() + 1 + 4);
        QCOMPARE(w->height() - exit.bottom() - 1, 4);
        QCOMPARE(w->width() - exit.right() - 1, 4);
        const QRect save = w->cmdEmailsUpdate->geometry();
        QCOMPARE(save.top(), exit.top());
        // Save sits 4 pixels left of Close and is the same size.
        QCOMPARE(exit.left() - save.right() - 1, 4);
        QCOMPARE(save.size(), exit.size());
        // At their design places, 4, 88 and 208, unless a caption before needs a wider button
        // (with 3 pixels between).
        const QList<QPushButton *> left{w->cmdEmailOpt, w->cmdSMSEmail, w->cmdEmailTest};
        const int lefts[3] = {4, 88, 208};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(left[i]->y(), exit.top());
            // Each left button must sit at the larger of its design place and 3 pixels past the
            // previous button. For example, if the first button ends at x 95, the second must be
            // at max(88, 96 + 3) = 99. The first button has no predecessor, so 0 is used and its
            // design place 4 always wins.
            const int after = i == 0 ? 0 : left[i - 1]->geometry().right() + 1 + 3;
            QCOMPARE(left[i]->x(), qMax(lefts[i], after));
            QCOMPARE(left[i]->height(), exit.height());
        }
    }

    // Row 9 is empty. The editor covers the cell exactly and takes the focus, and Enter commits
    // the address. A newly given address gets the time window "Always", and the change enables
    // Save.
    void addressIntoAnEmptyRow()
    {
        clickCell(8, Email);
        QVERIFY(w->txtCell->isVisible());
        const QRect cell = cellRect(8, Email);
        QCOMPARE(w->txtCell->geometry(), cell);
        QVERIFY(w->txtCell->hasFocus());
        QTest::keyClicks(w->txtCell, QStringLiteral("ops@plant.example"));
        QTest::keyClick(w->txtCell, Qt::Key_Return);
        QVERIFY(!w->txtCell->isVisible());
        QCOMPARE(rowText(8), (QStringList{"9", "ops@plant.example", "", "Always"}));
        QVERIFY(w->cmdEmailsUpdate->isEnabled());
    }

    // An edit of the address or name cell and how it ends, and the row it leaves behind. Row 1
    // holds a@plant.example, Ann, 08:00 - 17:00.
    void commitRules_data()
    {
        // The "end" column selects the ending: "press" presses on row 7 and releases at the end of
        // the test, "focus" clicks the mail options button, and "save" calls the Save handler
        // directly.
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed"); // "<clear>": the text is deleted; empty: nothing typed
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("name typed, Enter")
            << int(Name) << "Bob"
            << "enter" << QStringList{"1", "a@plant.example", "Bob", "08:00 - 17:00"};
        QTest::newRow("name cleared, Enter")
            << int(Name) << "<clear>"
            << "enter" << QStringList{"1", "a@plant.example", "", "08:00 - 17:00"};
        QTest::newRow("address clicked through, press on another row")
            << int(Email) << ""
            << "press" << QStringList{"1", "a@plant.example", "Ann", "08:00 - 17:00"};
        QTest::newRow("name clicked through, focus leaves")
            << int(Name) << ""
            << "focus" << QStringList{"1", "a@plant.example", "Ann", "08:00 - 17:00"};
        QTest::newRow("address changed, focus leaves")
            << int(Email) << "ann@plant.example"
            << "focus" << QStringList{"1", "ann@plant.example", "Ann", "08:00 - 17:00"};
        // Removing the address also empties the time window, but the name stays.
        QTest::newRow("address removed") << int(Email) << "<clear>"
                                         << "enter" << QStringList{"1", "", "Ann", ""};
        QTest::newRow("Escape keeps the cell")
            << int(Email) << "x@y.example"
            << "escape" << QStringList{"1", "a@plant.example", "Ann", "08:00 - 17:00"};
        QTest::newRow("Save commits the open editor")
            << int(Name) << "Ann B."
            << "save" << QStringList{"1", "a@plant.example", "Ann B.", "08:00 - 17:00"};
    }
    // The editor opens with the cell's whole text selected, so typed text replaces it and a single
    // Backspace clears it. Save is left enabled after every ending except Escape and Save, even
    // when the cell was only clicked through without a change.
    void commitRules()
    {
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QString, end);
        QFETCH(QStringList, row);
        clickCell(0, Col(col));
        QVERIFY(w->txtCell->isVisible());
        QCOMPARE(w->txtCell->selectedText(), rowText(0)[col]);
        if (typed == QLatin1String("<clear>"))
            QTest::keyClick(w->txtCell, Qt::Key_Backspace);
        else if (!typed.isEmpty())
            QTest::keyClicks(w->txtCell, typed);
        if (end == QLatin1String("enter"))
            QTest::keyClick(w->txtCell, Qt::Key_Return);
        else if (end == QLatin1String("escape"))
            QTest::keyClick(w->txtCell, Qt::Key_Escape);
        else if (end == QLatin1String("press"))
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, cellCentre(6, Mem));
        else if (end == QLatin1String("focus"))
            QTest::mouseClick(w->cmdEmailOpt, Qt::LeftButton);
        else if (end == QLatin1String("save"))
            w->cmdEmailsUpdate_Click();
        QVERIFY(!w->txtCell->isVisible());
        QCOMPARE(rowText(0), row);
        QCOMPARE(w->cmdEmailsUpdate->isEnabled(),
                 end != QLatin1String("escape") && end != QLatin1String("save"));
        // What Save stored is the row's address, name and window joined by B.
        if (end == QLatin1String("save"))
            QCOMPARE(Options().EmailSettings().Emails[0], row[1] + B + row[2] + B + row[3]);
        // The mouse button pressed on row 7 is released here, so it is not held into the next test
        // function.
        if (end == QLatin1String("press"))
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cellCentre(6, Mem));
    }

    // Typing 60 characters keeps only MasterList::MaxTyped of them. A stored text of 70 characters
    // is still shown whole, and committing it with Enter keeps all 70, so the limit applies only
    // to what is typed.
    void typedTextIsLimited()
    {
        clickCell(9, Name);
        QTest::keyClicks(w->txtCell, QString(60, QLatin1Char('x')));
        QCOMPARE(w->txtCell->text().size(), MasterList::MaxTyped);
        QTest::keyClick(w->txtCell, Qt::Key_Escape);
        // A longer stored text is shown whole and kept on a click through.
        w->close(); // saves the window's rows
        Options().EmailSettings().Emails[9] =
            "long@plant.example" + B + QString(70, QLatin1Char('n')) + B + "Never";
        reopen();
        clickCell(9, Name);
        QCOMPARE(w->txtCell->text().size(), 70);
        QTest::keyClick(w->txtCell, Qt::Key_Return);
        QCOMPARE(rowText(9)[Name].size(), 70);
    }

    // A recipient's name or address, and the mail options, go into the workspace, which holds one
    // byte per character: other characters are refused as they are typed and named in a message,
    // and what is saved holds no "?" in their place.
    void charactersTheWorkspaceCannotHoldAreRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("named");
        QTest::newRow("recipient's name") << "name" << QString::fromUtf8("Wang 主管") << "Wang "
                                          << QString::fromUtf8("主 (U+4E3B), 管 (U+7BA1)");
        QTest::newRow("recipient's address")
            << "email" << QString::fromUtf8("ли@plant.example") << "@plant.example"
            << QString::fromUtf8("л (U+043B), и (U+0438)");
        QTest::newRow("sender's name")
            << "sender" << QString::fromUtf8("Pumpwerk Süd ✓") << QString::fromUtf8("Pumpwerk Süd ")
            << QString::fromUtf8("✓ (U+2713)");
        QTest::newRow("additional content")
            << "more" << QString::fromUtf8("Call ☎ 555") << "Call  555" << QString::fromUtf8("☎ (U+260E)");
    }
    // Exactly one message is expected: the fixed prefix, the named characters, then the tail. It
    // is waited for because it may come after the typing returns. Save then runs, and the stored
    // text must contain what was kept and pass Ansi::fromUnicode as storable.
    void charactersTheWorkspaceCannotHoldAreRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, named);
        const QString tail = QStringLiteral(
            ".\r\n\r\nThe workspace file, the options file and the units hold only the characters of the "
            "Western European alphabet (Windows-1252). The text was not taken.");
        QWidget *typedInto = nullptr;
        if (box == QLatin1String("name") || box == QLatin1String("email")) {
            clickCell(9, box == QLatin1String("name") ? Name : Email);
            typeText(w->txtCell, typed);
            QCOMPARE(w->txtCell->text(), kept);
            QTest::keyClick(w->txtCell, Qt::Key_Return);
            QCOMPARE(rowText(9)[box == QLatin1String("name") ? Name : Email], kept);
        } else if (box == QLatin1String("sender")) {
            w->optionFrames()->txtSMTPSenderName->clear();
            typedInto = w->optionFrames()->txtSMTPSenderName;
            typeText(typedInto, typed);
            QCOMPARE(w->optionFrames()->txtSMTPSenderName->text(), kept);
        } else {
            typedInto = w->optionFrames()->txtEmailMoreOpt;
            typeText(typedInto, typed);
            QCOMPARE(w->optionFrames()->txtEmailMoreOpt->toPlainText(), kept);
        }
        QTRY_COMPARE_WITH_TIMEOUT(
            boxes.texts, QStringList{QStringLiteral("These characters cannot be stored: ") + named + tail},
            QarnTest::scaled(5000));
        w->cmdEmailsUpdate_Click();
        const EmailSettingsRecord &saved = Options().EmailSettings();
        const QString stored = box == QLatin1String("sender") ? saved.SendersName
                               : box == QLatin1String("more") ? saved.AdditionalMsg
                                                              : saved.Emails[9];
        // The check uses the trimmed kept text, so the space left before the refused characters,
        // as in "Wang ", does not have to appear in the stored entry.
        QVERIFY2(stored.contains(kept.trimmed()), qPrintable(stored));
        bool storable = false;
        Ansi::fromUnicode(stored, &storable);
        QVERIFY(storable);
    }

    // The window is made tall enough that at least 30 pixels of empty list lie below row 20. A
    // click in the row-number column selects the row without opening an editor. A left or right
    // click in the empty area opens no editor and no menu, and leaves the selection on row 2.
    void pressesThatOpenNoEditor()
    {
        w->resize(w->width(), 900); // room below the 20 rows
        QTRY_VERIFY_WITH_TIMEOUT(list->visualItemRect(list->topLevelItem(19)).bottom() + 30 <
                                     list->viewport()->height(),
                                 QarnTest::scaled(5000));
        clickCell(1, Mem);
        QVERIFY(!w->txtCell->isVisible());
        QVERIFY(!w->picTime->isVisible());
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(1)});

        const QPoint below(cellCentre(19, Email).x(),
                           list->visualItemRect(list->topLevelItem(19)).bottom() + 15);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
        QVERIFY(!w->txtCell->isVisible());
        QCOMPARE(w->Cell.Row, qint16(0));
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(1)});
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, below);
        QVERIFY(!w->mnuEmailLst->isVisible());
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(1)});
    }

    // A right click selects the row under the pointer before the menu opens. The test command's
    // caption names that row's address. A row without an address disables both the menu entry and
    // the button. Moving the selection with Up refreshes them, and Clear empties every column of
    // the row except its number.
    void rightClickMenuAndTestCommand()
    {
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, cellCentre(1, Name));
        QTRY_VERIFY_WITH_TIMEOUT(w->mnuEmailLst->isVisible(), QarnTest::scaled(5000));
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(1)});
        QCOMPARE(w->mnuEmailTest->text(), QStringLiteral("Send a test email to night@plant.example"));
        QVERIFY(w->mnuEmailTest->isEnabled());
        QVERIFY(w->cmdEmailTest->isEnabled());
        // The menu is closed so that the following clicks reach the list.
        w->mnuEmailLst->close();

        // A row without an address; the arrow keys refresh the command.
        clickCell(2, Mem);
        QCOMPARE(w->mnuEmailTest->text(), QStringLiteral("No email to test"));
        QVERIFY(!w->mnuEmailTest->isEnabled());
        QVERIFY(!w->cmdEmailTest->isEnabled());
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(w->mnuEmailTest->text(), QStringLiteral("Send a test email to night@plant.example"));
        QVERIFY(w->cmdEmailTest->isEnabled());

        // Clear empties the selected rows.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, cellCentre(0, Email));
        QTRY_VERIFY_WITH_TIMEOUT(w->mnuEmailLst->isVisible(), QarnTest::scaled(5000));
        w->mnuClear->trigger();
        w->mnuEmailLst->close();
        QCOMPARE(rowText(0), (QStringList{"1", "", "", ""}));
        QVERIFY(w->cmdEmailsUpdate->isEnabled());
    }

    void timeEditorOpensOnTheCellsWindow_data()
    {
        // option is the index of the time editor's choice: 0 is Always, 1 is a specified window, 2
        // is Never. Windows that are not a range open on the design values 8, 00, 16, 00, which
        // have no leading zero in the first box.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("boxes");
        const QStringList design{"8", "00", "16", "00"};
        QTest::newRow("specified") << 0 << 1 << QStringList{"08", "00", "17", "00"};
        QTest::newRow("across midnight") << 3 << 1 << QStringList{"22", "00", "06", "00"};
        QTest::newRow("Never") << 1 << 2 << design;
        // Only "Always" as written and "1" open on Always; the lower-case "always" opens on Never,
        // like a row with no window.
        QTest::newRow("always in lower case opens on Never") << 4 << 2 << design;
        QTest::newRow("1 opens on Always") << 5 << 0 << design;
        QTest::newRow("no window opens on Never") << 8 << 2 << design;
    }
    // The time editor opens below the cell, aligned to its left edge and as wide as its column.
    // The hour and minute boxes are enabled only for a specified window.
    void timeEditorOpensOnTheCellsWindow()
    {
        QFETCH(int, row);
        QFETCH(int, option);
        QFETCH(QStringList, boxes);
        clickCell(row, Time);
        QVERIFY(w->picTime->isVisible());
        QVERIFY(!w->txtCell->isVisible());
        // Under the cell, as wide as the column.
        const QRect cell = cellRect(row, Time);
        QCOMPARE(w->picTime->x(), cell.x());
        QCOMPARE(w->picTime->y(), cell.bottom() + 1);
        QCOMPARE(w->picTime->width(), cell.width());
        QVERIFY(w->optTime[option]->isChecked());
        QCOMPARE(
            QStringList({w->txtHH[0]->text(), w->txtMM[0]->text(), w->txtHH[1]->text(), w->txtMM[1]->text()}),
            boxes);
        QCOMPARE(w->txtHH[0]->isEnabled(), option == 1);
    }

    // On the last row the editor would reach past the list, so it is moved up until its bottom is
    // the viewport's last pixel, at height - 1.
    void timeEditorAtTheBottomIsMovedUp()
    {
        list->scrollToItem(list->topLevelItem(19));
        clickCell(19, Time);
        QVERIFY(w->picTime->isVisible());
        QCOMPARE(w->picTime->geometry().bottom(), list->viewport()->height() - 1);
    }

    // What "Done" (or Enter in a box) writes, after the boxes were typed into.
    void timeEditorWrites_data()
    {
        // An empty entry in "typed" leaves that box as it opened. In the out-of-range row, 30, 75,
        // -5 and x come out as 24, 59, 05 and 00.
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("typed"); // into start hour, start minute, end hour, end minute
        QTest::addColumn<QString>("finish");    // "done", "enter", "tab then done", "escape"
        QTest::addColumn<QString>("window");
        // A single typed digit is padded, so "9" followed by Enter writes "09:00".
        QTest::newRow("Enter right after typing one digit") << 1 << QStringList{"9", "", "", ""} << "enter"
                                                            << "09:00 - 17:00";
        QTest::newRow("typed, left, Done") << 1 << QStringList{"9", "", "", ""} << "tab then done"
                                           << "09:00 - 17:00";
        QTest::newRow("out of range") << 1 << QStringList{"30", "75", "-5", "x"} << "done"
                                      << "24:59 - 05:00";
        QTest::newRow("Always") << 0 << QStringList{"", "", "", ""} << "done"
                                << "Always";
        QTest::newRow("Never") << 2 << QStringList{"", "", "", ""} << "done"
                               << "Never";
        QTest::newRow("Escape writes nothing") << 1 << QStringList{"11", "", "", ""} << "escape"
                                               << "08:00 - 17:00";
    }
    // Each box is focused and fully selected so that the typed text replaces its value. last is
    // the box typed into last, or the start hour when nothing was typed; Enter or Escape is sent
    // there. Save ends enabled after every finish except Escape.
    void timeEditorWrites()
    {
        QFETCH(int, option);
        QFETCH(QStringList, typed);
        QFETCH(QString, finish);
        QFETCH(QString, window);
        clickCell(0, Time);
        clickOption(option);
        QVERIFY(w->optTime[option]->isChecked());
        QCOMPARE(w->txtHH[0]->isEnabled(), option == 1);
        const std::array<QLineEdit *, 4> order{w->txtHH[0], w->txtMM[0], w->txtHH[1], w->txtMM[1]};
        QLineEdit *last = order[0];
        for (int i = 0; i < 4; ++i) {
            if (typed[i].isEmpty())
                continue;
            order[i]->setFocus();
            order[i]->selectAll();
            QTest::keyClicks(order[i], typed[i]);
            last = order[i];
        }
        if (finish == QLatin1String("enter")) {
            QTest::keyClick(last, Qt::Key_Return);
        } else if (finish == QLatin1String("escape")) {
            QTest::keyClick(last, Qt::Key_Escape);
        } else {
            if (finish == QLatin1String("tab then done")) {
                QTest::keyClick(last, Qt::Key_Tab);
                QCOMPARE(w->txtHH[0]->text(), QStringLiteral("09")); // the box left is normalised
            }
            QTest::mouseClick(w->cmdTimeDone, Qt::LeftButton);
        }
        QVERIFY(!w->picTime->isVisible());
        QCOMPARE(rowText(0)[Time], window);
        QCOMPARE(w->cmdEmailsUpdate->isEnabled(), finish != QLatin1String("escape"));
    }

    // Never is chosen but not confirmed. A press elsewhere on the list hides the editor, and the
    // cell keeps its old window.
    void pressOnTheListDropsTheTimeEditor()
    {
        clickCell(0, Time);
        clickOption(2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(5, Mem));
        QVERIFY(!w->picTime->isVisible());
        QCOMPARE(rowText(0)[Time], QStringLiteral("08:00 - 17:00"));
    }

    // One Save emits one saved signal and disables Save. An empty row is stored as two separators,
    // B + B. The mail option fields are saved although their frame was never shown. The port shown
    // as 25 is stored as 25, and the user name is stored Base64-encoded.
    void saveWritesTheWholeRecord()
    {
        QSignalSpy saved(MasterList::Events::instance(), &MasterList::Events::saved);
        clickCell(2, Email);
        QTest::keyClicks(w->txtCell, QStringLiteral("named@plant.example"));
        QTest::keyClick(w->txtCell, Qt::Key_Return);
        w->optionFrames()->txtSMTPServ->setText(QStringLiteral("smtp.plant.example"));
        w->optionFrames()->txtSMTPUN->setText(QStringLiteral("night-desk"));
        QTest::mouseClick(w->cmdEmailsUpdate, Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        QVERIFY(!w->cmdEmailsUpdate->isEnabled());
        QCOMPARE(Options().EmailSettings().Emails[2], "named@plant.example" + B + "Name only" + B + "Always");
        QCOMPARE(Options().EmailSettings().Emails[0], "a@plant.example" + B + "Ann" + B + "08:00 - 17:00");
        QCOMPARE(Options().EmailSettings().Emails[19], B + B);
        QCOMPARE(Options().EmailSettings().SMTPServer, QStringLiteral("smtp.plant.example"));
        QCOMPARE(Options().EmailSettings().SMTPPort, qint16(25));
        QCOMPARE(Base64Decode(Options().EmailSettings().AuthUN), QStringLiteral("night-desk"));
    }

    // Closing stores the text of an open cell editor without Enter, and an address given this way
    // gets "Always". A choice left in an open time editor is dropped, while a typed port is kept.
    void closingSaves()
    {
        // With the text editor open its text is stored; an open time editor is dropped.
        clickCell(7, Email);
        QTest::keyClicks(w->txtCell, QStringLiteral("late@plant.example"));
        w->close();
        QCOMPARE(Options().EmailSettings().Emails[7], "late@plant.example" + B + B + "Always");

        reopen();
        clickCell(0, Time);
        clickOption(2);
        w->optionFrames()->txtSMTPPort->setText(QStringLiteral("2525"));
        w->close();
        QCOMPARE(Options().EmailSettings().Emails[0], "a@plant.example" + B + "Ann" + B + "08:00 - 17:00");
        QCOMPARE(Options().EmailSettings().SMTPPort, qint16(2525));
    }

    // Checking the default mail client box shows the warning, disables the eight SMTP controls and
    // leaves the template controls enabled; unchecking it reverses this. The authentication box
    // shows or hides the user name and password labels and boxes. Done hides the frame without
    // enabling Save.
    void defaultMailClientAndAuthentication()
    {
        QTest::mouseClick(w->cmdEmailOpt, Qt::LeftButton);
        QVERIFY(w->optionFrames()->fraEmailOpt->isVisible());
        const QList<QWidget *> smtp{
            w->optionFrames()->txtSMTPServ,        w->optionFrames()->txtSMTPSenderName,
            w->optionFrames()->txtSMTPSenderEmail, w->optionFrames()->txtSMTPPort,
            w->optionFrames()->chkSMTPReqAuth,     w->optionFrames()->txtSMTPPW,
            w->optionFrames()->txtSMTPUN,          w->optionFrames()->cmdEMailSetupTest};
        const QList<QWidget *> templates{
            w->optionFrames()->txtEmailSubject,         w->optionFrames()->txtEmailMoreOpt,
            w->optionFrames()->cmdDynVarEmailInsert[0], w->optionFrames()->cmdDynVarEmailInsert[1],
            w->optionFrames()->cmdTestDynEmailData[0],  w->optionFrames()->cmdTestDynEmailData[1]};
        QTest::mouseClick(w->optionFrames()->chkEmailOutlook, Qt::LeftButton);
        QVERIFY(w->optionFrames()->lblExternMailerWarn->isVisible());
        for (QWidget *c : smtp)
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        for (QWidget *c : templates)
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
        QTest::mouseClick(w->optionFrames()->chkEmailOutlook, Qt::LeftButton);
        QVERIFY(!w->optionFrames()->lblExternMailerWarn->isVisible());
        for (QWidget *c : smtp)
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));

        QTest::mouseClick(w->optionFrames()->chkSMTPReqAuth, Qt::LeftButton);
        for (QWidget *c :
             std::initializer_list<QWidget *>{w->optionFrames()->lblSMTPUN, w->optionFrames()->lblSMTPPW,
                                              w->optionFrames()->txtSMTPUN, w->optionFrames()->txtSMTPPW})
            QVERIFY(!c->isVisible());
        QTest::mouseClick(w->optionFrames()->chkSMTPReqAuth, Qt::LeftButton);
        QVERIFY(w->optionFrames()->txtSMTPPW->isVisible());
        QTest::mouseClick(w->optionFrames()->cmdDone, Qt::LeftButton);
        QVERIFY(!w->optionFrames()->fraEmailOpt->isVisible());
        // The frame's changes do not open Save.
        QVERIFY(!w->cmdEmailsUpdate->isEnabled());
    }

    void portBox_data()
    {
        // The port is limited to 0 to 32767, the range of the qint16 it is stored in, whether the
        // box is left or Enter is pressed. Letters give 0.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("shown");
        QTest::newRow("too large, leaving") << "70000" << false << "32767";
        QTest::newRow("too large, Enter") << "70000" << true << "32767";
        QTest::newRow("negative") << "-5" << false << "0";
        QTest::newRow("letters, Enter") << "abc" << true << "0";
    }
    void portBox()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, shown);
        // The frame is opened first so that the port box is visible and can take the focus.
        // selectAll makes the typed text replace the shown 25.
        QTest::mouseClick(w->cmdEmailOpt, Qt::LeftButton);
        w->optionFrames()->txtSMTPPort->setFocus();
        w->optionFrames()->txtSMTPPort->selectAll();
        QTest::keyClicks(w->optionFrames()->txtSMTPPort, typed);
        if (enter)
            QTest::keyClick(w->optionFrames()->txtSMTPPort, Qt::Key_Return);
        else
            w->optionFrames()->txtSMTPServ->setFocus();
        QCOMPARE(w->optionFrames()->txtSMTPPort->text(), shown);
    }

    void insertPutsTheVariableAtTheCaret()
    {
        QTest::mouseClick(w->cmdEmailOpt, Qt::LeftButton);
        w->optionFrames()->txtEmailSubject->setText(QStringLiteral("Alarm  now"));
        w->optionFrames()->txtEmailSubject->setCursorPosition(6);
        // Two presses of Up, the first landing on Alarm Name and the second on Relay States,
        // insert %relaystates at caret 6, between the two spaces.
        pressInMenu({Qt::Key_Up, Qt::Key_Up, Qt::Key_Return});
        QTest::mouseClick(w->optionFrames()->cmdDynVarEmailInsert[0], Qt::LeftButton);
        QCOMPARE(w->optionFrames()->txtEmailSubject->text(), QStringLiteral("Alarm %relaystates now"));

        // The alarm name is offered to the alarm e-mail's templates.
        w->optionFrames()->txtEmailMoreOpt->setPlainText(QStringLiteral("Event: "));
        w->optionFrames()->txtEmailMoreOpt->moveCursor(QTextCursor::End);
        pressInMenu({Qt::Key_Up, Qt::Key_Return});
        QTest::mouseClick(w->optionFrames()->cmdDynVarEmailInsert[1], Qt::LeftButton);
        QCOMPARE(w->optionFrames()->txtEmailMoreOpt->toPlainText(), QStringLiteral("Event: %alarmname"));

        // A menu closed without a pick inserts nothing.
        pressInMenu({Qt::Key_Down, Qt::Key_Escape});
        QTest::mouseClick(w->optionFrames()->cmdDynVarEmailInsert[0], Qt::LeftButton);
        QCOMPARE(w->optionFrames()->txtEmailSubject->text(), QStringLiteral("Alarm %relaystates now"));
    }

    // Without any site, the subject test shows nothing. A site is then created, with the scripted
    // factory installed only while it is created. The subject test shows one box titled with the
    // program title: %alarmname is kept, the site appears as host:port, and the time stamp has the
    // form dd/dd/dd hh:mm:ss. The body test matches ProcDynDataReplacements run on the first site,
    // and no mail is sent.
    void templateTestShowsTheFirstSitesValues()
    {
        QTest::mouseClick(w->cmdEmailOpt, Qt::LeftButton);
        QTest::mouseClick(w->optionFrames()->cmdTestDynEmailData[0], Qt::LeftButton);
        QVERIFY(boxes.texts.isEmpty()); // no site yet

        ScriptedFactory factory;
        factory.install();
        CreateLocation(QStringLiteral("pump.plant.example"), QStringLiteral("8080"), QStringLiteral("adm"));
        ScriptedFactory::uninstall();
        QTest::mouseClick(w->optionFrames()->cmdTestDynEmailData[0], Qt::LeftButton);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.titles.last(), ProgramTitle());
        // The alarm name stays for the alarm e-mail to fill in; the rest is the site's.
        QVERIFY(QRegularExpression(QStringLiteral("^%alarmname triggered on pump\\.plant\\.example:8080 at "
                                                  "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(boxes.texts.last())
                    .hasMatch());
        w->optionFrames()->txtEmailMoreOpt->setPlainText(QStringLiteral("Level %mtrval1"));
        QTest::mouseClick(w->optionFrames()->cmdTestDynEmailData[1], Qt::LeftButton);
        QCOMPARE(boxes.texts.last(), ProcDynDataReplacements(MeterAt(0), QStringLiteral("Level %mtrval1")));
        QVERIFY(mailer.messages.isEmpty());
    }

    // With the server box empty, the test is refused with the SmtpTestRefusal message and no mail
    // is sent. Otherwise the test mail uses the boxes as typed and goes to the sender's own
    // address. Authentication joins the Base64 of the user name box and of the typed password with
    // ":". The "0" means the default mail client is not used. The stored settings do not change.
    void smtpTestTakesTheFieldsAsTyped()
    {
        QTest::mouseClick(w->cmdEmailOpt, Qt::LeftButton);
        w->optionFrames()->txtSMTPServ->clear();
        QTest::mouseClick(w->optionFrames()->cmdEMailSetupTest, Qt::LeftButton);
        QCOMPARE(boxes.texts, QStringList{MasterList::SmtpTestRefusal({})});
        QVERIFY(mailer.messages.isEmpty());

        w->optionFrames()->txtSMTPServ->setText(QStringLiteral("typed.plant.example"));
        w->optionFrames()->txtSMTPPort->setText(QStringLiteral("2525"));
        w->optionFrames()->txtSMTPSenderName->setText(QStringLiteral("Desk"));
        w->optionFrames()->txtSMTPSenderEmail->setText(QStringLiteral("desk@plant.example"));
        w->optionFrames()->txtSMTPPW->setText(QStringLiteral("new-pw"));
        QTest::mouseClick(w->optionFrames()->cmdEMailSetupTest, Qt::LeftButton);
        QCOMPARE(mailer.messages.size(), 1);
        QCOMPARE(mailer.messages[0].args,
                 (QStringList{"Main", "typed.plant.example", "2525", "Desk", "desk@plant.example",
                              "desk@plant.example", Options().AppTitle() + " SMTP Test Email",
                              "Congratulations, your SMTP settings are correctly configured",
                              Base64Encode("alarm-desk") + ":" + Base64Encode("new-pw"), "0", "plain"}));
        // Nothing of it was saved.
        QCOMPARE(Options().EmailSettings().SMTPServer, QStringLiteral("mail.plant.example"));
    }

    // Clicking the forced-enabled button with no row selected sends nothing. With a row selected,
    // the mail uses only the saved settings: the saved server rather than the typed one, the
    // stored port 0 rather than the 25 shown, and the stored credentials joined as they are.
    // Without a saved server the test is refused, unless the default mail client is on, in which
    // case args[9] is "1".
    void recipientTestTakesTheSavedSettings()
    {
        // No row selected: nothing happens.
        w->cmdEmailTest->setEnabled(true);
        QTest::mouseClick(w->cmdEmailTest, Qt::LeftButton);
        QVERIFY(mailer.messages.isEmpty());

        w->optionFrames()->txtSMTPServ->setText(QStringLiteral("unsaved.plant.example"));
        clickCell(1, Mem);
        QTest::mouseClick(w->cmdEmailTest, Qt::LeftButton);
        QCOMPARE(mailer.messages.size(), 1);
        QCOMPARE(
            mailer.messages[0].args,
            (QStringList{"Main", "mail.plant.example", "0", Options().AppTitle(), "control@plant.example",
                         "night@plant.example", "Test email for night@plant.example",
                         "Test email from " + Options().AppTitle() + " <control@plant.example>",
                         Options().EmailSettings().AuthUN + ":" + Options().EmailSettings().AuthPW, "0",
                         "plain"}));

        // Without a saved server it is refused, unless the default mail client sends it.
        Options().EmailSettings().SMTPServer.clear();
        QTest::mouseClick(w->cmdEmailTest, Qt::LeftButton);
        QCOMPARE(boxes.texts, QStringList{MasterList::RecipientTestRefusal(Options().EmailSettings())});
        QCOMPARE(mailer.messages.size(), 1);
        Options().EmailSettings().UseOutlook = true;
        w->mnuEmailTest->trigger();
        QCOMPARE(mailer.messages.size(), 2);
        QCOMPARE(mailer.messages[1].args[5], QStringLiteral("night@plant.example"));
        QCOMPARE(mailer.messages[1].args[9], QStringLiteral("1"));
    }

    void smsFramePrefillsThePhone_data()
    {
        // The phone box is prefilled with the digits before "@" of the selected row's address. A
        // name before "@" empties the box, and a row without an address, or no selection, keeps
        // what was typed.
        QTest::addColumn<int>("row"); // -1: none selected
        QTest::addColumn<QString>("phone");
        QTest::newRow("digits before @") << 3 << "5551234567";
        QTest::newRow("a name before @ empties it") << 0 << "";
        QTest::newRow("no address keeps it") << 2 << "555 0100";
        QTest::newRow("no selection keeps it") << -1 << "555 0100";
    }
    void smsFramePrefillsThePhone()
    {
        QFETCH(int, row);
        QFETCH(QString, phone);
        w->optionFrames()->txtSMSPhone->setText(QStringLiteral("555 0100"));
        if (row >= 0)
            clickCell(row, Mem);
        QTest::mouseClick(w->cmdSMSEmail, Qt::LeftButton);
        QVERIFY(w->optionFrames()->fraSMS->isVisible());
        QCOMPARE(w->optionFrames()->txtSMSPhone->text(), phone);
    }

    void smsFrameWritesTheGatewayAddress()
    {
        // Into an empty row: the address and the window "Always".
        clickCell(10, Mem);
        QTest::mouseClick(w->cmdSMSEmail, Qt::LeftButton);
        w->optionFrames()->txtSMSPhone->setText(QStringLiteral("(555) 123-4567"));
        w->optionFrames()->cmbSMSCarrier->setCurrentIndex(1);
        QTest::mouseClick(w->optionFrames()->cmdSMSDone[0], Qt::LeftButton);
        QVERIFY(!w->optionFrames()->fraSMS->isVisible());
        QCOMPARE(rowText(10), (QStringList{"11", "5551234567@txt.big.example", "", "Always"}));
        QVERIFY(!w->cmdEmailsUpdate->isEnabled()); // stored by the next Save or by closing

        // Over an address: the window stays; "Not in the list" takes the typed gateway.
        clickCell(1, Mem);
        QTest::mouseClick(w->cmdSMSEmail, Qt::LeftButton);
        w->optionFrames()->cmbSMSCarrier->setCurrentIndex(2);
        QVERIFY(w->optionFrames()->txtSMSCustomCarrier->isVisible());
        QVERIFY(w->lblDisp[1]->isVisible());
        w->optionFrames()->txtSMSPhone->setText(QStringLiteral("555-0199"));
        QTest::mouseClick(w->optionFrames()->cmdSMSDone[0], Qt::LeftButton);
        QCOMPARE(rowText(1), (QStringList{"2", "5550199@your-carrier-here", "Night", "Never"}));

        // Cancel writes nothing.
        QTest::mouseClick(w->cmdSMSEmail, Qt::LeftButton);
        w->optionFrames()->txtSMSPhone->setText(QStringLiteral("999"));
        QTest::mouseClick(w->optionFrames()->cmdSMSDone[1], Qt::LeftButton);
        QVERIFY(!w->optionFrames()->fraSMS->isVisible());
        QCOMPARE(rowText(1)[Email], QStringLiteral("5550199@your-carrier-here"));

        w->close();
        QCOMPARE(Options().EmailSettings().Emails[10], "5551234567@txt.big.example" + B + B + "Always");
    }

    // Done with no row selected shows the message and leaves the frame open.
    void smsSaveWithoutASelectedRow()
    {
        QTest::mouseClick(w->cmdSMSEmail, Qt::LeftButton);
        QTest::mouseClick(w->optionFrames()->cmdSMSDone[0], Qt::LeftButton);
        QCOMPARE(boxes.titles, QStringList{"No selected email in the list found"});
        QCOMPARE(boxes.texts, QStringList{"Please select an item in the list to update."});
        QVERIFY(w->optionFrames()->fraSMS->isVisible());
    }

    // The file is removed first. The command recreates it empty and hands its absolute path to the
    // recorder of opened files, and the carrier choices stay at three. When the opening is
    // refused, one message starting with "The carrier list could not be opened" appears.
    void editingTheCarrierList()
    {
        QVERIFY(QFile::remove(Options().CarrierListFile()));
        ShellOpenRecorder opened;
        QTest::mouseClick(w->cmdSMSEmail, Qt::LeftButton);
        QTest::mouseClick(w->optionFrames()->cmdCarrierList, Qt::LeftButton);
        // Made and looked at on a worker, then handed over.
        QTRY_COMPARE_WITH_TIMEOUT(opened.paths, QStringList{QFileInfo(Options().CarrierListFile()).absoluteFilePath()},
                                  QarnTest::scaled(5000));
        QCOMPARE(QFileInfo(Options().CarrierListFile()).size(), 0);
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(w->optionFrames()->cmbSMSCarrier->count(), 3); // not reloaded

        opened.answer = false;
        QTest::mouseClick(w->optionFrames()->cmdCarrierList, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, QarnTest::scaled(5000));
        QVERIFY(boxes.texts[0].startsWith(QLatin1String("The carrier list could not be opened")));
    }

private:
    // Closing saves the rows. The deferred delete is run before Open, so that a new window is
    // loaded from the saved settings instead of the old one being brought forward.
    void reopen()
    {
        if (w)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = frmEmailList::Open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        list = w->lstEmails;
    }
    QStringList rowText(int row) const
    {
        QStringList out;
        for (int c = 0; c < 4; ++c)
            out << list->topLevelItem(row)->text(c);
        return out;
    }
    // Builds the cell's rectangle in viewport coordinates: x and width from the header section, y
    // and height from the row. It is used both for clicks and for checking the editor's position.
    QRect cellRect(int row, Col col) const
    {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        return QRect(list->header()->sectionViewportPosition(col), r.top(), list->header()->sectionSize(col),
                     r.height());
    }
    // A click on the option's button, as on its round indicator.
    void clickOption(int option)
    {
        QTest::mouseClick(w->optTime[option], Qt::LeftButton, {},
                          QPoint(6, w->optTime[option]->height() / 2));
    }
    QPoint cellCentre(int row, Col col) const { return cellRect(row, col).center(); }
    // Clicks at the centre of the cell on the viewport, where the list takes mouse events.
    void clickCell(int row, Col col)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(row, col));
    }

    SiteFixture fx;
    // Set as the e-mail client for the whole run; its messages are cleared in init.
    RecordingMailer mailer;
    MessageBoxRecorder boxes;
    // Becomes null once the window is deleted, which cleanup and reopen depend on.
    QPointer<frmEmailList> w;
    // Read again after every open, since each window has its own list.
    QTreeWidget *list = nullptr;
};

// Runs the tests in a QApplication on the offscreen platform with a private home directory.
QARN_WINDOW_TEST_MAIN(tst_frmEmailList)
#include "tst_frmemaillist.moc"
