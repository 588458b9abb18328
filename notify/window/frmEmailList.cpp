// The master e-mail list window: its list of recipients with the cell editor and the time editor
// laid over it and their mouse and keyboard handling, loading, layout, closing and saving. The
// time editor's own controls are EmailTimeEditor; the option and SMS frames are EmailOptionsFrames.
#include "frmEmailList.h"

#include "CarrierList.h"
#include "CutTextToolTips.h"
#include "EmailListControls.h"
#include "EmailTimeEditor.h"
#include "FormHelpers.h"
#include "LabelledComboBox.h"
#include "MainWindowPort.h"
#include "MasterList.h"
#include "ProgramOptions.h"
#include "SiteEvents.h"
#include "SystemServices.h"
#include "WinColor.h"
#include "WindowPlacement.h"
#include "modMain.h"
#include "modResize.h"
#include "modlstViewExpanded.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <iterator>

using namespace EmailListControls;

namespace {
// A QPointer, so it becomes null by itself when the window deletes itself on close; Open and
// Current both rely on it.
QPointer<frmEmailList> g_current;

// Design sizes and places, in twips.
constexpr int DesignWidth = 8100;
constexpr int DesignHeight = 6000;
constexpr int ExitWidth = 1515;
constexpr int UpdateWidth = 1515;
constexpr int MinWidth = 6270;
constexpr int MinHeight = 2000;

// An empty key means the column gets no key, so column() can find only the address, name and time
// columns.
struct ColumnDesign
{
    const char *header;
    const char *key;
    int width;
};
constexpr ColumnDesign Columns[] = {
    {"Mem #", "", 750}, {"Email Address", "email", 2500}, {"Name", "name", 2300}, {"Time", "time", 2200}};

bool isEnter(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}
} // namespace

// Only one list window exists at a time: a second Open call brings the existing window to the
// front instead of building a new one.
frmEmailList *frmEmailList::Open()
{
    if (g_current) {
        g_current->show();
        g_current->raise();
        g_current->activateWindow();
        return g_current;
    }
    auto *w = new frmEmailList();
    // The window is registered before Form_Load, so Current() already returns it while it loads.
    g_current = w;
    w->Form_Load();
    return w;
}

frmEmailList *frmEmailList::Current()
{
    return g_current;
}

