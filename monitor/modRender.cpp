#include "modRender.h"

void UpdateData(qint16 idx, bool rowFlag)
{
    Q_UNUSED(idx);
    Q_UNUSED(rowFlag);
}
