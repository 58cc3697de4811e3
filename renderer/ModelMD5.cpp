// The skinned model: its ".md5mesh" reader, the default pose made parent-relative, skinning
// of each mesh into a kept snapshot for an entity's joints, the skeleton's debug lines, the
// joint nearest a traced triangle and the model reports.
//
// Index of this file
//   [SECTION] Reading the file
//   [SECTION] Meshes
//   [SECTION] The model
//   [SECTION] Reports

#include "renderer/ModelMD5.h"

#include <cstdarg>
#include <vector>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/Session.h"
#include "renderer/Material.h"
#include "renderer/ModelOverlay.h"
#include "renderer/RenderLocal.h"
#include "zxlib/Heap.h"
#include "zxlib/Lexer.h"

namespace {

// Turns a text mesh file into joints and weighted meshes, then skins them into a static snapshot
// for an entity's joint matrices. LoadModel reads the joints first, because the meshes are checked
// against their number and skinned once in the file's pose to get deform data and bounds. Read
// errors travel as an md5Refused exception to LoadModel, which drops the partial model and makes
// the default one. InstantiateDynamicModel refreshes or creates the snapshot mesh by mesh and
// leaves in each mesh its surface number there, which NearestJoint later uses to find the mesh
// again.
const int MD5_VERSION = 10;
// Counts past these are damage: refused before anything is allocated for them.
const int MAX_MD5_COUNT = 1 << 20;
// The name of each new snapshot, and of the emptied one when only the skeleton is shown.
const char *const SNAPSHOT_NAME = "_MD5_Snapshot_";

// A refused file; its message has been reported with the file name and line.
struct md5Refused {};

// [SECTION] Reading the file

// The lexer reports its errors as warnings here, so that a broken file ends its own load
// (with the default cube) on every program, the dedicated server included.
class zxMD5Reader {
public:
	// Holds a reference and no state of its own, so LoadModel, ParseJoint and ParseMesh can each
	// wrap the same lexer and carry on where the last one stopped.
	explicit zxMD5Reader(zxLexer &src) : src(src) {}

	// Formats into a fixed buffer, reports through the lexer and then throws. Callers rely on it
	// not returning: the checks before array indexing have no other exit.
	[[noreturn]] void Error(const char *fmt, ...) ZX_STR_PRINTF(2, 3) {
		char text[1024];
		va_list ap;
		va_start(ap, fmt);
		zxStr::vsnPrintf(text, sizeof(text), fmt, ap);
		va_end(ap);
		src.Error("%s", text);
		throw md5Refused();
	}
	// With LEXFL_NOFATALERRORS a lexer call returns even after an error, so each read is followed
	// by this check before its value is used.
	void Check() const {
		if (src.HadError()) {
			throw md5Refused();
		}
	}
	void Expect(const char *text) {
		src.ExpectTokenString(text);
		Check();
	}
	void Token(zxToken &token) {
		src.ExpectAnyToken(&token);
		Check();
	}
	int Int() {
		const int v = src.ParseInt();
		Check();
		return v;
	}
	float Float() {
		const float v = src.ParseFloat();
		Check();
		return v;
	}
	void Floats(int n, float *m) {
		src.Parse1DMatrix(n, m);
		Check();
	}
	// A count that must be neither negative nor absurd.
	int Size() {
		// The limit also keeps later products within an int: 1048576 triangles need 3145728
		// indexes.
		const int n = Int();
		if (n < 0 || n > MAX_MD5_COUNT) {
			Error("Invalid size: %d", n);
		}
		return n;
	}

	zxLexer &src;
};

} // namespace

// [SECTION] Meshes

zxMD5Mesh::zxMD5Mesh()
	: numWeights(0), scaledWeights(nullptr), weightIndex(nullptr), shader(nullptr), numTris(0), deformInfo(nullptr),
	  surfaceNum(0) {}

