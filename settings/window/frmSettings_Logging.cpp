#include "frmSettings_Logging.h"

#include "Background.h"
#include "DesktopFile.h"
#include "EventList.h"
#include "LabelledComboBox.h"
#include "LogFileRequests.h"
#include "LogFormats.h"
#include "LoggingSettings.h"
#include "SettingsSite.h"
#include "SiteParts.h"
#include "SiteState.h"
#include "SoftwareLogCycle.h"
#include "StorableText.h"
#include "SystemServices.h"
#include "Twips.h"
#include "frmSettings.h"
#include "mnuDynVarMenu.h"
#include "modDLG.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modSoftwareLog.h"

#include <QCheckBox>

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

namespace {
// The colour of a link under the mouse (blue).
const QColor LinkColour(0, 0, 0xFF);

QComboBox *list(QWidget *parent, const char *name, int left, int top, int width, const QString &tip = {})
{
    auto *c = new LabelledComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setToolTip(tip);
    PlaceTwips(c, left, top, width, 315);
    return c;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                    int width, const QString &tip = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    PlaceTwips(b, left, top, width, 375);
    return b;
}

QLabel *caption(QWidget *parent, const QString &text, int left, int top, int width, const QString &tip = {})
{
    auto *l = new QLabel(text, parent);
    l->setToolTip(tip);
    PlaceTwips(l, left, top, width, 285);
    return l;
}

// Fills a list with texts, leaving it without a choice and telling nobody.
void fill(QComboBox *c, const QStringList &texts)
{
    const QSignalBlocker quiet(c);
    c->clear();
    c->addItems(texts);
    c->setCurrentIndex(-1);
}

void choose(QComboBox *c, int index)
{
    const QSignalBlocker quiet(c);
    c->setCurrentIndex(index);
}

// The tip of the boxes for the log's receipt by e-mail.
QString logMailTip()
{
    return QStringLiteral("Email address (receipt of the logs).  Email settings must be defined and fully "
                          "operation in the Email tab.");
}

bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

LoggingPage::LoggingPage(frmSettings *window) : SettingsPage(window, 6, 6015, 8235)
{
    setMouseTracking(true);
    // The page is as wide as its design, or as its widest row needs in this font.
    int right = qMax(5895, buildFileRows());
    int listLeft = 0;
    right = qMax(right, buildSchedules(listLeft));
    buildMailRows();
    buildFormatBoxes();
    buildAlarmMarkers();
    right = qMax(right, buildDeliveryDetails(listLeft));

    if (right + 60 > WidthTwips())
        SetSizeTwips(right + 60, HeightTwips());
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w != fraDeliveryDetails)
            m_restingPlaces.append({w, w->pos()});
    m_restingHeight = HeightTwips();
    connectControls();
}

