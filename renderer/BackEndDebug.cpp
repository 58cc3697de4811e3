// The back end's diagnostic overlays: the queues of debug lines, polygons and texts that the
// render worlds fill, the stroke text they are written in, the switchable visualisations
// drawn after a view's surfaces, the overdraw material put on them before, and the display
// of the view's forward trace.

#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "renderer/Cinematic.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

// [SECTION] Debug queues

debugLine_t rb_debugLines[MAX_DEBUG_LINES];
int rb_numDebugLines = 0;
// The time of the last clear, from which new lines count their life. A line added with a life of
// 500 after a clear at 1000 gets 1500: it survives a clear at 1499 and goes at 1500.
int rb_debugLineTime = 0;
debugPolygon_t rb_debugPolygons[MAX_DEBUG_POLYGONS];
int rb_numDebugPolygons = 0;
int rb_debugPolygonTime = 0;
debugText_t rb_debugText[MAX_DEBUG_TEXT];
int rb_numDebugText = 0;
int rb_debugTextTime = 0;

namespace {

// Keeps the entries living past time, in order; time 0 drops them all. Entries of another
// world than a given one are kept. Returns the new count.
template <typename T, typename Drop> int ClearQueue(T *queue, int num, int time, const void *world, Drop drop) {
	int kept = 0;
	for (int i = 0; i < num; i++) {
		// An entry without a world belongs to no one in particular, so a clear for any world
		// applies its time to it.
		const bool otherWorld = world != nullptr && queue[i].world != nullptr && queue[i].world != world;
		if (otherWorld || (time != 0 && queue[i].lifeTime > time)) {
			if (kept != i) {
				// Swapping sends the expired entry towards the tail instead of overwriting it, so
				// its own storage survives for drop to handle. With B alone living, A B C becomes
				// B A C, and drop gets A and C.
				std::swap(queue[kept], queue[i]);
			}
			kept++;
		}
	}
	for (int i = kept; i < num; i++) {
		drop(queue[i]);
	}
	return kept;
}

} // namespace

void RB_AddDebugLine(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, const int lifeTime,
					 const bool depthTest, const void *world) {
	// A full queue ignores new lines until a clear makes room; the oldest entries are not pushed
	// out.
	if (rb_numDebugLines >= MAX_DEBUG_LINES) {
		return;
	}
	debugLine_t &line = rb_debugLines[rb_numDebugLines++];
	line.rgb = color;
	line.start = start;
	line.end = end;
	line.depthTest = depthTest;
	line.lifeTime = rb_debugLineTime + lifeTime;
	line.world = world;
}

void RB_ClearDebugLines(int time, const void *world) {
	rb_debugLineTime = time;
	rb_numDebugLines = ClearQueue(rb_debugLines, rb_numDebugLines, time, world, [](debugLine_t &) {});
}

void RB_AddDebugPolygon(const zxVec4 &color, const zxWinding &winding, const int lifeTime, const bool depthTest,
						const void *world) {
	if (rb_numDebugPolygons >= MAX_DEBUG_POLYGONS) {
		return;
	}
	debugPolygon_t &poly = rb_debugPolygons[rb_numDebugPolygons++];
	poly.rgb = color;
	// A slot that cannot take all the points keeps none.
	poly.winding = winding;
	poly.depthTest = depthTest;
	poly.lifeTime = rb_debugPolygonTime + lifeTime;
	poly.world = world;
}

void RB_ClearDebugPolygons(int time, const void *world) {
	rb_debugPolygonTime = time;
	// Dropped slots keep their point storage for the next polygons.
	rb_numDebugPolygons =
		ClearQueue(rb_debugPolygons, rb_numDebugPolygons, time, world, [](debugPolygon_t &p) { p.winding.SetNumPoints(0); });
}

void RB_AddDebugText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color,
					 const zxMat3 &viewAxis, const int align, const int lifeTime, const bool depthTest,
					 const void *world) {
	if (rb_numDebugText >= MAX_DEBUG_TEXT) {
		return;
	}
	debugText_t &t = rb_debugText[rb_numDebugText++];
	// A null text is stored as an empty one, which takes a slot but which RB_DrawText skips.
	t.text = text != nullptr ? text : "";
	t.origin = origin;
	t.scale = scale;
	t.color = color;
	t.viewAxis = viewAxis;
	t.align = align;
	t.lifeTime = rb_debugTextTime + lifeTime;
	t.depthTest = depthTest;
	t.world = world;
}

void RB_ClearDebugText(int time, const void *world) {
	rb_debugTextTime = time;
	rb_numDebugText = ClearQueue(rb_debugText, rb_numDebugText, time, world, [](debugText_t &t) { t.text.Clear(); });
}

void RB_ShutdownDebugTools() {
	// The whole array is walked, not just the live count, because slots dropped by
	// RB_ClearDebugPolygons still hold their point storage.
	for (debugPolygon_t &poly : rb_debugPolygons) {
		poly.winding.Clear();
	}
	rb_numDebugPolygons = 0;
}

// [SECTION] Stroke text

namespace {

// A glyph row holds its number of points, then its advance width, then up to this many x, y pairs.
// A pair of -1, -1 lifts the pen.
const int STROKE_PAIRS = 55;
const int simplex[95][2 + 2 * STROKE_PAIRS] = {
#include "renderer/StrokeFont.inc"
};

// The glyph of a character, null outside 32 to 126.
const int *Glyph(char c) {
	// The cast to unsigned keeps characters above 127 from turning negative where char is signed;
	// they land past 94 and get null. 'A' is 65 and gives row 33.
	const int index = static_cast<unsigned char>(c) - 32;
	return index >= 0 && index < 95 ? simplex[index] : nullptr;
}

} // namespace

// Adds up the advance widths of the first len characters, or of the whole string when len is 0 or
// less, stopping at the terminator either way. Characters without a glyph add nothing, and
// newlines are among them, so the lines of a longer text are summed and not compared.
float RB_DrawTextLength(const char *text, float scale, int len) {
	if (text == nullptr || *text == '\0') {
		return 0.0f;
	}
	if (len <= 0) {
		len = static_cast<int>(strlen(text));
	}
	float width = 0.0f;
	for (int i = 0; i < len && text[i] != '\0'; i++) {
		if (const int *glyph = Glyph(text[i])) {
			width += static_cast<float>(glyph[1]) * scale;
		}
	}
	return width;
}

// Draws with the matrix in force, as line segments in one begin and end pair, so it must not be
// called inside another. viewAxis[1] points left and viewAxis[2] up: the pen advances against the
// first and lines descend against the second. The colour's alpha is not sent.
void RB_DrawText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color, const zxMat3 &viewAxis,
				 const int align) {
	if (text == nullptr || *text == '\0') {
		return;
	}
	qglBegin(GL_LINES);
	qglColor3fv(color.ToFloatPtr());
	const int len = static_cast<int>(strlen(text));
	// A leading newline starts the count at 1, so the text after it begins one line below the
	// origin and not on it.
	int line = text[0] == '\n' ? 1 : 0;
	zxVec3 pen = origin;
	for (int i = 0; i < len; i++) {
		if (i == 0 || text[i] == '\n') {
			// A line start is worked out from the origin again, so widths of earlier lines don't
			// carry over. At scale 0.5 the third line lies 2 * 36 * 0.5 = 36 units down.
			pen = origin - viewAxis[2] * (static_cast<float>(line) * 36.0f * scale);
			if (align != 0) {
				// Counts from i to the end of this line. Starting at 1 steps over the newline at
				// i, which has no width, so the length measured is that of the visible text.
				int j = 1;
				while (i + j < len && text[i + j] != '\n') {
					j++;
				}
				const float lineLength = RB_DrawTextLength(text + i, scale, j);
				// Moves the pen left by the full length for align 2, which ends the line at the
				// origin, or by half for other non-zero values, which centres it.
				pen += viewAxis[1] * (align == 2 ? lineLength : lineLength * 0.5f);
			}
			line++;
		}
		const int *glyph = Glyph(text[i]);
		if (glyph == nullptr) {
			continue;
		}
		const int numVerts = std::min(std::max(glyph[0], 0), STROKE_PAIRS);
		const int *v = glyph + 2;
		// Neighbouring points are joined, so n points give at most n - 1 segments. A pen lift at
		// point k removes both segments that touch it, and the stroke resumes at k + 1.
		for (int k = 0; k + 1 < numVerts; k++) {
			const int *a = v + 2 * k, *b = v + 2 * (k + 1);
			if ((a[0] == -1 && a[1] == -1) || (b[0] == -1 && b[1] == -1)) {
				continue;
			}
			const zxVec3 p1 = pen - viewAxis[1] * (a[0] * scale) + viewAxis[2] * (a[1] * scale);
			const zxVec3 p2 = pen - viewAxis[1] * (b[0] * scale) + viewAxis[2] * (b[1] * scale);
			qglVertex3fv(p1.ToFloatPtr());
			qglVertex3fv(p2.ToFloatPtr());
		}
		pen -= viewAxis[1] * (static_cast<float>(glyph[1]) * scale);
	}
	qglEnd();
}

