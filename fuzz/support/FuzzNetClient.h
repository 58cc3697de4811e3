#ifndef NORV_FUZZ_SUPPORT_FUZZNETCLIENT_H
#define NORV_FUZZ_SUPPORT_FUZZNETCLIENT_H

// What the network client's fuzz hosts share: the fuzzer's clock, which a host moves on
// itself, and the check that ends the run at a broken bound.

#include <cstdlib>

inline unsigned int fuzzClientNow = 100000;

inline unsigned int FuzzClientClock() {
	return fuzzClientNow;
}

inline void FuzzClientCheck(bool ok) {
	if (!ok) {
		abort();
	}
}

#endif
