// Imported models to surfaces: the shared welding, emission and merging, the ASE conversion
// and the FLT height field.
//
// Index of this file
//   [SECTION] Shared conversion
//   [SECTION] ASE models
//   [SECTION] Height fields

#include "renderer/ModelImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/ModelASE.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"
#include "zxlib/containers/VectorSet.h"

// [SECTION] Shared conversion

int R_ImportSurfaceForMaterial(zxRenderModelStatic *model, const zxMaterial *material) {
	if (r_mergeModelSurfaces.GetBool() && !material->IsDiscrete()) {
		for (int i = 0; i < model->surfaces.Num(); i++) {
			if (model->surfaces[i].shader == material) {
				return i;
			}
		}
	}
	const int id = model->surfaces.Num();
	model->surfaces.Append(modelSurface_t{ id, material, nullptr });
	return id;
}

namespace {

// Marks the entries that have another entry within epsilon on every axis: only those can weld
// or be welded to, so the others need no search and leave the search's results as they are.
// Each entry is hashed by its cell of a grid at least twice epsilon wide, so a neighbour lies
// in one of the 2^D cells around the entry shifted by half a cell. False (nothing marked) for
// entries the grid does not suit: a component that is not a number or infinite (such an entry
// compares near to any other), clusters that would cost more than a bounded number of
// comparisons, or more entries than the tables are sized for.
template<class type, int dimension>
bool R_WeldCandidates(const type *vectors, int num, const type &mins, const type &maxs, float epsilon, std::vector<char> &candidate) {
	// Past some sixteen million entries the tables would grow too large to be worth it.
	if (!(epsilon >= 0.0f) || num > (1 << 24)) {
		return false;
	}
	// Every component finite, so that the bounds are too and hold every entry.
	for (int j = 0; j < num; j++) {
		for (int k = 0; k < dimension; k++) {
			if (!std::isfinite(vectors[j][k])) {
				return false;
			}
		}
	}
	double cell[dimension];
	for (int k = 0; k < dimension; k++) {
		if (!(mins[k] <= maxs[k])) {
			return false;
		}
		// Bounded to 2^20 cells an axis, which keeps the cell numbers far inside an int.
		const double extent = static_cast<double>(maxs[k]) - mins[k];
		cell[k] = std::max({ 2.02 * static_cast<double>(epsilon), extent / 1048576.0, 1e-30 });
	}
	// Cells numbered along the axes in turn; the top bits of the number times a large odd
	// constant pick a chain, and more of them a bit of a table of filled cells sixteen times
	// larger, so that most looks at an empty cell end there without a visit to the chains.
	uint64_t stride[dimension];
	uint64_t along = 1;
	for (int k = 0; k < dimension; k++) {
		stride[k] = along;
		along *= static_cast<uint64_t>((static_cast<double>(maxs[k]) - mins[k]) / cell[k]) + 2u;
	}
	int chainBits = 4;
	while ((1 << chainBits) < num) {
		chainBits++;
	}
	const int filledBits = chainBits + 4;
	auto hash = [&](const int *c) {
		uint64_t linear = 0;
		for (int k = 0; k < dimension; k++) {
			linear += static_cast<uint64_t>(c[k]) * stride[k];
		}
		return linear * 0x9E3779B97F4A7C15ull;
	};
	double inverse[dimension];
	for (int k = 0; k < dimension; k++) {
		inverse[k] = 1.0 / cell[k];
	}
	// The lower of the two cells an axis that an entry's neighbours can lie in.
	std::vector<int> low(static_cast<size_t>(num) * dimension);
	std::vector<int> head(static_cast<size_t>(1) << chainBits, -1);
	std::vector<int> next(static_cast<size_t>(num));
	std::vector<uint64_t> filled((static_cast<size_t>(1) << filledBits) / 64, 0);
	for (int j = 0; j < num; j++) {
		int c[dimension];
		for (int k = 0; k < dimension; k++) {
			const double t = (static_cast<double>(vectors[j][k]) - mins[k]) * inverse[k];
			c[k] = static_cast<int>(t);
			low[static_cast<size_t>(j) * dimension + k] = static_cast<int>(t + 0.5) - 1;
		}
		const uint64_t h = hash(c);
		const uint64_t bit = h >> (64 - filledBits);
		filled[bit >> 6] |= 1ull << (bit & 63);
		const size_t b = static_cast<size_t>(h >> (64 - chainBits));
		next[j] = head[b];
		head[b] = j;
	}
	candidate.assign(static_cast<size_t>(num), 0);
	long budget = 64L * num;
	for (int j = 0; j < num; j++) {
		if (candidate[j]) {
			continue;
		}
		const int *lo = &low[static_cast<size_t>(j) * dimension];
		const type &v = vectors[j];
		for (int corner = 0; corner < (1 << dimension) && !candidate[j]; corner++) {
			int c[dimension];
			for (int k = 0; k < dimension; k++) {
				c[k] = lo[k] + ((corner >> k) & 1);
			}
			const uint64_t h = hash(c);
			const uint64_t bit = h >> (64 - filledBits);
			if (!(filled[bit >> 6] >> (bit & 63) & 1)) {
				continue;
			}
			for (int i = head[static_cast<size_t>(h >> (64 - chainBits))]; i >= 0; i = next[i]) {
				if (--budget < 0) {
					return false;
				}
				if (i == j) {
					continue;
				}
				int k = 0;
				while (k < dimension && !(fabsf(vectors[i][k] - v[k]) > epsilon)) {
					k++;
				}
				if (k == dimension) {
					candidate[j] = 1;
					candidate[i] = 1;
					break;
				}
			}
		}
	}
	return true;
}

// 32 cells an axis over the entries' bounds, widened so that nothing sits on the border.
template<class type, int dimension>
void R_WeldImportVectors(const type *vectors, int num, bool fastLoad, float epsilon, std::vector<int> &remap) {
	remap.resize(static_cast<size_t>(std::max(num, 0)));
	if (fastLoad || num <= 0) {
		for (int j = 0; j < num; j++) {
			remap[j] = j;
		}
		return;
	}
	type mins;
	type maxs;
	SIMDProcessor->MinMax(mins, maxs, vectors, num);
	std::vector<char> candidate;
	const bool marked = R_WeldCandidates<type, dimension>(vectors, num, mins, maxs, epsilon, candidate);
	const float expand = 2.0f * 32.0f * epsilon;
	for (int k = 0; k < dimension; k++) {
		mins[k] -= expand;
		maxs[k] += expand;
	}
	zxVectorSubset<type, dimension> subset;
	subset.Init(mins, maxs, 32, 1024);
	for (int j = 0; j < num; j++) {
		remap[j] = marked && !candidate[j] ? j : subset.FindVector(vectors, j, epsilon);
	}
}

} // namespace

