// Shadow volumes. Input: a flags byte, nine light bytes, a vertex count byte, three signed
// bytes a vertex, then index bytes (each taken modulo the vertex count) to the end. Flag
// bits: 1 a projected light (else a point light), 2 projected culling, 4 the entity turned
// and moved. The light bytes are, as signed bytes, the origin, then the radius (point) or
// the target's distance and the cone's half-widths (projected), then the centre (point).
// The surface goes through the surface preparation, then every kind of volume is built.
// A surface whose edges all pair up must give closed turbo volumes, and a closed exact
// volume too when every shadow frustum of the light makes quads along its clip planes and
// no vertex lies near a plane of them; closed with its vertices meeting exactly when the
// light has one frustum. The lit triangles, with and without clipping, must be
// the surface's own triangles in their order and inside its bounds. A crash, a read outside an
// array, an open volume from such a surface or a lit triangle the surface lacks is a fault.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/RenderLocal.h"
#include "tests/renderer/ShadowClosedness.h"
#include "zxlib/math/Angles.h"

namespace {

const char *const MATERIALS = "_default { { map _default } }\n"
							  "lights/defaultPointLight { { map _white } }\n"
							  "lights/defaultProjectedLight { { map _white } }\n"
							  "fuzz/light { { map _white } }\n"
							  "fuzz/lit { diffusemap _white }\n";

const int MAX_VERTS = 32;
const int MAX_INDEXES = 3 * 96;

// Off the whole numbers, so that vertices rarely lie exactly on the planes of the light.
float Coord(uint8_t b) {
	return static_cast<int8_t>(b) * 2.0f + 0.173f;
}

// Says which edge is open, for the finding's log.
bool Closed(const std::vector<zxVec4> &verts, const glIndex_t *indexes, int numIndexes, float relTolerance,
			float absTolerance, const char *what = nullptr) {
	const std::string open =
		zxOpenEdge(verts.data(), static_cast<int>(verts.size()), indexes, numIndexes, relTolerance, absTolerance);
	if (!open.empty() && what != nullptr) {
		fprintf(stderr, "open %s volume: %s\n", what, open.c_str());
	}
	return open.empty();
}

std::vector<zxVec4> VolumeVerts(const srfTriangles_t *tri, const srfTriangles_t *volume) {
	std::vector<zxVec4> verts(static_cast<size_t>(volume->numVerts));
	if (volume->shadowVertexes != nullptr) {
		for (int i = 0; i < volume->numVerts; i++) {
			verts[i] = volume->shadowVertexes[i].xyz;
		}
	} else {
		SIMDProcessor->CreateVertexProgramShadowCache(verts.data(), tri->verts, tri->numVerts);
	}
	return verts;
}

// Exact volumes are closed by their own quads along every clip plane only when every frustum
// makes them; the parts of frustums without them (a point light with its origin inside)
// meet only to within the clipping epsilon, which the projection magnifies. And every
// vertex must be well clear of every shadow frustum plane and of the plane through the
// light parallel to each far plane, where the projection runs off.
bool ExactMustClose(const srfTriangles_t *tri, const zxRenderLightLocal *light, const zxRenderEntityLocal &ent) {
	for (int f = 0; f < light->numShadowFrustums; f++) {
		if (!light->shadowFrustums[f].makeClippedPlanes) {
			return false;
		}
	}
	zxVec3 localOrigin;
	R_GlobalPointToLocal(ent.modelMatrix, light->globalLightOrigin, localOrigin);
	for (int f = 0; f < light->numShadowFrustums; f++) {
		zxPlane planes[6];
		for (int i = 0; i < 6; i++) {
			R_GlobalPlaneToLocal(ent.modelMatrix, light->shadowFrustums[f].planes[i], planes[i]);
		}
		zxPlane throughLight = planes[5];
		throughLight.FitThroughPoint(localOrigin);
		for (int v = 0; v < tri->numVerts; v++) {
			const zxVec3 &p = tri->verts[v].xyz;
			if (std::fabs(throughLight.Distance(p)) < 1.0f) {
				return false;
			}
			for (const zxPlane &plane : planes) {
				if (std::fabs(plane.Distance(p)) < 1.0f) {
					return false;
				}
			}
		}
	}
	return true;
}

// Each lit triangle is one of the surface's, later than the one before, within its bounds.
bool LitFromSurface(const srfTriangles_t *tri, const srfTriangles_t *lit) {
	int j = 0;
	for (int k = 0; k < lit->numIndexes; k += 3) {
		while (j < tri->numIndexes && (tri->indexes[j] != lit->indexes[k] || tri->indexes[j + 1] != lit->indexes[k + 1] ||
									   tri->indexes[j + 2] != lit->indexes[k + 2])) {
			j += 3;
		}
		if (j >= tri->numIndexes) {
			return false;
		}
		j += 3;
	}
	for (int axis = 0; axis < 3; axis++) {
		if (lit->bounds[0][axis] < tri->bounds[0][axis] - 1e-3f || lit->bounds[1][axis] > tri->bounds[1][axis] + 1e-3f) {
			return false;
		}
	}
	return lit->numIndexes > 0 && lit->numIndexes % 3 == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 11) {
		return 0;
	}
	FuzzStartRenderer("materials/lights.mtr", MATERIALS);
	const uint8_t flags = data[0];
	const uint8_t *lb = data + 1;

