/*
 * Builds and runs the Logging page's two delivery-schedule rows and the one details panel they
 * share. buildLists and buildDetailsPanel make the controls, each sized to its longest text.
 * rememberRestingPlaces must run after that, once the page is complete, because openDetailsBelow
 * moves the controls below the chosen list down by the panel's height and closeDetails puts them
 * back from those records. A mode choice, a click on a summary or chooseStored runs intervalClick.
 * It fills the panel from the site's record and sets m_detailsTag, which tells the panel's OK
 * which schedule's details to overwrite.
 */
#include "LogDeliverySchedules.h"

#include "LabelledComboBox.h"
#include "LoggingPageControls.h"
#include "LoggingSettings.h"
#include "SettingsSite.h"
#include "Twips.h"
#include "frmSettings.h"
#include "frmSettings_Logging.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QSignalBlocker>
#include <algorithm>
#include <tuple>
#include <utility>

using LoggingPageControls::button;
using LoggingPageControls::caption;

namespace {
// The colour of a link under the mouse (blue).
const QColor LinkColour(0, 0, 0xFF);

// A list of choices 315 twips high, placed in twips, with its name and tip.
QComboBox *list(QWidget *parent, const char *name, int left, int top, int width, const QString &tip = {})
{
    auto *c = new LabelledComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setToolTip(tip);
    PlaceTwips(c, left, top, width, 315);
    return c;
}

// Fills a list with texts, leaving it without a choice and telling nobody.
void fill(QComboBox *c, const QStringList &texts)
{
    // The blocker keeps the clear, the new items and the index change from signalling anyone;
    // index -1 leaves the list with no choice at all.
    const QSignalBlocker quiet(c);
    c->clear();
    c->addItems(texts);
    c->setCurrentIndex(-1);
}

// Choosing sends no signal, so a caller that needs the handler to run calls it itself, as
// chooseStored does.
void choose(QComboBox *c, int index)
{
    const QSignalBlocker quiet(c);
    c->setCurrentIndex(index);
}
} // namespace

LogDeliverySchedules::LogDeliverySchedules(LoggingPage *page, frmSettings *window)
    : QObject(page), m_page(page), m_window(window)
{}

