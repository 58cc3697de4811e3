// The GUI model: 2D drawing gathered into batches of one material and colour, clipped to
// the virtual screen, and emitted as draw surfaces of a full-screen view or of the
// current view. The lists keep their storage across frames, so a steady frame allocates
// nothing.

#include "renderer/GuiModel.h"

#include <cstring>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/DemoFile.h"
#include "renderer/Material.h"
#include "zxlib/geometry/Winding.h"

// Appends vertices and indexes to two shared lists, where each entry of surfaces is a batch that
// owns one run of both. Drawing fills the last batch, to which surf points; a change of material
// or colour opens another through AdvanceSurf, unless the last one is still empty. Clear has to
// come before any drawing, since the constructor leaves surf null. EmitFullScreen and
// EmitToCurrentView pass the batches to EmitSurface, which copies them into frame memory, so the
// lists can be reused while the copies wait to be drawn. A demo stores and restores the same three
// lists.
zxGuiModel::zxGuiModel() : surf(nullptr) {
	surfaces.SetGranularity(16);
	indexes.SetGranularity(1000);
	verts.SetGranularity(1000);
}

void zxGuiModel::Clear() {
	surfaces.SetNum(0, false);
	indexes.SetNum(0, false);
	verts.SetNum(0, false);
	// The drawing calls need a batch to write to, so even an empty model has one, with the default
	// material and white.
	AdvanceSurf();
}

void zxGuiModel::AdvanceSurf() {
	guiModelSurface_t s;
	// The new batch inherits material and colour. They are copied into s before Append, which may
	// move the list and leave surf pointing at old storage; surf is taken again at the end for the
	// same reason.
	if (surfaces.Num() != 0) {
		s.material = surf->material;
		memcpy(s.color, surf->color, sizeof(s.color));
	} else {
		s.material = tr.defaultMaterial;
		s.color[0] = s.color[1] = s.color[2] = s.color[3] = 1.0f;
	}
	s.firstVert = verts.Num();
	s.numVerts = 0;
	s.firstIndex = indexes.Num();
	s.numIndexes = 0;
	surfaces.Append(s);
	surf = &surfaces[surfaces.Num() - 1];
}

// [SECTION] Demo record

void zxGuiModel::WriteToDemo(zxDemoFile *demo) {
	// The stream carries no field names, so ReadRecord has to read the same fields in the same
	// order.
	demo->WriteInt(verts.Num());
	for (int i = 0; i < verts.Num(); i++) {
		const zxDrawVert &v = verts[i];
		for (int j = 0; j < 3; j++) {
			demo->WriteFloat(v.xyz[j]);
		}
		demo->WriteFloat(v.st[0]);
		demo->WriteFloat(v.st[1]);
		for (int j = 0; j < 3; j++) {
			demo->WriteFloat(v.normal[j]);
		}
		for (int t = 0; t < 2; t++) {
			for (int j = 0; j < 3; j++) {
				demo->WriteFloat(v.tangents[t][j]);
			}
		}
		for (int j = 0; j < 4; j++) {
			demo->WriteUnsignedChar(v.color[j]);
		}
	}
	demo->WriteInt(indexes.Num());
	for (int i = 0; i < indexes.Num(); i++) {
		demo->WriteInt(static_cast<int>(indexes[i]));
	}
	demo->WriteInt(surfaces.Num());
	for (int i = 0; i < surfaces.Num(); i++) {
		const guiModelSurface_t &s = surfaces[i];
		// This number only fills its place in the record; the name written last is what finds the
		// material again.
		demo->WriteInt(static_cast<int>(reinterpret_cast<uintptr_t>(s.material) & 0xffffffffu));
		for (int j = 0; j < 4; j++) {
			demo->WriteFloat(s.color[j]);
		}
		demo->WriteInt(s.firstVert);
		demo->WriteInt(s.numVerts);
		demo->WriteInt(s.firstIndex);
		demo->WriteInt(s.numIndexes);
		demo->WriteHashString(s.material != nullptr ? s.material->GetName() : "");
	}
}

namespace {

// A count read from a demo: refused when negative or above the limit.
int ReadCount(zxDemoFile *demo, int limit, const char *what) {
	int n = 0;
	demo->ReadInt(n);
	// Checked before the lists are sized, so a damaged count cannot ask for a huge allocation.
	if (n < 0 || n > limit) {
		common->Error("zxGuiModel::ReadFromDemo: bad %s count %i", what, n);
	}
	return n;
}

} // namespace