	renderLight_t rl = {};
	rl.axis.Identity();
	rl.origin.Set(Coord(lb[0]), Coord(lb[1]), Coord(lb[2]));
	rl.shader = declManager->FindMaterial("fuzz/light");
	if (flags & 1) {
		const float d = 16.0f + lb[3];
		rl.target.Set(d, 0, 0);
		rl.right.Set(0, -(4.0f + lb[4]), 0);
		rl.up.Set(0, 0, 4.0f + lb[5]);
		rl.end = rl.target;
	} else {
		rl.pointLight = true;
		rl.lightRadius.Set(16.0f + lb[3], 16.0f + lb[4], 16.0f + lb[5]);
		rl.lightCenter.Set(Coord(lb[6]) * 2.0f, Coord(lb[7]) * 2.0f, Coord(lb[8]) * 2.0f);
	}

	zxRenderEntityLocal ent;
	if (flags & 4) {
		R_AxisToModelMatrix(zxAngles(0, 90, 0).ToMat3(), zxVec3(7.5f, -3.25f, 11.0f), ent.modelMatrix);
	} else {
		R_AxisToModelMatrix(mat3_identity, vec3_origin, ent.modelMatrix);
	}

	const int numVerts = std::min<int>(data[10] % (MAX_VERTS + 1), static_cast<int>((size - 11) / 3));
	size_t pos = 11;
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	tri->numVerts = numVerts;
	R_AllocStaticTriSurfVerts(tri, numVerts);
	for (int i = 0; i < numVerts; i++, pos += 3) {
		tri->verts[i].Clear();
		tri->verts[i].xyz.Set(Coord(data[pos]), Coord(data[pos + 1]), Coord(data[pos + 2]));
	}
	int numIndexes = numVerts > 0 ? static_cast<int>(std::min<size_t>(size - pos, MAX_INDEXES)) : 0;
	numIndexes -= numIndexes % 3;
	tri->numIndexes = numIndexes;
	R_AllocStaticTriSurfIndexes(tri, numIndexes);
	for (int i = 0; i < numIndexes; i++) {
		tri->indexes[i] = data[pos + i] % numVerts;
	}

	zxRenderWorldLocal *world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
	world->InitFromMap("");
	const zxRenderLightLocal *light = world->lightDefs[world->AddLightDef(&rl)];
	r_useShadowProjectedCull.SetBool((flags & 2) != 0);

	try {
		R_CleanupTriangles(tri, false, true, false);
		// Closed in shadow-index space: every edge met by its reverse as often.
		std::vector<zxVec4> surfaceVerts(static_cast<size_t>(tri->numVerts));
		for (int i = 0; i < tri->numVerts; i++) {
			surfaceVerts[i].Set(tri->verts[i].xyz.x, tri->verts[i].xyz.y, tri->verts[i].xyz.z, 1.0f);
		}
		const bool closedInput = Closed(surfaceVerts, tri->silIndexes, tri->numIndexes, 0.0f, 0.0f);
		const bool exactMustClose = ExactMustClose(tri, light, ent);
		struct kind_t {
			bool turbo, vertexProgram;
			const char *name;
		};
		for (const kind_t kind : { kind_t{ true, false, "turbo CPU" }, kind_t{ true, true, "turbo vertex program" },
								   kind_t{ false, false, "exact" } }) {
			r_useTurboShadow.SetBool(kind.turbo);
			r_useShadowVertexProgram.SetBool(kind.vertexProgram);
			srfCullInfo_t cullInfo = {};
			srfTriangles_t *volume = R_CreateShadowVolume(&ent, tri, light, SG_DYNAMIC, cullInfo);
			R_FreeInteractionCullInfo(cullInfo);
			if (volume == nullptr) {
				continue;
			}
			if (volume->numShadowIndexesNoCaps > volume->numShadowIndexesNoFrontCaps ||
				volume->numShadowIndexesNoFrontCaps > volume->numIndexes) {
				abort();
			}
			const std::vector<zxVec4> verts = VolumeVerts(tri, volume);
			const bool mustClose = closedInput && (kind.turbo || exactMustClose);
			// Exact volumes: points kept within the clipping epsilon outside a far plane, and
			// frustums meeting along planes each worked out on its own. One frustum's parts meet
			// exactly: each edge is cut at one point however many parts meet there.
			const bool exactly = kind.turbo || light->numShadowFrustums == 1;
			const float absTolerance = exactly ? 0.0f : 0.25f;
			if (mustClose &&
				!Closed(verts, volume->indexes, volume->numIndexes, exactly ? 0.0f : 1e-3f, absTolerance, kind.name)) {
				abort();
			}
			R_ReallyFreeStaticTriSurf(volume);
		}
		for (const bool precise : { false, true }) {
			r_usePreciseTriangleInteractions.SetBool(precise);
			srfCullInfo_t cullInfo = {};
			srfTriangles_t *lit = R_CreateLightTris(&ent, tri, light, declManager->FindMaterial("fuzz/lit"), cullInfo);
			R_FreeInteractionCullInfo(cullInfo);
			if (lit != nullptr) {
				if (!LitFromSurface(tri, lit)) {
					abort();
				}
				R_ReallyFreeStaticTriSurf(lit);
			}
		}
	} catch (const zxException &) {
	}
	r_usePreciseTriangleInteractions.SetBool(false);
	r_useTurboShadow.SetBool(true);
	r_useShadowVertexProgram.SetBool(true);
	r_useShadowProjectedCull.SetBool(true);
	R_ReallyFreeStaticTriSurf(tri);
	tr.FreeRenderWorld(world);
	return 0;
}