int LogDeliverySchedules::buildLists(int &listLeft)
{
    // The two schedules: caption, list, and the summary of the details beside the list, each as
    // wide as its longest text.
    const QString printCaption = QStringLiteral("Auto-print (default printer)");
    // The trailing blank stays in the caption; the list's accessible name trims it off.
    const QString emailCaption = QStringLiteral("Auto-email ");
    // Both captions share one width, so both lists start at the same left.
    const int captionWidth = qMax(m_page->FitTwips(printCaption, 2300), m_page->FitTwips(emailCaption, 2300));
    // A 60-twip margin, the caption, then a 40-twip gap: a 2300-twip caption puts the lists at
    // 2400.
    listLeft = 60 + captionWidth + 40;
    const int listWidth = m_page->ComboTwips(LoggingSettings::DeliveryModeTexts(), 2000);
    const int summaryLeft = listLeft + listWidth + 60;
    QString longestSummary;
    // Every mode is tried with every hour 0-23 and day 0-27, so the summary label is wide enough
    // for any summary the schedule can show.
    for (int mode = 0; mode < LoggingSettings::DeliveryModeTexts().size(); ++mode)
        for (int hour = 0; hour < 24; ++hour)
            for (int day = 0; day < 28; ++day) {
                const QString summary = LoggingSettings::DeliverySummary(mode, {quint8(hour), quint8(day)});
                if (m_page->TextTwips(summary) > m_page->TextTwips(longestSummary))
                    longestSummary = summary;
            }
    const int summaryWidth = m_page->FitTwips(longestSummary, 1500);

    // A schedule's row: its caption (which names the list, blanks aside), the list of modes and the
    // summary beside it.
    const auto row = [&](const QString &text, int top, const char *listName, const QString &tip,
                         const QString &summaryName) {
        // Captions sit 30 twips lower than their list so the texts line up.
        QLabel *label = caption(m_page, text, 60, top + 30, captionWidth);
        QComboBox *modes = list(m_page, listName, listLeft, top, listWidth, tip);
        label->setBuddy(modes);
        modes->setAccessibleName(text.trimmed());
        // "N/A" shows until a mode is displayed.
        QLabel *summary = caption(m_page, QStringLiteral("N/A"), summaryLeft, top + 30, summaryWidth);
        summary->setObjectName(summaryName);
        return std::pair{modes, summary};
    };
    // The email row sits 420 twips below the print row.
    std::tie(cmbLogAutoPrintOption, lblLogAutoPrintOption) =
        row(printCaption, 1590, "cmbLogAutoPrintOption", QStringLiteral("Select print interval"),
            QStringLiteral("lblLogAutoPrintOption"));
    std::tie(cmbLogAutoEmailOption, lblLogAutoEmailOption) =
        row(emailCaption, 2010, "cmbLogAutoEmailOption", QStringLiteral("Select emailing interval"),
            QStringLiteral("lblLogAutoEmailOption"));

    // activated fires only on the operator's choice, not on choose(), which is why chooseStored
    // calls the handlers itself.
    connect(cmbLogAutoPrintOption, &QComboBox::activated, this,
            &LogDeliverySchedules::cmbLogAutoPrintOption_Click);
    connect(cmbLogAutoEmailOption, &QComboBox::activated, this,
            &LogDeliverySchedules::cmbLogAutoEmailOption_Click);
    // Mouse tracking lets MouseMove reach the filter with no button held, so a summary takes the
    // link look as soon as the pointer crosses it.
    for (QLabel *l : {lblLogAutoPrintOption, lblLogAutoEmailOption}) {
        l->setMouseTracking(true);
        l->installEventFilter(this);
    }
    return summaryLeft + summaryWidth;
}

int LogDeliverySchedules::buildDetailsPanel(int listLeft)
{
    // The details panel of the daily, weekly and monthly schedules, opened below its schedule.
    fraDeliveryDetails = new QFrame(m_page);
    fraDeliveryDetails->setObjectName(QStringLiteral("fraDeliveryDetails"));
    fraDeliveryDetails->setProperty("pictureBox", true);
    fraDeliveryDetails->setFrameShape(QFrame::Box);
    fraDeliveryDetails->setAutoFillBackground(true);
    const QString hourCaption = QStringLiteral("In the beginning of which hour:");
    const QString dayCaption = QStringLiteral("On which day:");
    const int detailsCaption = qMax(m_page->FitTwips(hourCaption, 3300), m_page->FitTwips(dayCaption, 3300));
    // The day texts of modes 5 and 6 are measured together, so one width fits the day list
    // whichever of them it holds.
    const int dayList = m_page->ComboTwips(LoggingSettings::DayTexts(5) + LoggingSettings::DayTexts(6), 1500);
    const int hourList = m_page->ComboTwips(LoggingSettings::HourTexts(), 1500);
    // OK stands at 2400, or further right when the wider list plus its margins needs more: lists
    // of 1500 give 1620, so 2400.
    const int okLeft = qMax(2400, 60 + qMax(dayList, hourList) + 60);
    // The panel is the widest of 3495, the caption with its margins, and OK's right edge with a
    // margin; with OK at 2400 that is 3435, so 3495. Its top is replaced when it opens.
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
    connect(cmdDeliveryDetailsOK, &QPushButton::clicked, this,
            &LogDeliverySchedules::cmdDeliveryDetailsOK_Click);
    // The panel's width is in pixels, so it is turned into twips for the right edge.
    return listLeft + fraDeliveryDetails->width() * Twips::PerPixel;
}

