/*
 * Carries out the settings window's single Submits and its Submit-all runs against a SettingsSite.
 * A single Submit checks its input first, then whether the site is still there. Only then does it
 * write the value into the site's LocationRecord and queue a command built from the stored value.
 * The All functions pass every field of a page through runAll. It checks the site once, marks the
 * run pending before any command is queued, and counts the fields queued. It prints each refused
 * field to the event list and ends the run at once when nothing was queued. The refusal functions
 * give the reasons shown on those skipped lines.
 */
#include "SettingsSubmits.h"

#include "AlarmSequence.h"
#include "EventList.h"
#include "SettingChecks.h"
#include "SettingsSite.h"
#include "SystemServices.h"
#include "modConvert.h"
#include "modMain.h"

namespace SettingsSubmit {

namespace {
// Caption "Delay 3" and reason "empty" give "Not sent: Delay 3 (empty)".
QString skippedLine(const QString &caption, const QString &reason)
{
    return QStringLiteral("Not sent: ") + caption + QStringLiteral(" (") + reason + QLatin1Char(')');
}

// Runs a page's Submits for a Submit-all run; each field is (caption, refusal, submit).
template <typename Each>
SubmitAllResult runAll(SettingsSite &site, INETThread::SubmitAllRun run, Each &&forEachField)
{
    SubmitAllResult result;
    // A gone site returns zero queued and no skipped lines, after checkPresent has shown its
    // message; no run is begun.
    if (!site.checkPresent())
        return result;
    // Read once, so every skipped line of the run is printed under the same key.
    const QString key = site.siteKey();
    // Marked pending before the first command is queued, so the length changes that command causes
    // already count for the run.
    site.beginSubmitAll(run);
    forEachField([&](const QString &caption, const QString &refusal, const std::function<bool()> &submit) {
        // The refusal is worked out before submit is called; a submit that still returns false
        // neither counts nor adds a skipped line.
        if (!refusal.isEmpty()) {
            result.skipped << skippedLine(caption, refusal);
            PrintMsg(key, result.skipped.last(), false);
        } else if (submit()) {
            ++result.queued;
        }
    });
    // With nothing queued, no command will end the run, so it is ended here and the button is
    // reset.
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
    // For a bound of 100, the text "120" gives "120 is outside 0 to 100".
    return text + QStringLiteral(" is outside 0 to ") + QString::number(bound);
}

QString LabelRefusal(const QString &text)
{
    // Quotes are taken out before the checks, as Label does before its own check.
    const QString t = SettingChecks::StripQuotes(text);
    if (t.isEmpty())
        return QStringLiteral("empty");
    if (SettingChecks::HasRefusedCharacter(t))
        return QStringLiteral("holds &, =, # or ?");
    return {};
}

QString AlarmRefusal(const QString &sequence, const QString &label)
{
    // The sequence is checked before the label, so a text with faults in both reports only the
    // sequence.
    const QString s = AlarmSequence::SequenceRefusal(sequence);
    if (!s.isEmpty())
        return QStringLiteral("sequence ") + s;
    if (SettingChecks::HasRefusedCharacter(label))
        return QStringLiteral("label holds &, =, # or ?");
    return {};
}

QString AlarmRefusedMessage(int alarm)
{
    return QStringLiteral("The label and the alarm sequence cannot contain &, =, # or ?, and an alarm needs an "
                          "event, three actions and pauses from 0 to %1.  %2 was not sent.")
        .arg(AlarmSequence::MaxPause)
        .arg(AlarmCaption(alarm));
}

bool ByteField(SettingsSite &site, ByteFamily family, int index, const QString &text)
{
    // Read once; the same number goes into the range check, the stored byte and the command.
    const double v = ReadNumber(text);
    if (!SettingChecks::ByteValueAccepted(v, Info(family).bound) || !site.checkPresent())
        return false;
    LocationRecord *rec = site.record();
    quint8 &field = ByteField(*rec, family, index);
    // When ToWhole gives no value, the field keeps its previous byte.
    field = ToWhole<quint8>(v).value_or(field);
    return site.send(ByteFieldCommand(family, index, field, v));
}

bool Scalar(SettingsSite &site, int index, const QString &text)
{
    const std::optional<float> v = SettingChecks::ScalarValue(text);
    if (!v || !site.checkPresent())
        return false;
    ChannelInfo &ch = site.record()->Channels.at(static_cast<size_t>(index));
    // Stored first, so the command carries the same single-precision value that the record holds.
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
    // All four octets are checked before the site or the record is touched, so one bad part leaves
    // the record and the unit as they were.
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
    const QString host =
        QStringLiteral("%1.%2.%3.%4").arg(values[0]).arg(values[1]).arg(values[2]).arg(values[3]);
    // A static address that another site of the list has already: refused before the unit is
    // sent anything, since a unit that moved there could not be told apart from the other site.
    if (staticEnabled && site.refuseAddressOfOther(host))
        return false;
    // Written only after the duplicate check, so a refused address is never stored.
    LocationRecord *rec = site.record();
    rec->StaticIP = values;
    rec->StaticIPEnabled = staticEnabled;
    const UnitCommand command = AddressCommand(rec->StaticIP, rec->StaticIPEnabled);
    // Without a static address there is nowhere to move the site, so no follow-up is queued.
    if (!staticEnabled)
        return site.send(command);
    return site.sendAddressChange(command, host);
}

bool Password(SettingsSite &site, int box, const QString &text)
{
    // No presence check here; send makes it and shows the gone message.
    if (!SettingChecks::PasswordAccepted(text))
        return false;
    const UnitCommand command = PasswordCommand(box, text);
    // isAdmin reads 0 for a gone site, so that case falls through to send, which refuses it with
    // the message.
    if (box == 0 && site.isAdmin())
        return site.sendAdminPassword(command, text);
    return site.send(command);
}

bool Alarm(SettingsSite &site, int alarm, const QString &sequence, const QString &label)
{
    // Both texts are checked before the site, so a refused alarm shows this message even when the
    // site is gone.
    if (!AlarmRefusal(sequence, label).isEmpty()) {
        MsgBox::show(MsgBox::Information, ProgramTitle(), AlarmRefusedMessage(alarm));
        return false;
    }
    if (!site.checkPresent())
        return false;
    const auto i = static_cast<size_t>(alarm);
    site.record()->AlarmSeq.at(i) = sequence;
    // Sequence and label go to the same site in this order; the label's send alone decides the
    // result.
    site.send(SequenceCommand(alarm, sequence));
    site.record()->AlarmLabel.at(i) = label;
    return site.send(AlarmLabelCommand(alarm, label));
}

SubmitAllResult AllSettings(SettingsSite &site, const std::function<QString(ByteFamily, int)> &boxText)
{
    return runAll(site, INETThread::SettingsRun, [&](auto &&field) {
        // Fields go in the order of ByteFamilies and then by ascending index.
        for (ByteFamily family : ByteFamilies)
            for (int i = 0; i < Info(family).count; ++i) {
                const QString text = boxText(family, i);
                // The refusal and the submit use the same text, read once from the box.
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

SubmitAllResult AllSequences(SettingsSite &site, int shown, const QString &sequence, const QString &label,
                             const AlarmValues &others)
{
    return runAll(site, INETThread::SequencesRun, [&](auto &&field) {
        const auto each = [&](int alarm, const QString &s, const QString &l) {
            field(AlarmCaption(alarm), AlarmRefusal(s, l), [&] { return Alarm(site, alarm, s, l); });
        };
        // A shown index outside 0 to AlarmCount, such as -1, skips the page's own values; every
        // alarm then comes from others or the record.
        if (shown >= 0 && shown < AlarmCount)
            each(shown, sequence, label);
        for (int i = 0; i < AlarmCount; ++i) {
            if (i == shown)
                continue;
            // Fetched again for each alarm: once a submit finds the site gone, the loop stops
            // instead of reading a null record.
            const LocationRecord *rec = site.record();
            if (!rec)
                break;
            // When others is given, it supplies every alarm but the shown one, and the record is
            // not read for those values.
            const auto [s, l] = others ? others(i) : std::pair{rec->AlarmSeq[i], rec->AlarmLabel[i]};
            each(i, s, l);
        }
    });
}

} // namespace SettingsSubmit
