// Reading a map's render file: its area models, shadow models, portals and area tree, the
// companion map appended as one more area, and the world entities of the areas.
//
// Every count and index of the file is checked before it sizes or reaches memory: a broken
// file is a lexer error naming the file and line, after which the world is the empty one.

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/Session.h"
#include "renderer/Material.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderLocal.h"
#include "zxlib/ProcNodes.h"
#include "zxlib/geometry/Winding.h"

namespace {

const char *const PROC_FILE_ID = "mapProcFile003";
const char *const APPEND_PREFIX = "Appending sulwalk proc -> ";

// The fewest characters an item of each kind takes in the file: a count above what the
// rest of the file could hold is a broken file, not an allocation to try.
const int MIN_VERT_CHARS = 17;   // ( 0 0 0 0 0 0 0 0 )
const int MIN_POINT_CHARS = 7;   // ( 0 0 0 )
const int MIN_INDEX_CHARS = 2;   // 0 and a separator
const int MIN_NODE_CHARS = 13;   // ( 0 0 0 0 ) 0 0
const int MIN_PORTAL_CHARS = 27; // 3 0 1 and three points

// A count read from the file: negative or beyond what the rest of the file holds is an error.
int ParseCount(zxLexer *src, int minChars, const char *what) {
	const int count = src->ParseInt();
	const int left = src->GetFileLength() - src->GetFileOffset();
	if (count < 0 || count > left / minChars + 1) {
		src->Error("%s", what);
	}
	return count;
}

// The indexes of a surface whose vertexes are read, and the closing brace; each must name
// one of them.
void ParseIndexes(zxLexer *src, srfTriangles_t *tri, int numIndexes, const char *who) {
	R_AllocStaticTriSurfIndexes(tri, numIndexes);
	for (int j = 0; j < numIndexes; j++) {
		const int index = src->ParseInt();
		if (index < 0 || index >= tri->numVerts) {
			src->Error("%s: index %i out of range", who, index);
		}
		tri->indexes[j] = index;
		tri->numIndexes = j + 1;
	}
	src->ExpectTokenString("}");
}

// A render file read whole, for the lexer that reads from its buffer while it lives.
class zxProcFile {
public:
	zxProcFile() = default;
	zxProcFile(const zxProcFile &) = delete;
	zxProcFile &operator=(const zxProcFile &) = delete;
	~zxProcFile() {
		if (buffer != nullptr) {
			fileSystem->FreeFile(buffer);
		}
	}
	// False when the file cannot be read.
	bool Open(zxLexer &src, const zxStr &filename) {
		const int length = fileSystem->ReadFile(filename.c_str(), &buffer);
		if (length < 0 || buffer == nullptr) {
			return false;
		}
		return src.LoadMemory(static_cast<const char *>(buffer), length, filename.c_str()) != 0;
	}

private:
	void *buffer = nullptr;
};

// Puts the model in the world's list at once, so that an error part way frees it.
zxRenderModel *StartModel(zxList<zxRenderModel *> &localModels, const char *name) {
	zxRenderModel *model = renderModelManager->AllocModel();
	localModels.Append(model);
	model->InitEmpty(name);
	return model;
}

} // namespace

// [SECTION] Sections

zxRenderModel *zxRenderWorldLocal::ParseModel(zxLexer *src) {
	zxToken token;
	// The opening brace may be left out.
	src->ReadToken(&token);
	if (token != "{") {
		src->UnreadToken(&token);
	}
	src->ExpectAnyToken(&token);
	zxRenderModel *model = StartModel(localModels, token.c_str());
	const int numSurfaces = ParseCount(src, MIN_INDEX_CHARS, "R_ParseModel: bad numSurfaces");
	for (int i = 0; i < numSurfaces; i++) {
		src->ExpectTokenString("{");
		src->ExpectAnyToken(&token);
		modelSurface_t surf = {};
		surf.shader = declManager->FindMaterial(token.c_str());
		const_cast<zxMaterial *>(surf.shader)->AddReference();
		srfTriangles_t *tri = R_AllocStaticTriSurf();
		surf.geometry = tri;
		// Owned by the model from here on; its bounds are set again once read.
		model->AddSurface(surf);

		const int numVerts = ParseCount(src, MIN_VERT_CHARS, "R_ParseModel: bad numVerts");
		const int numIndexes = ParseCount(src, MIN_INDEX_CHARS, "R_ParseModel: bad numIndexes");
		if (numIndexes % 3 != 0) {
			src->Error("R_ParseModel: numIndexes %i is not a whole number of triangles", numIndexes);
		}
		R_AllocStaticTriSurfVerts(tri, numVerts);
		for (int j = 0; j < numVerts; j++) {
			float vec[8];
			src->Parse1DMatrix(8, vec);
			zxDrawVert &v = tri->verts[j];
			v.Clear();
			v.xyz.Set(vec[0], vec[1], vec[2]);
			v.st.Set(vec[3], vec[4]);
			v.normal.Set(vec[5], vec[6], vec[7]);
			tri->numVerts = j + 1;
		}
		ParseIndexes(src, tri, numIndexes, "R_ParseModel");
		R_BoundTriSurf(tri);
	}
	src->ExpectTokenString("}");
	// The surfaces' bounds were empty when they were added.
	zxBounds bounds;
	bounds.Clear();
	for (int i = 0; i < model->NumSurfaces(); i++) {
		bounds.AddBounds(model->Surface(i)->geometry->bounds);
	}
	model->SetBounds(bounds);
	model->FinishSurfaces();
	return model;
}

