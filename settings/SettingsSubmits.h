// The Submits of the settings window's unit settings, without the window: each writes the value
// into the site record first, builds the command from the stored value and queues it on the site.
// A value the checks refuse, or a site that is gone, queues nothing (false).
#pragma once
#include "SettingsCommands.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <utility>

class SettingsSite;

namespace SettingsSubmit {

// Limits and delays: the number read from the text, within 0..bound, rounded to the byte stored.
bool ByteField(SettingsSite &site, ByteFamily family, int index, const QString &text);
// A scalar: the whole text a number, stored in single precision.
bool Scalar(SettingsSite &site, int index, const QString &text);
// The enables on the window, sent as soon as they change.
bool AlarmEnable(SettingsSite &site, int index, bool on);
bool ChannelEnable(SettingsSite &site, int index, bool on);
bool TempScale(SettingsSite &site, bool celsius);
// A name: not empty and without "&", "=", "#" or "?"; double quotes and apostrophes are taken out.
bool Label(SettingsSite &site, LabelFamily family, int index, const QString &text);
// The network address: every octet must be a whole number 0 to 255 once rounded, else nothing is
// stored or sent and the user is told. A static address moves the site once its command is through.
bool Address(SettingsSite &site, const std::array<QString, 4> &octets, bool staticEnabled);
// A unit password (box 0 admin, 1 controller, 2 reader). Only the admin password, submitted by an
// admin, becomes the password the program logs in with, once its command is through: the program
// must log in as admin to change settings at all.
bool Password(SettingsSite &site, int box, const QString &text);
// An alarm (index 0-8): its sequence, then its label, each stored in the site record before its
// command is queued. A sequence a unit would not take (a list without a choice, a negative pause)
// or a text holding "&", "=", "#" or "?" is refused as a whole and the user is told.
bool Alarm(SettingsSite &site, int alarm, const QString &sequence, const QString &label);

// A Submit-all run: every field of its page is submitted, whether changed or not; a field whose
// value its own Submit would refuse is skipped, and each skipped field is written to the event
// list. The run is pending on the site until its commands are through (ended at once when nothing
// was queued).
struct SubmitAllResult
{
    int queued = 0;
    QStringList skipped; // the event-list lines
};
SubmitAllResult AllSettings(SettingsSite &site, const std::function<QString(ByteFamily, int)> &boxText);
SubmitAllResult AllLabels(SettingsSite &site, const std::function<QString(LabelFamily, int)> &boxText);
// The alarm shown on the page first, as the page shows it, then every other alarm in ascending
// number as `others` gives it (sequence, label); without `others` as the site record holds it.
using AlarmValues = std::function<std::pair<QString, QString>(int alarm)>;
SubmitAllResult AllSequences(SettingsSite &site, int shown, const QString &sequence, const QString &label,
                             const AlarmValues &others = {});

// Why a field is skipped by a Submit-all run (empty when it is sent).
QString ByteRefusal(ByteFamily family, const QString &text);
QString LabelRefusal(const QString &text);
QString AlarmRefusal(const QString &sequence, const QString &label);
// What the user is told when an alarm's Submit is refused.
QString AlarmRefusedMessage(int alarm);

} // namespace SettingsSubmit
