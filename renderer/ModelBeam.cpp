// The beam and sprite models, whose looks come from the entity's shader parameters, and the
// beam chain, whose ribbons run through nodes the game hangs on the entity.

#include <algorithm>
#include <cstring>

#include "framework/DeclBeam.h"
#include "framework/DeclManager.h"
#include "renderer/ModelProcedural.h"
#include "renderer/RenderLocal.h"

namespace {

// No clamping: parameters above 1 wrap in the byte, as the materials expect.
void SetEntityColor(zxDrawVert &v, const renderEntity_t *entity) {
	for (int k = 0; k < 4; k++) {
		// The loop counts on the four colour parameters standing in a row from SHADERPARM_RED. 0.5
		// is stored as 127; 1.5 gives 382, which wraps to 126.
		v.color[k] = static_cast<byte>(static_cast<int>(entity->shaderParms[SHADERPARM_RED + k] * 255.0f));
	}
}

// One surface of 4 vertices and 6 indexes in a new snapshot model of the given name.
srfTriangles_t *NewQuadSnapshot(const char *name, zxRenderModelStatic *&model) {
	// The model goes back through the reference and the triangles as the result. The vertices are
	// not filled in here, so the callers clear and set them.
	model = new zxRenderModelStatic;
	model->InitEmpty(name);
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfVerts(tri, 4);
	R_AllocStaticTriSurfIndexes(tri, 6);
	tri->numVerts = 4;
	tri->numIndexes = 6;
	model->AddSurface(modelSurface_t{ 0, tr.defaultMaterial, tri });
	return tri;
}

// Stands in for the bounds when there is no entity to measure.
const zxBounds smallBox(zxVec3(-8, -8, -8), zxVec3(8, 8, 8));

} // namespace

// [SECTION] Beam

zxRenderModel *zxRenderModelBeam::InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
														   zxRenderModel *cachedModel) {
	// The ribbon turns with the viewer, so an earlier snapshot is of no use. The call takes over
	// the cached model and deletes it even when it returns null.
	delete cachedModel;
	if (entity == nullptr || view == nullptr) {
		return nullptr;
	}
	zxRenderModelStatic *model = nullptr;
	srfTriangles_t *tri = NewQuadSnapshot("_beam_Snapshot_", model);
	// Vertices 0 and 1 are the two edges at the start of the beam, 2 and 3 those at its end, so
	// the first coordinate runs along the beam and the second across it. The two triangles share
	// the diagonal from 1 to 2.
	static const float st[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } };
	static const glIndex_t indexes[6] = { 0, 2, 1, 2, 3, 1 };
	for (int i = 0; i < 4; i++) {
		tri->verts[i].Clear();
		tri->verts[i].st.Set(st[i][0], st[i][1]);
	}
	memcpy(tri->indexes, indexes, sizeof(indexes));

	const zxVec3 target(entity->shaderParms[SHADERPARM_BEAM_END_X], entity->shaderParms[SHADERPARM_BEAM_END_Y],
						entity->shaderParms[SHADERPARM_BEAM_END_Z]);
	float modelMatrix[16];
	R_AxisToModelMatrix(entity->axis, entity->origin, modelMatrix);
	zxVec3 localView, localTarget;
	R_GlobalPointToLocal(modelMatrix, view->renderView.vieworg, localView);
	// The end point is given in world space, but the vertices are local to the entity. The beam
	// starts at the entity's origin, which is zero in local space.
	R_GlobalPointToLocal(modelMatrix, target, localTarget);

	// The cross product is at right angles to both the beam and the line from the eye to the
	// beam's middle, so the ribbon shows its flat side to the viewer. With the end at (100, 0, 0)
	// and the eye at (50, -100, 0) it points along (0, 0, 1), and a width of 8 puts the edges at z
	// = 4 and -4.
	zxVec3 minor = localTarget.Cross(localTarget * 0.5f - localView);
	minor.Normalize();
	const float width = entity->shaderParms[SHADERPARM_BEAM_WIDTH];
	// A width of 0 leaves the unit vector as it is, giving a ribbon 2 units wide.
	if (width != 0.0f) {
		minor *= width * 0.5f;
	}
	tri->verts[0].xyz = minor;
	tri->verts[1].xyz = -minor;
	tri->verts[2].xyz = localTarget + minor;
	tri->verts[3].xyz = localTarget - minor;
	for (int i = 0; i < 4; i++) {
		SetEntityColor(tri->verts[i], entity);
	}
	// Has to follow the positions, as the model's bounds are copied from the result.
	R_BoundTriSurf(tri);
	model->bounds = tri->bounds;
	return model;
}

