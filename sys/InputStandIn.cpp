// Stand-ins for the renderer's configuration record and the tic counter; see InputStandIn.h.

#include "sys/InputStandIn.h"

glconfig_t glConfig;

int com_ticNumber = 0;
