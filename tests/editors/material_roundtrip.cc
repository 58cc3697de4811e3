// The material editor as a new user meets it, without a window: opens DIR/base/materials/
// test.mtr through the real declaration manager, changes the blend of the first stage of
// "textures/edited", saves, undoes, saves again. After each save the file is copied to
// DIR/after_change.mtr and DIR/after_undo.mtr for the driver to compare. Prints
// "material roundtrip: ok" and ends with 0, else names what failed and ends with 1.
//
// usage: material_roundtrip DIR

#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/DeclManagerLocal.h"
#include "framework/FileSystemLocal.h"
#include "framework/KeyInput.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "tests/support/CountingQgl.h"
#include "tests/support/ProgramServices.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestThreads.h"
#include "tools/imgui/materialeditor/MaterialDef.h"
#include "tools/imgui/materialeditor/MaterialDocManager.h"
#include "zxlib/Lib.h"

namespace {

int Fail(const std::string &what) {
	printf("material roundtrip: FAILED: %s\n", what.c_str());
	return 1;
}

int Run(const std::string &dir) {
	namespace fs = std::filesystem;
	const std::string file = dir + "/base/materials/test.mtr";
	ImGuiTools::MaterialDocManager manager;
	MaterialDefManager::InitializeMaterialDefLists();
	manager.SetSelectedMaterial(const_cast<zxMaterial *>(declManager->FindMaterial("textures/edited", false)));
	ImGuiTools::MaterialDoc *doc = manager.GetCurrentMaterialDoc();
	if (!doc || doc->GetStageCount() != 2) {
		return Fail("textures/edited did not open with its two stages");
	}
	doc->SetAttribute(0, "blend", "filter");
	manager.SaveMaterial(doc);
	if (doc->modified) {
		return Fail("the changed material was not saved");
	}
	fs::copy_file(file, dir + "/after_change.mtr", fs::copy_options::overwrite_existing);
	manager.Undo();
	manager.SaveMaterial(doc);
	fs::copy_file(file, dir + "/after_undo.mtr", fs::copy_options::overwrite_existing);
	MaterialDefManager::DestroyMaterialDefLists();
	return 0;
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		printf("usage: material_roundtrip DIR\n");
		return 2;
	}
	const std::string dir = argv[1];
	InstallProgramServices();
	InstallTestHosts();
	zxLib::cvarSystem = cvarSystem;
	zxLib::Init();
	cmdSystem->Init();
	cvarSystem->Init();
	zxCVar::RegisterStaticVars();
	zxKeyInput::Init();
	cvarSystem->SetCVarString("fs_basepath", dir.c_str());
	cvarSystem->SetCVarString("fs_savepath", (dir + "/save").c_str());
	cvarSystem->SetCVarString("fs_devpath", dir.c_str());
	RestartTestThreads();
	fileSystemLocal.Init();
	fileSystem = &fileSystemLocal;
	zxLib::fileSystem = &fileSystemLocal;
	int result = 0;
	{
		zxCountingQgl qgl;
		zxImageManager::image_preload.SetBool(false);
		globalImages->Init();
		declManagerLocal.Init();
		try {
			result = Run(dir);
		} catch (const zxException &e) {
			result = Fail(e.error);
		}
		declManagerLocal.Shutdown();
		globalImages->PurgeAllImages();
		globalImages->Shutdown();
	}
	fileSystemLocal.Shutdown(false);
	zxKeyInput::Shutdown();
	cvarSystem->Shutdown();
	cmdSystem->Shutdown();
	zxLib::ShutDown();
	if (result == 0) {
		printf("material roundtrip: ok\n");
	}
	return result;
}
