// The MD3 model: the file is kept in one block, turned to host byte order in place, and its
// triangle arrays serve every snapshot as the surfaces' indexes.

#include "renderer/ModelMD3.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderWorld.h"
#include "zxlib/Heap.h"

namespace {

// A record of count entries of size bytes at offset must lie inside [0, end) and keep the
// four-byte alignment the file's ints and floats are read with.
bool MD3_Fits(long long offset, long long count, long long size, long long end) {
	// A count of zero fits at any aligned offset up to end itself. At offset 100, three entries of
	// 16 bytes need an end of at least 148; offset 102 is refused for its alignment.
	return offset >= 0 && count >= 0 && offset % 4 == 0 && offset + count * size <= end;
}

void MD3_SwapVec3(zxVec3 &v) {
	v.x = LittleFloat(v.x);
	v.y = LittleFloat(v.y);
	v.z = LittleFloat(v.z);
}

// The offset counts bytes from base: the whole block for frames and tags, but the surface's own
// header for what belongs to a surface. Nothing is checked here, so MD3_Fits has to pass first.
template<class T>
T *MD3_At(void *base, int offset) {
	return reinterpret_cast<T *>(static_cast<byte *>(base) + offset);
}

template<class T>
const T *MD3_At(const void *base, int offset) {
	return reinterpret_cast<const T *>(static_cast<const byte *>(base) + offset);
}

} // namespace

zxRenderModelMD3::zxRenderModelMD3() : dataSize(0), md3(nullptr) {}

zxRenderModelMD3::~zxRenderModelMD3() {
	FreeFileData();
}

// The silhouette arrays belong to this model and are freed through a temporary surface, because
// the freeing calls take one. The indexes lie inside the md3 block and go with it. Snapshots
// borrow all of these, so none may be drawn after this.
void zxRenderModelMD3::FreeFileData() {
	for (int i = 0; i < silInfos.Num(); i++) {
		srfTriangles_t borrowed{};
		borrowed.silIndexes = silInfos[i].silIndexes;
		borrowed.silEdges = silInfos[i].silEdges;
		R_FreeStaticTriSurfSilIndexes(&borrowed);
		R_FreeStaticTriSurfSilEdges(&borrowed);
	}
	silInfos.Clear();
	shaders.Clear();
	surfaceOffsets.Clear();
	Mem_Free(md3);
	md3 = nullptr;
	dataSize = 0;
}