void zxGuiModel::ReadFromDemo(zxDemoFile *demo) {
	// A record refused half-way would leave batches over lists of another record.
	try {
		ReadRecord(demo);
	} catch (...) {
		// Clear drops the partial lists and opens an empty batch, so surf is valid again before
		// the error goes on.
		Clear();
		throw;
	}
}

void zxGuiModel::ReadRecord(zxDemoFile *demo) {
	const int numVerts = ReadCount(demo, GUI_DEMO_MAX_VERTS, "vertex");
	verts.SetNum(0, false);
	verts.AssureSize(numVerts);
	for (int i = 0; i < numVerts; i++) {
		zxDrawVert &v = verts[i];
		for (int j = 0; j < 3; j++) {
			demo->ReadFloat(v.xyz[j]);
		}
		demo->ReadFloat(v.st[0]);
		demo->ReadFloat(v.st[1]);
		for (int j = 0; j < 3; j++) {
			demo->ReadFloat(v.normal[j]);
		}
		for (int t = 0; t < 2; t++) {
			for (int j = 0; j < 3; j++) {
				demo->ReadFloat(v.tangents[t][j]);
			}
		}
		for (int j = 0; j < 4; j++) {
			demo->ReadUnsignedChar(v.color[j]);
		}
	}
	const int numIndexes = ReadCount(demo, GUI_DEMO_MAX_INDEXES, "index");
	indexes.SetNum(0, false);
	indexes.AssureSize(numIndexes);
	for (int i = 0; i < numIndexes; i++) {
		int index = 0;
		demo->ReadInt(index);
		indexes[i] = static_cast<glIndex_t>(index);
	}
	const int numSurfaces = ReadCount(demo, GUI_DEMO_MAX_SURFACES, "batch");
	surfaces.SetNum(0, false);
	surfaces.AssureSize(numSurfaces);
	for (int i = 0; i < numSurfaces; i++) {
		guiModelSurface_t &s = surfaces[i];
		int slot = 0;
		demo->ReadInt(slot); // the writer's handle bits mean nothing here
		for (int j = 0; j < 4; j++) {
			demo->ReadFloat(s.color[j]);
		}
		demo->ReadInt(s.firstVert);
		demo->ReadInt(s.numVerts);
		demo->ReadInt(s.firstIndex);
		demo->ReadInt(s.numIndexes);
		s.material = declManager->FindMaterial(demo->ReadHashString(), true);
		// A batch must lie inside the lists, and its indexes inside its own vertices.
		const bool inside = s.firstVert >= 0 && s.numVerts >= 0 && s.firstVert <= numVerts - s.numVerts &&
							s.firstIndex >= 0 && s.numIndexes >= 0 && s.firstIndex <= numIndexes - s.numIndexes;
		// The ranges are tested by subtracting, because a sum of two large values could overflow:
		// with 100 vertices in the list, firstVert 2147483647 and numVerts 1 fail, as 100 - 1 is
		// 99.
		if (!inside) {
			common->Error("zxGuiModel::ReadFromDemo: batch %i outside the lists", i);
		}
		for (int j = 0; j < s.numIndexes; j++) {
			// Indexes count from the batch's first vertex: a batch of 4 vertices allows 0 to 3,
			// wherever firstVert is.
			if (indexes[s.firstIndex + j] >= static_cast<glIndex_t>(s.numVerts)) {
				common->Error("zxGuiModel::ReadFromDemo: batch %i indexes a vertex outside it", i);
			}
		}
	}
}

// [SECTION] Emission

