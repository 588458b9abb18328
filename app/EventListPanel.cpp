/*
 * Shows the program-wide EventList in a three-column QTreeWidget (time, source, message), gives it
 * a right-click menu (Clear, Save As..., Hide) and wires an optional status-bar label to the log's
 * status text. The constructor builds the list, then the menu, then copies the log's current rows
 * and subscribes to its row signals, so the list's top-level items stay index-for-index with
 * EventList::rows(). One event filter serves both the list's viewport, for right presses, and the
 * status label, for double-clicks.
 */
#include "EventListPanel.h"

#include "EventList.h"
#include "FormHelpers.h"
#include "ProgramOptions.h"
#include "Twips.h"
#include "modDLG.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {
// Height of the event list, which the window's layout never changes.
constexpr int EventListHeight = 1500;

const QString TextFilter = QStringLiteral("Text Documents (*.txt)|*.txt|All Files (*.*)|*.*");

// Converts a twips measure to pixels through Twips, so the widths and the left margin below follow
// the screen's scale.
int px(int twips)
{
    return Twips::toPixels(twips);
}
} // namespace

EventListPanel::EventListPanel(QWidget *client, int widthTwips, QLabel *statusPanel, QWidget *window)
    : QObject(window), m_statusPanel(statusPanel)
{
    // The order matters: follow() looks up the "src" and "msg" columns by the keys that buildList
    // sets, and right presses need mnuLog before they can open it.
    buildList(client, widthTwips);
    buildMenu(window);
    follow();
    // A null status panel is allowed; then nothing shows the status text and the double-click
    // toggle is not available.
    if (m_statusPanel)
        m_statusPanel->installEventFilter(this);
}

void EventListPanel::buildList(QWidget *client, int widthTwips)
{
    lstLog = new QTreeWidget(client);
    lstLog->setObjectName(QStringLiteral("lstLog"));
    lstLog->setRootIsDecorated(false);
    lstLog->setUniformRowHeights(true);
    lstLog->setColumnCount(3);
    lstLog->setHeaderHidden(true);
    lstLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstLog->header()->setStretchLastSection(false);
    lstLog->setToolTip(
        QStringLiteral("Displays information/warnings in the following format:  Time   Source   Message"));
    // The time column (0) has no key; follow() writes it by position and finds the other two
    // columns by key.
    SetColumnKey(lstLog, 1, QStringLiteral("src"));
    SetColumnKey(lstLog, 2, QStringLiteral("msg"));
    lstLog->setColumnWidth(0, px(1300));
    lstLog->setColumnWidth(1, px(2000));
    // The list is inset 60 twips on the left and made 120 twips narrower, leaving 60 twips on each
    // side; for a width of 9000 twips it is 8880 twips wide.
    lstLog->setGeometry(px(60), 0, px(widthTwips - 120), px(EventListHeight));
    // Known by address: the filter also sees the events of the viewport's destruction, when the
    // list around it is no longer a list and must not be asked for it.
    m_viewport = lstLog->viewport();
    m_viewport->installEventFilter(this);
}

// The event list's pop-up menu; it has no place in the menu bar.
void EventListPanel::buildMenu(QWidget *window)
{
    mnuLog = new QMenu(QStringLiteral("Log"), window);
    mnuLog->setObjectName(QStringLiteral("mnuLog"));
    // Adds an entry to mnuLog, names it and stores its pointer in the given member, so the public
    // action pointers are set before any connect.
    auto action = [this](QAction *&member, const char *name, const QString &caption) {
        member = mnuLog->addAction(caption);
        member->setObjectName(QString::fromLatin1(name));
    };
    action(mnuLogClear, "mnuLogClear", QStringLiteral("Clear"));
    action(mnuLogSaveAs, "mnuLogSaveAs", QStringLiteral("Save As..."));
    action(mnuLogHide, "mnuLogHide", QStringLiteral("Hide"));
    // Clear empties the EventList itself; this view is emptied afterwards through the log's
    // cleared signal.
    connect(mnuLogClear, &QAction::triggered, this, [] { EventList::instance()->clearRows(); });
    connect(mnuLogSaveAs, &QAction::triggered, this, &EventListPanel::mnuLogSaveAs_Click);
    connect(mnuLogHide, &QAction::triggered, this, &EventListPanel::mnuLogHide_Click);
}

