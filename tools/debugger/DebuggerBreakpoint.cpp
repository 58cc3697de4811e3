/*
 * Sets up a breakpoint as enabled, drawing its identifier from a shared counter when the caller
 * passes none.
 */
#include "tools/debugger/DebuggerBreakpoint.h"

int kqDebuggerBreakpoint::mNextID = 1;

kqDebuggerBreakpoint::kqDebuggerBreakpoint(const char *filename, int lineNumber, int id, bool onceOnly)
	: mEnabled(true), mOnceOnly(onceOnly), mID(id), mLineNumber(lineNumber), mFilename(filename) {
	if (id == -1) {
		mID = mNextID++;
	}
	(void)mEnabled;
}
