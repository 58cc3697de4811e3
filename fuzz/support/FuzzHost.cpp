// Hosts for fuzz targets: prints are dropped, Error throws zxException (targets catch it:
// a reported error is a correct answer to bad data), FatalError aborts so the fuzzer
// reports it.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "fuzz/support/FuzzHost.h"
#include "tests/support/ProgramServices.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

[[noreturn]] void zxFuzzCommon::Error(const char *fmt, ...) {
	char text[1024];
	va_list args;
	va_start(args, fmt);
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	throw zxException(text);
}

[[noreturn]] void zxFuzzCommon::FatalError(const char *fmt, ...) {
	va_list args;
	va_start(args, fmt);
	vfprintf(stderr, fmt, args);
	va_end(args);
	fputc('\n', stderr);
	abort();
}

void FuzzInitHosts() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	static zxFuzzCommon fuzzCommon;
	InstallHostsAsEngine(&fuzzCommon, &TestSys());
	zxLib::sys = &TestSys();
	zxLib::common = &fuzzCommon;
	zxLib::Init();
}

// The fuzz targets' composition root: libFuzzer calls this once, before any input.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	InstallProgramServices();
	return 0;
}

zxTestFileSystem &FuzzInputAsFile(const char *name, const uint8_t *data, size_t size) {
	static zxTestFileSystem *fs = new zxTestFileSystem();
	zxLib::fileSystem = fs;
	fs->AddFile(name, std::string(reinterpret_cast<const char *>(data), size));
	return *fs;
}
