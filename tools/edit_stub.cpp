// Tools of another platform: their entry points say so and do nothing else.

#include "tools/edit_stub.h"

#include "framework/Common.h"

// Lets callers of these editors link and run without them: the five Init functions print one
// console line each, and the others return at once, leaving their arguments untouched.
void TerraneInit() {
	common->Printf("The level editor Terrane only runs on Win32\n");
}

void TerraneShutdown() {}
void TerraneRun() {}
void TerranePrint(const char *) {}

void SoundEditorInit(const zxDict *) {
	common->Printf("The Sound Editor only runs on Win32\n");
}

void SoundEditorShutdown() {}
void SoundEditorRun() {}

void GUIEditorInit() {
	common->Printf("The GUI Editor only runs on Win32\n");
}

void GUIEditorShutdown() {}
void GUIEditorRun() {}

// The answer is false for every message, and the pointer is not read, so null will do.
bool GUIEditorHandleMessage(void *) {
	return false;
}

void DebuggerClientLaunch() {}

void DebuggerClientInit(const char *) {
	common->Printf("The Script Debugger Client only runs on Win32\n");
}

void MaterialEditorInit() {
	common->Printf("The Material editor only runs on Win32\n");
}

void MaterialEditorPrintConsole(const char *) {}
