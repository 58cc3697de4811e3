// Null services of subsystems not built yet; see StandIns.h.

#include "framework/StandIns.h"

zxSession *session = nullptr;
zxRenderSystem *renderSystem = nullptr;
zxAsyncServer zxAsyncNetwork::server;
zxAsyncClient zxAsyncNetwork::client;
zxSoundSystem *soundSystem = nullptr;
zxDeclManager *declManager = nullptr;
zxFileListing *fileListing = nullptr;
dmapGlobals_t dmapGlobals;

void ImGuiTools::MaterialEditorPrintConsole(const char *text) {
}

void DebuggerServerPrint(const char *text) {
}