void LogDeliverySchedules::rememberRestingPlaces()
{
    // Clearing first keeps a second call from recording each control twice; the panel is left out
    // because it is moved on its own.
    m_restingPlaces.clear();
    for (QWidget *w : m_page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w != fraDeliveryDetails)
            m_restingPlaces.append({w, w->pos()});
    m_restingHeight = m_page->HeightTwips();
}

void LogDeliverySchedules::fillModes()
{
    fill(cmbLogAutoEmailOption, LoggingSettings::DeliveryModeTexts());
    fill(cmbLogAutoPrintOption, LoggingSettings::DeliveryModeTexts());
}

// A mode of -1 skips its schedule. Print runs first, so when both run, m_detailsTag ends up naming
// the email schedule.
void LogDeliverySchedules::chooseStored(int printMode, int emailMode)
{
    if (printMode >= 0) {
        choose(cmbLogAutoPrintOption, printMode);
        cmbLogAutoPrintOption_Click();
    }
    if (emailMode >= 0) {
        choose(cmbLogAutoEmailOption, emailMode);
        cmbLogAutoEmailOption_Click();
    }
}

void LogDeliverySchedules::cmbLogAutoPrintOption_Click()
{
    intervalClick(DetailsOf::Print);
}

void LogDeliverySchedules::cmbLogAutoEmailOption_Click()
{
    intervalClick(DetailsOf::Email);
}

void LogDeliverySchedules::intervalClick(DetailsOf which)
{
    const QComboBox *combo = which == DetailsOf::Email ? cmbLogAutoEmailOption : cmbLogAutoPrintOption;
    const LocationRecord *rec = m_window->Site().record();
    // The panel opens or closes only while the window is not displaying settings and there is a
    // site record; the summary and the tag are updated in any case.
    if (!m_window->DisplayingSettings && rec) {
        const int mode = combo->currentIndex();
        if (LoggingSettings::HasDetails(mode)) {
            DeliveryDetails_PopulateList(mode, which == DetailsOf::Email ? rec->Logging.LogAutoEmailDetails
                                                                         : rec->Logging.LogAutoPrintDetails);
            openDetailsBelow(combo);
            // Modes above 4 need a day as well as the hour; for the others the day caption and
            // list are hidden.
            lblDeliveryDetails[1]->setVisible(mode > 4);
            cmbDeliveryWhichDay->setVisible(mode > 4);
        } else {
            closeDetails();
        }
    }
    DeliveryDetails_Display(which);
    // The tag is set even when no panel opens, so the panel's next OK writes to the schedule
    // clicked last.
    m_detailsTag = which;
}

void LogDeliverySchedules::DeliveryDetails_PopulateList(int mode, const std::array<quint8, 2> &details)
{
    m_window->setCursor(Qt::WaitCursor);
    fill(cmbDeliveryWhichHour, LoggingSettings::HourTexts());
    fill(cmbDeliveryWhichDay, LoggingSettings::DayTexts(mode));
    // The stored hour and day become list indexes through PresetIndex, which is given the count of
    // each list as it stands after the fill.
    choose(cmbDeliveryWhichHour, LoggingSettings::PresetIndex(details[0], cmbDeliveryWhichHour->count()));
    choose(cmbDeliveryWhichDay, LoggingSettings::PresetIndex(details[1], cmbDeliveryWhichDay->count()));
    m_window->unsetCursor();
}

void LogDeliverySchedules::cmdDeliveryDetailsOK_Click()
{
    if (LocationRecord *rec = m_window->Site().record()) {
        std::array<quint8, 2> &details = m_detailsTag == DetailsOf::Email ? rec->Logging.LogAutoEmailDetails
                                                                          : rec->Logging.LogAutoPrintDetails;
        // An unchosen list gives -1; qMax turns it into 0, where quint8(-1) would store 255.
        details[0] = quint8(qMax(0, cmbDeliveryWhichHour->currentIndex()));
        details[1] = quint8(qMax(0, cmbDeliveryWhichDay->currentIndex()));
    }
    DeliveryDetails_Display(m_detailsTag);
    // The summary is refreshed from the new details before the panel closes.
    closeDetails();
}

