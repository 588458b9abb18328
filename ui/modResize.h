// Minimum and maximum sizes of windows that the operator resizes (the main window, the e-mail
// list window), given in twips.
#pragma once

class QWidget;

// hook true keeps frm between the limits, false takes its limits away again (its earlier minimum
// and maximum size come back). A limit of 0 means its default: 2000 x 1000 twips for the minimum,
// the screen for the maximum. Limits are turned into pixels once, when they are installed; the
// minimum is never below 150 x 100 pixels and the maximum never beyond the window's current screen.
// The limits hold for the whole window, frame included, once the frame is known.
void SetResizeLimits(QWidget *frm, bool hook, int minW = 0, int minH = 0, int maxW = 0, int maxH = 0);

// Brings frm's limits up to date with its frame (a window manager frames a window only after it is
// shown); nothing when frm has no limits.
void RefreshResizeLimits(QWidget *frm);
