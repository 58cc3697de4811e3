// The engine-wide common and sys pointers for the programs that link the core library
// alone. The framework and the platform layer define them beside their objects; a program
// that links those takes their definitions instead of this file.

#include "framework/Common.h"
#include "sys/Sys.h"

zxCommon *common = nullptr;
zxSys *sys = nullptr;