// [SECTION] Set-up helpers

void RB_SimpleSurfaceSetup(const drawSurf_t *drawSurf) {
	// The matrix is loaded only on a change of space. This works as long as whoever loads another
	// matrix also updates currentSpace or sets it to null.
	if (drawSurf->space != backEnd.currentSpace) {
		qglLoadMatrixf(drawSurf->space->modelViewMatrix);
		backEnd.currentSpace = drawSurf->space;
	}
	RB_SetSurfaceScissor(drawSurf);
}

// Loads the world's matrix without comparing spaces, so it also serves when the matrix in force is
// not known.
void RB_SimpleWorldSetup() {
	const viewDef_t *view = backEnd.viewDef;
	backEnd.currentSpace = &view->worldSpace;
	qglLoadMatrixf(view->worldSpace.modelViewMatrix);
	RB_SetScissor(view->scissor);
}

void RB_DrawBounds(const zxBounds &bounds) {
	// Cleared bounds hold no point, and their inverted corners would draw a meaningless box.
	if (bounds.IsCleared()) {
		return;
	}
	const zxVec3 &a = bounds[0], &b = bounds[1];
	const float x[2] = { a.x, b.x }, y[2] = { a.y, b.y }, z[2] = { a.z, b.z };
	qglBegin(GL_LINE_LOOP);
	qglVertex3f(x[0], y[0], z[0]);
	qglVertex3f(x[0], y[1], z[0]);
	qglVertex3f(x[1], y[1], z[0]);
	qglVertex3f(x[1], y[0], z[0]);
	qglEnd();
	qglBegin(GL_LINE_LOOP);
	qglVertex3f(x[0], y[0], z[1]);
	qglVertex3f(x[0], y[1], z[1]);
	qglVertex3f(x[1], y[1], z[1]);
	qglVertex3f(x[1], y[0], z[1]);
	qglEnd();
	qglBegin(GL_LINES);
	for (int i = 0; i < 4; i++) {
		// The index bits walk the corners in the order of the two loops: i = 0 to 3 gives (0, 0),
		// (0, 1), (1, 1), (1, 0) in x and y, one upright for each.
		const float cx = x[(i >> 1) & 1], cy = y[(i ^ (i >> 1)) & 1];
		qglVertex3f(cx, cy, z[0]);
		qglVertex3f(cx, cy, z[1]);
	}
	qglEnd();
}

// Paints the screen in the caller's current colour, under the stencil test the caller has set. The
// quad reaches 20 units to each side at a distance of 10, so it covers a centred perspective view
// up to about 126 degrees wide. Saving all attributes brings back the tests switched off here.
void RB_PolygonClear() {
	qglPushMatrix();
	qglPushAttrib(GL_ALL_ATTRIB_BITS);
	qglLoadIdentity();
	qglDisable(GL_TEXTURE_2D);
	qglDisable(GL_DEPTH_TEST);
	qglDisable(GL_CULL_FACE);
	qglDisable(GL_SCISSOR_TEST);
	qglBegin(GL_POLYGON);
	qglVertex3f(-20, -20, -10);
	qglVertex3f(20, -20, -10);
	qglVertex3f(20, 20, -10);
	qglVertex3f(-20, 20, -10);
	qglEnd();
	qglPopAttrib();
	qglPopMatrix();
}

namespace {

// Calls fn for each surface of both interaction lists (or both shadow lists) of every light.
template <typename Fn> void ForEachLightSurface(bool shadows, Fn fn) {
	for (const viewLight_t *vLight = backEnd.viewDef->viewLights; vLight != nullptr; vLight = vLight->next) {
		// Interactions go local list first, shadows global list first. An empty list is null and
		// simply ends its loop.
		const drawSurf_t *lists[2] = { shadows ? vLight->globalShadows : vLight->localInteractions,
									   shadows ? vLight->localShadows : vLight->globalInteractions };
		for (const drawSurf_t *list : lists) {
			for (const drawSurf_t *surf = list; surf != nullptr; surf = surf->nextOnLight) {
				fn(surf);
			}
		}
	}
}

// Calls fn(surf, tri) for each view surface with vertices, its space and scissor set up.
template <typename Fn> void ForEachSurface(drawSurf_t **drawSurfs, int numDrawSurfs, Fn fn) {
	for (int i = 0; i < numDrawSurfs; i++) {
		const drawSurf_t *surf = drawSurfs[i];
		const srfTriangles_t *tri = surf->geo;
		// Surfaces without vertices are passed over here, so fn may index tri->verts without a
		// test of its own.
		if (tri == nullptr || tri->verts == nullptr || tri->numVerts == 0) {
			continue;
		}
		RB_SimpleSurfaceSetup(surf);
		fn(surf, tri);
	}
}

void StencilClearAndEnable() {
	qglClearStencil(0);
	qglClear(GL_STENCIL_BUFFER_BIT);
	qglEnable(GL_STENCIL_TEST);
}

// Whole-screen quads in the colours of stencil values 0 to 5; more stays white.
void R_ColorByStencilBuffer() {
	static const float colors[6][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 0, 1, 1 }, { 1, 0, 1 } };
	qglClearColor(1, 1, 1, 1);
	// The scissor would limit the clear to the last surface's rectangle, leaving old picture
	// around it.
	qglDisable(GL_SCISSOR_TEST);
	qglClear(GL_COLOR_BUFFER_BIT);
	// The six quads must not alter the values they are being tested against, so all three outcomes
	// keep them.
	qglStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
	for (int i = 0; i < 6; i++) {
		qglColor3fv(colors[i]);
		// Quad i passes where the stored value equals i: pixels touched twice turn green, and
		// those touched six times or more keep the white of the clear.
		qglStencilFunc(GL_EQUAL, i, 255);
		RB_PolygonClear();
	}
	qglStencilFunc(GL_ALWAYS, 0, 255);
	qglEnable(GL_SCISSOR_TEST);
}

// Prints the mean stencil value of the window.
void RB_CountStencilBuffer() {
	const int w = glConfig.vidWidth, h = glConfig.vidHeight;
	// A window without area would lead to a division by zero in the mean.
	if (w <= 0 || h <= 0) {
		return;
	}
	byte *stencil = static_cast<byte *>(R_StaticAlloc(w * h));
	memset(stencil, 0, w * h);
	qglReadPixels(0, 0, w, h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil);
	double sum = 0.0;
	for (int i = 0; i < w * h; i++) {
		sum += stencil[i];
	}
	R_StaticFree(stencil);
	// Pixel values of 0, 1, 2 and 3 would give 1.5. The result also stays in the performance
	// counters.
	backEnd.pc.c_overDraw = static_cast<float>(sum / (static_cast<double>(w) * h));
	common->Printf("overdraw: %5.1f\n", backEnd.pc.c_overDraw);
}

void EndStencilTool() {
	qglDisable(GL_STENCIL_TEST);
	GL_State(GLS_DEFAULT);
	GL_Cull(CT_FRONT_SIDED);
}

// The default state with the world's space, untextured.
void UntexturedWorld() {
	RB_SimpleWorldSetup();
	globalImages->BindNull();
	qglDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Closes what UntexturedWorld opened. Leaving out the call would draw later surfaces without their
// texture coordinates.
void EndUntextured() {
	qglEnableClientState(GL_TEXTURE_COORD_ARRAY);
	GL_State(GLS_DEFAULT);
	GL_Cull(CT_FRONT_SIDED);
}

} // namespace

// [SECTION] Visualisations

