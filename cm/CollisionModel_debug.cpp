// Contents names, model statistics, the collision variables, debug drawing and the timing
// test.

#include <cstring>

#include <algorithm>
#include <vector>

#include "cm/CollisionModel_local.h"
#include "cm/SessionLink.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "sys/Sys.h"
#include "zxlib/Lexer.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Random.h"

// Turns contents bits into names and back, prints model memory figures, draws collision models as
// debug arrows or polygons, and times batches of traces. The two parallel tables below serve both
// the text conversions and the drawing filter. Drawing starts in DrawModel, which moves the viewer
// into model space and raises checkCount; DrawNodePolygons then walks the tree, and it and
// DrawPolygon compare marks with that count so that shared polygons and edges are not drawn twice.
// The timing totals outlive a call to DebugOutput and grow until a reset is asked for.
const char *cm_contentsNameByIndex[] = {
	"none", "solid", "opaque", "water", "playerclip", "monsterclip", "moveableclip", "ikclip", "blood", "body",
	"projectile", "corpse", "rendermodel", "trigger", "aas_solid", "aas_obstacle", "flashlight_trigger", "forcefield",
	"aelobridge", "areaportal", "nocsg", "block_radiusdamage", "shootable", "deathvolume", "vehicleclip",
	"owner_to_owner", "game_portal", "shootablebyarrow", "hunterclip", nullptr
};

// Entry i is the flag for name i, so a new contents kind needs an entry at the same place in both
// tables; the assert compares lengths, not order. Index 0 holds -1, all bits set, so that the draw
// mask "none" filters no contents kind out, and the text conversions start at index 1 to step over
// it. The closing 0 ends the loop in StringFromContents, as the null name ends the one in
// ContentsFromString.
int cm_contentsFlagByIndex[] = {
	-1, CONTENTS_SOLID, CONTENTS_OPAQUE, CONTENTS_WATER, CONTENTS_PLAYERCLIP, CONTENTS_MONSTERCLIP,
	CONTENTS_MOVEABLECLIP, CONTENTS_IKCLIP, CONTENTS_BLOOD, CONTENTS_BODY, CONTENTS_PROJECTILE, CONTENTS_CORPSE,
	CONTENTS_RENDERMODEL, CONTENTS_TRIGGER, CONTENTS_AAS_SOLID, CONTENTS_AAS_OBSTACLE, CONTENTS_FLASHLIGHT_TRIGGER,
	CONTENTS_FORCEFIELD, CONTENTS_AELOBRIDGE, CONTENTS_AREAPORTAL, CONTENTS_NOCSG, CONTENTS_BLOCK_RADIUSDAMAGE,
	CONTENTS_SHOOTABLE, CONTENTS_DEATHVOLUME, CONTENTS_VEHICLECLIP, CONTENTS_OWNER_TO_OWNER, CONTENTS_GAME_PORTAL,
	CONTENTS_SHOOTABLEBYARROW, CONTENTS_HUNTERCLIP, 0
};

static_assert(sizeof(cm_contentsNameByIndex) / sizeof(cm_contentsNameByIndex[0]) ==
				  sizeof(cm_contentsFlagByIndex) / sizeof(cm_contentsFlagByIndex[0]),
			  "one flag per contents name");

// DrawNodePolygons uses the integer value as an index into cm_contentsFlagByIndex, so the
// permitted strings have to be this same name table.
zxCVar cm_drawMask("cm_drawMask", "none", CVAR_GAME, "collision mask", cm_contentsNameByIndex,
				   zxCmdSystem::ArgCompletion_String<cm_contentsNameByIndex>);
