// Tooltips with the whole text of list cells that their column cuts short. The operator sizes the
// columns of the program's lists (and the window around them), so a long status or message may not
// fit its cell and is shown elided; resting the mouse on such a cell shows the whole text. A cell
// whose text fits keeps what the list shows without this (its own tooltip, or the list's).
#pragma once

class QAbstractItemView;

void ShowCutTextsInToolTips(QAbstractItemView *view);