int LoggingPage::buildFileRows()
{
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

int LoggingPage::buildSchedules(int &listLeft)
{
    // The two schedules: caption, list, and the summary of the details beside the list, each as
    // wide as its longest text.
    const QString printCaption = QStringLiteral("Auto-print (default printer)");
    const QString emailCaption = QStringLiteral("Auto-email ");
    const int captionWidth = qMax(FitTwips(printCaption, 2300), FitTwips(emailCaption, 2300));
    listLeft = 60 + captionWidth + 40;
    const int listWidth = ComboTwips(LoggingSettings::DeliveryModeTexts(), 2000);
    const int summaryLeft = listLeft + listWidth + 60;
    QString longestSummary;
    for (int mode = 0; mode < LoggingSettings::DeliveryModeTexts().size(); ++mode)
        for (int hour = 0; hour < 24; ++hour)
            for (int day = 0; day < 28; ++day) {
                const QString summary = LoggingSettings::DeliverySummary(mode, {quint8(hour), quint8(day)});
                if (TextTwips(summary) > TextTwips(longestSummary))
                    longestSummary = summary;
            }
    const int summaryWidth = FitTwips(longestSummary, 1500);

    QLabel *printLabel = caption(this, printCaption, 60, 1620, captionWidth);
    cmbLogAutoPrintOption = list(this, "cmbLogAutoPrintOption", listLeft, 1590, listWidth,
                                 QStringLiteral("Select print interval"));
    printLabel->setBuddy(cmbLogAutoPrintOption);
    cmbLogAutoPrintOption->setAccessibleName(QStringLiteral("Auto-print (default printer)"));
    lblLogAutoPrintOption = caption(this, QStringLiteral("N/A"), summaryLeft, 1620, summaryWidth);
    lblLogAutoPrintOption->setObjectName(QStringLiteral("lblLogAutoPrintOption"));
    QLabel *emailLabel = caption(this, emailCaption, 60, 2040, captionWidth);
    cmbLogAutoEmailOption = list(this, "cmbLogAutoEmailOption", listLeft, 2010, listWidth,
                                 QStringLiteral("Select emailing interval"));
    emailLabel->setBuddy(cmbLogAutoEmailOption);
    cmbLogAutoEmailOption->setAccessibleName(QStringLiteral("Auto-email"));
    lblLogAutoEmailOption = caption(this, QStringLiteral("N/A"), summaryLeft, 2040, summaryWidth);
    lblLogAutoEmailOption->setObjectName(QStringLiteral("lblLogAutoEmailOption"));

    return summaryLeft + summaryWidth;
}

void LoggingPage::buildMailRows()
{
    const QString addrCaption = QStringLiteral("Email Address:");
    const QString subjCaption = QStringLiteral("Email Subject:");
    const int mailCaptionWidth = qMax(FitTwips(addrCaption, 1300), FitTwips(subjCaption, 1300));
    const int mailBoxLeft = 60 + mailCaptionWidth + 20;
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
        connect(cmdTestDynLogData[i], &QPushButton::clicked, this, [this, i] { cmdTestDynLogData_Click(i); });
    }

    const QStringList defaults{QStringLiteral("Orvel Default"), QStringLiteral("CSV"),
                               QStringLiteral("HTML")};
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
    chkAppendMarkers->resize(qMax(chkAppendMarkers->width(), chkAppendMarkers->sizeHint().width()),
                             chkAppendMarkers->height());
    fraLogAlarmAppend = new QGroupBox(QStringLiteral("Alarm display in logs"), this);
    fraLogAlarmAppend->setObjectName(QStringLiteral("fraLogAlarmAppend"));
    PlaceTwips(fraLogAlarmAppend, 60, 7140, 5835, 1035);
    const QStringList markers{QStringLiteral("Mark meter lower alarm with:"),
                              QStringLiteral("Mark meter upper alarm with: ")};
    const QStringList markerNames{QStringLiteral("Mark meter lower alarm with"),
                                  QStringLiteral("Mark meter upper alarm with")};
    const int markerWidth = qMax(FitTwips(markers[0], 2700), FitTwips(markers[1], 2700));
    for (int i = 0; i < 2; ++i) {
        QLabel *label = caption(fraLogAlarmAppend, markers[i], 120, 300 + i * 360, markerWidth);
        txtLogAlarmSymbol[i] = new QLineEdit(fraLogAlarmAppend);
        txtLogAlarmSymbol[i]->setObjectName(ArrayName("txtLogAlarmSymbol", i));
        txtLogAlarmSymbol[i]->setToolTip(logMailTip());
        txtLogAlarmSymbol[i]->setAccessibleName(markerNames[i]);
        RefuseUnstorableText(txtLogAlarmSymbol[i]);
        label->setBuddy(txtLogAlarmSymbol[i]);
        PlaceTwips(txtLogAlarmSymbol[i], qMax(2880, 120 + markerWidth + 60), 300 + i * 360, 1200, 285);
    }
}

