// The file work of the settings window's Logging page: Browse (the save dialog of the log file),
// Open Log, Clear Log and Test (the test file written from the templates). The page holds their
// buttons and the boxes they read; the work runs on the worker of the log's folder, never on the
// UI thread, and a click while a piece of it waits adds nothing. A file goes to the desktop only
// as DesktopFile allows, and a refusal is told in a box.
#pragma once
#include <QObject>
#include <QString>

class frmSettings;
class LoggingPage;

class LogFileActions : public QObject
{
    Q_OBJECT
public:
    LogFileActions(LoggingPage *page, frmSettings *window);

    // Handlers of the page's buttons.
    void cmdLogBrowse_Click();
    void cmdOpenLog_Click();
    void cmdClearLog_Click();
    void cmdTestDynLogData_Click(int index);

private:
    // The save dialog of the log file, starting from that file.
    void browseFrom(const QString &logFile);

    LoggingPage *m_page;
    frmSettings *m_window;
    // The file work of Browse, Open Log, Clear Log and Test waits for the log's folder.
    bool m_browsing = false;
    bool m_opening = false;
    bool m_clearing = false;
    bool m_testing = false;
};
