// The master e-mail list window "Master Email List": the 20 recipients of the master list with
// their names and daily time windows, edited in place in the list lstEmails (a text editor over
// the address and name cells, a time editor under the time cells; F2 opens the address editor of
// the current row, Tab goes on to its name and its time window), and two frames shown on demand:
// the mail options (SMTP server, sender, authentication, the default mail client, the alarm
// e-mail's templates, the SMTP test) and the SMS frame, which builds a carrier gateway address
// from a phone number.
//
// The window works on a copy of EmailSettings: it fills its controls when it loads and writes the
// whole record back only through Save, which also runs whenever the window closes and before every
// workspace save (the program's close asks for it before its save, and closes the window after). A
// workspace load replaces EmailSettings, and the open window then shows the loaded settings. There
// is one window at a time; opening it again only brings it forward.
#pragma once
#include "EditHolder.h"
#include "EmailOptionsFrames.h"
#include "EmailTimeEditor.h"
#include "modlstViewExpanded.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;

class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
struct EmailEntry;

class frmEmailList : public QWidget, public EditHolder
{
    Q_OBJECT
public:
    // The open window (brought forward), or a new one loaded from EmailSettings and shown.
    static frmEmailList *Open();
    // The open window, or null.
    static frmEmailList *Current();
    ~frmEmailList() override;

    // --- The list and its editors ---
    std::array<QLabel *, 7> lblDisp{}; // 6 the hint above the list; 0-2 in the SMS frame
    QTreeWidget *lstEmails = nullptr;
    // The layer the two editors lie in: exactly over the list's rows, so that they are placed in
    // the rows' coordinates, but a control of the window itself, so that assistive technology
    // reaches them (a list's own children are not among its accessible children). It lets the
    // mouse through to the list wherever no editor is shown.
    QWidget *editorLayer = nullptr;
    QLineEdit *txtCell = nullptr;
    EmailTimeEditor *picTime = nullptr;
    // The time editor's controls.
    std::array<QRadioButton *, 3> optTime{}; // "Always", "Specified Time", "Never"
    std::array<QLineEdit *, 2> txtHH{};      // start and end hours
    std::array<QLineEdit *, 2> txtMM{};      // start and end minutes
    QPushButton *cmdTimeDone = nullptr;
    QPushButton *cmdEmailOpt = nullptr;
    QPushButton *cmdSMSEmail = nullptr;
    QPushButton *cmdEmailTest = nullptr;
    QPushButton *cmdEmailsUpdate = nullptr;
    QPushButton *cmdExit = nullptr;
    QMenu *mnuEmailLst = nullptr;
    QAction *mnuClear = nullptr;
    QAction *mnuEmailTest = nullptr;

    // The cell of the last mouse press on the list, on which both editors work.
    ListCell Cell;

    // The mail options frame and the SMS frame with their controls.
    EmailOptionsFrames *optionFrames() const { return m_frames; }

    // Writes the window's rows and options into EmailSettings ("Save Emails"; also run by closing).
    void cmdEmailsUpdate_Click();
    // The same while the window stays open (the close of the program asks before its save).
    void StoreEdits() override;
    // The row the test command and the SMS frame act on; null when no row is selected.
    QTreeWidgetItem *SelectedRow() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmEmailList();
    void buildList();
    void buildTimeEditor();
    int placeLeftButtons();
    void Form_Load();
    void fillFromSettings();
    void reloadAfterWorkspaceLoad();
    void Form_Resize();

    // The events the window watches, by the control they are for; a handler that returns a bool
    // returns whether it took the event.
    // The editors follow the list's rows and keep the mask of the layer they lie in.
    void followEditors(QObject *watched, QEvent *event);
    bool rowMouseEvent(QEvent *event);
    bool listKeyEvent(QEvent *event);
    bool cellEditorEvent(QEvent *event);

    // The list.
    void lstEmails_MouseDown(Qt::MouseButton button, const QPoint &pos);
    void lstEmails_Click();
    // Opens the editor of a cell from the keyboard (row and column from 0), as a click on it does.
    void openCellEditor(int row, int column);
    void syncEditorLayer();
    void updateEditorMask();
    void ProcessCell(bool bCommit);
    void UpdateEmailTestMenu();
    void mnuClear_Click();
    EmailEntry rowEntry(const QTreeWidgetItem *item) const;
    void setRowEntry(QTreeWidgetItem *item, const EmailEntry &entry);
    int column(const char *key) const;

    // The time editor is done: its time window goes into the cell.
    void cmdTimeDone_Click();

    // The list's test command: a test e-mail to the selected row's address.
    void cmdEmailTest_Click();

    EmailOptionsFrames *m_frames = nullptr;
    bool m_processing = false; // ProcessCell is running (hiding the editor moves the focus)
    bool m_pressOnRow = false; // the last left press hit a row: its release opens the editor
    bool m_unloaded = false;
};