// Also runs for a mesh whose parse was refused halfway, so the constructor must set these pointers
// to null.
zxMD5Mesh::~zxMD5Mesh() {
	Mem_Free16(scaledWeights);
	Mem_Free16(weightIndex);
	if (deformInfo) {
		R_FreeDeformInfo(deformInfo);
	}
}

// Reads the block into temporary arrays, checking every index, and builds the mesh's own arrays
// only after the closing brace. It must be called once on a new mesh, since it doesn't free
// earlier arrays.
void zxMD5Mesh::ParseMesh(zxLexer &lexer, int numJoints, const zxJointMat *joints) {
	zxMD5Reader src(lexer);
	zxToken token;
	src.Expect("{");
	// The name is optional and is read only to step over it.
	if (lexer.CheckTokenString("name")) {
		src.Token(token);
	}
	src.Expect("shader");
	src.Token(token);
	shader = declManager->FindMaterial(token.c_str(), true);

	src.Expect("numverts");
	const int count = src.Size();
	texCoords.SetGranularity(1);
	texCoords.SetNum(count);
	std::vector<int> firstWeight(count), numWeightsOf(count);
	numWeights = 0;
	int maxWeight = 0;
	for (int i = 0; i < count; i++) {
		src.Expect("vert");
		// The vertex's written number is dropped: its position in the list is its index. Triangles
		// and weights are read the same way.
		src.Int();
		float st[2];
		src.Floats(2, st);
		texCoords[i].Set(st[0], st[1]);
		firstWeight[i] = src.Int();
		numWeightsOf[i] = src.Int();
		if (numWeightsOf[i] == 0) {
			src.Error("Vertex without any joint weights.");
		}
		// The order of the tests matters: once firstWeight is known not to be negative, the
		// subtraction can't overflow, and neither can the sum of the two below. A first weight
		// past the limit leaves a negative remainder, which refuses every count.
		if (firstWeight[i] < 0 || numWeightsOf[i] < 0 || numWeightsOf[i] > MAX_MD5_COUNT - firstWeight[i]) {
			src.Error("Vertex %d has invalid weights (%d, %d)", i, firstWeight[i], numWeightsOf[i]);
		}
		// Counts weights per use, not per file entry, because vertices may share them. Vertices
		// (0, 2) and (1, 1) give numWeights 3 but maxWeight 2. The total was within the limit
		// before this addition and each count is too, so the sum can't overflow before it is
		// tested.
		numWeights += numWeightsOf[i];
		if (numWeights > MAX_MD5_COUNT) {
			src.Error("Invalid size: %d", numWeights);
		}
		if (firstWeight[i] + numWeightsOf[i] > maxWeight) {
			maxWeight = firstWeight[i] + numWeightsOf[i];
		}
	}

	src.Expect("numtris");
	numTris = src.Size();
	std::vector<glIndex_t> tris(numTris * 3);
	for (int i = 0; i < numTris; i++) {
		src.Expect("tri");
		src.Int();
		for (int k = 0; k < 3; k++) {
			const int v = src.Int();
			// Checked here because the deform data and the skinned surface index vertices with
			// these values directly.
			if (v < 0 || v >= count) {
				src.Error("Triangle %d uses vertex %d of %d", i, v, count);
			}
			tris[i * 3 + k] = v;
		}
	}

	src.Expect("numweights");
	const int fileWeights = src.Size();
	if (fileWeights < maxWeight) {
		lexer.Warning("Vertices reference out of range weights in model (%d of %d weights).", maxWeight, fileWeights);
	}
	struct fileWeight_t {
		int joint;
		float value;
		zxVec3 offset;
	};
	std::vector<fileWeight_t> weights(fileWeights);
	for (int i = 0; i < fileWeights; i++) {
		src.Expect("weight");
		src.Int();
		weights[i].joint = src.Int();
		// The joint becomes a byte offset into the matrix array, which skinning follows without a
		// further check.
		if (weights[i].joint < 0 || weights[i].joint >= numJoints) {
			src.Error("Joint Index out of range(%d): %d", numJoints, weights[i].joint);
		}
		weights[i].value = src.Float();
		src.Floats(3, weights[i].offset.ToFloatPtr());
	}
	src.Expect("}");
	// A vertex past the weights cannot be built: the file is refused once it has been read.
	if (fileWeights < maxWeight) {
		throw md5Refused();
	}

	// Weights are laid out in vertex order, so skinning walks them once from start to end. Shared
	// file weights are copied for each vertex that uses them.
	scaledWeights = static_cast<zxVec4 *>(Mem_Alloc16(numWeights * static_cast<int>(sizeof(zxVec4))));
	weightIndex = static_cast<int *>(Mem_Alloc16(numWeights * 2 * static_cast<int>(sizeof(int))));
	int w = 0;
	for (int i = 0; i < count; i++) {
		for (int k = 0; k < numWeightsOf[i]; k++, w++) {
			const fileWeight_t &fw = weights[firstWeight[i] + k];
			// Multiplying the weight in beforehand saves doing it for every skinning. Offset (4,
			// 0, 0) with weight 0.5 is stored as (2, 0, 0, 0.5); an unrotated joint at (10, 0, 0)
			// then contributes 2 + 10 * 0.5 = 7 in x.
			scaledWeights[w].ToVec3() = fw.offset * fw.value;
			scaledWeights[w].w = fw.value;
			weightIndex[w * 2 + 0] = fw.joint * static_cast<int>(sizeof(zxJointMat));
			// The mark is the only record of where a vertex ends. For vertices with 2 and 1
			// weights the marks are 0, 1, 1.
			weightIndex[w * 2 + 1] = k == numWeightsOf[i] - 1 ? 1 : 0;
		}
	}

	std::vector<zxDrawVert> verts(count);
	for (int i = 0; i < count; i++) {
		verts[i].Clear();
		verts[i].st = texCoords[i];
	}
	// The deform data is built from positions, so the vertices must be skinned into the file's
	// pose first.
	TransformVerts(verts.data(), joints);
	deformInfo = R_BuildDeformInfo(count, verts.data(), numTris * 3, tris.data(), shader->UseUnsmoothedTangents());
}