frmEmailList::frmEmailList() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("frmEmailList"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Master Email List"));

    lblDisp[6] = label(this, QStringLiteral("Right-click each item for additional options."), 120, 60, 6000);
    lblDisp[6]->setObjectName(ArrayName("lblDisp", 6));
    buildList();
    buildTimeEditor();

    cmdEmailOpt = button(this, QStringLiteral("cmdEmailOpt"), QStringLiteral("Email Options"), 60, 0, 1215);
    cmdSMSEmail = button(this, QStringLiteral("cmdSMSEmail"), QStringLiteral("Send SMS"), 1320, 0, 1755);
    cmdEmailTest =
        button(this, QStringLiteral("cmdEmailTest"), QStringLiteral("Send a test email"), 3120, 0, 1755);
    // At its design width the window holds the row of buttons: wider buttons at the left widen it.
    const int leftButtonsEnd = placeLeftButtons();
    // With the design captions the left buttons end at 4875, and 4875 + 60 + 1515 + 60 + 1515 + 60
    // = 8085 is below 8100, so the design width stays; longer captions make the window wider.
    resize(tw(qMax(DesignWidth, leftButtonsEnd + 60 + UpdateWidth + 60 + ExitWidth + 60)), tw(DesignHeight));
    // Save and Close start at 0,0; Form_Resize moves them to the bottom right.
    cmdEmailsUpdate =
        button(this, QStringLiteral("cmdEmailsUpdate"), QStringLiteral("Save Emails"), 0, 0, UpdateWidth);
    cmdExit = button(this, QStringLiteral("cmdExit"), QStringLiteral("Close"), 0, 0, ExitWidth);
    // The test button waits for a selected row that has an address, and Save waits for an edit.
    cmdEmailTest->setEnabled(false);
    cmdEmailsUpdate->setEnabled(false);
    connect(cmdEmailOpt, &QPushButton::clicked, this, [this] { m_frames->cmdEmailOpt_Click(); });
    connect(cmdSMSEmail, &QPushButton::clicked, this, [this] { m_frames->cmdSMSEmail_Click(); });
    connect(cmdEmailTest, &QPushButton::clicked, this, &frmEmailList::cmdEmailTest_Click);
    connect(cmdEmailsUpdate, &QPushButton::clicked, this, &frmEmailList::cmdEmailsUpdate_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    mnuEmailLst = new QMenu(this);
    mnuEmailLst->setObjectName(QStringLiteral("mnuEmailLst"));
    mnuClear = mnuEmailLst->addAction(QStringLiteral("Clear"));
    mnuClear->setObjectName(QStringLiteral("mnuClear"));
    mnuEmailTest = mnuEmailLst->addAction(QStringLiteral("Send a test email to"));
    mnuEmailTest->setObjectName(QStringLiteral("mnuEmailTest"));
    connect(mnuClear, &QAction::triggered, this, &frmEmailList::mnuClear_Click);
    connect(mnuEmailTest, &QAction::triggered, this, &frmEmailList::cmdEmailTest_Click);

    // The SMS frame reaches the list only through these two callbacks; the new address goes
    // through MasterList::SetAddress, so the whole row entry is rewritten.
    m_frames = new EmailOptionsFrames(
        this, {[this]() -> std::optional<QString> {
                   const QTreeWidgetItem *row = SelectedRow();
                   return row ? std::optional<QString>(row->text(column("email"))) : std::nullopt;
               },
               [this](const QString &address) {
                   if (QTreeWidgetItem *row = SelectedRow())
                       setRowEntry(row, MasterList::SetAddress(rowEntry(row), address));
               }});
    // lblDisp 0 to 2 are the frames' own labels, kept here under the window's indexes.
    for (int i : {0, 1, 2})
        lblDisp[i] = m_frames->lblDisp[i];

    // A workspace save takes the window's edits along, as closing the window would; a workspace
    // load replaces the settings, and the window then shows the loaded ones, so that closing it
    // does not write the settings of the workspace before over them.
    SiteEvents *events = SiteEvents::instance();
    connect(events, &SiteEvents::aboutToSaveWorkspace, this, &frmEmailList::StoreEdits);
    connect(events, &SiteEvents::workspaceLoadFinished, this, &frmEmailList::reloadAfterWorkspaceLoad);
}

frmEmailList::~frmEmailList()
{
    if (g_current == this)
        g_current = nullptr;
}

// --- Controls -----------------------------------------------------------------------------------

// The three buttons at the left keep their design places (60, 1320 and 3120 twips) unless a caption
// needs a wider button; the buttons after it then move right by as much. Returns where the last one
// ends.
int frmEmailList::placeLeftButtons()
{
    // Example with the design captions: 60 + 1215 + 45 = 1320, then 1320 + 1755 + 45 = 3120, then
    // 3120 + 1755 + 45 = 4920, which returns 4875.
    int left = 60;
    const int designLefts[3] = {60, 1320, 3120};
    const int designWidths[3] = {1215, 1755, 1755};
    const std::array<QPushButton *, 3> buttons{cmdEmailOpt, cmdSMSEmail, cmdEmailTest};
    for (int i = 0; i < 3; ++i) {
        // A button never moves left of its design place, even when the buttons before it are
        // narrower.
        left = qMax(left, designLefts[i]);
        const int width = FitButtonTwips(buttons[i], designWidths[i]);
        PlaceTwips(buttons[i], left, 0, width, ButtonHeight);
        left += width + 45;
    }
    return left - 45;
}

void frmEmailList::buildList()
{
    lstEmails = new QTreeWidget(this);
    lstEmails->setObjectName(QStringLiteral("lstEmails"));
    lstEmails->setFont(QFont(QStringLiteral("Verdana"), 9));
    lstEmails->setRootIsDecorated(false);
    lstEmails->setUniformRowHeights(true);
    lstEmails->setAllColumnsShowFocus(true);
    lstEmails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells are never edited by the tree itself; only the overlay editors change them.
    lstEmails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstEmails->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lstEmails->header()->setStretchLastSection(false);
    lstEmails->setColumnCount(int(std::size(Columns)));
    QStringList headers;
    for (const ColumnDesign &c : Columns)
        headers << QLatin1String(c.header);
    lstEmails->setHeaderLabels(headers);
    for (int i = 0; i < int(std::size(Columns)); ++i) {
        if (*Columns[i].key)
            SetColumnKey(lstEmails, i, QLatin1String(Columns[i].key));
        lstEmails->setColumnWidth(i, tw(Columns[i].width));
    }
    lstEmails->setAccessibleName(QStringLiteral("Master email list"));
    ShowCutTextsInToolTips(lstEmails);
    // The window handles presses on the rows itself: the cell, the selection, the menu, the editors.
    lstEmails->viewport()->installEventFilter(this);
    // The filter on the list itself handles keys (F2, and Up or Down for the test menu); the
    // filter on the viewport handles the mouse.
    lstEmails->installEventFilter(this);

    // A transparent layer over the rows that holds both editors, so that they sit above the list
    // and are placed in viewport coordinates.
    editorLayer = new QWidget(this);
    editorLayer->setObjectName(QStringLiteral("editorLayer"));
    editorLayer->setAccessibleName(QStringLiteral("Cell editors"));
    txtCell = new QLineEdit(editorLayer);
    txtCell->setObjectName(QStringLiteral("txtCell"));
    txtCell->setAccessibleName(QStringLiteral("Cell")); // named after its cell when it opens
    LimitTypedLength(txtCell, MasterList::MaxTyped);
    RefuseUnstorableText(txtCell);
    txtCell->hide();
    txtCell->installEventFilter(this);
}

void frmEmailList::buildTimeEditor()
{
    picTime = new EmailTimeEditor(editorLayer);
    // The filter on picTime lets followEditors reshape the layer's mask when the time editor is
    // shown, hidden, moved or resized.
    picTime->installEventFilter(this);
    optTime = picTime->optTime;
    txtHH = picTime->txtHH;
    txtMM = picTime->txtMM;
    cmdTimeDone = picTime->cmdTimeDone;
    connect(picTime, &EmailTimeEditor::done, this, &frmEmailList::cmdTimeDone_Click);
    // Esc closed it: the list has the keyboard again.
    connect(picTime, &EmailTimeEditor::escaped, this, [this] { lstEmails->setFocus(Qt::OtherFocusReason); });
    syncEditorLayer();
}

void frmEmailList::syncEditorLayer()
{
    // The list's filters are installed in buildList, before picTime exists, so their events can
    // arrive here first.
    if (!editorLayer || !picTime)
        return;
    const QWidget *rows = lstEmails->viewport();
    // The layer takes exactly the viewport's rectangle, mapped into window coordinates.
    editorLayer->setGeometry(QRect(rows->mapTo(this, QPoint(0, 0)), rows->size()));
    editorLayer->raise();
    updateEditorMask();
}

void frmEmailList::updateEditorMask()
{
    // Only where an editor is shown does the layer take the mouse; a mask outside the layer stands
    // for none at all (an empty one would mean the whole layer).
    QRegion shown;
    for (const QWidget *editor : {static_cast<QWidget *>(txtCell), static_cast<QWidget *>(picTime)})
        if (editor && !editor->isHidden())
            shown += editor->geometry();
    editorLayer->setMask(shown.isEmpty() ? QRegion(-1, -1, 1, 1) : shown);
}

// --- Load, layout, close ------------------------------------------------------------------------

// The option fields and the rows as EmailSettings holds them.
void frmEmailList::fillFromSettings()
{
    m_frames->fill(MasterList::OptionsOf(Options().EmailSettings()));

    lstEmails->clear();
    const MasterList::Rows rows = MasterList::RowsOf(Options().EmailSettings());
    // The list always has RowCount rows, numbered from 1 in the first column, whatever the
    // settings hold.
    for (int i = 0; i < MasterList::RowCount; ++i) {
        auto *item = new QTreeWidgetItem(lstEmails, QStringList{QString::number(i + 1)});
        setRowEntry(item, rows[i]);
    }
}

void frmEmailList::Form_Load()
{
    SetFormBackColor(this, WinColor::FormBack);
    fillFromSettings();

    m_frames->loadCarriers();

    // Centred on the main window, frames included; the size stays.
    if (const auto main = MainWindowRect()) {
        const WindowRectParts &r = *main;
        // The window is centred only when all four parts of the main window's rectangle are known;
        // the centre is each left or top plus half the width or height.
        if (r[0] && r[1] && r[2] && r[3])
            WindowPlacement::centreOn(this, QPoint(tw(*r[0] + *r[2] / 2), tw(*r[1] + *r[3] / 2)));
    }
    show();
    // The resize limits are set after the window is shown, and Form_Resize then lays the controls
    // out at the size it has.
    SetResizeLimits(this, true, MinWidth, MinHeight);
    Form_Resize();
}

void frmEmailList::reloadAfterWorkspaceLoad()
{
    // After closing, the edits are already saved and the window is on its way out, so the reload
    // is skipped.
    if (m_unloaded)
        return;
    // An open editor's cell belongs to the settings that were replaced.
    txtCell->hide();
    picTime->hide();
    fillFromSettings();
    cmdEmailsUpdate->setEnabled(false);
    cmdEmailTest->setEnabled(false);
    // An empty cell leaves the editors with no cell from the settings that were replaced.
    Cell = ListCell();
}

void frmEmailList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmEmailList::Form_Resize()
{
    // The layout is skipped while the window is minimised, and before the list exists.
    if (isMinimized() || !lstEmails)
        return;
    // Width and height times 15 give the inner size in the units of the design constants.
    const int innerW = width() * 15;
    const int innerH = height() * 15;
    // The absolute value keeps the list's size from going negative when the window is smaller than
    // its margins.
    PlaceTwips(lstEmails, 60, 300, std::abs(innerW - 120), std::abs(innerH - 420 - ButtonHeight));
    syncEditorLayer();
    const int buttonTop = 300 + std::abs(innerH - 420 - ButtonHeight) + 60;
    const int exitLeft = innerW - 60 - ExitWidth;
    PlaceTwips(cmdExit, exitLeft, buttonTop, ExitWidth, ButtonHeight);
    PlaceTwips(cmdEmailsUpdate, exitLeft - UpdateWidth - 60, buttonTop, UpdateWidth, ButtonHeight);
    // The left buttons keep the x that placeLeftButtons gave them and only move down with the
    // list's bottom edge.
    for (QPushButton *b : {cmdEmailOpt, cmdSMSEmail, cmdEmailTest})
        b->move(b->x(), tw(buttonTop));
}

void frmEmailList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A minimised window that is activated comes back at its normal size.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isMinimized())
        showNormal();
}

