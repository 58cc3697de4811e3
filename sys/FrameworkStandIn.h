#ifndef NORV_SYS_FRAMEWORKSTANDIN_H
#define NORV_SYS_FRAMEWORKSTANDIN_H

// Stand-ins for the framework services the platform layer calls that do not exist yet: the
// edit field and the file system's path join, under the names and signatures the framework
// gives them. NOTE: each goes when its part of the framework lands. Nothing here is meant
// to grow.

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"

// [SECTION] Edit field

const int MAX_EDIT_LINE = 256;

// Insert-mode line editing; no completion candidates exist before the framework.
class zxEditField {
public:
	zxEditField() { Clear(); }

	void Clear();
	void SetCursor(int c);
	int GetCursor() const { return cursor; }
	char *GetBuffer() { return buffer; }
	void SetBuffer(const char *text);
	void CharEvent(int ch);
	void KeyDownEvent(int key);
	void AutoComplete() {}

private:
	int cursor;
	char buffer[MAX_EDIT_LINE];
};

// [SECTION] File system path join

// base "/" game "/" relativePath, the game folder left out when empty; valid until the
// next call.
const char *FS_BuildOSPath(const char *base, const char *game, const char *relativePath);

#endif