namespace {

// Colours the pixels by the number of light interaction surfaces that cover them. Drawing the
// interactions counts in the stencil buffer, then R_ColorByStencilBuffer replaces the picture with
// the counts. Modes above 2 also print the mean.
void RB_ShowLightCount() {
	const int mode = r_showLightCount.GetInteger();
	if (mode == 0) {
		return;
	}
	GL_State(GLS_DEPTHFUNC_EQUAL);
	RB_SimpleWorldSetup();
	StencilClearAndEnable();
	// The second operation is for a failed depth test. Mode 1 ignores such pixels and counts what
	// is visible, the other modes count surfaces hidden behind walls too.
	qglStencilOp(GL_KEEP, mode == 1 ? GL_KEEP : GL_INCR, GL_INCR);
	qglStencilFunc(GL_ALWAYS, 1, 255);
	globalImages->defaultImage->Bind();
	ForEachLightSurface(false, [](const drawSurf_t *surf) {
		RB_SimpleSurfaceSetup(surf);
		const srfTriangles_t *tri = surf->geo;
		if (tri->ambientCache == nullptr) {
			return;
		}
		const zxDrawVert *ac = static_cast<const zxDrawVert *>(vertexCache.Position(tri->ambientCache));
		qglVertexPointer(3, GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 0));
		RB_DrawElementsWithCounters(tri);
	});
	R_ColorByStencilBuffer();
	if (mode > 2) {
		RB_CountStencilBuffer();
	}
	EndStencilTool();
}

// Counts shadow volume faces per pixel in the same way as RB_ShowLightCount, from both sides and
// whether or not they pass the depth test. Mode 1 only colours the screen; higher modes also print
// the mean, and 3 and 4 narrow the count to one kind of shadow.
void RB_ShowShadowCount() {
	const int mode = r_showShadowCount.GetInteger();
	if (mode == 0) {
		return;
	}
	GL_State(GLS_DEFAULT);
	RB_SimpleWorldSetup();
	StencilClearAndEnable();
	qglStencilOp(GL_KEEP, GL_INCR, GL_INCR);
	qglStencilFunc(GL_ALWAYS, 1, 255);
	globalImages->BindNull();
	GL_Cull(CT_TWO_SIDED);
	ForEachLightSurface(true, [mode](const drawSurf_t *surf) {
		RB_SimpleSurfaceSetup(surf);
		const srfTriangles_t *tri = surf->geo;
		if (tri->shadowCache == nullptr) {
			return;
		}
		// When the count without caps equals the full count, the volume has no separate cap
		// indexes. Mode 3 keeps just these volumes and mode 4 just the others.
		const bool turbo = tri->numIndexes == tri->numShadowIndexesNoCaps;
		if ((mode == 3 && !turbo) || (mode == 4 && turbo)) {
			return;
		}
		// Shadow vertices have four components, unlike the three of the vertices drawn elsewhere.
		qglVertexPointer(4, GL_FLOAT, sizeof(shadowCache_t), vertexCache.Position(tri->shadowCache));
		RB_DrawShadowElementsWithCounters(tri, tri->numIndexes);
	});
	R_ColorByStencilBuffer();
	static const char *const labels[5] = { "", "", "all shadows ", "turboShadows ", "static shadows " };
	// The range check keeps a larger mode from reading past the labels; it prints its mean without
	// one.
	if (mode >= 2 && mode <= 4) {
		common->Printf("%s", labels[mode]);
	}
	if (mode > 1) {
		RB_CountStencilBuffer();
	}
	EndStencilTool();
}

void RB_ShowTexturePolarity(drawSurf_t **drawSurfs, int numDrawSurfs) {
	if (!r_showTexturePolarity.GetBool()) {
		return;
	}
	// The polygons are blended over the finished view, so the texture remains recognisable beneath
	// the tint.
	UntexturedWorld();
	GL_State(GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA);
	qglColor3f(1, 1, 1);
	ForEachSurface(drawSurfs, numDrawSurfs, [](const drawSurf_t *, const srfTriangles_t *tri) {
		qglBegin(GL_TRIANGLES);
		for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
			const zxDrawVert *a = &tri->verts[tri->indexes[j]], *b = &tri->verts[tri->indexes[j + 1]],
							 *c = &tri->verts[tri->indexes[j + 2]];
			const zxVec2 d0 = b->st - a->st, d1 = c->st - a->st;
			// Twice the signed area in texture space. Corners at (0, 0), (1, 0), (0, 1) give 1 and
			// green; with the last two swapped it is -1 and red, a mirrored mapping. Areas near
			// zero, where the mapping has collapsed, turn blue.
			const float area = d0.x * d1.y - d0.y * d1.x;
			if (std::fabs(area) < 0.0001f) {
				qglColor4f(0, 0, 1, 0.5f);
			} else if (area < 0) {
				qglColor4f(1, 0, 0, 0.5f);
			} else {
				qglColor4f(0, 1, 0, 0.5f);
			}
			qglVertex3fv(a->xyz.ToFloatPtr());
			qglVertex3fv(b->xyz.ToFloatPtr());
			qglVertex3fv(c->xyz.ToFloatPtr());
		}
		qglEnd();
	});
	EndUntextured();
}

void RB_ShowTangentSpace(drawSurf_t **drawSurfs, int numDrawSurfs) {
	const int mode = r_showTangentSpace.GetInteger();
	if (mode == 0) {
		return;
	}
	UntexturedWorld();
	GL_State(GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA);
	ForEachSurface(drawSurfs, numDrawSurfs, [mode](const drawSurf_t *, const srfTriangles_t *tri) {
		qglBegin(GL_TRIANGLES);
		for (int j = 0; j < tri->numIndexes; j++) {
			const zxDrawVert &v = tri->verts[tri->indexes[j]];
			// Mode 1 shows the first tangent, mode 2 the second, and the remaining modes the
			// normal.
			const zxVec3 &vec = mode == 1 ? v.tangents[0] : mode == 2 ? v.tangents[1] : v.normal;
			// Components from -1 to 1 are mapped to 0 to 1, since colours cannot be negative: a
			// vector of (0, 0, 1) shows as (0.5, 0.5, 1).
			qglColor4f(0.5f + 0.5f * vec.x, 0.5f + 0.5f * vec.y, 0.5f + 0.5f * vec.z, 0.5f);
			qglVertex3fv(v.xyz.ToFloatPtr());
		}
		qglEnd();
	});
	EndUntextured();
}

void RB_ShowVertexColor(drawSurf_t **drawSurfs, int numDrawSurfs) {
	if (!r_showVertexColor.GetBool()) {
		return;
	}
	UntexturedWorld();
	GL_State(GLS_DEPTHFUNC_LESS);
	ForEachSurface(drawSurfs, numDrawSurfs, [](const drawSurf_t *, const srfTriangles_t *tri) {
		qglBegin(GL_TRIANGLES);
		for (int j = 0; j < tri->numIndexes; j++) {
			const zxDrawVert &v = tri->verts[tri->indexes[j]];
			// The four stored bytes go out unchanged, alpha included.
			qglColor4ubv(v.color);
			qglVertex3fv(v.xyz.ToFloatPtr());
		}
		qglEnd();
	});
	EndUntextured();
}

// Every surface as lines in the current colour, with the given state.
void RB_Wireframe(drawSurf_t **drawSurfs, int numDrawSurfs, int stateBits) {
	// The polygon mode turns the triangles below into outlines, so an edge shared by two triangles
	// is drawn twice.
	GL_State(stateBits | GLS_POLYMODE_LINE);
	ForEachSurface(drawSurfs, numDrawSurfs, [](const drawSurf_t *, const srfTriangles_t *tri) {
		qglBegin(GL_TRIANGLES);
		for (int j = 0; j < tri->numIndexes; j++) {
			qglVertex3fv(tri->verts[tri->indexes[j]].xyz.ToFloatPtr());
		}
		qglEnd();
	});
}

// Mode 1 outlines the visible triangles, mode 2 the front faces even behind walls, and higher
// modes both sides.
void RB_ShowTris(drawSurf_t **drawSurfs, int numDrawSurfs) {
	const int mode = r_showTris.GetInteger();
	if (mode == 0) {
		return;
	}
	UntexturedWorld();
	qglColor3f(1, 1, 1);
	int depth = GLS_DEPTHFUNC_ALWAYS;
	if (mode == 1) {
		// The lines lie exactly on surfaces already in the depth buffer; pulling them nearer lets
		// them win the "less" test instead of flickering. The other modes ignore depth and need no
		// offset.
		qglPolygonOffset(-1, -2);
		qglEnable(GL_POLYGON_OFFSET_LINE);
		depth = GLS_DEPTHFUNC_LESS;
	} else {
		GL_Cull(mode == 2 ? CT_FRONT_SIDED : CT_TWO_SIDED);
	}
	RB_Wireframe(drawSurfs, numDrawSurfs, depth);
	qglDisable(GL_POLYGON_OFFSET_LINE);
	EndUntextured();
}