zxBounds zxRenderModelBeam::Bounds(const renderEntity_t *entity) const {
	if (entity == nullptr) {
		return smallBox;
	}
	const zxVec3 target(entity->shaderParms[SHADERPARM_BEAM_END_X], entity->shaderParms[SHADERPARM_BEAM_END_Y],
						entity->shaderParms[SHADERPARM_BEAM_END_Z]);
	float modelMatrix[16];
	R_AxisToModelMatrix(entity->axis, entity->origin, modelMatrix);
	zxVec3 localTarget;
	R_GlobalPointToLocal(modelMatrix, target, localTarget);
	zxBounds b;
	b.Zero();
	// The box already holds the local origin, where the beam starts, so adding the end covers the
	// whole length. An end at (100, 0, 0) with width 8 gives -4 to 104 in x and -4 to 4 in y and
	// z.
	b.AddPoint(localTarget);
	const float width = entity->shaderParms[SHADERPARM_BEAM_WIDTH];
	if (width != 0.0f) {
		b.ExpandSelf(width * 0.5f);
	}
	return b;
}

// [SECTION] Sprite

zxRenderModel *zxRenderModelSprite::InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
															 zxRenderModel *cachedModel) {
	zxRenderModelStatic *model = nullptr;
	if (cachedModel != nullptr && r_useCachedDynamicModels.GetBool()) {
		// The cached model is this method's to dispose of, so it is deleted before returning null.
		if (entity == nullptr || view == nullptr) {
			delete cachedModel;
			return nullptr;
		}
		// The cached model must be an earlier result of this method: its surface 0 is taken to be
		// the quad. Indexes, texture coordinates and tangents are kept, and only what the shader
		// parameters can change is written again below.
		model = static_cast<zxRenderModelStatic *>(cachedModel);
	} else {
		delete cachedModel;
		if (entity == nullptr || view == nullptr) {
			return nullptr;
		}
		srfTriangles_t *tri = NewQuadSnapshot("_sprite_Snapshot_", model);
		static const float st[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
		static const glIndex_t indexes[6] = { 0, 1, 3, 1, 2, 3 };
		for (int i = 0; i < 4; i++) {
			zxDrawVert &v = tri->verts[i];
			v.Clear();
			// The quad lies in the local plane x = 0 and faces along +x. The view is only tested
			// for null and does not turn the quad.
			v.normal.Set(1, 0, 0);
			v.tangents[0].Set(0, 1, 0);
			v.tangents[1].Set(0, 0, 1);
			v.st.Set(st[i][0], st[i][1]);
		}
		memcpy(tri->indexes, indexes, sizeof(indexes));
	}

	srfTriangles_t *tri = model->surfaces[0].geometry;
	// Half sizes, as the quad is centred on the origin. Width 16 and height 32 put vertex 0 at (0,
	// 8, 16) and vertex 2 at (0, -8, -16).
	const float w = entity->shaderParms[SHADERPARM_SPRITE_WIDTH] * 0.5f;
	const float h = entity->shaderParms[SHADERPARM_SPRITE_HEIGHT] * 0.5f;
	tri->verts[0].xyz.Set(0, w, h);
	tri->verts[1].xyz.Set(0, -w, h);
	tri->verts[2].xyz.Set(0, -w, -h);
	tri->verts[3].xyz.Set(0, w, -h);
	for (int i = 0; i < 4; i++) {
		SetEntityColor(tri->verts[i], entity);
	}
	// Needed for a reused model too, since width and height may have changed since the last call.
	R_BoundTriSurf(tri);
	model->bounds = tri->bounds;
	return model;
}

zxBounds zxRenderModelSprite::Bounds(const renderEntity_t *entity) const {
	if (entity == nullptr) {
		return smallBox;
	}
	const float r =
		std::max(entity->shaderParms[SHADERPARM_SPRITE_WIDTH], entity->shaderParms[SHADERPARM_SPRITE_HEIGHT]) * 0.5f;
	// A cube of half the larger side: a 16 by 32 sprite gives 16 units each way.
	return zxBounds(zxVec3(-r, -r, -r), zxVec3(r, r, r));
}

// [SECTION] Beam chain

void qvRenderModelBeam::InitFromFile(const char *fileName) {
	InitEmpty(fileName);
	declBeam = static_cast<const qvDeclBeam *>(declManager->FindType(DECL_BEAM, fileName, true));
}

// A declaration can name more than the node and beam arrays hold.
int qvRenderModelBeam::NumNodes() const {
	// Needs declBeam, so callers test it first. There is no lower limit here, so callers deal with
	// small or negative numbers themselves.
	return std::min(declBeam->numNodes, static_cast<int>(qvDeclBeam::MAX_BEAM_NODES));
}

int qvRenderModelBeam::NumBeams() const {
	return std::max(0, std::min(declBeam->numBeams, static_cast<int>(qvDeclBeam::MAX_BEAMS)));
}

zxRenderModel *qvRenderModelBeam::InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
														   zxRenderModel *cachedModel) {
	delete cachedModel;
	// The order matters: NumNodes reads declBeam and must come after its null test. One segment
	// needs two nodes.
	if (entity == nullptr || view == nullptr || declBeam == nullptr || entity->beamNodes == nullptr ||
		NumNodes() < 2) {
		return nullptr;
	}
	const int numNodes = NumNodes();
	const int numBeams = NumBeams();
	zxRenderModelStatic *model = new zxRenderModelStatic;
	model->InitEmpty("_beamchain_Snapshot_");

	// Segments of 4 vertices, st across and along, colour bytes of 1.
	auto newSegments = [](int segments) {
		// Each segment has its own vertices so that the texture runs from 0 to 1 over each one. A
		// chain of 4 nodes has 3 segments, so 12 vertices and 18 indexes.
		srfTriangles_t *tri = R_AllocStaticTriSurf();
		R_AllocStaticTriSurfVerts(tri, segments * 4);
		R_AllocStaticTriSurfIndexes(tri, segments * 6);
		tri->numVerts = segments * 4;
		tri->numIndexes = segments * 6;
		static const float st[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } };
		static const int quad[6] = { 0, 2, 1, 2, 3, 1 };
		for (int s = 0; s < segments; s++) {
			for (int i = 0; i < 4; i++) {
				zxDrawVert &v = tri->verts[4 * s + i];
				v.Clear();
				v.st.Set(st[i][0], st[i][1]);
				v.color[0] = v.color[1] = v.color[2] = v.color[3] = 1;
			}
			for (int k = 0; k < 6; k++) {
				// Segment 2 starts at vertex 8, so its indexes are 8, 10, 9, 10, 11, 9.
				tri->indexes[6 * s + k] = static_cast<glIndex_t>(4 * s + quad[k]);
			}
		}
		return tri;
	};

	for (int i = 0; i < 3; i++) {
		// Dot products with the entity's axes express the view's directions in entity space, where
		// the nodes are. UpdateSurface and UpdateQuadSurface read both vectors, so this must run
		// before them, and the values hold only for this view and entity.
		up[i] = entity->axis[i] * view->renderView.viewaxis[2];
		right[i] = entity->axis[i] * view->renderView.viewaxis[1];
	}
	for (int b = 0; b < numBeams; b++) {
		srfTriangles_t *tri = newSegments(numNodes - 1);
		UpdateSurface(entity, numNodes, b, tri);
		model->AddSurface(modelSurface_t{ b, declBeam->shader[b], tri });
	}
	// End quads are numbered on from the ribbons, and a missing quad uses up no number. With 2
	// beams and just one quad shader set, that quad gets 2.
	int id = numBeams;
	for (int b = 0; b < numBeams; b++) {
		for (int q = 0; q < 2; q++) {
			if (declBeam->quadShader[b][q] == nullptr) {
				continue;
			}
			srfTriangles_t *tri = newSegments(1);
			UpdateQuadSurface(entity, q, b, tri);
			model->AddSurface(modelSurface_t{ id++, declBeam->quadShader[b][q], tri });
		}
	}
	model->bounds = Bounds(entity);
	return model;
}