// Writes one vertex per texture coordinate, so verts must have room for that many. Mirrored
// vertices are not included; UpdateSurface fills those in.
void zxMD5Mesh::TransformVerts(zxDrawVert *verts, const zxJointMat *joints) const {
	SIMDProcessor->TransformVerts(verts, texCoords.Num(), joints, scaledWeights, weightIndex, numWeights);
}

void zxMD5Mesh::TransformScaledVerts(zxDrawVert *verts, const zxJointMat *joints, float scale) const {
	// Works on a copy, because the mesh's weights are shared by every entity using the model.
	std::vector<zxVec4> scaled(scaledWeights, scaledWeights + numWeights);
	for (zxVec4 &s : scaled) {
		// Only the offsets are scaled. The weight in w multiplies the joint's translation, so the
		// skin grows or shrinks around joints that stay in place.
		s.ToVec3() *= scale;
	}
	SIMDProcessor->TransformVerts(verts, texCoords.Num(), joints, scaled.data(), weightIndex, numWeights);
}

// Skins the mesh into one snapshot surface, reusing its geometry where the sizes allow. ParseMesh
// must have succeeded, since deformInfo is read without a test.
void zxMD5Mesh::UpdateSurface(const renderEntity_t *ent, const zxJointMat *joints, modelSurface_t *surf) {
	surf->shader = shader;

	srfTriangles_t *tri = surf->geometry;
	if (tri) {
		// Geometry of the same size keeps its vertex buffer, and only the vertex caches holding
		// the old positions are released. Any other size is freed and allocated anew.
		if (tri->numVerts == deformInfo->numOutputVerts && tri->numIndexes == deformInfo->numIndexes) {
			R_FreeStaticTriSurfVertexCaches(tri);
		} else {
			R_FreeStaticTriSurf(tri);
			tri = nullptr;
		}
	}
	if (!tri) {
		tri = R_AllocStaticTriSurf();
		surf->geometry = tri;
	}
	// Comes before the vertex allocation, which takes its size from tri->numVerts.
	R_UseDeformInfo(tri, deformInfo);
	// The positions are about to change, so tangents and face planes from an earlier frame no
	// longer hold.
	tri->tangentsCalculated = false;
	tri->facePlanesCalculated = false;
	if (!tri->verts) {
		R_AllocStaticTriSurfVerts(tri, tri->numVerts);
		// Texture coordinates don't depend on the pose, so they are written only when the buffer
		// is new.
		for (int i = 0; i < deformInfo->numSourceVerts; i++) {
			tri->verts[i].Clear();
			tri->verts[i].st = texCoords[i];
		}
	}
	const float scale = ent->shaderParms[SHADERPARM_MD5_SKINSCALE];
	// Zero means no scaling, so an entity that leaves the parameter at zero is drawn at normal
	// size.
	if (scale != 0.0f) {
		TransformScaledVerts(tri->verts, joints, scale);
	} else {
		TransformVerts(tri->verts, joints);
	}
	// Mirrored vertices sit at the end of the buffer and are whole copies of source vertices. With
	// 10 vertices and 2 mirrored, entries 8 and 9 are filled. This must follow the skinning, or
	// they would keep the last pose, and precede the bounds and tangents, which read the full
	// buffer.
	const int firstMirrored = tri->numVerts - deformInfo->numMirroredVerts;
	for (int i = 0; i < deformInfo->numMirroredVerts; i++) {
		tri->verts[firstMirrored + i] = tri->verts[deformInfo->mirroredVerts[i]];
	}
	R_BoundTriSurf(tri);
	if (!r_useDeferredTangents.GetBool()) {
		R_DeriveTangents(tri, true);
	}
}