void RB_ShowUnsmoothedTangents(drawSurf_t **drawSurfs, int numDrawSurfs) {
	if (!r_showUnsmoothedTangents.GetBool()) {
		return;
	}
	UntexturedWorld();
	GL_State(GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA);
	qglColor4f(0, 1, 0, 0.5f);
	ForEachSurface(drawSurfs, numDrawSurfs, [](const drawSurf_t *surf, const srfTriangles_t *tri) {
		// Surfaces without a material are skipped with those whose material uses smoothed
		// tangents; the rest get a green tint.
		if (surf->material == nullptr || !surf->material->UseUnsmoothedTangents()) {
			return;
		}
		qglBegin(GL_TRIANGLES);
		for (int j = 0; j < tri->numIndexes; j++) {
			qglVertex3fv(tri->verts[tri->indexes[j]].xyz.ToFloatPtr());
		}
		qglEnd();
	});
	EndUntextured();
}

// Names what the viewer looks at: a ray from 16 to 1016 units ahead is traced through the primary
// world. The model's name goes 12 units above the hit in red, the material's name at the hit in
// blue. Nothing is shown without a hit.
void RB_ShowSurfaceInfo() {
	if (!r_showSurfaceInfo.GetBool() || tr.primaryWorld == nullptr || tr.primaryView == nullptr) {
		return;
	}
	const renderView_t &view = tr.primaryView->renderView;
	const zxVec3 start = view.vieworg + view.viewaxis[0] * 16.0f;
	const zxVec3 end = start + view.viewaxis[0] * 1000.0f;
	modelTrace_t mt;
	if (!tr.primaryWorld->Trace(mt, start, end, 0.0f, false, false)) {
		return;
	}
	const zxMat3 &axis = view.viewaxis;
	if (mt.entity != nullptr && mt.entity->hModel != nullptr) {
		tr.primaryWorld->DrawText(mt.entity->hModel->Name(), mt.point + axis[2] * 12.0f, 0.35f, colorRed, axis);
	}
	if (mt.material != nullptr) {
		tr.primaryWorld->DrawText(mt.material->GetName(), mt.point, 0.35f, colorBlue, axis);
	}
}

// Finds the edges that no neighbouring triangle closes. The search compares every edge with all
// triangles of its surface, so the cost grows with the square of the index count.
void RB_ShowEdges(drawSurf_t **drawSurfs, int numDrawSurfs) {
	if (!r_showEdges.GetBool()) {
		return;
	}
	UntexturedWorld();
	GL_State(GLS_DEPTHFUNC_ALWAYS);
	ForEachSurface(drawSurfs, numDrawSurfs, [](const drawSurf_t *, const srfTriangles_t *tri) {
		const glIndex_t *idx = tri->indexes;
		qglBegin(GL_LINES);
		for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
			for (int k = 0; k < 3; k++) {
				const glIndex_t a = idx[j + k], b = idx[j + (k + 1) % 3];
				bool matched = false;
				for (int m = 0; m + 2 < tri->numIndexes && !matched; m += 3) {
					for (int n = 0; n < 3; n++) {
						// Two triangles wound the same way run along their common edge in opposite
						// directions. With (0, 1, 2) and (2, 1, 3), edge 1 to 2 is matched by 2 to
						// 1, and the outer four edges are left to be drawn. Matching is by index,
						// so duplicated vertices at one place count as a gap.
						if (idx[m + n] == b && idx[m + (n + 1) % 3] == a) {
							matched = true;
							break;
						}
					}
				}
				if (!matched) {
					qglVertex3fv(tri->verts[a].xyz.ToFloatPtr());
					qglVertex3fv(tri->verts[b].xyz.ToFloatPtr());
				}
			}
		}
		qglEnd();
		if (tri->silEdges != nullptr) {
			const glIndex_t numPlanes = static_cast<glIndex_t>(tri->numIndexes / 3);
			qglColor3f(1, 0, 0);
			qglBegin(GL_LINES);
			for (int j = 0; j < tri->numSilEdges; j++) {
				const silEdge_t &edge = tri->silEdges[j];
				// Triangles are numbered from 0 to numPlanes - 1, so numPlanes in p2 stands for no
				// triangle, an edge with one side open.
				if (edge.p2 != numPlanes) {
					continue;
				}
				qglVertex3fv(tri->verts[edge.v1].xyz.ToFloatPtr());
				qglVertex3fv(tri->verts[edge.v2].xyz.ToFloatPtr());
			}
			qglEnd();
		}
	});
	EndUntextured();
}

// Draws the normal in blue and the two tangents in red and green from each vertex. The setting's
// size is the length of the lines, and its sign a separate switch: -4 draws lines of 4 units and
// numbers as well.
void RB_ShowNormals(drawSurf_t **drawSurfs, int numDrawSurfs) {
	const float value = r_showNormals.GetFloat();
	if (value == 0.0f) {
		return;
	}
	UntexturedWorld();
	GL_State(r_debugLineDepthTest.GetBool() ? GLS_DEPTHFUNC_LESS : GLS_DEPTHFUNC_ALWAYS);
	const float size = std::fabs(value);
	const bool numbers = value < 0.0f;
	const zxMat3 &viewAxis = backEnd.viewDef->renderView.viewaxis;
	ForEachSurface(drawSurfs, numDrawSurfs, [&](const drawSurf_t *, const srfTriangles_t *tri) {
		qglBegin(GL_LINES);
		for (int j = 0; j < tri->numVerts; j++) {
			const zxDrawVert &v = tri->verts[j];
			const zxVec3 *dirs[3] = { &v.normal, &v.tangents[0], &v.tangents[1] };
			static const float colors[3][3] = { { 0, 0, 1 }, { 1, 0, 0 }, { 0, 1, 0 } };
			for (int k = 0; k < 3; k++) {
				qglColor3fv(colors[k]);
				qglVertex3fv(v.xyz.ToFloatPtr());
				qglVertex3fv((v.xyz + *dirs[k] * size).ToFloatPtr());
			}
		}
		qglEnd();
		if (!numbers) {
			return;
		}
		// The numbers come after qglEnd because RB_DrawText opens its own begin and end pair.
		for (int j = 0; j < tri->numVerts; j++) {
			const zxDrawVert &v = tri->verts[j];
			RB_DrawText(va("%d", j), v.xyz + v.tangents[0] + v.normal * 0.2f, 0.01f, colorWhite, viewAxis, 1);
		}
		for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
			const zxDrawVert &a = tri->verts[tri->indexes[j]], &b = tri->verts[tri->indexes[j + 1]],
							 &c = tri->verts[tri->indexes[j + 2]];
			// Triangle numbers sit at the centroid, lifted slightly along the first corner's
			// normal to stand off the surface.
			const zxVec3 centre = (a.xyz + b.xyz + c.xyz) * (1.0f / 3.0f) + a.normal * 0.2f;
			RB_DrawText(va("%d", j / 3), centre, 0.01f, colorCyan, viewAxis, 1);
		}
	});
	EndUntextured();
}