zxCVar cm_drawColor("cm_drawColor", "1 0 0 .5", CVAR_GAME, "color used to draw the collision models");
zxCVar cm_drawFilled("cm_drawFilled", "0", CVAR_GAME | CVAR_BOOL, "draw filled polygons");
zxCVar cm_drawInternal("cm_drawInternal", "1", CVAR_GAME | CVAR_BOOL, "draw internal edges green");
zxCVar cm_drawNormals("cm_drawNormals", "0", CVAR_GAME | CVAR_BOOL, "draw polygon and edge normals");
zxCVar cm_backFaceCull("cm_backFaceCull", "0", CVAR_GAME | CVAR_BOOL, "cull back facing polygons");
zxCVar cm_debugCollision("cm_debugCollision", "0", CVAR_GAME | CVAR_BOOL, "debug the collision detection");

// The timing test's settings.
static zxCVar cm_testCollision("cm_testCollision", "0", CVAR_GAME | CVAR_BOOL, "");
static zxCVar cm_testRotation("cm_testRotation", "1", CVAR_GAME | CVAR_BOOL, "");
static zxCVar cm_testModel("cm_testModel", "0", CVAR_GAME | CVAR_INTEGER, "");
// Traces per batch. DebugOutput lowers it to CM_MAX_TEST_TIMES and does nothing when it is below
// 1.
static zxCVar cm_testTimes("cm_testTimes", "1000", CVAR_GAME | CVAR_INTEGER, "");
// When set, one random point is repeated for the whole batch; when clear, each trace gets a point
// of its own.
static zxCVar cm_testRandomMany("cm_testRandomMany", "0", CVAR_GAME | CVAR_BOOL, "");
// Start point while cm_testWalk is off. While that is on, DebugOutput overwrites this text with
// the position it is given, so switching it off goes on testing from the last place.
static zxCVar cm_testOrigin("cm_testOrigin", "0 0 0", CVAR_GAME, "");
static zxCVar cm_testReset("cm_testReset", "0", CVAR_GAME | CVAR_BOOL, "");
// Minimum x y z, then maximum x y z: the default is a box 32 by 32 and 64 high.
static zxCVar cm_testBox("cm_testBox", "-16 -16 0 16 16 64", CVAR_GAME, "");
static zxCVar cm_testBoxRotation("cm_testBoxRotation", "0 0 0", CVAR_GAME, "");
static zxCVar cm_testWalk("cm_testWalk", "1", CVAR_GAME | CVAR_BOOL, "");
static zxCVar cm_testLength("cm_testLength", "1024", CVAR_GAME | CVAR_FLOAT, "");
// Spread of the rotation centres around the start point; cm_testLength is the spread of the
// translation end points.
static zxCVar cm_testRadius("cm_testRadius", "64", CVAR_GAME | CVAR_FLOAT, "");
static zxCVar cm_testAngle("cm_testAngle", "60", CVAR_GAME | CVAR_FLOAT, "");

// [SECTION] contents names

int zxCollisionModelManagerLocal::ContentsFromString(const char *string) {
	// errors and warnings off: an odd character in the text is only a name that matches nothing
	zxLexer src(LEXFL_NOERRORS | LEXFL_NOWARNINGS);
	src.LoadMemory(string, static_cast<int>(strlen(string)), "ContentsFromString");
	int contents = 0;
	zxToken token;
	while (src.ReadToken(&token)) {
		if (token == ",") {
			continue;
		}
		// The match ignores case, and a word that is not in the table adds nothing: "Solid, foo"
		// gives CONTENTS_SOLID, and "none" gives 0 because the search starts at 1.
		for (int i = 1; cm_contentsNameByIndex[i] != nullptr; i++) {
			if (token.Icmp(cm_contentsNameByIndex[i]) == 0) {
				contents |= cm_contentsFlagByIndex[i];
				break;
			}
		}
	}
	return contents;
}

