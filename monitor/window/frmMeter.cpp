#include "frmMeter.h"

#include "AlarmStates.h"
#include "Channel.h"
#include "FormHelpers.h"
#include "INETThread.h"
#include "LED.h"
#include "MeterWindowState.h"
#include "RelayBox.h"
#include "SiteEvents.h"
#include "SiteState.h"
#include "SoftwareLogCycle.h"
#include "WinColor.h"
#include "WindowPlacement.h"
#include "WorkspaceRecords.h"
#include "modConvert.h"
#include "modMain.h"
#include "modRender.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextDocument>

namespace {
const QString FormName = QStringLiteral("frmMeter");

// A control's place as it reports it back, in twips.
double leftOf(const QWidget *c)
{
    return Twips::fromPixels(c->x());
}
double topOf(const QWidget *c)
{
    return Twips::fromPixels(c->y());
}
double widthOf(const QWidget *c)
{
    return Twips::fromPixels(c->width());
}
double heightOf(const QWidget *c)
{
    return Twips::fromPixels(c->height());
}

// Moves a control to a rectangle given in twips, brought to whole pixels. A negative size is
// refused and leaves the control where it was.
bool moveTwips(QWidget *c, double left, double top, double width, double height)
{
    if (!c || !(width >= 0 && height >= 0))
        return false;
    c->setGeometry(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width),
                   Twips::toPixels(height));
    return true;
}

// While the window is hidden the toolkit holds a control's size change back until it is shown; the
// gauges and panels compute their drawing on their size change, so it is handed to them now and a
// hidden window is drawn all the same.
void deliverPendingResize(QWidget *c)
{
    if (!c || !c->testAttribute(Qt::WA_PendingResizeEvent))
        return;
    c->setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent event(c->size(), QSize(-1, -1));
    QCoreApplication::sendEvent(c, &event);
}

// Names come from the unit. A tooltip that looks like markup would be shown as rich text, so such a
// name is shown through an escaped rich text that reads exactly as the name.
QString plainToolTip(const QString &name)
{
    if (!Qt::mightBeRichText(name))
        return name;
    return QStringLiteral("<p style='white-space:pre'>") + name.toHtmlEscaped() + QStringLiteral("</p>");
}
} // namespace

