// The collision model on two maps of 2000 brushes: building the thin map's models (with the
// .cm file written, as a first load does) against reading the .cm file an earlier load left;
// the queries through the tree against the reference of the tests, which runs the same
// exact tests on every polygon and brush in turn; and box and sphere traces against a brute
// force that first skips the brushes whose bounds miss the move, on the thin map and on the
// dense one, where about a quarter of the moves hit something (the hits column).

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/BenchSupport.h"
#include "cm/CollisionModel_local.h"
#include "framework/DeclManagerLocal.h"
#include "framework/FileSystem.h"
#include "tests/cm/CollisionMaterials.h"
#include "tests/cm/CollisionReference.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/MapFile.h"
#include "zxlib/math/Random.h"

namespace {

enum benchMap_t { THIN_MAP, DENSE_MAP, NUM_MAPS };

struct Setup {
	zxTestFileSystem fs;
	std::unique_ptr<zxMapFile> maps[NUM_MAPS];

	Setup() {
		fileSystem = &fs;
		zxLib::fileSystem = &fs;
		cmtest::AddCollisionMaterials(fs);
		declManagerLocal.Init();
		const char *files[NUM_MAPS][2] = { { NORV_CM_BENCH_MAPS "/bench_2000.map", "maps/bench.map" },
										   { NORV_CM_BENCH_MAPS "/bench_dense.map", "maps/dense.map" } };
		for (int i = 0; i < NUM_MAPS; i++) {
			std::ifstream in(files[i][0], std::ios::binary);
			std::stringstream text;
			text << in.rdbuf();
			fs.AddFile(files[i][1], text.str());
			maps[i].reset(new zxMapFile);
			maps[i]->Parse(files[i][1]);
		}
	}
};

// What the manager holds loaded for the queries: the map builds (or reads) again after the
// load benchmarks freed it or the other map's queries loaded theirs.
struct Queries *loadedQueries = nullptr;

// Made on first use and released before the core library shuts down: the map's and the
// collision model's strings live in its memory.
Setup &TheSetup() {
	static Setup *setup = [] {
		Setup *made = new Setup;
		zxBench::AtShutdown([made] {
			collisionModelManagerLocal.FreeMap();
			delete made;
			declManagerLocal.Shutdown();
		});
		return made;
	}();
	return *setup;
}

void BM_BuildMap(benchmark::State &state) {
	Setup &s = TheSetup();
	loadedQueries = nullptr;
	for (auto _ : state) {
		s.fs.RemoveFile("maps/bench.cm");
		collisionModelManagerLocal.LoadMap(s.maps[THIN_MAP].get());
		collisionModelManagerLocal.FreeMap();
		TestCommon().Reset();
	}
}

void BM_ReadMap(benchmark::State &state) {
	Setup &s = TheSetup();
	loadedQueries = nullptr;
	collisionModelManagerLocal.LoadMap(s.maps[THIN_MAP].get());
	collisionModelManagerLocal.FreeMap();
	for (auto _ : state) {
		collisionModelManagerLocal.LoadMap(s.maps[THIN_MAP].get());
		collisionModelManagerLocal.FreeMap();
		TestCommon().Reset();
	}
}

// [SECTION] queries

// The bounds-skipping brute force: the bounds of every brush (grown to hold the polygons on
// its faces) in one array, each tested in turn against the bounds the move sweeps; the
// polygons of the brushes it touches are chained into one leaf that stands in for the tree
// while the manager's own translation runs, so that the exact tests and their pruning are
// the same and only the tree is missing.
class BruteForce {
public:
	BruteForce(cm_model_t *model, const cmref::Reference &ref) : model(model) {
		const std::vector<const cm_brush_t *> &brushes = ref.Brushes();
		// one group per brush and a last one for polygons on no brush
		std::vector<std::vector<cm_polygon_t *>> groups(brushes.size() + 1);
		for (const cm_polygon_t *p : ref.Polygons()) {
			size_t g = 0;
			while (g < brushes.size() && !Holds(brushes[g]->bounds.Expand(0.5f), p->bounds)) {
				g++;
			}
			groups[g].push_back(const_cast<cm_polygon_t *>(p));
		}
		for (size_t g = 0; g < groups.size(); g++) {
			zxBounds b;
			b.Clear();
			if (g < brushes.size()) {
				b = brushes[g]->bounds;
			}
			first.push_back(refs.size());
			for (cm_polygon_t *p : groups[g]) {
				b.AddBounds(p->bounds);
				refs.push_back({ p, nullptr });
			}
			bounds.push_back(b);
		}
		first.push_back(refs.size());
		for (size_t i = 0; i + 1 < refs.size(); i++) {
			refs[i].next = &refs[i + 1];
		}
		leaf.planeType = -1;
	}

