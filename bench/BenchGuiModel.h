#ifndef NORV_BENCH_BENCHGUIMODEL_H
#define NORV_BENCH_BENCHGUIMODEL_H

// The 2D side of the renderer for the benchmarks that draw GUIs: the tests' made-up font
// family written below a base folder, and a GUI model of its own without OpenGL or the rest
// of the render system, so that drawing only batches.

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/CVarSystem.h"
#include "renderer/GuiModel.h"
#include "renderer/RenderLocal.h"
#include "tests/renderer/FontTestSupport.h"

namespace zxBench {

inline void WriteTestFonts(const std::string &base) {
	std::filesystem::create_directories(base + "/fonts/english");
	for (int size : { 12, 24, 48 }) {
		std::ofstream(base + "/fonts/english/fontImage_" + std::to_string(size) + ".dat", std::ios::binary)
			<< zxTestFontFile(size);
	}
}

// After the declarations (started with image_preload off): a 640 x 480 screen.
inline void StartGuiModelAlone() {
	tr.guiModel = new zxGuiModel;
	tr.guiModel->Clear();
	glConfig.vidWidth = 640;
	glConfig.vidHeight = 480;
	glConfig.isInitialized = true;
	cvarSystem->SetCVarString("sys_lang", "english");
}

} // namespace zxBench

#endif