void zxRenderModelMD3::InitFromFile(const char *fileName) {
	// A reload starts from nothing.
	const zxStr own = fileName;
	FreeFileData();
	PurgeModel();
	purged = false;
	defaulted = false;
	name = own;
	// The caller's pointer may lead into name, which has just been assigned; from here on the copy
	// serves.
	fileName = own.c_str();
	void *buffer = nullptr;
	const int length = fileSystem->ReadFile(fileName, &buffer, &timeStamp);
	if (buffer == nullptr || length <= static_cast<int>(sizeof(md3Header_t))) {
		if (buffer != nullptr) {
			fileSystem->FreeFile(buffer);
		}
		MakeDefaultModel();
		return;
	}
	md3Header_t header;
	memcpy(&header, buffer, sizeof(header));
	const int version = LittleInt(header.version);
	if (version != MD3_VERSION) {
		common->Warning("InitFromFile: %s has wrong version (%i should be %i)", fileName, version, MD3_VERSION);
		fileSystem->FreeFile(buffer);
		MakeDefaultModel();
		return;
	}
	// The file's own end, not its length, sizes the block: of 1000 bytes with ofsEnd 900 the last
	// 100 are dropped. A file shorter than it claims is refused.
	const int ofsEnd = LittleInt(header.ofsEnd);
	if (ofsEnd < static_cast<int>(sizeof(md3Header_t)) || ofsEnd > length) {
		common->Warning("InitFromFile: %s is cut short (%i of %i bytes)", fileName, length, ofsEnd);
		fileSystem->FreeFile(buffer);
		MakeDefaultModel();
		return;
	}
	md3 = static_cast<md3Header_t *>(Mem_Alloc(ofsEnd));
	memcpy(md3, buffer, static_cast<size_t>(ofsEnd));
	dataSize += ofsEnd;
	fileSystem->FreeFile(buffer);

	md3->ident = LittleInt(md3->ident);
	md3->version = LittleInt(md3->version);
	md3->numFrames = LittleInt(md3->numFrames);
	md3->numTags = LittleInt(md3->numTags);
	md3->numSurfaces = LittleInt(md3->numSurfaces);
	md3->ofsFrames = LittleInt(md3->ofsFrames);
	md3->ofsTags = LittleInt(md3->ofsTags);
	md3->ofsSurfaces = LittleInt(md3->ofsSurfaces);
	md3->ofsEnd = LittleInt(md3->ofsEnd);
	if (md3->numFrames < 1) {
		common->Warning("InitFromFile: %s has no frames", fileName);
		MakeDefaultModel();
		return;
	}
	// The tag count is multiplied in 64 bits, since two large counts could wrap an int into
	// something that seems to fit. A negative numTags makes the product negative, which MD3_Fits
	// refuses.
	if (!MD3_Fits(md3->ofsFrames, md3->numFrames, sizeof(md3Frame_t), ofsEnd) ||
		!MD3_Fits(md3->ofsTags, static_cast<long long>(md3->numFrames) * md3->numTags, sizeof(md3Tag_t), ofsEnd) ||
		md3->numSurfaces < 0) {
		common->Warning("InitFromFile: %s has frames or tags outside its data", fileName);
		MakeDefaultModel();
		return;
	}
	md3Frame_t *frames = MD3_At<md3Frame_t>(md3, md3->ofsFrames);
	for (int i = 0; i < md3->numFrames; i++) {
		MD3_SwapVec3(frames[i].bounds[0]);
		MD3_SwapVec3(frames[i].bounds[1]);
		MD3_SwapVec3(frames[i].localOrigin);
		frames[i].radius = LittleFloat(frames[i].radius);
	}
	md3Tag_t *tags = MD3_At<md3Tag_t>(md3, md3->ofsTags);
	for (int i = 0; i < md3->numFrames * md3->numTags; i++) {
		MD3_SwapVec3(tags[i].origin);
		for (zxVec3 &axis : tags[i].axis) {
			MD3_SwapVec3(axis);
		}
	}
	if (!LoadSurfaces(fileName)) {
		MakeDefaultModel();
	}
}

