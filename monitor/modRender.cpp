#include "modRender.h"

#include "AlarmStates.h"
#include "Channel.h"
#include "LED.h"
#include "RelayBox.h"
#include "WorkspaceRecords.h"
#include "frmMain.h"
#include "frmMeter.h"
#include "modConvert.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modNumberFormat.h"
#include "modSites.h"

#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidgetItem>

std::optional<quint8> GaugeThreshold(int channelIndex, quint8 tolerance)
{
    // 100 % is the top of the gauge: 255 raw, or 120 on the temperature channel.
    const double factor = channelIndex == 2 ? 1.2 : 2.55;
    return ToWhole<quint8>(double(tolerance) * factor);
}

namespace {

// Readings and scale ends are single-precision values: they are written from their 7 significant
// digits, as they read.
constexpr int SingleDigits = 7;

void trap(int number, const QString &description, int line)
{
    TrapError(number, description, QStringLiteral("UpdateData"), QStringLiteral("Module"),
              QStringLiteral("modMain"), line);
}

// Writes a cell only when its text differs, so a page that changes nothing leaves the list alone.
void updateCell(QTreeWidgetItem *row, const QString &columnKey, const QString &text)
{
    const int col = GetColumnIndex(row->treeWidget(), columnKey);
    if (col < 0)
        return; // logged by the lookup; the other cells are still written
    if (row->text(col) != text)
        SetRowCell(row, columnKey, text);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Names come from the unit. A tooltip that looks like markup would be shown as rich text, so such a
// name is shown through an escaped rich text that reads exactly as the name.
QString plainToolTip(const QString &name)
{
    if (!Qt::mightBeRichText(name))
        return name;
    return QStringLiteral("<p style='white-space:pre'>") + name.toHtmlEscaped() + QStringLiteral("</p>");
}

void updateRow(const LocationRecord &rec, QTreeWidgetItem *row)
{
    updateCell(row, QStringLiteral("name"), rec.UnitName);
    for (int i = 0; i < 4; ++i) {
        const ChannelInfo &c = rec.Channels[i];
        updateCell(row, QStringLiteral("ch") + QString::number(i + 1),
                   FormatNumber(double(c.ScaledValue), c.ValueFormat, SingleDigits) + QLatin1Char(' ') +
                       c.Units);
    }
    updateCell(row, QStringLiteral("cust"),
               onOff(rec.CustomLED[0].IsOn) + QStringLiteral(", ") + onOff(rec.CustomLED[1].IsOn));
    updateCell(row, QStringLiteral("ext"),
               onOff(rec.ExtInput[0].IsOn) + QStringLiteral(", ") + onOff(rec.ExtInput[1].IsOn));
    QStringList relays;
    for (const RelayInfo &r : rec.Relay)
        relays << QString::number(r.IsOn);
    updateCell(row, QStringLiteral("relays"), relays.join(QStringLiteral(", ")));
}

void updateWindow(const LocationRecord &rec, frmMeter *meter)
{
    // The caption is a property of the window: setting it loads the window first.
    meter->Load();
    meter->setWindowTitle(rec.UnitName + QStringLiteral(" [") + meter->HostPortIDx() + QLatin1Char(']'));

    for (int i = 0; i < 4; ++i) {
        const ChannelInfo &c = rec.Channels[i];
        const ChannelAlarm &lower = rec.LowerAlarm[i];
        const ChannelAlarm &upper = rec.UpperAlarm[i];
        Channel *gauge = meter->CH(i);
        gauge->MeterCaption(c.Name);
        gauge->Enabled(c.MonitorEnabled);
        // The minimum first: a gauge redraws on a new maximum only when it lies above its minimum.
        gauge->MeterMIN(0);
        gauge->MeterMINLabel(FormatNumber(double(c.ScaleMin), QStringLiteral("0.0"), SingleDigits));
        gauge->MeterMAX(i == 2 ? 120 : 255);
        gauge->MeterMAXLabel(FormatNumber(double(c.ScaleMax), QStringLiteral("0.0"), SingleDigits));
        gauge->MeterValue(c.RawValue);
        gauge->MeterValueLabel(FormatNumber(double(c.ScaledValue), c.ValueFormat, SingleDigits));
        gauge->MeterUnitLabel(c.Units);
        // A tolerance beyond the scale is an overflow: the gauge keeps its threshold.
        if (const auto t = GaugeThreshold(i, lower.Tolerance))
            gauge->MeterLower(*t);
        else
            trap(6, QStringLiteral("Overflow"), __LINE__);
        if (const auto t = GaugeThreshold(i, upper.Tolerance))
            gauge->MeterUpper(*t);
        else
            trap(6, QStringLiteral("Overflow"), __LINE__);
        gauge->LowerState(lower.Active);
        gauge->UpperState(upper.Active);
        gauge->ActiveAlarm(lower.Active ? 1 : (upper.Active ? 2 : 0));
        if (i < 2) {
            LED *cust = meter->ledCust(i);
            cust->Enabled(true);
            cust->Caption(rec.CustomLED[i].Name);
            cust->State(rec.CustomLED[i].IsOn);
            LED *ext = meter->ledExt(i);
            ext->Enabled(true);
            ext->Caption(rec.ExtInput[i].Name);
            ext->State(rec.ExtInput[i].IsOn);
        }
        gauge->LowerCaption(plainToolTip(lower.Name));
        gauge->UpperCaption(plainToolTip(upper.Name));
    }

    // The rows' buttons follow the access level, not the record.
    RelayBox *relays = meter->Relays();
    relays->Enabled(true);
    for (int i = 0; i < RelayBox::RowCount; ++i) {
        const RelayInfo &r = rec.Relay[i];
        relays->ButtonCaption(i, r.Name);
        relays->ButtonState(i, r.IsOn == 1);
        relays->LockState(i, r.IsLocked == 1);
    }

    AlarmStates *alarms = meter->AlarmStates();
    alarms->Enabled(true);
    for (int k = 0; k < AlarmStates::AlarmCount; ++k) {
        const bool on =
            k < 8 ? IsBitSet(LoByte(rec.AlarmStateBits), k) : IsBitSet(HiByte(rec.AlarmStateBits), 0);
        alarms->AlarmState(k, on);
        alarms->AlarmCaption(k, rec.AlarmLabel[k]);
        // A sequence's trigger "Disabled" (code 64) fades its caption; a text of another length is
        // not a sequence and changes nothing.
        const QString &seq = rec.AlarmSeq[k];
        if (seq.size() == 11)
            alarms->AlarmEnabled(k, seq[0].unicode() != 64);
    }

    meter->cmdLogNow()->setEnabled(true);
}

} // namespace

void UpdateData(qint16 idx, bool rowFlag)
{
    if (AppClosing)
        return;
    if (!isValidIDx(idx))
        return;
    frmMeter *meter = MeterAt(idx);
    const LocationRecord *rec = LocationAt(idx);
    if (!meter || !rec)
        return;

    if (rowFlag) {
        if (QTreeWidgetItem *row = FindSiteRow(meter->HostPortIDx()))
            updateRow(*rec, row);
    }

    if (AppClosing)
        return;
    if (!meter->Connected())
        return;
    updateWindow(*rec, meter);
}
