// Library start-up and shutdown: the fixed order in which the core and math libraries
// bring up and take down their process-wide state.

#include "zxlib/Lib.h"

void zxLib::Init() {
}

void zxLib::ShutDown() {
}
