#ifndef NORV_TOOLS_EDIT_STUB_H
#define NORV_TOOLS_EDIT_STUB_H

// Entry points of tools that exist only on another platform: each Init says so, the rest do
// nothing.

class zxDict;

void TerraneInit();
void TerraneShutdown();
void TerraneRun();
void TerranePrint(const char *text);
void SoundEditorInit(const zxDict *spawnArgs);
void SoundEditorShutdown();
void SoundEditorRun();
void GUIEditorInit();
void GUIEditorShutdown();
void GUIEditorRun();
bool GUIEditorHandleMessage(void *msg);
void DebuggerClientLaunch();
void DebuggerClientInit(const char *cmdline);
void MaterialEditorInit();
void MaterialEditorPrintConsole(const char *text);

#endif
