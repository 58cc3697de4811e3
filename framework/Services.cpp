// The one home of the engine-wide service pointers; see Services.h. Each starts at its
// stand-in or null until a composition root installs the real object.

#include "framework/Services.h"

#include "aas/AASFileManager.h"
#include "cm/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/ConsoleLocal.h"
#include "framework/DeclManagerLocal.h"
#include "framework/EventLoop.h"
#include "framework/FileSystemLocal.h"
#include "framework/MatBuildTools.h"
#include "framework/GameInterface.h"
#include "framework/RenderBumpTools.h"
#include "framework/ScriptDebugger.h"
#include "framework/SessionLocal.h"
#include "framework/ServicesLocal.h"
#include "framework/StandIns.h"
#include "framework/UsercmdGen.h"
#include "framework/async/NetworkSystemLocal.h"
#include "gui/UserInterface.h"
#include "renderer/Cinematic.h"
#include "renderer/Image.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderSystem.h"
#include "sys/ImGuiHooks.h"
#include "sys/Sys.h"
#include "tools/compilers/aas/AASCompiler.h"
#include "tools/compilers/dmap/MapCompiler.h"
#include "tools/compilers/roqvq/RoQCompiler.h"
#include "tools/imgui/EditorTools.h"

// Platform (Sys_InstallServices).
zxSys *sys = nullptr;

// Framework core, file system and declarations (Framework_InstallServices).
zxCommon *common = nullptr;
zxCVarSystem *cvarSystem = nullptr;
zxCmdSystem *cmdSystem = nullptr;
zxConsole *console = nullptr;
zxEventLoop *eventLoop = nullptr;
zxUsercmdGen *usercmdGen = nullptr;
zxFileSystem *fileSystem = nullptr;
zxDeclManager *declManager = nullptr;

// The game module's interfaces, set when the module loads.
zxGame *game = nullptr;
zxGameEdit *gameEdit = nullptr;

// Renderer (R_InstallServices). The window fills the configuration record, which the render
// system owns.
zxRenderSystem *renderSystem = nullptr;
zxImageManager *globalImages = nullptr;
zxImageBuildList *imageBuildList = nullptr;
zxRenderModelManager *renderModelManager = nullptr;
glconfig_t glConfig;
void (*R_GiveSoundWindow)(const zxMaterial *material) = nullptr;
void (*imguiSelectTexture)(int unit) = nullptr;
unsigned int (*R_LevelShotTexture)(const char *path) = nullptr;
bool (*renderModeInfo)(int *width, int *height, int mode) = nullptr;

// Collision model (CM_InstallServices).
zxCollisionModelManager *collisionModelManager = nullptr;

// Map compiler (Dmap_InstallServices).
zxMapCompiler *mapCompiler = nullptr;

// RoQ encoder (RoQ_InstallServices).
zxRoQCompiler *roqCompiler = nullptr;

// Folder material builder and flat bump-map baker (MatBuild_InstallServices,
// RenderBumpFlat_InstallServices).
zxMatBuilder *matBuilder = nullptr;
zxFlatBumpBaker *flatBumpBaker = nullptr;
// Bump-map baker (RenderBump_InstallServices).
zxRenderBumpTool *renderBumpTool = nullptr;

// Navigation files (AAS_InstallServices).
zxAASFileManager *AASFileManager = nullptr;

// Navigation compiler (AASCompiler_InstallServices).
zxAASCompiler *aasCompiler = nullptr;

// The game module's network interface, which forwards to the hub; set from program start.
zxNetworkSystem *networkSystem = &networkSystemLocal;

// The session (Framework_InstallServices).
zxSession *session = nullptr;

// GUI system (GUI_InstallServices); null in programs that do not link it.
zxUserInterfaceManager *uiManager = nullptr;
bool (*UI_IsUserInterfaceScaledTo43)(const zxUserInterface *gui) = nullptr;

// The client's ImGui windows: the framework's menus and the editors (Framework_InstallServices).
zxImGuiWindows *imguiWindows = nullptr;

// The in-game editors (Editors_InstallServices); null in norvded and wherever they are not linked.
zxEditorTools *editorTools = nullptr;

// The script-debugger server (Debugger_InstallServices); null where it is not linked.
zxScriptDebugger *scriptDebugger = nullptr;

// Sound system (S_InstallServices); null in programs that do not link it.
zxSoundSystem *soundSystem = nullptr;

void Framework_InstallServices() {
	common = &commonLocal;
	cvarSystem = CVarSystem_Local();
	cmdSystem = CmdSystem_Local();
	console = &localConsole;
	eventLoop = EventLoop_Local();
	usercmdGen = UsercmdGen_Local();
	fileSystem = &fileSystemLocal;
	declManager = &declManagerLocal;
	session = &sessLocal;
	imguiWindows = ImGuiWindows_Local();
}
