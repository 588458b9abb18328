// The delivery schedules of the settings window's Logging page: when the site's log is printed and
// when it is e-mailed. Each schedule is a list of modes with a summary beside it; for the daily,
// weekly and monthly modes the details panel chooses the hour and the day. The summary looks like
// a link under the mouse, and a click on it opens the panel again.
//
// The panel opens below the schedule it edits and the page's rows below move down to make room for
// it, so that it covers no field; closing it puts them back. Its OK writes the details into the
// site's settings at once; the modes themselves are stored with the page when the window closes.
#pragma once
#include <QList>
#include <QObject>
#include <QPair>
#include <QPoint>

#include <array>

class frmSettings;
class LoggingPage;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

class LogDeliverySchedules : public QObject
{
    Q_OBJECT
public:
    LogDeliverySchedules(LoggingPage *page, frmSettings *window);

    // The two schedule rows, on the page; listLeft is where their lists start. Returns the right
    // edge the rows need (twips).
    int buildLists(int &listLeft);
    // The details panel, made hidden below the page's other controls. Returns its right edge.
    int buildDetailsPanel(int listLeft);
    // Where each control of the page stands, and the page's height, while the panel is closed:
    // called once the page has all its controls and its size.
    void rememberRestingPlaces();

    // Fills both lists with the modes, choosing none and telling nobody.
    void fillModes();
    // Chooses the stored modes (-1: none) and runs their handlers, print first, as the operator's
    // choices do.
    void chooseStored(int printMode, int emailMode);

    QComboBox *cmbLogAutoPrintOption = nullptr;
    QComboBox *cmbLogAutoEmailOption = nullptr;
    QLabel *lblLogAutoPrintOption = nullptr;
    QLabel *lblLogAutoEmailOption = nullptr;
    QFrame *fraDeliveryDetails = nullptr;
    std::array<QLabel *, 2> lblDeliveryDetails{};
    QComboBox *cmbDeliveryWhichHour = nullptr;
    QComboBox *cmbDeliveryWhichDay = nullptr;
    QPushButton *cmdDeliveryDetailsOK = nullptr;

    // The schedule the details panel edits.
    enum class DetailsOf { Print, Email };
    DetailsOf DetailsTag() const { return m_detailsTag; }

    // Handlers.
    void cmbLogAutoPrintOption_Click();
    void cmbLogAutoEmailOption_Click();
    void cmdDeliveryDetailsOK_Click();
    // The mouse moved over the page itself, off the links: they look like plain text again.
    void mouseOffLinks();

protected:
    // The summaries look like links under the mouse, and a click on one opens its details.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openDetailsBelow(const QWidget *scheduleList);
    void closeDetails();
    void intervalClick(DetailsOf which);
    void DeliveryDetails_PopulateList(int mode, const std::array<quint8, 2> &details);
    void DeliveryDetails_Display(DetailsOf which);
    void linkLook(QLabel *label, bool link);

    LoggingPage *m_page;
    frmSettings *m_window;
    DetailsOf m_detailsTag = DetailsOf::Print;
    // Where each control of the page stands while the details panel is closed (pixels), and the
    // page's height then (twips).
    QList<QPair<QWidget *, QPoint>> m_restingPlaces;
    int m_restingHeight = 0;
};
