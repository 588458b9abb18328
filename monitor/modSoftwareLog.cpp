#include "modSoftwareLog.h"

void SetDefaultLogFormat(qint16 idx, int type)
{
    Q_UNUSED(idx);
    Q_UNUSED(type);
}
