/*
 * Builds the Logging page in sections: the log file rows, the delivery schedules (delegated to
 * LogDeliverySchedules), the e-mail rows, the two format boxes with their Insert and Test buttons,
 * and the alarm marker group. The page is widened to its widest row. It works on a snapshot:
 * Form_Load fills the controls from the record's logging values and remembers them, UnstoredEdits
 * compares the controls with that snapshot, and Form_QueryUnload stores them back and updates the
 * site's log schedule. File actions go to LogFileActions, and the whole-number boxes are checked
 * on leaving or Enter.
 */
#include "frmSettings_Logging.h"

#include "EventList.h"
#include "LogFileActions.h"
#include "LogFormats.h"
#include "LoggingPageControls.h"
#include "SettingsSite.h"
#include "SiteParts.h"
#include "StorableText.h"
#include "mnuDynVarMenu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using LoggingPageControls::button;
using LoggingPageControls::caption;

namespace {
// The tip of the boxes for the log's receipt by e-mail.
QString logMailTip()
{
    return QStringLiteral("Email address (receipt of the logs).  Email settings must be defined and fully "
                          "operation in the Email tab.");
}

// Returns true only for a key press of Return or keypad Enter. Other event types return false
// before any cast.
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // The cast relies on the KeyPress test above.
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

LoggingPage::LoggingPage(frmSettings *window)
    : SettingsPage(window, 6, 6015, 8235), m_schedules(new LogDeliverySchedules(this, window)),
      m_fileActions(new LogFileActions(this, window))
{
    // Mouse tracking delivers mouseMoveEvent without a button held; this is how the schedule links
    // return to plain text.
    setMouseTracking(true);
    // The page is as wide as its design, or as its widest row needs in this font.
    int right = qMax(5895, buildFileRows());
    // listLeft goes first to buildLists and then to buildDetailsPanel, so the lists must be built
    // before the details panel.
    int listLeft = 0;
    right = qMax(right, m_schedules->buildLists(listLeft));
    buildMailRows();
    buildFormatBoxes();
    buildAlarmMarkers();
    right = qMax(right, m_schedules->buildDetailsPanel(listLeft));

    // A 60-twip margin is kept past the widest row. For example, a widest row ending at 6100 makes
    // the page 6160 wide, above its design width of 6015. Rows within 5955 leave the size alone.
    if (right + 60 > WidthTwips())
        SetSizeTwips(right + 60, HeightTwips());
    // This is called once the page has its final size.
    m_schedules->rememberRestingPlaces();
    // Connections are made last, after every control they name exists.
    connectControls();
}

int LoggingPage::buildFileRows()
{
    // Each numberRow returns its right edge in twips, and the widest edge is kept.
    int right = 0;
    QLabel *fileCaption = caption(this, QStringLiteral("Log file:"), 60, 60, 900);
    txtLogFile = AddPathBox(QStringLiteral("txtLogFile"), 960, 60, 3900);
    fileCaption->setBuddy(txtLogFile);
    cmdLogBrowse = button(this, QStringLiteral("cmdLogBrowse"), QStringLiteral("Browse"), 4920, 15, 975);
    cmdLogBrowse->setAccessibleName(QStringLiteral("Browse for the log file"));

    right =
        qMax(right,
             numberRow(txtLogInt, QStringLiteral("txtLogInt"), 480, {QStringLiteral("Log every"), 900},
                       {QStringLiteral("mins (0 to disable)"), 2400}, 600,
                       QStringLiteral("Log at certain interval. 0 disables software logging for this site."),
                       QStringLiteral("Log every (minutes, 0 to disable)")));
    right = qMax(
        right,
        numberRow(txtLogDays, QStringLiteral("txtLogDays"), 840,
                  {QStringLiteral("Delete archived logs older than "), 2500},
                  {QStringLiteral("days (0 to disable)"), 2000}, 600,
                  QStringLiteral("Auto-delete log files that are older than specified number of days.  0 "
                                 "will turn off auto-delete of software logs for this site."),
                  QStringLiteral("Delete archived logs older than (days, 0 to disable)")));
    right =
        qMax(right,
             numberRow(txtSizeLimit, QStringLiteral("txtSizeLimit"), 1200,
                       {QStringLiteral("Limit log size to"), 1500},
                       {QStringLiteral("KBs (auto-archived when size reached)"), 3400}, 800,
                       QStringLiteral("Monitor log file not to exceed this size.  Previous log file will be "
                                      "archived when quota is reached."),
                       QStringLiteral("Limit log size to (KBs, auto-archived when size reached)")));

    return right;
}

void LoggingPage::buildMailRows()
{
    const QString addrCaption = QStringLiteral("Email Address:");
    const QString subjCaption = QStringLiteral("Email Subject:");
    // Both captions get the wider of their two fitted widths, so both boxes start at one left
    // edge. For example, fitted widths of 1300 and 1400 give 1400, placing the boxes at 60 + 1400
    // + 20 = 1480.
    const int mailCaptionWidth = qMax(FitTwips(addrCaption, 1300), FitTwips(subjCaption, 1300));
    const int mailBoxLeft = 60 + mailCaptionWidth + 20;
    // The boxes end at 5880 twips but are never narrower than 4500. With boxes at 1480 that gives
    // 4400, so 4500 is used and the box runs past 5880.
    const int mailBoxWidth = qMax(4500, 5880 - mailBoxLeft);
    caption(this, addrCaption, 60, 2460, mailCaptionWidth)
        ->setBuddy(txtLogAutoEmailAddr =
                       AddBox(QStringLiteral("txtLogAutoEmailAddr"), mailBoxLeft, 2460, mailBoxWidth));
    txtLogAutoEmailAddr->setToolTip(logMailTip());
    txtLogAutoEmailAddr->setAccessibleName(QStringLiteral("Email Address"));
    caption(this, subjCaption, 60, 2820, mailCaptionWidth)
        ->setBuddy(txtLogAutoEmailSubject =
                       AddBox(QStringLiteral("txtLogAutoEmailSubject"), mailBoxLeft, 2820, mailBoxWidth));
    txtLogAutoEmailSubject->setToolTip(QStringLiteral(
        "Email subject (receipt of the logs).  Email settings must be defined and fully operation in the "
        "Email tab."));
    txtLogAutoEmailSubject->setAccessibleName(QStringLiteral("Email Subject"));
}

void LoggingPage::buildFormatBoxes()
{
    const QStringList formatLabels{QStringLiteral("Log Header:"), QStringLiteral("Entry Header:")};
    const QStringList formatNames{QStringLiteral("Log Header"), QStringLiteral("Entry Header")};
    const QStringList labelTips{QStringLiteral("Format for SW logging appended for new log file"),
                                QStringLiteral("Format for SW logging appended before each log entry")};
    const QStringList boxTips{
        QStringLiteral("(dynamic content) This data is appended at the beginning of each log file"),
        QStringLiteral(
            "(dynamic content) This data is appended for each channel right after the entry header")};
    for (int i = 0; i < 2; ++i) {
        // Each format block takes 1500 twips: the caption at its top, the text box and Insert 270
        // below, and Test 690 below the top.
        const int top = 3240 + i * 1500;
        QLabel *label = caption(this, formatLabels[i], 60, top, 1300, labelTips[i]);
        txtLogFormat[i] = new QPlainTextEdit(this);
        txtLogFormat[i]->setObjectName(ArrayName("txtLogFormat", i));
        txtLogFormat[i]->setToolTip(boxTips[i]);
        txtLogFormat[i]->setAccessibleName(formatNames[i]);
        txtLogFormat[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        RefuseUnstorableText(txtLogFormat[i]);
        label->setBuddy(txtLogFormat[i]);
        PlaceTwips(txtLogFormat[i], 60, top + 270, 4800, 1140);
        cmdDynVarInsert[i] = button(this, ArrayName("cmdDynVarInsert", i), QStringLiteral("Insert"), 4920,
                                    top + 270, 975, QStringLiteral("Insert a dynamic variable"));
        cmdDynVarInsert[i]->setAccessibleName(QStringLiteral("Insert a dynamic variable into the ") +
                                              formatNames[i]);
        cmdTestDynLogData[i] =
            button(this, ArrayName("cmdTestDynLogData", i), QStringLiteral("Test"), 4920, top + 690, 975);
        cmdTestDynLogData[i]->setAccessibleName(QStringLiteral("Test the ") + formatNames[i]);
        connect(cmdDynVarInsert[i], &QPushButton::clicked, this, [this, i] { cmdDynVarInsert_Click(i); });
        // m_fileActions is the connection's context, so the connection ends if that object is
        // deleted.
        connect(cmdTestDynLogData[i], &QPushButton::clicked, m_fileActions,
                [this, i] { m_fileActions->cmdTestDynLogData_Click(i); });
    }

    const QStringList defaults{QStringLiteral("Orvel Default"), QStringLiteral("CSV"),
                               QStringLiteral("HTML")};
    // Left edge and width in twips of each default button; all three share the row at 6300.
    const int defaultPlaces[3][2] = {{60, 1500}, {1620, 975}, {2655, 975}};
    for (int i = 0; i < 3; ++i) {
        cmdLogFormatDefault[i] = button(this, ArrayName("cmdLogFormatDefault", i), defaults[i],
                                        defaultPlaces[i][0], 6300, defaultPlaces[i][1]);
        cmdLogFormatDefault[i]->setAccessibleName(QStringLiteral("Log format: ") + defaults[i]);
        connect(cmdLogFormatDefault[i], &QPushButton::clicked, this,
                [this, i] { cmdLogFormatDefault_Click(i); });
    }
    cmdOpenLog = button(this, QStringLiteral("cmdOpenLog"), QStringLiteral("Open Log"), 3690, 6300, 1050,
                        QStringLiteral("Open current log file in a text editor for review."));
    cmdClearLog = button(this, QStringLiteral("cmdClearLog"), QStringLiteral("Clear Log"), 4800, 6300, 1095,
                         QStringLiteral("Clear current log file in a text editor for review."));
}

void LoggingPage::buildAlarmMarkers()
{
    chkAppendMarkers = new QCheckBox(QStringLiteral("Enable appending of alarms to logs"), this);
    chkAppendMarkers->setObjectName(QStringLiteral("chkAppendMarkers"));
    PlaceTwips(chkAppendMarkers, 60, 6780, 4000, 285);
    // The tick keeps at least its design width, and grows when its text needs more in the current
    // font.
    chkAppendMarkers->resize(qMax(chkAppendMarkers->width(), chkAppendMarkers->sizeHint().width()),
                             chkAppendMarkers->height());
    fraLogAlarmAppend = new QGroupBox(QStringLiteral("Alarm display in logs"), this);
    fraLogAlarmAppend->setObjectName(QStringLiteral("fraLogAlarmAppend"));
    PlaceTwips(fraLogAlarmAppend, 60, 7140, 5835, 1035);
    const QStringList markers{QStringLiteral("Mark meter lower alarm with:"),
                              QStringLiteral("Mark meter upper alarm with: ")};
    const QStringList markerNames{QStringLiteral("Mark meter lower alarm with"),
                                  QStringLiteral("Mark meter upper alarm with")};
    // Both marker captions share the wider fitted width, so the two symbol boxes line up.
    const int markerWidth = qMax(FitTwips(markers[0], 2700), FitTwips(markers[1], 2700));
    for (int i = 0; i < 2; ++i) {
        QLabel *label = caption(fraLogAlarmAppend, markers[i], 120, 300 + i * 360, markerWidth);
        txtLogAlarmSymbol[i] = new QLineEdit(fraLogAlarmAppend);
        txtLogAlarmSymbol[i]->setObjectName(ArrayName("txtLogAlarmSymbol", i));
        txtLogAlarmSymbol[i]->setToolTip(logMailTip());
        txtLogAlarmSymbol[i]->setAccessibleName(markerNames[i]);
        RefuseUnstorableText(txtLogAlarmSymbol[i]);
        label->setBuddy(txtLogAlarmSymbol[i]);
        // The box sits at 2880, or 60 twips past the caption's right edge if that is further
        // right.
        PlaceTwips(txtLogAlarmSymbol[i], qMax(2880, 120 + markerWidth + 60), 300 + i * 360, 1200, 285);
    }
}

void LoggingPage::connectControls()
{
    connect(cmdLogBrowse, &QPushButton::clicked, m_fileActions, &LogFileActions::cmdLogBrowse_Click);
    connect(cmdOpenLog, &QPushButton::clicked, m_fileActions, &LogFileActions::cmdOpenLog_Click);
    connect(cmdClearLog, &QPushButton::clicked, m_fileActions, &LogFileActions::cmdClearLog_Click);
    connect(chkAppendMarkers, &QCheckBox::toggled, this, &LoggingPage::chkAppendMarkers_Click);
    // Only these three whole-number boxes are filtered; the filter checks them on focus loss and
    // Enter.
    for (QLineEdit *b : {txtLogInt, txtLogDays, txtSizeLimit})
        b->installEventFilter(this);
}

int LoggingPage::numberRow(QLineEdit *&box, const QString &name, int top, const Label &before,
                           const Label &after, int width, const QString &tip, const QString &accessibleName)
{
    // The box stands between its two labels, 60 twips from each.
    const int beforeWidth = FitTwips(before.text, before.width);
    const int afterWidth = FitTwips(after.text, after.width);
    QLabel *label = caption(this, before.text, 60, top, beforeWidth);
    box = AddBox(name, 120 + beforeWidth, top, width);
    box->setToolTip(tip);
    box->setAccessibleName(accessibleName);
    label->setBuddy(box);
    caption(this, after.text, 180 + beforeWidth + width, top, afterWidth);
    // For example, a 900-twip caption and a 600-twip box put the box at 1020 and the trailing
    // label at 1680. With a 2400-twip trailing label, the row's right edge is 4080.
    return 180 + beforeWidth + width + afterWidth;
}

void LoggingPage::Form_Load()
{
    LoadLoggingSettings();
}

void LoggingPage::Form_QueryUnload()
{
    // The page is stored on every query to unload, whether or not it differs from what was loaded.
    SaveLoggingSettings();
}

QString LoggingPage::UnstoredEdits() const
{
    // The whole PageValues struct is compared with the load-time snapshot. Any difference names
    // the page's edits; no difference gives an empty string.
    return pageValues() == m_loadedValues ? QString() : QStringLiteral("the logging settings");
}

// --- Load and save ------------------------------------------------------------------------------

void LoggingPage::LoadLoggingSettings()
{
    // The modes are filled first so that chooseStored can select stored indices in filled lists.
    m_schedules->fillModes();
    const LocationRecord *rec = Site().record();
    if (!rec) {
        // Without a record, the snapshot is whatever the controls show, so UnstoredEdits reports
        // nothing until they change.
        m_loadedValues = pageValues();
        return;
    }
    const LoggingSettings::PageValues v = LoggingSettings::ValuesOf(rec->Logging);
    txtLogFile->setText(v.logFile);
    // The cursor is put at the end so the end of a long path shows.
    txtLogFile->setCursorPosition(int(v.logFile.size()));
    txtLogInt->setText(v.logInt);
    txtLogDays->setText(v.logDays);
    txtSizeLimit->setText(v.sizeLimit);
    // Choosing the stored schedules runs their handlers: the summaries, and the details panel open
    // for the e-mail schedule when it has details.
    m_schedules->chooseStored(v.autoPrint, v.autoEmail);
    txtLogAutoEmailAddr->setText(v.emailAddr);
    txtLogAutoEmailSubject->setText(v.emailSubj);
    for (int i = 0; i < 2; ++i) {
        txtLogFormat[i]->setPlainText(v.formats[i]);
        txtLogAlarmSymbol[i]->setText(v.alarmSymbols[i]);
    }
    {
        // The blocker stops toggled here, so the handler runs exactly once below even when the
        // tick does not change. This keeps the group's visibility in step with the tick.
        const QSignalBlocker quiet(chkAppendMarkers);
        chkAppendMarkers->setChecked(v.appendMarkers);
    }
    chkAppendMarkers_Click();
    // The snapshot is taken after every set and handler, so what they produced counts as loaded.
    m_loadedValues = pageValues();
}

LoggingSettings::PageValues LoggingPage::pageValues() const
{
    LoggingSettings::PageValues v;
    v.logFile = txtLogFile->text();
    v.logInt = txtLogInt->text();
    v.logDays = txtLogDays->text();
    v.sizeLimit = txtSizeLimit->text();
    // Both schedules are kept as combo indices, so their order must match what LoggingSettings
    // stores.
    v.autoPrint = m_schedules->cmbLogAutoPrintOption->currentIndex();
    v.autoEmail = m_schedules->cmbLogAutoEmailOption->currentIndex();
    v.emailAddr = txtLogAutoEmailAddr->text();
    v.emailSubj = txtLogAutoEmailSubject->text();
    for (int i = 0; i < 2; ++i) {
        v.formats[i] = txtLogFormat[i]->toPlainText();
        v.alarmSymbols[i] = txtLogAlarmSymbol[i]->text();
    }
    v.appendMarkers = chkAppendMarkers->isChecked();
    return v;
}

void LoggingPage::SaveLoggingSettings()
{
    LocationRecord *rec = Site().record();
    SiteState *site = Site().state();
    // Nothing is stored unless both the record and the site state exist.
    if (!rec || !site)
        return;
    // A path typed with characters the workspace cannot hold is refused now, once, if leaving the
    // box did not already.
    JudgeTypedText(txtLogFile);
    // Store writes the page values into the record's logging data and returns the interval passed
    // to the site's schedule.
    const qint16 interval = LoggingSettings::Store(rec->Logging, pageValues());
    // A site without a log schedule part keeps its record change but gets no schedule update.
    if (SiteLogSchedule *log = SitePartOf<SiteLogSchedule>(site))
        log->SetLoggingParams(false, interval);
}

void LoggingPage::ShowLogFormat()
{
    const LocationRecord *rec = Site().record();
    if (!rec)
        return;
    // Only the two formats and the log file are reloaded; the other controls and the snapshot stay
    // as they are.
    for (int i = 0; i < 2; ++i)
        txtLogFormat[i]->setPlainText(rec->Logging.LogFormat[i]);
    txtLogFile->setText(rec->Logging.LogFile);
}

void LoggingPage::cmdLogFormatDefault_Click(int index)
{
    SiteState *site = Site().state();
    if (!site)
        return;
    // The index picks which of the three default buttons was pressed.
    SetDefaultLogFormat(site, index);
    PrintMsg(QStringLiteral("Settings"),
             QStringLiteral("Log filename and/or its extension may have changed."));
}

void LoggingPage::cmdDynVarInsert_Click(int index)
{
    InsertPicked(index, ShowDynVarMenu(cmdDynVarInsert[index], false));
}

void LoggingPage::InsertPicked(int index, const QString &caption)
{
    InsertDynVar(txtLogFormat[index], caption);
}

void LoggingPage::chkAppendMarkers_Click()
{
    // The marker group shows only while the tick is on.
    fraLogAlarmAppend->setVisible(chkAppendMarkers->isChecked());
}

// --- Events -------------------------------------------------------------------------------------

bool LoggingPage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Events on other watched objects go straight to the base filter. Events on these boxes also
    // reach it after the check.
    if (watched == txtLogInt || watched == txtLogDays || watched == txtSizeLimit) {
        // A whole-number box is held to 0-32767 when the operator leaves it or presses Enter.
        if (type == QEvent::FocusOut || isEnter(event))
            ValidateInt(static_cast<QLineEdit *>(watched));
    }
    return SettingsPage::eventFilter(watched, event);
}

void LoggingPage::mouseMoveEvent(QMouseEvent *event)
{
    // The mouse over the page itself, off the links: they look like plain text again.
    m_schedules->mouseOffLinks();
    // The event goes on to the base class after the links are reset.
    SettingsPage::mouseMoveEvent(event);
}
