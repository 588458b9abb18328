// The program options in Settings.ini, section QarnGUI: the poll interval, staying connected
// when a site stops answering, and which workspace is loaded at start.
#pragma once
#include <QString>
#include <QtGlobal>

inline const QString OptionsSection = QStringLiteral("QarnGUI");
// The shortest poll interval in ms.
inline constexpr qint16 MinScanInterval = 200;

// The poll interval a text stands for: its leading number, raised to 200 when smaller (an empty or
// non-numeric text reads as 0); a number outside -32768 to 32767 is an overflow, logged under the procedure
// name, and gives 200.
qint16 ScanIntervalFromText(const QString &text, const QString &procedure = QStringLiteral("Main"));
// ScanInterval of the options file through that rule; every reader of the value uses it.
qint16 ReadScanIntervalSetting();
// ForceConnect of the options file: on only when its leading number is 1.
bool ReadForceConnectSetting();