void R_WeldImportPositions(const zxVec3 *positions, int numPositions, bool fastLoad, std::vector<int> &remap) {
	R_WeldImportVectors<zxVec3, 3>(positions, numPositions, fastLoad, r_slopVertex.GetFloat(), remap);
}

void R_WeldImportTexCoords(const zxVec2 *texCoords, int numTexCoords, bool fastLoad, std::vector<int> &remap) {
	R_WeldImportVectors<zxVec2, 2>(texCoords, numTexCoords, fastLoad, r_slopTexCoord.GetFloat(), remap);
}

zxImportTriangles::zxImportTriangles(int numPositions, int numTriangles, bool useNormals, float normalEpsilon)
	: tri(R_AllocStaticTriSurf()), table(static_cast<size_t>(numTriangles) * 3),
	  hash(static_cast<size_t>(std::max(numPositions, 0)), nullptr), numVerts(0), useNormals(useNormals),
	  normalEpsilon(normalEpsilon) {
	R_AllocStaticTriSurfIndexes(tri, numTriangles * 3);
	tri->generateNormals = !useNormals;
}

zxImportTriangles::~zxImportTriangles() {
	// Left over only when an error ended the part before it was finished.
	R_FreeStaticTriSurf(tri);
}

int zxImportTriangles::NumIndexes() const {
	return tri ? tri->numIndexes : 0;
}

