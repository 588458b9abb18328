// The settings window's notification list, edited with the mouse and the keyboard as an operator
// does: the site's slots shown and stored packed when the window closes (and through the
// workspace), recipients of the master list assigned from the right-click menu (replacing a row or
// adding one), rows removed, waits and events edited in place (a refused wait, Esc in the event
// list, the event going into the row it was opened for), the menu's items and states, the list
// below admin level, and the master list's Save keeping the list's unsaved edits.
#include "EmailSettings.h"
#include "MainWindowPort.h"
#include "MasterList.h"
#include "SettingsTestSupport.h"
#include "frmSettings_Notifications.h"
#include "modWorkspace.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>

namespace {
const QChar Sep(8);

QString t(const char *text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('|'), Sep);
}

void setMasterList()
{
    Options().setEmailSettings(DefaultEmailSettings());
    Options().EmailSettings().Emails[0] = t("ops@example.net|Ops|08:00 - 17:00");
    Options().EmailSettings().Emails[1] = t("night@example.net|Night|Always");
    Options().EmailSettings().Emails[3] = t("old@example.net||0");
    Options().EmailSettings().Emails[7] = t("late@example.net||Never");
}
} // namespace

class tst_NotificationsPage : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;
    const QString key = QStringLiteral("unit1:80");
    int emailListShown = 0;

    SiteState *site() const { return MeterAt(Host2Index(key)); }
    LocationRecord *record() const { return LocationAt(Host2Index(key)); }

    void addSite(qint16 level, const QStringList &entries)
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("adm"));
        site()->setAccLevel(level);
        for (int i = 0; i < entries.size(); ++i)
            record()->NotifyInfo[size_t(i)] = QString(entries[i]).replace(QLatin1Char('|'), Sep);
        fx.main->lstDisplay->setCurrentIndex(fx.item(fx.rowCount() - 1));
        emit fx.main->mnuLocations->aboutToShow();
    }
    NotificationsPage *open()
    {
        fx.main->mnuSettings->trigger();
        frmSettings *w = frmSettings::Current();
        if (!w)
            return nullptr;
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return nullptr;
        return w->Notifications();
    }
    static QTreeWidget *list(NotificationsPage *p) { return p->lstChanEmails; }
    // The rows as shown: wait / address / time / event.
    static QStringList shown(NotificationsPage *p)
    {
        QStringList out;
        for (int i = 0; i < list(p)->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list(p)->topLevelItem(i);
            out << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(
                QLatin1Char('/'));
        }
        return out;
    }
    // The middle of a cell (column from 0), or a point below the rows.
    static QPoint cellPoint(NotificationsPage *p, int row, int column)
    {
        QTreeWidget *l = list(p);
        const int x = l->header()->sectionViewportPosition(column) + l->header()->sectionSize(column) / 2;
        if (row >= l->topLevelItemCount()) {
            const QRect last = l->topLevelItemCount()
                                   ? l->visualItemRect(l->topLevelItem(l->topLevelItemCount() - 1))
                                   : QRect(0, 0, 1, 1);
            return {x, last.bottom() + 20};
        }
        return {x, l->visualItemRect(l->topLevelItem(row)).center().y()};
    }
    static void click(NotificationsPage *p, int row, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(list(p)->viewport(), button, {}, cellPoint(p, row, column));
    }
    static QAction *recipientItem(NotificationsPage *p, int index)
    {
        for (QAction *a : p->mnuEmailAddr)
            if (a->objectName() == ArrayName("mnuEmailAddr", index))
                return a;
        return nullptr;
    }
    // Right-clicks on the row (below the rows for a row past the last), then picks the recipient
    // item of that master entry from the menu that opened, or "Remove" for -1.
    static void fromMenu(NotificationsPage *p, int row, int recipient)
    {
        click(p, row, 1, Qt::RightButton);
        QVERIFY(p->mnuEmails->isVisible());
        p->mnuEmails->close();
        QAction *action = recipient < 0 ? p->mnuEmailRem : recipientItem(p, recipient);
        QVERIFY(action && action->isEnabled());
        action->trigger();
    }
    static QLineEdit *waitEditor(NotificationsPage *p)
    {
        for (QLineEdit *e : list(p)->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }

    // Clicks the first row's wait, types over it and ends the edit with the key (none: left open);
    // false when no editor opened or it stayed open after the key.
    static bool editWait(NotificationsPage *p, const char *text, Qt::Key key)
    {
        click(p, 0, 0);
        QLineEdit *e = waitEditor(p);
        if (!e)
            return false;
        e->selectAll();
        QTest::keyClicks(e, QLatin1String(text));
        if (key == Qt::Key_unknown)
            return true;
        QTest::keyClick(e, key);
        // The edit ends once the key has been handled.
        return QTest::qWaitFor([p] { return !waitEditor(p); });
    }

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
        InstallProgramWindows();
        SetEmailListWindowFactory([this] {
            ++emailListShown;
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("frmEmailList"));
            w->setAttribute(Qt::WA_DeleteOnClose);
            return w;
        });
    }
    void init()
    {
        fx.setUp();
        setMasterList();
        emailListShown = 0;
        SetWorkspaceFile(ProgramFolder() + QStringLiteral("/notifications-test.qvw"));
        QFile::remove(WorkspaceFile());
    }
    void cleanup()
    {
        if (frmSettings *w = frmSettings::Current())
            w->close();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmEmailList"))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fx.tearDown();
        Options().setAppClosing(false);
    }

    void slotsShownAndStoredPacked()
    {
        addSite(3, {"", "", "0|10|3", "25|10|3", "", "1|007|40", "", "", "", "7|5|32"});
        NotificationsPage *p = open();
        QVERIFY(p);
        QCOMPARE(list(p)->headerItem()->text(0), QStringLiteral("Wait(s)"));
        QCOMPARE(p->cmbEmailEvent->count(), 33);
        QCOMPARE(shown(p),
                 (QStringList{"10/ops@example.net/08:00 - 17:00/Lower ON (CH4)",
                              "7/night@example.net/Always/", "5/late@example.net/Never/Disconnected"}));
        QVERIFY(fx.eventMessages().contains(QStringLiteral("Settings | Incorrect email index")));
        // Nothing is written before the window closes.
        QCOMPARE(record()->NotifyInfo[3], t("25|10|3"));
        frmSettings::Current()->close();
        QCOMPARE(record()->NotifyInfo[0], t("0|10|3"));
        QCOMPARE(record()->NotifyInfo[1], t("1|7|33"));
        QCOMPARE(record()->NotifyInfo[2], t("7|5|32"));
        for (int i = 3; i < 20; ++i)
            QVERIFY(record()->NotifyInfo[size_t(i)].isEmpty());

        // The close saved the workspace: a load gives the site the same slots.
        record()->NotifyInfo.fill(QString());
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(record()->NotifyInfo[1], t("1|7|33"));
        QCOMPARE(record()->NotifyInfo[2], t("7|5|32"));
    }

    void recipientsFromTheMenu()
    {
        addSite(3, {"0|10|3", "1|20|5"});
        NotificationsPage *p = open();
        QVERIFY(p);
        // The menu offers the usable master entries; a window of exactly "0" is greyed.
        click(p, 0, 1, Qt::RightButton);
        QVERIFY(p->mnuEmails->isVisible());
        p->mnuEmails->close();
        QStringList items;
        for (const QAction *a : p->mnuEmailAddr)
            items << a->text() + (a->isEnabled() ? "" : " (greyed)");
        QCOMPARE(items, (QStringList{"ops@example.net [08:00 - 17:00]", "night@example.net [Always]",
                                     "old@example.net [Never] (greyed)", "late@example.net [Never]"}));
        QVERIFY(p->mnuEmailAdd->menuAction()->isEnabled());
        QVERIFY(p->mnuEmailRem->isEnabled());

        // Chosen on the second row: it takes the recipient, with the wait 0 and the first event.
        fromMenu(p, 1, 7);
        QCOMPARE(shown(p), (QStringList{"10/ops@example.net/08:00 - 17:00/Lower ON (CH4)",
                                        "0/late@example.net/Never/Lower ON (CH1)"}));
        // Chosen after a click below the rows: a row is added.
        fromMenu(p, 2, 1);
        QCOMPARE(shown(p).size(), 3);
        QCOMPARE(shown(p).last(), QStringLiteral("0/night@example.net/Always/Lower ON (CH1)"));
        // Remove takes the row right-clicked.
        fromMenu(p, 0, -1);
        QCOMPARE(shown(p), (QStringList{"0/late@example.net/Never/Lower ON (CH1)",
                                        "0/night@example.net/Always/Lower ON (CH1)"}));
        frmSettings::Current()->close();
        QCOMPARE(record()->NotifyInfo[0], t("7|0|0"));
        QCOMPARE(record()->NotifyInfo[1], t("1|0|0"));
        QVERIFY(record()->NotifyInfo[2].isEmpty());
    }

    void menuStates()
    {
        QStringList twenty;
        for (int i = 0; i < 20; ++i)
            twenty << QStringLiteral("0|%1|0").arg(i);
        addSite(3, twenty);
        NotificationsPage *p = open();
        QVERIFY(p);
        click(p, 0, 1, Qt::RightButton);
        p->mnuEmails->close();
        QVERIFY(!p->mnuEmailAdd->menuAction()->isEnabled());
        QVERIFY(p->mnuEmailRem->isEnabled());
        for (int i = 0; i < 20; ++i)
            fromMenu(p, 0, -1);
        click(p, 0, 1, Qt::RightButton);
        p->mnuEmails->close();
        QVERIFY(p->mnuEmailAdd->menuAction()->isEnabled());
        QVERIFY(!p->mnuEmailRem->isEnabled());

        // Without a usable master entry the menu offers "No Emails Available", which saves the
        // list and opens the master list instead of adding a row.
        Options().EmailSettings().Emails.fill(QString());
        Options().EmailSettings().Emails[0] = t("||");
        click(p, 0, 1, Qt::RightButton);
        p->mnuEmails->close();
        QCOMPARE(p->mnuEmailAddr.size(), 1);
        QCOMPARE(p->mnuEmailAddr[0]->text(), QStringLiteral("No Emails Available"));
        p->mnuEmailAddr[0]->trigger();
        QCOMPARE(list(p)->topLevelItemCount(), 0);
        QCOMPARE(emailListShown, 1);
        QVERIFY(record()->NotifyInfo[0].isEmpty());
    }

    void waitsEditedInPlace()
    {
        addSite(3, {"0|10|3"});
        NotificationsPage *p = open();
        QVERIFY(p);
        QVERIFY(editWait(p, "abc", Qt::Key_Return));
        QCOMPARE(list(p)->topLevelItem(0)->text(0), QStringLiteral("10"));
        // A wait beyond the longest one a slot holds is held to it, not read as no wait.
        QVERIFY(editWait(p, "40000", Qt::Key_Return));
        QCOMPARE(list(p)->topLevelItem(0)->text(0), QStringLiteral("32767"));
        QVERIFY(editWait(p, "15", Qt::Key_Return));
        QCOMPARE(list(p)->topLevelItem(0)->text(0), QStringLiteral("15"));
        // Esc leaves the wait as it was.
        QVERIFY(editWait(p, "99", Qt::Key_Escape));
        QCOMPARE(list(p)->topLevelItem(0)->text(0), QStringLiteral("15"));
        // An edit still open when the window closes goes into the row.
        QVERIFY(editWait(p, "25", Qt::Key_unknown));
        frmSettings::Current()->close();
        QCOMPARE(record()->NotifyInfo[0], t("0|25|3"));
    }

    void eventsEditedInPlace()
    {
        addSite(3, {"0|10|20", "1|5|40", "7|1|0"});
        NotificationsPage *p = open();
        QVERIFY(p);
        QComboBox *combo = p->cmbEmailEvent;
        // A click on an event opens the list over the cell, showing that event.
        click(p, 0, 3);
        QVERIFY(combo->isVisible());
        QCOMPARE(combo->currentText(), QStringLiteral("External 1 ON"));
        // A choice goes into the cell and closes the list.
        QTest::keyClick(combo, Qt::Key_Down);
        QVERIFY(!combo->isVisible());
        QCOMPARE(list(p)->topLevelItem(0)->text(3), QStringLiteral("External 2 ON"));
        // On an empty event the list keeps what it showed, and Esc keeps that too.
        click(p, 1, 3);
        QVERIFY(combo->isVisible());
        QTest::keyClick(combo, Qt::Key_Escape);
        QVERIFY(!combo->isVisible());
        QCOMPARE(list(p)->topLevelItem(1)->text(3), QStringLiteral("External 2 ON"));

        // The list opened for the first row keeps that row, whatever the mouse does meanwhile:
        // a press on the third row before the list loses the focus changes nothing there.
        click(p, 0, 3);
        QVERIFY(combo->isVisible());
        combo->setCurrentIndex(32);
        p->lstChanEmails_MouseDown(Qt::LeftButton, cellPoint(p, 2, 3));
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(combo, &out);
        list(p)->setFocus();
        QVERIFY(!combo->isVisible());
        QCOMPARE(list(p)->topLevelItem(0)->text(3), QStringLiteral("Disconnected"));
        QCOMPARE(list(p)->topLevelItem(2)->text(3), QStringLiteral("Lower ON (CH1)"));
        // A click elsewhere closes the list without a change.
        click(p, 2, 3);
        QVERIFY(combo->isVisible());
        click(p, 2, 1);
        QVERIFY(!combo->isVisible());
        QCOMPARE(list(p)->topLevelItem(2)->text(3), QStringLiteral("Lower ON (CH1)"));

        // The list still open when the window closes: its entry goes into the row.
        click(p, 2, 3);
        QVERIFY(combo->isVisible());
        combo->setCurrentIndex(26);
        frmSettings::Current()->close();
        QCOMPARE(record()->NotifyInfo[0], t("0|10|32"));
        QCOMPARE(record()->NotifyInfo[1], t("1|5|21"));
        QCOMPARE(record()->NotifyInfo[2], t("7|1|26"));
    }

    void belowAdmin()
    {
        addSite(2, {"0|10|3"});
        NotificationsPage *p = open();
        QVERIFY(p);
        QVERIFY(!list(p)->isEnabled());
        QVERIFY(!p->cmdEditEmailList->isEnabled());
        QVERIFY(!p->cmbEmailEvent->isEnabled());
        // Should a press reach the list, no menu opens.
        p->lstChanEmails_MouseDown(Qt::RightButton, cellPoint(p, 0, 1));
        QVERIFY(!p->mnuEmails->isVisible());
    }

    void masterListSaveKeepsTheListsEdits()
    {
        addSite(3, {"0|10|3", "3|20|5", "1|30|6"});
        NotificationsPage *p = open();
        QVERIFY(p);
        QCOMPARE(shown(p).size(), 3);
        // An edit not yet written back ...
        fromMenu(p, 0, 7);
        // ... then the master list is saved from its own window: entry 3 cleared, entry 1 moved.
        EmailSettingsRecord s = Options().EmailSettings();
        s.Emails[3] = t("||");
        s.Emails[1] = t("day@example.net|Day|09:00 - 18:00");
        MasterList::Save(s);
        QCOMPARE(shown(p), (QStringList{"0/late@example.net/Never/Lower ON (CH1)",
                                        "30/day@example.net/09:00 - 18:00/Lower OFF (CH2)"}));
        // The edits were written first; the slot of the cleared recipient is emptied.
        QCOMPARE(record()->NotifyInfo[0], t("7|0|0"));
        QVERIFY(record()->NotifyInfo[1].isEmpty());
        QCOMPARE(record()->NotifyInfo[2], t("1|30|6"));
    }

    void editMasterListButton()
    {
        addSite(3, {"0|10|3"});
        NotificationsPage *p = open();
        QVERIFY(p);
        fromMenu(p, 1, 1);
        QTest::mouseClick(p->cmdEditEmailList, Qt::LeftButton);
        QCOMPARE(emailListShown, 1);
        QCOMPARE(record()->NotifyInfo[1], t("1|0|0"));
        // A save there shows the same rows again.
        MasterList::Save(Options().EmailSettings());
        QCOMPARE(shown(p), (QStringList{"10/ops@example.net/08:00 - 17:00/Lower ON (CH4)",
                                        "0/night@example.net/Always/Lower ON (CH1)"}));
    }
};

QARN_TEST_MAIN(tst_NotificationsPage)
#include "tst_notificationspage.moc"