void LogDeliverySchedules::openDetailsBelow(const QWidget *scheduleList)
{
    // Closing first puts every control back at its resting place, so opening below a different
    // list does not add one shift to another.
    closeDetails();
    const int gap = tw(60);
    // geometry().bottom() is the list's last pixel row, so +1 is the first row below it, and the
    // gap follows.
    const int top = scheduleList->geometry().bottom() + 1 + gap;
    // The panel lines up with its list but is pulled left to stay 60 twips inside the page's right
    // edge, never left of 0: a list at x 400 on a 600-pixel page, with a 250-pixel panel and a
    // 4-pixel margin, gives min(400, 346) = 346.
    const int left = qMax(0, qMin(scheduleList->x(), m_page->width() - fraDeliveryDetails->width() - tw(60)));
    fraDeliveryDetails->move(left, top);
    const int room = fraDeliveryDetails->height() + gap;
    // Only controls whose resting top lies below the list's bottom move; those beside or above it
    // stay.
    for (const auto &[w, at] : std::as_const(m_restingPlaces))
        if (w && at.y() > scheduleList->geometry().bottom())
            w->move(at.x(), at.y() + room);
    // The new height is worked out from the resting height, not the current one, so a reopen does
    // not grow the page twice.
    m_page->SetSizeTwips(m_page->WidthTwips(), m_restingHeight + room * Twips::PerPixel);
    fraDeliveryDetails->show();
    fraDeliveryDetails->raise();
}

void LogDeliverySchedules::closeDetails()
{
    fraDeliveryDetails->hide();
    for (const auto &[w, at] : std::as_const(m_restingPlaces))
        if (w)
            w->move(at);
    // The page is resized only when its height has changed.
    if (m_page->HeightTwips() != m_restingHeight)
        m_page->SetSizeTwips(m_page->WidthTwips(), m_restingHeight);
}

void LogDeliverySchedules::DeliveryDetails_Display(DetailsOf which)
{
    const LocationRecord *rec = m_window->Site().record();
    // Without a site record the summary keeps its old text.
    if (!rec)
        return;
    if (which == DetailsOf::Email)
        lblLogAutoEmailOption->setText(LoggingSettings::DeliverySummary(cmbLogAutoEmailOption->currentIndex(),
                                                                        rec->Logging.LogAutoEmailDetails));
    else
        lblLogAutoPrintOption->setText(LoggingSettings::DeliverySummary(cmbLogAutoPrintOption->currentIndex(),
                                                                        rec->Logging.LogAutoPrintDetails));
}

void LogDeliverySchedules::linkLook(QLabel *label, bool link)
{
    QFont f = label->font();
    // Returning when the underline already matches keeps the stream of MouseMove events from
    // setting the font and palette again and again.
    if (f.underline() == link)
        return;
    f.setUnderline(link);
    label->setFont(f);
    QPalette p = label->palette();
    // Off a link, the text goes back to the page's ButtonText colour.
    p.setColor(QPalette::WindowText, link ? LinkColour : m_page->palette().color(QPalette::ButtonText));
    label->setPalette(p);
}

void LogDeliverySchedules::mouseOffLinks()
{
    linkLook(lblLogAutoPrintOption, false);
    linkLook(lblLogAutoEmailOption, false);
}

bool LogDeliverySchedules::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only the two summaries are handled. Leaving one is not handled here; mouseOffLinks restores
    // the plain look.
    if (watched == lblLogAutoPrintOption || watched == lblLogAutoEmailOption) {
        auto *label = static_cast<QLabel *>(watched);
        if (type == QEvent::MouseMove || type == QEvent::Enter)
            linkLook(label, true);
        else if (type == QEvent::MouseButtonRelease)
            intervalClick(label == lblLogAutoEmailOption ? DetailsOf::Email : DetailsOf::Print);
    }
    // No event is consumed: each goes on to the base filter.
    return QObject::eventFilter(watched, event);
}
