// Library start-up and shutdown: the fixed order in which the core and math libraries
// bring up and take down their process-wide state.

#include "zxlib/Dict.h"
#include "zxlib/Heap.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"
#include "zxlib/math/Math.h"
#include "zxlib/math/Polynomial.h"
#include "zxlib/math/Simd.h"

void zxLib::Init() {
	Mem_Init();
	zxStr::InitMemory();
	zxSIMD::Init();
	zxMath::Init();
	zxPolynomial::Test();
	zxDict::Init();
}

void zxLib::ShutDown() {
	zxDict::Shutdown();
	zxStr::ShutdownMemory();
	zxSIMD::Shutdown();
	Mem_Shutdown();
}