// Skins into a temporary array and measures it. A mesh without vertices gives cleared bounds.
zxBounds zxMD5Mesh::CalcBounds(const zxJointMat *joints) const {
	zxBounds b;
	b.Clear();
	const int count = texCoords.Num();
	if (count == 0) {
		return b;
	}
	std::vector<zxDrawVert> verts(count);
	TransformVerts(verts.data(), joints);
	SIMDProcessor->MinMax(b[0], b[1], verts.data(), count);
	return b;
}

int zxMD5Mesh::NearestJoint(int a, int b, int c) const {
	const int count = texCoords.Num();
	int vertexNum = 0;
	// Takes the first corner that is a source vertex. Mirrored vertices have numbers from count
	// upwards and no weights of their own, so they are passed over; if no corner qualifies, vertex
	// 0 is used.
	for (const int v : { a, b, c }) {
		if (v >= 0 && v < count) {
			vertexNum = v;
			break;
		}
	}
	if (numWeights == 0) {
		return 0;
	}
	// The vertex's first weight: one past the last-weight mark of the vertex before it.
	int first = 0;
	// Weights have no per-vertex start table, so the marks are counted. With marks 0, 1, 1 and
	// vertex 1, the loop passes entries 0 and 1 and stops with first at 2.
	for (int seen = 0; seen < vertexNum && first < numWeights; first++) {
		if (weightIndex[first * 2 + 1] != 0) {
			seen++;
		}
	}
	int best = first;
	for (int w = first; w < numWeights && weightIndex[w * 2 + 1] == 0; w++) {
		if (scaledWeights[w].w > scaledWeights[best].w) {
			best = w;
		}
	}
	// Turns the stored byte offset back into a joint index.
	return weightIndex[best * 2] / static_cast<int>(sizeof(zxJointMat));
}

int zxMD5Mesh::Memory() const {
	int total = static_cast<int>(sizeof(*this) + texCoords.Allocated());
	total += numWeights * static_cast<int>(sizeof(zxVec4) + 2 * sizeof(int));
	if (deformInfo) {
		total += R_DeformInfoMemoryUsed(deformInfo);
	}
	return total;
}

