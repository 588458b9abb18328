// Showing a site record: its main-list line (with the row flag) and, while the site is connected,
// what its monitor window shows (the caption and the display state of the site); the window, when
// there is one, draws from the record as it is told.
#pragma once
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

struct ChannelInfo;
struct LocationRecord;

class SiteState;

// Called after the values page (with the row) and after the settings page (window only). Does
// nothing while the program closes or for a site that its table no longer holds. With the row
// flag the site's line shows the record's values as they are now (ShowLineValues).
void UpdateData(SiteState *site, bool rowFlag);

// The threshold of a gauge for a limit alarm: the tolerance (percent) times 2.55, or times 1.2 on
// the third channel (channel index 2), to the nearest whole number with halves to even; empty when
// the result does not fit a byte.
std::optional<quint8> GaugeThreshold(int channelIndex, quint8 tolerance);

// The number pattern of readings and scale ends in the list and the window: single-precision
// values written from their 7 significant digits.
QString ReadingText(float value, const QString &pattern);

// The unit text shown after a channel's reading: the channel's Units, except that on the
// temperature channel (index 2) a unit text naming a degree scale ("°C" or "°F", blanks and letter
// case aside) names the scale the reading is in. The program converts that channel to Fahrenheit
// whenever the unit reports it does not use Celsius, while the text is a label the unit keeps on
// its own: the two may disagree, and the reading must not appear under the other scale's sign.
QString ShownUnits(const ChannelInfo &channel, int channelIndex, bool celsius);

// The main list's cells of a record, in column order after the line's text: name, ch1-ch4
// (reading and units), cust and ext (the two lamps, "1"/"0"), relays (the six relays).
constexpr int ListValueCount = 8;
std::array<QString, ListValueCount> SiteListValues(const LocationRecord &rec);
