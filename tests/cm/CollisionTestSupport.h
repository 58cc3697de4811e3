#ifndef NORV_TESTS_CM_COLLISIONTESTSUPPORT_H
#define NORV_TESTS_CM_COLLISIONTESTSUPPORT_H

// The collision tests' fixture: a test file system for maps, .proc and .cm files, the
// declaration manager over the materials the maps name, map text made from boxes, and one
// check of everything a finished collision model promises.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cm/CollisionModel_local.h"
#include "tests/cm/CollisionMaterials.h"
#include "tests/support/StaticModels.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/MapFile.h"

namespace cmtest {

const char *const SOLID = "textures/cm/solid";
const char *const WATER = "textures/cm/water";
const char *const CLIP = "textures/cm/playerclip";
const char *const TWOSIDED = "textures/cm/twosided";
const char *const NONSOLID = "textures/cm/nonsolid";
const char *const SKIPCLIP = "textures/cm/skipclip";
const char *const COLLISION = "textures/cm/collision";

inline std::string Num(float v) {
	std::ostringstream s;
	s << v;
	return s.str();
}

// One brushDef3 side: the plane a x + b y + c z + d = 0, its normal out of the brush.
inline std::string Side(float a, float b, float c, float d, const std::string &material) {
	return " ( " + Num(a) + " " + Num(b) + " " + Num(c) + " " + Num(d) + " ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"" +
		   material + "\" 0 0 0\n";
}

inline std::string Brush(const std::vector<std::string> &sides) {
	std::string text = "{\nbrushDef3\n{\n";
	for (const std::string &s : sides) {
		text += s;
	}
	return text + "}\n}\n";
}

// An axial box; the materials of its sides in the order +x, -x, +y, -y, +z, -z (one name
// for all when only one is given).
inline std::string Box(const zxVec3 &mins, const zxVec3 &maxs, std::vector<std::string> materials = { SOLID }) {
	if (materials.size() == 1) {
		materials.assign(6, materials[0]);
	}
	return Brush({ Side(1, 0, 0, -maxs.x, materials[0]), Side(-1, 0, 0, mins.x, materials[1]),
				   Side(0, 1, 0, -maxs.y, materials[2]), Side(0, -1, 0, mins.y, materials[3]),
				   Side(0, 0, 1, -maxs.z, materials[4]), Side(0, 0, -1, mins.z, materials[5]) });
}

// A 3 x 3 patch over [x, x + size] x [y, y + size] at height z, its middle control point
// raised by bend.
inline std::string Patch(float x, float y, float z, float size, float bend, const std::string &material) {
	std::string text = "{\npatchDef2\n{\n\"" + material + "\"\n( 3 3 0 0 0 )\n(\n";
	for (int i = 0; i < 3; i++) {
		text += "( ";
		for (int j = 0; j < 3; j++) {
			text += "( " + Num(x + size * i / 2) + " " + Num(y + size * j / 2) + " " + Num(z + (i == 1 && j == 1 ? bend : 0)) +
					" 0 0 ) ";
		}
		text += ")\n";
	}
	return text + ")\n}\n}\n";
}

inline std::string Entity(const std::vector<std::pair<std::string, std::string>> &keys,
						  const std::vector<std::string> &primitives) {
	std::string text = "{\n";
	for (const auto &kv : keys) {
		text += "\"" + kv.first + "\" \"" + kv.second + "\"\n";
	}
	for (const std::string &p : primitives) {
		text += p;
	}
	return text + "}\n";
}

inline std::string World(const std::vector<std::string> &primitives) {
	return Entity({ { "classname", "worldspawn" } }, primitives);
}

inline std::string MapText(const std::vector<std::string> &entities) {
	std::string text = "Version 2\n";
	for (const std::string &e : entities) {
		text += e;
	}
	return text;
}

// A wedge pointing +x (back face x = -20, tip edge at x = 66.7, z in [-20, 60]) and a
// four-sided spike with its apex at (-100, 0, 20): faces, edges and vertices of several
// directions to meet.
inline std::vector<std::string> WedgeAndSpike() {
	const zxVec3 apex(-100, 0, 20);
	auto spikeSide = [&apex](zxVec3 n) {
		n.Normalize();
		return Side(n.x, n.y, n.z, -(n * apex), SOLID);
	};
	return { Brush({ Side(0, 0, -1, -20, SOLID), Side(0, 0, 1, -60, SOLID), Side(0.6f, 0.8f, 0, -40, SOLID),
					 Side(0.6f, -0.8f, 0, -40, SOLID), Side(-1, 0, 0, -20, SOLID) }),
			 Brush({ Side(0, 0, -1, 0, SOLID), spikeSide(zxVec3(1, 0, 1)), spikeSide(zxVec3(-1, 0, 1)),
					 spikeSide(zxVec3(0, 1, 1)), spikeSide(zxVec3(0, -1, 1)) }) };
}

// Render BSP nodes of the room [-half, half]^3: outside each wall is solid, inside an area.
inline std::string RoomProc(int half) {
	const int n[6][3] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
	std::string text = "mapProcFile003\nmodel { /* skipped */ { nested } }\nnodes {\n6\n";
	for (int i = 0; i < 6; i++) {
		text += "( " + std::to_string(n[i][0]) + " " + std::to_string(n[i][1]) + " " + std::to_string(n[i][2]) + " " +
				std::to_string(-half) + " ) 0 " + std::to_string(i < 5 ? i + 1 : -1) + "\n";
	}
	return text + "}\n";
}

// A box trace model of the given half size about its origin.
inline zxTraceModel BoxTrm(float half) {
	return zxTraceModel(zxBounds(zxVec3(-half, -half, -half), zxVec3(half, half, half)));
}

#define EXPECT_VEC3_NEAR(a, b, eps)                                                                                \
	EXPECT_TRUE((a).Compare((b), (eps))) << "got " << (a).x << " " << (a).y << " " << (a).z << ", expected "       \
										 << (b).x << " " << (b).y << " " << (b).z

// A query's result when the model and the query were placed by (origin, axis), against the
// result of the same query unplaced: the contact moves with them.
inline void ExpectPlaced(const trace_t &local, const trace_t &placed, const zxVec3 &origin, const zxMat3 &axis,
						 float tolerance) {
	EXPECT_NEAR(placed.fraction, local.fraction, tolerance * 0.1f);
	EXPECT_EQ(placed.c.type, local.c.type);
	EXPECT_VEC3_NEAR(placed.c.point, local.c.point * axis + origin, tolerance);
	EXPECT_VEC3_NEAR(placed.c.normal, local.c.normal * axis, tolerance * 0.1f);
	EXPECT_NEAR(placed.c.dist, local.c.dist + placed.c.normal * origin, tolerance);
	EXPECT_VEC3_NEAR(placed.endpos, local.endpos * axis + origin, tolerance);
}

// Every promise of a finished (or read) model; the failures as text, empty when none.
std::string CheckModel(const cm_model_t *model);

// Polygons and brushes of a model, each once, in no particular order.
void CollectRecords(const cm_model_t *model, std::vector<const cm_polygon_t *> &polygons,
					std::vector<const cm_brush_t *> &brushes);

class CollisionTest : public ::testing::Test {
protected:
	zxTestFileSystem fs;
	zxCollisionModelManagerLocal &cm = collisionModelManagerLocal;
	zxTestCommon &host = TestCommon();

	void SetUp() override;
	void TearDown() override;

	// Parses map text stored as maps/<name>.map (with the given time stamp).
	std::unique_ptr<zxMapFile> Map(const std::string &name, const std::string &text, time_t stamp = 1);
	// Parses a map file already on the file system.
	std::unique_ptr<zxMapFile> MapFromFile(const std::string &path);
	// Loads one of the script-made maps (with its .proc when there is one).
	void LoadScriptMap(const std::string &name);
	// Loads a map of one world entity and returns its world model.
	cm_model_t *LoadWorld(const std::vector<std::string> &primitives, const std::string &name = "test");
	// Starts the declaration manager again over the material files of fs as they are now.
	void RestartDecls();
	std::string Printed() const { return host.printed; }
	std::string Warnings() const;

	std::unique_ptr<zxMapFile> loadedMap;

private:
	zxFileSystem *savedFileSystem = nullptr;
	std::unique_ptr<testsupport::zxModelsWithoutRenderer> models;
	int mapCount = 0;
};

} // namespace cmtest

#endif
