// The main window's event list lstLog: a view of the core's EventList (time, source, message), its
// pop-up menu mnuLog (Clear, Save As..., Hide) and the status-bar panel that shows the list's
// status text and hides or shows the list on a double-click. The main window creates it and lays
// the list out; the panel says when the list was hidden or shown.
#pragma once
#include <QObject>

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;
class QWidget;

class EventListPanel : public QObject
{
    Q_OBJECT
public:
    // The list lies on client at the given width in twips; statusPanel shows the list's status
    // text; the pop-up menu belongs to window.
    EventListPanel(QWidget *client, int widthTwips, QLabel *statusPanel, QWidget *window);

    QTreeWidget *lstLog = nullptr;
    QMenu *mnuLog = nullptr;
    QAction *mnuLogClear = nullptr;
    QAction *mnuLogSaveAs = nullptr;
    QAction *mnuLogHide = nullptr;

    // The export: one line per row, time, tab, source, tab, message, CR LF, in the program's
    // single-byte code page. False when the file could not be written.
    static bool exportTo(const QString &path);

signals:
    // The list was hidden or shown: the window lays its client area out again.
    void visibilityToggled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildList(QWidget *client, int widthTwips);
    void buildMenu(QWidget *window);
    void follow();
    void mnuLogSaveAs_Click();
    void mnuLogHide_Click();

    QLabel *m_statusPanel;
    QWidget *m_viewport = nullptr; // lstLog's viewport, whose mouse presses open mnuLog
};
