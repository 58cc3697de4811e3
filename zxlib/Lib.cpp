#include "zxlib/Lib.h"

#include <cstring>

zxSys *zxLib::sys = nullptr;
zxCommon *zxLib::common = nullptr;
zxCVarSystem *zxLib::cvarSystem = nullptr;
zxFileSystem *zxLib::fileSystem = nullptr;
int zxLib::frameNumber = 0;

zxException::zxException(const char *text) {
	strncpy(error, text ? text : "", sizeof(error) - 1);
	error[sizeof(error) - 1] = '\0';
}