	void Translation(trace_t &tr, const zxVec3 &start, const zxVec3 &end, const zxTraceModel *trm, int mask) {
		zxBounds move = trm ? trm->bounds + start : zxBounds(start);
		move.AddBounds(trm ? trm->bounds + end : zxBounds(end));
		move.ExpandSelf(CM_BOX_EPSILON);
		cm_polygonRef_t *head = nullptr, **tail = &head;
		for (size_t g = 0; g < bounds.size(); g++) {
			if (bounds[g].IntersectsBounds(move) && first[g] != first[g + 1]) {
				*tail = &refs[first[g]];
				tail = &refs[first[g + 1] - 1].next;
			}
		}
		*tail = nullptr;
		leaf.polygons = head;
		cm_node_t *tree = model->node;
		model->node = &leaf;
		collisionModelManagerLocal.Translation(&tr, start, end, trm, mat3_identity, mask, 0, vec3_origin,
											   mat3_identity);
		model->node = tree;
	}

private:
	static bool Holds(const zxBounds &outer, const zxBounds &inner) {
		return outer.ContainsPoint(inner[0]) && outer.ContainsPoint(inner[1]);
	}

	cm_model_t *model;
	std::vector<zxBounds> bounds; // per group
	std::vector<size_t> first;    // group g holds refs[first[g]] to refs[first[g + 1] - 1]
	std::vector<cm_polygonRef_t> refs;
	cm_node_t leaf{};
};

// A map's model loaded for the queries, the box of the timing test, a sphere of its width
// and queries from free starts.
struct Queries {
	benchMap_t map;
	std::unique_ptr<cmref::Reference> ref;
	std::unique_ptr<BruteForce> bruteForce;
	zxTraceModel box, sphere;
	struct move_t {
		zxVec3 start, end;
	};
	std::vector<move_t> boxMoves, pointMoves, longMoves, sphereMoves;
	std::vector<zxRotation> rotations;
	std::vector<zxVec3> boxStarts, points;
	float boxHits = 0.0f, sphereHits = 0.0f; // the parts of the moves that hit something

	Queries(benchMap_t map, size_t numMoves) : map(map), box(zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 64))) {
		sphere.SetupDodecahedron(zxBounds(zxVec3(-16, -16, -16), zxVec3(16, 16, 16)));
		Load();
		zxBounds bounds;
		collisionModelManagerLocal.GetModelBounds(0, bounds);
		zxRandom r(1);
		auto randomPoint = [&]() {
			zxVec3 p;
			for (int i = 0; i < 3; i++) {
				p[i] = bounds[0][i] + r.RandomFloat() * (bounds[1][i] - bounds[0][i]);
			}
			return p;
		};
		auto randomDir = [&]() {
			zxVec3 d(r.CRandomFloat(), r.CRandomFloat(), r.CRandomFloat());
			d.Normalize();
			return d;
		};
		auto shortMove = [&](const zxVec3 &start) {
			return move_t{ start, start + randomDir() * (16.0f + r.RandomFloat() * 240.0f) };
		};
		while (boxMoves.size() < numMoves) {
			const zxVec3 start = randomPoint();
			if (ref->Contents(start, &box, mat3_identity, MASK, vec3_origin, mat3_identity) != 0) {
				continue;
			}
			boxMoves.push_back(shortMove(start));
			rotations.push_back(zxRotation(start + zxVec3(r.CRandomFloat(), r.CRandomFloat(), r.CRandomFloat()) * 64.0f,
										   randomDir(), (r.RandomInt(2) ? 1.0f : -1.0f) * (15.0f + r.RandomFloat() * 75.0f)));
			boxStarts.push_back(start);
			longMoves.push_back({ start, start + zxVec3(r.CRandomFloat(), r.CRandomFloat(), r.CRandomFloat()) * 1024.0f });
		}
		while (pointMoves.size() < numMoves) {
			const zxVec3 start = randomPoint();
			if (ref->PointContents(start) != 0) {
				continue;
			}
			pointMoves.push_back(shortMove(start));
		}
		for (int i = 0; i < 256; i++) {
			points.push_back(randomPoint());
		}
		while (sphereMoves.size() < numMoves) {
			const zxVec3 start = randomPoint();
			if (ref->Contents(start, &sphere, mat3_identity, MASK, vec3_origin, mat3_identity) == 0) {
				sphereMoves.push_back(shortMove(start));
			}
		}
		boxHits = Hits(boxMoves, &box);
		sphereHits = Hits(sphereMoves, &sphere);
	}

	// The map loaded, when another load replaced it, and the model's stand-ins made again.
	void Load() {
		if (loadedQueries == this) {
			return;
		}
		collisionModelManagerLocal.LoadMap(TheSetup().maps[map].get());
		ref.reset(new cmref::Reference(collisionModelManagerLocal.GetModel(0)));
		bruteForce.reset(new BruteForce(collisionModelManagerLocal.GetModel(0), *ref));
		loadedQueries = this;
	}

	// The part of the moves that hit something; the brute force must agree on every fraction.
	float Hits(const std::vector<move_t> &moves, const zxTraceModel *trm) {
		int hits = 0, disagree = 0;
		for (const move_t &m : moves) {
			trace_t tree, brute;
			collisionModelManagerLocal.Translation(&tree, m.start, m.end, trm, mat3_identity, MASK, 0, vec3_origin,
												   mat3_identity);
			bruteForce->Translation(brute, m.start, m.end, trm, MASK);
			hits += tree.fraction < 1.0f;
			disagree += tree.fraction != brute.fraction;
		}
		if (disagree) {
			printf("the brute force disagrees with the tree on %d of %zu moves\n", disagree, moves.size());
		}
		return static_cast<float>(hits) / static_cast<float>(moves.size());
	}

	static const int MASK = CONTENTS_SOLID | CONTENTS_PLAYERCLIP;
};

