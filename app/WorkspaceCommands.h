// The main window's workspace commands: the File menu's Load, Save and Save As..., and the choice
// of the workspace loaded at start (command line, else the auto-load option). They run the reader
// and writer the window holds, which tests replace to watch the calls; a save asks and tells what
// ui/WorkspaceSaving asks and tells.
#pragma once
#include <QObject>

#include <functional>

class WorkspaceCommands : public QObject
{
    Q_OBJECT
public:
    // load and save are read at each call, so a reader or writer put in place later is used.
    WorkspaceCommands(const std::function<bool()> &load, const std::function<bool()> &save,
                      QObject *parent = nullptr);

    // Chooses and loads the start-up workspace; one that could not be loaded leaves an empty,
    // unmodified list under its name.
    void loadAtStart();
    void mnuLoad_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();

private:
    // False when the workspace could not be loaded (the user was told).
    bool loadOrShowName();

    const std::function<bool()> &m_load;
    const std::function<bool()> &m_save;
};