zxRenderModel *zxRenderWorldLocal::ParseShadowModel(zxLexer *src) {
	src->ExpectTokenString("{");
	zxToken token;
	src->ExpectAnyToken(&token);
	zxRenderModel *model = StartModel(localModels, token.c_str());
	modelSurface_t surf = {};
	surf.shader = tr.defaultMaterial;
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	surf.geometry = tri;
	model->AddSurface(surf);

	const int numVerts = ParseCount(src, MIN_POINT_CHARS, "R_ParseShadowModel: bad numVerts");
	const int noCaps = ParseCount(src, MIN_INDEX_CHARS, "R_ParseShadowModel: bad numShadowIndexesNoCaps");
	const int noFrontCaps = ParseCount(src, MIN_INDEX_CHARS, "R_ParseShadowModel: bad numShadowIndexesNoFrontCaps");
	const int numIndexes = ParseCount(src, MIN_INDEX_CHARS, "R_ParseShadowModel: bad numIndexes");
	// The draws of the sides alone and without front caps take leading parts of the indexes.
	if (noCaps > noFrontCaps || noFrontCaps > numIndexes) {
		src->Error("R_ParseShadowModel: index counts %i %i %i out of order", noCaps, noFrontCaps, numIndexes);
	}
	tri->numShadowIndexesNoCaps = noCaps;
	tri->numShadowIndexesNoFrontCaps = noFrontCaps;
	tri->shadowCapPlaneBits = src->ParseInt();

	R_AllocStaticTriSurfShadowVerts(tri, numVerts);
	tri->bounds.Clear();
	for (int j = 0; j < numVerts; j++) {
		float vec[3];
		src->Parse1DMatrix(3, vec);
		tri->shadowVertexes[j].xyz.Set(vec[0], vec[1], vec[2], 1.0f);
		tri->bounds.AddPoint(tri->shadowVertexes[j].xyz.ToVec3());
		tri->numVerts = j + 1;
	}
	ParseIndexes(src, tri, numIndexes, "R_ParseShadowModel");
	model->SetBounds(tri->bounds);
	return model;
}

namespace {
// At the front of the area's chain: an area's portals come in reverse file order.
portal_t *LinkPortal(portalArea_t *area, doublePortal_t *dp, int intoArea, zxWinding *w) {
	portal_t *p = static_cast<portal_t *>(R_ClearedStaticAlloc(sizeof(*p)));
	p->intoArea = intoArea;
	p->doublePortal = dp;
	p->w = w;
	p->next = area->portals;
	area->portals = p;
	return p;
}
} // namespace