void zxImportTriangles::AddCorner(int v, int tv, const byte color[4], const zxVec3 &normal) {
	matchVert_t *last = nullptr;
	for (matchVert_t *mv = hash[v]; mv != nullptr; mv = mv->next) {
		last = mv;
		if (mv->tv != tv || memcmp(mv->color, color, 4) != 0) {
			continue;
		}
		if (useNormals && mv->normal * normal <= normalEpsilon) {
			continue;
		}
		tri->indexes[tri->numIndexes++] = static_cast<glIndex_t>(mv - table.data());
		return;
	}
	matchVert_t &added = table[numVerts];
	added.next = nullptr;
	added.v = v;
	added.tv = tv;
	memcpy(added.color, color, 4);
	added.normal = normal;
	if (last != nullptr) {
		last->next = &added;
	} else {
		hash[v] = &added;
	}
	tri->indexes[tri->numIndexes++] = static_cast<glIndex_t>(numVerts);
	numVerts++;
}

srfTriangles_t *zxImportTriangles::Finish(const zxVec3 *positions) {
	R_AllocStaticTriSurfVerts(tri, numVerts);
	tri->numVerts = numVerts;
	for (int n = 0; n < numVerts; n++) {
		const matchVert_t &mv = table[n];
		zxDrawVert &dv = tri->verts[n];
		dv.Clear();
		dv.xyz = positions[mv.v];
		dv.normal = mv.normal;
		memcpy(dv.color, mv.color, 4);
	}
	srfTriangles_t *finished = tri;
	tri = nullptr;
	return finished;
}

void R_MergeImportTriangles(zxRenderModelStatic *model, int surfaceNum, srfTriangles_t *tri) {
	modelSurface_t &surf = model->surfaces[surfaceNum];
	if (surf.geometry == nullptr) {
		surf.geometry = tri;
		return;
	}
	srfTriangles_t *merged = R_MergeTriangles(surf.geometry, tri);
	// A part without normals of its own still needs them made after the merge.
	merged->generateNormals = surf.geometry->generateNormals || tri->generateNormals;
	R_FreeStaticTriSurf(surf.geometry);
	R_FreeStaticTriSurf(tri);
	surf.geometry = merged;
}

// [SECTION] ASE models

namespace {

// An object's material, or null for a reference outside the list.
const aseMaterial_t *ASE_ObjectMaterial(const aseModel_t *ase, const aseObject_t *object) {
	if (object->materialRef < 0 || object->materialRef >= ase->materials.Num()) {
		return nullptr;
	}
	return ase->materials[object->materialRef];
}

} // namespace

bool zxRenderModelStatic::LoadASE(const char *fileName) {
	aseModel_t *ase = ASE_Load(fileName);
	if (ase == nullptr) {
		return false;
	}
	try {
		ConvertASEToModelSurfaces(ase);
	} catch (...) {
		ASE_Free(ase);
		throw;
	}
	ASE_Free(ase);
	return true;
}