void qvRenderModelBeam::UpdateSurface(const renderEntity_t *entity, int numNodes, int beam, srfTriangles_t *surf) const {
	const zxVec3 *nodes = entity->beamNodes->nodes;
	// One offset serves the whole chain, so the end edge of a segment falls exactly on the start
	// edge of the next and the ribbon has no gaps at the nodes.
	const zxVec3 minor = up * (declBeam->thickness[beam] * 0.5f);
	for (int s = 0; s < numNodes - 1; s++) {
		zxDrawVert *v = surf->verts + 4 * s;
		v[0].xyz = nodes[s] - minor;
		v[1].xyz = nodes[s] + minor;
		v[2].xyz = nodes[s + 1] - minor;
		v[3].xyz = nodes[s + 1] + minor;
	}
	R_BoundTriSurf(surf);
}

void qvRenderModelBeam::UpdateQuadSurface(const renderEntity_t *entity, int quadIndex, int beam,
										  srfTriangles_t *surf) const {
	// Quad 0 sits on the first node and quad 1 on the last one in use, by the same limited count
	// as the ribbon.
	const zxVec3 &centre = entity->beamNodes->nodes[quadIndex == 0 ? 0 : NumNodes() - 1];
	const float size = declBeam->quadSize[beam][quadIndex];
	const zxVec3 r = right * (size * 0.5f);
	const zxVec3 u = up * (size * 0.5f);
	// The corner order matches the texture coordinates and indexes set in newSegments: vertices 0
	// and 1 on one side, 2 and 3 on the other.
	surf->verts[0].xyz = centre - r - u;
	surf->verts[1].xyz = centre - r + u;
	surf->verts[2].xyz = centre + r - u;
	surf->verts[3].xyz = centre + r + u;
	R_BoundTriSurf(surf);
}

zxBounds qvRenderModelBeam::Bounds(const renderEntity_t *entity) const {
	if (entity == nullptr || entity->beamNodes == nullptr || declBeam == nullptr) {
		return smallBox;
	}
	zxBounds b;
	// The box starts at the local origin, which therefore stays inside it wherever the nodes are.
	b.Zero();
	const int numNodes = std::max(0, NumNodes());
	for (int beam = 0; beam < NumBeams(); beam++) {
		const float half = declBeam->thickness[beam] * 0.5f;
		for (int n = 0; n < numNodes; n++) {
			const zxVec3 &p = entity->beamNodes->nodes[n];
			// No view is known here, and the ribbon spreads along the view's up direction, so each
			// node is widened by half the thickness on all three axes.
			b.AddBounds(zxBounds(p - zxVec3(half, half, half), p + zxVec3(half, half, half)));
		}
	}
	return b;
}
