/*
 * Keeps the site's alarm e-mail list: rows of wait, address, time window and event, sent from top
 * to bottom. Form_Load fills the event list and then loads the rows from the site's record through
 * NotifyList, and Form_QueryUnload stores them back. A right-click menu adds, updates or removes
 * rows from the master e-mail list. A left click opens either the wait editor or the event list
 * laid over a cell; the event list's choice is written back by UpdateCell. ClickedCell, AddNewRow,
 * m_pressOnRow and m_eventRowSerial carry a press's result into the click, menu and edit handlers
 * that follow it.
 */
#include "frmSettings_Notifications.h"

#include "FormHelpers.h"
#include "LabelledComboBox.h"
#include "MainWindowPort.h"
#include "MasterList.h"
#include "ProgramOptions.h"
#include "SettingsSite.h"
#include "Twips.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <cmath>

namespace {
// TagRole carries each row's tag on column 0. SerialRole gives each row a number that is fixed
// when the row is added, so the event list can find its row again after other rows are removed.
constexpr int TagRole = Qt::UserRole;
constexpr int SerialRole = Qt::UserRole + 1;

// A column's header text, its key for GetColumnIndex (empty when the column is used by index), and
// its design width in twips.
struct ColumnDesign
{
    const char *header;
    const char *key;
    int width;
};
// The wait column must stay first because it is used as column 0 without a key, and FitWidth takes
// Columns[1] as the address column's design width.
constexpr ColumnDesign Columns[] = {
    {"Wait(s)", "", 900}, {"Email Address", "email", 2200}, {"Time", "time", 1300}, {"Event", "event", 2000}};
// ListLeft is the list's margin on each side, and ListWidth is the least width the list is given.
constexpr int ListLeft = 60;
constexpr int ListWidth = 5715;
// The widest texts of the wait and time columns: the longest wait a box holds, and the windows.
const QStringList WaitTexts{QStringLiteral("32767")};
// The time column is sized to fit the widest of these texts as well as its header.
const QStringList TimeTexts{QStringLiteral("Always"), QStringLiteral("Never"),
                            QStringLiteral("00:00 - 24:00")};

// The in-place edit of a wait: the text the operator leaves goes into the row only when the page
// accepts it; Esc cancels as usual.
class WaitEditor : public QStyledItemDelegate
{
public:
    // The delegate is parented to the page and serves only the wait column.
    WaitEditor(NotificationsPage *page) : QStyledItemDelegate(page), m_page(page) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // The stock editor is kept and only given an accessible name. Its text is read back below
        // only when it is a QLineEdit; with any other editor nothing is stored.
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            editor->setAccessibleName(QStringLiteral("Wait(s)"));
        return editor;
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *box = qobject_cast<QLineEdit *>(editor);
        // Text the page rejects leaves the cell unchanged. Accepted text is stored in the form
        // AcceptedWait returns, not as it was typed.
        if (box && m_page->lstChanEmails_AfterLabelEdit(box->text()))
            model->setData(index, NotifyList::AcceptedWait(box->text()), Qt::EditRole);
    }

private:
    NotificationsPage *m_page;
};
} // namespace

