// The static model: fixed surfaces, loaded by file type, finished for drawing, written to
// and read from demos, and the default cube that stands in for whatever fails to load.

#include "renderer/ModelStatic.h"

#include <vector>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/DemoFile.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"
#include "zxlib/geometry/Winding.h"

zxCVar r_mergeModelSurfaces("r_mergeModelSurfaces", "1", CVAR_BOOL | CVAR_RENDERER,
							"combine model surfaces with the same material");
zxCVar r_slopVertex("r_slopVertex", "0.01", CVAR_RENDERER, "merge xyz coordinates this far apart");
zxCVar r_slopTexCoord("r_slopTexCoord", "0.001", CVAR_RENDERER, "merge texture coordinates this far apart");
zxCVar r_slopNormal("r_slopNormal", "0.02", CVAR_RENDERER, "merge normals that dot less than this");

// A demo record past these is damage, refused before anything is allocated.
static const int MAX_DEMO_MODEL_SURFACES = 4096;
// Room for 3 << 20 = 3145728 indexes, which is 1048576 triangles.
static const int MAX_DEMO_MODEL_INDEXES = 3 << 20;
static const int MAX_DEMO_MODEL_VERTS = 1 << 20;

zxRenderModelStatic::zxRenderModelStatic()
	: overlaysAdded(0), lastModifiedFrame(0), lastArchivedFrame(0), name("<undefined>"), shadowHull(nullptr),
	  isStaticWorldModel(false), defaulted(false), purged(false), fastLoad(false), reloadable(true),
	  levelLoadReferenced(false), timeStamp(0), gameUpdated(false) {
	// The list grows in steps of 16 entries, so adding surfaces one by one does not reallocate
	// each time.
	surfaces.SetGranularity(16);
	bounds.Clear();
}

zxRenderModelStatic::~zxRenderModelStatic() {
	PurgeModel();
}

// Resets the model to a named one without surfaces. The name must not be null; one such as
// "_area12" marks a piece of the static world. Reloading is off until InitFromFile turns it on
// again.
void zxRenderModelStatic::InitEmpty(const char *fileName) {
	isStaticWorldModel = strncmp(fileName, "_area", 5) == 0;
	name = fileName;
	reloadable = false;
	PurgeModel();
	// PurgeModel has just set the flag, but an empty model counts as present, so it is cleared
	// after that call and not before.
	purged = false;
	bounds.Zero();
}

// Picks the loader by file extension, ignoring case. An unknown extension or a failed load ends in
// the default cube, so the model always has something to draw when this returns.
void zxRenderModelStatic::InitFromFile(const char *fileName) {
	InitEmpty(fileName);
	zxStr extension;
	name.ExtractFileExtension(extension);
	bool loaded = false;
	if (extension.Icmp("ase") == 0 || extension.Icmp("lwo") == 0 || extension.Icmp("flt") == 0) {
		if (extension.Icmp("ase") == 0) {
			loaded = LoadASE(name.c_str());
		} else if (extension.Icmp("lwo") == 0) {
			loaded = LoadLWO(name.c_str());
		} else {
			loaded = LoadFLT(name.c_str());
		}
		// InitEmpty turned this off. It is set for a known type even when the load failed, so the
		// file can be tried again later; an unknown type stays unreloadable.
		reloadable = true;
	} else {
		common->Warning("zxRenderModelStatic::InitFromFile: unknown type for model: '%s'", name.c_str());
	}
	if (loaded) {
		purged = false;
		// Only the success path finishes here, because MakeDefaultModel finishes its own surface.
		FinishSurfaces();
		return;
	}
	common->Warning("Couldn't load model: '%s'", name.c_str());
	MakeDefaultModel();
}

void zxRenderModelStatic::PartialInitFromFile(const char *fileName) {
	// Must be set before the load, since FinishSurfaces reads it at the end of InitFromFile and
	// then does no more than compute bounds.
	fastLoad = true;
	InitFromFile(fileName);
}

void zxRenderModelStatic::LoadModel() {
	PurgeModel();
	// InitEmpty assigns its argument to name, so a copy is passed rather than a pointer into the
	// string being overwritten.
	const zxStr own = name;
	InitFromFile(own.c_str());
}

// The model takes over the geometry and frees it in PurgeModel. Null geometry is accepted here but
// is fatal in a full FinishSurfaces. The bounds grow by whatever the geometry holds now;
// FinishSurfaces gathers them afresh.
void zxRenderModelStatic::AddSurface(modelSurface_t surface) {
	surfaces.Append(surface);
	if (surface.geometry) {
		bounds.AddBounds(surface.geometry->bounds);
	}
}