// Boxes the view's entities: yellow for the bounds on the entity, white for those of its model.
// Mode 2 prints the entity indexes first. Entries without an entity definition are passed over in
// both loops.
void RB_ShowViewEntitys(const viewEntity_t *vModels) {
	const int mode = r_showViewEntitys.GetInteger();
	if (mode == 0) {
		return;
	}
	if (mode == 2) {
		common->Printf("view entities: ");
		for (const viewEntity_t *v = vModels; v != nullptr; v = v->next) {
			if (v->entityDef != nullptr) {
				common->Printf("%i ", v->entityDef->index);
			}
		}
		common->Printf("\n");
	}
	UntexturedWorld();
	GL_State(GLS_DEPTHFUNC_ALWAYS | GLS_POLYMODE_LINE);
	for (const viewEntity_t *v = vModels; v != nullptr; v = v->next) {
		const zxRenderEntityLocal *def = v->entityDef;
		if (def == nullptr) {
			continue;
		}
		qglLoadMatrixf(v->modelViewMatrix);
		// Matrix and recorded space change together, or a later surface of the recorded space
		// would be drawn with this entity's matrix.
		backEnd.currentSpace = v;
		qglColor3f(1, 1, 0);
		RB_DrawBounds(def->referenceBounds);
		// The generated model is preferred where there is one; otherwise the bounds are asked of
		// the model in the parameters.
		const zxRenderModel *model = def->dynamicModel != nullptr ? def->dynamicModel : def->parms.hModel;
		if (model != nullptr) {
			qglColor3f(1, 1, 1);
			RB_DrawBounds(model->Bounds(&def->parms));
		}
	}
	EndUntextured();
}

// Prints the indexes of the view's lights in every non-zero mode. From mode 2 on, it also fills
// the light volumes in translucent blue, and mode 3 adds white outlines visible through walls.
void RB_ShowLights() {
	const int mode = r_showLights.GetInteger();
	if (mode == 0) {
		return;
	}
	common->Printf("volumes: ");
	int count = 0;
	UntexturedWorld();
	for (const viewLight_t *vLight = backEnd.viewDef->viewLights; vLight != nullptr; vLight = vLight->next) {
		count++;
		// Brackets mark the lights whose volume contains the viewer.
		common->Printf(vLight->viewInsideLight ? "[%i] " : "%i ", vLight->lightDef->index);
		const srfTriangles_t *tri = vLight->frustumTris;
		if (tri == nullptr || mode < 2) {
			continue;
		}
		// Set again for each light, because the outlines of mode 3 leave line mode and another
		// depth test behind.
		GL_State(GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA | GLS_DEPTHFUNC_LESS);
		GL_Cull(CT_TWO_SIDED);
		qglColor4f(0, 0, 1, 0.25f);
		RB_DrawElementsImmediate(tri);
		if (mode == 3) {
			GL_State(GLS_POLYMODE_LINE | GLS_DEPTHFUNC_ALWAYS);
			qglColor3f(1, 1, 1);
			RB_DrawElementsImmediate(tri);
		}
	}
	common->Printf(" = %i total\n", count);
	EndUntextured();
}

// Shows at each triangle's centre the directions in which the texture's s (red) and t (green)
// grow. Both are normalised, so their drawn length is the setting and says nothing about texture
// scale.
void RB_ShowTextureVectors(drawSurf_t **drawSurfs, int numDrawSurfs) {
	const float value = r_showTextureVectors.GetFloat();
	if (value == 0.0f) {
		return;
	}
	UntexturedWorld();
	GL_State(GLS_DEPTHFUNC_LESS);
	ForEachSurface(drawSurfs, numDrawSurfs, [value](const drawSurf_t *, const srfTriangles_t *tri) {
		qglBegin(GL_LINES);
		for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
			const zxDrawVert &a = tri->verts[tri->indexes[j]], &b = tri->verts[tri->indexes[j + 1]],
							 &c = tri->verts[tri->indexes[j + 2]];
			zxVec3 normal = (c.xyz - a.xyz).Cross(b.xyz - a.xyz);
			normal.Normalize();
			// The start is lifted 0.1 units along the face normal, to keep the lines from being
			// buried in the triangle under the depth test.
			const zxVec3 mid = (a.xyz + b.xyz + c.xyz) * (1.0f / 3.0f) + normal * 0.1f;
			const zxVec3 d0 = b.xyz - a.xyz, d1 = c.xyz - a.xyz;
			const zxVec2 t0 = b.st - a.st, t1 = c.st - a.st;
			const float area = t0.x * t1.y - t0.y * t1.x;
			// Without area in texture space the equations below have no solution, and the division
			// would fail.
			if (area == 0.0f) {
				continue;
			}
			const float inva = 1.0f / area;
			// Solves d0 = t0.x * s + t0.y * t and d1 = t1.x * s + t1.y * t for the two directions.
			// With t0 = (1, 0) and t1 = (0, 1) the area is 1, so s is simply d0 and t is d1.
			zxVec3 s = (d0 * t1.y - d1 * t0.y) * inva;
			zxVec3 t = (d1 * t0.x - d0 * t1.x) * inva;
			s.Normalize();
			t.Normalize();
			qglColor3f(1, 0, 0);
			qglVertex3fv(mid.ToFloatPtr());
			qglVertex3fv((mid + s * value).ToFloatPtr());
			qglColor3f(0, 1, 0);
			qglVertex3fv(mid.ToFloatPtr());
			qglVertex3fv((mid + t * value).ToFloatPtr());
		}
		qglEnd();
	});
	EndUntextured();
}

// Joins each vertex to the centre of its dominant triangle, the one made with the v2 and v3 stored
// for it. Surfaces without that table are skipped.
void RB_ShowDominantTris(drawSurf_t **drawSurfs, int numDrawSurfs) {
	if (!r_showDominantTri.GetBool()) {
		return;
	}
	UntexturedWorld();
	GL_State(GLS_DEPTHFUNC_LESS);
	qglPolygonOffset(-1, -2);
	qglEnable(GL_POLYGON_OFFSET_LINE);
	qglColor3f(1, 1, 0);
	ForEachSurface(drawSurfs, numDrawSurfs, [](const drawSurf_t *, const srfTriangles_t *tri) {
		if (tri->dominantTris == nullptr) {
			return;
		}
		qglBegin(GL_LINES);
		for (int j = 0; j < tri->numVerts; j++) {
			const dominantTri_t &d = tri->dominantTris[j];
			// A partner index outside the vertex array is ignored instead of being read.
			if (static_cast<int>(d.v2) >= tri->numVerts || static_cast<int>(d.v3) >= tri->numVerts) {
				continue;
			}
			const zxVec3 &p = tri->verts[j].xyz;
			const zxVec3 mid = (p + tri->verts[d.v2].xyz + tri->verts[d.v3].xyz) * (1.0f / 3.0f);
			qglVertex3fv(p.ToFloatPtr());
			qglVertex3fv(mid.ToFloatPtr());
		}
		qglEnd();
	});
	qglDisable(GL_POLYGON_OFFSET_LINE);
	EndUntextured();
}

// An image drawn at (x, y) of a 0..1 screen, untextured, depth func always.
void DrawScreenPixels(float x, float y, int width, int height, GLenum format, GLenum type, const void *data) {
	GL_State(GLS_DEPTHFUNC_ALWAYS);
	qglMatrixMode(GL_PROJECTION);
	qglPushMatrix();
	// Both matrices are saved and replaced, so the position is a fraction of the window from its
	// lower left corner. The image itself is drawn pixel for pixel and is not scaled to it.
	qglLoadIdentity();
	qglOrtho(0, 1, 0, 1, -1, 1);
	qglMatrixMode(GL_MODELVIEW);
	qglPushMatrix();
	qglLoadIdentity();
	qglDisable(GL_TEXTURE_2D);
	qglColor3f(1, 1, 1);
	qglRasterPos2f(x, y);
	qglDrawPixels(width, height, format, type, data);
	qglPopMatrix();
	qglMatrixMode(GL_PROJECTION);
	qglPopMatrix();
	qglMatrixMode(GL_MODELVIEW);
	qglEnable(GL_TEXTURE_2D);
	// A null space matches no surface, so the next RB_SimpleSurfaceSetup has to load its matrix.
	backEnd.currentSpace = nullptr;
	GL_State(GLS_DEFAULT);
}

const int GAMMA_SIZE = 512;

int GammaGrey(int column, int bias) {
	// Steps grow by half: columns 0 to 3 give 64, 96, 144 and 216 before the bias. The clamp keeps
	// the result within a byte for other inputs.
	const int v = static_cast<int>(64.0 * std::pow(1.5, column) + bias);
	return std::min(255, std::max(0, v));
}