const char *zxCollisionModelManagerLocal::StringFromContents(const int contents) {
	// The result lives in one buffer shared by all calls. The next call overwrites it, so it has
	// to be used or copied before then; WriteBrushes prints it at once.
	static char contentsString[1024];
	int length = 0;
	contentsString[0] = '\0';
	for (int i = 1; cm_contentsFlagByIndex[i] != 0; i++) {
		if (!(contents & cm_contentsFlagByIndex[i])) {
			continue;
		}
		// A comma goes in when a name already stands there and both the comma and the terminator
		// fit. For solid and playerclip, "solid" makes length 5, the comma 6 and "playerclip" 16.
		if (length != 0 && length < static_cast<int>(sizeof(contentsString)) - 1) {
			contentsString[length++] = ',';
			contentsString[length] = '\0';
		}
		zxStr::snPrintf(contentsString + length, static_cast<int>(sizeof(contentsString)) - length, "%s",
						cm_contentsNameByIndex[i]);
		// Counts the characters really stored, not the length of the name, so that after a cut-off
		// name length still points at the terminator inside the buffer.
		length += static_cast<int>(strlen(contentsString + length));
	}
	return contentsString;
}

const char *zxCollisionModelManagerLocal::ContentsName(const int contents) const {
	return StringFromContents(contents);
}

// [SECTION] statistics

void zxCollisionModelManagerLocal::PrintModelInfo(const cm_model_t *model) {
	// Multiplying as size_t keeps a large count from overflowing int, and a negative count is
	// taken as 0. The shift rounds down: 1000 records of 24 bytes are 24000 bytes and print as 23
	// KB.
	auto kb = [](int count, size_t size) { return (static_cast<size_t>(count > 0 ? count : 0) * size) >> 10; };
	common->Printf("%6i vertices (%zu KB)\n", model->numVertices, kb(model->numVertices, sizeof(cm_vertex_t)));
	common->Printf("%6i edges (%zu KB)\n", model->numEdges, kb(model->numEdges, sizeof(cm_edge_t)));
	// Polygons and brushes differ in size with their numbers of edges and planes, so these two
	// lines print a byte total kept in the model instead of count times record size.
	common->Printf("%6i polygons (%i KB)\n", model->numPolygons, model->polygonMemory >> 10);
	common->Printf("%6i brushes (%i KB)\n", model->numBrushes, model->brushMemory >> 10);
	common->Printf("%6i nodes (%zu KB)\n", model->numNodes, kb(model->numNodes, sizeof(cm_node_t)));
	common->Printf("%6i polygon refs (%zu KB)\n", model->numPolygonRefs, kb(model->numPolygonRefs, sizeof(cm_polygonRef_t)));
	common->Printf("%6i brush refs (%zu KB)\n", model->numBrushRefs, kb(model->numBrushRefs, sizeof(cm_brushRef_t)));
	common->Printf("%6i internal edges\n", model->numInternalEdges);
	common->Printf("%6i sharp edges\n", model->numSharpEdges);
	common->Printf("%6i contained polygons removed\n", model->numRemovedPolys);
	common->Printf("%6i polygons merged\n", model->numMergedPolys);
	common->Printf("%6i KB total memory used\n", model->usedMemory >> 10);
}

// The model passed in merely holds the totals. Its summed fields are cleared first, so the caller
// need not prepare them; null slots are skipped, and without a table the totals stay 0.
void zxCollisionModelManagerLocal::AccumulateModelInfo(cm_model_t *model) {
	model->numVertices = model->numEdges = model->numPolygons = model->polygonMemory = 0;
	model->numBrushes = model->brushMemory = model->numNodes = model->numBrushRefs = model->numPolygonRefs = 0;
	model->numInternalEdges = model->numSharpEdges = model->numRemovedPolys = model->numMergedPolys = 0;
	model->usedMemory = 0;
	for (int i = 0; models && i < numModels; i++) {
		const cm_model_t *m = models[i];
		if (!m) {
			continue;
		}
		model->numVertices += m->numVertices;
		model->numEdges += m->numEdges;
		model->numPolygons += m->numPolygons;
		model->polygonMemory += m->polygonMemory;
		model->numBrushes += m->numBrushes;
		model->brushMemory += m->brushMemory;
		model->numNodes += m->numNodes;
		model->numBrushRefs += m->numBrushRefs;
		model->numPolygonRefs += m->numPolygonRefs;
		model->numInternalEdges += m->numInternalEdges;
		model->numSharpEdges += m->numSharpEdges;
		model->numRemovedPolys += m->numRemovedPolys;
		model->numMergedPolys += m->numMergedPolys;
		model->usedMemory += m->usedMemory;
	}
}