NotificationsPage::NotificationsPage(frmSettings *window) : SettingsPage(window, 2, 5835, 5295)
{
    lstChanEmails = new QTreeWidget(this);
    lstChanEmails->setObjectName(QStringLiteral("lstChanEmails"));
    lstChanEmails->setToolTip(QStringLiteral(
        "Emails to send in order from top to bottom when this site has an alarm of any kind."));
    lstChanEmails->setRootIsDecorated(false);
    lstChanEmails->setUniformRowHeights(true);
    lstChanEmails->setAllColumnsShowFocus(true);
    lstChanEmails->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing never starts on its own: only lstChanEmails_Click opens the wait editor, through
    // editItem.
    lstChanEmails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstChanEmails->setItemDelegateForColumn(0, new WaitEditor(this));
    lstChanEmails->setColumnCount(int(std::size(Columns)));
    QStringList headers;
    for (const ColumnDesign &c : Columns)
        headers << QLatin1String(c.header);
    lstChanEmails->setHeaderLabels(headers);
    for (int i = 0; i < int(std::size(Columns)); ++i) {
        // The wait column has no key and is addressed as index 0.
        if (*Columns[i].key)
            SetColumnKey(lstChanEmails, i, QLatin1String(Columns[i].key));
        lstChanEmails->header()->resizeSection(i, tw(Columns[i].width));
    }
    PlaceTwips(lstChanEmails, ListLeft, 60, ListWidth, 4560);
    lstChanEmails->setAccessibleName(QStringLiteral("Notification list"));
    // The page reads the viewport's mouse events before the list does; see eventFilter.
    lstChanEmails->viewport()->installEventFilter(this);

    cmbEmailEvent = new LabelledComboBox(this);
    cmbEmailEvent->setObjectName(QStringLiteral("cmbEmailEvent"));
    cmbEmailEvent->setAccessibleName(QStringLiteral("Event"));
    // The event list stays hidden until an Event cell is clicked. Its filter handles Esc and loss
    // of focus.
    cmbEmailEvent->hide();
    cmbEmailEvent->installEventFilter(this);
    // activated fires only on the operator's choice; the index set in lstChanEmails_Click is also
    // guarded by SettingEventCombo.
    connect(cmbEmailEvent, &QComboBox::activated, this, &NotificationsPage::cmbEmailEvent_Click);

    cmdEditEmailList = new QPushButton(QStringLiteral("Edit Master List"), this);
    cmdEditEmailList->setObjectName(QStringLiteral("cmdEditEmailList"));
    cmdEditEmailList->setToolTip(QStringLiteral(
        "Click here to open master email list.  This list is used for sending emails when alarm(s) occur."));
    PlaceTwips(cmdEditEmailList, 60, 4740, 1935, 435);
    connect(cmdEditEmailList, &QPushButton::clicked, this, &NotificationsPage::cmdEditEmailList_Click);

    mnuEmails = new QMenu(this);
    mnuEmails->setObjectName(QStringLiteral("mnuEmails"));
    mnuEmailAdd = mnuEmails->addMenu(QStringLiteral("Add/Update"));
    mnuEmailAdd->setObjectName(QStringLiteral("mnuEmailAdd"));
    // Item 0 is never deleted. rebuildRecipientItems reuses it and rebuilds only the items after
    // it.
    QAction *first = mnuEmailAdd->addAction(QStringLiteral("No Emails Available"));
    first->setObjectName(ArrayName("mnuEmailAddr", 0));
    connect(first, &QAction::triggered, this, [this] { mnuEmailAddr_Click(0); });
    mnuEmailAddr << first;
    mnuEmailRem = mnuEmails->addAction(QStringLiteral("Remove"));
    mnuEmailRem->setObjectName(QStringLiteral("mnuEmailRem"));
    connect(mnuEmailRem, &QAction::triggered, this, &NotificationsPage::mnuEmailRem_Click);

    // When the master list is saved, the rows are stored and then reloaded so they show the
    // changed entries.
    connect(MasterList::Events::instance(), &MasterList::Events::saved, this,
            &NotificationsPage::masterListSaved);
}

// Sizes each column to its header and widest text, and widens the list and the page as needed. For
// example, with chrome 20, wait 50, time 90 and event 120 pixels and a list of 500, the address
// column gets 220.
void NotificationsPage::FitWidth(int availableTwips)
{
    QHeaderView *header = lstChanEmails->header();
    // Texts are measured as the list paints them, to fractions of a pixel; one pixel more, or the
    // list shortens a text that fits exactly.
    const QFontMetricsF fm(lstChanEmails->font());
    const QFontMetricsF headerFm(header->font());
    // The focus frame's margin plus one pixel on each side, plus the one spare pixel.
    const int cellMargin =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lstChanEmails) + 1) + 1;
    const int headerMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, lstChanEmails) + 1;
    const auto need = [&](int column, const QStringList &texts) {
        int w = int(std::ceil(headerFm.horizontalAdvance(lstChanEmails->headerItem()->text(column)))) +
                headerMargin;
        for (const QString &t : texts)
            w = qMax(w, int(std::ceil(fm.horizontalAdvance(t))) + cellMargin);
        return w;
    };
    const QStringList events = NotifyList::EmailEventList();
    const int wait = need(0, WaitTexts);
    const int time = need(column("time"), TimeTexts);
    // The event list laid over an Event cell takes the column's width: it needs room for its arrow.
    const int event = qMax(need(column("event"), events), tw(ComboTwips(events, 0)));
    // The address column needs no more than its header and its design width; it takes whatever
    // room is left.
    const int addressLeast = qMax(need(column("email"), {}), tw(Columns[1].width));
    const int chrome = 2 * lstChanEmails->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstChanEmails);
    const int widest = tw(availableTwips - 2 * ListLeft);
    // The list is never narrower than ListWidth and never wider than the page's room inside its
    // margins.
    const int list = qMin(widest, qMax(tw(ListWidth), chrome + wait + time + event + addressLeast));
    lstChanEmails->resize(list, lstChanEmails->height());
    header->resizeSection(0, wait);
    header->resizeSection(column("time"), time);
    header->resizeSection(column("event"), event);
    // When the list is capped, the address column still keeps at least half its least width, so
    // the columns can together be wider than the list.
    header->resizeSection(column("email"), qMax(addressLeast / 2, list - chrome - wait - time - event));
    // The page only ever grows here. The list's pixels plus both margins are turned back into
    // twips.
    const int width = qMax(WidthTwips(), (list + tw(2 * ListLeft)) * Twips::PerPixel);
    if (width != WidthTwips())
        SetSizeTwips(width, HeightTwips());
}

