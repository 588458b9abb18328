// Numbers written by a number pattern, as the channel values are shown in the site list, the
// gauges and the software log.
#pragma once
#include <QString>

// Writes value by a pattern such as "0.00", "#,##0.0" or "0": "0" is a digit always shown, "#" a
// digit shown only when needed, "." the decimal point (written with the user's decimal
// separator), "," in the whole part groups the thousands; other characters before and after the
// digits are written as they are. Halves round away from zero, on the value written with
// significantDigits digits (7 for a single-precision value). An empty pattern writes the number
// in its general form.
QString FormatNumber(double value, const QString &pattern, int significantDigits = 15);
