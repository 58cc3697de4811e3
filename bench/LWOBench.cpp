// LightWave objects: loading grids of N points (a TXUV map on every point, two triangles a
// quad) against walking the same chunks and reading their big-endian values with a plain
// loop over the file's bytes; converting them to model surfaces against a weld of the
// corners through an unordered_map of position and texture coordinate; and evaluating an
// envelope of TCB keys against the same Hermite sums over plain arrays.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "renderer/ModelLWO.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"
#include "sys/Sys.h"
#include "tests/renderer/LWOGrid.h"
#include "zxlib/Heap.h"

namespace {

// As the programs do at their start: a load's large records come back from the heap rather
// than as fresh pages.
const bool largeBlocksKept = (Sys_KeepLargeBlocks(), true);

// High byte first. The brace form builds the string from two chars, so zero bytes are kept:
// BE16(3) is 00 03.
std::string BE16(int v) {
	return std::string{ static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF) };
}
std::string BE32(uint32_t v) {
	return BE16(static_cast<int>(v >> 16)) + BE16(static_cast<int>(v & 0xFFFF));
}
// Copies the bits of the float and writes them high byte first: 1.0f becomes 3F 80 00 00.
std::string F4(float f) {
	uint32_t bits;
	memcpy(&bits, &f, 4);
	return BE32(bits);
}
// Id, big-endian length, data, then a zero byte if the data is odd in length. The length leaves
// the pad out: 5 bytes of data store 5 but take 14 bytes in all, so a reader must add the pad
// itself, as BM_PlainIFFWalk does.
std::string Chunk(const char *id, const std::string &data) {
	return std::string(id, 4) + BE32(static_cast<uint32_t>(data.size())) + data + (data.size() & 1 ? std::string(1, '\0') : "");
}
// Variable-length index: two bytes below 0xFF00, else four with a leading 0xFF that marks the long
// form. 65279 is FE FF and 65280 is FF 00 FF 00. The index has to fit in 24 bits. VXAt is the
// inverse.
std::string VX(int i) {
	return i < 0xFF00 ? BE16(i) : BE32(0xFF000000u | static_cast<uint32_t>(i));
}

// A square grid of about n points on surface "bench/grid".
std::string GridObject(int n) {
	// Truncates, so 1000 gives side 31 and 961 points, while 40000 gives exactly 200.
	const int side = static_cast<int>(std::sqrt(static_cast<double>(n)));
	// Each list opens with its type. The map adds its dimension, 2, and its name padded to four
	// bytes, which makes the 10-byte prefix that the plain walk skips.
	std::string pts, pols = "FACE", ptag = "SURF", uv = "TXUV" + BE16(2) + std::string("uv\0\0", 4);
	for (int y = 0; y < side; y++) {
		for (int x = 0; x < side; x++) {
			pts += F4(static_cast<float>(x)) + F4(static_cast<float>(y)) + F4(0.1f * static_cast<float>((x * y) % 7));
			uv += VX(y * side + x) + F4(x / float(side)) + F4(y / float(side));
		}
	}
	int polygons = 0;
	LWOGridTriangles(side, [&](int a, int b, int c) {
		// Three corners follow their count, and the tag list pairs the polygon's running number
		// with tag 0. At side 200 there are 79202 triangles, so the later polygon numbers take the
		// four-byte form though no point index does.
		pols += BE16(3) + VX(a) + VX(b) + VX(c);
		ptag += VX(polygons++) + VX(0);
	});
	// Explicit lengths keep the embedded zeros, which a plain C string would lose. The name is
	// padded to 12 bytes, an empty second name follows, and the sub-chunk has a two-byte length,
	// unlike the four bytes that Chunk writes.
	const std::string surf = std::string("bench/grid\0\0", 12) + std::string("\0\0", 2) + "SMAN" + BE16(4) + F4(1.0f);
	const std::string body = "LWO2" + Chunk("TAGS", std::string("bench/grid\0\0", 12)) +
							 Chunk("LAYR", BE16(0) + BE16(0) + F4(0) + F4(0) + F4(0) + std::string("\0\0", 2)) +
							 Chunk("PNTS", pts) + Chunk("POLS", pols) + Chunk("PTAG", ptag) + Chunk("VMAP", uv) +
							 Chunk("SURF", surf);
	// The stored size covers "LWO2" and the chunks but not the first 8 bytes, so the first chunk
	// starts at byte 12.
	return "FORM" + BE32(static_cast<uint32_t>(body.size())) + body;
}