void zxRenderWorldLocal::ParseInterAreaPortals(zxLexer *src) {
	src->ExpectTokenString("{");
	if (portalAreas != nullptr) {
		src->Error("R_ParseInterAreaPortals: a second section");
	}
	const int numAreas = ParseCount(src, 1, "R_ParseInterAreaPortals: bad numPortalAreas");
	const int numPortals = ParseCount(src, MIN_PORTAL_CHARS, "R_ParseInterAreaPortals: bad numInterAreaPortals");

	numFilePortalAreas = numAreas;
	numPortalAreas = numAreas + numAppendPortalAreas;
	portalAreas = static_cast<portalArea_t *>(R_ClearedStaticAlloc(numPortalAreas * sizeof(*portalAreas)));
	areaScreenRect = static_cast<zxScreenRect *>(R_ClearedStaticAlloc(numPortalAreas * sizeof(*areaScreenRect)));
	SetupAreaRefs();

	gamePortalInfos.Clear();
	doublePortals = static_cast<doublePortal_t *>(R_ClearedStaticAlloc(numPortals * sizeof(*doublePortals)));
	numInterAreaPortals = numPortals;
	numMapInterAreaPortals = numPortals;

	for (int i = 0; i < numPortals; i++) {
		doublePortal_t *dp = &doublePortals[i];
		const int numPoints = ParseCount(src, MIN_POINT_CHARS, "R_ParseInterAreaPortals: bad numPoints");
		if (numPoints < 3) {
			src->Error("R_ParseInterAreaPortals: portal %i has %i points", i, numPoints);
		}
		const int a1 = src->ParseInt();
		const int a2 = src->ParseInt();
		if (a1 < 0 || a1 >= numAreas || a2 < 0 || a2 >= numAreas) {
			src->Error("R_ParseInterAreaPortals: portal %i joins bad areas %i and %i", i, a1, a2);
		}
		// Linked before its points are read: a broken point frees it with the world.
		zxWinding *w = new zxWinding(numPoints);
		portal_t *front = LinkPortal(&portalAreas[a1], dp, a2, w);
		dp->portals[0] = front;
		w->SetNumPoints(numPoints);
		for (int j = 0; j < numPoints; j++) {
			float vec[3];
			src->Parse1DMatrix(3, vec);
			(*w)[j] = zxVec5(vec[0], vec[1], vec[2], 0.0f, 0.0f);
		}
		w->GetPlane(front->plane);
		portal_t *back = LinkPortal(&portalAreas[a2], dp, a1, w->Reverse());
		back->w->GetPlane(back->plane);
		dp->portals[1] = back;
	}
	src->ExpectTokenString("}");
}

void zxRenderWorldLocal::ParseNodes(zxLexer *src) {
	src->ExpectTokenString("{");
	if (areaNodes != nullptr) {
		src->Error("R_ParseNodes: a second section");
	}
	const int count = ParseCount(src, MIN_NODE_CHARS, "R_ParseNodes: bad numAreaNodes");
	if (count == 0 && src->CheckTokenString("(")) {
		// A tree of no nodes may still carry one node line.
		src->SkipUntilString(")");
		src->ParseInt();
		src->ParseInt();
	}
	areaNodes = static_cast<areaNode_t *>(R_ClearedStaticAlloc((count > 0 ? count : 1) * sizeof(*areaNodes)));
	numAreaNodes = count;
	for (int i = 0; i < count; i++) {
		areaNode_t &node = areaNodes[i];
		src->Parse1DMatrix(4, node.plane.ToFloatPtr());
		ParseProcNodeChildren(src, i, count, node.children, "R_ParseNodes");
	}
	src->ExpectTokenString("}");

	CheckProcNodeDepth(src, areaNodes, count, "R_ParseNodes");
}

// [SECTION] The load