// [SECTION] The model

zxRenderModelMD5::zxRenderModelMD5() : staticModelInstance(nullptr) {
	joints.SetGranularity(16);
	defaultPose.SetGranularity(16);
	meshes.SetGranularity(16);
}

zxRenderModelMD5::~zxRenderModelMD5() {
	FreeMeshes();
}

// The list owns its meshes, so they are deleted before the pointers are cleared.
void zxRenderModelMD5::FreeMeshes() {
	for (int i = 0; i < meshes.Num(); i++) {
		delete meshes[i];
	}
	meshes.Clear();
}

void zxRenderModelMD5::InitFromFile(const char *fileName) {
	name = fileName;
	LoadModel();
}

// Reads a joint's name, parent and absolute pose; LoadModel makes the pose relative afterwards. A
// negative parent number marks a root.
void zxRenderModelMD5::ParseJoint(zxLexer &lexer, int jointNum, zxMD5Joint &joint, zxJointQuat &pose) {
	zxMD5Reader src(lexer);
	zxToken token;
	src.Token(token);
	joint.name = token;
	const int parent = src.Int();
	// A parent must come before its child: its matrix is built first.
	if (parent >= 0 && (parent >= joints.Num() - 1 || parent >= jointNum)) {
		src.Error("Invalid parent for joint '%s'", joint.name.c_str());
	}
	joint.parent = parent >= 0 ? &joints[parent] : nullptr;
	src.Floats(3, pose.t.ToFloatPtr());
	float q[3];
	src.Floats(3, q);
	pose.q.x = q[0];
	pose.q.y = q[1];
	pose.q.z = q[2];
	// The file gives only x, y and z of a unit quaternion. (0.6, 0, 0) gives w = sqrt(1 - 0.36) =
	// 0.8. Fabs keeps the root real when rounding takes the squares slightly above 1.
	pose.q.w = zxMath::Sqrt(zxMath::Fabs(1.0f - (q[0] * q[0] + q[1] * q[1] + q[2] * q[2])));
}

// Loads from the stored name, so it also serves to reload a purged model. Whatever the outcome,
// purged ends up false.
void zxRenderModelMD5::LoadModel() {
	staticModelInstance = nullptr;
	if (!purged) {
		PurgeModel();
	}
	purged = false;
	defaulted = false;

	zxLexer lexer(LEXFL_ALLOWPATHNAMES | LEXFL_NOSTRINGESCAPECHARS | LEXFL_NOFATALERRORS);
	if (!lexer.LoadFile(name.c_str())) {
		MakeDefaultModel();
		return;
	}
	try {
		zxMD5Reader src(lexer);
		zxToken token;
		src.Expect("MD5Version");
		const int version = src.Int();
		if (version != MD5_VERSION) {
			src.Error("Invalid version %d.  Should be version %d\n", version, MD5_VERSION);
		}
		src.Expect("commandline");
		src.Token(token);
		src.Expect("numJoints");
		const int numJoints = src.Size();
		src.Expect("numMeshes");
		const int numMeshes = src.Size();

		joints.SetGranularity(1);
		// Sized in full before parsing, because parent pointers point into this array and would
		// dangle if it grew.
		joints.SetNum(numJoints);
		defaultPose.SetGranularity(1);
		defaultPose.SetNum(numJoints);
		meshes.SetGranularity(1);

		std::vector<zxJointMat> poseMats(numJoints);
		src.Expect("joints");
		src.Expect("{");
		for (int i = 0; i < numJoints; i++) {
			ParseJoint(lexer, i, joints[i], defaultPose[i]);
			poseMats[i].SetRotation(defaultPose[i].q.ToMat3());
			poseMats[i].SetTranslation(defaultPose[i].t);
			if (joints[i].parent) {
				// Relative to the parent, so that the parent's transform after it gives the file's pose.
				zxJointMat relative = poseMats[i];
				// Divides by the parent's absolute matrix, kept in poseMats because defaultPose
				// already holds the parent's relative pose. With an unrotated parent at (10, 0, 0)
				// and a child at (15, 0, 0), the child's pose becomes (5, 0, 0).
				relative /= poseMats[joints[i].parent - joints.Ptr()];
				defaultPose[i] = relative.ToJointQuat();
			}
		}
		src.Expect("}");

		for (int i = 0; i < numMeshes; i++) {
			src.Expect("mesh");
			zxMD5Mesh *mesh = new zxMD5Mesh;
			// Appended before it is parsed, so that a refusal inside ParseMesh still leaves the
			// mesh to be freed by PurgeModel.
			meshes.Append(mesh);
			mesh->ParseMesh(lexer, numJoints, poseMats.data());
		}
		CalculateBounds(poseMats.data());
	} catch (const md5Refused &) {
		// Drops the joints and meshes read so far. PurgeModel sets purged, which is reset here so
		// that the default model counts as loaded and isn't read again at each use.
		PurgeModel();
		purged = false;
		MakeDefaultModel();
		return;
	}
	// No buffer is passed: the call is made for the time stamp alone.
	fileSystem->ReadFile(name.c_str(), nullptr, &timeStamp);
}