// Frees the triangles but leaves the materials, which the model only points to. The name is kept
// so that LoadModel can load the same file again. A second call finds an empty list and frees
// nothing.
void zxRenderModelStatic::PurgeModel() {
	for (int i = 0; i < surfaces.Num(); i++) {
		if (surfaces[i].geometry) {
			R_FreeStaticTriSurf(surfaces[i].geometry);
		}
	}
	surfaces.Clear();
	purged = true;
}

// Turns raw surfaces into drawable ones. The order matters: back sides come first so the copies
// are cleaned up and measured too, and the model's bounds come last because deforms enlarge the
// surface bounds.
void zxRenderModelStatic::FinishSurfaces() {
	purged = false;
	// A model without surfaces keeps these zero bounds, a point at the origin.
	bounds.Zero();
	if (surfaces.Num() == 0) {
		return;
	}
	// The short path makes no back sides, runs no triangle cleanup and adds no area to the
	// materials. It also skips the null checks below, so each surface must have geometry.
	if (fastLoad) {
		for (int i = 0; i < surfaces.Num(); i++) {
			R_BoundTriSurf(surfaces[i].geometry);
			bounds.AddBounds(surfaces[i].geometry->bounds);
		}
		return;
	}
	for (int i = 0; i < surfaces.Num(); i++) {
		// Remembered before MakeDefaultModel frees and replaces the surface list, so the message
		// still names the real cause.
		const bool noGeometry = !surfaces[i].geometry;
		if (noGeometry || !surfaces[i].shader) {
			// The cube itself without a default material would come back here for ever.
			if (!defaulted) {
				MakeDefaultModel();
			}
			common->FatalError(noGeometry ? "Model %s, surface %i had NULL geometry" : "Model %s, surface %i had NULL shader",
							   name.c_str(), i);
		}
	}
	// Back sides: reversed copies with the same material and identifier.
	const int numOriginal = surfaces.Num();
	for (int i = 0; i < numOriginal; i++) {
		const modelSurface_t &surf = surfaces[i];
		if (surf.shader->ShouldCreateBackSides()) {
			srfTriangles_t *back = R_CopyStaticTriSurf(surf.geometry);
			R_ReverseTriangles(back);
			// AddSurface takes its argument by value, so the new entry is complete before Append
			// can move the list that surf refers to.
			AddSurface(modelSurface_t{ surf.id, surf.shader, back });
		}
	}
	for (int i = 0; i < surfaces.Num(); i++) {
		srfTriangles_t *tri = surfaces[i].geometry;
		R_CleanupTriangles(tri, tri->generateNormals, true, surfaces[i].shader->UseUnsmoothedTangents());
	}
	for (int i = 0; i < surfaces.Num(); i++) {
		const srfTriangles_t *tri = surfaces[i].geometry;
		float area = 0.0f;
		// The j + 2 test drops an incomplete triangle at the end: with 7 indexes, j takes 0 and 3
		// and the last index is ignored.
		for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
			area += zxWinding::TriangleArea(tri->verts[tri->indexes[j]].xyz, tri->verts[tri->indexes[j + 1]].xyz,
											tri->verts[tri->indexes[j + 2]].xyz);
		}
		// Surface areas are statistics the material gathers for every model using it.
		const_cast<zxMaterial *>(surfaces[i].shader)->AddToSurfaceArea(area);
	}
	// Throws away what AddSurface gathered, since the cleanup and the deform cubes below may have
	// changed the surface bounds.
	bounds.Clear();
	for (int i = 0; i < surfaces.Num(); i++) {
		srfTriangles_t *tri = surfaces[i].geometry;
		// A deform may move vertices anywhere near the surface: bound a generous cube.
		if (surfaces[i].shader->Deform() != DFRM_NONE) {
			const zxVec3 mid = (tri->bounds[0] + tri->bounds[1]) * 0.5f;
			// Half the box's diagonal plus 20 units. A box from -8 to 8 on each axis has its
			// middle at 0 and a half diagonal of about 13.86, so the cube runs from about -33.86
			// to 33.86.
			const float radius = (tri->bounds[0] - mid).Length() + 20.0f;
			for (int axis = 0; axis < 3; axis++) {
				tri->bounds[0][axis] = mid[axis] - radius;
				tri->bounds[1][axis] = mid[axis] + radius;
			}
		}
		bounds.AddBounds(tri->bounds);
	}
}

