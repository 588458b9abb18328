/*
 * Keeps the one options object and moves its Settings.ini options in and out through the INI
 * helpers. Every path that sets the scan interval runs through setScanInterval, so once set the
 * interval is never below MinScanInterval.
 */
#include "ProgramOptions.h"

#include "modConvert.h"

ProgramOptions &Options()
{
    static ProgramOptions options;
    return options;
}

void ProgramOptions::setProgramFolder(const QString &folder)
{
    SetDefaultIniFile(folder + QStringLiteral("/Settings.ini"));
    m_dataFolder = folder + QStringLiteral("/data");
    m_carrierListFile = folder + QStringLiteral("/CarrierList.txt");
}

void ProgramOptions::setScanInterval(qint16 ms)
{
    // An interval below the minimum, including 0 or a negative value read from the file, is raised
    // to MinScanInterval rather than refused.
    m_scanInterval = qMax(ms, MinScanInterval);
}

void ProgramOptions::readConnectionOptions()
{
    setScanInterval(ReadScanIntervalSetting());
    m_forceConnect = ReadForceConnectSetting();
}

void ProgramOptions::readLoadOption()
{
    m_loadOpt =
        ToWhole<quint8>(ReadNumber(ReadIniString(OptionsSection, QStringLiteral("LoadOPT")))).value_or(0);
}

void ProgramOptions::saveOptions(bool forceConnect, const QString &constFile, const QString &intervalText)
{
    m_forceConnect = forceConnect;
    WriteIniString(OptionsSection, QStringLiteral("ForceConnect"),
                   forceConnect ? QStringLiteral("1") : QStringLiteral("0"));
    // LoadOPT is written back as it is held in memory, not taken from the window's choices.
    WriteIniString(OptionsSection, QStringLiteral("LoadOPT"), QString::number(m_loadOpt));
    WriteIniString(OptionsSection, QStringLiteral("LoadCONSTFILE"), constFile);
    WriteIniString(OptionsSection, QStringLiteral("ScanInterval"), intervalText);
    setScanInterval(ScanIntervalFromText(intervalText));
}