int LoggingPage::buildDeliveryDetails(int listLeft)
{
    // The details panel of the daily, weekly and monthly schedules, opened below its schedule.
    fraDeliveryDetails = new QFrame(this);
    fraDeliveryDetails->setObjectName(QStringLiteral("fraDeliveryDetails"));
    fraDeliveryDetails->setProperty("pictureBox", true);
    fraDeliveryDetails->setFrameShape(QFrame::Box);
    fraDeliveryDetails->setAutoFillBackground(true);
    const QString hourCaption = QStringLiteral("In the beginning of which hour:");
    const QString dayCaption = QStringLiteral("On which day:");
    const int detailsCaption = qMax(FitTwips(hourCaption, 3300), FitTwips(dayCaption, 3300));
    const int dayList = ComboTwips(LoggingSettings::DayTexts(5) + LoggingSettings::DayTexts(6), 1500);
    const int hourList = ComboTwips(LoggingSettings::HourTexts(), 1500);
    const int okLeft = qMax(2400, 60 + qMax(dayList, hourList) + 60);
    PlaceTwips(fraDeliveryDetails, listLeft, 1965,
               std::max({3495, 60 + detailsCaption + 60, okLeft + 975 + 60}), 1410);
    lblDeliveryDetails[0] = caption(fraDeliveryDetails, hourCaption, 60, 60, detailsCaption);
    cmbDeliveryWhichHour = list(fraDeliveryDetails, "cmbDeliveryWhichHour", 60, 345, hourList);
    cmbDeliveryWhichHour->setAccessibleName(QStringLiteral("In the beginning of which hour"));
    lblDeliveryDetails[0]->setBuddy(cmbDeliveryWhichHour);
    lblDeliveryDetails[1] = caption(fraDeliveryDetails, dayCaption, 60, 720, detailsCaption);
    cmbDeliveryWhichDay = list(fraDeliveryDetails, "cmbDeliveryWhichDay", 60, 1005, dayList);
    cmbDeliveryWhichDay->setAccessibleName(QStringLiteral("On which day"));
    lblDeliveryDetails[1]->setBuddy(cmbDeliveryWhichDay);
    cmdDeliveryDetailsOK = button(fraDeliveryDetails, QStringLiteral("cmdDeliveryDetailsOK"),
                                  QStringLiteral("OK"), okLeft, 945, 975);
    cmdDeliveryDetailsOK->setAccessibleName(QStringLiteral("OK, deliver at this hour and day"));
    fraDeliveryDetails->hide();
    return listLeft + fraDeliveryDetails->width() * Twips::PerPixel;
}

void LoggingPage::connectControls()
{
    connect(cmdLogBrowse, &QPushButton::clicked, this, &LoggingPage::cmdLogBrowse_Click);
    connect(cmdOpenLog, &QPushButton::clicked, this, &LoggingPage::cmdOpenLog_Click);
    connect(cmdClearLog, &QPushButton::clicked, this, &LoggingPage::cmdClearLog_Click);
    connect(cmdDeliveryDetailsOK, &QPushButton::clicked, this, &LoggingPage::cmdDeliveryDetailsOK_Click);
    connect(cmbLogAutoPrintOption, &QComboBox::activated, this, &LoggingPage::cmbLogAutoPrintOption_Click);
    connect(cmbLogAutoEmailOption, &QComboBox::activated, this, &LoggingPage::cmbLogAutoEmailOption_Click);
    connect(chkAppendMarkers, &QCheckBox::toggled, this, &LoggingPage::chkAppendMarkers_Click);
    for (QLineEdit *b : {txtLogInt, txtLogDays, txtSizeLimit})
        b->installEventFilter(this);
    for (QLabel *l : {lblLogAutoPrintOption, lblLogAutoEmailOption}) {
        l->setMouseTracking(true);
        l->installEventFilter(this);
    }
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
    return 180 + beforeWidth + width + afterWidth;
}

void LoggingPage::Form_Load()
{
    LoadLoggingSettings();
}

void LoggingPage::Form_QueryUnload()
{
    SaveLoggingSettings();
}

QString LoggingPage::UnstoredEdits() const
{
    return pageValues() == m_loadedValues ? QString() : QStringLiteral("the logging settings");
}