// Builds a cube 16 units wide around the origin. Each face has four vertices of its own because a
// cube corner needs different texture coordinates on each face, which gives 6 * 4 = 24 vertices
// and 6 * 6 = 36 indexes.
void zxRenderModelStatic::MakeDefaultModel() {
	// Outward faces, four corners each, under the engine's triangle winding.
	static const signed char corners[6][4][3] = {
		{ { -1, 1, 1 }, { 1, 1, 1 }, { 1, -1, 1 }, { -1, -1, 1 } },
		{ { -1, 1, -1 }, { -1, -1, -1 }, { 1, -1, -1 }, { 1, 1, -1 } },
		{ { 1, -1, 1 }, { 1, 1, 1 }, { 1, 1, -1 }, { 1, -1, -1 } },
		{ { -1, -1, 1 }, { -1, -1, -1 }, { -1, 1, -1 }, { -1, 1, 1 } },
		{ { -1, -1, 1 }, { 1, -1, 1 }, { 1, -1, -1 }, { -1, -1, -1 } },
		{ { -1, 1, 1 }, { -1, 1, -1 }, { 1, 1, -1 }, { 1, 1, 1 } },
	};
	static const float st[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
	// Set before FinishSurfaces runs below, which tests it to avoid calling back here when the
	// default material is null.
	defaulted = true;
	PurgeModel();
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfVerts(tri, 24);
	R_AllocStaticTriSurfIndexes(tri, 36);
	tri->generateNormals = true;
	for (int face = 0; face < 6; face++) {
		// A new surface is zero-filled, so numVerts and numIndexes serve as running counters. The
		// second face starts at vertex 4 and gets the indexes 4, 5, 6, 4, 6, 7.
		const int first = tri->numVerts;
		for (int c = 0; c < 4; c++) {
			zxDrawVert &v = tri->verts[tri->numVerts++];
			v.Clear();
			v.xyz.Set(corners[face][c][0] * 8.0f, corners[face][c][1] * 8.0f, corners[face][c][2] * 8.0f);
			v.st.Set(st[c][0], st[c][1]);
		}
		static const int quad[6] = { 0, 1, 2, 0, 2, 3 };
		for (int k = 0; k < 6; k++) {
			tri->indexes[tri->numIndexes++] = first + quad[k];
		}
	}
	AddSurface(modelSurface_t{ 0, tr.defaultMaterial, tri });
	FinishSurfaces();
}

void zxRenderModelStatic::TouchData() {
	for (int i = 0; i < surfaces.Num(); i++) {
		if (surfaces[i].shader) {
			// Called for the effect of the lookup alone; the result is dropped and the surface
			// keeps its pointer.
			declManager->FindMaterial(surfaces[i].shader->GetName(), true);
		}
	}
}

void zxRenderModelStatic::FreeVertexCache() {
	for (int i = 0; i < surfaces.Num(); i++) {
		srfTriangles_t *tri = surfaces[i].geometry;
		if (!tri) {
			continue;
		}
		if (tri->ambientCache) {
			vertexCache.Free(tri->ambientCache);
			// Cleared so that a second call does not free the same cache block again.
			tri->ambientCache = nullptr;
		}
		if (tri->shadowCache) {
			vertexCache.Free(tri->shadowCache);
			tri->shadowCache = nullptr;
		}
	}
}

// Makes room only: numVerts and numIndexes in the result stay zero until the caller fills the
// arrays and sets them.
srfTriangles_t *zxRenderModelStatic::AllocSurfaceTriangles(int numVerts, int numIndexes) const {
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfVerts(tri, numVerts);
	R_AllocStaticTriSurfIndexes(tri, numIndexes);
	return tri;
}

void zxRenderModelStatic::FreeSurfaceTriangles(srfTriangles_t *tris) const {
	R_FreeStaticTriSurf(tris);
}

// A static model has no instances, so a call is fatal. The cached model is still consumed, and may
// be null.
zxRenderModel *zxRenderModelStatic::InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
															 zxRenderModel *cachedModel) {
	delete cachedModel;
	common->FatalError("InstantiateDynamicModel called on static model '%s'", name.c_str());
	return nullptr;
}

