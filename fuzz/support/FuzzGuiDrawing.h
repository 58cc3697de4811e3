#ifndef NORV_FUZZ_SUPPORT_FUZZGUIDRAWING_H
#define NORV_FUZZ_SUPPORT_FUZZGUIDRAWING_H

// GUIs that draw: the GUI system of FuzzGui.h with the made-up font family of the GUI tests
// in the scratch game data and the render system's 2D side alone, the model the device
// context's pictures go to. Started once per run.

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/FileSystemLocal.h"
#include "fuzz/support/FuzzGui.h"
#include "renderer/GuiModel.h"
#include "renderer/RenderLocal.h"
#include "tests/renderer/FontTestSupport.h"

inline void FuzzStartGuiDrawing() {
	static bool started = [] {
		const std::string &root = FuzzStartFileSystem();
		std::filesystem::create_directories(root + "/base/fonts/english");
		for (int size : { 12, 24, 48 }) {
			std::ofstream(root + "/base/fonts/english/fontImage_" + std::to_string(size) + ".dat", std::ios::binary)
				<< zxTestFontFile(size);
		}
		fileSystemLocal.ClearDirCache();
		FuzzStartGuis();
		cvarSystem->SetCVarString("sys_lang", "english");
		if (tr.guiModel == nullptr) {
			tr.guiModel = new zxGuiModel;
		}
		tr.guiModel->Clear();
		uiManagerLocal.Init();
		return true;
	}();
	(void)started;
}

#endif
