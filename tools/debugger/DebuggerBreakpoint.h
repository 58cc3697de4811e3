#ifndef NORV_TOOLS_DEBUGGER_DEBUGGERBREAKPOINT_H
#define NORV_TOOLS_DEBUGGER_DEBUGGERBREAKPOINT_H

// One breakpoint of the script-debugger server, as the debugger application asked for it.

#include "zxlib/Str.h"

class kqDebuggerBreakpoint {
public:
	// An identifier of -1 takes the next one of the process-wide counter.
	kqDebuggerBreakpoint(const char *filename, int lineNumber, int id = -1, bool onceOnly = false);

	const char *GetFilename() const { return mFilename.c_str(); }
	int GetLineNumber() const { return mLineNumber; }
	int GetID() const { return mID; }
	bool GetOnceOnly() const { return mOnceOnly; }

private:
	bool mEnabled;
	bool mOnceOnly;
	int mID;
	int mLineNumber;
	zxStr mFilename;

	// Only the server thread creates breakpoints.
	static int mNextID;
};

#endif
