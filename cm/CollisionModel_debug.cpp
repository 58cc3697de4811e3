// Contents names, model statistics and the collision variables.

#include <cstring>

#include "cm/CollisionModel_local.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "zxlib/Lexer.h"

const char *cm_contentsNameByIndex[] = {
	"none", "solid", "opaque", "water", "playerclip", "monsterclip", "moveableclip", "ikclip", "blood", "body",
	"projectile", "corpse", "rendermodel", "trigger", "aas_solid", "aas_obstacle", "flashlight_trigger", "forcefield",
	"aelobridge", "areaportal", "nocsg", "block_radiusdamage", "shootable", "deathvolume", "vehicleclip",
	"owner_to_owner", "game_portal", "shootablebyarrow", "hunterclip", nullptr
};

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
static zxCVar cm_testTimes("cm_testTimes", "1000", CVAR_GAME | CVAR_INTEGER, "");
static zxCVar cm_testRandomMany("cm_testRandomMany", "0", CVAR_GAME | CVAR_BOOL, "");
static zxCVar cm_testOrigin("cm_testOrigin", "0 0 0", CVAR_GAME, "");
static zxCVar cm_testReset("cm_testReset", "0", CVAR_GAME | CVAR_BOOL, "");
static zxCVar cm_testBox("cm_testBox", "-16 -16 0 16 16 64", CVAR_GAME, "");
static zxCVar cm_testBoxRotation("cm_testBoxRotation", "0 0 0", CVAR_GAME, "");
static zxCVar cm_testWalk("cm_testWalk", "1", CVAR_GAME | CVAR_BOOL, "");
static zxCVar cm_testLength("cm_testLength", "1024", CVAR_GAME | CVAR_FLOAT, "");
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
	static char contentsString[1024];
	int length = 0;
	contentsString[0] = '\0';
	for (int i = 1; cm_contentsFlagByIndex[i] != 0; i++) {
		if (!(contents & cm_contentsFlagByIndex[i])) {
			continue;
		}
		if (length != 0 && length < static_cast<int>(sizeof(contentsString)) - 1) {
			contentsString[length++] = ',';
			contentsString[length] = '\0';
		}
		zxStr::snPrintf(contentsString + length, static_cast<int>(sizeof(contentsString)) - length, "%s",
						cm_contentsNameByIndex[i]);
		length += static_cast<int>(strlen(contentsString + length));
	}
	return contentsString;
}

const char *zxCollisionModelManagerLocal::ContentsName(const int contents) const {
	return StringFromContents(contents);
}

// [SECTION] statistics

void zxCollisionModelManagerLocal::PrintModelInfo(const cm_model_t *model) {
	auto kb = [](int count, size_t size) { return (static_cast<size_t>(count > 0 ? count : 0) * size) >> 10; };
	common->Printf("%6i vertices (%zu KB)\n", model->numVertices, kb(model->numVertices, sizeof(cm_vertex_t)));
	common->Printf("%6i edges (%zu KB)\n", model->numEdges, kb(model->numEdges, sizeof(cm_edge_t)));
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
		totalMemory += models[i]->usedMemory;
	}
	common->Printf("%4d KB in %d models\n", totalMemory >> 10, numModels);
}