Queries &TheQueries(benchMap_t map = THIN_MAP) {
	static Queries *queries[NUM_MAPS] = {};
	if (!queries[map]) {
		Queries *made = new Queries(map, map == THIN_MAP ? 64 : 256);
		zxBench::AtShutdown([made] { delete made; });
		queries[map] = made;
	}
	queries[map]->Load();
	return *queries[map];
}

template<typename Query>
void RunQueries(benchmark::State &state, size_t count, Query query) {
	size_t i = 0;
	for (auto _ : state) {
		query(i);
		i = (i + 1) % count;
	}
}

enum traceShape_t { BOX, SPHERE };
enum traceWay_t { TREE, BRUTE_FORCE };

// Short moves of the box or sphere through the tree or the brute force, the part that hit
// something shown beside the times.
void TraceMoves(benchmark::State &state, benchMap_t map, traceShape_t shape, traceWay_t way) {
	Queries &q = TheQueries(map);
	const std::vector<Queries::move_t> &moves = shape == BOX ? q.boxMoves : q.sphereMoves;
	const zxTraceModel *trm = shape == BOX ? &q.box : &q.sphere;
	trace_t tr;
	RunQueries(state, moves.size(), [&](size_t i) {
		if (way == TREE) {
			collisionModelManagerLocal.Translation(&tr, moves[i].start, moves[i].end, trm, mat3_identity,
												   Queries::MASK, 0, vec3_origin, mat3_identity);
		} else {
			q.bruteForce->Translation(tr, moves[i].start, moves[i].end, trm, Queries::MASK);
		}
		benchmark::DoNotOptimize(tr.fraction);
	});
	state.counters["hits"] = shape == BOX ? q.boxHits : q.sphereHits;
}

void BM_BoxTrace(benchmark::State &state) { TraceMoves(state, THIN_MAP, BOX, TREE); }
void BM_BoxTraceBruteForce(benchmark::State &state) { TraceMoves(state, THIN_MAP, BOX, BRUTE_FORCE); }
void BM_DenseBoxTrace(benchmark::State &state) { TraceMoves(state, DENSE_MAP, BOX, TREE); }
void BM_DenseBoxTraceBruteForce(benchmark::State &state) { TraceMoves(state, DENSE_MAP, BOX, BRUTE_FORCE); }
void BM_DenseSphereTrace(benchmark::State &state) { TraceMoves(state, DENSE_MAP, SPHERE, TREE); }
void BM_DenseSphereTraceBruteForce(benchmark::State &state) { TraceMoves(state, DENSE_MAP, SPHERE, BRUTE_FORCE); }

void BM_BoxTraceReference(benchmark::State &state) {
	Queries &q = TheQueries();
	cmref::Result result;
	RunQueries(state, q.boxMoves.size(), [&](size_t i) {
		q.ref->Translation(result, q.boxMoves[i].start, q.boxMoves[i].end, &q.box, mat3_identity, Queries::MASK,
						   vec3_origin, mat3_identity);
		benchmark::DoNotOptimize(result.fraction);
	});
}

void BM_PointTrace(benchmark::State &state) {
	Queries &q = TheQueries();
	trace_t tr;
	RunQueries(state, q.pointMoves.size(), [&](size_t i) {
		collisionModelManagerLocal.Translation(&tr, q.pointMoves[i].start, q.pointMoves[i].end, nullptr,
											   mat3_identity, Queries::MASK, 0, vec3_origin, mat3_identity);
		benchmark::DoNotOptimize(tr.fraction);
	});
}