// Walks the surfaces as a chain, each one's ofsEnd leading to the next, and checks, converts and
// registers them one by one. On failure the surfaces already done keep their entries until
// FreeFileData releases them.
bool zxRenderModelMD3::LoadSurfaces(const char *fileName) {
	const int end = md3->ofsEnd;
	long long offset = md3->ofsSurfaces;
	for (int i = 0; i < md3->numSurfaces; i++) {
		if (!MD3_Fits(offset, 1, sizeof(md3Surface_t), end)) {
			common->Warning("InitFromFile: %s has surface %i outside its data", fileName, i);
			return false;
		}
		md3Surface_t *surf = MD3_At<md3Surface_t>(md3, static_cast<int>(offset));
		surf->ident = LittleInt(surf->ident);
		surf->flags = LittleInt(surf->flags);
		surf->numFrames = LittleInt(surf->numFrames);
		surf->numShaders = LittleInt(surf->numShaders);
		surf->numVerts = LittleInt(surf->numVerts);
		surf->numTriangles = LittleInt(surf->numTriangles);
		surf->ofsTriangles = LittleInt(surf->ofsTriangles);
		surf->ofsShaders = LittleInt(surf->ofsShaders);
		surf->ofsSt = LittleInt(surf->ofsSt);
		surf->ofsXyzNormals = LittleInt(surf->ofsXyzNormals);
		surf->ofsEnd = LittleInt(surf->ofsEnd);
		if (surf->numVerts > MD3_MAX_VERTS) {
			common->Error("InitFromFile: %s has more than %i verts on a surface (%i)", fileName, MD3_MAX_VERTS,
						  surf->numVerts);
		}
		if (surf->numTriangles > MD3_MAX_TRIANGLES) {
			common->Error("InitFromFile: %s has more than %i triangles on a surface (%i)", fileName,
						  MD3_MAX_TRIANGLES, surf->numTriangles);
		}
		// Every frame of the model needs its positions on every surface. Each record lies after
		// the surface's header and within its end: the shader indexes written below must not
		// change a count or an offset already checked, of this surface or an earlier one.
		const long long surfaceEnd = offset + surf->ofsEnd;
		const long long header = static_cast<long long>(sizeof(md3Surface_t));
		const bool afterHeader = (surf->numShaders <= 0 || surf->ofsShaders >= header) &&
								 (surf->numTriangles <= 0 || surf->ofsTriangles >= header) &&
								 (surf->numVerts <= 0 || (surf->ofsSt >= header && surf->ofsXyzNormals >= header));
		// An end no smaller than the header makes the walk move forward; with ofsEnd 0 the next
		// round would convert this same surface again. Offsets are relative to the surface: one at
		// 1000 with ofsEnd 400 must have its records end by 1400.
		if (surf->ofsEnd < static_cast<int>(sizeof(md3Surface_t)) || surfaceEnd > end || !afterHeader ||
			surf->numVerts < 0 ||
			surf->numTriangles < 0 || surf->numFrames < md3->numFrames ||
			!MD3_Fits(offset + surf->ofsShaders, surf->numShaders, sizeof(md3Shader_t), surfaceEnd) ||
			!MD3_Fits(offset + surf->ofsTriangles, surf->numTriangles, sizeof(md3Triangle_t), surfaceEnd) ||
			!MD3_Fits(offset + surf->ofsSt, surf->numVerts, sizeof(md3St_t), surfaceEnd) ||
			!MD3_Fits(offset + surf->ofsXyzNormals, static_cast<long long>(surf->numFrames) * surf->numVerts,
					  sizeof(md3XyzNormal_t), surfaceEnd)) {
			common->Warning("InitFromFile: %s has counts or offsets outside surface %i", fileName, i);
			return false;
		}
		surf->ident = 0;
		// Closed first, because a name filling the whole field would send ToLower and strlen past
		// it.
		surf->name[sizeof(surf->name) - 1] = '\0';
		zxStr::ToLower(surf->name);
		// Only the underscore's place counts, not what follows it: "head_1" and "arm_l" become
		// "head" and "arm", while a bare "_1" is too short to be cut.
		const size_t nameLength = strlen(surf->name);
		// A level-of-detail suffix such as "_1" goes.
		if (nameLength > 2 && surf->name[nameLength - 2] == '_') {
			surf->name[nameLength - 2] = '\0';
		}

		// Each record's shaderIndex is replaced by a position in shaders, a list shared by all
		// surfaces, so a material used twice is stored once. -1 stands for a material not found,
		// and the snapshot code tests for it.
		md3Shader_t *shader = MD3_At<md3Shader_t>(surf, surf->ofsShaders);
		for (int j = 0; j < surf->numShaders; j++, shader++) {
			shader->name[sizeof(shader->name) - 1] = '\0';
			const zxMaterial *material = declManager->FindMaterial(shader->name, true);
			if (material == nullptr) {
				shader->shaderIndex = -1;
				continue;
			}
			shader->shaderIndex = shaders.FindIndex(material);
			if (shader->shaderIndex < 0) {
				shader->shaderIndex = shaders.Append(material);
			}
		}

		// Conversion comes before the range test, and all of it before BuildSilInfo, which reads
		// triangles and positions in host order.
		md3Triangle_t *tris = MD3_At<md3Triangle_t>(surf, surf->ofsTriangles);
		for (int j = 0; j < surf->numTriangles; j++) {
			for (int &v : tris[j].indexes) {
				v = LittleInt(v);
				// The indexes are drawn as they are: one past the vertices is damage.
				if (v < 0 || v >= surf->numVerts) {
					common->Warning("InitFromFile: %s triangle %i of surface %i names vertex %i of %i", fileName,
									j, i, v, surf->numVerts);
					return false;
				}
			}
		}
		md3St_t *st = MD3_At<md3St_t>(surf, surf->ofsSt);
		for (int j = 0; j < surf->numVerts; j++) {
			st[j].st[0] = LittleFloat(st[j].st[0]);
			st[j].st[1] = LittleFloat(st[j].st[1]);
		}
		md3XyzNormal_t *xyz = MD3_At<md3XyzNormal_t>(surf, surf->ofsXyzNormals);
		for (int j = 0; j < surf->numVerts * surf->numFrames; j++) {
			for (short &c : xyz[j].xyz) {
				c = LittleShort(c);
			}
			xyz[j].normal = LittleShort(xyz[j].normal);
		}
		// Both lists grow together and only after the surface has passed every check, so one
		// number finds the same surface in each.
		silInfos.Append(BuildSilInfo(surf));
		surfaceOffsets.Append(static_cast<int>(offset));
		offset = surfaceEnd;
	}
	return true;
}

