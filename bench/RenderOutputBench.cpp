// The renderer's output paths against the bare work under them: ordering the triangles of an
// N-triangle grid (10 000 and 100 000, triangles shuffled) against the same greedy walk over
// a hashed vertex-to-triangle map; sampling a cube map in 4096 directions against the face
// choice and lookup written as one plain loop; and writing 64 entity records into a demo
// against copying the same fields into a buffer. The demo's file takes the bytes and drops
// them, as the buffer does: on a disk file the kernel's page cache is most of the time
// (BM_WriteRenderEntityToDisk, outside the ratios, shows it).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "framework/DemoFile.h"
#include "framework/Session.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"
#include "tests/support/TestFileSystem.h"

namespace {

// [SECTION] Triangle order

std::vector<glIndex_t> ShuffledGrid(int triangles) {
	// 10 000 triangles give w = 100 and h = 50, 100 000 give w = 250 and h = 200. The division
	// truncates, so a count that is not a multiple of 2w yields fewer triangles than asked for.
	const int w = triangles >= 100000 ? 250 : 100;
	const int h = triangles / (2 * w);
	std::vector<std::array<glIndex_t, 3>> tris;
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			// A row holds w + 1 vertices. With w = 100 the first quad has a = 0, b = 1, c = 101, d
			// = 102, and its two triangles share the edge b-c.
			const int a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
			tris.push_back({ a, c, b });
			tris.push_back({ b, c, d });
		}
	}
	// The fixed seed gives every call with the same count the same shuffle, so both orderings
	// start from identical input.
	std::mt19937 rng(52);
	std::shuffle(tris.begin(), tris.end(), rng);
	std::vector<glIndex_t> indexes;
	for (const auto &t : tris) {
		indexes.insert(indexes.end(), t.begin(), t.end());
	}
	return indexes;
}

// Greedy strip walk: emit a triangle, step to an unused one sharing an edge with it, and start
// again from the lowest unused triangle when there is none. It rewrites indexes in place and needs
// numIndexes to be a multiple of 3, since the outer loop counts indexes while used[] counts whole
// triangles.
void EdgeMapStrip(int numIndexes, glIndex_t *indexes) {
	// The output overwrites indexes from the front, so the walk reads its triangles from this
	// copy.
	const std::vector<glIndex_t> old(indexes, indexes + numIndexes);
	const int numTris = numIndexes / 3;
	std::vector<bool> used(numTris, false);
	std::unordered_multimap<glIndex_t, int> uses;
	uses.reserve(numIndexes);
	for (int i = numIndexes - 1; i >= 0; i--) {
		// Maps a vertex to each triangle that uses it: index slot 7 belongs to triangle 7 / 3 = 2.
		uses.emplace(old[i], i / 3);
	}
	int out = 0;
	int first = 0;
	while (out < numIndexes) {
		// The search resumes where it last stopped, because a used triangle never becomes free
		// again; all restarts together cost one pass over used[]. While out < numIndexes some
		// triangle is still unused, so it stops inside the array.
		while (used[first]) {
			first++;
		}
		int tri = first;
		while (tri >= 0) {
			const glIndex_t *t = &old[tri * 3];
			indexes[out++] = t[0];
			indexes[out++] = t[1];
			indexes[out++] = t[2];
			used[tri] = true;
			int next = -1;
			// Edges are tried in the order 0-1, 1-2, 2-0, and the first with a free neighbour
			// wins.
			for (int e = 0; e < 3 && next < 0; e++) {
				const glIndex_t a = t[e];
				const glIndex_t b = t[(e + 1) % 3];
				const auto range = uses.equal_range(a);
				for (auto it = range.first; it != range.second; ++it) {
					const glIndex_t *c = &old[it->second * 3];
					// The current triangle also lies in this range but is already marked used, so
					// it cannot follow itself. Both a and b being present is enough; the
					// neighbour's winding is not compared.
					if (!used[it->second] && (c[0] == b || c[1] == b || c[2] == b)) {
						next = it->second;
						break;
					}
				}
			}
			tri = next;
		}
	}
}