// Builds a chart of eight bands of 64 rows, four columns wide, to judge the display's response by
// eye. Band 0 holds the grey steps of GammaGrey. Row 0 is the lowest on screen, since OpenGL takes
// pixel rows from the bottom up.
void RB_TestGamma() {
	if (r_testGamma.GetFloat() <= 0.0f) {
		return;
	}
	byte *image = static_cast<byte *>(R_StaticAlloc(GAMMA_SIZE * GAMMA_SIZE * 4));
	memset(image, 0, GAMMA_SIZE * GAMMA_SIZE * 4);
	for (int row = 0; row < GAMMA_SIZE; row++) {
		const int band = row / 64;
		for (int col = 0; col < GAMMA_SIZE; col++) {
			const int c = col / 128;
			int value;
			if (band == 0) {
				value = GammaGrey(c, 0);
			} else if (row % 64 < 32) {
				// Half of a band is flat and the other half a checkerboard of two values with
				// nearly the same mean. In column 1 the flat part is 96 and the pattern 64 and
				// 127, averaging 95.5; a visible difference in brightness comes from the display's
				// curve.
				value = 32 + 64 * c;
			} else {
				value = ((row + col) & 1) ? 64 * c + 63 : 64 * c;
			}
			byte *p = image + (row * GAMMA_SIZE + col) * 4;
			for (int ch = 0; ch < 3; ch++) {
				// The band number serves as a mask of channels: band 1 is red, 2 green, 4 blue,
				// and 7 all three. Channels left out keep the zero of the memset.
				if (band == 0 || (band & (1 << ch)) != 0) {
					p[ch] = static_cast<byte>(value);
				}
			}
		}
	}
	DrawScreenPixels(0.01f, 0.01f, GAMMA_SIZE, GAMMA_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, image);
	R_StaticFree(image);
}

void RB_TestGammaBias() {
	if (r_testGammaBias.GetFloat() <= 0.0f) {
		return;
	}
	byte *image = static_cast<byte *>(R_StaticAlloc(GAMMA_SIZE * GAMMA_SIZE * 4));
	memset(image, 0, GAMMA_SIZE * GAMMA_SIZE * 4);
	for (int row = 0; row < GAMMA_SIZE; row++) {
		// The eight bands run from -40 to 30 in steps of 10, so the first column goes from 24 to
		// 94.
		const int bias = -40 + 10 * (row / 64);
		for (int col = 0; col < GAMMA_SIZE; col++) {
			byte *p = image + (row * GAMMA_SIZE + col) * 4;
			p[0] = p[1] = p[2] = static_cast<byte>(GammaGrey(col / 128, bias));
		}
	}
	DrawScreenPixels(0.01f, 0.01f, GAMMA_SIZE, GAMMA_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, image);
	R_StaticFree(image);
}

void RB_TestImage() {
	zxImage *image = tr.testImage;
	if (image == nullptr) {
		return;
	}
	float x, y, w, h;
	// A test video writes its current frame into the test image and uses a fixed half by half
	// area; a still image is fitted by its own proportions.
	if (tr.testVideo != nullptr) {
		const int ms = static_cast<int>((backEnd.viewDef->floatTime - tr.testVideoStartTime) * 1000.0f);
		const cinData_t cin = tr.testVideo->ImageForTime(ms);
		if (cin.image == nullptr) {
			// With no frame for this time the image falls back to its default, and nothing is
			// drawn.
			image->MakeDefault();
			return;
		}
		image->UploadScratch(cin.image, cin.imageWidth, cin.imageHeight);
		x = 0.25f;
		y = 0.0f;
		w = 0.5f;
		h = 0.5f;
	} else {
		const float m = static_cast<float>(std::max(image->uploadWidth, image->uploadHeight));
		if (m <= 0.0f || glConfig.vidWidth <= 0) {
			return;
		}
		// The longer side spans half the window's height, and the height to width ratio keeps
		// pixels square. A 256 by 128 image at 1600 by 900 gets a half width of 0.140625 and a
		// height of 0.25, which is 450 by 225 pixels.
		const float halfWidth = static_cast<float>(glConfig.vidHeight) / glConfig.vidWidth *
								(static_cast<float>(image->uploadWidth) * 0.25f / m);
		h = 2.0f * static_cast<float>(image->uploadHeight) * 0.25f / m;
		x = 0.5f - halfWidth;
		y = 0.0f;
		w = 2.0f * halfWidth;
	}
	qglLoadIdentity();
	qglMatrixMode(GL_PROJECTION);
	GL_State(GLS_DEPTHFUNC_ALWAYS | GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA);
	qglColor3f(1, 1, 1);
	qglPushMatrix();
	qglLoadIdentity();
	qglOrtho(0, 1, 0, 1, -1, 1);
	image->Bind();
	qglBegin(GL_QUADS);
	// The t coordinate runs against y, so the image's first row appears at the top.
	qglTexCoord2f(0, 1);
	qglVertex2f(x, y);
	qglTexCoord2f(0, 0);
	qglVertex2f(x, y + h);
	qglTexCoord2f(1, 0);
	qglVertex2f(x + w, y + h);
	qglTexCoord2f(1, 1);
	qglVertex2f(x + w, y);
	qglEnd();
	qglPopMatrix();
	qglMatrixMode(GL_MODELVIEW);
	backEnd.currentSpace = nullptr;
	GL_State(GLS_DEFAULT);
}

void RB_ShowPortals() {
	if (!r_showPortals.GetBool() || backEnd.viewDef->renderWorld == nullptr) {
		return;
	}
	RB_SimpleWorldSetup();
	globalImages->BindNull();
	// Portals are shown through walls, so the depth test is off around the call and back on
	// afterwards.
	qglDisable(GL_DEPTH_TEST);
	backEnd.viewDef->renderWorld->ShowPortals();
	qglEnable(GL_DEPTH_TEST);
	GL_State(GLS_DEFAULT);
}

// Lays black wireframes over the view, then adds the silhouette edges of the lights' shadow
// volumes on top in red.
void RB_ShowSilhouette(drawSurf_t **drawSurfs, int numDrawSurfs) {
	if (!r_showSilhouette.GetBool()) {
		return;
	}
	UntexturedWorld();
	qglColor3f(0, 0, 0);
	GL_Cull(CT_TWO_SIDED);
	RB_Wireframe(drawSurfs, numDrawSurfs, GLS_DEPTHFUNC_ALWAYS);
	// Additive blending lets lights pile up: one line gives half red, and two on the same pixel
	// give full red.
	GL_State(GLS_SRCBLEND_ONE | GLS_DSTBLEND_ONE | GLS_DEPTHFUNC_ALWAYS);
	qglColor3f(0.5f, 0, 0);
	ForEachLightSurface(true, [](const drawSurf_t *surf) {
		RB_SimpleSurfaceSetup(surf);
		const srfTriangles_t *tri = surf->geo;
		if (tri->shadowCache == nullptr) {
			return;
		}
		qglVertexPointer(4, GL_FLOAT, sizeof(shadowCache_t), vertexCache.Position(tri->shadowCache));
		qglBegin(GL_LINES);
		for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
			const int i1 = tri->indexes[j], i2 = tri->indexes[j + 1], i3 = tri->indexes[j + 2];
			// Picks the triangles with two even indexes and one odd, and draws the line between
			// the even ones: (0, 2, 3) draws 0 to 2. Triangles with another mix, such as caps of
			// one parity, are passed over.
			if ((i1 & 1) + (i2 & 1) + (i3 & 1) != 1) {
				continue;
			}
			if ((i1 & 1) + (i2 & 1) == 0) {
				qglArrayElement(i1);
				qglArrayElement(i2);
			} else if ((i1 & 1) + (i3 & 1) == 0) {
				qglArrayElement(i1);
				qglArrayElement(i3);
			}
		}
		qglEnd();
	});
	EndUntextured();
}

// Replaces the picture with a greyscale of the depth buffer, near surfaces dark and far ones
// bright.
void RB_ShowDepthBuffer() {
	if (!r_showDepth.GetBool()) {
		return;
	}
	const int w = glConfig.vidWidth, h = glConfig.vidHeight;
	if (w <= 0 || h <= 0) {
		return;
	}
	float *depth = static_cast<float *>(R_StaticAlloc(w * h * sizeof(float)));
	memset(depth, 0, w * h * sizeof(float));
	qglReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
	for (int i = 0; i < w * h; i++) {
		const float d = depth[i];
		// Spreads out depths that crowd towards 1: 0 becomes about 0.001, 0.9895 becomes 0.1 and
		// 0.9985 reaches 1, the brightest the screen shows. The limit at 0.9994 stays clear of
		// 0.9995, where the divisor is zero and then changes sign.
		depth[i] = d < 0.9994f ? -0.001f / (d - 0.9995f) : 10.004303f;
	}
	DrawScreenPixels(0.0f, 0.0f, w, h, GL_LUMINANCE, GL_FLOAT, depth);
	R_StaticFree(depth);
}

