// Loading a 512 x 512 picture with its whole mip chain (R_LoadImage of an in-memory file,
// then R_MipMap down to 1 x 1) against stb_image decoding the same bytes alone, over 200
// different pictures. Argument 0: 32-bit Targa files, bottom row first (stb_image reads them
// in the baseline); 1: JPEG files (libjpeg decodes them in the engine, stb_image in the
// baseline).

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/FileSystem.h"
#include "renderer/Image.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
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

// Smooth shading with some grain, as textures have.
std::string Picture(unsigned seed) {
	std::mt19937 rng(seed);
	std::string rgba(static_cast<size_t>(SIDE) * SIDE * 4, '\0');
	for (int y = 0; y < SIDE; y++) {
		for (int x = 0; x < SIDE; x++) {
			char *p = &rgba[(static_cast<size_t>(y) * SIDE + x) * 4];
			p[0] = static_cast<char>((x + seed) / 2 + rng() % 24);
			p[1] = static_cast<char>((y + 3 * seed) / 2 + rng() % 24);
			p[2] = static_cast<char>((x + y) / 4 + rng() % 24);
			p[3] = static_cast<char>(255 - rng() % 8);
		}
	}
	return rgba;
}

std::string Targa(const std::string &rgba) {
	std::string file(18, '\0');
	file[2] = 2;
	file[12] = static_cast<char>(SIDE & 255);
	file[13] = static_cast<char>(SIDE >> 8);
	file[14] = static_cast<char>(SIDE & 255);
	file[15] = static_cast<char>(SIDE >> 8);
	file[16] = 32;
	file[17] = 8; // eight alpha bits, bottom row first
	file.reserve(18 + rgba.size());
	for (int y = SIDE - 1; y >= 0; y--) {
		for (int x = 0; x < SIDE; x++) {
			const char *p = &rgba[(static_cast<size_t>(y) * SIDE + x) * 4];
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

zxBenchImageFiles &Files() {
	static zxBenchImageFiles *files = [] {
		zxBenchImageFiles *f = new zxBenchImageFiles;
		for (int i = 0; i < PICTURES; i++) {
			const std::string rgba = Picture(static_cast<unsigned>(i));
			f->stored["bench/p" + std::to_string(i) + ".tga"] = Targa(rgba);
			f->stored["bench/p" + std::to_string(i) + ".jpg"] = Jpeg(rgba);
		}
		fileSystem = f;
		return f;
	}();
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

} // namespace

BENCHMARK(BM_LoadImageWithMips)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

NORV_BENCH_RATIO(BM_LoadImageWithMips, BM_StbDecode);
