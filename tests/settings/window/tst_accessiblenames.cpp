// What assistive technology finds in the settings window and the master e-mail list, read through
// Qt's accessibility interfaces: every input has a name (its caption, never the empty text or its
// current choice), each single Submit names the setting it sends, and the master list's in-place
// editors and time editor are among the window's accessible controls and take the keyboard, from
// the mouse and from the keys alike.
#include "EmailSettings.h"
#include "SettingsTestSupport.h"
#include "frmEmailList.h"

#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

namespace {
QString accessibleName(QObject *o)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// The target is reached going down from root through the accessible children.
bool reachable(QAccessibleInterface *root, const QObject *target, int depth = 0)
{
    if (!root || depth > 40)
        return false;
    if (root->object() == target)
        return true;
    for (int i = 0; i < root->childCount(); ++i)
        if (reachable(root->child(i), target, depth + 1))
            return true;
    return false;
}

// The inputs and buttons of a window (the inner parts of Qt's own controls left out), each with
// what is wrong with its accessible name; empty when every one is named.
QStringList unnamedInputs(QWidget *window, int *seen = nullptr)
{
    QStringList out;
    int count = 0;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        bool inner = false;
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            inner = inner || qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractScrollArea *>(p);
        if (inner)
            continue;
        const bool input = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                           qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w) ||
                           qobject_cast<QAbstractButton *>(w);
        if (!input)
            continue;
        ++count;
        const QString name = accessibleName(w);
        if (name.trimmed().isEmpty())
            out << w->objectName() + QStringLiteral(": no name");
        else if (name == QLatin1String("Submit"))
            out << w->objectName() + QStringLiteral(": only \"Submit\"");
        else if (auto *c = qobject_cast<QComboBox *>(w);
                 c && !c->currentText().isEmpty() && name == c->currentText())
            out << w->objectName() + QStringLiteral(": named by its choice \"") + name + QLatin1Char('"');
    }
    if (seen)
        *seen = count;
    return out;
}
} // namespace

class tst_AccessibleNames : public QObject
{
    Q_OBJECT
    SettingsWindowFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;

private slots:
    void initTestCase() { InstallSettingsTestServices(factory, boxes); }
    void init()
    {
        fx.setUp();
        Options().setEmailSettings(DefaultEmailSettings());
    }
    void cleanup()
    {
        if (frmEmailList *w = frmEmailList::Current())
            w->close();
        fx.tearDown();
    }

    void settingsWindowInputsAreNamed_data()
    {
        QTest::addColumn<QString>("controlName");
        QTest::addColumn<QString>("name");
        QTest::newRow("tolerance box") << "txtUpperSet(1)"
                                       << "Channel 2 tolerance value for upper (%)";
        QTest::newRow("its Submit") << "cmdUpperSubmit(1)"
                                    << "Submit Channel 2 tolerance value for upper (%)";
        QTest::newRow("delay Submit") << "cmdExtOFFAlarmDetSubmit(1)"
                                      << "Submit External 2 alarm OFF delay value";
        QTest::newRow("label box") << "txtLblO(2)"
                                   << "External Input 1 name";
        QTest::newRow("password box") << "txtAdminSet(0)"
                                      << "Admin PW";
        QTest::newRow("password Submit") << "cmdAdminSubmit(2)"
                                         << "Submit Reader PW";
        QTest::newRow("address part") << "txtStatIP(3)"
                                      << "IP Address, part 4 of 4";
        QTest::newRow("address Submit") << "cmdIPSubmit"
                                        << "Submit IP Address";
        QTest::newRow("alarm list") << "cmbSeq"
                                    << "Alarm #";
        QTest::newRow("third action") << "cmbAction(2)"
                                      << "Action 3";
        QTest::newRow("alarm Submit") << "cmdSeqSubmit"
                                      << "Submit Alarm #1";
        QTest::newRow("schedule list") << "cmbLogAutoPrintOption"
                                       << "Auto-print (default printer)";
        QTest::newRow("log interval") << "txtLogInt"
                                      << "Log every (minutes, 0 to disable)";
        QTest::newRow("event editor") << "cmbEmailEvent"
                                      << "Event";
    }
    void settingsWindowInputsAreNamed()
    {
        QFETCH(QString, controlName);
        QFETCH(QString, name);
        fx.addSite(3);
        // A schedule chosen: its list shows a choice, which must not become its name.
        fx.record()->Logging.LogAutoPrint = 5;
        frmSettings *w = fx.open();
        QVERIFY(w);
        QWidget *c = control<QWidget>(controlName);
        QVERIFY(c);
        QCOMPARE(accessibleName(c), name);
        // Every input of the window, every Submit naming its own setting.
        int seen = 0;
        const QStringList unnamed = unnamedInputs(w, &seen);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        QVERIFY(seen > 150);
        QStringList submits;
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Submit"))
                submits << accessibleName(b);
        QVERIFY(submits.size() > 60);
        QCOMPARE(QSet<QString>(submits.begin(), submits.end()).size(), submits.size());
        // The Alarms page's Submit names the alarm shown.
        auto *seq = w->findChild<QComboBox *>(QStringLiteral("cmbSeq"));
        seq->setCurrentIndex(6);
        QCOMPARE(accessibleName(w->findChild<QPushButton *>(QStringLiteral("cmdSeqSubmit"))),
                 QStringLiteral("Submit Alarm #7"));
        QCOMPARE(QAccessible::queryAccessibleInterface(seq)->text(QAccessible::Value), QStringLiteral("7"));
    }