// --- Load and save ------------------------------------------------------------------------------

void LoggingPage::LoadLoggingSettings()
{
    fill(cmbLogAutoEmailOption, LoggingSettings::DeliveryModeTexts());
    fill(cmbLogAutoPrintOption, LoggingSettings::DeliveryModeTexts());
    const LocationRecord *rec = Site().record();
    if (!rec) {
        m_loadedValues = pageValues();
        return;
    }
    const LoggingSettings::PageValues v = LoggingSettings::ValuesOf(rec->Logging);
    txtLogFile->setText(v.logFile);
    txtLogFile->setCursorPosition(int(v.logFile.size()));
    txtLogInt->setText(v.logInt);
    txtLogDays->setText(v.logDays);
    txtSizeLimit->setText(v.sizeLimit);
    // Choosing the stored schedules runs their handlers: the summaries, and the details panel open
    // for the e-mail schedule when it has details.
    if (v.autoPrint >= 0) {
        choose(cmbLogAutoPrintOption, v.autoPrint);
        cmbLogAutoPrintOption_Click();
    }
    if (v.autoEmail >= 0) {
        choose(cmbLogAutoEmailOption, v.autoEmail);
        cmbLogAutoEmailOption_Click();
    }
    txtLogAutoEmailAddr->setText(v.emailAddr);
    txtLogAutoEmailSubject->setText(v.emailSubj);
    for (int i = 0; i < 2; ++i) {
        txtLogFormat[i]->setPlainText(v.formats[i]);
        txtLogAlarmSymbol[i]->setText(v.alarmSymbols[i]);
    }
    {
        const QSignalBlocker quiet(chkAppendMarkers);
        chkAppendMarkers->setChecked(v.appendMarkers);
    }
    chkAppendMarkers_Click();
    m_loadedValues = pageValues();
}

LoggingSettings::PageValues LoggingPage::pageValues() const
{
    LoggingSettings::PageValues v;
    v.logFile = txtLogFile->text();
    v.logInt = txtLogInt->text();
    v.logDays = txtLogDays->text();
    v.sizeLimit = txtSizeLimit->text();
    v.autoPrint = cmbLogAutoPrintOption->currentIndex();
    v.autoEmail = cmbLogAutoEmailOption->currentIndex();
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
    if (!rec || !site)
        return;
    // A path typed with characters the workspace cannot hold is refused now, once, if leaving the
    // box did not already.
    JudgeTypedText(txtLogFile);
    const qint16 interval = LoggingSettings::Store(rec->Logging, pageValues());
    if (SiteLogSchedule *log = SitePartOf<SiteLogSchedule>(site))
        log->SetLoggingParams(false, interval);
}

void LoggingPage::ShowLogFormat()
{
    const LocationRecord *rec = Site().record();
    if (!rec)
        return;
    for (int i = 0; i < 2; ++i)
        txtLogFormat[i]->setPlainText(rec->Logging.LogFormat[i]);
    txtLogFile->setText(rec->Logging.LogFile);
}

// --- Delivery schedules -------------------------------------------------------------------------

void LoggingPage::cmbLogAutoPrintOption_Click()
{
    intervalClick(DetailsOf::Print);
}

void LoggingPage::cmbLogAutoEmailOption_Click()
{
    intervalClick(DetailsOf::Email);
}

void LoggingPage::intervalClick(DetailsOf which)
{
    const QComboBox *combo = which == DetailsOf::Email ? cmbLogAutoEmailOption : cmbLogAutoPrintOption;
    const LocationRecord *rec = Site().record();
    if (!Window()->DisplayingSettings && rec) {
        const int mode = combo->currentIndex();
        if (LoggingSettings::HasDetails(mode)) {
            DeliveryDetails_PopulateList(mode, which == DetailsOf::Email ? rec->Logging.LogAutoEmailDetails
                                                                         : rec->Logging.LogAutoPrintDetails);
            openDetailsBelow(combo);
            lblDeliveryDetails[1]->setVisible(mode > 4);
            cmbDeliveryWhichDay->setVisible(mode > 4);
        } else {
            closeDetails();
        }
    }
    DeliveryDetails_Display(which);
    m_detailsTag = which;
}

