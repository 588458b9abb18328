// Showing a site record: its main-list row (with the row flag) and, while the site is connected,
// what its monitor window shows (the caption and the display state of the site); the window, when
// there is one, draws from the record as it is told.
#pragma once
#include <QString>
#include <QtGlobal>

#include <optional>

class SiteState;

// Called after the values page (with the row) and after the settings page (window only). Does
// nothing while the program closes or for a site that its table no longer holds. Only the cells
// whose text changed are written.
void UpdateData(SiteState *site, bool rowFlag);

// The threshold of a gauge for a limit alarm: the tolerance (percent) times 2.55, or times 1.2 on
// the third channel (channel index 2), to the nearest whole number with halves to even; empty when
// the result does not fit a byte.
std::optional<quint8> GaugeThreshold(int channelIndex, quint8 tolerance);

// The number pattern of readings and scale ends in the list and the window: single-precision
// values written from their 7 significant digits.
QString ReadingText(float value, const QString &pattern);