// The events as the event list holds them after Form_Load. LoadRows, SaveRows and RecipientRow all
// receive this list.
QStringList NotificationsPage::events() const
{
    QStringList out;
    for (int i = 0; i < cmbEmailEvent->count(); ++i)
        out << cmbEmailEvent->itemText(i);
    return out;
}

int NotificationsPage::column(const char *key) const
{
    return GetColumnIndex(lstChanEmails, QLatin1String(key));
}

void NotificationsPage::Form_Load()
{
    cmbEmailEvent->clear();
    cmbEmailEvent->addItems(NotifyList::EmailEventList());
    LoadAlarmNotifications();
}

void NotificationsPage::Form_QueryUnload()
{
    SaveAlarmNotifications();
}

// Any difference from the rows as loaded counts as an edit, including a change of order.
// m_loadedRows is set only by LoadAlarmNotifications.
QString NotificationsPage::UnstoredEdits() const
{
    return Rows() == m_loadedRows ? QString() : QStringLiteral("the notification list");
}

// --- Rows ---------------------------------------------------------------------------------------

void NotificationsPage::setRow(QTreeWidgetItem *item, const NotifyList::Row &row)
{
    // SerialRole is left alone, so a row updated from the menu keeps its serial.
    item->setText(0, row.wait);
    item->setData(0, TagRole, row.tag);
    item->setText(column("email"), row.address);
    item->setToolTip(column("email"), row.address); // an address longer than its column
    item->setText(column("time"), row.time);
    item->setText(column("event"), row.event);
}

QTreeWidgetItem *NotificationsPage::addRow(const NotifyList::Row &row)
{
    auto *item = new QTreeWidgetItem(lstChanEmails);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Serials keep rising for the page's lifetime and are not reset by a reload, so an old serial
    // can never match a new row.
    item->setData(0, SerialRole, m_nextSerial++);
    setRow(item, row);
    return item;
}

// Reads the rows top to bottom, which is their sending order.
QList<NotifyList::Row> NotificationsPage::Rows() const
{
    QList<NotifyList::Row> rows;
    for (int i = 0; i < lstChanEmails->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lstChanEmails->topLevelItem(i);
        rows << NotifyList::Row{item->text(0), item->data(0, TagRole).toString(), item->text(column("email")),
                                item->text(column("time")), item->text(column("event"))};
    }
    return rows;
}

QTreeWidgetItem *NotificationsPage::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = lstChanEmails->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void NotificationsPage::LoadAlarmNotifications()
{
    // The event list is closed and its row forgotten before the rows are cleared, so UpdateCell
    // cannot write into a reloaded list. With no record the list stays empty.
    cmbEmailEvent->hide();
    m_eventRowSerial = -1;
    lstChanEmails->clear();
    m_loadedRows.clear();
    LocationRecord *rec = Site().record();
    if (!rec)
        return;
    const QList<NotifyList::Row> rows =
        NotifyList::LoadRows(rec->NotifyInfo, Options().EmailSettings().Emails, events());
    for (const NotifyList::Row &row : rows)
        addRow(row);
    // The snapshot is taken from the list itself so UnstoredEdits compares like with like.
    m_loadedRows = Rows();
}