// Orders a fresh copy of the shuffled grid each iteration.
void RunOrder(benchmark::State &state, void (*order)(int, glIndex_t *)) {
	const std::vector<glIndex_t> source = ShuffledGrid(static_cast<int>(state.range(0)));
	std::vector<glIndex_t> work;
	for (auto _ : state) {
		// The ordering works in place, so without this copy later iterations would get input that
		// is already ordered. The copy is timed, equally for both orderings.
		work = source;
		order(static_cast<int>(work.size()), work.data());
		benchmark::DoNotOptimize(work.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OrderIndexes(benchmark::State &state) {
	zxBench::RegisterSettingsOnce();
	RunOrder(state, R_OrderIndexes);
}

void BM_EdgeMapStrip(benchmark::State &state) {
	RunOrder(state, EdgeMapStrip);
}

// [SECTION] Cube-map samples

const int CUBE_SIZE = 64;
const int SAMPLES = 4096;

// Random faces and unit directions from a fixed seed, so both samplers read the same data. buffers
// points into this object's own faces, so a copied CubeRun would still point at the source's
// texels.
struct CubeRun {
	std::vector<byte> faces[6];
	byte *buffers[6];
	std::vector<zxVec3> dirs;
	CubeRun() {
		std::mt19937 rng(7);
		std::uniform_real_distribution<float> u(-1.0f, 1.0f);
		for (int f = 0; f < 6; f++) {
			faces[f].resize(CUBE_SIZE * CUBE_SIZE * 4);
			for (byte &b : faces[f]) {
				b = static_cast<byte>(rng());
			}
			buffers[f] = faces[f].data();
		}
		for (int i = 0; i < SAMPLES; i++) {
			zxVec3 d(u(rng), u(rng), u(rng));
			d.Normalize();
			dirs.push_back(d);
		}
	}
};

void BM_SampleCubeMap(benchmark::State &state) {
	CubeRun run;
	// Runs on across all iterations; being unsigned, it may wrap without undefined behaviour.
	unsigned int sum = 0;
	for (auto _ : state) {
		for (const zxVec3 &d : run.dirs) {
			byte result[4];
			R_SampleCubeMap(d, CUBE_SIZE, run.buffers, result);
			sum += result[0];
		}
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * SAMPLES);
}

void BM_PlainCubeSample(benchmark::State &state) {
	CubeRun run;
	unsigned int sum = 0;
	for (auto _ : state) {
		for (const zxVec3 &d : run.dirs) {
			const float ax = fabsf(d.x), ay = fabsf(d.y), az = fabsf(d.z);
			int face;
			float s, t, m;
			// The largest component picks the face; on a tie x goes before y and y before z. The
			// direction (3, 0, 4) takes face 4 with m = 4, s = -3, t = 0, hence x = 32 * 1.75 =
			// 56, y = 32 and byte offset (32 * 64 + 56) * 4 = 8416.
			if (ax >= ay && ax >= az) {
				face = d.x >= 0 ? 0 : 1;
				m = ax;
				s = d.x >= 0 ? d.z : -d.z;
				t = d.y;
			} else if (ay >= az) {
				face = d.y >= 0 ? 2 : 3;
				m = ay;
				s = -d.x;
				t = d.y >= 0 ? -d.z : d.z;
			} else {
				face = d.z >= 0 ? 4 : 5;
				m = az;
				s = d.z >= 0 ? -d.x : d.x;
				t = d.y;
			}
			int x = static_cast<int>(CUBE_SIZE * 0.5f * (1.0f - s / m));
			int y = static_cast<int>(CUBE_SIZE * 0.5f * (1.0f - t / m));
			// At s = -m the formula gives 64, one past the last texel, so the clamp brings it back
			// to 63.
			x = x < 0 ? 0 : (x >= CUBE_SIZE ? CUBE_SIZE - 1 : x);
			y = y < 0 ? 0 : (y >= CUBE_SIZE ? CUBE_SIZE - 1 : y);
			sum += run.buffers[face][(y * CUBE_SIZE + x) * 4];
		}
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * SAMPLES);
}

// [SECTION] Entity records

const int RECORDS = 64;

// Sets up the renderer, an empty world and one record for a run. re.hModel points at the box
// member, so the object has to stay where it was built.
struct RecordRun {
	zxRenderWorldLocal *world;
	zxRenderModelStatic box;
	renderEntity_t re;
	RecordRun() {
		zxBench::StartRendererOnce("renderoutputbench", "_default { { map _default } }\n");
		cvarSystem->SetCVarInteger("com_compressDemos", 0);
		world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
		world->InitFromMap("");
		box.InitEmpty("bench_box");
		// Zeroing leaves the record's pointers null, so the model set below is the only one
		// present.
		memset(&re, 0, sizeof(re));
		re.hModel = &box;
		re.axis.Identity();
		re.origin.Set(1, 2, 3);
	}
	~RecordRun() {
		// The world goes back to the renderer before the renderer itself shuts down.
		tr.FreeRenderWorld(world);
		tr.Shutdown();
	}
};

// A file that counts what is written to it and keeps none of it.
class sinkFile_t : public zxFile {
public:
	const char *GetName() override { return "sink"; }
	int Write(const void *, int len) override {
		written += len;
		// Reports the full length, so the writer sees each write as complete.
		return len;
	}
	long long written = 0;
};

// Opens only sinks for writing; the demo file opens and closes its file through it.
class sinkFileSystem_t : public zxTestFileSystem {
public:
	// Each open makes a new sink whatever the path, and CloseFile deletes it.
	zxFile *OpenFileWrite(const char *, const char *) override { return new sinkFile_t; }
	void CloseFile(zxFile *f) override { delete f; }
};

// Demos the session writes, through the file system given.
void RunRecords(benchmark::State &state, zxFileSystem *files) {
	RecordRun run;
	zxFileSystem *const previous = fileSystem;
	fileSystem = files;
	{
		// The inner block destroys the demo while fileSystem still names the one that opened its
		// file; the previous one is restored only afterwards.
		zxDemoFile demo;
		if (demo.OpenForWriting("demos/bench.demo")) {
			session->rw = run.world;
			session->writeDemo = &demo;
			for (auto _ : state) {
				for (int i = 0; i < RECORDS; i++) {
					run.world->WriteRenderEntity(i, &run.re);
				}
			}
			// Cleared before demo leaves scope, so the session keeps no pointer to a dead object.
			session->writeDemo = nullptr;
			session->rw = nullptr;
		} else {
			state.SkipWithError("no demo file");
		}
	}
	fileSystem = previous;
	state.SetItemsProcessed(state.iterations() * RECORDS);
}

void BM_WriteRenderEntity(benchmark::State &state) {
	sinkFileSystem_t sinks;
	RunRecords(state, &sinks);
}

void BM_WriteRenderEntityToDisk(benchmark::State &state) {
	RunRecords(state, fileSystem);
}

// Appends one field.
template <typename T> void Put(byte *buffer, size_t &pos, const T &value) {
	// Copying bytes works at any pos, whatever alignment the earlier fields left. Nothing checks
	// the bounds here; the caller must have made room.
	memcpy(buffer + pos, &value, sizeof(value));
	pos += sizeof(value);
}

void BM_PlainFieldWrite(benchmark::State &state) {
	RecordRun run;
	std::vector<byte> buffer(1 << 16);
	size_t pos = 0;
	const renderEntity_t &re = run.re;
	const int zero = 0;
	byte *b = buffer.data();
	for (auto _ : state) {
		for (int i = 0; i < RECORDS; i++) {
			// Checked once per record, so 512 must cover a whole record. With 65536 bytes, writing
			// wraps to the start once pos exceeds 65024.
			if (pos + 512 > buffer.size()) {
				pos = 0;
			}
			Put(b, pos, DS_RENDER);
			Put(b, pos, DC_UPDATE_ENTITYDEF);
			Put(b, pos, i);
			Put(b, pos, static_cast<int>(re.hModel != nullptr));
			Put(b, pos, re.entityNum);
			Put(b, pos, re.bodyId);
			Put(b, pos, re.bounds);
			Put(b, pos, zero);
			Put(b, pos, zero);
			Put(b, pos, re.suppressSurfaceInViewID);
			Put(b, pos, re.suppressShadowInViewID);
			Put(b, pos, re.suppressShadowInLightID);
			Put(b, pos, re.allowSurfaceInViewID);
			Put(b, pos, re.origin);
			Put(b, pos, re.axis);
			for (const void *p : { static_cast<const void *>(re.customShader), static_cast<const void *>(re.referenceShader),
								   static_cast<const void *>(re.customSkin), static_cast<const void *>(re.referenceSound) }) {
				// Pointers go in as a 0 or 1 presence flag, not as addresses.
				Put(b, pos, static_cast<int>(p != nullptr));
			}
			Put(b, pos, re.shaderParms);
			for (const zxUserInterface *gui : re.gui) {
				Put(b, pos, static_cast<int>(gui != nullptr));
			}
			Put(b, pos, zero);
			Put(b, pos, re.numJoints);
			Put(b, pos, zero);
			Put(b, pos, re.modelDepthHack);
			Put(b, pos, re.noSelfShadow);
			Put(b, pos, re.noShadow);
			Put(b, pos, re.noDynamicInteractions);
			Put(b, pos, re.weaponDepthHack);
			Put(b, pos, re.forceUpdate);
			Put(b, pos, zero); // the model name's string index
			Put(b, pos, re.timeGroup);
			Put(b, pos, re.xrayIndex);
		}
		benchmark::DoNotOptimize(buffer.data());
	}
	state.SetItemsProcessed(state.iterations() * RECORDS);
}

} // namespace

// The argument is the triangle count; both orderings take the same two sizes so that their times
// compare like with like.
BENCHMARK(BM_OrderIndexes)->Arg(10000)->Arg(100000);
BENCHMARK(BM_EdgeMapStrip)->Arg(10000)->Arg(100000);
BENCHMARK(BM_SampleCubeMap);
BENCHMARK(BM_PlainCubeSample);
BENCHMARK(BM_WriteRenderEntity);
BENCHMARK(BM_WriteRenderEntityToDisk);
BENCHMARK(BM_PlainFieldWrite);
NORV_BENCH_RATIO(BM_OrderIndexes, BM_EdgeMapStrip);
NORV_BENCH_RATIO(BM_SampleCubeMap, BM_PlainCubeSample);
NORV_BENCH_RATIO(BM_WriteRenderEntity, BM_PlainFieldWrite);