// Gives the first match and leaves surfaceNum alone when there is none. A back side shares its
// original's id but is appended later, so the original is found first.
bool zxRenderModelStatic::FindSurfaceWithId(int id, int &surfaceNum) const {
	for (int i = 0; i < surfaces.Num(); i++) {
		if (surfaces[i].id == id) {
			surfaceNum = i;
			return true;
		}
	}
	return false;
}

// Removes one surface per call, so another with the same id stays. Positions of later surfaces
// change, and the model's bounds are not shrunk.
bool zxRenderModelStatic::DeleteSurfaceWithId(int id) {
	int i = 0;
	if (!FindSurfaceWithId(id, i)) {
		return false;
	}
	R_FreeStaticTriSurf(surfaces[i].geometry);
	surfaces.RemoveIndex(i);
	return true;
}

void zxRenderModelStatic::DeleteSurfacesWithNegativeId() {
	for (int i = 0; i < surfaces.Num(); i++) {
		if (surfaces[i].id < 0) {
			R_FreeStaticTriSurf(surfaces[i].geometry);
			surfaces.RemoveIndex(i);
			// The next surface has moved into slot i and must be tested too. With ids 3, -1, -2,
			// removing -1 at slot 1 brings -2 there, and the step back visits slot 1 again.
			i--;
		}
	}
}

void zxRenderModelStatic::Print() const {
	common->Printf("%s\n", name.c_str());
	common->Printf("Static model.\n");
	common->Printf("bounds: (%f %f %f) to (%f %f %f)\n", bounds[0][0], bounds[0][1], bounds[0][2], bounds[1][0],
				   bounds[1][1], bounds[1][2]);
	common->Printf("    verts  tris material\n");
	for (int i = 0; i < surfaces.Num(); i++) {
		const modelSurface_t &surf = surfaces[i];
		const srfTriangles_t *tri = surf.geometry;
		if (!tri) {
			common->Printf("%2i: %s, NULL surface geometry\n", i, surf.shader ? surf.shader->GetName() : "");
			continue;
		}
		common->Printf("%2i: %5i %5i %s", i, tri->numVerts, tri->numIndexes / 3,
					   surf.shader ? surf.shader->GetName() : "");
		common->Printf(tri->generateNormals ? " (smoothed)\n" : "\n");
	}
}

void zxRenderModelStatic::List() const {
	int totalTris = 0;
	int totalVerts = 0;
	bool closed = true;
	for (int i = 0; i < surfaces.Num(); i++) {
		const srfTriangles_t *tri = surfaces[i].geometry;
		if (!tri) {
			continue;
		}
		totalTris += tri->numIndexes / 3;
		totalVerts += tri->numVerts;
		if (!tri->perfectHull) {
			closed = false;
		}
	}
	// The C means that each surface with geometry is a perfect hull; a model without any shows it
	// as well. Memory is in whole kilobytes, rounded down.
	common->Printf("%c%4ik %3i %4i %4i %s", closed ? 'C' : ' ', Memory() / 1024, surfaces.Num(), totalVerts,
				   totalTris, Name());
	if (IsDynamicModel() == DM_CACHED) {
		common->Printf(" (DM_CACHED)");
	}
	if (IsDynamicModel() == DM_CONTINUOUS) {
		common->Printf(" (DM_CONTINUOUS)");
	}
	if (defaulted) {
		common->Printf(" (DEFAULTED)");
	}
	// Only the x extent is compared, and equality counts as empty, so the zero bounds of an empty
	// model are reported here.
	if (bounds[0][0] >= bounds[1][0]) {
		common->Printf(" (EMPTY BOUNDS)");
	}
	if (bounds[1][0] - bounds[0][0] > 100000) {
		common->Printf(" (HUGE BOUNDS)");
	}
	common->Printf("\n");
}

int zxRenderModelStatic::Memory() const {
	int total = static_cast<int>(sizeof(*this));
	total += static_cast<int>(name.DynamicMemoryUsed());
	total += static_cast<int>(surfaces.MemoryUsed());
	if (shadowHull) {
		total += R_TriSurfMemory(shadowHull);
	}
	for (int i = 0; i < surfaces.Num(); i++) {
		if (surfaces[i].geometry) {
			total += R_TriSurfMemory(surfaces[i].geometry);
		}
	}
	return total;
}

