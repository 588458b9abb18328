// One page of the settings window (a picture box inside its page container, shown behind a tab).
// A page builds its controls at fixed places in twips, copies the site record into them when the
// window displays the site, and stores what it keeps in the site record when the window closes.
// Each page of the window is a class of its own, in a file pair named after it
// (frmSettings_Labels.h/.cpp, ...); a page without a class yet stays an empty frame.
#pragma once
#include "FormHelpers.h"
#include "INETThread.h"

#include <QPointer>
#include <QWidget>

class frmSettings;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsSite;

class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    // page(index) of the window, of this size in twips.
    SettingsPage(frmSettings *window, int index, int widthTwips, int heightTwips);

    // A row of a page: its caption at the left, a text box and the box's Submit button.
    struct RowLayout
    {
        int captionWidth;
        int boxLeft;
        int boxWidth;
        int buttonLeft;
    };
    struct Row
    {
        QLineEdit *box;
        QPushButton *submit;
    };

    int Index() const { return m_index; }
    // The page's size in twips, against which the container's scroll bar is set.
    int WidthTwips() const { return m_width; }
    int HeightTwips() const { return m_height; }

    // Lays the page out for the width its container gives (twips, the scroll bar left out), once
    // the window knows it; a page whose texts need more room than its design widens up to it.
    virtual void FitWidth(int availableTwips) { Q_UNUSED(availableTwips); }

    // At the window's load, after the window has found its site (lists and page settings filled).
    virtual void Form_Load() {}
    // Copies the site record into the page's controls (the window's DisplaySettings).
    virtual void DisplaySettings() {}
    // Stores what the page keeps for the site into its record as the window closes.
    virtual void Form_QueryUnload() {}

    // The page's Submit-all button and the run it starts (none on most pages): the window shows
    // the run's progress on it and opens it again when the run is over (for an admin).
    QPushButton *SubmitAllButton() const { return m_submitAll; }
    INETThread::SubmitAllRun SubmitAllRun() const { return m_submitAllRun; }

    // The edits of the page that closing stores into the site record and that were not stored
    // because the site was gone (empty when there are none): "the notification list", ...
    virtual QString UnstoredEdits() const { return QString(); }

signals:
    // The page took a new size (SetSizeTwips); the window's scroll bar follows.
    void sizeTwipsChanged();

protected:
    frmSettings *Window() const { return m_window; }
    void SetSubmitAll(INETThread::SubmitAllRun run, QPushButton *button);

    // The width a text takes in the page's font, in twips.
    int TextTwips(const QString &text) const;
    // A design width, widened where the text needs more (2 pixels of room to spare).
    int FitTwips(const QString &text, int designTwips) const;
    // The width a list of choices needs to show each of these texts whole.
    int ComboTwips(const QStringList &texts, int designTwips) const;
    // The page takes a new size (a panel opened in it, or its texts need more room).
    void SetSizeTwips(int widthTwips, int heightTwips);
    SettingsSite &Site() const;
    bool DisplayingSettings() const;

    // Builders of the page's controls, placed in twips.
    // A caption as wide as its design width, or as its text needs.
    QLabel *AddCaption(const QString &text, int left, int top, int width, const QString &name = QString());
    QLineEdit *AddBox(const QString &name, int left, int top, int width, int maxTyped = 0);
    // A box of a path that the program may fill with characters the workspace cannot hold (a
    // default in a data folder named in another alphabet): what the operator types is judged when
    // he is done with it, not at every key.
    QLineEdit *AddPathBox(const QString &name, int left, int top, int width);
    QPushButton *AddButton(const QString &name, const QString &caption, int left, int top, int width,
                           int height = RowHeight);

    static constexpr int RowHeight = 285;
    static constexpr int RowStep = 300; // from one row of a page to the next
    static constexpr int RowLeft = 60;

    // The box is named by the caption for assistive technology, and the Submit button by
    // "Submit" and the caption.
    Row AddRow(const RowLayout &layout, int top, const QString &caption, const QString &boxName,
               const QString &buttonName, int maxTyped = 0, const QString &captionName = QString());

private:
    // A box of the page, named and placed.
    QLineEdit *placedBox(const QString &name, int left, int top, int width);

    frmSettings *m_window;
    int m_index;
    int m_width;
    int m_height;
    QPointer<QPushButton> m_submitAll;
    INETThread::SubmitAllRun m_submitAllRun = INETThread::SettingsRun;
};
