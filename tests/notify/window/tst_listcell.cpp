// The list-cell helpers on a real QTreeWidget: the cell under a press, the scrolling of a
// half-hidden column, and the places an editor takes over a cell or under it.
#include "NotifyWindowTest.h"
#include "modlstViewExpanded.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>

namespace {
// Column widths in pixels: the first is the row's own text.
constexpr int Widths[4] = {50, 170, 150, 150};
} // namespace

class tst_ListCell : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        list = new QTreeWidget;
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->header()->setStretchLastSection(false);
        list->setColumnCount(4);
        for (int c = 0; c < 4; ++c)
            list->setColumnWidth(c, Widths[c]);
        list->resize(400, 240);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
    }
    void cleanup() { delete list; }

    void pressBelowTheRowsHitsNothing()
    {
        addRows(3);
        const QRect last = list->visualItemRect(list->topLevelItem(2));
        QVERIFY(last.bottom() + 20 < list->viewport()->height());
        const ListCell c = Coord2Cell(list, 100, last.bottom() + 10, true);
        QCOMPARE(c.Col, qint16(0));
        QCOMPARE(c.Row, qint16(0));
        QCOMPARE(c.X, 0);
        QCOMPARE(c.Y, 0);
        QCOMPARE(c.ScrollX, 0);
        QCOMPARE(c.ScrollY, 0);
        // Right of the last column: a row, but no cell.
        list->setColumnWidth(2, 100);
        list->setColumnWidth(3, 40);
        QCOMPARE(Coord2Cell(list, 395, rowCentre(1), true).Col, qint16(0));
    }

    void cellUnderThePress_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::newRow("row text") << 10 << 0 << 1;
        QTest::newRow("second column, third row") << 60 << 2 << 2;
        QTest::newRow("third column") << 230 << 4 << 3;
        QTest::newRow("last column, cut off") << 390 << 1 << 4;
    }
    void cellUnderThePress()
    {
        QFETCH(int, x);
        QFETCH(int, row);
        QFETCH(int, col);
        addRows(6);
        const ListCell c = Coord2Cell(list, x, rowCentre(row), true);
        QCOMPARE(c.Row, qint16(row + 1));
        QCOMPARE(c.Col, qint16(col));
        QCOMPARE(c.X, x);
        QCOMPARE(c.Y, rowCentre(row));
        // A column cut off at the right is not scrolled.
        QCOMPARE(c.ScrollX, 0);
    }

    void halfHiddenColumnIsScrolledIn()
    {
        addRows(3);
        QScrollBar *bar = list->horizontalScrollBar();
        QVERIFY(bar->maximum() >= 100);
        bar->setValue(100);
        // The second column now starts 50 pixels left of the visible area.
        QCOMPARE(list->header()->sectionViewportPosition(1), -50);

        ListCell c = Coord2Cell(list, 10, rowCentre(1), false);
        QCOMPARE(c.Col, qint16(2));
        QCOMPARE(c.ScrollX, 100);
        QCOMPARE(bar->value(), 100);

        c = Coord2Cell(list, 10, rowCentre(1), true);
        QCOMPARE(c.Col, qint16(2));
        QCOMPARE(c.Row, qint16(2));
        QCOMPARE(c.ScrollX, 50);
        QCOMPARE(bar->value(), 50);
        QCOMPARE(list->header()->sectionViewportPosition(1), 0);
    }

    void textEditorOverTheCell()
    {
        addRows(4);
        auto *edit = new QLineEdit(list->viewport());
        edit->hide();
        const ListCell c = Coord2Cell(list, 100, rowCentre(2), true);
        Coord2CellPos(list, edit, c, true, false);
        const QRect r = list->visualItemRect(list->topLevelItem(2));
        QCOMPARE(edit->geometry(), QRect(Widths[0], r.top(), Widths[1], r.height()));
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("r2c1"));
        QCOMPARE(edit->selectedText(), QStringLiteral("r2c1"));
        QVERIFY(edit->hasFocus());
    }

    void editorsAtTheEdges()
    {
        addRows(40);
        const QWidget *area = list->viewport();
        // The last row that is partly visible.
        int last = 0;
        while (list->visualItemRect(list->topLevelItem(last + 1)).top() < area->height())
            ++last;
        const QRect r = list->visualItemRect(list->topLevelItem(last));
        QVERIFY(r.bottom() >= area->height() - 1);
        const int y = (r.top() + area->height()) / 2;

        // A text box at the bottom is moved up to end at the list's bottom; the last column, cut
        // off at the right, narrows it to end at the list's right edge.
        auto *edit = new QLineEdit(list->viewport());
        Coord2CellPos(list, edit, Coord2Cell(list, 380, y, true), false, false);
        const int left = Widths[0] + Widths[1] + Widths[2];
        QCOMPARE(edit->geometry(),
                 QRect(left, area->height() - r.height(), area->width() - left, r.height()));
        QVERIFY(!edit->isVisible()); // not shown without `show`

        // A combo box keeps its height and is not moved up.
        auto *combo = new QComboBox(list->viewport());
        const int comboHeight = combo->height();
        Coord2CellPos(list, combo, Coord2Cell(list, 100, y, true), false, false);
        QCOMPARE(combo->height(), comboHeight);
        QCOMPARE(combo->width(), Widths[1]);
        QCOMPARE(combo->y(), r.center().y() - comboHeight / 2);

        // A time picker opens under its cell, keeping its height; near the bottom it is moved up.
        auto *picker = new QFrame(list->viewport());
        picker->resize(80, 90);
        Coord2CellPos(list, picker, Coord2Cell(list, 230, rowCentre(0), true), true, true);
        const QRect first = list->visualItemRect(list->topLevelItem(0));
        QCOMPARE(picker->geometry(), QRect(Widths[0] + Widths[1], first.bottom() + 1, Widths[2], 90));
        QVERIFY(picker->isVisible());
        Coord2CellPos(list, picker, Coord2Cell(list, 230, y, true), true, true);
        QCOMPARE(picker->geometry().bottom(), area->height() - 1);
        QCOMPARE(picker->height(), 90);

        // Other widgets are only moved.
        auto *other = new QWidget(list->viewport());
        other->resize(33, 44);
        Coord2CellPos(list, other, Coord2Cell(list, 100, rowCentre(1), true), false, false);
        QCOMPARE(other->size(), QSize(33, 44));
        QCOMPARE(other->x(), Widths[0]);
    }

    void firstColumnAndMissedPressesPlaceNothing()
    {
        addRows(3);
        auto *edit = new QLineEdit(list->viewport());
        edit->setGeometry(1, 2, 3, 4);
        edit->hide();
        Coord2CellPos(list, edit, Coord2Cell(list, 10, rowCentre(1), true), true, false);
        Coord2CellPos(list, edit, ListCell(), true, false);
        QCOMPARE(edit->geometry(), QRect(1, 2, 3, 4));
        QVERIFY(!edit->isVisible());
    }

    void cellFoundByItsRow()
    {
        addRows(3);
        auto *edit = new QLineEdit(list->viewport());
        Coord2CellPos(list, edit, ListCell::ofRow(3, 4), true, false);
        QCOMPARE(edit->text(), QStringLiteral("r2c3"));
        QCOMPARE(edit->y(), list->visualItemRect(list->topLevelItem(2)).top());
        // An editor outside the viewport is placed at the same spot on the screen.
        auto *outer = new QLineEdit(list);
        Coord2CellPos(list, outer, ListCell::ofRow(3, 4), false, false);
        QCOMPARE(list->viewport()->mapFromGlobal(outer->mapToGlobal(QPoint(0, 0))), edit->pos());
    }

    void selectingEveryRowOrNone()
    {
        addRows(5);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        SetItemsSelected(list, false, true); // nothing selected: no error
        QVERIFY(list->selectedItems().isEmpty());
        SetItemsSelected(list, true, false);
        QCOMPARE(list->selectedItems().size(), 5);
        SetItemsSelected(list, false, false);
        QVERIFY(list->selectedItems().isEmpty());
    }

private:
    void addRows(int n)
    {
        for (int r = 0; r < n; ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << QStringLiteral("r%1c%2").arg(r).arg(c);
            new QTreeWidgetItem(list, cells);
        }
    }
    int rowCentre(int row) const { return list->visualItemRect(list->topLevelItem(row)).center().y(); }

    QTreeWidget *list = nullptr;
};

QARN_WINDOW_TEST_MAIN(tst_ListCell)
#include "tst_listcell.moc"
