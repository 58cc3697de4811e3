// Traces against the bare work under them: R_LocalTrace over a surface of N triangles against
// a plain ray-triangle loop over the same triangles; the world's Trace through 200 placed cubes
// against testing every triangle of every entity without bounds; and a debug sphere's 1152
// queued lines against the same lines written into an array.

#include <cmath>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"
#include "zxlib/bv/Sphere.h"

namespace {

// A height field of about n triangles facing +z over x, y in 0..side.
srfTriangles_t *Field(int n) {
	// A cell holds two triangles, so n / 2 cells make the square. For n = 1000, sqrt(500) = 22.4
	// gives 22 cells a side and 968 triangles; tiny n still gets one cell.
	const int cells = std::max(1, static_cast<int>(std::sqrt(n / 2.0)));
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfVerts(tri, (cells + 1) * (cells + 1));
	R_AllocStaticTriSurfIndexes(tri, cells * cells * 6);
	// The fixed seed gives the same heights in each run, so the compared benchmarks trace the same
	// surface.
	std::mt19937 rng(54);
	std::uniform_real_distribution<float> h(-1.0f, 1.0f);
	for (int y = 0; y <= cells; y++) {
		for (int x = 0; x <= cells; x++) {
			zxDrawVert &v = tri->verts[tri->numVerts++];
			v.Clear();
			v.xyz.Set(static_cast<float>(x), static_cast<float>(y), h(rng));
		}
	}
	for (int y = 0; y < cells; y++) {
		for (int x = 0; x < cells; x++) {
			const int v = y * (cells + 1) + x;
			// Both triangles run clockwise seen from +z, the order PlainTrace takes as a front
			// face. Reversing them would make the downward segments miss.
			const int quad[6] = { v, v + cells + 1, v + 1, v + 1, v + cells + 1, v + cells + 2 };
			for (int k : quad) {
				tri->indexes[tri->numIndexes++] = static_cast<glIndex_t>(k);
			}
		}
	}
	// Must follow the vertex loop: TraceField reads the field's side length from these bounds.
	R_BoundTriSurf(tri);
	return tri;
}

// Segments from above to below the field at random places.
std::vector<std::pair<zxVec3, zxVec3>> Segments(float side) {
	std::mt19937 rng(7);
	std::uniform_real_distribution<float> u(0.0f, side);
	std::vector<std::pair<zxVec3, zxVec3>> out(64);
	for (auto &s : out) {
		const float x = u(rng), y = u(rng);
		// Heights lie in -1..1 and z falls from 10 to -10, so a hit has a fraction between 0.45
		// and 0.55. The sideways drift can carry a segment past the field's edge, where it hits
		// nothing.
		s = { zxVec3(x, y, 10), zxVec3(x + 0.5f, y - 0.5f, -10) };
	}
	return out;
}

// The nearest front-face hit by a plain Moller-Trumbore loop; 1 for none.
float PlainTrace(const zxVec3 &start, const zxVec3 &end, const srfTriangles_t *tri) {
	// Left unnormalised, so that t below is already the fraction of the segment.
	const zxVec3 dir = end - start;
	float best = 1.0f;
	for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
		const zxVec3 &a = tri->verts[tri->indexes[i]].xyz;
		// The edges are taken in swapped index order, which makes det positive for clockwise front
		// faces. The one test on det then drops back faces and parallel triangles before any
		// division.
		const zxVec3 e1 = tri->verts[tri->indexes[i + 2]].xyz - a;
		const zxVec3 e2 = tri->verts[tri->indexes[i + 1]].xyz - a;
		const zxVec3 p = dir.Cross(e2);
		const float det = e1 * p;
		if (det <= 0.0f) {
			continue;
		}
		const zxVec3 s = start - a;
		const float u = (s * p) / det;
		if (u < 0.0f || u > 1.0f) {
			continue;
		}
		const zxVec3 q = s.Cross(e1);
		const float v = (dir * q) / det;
		if (v < 0.0f || u + v > 1.0f) {
			continue;
		}
		const float t = (e2 * q) / det;
		// As best starts at 1, a hit exactly at the end point counts as none.
		if (t >= 0.0f && t < best) {
			best = t;
		}
	}
	return best;
}