std::string GridName(int n) {
	return "models/bench/grid" + std::to_string(n) + ".lwo";
}

struct Data {
	std::string root;
	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-lwobench-XXXXXX").string();
		// mkdtemp replaces the X's in place, so it needs the writable buffer of tmpl.
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base/models/bench");
		// The unnamed stream closes at the end of the statement, so the files are complete before
		// the file system starts on this folder.
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		for (int n : { 1000, 40000 }) {
			std::ofstream(root + "/base/" + GridName(n), std::ios::binary) << GridObject(n);
		}
		zxBench::StartFileSystem(root);
		declManagerLocal.Init();
		R_InitTriSurfData();
	}
};

// Made once; the materials and surface pools it started are released before the library
// shuts down.
Data &D() {
	static Data *data = [] {
		Data *made = new Data;
		// Undoes the constructor from the last step back: surface pools, then declarations, then
		// the folder. The folder's path lives in made, so the delete comes last. The error_code
		// form keeps a failed removal from throwing during shutdown.
		zxBench::AtShutdown([made] {
			R_ShutdownTriSurfData();
			declManagerLocal.Shutdown();
			std::error_code ec;
			std::filesystem::remove_all(made->root, ec);
			delete made;
		});
		return made;
	}();
	return *data;
}

void BM_LWOLoad(benchmark::State &state) {
	// Called for its effect: the first call writes the grids and starts the systems, later ones do
	// nothing more.
	D();
	const std::string name = GridName(static_cast<int>(state.range(0)));
	int64_t points = 0;
	for (auto _ : state) {
		lwObject *obj = lwGetObject(name.c_str(), nullptr, nullptr);
		points += obj ? obj->layer->point.count : -1;
		lwFreeObject(obj);
	}
	benchmark::DoNotOptimize(points);
	// Counts the N asked for, not the points in the grid; the baseline does the same, so the ratio
	// is not affected.
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The baseline reads the file whole and walks its chunks, summing every value.
uint32_t U2At(const unsigned char *p) {
	return (p[0] << 8) | p[1];
}
uint32_t U4At(const unsigned char *p) {
	// The top byte is widened to unsigned first, because shifting a promoted int by 24 would
	// overflow for bytes from 0x80 up.
	return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
float F4At(const unsigned char *p) {
	const uint32_t bits = U4At(p);
	float f;
	memcpy(&f, &bits, 4);
	return f;
}
// Takes the pointer by reference and moves it past the index, by 4 bytes after a leading 0xFF and
// by 2 otherwise. FF 00 FF 00 masks down to 65280.
int VXAt(const unsigned char *&p) {
	if (p[0] == 0xFF) {
		const int v = static_cast<int>(U4At(p) & 0xFFFFFF);
		p += 4;
		return v;
	}
	const int v = static_cast<int>(U2At(p));
	p += 2;
	return v;
}

void BM_PlainIFFWalk(benchmark::State &state) {
	D();
	const std::string name = GridName(static_cast<int>(state.range(0)));
	for (auto _ : state) {
		void *buffer = nullptr;
		const int length = fileSystem->ReadFile(name.c_str(), &buffer);
		const unsigned char *data = static_cast<const unsigned char *>(buffer);
		double sum = 0;
		// Starts behind the 12-byte file header and goes on while a whole 8-byte chunk header
		// remains.
		for (int at = 12; at + 8 <= length;) {
			const uint32_t id = U4At(data + at);
			const int size = static_cast<int>(U4At(data + at + 4));
			const unsigned char *p = data + at + 8;
			const unsigned char *end = p + size;
			if (id == LWID_('P', 'N', 'T', 'S')) {
				std::vector<float> pts(static_cast<size_t>(size / 4));
				for (size_t i = 0; i < pts.size(); i++) {
					pts[i] = F4At(p + 4 * i);
				}
				sum += pts.back();
			} else if (id == LWID_('P', 'O', 'L', 'S')) {
				std::vector<int> indexes;
				// Skips the four-byte polygon type.
				for (p += 4; p < end;) {
					// The low ten bits are the corner count; the upper six are masked away.
					const int n = static_cast<int>(U2At(p) & 0x3FF);
					p += 2;
					for (int k = 0; k < n; k++) {
						indexes.push_back(VXAt(p));
					}
				}
				sum += indexes.size();
			} else if (id == LWID_('P', 'T', 'A', 'G')) {
				for (p += 4; p < end;) {
					sum += VXAt(p);
					sum += VXAt(p);
				}
			} else if (id == LWID_('V', 'M', 'A', 'P')) {
				// VXAt has already moved p past the index, so the step of 8 covers just the two
				// floats.
				for (p += 10; p < end; p += 8) {
					sum += VXAt(p);
					sum += F4At(p) + F4At(p + 4);
				}
			}
			// The pad byte of an odd chunk is not in its size, so it is added here; without it the
			// next id would be read one byte early.
			at += 8 + size + (size & 1);
		}
		fileSystem->FreeFile(buffer);
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Holds one object for a whole benchmark, keeping load and free out of the loop. D() has to run
// first, as the file is found through its file system.
struct Loaded {
	lwObject *obj;
	explicit Loaded(int n) : obj(lwGetObject(GridName(n).c_str(), nullptr, nullptr)) {}
	~Loaded() { lwFreeObject(obj); }
};

void BM_ConvertLWO(benchmark::State &state) {
	D();
	Loaded loaded(static_cast<int>(state.range(0)));
	int64_t indexes = 0;
	for (auto _ : state) {
		zxRenderModelStatic model;
		model.InitEmpty("models/bench/convert.lwo");
		model.ConvertLWOToModelSurfaces(loaded.obj);
		indexes += model.surfaces[0].geometry->numIndexes;
	}
	benchmark::DoNotOptimize(indexes);
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Compared by bits over five floats with no padding, in step with CornerHash.
struct CornerKey {
	float xyz[3];
	float st[2];
	bool operator==(const CornerKey &o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};
// Four words have their own multiplier and the last goes in as it is, so the same values in other
// positions give another hash.
struct CornerHash {
	size_t operator()(const CornerKey &k) const {
		uint32_t u[5];
		memcpy(u, &k, sizeof(u));
		return (size_t(u[0]) * 73856093u) ^ (size_t(u[1]) * 19349663u) ^ (size_t(u[2]) * 83492791u) ^ (size_t(u[3]) * 2654435761u) ^
			   u[4];
	}
};

void BM_UnorderedMapWeld(benchmark::State &state) {
	D();
	Loaded loaded(static_cast<int>(state.range(0)));
	const lwLayer *layer = loaded.obj->layer;
	// The grid has one map with an entry for each point in point order, so a point index can be
	// used on val directly.
	const lwVMap *uv = layer->vmap;
	for (auto _ : state) {
		std::unordered_map<CornerKey, int, CornerHash> first;
		// Each corner takes its texture coordinate from its point, so there are no more keys than
		// points and the map need not rehash.
		first.reserve(static_cast<size_t>(layer->point.count));
		std::vector<int> indexes;
		indexes.reserve(static_cast<size_t>(layer->polygon.count) * 3);
		for (int j = 0; j < layer->polygon.count; j++) {
			const lwPolygon &pol = layer->polygon.pol[j];
			for (int k = 0; k < pol.nverts; k++) {
				const int p = pol.v[k].index;
				const float *pos = layer->point.pt[p].pos;
				// Swaps y and z and flips the second texture coordinate, so 0.25 becomes 0.75.
				const CornerKey key = { { pos[0], pos[2], pos[1] }, { uv->val[p][0], 1.0f - uv->val[p][1] } };
				// The map's size before the insert is the next free index, and a known key returns
				// its old one. No vertices are stored, just the indexes.
				indexes.push_back(first.emplace(key, static_cast<int>(first.size())).first->second);
			}
		}
		benchmark::DoNotOptimize(indexes.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

const int NUM_KEYS = 16;
const int NUM_TIMES = 1024;

struct Keys {
	float time[NUM_KEYS], value[NUM_KEYS], tension[NUM_KEYS], continuity[NUM_KEYS], bias[NUM_KEYS];
	Keys() {
		for (int i = 0; i < NUM_KEYS; i++) {
			// The uneven steps are 0.85, 0.85 and 0.55, repeating. They stay above zero, which the
			// divisions by time differences rely on.
			time[i] = static_cast<float>(i) * 0.75f + 0.1f * static_cast<float>(i % 3);
			value[i] = std::sin(static_cast<float>(i));
			tension[i] = 0.1f * static_cast<float>(i % 4) - 0.15f;
			continuity[i] = 0.05f * static_cast<float>(i % 5);
			bias[i] = -0.1f * static_cast<float>(i % 3);
		}
	}
};

void BM_EvalEnvelope(benchmark::State &state) {
	const Keys k;
	// Full size from the start: the prev and next pointers set below would dangle if the vector
	// grew.
	std::vector<lwKey> keys(NUM_KEYS);
	lwEnvelope env = {};
	for (int i = 0; i < NUM_KEYS; i++) {
		keys[i] = lwKey{};
		keys[i].time = k.time[i];
		keys[i].value = k.value[i];
		keys[i].shape = LWID_('T', 'C', 'B', ' ');
		keys[i].tension = k.tension[i];
		keys[i].continuity = k.continuity[i];
		keys[i].bias = k.bias[i];
		keys[i].prev = i > 0 ? &keys[i - 1] : nullptr;
		keys[i].next = i + 1 < NUM_KEYS ? &keys[i + 1] : nullptr;
	}
	env.key = &keys[0];
	env.nkeys = NUM_KEYS;
	const float span = k.time[NUM_KEYS - 1] - k.time[0];
	for (auto _ : state) {
		float sum = 0;
		for (int i = 0; i < NUM_TIMES; i++) {
			// Samples run from the first key to just short of the last, since i / NUM_TIMES stays
			// under 1, so time never leaves the range of the keys.
			sum += evalEnvelope(&env, k.time[0] + span * static_cast<float>(i) / NUM_TIMES);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * NUM_TIMES);
}

void BM_PlainHermite(benchmark::State &state) {
	const Keys k;
	const float span = k.time[NUM_KEYS - 1] - k.time[0];
	for (auto _ : state) {
		float sum = 0;
		for (int i = 0; i < NUM_TIMES; i++) {
			const float time = k.time[0] + span * static_cast<float>(i) / NUM_TIMES;
			int a = 0;
			// Finds the segment from a to a + 1. The bound keeps b at 15 or less. Time 1.0 is past
			// key 1 at 0.85 but not key 2 at 1.7, so a is 1; a time right on a key belongs to the
			// segment before it.
			while (a + 2 < NUM_KEYS && time > k.time[a + 1]) {
				a++;
			}
			const int b = a + 1;
			const float d = k.value[b] - k.value[a];
			const float dt = k.time[b] - k.time[a];
			float out, in;
			{
				const float ta = (1 - k.tension[a]) * (1 + k.continuity[a]) * (1 + k.bias[a]);
				const float tb = (1 - k.tension[a]) * (1 - k.continuity[a]) * (1 - k.bias[a]);
				// Slope leaving a, mixed from the value steps on both sides and scaled by this
				// segment's share of the time they span. The first key has no step before it and
				// uses its own segment alone: there tb is 1.15, so out is 1.15 * d.
				out = a > 0 ? dt / (k.time[b] - k.time[a - 1]) * (ta * (k.value[a] - k.value[a - 1]) + tb * d) : tb * d;
			}
			{
				// Slope arriving at b, with the continuity signs reversed from those above. The
				// last key has no following step and falls back to ta * d.
				const float ta = (1 - k.tension[b]) * (1 - k.continuity[b]) * (1 + k.bias[b]);
				const float tb = (1 - k.tension[b]) * (1 + k.continuity[b]) * (1 - k.bias[b]);
				in = b + 1 < NUM_KEYS ? dt / (k.time[b + 1] - k.time[a]) * (tb * (k.value[b + 1] - k.value[b]) + ta * d) : ta * d;
			}
			const float t = (time - k.time[a]) / dt;
			const float t2 = t * t, t3 = t2 * t;
			// h2 runs from 0 at a to 1 at b, where the slope terms vanish, so the curve meets both
			// keys. Halfway, the values weigh 0.5 each and the slopes 0.125 and -0.125.
			const float h2 = 3 * t2 - 2 * t3;
			sum += (1 - h2) * k.value[a] + h2 * k.value[b] + (t3 - 2 * t2 + t) * out + (t3 - t2) * in;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * NUM_TIMES);
}

} // namespace

BENCHMARK(BM_LWOLoad)->Arg(1000)->Arg(40000);
BENCHMARK(BM_PlainIFFWalk)->Arg(1000)->Arg(40000);
BENCHMARK(BM_ConvertLWO)->Arg(1000)->Arg(40000);
BENCHMARK(BM_UnorderedMapWeld)->Arg(1000)->Arg(40000);
BENCHMARK(BM_EvalEnvelope);
BENCHMARK(BM_PlainHermite);
NORV_BENCH_RATIO(BM_LWOLoad, BM_PlainIFFWalk);
NORV_BENCH_RATIO(BM_ConvertLWO, BM_UnorderedMapWeld);
NORV_BENCH_RATIO(BM_EvalEnvelope, BM_PlainHermite);