bool zxRenderModelStatic::ConvertASEToModelSurfaces(const aseModel_t *ase) {
	if (ase == nullptr || ase->objects.Num() < 1) {
		return false;
	}
	timeStamp = ase->timeStamp;

	// Which model surface receives each object. An object whose material reference lies
	// outside the list joins the default material's surface.
	std::vector<int> mergeTo(static_cast<size_t>(ase->objects.Num()));
	if (ase->materials.Num() == 0) {
		surfaces.Append(modelSurface_t{ 0, tr.defaultMaterial, nullptr });
	} else {
		for (int i = 0; i < ase->objects.Num(); i++) {
			const aseMaterial_t *material = ASE_ObjectMaterial(ase, ase->objects[i]);
			mergeTo[i] = R_ImportSurfaceForMaterial(
				this, material ? declManager->FindMaterial(material->name, true) : tr.defaultMaterial);
		}
	}

	std::vector<int> vRemap;
	std::vector<int> tvRemap;
	for (int objectNum = 0; objectNum < ase->objects.Num(); objectNum++) {
		const aseObject_t *object = ase->objects[objectNum];
		const aseMesh_t *mesh = &object->mesh;
		const aseMaterial_t *aseMaterial = ASE_ObjectMaterial(ase, object);
		const zxMaterial *bumpTest = declManager->FindMaterial(aseMaterial ? aseMaterial->name : nullptr, true);

		// An array never read stands for no entries at all.
		const int numVertexes = mesh->vertexes ? mesh->numVertexes : 0;
		const int numTVertexes = mesh->tvertexes ? mesh->numTVertexes : 0;
		const int numFaces = mesh->faces ? mesh->numFaces : 0;
		const bool normalsParsed = mesh->normalsParsed && !(bumpTest && bumpTest->GetRenderBump()[0] != '\0');
		const bool texCoords = mesh->numTVFaces == mesh->numFaces && numTVertexes > 0;

		R_WeldImportPositions(mesh->vertexes, numVertexes, fastLoad, vRemap);
		R_WeldImportTexCoords(mesh->tvertexes, numTVertexes, fastLoad, tvRemap);

		zxImportTriangles part(numVertexes, numFaces, normalsParsed, 1.0f - r_slopNormal.GetFloat());
		int tv = 0;
		zxVec3 normal(0.0f, 0.0f, 0.0f);
		static const byte white[4] = { 255, 255, 255, 255 };
		for (int f = 0; f < numFaces; f++) {
			const aseFace_t &face = mesh->faces[f];
			for (int k = 0; k < 3; k++) {
				const int vertex = face.vertexNum[k];
				if (vertex < 0 || vertex >= numVertexes) {
					common->Error("ConvertASEToModelSurfaces: bad vertex index in ASE file %s", name.c_str());
				}
				if (texCoords) {
					const int texCoord = face.tVertexNum[k];
					if (texCoord < 0 || texCoord >= numTVertexes) {
						common->Error("ConvertASEToModelSurfaces: bad tex coord index in ASE file %s", name.c_str());
					}
					tv = tvRemap[texCoord];
				}
				if (normalsParsed) {
					normal = face.vertexNormals[k];
				}
				part.AddCorner(vRemap[vertex], tv, mesh->colorsParsed ? face.vertexColors[k] : white, normal);
			}
		}
		if (part.NumIndexes() > numFaces * 3) {
			common->Error("ConvertASEToModelSurfaces: index miscount in ASE file %s", name.c_str());
		}
		if (part.NumVerts() > numFaces * 3) {
			common->Error("ConvertASEToModelSurfaces: vertex miscount in ASE file %s", name.c_str());
		}

		float uOffset = 0.0f;
		float vOffset = 0.0f;
		float uTiling = 1.0f;
		float vTiling = 1.0f;
		float textureSin = 0.0f;
		float textureCos = 1.0f;
		if (aseMaterial != nullptr) {
			uOffset = -aseMaterial->uOffset;
			vOffset = aseMaterial->vOffset;
			uTiling = aseMaterial->uTiling;
			vTiling = aseMaterial->vTiling;
			textureSin = sinf(aseMaterial->angle);
			textureCos = cosf(aseMaterial->angle);
		}

		srfTriangles_t *tri = part.Finish(mesh->vertexes);
		if (texCoords) {
			for (int n = 0; n < tri->numVerts; n++) {
				const zxVec2 &uv = mesh->tvertexes[part.Vert(n).tv];
				const float u = uv.x * uTiling + uOffset;
				const float v = uv.y * vTiling + vOffset;
				tri->verts[n].st.Set(u * textureCos + v * textureSin, -u * textureSin + v * textureCos);
			}
		}
		R_MergeImportTriangles(this, mergeTo[objectNum], tri);
	}
	return true;
}

// [SECTION] Height fields

namespace {

// (value - low) / range as a byte; undefined or far-off values are held to 0..255.
byte FLT_Grey(float value, float low, float range) {
	if (!(range > 0.0f)) {
		return 0;
	}
	const float grey = (value - low) / range * 255.0f;
	if (!(grey > 0.0f)) {
		return 0;
	}
	return static_cast<byte>(grey >= 255.0f ? 255 : static_cast<int>(grey));
}

} // namespace