bool zxRenderWorldLocal::InitFromMap(const char *name) {
	if (name == nullptr || name[0] == '\0') {
		FreeWorld();
		mapName.Clear();
		ClearWorld();
		return true;
	}

	zxStr filename = name;
	filename.SetFileExtension("proc");
	time_t currentTimeStamp = -1;
	if (fileSystem->ReadFile(filename.c_str(), nullptr, &currentTimeStamp) < 0) {
		currentTimeStamp = -1;
	}
	if (mapName == name) {
		if (currentTimeStamp != -1 && currentTimeStamp == mapTimeStamp) {
			common->Printf("zxRenderWorldLocal::InitFromMap: retaining existing map\n");
			FreeDefs();
			TouchWorldModels();
			AddWorldModelEntities();
			ClearPortalStates();
			return true;
		}
		common->Printf("zxRenderWorldLocal::InitFromMap: timestamp has changed, reloading.\n");
	}

	FreeWorld();
	zxProcFile file;
	zxLexer src(LEXFL_NOSTRINGCONCAT | LEXFL_NODOLLARPRECOMPILE);
	if (!file.Open(src, filename)) {
		common->Printf("zxRenderWorldLocal::InitFromMap: %s not found\n", filename.c_str());
		ClearWorld();
		return false;
	}
	mapName = name;
	mapTimeStamp = currentTimeStamp;
	if (session != nullptr && session->writeDemo != nullptr) {
		WriteLoadMap();
	}

	zxToken token;
	try {
		if (!src.ReadToken(&token) || token.Icmp(PROC_FILE_ID) != 0) {
			common->Printf("zxRenderWorldLocal::InitFromMap: bad id '%s' instead of '%s'\n", token.c_str(),
						   PROC_FILE_ID);
			return false;
		}

		const char *sulwalkName = session != nullptr ? session->GetSulwalkMapName() : "";
		const bool append = sulwalkName != nullptr && sulwalkName[0] != '\0' && session->ShouldAppendLevel() &&
							zxStr::Icmp(sulwalkName, name) != 0;
		if (append) {
			numAppendPortalAreas = 1;
			common->Printf("Appending sulwalk proc: %s of %s\n", sulwalkName, name);
		} else {
			numAppendPortalAreas = 0;
			common->Printf("No sulwalk map in %s\n", name);
		}

		while (src.ReadToken(&token)) {
			if (token == "model") {
				renderModelManager->AddModel(ParseModel(&src));
			} else if (token == "shadowModel") {
				renderModelManager->AddModel(ParseShadowModel(&src));
			} else if (token == "interAreaPortals") {
				ParseInterAreaPortals(&src);
			} else if (token == "nodes") {
				ParseNodes(&src);
			} else {
				src.Error("zxRenderWorldLocal::InitFromMap: bad token \"%s\"", token.c_str());
			}
		}

		if (numPortalAreas == 0) {
			// No areas: one area holds all space, whatever tree was read.
			if (areaNodes != nullptr) {
				R_StaticFree(areaNodes);
				areaNodes = nullptr;
			}
			ClearWorld();
		} else {
			CheckAreaTree(&src);
		}
		src.FreeSource();

		if (append) {
			AppendSulwalkMap(sulwalkName);
		}
		CommonChildrenArea_r(&areaNodes[0]);
		AddWorldModelEntities();
		ClearPortalStates();
	} catch (...) {
		// Nothing half read stays: the next map starts from the empty world.
		FreeWorld();
		ClearWorld();
		throw;
	}
	return true;
}

void zxRenderWorldLocal::CheckAreaTree(zxLexer *src) {
	if (areaNodes == nullptr || numAreaNodes == 0) {
		src->Error("zxRenderWorldLocal::InitFromMap: areas without nodes");
	}
	for (int i = 0; i < numAreaNodes; i++) {
		for (int c = 0; c < 2; c++) {
			const int child = areaNodes[i].children[c];
			if (child < 0 && -1 - child >= numPortalAreas) {
				src->Error("R_ParseNodes: node %i leads to area %i of %i", i, -1 - child, numPortalAreas);
			}
		}
	}
}

// [SECTION] The companion map