void zxCollisionModelManagerLocal::ModelInfo(cmHandle_t model) {
	// -1 is not a handle here but asks for the totals over the loaded models.
	if (model == -1) {
		cm_model_t modelInfo;
		AccumulateModelInfo(&modelInfo);
		PrintModelInfo(&modelInfo);
		return;
	}
	if (model < 0 || model > MAX_SUBMODELS || model > maxModels) {
		common->Printf("zxCollisionModelManagerLocal::ModelInfo: invalid model handle\n");
		return;
	}
	// before a map loads and after it is freed there is no table
	if (!models || !models[model]) {
		common->Printf("zxCollisionModelManagerLocal::ModelInfo: invalid model\n");
		return;
	}
	PrintModelInfo(models[model]);
}

void zxCollisionModelManagerLocal::ListModels() {
	int totalMemory = 0;
	for (int i = 0; models && i < numModels; i++) {
		if (!models[i]) {
			continue;
		}
		common->Printf("%4d: %5d KB   %s\n", i, models[i]->usedMemory >> 10, models[i]->name.c_str());
		// Bytes are summed and shifted once at the end: three models of 700 bytes list as 0 KB
		// each, yet together they are 2100 bytes and print as 2 KB.
		totalMemory += models[i]->usedMemory;
	}
	common->Printf("%4d KB in %d models\n", totalMemory >> 10, numModels);
}

// [SECTION] debug drawing

namespace {

// Set from cm_drawColor by DrawModel and shared by the drawing methods, so that the text is not
// scanned again for each edge.
zxVec4 cm_color;

// A model-space point placed in the world: the axis is skipped when it is exactly the
// identity (the common case of the world model).
zxVec3 Placed(const zxVec3 &p, const zxVec3 &origin, const zxMat3 &axis, bool rotated) {
	// Vectors are rows: the rotation p * axis comes first, the shift second. DrawModel undoes this
	// for the viewer in the opposite order, shifting back and then multiplying by the transposed
	// axis.
	return rotated ? p * axis + origin : p + origin;
}

bool IsExactIdentity(const zxMat3 &axis) { return axis.Compare(mat3_identity); }

} // namespace

// The sign of edgeNum is the direction in which a polygon runs along the edge: 7 goes from
// vertexNum[0] to vertexNum[1] of edge 7, and -7 goes from vertexNum[1] to vertexNum[0]. The
// colours tell edges apart: green for internal ones, blue for those with more than two users, the
// draw colour for the rest.
void zxCollisionModelManagerLocal::DrawEdge(cm_model_t *model, int edgeNum, const zxVec3 &origin, const zxMat3 &axis) {
	const cm_edge_t *edge = model->edges + abs(edgeNum);
	const int side = edgeNum < 0 ? 1 : 0;
	const bool rotated = !IsExactIdentity(axis);
	const zxVec3 start = Placed(model->vertices[edge->vertexNum[side]].p, origin, axis, rotated);
	const zxVec3 end = Placed(model->vertices[edge->vertexNum[side ^ 1]].p, origin, axis, rotated);

	if (edge->internal) {
		if (cm_drawInternal.GetBool()) {
			CM_DebugArrow(colorGreen, start, end, 1, 0);
		}
	} else if (edge->numUsers > 2) {
		CM_DebugArrow(colorBlue, start, end, 1, 0);
	} else {
		CM_DebugArrow(cm_color, start, end, 1, 0);
	}

	if (cm_drawNormals.GetBool()) {
		const zxVec3 mid = (start + end) * 0.5f;
		// A normal is a direction, so it is rotated but not shifted by origin; mid is already in
		// world space.
		const zxVec3 normal = rotated ? edge->normal * axis : edge->normal;
		CM_DebugArrow(colorCyan, mid, mid + 5.0f * normal, 1, 0);
	}
}

