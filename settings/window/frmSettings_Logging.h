// The Logging page of the settings window (page 6): the site's software-log settings, open to every
// access level. The log file with Browse, Open Log and Clear Log; the interval, the archive age and
// the size limit; when the log is printed and e-mailed (a panel chooses the hour and day of the
// daily, weekly and monthly schedules, and a link beside each schedule sums them up), with the
// recipient and subject; the header and entry templates with the pick menu of variables, the
// default formats and a test file written from them; and the alarm markers.
//
// The page shows the site's settings when the window loads and stores them when it closes; the
// details panel's OK, Browse and the default formats write their fields at once.
#pragma once
#include "LoggingSettings.h"
#include "SettingsPage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QPlainTextEdit;

class LoggingPage : public SettingsPage
{
    Q_OBJECT
public:
    explicit LoggingPage(frmSettings *window);

    void Form_Load() override;
    void Form_QueryUnload() override;
    QString UnstoredEdits() const override;

    // Copies the site's settings into the page.
    void LoadLoggingSettings();
    // Copies the page into the site's settings (the whole-number boxes held to 0-32767) and hands
    // the interval to the site's log cycle; nothing when the site is gone.
    void SaveLoggingSettings();
    // The site's templates and log file changed by a default format: the page shows them.
    void ShowLogFormat();

    QLineEdit *txtLogFile = nullptr;
    QPushButton *cmdLogBrowse = nullptr;
    QLineEdit *txtLogInt = nullptr;
    QLineEdit *txtLogDays = nullptr;
    QLineEdit *txtSizeLimit = nullptr;
    QComboBox *cmbLogAutoPrintOption = nullptr;
    QComboBox *cmbLogAutoEmailOption = nullptr;
    QLabel *lblLogAutoPrintOption = nullptr;
    QLabel *lblLogAutoEmailOption = nullptr;
    QLineEdit *txtLogAutoEmailAddr = nullptr;
    QLineEdit *txtLogAutoEmailSubject = nullptr;
    QFrame *fraDeliveryDetails = nullptr;
    std::array<QLabel *, 2> lblDeliveryDetails{};
    QComboBox *cmbDeliveryWhichHour = nullptr;
    QComboBox *cmbDeliveryWhichDay = nullptr;
    QPushButton *cmdDeliveryDetailsOK = nullptr;
    std::array<QPlainTextEdit *, 2> txtLogFormat{}; // 0 the log header, 1 the entry line
    std::array<QPushButton *, 3> cmdLogFormatDefault{};
    std::array<QPushButton *, 2> cmdDynVarInsert{};
    std::array<QPushButton *, 2> cmdTestDynLogData{};
    QPushButton *cmdOpenLog = nullptr;
    QPushButton *cmdClearLog = nullptr;
    QCheckBox *chkAppendMarkers = nullptr;
    QGroupBox *fraLogAlarmAppend = nullptr;
    std::array<QLineEdit *, 2> txtLogAlarmSymbol{};

    // The schedule the details panel edits.
    enum class DetailsOf { Print, Email };
    DetailsOf DetailsTag() const { return m_detailsTag; }

    // Handlers.
    void cmbLogAutoPrintOption_Click();
    void cmbLogAutoEmailOption_Click();
    void cmdDeliveryDetailsOK_Click();
    void cmdLogBrowse_Click();
    void cmdOpenLog_Click();
    void cmdClearLog_Click();
    void cmdLogFormatDefault_Click(int index);
    void cmdDynVarInsert_Click(int index);
    // Puts the variable of a caption picked from the pick menu into template box `index`.
    void InsertPicked(int index, const QString &caption);
    void cmdTestDynLogData_Click(int index);
    void chkAppendMarkers_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // The page's controls by group, top to bottom; a builder that returns a number returns the
    // right edge its rows need (twips).
    int buildFileRows();
    // The auto-print and auto-email schedules; listLeft is where their lists start.
    int buildSchedules(int &listLeft);
    void buildMailRows();
    void buildFormatBoxes();
    void buildAlarmMarkers();
    int buildDeliveryDetails(int listLeft);
    void connectControls();
    // A whole-number box between a label before it and one after it; the labels are as wide as
    // their texts need. Returns the row's right edge in twips.
    struct Label
    {
        QString text;
        int width;
    };
    int numberRow(QLineEdit *&box, const QString &name, int top, const Label &before, const Label &after,
                  int width, const QString &tip, const QString &accessibleName);
    // The page as its controls hold it.
    LoggingSettings::PageValues pageValues() const;
    // The details panel opens below the schedule it edits and the rows below move down to make
    // room for it, so that it covers no field; closing it puts them back.
    void openDetailsBelow(const QWidget *scheduleList);
    void closeDetails();
    void intervalClick(DetailsOf which);
    void DeliveryDetails_PopulateList(int mode, const std::array<quint8, 2> &details);
    void DeliveryDetails_Display(DetailsOf which);
    void linkLook(QLabel *label, bool link);
    // The save dialog of the log file, starting from that file.
    void browseFrom(const QString &logFile);

    DetailsOf m_detailsTag = DetailsOf::Print;
    // Where each control of the page stands while the details panel is closed (pixels), and the
    // page's height then (twips).
    QList<QPair<QWidget *, QPoint>> m_restingPlaces;
    int m_restingHeight = 0;
    // The page's values as the site's settings gave them, to tell an edit.
    LoggingSettings::PageValues m_loadedValues;
    // The file work of Browse, Open Log, Clear Log and Test waits for the log's folder.
    bool m_browsing = false;
    bool m_opening = false;
    bool m_clearing = false;
    bool m_testing = false;
};
