// Imported models against plain loops: reading an ASE text of N vertices against splitting
// the same text on blanks with strtod, converting it to welded surfaces against an exact-key
// hash weld of the same corners, and an MD3 snapshot of N vertices blended between two frames
// against the blend as a bare loop.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "framework/FileSystem.h"
#include "renderer/ModelASE.h"
#include "renderer/ModelMD3.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderWorld.h"

namespace {

// Builds its input in memory, hands it to an importer, and does comparable work by hand in a
// second benchmark that NORV_BENCH_RATIO pairs with the first. The text from GridASE feeds the
// parse and weld benchmarks, while the bytes from WalkerMD3 go out to a file and come back through
// LoadWalker, because the MD3 model is loaded by name. Where a benchmark needs the renderer,
// ImportRun has to be its first local: it starts the renderer before anything uses it and, being
// destroyed last, shuts it down after the models are gone.
struct ImportRun {
	ImportRun() { zxBench::StartRendererOnce("importedmodelbench", "_default { { map _default } }\n"); }
	~ImportRun() { tr.Shutdown(); }
};

// [SECTION] ASE

// A side x side grid of vertices, each quad two faces, with a texture vertex per vertex.
std::string GridASE(int numVerts) {
	// Ends at the largest side whose square fits in numVerts: 1024 gives 32 and 16384 gives 128.
	// Below 4 the result is still a 2 x 2 grid.
	int side = 2;
	while ((side + 1) * (side + 1) <= numVerts) {
		side++;
	}
	// Must equal the number of face lines written below; side 32 gives 31 * 31 * 2 = 1922.
	const int faces = (side - 1) * (side - 1) * 2;
	std::string text = "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n*NODE_NAME \"grid\"\n*MESH {\n";
	text += "*MESH_NUMVERTEX " + std::to_string(side * side) + "\n*MESH_NUMFACES " + std::to_string(faces) + "\n";
	char line[256];
	text += "*MESH_VERTEX_LIST {\n";
	for (int i = 0; i < side * side; i++) {
		snprintf(line, sizeof(line), "\t*MESH_VERTEX %5d\t%.4f\t%.4f\t%.4f\n", i, (i % side) * 4.0, (i / side) * 4.0,
				 (i % 7) * 0.5);
		text += line;
	}
	text += "}\n*MESH_FACE_LIST {\n";
	int f = 0;
	for (int y = 0; y + 1 < side; y++) {
		for (int x = 0; x + 1 < side; x++) {
			// First corner of the quad. Both faces share the diagonal from n to n + side + 1, so
			// quad 0 of a 32-wide grid gives 0, 1, 33 and 0, 33, 32.
			const int n = y * side + x;
			snprintf(line, sizeof(line),
					 "\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB: 1 BC: 1 CA: 0\t*MESH_SMOOTHING 1\t*MESH_MTLID 0\n",
					 f++, n, n + 1, n + side + 1);
			text += line;
			snprintf(line, sizeof(line),
					 "\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB: 1 BC: 1 CA: 0\t*MESH_SMOOTHING 1\t*MESH_MTLID 0\n",
					 f++, n, n + side + 1, n + side);
			text += line;
		}
	}
	text += "}\n*MESH_NUMTVERTEX " + std::to_string(side * side) + "\n*MESH_TVERTLIST {\n";
	for (int i = 0; i < side * side; i++) {
		// Dividing by side keeps coordinates below 1. Four decimals still tell neighbours apart at
		// side 128, where the step is about 0.0078, so no two vertices share a coordinate pair.
		snprintf(line, sizeof(line), "\t*MESH_TVERT %d\t%.4f\t%.4f\t0.0000\n", i, (i % side) / double(side),
				 (i / side) / double(side));
		text += line;
	}
	text += "}\n*MESH_NUMTVFACES " + std::to_string(faces) + "\n*MESH_TFACELIST {\n";
	// Numbering restarts because texture faces run parallel to the mesh faces: face f names the
	// same three numbers in both lists.
	f = 0;
	for (int y = 0; y + 1 < side; y++) {
		for (int x = 0; x + 1 < side; x++) {
			const int n = y * side + x;
			snprintf(line, sizeof(line), "\t*MESH_TFACE %d\t%d\t%d\t%d\n", f++, n, n + 1, n + side + 1);
			text += line;
			snprintf(line, sizeof(line), "\t*MESH_TFACE %d\t%d\t%d\t%d\n", f++, n, n + side + 1, n + side);
			text += line;
		}
	}
	// Closes the texture face list, the mesh and the object, in that order.
	text += "}\n}\n}\n";
	return text;
}

void BM_ASEParse(benchmark::State &state) {
	ImportRun run;
	const std::string text = GridASE(static_cast<int>(state.range(0)));
	for (auto _ : state) {
		aseModel_t *ase = ASE_Parse(text.c_str(), false);
		benchmark::DoNotOptimize(ase->objects[0]->mesh.vertexes);
		// Freed inside the loop, so releasing the parsed model is part of the measured time.
		ASE_Free(ase);
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ASEParse)->Arg(1024)->Arg(16384);

// Every token split off on bytes up to 32, numbers read with strtod into a growing array.
void BM_PlainTokenise(benchmark::State &state) {
	const std::string text = GridASE(static_cast<int>(state.range(0)));
	for (auto _ : state) {
		// Starts empty on each pass, so the cost of growing the array is measured too.
		std::vector<double> values;
		const char *p = text.c_str();
		const char *end = p + text.size();
		char token[1024];
		while (p < end) {
			while (p < end && static_cast<unsigned char>(*p) <= 32) {
				p++;
			}
			size_t n = 0;
			while (p < end && static_cast<unsigned char>(*p) > 32) {
				// A token over 1023 bytes is cut to leave room for the terminator, but p still
				// moves past all of it.
				if (n < sizeof(token) - 1) {
					token[n++] = *p;
				}
				p++;
			}
			token[n] = '\0';
			// Words that start with '*' are dropped. Others such as "{" or "A:" still go through
			// strtod, which returns 0 for them, and "12:" reads as 12. The test on n covers the
			// newline at the end of the text, after which no token follows.
			if (n > 0 && token[0] != '*') {
				values.push_back(strtod(token, nullptr));
			}
		}
		benchmark::DoNotOptimize(values.data());
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainTokenise)->Arg(1024)->Arg(16384);
NORV_BENCH_RATIO(BM_ASEParse, BM_PlainTokenise);

void BM_ConvertASE(benchmark::State &state) {
	ImportRun run;
	aseModel_t *ase = ASE_Parse(GridASE(static_cast<int>(state.range(0))).c_str(), false);
	for (auto _ : state) {
		// A fresh model per pass, so its setup and destruction are timed along with the
		// conversion; the parsed ase is shared by all passes.
		zxRenderModelStatic model;
		model.InitEmpty("models/bench.ase");
		model.ConvertASEToModelSurfaces(ase);
		benchmark::DoNotOptimize(model.Surface(0)->geometry->verts);
	}
	// Counts face corners, 1922 * 3 = 5766 for the smaller grid. It reads the mesh, so it has to
	// come before ASE_Free.
	state.SetItemsProcessed(state.iterations() * ase->objects[0]->mesh.numFaces * 3);
	ASE_Free(ase);
}
BENCHMARK(BM_ConvertASE)->Arg(1024)->Arg(16384);

// The same corners welded on their exact position and texture coordinate.
struct cornerKey_t {
	float xyz[3];
	float st[2];
	bool operator==(const cornerKey_t &o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};
// Mixes the key one 32-bit word at a time. The multiply after each xor makes the result depend on
// the order of the words, so swapped x and y normally land apart.
struct cornerHash_t {
	size_t operator()(const cornerKey_t &k) const {
		uint32_t w[5];
		memcpy(w, &k, sizeof(w));
		size_t h = 2166136261u;
		for (uint32_t x : w) {
			h = (h ^ x) * 16777619u;
		}
		return h;
	}
};

void BM_UnorderedMapWeld(benchmark::State &state) {
	ImportRun run;
	aseModel_t *ase = ASE_Parse(GridASE(static_cast<int>(state.range(0))).c_str(), false);
	// Refers into ase, so it must not be used after ASE_Free.
	const aseMesh_t &mesh = ase->objects[0]->mesh;
	for (auto _ : state) {
		std::unordered_map<cornerKey_t, int, cornerHash_t> weld;
		std::vector<zxDrawVert> verts;
		std::vector<int> indexes;
		indexes.reserve(static_cast<size_t>(mesh.numFaces) * 3);
		for (int f = 0; f < mesh.numFaces; f++) {
			for (int k = 0; k < 3; k++) {
				const zxVec3 &p = mesh.vertexes[mesh.faces[f].vertexNum[k]];
				const zxVec2 &t = mesh.tvertexes[mesh.faces[f].tVertexNum[k]];
				const cornerKey_t key = { { p.x, p.y, p.z }, { t.x, t.y } };
				// The candidate index is the current vertex count. If the key is new it is stored
				// and the vertex is appended at just that place; if not, emplace leaves the map
				// alone and returns the older entry. With three vertices held, a new corner gets
				// 3, and a repeat of the second one gets 1.
				auto it = weld.emplace(key, static_cast<int>(verts.size()));
				if (it.second) {
					zxDrawVert v;
					v.Clear();
					v.xyz = p;
					v.st = t;
					verts.push_back(v);
				}
				indexes.push_back(it.first->second);
			}
		}
		benchmark::DoNotOptimize(verts.data());
	}
	state.SetItemsProcessed(state.iterations() * mesh.numFaces * 3);
	ASE_Free(ase);
}
BENCHMARK(BM_UnorderedMapWeld)->Arg(1024)->Arg(16384);
NORV_BENCH_RATIO(BM_ConvertASE, BM_UnorderedMapWeld);

// [SECTION] MD3

const int MD3_SURFACE_VERTS = 1000;

// Appends raw memory, so the file gets the host's byte order and struct layout.
void Put(std::string &out, const void *data, size_t size) {
	out.append(static_cast<const char *>(data), size);
}
// Shorthand for plain structs without pointers, since their bytes are copied as they stand.
template<class T>
void Put(std::string &out, T value) {
	Put(out, &value, sizeof(value));
}

// Surfaces of 1000 vertices (the limit) until numVerts are held, two frames each.
std::string WalkerMD3(int numVerts) {
	// Rounds up, and each surface is written full: 4000 gives 4 surfaces, while 1001 would give 2
	// holding 2000 vertices.
	const int numSurfaces = (numVerts + MD3_SURFACE_VERTS - 1) / MD3_SURFACE_VERTS;
	const int numFrames = 2;
	std::string surfaces;
	for (int s = 0; s < numSurfaces; s++) {
		const int nv = MD3_SURFACE_VERTS;
		const int nt = nv - 2;
		md3Surface_t h{};
		strcpy(h.name, "body");
		h.numFrames = numFrames;
		h.numShaders = 1;
		h.numVerts = nv;
		h.numTriangles = nt;
		// Offsets count from the start of this surface and must follow the order of the Put calls
		// below: shader, triangles, texture coordinates, then the vertices of both frames.
		h.ofsShaders = sizeof(md3Surface_t);
		h.ofsTriangles = h.ofsShaders + sizeof(md3Shader_t);
		h.ofsSt = h.ofsTriangles + nt * static_cast<int>(sizeof(md3Triangle_t));
		h.ofsXyzNormals = h.ofsSt + nv * static_cast<int>(sizeof(md3St_t));
		h.ofsEnd = h.ofsXyzNormals + numFrames * nv * static_cast<int>(sizeof(md3XyzNormal_t));
		Put(surfaces, h);
		md3Shader_t shader{};
		strcpy(shader.name, "models/bench/walker");
		Put(surfaces, shader);
		for (int t = 0; t < nt; t++) {
			// A strip over consecutive vertices. Odd triangles swap their last two corners to keep
			// one winding: t = 0 gives 0, 1, 2 and t = 1 gives 1, 3, 2. The last, t = 997, reaches
			// vertex 999.
			const md3Triangle_t tri = { { t, t + 1 + (t & 1), t + 2 - (t & 1) } };
			Put(surfaces, tri);
		}
		for (int v = 0; v < nv; v++) {
			const md3St_t st = { { v * 0.001f, 0.5f } };
			Put(surfaces, st);
		}
		for (int f = 0; f < numFrames; f++) {
			for (int v = 0; v < nv; v++) {
				// Shorts in steps of 1/64 unit: the second frame is moved by half a unit in x and
				// one in z. Adding s sets the surfaces slightly apart.
				const md3XyzNormal_t xyz = { { static_cast<short>((v % 50) * 64 + f * 32),
											   static_cast<short>((v / 50) * 64), static_cast<short>(f * 64 + s) },
											 0 };
				Put(surfaces, xyz);
			}
		}
	}
	md3Header_t header{};
	header.version = MD3_VERSION;
	header.numFrames = numFrames;
	header.numSurfaces = numSurfaces;
	header.ofsFrames = sizeof(md3Header_t);
	header.ofsTags = header.ofsFrames + numFrames * static_cast<int>(sizeof(md3Frame_t));
	// There are no tags, so the surfaces begin where the tags would.
	header.ofsSurfaces = header.ofsTags;
	header.ofsEnd = header.ofsSurfaces + static_cast<int>(surfaces.size());
	std::string out;
	Put(out, header);
	for (int f = 0; f < numFrames; f++) {
		md3Frame_t frame{};
		frame.bounds[0].Set(-100, -100, -100);
		frame.bounds[1].Set(100, 100, 100);
		Put(out, frame);
	}
	return out + surfaces;
}

// Needs a running ImportRun, as it writes and reads through fileSystem. The vertex count in the
// name keeps the sizes in separate files.
std::unique_ptr<zxRenderModelMD3> LoadWalker(int numVerts) {
	const std::string name = "models/bench" + std::to_string(numVerts) + ".md3";
	const std::string bytes = WalkerMD3(numVerts);
	fileSystem->WriteFile(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
	std::unique_ptr<zxRenderModelMD3> model(new zxRenderModelMD3);
	model->InitFromFile(name.c_str());
	return model;
}

void BM_MD3Instantiate(benchmark::State &state) {
	ImportRun run;
	const int n = static_cast<int>(state.range(0));
	std::unique_ptr<zxRenderModelMD3> model = LoadWalker(n);
	if (model->IsDefaultModel()) {
		state.SkipWithError("the MD3 file did not load");
		return;
	}
	renderEntity_t entity{};
	entity.shaderParms[SHADERPARM_MD3_FRAME] = 1;
	entity.shaderParms[SHADERPARM_MD3_LASTFRAME] = 0;
	entity.shaderParms[SHADERPARM_MD3_BACKLERP] = 0.25f;
	zxRenderModel *snap = nullptr;
	for (auto _ : state) {
		// The previous snapshot is handed back in, null on the first pass, and the returned one
		// takes its place.
		snap = model->InstantiateDynamicModel(&entity, nullptr, snap);
		benchmark::DoNotOptimize(snap->Surface(0)->geometry->verts);
		// The end of a frame: the snapshot replaced is really freed, as the front end's are.
		R_FreeDeferredTriSurfs(frameData);
	}
	// The last snapshot is still owned here and must go before model and run are destroyed.
	delete snap;
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MD3Instantiate)->Arg(1000)->Arg(4000);

// The same two-frame blend of the same shorts into fresh vertex arrays.
void BM_PlainLerp(benchmark::State &state) {
	const int n = static_cast<int>(state.range(0));
	// Both frames lie in one array: vertex v of the first at v, of the second at n + v.
	std::vector<md3XyzNormal_t> frames(static_cast<size_t>(n) * 2);
	for (int v = 0; v < n; v++) {
		frames[v] = { { static_cast<short>((v % 50) * 64), static_cast<short>((v / 50) * 64), 0 }, 0 };
		frames[n + v] = { { static_cast<short>((v % 50) * 64 + 32), static_cast<short>((v / 50) * 64), 64 }, 0 };
	}
	std::vector<float> st(static_cast<size_t>(n) * 2, 0.5f);
	const float backlerp = 0.25f;
	for (auto _ : state) {
		std::unique_ptr<zxDrawVert[]> verts(new zxDrawVert[n]);
		// Weight and 1/64 unit scale are folded into one factor per frame. Vertex 0 gets x = 32 *
		// 0.75 / 64 = 0.375 and z = 0.75.
		const float oldScale = backlerp / 64.0f;
		const float newScale = (1.0f - backlerp) / 64.0f;
		for (int v = 0; v < n; v++) {
			zxDrawVert &dv = verts[v];
			dv.Clear();
			for (int k = 0; k < 3; k++) {
				dv.xyz[k] = frames[v].xyz[k] * oldScale + frames[n + v].xyz[k] * newScale;
			}
			dv.st.Set(st[v * 2], st[v * 2 + 1]);
		}
		benchmark::DoNotOptimize(verts.get());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainLerp)->Arg(1000)->Arg(4000);
NORV_BENCH_RATIO(BM_MD3Instantiate, BM_PlainLerp);

} // namespace
