// The Notifications page of the settings window (page 2): the site's notification entries as a
// list, one row per used slot in slot order (the wait, the recipient's address and time window from
// the master e-mail list, and the event). A right-click opens a menu that assigns a recipient of
// the master list to the row clicked (or adds a row after a click below the rows) or removes the
// selected row; a click on a wait edits it in place, a click on an event opens the event list
// over the cell. "Edit Master List" opens the master e-mail list.
//
// The list holds the edits until the window closes (or opens the master list); then they go into
// the site's slots. When the master list is saved, the list first writes its rows into the slots
// and then shows them again with the new addresses and windows, so no edit is lost.
#pragma once
#include "NotifyList.h"
#include "SettingsPage.h"
#include "modlstViewExpanded.h"

#include <QList>

class QAction;
class QComboBox;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class NotificationsPage : public SettingsPage
{
    Q_OBJECT
public:
    explicit NotificationsPage(frmSettings *window);

    // The columns sized for their texts, the list widened for them where its design is too narrow.
    void FitWidth(int availableTwips) override;
    // Fills the event list, then the list from the site's slots.
    void Form_Load() override;
    // Writes the list into the site's slots.
    void Form_QueryUnload() override;
    QString UnstoredEdits() const override;

    // Rebuilds the list from the site's slots.
    void LoadAlarmNotifications();
    // Writes the list into the site's slots (packed, the rest empty); nothing when the site is gone.
    void SaveAlarmNotifications();

    QTreeWidget *lstChanEmails = nullptr;
    QComboBox *cmbEmailEvent = nullptr;
    QPushButton *cmdEditEmailList = nullptr;
    QMenu *mnuEmails = nullptr;
    QMenu *mnuEmailAdd = nullptr;   // "Add/Update", holding the recipient items
    QList<QAction *> mnuEmailAddr;  // by master entry index; item 0 always exists
    QAction *mnuEmailRem = nullptr; // "Remove"

    // The list cell under the mouse at the last press in the list (Col and Row -1 when no row was
    // selected then).
    ListCell ClickedCell;
    // True while the program sets the event list, so that its change is no choice.
    bool SettingEventCombo = false;
    // The last right-click hit no row: a recipient chosen next adds a row.
    bool AddNewRow = false;

    // The rows as the list holds them, top to bottom.
    QList<NotifyList::Row> Rows() const;

    // Handlers.
    void lstChanEmails_MouseDown(Qt::MouseButton button, const QPoint &pos);
    void lstChanEmails_Click();
    // The end of an in-place edit of a wait: accepted only when the text is a number.
    bool lstChanEmails_AfterLabelEdit(const QString &newText);
    void cmbEmailEvent_Click();
    void UpdateCell();
    void mnuEmailAddr_Click(int index);
    void mnuEmailRem_Click();
    void cmdEditEmailList_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList events() const;
    int column(const char *key) const;
    QTreeWidgetItem *addRow(const NotifyList::Row &row);
    void setRow(QTreeWidgetItem *item, const NotifyList::Row &row);
    QTreeWidgetItem *selectedRow() const;
    void rebuildRecipientItems();
    // The master list was saved: the rows go into the slots and come back with the new recipients.
    void masterListSaved();

    // The rows as the site's slots gave them, to tell an edit.
    QList<NotifyList::Row> m_loadedRows;
    // The row the event list was opened for (by its serial), into which its choice goes.
    int m_eventRowSerial = -1;
    int m_nextSerial = 0;
    bool m_pressOnRow = false;
};
