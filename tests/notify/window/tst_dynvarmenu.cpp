// The pick menu of dynamic variables, driven by the keyboard as an operator would: the entries and
// sub-menus, the caption of the entry picked, a menu closed without a pick, the greyed alarm name,
// and the insertion of the picked variable at the caret of a template box.
#include "NotifyWindowTest.h"
#include "mnuDynVarMenu.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

namespace {
// Collects the captions of a menu's actions in their order, so that a whole menu or sub-menu can
// be compared with a single list.
QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << a->text();
    return out;
}
} // namespace

// Each test function gets a new owner window from init, which the menus are built for and shown
// over.
class tst_DynVarMenu : public QObject
{
    Q_OBJECT
private slots:
    // The window is shown and waited on until it is exposed, because the pop-up menus driven by
    // pressInMenu need a visible owner to open over.
    void init()
    {
        owner = new QWidget;
        owner->resize(200, 100);
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner));
    }
    void cleanup() { delete owner; }

    // Builds the menu without showing it. The top-level entries 2 to 7 are groups whose sub-menus
    // are reached through their action's menu(). Index 9 is the alarm name, which is enabled only
    // when the second argument is true.
    void entries()
    {
        const QMenu *menu = BuildDynVarMenu(owner, false);
        // Entries that insert a variable carry it in square brackets; the group entries carry
        // none.
        QCOMPARE(texts(menu), (QStringList{"Site Name [%sitename]", "Time/Date Stamp [%timestamp]",
                                           "Meter Names", "Meter Values", "External Names", "External Values",
                                           "Custom LED Names", "Custom LED Values",
                                           "Relay States [%relaystates]", "Alarm Name [%alarmname]"}));
        const QList<QAction *> top = menu->actions();
        QCOMPARE(texts(top[2]->menu()), (QStringList{"Meter 1 [%mtrname1]", "Meter 2 [%mtrname2]",
                                                     "Meter 3 [%mtrname3]", "Meter 4 [%mtrname4]"}));
        // Only the last value of the meter group is checked; its four entries follow the same
        // pattern as the names.
        QCOMPARE(texts(top[3]->menu()).last(), QStringLiteral("Meter 4 [%mtrval4]"));
        QCOMPARE(texts(top[4]->menu()), (QStringList{"External 1 [%extname1]", "External 2 [%extname2]"}));
        QCOMPARE(texts(top[5]->menu()), (QStringList{"External 1 [%extval1]", "External 2 [%extval2]"}));
        QCOMPARE(texts(top[6]->menu()),
                 (QStringList{"Custom LED 1 [%custname1]", "Custom LED 2 [%custname2]"}));
        QCOMPARE(texts(top[7]->menu()),
                 (QStringList{"Custom LED 1 [%custval1]", "Custom LED 2 [%custval2]"}));
        QVERIFY(!top[9]->isEnabled());
        QVERIFY(BuildDynVarMenu(owner, true)->actions()[9]->isEnabled());
    }

    // Keys start from a menu with nothing highlighted. Three Downs reach index 2, "Meter Names".
    // Right opens its sub-menu on "Meter 1", and two more Downs reach "Meter 3". Four Downs and a
    // Right followed by a Down give "Meter 2" of the values.
    void pickedEntry_data()
    {
        QTest::addColumn<bool>("allowAlarmName");
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<QString>("caption");
        QTest::newRow("third meter name")
            << true << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,  Qt::Key_Right,
                                      Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}
            << "Meter 3 [%mtrname3]";
        QTest::newRow("second meter value")
            << false << QList<Qt::Key>{Qt::Key_Down,  Qt::Key_Down, Qt::Key_Down,  Qt::Key_Down,
                                       Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}
            << "Meter 2 [%mtrval2]";
        // Up from nothing highlighted wraps to the last entry. When the alarm name is greyed it is
        // skipped and Up stops on "Relay States".
        QTest::newRow("alarm name allowed")
            << true << QList<Qt::Key>{Qt::Key_Up, Qt::Key_Return} << "Alarm Name [%alarmname]";
        QTest::newRow("greyed alarm name is passed over")
            << false << QList<Qt::Key>{Qt::Key_Up, Qt::Key_Return} << "Relay States [%relaystates]";
        QTest::newRow("escape") << true << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Escape} << "";
        // The first Escape closes only the sub-menu, and the second closes the menu itself; both
        // give an empty caption.
        QTest::newRow("escape from a sub-menu, then from the menu")
            << true << QList<Qt::Key>{Qt::Key_Down,  Qt::Key_Down,   Qt::Key_Down,
                                      Qt::Key_Right, Qt::Key_Escape, Qt::Key_Escape}
            << "";
    }
    void pickedEntry()
    {
        QFETCH(bool, allowAlarmName);
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(QString, caption);
        // The keys are scheduled before ShowDynVarMenu, because that call does not return until
        // the menu closes. The presses run from the event loop while the menu is open.
        pressInMenu(keys);
        QCOMPARE(ShowDynVarMenu(owner, allowAlarmName), caption);
        // After a pick or an Escape, no pop-up of the menu may stay open.
        QVERIFY(!QApplication::activePopupWidget());
    }

    void variableOfACaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("variable");
        QTest::newRow("item") << "Site Name [%sitename]"
                              << "%sitename";
        QTest::newRow("sub-menu item") << "Custom LED 2 [%custval2]"
                                       << "%custval2";
        // With more than one pair of brackets, only the last pair gives the variable.
        QTest::newRow("last brackets") << "A [b] [%relaystates]"
                                       << "%relaystates";
        QTest::newRow("nothing picked") << ""
                                        << "";
        QTest::newRow("no brackets") << "-1"
                                     << "";
    }
    void variableOfACaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, variable);
        QCOMPARE(DynVarOfCaption(caption), variable);
    }

    // "Alarm  at" has two spaces, so caret 6 falls between them. Inserting "%sitename", which is 9
    // characters, leaves the caret at 6 + 9 = 15, just after it. setSelection(6, 9) then selects
    // exactly "%sitename", and the next insertion replaces it.
    void insertedAtTheCaret()
    {
        QLineEdit line(QStringLiteral("Alarm  at"));
        line.setCursorPosition(6);
        QVERIFY(InsertDynVar(&line, QStringLiteral("Site Name [%sitename]")));
        QCOMPARE(line.text(), QStringLiteral("Alarm %sitename at"));
        QCOMPARE(line.cursorPosition(), 15);
        // Over the selection.
        line.setSelection(6, 9);
        QVERIFY(InsertDynVar(&line, QStringLiteral("Relay States [%relaystates]")));
        QCOMPARE(line.text(), QStringLiteral("Alarm %relaystates at"));
        // Nothing picked: nothing changes.
        QVERIFY(!InsertDynVar(&line, QString()));
        QCOMPARE(line.text(), QStringLiteral("Alarm %relaystates at"));

        // Position 6 is the end of "Level:", just before the line break, so the variable lands on
        // the first line.
        QPlainTextEdit plain(QStringLiteral("Level:\nend"));
        QTextCursor c = plain.textCursor();
        c.setPosition(6);
        plain.setTextCursor(c);
        QVERIFY(InsertDynVar(&plain, QStringLiteral("Meter 4 [%mtrval4]")));
        QCOMPARE(plain.toPlainText(), QStringLiteral("Level:%mtrval4\nend"));
        // A widget that holds no text takes nothing.
        QWidget other;
        QVERIFY(!InsertDynVar(&other, QStringLiteral("Meter 4 [%mtrval4]")));
    }

private:
    // Replaced in every init and deleted in every cleanup.
    QWidget *owner = nullptr;
};

// Runs the tests in a QApplication on the offscreen platform with a private home directory.
QARN_WINDOW_TEST_MAIN(tst_DynVarMenu)
#include "tst_dynvarmenu.moc"