void frmEmailList::closeEvent(QCloseEvent *event)
{
    // Every way of closing saves, the program's shutdown included; closing is never refused.
    if (!m_unloaded) {
        // The flag is set first, so a second close event, StoreEdits and reloadAfterWorkspaceLoad
        // do nothing after this.
        m_unloaded = true;
        cmdEmailsUpdate_Click();
        SetResizeLimits(this, false);
        if (g_current == this)
            g_current = nullptr;
        BringMainWindowToFront();
    }
    event->accept();
}

// --- The list -----------------------------------------------------------------------------------

int frmEmailList::column(const char *key) const
{
    return GetColumnIndex(lstEmails, QLatin1String(key));
}

EmailEntry frmEmailList::rowEntry(const QTreeWidgetItem *item) const
{
    return {item->text(column("email")), item->text(column("name")), item->text(column("time"))};
}

void frmEmailList::setRowEntry(QTreeWidgetItem *item, const EmailEntry &entry)
{
    item->setText(column("email"), entry.Email);
    item->setText(column("name"), entry.Name);
    item->setText(column("time"), entry.TimeWindow);
}

// Prefers the current item while it is selected, then the first selected item, and returns null
// when nothing is selected.
QTreeWidgetItem *frmEmailList::SelectedRow() const
{
    QTreeWidgetItem *current = lstEmails->currentItem();
    if (current && current->isSelected())
        return current;
    const QList<QTreeWidgetItem *> selected = lstEmails->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void frmEmailList::UpdateEmailTestMenu()
{
    const QTreeWidgetItem *row = SelectedRow();
    // With no selected row, the menu text and both enabled states stay as they were.
    if (!row)
        return;
    const QString address = row->text(column("email"));
    const bool any = !address.isEmpty();
    mnuEmailTest->setText(any ? QStringLiteral("Send a test email to ") + address
                              : QStringLiteral("No email to test"));
    mnuEmailTest->setEnabled(any);
    cmdEmailTest->setEnabled(any);
}

// Only selected rows are emptied; Save is enabled only when at least one row was cleared.
void frmEmailList::mnuClear_Click()
{
    for (int i = 0; i < lstEmails->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstEmails->topLevelItem(i);
        if (item->isSelected()) {
            setRowEntry(item, EmailEntry());
            cmdEmailsUpdate->setEnabled(true);
        }
    }
}

void frmEmailList::StoreEdits()
{
    if (!m_unloaded)
        cmdEmailsUpdate_Click();
}

void frmEmailList::cmdEmailsUpdate_Click()
{
    // An open text editor is committed first, so that its text is part of what gets saved.
    if (txtCell->isVisible())
        ProcessCell(true);
    MasterList::Rows rows;
    // A missing row leaves its default entry in rows.
    for (int i = 0; i < MasterList::RowCount; ++i)
        if (const QTreeWidgetItem *item = lstEmails->topLevelItem(i))
            rows[i] = rowEntry(item);
    // The mail options and the rows are saved together with the rest of EmailSettings.
    MasterList::Save(MasterList::SavedSettings(Options().EmailSettings(), m_frames->options(), rows));
    cmdEmailsUpdate->setEnabled(false);
}

// --- The time editor ----------------------------------------------------------------------------

void frmEmailList::cmdTimeDone_Click()
{
    // The focus is checked before the hide, because hiding the editor moves the keyboard
    // elsewhere.
    const bool hadKeyboard = picTime->isAncestorOf(QApplication::focusWidget());
    picTime->hide();
    if (hadKeyboard)
        lstEmails->setFocus(Qt::OtherFocusReason);
    // Save is enabled even when no option is checked and nothing is written.
    cmdEmailsUpdate->setEnabled(true);
    const std::optional<QString> window = picTime->chosenWindow();
    if (!window)
        return;
    // Cell.Row and Cell.Col count from 1, so both are lowered by one to get the item and the
    // column index.
    if (QTreeWidgetItem *item = lstEmails->topLevelItem(Cell.Row - 1))
        if (Cell.Col >= 1)
            item->setText(Cell.Col - 1, *window);
}

void frmEmailList::cmdEmailTest_Click()
{
    const QTreeWidgetItem *row = SelectedRow();
    if (!row)
        return;
    // A non-empty refusal stops the test and is shown to the operator instead.
    const QString refusal = MasterList::RecipientTestRefusal(Options().EmailSettings());
    if (!refusal.isEmpty()) {
        MsgBox::show(MsgBox::Critical, ProgramTitle(), refusal);
        return;
    }
    MasterList::Send(MasterList::RecipientTestMail(Options().EmailSettings(), row->text(column("email"))));
}

// --- Mouse and keyboard: presses on the rows open the cell editors, keys move between the cells
// and close the editors ---------------------------------------------------------------------------

bool frmEmailList::eventFilter(QObject *watched, QEvent *event)
{
    // The editors are followed on every event first, whether or not the event is taken below.
    followEditors(watched, event);
    bool taken = false;
    if (watched == lstEmails->viewport())
        taken = rowMouseEvent(event);
    else if (watched == lstEmails)
        taken = listKeyEvent(event);
    else if (watched == txtCell)
        taken = cellEditorEvent(event);
    return taken || QWidget::eventFilter(watched, event);
}

void frmEmailList::followEditors(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool moved =
        type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize;
    if ((watched == txtCell || watched == picTime) && moved)
        updateEditorMask();
    if ((watched == lstEmails || watched == lstEmails->viewport()) &&
        (type == QEvent::Move || type == QEvent::Resize))
        syncEditorLayer();
}

bool frmEmailList::rowMouseEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only a press or a release is a mouse event here; the viewport also sees child, paint and
    // other events.
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    // Presses are taken, so the tree's own selection and focus handling never runs;
    // lstEmails_MouseDown does that work instead.
    if (type == QEvent::MouseButtonPress && mouse) {
        lstEmails_MouseDown(mouse->button(), mouse->position().toPoint());
        return true;
    }
    if (type == QEvent::MouseButtonRelease && mouse) {
        // A click counts only when the left press that started it landed on a row.
        if (mouse->button() == Qt::LeftButton && m_pressOnRow) {
            m_pressOnRow = false;
            lstEmails_Click();
        }
        return true;
    }
    // Double-clicks and moves are taken too, so the tree does not drag-select or act on a
    // double-click.
    return type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

bool frmEmailList::listKeyEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    // The test menu is updated on release, after the tree has already moved its current item on
    // the press.
    if (type == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            UpdateEmailTestMenu();
    } else if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        // The keyboard's way into a row: its address first.
        if (QTreeWidgetItem *item = lstEmails->currentItem())
            openCellEditor(lstEmails->indexOfTopLevelItem(item), column("email"));
        // F2 is taken even when there is no current item.
        return true;
    }
    return false;
}

