// Views seen through surfaces: mirrors, portals and sky boxes drawn in place, and mirror,
// x-ray and remote-camera pictures rendered into the textures of a material's stages. Each
// subview runs the whole front end again and queues its draw before the view holding it.

#include "framework/Common.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "zxlib/geometry/Winding.h"

namespace {

// Views nested deeper than this many subviews are not rendered: rooms full of mirrors would
// otherwise multiply the passes without end of frame memory.
const int MAX_SUBVIEW_DEPTH = 6;

struct orientation_t {
	zxVec3 origin;
	zxMat3 axis;
};

// Out of the surface's frame into the camera's.
zxVec3 R_MirrorPoint(const zxVec3 &in, const orientation_t &surface, const orientation_t &camera) {
	const zxVec3 local = in - surface.origin;
	zxVec3 out = camera.origin;
	for (int i = 0; i < 3; i++) {
		out += camera.axis[i] * (local * surface.axis[i]);
	}
	return out;
}

zxVec3 R_MirrorVector(const zxVec3 &in, const orientation_t &surface, const orientation_t &camera) {
	zxVec3 out = vec3_origin;
	for (int i = 0; i < 3; i++) {
		out += camera.axis[i] * (in * surface.axis[i]);
	}
	return out;
}

// A frame-memory copy of the current view, made a subview.
viewDef_t *R_CopySubview(bool isMirror) {
	viewDef_t *parms = static_cast<viewDef_t *>(R_FrameAlloc(sizeof(viewDef_t)));
	*parms = *tr.viewDef;
	// Its surfaces are its own: sharing the array, its sort would reorder the parent's.
	parms->drawSurfs = nullptr;
	parms->numDrawSurfs = 0;
	parms->maxDrawSurfs = 0;
	parms->renderView.viewID = 0;
	parms->isSubview = true;
	parms->isMirror = isMirror;
	parms->isXraySubview = false;
	return parms;
}

// The scissor of the surface's visible part in the current view; empty when it is culled.
zxScreenRect R_SubviewScissor(const drawSurf_t *drawSurf) {
	zxScreenRect rect;
	rect.Clear();
	zxBounds ndcBounds;
	if (R_PreciseCullSurface(drawSurf, ndcBounds)) {
		return rect;
	}
	const zxScreenRect &v = tr.viewDef->viewport;
	const float w = static_cast<float>(v.x2 - v.x1 + 1) * 0.5f;
	const float h = static_cast<float>(v.y2 - v.y1 + 1) * 0.5f;
	rect.x1 = static_cast<short>(v.x1 + static_cast<int>(w * (ndcBounds[0].x + 1.0f)));
	rect.y1 = static_cast<short>(v.y1 + static_cast<int>(h * (ndcBounds[0].y + 1.0f)));
	rect.x2 = static_cast<short>(v.x1 + static_cast<int>(w * (ndcBounds[1].x + 1.0f)));
	rect.y2 = static_cast<short>(v.y1 + static_cast<int>(h * (ndcBounds[1].y + 1.0f)));
	rect.Expand();
	rect.Intersect(tr.viewDef->scissor);
	return rect;
}

// Renders a texture subview at the stage's size and captures it into the stage's image.
void R_RenderToStage(viewDef_t *parms, const drawSurf_t *surf, shaderStage_t *stage, zxImage *image) {
	tr.CropRenderSize(stage->texture.width, stage->texture.height, true, false);
	R_SetVirtualScreenViewport(parms);
	parms->superView = tr.viewDef;
	parms->subviewSurface = surf;
	// Stamped first, so the stage's surfaces seen inside its own view make no second picture.
	stage->texture.dynamicFrameCount = tr.frameCount;
	R_RenderView(parms);
	stage->texture.image = image;
	tr.CaptureRenderToImage(image->imgName.c_str());
	tr.UnCrop();
}

void R_MirrorRender(const drawSurf_t *surf, shaderStage_t *stage) {
	if (stage->texture.dynamicFrameCount == tr.frameCount) {
		return;
	}
	viewDef_t *parms = R_MirrorViewBySurface(surf);
	if (parms == nullptr) {
		return;
	}
	parms->isMirror = parms->isMirror != tr.viewDef->isMirror;
	R_RenderToStage(parms, surf, stage, globalImages->scratchImage);
}

void R_XrayRender(const drawSurf_t *surf, shaderStage_t *stage) {
	if (stage->texture.dynamicFrameCount == tr.frameCount) {
		return;
	}
	viewDef_t *parms = R_CopySubview(false);
	parms->isXraySubview = true;
	R_RenderToStage(parms, surf, stage, globalImages->scratchImage2);
}

const renderView_t *RemoteViewOf(const drawSurf_t *surf) {
	const zxRenderEntityLocal *entity = surf->space->entityDef;
	return entity != nullptr ? entity->parms.remoteRenderView : nullptr;
}

void R_RemoteRender(const drawSurf_t *surf, shaderStage_t *stage) {
	const renderView_t *remote = RemoteViewOf(surf);
	if (stage->texture.dynamicFrameCount == tr.frameCount || remote == nullptr) {
		return;
	}
	viewDef_t *parms = R_CopySubview(false);
	parms->renderView = *remote;
	parms->renderView.viewID = 0;
	parms->initialViewAreaOrigin = parms->renderView.vieworg;
	R_RenderToStage(parms, surf, stage, stage->texture.image != nullptr ? stage->texture.image : globalImages->scratchImage);
}

bool R_PortalRender(const drawSurf_t *surf) {
	const renderView_t *remote = RemoteViewOf(surf);
	if (remote == nullptr) {
		return false;
	}
	// A register holding the largest distance the portal is seen from; registers past the
	// entity's parameters give none.
	const int reg = surf->material->GetDirectPortalDistance();
	if (reg >= 0 && reg < MAX_ENTITY_SHADER_PARMS) {
		const renderEntity_t &re = surf->space->entityDef->parms;
		const float limit = re.shaderParms[reg];
		if (limit > 0.0f && (tr.viewDef->renderView.vieworg - re.origin).LengthFast() > limit) {
			return false;
		}
	}
	viewDef_t *parms = R_CopySubview(false);
	parms->numClipPlanes = 1;
	parms->clipPlanes[0].SetNormal(remote->viewaxis[0]);
	parms->clipPlanes[0][3] = -(remote->viewaxis[0] * remote->vieworg);

	// The portal's frame is the surface's turned half round its up axis, so a viewer looking
	// into it looks out of the remote camera the same way.
	float surfaceMatrix[16];
	memcpy(surfaceMatrix, surf->space->modelMatrix, sizeof(surfaceMatrix));
	for (int i = 0; i < 3; i++) {
		surfaceMatrix[i] = -surfaceMatrix[i];
		surfaceMatrix[4 + i] = -surfaceMatrix[4 + i];
	}
	float remoteMatrix[16];
	R_AxisToModelMatrix(remote->viewaxis, remote->vieworg, remoteMatrix);
	for (int i = 0; i < 3; i++) {
		zxVec3 local;
		R_GlobalVectorToLocal(surfaceMatrix, tr.viewDef->renderView.viewaxis[i], local);
		R_LocalVectorToGlobal(remoteMatrix, local, parms->renderView.viewaxis[i]);
	}
	parms->initialViewAreaOrigin = remote->vieworg + remote->viewaxis[0] * 16.0f;
	parms->renderView.vieworg = remote->vieworg;
	parms->superView = tr.viewDef;
	parms->subviewSurface = surf;
	R_RenderView(parms);
	return true;
}

bool R_SkyboxRender(const drawSurf_t *surf) {
	const renderView_t *remote = RemoteViewOf(surf);
	if (remote == nullptr || tr.SkyboxRenderedInFrame() || tr.viewDef->isSubview) {
		return false;
	}
	tr.RenderSkyboxInFrame();
	viewDef_t *parms = R_CopySubview(false);
	parms->renderView.vieworg = remote->vieworg;
	parms->initialViewAreaOrigin = remote->vieworg;
	parms->superView = tr.viewDef;
	parms->subviewSurface = surf;
	R_RenderView(parms);
	return true;
}

bool R_MirrorInPlace(const drawSurf_t *surf, const zxScreenRect &scissor) {
	viewDef_t *parms = R_MirrorViewBySurface(surf);
	if (parms == nullptr) {
		return false;
	}
	parms->scissor = scissor;
	parms->superView = tr.viewDef;
	parms->subviewSurface = surf;
	parms->isMirror = parms->isMirror != tr.viewDef->isMirror;
	R_RenderView(parms);
	return true;
}

// False when the surface is already on the chain of views that leads here (a mirror never
// sees itself through a mirror it is seen in) or the chain is too long.
bool R_SubviewAllowed(const drawSurf_t *surf) {
	int depth = 0;
	for (const viewDef_t *v = tr.viewDef; v != nullptr; v = v->superView) {
		const drawSurf_t *seen = v->subviewSurface;
		if (seen != nullptr && seen->geo == surf->geo && seen->space->entityDef == surf->space->entityDef) {
			return false;
		}
		if (v->isSubview) {
			depth++;
		}
	}
	if (depth >= MAX_SUBVIEW_DEPTH) {
		static bool warned = false;
		if (!warned) {
			warned = true;
			common->Warning("subviews nested deeper than %d are not rendered\n", MAX_SUBVIEW_DEPTH);
		}
		return false;
	}
	return true;
}

bool R_GenerateSurfaceSubview(const drawSurf_t *surf) {
	if (r_skipSubviews.GetBool() || !R_SubviewAllowed(surf)) {
		return false;
	}
	zxScreenRect scissor = R_SubviewScissor(surf);
	if (scissor.IsEmpty()) {
		return false;
	}
	// While the surfaces are locked the camera is elsewhere: what it really sees limits too.
	if (r_lockSurfaces.GetBool() && tr.viewDef == tr.primaryView) {
		viewDef_t *locked = tr.viewDef;
		tr.viewDef = &tr.lockSurfacesRealViewDef;
		const zxScreenRect real = R_SubviewScissor(surf);
		tr.viewDef = locked;
		if (real.IsEmpty()) {
			return false;
		}
		scissor.Intersect(real);
		if (scissor.IsEmpty()) {
			return false;
		}
	}

	const zxMaterial *material = surf->material;
	if (material->GetSort() != SS_SUBVIEW) {
		for (int i = 0; i < material->GetNumStages(); i++) {
			shaderStage_t *stage = const_cast<shaderStage_t *>(material->GetStage(i));
			switch (stage->texture.dynamic) {
			case DI_XRAY_RENDER:
				R_XrayRender(surf, stage);
				break;
			case DI_REMOTE_RENDER:
				R_RemoteRender(surf, stage);
				break;
			case DI_MIRROR_RENDER:
				R_MirrorRender(surf, stage);
				break;
			default:
				break;
			}
		}
		return true;
	}
	switch (material->GetSubviewClass()) {
	case SC_PORTAL:
		return R_PortalRender(surf);
	case SC_PORTAL_SKYBOX:
		return R_SkyboxRender(surf);
	default:
		return R_MirrorInPlace(surf, scissor);
	}
}

} // namespace