void NotificationsPage::SaveAlarmNotifications()
{
    LocationRecord *rec = Site().record();
    if (!rec)
        return;
    // An edit still open goes into its row first: the event list's choice, and a wait (its editor
    // commits as it loses the focus).
    UpdateCell();
    for (QLineEdit *editor : lstChanEmails->viewport()->findChildren<QLineEdit *>())
        if (editor->hasFocus())
            editor->clearFocus();
    rec->NotifyInfo = NotifyList::SaveRows(Rows(), events());
}

void NotificationsPage::masterListSaved()
{
    // Without a site nothing is stored or reloaded.
    if (!Site().present())
        return;
    // Storing first keeps the page's edits, and the reload then picks up the master list's
    // changes.
    SaveAlarmNotifications();
    LoadAlarmNotifications();
}

// --- Mouse and menu -----------------------------------------------------------------------------

bool NotificationsPage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == lstChanEmails->viewport()) {
        // Only a press or a release is a mouse event here; the viewport also sees child,
        // paint and other events.
        auto *mouse = dynamic_cast<QMouseEvent *>(event);
        // The press is consumed, so the list's own selection and editing never see it.
        if (type == QEvent::MouseButtonPress && mouse) {
            const QPoint pos = mouse->position().toPoint();
            // A press selects the row it hits, as the list does.
            if (mouse->button() == Qt::LeftButton)
                if (QTreeWidgetItem *item = lstChanEmails->itemAt(QPoint(0, pos.y()))) {
                    lstChanEmails->setCurrentItem(item);
                    item->setSelected(true);
                }
            lstChanEmails->setFocus(Qt::MouseFocusReason);
            lstChanEmails_MouseDown(mouse->button(), pos);
            return true;
        }
        if (type == QEvent::MouseButtonRelease && mouse) {
            // A click counts only when a left press landed on a row; m_pressOnRow is cleared so
            // one press gives at most one click.
            if (mouse->button() == Qt::LeftButton && m_pressOnRow) {
                m_pressOnRow = false;
                lstChanEmails_Click();
            }
            return true;
        }
        // A double-click is swallowed so the list cannot start its own edit.
        if (type == QEvent::MouseButtonDblClick)
            return true;
    } else if (watched == cmbEmailEvent) {
        // Esc closes the event list and writes its current choice into the row.
        if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            UpdateCell();
            return true;
        }
        // Focus lost to the list's own drop-down is ignored; otherwise opening the drop-down would
        // close the list.
        if (type == QEvent::FocusOut && m_eventRowSerial >= 0 &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            UpdateCell();
    }
    return SettingsPage::eventFilter(watched, event);
}

void NotificationsPage::lstChanEmails_MouseDown(Qt::MouseButton button, const QPoint &pos)
{
    m_pressOnRow = false;
    // A cell is found only when a row is selected; otherwise both coordinates are -1.
    // ClickedCell's row and column count from 1.
    if (selectedRow()) {
        ClickedCell = Coord2Cell(lstChanEmails, pos.x(), pos.y(), true);
    } else {
        ClickedCell = ListCell();
        ClickedCell.Col = ClickedCell.Row = -1;
    }
    if (button != Qt::RightButton) {
        // Row 0 or -1 is not a row, so only a left press on row 1 or below leads to a click.
        m_pressOnRow = button == Qt::LeftButton && ClickedCell.Row >= 1;
        return;
    }
    const int count = lstChanEmails->topLevelItemCount();
    // Add is disabled when all SlotCount rows are used; Remove is disabled when the list is empty.
    mnuEmailAdd->menuAction()->setEnabled(count != NotifyList::SlotCount);
    mnuEmailRem->setEnabled(count != 0);
    rebuildRecipientItems();
    if (QTreeWidgetItem *item = lstChanEmails->itemAt(QPoint(0, pos.y()))) {
        lstChanEmails->setCurrentItem(item);
        item->setSelected(true);
        AddNewRow = false;
    } else {
        // A right-click below the rows means that the chosen recipient is added as a new row
        // instead of replacing the selected one.
        AddNewRow = true;
    }
    // Only an administrator gets the menu, though the row is selected either way.
    if (Site().isAdmin())
        mnuEmails->popup(lstChanEmails->viewport()->mapToGlobal(pos));
}