void zxRenderModelMD5::CalculateBounds(const zxJointMat *poseMats) {
	bounds.Clear();
	for (int i = 0; i < meshes.Num(); i++) {
		bounds.AddBounds(meshes[i]->CalcBounds(poseMats));
	}
}

void zxRenderModelMD5::PurgeModel() {
	purged = true;
	joints.Clear();
	defaultPose.Clear();
	FreeMeshes();
	// Only a borrowed pointer, so it is forgotten here and not deleted.
	staticModelInstance = nullptr;
	// The default cube's surface, when a refused file made one.
	zxRenderModelStatic::PurgeModel();
}

void zxRenderModelMD5::TouchData() {
	for (int i = 0; i < meshes.Num(); i++) {
		// The result is dropped; the lookup is made for its effect in the declaration manager.
		declManager->FindMaterial(meshes[i]->shader->GetName(), true);
	}
}

zxBounds zxRenderModelMD5::Bounds(const renderEntity_t *ent) const {
	// An entity's pose can reach outside the default pose, so its own bounds are used when there
	// is one.
	return ent ? ent->bounds : bounds;
}

// Takes over cachedModel: it is either refreshed and returned or deleted. The caller must replace
// its pointer with the result, which is null when the entity's joints are missing or their number
// differs.
zxRenderModel *zxRenderModelMD5::InstantiateDynamicModel(const renderEntity_t *ent, const viewDef_t *view,
														  zxRenderModel *cachedModel) {
	staticModelInstance = nullptr;
	if (cachedModel && !r_useCachedDynamicModels.GetBool()) {
		delete cachedModel;
		cachedModel = nullptr;
	}
	if (purged) {
		common->DWarning("model %s instantiated while purged", Name());
		LoadModel();
	}
	if (!ent->joints) {
		common->Printf("zxRenderModelMD5::InstantiateDynamicModel: NULL joints on renderEntity for '%s'\n", Name());
		delete cachedModel;
		return nullptr;
	}
	// The meshes' joint offsets were checked against the model's own joint count, so a shorter
	// array would be read past its end.
	if (ent->numJoints != joints.Num()) {
		common->Printf("zxRenderModelMD5::InstantiateDynamicModel: renderEntity has different number of joints than "
					   "model for '%s'\n",
					   Name());
		delete cachedModel;
		return nullptr;
	}
	tr.pc.c_generateMd5++;

	zxRenderModelStatic *snapshot;
	if (cachedModel) {
		snapshot = static_cast<zxRenderModelStatic *>(cachedModel);
	} else {
		snapshot = new zxRenderModelStatic;
		snapshot->InitEmpty(SNAPSHOT_NAME);
	}
	// Bounds are gathered again from the surfaces updated below, so a reused snapshot doesn't keep
	// the extent of its last pose.
	snapshot->bounds.Clear();

	if (r_showSkel.GetInteger()) {
		if (view && (!r_skipSuppress.GetBool() || !ent->suppressSurfaceInViewID ||
					 ent->suppressSurfaceInViewID != view->renderView.viewID)) {
			DrawJoints(ent, view);
		}
		// Above 1 only the skeleton is wanted, so the snapshot is emptied. staticModelInstance
		// stays null in this case.
		if (r_showSkel.GetInteger() > 1) {
			snapshot->InitEmpty(SNAPSHOT_NAME);
			return snapshot;
		}
	}

	for (int i = 0; i < meshes.Num(); i++) {
		zxMD5Mesh *mesh = meshes[i];
		const zxMaterial *shader = R_RemapShaderBySkin(mesh->shader, ent->customSkin, ent->customShader);
		// An undrawn material that still casts a shadow keeps its surface.
		if (!shader || (!shader->IsDrawn() && !shader->SurfaceCastsShadow())) {
			// A reused snapshot may hold this surface from a time when the entity had another
			// skin.
			snapshot->DeleteSurfaceWithId(i);
			mesh->surfaceNum = -1;
			continue;
		}
		int surfaceNum = 0;
		// Surfaces are found by mesh index, not position, since the two differ once a mesh is left
		// out. With mesh 1 of 3 missing from a new snapshot, mesh 2 has id 2 but surface number 1.
		if (!snapshot->FindSurfaceWithId(i, surfaceNum)) {
			// New base surfaces go before any overlay surfaces: those are rebuilt after this.
			zxRenderModelOverlay::RemoveOverlaySurfacesFromModel(snapshot);
			surfaceNum = snapshot->NumSurfaces();
			snapshot->surfaces.Append(modelSurface_t{ i, nullptr, nullptr });
		}
		mesh->surfaceNum = surfaceNum;
		// Taken after the append, which may move the surface array.
		modelSurface_t *surf = &snapshot->surfaces[surfaceNum];
		mesh->UpdateSurface(ent, ent->joints, surf);
		snapshot->bounds.AddBounds(surf->geometry->bounds);
	}
	staticModelInstance = snapshot;
	return snapshot;
}

