// GUI drawing: one redraw per frame of a 500-window GUI (half of them simple windows), each
// with a background, a border and a short text, into the GUI model (BM_GuiRedraw), against
// the same rectangles, outlines and texts drawn straight through the device context
// (BM_GuiModelRects). The model is emptied every frame. The font is the tests' made-up one.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchGuiModel.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "renderer/DeviceContext.h"
#include "renderer/GuiModel.h"
#include "renderer/Image.h"
#include "renderer/RenderLocal.h"

namespace {

const int WINDOWS = 500;

// A 25 x 20 grid of 24 x 22 windows.
zxRectangle WindowRect(int i) {
	return zxRectangle(static_cast<float>((i % 25) * 25), static_cast<float>((i / 25) * 23), 24.0f, 22.0f);
}

std::string Windows() {
	std::string out = "windowDef Desktop { rect 0, 0, 640, 480 nocursor 1\n";
	for (int i = 0; i < WINDOWS; i++) {
		const zxRectangle r = WindowRect(i);
		out += "windowDef w" + std::to_string(i) + " { rect " + std::to_string(static_cast<int>(r.x)) + ", " +
			   std::to_string(static_cast<int>(r.y)) +
			   ", 24, 22 backcolor 0.2, 0.2, 0.4, 1 bordersize 1 bordercolor 1, 1, 1, 1 textscale 0.2 text \"w" +
			   std::to_string(i) + "\"" + (i % 2 == 0 ? " onAction { }" : "") + " }\n";
	}
	return out + "}\n";
}

struct Data {
	std::string root;
	zxUserInterfaceLocal *gui = nullptr;
	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-guidrawbench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base/guis");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		zxBench::WriteTestFonts(root + "/base");
		std::ofstream(root + "/base/guis/grid.gui") << Windows();
		zxBench::StartFileSystem(root);
		zxImageManager::image_preload.SetBool(false); // no OpenGL: pictures stay unloaded
		declManagerLocal.Init();
		zxBench::StartGuiModelAlone();
		uiManagerLocal.Init();
		gui = static_cast<zxUserInterfaceLocal *>(uiManager->FindGui("guis/grid.gui", true, true));
		if (gui == nullptr || uiManagerLocal.GetDC()->ActiveFont() == nullptr) {
			abort();
		}
		zxBench::AtShutdown([this] {
			delete gui;
			uiManagerLocal.Shutdown();
		});
	}
	~Data() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
};

Data &D() {
	static Data data;
	return data;
}

void BM_GuiRedraw(benchmark::State &state) {
	Data &d = D();
	int time = 0;
	for (auto _ : state) {
		tr.guiModel->Clear();
		d.gui->Redraw(time += 16);
		benchmark::DoNotOptimize(tr.guiModel->Verts().Num());
	}
	state.SetItemsProcessed(state.iterations() * WINDOWS);
}

void BM_GuiModelRects(benchmark::State &state) {
	D();
	zxDeviceContext *dc = uiManagerLocal.GetDC();
	const zxVec4 back(0.2f, 0.2f, 0.4f, 1.0f);
	const zxVec4 white(1.0f, 1.0f, 1.0f, 1.0f);
	std::vector<std::string> texts;
	for (int i = 0; i < WINDOWS; i++) {
		texts.push_back("w" + std::to_string(i));
	}
	for (auto _ : state) {
		tr.guiModel->Clear();
		dc->PushClipRect(0, 0, 640, 480);
		for (int i = 0; i < WINDOWS; i++) {
			const zxRectangle r = WindowRect(i);
			dc->DrawFilledRect(r.x, r.y, r.w, r.h, back);
			dc->DrawRect(r.x, r.y, r.w, r.h, 1.0f, white);
			dc->DrawText(texts[i].c_str(), 0.2f, 0, white, zxRectangle(r.x + 3, r.y + 3, r.w - 3, r.h - 3), true);
		}
		dc->PopClipRect();
		benchmark::DoNotOptimize(tr.guiModel->Verts().Num());
	}
	state.SetItemsProcessed(state.iterations() * WINDOWS);
}

} // namespace

BENCHMARK(BM_GuiRedraw);
BENCHMARK(BM_GuiModelRects);
NORV_BENCH_RATIO(BM_GuiRedraw, BM_GuiModelRects);
