// A window that holds edits the workspace keeps (the settings window's pages, the master e-mail
// list): asked, it stores them while it stays open. The close of the program asks every open one
// before the workspace is saved and closes them only once the save's outcome is known, so an
// operator who keeps the program open finds the windows as they were.
#pragma once

class EditHolder
{
public:
    // Stores the window's edits where closing the window would store them; the window stays open.
    virtual void StoreEdits() = 0;

protected:
    ~EditHolder() = default;
};