// The polygon and viewOrigin are both in model space, while origin and axis place what is drawn in
// the world. A filled polygon returns before the edge loop, so its edges are neither drawn nor
// marked.
void zxCollisionModelManagerLocal::DrawPolygon(cm_model_t *model, cm_polygon_t *p, const zxVec3 &origin,
											   const zxMat3 &axis, const zxVec3 &viewOrigin) {
	auto startVertex = [model](int edgeNum) -> const zxVec3 & {
		const cm_edge_t &edge = model->edges[abs(edgeNum)];
		return model->vertices[edge.vertexNum[edgeNum < 0 ? 1 : 0]].p;
	};

	if (cm_backFaceCull.GetBool()) {
		const cm_edge_t &edge = model->edges[abs(p->edges[0])];
		// A vertex of the polygon lies on its plane, so the sign tells which side the viewer is
		// on. With normal (0 0 1) and the vertex at z 10, a viewer at z 50 gives -40 and the
		// polygon is drawn; a viewer at z 0 gives 10 and it is skipped.
		if ((model->vertices[edge.vertexNum[0]].p - viewOrigin) * p->plane.Normal() > 0.0f) {
			return;
		}
	}

	if (cm_drawNormals.GetBool()) {
		zxVec3 center = vec3_origin;
		for (int i = 0; i < p->numEdges; i++) {
			center += startVertex(p->edges[i]);
		}
		center *= 1.0f / p->numEdges;
		const zxVec3 end = center + 5.0f * p->plane.Normal();
		CM_DebugArrow(colorMagenta, center * axis + origin, end * axis + origin, 1, 0);
	}

	if (cm_drawFilled.GetBool()) {
		zxFixedWinding winding;
		for (int i = p->numEdges - 1; i >= 0; i--) {
			winding += startVertex(p->edges[i]) * axis + origin;
		}
		CM_DebugPolygon(cm_color, winding, 0, false);
		return;
	}

	for (int i = 0; i < p->numEdges; i++) {
		cm_edge_t *edge = model->edges + abs(p->edges[i]);
		// Neighbouring polygons share edges; the mark set by the first one keeps the next from
		// drawing the same edge again.
		if (edge->checkcount == checkCount) {
			continue;
		}
		edge->checkcount = checkCount;
		DrawEdge(model, p->edges[i], origin, axis);
	}
}

// Polygons are looked for on each node passed, not just in the leaves, and one polygon may hang on
// several nodes, hence the checkcount test. A radius of 0 means no distance limit. Where both
// sides are in reach, children[1] is handled by recursion and children[0] by the loop.
void zxCollisionModelManagerLocal::DrawNodePolygons(cm_model_t *model, cm_node_t *node, const zxVec3 &origin,
													const zxMat3 &axis, const zxVec3 &viewOrigin, const float radius) {
	const int mask = cm_contentsFlagByIndex[cm_drawMask.GetInteger()];
	while (1) {
		for (cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
			cm_polygon_t *p = pref->p;
			if (radius != 0.0f) {
				bool far = false;
				for (int i = 0; i < 3; i++) {
					// Compares the bounds with a cube reaching radius to each side of the viewer,
					// not with a sphere, so a polygon near a corner of the cube passes although it
					// is farther away than radius.
					if (p->bounds[0][i] > viewOrigin[i] + radius || p->bounds[1][i] < viewOrigin[i] - radius) {
						far = true;
						break;
					}
				}
				if (far) {
					continue;
				}
			}
			if (p->checkcount == checkCount || !(p->contents & mask)) {
				continue;
			}
			DrawPolygon(model, p, origin, axis, viewOrigin);
			p->checkcount = checkCount;
		}
		if (node->planeType == -1) {
			break;
		}
		// planeType is the axis of the split. With planeDist 100 and radius 64, a viewer at 200 on
		// that axis is beyond 164 and needs children[0] alone; at 20, below 36, children[1] alone;
		// at 120 both sides are in reach.
		if (radius != 0.0f && viewOrigin[node->planeType] > node->planeDist + radius) {
			node = node->children[0];
		} else if (radius != 0.0f && viewOrigin[node->planeType] < node->planeDist - radius) {
			node = node->children[1];
		} else {
			DrawNodePolygons(model, node->children[1], origin, axis, viewOrigin, radius);
			node = node->children[0];
		}
	}
}

