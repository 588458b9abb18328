// The settings window's Export and Import buttons: the unit settings the window shows, and the
// site's alarm sequences with their labels, written to a settings file and read back from one.
// Import fills the window's boxes as typing would, ready to be submitted with the pages' own
// Submit buttons (to this unit or, after the file was made from another one, to a new unit); the
// alarm sequences and labels that pass their checks are held by the Alarms page as its edits, from
// where its Submit buttons send them; the site record changes only when they are sent. Export
// writes the alarms as the window holds them. Neither direction talks to the unit.
#pragma once
#include <QObject>

class frmSettings;

class SettingsFileButtons : public QObject
{
    Q_OBJECT
public:
    explicit SettingsFileButtons(frmSettings *window);

    void cmdExport_Click();
    void cmdImport_Click();

private:
    void ProcessSettingsExport(const QString &path);
    void ProcessSettingsImport(const QString &path);

    frmSettings *m_window;
};
