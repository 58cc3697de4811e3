// Skinned GUI drawing and the demo time line's graph. BM_ButtonGroups: one redraw of 500
// buttons with three-part background groups into the GUI model, against BM_ThreeQuads: the
// same 1 500 part rectangles drawn straight through the device context. BM_MarkerGraph: a
// full statistics file (7 200 records) drawn into the 512 x 64 graph, against BM_BareLines:
// a plain Bresenham of the same segments into a bare buffer.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchGuiModel.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "gui/MarkerWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "renderer/DeviceContext.h"
#include "renderer/GuiModel.h"
#include "renderer/Image.h"
#include "renderer/RenderLocal.h"

namespace {

// Times two drawing paths, each beside a plainer routine given the same input. The button pair
// shares the Data object that D() builds on first use: it writes a scratch game folder, starts the
// engine parts on it and loads the GUI, after which both benchmarks fill the one tr.guiModel and
// clear it at the start of each iteration. The graph pair needs none of that setup; each side
// generates the same statistics and draws into a pixel buffer of its own.
const int BUTTONS = 500;

// A 25 x 20 grid of 24 x 22 buttons.
zxRectangle ButtonRect(int i) {
	// Button 27 is column 2, row 1, so it sits at (50, 23). The last one, 499, starts at (600,
	// 437) and ends at (624, 459), inside the 640 x 480 desktop.
	return zxRectangle(static_cast<float>((i % 25) * 25), static_cast<float>((i / 25) * 23), 24.0f, 22.0f);
}

std::string Buttons() {
	std::string out = "windowDef Desktop { rect 0, 0, 640, 480 nocursor 1\n";
	for (int i = 0; i < BUTTONS; i++) {
		const zxRectangle r = ButtonRect(i);
		// The casts to int keep std::to_string from writing six decimals. The edge width of 4 must
		// match the widths in BM_ThreeQuads, or the two sides draw different parts.
		out += "buttonDef b" + std::to_string(i) + " { rect " + std::to_string(static_cast<int>(r.x)) + ", " +
			   std::to_string(static_cast<int>(r.y)) +
			   ", 24, 22 edgeWidth 4 leftMat \"skin/left\" middleMat \"skin/mid\" rightMat \"skin/right\" }\n";
	}
	return out + "}\n";
}

struct Data {
	std::string root;
	zxUserInterfaceLocal *gui = nullptr;
	const zxMaterial *parts[3] = {};
	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-guiskinbench-XXXXXX").string();
		// mkdtemp replaces the X's in place, so it needs a writable string rather than a literal.
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base/guis");
		std::filesystem::create_directories(root + "/base/materials");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		std::ofstream(root + "/base/materials/skin.mtr") << "skin/left { { blend blend map _white } }\n"
															 "skin/mid { { blend blend map _white } }\n"
															 "skin/right { { blend blend map _white } }\n";
		zxBench::WriteTestFonts(root + "/base");
		std::ofstream(root + "/base/guis/buttons.gui") << Buttons();
		zxBench::StartFileSystem(root);
		zxImageManager::image_preload.SetBool(false); // no OpenGL: pictures stay unloaded
		declManagerLocal.Init();
		zxBench::StartGuiModelAlone();
		uiManagerLocal.Init();
		gui = static_cast<zxUserInterfaceLocal *>(uiManager->FindGui("guis/buttons.gui", true, true));
		if (gui == nullptr) {
			abort();
		}
		const char *names[3] = { "skin/left", "skin/mid", "skin/right" };
		for (int i = 0; i < 3; i++) {
			parts[i] = declManager->FindMaterial(names[i]);
		}
		// The callback keeps this, which holds because D() stores the object in a static. The GUI
		// is deleted before its manager shuts down; the destructor deals only with the scratch
		// folder.
		zxBench::AtShutdown([this] {
			delete gui;
			uiManagerLocal.Shutdown();
		});
	}
	~Data() {
		// With an error code, remove_all reports a failed removal there instead of throwing out of
		// the destructor.
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
};

Data &D() {
	static Data data;
	return data;
}

void BM_ButtonGroups(benchmark::State &state) {
	Data &d = D();
	int time = 0;
	for (auto _ : state) {
		// Without this the vertices of earlier iterations would pile up in the model.
		tr.guiModel->Clear();
		d.gui->Redraw(time += 16);
		benchmark::DoNotOptimize(tr.guiModel->Verts().Num());
	}
	state.SetItemsProcessed(state.iterations() * BUTTONS * 3);
}

void BM_ThreeQuads(benchmark::State &state) {
	Data &d = D();
	zxDeviceContext *dc = uiManagerLocal.GetDC();
	const zxVec4 white(1.0f, 1.0f, 1.0f, 1.0f);
	for (auto _ : state) {
		tr.guiModel->Clear();
		dc->PushClipRect(0, 0, 640, 480);
		for (int i = 0; i < BUTTONS; i++) {
			const zxRectangle r = ButtonRect(i);
			dc->DrawMaterial(r.x, r.y, 4, r.h, d.parts[0], white);
			// A 24 wide button splits into 4 + 16 + 4, the right part starting at x + 20.
			dc->DrawMaterial(r.x + 4, r.y, r.w - 8, r.h, d.parts[1], white);
			dc->DrawMaterial(r.x + r.w - 4, r.y, 4, r.h, d.parts[2], white);
		}
		dc->PopClipRect();
		benchmark::DoNotOptimize(tr.guiModel->Verts().Num());
	}
	state.SetItemsProcessed(state.iterations() * BUTTONS * 3);
}

// Statistics that wander across the graph's height.
std::vector<logStats_t> Stats() {
	std::vector<logStats_t> stats(MARKER_MAX_STATS);
	unsigned seed = 65;
	for (logStats_t &s : stats) {
		// Unsigned arithmetic wraps, so the sequence is the same on every call and both graph
		// benchmarks get equal records. The remainders give health and combat 0 to 100, heart rate
		// 0 to 125 and stamina 0 to 12, the maxima that BM_BareLines divides by.
		seed = seed * 1103515245u + 12345u;
		s.health = static_cast<int16_t>(seed % 101);
		s.heartRate = static_cast<int16_t>((seed >> 8) % 126);
		s.stamina = static_cast<int16_t>((seed >> 16) % 13);
		s.combat = static_cast<int16_t>((seed >> 4) % 101);
	}
	return stats;
}

void BM_MarkerGraph(benchmark::State &state) {
	const std::vector<logStats_t> stats = Stats();
	std::vector<uint32_t> buffer(MARKER_GRAPH_WIDTH * MARKER_GRAPH_HEIGHT);
	for (auto _ : state) {
		zxMarkerWindow::DrawGraph(stats.data(), MARKER_MAX_STATS, buffer.data());
		benchmark::DoNotOptimize(buffer.data());
	}
	state.SetItemsProcessed(state.iterations() * MARKER_MAX_STATS);
}

// The same segments by a textbook Bresenham, without the window's bounds warnings.
void BareLine(int x1, int y1, int x2, int y2, uint32_t *buffer, uint32_t color) {
	int dx = abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
	int dy = -abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
	// dy is held negative, so err balances both axes. From (0, 0) to (3, 1) it starts at 3 - 1 = 2
	// and the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
	int err = dx + dy;
	for (;;) {
		if (x1 >= 0 && x1 < MARKER_GRAPH_WIDTH && y1 >= 0 && y1 < MARKER_GRAPH_HEIGHT) {
			// Rows are flipped: y 0 lands in the last row of the buffer. Pixels outside the graph
			// are skipped, but the walk goes on.
			buffer[(MARKER_GRAPH_HEIGHT - 1 - y1) * MARKER_GRAPH_WIDTH + x1] = color;
		}
		// Tested after plotting, so both ends are drawn and a line of zero length still gives one
		// pixel.
		if (x1 == x2 && y1 == y2) {
			break;
		}
		// Taken once before either step, so both tests see the same error and a diagonal move can
		// change x and y together.
		const int e2 = 2 * err;
		if (e2 >= dy) {
			err += dy;
			x1 += sx;
		}
		if (e2 <= dx) {
			err += dx;
			y1 += sy;
		}
	}
}

void BM_BareLines(benchmark::State &state) {
	const std::vector<logStats_t> stats = Stats();
	std::vector<uint32_t> buffer(MARKER_GRAPH_WIDTH * MARKER_GRAPH_HEIGHT);
	// Each pair is a statistic's maximum and the height it maps to: health 50 gives 50 / 100 * 63
	// = 31.5, cut to 31.
	const float scales[4][2] = { { 100, 63 }, { 125, 63 }, { 12, 62 }, { 100, 63 } };
	const uint32_t colors[4] = { 0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xff00ffffu };
	for (auto _ : state) {
		memset(buffer.data(), 0, buffer.size() * sizeof(uint32_t));
		// 7 200 records make 7 199 segments over 511 columns, a step of about 0.071, so around 14
		// segments share a column and many are purely vertical.
		const float step = 511.0f / (MARKER_MAX_STATS - 1);
		float p = 0.0f;
		for (int i = 0; i < MARKER_MAX_STATS - 1; i++) {
			// The pointer is indexed with k across the four statistics, so scales and colors must
			// keep the order of the record's fields.
			const int16_t *a = &stats[i].health;
			const int16_t *b = &stats[i + 1].health;
			for (int k = 0; k < 4; k++) {
				BareLine(static_cast<int>(p), static_cast<int>(a[k] / scales[k][0] * scales[k][1]), static_cast<int>(p + step),
						 static_cast<int>(b[k] / scales[k][0] * scales[k][1]), buffer.data(), colors[k]);
			}
			p += step;
		}
		benchmark::DoNotOptimize(buffer.data());
	}
	state.SetItemsProcessed(state.iterations() * MARKER_MAX_STATS);
}

} // namespace

BENCHMARK(BM_ButtonGroups);
BENCHMARK(BM_ThreeQuads);
BENCHMARK(BM_MarkerGraph);
BENCHMARK(BM_BareLines);
NORV_BENCH_RATIO(BM_ButtonGroups, BM_ThreeQuads);
NORV_BENCH_RATIO(BM_MarkerGraph, BM_BareLines);