void zxGuiModel::EmitSurface(guiModelSurface_t *s, float modelMatrix[16], float modelViewMatrix[16], bool depthHack) {
	if (s->numVerts == 0) {
		return;
	}
	srfTriangles_t *tri = static_cast<srfTriangles_t *>(R_ClearedFrameAlloc(sizeof(*tri)));
	tri->numIndexes = s->numIndexes;
	tri->numVerts = s->numVerts;
	tri->indexes = static_cast<glIndex_t *>(R_FrameAlloc(tri->numIndexes * static_cast<int>(sizeof(glIndex_t))));
	memcpy(tri->indexes, &indexes[s->firstIndex], tri->numIndexes * sizeof(glIndex_t));
	tri->verts = static_cast<zxDrawVert *>(R_FrameAlloc(tri->numVerts * static_cast<int>(sizeof(zxDrawVert))));
	memcpy(tri->verts, &verts[s->firstVert], tri->numVerts * sizeof(zxDrawVert));
	tri->ambientCache = vertexCache.AllocFrameTemp(tri->verts, tri->numVerts * static_cast<int>(sizeof(zxDrawVert)));
	// Without room in the vertex cache the batch is left out.
	if (tri->ambientCache == nullptr) {
		return;
	}

	renderEntity_t renderEntity;
	memset(&renderEntity, 0, sizeof(renderEntity));
	// The batch colour goes out as the first four shader parms.
	memcpy(renderEntity.shaderParms, s->color, sizeof(s->color));

	viewEntity_t *guiSpace = static_cast<viewEntity_t *>(R_ClearedFrameAlloc(sizeof(*guiSpace)));
	// The matrices are copied because the caller's may be a local on the stack, as in
	// EmitToCurrentView.
	memcpy(guiSpace->modelMatrix, modelMatrix, sizeof(guiSpace->modelMatrix));
	memcpy(guiSpace->modelViewMatrix, modelViewMatrix, sizeof(guiSpace->modelViewMatrix));
	guiSpace->weaponDepthHack = depthHack;

	R_AddDrawSurf(tri, guiSpace, &renderEntity, s->material, tr.viewDef->scissor);
}

void zxGuiModel::EmitToCurrentView(float modelMatrix[16], bool depthHack) {
	float modelViewMatrix[16];
	const viewDef_t *reference = tr.viewDef;
	if (r_lockSurfaces.GetBool() && tr.viewDef == tr.primaryView) {
		reference = &tr.lockSurfacesRealViewDef; // GUIs stay put while surfaces are locked
	}
	myGlMultMatrix(modelMatrix, reference->worldSpace.modelViewMatrix, modelViewMatrix);
	for (int i = 0; i < surfaces.Num(); i++) {
		EmitSurface(&surfaces[i], modelMatrix, modelViewMatrix, depthHack);
	}
}

void zxGuiModel::EmitFullScreen() {
	// While drawing, a batch is opened only after the last one took vertices, so an empty first
	// batch means that nothing was drawn.
	if (surfaces.Num() == 0 || surfaces[0].numVerts == 0) {
		return;
	}
	viewDef_t *viewDef = static_cast<viewDef_t *>(R_ClearedFrameAlloc(sizeof(*viewDef)));
	if (tr.viewDef != nullptr && tr.viewDef->isEditor) {
		const renderView_t &rv = tr.viewDef->renderView;
		viewDef->renderView.x = rv.x;
		viewDef->renderView.y = rv.y;
		viewDef->renderView.width = rv.width;
		viewDef->renderView.height = rv.height;
		viewDef->viewport.x1 = static_cast<short>(rv.x);
		viewDef->viewport.y1 = static_cast<short>(rv.y);
		viewDef->viewport.x2 = static_cast<short>(rv.x + rv.width);
		viewDef->viewport.y2 = static_cast<short>(rv.y + rv.height);
		viewDef->scissor = tr.viewDef->scissor;
	} else {
		R_SetVirtualScreenViewport(viewDef);
	}
	viewDef->floatTime = tr.frameShaderTime;

	// Maps the virtual screen to clip space with y pointing down: 0, 0 goes to -1, 1 and
	// SCREEN_WIDTH, SCREEN_HEIGHT to 1, -1. Elements not set here rely on the cleared allocation
	// for their zeros.
	viewDef->projectionMatrix[0] = 2.0f / SCREEN_WIDTH;
	viewDef->projectionMatrix[5] = -2.0f / SCREEN_HEIGHT;
	viewDef->projectionMatrix[10] = -2.0f;
	viewDef->projectionMatrix[12] = -1.0f;
	viewDef->projectionMatrix[13] = 1.0f;
	viewDef->projectionMatrix[14] = -1.0f;
	viewDef->projectionMatrix[15] = 1.0f;
	viewDef->worldSpace.modelViewMatrix[0] = 1.0f;
	viewDef->worldSpace.modelViewMatrix[5] = 1.0f;
	viewDef->worldSpace.modelViewMatrix[10] = 1.0f;
	viewDef->worldSpace.modelViewMatrix[15] = 1.0f;

	viewDef->maxDrawSurfs = surfaces.Num();
	viewDef->drawSurfs =
		static_cast<drawSurf_t **>(R_FrameAlloc(viewDef->maxDrawSurfs * static_cast<int>(sizeof(drawSurf_t *))));
	viewDef->numDrawSurfs = 0;

	viewDef_t *oldViewDef = tr.viewDef;
	// EmitSurface takes the scissor from tr.viewDef, so the new view stands in while the batches
	// are added.
	tr.viewDef = viewDef;
	for (int i = 0; i < surfaces.Num(); i++) {
		EmitSurface(&surfaces[i], viewDef->worldSpace.modelMatrix, viewDef->worldSpace.modelViewMatrix, false);
	}
	tr.viewDef = oldViewDef;
	R_AddDrawViewCmd(viewDef);
}

