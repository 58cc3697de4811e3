#ifndef NORV_FUZZ_SUPPORT_FUZZNETCLIENT_H
#define NORV_FUZZ_SUPPORT_FUZZNETCLIENT_H

// What the network client's fuzz hosts share: the fuzzer's clock, which a host moves on
// itself, the check that ends the run at a broken bound, and a client whose port is bound to
// 127.0.0.1, so nothing it sends leaves the machine.

#include <cstdlib>

#include "framework/CVarSystem.h"
#include "framework/Session.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "fuzz/support/FuzzFramework.h"

inline unsigned int fuzzClientNow = 100000;

inline unsigned int FuzzClientClock() {
	return fuzzClientNow;
}

inline void FuzzClientCheck(bool ok) {
	if (!ok) {
		abort();
	}
}

// The command layer, the fuzzer's clock and the given session, then the client's port on
// the loopback address; once per run.
inline void FuzzStartLoopbackClient(zxSession *inertSession) {
	FuzzStartCommandLayer(false);
	zxAsyncNetwork::client.milliseconds = FuzzClientClock;
	session = inertSession;
	cvarSystem->SetCVarString("net_ip", "127.0.0.1");
	FuzzClientCheck(zxAsyncNetwork::client.InitPort());
}

#endif