void BM_PointTraceReference(benchmark::State &state) {
	Queries &q = TheQueries();
	cmref::Result result;
	RunQueries(state, q.pointMoves.size(), [&](size_t i) {
		q.ref->Translation(result, q.pointMoves[i].start, q.pointMoves[i].end, nullptr, mat3_identity,
						   Queries::MASK, vec3_origin, mat3_identity);
		benchmark::DoNotOptimize(result.fraction);
	});
}

// The traces of the timing test: 1024 units along each axis at most, printed only.
void BM_BoxTrace1024(benchmark::State &state) {
	Queries &q = TheQueries();
	trace_t tr;
	RunQueries(state, q.longMoves.size(), [&](size_t i) {
		collisionModelManagerLocal.Translation(&tr, q.longMoves[i].start, q.longMoves[i].end, &q.box, mat3_identity,
											   Queries::MASK, 0, vec3_origin, mat3_identity);
		benchmark::DoNotOptimize(tr.fraction);
	});
}

void BM_BoxRotation(benchmark::State &state) {
	Queries &q = TheQueries();
	trace_t tr;
	RunQueries(state, q.rotations.size(), [&](size_t i) {
		collisionModelManagerLocal.Rotation(&tr, q.boxStarts[i], q.rotations[i], &q.box, mat3_identity, Queries::MASK,
											0, vec3_origin, mat3_identity);
		benchmark::DoNotOptimize(tr.fraction);
	});
}

void BM_BoxRotationReference(benchmark::State &state) {
	Queries &q = TheQueries();
	cmref::Result result;
	RunQueries(state, q.rotations.size(), [&](size_t i) {
		q.ref->Rotation(result, q.boxStarts[i], q.rotations[i], &q.box, mat3_identity, Queries::MASK, vec3_origin,
						mat3_identity);
		benchmark::DoNotOptimize(result.fraction);
	});
}

void BM_PointContents(benchmark::State &state) {
	Queries &q = TheQueries();
	RunQueries(state, q.points.size(), [&](size_t i) {
		benchmark::DoNotOptimize(collisionModelManagerLocal.Contents(q.points[i], nullptr, mat3_identity,
																	 Queries::MASK, 0, vec3_origin, mat3_identity));
	});
}

void BM_PointContentsScan(benchmark::State &state) {
	Queries &q = TheQueries();
	RunQueries(state, q.points.size(), [&](size_t i) { benchmark::DoNotOptimize(q.ref->PointContents(q.points[i])); });
}

void BM_BoxPosition(benchmark::State &state) {
	Queries &q = TheQueries();
	RunQueries(state, q.points.size(), [&](size_t i) {
		benchmark::DoNotOptimize(collisionModelManagerLocal.Contents(q.points[i], &q.box, mat3_identity, Queries::MASK,
																	 0, vec3_origin, mat3_identity));
	});
}

void BM_BoxPositionReference(benchmark::State &state) {
	Queries &q = TheQueries();
	RunQueries(state, q.points.size(), [&](size_t i) {
		benchmark::DoNotOptimize(
			q.ref->Contents(q.points[i], &q.box, mat3_identity, Queries::MASK, vec3_origin, mat3_identity));
	});
}

} // namespace

BENCHMARK(BM_BoxTrace);
BENCHMARK(BM_BoxTraceReference);
NORV_BENCH_RATIO(BM_BoxTrace, BM_BoxTraceReference);
BENCHMARK(BM_BoxTraceBruteForce);
NORV_BENCH_RATIO(BM_BoxTrace, BM_BoxTraceBruteForce);
BENCHMARK(BM_PointTrace);
BENCHMARK(BM_PointTraceReference);
NORV_BENCH_RATIO(BM_PointTrace, BM_PointTraceReference);
BENCHMARK(BM_BoxTrace1024);
BENCHMARK(BM_BoxRotation);
BENCHMARK(BM_BoxRotationReference);
NORV_BENCH_RATIO(BM_BoxRotation, BM_BoxRotationReference);
BENCHMARK(BM_PointContents);
BENCHMARK(BM_PointContentsScan);
NORV_BENCH_RATIO(BM_PointContents, BM_PointContentsScan);
BENCHMARK(BM_BoxPosition);
BENCHMARK(BM_BoxPositionReference);
NORV_BENCH_RATIO(BM_BoxPosition, BM_BoxPositionReference);
BENCHMARK(BM_DenseBoxTrace);
BENCHMARK(BM_DenseBoxTraceBruteForce);
NORV_BENCH_GROUP_RATIO(BM_DenseBoxTrace, BM_DenseBoxTraceBruteForce, "dense map");
BENCHMARK(BM_DenseSphereTrace);
BENCHMARK(BM_DenseSphereTraceBruteForce);
NORV_BENCH_GROUP_RATIO(BM_DenseSphereTrace, BM_DenseSphereTraceBruteForce, "dense map");
BENCHMARK(BM_ReadMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMap)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_ReadMap, BM_BuildMap);