// [SECTION] Precise cull

bool R_PreciseCullSurface(const drawSurf_t *drawSurf, zxBounds &ndcBounds) {
	ndcBounds.Clear();
	const srfTriangles_t *tri = drawSurf->geo;
	const viewDef_t *view = tr.viewDef;
	if (tri == nullptr || view == nullptr || tri->verts == nullptr) {
		return true;
	}
	unsigned int pointAnd = ~0u;
	for (int i = 0; i < tri->numVerts; i++) {
		zxPlane eye, clip;
		R_TransformModelToClip(tri->verts[i].xyz, drawSurf->space->modelViewMatrix, view->projectionMatrix, eye, clip);
		unsigned int pointFlags = 0;
		for (int j = 0; j < 3; j++) {
			if (clip[j] >= clip[3]) {
				pointFlags |= 1u << (j * 2);
			} else if (clip[j] <= -clip[3]) {
				pointFlags |= 1u << (j * 2 + 1);
			}
		}
		pointAnd &= pointFlags;
	}
	if (pointAnd != 0) {
		return true;
	}

	zxVec3 localView;
	R_GlobalPointToLocal(drawSurf->space->modelMatrix, view->renderView.vieworg, localView);
	for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
		const zxVec3 &v1 = tri->verts[tri->indexes[i]].xyz;
		const zxVec3 &v2 = tri->verts[tri->indexes[i + 1]].xyz;
		const zxVec3 &v3 = tri->verts[tri->indexes[i + 2]].xyz;
		// Every triangle of a surface shown through must face the viewer.
		if (tr.guiRecursionLevel == 0) {
			const zxVec3 normal = (v3 - v1).Cross(v2 - v1);
			if (normal * (v1 - localView) >= 0.0f) {
				return true;
			}
		}
		zxVec3 corners[3];
		R_LocalPointToGlobal(drawSurf->space->modelMatrix, v1, corners[0]);
		R_LocalPointToGlobal(drawSurf->space->modelMatrix, v2, corners[1]);
		R_LocalPointToGlobal(drawSurf->space->modelMatrix, v3, corners[2]);
		zxWinding w(corners, 3);
		for (int j = 0; j < 4; j++) {
			if (!w.ClipInPlace(-view->frustum[j], 0.1f)) {
				break;
			}
		}
		for (int j = 0; j < w.GetNumPoints(); j++) {
			zxVec3 ndc;
			R_GlobalToNormalizedDeviceCoordinates(w[j].ToVec3(), ndc);
			ndcBounds.AddPoint(ndc);
		}
	}
	return ndcBounds.IsCleared();
}

