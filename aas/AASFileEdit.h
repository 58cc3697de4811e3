#ifndef NORV_AAS_AASFILEEDIT_H
#define NORV_AAS_AASFILEEDIT_H

// The navigation file for the code that makes one (the navigation compiler): the
// implementation class with its life-cycle operations, writing, loading and optimisation.
// The game module and other readers use zxAASFile (AASFile.h) and AASFileManager only.

#include "aas/AASFileLocal.h"

#endif