// Works out the silhouette indexes and edges once, at load, from the first frame's positions; the
// snapshots of all frames share them. The surface must already be converted and checked.
silInfo_t zxRenderModelMD3::BuildSilInfo(const md3Surface_t *surface) const {
	// Heap scratch: a surface of the largest size would be too much for the stack.
	std::vector<zxDrawVert> verts(static_cast<size_t>(std::max(surface->numVerts, 1)));
	const md3XyzNormal_t *xyz = MD3_At<md3XyzNormal_t>(surface, surface->ofsXyzNormals);
	for (int i = 0; i < surface->numVerts; i++) {
		verts[i].Clear();
		verts[i].xyz.Set(xyz[i].xyz[0] * MD3_XYZ_SCALE, xyz[i].xyz[1] * MD3_XYZ_SCALE, xyz[i].xyz[2] * MD3_XYZ_SCALE);
	}
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	tri->numVerts = surface->numVerts;
	tri->verts = verts.data();
	tri->numIndexes = surface->numTriangles * 3;
	// The triangles are read in place as one flat run, three indexes to a triangle. This needs
	// glIndex_t to be as wide as the file's int.
	tri->indexes = const_cast<glIndex_t *>(MD3_At<glIndex_t>(surface, surface->ofsTriangles));
	R_CreateSilIndexes(tri);
	R_IdentifySilEdges(tri, surface->numFrames == 1);

	// The pointers are taken out before the surface record is released. The silhouette arrays are
	// then the model's to free, while indexes still points into the block.
	silInfo_t info;
	info.numIndexes = tri->numIndexes;
	info.numSilEdges = tri->numSilEdges;
	info.indexes = tri->indexes;
	info.silIndexes = tri->silIndexes;
	info.silEdges = tri->silEdges;
	// Only the surface record goes: the arrays are the scratch, the file's or now ours.
	tri->verts = nullptr;
	tri->deformedSurface = true;
	R_ReallyFreeStaticTriSurf(tri);
	return info;
}

// Appends one frame's vertices after the tri->numVerts already there, so the caller provides room
// for surface->numVerts more. Both frame numbers must lie within the surface's frames: MD3_Frame
// holds them to the model's count, and LoadSurfaces refuses a surface with fewer.
void zxRenderModelMD3::LerpMeshVertexes(srfTriangles_t *tri, const md3Surface_t *surface, float backlerp, int frame,
										int oldframe) const {
	const md3XyzNormal_t *all = MD3_At<md3XyzNormal_t>(surface, surface->ofsXyzNormals);
	const md3XyzNormal_t *now = all + frame * surface->numVerts;
	const md3St_t *st = MD3_At<md3St_t>(surface, surface->ofsSt);
	// The weight and the file's scale are joined in one factor. With backlerp 0.25, an old
	// coordinate of 100 and a new one of 200 give (25 + 150) * MD3_XYZ_SCALE.
	const float newScale = (1.0f - backlerp) * MD3_XYZ_SCALE;
	const int numVerts = surface->numVerts;
	// Written through a local pointer: stores to the vertices cannot move the surface's fields.
	zxDrawVert *out = tri->verts + tri->numVerts;
	if (backlerp == 0.0f) {
		for (int i = 0; i < numVerts; i++) {
			zxDrawVert &v = out[i];
			v.Clear();
			v.xyz.Set(now[i].xyz[0] * newScale, now[i].xyz[1] * newScale, now[i].xyz[2] * newScale);
			v.st.Set(st[i].st[0], st[i].st[1]);
		}
	} else {
		const md3XyzNormal_t *old = all + oldframe * numVerts;
		const float oldScale = backlerp * MD3_XYZ_SCALE;
		for (int i = 0; i < numVerts; i++) {
			zxDrawVert &v = out[i];
			v.Clear();
			v.xyz.Set(old[i].xyz[0] * oldScale + now[i].xyz[0] * newScale,
					  old[i].xyz[1] * oldScale + now[i].xyz[1] * newScale,
					  old[i].xyz[2] * oldScale + now[i].xyz[2] * newScale);
			v.st.Set(st[i].st[0], st[i].st[1]);
		}
	}
	tri->numVerts += numVerts;
}