// The joint matrices are in the entity's space, so each position is turned by the entity's axis
// and then moved to its origin. view must not be null, as the joint names need it.
void zxRenderModelMD5::DrawJoints(const renderEntity_t *ent, const viewDef_t *view) const {
	zxRenderWorld *rw = session ? session->rw : nullptr;
	if (!rw) {
		return;
	}
	const zxJointMat *m = ent->joints;
	for (int i = 0; i < joints.Num(); i++) {
		const zxVec3 pos = ent->origin + m[i].ToVec3() * ent->axis;
		if (joints[i].parent) {
			// The parent's index comes from its position in the joints array, which the entity's
			// matrices follow in order.
			const int parent = static_cast<int>(joints[i].parent - joints.Ptr());
			rw->DebugLine(colorWhite, ent->origin + m[parent].ToVec3() * ent->axis, pos);
		}
		const zxMat3 axis = m[i].ToMat3() * ent->axis;
		rw->DebugLine(colorRed, pos, pos + axis[0] * 2.0f);
		rw->DebugLine(colorGreen, pos, pos + axis[1] * 2.0f);
		rw->DebugLine(colorBlue, pos, pos + axis[2] * 2.0f);
	}
	zxBounds rotated;
	// Rotated about zero, because DebugBounds is given the entity's origin separately.
	rotated.FromTransformedBounds(ent->bounds, vec3_origin, ent->axis);
	rw->DebugBounds(colorMagenta, rotated, ent->origin);

	if (r_jointNameScale.GetFloat() != 0.0f) {
		// Names are drawn only when the view is inside the bounds widened by 128 units. The box is
		// drawn before this, so it shows the unwidened size.
		rotated.ExpandSelf(128.0f);
		rotated.TranslateSelf(ent->origin);
		if (rotated.ContainsPoint(view->renderView.vieworg)) {
			for (int i = 0; i < joints.Num(); i++) {
				const zxVec3 pos = ent->origin + m[i].ToVec3() * ent->axis;
				rw->DrawText(joints[i].name.c_str(), pos + zxVec3(0, 0, r_jointNameOffset.GetFloat()),
							 r_jointNameScale.GetFloat(), colorWhite, view->renderView.viewaxis, 1);
			}
		}
	}
}

