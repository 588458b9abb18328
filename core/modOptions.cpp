#include "modOptions.h"

#include "modConvert.h"
#include "modHelpers.h"

namespace {
constexpr double MinScanInterval = 200;
constexpr double MaxScanInterval = 32767;
} // namespace

qint16 ScanIntervalFromText(const QString &text)
{
    const double v = RoundHalfEven(ReadNumber(text));
    if (!(v >= MinScanInterval)) // also a NaN
        return static_cast<qint16>(MinScanInterval);
    if (v > MaxScanInterval)
        return static_cast<qint16>(MaxScanInterval);
    return static_cast<qint16>(v);
}

qint16 ReadScanIntervalSetting()
{
    return ScanIntervalFromText(ReadIniString(OptionsSection, QStringLiteral("ScanInterval")));
}

bool ReadForceConnectSetting()
{
    return ReadNumber(ReadIniString(OptionsSection, QStringLiteral("ForceConnect"))) == 1;
}
