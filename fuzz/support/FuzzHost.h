#ifndef NORV_FUZZ_SUPPORT_FUZZHOST_H
#define NORV_FUZZ_SUPPORT_FUZZHOST_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "tests/support/TestHost.h"

// The fuzz targets' host: every print is dropped (a recording host would pile them up over a
// run), Error throws zxException with its text (targets catch it: a reported error is a
// correct answer to bad data), FatalError aborts so that the fuzzer reports it.
class zxFuzzCommon : public zxTestCommon {
public:
	void VPrintf(const char *, va_list) override {}
	void Printf(const char *, ...) override {}
	void DPrintf(const char *, ...) override {}
	void Warning(const char *, ...) override {}
	void DWarning(const char *, ...) override {}
	[[noreturn]] void Error(const char *fmt, ...) override;
	[[noreturn]] void FatalError(const char *fmt, ...) override;
};

// Installs the quiet hosts and starts the library; call first in LLVMFuzzerTestOneInput.
void FuzzInitHosts();

class zxTestFileSystem;

// The input as the in-memory file of the given name, on one file system kept for the whole
// run and installed as the library's.
zxTestFileSystem &FuzzInputAsFile(const char *name, const uint8_t *data, size_t size);
#endif