void zxRenderWorldLocal::AppendSulwalkMap(const char *sulwalkName) {
	zxStr filename = sulwalkName;
	filename.SetFileExtension("proc");
	common->Printf("Appending sulwalk proc: %s\n", filename.c_str());
	zxProcFile file;
	zxLexer src(LEXFL_NOSTRINGCONCAT | LEXFL_NODOLLARPRECOMPILE);
	if (!file.Open(src, filename)) {
		common->Warning("%szxRenderWorldLocal::InitFromMap: %s not found\n", APPEND_PREFIX, filename.c_str());
		numAppendPortalAreas = 0;
		return;
	}
	zxToken token;
	if (!src.ReadToken(&token) || token.Icmp(PROC_FILE_ID) != 0) {
		common->Warning("%szxRenderWorldLocal::InitFromMap: bad id '%s' instead of '%s'\n", APPEND_PREFIX,
						token.c_str(), PROC_FILE_ID);
		numAppendPortalAreas = 0;
		return;
	}
	const int lastArea = numPortalAreas - 1;
	while (src.ReadToken(&token)) {
		if (token == "model") {
			src.ExpectTokenString("{");
			zxToken modelName;
			src.ExpectAnyToken(&modelName);
			if (modelName.Icmpn("_area", 5) == 0) {
				common->Printf("Appending sulwalk proc: parse area(%s) to portal area(%d)\n", modelName.c_str(),
							   lastArea);
				modelName = va("_area%d", lastArea);
			}
			src.UnreadToken(&modelName);
			renderModelManager->AddModel(ParseModel(&src));
		} else if (token == "shadowModel") {
			renderModelManager->AddModel(ParseShadowModel(&src));
		} else if (token == "interAreaPortals" || token == "nodes") {
			src.SkipBracedSection(true);
		} else {
			src.Error("%szxRenderWorldLocal::InitFromMap: bad token \"%s\"", APPEND_PREFIX, token.c_str());
		}
	}

	const zxRenderModel *areaModel = renderModelManager->CheckModel(va("_area%i", lastArea));
	common->Printf("Appending sulwalk proc: find area model(%d %s)\n", lastArea,
				   areaModel != nullptr ? areaModel->Name() : "null");
	if (areaModel == nullptr) {
		common->Printf("Appending sulwalk proc finish\n");
		return;
	}

	const int oldCount = numAreaNodes;
	common->Printf("Appending sulwalk proc: push 6 nodes to list front(%d -> %d)\n", oldCount, oldCount + 6);
	areaNode_t *nodes = static_cast<areaNode_t *>(R_ClearedStaticAlloc((oldCount + 6) * sizeof(*nodes)));
	common->Printf("Appending sulwalk proc: copying area nodes(%d)\n", oldCount);
	for (int i = 0; i < oldCount; i++) {
		nodes[i + 6] = areaNodes[i];
		for (int c = 0; c < 2; c++) {
			if (nodes[i + 6].children[c] > 0) {
				nodes[i + 6].children[c] += 6;
			}
		}
	}
	R_StaticFree(areaNodes);
	areaNodes = nodes;
	numAreaNodes = oldCount + 6;

	const zxBounds b = areaModel->Bounds();
	common->Printf("Appending sulwalk proc: area bounds(%.2f %.2f %.2f, %.2f %.2f %.2f)\n", b[0].x, b[0].y, b[0].z,
				   b[1].x, b[1].y, b[1].z);
	// Six planes facing into the box: a point inside all of them is in the last area.
	const zxPlane planes[6] = { zxPlane(1, 0, 0, -b[0].x),	zxPlane(0, 1, 0, -b[0].y), zxPlane(0, 0, 1, -b[0].z),
								zxPlane(-1, 0, 0, b[1].x), zxPlane(0, -1, 0, b[1].y), zxPlane(0, 0, -1, b[1].z) };
	for (int i = 0; i < 6; i++) {
		areaNode_t &node = areaNodes[i];
		node.plane = planes[i];
		node.children[0] = i < 5 ? i + 1 : -numPortalAreas;
		node.children[1] = 6;
		// Adding 0 prints a negative zero as 0.00.
		common->Printf("Appending sulwalk proc: \"/* node %d */ ( %.2f %.2f %.2f %.2f ) %d %d\"\n", i,
					   node.plane[0] + 0.0f, node.plane[1] + 0.0f, node.plane[2] + 0.0f, node.plane[3] + 0.0f,
					   node.children[0], node.children[1]);
	}
	common->Printf("Appending sulwalk proc finish\n");
}

// [SECTION] World entities

void zxRenderWorldLocal::AddWorldModelEntities() {
	for (int i = 0; i < numPortalAreas; i++) {
		zxRenderModel *hModel = renderModelManager->CheckModel(va("_area%i", i));
		// A companion map that could not be read leaves its area empty, and no node leads there.
		if (i >= numFilePortalAreas && hModel == nullptr) {
			continue;
		}
		zxRenderEntityLocal *def = new zxRenderEntityLocal;
		int index = entityDefs.FindNull();
		if (index == -1) {
			index = entityDefs.Append(def);
		} else {
			entityDefs[index] = def;
		}
		def->index = index;
		def->world = this;

		// Looked up without making a default: a stand-in cube would outlive the world under the name.
		def->parms.hModel = hModel;
		if (hModel == nullptr || hModel->IsDefaultModel() || !hModel->IsStaticWorldModel()) {
			common->Error("zxRenderWorldLocal::InitFromMap: bad area model lookup");
		}
		for (int j = 0; j < hModel->NumSurfaces(); j++) {
			const zxMaterial *shader = hModel->Surface(j)->shader;
			if (shader != nullptr && (strcmp(shader->GetName(), "textures/smf/portal_sky") == 0 ||
									  strcmp(shader->GetName(), "textures/editor/portal_sky") == 0)) {
				def->needsPortalSky = true;
			}
		}
		def->referenceBounds = hModel->Bounds();
		def->parms.axis.Identity();
		def->parms.origin.Zero();
		R_AxisToModelMatrix(def->parms.axis, def->parms.origin, def->modelMatrix);
		for (int j = 0; j < 4; j++) {
			def->parms.shaderParms[j] = 1.0f;
		}
		AddEntityRefToArea(def, &portalAreas[i]);
	}
	ResizeInteractionTable();
}

void zxRenderWorldLocal::TouchWorldModels() {
	for (int i = 0; i < localModels.Num(); i++) {
		renderModelManager->CheckModel(localModels[i]->Name());
	}
}
