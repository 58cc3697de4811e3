// Loading a 512 x 512 picture with its whole mip chain (R_LoadImage of an in-memory file,
// then R_MipMap down to 1 x 1) against stb_image decoding the same bytes alone, over 200
// different pictures. Argument 0: 32-bit Targa files, bottom row first (stb_image reads them
// in the baseline); 1: JPEG files (libjpeg decodes them in the engine, stb_image in the
// baseline).
//
// Then R_LoadImage of 32-bit Targa files through the real file system from a scratch folder
// on disk, 512 and 2048 pixels a side: the rate ratio of 2048 to 512 is at least 0.67 when a
// pixel of the large picture costs at most 1.5 times one of the small. The large blocks of a
// 2048 load (the file's buffer and the picture, 16 MB each) are reused by the heap from the
// second load on, as in the programs: BM_ResidentAfterLoads fails when resident memory after
// 100 such loads is more than 64 MB above what it was after the first.
//   taskset -c 5 bench_ImageBench --benchmark_filter=FromFS\|Resident --benchmark_repetitions=5

#include <stb_image.h>
#include <stb_image_write.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/FileSystem.h"
#include "renderer/Image.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "sys/Sys.h"
#include "zxlib/Heap.h"

namespace {

const int SIDE = 512;
const int PICTURES = 200;

// Files served from memory with the one copy a file read makes.
class zxBenchImageFiles : public zxTestFileSystem {
public:
	std::map<std::string, std::string> stored;

	int ReadFile(const char *path, void **buffer, time_t *timestamp) override {
		auto it = stored.find(path);
		if (timestamp) {
			*timestamp = it == stored.end() ? FILE_NOT_FOUND_TIMESTAMP : 0;
		}
		if (buffer) {
			*buffer = nullptr;
		}
		if (it == stored.end()) {
			return -1;
		}
		const int length = static_cast<int>(it->second.size());
		if (buffer) {
			char *b = static_cast<char *>(Mem_Alloc(length + 1));
			memcpy(b, it->second.data(), static_cast<size_t>(length));
			b[length] = '\0';
			*buffer = b;
		}
		return length;
	}
	void FreeFile(void *buffer) override { Mem_Free(buffer); }
	zxFile *OpenFileRead(const char *path, bool, const char *) override {
		auto it = stored.find(path);
		return it == stored.end() ? nullptr : new zxFile_Memory(path, static_cast<const char *>(it->second.data()), static_cast<int>(it->second.size()));
	}
	void CloseFile(zxFile *f) override { delete f; }
};

// As the programs do at their start.
const bool largeBlocksKept = (Sys_KeepLargeBlocks(), true);

// Smooth shading with some grain, as textures have.
std::string Picture(unsigned seed, int side = SIDE) {
	std::mt19937 rng(seed);
	std::string rgba(static_cast<size_t>(side) * side * 4, '\0');
	for (int y = 0; y < side; y++) {
		for (int x = 0; x < side; x++) {
			char *p = &rgba[(static_cast<size_t>(y) * side + x) * 4];
			p[0] = static_cast<char>((x + seed) / 2 + rng() % 24);
			p[1] = static_cast<char>((y + 3 * seed) / 2 + rng() % 24);
			p[2] = static_cast<char>((x + y) / 4 + rng() % 24);
			p[3] = static_cast<char>(255 - rng() % 8);
		}
	}
	return rgba;
}

std::string Targa(const std::string &rgba, int side = SIDE) {
	std::string file(18, '\0');
	file[2] = 2;
	file[12] = static_cast<char>(side & 255);
	file[13] = static_cast<char>(side >> 8);
	file[14] = static_cast<char>(side & 255);
	file[15] = static_cast<char>(side >> 8);
	file[16] = 32;
	file[17] = 8; // eight alpha bits, bottom row first
	file.reserve(18 + rgba.size());
	for (int y = side - 1; y >= 0; y--) {
		for (int x = 0; x < side; x++) {
			const char *p = &rgba[(static_cast<size_t>(y) * side + x) * 4];
			file += p[2];
			file += p[1];
			file += p[0];
			file += p[3];
		}
	}
	return file;
}

void Collect(void *context, void *data, int size) {
	static_cast<std::string *>(context)->append(static_cast<const char *>(data), static_cast<size_t>(size));
}

std::string Jpeg(const std::string &rgba) {
	std::string file;
	stbi_write_jpg_to_func(Collect, &file, SIDE, SIDE, 4, rgba.data(), 90);
	return file;
}

// Also made the engine's file system, which the disk benchmarks below point elsewhere.
zxBenchImageFiles &Files() {
	static zxBenchImageFiles *files = [] {
		zxBenchImageFiles *f = new zxBenchImageFiles;
		for (int i = 0; i < PICTURES; i++) {
			const std::string rgba = Picture(static_cast<unsigned>(i));
			f->stored["bench/p" + std::to_string(i) + ".tga"] = Targa(rgba);
			f->stored["bench/p" + std::to_string(i) + ".jpg"] = Jpeg(rgba);
		}
		return f;
	}();
	fileSystem = files;
	return *files;
}

std::string Name(int i, int format) {
	return "bench/p" + std::to_string(i) + (format == 0 ? ".tga" : ".jpg");
}

void BM_LoadImageWithMips(benchmark::State &state) {
	Files();
	const int format = static_cast<int>(state.range(0));
	std::vector<std::string> names;
	for (int i = 0; i < PICTURES; i++) {
		names.push_back(Name(i, format));
	}
	int next = 0;
	for (auto _ : state) {
		byte *pic = nullptr;
		int w = 0, h = 0;
		R_LoadImage(names[next].c_str(), &pic, &w, &h, nullptr, true);
		next = (next + 1) % PICTURES;
		while (pic && (w > 1 || h > 1)) {
			byte *level = R_MipMap(pic, w, h, false);
			R_StaticFree(pic);
			pic = level;
			w = w > 1 ? w / 2 : 1;
			h = h > 1 ? h / 2 : 1;
		}
		benchmark::DoNotOptimize(pic);
		R_StaticFree(pic);
	}
	if (!TestCommon().warnings.empty()) {
		state.SkipWithError(TestCommon().warnings[0].c_str());
	}
}

void BM_StbDecode(benchmark::State &state) {
	zxBenchImageFiles &files = Files();
	const int format = static_cast<int>(state.range(0));
	std::vector<const std::string *> data;
	for (int i = 0; i < PICTURES; i++) {
		data.push_back(&files.stored[Name(i, format)]);
	}
	int next = 0;
	for (auto _ : state) {
		const std::string &bytes = *data[next];
		next = (next + 1) % PICTURES;
		int w = 0, h = 0, comp = 0;
		stbi_uc *pic = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(bytes.data()), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
		benchmark::DoNotOptimize(pic);
		stbi_image_free(pic);
	}
}

// Targa files on disk under a scratch base folder, read through the engine's file system.
const int DISK_PICTURES = 4; // of each side, loaded in turn
const int RESIDENT_LOADS = 100;
const double RESIDENT_BOUND_MB = 64.0;

struct DiskPictures {
	std::string root;

