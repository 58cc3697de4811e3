// A 64 MB block of a disk file read by the file system's background thread (queued, read,
// polled for completion the way the image loader polls), against a direct fseek and fread
// of the same block from the same file, in wall-clock time: the work is on another thread.
// The file is written to a temporary folder at start and read warm from the page cache.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/FileSystemLocal.h"
#include "sys/Sys.h"

namespace {

const int BLOCK_BYTES = 64 << 20;
const int BLOCK_POSITION = 4096;

struct Data {
	std::string root;
	std::string path; // the file's operating-system path
	std::vector<char> buffer;

	Data() : buffer(BLOCK_BYTES, 1) {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-bgbench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		path = root + "/base/block.bin";
		std::vector<char> bytes(BLOCK_POSITION + BLOCK_BYTES);
		for (size_t i = 0; i < bytes.size(); i++) {
			bytes[i] = static_cast<char>(i * 2654435761u >> 24);
		}
		std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

		zxBench::StartFileSystem(root);
	}
	// The manager and its thread are left to the end of the process, as in the engine.
	~Data() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
};

Data &D() {
	static Data d;
	return d;
}

void BM_BackgroundRead(benchmark::State &state) {
	D();
	zxFile *f = fileSystemLocal.OpenFileRead("block.bin");
	if (!f) {
		state.SkipWithError("open failed");
		return;
	}
	for (auto _ : state) {
		backgroundDownload_t bgl;
		bgl.opcode = DLTYPE_FILE;
		bgl.f = f;
		bgl.file.position = BLOCK_POSITION;
		bgl.file.length = BLOCK_BYTES;
		bgl.file.buffer = D().buffer.data();
		fileSystemLocal.BackgroundDownload(&bgl);
		while (!bgl.completed) {
			std::this_thread::sleep_for(std::chrono::microseconds(50));
		}
		benchmark::DoNotOptimize(D().buffer.data());
	}
	fileSystemLocal.CloseFile(f);
	state.SetBytesProcessed(state.iterations() * BLOCK_BYTES);
}
BENCHMARK(BM_BackgroundRead)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DirectRead(benchmark::State &state) {
	FILE *fp = fopen(D().path.c_str(), "rb"); // the data is made outside the timing
	if (!fp) {
		state.SkipWithError("open failed");
		return;
	}
	for (auto _ : state) {
		if (fseek(fp, BLOCK_POSITION, SEEK_SET) != 0 || fread(D().buffer.data(), BLOCK_BYTES, 1, fp) != 1) {
			state.SkipWithError("read failed");
			break;
		}
		benchmark::DoNotOptimize(D().buffer.data());
	}
	fclose(fp);
	state.SetBytesProcessed(state.iterations() * BLOCK_BYTES);
}
BENCHMARK(BM_DirectRead)->UseRealTime()->Unit(benchmark::kMillisecond);

// clang-format off
NORV_BENCH_RATE_RATIO(BM_BackgroundRead/real_time, BM_DirectRead/real_time);
// clang-format on

} // namespace
