#include "modWorkspace.h"

// The workspace reader and writer come with the workspace file's own work. Until then nothing is
// written or read, and both report failure, so a site removal is abandoned instead of losing sites.
bool ProcessWorkSpaceSave()
{
    return false;
}

bool ProcessWorkSpaceLoad()
{
    return false;
}
