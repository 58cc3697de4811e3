#ifndef NORV_TESTS_SUPPORT_TESTTHREADS_H
#define NORV_TESTS_SUPPORT_TESTTHREADS_H

// The file system starts its download thread, which needs the numbered locks and events.
// Tests that start it begin from fresh ones, whatever an earlier test of the same program
// left behind; no thread may be running.

#include "sys/Sys.h"

inline void RestartTestThreads() {
	Sys_ShutdownThreads();
	Sys_InitThreads();
}

#endif