// [SECTION] Drawing

void zxGuiModel::SetColor(float r, float g, float b, float a) {
	if (!glConfig.isInitialized) {
		return;
	}
	if (r == surf->color[0] && g == surf->color[1] && b == surf->color[2] && a == surf->color[3]) {
		return;
	}
	// Vertices already in the batch must keep their colour, so the change goes into a new one; an
	// empty batch is simply recoloured.
	if (surf->numVerts != 0) {
		AdvanceSurf();
	}
	surf->color[0] = r;
	surf->color[1] = g;
	surf->color[2] = b;
	surf->color[3] = a;
}

// The material is used without a null test, so callers have to check it first, as the drawing
// methods here do.
void zxGuiModel::SetMaterial(const zxMaterial *material) {
	if (material == surf->material) {
		return;
	}
	if (surf->numVerts != 0) {
		AdvanceSurf();
	}
	// A GUI started before a level change may name a purged material.
	const_cast<zxMaterial *>(material)->EnsureNotPurged();
	surf->material = material;
}

namespace {

// A vertex the model makes itself; its colour travels in the batch.
zxDrawVert MadeVert(float x, float y, float z, float s, float t) {
	zxDrawVert v;
	memset(&v, 0, sizeof(v));
	v.xyz.Set(x, y, z);
	v.st.Set(s, t);
	v.normal.Set(0, 0, 1);
	v.tangents[0].Set(1, 0, 0);
	v.tangents[1].Set(0, 1, 0);
	return v;
}

} // namespace

void zxGuiModel::DrawStretchPic(const zxDrawVert *dverts, const glIndex_t *dindexes, int vertCount, int indexCount,
								const zxMaterial *material, bool clip, float min_x, float min_y, float max_x,
								float max_y) {
	if (!glConfig.isInitialized || dverts == nullptr || dindexes == nullptr || vertCount == 0 || indexCount == 0 ||
		material == nullptr) {
		return;
	}
	// This may open a new batch, so surf is read only after it.
	SetMaterial(material);

	if (!clip) {
		const int numVerts = verts.Num();
		const int numIndexes = indexes.Num();
		verts.AssureSize(numVerts + vertCount);
		indexes.AssureSize(numIndexes + indexCount);
		surf->numVerts += vertCount;
		surf->numIndexes += indexCount;
		for (int i = 0; i < indexCount; i++) {
			// Rebased from the caller's array to the batch: with 100 vertices in the list and a
			// batch starting at 80, index 2 becomes 100 + 2 - 80 = 22.
			indexes[numIndexes + i] = static_cast<glIndex_t>(numVerts + dindexes[i] - surf->firstVert);
		}
		memcpy(&verts[numVerts], dverts, vertCount * sizeof(verts[0]));
		return;
	}

	// Whole triangles only: 7 indexes give two triangles and the last index is left out.
	for (int i = 0; i + 2 < indexCount; i += 3) {
		zxFixedWinding w;
		bool outside = false;
		for (int j = 0; j < 3; j++) {
			const zxDrawVert &dv = dverts[dindexes[i + j]];
			// The texture coordinates travel as the fourth and fifth components, so clipping
			// interpolates them with the position.
			w.AddPoint(zxVec5(dv.xyz.x, dv.xyz.y, dv.xyz.z, dv.st.x, dv.st.y));
			if (dv.xyz.x < min_x || dv.xyz.x > max_x || dv.xyz.y < min_y || dv.xyz.y > max_y) {
				outside = true;
			}
		}
		if (outside) {
			// Each plane keeps the side where its distance is positive: with min_x 10, a point at
			// x 4 has 4 - 10 = -6 and is cut off. The 0.1 is the tolerance for points on the
			// plane.
			w.ClipInPlace(zxPlane(1, 0, 0, -min_x), 0.1f);
			w.ClipInPlace(zxPlane(-1, 0, 0, max_x), 0.1f);
			w.ClipInPlace(zxPlane(0, 1, 0, -min_y), 0.1f);
			w.ClipInPlace(zxPlane(0, -1, 0, max_y), 0.1f);
		}
		const int n = w.GetNumPoints();
		if (n < 3) {
			continue;
		}
		const int base = verts.Num();
		for (int j = 0; j < n; j++) {
			verts.Append(MadeVert(w[j].x, w[j].y, w[j].z, w[j].s, w[j].t));
		}
		surf->numVerts += n;
		const glIndex_t b = static_cast<glIndex_t>(base - surf->firstVert);
		// The clipped polygon becomes a fan round its first point: 5 points give 0 1 2, 0 2 3 and
		// 0 3 4, counted from b.
		for (int j = 2; j < n; j++) {
			indexes.Append(b);
			indexes.Append(b + static_cast<glIndex_t>(j - 1));
			indexes.Append(b + static_cast<glIndex_t>(j));
			surf->numIndexes += 3;
		}
	}
}

