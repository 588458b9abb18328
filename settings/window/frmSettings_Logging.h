// The Logging page of the settings window (page 6): the site's software-log settings, open to every
// access level. The log file with Browse, Open Log and Clear Log; the interval, the archive age and
// the size limit; when the log is printed and e-mailed (a panel chooses the hour and day of the
// daily, weekly and monthly schedules, and a link beside each schedule sums them up), with the
// recipient and subject; the header and entry templates with the pick menu of variables, the
// default formats and a test file written from them; and the alarm markers.
//
// The page shows the site's settings when the window loads and stores them when it closes; the
// details panel's OK, Browse and the default formats write their fields at once.
//
// This file pair holds the page's rows and their layout, the load and store, the whole-number boxes,
// the templates' Insert and default formats, and the alarm markers; the delivery schedules with
// their details panel are LogDeliverySchedules, the work of Browse, Open Log, Clear Log and Test is
// LogFileActions.
#pragma once
#include "LogDeliverySchedules.h"
#include "LoggingSettings.h"
#include "SettingsPage.h"

#include <array>

class LogFileActions;
class QCheckBox;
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
    QLineEdit *txtLogAutoEmailAddr = nullptr;
    QLineEdit *txtLogAutoEmailSubject = nullptr;
    std::array<QPlainTextEdit *, 2> txtLogFormat{}; // 0 the log header, 1 the entry line
    std::array<QPushButton *, 3> cmdLogFormatDefault{};
    std::array<QPushButton *, 2> cmdDynVarInsert{};
    std::array<QPushButton *, 2> cmdTestDynLogData{};
    QPushButton *cmdOpenLog = nullptr;
    QPushButton *cmdClearLog = nullptr;
    QCheckBox *chkAppendMarkers = nullptr;
    QGroupBox *fraLogAlarmAppend = nullptr;
    std::array<QLineEdit *, 2> txtLogAlarmSymbol{};

    // The print and e-mail schedules with their details panel, and the work of Browse, Open Log,
    // Clear Log and Test.
    LogDeliverySchedules *schedules() const { return m_schedules; }
    LogFileActions *fileActions() const { return m_fileActions; }

    // Handlers.
    void cmdLogFormatDefault_Click(int index);
    void cmdDynVarInsert_Click(int index);
    // Puts the variable of a caption picked from the pick menu into template box `index`.
    void InsertPicked(int index, const QString &caption);
    void chkAppendMarkers_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // LogDeliverySchedules builds its rows and its details panel on the page, measures them in
    // the page's font and resizes the page for the open panel.
    friend class LogDeliverySchedules;

    // The page's controls by group, top to bottom; a builder that returns a number returns the
    // right edge its rows need (twips).
    int buildFileRows();
    void buildMailRows();
    void buildFormatBoxes();
    void buildAlarmMarkers();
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

    LogDeliverySchedules *m_schedules = nullptr;
    LogFileActions *m_fileActions = nullptr;
    // The page's values as the site's settings gave them, to tell an edit.
    LoggingSettings::PageValues m_loadedValues;
};