bool zxRenderModelStatic::LoadFLT(const char *fileName) {
	void *buffer = nullptr;
	const int length = fileSystem->ReadFile(fileName, &buffer);
	if (length <= 0 || buffer == nullptr) {
		if (buffer != nullptr) {
			fileSystem->FreeFile(buffer);
		}
		return false;
	}
	// The samples, whole ones only; a short tail is dropped.
	const int numSamples = length / 4;
	if (numSamples == 0) {
		fileSystem->FreeFile(buffer);
		return false;
	}
	std::vector<float> data(static_cast<size_t>(numSamples));
	memcpy(data.data(), buffer, static_cast<size_t>(numSamples) * 4);
	fileSystem->FreeFile(buffer);

	float low = 9999999.0f;
	float high = -9999999.0f;
	for (float &sample : data) {
		sample = BigFloat(sample);
		if (sample == -9999.0f) {
			sample = 0.0f;
		}
		low = std::min(low, sample);
		high = std::max(high, sample);
	}

	const int size = static_cast<int>(sqrt(static_cast<double>(numSamples)));
	std::vector<byte> image(static_cast<size_t>(numSamples) * 4);
	for (int i = 0; i < numSamples; i++) {
		const byte grey = FLT_Grey(data[i], low, high - low);
		image[i * 4 + 0] = grey;
		image[i * 4 + 1] = grey;
		image[i * 4 + 2] = grey;
		image[i * 4 + 3] = 255;
	}
	zxStr tgaName = fileName;
	tgaName.StripFileExtension();
	tgaName += ".tga";
	R_WriteTGA(tgaName.c_str(), image.data(), size, size, false, "fs_savepath");

	// The island: the rows and columns holding every sample above 1.
	auto sample = [&](int row, int column) { return data[static_cast<size_t>(row) * size + column]; };
	auto columnHolds = [&](int column) {
		for (int row = 0; row < size; row++) {
			if (sample(row, column) > 1.0f) {
				return true;
			}
		}
		return false;
	};
	auto rowHolds = [&](int row) {
		for (int column = 0; column < size; column++) {
			if (sample(row, column) > 1.0f) {
				return true;
			}
		}
		return false;
	};
	int minX = 0;
	while (minX < size && !columnHolds(minX)) {
		minX++;
	}
	int maxX = size - 1;
	while (maxX > 0 && !columnHolds(maxX)) {
		maxX--;
	}
	int minY = 0;
	while (minY < size && !rowHolds(minY)) {
		minY++;
	}
	int maxY = size - 1;
	while (maxY > 0 && !rowHolds(maxY)) {
		maxY--;
	}
	// Nothing stands above the sea: there is no surface to make.
	if (minX >= size || minY >= size) {
		return false;
	}
	const int width = maxX - minX + 1;
	const int height = maxY - minY + 1;
	// Counts past these would not fit the surface's int sizes.
	if (static_cast<long long>(width) * height * 6 > (1LL << 28)) {
		common->Warning("LoadFLT: %s has an island too large to draw (%i x %i)", fileName, width, height);
		return false;
	}

	srfTriangles_t *tri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfVerts(tri, width * height);
	R_AllocStaticTriSurfIndexes(tri, (width - 1) * (height - 1) * 6);
	fastLoad = true;
	// A one-column or one-row island has no span to spread its texture over.
	const float sSpan = width > 1 ? static_cast<float>(width - 1) : 1.0f;
	const float tSpan = height > 1 ? static_cast<float>(height - 1) : 1.0f;
	for (int i = 0; i < height; i++) {
		for (int j = 0; j < width; j++) {
			zxDrawVert &v = tri->verts[i * width + j];
			v.Clear();
			v.xyz.Set(10.0f * static_cast<float>(j), -10.0f * static_cast<float>(i), sample(minY + i, minX + j));
			v.st.Set(static_cast<float>(j) / sSpan, 1.0f - static_cast<float>(i) / tSpan);
		}
	}
	tri->numVerts = width * height;
	for (int i = 0; i < height - 1; i++) {
		for (int j = 0; j < width - 1; j++) {
			const int n = i * width + j;
			const glIndex_t cell[6] = { n, n + 1, n + width + 1, n, n + width + 1, n + width };
			for (glIndex_t index : cell) {
				tri->indexes[tri->numIndexes++] = index;
			}
		}
	}
	AddSurface(modelSurface_t{ 0, tr.defaultMaterial, tri });
	return true;
}