    void emailListInputsAreNamed()
    {
        frmEmailList *w = frmEmailList::Open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QStringList unnamed = unnamedInputs(w);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        QCOMPARE(accessibleName(w->optionFrames()->txtSMTPServ), QStringLiteral("SMTP Server"));
        QCOMPARE(accessibleName(w->optionFrames()->cmbSMSCarrier), QStringLiteral("Choose your carrier"));
        QCOMPARE(accessibleName(w->txtHH[1]), QStringLiteral("End hour"));
    }

    // The editors from the keyboard: F2 on a row opens its address, Tab goes on to its name and
    // its time window, Esc closes the time editor; each editor has the keyboard and is reachable
    // among the window's accessible controls.
    void emailListEditorsByKeyboard()
    {
        frmEmailList *w = frmEmailList::Open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(w);
        QTreeWidget *list = w->lstEmails;
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(2));
        QTest::keyClick(list, Qt::Key_F2);
        QVERIFY(w->txtCell->isVisible());
        QVERIFY(w->txtCell->hasFocus());
        QCOMPARE(accessibleName(w->txtCell), QStringLiteral("Email Address of member 3"));
        QVERIFY(reachable(window, w->txtCell));
        QTest::keyClicks(w->txtCell, QStringLiteral("ops@plant.example"));
        QTest::keyClick(w->txtCell, Qt::Key_Tab);
        QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("ops@plant.example"));
        QVERIFY(w->txtCell->hasFocus());
        QCOMPARE(accessibleName(w->txtCell), QStringLiteral("Name of member 3"));
        QTest::keyClicks(w->txtCell, QStringLiteral("Ops"));
        QTest::keyClick(w->txtCell, Qt::Key_Tab);
        QCOMPARE(list->topLevelItem(2)->text(2), QStringLiteral("Ops"));
        QVERIFY(!w->txtCell->isVisible());
        QVERIFY(w->picTime->isVisible());
        QVERIFY(w->picTime->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(qobject_cast<QRadioButton *>(QApplication::focusWidget()));
        QCOMPARE(accessibleName(w->picTime), QStringLiteral("Time window of member 3"));
        for (QWidget *part :
             std::initializer_list<QWidget *>{w->picTime, w->optTime[1], w->txtHH[0], w->cmdTimeDone})
            QVERIFY2(reachable(window, part), qPrintable(part->objectName()));
        // Esc leaves it; the list has the keyboard again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w->picTime->isVisible());
        QVERIFY(list->hasFocus());
    }

    // From the mouse: a click on a time cell gives the time editor the keyboard, as a click on an
    // address gives it to the text editor.
    void emailListTimeEditorTakesTheKeyboard()
    {
        frmEmailList *w = frmEmailList::Open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTreeWidget *list = w->lstEmails;
        const QRect cell = list->visualItemRect(list->topLevelItem(1));
        const int timeLeft = list->header()->sectionViewportPosition(3);
        const QPoint at(timeLeft + 5, cell.center().y());
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(w->picTime->isVisible());
        QVERIFY(w->picTime->isAncestorOf(QApplication::focusWidget()));
        // Tab walks through its options, boxes and Done.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(w->picTime->isAncestorOf(QApplication::focusWidget()));
    }
};

QARN_TEST_MAIN(tst_AccessibleNames)
#include "tst_accessiblenames.moc"