void LoggingPage::DeliveryDetails_PopulateList(int mode, const std::array<quint8, 2> &details)
{
    Window()->setCursor(Qt::WaitCursor);
    fill(cmbDeliveryWhichHour, LoggingSettings::HourTexts());
    fill(cmbDeliveryWhichDay, LoggingSettings::DayTexts(mode));
    choose(cmbDeliveryWhichHour, LoggingSettings::PresetIndex(details[0], cmbDeliveryWhichHour->count()));
    choose(cmbDeliveryWhichDay, LoggingSettings::PresetIndex(details[1], cmbDeliveryWhichDay->count()));
    Window()->unsetCursor();
}

void LoggingPage::cmdDeliveryDetailsOK_Click()
{
    if (LocationRecord *rec = Site().record()) {
        std::array<quint8, 2> &details = m_detailsTag == DetailsOf::Email ? rec->Logging.LogAutoEmailDetails
                                                                          : rec->Logging.LogAutoPrintDetails;
        details[0] = quint8(qMax(0, cmbDeliveryWhichHour->currentIndex()));
        details[1] = quint8(qMax(0, cmbDeliveryWhichDay->currentIndex()));
    }
    DeliveryDetails_Display(m_detailsTag);
    closeDetails();
}

void LoggingPage::openDetailsBelow(const QWidget *scheduleList)
{
    closeDetails();
    const int gap = tw(60);
    const int top = scheduleList->geometry().bottom() + 1 + gap;
    const int left = qMax(0, qMin(scheduleList->x(), width() - fraDeliveryDetails->width() - tw(60)));
    fraDeliveryDetails->move(left, top);
    const int room = fraDeliveryDetails->height() + gap;
    for (const auto &[w, at] : std::as_const(m_restingPlaces))
        if (w && at.y() > scheduleList->geometry().bottom())
            w->move(at.x(), at.y() + room);
    SetSizeTwips(WidthTwips(), m_restingHeight + room * Twips::PerPixel);
    fraDeliveryDetails->show();
    fraDeliveryDetails->raise();
}

void LoggingPage::closeDetails()
{
    fraDeliveryDetails->hide();
    for (const auto &[w, at] : std::as_const(m_restingPlaces))
        if (w)
            w->move(at);
    if (HeightTwips() != m_restingHeight)
        SetSizeTwips(WidthTwips(), m_restingHeight);
}

void LoggingPage::DeliveryDetails_Display(DetailsOf which)
{
    const LocationRecord *rec = Site().record();
    if (!rec)
        return;
    if (which == DetailsOf::Email)
        lblLogAutoEmailOption->setText(LoggingSettings::DeliverySummary(cmbLogAutoEmailOption->currentIndex(),
                                                                        rec->Logging.LogAutoEmailDetails));
    else
        lblLogAutoPrintOption->setText(LoggingSettings::DeliverySummary(cmbLogAutoPrintOption->currentIndex(),
                                                                        rec->Logging.LogAutoPrintDetails));
}

void LoggingPage::linkLook(QLabel *label, bool link)
{
    QFont f = label->font();
    if (f.underline() == link)
        return;
    f.setUnderline(link);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, link ? LinkColour : palette().color(QPalette::ButtonText));
    label->setPalette(p);
}

// --- Files --------------------------------------------------------------------------------------

