// The master e-mail list window's mouse and keyboard: presses on the list's rows open the cell
// editors, keys move between the cells and close the editors, and the option boxes take their
// normal form when left.
#include "frmEmailList.h"

#include "MasterList.h"
#include "modlstViewExpanded.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

namespace {
bool isEnter(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

} // namespace

// Every watched event first lets the editors follow the list. Then a press of Esc inside the time
// editor closes it and is consumed. Otherwise the event goes to the handler for the control it was
// sent to. The port box and the time boxes are only observed, so their events still reach the
// boxes.
bool frmEmailList::eventFilter(QObject *watched, QEvent *event)
{
    followEditors(watched, event);
    if (closesTimeEditor(watched, event)) {
        picTime->hide();
        lstEmails->setFocus(Qt::OtherFocusReason);
        return true;
    }
    bool taken = false;
    if (watched == lstEmails->viewport())
        taken = rowMouseEvent(event);
    else if (watched == lstEmails)
        taken = listKeyEvent(event);
    else if (watched == txtCell)
        taken = cellEditorEvent(event);
    else if (watched == txtSMTPPort)
        portBoxEvent(event);
    else if (auto *timeBox = qobject_cast<QLineEdit *>(watched))
        timeBoxEvent(timeBox, event); // the four boxes of the time editor
    return taken || QWidget::eventFilter(watched, event);
}

// This runs for every event before any handler, so the mask and the layer stay current even when a
// handler then consumes the event.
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

bool frmEmailList::closesTimeEditor(QObject *watched, QEvent *event) const
{
    // Esc anywhere in the time editor closes it; the list has the keyboard again.
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
           watched != txtCell && watched->isWidgetType() &&
           picTime->isAncestorOf(static_cast<QWidget *>(watched));
}

// Presses, releases, double clicks and moves on the rows are all consumed, so the list's own
// selection and editing never act; selection and editing are done here instead.
bool frmEmailList::rowMouseEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only a press or a release is a mouse event here; the viewport also sees child, paint and
    // other events.
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonPress && mouse) {
        lstEmails_MouseDown(mouse->button(), mouse->position().toPoint());
        return true;
    }
    // The editor opens on the release, and only when the matching left press landed on a row. A
    // press off the rows, or with another button, leaves m_pressOnRow false, and the release does
    // nothing.
    if (type == QEvent::MouseButtonRelease && mouse) {
        if (mouse->button() == Qt::LeftButton && m_pressOnRow) {
            m_pressOnRow = false;
            lstEmails_Click();
        }
        return true;
    }
    return type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

bool frmEmailList::listKeyEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    // Up and Down are handled on release, after the list has already moved its current row, so the
    // test menu matches the new row; the key itself is not consumed.
    if (type == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            UpdateEmailTestMenu();
    } else if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        // The keyboard's way into a row: its address first.
        if (QTreeWidgetItem *item = lstEmails->currentItem())
            openCellEditor(lstEmails->indexOfTopLevelItem(item), column("email"));
        return true;
    }
    return false;
}

bool frmEmailList::cellEditorEvent(QEvent *event)
{
    // Leaving the text editor commits it, and the event is not consumed, so the box still handles
    // its own focus loss. When ProcessCell hides the box, a further FocusOut is stopped by the
    // isVisible check and by m_processing.
    if (event->type() == QEvent::FocusOut && txtCell->isVisible()) {
        ProcessCell(true);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(event);
    if (isEnter(k) || k->key() == Qt::Key_Escape) {
        ProcessCell(isEnter(k));
        lstEmails->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        // On to the next cell of the row (address, name, time window), or back.
        const int row = Cell.Row - 1;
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

// Enter or leaving the box rewrites the port in its normalised form; the event still reaches the
// box.
void frmEmailList::portBoxEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event))) || type == QEvent::FocusOut)
        txtSMTPPort->setText(MasterList::NormalisePort(txtSMTPPort->text()));
}

void frmEmailList::timeBoxEvent(QLineEdit *timeBox, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The selection is made on a later pass of the event loop, after the box has finished taking
    // the focus. An empty box is left alone.
    if (type == QEvent::FocusIn && !timeBox->text().isEmpty()) {
        QTimer::singleShot(0, timeBox, &QLineEdit::selectAll);
    } else if (type == QEvent::FocusOut) {
        normaliseTimeBox(timeBox);
    } else if (type == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter in any time box finishes the time editor, just as cmdTimeDone_Click does.
        if (isEnter(k))
            cmdTimeDone_Click();
    }
}

