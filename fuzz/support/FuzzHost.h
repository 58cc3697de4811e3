#ifndef NORV_FUZZ_SUPPORT_FUZZHOST_H
#define NORV_FUZZ_SUPPORT_FUZZHOST_H
// Installs quiet hosts and starts the library; call first in LLVMFuzzerTestOneInput.
void FuzzInitHosts();
#endif
