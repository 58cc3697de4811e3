// Skeletal meshes and decals against their cores: reading an N-vertex ".md5mesh" against
// tokenising the same text with the lexer, skinning an N-vertex mesh of three weights a
// vertex into its kept snapshot against the SIMD layer's vertex transform alone on the same
// weights, and a decal clipped out of an N-triangle sheet against the same clips in plain
// loops.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "renderer/ModelDecal.h"
#include "renderer/ModelMD5.h"
#include "renderer/RenderLocal.h"
#include "tests/support/CountingQgl.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"
#include "zxlib/geometry/Winding.h"

namespace {

// Three pairs of timings run on generated data, and NORV_BENCH_RATIO sets the renderer's own call
// in each pair against a simpler core. All six bodies first build an MD5Run, whose constructor
// starts the renderer with the materials used here and replaces the GL functions, and whose
// destructor shuts the renderer down. The parsing and skinning pairs write a generated mesh and
// load it by name, while the decal pair shares one sheet and one projection. Inputs are built
// before the timed loop, and items are counted as n per iteration, so the rates of two sizes can
// be compared.
struct MD5Run {
	MD5Run() {
		// The names must match those asked for later: bench/skin by the mesh text and the sheet,
		// bench/decal by the projection.
		zxBench::StartRendererOnce("md5bench", "_default { { map _default } }\n"
											   "bench/skin { { map _default } }\n"
											   "bench/decal { decalInfo 1 0.5 ( 1 1 1 1 ) ( 0 0 0 0 ) { map _default } }\n");
		qgl.ReplaceAll();
		qgl.keepLog = false;
	}
	// A destructor's body runs before the members are destroyed, so qgl is still alive during the
	// shutdown.
	~MD5Run() { tr.Shutdown(); }
	zxCountingQgl qgl;
};

// A strip of n vertices (two rows) along x, three weights on three joints each.
std::string MeshText(int n) {
	// The number after a joint's name is its parent, -1 for the root, so the three joints form a
	// chain.
	std::string t = "MD5Version 10\ncommandline \"bench\"\nnumJoints 3\nnumMeshes 1\njoints {\n"
					"\t\"a\" -1 ( 0 0 0 ) ( 0 0 0 )\n\t\"b\" 0 ( 10 0 0 ) ( 0 0 0.2 )\n"
					"\t\"c\" 1 ( 20 0 0 ) ( 0.1 0 0.3 )\n}\n\nmesh {\n\tshader \"bench/skin\"\n";
	t += "\tnumverts " + std::to_string(n) + "\n";
	for (int i = 0; i < n; i++) {
		// Vertex i names its first weight and how many follow: vertex 4 takes weights 12, 13 and
		// 14, the order in which the weight loop below writes them.
		t += "\tvert " + std::to_string(i) + " ( 0.5 0.5 ) " + std::to_string(3 * i) + " 3\n";
	}
	// Every vertex after the second closes one triangle, so n must be at least 3; 1000 vertices
	// give 998 triangles.
	const int tris = n - 2;
	t += "\tnumtris " + std::to_string(tris) + "\n";
	for (int i = 0; i < tris; i++) {
		const int a = i, b = i + 1, c = i + 2;
		// Odd triangles swap their last two corners, since a strip turns over at each step: 0 1 2
		// is followed by 1 3 2, which keeps one facing.
		t += "\ttri " + std::to_string(i) + " " + std::to_string(a) + " " + std::to_string(i & 1 ? c : b) + " " +
			 std::to_string(i & 1 ? b : c) + "\n";
	}
	t += "\tnumweights " + std::to_string(3 * n) + "\n";
	char line[128];
	for (int i = 0; i < n; i++) {
		const float x = static_cast<float>(i / 2), y = static_cast<float>(i & 1);
		for (int k = 0; k < 3; k++) {
			// Joint k stands at x = 10k, so its offset takes that away again and the three weights
			// pull to nearly the same spot. The shares 0.5, 0.25 and 0.25 add up to 1.
			snprintf(line, sizeof(line), "\tweight %d %d %.3f ( %.3f %.3f %.3f )\n", 3 * i + k, k,
					 k == 0 ? 0.5f : 0.25f, x - 10.0f * k, y, 0.1f * k);
			t += line;
		}
	}
	return t + "}\n";
}

// Needs the file system up, so callers build their MD5Run first. The size is part of the name,
// which keeps the meshes of different sizes apart.
std::string WriteMesh(int n) {
	const std::string name = "models/bench" + std::to_string(n) + ".md5mesh";
	const std::string text = MeshText(n);
	fileSystem->WriteFile(name.c_str(), text.data(), static_cast<int>(text.size()));
	return name;
}

// [SECTION] Reading

void BM_MD5Parse(benchmark::State &state) {
	MD5Run run;
	const int n = static_cast<int>(state.range(0));
	const std::string name = WriteMesh(n);
	for (auto _ : state) {
		zxRenderModelMD5 m;
		m.InitFromFile(name.c_str());
		// A failed load leaves a default model, whose quick timing would mean nothing, so the run
		// is reported as an error.
		if (m.IsDefaultModel()) {
			state.SkipWithError("the mesh did not load");
			return;
		}
		benchmark::DoNotOptimize(m.Bounds());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MD5Parse)->Arg(1000)->Arg(10000);

void BM_LexOnly(benchmark::State &state) {
	MD5Run run;
	const int n = static_cast<int>(state.range(0));
	const std::string name = WriteMesh(n);
	for (auto _ : state) {
		// Lexer and load sit inside the loop, as the model's load does in BM_MD5Parse, so both
		// sides pay for them each round.
		zxLexer src(LEXFL_ALLOWPATHNAMES | LEXFL_NOSTRINGESCAPECHARS | LEXFL_NOFATALERRORS);
		src.LoadFile(name.c_str());
		zxToken token;
		int tokens = 0;
		while (src.ReadToken(&token)) {
			tokens++;
		}
		benchmark::DoNotOptimize(tokens);
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LexOnly)->Arg(1000)->Arg(10000);
NORV_BENCH_RATIO(BM_MD5Parse, BM_LexOnly);

// [SECTION] Skinning

std::vector<zxJointMat> Pose() {
	std::vector<zxJointMat> joints(3);
	for (int i = 0; i < 3; i++) {
		joints[i].SetRotation(zxAngles(0, 10.0f * i, 5.0f).ToMat3());
		joints[i].SetTranslation(zxVec3(10.0f * i, 1, 0));
	}
	return joints;
}

void BM_MD5Instantiate(benchmark::State &state) {
	MD5Run run;
	const int n = static_cast<int>(state.range(0));
	zxRenderModelMD5 m;
	m.InitFromFile(WriteMesh(n).c_str());
	std::vector<zxJointMat> joints = Pose();
	renderEntity_t ent = {};
	// The zeroed entity has an all-zero axis, which is no rotation, so it is set explicitly.
	ent.axis.Identity();
	// The entity only points at the vector's storage, so joints must outlive the loop.
	ent.joints = joints.data();
	ent.numJoints = 3;
	zxRenderModel *snapshot = nullptr;
	for (auto _ : state) {
		// The first round passes null; later rounds hand back the model returned before, and the
		// last one is deleted after the loop.
		snapshot = m.InstantiateDynamicModel(&ent, nullptr, snapshot);
		benchmark::DoNotOptimize(snapshot->Surface(0)->geometry->verts);
	}
	delete snapshot;
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MD5Instantiate)->Arg(1000)->Arg(10000);

void BM_SimdTransformVerts(benchmark::State &state) {
	MD5Run run;
	const int n = static_cast<int>(state.range(0));
	zxRenderModelMD5 m;
	m.InitFromFile(WriteMesh(n).c_str());
	const std::vector<zxJointMat> joints = Pose();
	std::vector<zxDrawVert> verts(n);
	// Weights laid out as the model hands them to the SIMD layer.
	zxVec4 *weights = static_cast<zxVec4 *>(Mem_Alloc16(3 * n * static_cast<int>(sizeof(zxVec4))));
	int *index = static_cast<int *>(Mem_Alloc16(6 * n * static_cast<int>(sizeof(int))));
	for (int i = 0; i < 3 * n; i++) {
		weights[i] = zxVec4(1, 2, 3, i % 3 == 0 ? 0.5f : 0.25f);
		// Each weight has two slots: the byte offset of its joint matrix, not the joint's number,
		// and a flag that is 1 on a vertex's last weight. Weight 5 puts 2 * sizeof(zxJointMat) in
		// slot 10 and 1 in slot 11.
		index[i * 2] = (i % 3) * static_cast<int>(sizeof(zxJointMat));
		index[i * 2 + 1] = i % 3 == 2 ? 1 : 0;
	}
	for (auto _ : state) {
		SIMDProcessor->TransformVerts(verts.data(), n, joints.data(), weights, index, 3 * n);
		benchmark::DoNotOptimize(verts.data());
	}
	Mem_Free16(weights);
	Mem_Free16(index);
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SimdTransformVerts)->Arg(1000)->Arg(10000);
NORV_BENCH_RATIO(BM_MD5Instantiate, BM_SimdTransformVerts);

// [SECTION] Decals

// A sheet of n triangles over -16..16 in x and y, slightly tilted, facing up.
std::unique_ptr<zxRenderModelStatic> Sheet(int n) {
	// Rounding up leaves room for n triangles at two a square: n = 1000 gives 23 squares a side,
	// enough for 1058.
	const int side = static_cast<int>(std::sqrt(n / 2.0)) + 1;
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfVerts(tri, (side + 1) * (side + 1));
	R_AllocStaticTriSurfIndexes(tri, side * side * 6);
	const float step = 32.0f / side;
	for (int y = 0; y <= side; y++) {
		for (int x = 0; x <= side; x++) {
			zxDrawVert &v = tri->verts[tri->numVerts++];
			v.Clear();
			v.xyz.Set(-16 + x * step, -16 + y * step, 0.1f * x * step);
		}
	}
	// The limit is tested once per square, so an even n is met exactly and an odd n gets one
	// triangle more.
	for (int y = 0; y < side && tri->numIndexes / 3 < n; y++) {
		for (int x = 0; x < side && tri->numIndexes / 3 < n; x++) {
			const int a = y * (side + 1) + x, b = a + 1, c = a + side + 2, d = a + side + 1;
			// Both triangles run clockwise seen from above. With side 23 the first square has a =
			// 0, b = 1, c = 25 and d = 24.
			for (int k : { a, c, b, a, d, c }) {
				tri->indexes[tri->numIndexes++] = k;
			}
		}
	}
	R_BoundTriSurf(tri);
	std::unique_ptr<zxRenderModelStatic> m(new zxRenderModelStatic);
	m->InitEmpty("_bench_sheet");
	m->AddSurface(modelSurface_t{ 0, declManager->FindMaterial("bench/skin", true), tri });
	return m;
}

// The window spans -12..12 while the sheet spans -16..16, so the decal's edge falls inside the
// sheet.
decalProjectionInfo_t Projection() {
	zxFixedWinding w;
	w.AddPoint(zxVec5(-12, -12, -3, 0, 0));
	w.AddPoint(zxVec5(-12, 12, -3, 0, 1));
	w.AddPoint(zxVec5(12, 12, -3, 1, 1));
	w.AddPoint(zxVec5(12, -12, -3, 1, 0));
	decalProjectionInfo_t info, local;
	zxRenderModelDecal::CreateProjectionInfo(info, w, zxVec3(0, 0, 10), true, 2.0f,
											 declManager->FindMaterial("bench/decal", true), 0);
	zxRenderModelDecal::GlobalProjectionInfoToLocal(local, info, vec3_origin, mat3_identity);
	return local;
}

void BM_CreateDecal(benchmark::State &state) {
	MD5Run run;
	const int n = static_cast<int>(state.range(0));
	std::unique_ptr<zxRenderModelStatic> sheet = Sheet(n);
	const decalProjectionInfo_t info = Projection();
	for (auto _ : state) {
		zxRenderModelDecal *chain = zxRenderModelDecal::Alloc();
		chain->CreateDecal(sheet.get(), info);
		while (chain != nullptr) {
			// The link is read before the decal is freed, as it may not be touched afterwards.
			zxRenderModelDecal *next = chain->Next();
			zxRenderModelDecal::Free(chain);
			chain = next;
		}
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CreateDecal)->Arg(1000)->Arg(10000);

// The same clips in plain loops: six plane tests a vertex, and each touching triangle's
// corners with their coordinates clipped against the planes they cross.
void BM_PlainDecalClip(benchmark::State &state) {
	MD5Run run;
	const int n = static_cast<int>(state.range(0));
	std::unique_ptr<zxRenderModelStatic> sheet = Sheet(n);
	const decalProjectionInfo_t info = Projection();
	const srfTriangles_t *tri = sheet->Surface(0)->geometry;
	std::vector<unsigned char> bits(tri->numVerts);
	std::vector<zxVec5> out;
	for (auto _ : state) {
		out.clear();
		for (int i = 0; i < tri->numVerts; i++) {
			unsigned char b = 0;
			for (int j = 0; j < 6; j++) {
				// The planes face outwards, so a set bit j means the vertex is on or outside plane
				// j.
				if (info.boundingPlanes[j].Distance(tri->verts[i].xyz) >= 0.0f) {
					b |= 1 << j;
				}
			}
			bits[i] = b;
		}
		for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
			const int v[3] = { tri->indexes[i], tri->indexes[i + 1], tri->indexes[i + 2] };
			// Corners all outside one plane cannot touch the volume: bits 1, 3 and 5 share bit 0
			// and are skipped, while 1, 2 and 4 share none and go on to the clip.
			if (bits[v[0]] & bits[v[1]] & bits[v[2]]) {
				continue;
			}
			// A convex polygon gains at most one corner per plane, so 3 + 6 = 9 fit easily.
			zxVec5 poly[16], next[16];
			int count = 3;
			for (int k = 0; k < 3; k++) {
				const zxVec3 &p = tri->verts[v[k]].xyz;
				// Texture coordinates travel as components four and five, so a cut interpolates
				// them along with the position.
				poly[k] = zxVec5(p, zxVec2(info.textureAxis[0].Distance(p), info.textureAxis[1].Distance(p)));
			}
			const int orBits = bits[v[0]] | bits[v[1]] | bits[v[2]];
			for (int j = 0; j < 6 && count > 0; j++) {
				if (!(orBits & (1 << j))) {
					continue;
				}
				// Turned round, the plane gives positive distances inside, the side that is kept.
				const zxPlane plane = -info.boundingPlanes[j];
				int kept = 0;
				for (int k = 0; k < count; k++) {
					const zxVec5 &a = poly[k], &b = poly[(k + 1) % count];
					const float da = plane.Distance(a.ToVec3()), db = plane.Distance(b.ToVec3());
					if (da >= -0.1f) {
						next[kept++] = a;
					}
					if ((da > 0.1f && db < -0.1f) || (da < -0.1f && db > 0.1f)) {
						// The ends lie on opposite sides by more than 0.1 each, so the divisor
						// cannot be zero. With da = 3 and db = -1, f is 0.75.
						const float f = da / (da - db);
						zxVec5 m;
						for (int c = 0; c < 5; c++) {
							m[c] = a[c] + f * (b[c] - a[c]);
						}
						next[kept++] = m;
					}
				}
				count = kept;
				for (int k = 0; k < count; k++) {
					poly[k] = next[k];
				}
			}
			for (int k = 0; k < count; k++) {
				out.push_back(poly[k]);
			}
		}
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainDecalClip)->Arg(1000)->Arg(10000);
NORV_BENCH_RATIO(BM_CreateDecal, BM_PlainDecalClip);

} // namespace
