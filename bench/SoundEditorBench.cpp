// One headless frame of the sound editor, with its lists of groups and speakers refilled from
// the game, over a map of 5 000 entities of which 512 are speakers in 16 groups
// (BM_SoundEditorBigMap), against the same frame over an empty map (BM_SoundEditorEmptyMap).

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "framework/GameInterface.h"
#include "tests/editors/support/HeadlessImGui.h"
#include "tools/imgui/soundeditor/SoundEditor.h"
#include "zxlib/Dict.h"

namespace {

const int ENTITIES = 5000;
const int SPEAKERS = 512;
const int GROUPS = 16;

// The loaded map as the editor asks for it: names, classes and sound groups. Its answers are
// prepared when the map is filled, as a game keeping its map indexed would give them, so that
// the frames measure the editor's own work over lists of this size.
class MapGame : public zxGameEditNone {
public:
	std::vector<zxDict> map;
	std::vector<const char *> speakers;
	std::vector<const char *> groups;

	void Fill(int entities, int speakerCount) {
		map.clear();
		speakers.clear();
		groups.clear();
		const int every = speakerCount > 0 ? entities / speakerCount : entities + 1;
		for (int i = 0; i < entities; i++) {
			zxDict d;
			const bool speaker = i % every == 0 && i / every < speakerCount;
			d.Set("classname", speaker ? "speaker" : "func_static");
			d.Set("name", (std::string(speaker ? "speaker_" : "static_") + std::to_string(i)).c_str());
			d.Set("origin", "0 0 0");
			if (speaker) {
				d.Set("soundgroup", ("group" + std::to_string((i / every) % GROUPS)).c_str());
				d.Set("s_shader", "amb/hum");
			}
			map.push_back(d);
		}
		for (const zxDict &d : map) {
			if (zxStr::Cmp(d.GetString("classname"), "speaker") != 0) {
				continue;
			}
			speakers.push_back(d.GetString("name"));
			const char *group = d.GetString("soundgroup");
			bool seen = false;
			for (const char *g : groups) {
				seen = seen || zxStr::Cmp(g, group) == 0;
			}
			if (!seen) {
				groups.push_back(group);
			}
		}
	}
	int MapGetUniqueMatchingKeyVals(const char *, const char *list[], int max) override {
		return Copy(groups, list, max);
	}
	int MapGetEntitiesMatchingClassWithString(const char *, const char *, const char *list[], int max) override {
		return Copy(speakers, list, max);
	}

private:
	static int Copy(const std::vector<const char *> &from, const char *list[], int max) {
		int n = 0;
		for (const char *name : from) {
			if (n < max) {
				list[n++] = name;
			}
		}
		return n;
	}
};

struct Data {
	std::string root;
	MapGame game;
	zxHeadlessImGui *ui = nullptr;
	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-soundeditorbench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base/sound");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		zxBench::StartFileSystem(root);
		declManagerLocal.Init();
		gameEdit = &game;
		ui = new zxHeadlessImGui;
		zxBench::AtShutdown([this] {
			delete ui;
			gameEdit = nullptr;
			declManagerLocal.Shutdown();
			std::error_code ec;
			std::filesystem::remove_all(root, ec);
		});
	}
};

void Frame(benchmark::State &state, int entities, int speakers) {
	static Data data;
	data.game.Fill(entities, speakers);
	ImGuiTools::SoundEditor &editor = ImGuiTools::SoundEditor::Instance();
	editor.Reset();
	editor.ShowIt(true);
	const zxHeadlessImGui::DrawFn draw = [&editor] { editor.Draw(); };
	// The lists refill once after opening; the frames measured are the steady ones.
	data.ui->Frames(2, draw);
	for (auto _ : state) {
		data.ui->Frame(draw);
	}
	if (editor.speakersList.Num() != speakers || editor.groupsList.Num() != (speakers > 0 ? GROUPS : 0)) {
		state.SkipWithError("the frame listed the wrong speakers or groups");
	}
	editor.ShowIt(false);
}

void BM_SoundEditorBigMap(benchmark::State &state) {
	Frame(state, ENTITIES, SPEAKERS);
}

void BM_SoundEditorEmptyMap(benchmark::State &state) {
	Frame(state, 0, 0);
}

} // namespace

BENCHMARK(BM_SoundEditorBigMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundEditorEmptyMap)->Unit(benchmark::kMicrosecond);
NORV_BENCH_RATIO(BM_SoundEditorBigMap, BM_SoundEditorEmptyMap);
