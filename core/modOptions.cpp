#include "modOptions.h"

#include "modConvert.h"
#include "modHelpers.h"
#include "modMain.h"

#include <cmath>

qint16 ScanIntervalFromText(const QString &text, const QString &procedure)
{
    const double v = RoundHalfEven(ReadNumber(text));
    if (!std::isnan(v) && !ToWhole<qint16>(v)) {
        // Outside the 16-bit interval, either way: logged, and the interval falls back to the minimum.
        TrapError(6, QStringLiteral("Overflow"), procedure, QStringLiteral("Module"), QStringLiteral("modMain"),
                  __LINE__);
        return MinScanInterval;
    }
    if (!(v >= MinScanInterval)) // also a NaN
        return MinScanInterval;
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
