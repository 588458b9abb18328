// In-place editing of the cells of a report-style list (a QTreeWidget without child rows): the cell
// under the mouse, with a half-hidden column scrolled into view, and the placing of an editor (a
// text box, a combo box or a frame such as a time picker) over a cell or just below it. The master
// e-mail list and the settings window's notification list use them.
//
// Positions are pixels of the list's viewport, where the mouse events of the list's rows arrive
// and where the editors live as children.
#pragma once
#include <QtGlobal>

class QTreeWidget;
class QWidget;

// The cell of a mouse press, kept by an editing window from the press to the click that opens the
// editor. Col and Row count from 1 (Col 1 is the row's own text); both are 0 when the press hit
// no cell.
struct ListCell
{
    qint16 Col = 0;
    qint16 Row = 0;
    qint32 X = 0; // the press position as given
    qint32 Y = 0;
    qint32 ScrollX = 0; // the list's horizontal scroll offset in pixels, after any scrolling here
    qint32 ScrollY = 0; // the vertical scroll bar's position
    // A cell with X and Y both -1 is found by its Row instead of the press position.
    static ListCell ofRow(qint16 row, qint16 col)
    {
        ListCell c;
        c.Col = col;
        c.Row = row;
        c.X = c.Y = -1;
        return c;
    }
};

// The cell at (x, y). The row is found at the list's left edge, so a press to the right of the last
// column finds the row but no cell. With `scroll`, a column whose left part is scrolled out of view
// is scrolled in until its left edge is at the visible left edge (a column cut off at the right
// stays as it is).
ListCell Coord2Cell(QTreeWidget *list, int x, int y, bool scroll);

// Places `editor` over the cell (or, with `below`, just under it). Nothing happens for a press
// that hit no row or for the first column, which the windows handle themselves. Text boxes, combo
// boxes and frames take the column's width, narrowed to end at the list's right edge; text boxes
// and frames over a cell take the row's height, and an editor reaching past the list's bottom is
// moved up to end there; a combo box keeps its height and place. Other widgets are only moved.
// With `show` the editor is shown; a text box is filled with the cell's text, focused and its text
// selected, a combo box is set to the cell's text and focused.
void Coord2CellPos(QTreeWidget *list, QWidget *editor, const ListCell &cell, bool show, bool below);

// Selects every row (true) or none (false); with `ensureVisible` the current row is scrolled into
// view afterwards. A list without a selection is no error.
void SetItemsSelected(QTreeWidget *list, bool selected, bool ensureVisible);
