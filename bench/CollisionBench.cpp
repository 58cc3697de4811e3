// The collision model on a 2000-brush map: building its models (with the .cm file written,
// as a first load does) against reading the .cm file an earlier load left; and the queries
// through the tree against the reference of the tests, which runs the same exact tests on
// every polygon and brush in turn.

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

struct Setup {
	zxTestFileSystem fs;
	std::unique_ptr<zxMapFile> map;

	Setup() {
		fileSystem = &fs;
		zxLib::fileSystem = &fs;
		cmtest::AddCollisionMaterials(fs);
		declManagerLocal.Init();
		std::ifstream in(NORV_CM_BENCH_MAP, std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		fs.AddFile("maps/bench.map", text.str());
		map.reset(new zxMapFile);
		map->Parse("maps/bench.map");
	}
};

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
	for (auto _ : state) {
		s.fs.RemoveFile("maps/bench.cm");
		collisionModelManagerLocal.LoadMap(s.map.get());
		collisionModelManagerLocal.FreeMap();
		TestCommon().Reset();
	}
}

void BM_ReadMap(benchmark::State &state) {
	Setup &s = TheSetup();
	collisionModelManagerLocal.LoadMap(s.map.get());
	collisionModelManagerLocal.FreeMap();
	for (auto _ : state) {
		collisionModelManagerLocal.LoadMap(s.map.get());
		collisionModelManagerLocal.FreeMap();
		TestCommon().Reset();
	}
}

// [SECTION] queries

// The map loaded once, the box of the timing test and queries from free starts.
struct Queries {
	std::unique_ptr<cmref::Reference> ref;
	zxTraceModel box;
	struct move_t {
		zxVec3 start, end;
	};
	std::vector<move_t> boxMoves, pointMoves, longMoves;
	std::vector<zxRotation> rotations;
	std::vector<zxVec3> boxStarts, points;

	Queries() : box(zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 64))) {
		Setup &s = TheSetup();
		collisionModelManagerLocal.LoadMap(s.map.get());
		ref.reset(new cmref::Reference(collisionModelManagerLocal.GetModel(0)));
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
		while (boxMoves.size() < 64) {
			const zxVec3 start = randomPoint();
			if (ref->Contents(start, &box, mat3_identity, MASK, vec3_origin, mat3_identity) != 0) {
				continue;
			}
			boxMoves.push_back({ start, start + randomDir() * (16.0f + r.RandomFloat() * 240.0f) });
			rotations.push_back(zxRotation(start + zxVec3(r.CRandomFloat(), r.CRandomFloat(), r.CRandomFloat()) * 64.0f,
										   randomDir(), (r.RandomInt(2) ? 1.0f : -1.0f) * (15.0f + r.RandomFloat() * 75.0f)));
			boxStarts.push_back(start);
			longMoves.push_back({ start, start + zxVec3(r.CRandomFloat(), r.CRandomFloat(), r.CRandomFloat()) * 1024.0f });
		}
		while (pointMoves.size() < 64) {
			const zxVec3 start = randomPoint();
			if (ref->PointContents(start) != 0) {
				continue;
			}
			pointMoves.push_back({ start, start + randomDir() * (16.0f + r.RandomFloat() * 240.0f) });
		}
		for (int i = 0; i < 256; i++) {
			points.push_back(randomPoint());
		}
	}

	static const int MASK = CONTENTS_SOLID | CONTENTS_PLAYERCLIP;
};

Queries &TheQueries() {
	static Queries *queries = [] {
		Queries *made = new Queries;
		zxBench::AtShutdown([made] { delete made; });
		return made;
	}();
	return *queries;
}

template<typename Query>
void RunQueries(benchmark::State &state, size_t count, Query query) {
	size_t i = 0;
	for (auto _ : state) {
		query(i);
		i = (i + 1) % count;
	}
}

void BM_BoxTrace(benchmark::State &state) {
	Queries &q = TheQueries();
	trace_t tr;
	RunQueries(state, q.boxMoves.size(), [&](size_t i) {
		collisionModelManagerLocal.Translation(&tr, q.boxMoves[i].start, q.boxMoves[i].end, &q.box, mat3_identity,
											   Queries::MASK, 0, vec3_origin, mat3_identity);
		benchmark::DoNotOptimize(tr.fraction);
	});
}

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
BENCHMARK(BM_ReadMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMap)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_ReadMap, BM_BuildMap);