// The render system for one benchmark run.
struct Renderer {
	Renderer() { zxBench::StartRendererOnce("tracebench", "_default { { map _default } }\nbench/drawn { { map _white } }\n"); }
	~Renderer() { tr.Shutdown(); }
	// A copy would shut the render system down a second time when destroyed.
	Renderer(const Renderer &) = delete;
	Renderer &operator=(const Renderer &) = delete;
};

// Traces the segments over a field of state.range(0) triangles with trace(start, end, tri).
template <typename Fn> void TraceField(benchmark::State &state, Fn trace) {
	Renderer r;
	srfTriangles_t *tri = Field(static_cast<int>(state.range(0)));
	const auto segments = Segments(tri->bounds[1].x);
	for (auto _ : state) {
		float sum = 0;
		for (const auto &s : segments) {
			sum += trace(s.first, s.second, tri);
		}
		benchmark::DoNotOptimize(sum);
	}
	// An item is one traced segment, 64 per iteration, whatever the triangle count.
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(segments.size()));
	// Freed by hand while r is still alive; r's destructor shuts the renderer down only after
	// this.
	R_FreeStaticTriSurf(tri);
}

void BM_LocalTrace(benchmark::State &state) {
	TraceField(state, [](const zxVec3 &a, const zxVec3 &b, const srfTriangles_t *tri) {
		return R_LocalTrace(a, b, 0.0f, tri).fraction;
	});
}

void BM_PlainRayTriangles(benchmark::State &state) { TraceField(state, PlainTrace); }

// 200 cubes of half size 8 on a 20 x 10 grid every 64 units, each entity its own cube model.
struct CubeWorld {
	CubeWorld() {
		world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
		world->InitFromMap("");
		const zxMaterial *material = declManager->FindMaterial("bench/drawn");
		for (int i = 0; i < 200; i++) {
			zxRenderModelStatic *m = new zxRenderModelStatic();
			m->InitEmpty(va("bench_cube_%d", i));
			srfTriangles_t *tri = m->AllocSurfaceTriangles(8, 36);
			zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)).ToPoints(reinterpret_cast<zxVec3 *>(&corners));
			for (int v = 0; v < 8; v++) {
				tri->verts[v].Clear();
				tri->verts[v].xyz = corners[v];
			}
			// The six faces, facing out, as the bounds order their corners.
			static const int faces[6][4] = { { 0, 1, 2, 3 }, { 7, 6, 5, 4 }, { 0, 4, 5, 1 },
											 { 1, 5, 6, 2 }, { 2, 6, 7, 3 }, { 3, 7, 4, 0 } };
			for (const auto &f : faces) {
				// Splits the face along its first and third corners: { 0, 1, 2, 3 } gives 0 2 1
				// and 0 3 2. Six faces of six indexes fill the 36 allocated.
				const int q[6] = { f[0], f[2], f[1], f[0], f[3], f[2] };
				for (int k : q) {
					tri->indexes[tri->numIndexes++] = static_cast<glIndex_t>(k);
				}
			}
			// The vertices were written by index, so the count is set here, before the bounds are
			// computed from it.
			tri->numVerts = 8;
			R_BoundTriSurf(tri);
			m->AddSurface(modelSurface_t{ 0, material, tri });
			m->SetBounds(tri->bounds);
			models.push_back(m);
			renderEntity_t re = {};
			re.hModel = m;
			// Cube 25 is in column 5 of row 1, at (320, 64, 0).
			re.origin.Set(64.0f * static_cast<float>(i % 20), 64.0f * static_cast<float>(i / 20), 0);
			re.axis.Identity();
			world->AddEntityDef(&re);
		}
		std::mt19937 rng(11);
		// The centres span 0..1216 by 0..576; the ranges add half a grid step on each side.
		std::uniform_real_distribution<float> x(-32, 1248), y(-32, 608);
		for (int i = 0; i < 64; i++) {
			segments.push_back({ zxVec3(x(rng), y(rng), 40), zxVec3(x(rng), y(rng), -40) });
		}
	}
	~CubeWorld() {
		// The world goes first, as its entities still point at the models deleted after it.
		tr.FreeRenderWorld(world);
		for (zxRenderModel *m : models) {
			delete m;
		}
	}
	Renderer renderer; // first made, last gone
	zxRenderWorldLocal *world;
	std::vector<zxRenderModel *> models;
	zxVec3 corners[8];
	std::vector<std::pair<zxVec3, zxVec3>> segments;
};

