#ifndef NORV_FUZZ_SUPPORT_FUZZNETSERVER_H
#define NORV_FUZZ_SUPPORT_FUZZNETSERVER_H

// The network server of the server targets: started once per run on a fixed clock, then for
// every input a running game with all slots free. Its port stays closed, so what it answers
// is written in full and goes nowhere.

#include <cstdlib>

#include "framework/async/AsyncNetwork.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"

inline unsigned int FuzzNetServerClock() {
	return 100000;
}

inline zxAsyncServer &FuzzNetServer() {
	FuzzInitHosts();
	static bool started = false;
	zxAsyncServer &server = zxAsyncNetwork::server;
	if (!started) {
		started = true;
		FuzzStartCommandLayer(false);
		server.milliseconds = FuzzNetServerClock;
	}
	server.active = true;
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		server.ClearClient(i);
	}
	return server;
}

inline void FuzzCheck(bool ok) {
	if (!ok) {
		abort();
	}
}

#endif
