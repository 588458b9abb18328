// Software-log formats of a site.
#pragma once
#include <QtGlobal>

// Gives a site the text (0), CSV (1) or HTML (2) log templates and adjusts its log file's
// extension. The templates themselves are added with the software-log cycle.
void SetDefaultLogFormat(qint16 idx, int type);
