#include "SettingsSubmits.h"

#include "SettingChecks.h"
#include "SettingsSite.h"
#include "SystemServices.h"
#include "modConvert.h"
#include "modMain.h"

namespace SettingsSubmit {

namespace {
QString skippedLine(const QString &caption, const QString &reason)
{
    return QStringLiteral("Not sent: ") + caption + QStringLiteral(" (") + reason + QLatin1Char(')');
}

// Runs a page's Submits for a Submit-all run; each field is (caption, refusal, submit).
template <typename Each>
SubmitAllResult runAll(SettingsSite &site, INETThread::SubmitAllRun run, Each &&forEachField)
{
    SubmitAllResult result;
    if (!site.checkPresent())
        return result;
    const QString key = site.key();
    site.beginSubmitAll(run);
    forEachField([&](const QString &caption, const QString &refusal, const std::function<bool()> &submit) {
        if (!refusal.isEmpty()) {
            result.skipped << skippedLine(caption, refusal);
            PrintMsg(key, result.skipped.last(), false);
        } else if (submit()) {
            ++result.queued;
        }
    });
    if (result.queued == 0)
        site.abandonSubmitAll(run);
    return result;
}
} // namespace

QString ByteRefusal(ByteFamily family, const QString &text)
{
    const int bound = Info(family).bound;
    if (SettingChecks::ByteValueAccepted(ReadNumber(text), bound))
        return {};
    return text + QStringLiteral(" is outside 0 to ") + QString::number(bound);
}

QString LabelRefusal(const QString &text)
{
    const QString t = SettingChecks::StripQuotes(text);
    if (t.isEmpty())
        return QStringLiteral("empty");
    if (SettingChecks::HasRefusedCharacter(t))
        return QStringLiteral("holds &, =, # or ?");
    return {};
}

bool ByteField(SettingsSite &site, ByteFamily family, int index, const QString &text)
{
    const double v = ReadNumber(text);
    if (!SettingChecks::ByteValueAccepted(v, Info(family).bound) || !site.checkPresent())
        return false;
    LocationRecord *rec = site.record();
    quint8 &field = ByteField(*rec, family, index);
    field = ToWhole<quint8>(v).value_or(field);
    return site.send(ByteFieldCommand(family, index, field, v));
}

bool Scalar(SettingsSite &site, int index, const QString &text)
{
    const std::optional<float> v = SettingChecks::ScalarValue(text);
    if (!v || !site.checkPresent())
        return false;
    ChannelInfo &ch = site.record()->Channels.at(static_cast<size_t>(index));
    ch.Scalar = *v;
    return site.send(ScalarCommand(index, ch.Scalar));
}

bool AlarmEnable(SettingsSite &site, int index, bool on)
{
    if (!site.checkPresent())
        return false;
    site.record()->AlarmMonEnabled.at(static_cast<size_t>(index)) = on;
    return site.send(AlarmEnableCommand(index, on));
}

bool ChannelEnable(SettingsSite &site, int index, bool on)
{
    if (!site.checkPresent())
        return false;
    site.record()->Channels.at(static_cast<size_t>(index)).MonitorEnabled = on;
    return site.send(ChannelEnableCommand(index, on));
}

bool TempScale(SettingsSite &site, bool celsius)
{
    if (!site.checkPresent())
        return false;
    site.record()->TempInCelsius = celsius;
    return site.send(TempScaleCommand(celsius));
}

bool Label(SettingsSite &site, LabelFamily family, int index, const QString &text)
{
    const QString t = SettingChecks::StripQuotes(text);
    if (!SettingChecks::LabelAccepted(t) || !site.checkPresent())
        return false;
    LabelField(*site.record(), family, index) = t;
    return site.send(LabelCommand(family, index, t));
}

bool Address(SettingsSite &site, const std::array<QString, 4> &octets, bool staticEnabled)
{
    std::array<quint8, 4> values{};
    for (int k = 0; k < 4; ++k) {
        const std::optional<quint8> v = SettingChecks::OctetValue(octets[k]);
        if (!v) {
            MsgBox::show(MsgBox::Information, ProgramTitle(),
                         QStringLiteral("Each part of the IP address must be a number from 0 to 255.  "
                                        "The address was not sent."));
            return false;
        }
        values[k] = *v;
    }
    if (!site.checkPresent())
        return false;
    LocationRecord *rec = site.record();
    rec->StaticIP = values;
    rec->StaticIPEnabled = staticEnabled;
    const UnitCommand command = AddressCommand(rec->StaticIP, rec->StaticIPEnabled);
    if (!staticEnabled)
        return site.send(command);
    const QString host =
        QStringLiteral("%1.%2.%3.%4").arg(values[0]).arg(values[1]).arg(values[2]).arg(values[3]);
    return site.sendAddressChange(command, host);
}

bool Password(SettingsSite &site, int box, const QString &text)
{
    if (!SettingChecks::PasswordAccepted(text))
        return false;
    const UnitCommand command = PasswordCommand(box, text);
    if (box == 0 && site.isAdmin())
        return site.sendAdminPassword(command, text);
    return site.send(command);
}

SubmitAllResult AllSettings(SettingsSite &site, const std::function<QString(ByteFamily, int)> &boxText)
{
    return runAll(site, INETThread::SettingsRun, [&](auto &&field) {
        for (ByteFamily family : ByteFamilies)
            for (int i = 0; i < Info(family).count; ++i) {
                const QString text = boxText(family, i);
                field(Caption(family, i), ByteRefusal(family, text),
                      [&] { return ByteField(site, family, i, text); });
            }
    });
}

SubmitAllResult AllLabels(SettingsSite &site, const std::function<QString(LabelFamily, int)> &boxText)
{
    return runAll(site, INETThread::LabelsRun, [&](auto &&field) {
        for (LabelFamily family : LabelFamilies)
            for (int i = 0; i < Info(family).count; ++i) {
                const QString text = boxText(family, i);
                field(Caption(family, i), LabelRefusal(text), [&] { return Label(site, family, i, text); });
            }
    });
}

} // namespace SettingsSubmit
