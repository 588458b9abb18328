#include "LogFileActions.h"

#include "Background.h"
#include "DesktopFile.h"
#include "LogFileRequests.h"
#include "LoggingSettings.h"
#include "SettingsSite.h"
#include "SiteState.h"
#include "SoftwareLogCycle.h"
#include "StorableText.h"
#include "SystemServices.h"
#include "frmSettings.h"
#include "frmSettings_Logging.h"
#include "modDLG.h"
#include "modMain.h"
#include "modSoftwareLog.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
// Hands a file the worker has looked at to the desktop, and tells in a box why it was not.
void handOver(const DesktopFile::Look &found, const QString &whenMissing)
{
    const DesktopFile::Opening opening = DesktopFile::open(found);
    if (opening.outcome == DesktopFile::Opening::Missing && !whenMissing.isEmpty())
        MsgBox::show(MsgBox::Information, ProgramTitle(), whenMissing);
    else if (opening.outcome == DesktopFile::Opening::Refused)
        MsgBox::show(MsgBox::Information, ProgramTitle(), opening.refusal);
}
} // namespace

LogFileActions::LogFileActions(LoggingPage *page, frmSettings *window)
    : QObject(page), m_page(page), m_window(window)
{}

void LogFileActions::cmdLogBrowse_Click()
{
    const LocationRecord *rec = m_window->Site().record();
    if (!rec) {
        m_page->txtLogFile->setCursorPosition(int(m_page->txtLogFile->text().size()));
        return;
    }
    if (!rec->Logging.LogFile.isEmpty()) {
        browseFrom(rec->Logging.LogFile);
        return;
    }
    // A site without a log file is offered the first free default name, looked for on the worker
    // of the data folder; the dialog opens when it is known. A click meanwhile adds nothing.
    if (m_browsing)
        return;
    m_browsing = true;
    LogFileRequests::nextFreeName(DefaultLogFilePath(m_window->Site().siteKey()), this,
                                  [this](const QString &name) {
                                      m_browsing = false;
                                      // The site may have gone meanwhile.
                                      LocationRecord *now = m_window->Site().record();
                                      if (!now)
                                          return;
                                      if (now->Logging.LogFile.isEmpty())
                                          now->Logging.LogFile = name;
                                      browseFrom(now->Logging.LogFile);
                                  });
}

void LogFileActions::browseFrom(const QString &logFile)
{
    QString path = LoggingSettings::BrowseStartName(logFile);
    QString title;
    QString filter = LoggingSettings::LogFileFilter;
    int filterIndex = LoggingSettings::BrowseFilterIndex(logFile);
    int flags = DlgFlags::OverwritePrompt | DlgFlags::HideReadOnly | DlgFlags::Explorer;
    if (SaveDialog(path, title, true, filter, filterIndex, QString(), QStringLiteral("Save Log File As"),
                   QStringLiteral("txt"), m_window, flags) &&
        StorableOrTold(path)) {
        // The site may have gone while the dialog was open.
        if (LocationRecord *now = m_window->Site().record()) {
            now->Logging.LogFile = path;
            m_page->txtLogFile->setText(path);
        }
    }
    m_page->txtLogFile->setCursorPosition(int(m_page->txtLogFile->text().size()));
}

void LogFileActions::cmdOpenLog_Click()
{
    // The log goes to the desktop only as DesktopFile allows, and a refusal or a log not written
    // yet is told in a box. The look at the file runs on the worker of its folder; a click while it
    // waits adds nothing.
    if (m_opening)
        return;
    m_opening = true;
    const QString path = m_page->txtLogFile->text();
    LogFileRequests::look(path, this, [this, path](const DesktopFile::Look &found) {
        m_opening = false;
        handOver(found, LoggingSettings::MissingLogMessage(path));
    });
}

void LogFileActions::cmdClearLog_Click()
{
    // The log is cut on the worker of its folder, after the site's log work asked for before the
    // click; the window goes on meanwhile, and a click while it waits adds nothing.
    if (m_clearing)
        return;
    m_clearing = true;
    const QString path = m_page->txtLogFile->text();
    SiteState *site = m_window->Site().state();
    LogFileRequests::clear(path, site ? SoftwareLogCycle::of(site) : nullptr, this,
                           [this](const QString &) { m_clearing = false; });
}

void LogFileActions::cmdTestDynLogData_Click(int index)
{
    const SiteState *site = m_window->Site().state();
    if (!site || m_testing)
        return;
    // The templates are expanded here, from the boxes as they stand, saved or not; the file is
    // written and looked at on the worker of its folder, and goes to the desktop only as
    // DesktopFile allows. A click while that waits adds nothing.
    const std::array<QString, 2> templates{m_page->txtLogFormat[0]->toPlainText(),
                                           m_page->txtLogFormat[1]->toPlainText()};
    const LoggingSettings::TestFile file = LoggingSettings::TestFileOf(site, templates, index);
    const QString expansion = LoggingSettings::TestExpansion(site, templates[size_t(index)]);
    struct Written
    {
        bool written = false;
        DesktopFile::Look found;
    };
    m_testing = Background::run<Written>(
        this, LogQueue(file.path),
        [file] {
            Written w;
            w.written = LoggingSettings::WriteTestFile(file);
            if (w.written)
                w.found = DesktopFile::look(file.path);
            return w;
        },
        [this, expansion](const Written &w) {
            m_testing = false;
            if (w.written)
                handOver(w.found, QString()); // a test file gone since it was written is not told
            else
                MsgBox::show(MsgBox::NoIcon, LoggingSettings::TestFileLockedTitle, expansion);
        });
}
