// Decoding every frame of a 30-frame 640 x 480 RoQ clip (ffmpeg's encoder made it, from its
// test card) through ImageForTime, against ffmpeg decoding the same file to nothing, run as
// a process on one thread as a player would start it. Wall time on both sides.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/BenchSupport.h"
#include "framework/FileSystem.h"
#include "renderer/Cinematic.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

namespace {

const std::string CLIP = NORV_BENCH_CACHE_DIR "bench640.roq";

// Made once and kept in the build tree: encoding takes seconds.
const std::string &ClipBytes() {
	static const std::string bytes = [] {
		const std::string cmd = "python3 " NORV_SOURCE_ROOT "tests/renderer/roq_clips.py clip " NORV_BENCH_CACHE_DIR
								" bench640 > /dev/null";
		if (std::system(cmd.c_str()) != 0) {
			return std::string();
		}
		std::ifstream in(CLIP, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}();
	return bytes;
}

zxTestFileSystem &Files() {
	static zxTestFileSystem *fs = [] {
		zxTestFileSystem *made = new zxTestFileSystem;
		made->AddFile("video/bench.roq", ClipBytes());
		fileSystem = made;
		zxCinematic::InitCinematic();
		return made;
	}();
	return *fs;
}

void BM_RoQDecode(benchmark::State &state) {
	Files();
	if (ClipBytes().empty()) {
		state.SkipWithError("no clip: ffmpeg failed");
		return;
	}
	int frames = 0;
	for (auto _ : state) {
		zxCinematic *cin = zxCinematic::Alloc();
		cin->InitFromFile("bench.roq", false);
		cin->ResetTime(0);
		cin->ImageForTime(0);
		// Frame k - 1 is decoded when frame k is due; the last answer says FMV_IDLE.
		frames = 0;
		for (int k = 1;; k++) {
			const cinData_t d = cin->ImageForTime((k * 1000 + 29) / 30);
			if (!d.image || d.status == FMV_IDLE) {
				break;
			}
			benchmark::DoNotOptimize(d.image[0]);
			frames++;
		}
		delete cin;
	}
	state.counters["frames"] = frames;
}

void BM_FfmpegNullDecode(benchmark::State &state) {
	if (ClipBytes().empty()) {
		state.SkipWithError("no clip: ffmpeg failed");
		return;
	}
	const std::string cmd = "ffmpeg -nostdin -loglevel quiet -threads 1 -i " + CLIP + " -f null - > /dev/null 2>&1";
	for (auto _ : state) {
		const int status = std::system(cmd.c_str());
		if (status != 0) {
			state.SkipWithError("ffmpeg failed");
			break;
		}
	}
}

} // namespace

BENCHMARK(BM_RoQDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegNullDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

NORV_BENCH_RATIO(BM_RoQDecode, BM_FfmpegNullDecode);
