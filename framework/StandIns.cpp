// Null services of subsystems not built yet; see StandIns.h.

#include "framework/StandIns.h"

zxSession *session = nullptr;
zxConsole *console = nullptr;
zxRenderSystem *renderSystem = nullptr;
zxAsyncClient zxAsyncNetwork::client;
zxDeclManager *declManager = nullptr;
zxFileListing *fileListing = nullptr;
dmapGlobals_t dmapGlobals;

void DebuggerServerPrint(const char *text) {
}
