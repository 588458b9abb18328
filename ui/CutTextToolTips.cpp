/*
 * Shows a list cell's whole display text as a tooltip, only when the cell is too narrow for it. A
 * filter object on the list's viewport catches each tooltip request and finds the cell under the
 * mouse. It asks that cell's delegate how wide it wants to be, and compares the answer with the
 * cell's on-screen rectangle. Any other request passes on to the view unchanged. The filter is a
 * child of the viewport, so it is destroyed with it.
 */
#include "CutTextToolTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>

namespace {

// Kept as a child of the list's viewport, where the mouse rests.
class CutTextToolTips : public QObject
{
public:
    explicit CutTextToolTips(QAbstractItemView *view) : QObject(view->viewport()), m_view(view)
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        // An invalid index gives an empty text here, so computing the text first is harmless;
        // returning false leaves the view's own tooltip handling in place.
        if (!index.isValid() || text.isEmpty() || !cutShort(index))
            return false;
        // Passing the cell's rectangle makes the tooltip hide once the mouse leaves that cell.
        QToolTip::showText(help->globalPos(), text, m_view->viewport(), m_view->visualRect(index));
        // Consuming the event keeps the view from showing a second tooltip over this one.
        return true;
    }

private:
    // Whether the cell is narrower than what its delegate needs to show the whole text.
    bool cutShort(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        option.initFrom(m_view->viewport());
        option.font = m_view->font();
        option.decorationSize = m_view->iconSize().isValid() ? m_view->iconSize() : QSize(16, 16);
        option.rect = m_view->visualRect(index);
        const QAbstractItemDelegate *delegate = m_view->itemDelegateForIndex(index);
        // A view without a delegate for the cell is treated as fitting.
        return delegate && delegate->sizeHint(option, index).width() > option.rect.width();
    }

    QAbstractItemView *m_view;
};

} // namespace

void ShowCutTextsInToolTips(QAbstractItemView *view)
{
    if (view)
        new CutTextToolTips(view);
}
