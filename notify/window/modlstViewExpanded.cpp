/*
 * Maps viewport positions of a QTreeWidget to 1-based cells, and places an editor widget over or
 * under such a cell. Coord2Cell runs at a mouse press and records the cell along with the list's
 * scroll state. Coord2CellPos later finds the row again, either by the press's Y or, for a cell
 * made by ListCell::ofRow, by its Row. It then sets the editor's geometry from the row rectangle
 * and the header section.
 */
#include "modlstViewExpanded.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>

#include <cstdlib>

namespace {
void readScroll(const QTreeWidget *list, ListCell &cell)
{
    cell.ScrollX = list->header()->offset();
    cell.ScrollY = list->verticalScrollBar()->value();
}

QTreeWidgetItem *rowItem(const QTreeWidget *list, const ListCell &cell)
{
    if (cell.X == -1 && cell.Y == -1)
        return cell.Row >= 1 ? list->topLevelItem(cell.Row - 1) : nullptr;
    return list->itemAt(QPoint(0, cell.Y));
}
} // namespace

ListCell Coord2Cell(QTreeWidget *list, int x, int y, bool scroll)
{
    ListCell cell;
    if (!list)
        return cell;
    QTreeWidgetItem *item = list->itemAt(QPoint(0, y));
    const int column = list->columnAt(x);
    if (!item || column < 0)
        return cell;
    cell.Row = qint16(list->indexOfTopLevelItem(item) + 1);
    cell.Col = qint16(column + 1);
    cell.X = x;
    cell.Y = y;
    readScroll(list, cell);
    if (scroll) {
        QHeaderView *header = list->header();
        const int left = header->sectionViewportPosition(column);
        // A negative section position means the column starts left of the visible area. Per-pixel
        // scrolling moves by exactly that amount (value 100 and left -30 give 70). Per-item
        // scrolling counts columns, so the bar is set to the column's visual index.
        if (left < 0) {
            QScrollBar *bar = list->horizontalScrollBar();
            if (list->horizontalScrollMode() == QAbstractItemView::ScrollPerPixel)
                bar->setValue(bar->value() + left);
            else
                bar->setValue(header->visualIndex(column));
            // The scroll state is read again so ScrollX and ScrollY hold the state after
            // scrolling; X and Y keep the press position.
            readScroll(list, cell);
        }
    }
    return cell;
}

void Coord2CellPos(QTreeWidget *list, QWidget *editor, const ListCell &cell, bool show, bool below)
{
    if (!list || !editor)
        return;
    const QTreeWidgetItem *item = rowItem(list, cell);
    const int column = cell.Col - 1;
    if (!item || cell.Col < 2 || cell.Row < 1 || column >= list->columnCount())
        return;

    const QWidget *area = list->viewport();
    const QRect row = list->visualItemRect(item);
    const int left = list->header()->sectionViewportPosition(column);
    auto *text = qobject_cast<QLineEdit *>(editor);
    auto *combo = qobject_cast<QComboBox *>(editor);
    const bool sized = text || combo || qobject_cast<QFrame *>(editor);

    int top = below ? row.bottom() + 1 : row.top();
    int width = editor->width();
    int height = editor->height();
    if (combo && !below)
        top = row.center().y() - height / 2; // over the row, keeping its own height
    if (sized) {
        width = list->header()->sectionSize(column);
        if (!combo) {
            if (!below)
                height = row.height();
            // Example: in a viewport 200 high, a 20-high editor at top 190 is moved up to 180.
            if (top + height > area->height())
                top = area->height() - height;
        }
        // Example: with a viewport 400 wide, a 150-wide section starting at 300 is narrowed to
        // 100.
        if (left + width > area->width())
            width = std::abs(area->width() - left);
    }
    QPoint at(left, top);
    // An editor whose parent is not the viewport, such as one in a layer over it, is positioned by
    // mapping the viewport point through global coordinates into its parent.
    if (editor->parentWidget() && editor->parentWidget() != area)
        at = editor->parentWidget()->mapFromGlobal(area->mapToGlobal(at));
    editor->setGeometry(at.x(), at.y(), width, height);

    if (!show)
        return;
    editor->show();
    editor->raise();
    const QString cellText = item->text(column);
    if (text) {
        text->setText(cellText);
        // Focus and selection are applied only when the editor is actually visible, which also
        // depends on its ancestors.
        if (text->isVisible()) {
            text->setFocus();
            text->selectAll();
        }
    } else if (combo) {
        combo->setCurrentText(cellText);
        if (combo->isVisible())
            combo->setFocus();
    }
}

void SetItemsSelected(QTreeWidget *list, bool selected, bool ensureVisible)
{
    if (!list)
        return;
    QTreeWidgetItem *current = list->currentItem();
    if (selected)
        list->selectAll();
    else
        list->clearSelection();
    if (ensureVisible && current)
        list->scrollToItem(current);
}