// Recolours the window by the brightest channel of each pixel, from red over green to blue. It
// reads what is in the buffer, so overlays drawn before it are recoloured too.
void RB_ShowIntensity() {
	if (!r_showIntensity.GetBool()) {
		return;
	}
	const int w = glConfig.vidWidth, h = glConfig.vidHeight;
	if (w <= 0 || h <= 0) {
		return;
	}
	byte *colors = static_cast<byte *>(R_StaticAlloc(w * h * 4));
	memset(colors, 0, w * h * 4);
	qglReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, colors);
	for (int i = 0; i < w * h; i++) {
		byte *p = colors + i * 4;
		const int c = std::max(std::max(p[0], p[1]), p[2]);
		// Two ramps meet at green: 64 gives (128, 128, 0), 127 gives (2, 254, 0), 128 gives (0,
		// 254, 0) and 255 gives (0, 0, 254). The masks wrap 256 to 0, so a black pixel stays
		// black.
		if (c > 127) {
			p[0] = 0;
			p[1] = static_cast<byte>((510 - 2 * c) & 255);
			p[2] = static_cast<byte>((2 * c) & 255);
		} else {
			p[0] = static_cast<byte>((256 - 2 * c) & 255);
			p[1] = static_cast<byte>((2 * c) & 255);
			p[2] = 0;
		}
	}
	DrawScreenPixels(0.0f, 0.0f, w, h, GL_RGBA, GL_UNSIGNED_BYTE, colors);
	R_StaticFree(colors);
}

// Debug lines and texts: world space, untextured, the lines without depth test first.
void BeginDebugQueue() {
	UntexturedWorld();
	GL_State(GLS_POLYMODE_LINE | GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA);
	// Widths outside 1 to 10 are brought to the nearer end.
	const int width = std::min(10, std::max(1, r_debugLineWidth.GetInteger()));
	qglLineWidth(static_cast<float>(width));
}

void SetDebugDepthTest(bool on) {
	if (on) {
		// The test is switched here directly and not through GL_State; EndDebugQueue turns it on
		// again whatever the last pass used.
		qglEnable(GL_DEPTH_TEST);
		qglDepthFunc(GL_LEQUAL);
	} else {
		qglDisable(GL_DEPTH_TEST);
	}
}

void EndDebugQueue() {
	qglEnable(GL_DEPTH_TEST);
	qglLineWidth(1);
	GL_State(GLS_DEFAULT);
	EndUntextured();
}

// An entry of one world shows only on that world's views.
bool OfThisView(const void *world) {
	// Entries without a world pass on every view, and so does everything when no view is set.
	return world == nullptr || backEnd.viewDef == nullptr || world == backEnd.viewDef->renderWorld;
}

void RB_ShowDebugLines() {
	if (rb_numDebugLines == 0) {
		return;
	}
	BeginDebugQueue();
	for (int pass = 0; pass < 2; pass++) {
		const bool depthPass = pass == 1;
		// The first pass takes the lines that asked for no depth test, yet the setting can force
		// the test on them as well. Both passes walk the whole queue and leave it intact, so other
		// views can show the same lines; expiry is left to RB_ClearDebugLines.
		SetDebugDepthTest(depthPass || r_debugLineDepthTest.GetBool());
		qglBegin(GL_LINES);
		for (int i = 0; i < rb_numDebugLines; i++) {
			const debugLine_t &line = rb_debugLines[i];
			if (line.depthTest != depthPass || !OfThisView(line.world)) {
				continue;
			}
			// Lines of the depth pass use their alpha for blending; the others are sent without it
			// and come out opaque.
			if (depthPass) {
				qglColor4fv(line.rgb.ToFloatPtr());
			} else {
				qglColor3fv(line.rgb.ToFloatPtr());
			}
			qglVertex3fv(line.start.ToFloatPtr());
			qglVertex3fv(line.end.ToFloatPtr());
		}
		qglEnd();
	}
	EndDebugQueue();
}

void RB_ShowDebugText() {
	if (rb_numDebugText == 0) {
		return;
	}
	BeginDebugQueue();
	for (int pass = 0; pass < 2; pass++) {
		const bool depthPass = pass == 1;
		SetDebugDepthTest(depthPass || r_debugLineDepthTest.GetBool());
		for (int i = 0; i < rb_numDebugText; i++) {
			const debugText_t &t = rb_debugText[i];
			if (!OfThisView(t.world)) {
				continue;
			}
			if (t.depthTest == depthPass) {
				// Unlike the lines, texts are not gathered in a common begin and end pair, because
				// RB_DrawText opens one per text.
				RB_DrawText(t.text.c_str(), t.origin, t.scale, t.color, t.viewAxis, t.align);
			}
		}
	}
	EndDebugQueue();
}

void RB_ShowDebugPolygons() {
	if (rb_numDebugPolygons == 0) {
		return;
	}
	UntexturedWorld();
	qglDisable(GL_STENCIL_TEST);
	qglEnable(GL_DEPTH_TEST);
	if (r_debugPolygonFilled.GetBool()) {
		GL_State(GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA | GLS_DEPTHMASK | GLS_DEPTHFUNC_LESS);
		// Filled or outlined, the polygons are pulled slightly nearer so that those lying on a
		// wall stay visible. The offset has a separate switch for each polygon mode, and both are
		// turned off after the loop.
		qglPolygonOffset(-1, -2);
		qglEnable(GL_POLYGON_OFFSET_FILL);
	} else {
		GL_State(GLS_POLYMODE_LINE | GLS_DEPTHFUNC_LESS);
		qglPolygonOffset(-1, -2);
		qglEnable(GL_POLYGON_OFFSET_LINE);
	}
	for (int i = 0; i < rb_numDebugPolygons; i++) {
		const debugPolygon_t &poly = rb_debugPolygons[i];
		if (!OfThisView(poly.world)) {
			continue;
		}
		qglColor4fv(poly.rgb.ToFloatPtr());
		qglBegin(GL_POLYGON);
		// A polygon whose slot kept no points sends no vertices and leaves no trace.
		for (int j = 0; j < poly.winding.GetNumPoints(); j++) {
			qglVertex3fv(poly.winding[j].ToFloatPtr());
		}
		qglEnd();
	}
	qglDisable(GL_POLYGON_OFFSET_FILL);
	qglDisable(GL_POLYGON_OFFSET_LINE);
	qglDepthRange(0, 1);
	EndUntextured();
}

} // namespace

void RB_RenderDebugTools(drawSurf_t **drawSurfs, int numDrawSurfs) {
	// 2D views have nothing to show.
	if (backEnd.viewDef->viewEntitys == nullptr) {
		return;
	}
	// Starts from a known state and space; the tools then run in a fixed order, drawing over one
	// another. Those that replace the whole picture, such as the depth and intensity displays,
	// come before the queued lines, texts and polygons, which would otherwise be covered.
	GL_State(GLS_DEFAULT);
	RB_SimpleWorldSetup();
	RB_ShowLightCount();
	RB_ShowShadowCount();
	RB_ShowTexturePolarity(drawSurfs, numDrawSurfs);
	RB_ShowTangentSpace(drawSurfs, numDrawSurfs);
	RB_ShowVertexColor(drawSurfs, numDrawSurfs);
	RB_ShowTris(drawSurfs, numDrawSurfs);
	RB_ShowUnsmoothedTangents(drawSurfs, numDrawSurfs);
	RB_ShowSurfaceInfo();
	RB_ShowEdges(drawSurfs, numDrawSurfs);
	RB_ShowNormals(drawSurfs, numDrawSurfs);
	RB_ShowViewEntitys(backEnd.viewDef->viewEntitys);
	RB_ShowLights();
	RB_ShowTextureVectors(drawSurfs, numDrawSurfs);
	RB_ShowDominantTris(drawSurfs, numDrawSurfs);
	RB_TestGamma();
	RB_TestGammaBias();
	RB_TestImage();
	RB_ShowPortals();
	RB_ShowSilhouette(drawSurfs, numDrawSurfs);
	RB_ShowDepthBuffer();
	RB_ShowIntensity();
	RB_ShowDebugLines();
	RB_ShowDebugText();
	RB_ShowDebugPolygons();
	RB_ShowTrace(drawSurfs, numDrawSurfs);
}

