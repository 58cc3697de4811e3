/*
 * Holds a private copy of one script's text along with the file's time stamp, which a later check
 * compares with the file on disk. Load drops the previous copy first, so a failed load leaves no
 * old text behind.
 */
#include "tools/debugger/DebuggerScript.h"

#include <cstring>

#include "framework/FileSystem.h"
#include "gui/UserInterface.h"

kqDebuggerScript::kqDebuggerScript()
	: mProgram(nullptr), mInterface(nullptr), mContents(nullptr), mModifiedTime(0) {
}

kqDebuggerScript::~kqDebuggerScript() {
	Unload();
	mFilename.Clear();
}

void kqDebuggerScript::Unload() {
	delete[] mContents;
	mContents = nullptr;
	if (mInterface != nullptr && uiManager != nullptr) {
		uiManager->DeAlloc(mInterface);
	}
	mInterface = nullptr;
	mProgram = nullptr;
}

bool kqDebuggerScript::Load(const char *filename) {
	Unload();
	mFilename = filename;
	void *buffer = nullptr;
	const int size = fileSystem->ReadFile(mFilename.c_str(), &buffer, &mModifiedTime);
	if (size < 0 || buffer == nullptr) {
		return false;
	}
	// The extra byte holds a terminating null, so the contents read as a C string.
	mContents = new char[size + 1];
	memcpy(mContents, buffer, static_cast<size_t>(size));
	mContents[size] = '\0';
	fileSystem->FreeFile(buffer);
	return true;
}

bool kqDebuggerScript::IsFileModified(bool updateTime) {
	time_t current = 0;
	fileSystem->ReadFile(mFilename.c_str(), nullptr, &current);
	const bool modified = current > mModifiedTime;
	if (updateTime) {
		mModifiedTime = current;
	}
	return modified;
}