void BM_WorldTrace(benchmark::State &state) {
	CubeWorld w;
	for (auto _ : state) {
		float sum = 0;
		for (const auto &s : w.segments) {
			modelTrace_t mt;
			w.world->Trace(mt, s.first, s.second, 0.0f, false, false);
			sum += mt.fraction;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.segments.size()));
}

void BM_BruteForceWorldTrace(benchmark::State &state) {
	CubeWorld w;
	for (auto _ : state) {
		float sum = 0;
		for (const auto &s : w.segments) {
			float best = 1.0f;
			for (int e = 0; e < w.world->entityDefs.Num(); e++) {
				const zxRenderEntityLocal *def = w.world->entityDefs[e];
				zxVec3 a, b;
				// Both ends go into the entity's model space. The transform is affine and keeps
				// fractions along the segment, so results from different entities can be compared
				// directly.
				R_GlobalPointToLocal(def->modelMatrix, s.first, a);
				R_GlobalPointToLocal(def->modelMatrix, s.second, b);
				for (int i = 0; i < def->parms.hModel->NumSurfaces(); i++) {
					best = std::min(best, PlainTrace(a, b, def->parms.hModel->Surface(i)->geometry));
				}
			}
			sum += best;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.segments.size()));
}

void BM_DebugSphere(benchmark::State &state) {
	Renderer r;
	zxRenderWorldLocal world;
	const zxSphere sphere(zxVec3(1, 2, 3), 50);
	for (auto _ : state) {
		// Cleared in each pass, inside the timing, so that lines do not pile up over the
		// iterations.
		RB_ClearDebugLines(0);
		world.DebugSphere(colorRed, sphere);
		benchmark::DoNotOptimize(rb_numDebugLines);
	}
	RB_ClearDebugLines(0);
	// 24 rings of 24 steps, two lines a step, make 1152.
	state.SetItemsProcessed(state.iterations() * 1152);
}

void BM_PlainSphereLines(benchmark::State &state) {
	Renderer r;
	std::vector<debugLine_t> lines(1152);
	const zxVec3 c(1, 2, 3);
	const float radius = 50;
	for (auto _ : state) {
		int n = 0;
		// Holds the previous ring's points by step; before the first ring they all sit at the top
		// pole.
		zxVec3 remembered[24];
		for (zxVec3 &p : remembered) {
			p = c + zxVec3(0, 0, radius);
		}
		for (int i = 1; i <= 24; i++) {
			// Ring 1 at 15 degrees has radius 50 * 0.259 = 12.9 and lies 48.3 above the centre.
			// Ring 12 reaches the bottom pole, and rings 13 to 24 climb back up.
			const float s = zxMath::Sin16(DEG2RAD(15.0f * i)), co = zxMath::Cos16(DEG2RAD(15.0f * i));
			zxVec3 lastp(c.x, c.y + radius * s, c.z + radius * co);
			for (int j = 0; j < 24; j++) {
				const float a = DEG2RAD(15.0f * (j + 1));
				const zxVec3 p(c.x + radius * s * zxMath::Sin16(a), c.y + radius * s * zxMath::Cos16(a), lastp.z);
				// One line runs along the ring to the next point, the other to the same step of
				// the previous ring.
				for (const zxVec3 &e : { p, remembered[j] }) {
					debugLine_t &l = lines[n++];
					l.rgb = colorRed;
					l.start = lastp;
					l.end = e;
					l.depthTest = false;
					l.lifeTime = 0;
				}
				// Stored only after the old point has been used above, and before lastp moves on;
				// the next ring joins to it.
				remembered[j] = lastp;
				lastp = p;
			}
		}
		benchmark::DoNotOptimize(lines.data());
	}
	state.SetItemsProcessed(state.iterations() * 1152);
}

} // namespace

BENCHMARK(BM_LocalTrace)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PlainRayTriangles)->Arg(1000)->Arg(100000);
BENCHMARK(BM_WorldTrace);
BENCHMARK(BM_BruteForceWorldTrace);
BENCHMARK(BM_DebugSphere);
BENCHMARK(BM_PlainSphereLines);

NORV_BENCH_RATIO(BM_LocalTrace, BM_PlainRayTriangles);
NORV_BENCH_RATIO(BM_WorldTrace, BM_BruteForceWorldTrace);
NORV_BENCH_RATIO(BM_DebugSphere, BM_PlainSphereLines);
