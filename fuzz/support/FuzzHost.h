#ifndef NORV_FUZZ_SUPPORT_FUZZHOST_H
#define NORV_FUZZ_SUPPORT_FUZZHOST_H
// Installs quiet hosts and starts the library; call first in LLVMFuzzerTestOneInput.
void FuzzInitHosts();

#include <cstddef>
#include <cstdint>

class zxTestFileSystem;

// The input as the in-memory file of the given name, on one file system kept for the whole
// run and installed as the library's.
zxTestFileSystem &FuzzInputAsFile(const char *name, const uint8_t *data, size_t size);
#endif