// [SECTION] Mirror views

viewDef_t *R_MirrorViewBySurface(const drawSurf_t *drawSurf) {
	const srfTriangles_t *tri = drawSurf->geo;
	if (tri->numIndexes < 3) {
		return nullptr;
	}
	zxPlane originalPlane;
	// A first triangle without area gives no plane to mirror in.
	if (!originalPlane.FromPoints(tri->verts[tri->indexes[0]].xyz, tri->verts[tri->indexes[1]].xyz,
								  tri->verts[tri->indexes[2]].xyz)) {
		return nullptr;
	}
	zxPlane plane;
	R_LocalPlaneToGlobal(drawSurf->space->modelMatrix, originalPlane, plane);

	orientation_t surface, camera;
	surface.origin = plane.Normal() * -plane[3];
	surface.axis[0] = plane.Normal();
	surface.axis[0].NormalVectors(surface.axis[1], surface.axis[2]);
	surface.axis[2] = -surface.axis[2];
	camera.origin = surface.origin;
	camera.axis[0] = -surface.axis[0];
	camera.axis[1] = surface.axis[1];
	camera.axis[2] = surface.axis[2];

	viewDef_t *parms = R_CopySubview(true);
	parms->renderView.vieworg = R_MirrorPoint(tr.viewDef->renderView.vieworg, surface, camera);
	for (int i = 0; i < 3; i++) {
		parms->renderView.viewaxis[i] = R_MirrorVector(tr.viewDef->renderView.viewaxis[i], surface, camera);
	}
	// The area is found just in front of the mirror, where the mirrored camera looks from.
	const zxVec3 inFront = tri->bounds.GetCenter() + originalPlane.Normal() * 16.0f;
	R_LocalPointToGlobal(drawSurf->space->modelMatrix, inFront, parms->initialViewAreaOrigin);

	// What lies behind the mirror is not in the mirrored room.
	parms->numClipPlanes = 1;
	parms->clipPlanes[0].SetNormal(plane.Normal());
	parms->clipPlanes[0][3] = -(camera.origin * plane.Normal());
	return parms;
}

// [SECTION] Generating the subviews of a view

bool R_GenerateSubViews() {
	R_SeamReached("R_GenerateSubViews");
	if (r_skipSubviews.GetBool()) {
		return false;
	}
	bool subviews = false;
	for (int i = 0; i < tr.viewDef->numDrawSurfs; i++) {
		const drawSurf_t *surf = tr.viewDef->drawSurfs[i];
		if (surf->material == nullptr || !surf->material->HasSubview()) {
			continue;
		}
		if (R_GenerateSurfaceSubview(surf)) {
			subviews = true;
		}
	}
	return subviews;
}