void zxGuiModel::DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
								const zxMaterial *material) {
	if (!glConfig.isInitialized || material == nullptr) {
		return;
	}
	// Cut to the virtual screen, the texture coordinates following in proportion.
	if (x < 0) {
		// s1 moves before w shrinks, as the share cut off is of the old width: x -10 and w 40 with
		// s from 0 to 1 give s1 0.25, w 30 and x 0.
		s1 += (s2 - s1) * -x / w;
		w += x;
		x = 0;
	}
	if (y < 0) {
		t1 += (t2 - t1) * -y / h;
		h += y;
		y = 0;
	}
	if (x + w > SCREEN_WIDTH) {
		s2 -= (s2 - s1) * (x + w - SCREEN_WIDTH) / w;
		w = SCREEN_WIDTH - x;
	}
	if (y + h > SCREEN_HEIGHT) {
		t2 -= (t2 - t1) * (y + h - SCREEN_HEIGHT) / h;
		h = SCREEN_HEIGHT - y;
	}
	// A rectangle wholly off the screen arrives here with no size left: x -50 and w 40 gave w -10.
	if (w <= 0 || h <= 0) {
		return;
	}
	const zxDrawVert quad[4] = { MadeVert(x, y, 0, s1, t1), MadeVert(x + w, y, 0, s2, t1),
								 MadeVert(x + w, y + h, 0, s2, t2), MadeVert(x, y + h, 0, s1, t2) };
	// Both triangles share the diagonal from corner 0 to corner 2 and turn the same way, so
	// culling treats them alike.
	static const glIndex_t quadIndexes[6] = { 3, 0, 2, 2, 0, 1 };
	DrawStretchPic(quad, quadIndexes, 4, 6, material, false, 0.0f, 0.0f, 640.0f, 480.0f);
}

void zxGuiModel::DrawStretchTri(const zxVec2 &p1, const zxVec2 &p2, const zxVec2 &p3, const zxVec2 &t1,
								const zxVec2 &t2, const zxVec2 &t3, const zxMaterial *material) {
	if (!glConfig.isInitialized || material == nullptr) {
		return;
	}
	const zxDrawVert tri[3] = { MadeVert(p1.x, p1.y, 0, t1.x, t1.y), MadeVert(p2.x, p2.y, 0, t2.x, t2.y),
								MadeVert(p3.x, p3.y, 0, t3.x, t3.y) };
	// Swaps the first two points, which turns the caller's winding round.
	static const glIndex_t triIndexes[3] = { 1, 0, 2 };
	// Unlike the rectangle above, the triangle is not cut to the virtual screen; with clip off,
	// the bounds passed here go unread.
	DrawStretchPic(tri, triIndexes, 3, 3, material, false, 0.0f, 0.0f, 640.0f, 480.0f);
}