void frmEmailList::lstEmails_MouseDown(Qt::MouseButton button, const QPoint &pos)
{
    // An open text editor is committed before Cell is replaced, because ProcessCell writes to the
    // row that Cell names.
    m_pressOnRow = false;
    if (txtCell->isVisible())
        ProcessCell(true);
    picTime->hide();
    // Taken with scroll, so a half-hidden column is brought into view. A press below the rows or
    // past the last column gives a Cell of 0, 0.
    Cell = Coord2Cell(lstEmails, pos.x(), pos.y(), true);
    // The row is looked up at x = 0, so a press right of the last column still selects the row,
    // even though it opens no editor.
    QTreeWidgetItem *item = lstEmails->itemAt(QPoint(0, pos.y()));
    if (!item)
        return;
    lstEmails->setFocus(Qt::MouseFocusReason);
    SetItemsSelected(lstEmails, false, false);
    lstEmails->setCurrentItem(item);
    item->setSelected(true);
    UpdateEmailTestMenu();
    if (button == Qt::RightButton)
        mnuEmailLst->popup(lstEmails->viewport()->mapToGlobal(pos));
    else
        m_pressOnRow = button == Qt::LeftButton;
}

void frmEmailList::lstEmails_Click()
{
    const QString member = QStringLiteral(" of member ") + QString::number(Cell.Row);
    // Every cell outside the time column goes to the text editor. For Col 0 or 1, Coord2CellPos
    // shows nothing.
    if (Cell.Col - 1 != column("time")) {
        if (Cell.Col >= 2 && Cell.Col <= lstEmails->columnCount())
            txtCell->setAccessibleName(lstEmails->headerItem()->text(Cell.Col - 1) + member);
        Coord2CellPos(lstEmails, txtCell, Cell, true, false);
        return;
    }
    QTreeWidgetItem *item = lstEmails->topLevelItem(Cell.Row - 1);
    if (!item)
        return;
    const QString window = item->text(column("time"));
    // Hours and minutes are refilled only for a specified window; for the other kinds the boxes
    // keep their previous text.
    const TimeWindow::Kind kind = TimeWindow::EditorKind(window);
    if (kind == TimeWindow::Kind::Specified) {
        const TimeWindow::Times t = TimeWindow::EditorTimes(window);
        txtHH[0]->setText(t.startHH);
        txtMM[0]->setText(t.startMM);
        txtHH[1]->setText(t.endHH);
        txtMM[1]->setText(t.endMM);
    }
    const int option = kind == TimeWindow::Kind::Always ? 0 : kind == TimeWindow::Kind::Specified ? 1 : 2;
    optTime[option]->setChecked(true);
    optTime_Click(option);
    picTime->setAccessibleName(QStringLiteral("Time window") + member);
    Coord2CellPos(lstEmails, picTime, Cell, true, true);
    // The editor takes the keyboard at its choice, as the text editor does.
    if (picTime->isVisible())
        optTime[option]->setFocus(Qt::OtherFocusReason);
}

// The keyboard path mirrors lstEmails_MouseDown and lstEmails_Click: commit, close the time
// editor, select only this row, then open the cell's editor. The row is scrolled into view first,
// so the editor lands on a visible row.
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
    // X and Y of -1 make Coord2CellPos find the row by Row, since there is no press position. Row
    // and column change from 0-based to 1-based here.
    Cell = ListCell::ofRow(qint16(row + 1), qint16(col + 1));
    lstEmails_Click();
}

void frmEmailList::ProcessCell(bool bCommit)
{
    if (m_processing)
        return;
    const int col = Cell.Col - 1;
    // Only text cells are processed. Col 0 or 1 never shows the editor, and the time column is
    // written by cmdTimeDone_Click instead.
    if (Cell.Col < 2 || col == column("time"))
        return;
    m_processing = true;
    if (bCommit) {
        if (QTreeWidgetItem *item = lstEmails->topLevelItem(Cell.Row - 1)) {
            const EmailEntry before = rowEntry(item);
            // MasterList builds the new entry from the old one and the typed text: SetAddress for
            // the address column, SetName for any other. The save button is then enabled so the
            // change can be written to EmailSettings.
            const EmailEntry after = col == column("email") ? MasterList::SetAddress(before, txtCell->text())
                                                            : MasterList::SetName(before, txtCell->text());
            setRowEntry(item, after);
            cmdEmailsUpdate->setEnabled(true);
        }
    }
    // The editor is hidden whether or not the text was committed, so Escape drops the typed text.
    txtCell->hide();
    m_processing = false;
}
