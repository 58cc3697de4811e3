#ifndef NORV_TOOLS_DEBUGGER_DEBUGGERSCRIPT_H
#define NORV_TOOLS_DEBUGGER_DEBUGGERSCRIPT_H

// A script file held in memory for a debugger front end; the server makes none.

#include <ctime>

#include "zxlib/Str.h"

class zxProgram;
class zxUserInterface;

class kqDebuggerScript {
public:
	kqDebuggerScript();
	~kqDebuggerScript();

	// False, with no contents, when the file is missing.
	bool Load(const char *filename);
	bool Reload() { return Load(mFilename.c_str()); }
	void Unload();

	const char *GetFilename() const { return mFilename.c_str(); }
	const char *GetContents() const { return mContents; }
	zxProgram *GetProgram() const { return mProgram; }

	bool IsLineCode(int) const { return true; }
	// Whether the file changed since it was read; updateTime keeps the new time stamp.
	bool IsFileModified(bool updateTime = false);

private:
	zxProgram *mProgram;
	zxUserInterface *mInterface;
	char *mContents;
	zxStr mFilename;
	time_t mModifiedTime;
};

#endif