void zxCollisionModelManagerLocal::DrawModel(cmHandle_t handle, const zxVec3 &modelOrigin, const zxMat3 &modelAxis,
											 const zxVec3 &viewOrigin, const float radius) {
	if (handle < 0 || handle >= numModels || !models || !models[handle]) {
		return;
	}
	if (cm_drawColor.IsModified()) {
		// A text with fewer than four numbers leaves the remaining components as they were.
		sscanf(cm_drawColor.GetString(), "%f %f %f %f", &cm_color.x, &cm_color.y, &cm_color.z, &cm_color.w);
		cm_drawColor.ClearModified();
	}
	cm_model_t *model = models[handle];
	// The tree planes and polygon bounds are in model space, so the viewer is moved there once
	// instead of moving the polygons for each test. The transposed axis is the inverse as long as
	// modelAxis is a pure rotation.
	const zxVec3 viewPos = (viewOrigin - modelOrigin) * modelAxis.Transpose();
	// Raised before the walk so that marks left by earlier walks no longer match; without it, what
	// was drawn last time would be skipped this time.
	checkCount++;
	DrawNodePolygons(model, model->node, modelOrigin, modelAxis, viewPos, radius);
}

// [SECTION] timing test

namespace {

// The most tests one call times: the end points are allocated per call.
const int CM_MAX_TEST_TIMES = 100000;

// Figures over several batches, with one Add per batch and not per trace. minimum starts high so
// that the first ordinary batch replaces it; the initializers of the two objects below have to
// agree with Reset.
struct cm_timing_t {
	unsigned int total, minimum, maximum, runs;
	void Reset() {
		total = maximum = runs = 0;
		minimum = 999999;
	}
	void Add(unsigned int msec) {
		total += msec;
		minimum = std::min(minimum, msec);
		maximum = std::max(maximum, msec);
		runs++;
	}
	float Average() const { return runs ? static_cast<float>(total) / runs : 0.0f; }
};

cm_timing_t translationTiming = { 0, 999999, 0, 0 };
cm_timing_t rotationTiming = { 0, 999999, 0, 0 };

// Keeps the count four characters wide up to the cap: 5 gives "   5", 9999 gives "9999", 12500
// gives " 12K" and 100000 gives "100K". Taking the array by reference lets sizeof see its 32
// bytes.
void TestCountText(char (&text)[32], int count) {
	if (count >= 10000) {
		zxStr::snPrintf(text, sizeof(text), "%3dK", count / 1000);
	} else {
		zxStr::snPrintf(text, sizeof(text), "%4d", count);
	}
}

} // namespace