frmMeter::frmMeter(SiteState *site, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_site(site)
{
    setObjectName(FormName);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A window shows a loaded site: showing it loads the site as its first use would.
    site->Load();
    Form_Load();

    connect(site, &SiteState::captionChanged, this, [this] { setWindowTitle(m_site->Caption()); });
    connect(site, &SiteState::accLevelChanged, this, &frmMeter::applyAccessLevel);
    MeterWindowState *state = MeterWindowState::of(site);
    connect(state, &MeterWindowState::displayReset, this, &frmMeter::resetWidgets);
    connect(state, &MeterWindowState::rendered, this, &frmMeter::drawRecord);
    connect(state, &MeterWindowState::windowFrameChanged, this, &frmMeter::placeFromSite);
    connect(site, &SiteState::unloading, this, &frmMeter::closeForUnloadedSite);
    connect(SiteEvents::instance(), &SiteEvents::aboutToSaveWorkspace, this, [this] {
        if (isVisible())
            recordPlace();
    });
}

frmMeter::~frmMeter() = default;

void frmMeter::Form_Load()
{
    setFont(QFont(QStringLiteral("Arial"), 9));

    m_cmdLogNow = new QPushButton(QStringLiteral("Log Now"), this);
    m_cmdLogNow->setObjectName(QStringLiteral("cmdLogNow"));
    m_cmdLogNow->setToolTip(QStringLiteral("Take a software log entry now."));
    m_cmdLogNow->setEnabled(false);
    connect(m_cmdLogNow, &QPushButton::clicked, this, [this] {
        if (m_site)
            SoftwareLogCycle::of(m_site)->cmdLogNow_Click();
    });

    // The window's own colour. The gauges and panels draw their own faces (and their lock boxes sit
    // on the relay panel's face), so they come after it.
    SetFormBackColor(this, 0xFFE0D0);

    for (int i = 0; i < int(m_ch.size()); ++i) {
        m_ch[i] = new Channel(this);
        m_ch[i]->setObjectName(QStringLiteral("CH(%1)").arg(i));
    }
    for (int i = 0; i < 2; ++i) {
        m_ledCust[i] = new LED(this);
        m_ledCust[i]->setObjectName(QStringLiteral("ledCust(%1)").arg(i));
        m_ledExt[i] = new LED(this);
        m_ledExt[i]->setObjectName(QStringLiteral("ledExt(%1)").arg(i));
    }
    m_relays = new RelayBox(this);
    m_relays->setObjectName(QStringLiteral("Relays"));
    connect(m_relays, &RelayBox::LeftClickLatch, this, &frmMeter::Relays_LeftClickLatch);
    connect(m_relays, &RelayBox::LeftClickMom, this, &frmMeter::Relays_LeftClickMom);
    connect(m_relays, &RelayBox::SetLockState, this, &frmMeter::Relays_SetLockState);
    m_alarmStates = new ::AlarmStates(this);
    m_alarmStates->setObjectName(QStringLiteral("AlarmStates"));

    placeFromSite();
    setWindowTitle(m_site->Caption());
    resetWidgets();
    // What the site shows now: the record as last shown, reset when the site was reset since.
    if (MeterWindowState::of(m_site)->Display.rendered) {
        drawRecord();
        if (MeterWindowState::of(m_site)->Display.resetSinceRender)
            resetWidgets();
    }
    applyAccessLevel();
}

void frmMeter::closeForUnloadedSite()
{
    m_closing = true;
    hide();
    deleteLater();
}

void frmMeter::closeEvent(QCloseEvent *event)
{
    // The operator's close hides the site's window (which lets the window go); the site stays
    // connected and keeps all it showed.
    if (!m_closing) {
        event->ignore();
        hide();
        if (m_site)
            MeterWindowState::of(m_site)->setWindowVisible(false);
        return;
    }
    event->accept();
}

void frmMeter::hideEvent(QHideEvent *event)
{
    // Remember where the window stood: it comes back there, and the workspace file keeps it.
    if (!event->spontaneous())
        recordPlace();
    QWidget::hideEvent(event);
}

void frmMeter::recordPlace()
{
    if (m_site)
        MeterWindowState::of(m_site)->recordWindowFrame(WindowPlacement::outerRect(this));
}

void frmMeter::placeFromSite()
{
    if (!m_site)
        return;
    WindowPlacement::placeOuter(this, MeterWindowState::of(m_site)->WindowFrame());
    // A hidden window receives its size change only when shown; its controls are placed now.
    if (!isVisible())
        Form_Resize();
}

QRect frmMeter::WindowRectTwips() const
{
    if (!isVisible())
        return m_site ? MeterWindowState::of(m_site)->storedRectTwips() : QRect();
    const QRect r = WindowPlacement::outerRect(this);
    return QRect(Twips::fromPixels(r.x()), Twips::fromPixels(r.y()), Twips::fromPixels(r.width()),
                 Twips::fromPixels(r.height()));
}

void frmMeter::SetWindowRectTwips(const QRect &twips)
{
    if (m_site)
        MeterWindowState::of(m_site)->setStoredRectTwips(twips);
}

void frmMeter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Places the controls in proportion to the inner size W x H (twips): a 2 x 2 block of gauges on the
// left, the relay panel and the alarm panel at the top right, the two LED columns under the relay
// panel and the Log Now button beside them. Each position follows from the controls already placed,
// as they report it back in whole pixels. A step whose size would be negative leaves its control where
// it was and the layout goes on.
void frmMeter::Form_Resize()
{
    if (!m_relays)
        return;
    const double W = Twips::fromPixels(width());
    const double H = Twips::fromPixels(height());
    const double w = W - 120;
    Channel *ch0 = m_ch[0], *ch1 = m_ch[1];
    LED *cust0 = m_ledCust[0], *ext0 = m_ledExt[0];

    moveTwips(ch0, 60, 60, 0.23 * w, 0.5 * (H - 120));
    moveTwips(ch1, leftOf(ch0) + widthOf(ch0) + 60, 60, 0.23 * w, 0.5 * (H - 120));
    moveTwips(m_ch[2], leftOf(ch0), topOf(ch0) + heightOf(ch0) + 60, 0.23 * w, 0.5 * (H - 240));
    moveTwips(m_ch[3], leftOf(ch1), topOf(ch1) + heightOf(ch1) + 60, 0.23 * w, 0.5 * (H - 240));
    moveTwips(m_relays, leftOf(ch1) + widthOf(ch1) + 60, 60, 0.3 * w, 0.7 * (H - 120));
    moveTwips(m_alarmStates, leftOf(m_relays) + widthOf(m_relays) + 60, 60, 0.225 * w, 0.7 * (H - 120));
    moveTwips(cust0, leftOf(ch1) + widthOf(ch1) + 60, topOf(m_relays) + heightOf(m_relays) + 30, 0.2 * w,
              0.15 * (H - 300));
    moveTwips(m_ledCust[1], leftOf(cust0), topOf(cust0) + heightOf(cust0) + 30, 0.2 * w, 0.15 * (H - 300));
    moveTwips(ext0, leftOf(cust0) + widthOf(cust0) + 60, topOf(cust0), 0.2 * w, 0.15 * (H - 300));
    moveTwips(m_ledExt[1], leftOf(ext0), topOf(m_ledCust[1]), 0.2 * w, 0.15 * (H - 300));
    moveTwips(m_cmdLogNow, leftOf(ext0) + widthOf(ext0) + 60, topOf(ext0), 0.12 * w, 0.3 * (H - 240));

    if (!isVisible()) {
        for (QWidget *c :
             std::initializer_list<QWidget *>{m_ch[0], m_ch[1], m_ch[2], m_ch[3], m_relays, m_alarmStates,
                                              m_ledCust[0], m_ledCust[1], m_ledExt[0], m_ledExt[1]})
            deliverPendingResize(c);
    }
}

Channel *frmMeter::CH(int index) const
{
    return index >= 0 && index < int(m_ch.size()) ? m_ch[index] : nullptr;
}

LED *frmMeter::ledCust(int index) const
{
    return index >= 0 && index < 2 ? m_ledCust[index] : nullptr;
}

LED *frmMeter::ledExt(int index) const
{
    return index >= 0 && index < 2 ? m_ledExt[index] : nullptr;
}

void frmMeter::applyAccessLevel()
{
    // Relay commands need the controller level.
    const qint16 level = m_site ? m_site->accLevel() : 0;
    for (int row = 0; row < RelayBox::RowCount; ++row)
        m_relays->ButtonEnabled(row, level >= 2);
}

void frmMeter::resetWidgets()
{
    for (Channel *gauge : m_ch) {
        gauge->MeterValue(0);
        gauge->LowerState(false);
        gauge->UpperState(false);
        gauge->ActiveAlarm(0);
        gauge->Enabled(false);
    }
    for (int i = 0; i < 2; ++i) {
        m_ledCust[i]->State(false);
        m_ledCust[i]->Enabled(false);
        m_ledExt[i]->State(false);
        m_ledExt[i]->Enabled(false);
    }
    m_relays->Enabled(false);
    m_alarmStates->Enabled(false);
    m_cmdLogNow->setEnabled(false);
}

// Draws the site's record as last shown with what its display state says is enabled (UpdateData
// has set both).
void frmMeter::drawRecord()
{
    if (!m_site)
        return;
    const SiteDisplay &d = MeterWindowState::of(m_site)->Display;
    const ShownRecord rec = MeterWindowState::of(m_site)->shownRecord();
    setWindowTitle(m_site->Caption());

    for (int i = 0; i < 4; ++i) {
        const ChannelInfo &c = rec.Channels[i];
        const ChannelAlarm &lower = rec.LowerAlarm[i];
        const ChannelAlarm &upper = rec.UpperAlarm[i];
        Channel *gauge = m_ch[i];
        gauge->MeterCaption(c.Name);
        gauge->Enabled(d.gaugeEnabled[i]);
        // The minimum first: a gauge redraws on a new maximum only when it lies above its minimum.
        gauge->MeterMIN(0);
        gauge->MeterMINLabel(ReadingText(c.ScaleMin, QStringLiteral("0.0")));
        gauge->MeterMAX(i == 2 ? 120 : 255);
        gauge->MeterMAXLabel(ReadingText(c.ScaleMax, QStringLiteral("0.0")));
        gauge->MeterValue(c.RawValue);
        gauge->MeterValueLabel(ReadingText(c.ScaledValue, c.ValueFormat));
        gauge->MeterUnitLabel(ShownUnits(c, i, rec.TempInCelsius));
        if (d.lowerThreshold[i])
            gauge->MeterLower(*d.lowerThreshold[i]);
        if (d.upperThreshold[i])
            gauge->MeterUpper(*d.upperThreshold[i]);
        gauge->LowerState(lower.Active);
        gauge->UpperState(upper.Active);
        gauge->ActiveAlarm(lower.Active ? 1 : (upper.Active ? 2 : 0));
        if (i < 2) {
            LED *cust = m_ledCust[i];
            cust->Enabled(d.ledCustEnabled[i]);
            cust->Caption(rec.CustomLED[i].Name);
            cust->State(rec.CustomLED[i].IsOn);
            LED *ext = m_ledExt[i];
            ext->Enabled(d.ledExtEnabled[i]);
            ext->Caption(rec.ExtInput[i].Name);
            ext->State(rec.ExtInput[i].IsOn);
        }
        gauge->LowerCaption(plainToolTip(lower.Name));
        gauge->UpperCaption(plainToolTip(upper.Name));
    }

    // The rows' buttons follow the access level, not the record.
    m_relays->Enabled(d.relaysEnabled);
    for (int i = 0; i < RelayBox::RowCount; ++i) {
        const RelayInfo &r = rec.Relay[i];
        m_relays->ButtonCaption(i, r.Name);
        m_relays->ButtonState(i, r.IsOn == 1);
        m_relays->LockState(i, r.IsLocked == 1);
    }

    m_alarmStates->Enabled(d.alarmStatesEnabled);
    for (int k = 0; k < ::AlarmStates::AlarmCount; ++k) {
        const bool on =
            k < 8 ? IsBitSet(LoByte(rec.AlarmStateBits), k) : IsBitSet(HiByte(rec.AlarmStateBits), 0);
        m_alarmStates->AlarmState(k, on);
        m_alarmStates->AlarmCaption(k, rec.AlarmLabel[k]);
        // A sequence's trigger "Disabled" (code 64) fades its caption; a text of another length is
        // not a sequence and changes nothing.
        const QString &seq = rec.AlarmSeq[k];
        if (seq.size() == 11)
            m_alarmStates->AlarmEnabled(k, seq[0].unicode() != 64);
    }

    m_cmdLogNow->setEnabled(d.logNowEnabled);
}

void frmMeter::queueRelayCommand(const QString &query, const QString &comment)
{
    if (!m_site)
        return;
    m_site->QueObj()->AddQue(QStringLiteral("GET"), m_site->HostPortIDx(), QStringLiteral("get.spi"), query,
                             5000, comment);
}

void frmMeter::Relays_LeftClickLatch(qint16 bIndex)
{
    // The relay's state is read from this window's own site while its table holds it: an index
    // remembered earlier may name another site after the table was rebuilt.
    const LocationRecord *rec = SiteInTable(m_site) ? m_site->Record() : nullptr;
    if (!rec || bIndex < 0 || bIndex > 5) {
        TrapError(9, QStringLiteral("Subscript out of range"), QStringLiteral("Relays_LeftClickLatch"),
                  QStringLiteral("Form"), FormName, __LINE__);
        return;
    }
    const bool on = rec->Relay[static_cast<size_t>(bIndex)].IsOn == 1;
    const QString n = QString::number(bIndex);
    queueRelayCommand(QStringLiteral("param_sp=") + n + QStringLiteral("&cmd_sp=") +
                          (on ? QStringLiteral("o") : QStringLiteral("c")),
                      (on ? QStringLiteral("un") : QString()) + QStringLiteral("latch relay #") +
                          QString::number(bIndex + 1));
}

void frmMeter::Relays_LeftClickMom(qint16 bIndex)
{
    queueRelayCommand(QStringLiteral("param_sp=") + QString::number(bIndex) + QStringLiteral("&cmd_sp=m"),
                      QStringLiteral("toggle relay #") + QString::number(bIndex + 1));
}

void frmMeter::Relays_SetLockState(qint16 bIndex, bool bState)
{
    queueRelayCommand(QStringLiteral("param_sp=") + QString::number(bIndex) + QStringLiteral("&param2_sp=") +
                          (bState ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral("&cmd_sp=v"),
                      (bState ? QString() : QStringLiteral("un")) + QStringLiteral("lock relay #") +
                          QString::number(bIndex + 1));
}