void EventListPanel::follow()
{
    EventList *log = EventList::instance();
    QTreeWidget *list = lstLog;
    const int srcCol = GetColumnIndex(list, QStringLiteral("src"));
    const int msgCol = GetColumnIndex(list, QStringLiteral("msg"));
    auto fill = [srcCol, msgCol](QTreeWidgetItem *item, const EventListRow &r) {
        item->setText(0, r.time);
        item->setText(msgCol, r.msg);
        item->setText(srcCol, r.src);
    };
    // The rows already logged are copied first, so that later row indices from the log's signals
    // match the list's top-level items.
    for (const EventListRow &r : log->rows())
        fill(new QTreeWidgetItem(list), r);
    if (m_statusPanel) {
        m_statusPanel->setText(log->statusText());
        connect(log, &EventList::statusTextChanged, m_statusPanel, &QLabel::setText);
    }
    // The list follows the event list for as long as it lives, not as long as this panel: a row
    // logged by a part of the window that goes after the list, while this panel is still there,
    // finds no list to add it to.
    connect(log, &EventList::rowRemoved, list, [list](int index) { delete list->takeTopLevelItem(index); });
    connect(log, &EventList::rowChanged, list, [list, fill](int index) {
        // A change to an index with no item is ignored; rows().value() yields a default row for an
        // index outside the log.
        if (QTreeWidgetItem *item = list->topLevelItem(index))
            fill(item, EventList::instance()->rows().value(index));
    });
    connect(log, &EventList::rowAppended, list, [list, fill] {
        auto *item = new QTreeWidgetItem(list);
        // An appended row is always the log's last, and the view scrolls to show it.
        fill(item, EventList::instance()->rows().last());
        list->scrollToItem(item);
    });
    connect(log, &EventList::cleared, list, &QTreeWidget::clear);
}

bool EventListPanel::exportTo(const QString &path)
{
    return EventList::instance()->exportTo(path);
}

void EventListPanel::mnuLogSaveAs_Click()
{
    // Suggests a file in the data folder named after the application title, made safe for a file
    // name, with " Op Log.txt" added, passed through GetNextAvailFile.
    QString file = GetNextAvailFile(Options().DataFolder() + QLatin1Char('/') +
                                    MakeSafeFileName(Options().AppTitle()) + QStringLiteral(" Op Log.txt"));
    QString title, filter = TextFilter;
    int filterIndex = 1;
    int flags = DlgFlags::Explorer | DlgFlags::OverwritePrompt | DlgFlags::HideReadOnly;
    // A cancelled dialog or an empty file name writes nothing.
    if (!SaveDialog(file, title, true, filter, filterIndex, QString(), QStringLiteral("Save Log File As"),
                    QStringLiteral("txt"), nullptr, flags))
        return;
    if (file.isEmpty())
        return;
    exportTo(file);
}

void EventListPanel::mnuLogHide_Click()
{
    // Toggles the list: a hidden list is shown and a visible one hidden; the signal lets the
    // window lay out its client area again.
    lstLog->setVisible(lstLog->isHidden());
    emit visibilityToggled();
}

bool EventListPanel::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only a right press on the viewport is consumed, opening the menu at the cursor; other
    // buttons reach the list as usual.
    if (watched == m_viewport && type == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::RightButton) {
            mnuLog->popup(me->globalPosition().toPoint());
            return true;
        }
        return false;
    }
    if (watched == m_statusPanel && type == QEvent::MouseButtonDblClick) {
        mnuLogHide_Click();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