bool frmEmailList::cellEditorEvent(QEvent *event)
{
    // Losing focus commits the text; returning false lets the line edit still handle the focus
    // change itself.
    if (event->type() == QEvent::FocusOut && txtCell->isVisible()) {
        ProcessCell(true);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(event);
    if (isEnter(k) || k->key() == Qt::Key_Escape) {
        // Enter commits and Esc discards; either way the editor closes and the list takes the
        // keyboard.
        ProcessCell(isEnter(k));
        lstEmails->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        // On to the next cell of the row (address, name, time window), or back.
        const int row = Cell.Row - 1;
        // Example: Tab from the name (Cell.Col 3, index 2) gives 3, the time column, which opens
        // the time editor; Backtab from the address gives 0, left of the address column, so the
        // list takes the keyboard.
        const int next = Cell.Col - 1 + (k->key() == Qt::Key_Tab ? 1 : -1);
        ProcessCell(true);
        if (next >= column("email") && next <= column("time"))
            openCellEditor(row, next);
        else
            lstEmails->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

void frmEmailList::lstEmails_MouseDown(Qt::MouseButton button, const QPoint &pos)
{
    m_pressOnRow = false;
    if (txtCell->isVisible())
        ProcessCell(true);
    picTime->hide();
    // Any open text editor has been committed and the time editor hidden before Cell moves to the
    // new press.
    Cell = Coord2Cell(lstEmails, pos.x(), pos.y(), true);
    // The x is 0, so a press anywhere across a row finds that row.
    QTreeWidgetItem *item = lstEmails->itemAt(QPoint(0, pos.y()));
    if (!item)
        return;
    lstEmails->setFocus(Qt::MouseFocusReason);
    SetItemsSelected(lstEmails, false, false);
    lstEmails->setCurrentItem(item);
    item->setSelected(true);
    UpdateEmailTestMenu();
    // Only a left press arms the click in rowMouseEvent; a right press opens the menu at the press
    // point.
    if (button == Qt::RightButton)
        mnuEmailLst->popup(lstEmails->viewport()->mapToGlobal(pos));
    else
        m_pressOnRow = button == Qt::LeftButton;
}

void frmEmailList::lstEmails_Click()
{
    const QString member = QStringLiteral(" of member ") + QString::number(Cell.Row);
    // Every column but the time column opens the text editor over the cell; it is named only for
    // the columns that have a header, from column 2 on.
    if (Cell.Col - 1 != column("time")) {
        if (Cell.Col >= 2 && Cell.Col <= lstEmails->columnCount())
            txtCell->setAccessibleName(lstEmails->headerItem()->text(Cell.Col - 1) + member);
        Coord2CellPos(lstEmails, txtCell, Cell, true, false);
        return;
    }
    QTreeWidgetItem *item = lstEmails->topLevelItem(Cell.Row - 1);
    if (!item)
        return;
    // The editor is filled before it is placed, so it opens showing the cell's window.
    QRadioButton *chosen = picTime->fill(item->text(column("time")));
    picTime->setAccessibleName(QStringLiteral("Time window") + member);
    Coord2CellPos(lstEmails, picTime, Cell, true, true);
    // The editor takes the keyboard at its choice, as the text editor does.
    if (picTime->isVisible())
        chosen->setFocus(Qt::OtherFocusReason);
}

void frmEmailList::openCellEditor(int row, int col)
{
    QTreeWidgetItem *item = lstEmails->topLevelItem(row);
    if (!item || col < 0 || col >= lstEmails->columnCount())
        return;
    if (txtCell->isVisible())
        ProcessCell(true);
    picTime->hide();
    SetItemsSelected(lstEmails, false, false);
    lstEmails->setCurrentItem(item);
    item->setSelected(true);
    lstEmails->scrollToItem(item);
    UpdateEmailTestMenu();
    // The 0-based row and column become the 1-based Cell that lstEmails_Click and ProcessCell
    // read.
    Cell = ListCell::ofRow(qint16(row + 1), qint16(col + 1));
    lstEmails_Click();
}

void frmEmailList::ProcessCell(bool bCommit)
{
    // Hiding the editor can send it a FocusOut, and that calls ProcessCell again; the flag makes
    // that nested call return.
    if (m_processing)
        return;
    const int col = Cell.Col - 1;
    // Column 1 (the member number) and the time column have no text editor, so nothing is written
    // for them.
    if (Cell.Col < 2 || col == column("time"))
        return;
    m_processing = true;
    if (bCommit) {
        if (QTreeWidgetItem *item = lstEmails->topLevelItem(Cell.Row - 1)) {
            const EmailEntry before = rowEntry(item);
            // The address column goes through SetAddress and every other text column through
            // SetName; each rewrites the whole row entry.
            const EmailEntry after = col == column("email") ? MasterList::SetAddress(before, txtCell->text())
                                                            : MasterList::SetName(before, txtCell->text());
            setRowEntry(item, after);
            cmdEmailsUpdate->setEnabled(true);
        }
    }
    // The editor closes whether or not the text was committed.
    txtCell->hide();
    m_processing = false;
}