void NotificationsPage::rebuildRecipientItems()
{
    // The items after item 0 are deleted, and the actions' connections go with them.
    while (mnuEmailAddr.size() > 1)
        delete mnuEmailAddr.takeLast();
    // Item 0 stands for master entry 0 when that one is usable, else for no recipient at all.
    QAction *first = mnuEmailAddr[0];
    first->setText(QStringLiteral("No Emails Available"));
    first->setEnabled(true);
    for (const NotifyList::MenuItem &m : NotifyList::RecipientItems(Options().EmailSettings().Emails)) {
        QAction *a = first;
        // An entry for master index 0 updates item 0; any other index gets a new item whose click
        // passes that index.
        if (m.index > 0) {
            a = mnuEmailAdd->addAction(QString());
            a->setObjectName(ArrayName("mnuEmailAddr", m.index));
            const int index = m.index;
            connect(a, &QAction::triggered, this, [this, index] { mnuEmailAddr_Click(index); });
            mnuEmailAddr << a;
        }
        a->setText(m.caption);
        a->setEnabled(m.enabled);
    }
}

void NotificationsPage::mnuEmailAddr_Click(int index)
{
    if (index < 0 || index >= NotifyList::SlotCount)
        return;
    // An entry that OpensMasterList accepts opens the master list instead of filling a row.
    if (NotifyList::OpensMasterList(Options().EmailSettings().Emails[size_t(index)])) {
        cmdEditEmailList_Click();
        return;
    }
    QTreeWidgetItem *target = selectedRow();
    // With no selection, or after a right-click below the rows, a new row is appended, unless the
    // list already holds SlotCount rows.
    if (!target || AddNewRow) {
        if (lstChanEmails->topLevelItemCount() >= NotifyList::SlotCount)
            return;
        target = addRow({});
        AddNewRow = false;
    }
    // The row's wait, tag, address, time and event are all replaced.
    setRow(target, NotifyList::RecipientRow(index, Options().EmailSettings().Emails, events()));
}

void NotificationsPage::mnuEmailRem_Click()
{
    if (QTreeWidgetItem *item = selectedRow())
        delete item;
}

void NotificationsPage::cmdEditEmailList_Click()
{
    // The rows are stored before the master list opens; its save then reloads them through
    // masterListSaved.
    SaveAlarmNotifications();
    ShowEmailList();
}

// --- In-place editing ---------------------------------------------------------------------------

void NotificationsPage::lstChanEmails_Click()
{
    // ClickedCell.Col counts from 1. For example, the event column at index 3 is Col 4, and Col 1
    // is the wait column.
    const int eventColumn = column("event") + 1;
    QTreeWidgetItem *item = lstChanEmails->topLevelItem(ClickedCell.Row - 1);
    if (ClickedCell.Col == eventColumn && item) {
        Coord2CellPos(lstChanEmails, cmbEmailEvent, ClickedCell, false, false);
        const QString shown = item->text(column("event"));
        // An empty Event cell leaves the event list at its previous choice. A text the list lacks
        // selects item 0.
        if (!shown.isEmpty()) {
            SettingEventCombo = true;
            const int at = cmbEmailEvent->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
            cmbEmailEvent->setCurrentIndex(at >= 0 ? at : 0);
            SettingEventCombo = false;
        }
        // The serial, not the item or its position, ties the open event list to its row.
        m_eventRowSerial = item->data(0, SerialRole).toInt();
        cmbEmailEvent->show();
        cmbEmailEvent->raise();
        cmbEmailEvent->setFocus(Qt::MouseFocusReason);
    } else if (ClickedCell.Col == 1 && item) {
        cmbEmailEvent->hide();
        lstChanEmails->editItem(item, 0);
    } else {
        cmbEmailEvent->hide();
    }
}

bool NotificationsPage::lstChanEmails_AfterLabelEdit(const QString &newText)
{
    return NotifyList::IsWaitAccepted(newText);
}

void NotificationsPage::cmbEmailEvent_Click()
{
    if (!SettingEventCombo)
        UpdateCell();
}

void NotificationsPage::UpdateCell()
{
    if (m_eventRowSerial < 0)
        return;
    // The choice goes into the row the list was opened for, wherever the mouse went since.
    const int serial = m_eventRowSerial;
    // The serial is cleared before the hide, so a focus-out caused by hiding sees -1 and does not
    // come back here.
    m_eventRowSerial = -1;
    cmbEmailEvent->hide();
    for (int i = 0; i < lstChanEmails->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstChanEmails->topLevelItem(i);
        // If the row was removed while the event list was open, no row matches and the choice is
        // dropped.
        if (item->data(0, SerialRole).toInt() == serial) {
            item->setText(column("event"), cmbEmailEvent->currentText());
            return;
        }
    }
}
