// The program's options object: the title and the files fixed at start-up, the options of
// Settings.ini (section QarnGUI), the e-mail settings every workspace carries, and whether the
// program is shutting down. One instance for the life of the process, reached through Options().
#pragma once
#include "EmailSettings.h"
#include "modHelpers.h"
#include "modOptions.h"

#include <QString>
#include <QtGlobal>

class ProgramOptions
{
public:
    // --- Fixed at start-up ------------------------------------------------------------------
    const QString &AppTitle() const { return m_appTitle; } // title, " v", major.minor.revision
    // program folder + "/Settings.ini"; the INI helpers' file when they are given none
    QString SettingsFile() const { return DefaultIniFile(); }
    const QString &DataFolder() const { return m_dataFolder; } // program folder + "/data"
    const QString &CarrierListFile() const
    {
        return m_carrierListFile;
    } // program folder + "/CarrierList.txt"
    // Start-up sets the title and, from the program folder, the three paths above. The single
    // setters are for programs and tests that keep their files elsewhere.
    void setAppTitle(const QString &title) { m_appTitle = title; }
    void setProgramFolder(const QString &folder);
    void setSettingsFile(const QString &path) { SetDefaultIniFile(path); }
    void setDataFolder(const QString &path) { m_dataFolder = path; }
    void setCarrierListFile(const QString &path) { m_carrierListFile = path; }

    // --- The options of Settings.ini --------------------------------------------------------
    // The poll interval in ms; 0 until read, at least MinScanInterval once set.
    qint16 ScanInterval() const { return m_scanInterval; }
    void setScanInterval(qint16 ms);
    // Keep a silent site connected and only empty its queue.
    bool ForceConnect() const { return m_forceConnect; }
    void setForceConnect(bool on) { m_forceConnect = on; }
    // The workspace loaded at start: 0 none, 1 the last one, 2 a fixed one.
    quint8 LoadOPT() const { return m_loadOpt; }
    void setLoadOPT(quint8 choice) { m_loadOpt = choice; }

    // Reads ScanInterval (through ScanIntervalFromText) and ForceConnect from Settings.ini.
    void readConnectionOptions();
    // Reads LoadOPT from Settings.ini; a value that is not a whole number from 0 to 255 reads as 0.
    void readLoadOption();
    // Writes the Options window's choices to Settings.ini: ForceConnect as 1 or 0, LoadOPT, the
    // fixed workspace and the interval's text as typed; the interval then runs at that text through
    // ScanIntervalFromText.
    void saveOptions(bool forceConnect, const QString &constFile, const QString &intervalText);

    // --- E-mail -----------------------------------------------------------------------------
    // The program-wide record; empty until the first workspace load, which replaces it whole.
    EmailSettingsRecord &EmailSettings() { return m_emailSettings; }
    const EmailSettingsRecord &EmailSettings() const { return m_emailSettings; }
    void setEmailSettings(const EmailSettingsRecord &settings) { m_emailSettings = settings; }

    // --- Run state (not an option, never saved) ---------------------------------------------
    // The program is shutting down: set once the main window starts ending the sites.
    bool AppClosing() const { return m_appClosing; }
    void setAppClosing(bool closing) { m_appClosing = closing; }

    static constexpr qint16 MinScanInterval = ::MinScanInterval;

private:
    QString m_appTitle;
    QString m_dataFolder;
    QString m_carrierListFile;
    qint16 m_scanInterval = 0;
    bool m_forceConnect = false;
    quint8 m_loadOpt = 0;
    EmailSettingsRecord m_emailSettings;
    bool m_appClosing = false;
};

// The one instance.
ProgramOptions &Options();