// Times one batch of translations and, with cm_testRotation set, one of rotations, both from the
// same start and with the same box. The points are made before the clock is read, so that making
// them does not count.
void zxCollisionModelManagerLocal::DebugOutput(const zxVec3 &origin) {
	if (!cm_testCollision.GetBool()) {
		return;
	}
	const int testTimes = std::min(cm_testTimes.GetInteger(), CM_MAX_TEST_TIMES);
	if (testTimes < 1) {
		return;
	}
	std::vector<zxVec3> points(testTimes);

	if (cm_testReset.GetBool()) {
		translationTiming.Reset();
		rotationTiming.Reset();
		// The request clears itself, so setting the variable once resets the totals once.
		cm_testReset.SetBool(false);
	}

	zxVec3 start;
	if (cm_testWalk.GetBool()) {
		start = origin;
		cm_testOrigin.SetString(va("%1.2f %1.2f %1.2f", start.x, start.y, start.z));
	} else {
		start.Zero();
		sscanf(cm_testOrigin.GetString(), "%f %f %f", &start.x, &start.y, &start.z);
	}

	zxBounds bounds;
	// Zeroed before the scan so that a text with fewer than six numbers leaves zeros in the rest.
	bounds.Zero();
	sscanf(cm_testBox.GetString(), "%f %f %f %f %f %f", &bounds[0].x, &bounds[0].y, &bounds[0].z, &bounds[1].x,
		   &bounds[1].y, &bounds[1].z);
	zxAngles boxAngles(0.0f, 0.0f, 0.0f);
	sscanf(cm_testBoxRotation.GetString(), "%f %f %f", &boxAngles.pitch, &boxAngles.yaw, &boxAngles.roll);
	const zxMat3 boxAxis = boxAngles.ToMat3();
	const zxTraceModel itm(bounds);

	// The fixed seed replays the same sequence on each call, so runs with the same settings and
	// start point can be compared. The rotation batch draws on from where the translation batch
	// stopped.
	zxRandom random(0);
	auto randomPoints = [&](float range) {
		if (cm_testRandomMany.GetBool()) {
			zxVec3 p;
			for (int j = 0; j < 3; j++) {
				p[j] = start[j] + random.CRandomFloat() * range;
			}
			std::fill(points.begin(), points.end(), p);
			return;
		}
		for (zxVec3 &p : points) {
			for (int j = 0; j < 3; j++) {
				p[j] = start[j] + random.CRandomFloat() * range;
			}
		}
	};
	const int mask = CONTENTS_SOLID | CONTENTS_PLAYERCLIP;
	const cmHandle_t testModel = cm_testModel.GetInteger();
	char countText[32];
	TestCountText(countText, testTimes);
	trace_t trace;

	randomPoints(cm_testLength.GetFloat());
	unsigned int startTime = sys->GetMilliseconds();
	for (const zxVec3 &end : points) {
		Translation(&trace, start, end, &itm, boxAxis, mask, testModel, vec3_origin, mat3_identity);
	}
	// The unsigned difference stays right if the millisecond counter wraps between the two
	// readings.
	unsigned int elapsed = sys->GetMilliseconds() - startTime;
	translationTiming.Add(elapsed);
	common->Printf("%s translations: %4u milliseconds, (min = %u, max = %u, av = %1.1f)\n", countText, elapsed,
				   translationTiming.minimum, translationTiming.maximum, translationTiming.Average());

	if (cm_testRotation.GetBool()) {
		randomPoints(cm_testRadius.GetFloat());
		startTime = sys->GetMilliseconds();
		for (const zxVec3 &rotationOrigin : points) {
			// The axis is made inside the timed loop, so unlike the centres it counts towards the
			// rotation time.
			zxVec3 vec(random.CRandomFloat(), random.CRandomFloat(), random.RandomFloat());
			vec.Normalize();
			const zxRotation rotation(rotationOrigin, vec, cm_testAngle.GetFloat());
			Rotation(&trace, start, rotation, &itm, boxAxis, mask, testModel, vec3_origin, mat3_identity);
		}
		elapsed = sys->GetMilliseconds() - startTime;
		rotationTiming.Add(elapsed);
		common->Printf("%s rotation: %4d milliseconds, (min = %d, max = %d, av = %1.1f)\n", countText,
					   static_cast<int>(elapsed), static_cast<int>(rotationTiming.minimum),
					   static_cast<int>(rotationTiming.maximum), rotationTiming.Average());
	}
}
