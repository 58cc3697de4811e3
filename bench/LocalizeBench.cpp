// "localizeGuis all" over a generated 2 MB tree of GUI files (a temporary base folder), all
// its texts new to the language file each run, against reading the same files through the
// file system and tokenising them with the same lexer flags, which the command cannot do
// without.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/FileSystemLocal.h"
#include "framework/Localize.h"
#include "sys/Sys.h"
#include "tests/support/TestHost.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Lexer.h"

namespace {

const size_t TREE_BYTES = 2u * 1024u * 1024u;
const int FILES = 64;

struct Data {
	std::string root;
	std::vector<std::string> names; // relative, as the command lists them

	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-localizebench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		int text = 0;
		for (int f = 0; f < FILES; f++) {
			const std::string name = "guis/" + std::string(f % 2 ? "menus/" : "hud/") + "g" + std::to_string(f) + ".gui";
			std::string out = "windowDef Desktop\n{\n\trect\t0, 0, 640, 480\n\tbackcolor\t0, 0, 0, 1\n";
			while (out.size() < TREE_BYTES / FILES) {
				char buf[512];
				snprintf(buf, sizeof(buf),
						 "\twindowDef item%d\n\t{\n\t\trect\t%d, %d, 200, 24\n\t\tforecolor\t1, 1, 1, 0.8\n"
						 "\t\ttext\t\"Option number %d of the menu\"\n\t\tfont\t\"fonts/an\"\n"
						 "\t\tonAction {\n\t\t\tset \"cmd\" \"play guisounds_click\" ;\n\t\t}\n\t}\n",
						 text, text % 640, text % 480, text);
				out += buf;
				text++;
			}
			out += "}\n";
			const std::filesystem::path p = std::filesystem::path(root) / "base" / name;
			std::filesystem::create_directories(p.parent_path());
			std::ofstream(p, std::ios::binary) << out;
			names.push_back(name);
		}
		// The file system refuses to start without it.
		std::ofstream(std::filesystem::path(root) / "base" / "default.cfg") << "// defaults\n";
		Sys_InitThreads();
		cmdSystem->Init();
		cvarSystem->Init();
		zxCVar::RegisterStaticVars();
		zxLib::fileSystem = &fileSystemLocal;
		fileSystem = &fileSystemLocal;
		cvarSystem->SetCVarString("fs_basepath", root.c_str());
		for (const char *name : { "fs_savepath", "fs_configpath", "fs_devpath" }) {
			cvarSystem->SetCVarString(name, (root + "/save").c_str());
		}
		fileSystemLocal.Init();
	}
	~Data() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}

	// Each run starts from the original files and no language file.
	void ClearSaved() {
		std::error_code ec;
		std::filesystem::remove_all(root + "/save", ec);
		fileSystemLocal.ClearDirCache();
		TestCommon().printed.clear();
	}
};

Data &D() {
	static Data d;
	return d;
}

void BM_LocalizeGuisAll(benchmark::State &state) {
	const zxCmdArgs args("localizeGuis all", false);
	for (auto _ : state) {
		state.PauseTiming();
		D().ClearSaved();
		state.ResumeTiming();
		Com_LocalizeGuis_f(args);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TREE_BYTES));
}
BENCHMARK(BM_LocalizeGuisAll)->Unit(benchmark::kMillisecond);

void BM_ReadAndTokenise(benchmark::State &state) {
	D().ClearSaved();
	for (auto _ : state) {
		int tokens = 0;
		for (const std::string &name : D().names) {
			void *buffer = nullptr;
			const int length = fileSystem->ReadFile(name.c_str(), &buffer);
			zxLexer src(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWMULTICHARLITERALS |
						LEXFL_ALLOWBACKSLASHSTRINGCONCAT);
			src.LoadMemory(static_cast<const char *>(buffer), length, name.c_str());
			zxToken token;
			while (src.ReadToken(&token)) {
				tokens++;
			}
			fileSystem->FreeFile(buffer);
		}
		benchmark::DoNotOptimize(tokens);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TREE_BYTES));
}
BENCHMARK(BM_ReadAndTokenise)->Unit(benchmark::kMillisecond);

NORV_BENCH_RATIO(BM_LocalizeGuisAll, BM_ReadAndTokenise);

} // namespace
