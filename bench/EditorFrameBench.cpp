// One headless Dear ImGui frame with the light editor open on a point light
// (BM_LightEditorFrame), against the same context's frame with nothing drawn
// (BM_EmptyImGuiFrame): what the editor's window costs the client each frame it is shown.
// No input reaches the window, so after the first frame its widgets are replayed from the
// frame before (sys/ImGuiReplay.h); with the pointer over it they run every frame.

#include <imgui.h>

#include <cstdint>

#include "bench/BenchSupport.h"
#include "framework/GameInterface.h"
#include "tools/imgui/lighteditor/LightEditor.h"
#include "zxlib/Dict.h"

namespace {

// The game as the editor meets it when a light is shot: it reports the light's origin, which
// the window's title shows.
class ShotLight : public zxGameEditNone {
public:
	void EntityGetOrigin(zxEntity *, zxVec3 &origin) override { origin.Set(64.0f, 32.0f, 96.0f); }
};

// The context with its font atlas built, the editor open on a light with a centre, and
// the layout of the first frames settled.
struct Headless {
	ImGuiContext *context;
	ShotLight game;
	zxGameEdit *savedGameEdit;
	Headless() {
		context = ImGui::CreateContext();
		ImGuiIO &io = ImGui::GetIO();
		io.DisplaySize = ImVec2(1280.0f, 800.0f);
		io.IniFilename = nullptr;
		io.DeltaTime = 1.0f / 60.0f;
		unsigned char *pixels = nullptr;
		int width = 0, height = 0;
		io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
		zxDict args;
		args.Set("name", "light_1");
		args.Set("origin", "64 32 96");
		args.Set("light_radius", "300 300 200");
		args.Set("light_center", "0 0 16");
		args.Set("_color", "1 0.8 0.6");
		ImGuiTools::LightEditor &editor = ImGuiTools::LightEditor::Instance();
		// A list of light materials as a map's would be; with one, the editor loads none.
		for (int i = 0; i < 16; i++) {
			editor.textureNames.Append(va("lights/bench%02d", i));
		}
		editor.ShowIt(true);
		// Opened on an entity, as the game opens it; the editor only hands it back to the game.
		savedGameEdit = gameEdit;
		gameEdit = &game;
		editor.Init(&args, reinterpret_cast<zxEntity *>(&game));
		for (int i = 0; i < 3; i++) {
			ImGui::NewFrame();
			editor.Draw();
			ImGui::Render();
		}
		zxBench::AtShutdown([this] {
			ImGuiTools::LightEditor::Instance().Reset();
			ImGuiTools::LightEditor::Instance().textureNames.Clear();
			ImGui::DestroyContext(context);
			gameEdit = savedGameEdit;
		});
	}
};

void Start() {
	static Headless headless;
}

void BM_LightEditorFrame(benchmark::State &state) {
	Start();
	ImGuiTools::LightEditor &editor = ImGuiTools::LightEditor::Instance();
	int64_t vertices = 0;
	for (auto _ : state) {
		ImGui::NewFrame();
		editor.Draw();
		ImGui::Render();
		vertices += ImGui::GetDrawData()->TotalVtxCount;
	}
	benchmark::DoNotOptimize(vertices);
	// What the frame hands the renderer: the editor's cost follows its vertex count.
	state.counters["vertices"] = benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kAvgIterations);
}

void BM_EmptyImGuiFrame(benchmark::State &state) {
	Start();
	int64_t vertices = 0;
	for (auto _ : state) {
		ImGui::NewFrame();
		ImGui::Render();
		vertices += ImGui::GetDrawData()->TotalVtxCount;
	}
	benchmark::DoNotOptimize(vertices);
	state.counters["vertices"] = benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_LightEditorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyImGuiFrame)->Unit(benchmark::kMicrosecond);
NORV_BENCH_RATIO(BM_LightEditorFrame, BM_EmptyImGuiFrame);
