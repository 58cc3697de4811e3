// Program entry of norv and norvded.

#include <cstdio>

#include "framework/Common.h"
#include "sys/Sys.h"
#include "zxlib/Lib.h"

zxCommon *common = nullptr;
zxSys *sys = nullptr;

int main(int argc, char **argv) {
	zxLib::Init();
	zxLib::ShutDown();
	return 0;
}