// [SECTION] Overdraw

void RB_ShowOverdraw() {
	// Has to run before the view's surfaces are drawn, since it works by changing their materials
	// and the surface list. Without the test material the view is left untouched.
	const int mode = r_showOverDraw.GetInteger();
	if (mode == 0) {
		return;
	}
	const zxMaterial *material = declManager->FindMaterial("textures/common/overdrawtest", false);
	if (material == nullptr) {
		return;
	}
	viewDef_t *view = const_cast<viewDef_t *>(backEnd.viewDef);
	// Counted first, because the new list is allocated once at its full size: ordinary surfaces,
	// then interactions.
	int interactions = 0;
	for (const viewLight_t *vLight = view->viewLights; vLight != nullptr; vLight = vLight->next) {
		for (const drawSurf_t *list : { vLight->localInteractions, vLight->globalInteractions }) {
			for (const drawSurf_t *s = list; s != nullptr; s = s->nextOnLight) {
				interactions++;
			}
		}
	}
	const int numGeometry = view->numDrawSurfs;
	drawSurf_t **newList =
		static_cast<drawSurf_t **>(R_FrameAlloc((numGeometry + interactions) * static_cast<int>(sizeof(drawSurf_t *))));
	int n = 0;
	for (int i = 0; i < numGeometry; i++) {
		// This writes to the view's own surfaces, so the replaced materials take effect in every
		// mode, also in those that keep the old list.
		view->drawSurfs[i]->material = material;
		newList[n++] = view->drawSurfs[i];
	}
	for (viewLight_t *vLight = view->viewLights; vLight != nullptr; vLight = vLight->next) {
		for (drawSurf_t *list : { vLight->localInteractions, vLight->globalInteractions }) {
			for (drawSurf_t *s = list; s != nullptr; s = s->nextOnLight) {
				s->material = material;
				newList[n++] = s;
			}
		}
		// Emptied once their surfaces are in the new list, so the lights no longer draw these
		// interactions themselves.
		vLight->localInteractions = nullptr;
		vLight->globalInteractions = nullptr;
	}
	switch (mode) {
	case 1:
		view->drawSurfs = newList;
		view->numDrawSurfs = numGeometry;
		break;
	case 2:
		// The interactions start right after the ordinary surfaces. With 100 surfaces and 40
		// interactions, mode 1 shows entries 0 to 99, mode 2 entries 100 to 139, and mode 3 all
		// 140.
		view->drawSurfs = newList + numGeometry;
		view->numDrawSurfs = interactions;
		break;
	case 3:
		view->drawSurfs = newList;
		view->numDrawSurfs = numGeometry + interactions;
		break;
	default:
		break;
	}
}

// [SECTION] Traces

void RB_DrawExpandedTriangles(const srfTriangles_t *tri, const float radius, const zxVec3 &vieworg) {
	// Outlines every triangle grown by radius in its plane, with the corners rounded. The eye
	// position must be in the same local space as the vertices.
	for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
		const zxVec3 p[3] = { tri->verts[tri->indexes[i]].xyz, tri->verts[tri->indexes[i + 1]].xyz,
							  tri->verts[tri->indexes[i + 2]].xyz };
		const zxVec3 dir[6] = { p[0] - p[1], p[1] - p[2], p[2] - p[0] };
		zxPlane plane;
		plane.SetNormal(dir[0].Cross(dir[1]));
		plane.FitThroughPoint(p[0]);
		// This normal is opposite to the (c - a) x (b - a) used in RB_ShowTextureVectors, so a
		// positive distance means the triangle is seen from behind.
		if (plane.Distance(vieworg) > 0.0f) {
			continue;
		}
		zxVec3 normal = plane.Normal();
		normal.Normalize();
		// The outward normal of each edge j (from corner j to corner j + 1).
		zxVec3 edgeNormal[3];
		for (int j = 0; j < 3; j++) {
			edgeNormal[j] = (p[(j + 1) % 3] - p[j]).Cross(normal);
			edgeNormal[j].Normalize();
			// Corner j + 2 lies opposite edge j. A normal pointing towards it faces inwards and is
			// turned round, so the result doesn't depend on the winding.
			if (edgeNormal[j] * (p[j] - p[(j + 2) % 3]) < 0.0f) {
				edgeNormal[j] = -edgeNormal[j];
			}
		}
		qglBegin(GL_LINE_LOOP);
		for (int j = 0; j < 3; j++) {
			const zxVec3 &incoming = edgeNormal[(j + 2) % 3];
			const zxVec3 &outgoing = edgeNormal[j];
			zxVec3 bisector = incoming + outgoing;
			bisector.Normalize();
			zxVec3 half1 = incoming + bisector, half2 = bisector + outgoing;
			half1.Normalize();
			half2.Normalize();
			// Five directions round off a corner between its two edge normals. In an equilateral
			// triangle these are 120 degrees apart, so the fan steps by 30 degrees; three corners
			// make a loop of 15 points.
			const zxVec3 *fan[5] = { &incoming, &half1, &bisector, &half2, &outgoing };
			for (const zxVec3 *d : fan) {
				qglVertex3fv((p[j] + *d * radius).ToFloatPtr());
			}
		}
		qglEnd();
	}
}

// Traces 4000 units ahead from the eye through the view's surfaces one by one, tinting red those
// whose bounds the line meets and marking hits with a small box. There is no search for the
// nearest hit: each surface shows its own.
void RB_ShowTrace(drawSurf_t **drawSurfs, int numDrawSurfs) {
	const int mode = r_showTrace.GetInteger();
	if (mode == 0) {
		return;
	}
	// Mode 2 traces with a thickness of 5 and also draws the grown triangles; other modes use a
	// bare line.
	const float radius = mode == 2 ? 5.0f : 0.0f;
	const zxVec3 start = backEnd.viewDef->renderView.vieworg;
	const zxVec3 end = start + 4000.0f * backEnd.viewDef->renderView.viewaxis[0];
	qglDisableClientState(GL_TEXTURE_COORD_ARRAY);
	GL_TexEnv(GL_MODULATE);
	// Modulating with white leaves the set colours as they are, so no texture coordinates are
	// needed.
	globalImages->whiteImage->Bind();
	for (int i = 0; i < numDrawSurfs; i++) {
		const drawSurf_t *surf = drawSurfs[i];
		const srfTriangles_t *tri = surf->geo;
		if (tri == nullptr || tri->verts == nullptr || tri->numVerts == 0 || tri->numIndexes == 0) {
			continue;
		}
		zxVec3 localStart, localEnd;
		// The ray is moved into the surface's space, so its vertices and bounds can be tested as
		// stored.
		R_GlobalPointToLocal(surf->space->modelMatrix, start, localStart);
		R_GlobalPointToLocal(surf->space->modelMatrix, end, localEnd);
		// A copy is grown by the radius, so a thick trace that grazes the surface isn't rejected;
		// the box drawn below still shows the stored bounds.
		zxBounds bounds = tri->bounds;
		bounds.ExpandSelf(radius);
		if (!bounds.LineIntersection(localStart, localEnd)) {
			continue;
		}
		qglLoadMatrixf(surf->space->modelViewMatrix);
		backEnd.currentSpace = surf->space;
		GL_State(GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA);
		qglColor4f(1, 0, 0, 0.25f);
		RB_DrawElementsImmediate(tri);
		GL_State(GLS_POLYMODE_LINE | GLS_DEPTHFUNC_ALWAYS);
		qglColor4f(1, 1, 1, 1);
		RB_DrawBounds(tri->bounds);
		if (radius != 0.0f) {
			qglColor4f(0.5f, 0.5f, 1, 1);
			RB_DrawExpandedTriangles(tri, radius, localStart);
		}
		const localTrace_t hit = R_LocalTrace(localStart, localEnd, radius, tri);
		// A fraction of 1 means the end was reached without a hit. The hit point is local, which
		// fits the matrix loaded for this surface.
		if (hit.fraction < 1.0f) {
			qglColor4f(1, 1, 1, 1);
			RB_DrawBounds(zxBounds(hit.point).Expand(1.0f));
		}
	}
	qglEnableClientState(GL_TEXTURE_COORD_ARRAY);
	GL_State(GLS_DEFAULT);
}
