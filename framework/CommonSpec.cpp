// The machine's quality level and its settings, the language dictionary and the splash
// screen.

#include "framework/CommonLocal.h"

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "renderer/RenderSystem.h"
#include "sys/Events.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"

int (*zxCommonLocal::systemRam)() = Sys_GetSystemRam;

// [SECTION] Machine spec

void zxCommonLocal::SetMachineSpec() {
	const int sysRam = systemRam();
	Printf("Detected\n\t%i MB of System memory\n\n", sysRam);

	int quality;
	if (sysRam >= 1024) {
		Printf("This system qualifies for Ultra quality!\n");
		quality = 3;
	} else if (sysRam >= 512) {
		Printf("This system qualifies for High quality!\n");
		quality = 2;
	} else if (sysRam >= 384) {
		Printf("This system qualifies for Medium quality.\n");
		quality = 1;
	} else {
		Printf("This system qualifies for Low quality.\n");
		quality = 0;
	}
	cvarSystem->SetCVarInteger("com_imageQuality", quality);
}

namespace {

// A level at which the variable is left as it is.
const int KEEP = -1;

struct machineSpecSetting_t {
	const char *name;
	int value[4]; // low, medium, high, ultra
};

// In the order they are set. image_downSize is written in two spellings; the variable is
// the same one, but a variable created here keeps the spelling it was created with.
const machineSpecSetting_t machineSpecSettings[] = {
	{ "image_anisotropy", { 0, 1, 8, 8 } },
	{ "image_lodbias", { 0, 0, 0, 0 } },
	{ "image_downSize", { 1, 0, KEEP, KEEP } },
	{ "image_downsize", { KEEP, KEEP, 0, 0 } },
	{ "image_forceDownSize", { KEEP, 0, 0, 0 } },
	{ "image_roundDown", { 1, 1, 1, 1 } },
	{ "image_preload", { 1, 1, 1, 1 } },
	{ "image_useAllFormats", { 1, 1, 1, 1 } },
	{ "image_usePrecompressedTextures", { 1, 1, 1, 0 } },
	{ "image_useCompression", { 1, 1, 1, 0 } },
	{ "image_ignoreHighQuality", { 1, KEEP, 0, 0 } },
	{ "s_maxSoundsPerShader", { 1, KEEP, 0, 0 } },
	{ "image_downSizeSpecular", { 1, 0, 0, 0 } },
	{ "image_downSizeBump", { 1, 0, 0, 0 } },
	{ "image_downSizeSpecularLimit", { 64, 64, 64, 64 } },
	{ "image_downSizeBumpLimit", { 256, 256, 256, 256 } },
	{ "image_useNormalCompression", { 2, 2, 0, 0 } },
};

const int machineSpecModes[4] = { 3, 3, 4, 5 };

struct machineSpecBool_t {
	const char *name;
	bool value;
};

// Set at every level; the last four are the game module's and are created here when it
// has not registered them yet.
const machineSpecBool_t machineSpecBools[] = {
	{ "com_purgeAll", false },
	{ "r_forceLoadImages", false },
	{ "g_decals", true },
	{ "g_projectileLights", true },
	{ "g_doubleVision", true },
	{ "g_muzzleFlash", true },
};

} // namespace

void Com_ExecMachineSpec_f(const zxCmdArgs &args) {
	const bool keepMode = zxStr::Icmp(args.Argv(1), "nores") == 0;
	int level = cvarSystem->GetCVarInteger("com_imageQuality");
	if (level < 1 || level > 3) {
		level = 0;
	}

	cvarSystem->SetCVarString("image_filter", "GL_LINEAR_MIPMAP_LINEAR", CVAR_ARCHIVE);
	if (level == 0) {
		// Low passes through 1 so that a renderer watching the variable sees it change.
		cvarSystem->SetCVarInteger("image_anisotropy", 1, CVAR_ARCHIVE);
	}
	for (const machineSpecSetting_t &s : machineSpecSettings) {
		if (s.value[level] != KEEP) {
			cvarSystem->SetCVarInteger(s.name, s.value[level], CVAR_ARCHIVE);
		}
	}
	if (!keepMode) {
		cvarSystem->SetCVarInteger("r_mode", machineSpecModes[level], CVAR_ARCHIVE);
	}

	cvarSystem->SetCVarInteger("r_multiSamples", 0, CVAR_ARCHIVE);
	for (const machineSpecBool_t &b : machineSpecBools) {
		cvarSystem->SetCVarBool(b.name, b.value, CVAR_ARCHIVE);
	}
}

void Com_SetMachineSpec_f(const zxCmdArgs &args) {
	commonLocal.SetMachineSpec();
}

// [SECTION] Language dictionary

void zxCommonLocal::InitLanguageDict() {
	languageDict.Clear();

	zxFileList *files = fileSystem->ListFilesTree("strings", ".lang", true);

	StartupVariable("sys_lang", false);
	zxStr lang = cvarSystem->GetCVarString("sys_lang");

	zxStrList langList = files->GetList();
	FilterLangList(&langList, lang);
	if (langList.Num() == 0) {
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "reset sys_lang");
		lang = cvarSystem->GetCVarString("sys_lang");
		langList = files->GetList();
		FilterLangList(&langList, lang);
	}

	// Several files of one language add up; a later file may add strings.
	for (int i = 0; i < langList.Num(); i++) {
		languageDict.Load(langList[i].c_str(), false);
	}

	fileSystem->FreeFileList(files);
	Sys_InitScanTable();
}

void zxCommonLocal::FilterLangList(zxStrList *list, zxStr lang) {
	static const int FOLDER_LENGTH = 8; // "strings/"
	for (int i = list->Num() - 1; i >= 0; i--) {
		const zxStr &entry = (*list)[i];
		// An entry too short to hold the folder has no language part at all.
		const zxStr name = entry.Length() > FOLDER_LENGTH ? entry.Right(entry.Length() - FOLDER_LENGTH) : zxStr();
		if (zxStr::Icmp(name.Left(lang.Length()).c_str(), lang.c_str()) != 0) {
			list->RemoveIndex(i);
		}
	}
}

void Com_ReloadLanguage_f(const zxCmdArgs &args) {
	commonLocal.InitLanguageDict();
}

// [SECTION] Splash screen

void zxCommonLocal::DrawSplashScreen() {
	if (!renderSystem) {
		return;
	}
	// Without declarations the picture is drawn with no material, as a missing one would be.
	const zxMaterial *material = declManager ? declManager->FindMaterial("splashScreen") : nullptr;
	renderSystem->BeginFrame(renderSystem->GetScreenWidth(), renderSystem->GetScreenHeight());
	renderSystem->DrawStretchPic(0.0f, 0.0f, SCREEN_WIDTH, SCREEN_HEIGHT, 0.0f, 0.0f, 1.0f, 1.0f, material);
	renderSystem->EndFrame(nullptr, nullptr);
}
