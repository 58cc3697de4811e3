#ifndef NORV_ZXLIB_LIB_H
#define NORV_ZXLIB_LIB_H

// The core library's frame: host pointers filled in by the framework before zxLib::Init,
// print and error forwarders, and the recoverable-error exception.

class zxSys;
class zxCommon;
class zxCVarSystem;
class zxFileSystem;

class zxLib {
public:
	static zxSys *sys;
	static zxCommon *common;
	static zxCVarSystem *cvarSystem;
	static zxFileSystem *fileSystem;
	static int frameNumber;

	static void Init();
	static void ShutDown();
};

// Thrown by the framework's Error for a recoverable error; the frame loop catches it.
class zxException {
public:
	char error[1024];

	zxException(const char *text = "");
};

#endif