jointHandle_t zxRenderModelMD5::GetJointHandle(const char *jointName) const {
	for (int i = 0; i < joints.Num(); i++) {
		// Case is ignored, and the first of several joints with the same name wins.
		if (joints[i].name.Icmp(jointName) == 0) {
			return i;
		}
	}
	return -1;
}

const char *zxRenderModelMD5::GetJointName(jointHandle_t handle) const {
	if (handle < 0 || handle >= joints.Num()) {
		return "<invalid joint>";
	}
	return joints[handle].name.c_str();
}

// Finds the mesh through the surface number left by the last InstantiateDynamicModel, so the
// answer belongs to that snapshot. Joint 0 is returned when no mesh has the number.
int zxRenderModelMD5::NearestJoint(int surfaceNum, int a, int b, int c) const {
	if (surfaceNum > meshes.Num()) {
		common->Error("zxRenderModelMD5::NearestJoint: surfaceNum > meshes.Num()");
	}
	for (int i = 0; i < meshes.Num(); i++) {
		if (meshes[i]->surfaceNum == surfaceNum) {
			return meshes[i]->NearestJoint(a, b, c);
		}
	}
	return 0;
}

// [SECTION] Reports

void zxRenderModelMD5::Print() const {
	common->Printf("%s\n", name.c_str());
	common->Printf("Dynamic model.\n");
	common->Printf("Generated smooth normals.\n");
	common->Printf("    verts  tris weights material\n");
	int totalVerts = 0, totalTris = 0, totalWeights = 0;
	for (int i = 0; i < meshes.Num(); i++) {
		const zxMD5Mesh *mesh = meshes[i];
		totalVerts += mesh->NumVerts();
		totalTris += mesh->NumTris();
		totalWeights += mesh->NumWeights();
		common->Printf("%2i: %5i %5i %7i %s\n", i, mesh->NumVerts(), mesh->NumTris(), mesh->NumWeights(),
					   mesh->shader->GetName());
	}
	common->Printf("-----\n");
	common->Printf("%4i verts.\n", totalVerts);
	common->Printf("%4i tris.\n", totalTris);
	common->Printf("%4i weights.\n", totalWeights);
	common->Printf("%4i joints.\n", joints.Num());
}

void zxRenderModelMD5::List() const {
	int totalVerts = 0, totalTris = 0;
	for (int i = 0; i < meshes.Num(); i++) {
		totalVerts += meshes[i]->NumVerts();
		totalTris += meshes[i]->NumTris();
	}
	common->Printf(" %4ik %3i %4i %4i %s(MD5)", Memory() / 1024, meshes.Num(), totalVerts, totalTris, Name());
	if (defaulted) {
		common->Printf(" (DEFAULTED)");
	}
	common->Printf("\n");
}

// Adds the name strings and the meshes separately, because Allocated counts only the lists' own
// storage, which for meshes is pointers.
int zxRenderModelMD5::Memory() const {
	int total = static_cast<int>(sizeof(*this));
	total += static_cast<int>(joints.Allocated() + defaultPose.Allocated() + meshes.Allocated());
	for (int i = 0; i < joints.Num(); i++) {
		total += static_cast<int>(joints[i].name.DynamicMemoryUsed());
	}
	for (int i = 0; i < meshes.Num(); i++) {
		total += meshes[i]->Memory();
	}
	return total;
}
