// Showing a site record: its main-list row (with the row flag) and, while the window is
// connected, its monitor window.
#pragma once
#include <QtGlobal>

// Called after the values page (with the row) and after the settings page (window only). The
// drawing of the row cells and the widgets is added with the monitor widgets.
void UpdateData(qint16 idx, bool rowFlag);