namespace {

// The integer part of a shader parameter, held to the frames there are.
int MD3_Frame(float parm, int numFrames) {
	// parm == parm fails for NaN alone, which becomes frame 0. The cut at 1e9 comes before the
	// cast, because casting a float beyond the int range is undefined. With 10 frames, 3.7 gives
	// 3, 12 gives 9 and -2 gives 0.
	int frame = parm == parm ? static_cast<int>(std::max(std::min(parm, 1e9f), -1e9f)) : 0;
	frame = std::min(frame, numFrames - 1);
	return std::max(frame, 0);
}

} // namespace

// Builds a new static model on each call and deletes the cached one. A model that is not loaded
// gives an empty snapshot, not null.
zxRenderModel *zxRenderModelMD3::InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
														  zxRenderModel *cachedModel) {
	delete cachedModel;
	zxRenderModelStatic *staticModel = new zxRenderModelStatic;
	staticModel->InitEmpty("_MD3_Snapshot_");
	staticModel->bounds.Clear();
	if (!Loaded()) {
		return staticModel;
	}
	int frame = 0;
	int oldframe = 0;
	float backlerp = 0.0f;
	if (entity != nullptr) {
		frame = MD3_Frame(entity->shaderParms[SHADERPARM_MD3_FRAME], md3->numFrames);
		oldframe = MD3_Frame(entity->shaderParms[SHADERPARM_MD3_LASTFRAME], md3->numFrames);
		backlerp = entity->shaderParms[SHADERPARM_MD3_BACKLERP];
	}
	for (int i = 0; i < silInfos.Num(); i++) {
		const md3Surface_t *surface = MD3Surface(i);
		const silInfo_t &sil = silInfos[i];
		srfTriangles_t *tri = R_AllocStaticTriSurf();
		R_AllocStaticTriSurfVerts(tri, surface->numVerts);
		tri->bounds.Clear();
		// Borrowed from this model; the snapshot frees only its vertices.
		tri->deformedSurface = true;
		tri->indexes = sil.indexes;
		tri->numIndexes = sil.numIndexes;
		tri->silIndexes = sil.silIndexes;
		tri->silEdges = sil.silEdges;
		tri->numSilEdges = sil.numSilEdges;

		// The first shader record alone decides. The material stays null when the surface has no
		// shaders or the name was not found.
		const zxMaterial *material = nullptr;
		if (surface->numShaders > 0) {
			const int shaderIndex = MD3_At<md3Shader_t>(surface, surface->ofsShaders)->shaderIndex;
			material = shaderIndex >= 0 && shaderIndex < shaders.Num() ? shaders[shaderIndex] : nullptr;
		}
		LerpMeshVertexes(tri, surface, backlerp, frame, oldframe);
		R_BoundTriSurf(tri);
		staticModel->AddSurface(modelSurface_t{ staticModel->NumSurfaces(), material, tri });
	}
	return staticModel;
}

// Reads the box from the file's frame table without going through the vertices. With no entity or
// no loaded file, a cube of 20 units around the origin is returned.
zxBounds zxRenderModelMD3::Bounds(const renderEntity_t *entity) const {
	zxBounds result;
	if (entity == nullptr || !Loaded()) {
		result[0].Set(-10.0f, -10.0f, -10.0f);
		result[1].Set(10.0f, 10.0f, 10.0f);
		return result;
	}
	const int frame = MD3_Frame(entity->shaderParms[SHADERPARM_MD3_FRAME], md3->numFrames);
	const md3Frame_t *f = MD3_At<md3Frame_t>(md3, md3->ofsFrames) + frame;
	// Adding both corners as points to an emptied box puts them in order even if the file has them
	// the wrong way round.
	result.Clear();
	result.AddPoint(f->bounds[0]);
	result.AddPoint(f->bounds[1]);
	return result;
}
