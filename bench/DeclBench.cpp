// Declaration folders: registering a folder of 5 MB of material declarations in 50 files
// (read, cut into declarations, each text packed) against reading the same files alone
// through ReadFile; and unpacking every declaration's text against copying the same bytes.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "framework/FileSystemLocal.h"

namespace {

// A file is filled until it reaches 100 * 1024 = 102,400 bytes, so 50 files give at least
// 5,120,000 bytes of text.
const int NUM_FILES = 50;
const int FILE_BYTES = 100 * 1024;

// Builds the folder on disk first, then starts the file system on it, and the declaration manager
// last. The destructor deletes the whole temporary tree.
struct Data {
	std::string root;
	long long textBytes = 0;

	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-declbench-XXXXXX").string();
		// mkdtemp writes the unique name over the six X characters in place, so it needs a
		// writable string.
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base/benchdecls");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		// The counter runs on across files, so every declaration in the folder has its own name.
		int n = 0;
		for (int f = 0; f < NUM_FILES; f++) {
			std::string text;
			// The size is tested before a whole declaration is appended, so a file ends slightly
			// above FILE_BYTES and never in the middle of a declaration.
			while (static_cast<int>(text.size()) < FILE_BYTES) {
				const std::string name = "textures/bench/wall_" + std::to_string(n++);
				text += "// generated\n" + name + "\n{\n\tqer_editorimage\t" + name + ".tga\n\tsurfaceparm\tmetal\n" +
						"\t{\n\t\tblend\tdiffusemap\n\t\tmap\t\t" + name + "_d.tga\n\t}\n" +
						"\t{\n\t\tblend\tbumpmap\n\t\tmap\t\taddnormals( " + name + "_local.tga, heightmap( " + name +
						"_h.tga, 4 ) )\n\t}\n}\n\n";
			}
			std::ofstream(root + "/base/benchdecls/file" + std::to_string(f) + ".mtr", std::ios::binary) << text;
			textBytes += static_cast<long long>(text.size());
		}
		zxBench::StartFileSystem(root);
		declManagerLocal.Init();
	}
	~Data() {
		// With an error code, remove_all reports a failed deletion there instead of throwing out
		// of the destructor.
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
};

Data &D() {
	static Data d;
	return d;
}

// Every registration after the first reads the files again and replaces the texts.
void BM_RegisterDeclFolder(benchmark::State &state) {
	// Builds the data before the timed loop, so writing the files is not measured.
	D();
	for (auto _ : state) {
		declManager->RegisterDeclFolder("benchdecls", ".mtr", DECL_MATERIAL);
	}
	state.SetBytesProcessed(state.iterations() * D().textBytes);
}

void BM_ReadFolderFiles(benchmark::State &state) {
	D();
	for (auto _ : state) {
		// Listing the folder is inside the timed loop, so its cost counts towards the baseline.
		zxFileList *list = fileSystem->ListFiles("benchdecls", ".mtr", true);
		for (int i = 0; i < list->GetNumFiles(); i++) {
			void *buffer = nullptr;
			time_t stamp;
			const zxStr name = zxStr("benchdecls/") + list->GetFile(i);
			fileSystem->ReadFile(name.c_str(), &buffer, &stamp);
			benchmark::DoNotOptimize(buffer);
			fileSystem->FreeFile(buffer);
		}
		fileSystem->FreeFileList(list);
	}
	state.SetBytesProcessed(state.iterations() * D().textBytes);
}

// Collects the declarations that have text, and two buffers sized for the longest one, which both
// text benchmarks share.
struct Texts {
	std::vector<const zxDecl *> decls;
	std::vector<char> source;
	std::vector<char> buffer;
	Texts() {
		// Registers the folder itself, so the text benchmarks also work when the registration
		// benchmark is filtered out.
		declManager->RegisterDeclFolder("benchdecls", ".mtr", DECL_MATERIAL);
		size_t longest = 0;
		for (int i = 0; i < declManager->GetNumDecls(DECL_MATERIAL); i++) {
			const zxDecl *d = declManager->DeclByIndex(DECL_MATERIAL, i, false);
			if (d->GetTextLength() > 0) {
				decls.push_back(d);
				longest = std::max(longest, static_cast<size_t>(d->GetTextLength()));
			}
		}
		// One byte more than the longest text leaves room for the terminator: a longest text of
		// 300 needs 301 bytes.
		source.assign(longest + 1, 'a');
		buffer.resize(longest + 1);
	}
};

Texts &T() {
	// The file system and manager must be up before Texts registers the folder.
	D();
	static Texts t;
	return t;
}

void BM_UnpackAllTexts(benchmark::State &state) {
	Texts &t = T();
	long long bytes = 0;
	for (auto _ : state) {
		for (const zxDecl *d : t.decls) {
			d->GetText(t.buffer.data());
			bytes += d->GetTextLength();
		}
		// Makes the compiler treat the buffer as read, so the writes into it are not dropped.
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(bytes);
}

void BM_CopyAllTexts(benchmark::State &state) {
	Texts &t = T();
	long long bytes = 0;
	for (auto _ : state) {
		for (const zxDecl *d : t.decls) {
			// Copies the terminator too, though the byte count below leaves it out, as the
			// unpacking benchmark's count does.
			memcpy(t.buffer.data(), t.source.data(), static_cast<size_t>(d->GetTextLength()) + 1);
			bytes += d->GetTextLength();
		}
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(bytes);
}

} // namespace

BENCHMARK(BM_RegisterDeclFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFolderFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackAllTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAllTexts)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_RegisterDeclFolder, BM_ReadFolderFiles);
NORV_BENCH_RATIO(BM_UnpackAllTexts, BM_CopyAllTexts);