void LoggingPage::cmdLogBrowse_Click()
{
    const LocationRecord *rec = Site().record();
    if (!rec) {
        txtLogFile->setCursorPosition(int(txtLogFile->text().size()));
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
    LogFileRequests::nextFreeName(DefaultLogFilePath(Site().siteKey()), this, [this](const QString &name) {
        m_browsing = false;
        LocationRecord *now = Site().record(); // the site may have gone meanwhile
        if (!now)
            return;
        if (now->Logging.LogFile.isEmpty())
            now->Logging.LogFile = name;
        browseFrom(now->Logging.LogFile);
    });
}

void LoggingPage::browseFrom(const QString &logFile)
{
    QString path = LoggingSettings::BrowseStartName(logFile);
    QString title;
    QString filter = LoggingSettings::LogFileFilter;
    int filterIndex = LoggingSettings::BrowseFilterIndex(logFile);
    int flags = DlgFlags::OverwritePrompt | DlgFlags::HideReadOnly | DlgFlags::Explorer;
    if (SaveDialog(path, title, true, filter, filterIndex, QString(), QStringLiteral("Save Log File As"),
                   QStringLiteral("txt"), Window(), flags) &&
        StorableOrTold(path)) {
        // The site may have gone while the dialog was open.
        if (LocationRecord *now = Site().record()) {
            now->Logging.LogFile = path;
            txtLogFile->setText(path);
        }
    }
    txtLogFile->setCursorPosition(int(txtLogFile->text().size()));
}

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

void LoggingPage::cmdOpenLog_Click()
{
    // The log goes to the desktop only as DesktopFile allows, and a refusal or a log not written
    // yet is told in a box. The look at the file runs on the worker of its folder; a click while it
    // waits adds nothing.
    if (m_opening)
        return;
    m_opening = true;
    const QString path = txtLogFile->text();
    LogFileRequests::look(path, this, [this, path](const DesktopFile::Look &found) {
        m_opening = false;
        handOver(found, LoggingSettings::MissingLogMessage(path));
    });
}

void LoggingPage::cmdClearLog_Click()
{
    // The log is cut on the worker of its folder, after the site's log work asked for before the
    // click; the window goes on meanwhile, and a click while it waits adds nothing.
    if (m_clearing)
        return;
    m_clearing = true;
    const QString path = txtLogFile->text();
    SiteState *site = Site().state();
    LogFileRequests::clear(path, site ? SoftwareLogCycle::of(site) : nullptr, this,
                           [this](const QString &) { m_clearing = false; });
}

void LoggingPage::cmdLogFormatDefault_Click(int index)
{
    SiteState *site = Site().state();
    if (!site)
        return;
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

void LoggingPage::cmdTestDynLogData_Click(int index)
{
    const SiteState *site = Site().state();
    if (!site || m_testing)
        return;
    // The templates are expanded here, from the boxes as they stand, saved or not; the file is
    // written and looked at on the worker of its folder, and goes to the desktop only as
    // DesktopFile allows. A click while that waits adds nothing.
    const std::array<QString, 2> templates{txtLogFormat[0]->toPlainText(), txtLogFormat[1]->toPlainText()};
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

void LoggingPage::chkAppendMarkers_Click()
{
    fraLogAlarmAppend->setVisible(chkAppendMarkers->isChecked());
}

// --- Events -------------------------------------------------------------------------------------

bool LoggingPage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == txtLogInt || watched == txtLogDays || watched == txtSizeLimit) {
        // A whole-number box is held to 0-32767 when the operator leaves it or presses Enter.
        if (type == QEvent::FocusOut || isEnter(event))
            ValidateInt(static_cast<QLineEdit *>(watched));
    } else if (watched == lblLogAutoPrintOption || watched == lblLogAutoEmailOption) {
        auto *label = static_cast<QLabel *>(watched);
        if (type == QEvent::MouseMove || type == QEvent::Enter)
            linkLook(label, true);
        else if (type == QEvent::MouseButtonRelease)
            intervalClick(label == lblLogAutoEmailOption ? DetailsOf::Email : DetailsOf::Print);
    }
    return SettingsPage::eventFilter(watched, event);
}

void LoggingPage::mouseMoveEvent(QMouseEvent *event)
{
    // The mouse over the page itself, off the links: they look like plain text again.
    linkLook(lblLogAutoPrintOption, false);
    linkLook(lblLogAutoEmailOption, false);
    SettingsPage::mouseMoveEvent(event);
}