// ReadFromDemoFile reads these fields in the same order, starting after the DC_DEFINE_MODEL tag,
// so the two must change together. Each surface needs a material and geometry. Surface ids are not
// written and come back as 0.
void zxRenderModelStatic::WriteToDemoFile(zxDemoFile *f) {
	lastArchivedFrame = tr.frameCount;
	f->WriteInt(DC_DEFINE_MODEL);
	f->WriteHashString(Name());
	f->WriteInt(surfaces.Num());
	for (int i = 0; i < surfaces.Num(); i++) {
		const modelSurface_t &surf = surfaces[i];
		const srfTriangles_t *tri = surf.geometry;
		f->WriteHashString(surf.shader->GetName());
		f->WriteInt(tri->numIndexes);
		for (int j = 0; j < tri->numIndexes; j++) {
			f->WriteInt(static_cast<int>(tri->indexes[j]));
		}
		f->WriteInt(tri->numVerts);
		for (int j = 0; j < tri->numVerts; j++) {
			const zxDrawVert &v = tri->verts[j];
			f->WriteVec3(v.xyz);
			f->WriteVec2(v.st);
			f->WriteVec3(v.normal);
			f->WriteVec3(v.tangents[0]);
			f->WriteVec3(v.tangents[1]);
			for (int c = 0; c < 4; c++) {
				f->WriteUnsignedChar(v.color[c]);
			}
		}
	}
}

// Replaces the model with one from a demo. Counts and indexes are checked before use, and the code
// relies on Error not returning, since nothing after a failed check guards against the bad value.
void zxRenderModelStatic::ReadFromDemoFile(zxDemoFile *f) {
	PurgeModel();
	const zxStr modelName = f->ReadHashString();
	InitEmpty(modelName.c_str());
	// Starts out of range, so a read that stores nothing is refused by the check below; the other
	// counts do the same.
	int numSurfaces = -1;
	f->ReadInt(numSurfaces);
	if (numSurfaces < 0 || numSurfaces > MAX_DEMO_MODEL_SURFACES) {
		common->Error("zxRenderModelStatic::ReadFromDemoFile: model '%s' has %i surfaces", Name(), numSurfaces);
	}
	for (int i = 0; i < numSurfaces; i++) {
		const zxMaterial *material = declManager->FindMaterial(f->ReadHashString(), true);
		int numIndexes = -1;
		f->ReadInt(numIndexes);
		if (numIndexes < 0 || numIndexes > MAX_DEMO_MODEL_INDEXES) {
			common->Error("zxRenderModelStatic::ReadFromDemoFile: model '%s' surface %i has %i indexes", Name(), i,
						  numIndexes);
		}
		// Held aside because the vertex count comes after the indexes in the record, and both are
		// needed to check the indexes and to size the surface.
		std::vector<int> indexes(numIndexes);
		for (int j = 0; j < numIndexes; j++) {
			f->ReadInt(indexes[j]);
		}
		int numVerts = -1;
		f->ReadInt(numVerts);
		if (numVerts < 0 || numVerts > MAX_DEMO_MODEL_VERTS) {
			common->Error("zxRenderModelStatic::ReadFromDemoFile: model '%s' surface %i has %i vertices", Name(), i,
						  numVerts);
		}
		for (int j = 0; j < numIndexes; j++) {
			// With 24 vertices the valid indexes are 0 to 23; with none, any index is an error.
			if (indexes[j] < 0 || indexes[j] >= numVerts) {
				common->Error("zxRenderModelStatic::ReadFromDemoFile: model '%s' surface %i indexes vertex %i of %i",
							  Name(), i, indexes[j], numVerts);
			}
		}
		srfTriangles_t *tri = AllocSurfaceTriangles(numVerts, numIndexes);
		// Listed first, so an Error part-way through frees it with the model.
		AddSurface(modelSurface_t{ 0, material, tri });
		tri->numIndexes = numIndexes;
		for (int j = 0; j < numIndexes; j++) {
			tri->indexes[j] = static_cast<glIndex_t>(indexes[j]);
		}
		tri->numVerts = numVerts;
		for (int j = 0; j < numVerts; j++) {
			zxDrawVert &v = tri->verts[j];
			f->ReadVec3(v.xyz);
			f->ReadVec2(v.st);
			f->ReadVec3(v.normal);
			f->ReadVec3(v.tangents[0]);
			f->ReadVec3(v.tangents[1]);
			for (int c = 0; c < 4; c++) {
				f->ReadUnsignedChar(v.color[c]);
			}
		}
		// AddSurface ran before the vertices were read and saw empty bounds, so the surface's real
		// ones are set here for FinishSurfaces to gather.
		R_BoundTriSurf(tri);
	}
	FinishSurfaces();
}