	DiskPictures() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-imagebench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base/bench");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		for (int side : { 512, 2048 }) {
			for (int i = 0; i < DISK_PICTURES; i++) {
				std::ofstream(root + "/base/" + Name(side, i), std::ios::binary)
					<< Targa(Picture(static_cast<unsigned>(i), side), side);
			}
		}
		zxBench::StartFileSystem(root);
	}
	~DiskPictures() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
	static std::string Name(int side, int i) {
		return "bench/d" + std::to_string(side) + "_" + std::to_string(i) + ".tga";
	}
};

void UseDiskPictures() {
	static DiskPictures pictures;
	fileSystem = &fileSystemLocal;
}

// One picture read, decoded and freed; false with the benchmark failed when it did not load.
bool LoadAndFree(benchmark::State &state, const std::string &name, int side) {
	byte *pic = nullptr;
	int w = 0, h = 0;
	R_LoadImage(name.c_str(), &pic, &w, &h, nullptr, true);
	benchmark::DoNotOptimize(pic);
	const bool loaded = pic != nullptr && w == side && h == side;
	R_StaticFree(pic);
	if (!loaded) {
		state.SkipWithError(("no picture from " + name).c_str());
	}
	return loaded;
}

void BM_LoadTGAFromFS(benchmark::State &state) {
	UseDiskPictures();
	const int side = static_cast<int>(state.range(0));
	std::vector<std::string> names;
	for (int i = 0; i < DISK_PICTURES; i++) {
		names.push_back(DiskPictures::Name(side, i));
	}
	int next = 0;
	for (auto _ : state) {
		if (!LoadAndFree(state, names[next], side)) {
			break;
		}
		next = (next + 1) % DISK_PICTURES;
	}
	state.SetBytesProcessed(state.iterations() * side * side * 4);
	state.SetItemsProcessed(state.iterations() * side * side);
}

// Resident pages of the process, in megabytes.
double ResidentMB() {
	long pages = 0, resident = 0;
	if (FILE *f = fopen("/proc/self/statm", "r")) {
		if (fscanf(f, "%ld %ld", &pages, &resident) != 2) {
			resident = 0;
		}
		fclose(f);
	}
	return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_ResidentAfterLoads(benchmark::State &state) {
	UseDiskPictures();
	const int side = 2048;
	for (auto _ : state) {
		if (!LoadAndFree(state, DiskPictures::Name(side, 0), side)) {
			break;
		}
		const double first = ResidentMB();
		bool loaded = true;
		for (int i = 1; i < RESIDENT_LOADS && loaded; i++) {
			loaded = LoadAndFree(state, DiskPictures::Name(side, i % DISK_PICTURES), side);
		}
		if (!loaded) {
			break;
		}
		const double growth = ResidentMB() - first;
		state.counters["first_MB"] = first;
		state.counters["growth_MB"] = growth;
		if (growth > RESIDENT_BOUND_MB) {
			char message[128];
			snprintf(message, sizeof(message), "resident memory grew by %.1f MB over %d loads of %d x %d", growth,
					 RESIDENT_LOADS, side, side);
			state.SkipWithError(message);
		}
	}
}

} // namespace

BENCHMARK(BM_LoadTGAFromFS)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATE_RATIO(BM_LoadTGAFromFS/2048, BM_LoadTGAFromFS/512);
BENCHMARK(BM_ResidentAfterLoads)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LoadImageWithMips)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

NORV_BENCH_RATIO(BM_LoadImageWithMips, BM_StbDecode);
