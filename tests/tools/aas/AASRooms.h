#ifndef NORV_TESTS_TOOLS_AAS_AASROOMS_H
#define NORV_TESTS_TOOLS_AAS_AASROOMS_H

// Brush sets of the brush BSP tests, benchmarks and fuzz seeds: box rooms with 16-unit walls
// outside a 256 x 256 x 128 inside, optionally with a hole y 96..160, z 32..96 in the +x wall,
// and grids of such rooms; the entities that stand in them.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/compilers/aas/Brush.h"
#include "zxlib/MapFile.h"

inline void RoomBoxes(std::vector<zxBounds> &boxes, const zxVec3 &o, bool hole) {
	auto add = [&](float x0, float y0, float z0, float x1, float y1, float z1) {
		boxes.push_back(zxBounds(o + zxVec3(x0, y0, z0), o + zxVec3(x1, y1, z1)));
	};
	add(-16, -16, -16, 272, 272, 0);   // floor
	add(-16, -16, 128, 272, 272, 144); // ceiling
	add(-16, -16, 0, 0, 272, 128);     // -x wall
	if (hole) {
		add(256, -16, 0, 272, 96, 128);
		add(256, 160, 0, 272, 272, 128);
		add(256, 96, 0, 272, 160, 32);
		add(256, 96, 96, 272, 160, 128);
	} else {
		add(256, -16, 0, 272, 272, 128);
	}
	add(0, -16, 0, 256, 0, 128);   // -y wall
	add(0, 256, 0, 256, 272, 128); // +y wall
}

// n rooms on a square grid, 320 units apart.
inline std::vector<zxBounds> RoomGridBoxes(int n) {
	std::vector<zxBounds> boxes;
	const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
	for (int i = 0; i < n; i++) {
		RoomBoxes(boxes, zxVec3(320.0f * (i % side), 320.0f * (i / side), 0.0f), false);
	}
	return boxes;
}

inline zxVec3 RoomOrigin(int n, int i) {
	const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
	return zxVec3(320.0f * (i % side), 320.0f * (i / side), 0.0f);
}

inline zxBrushList BrushListOf(const std::vector<zxBounds> &boxes, int contents = 1) {
	zxBrushList list;
	for (const zxBounds &b : boxes) {
		zxBrush *brush = new zxBrush;
		brush->FromBounds(b);
		brush->SetContents(contents);
		list.AddToTail(brush);
	}
	return list;
}

// A room three grid cells long (x 0..1536, y 0..256, z 0..128): the tree cuts it at x 512
// and 1024 into leaves that merge.
inline std::vector<zxBounds> LongRoomBoxes() {
	const auto b = [](float x0, float y0, float z0, float x1, float y1, float z1) {
		return zxBounds(zxVec3(x0, y0, z0), zxVec3(x1, y1, z1));
	};
	return { b(-16, -16, -16, 1552, 272, 0), b(-16, -16, 128, 1552, 272, 144), b(-16, -16, 0, 0, 272, 128),
			 b(1536, -16, 0, 1552, 272, 128), b(0, -16, 0, 1536, 0, 128),		b(0, 256, 0, 1536, 272, 128) };
}

// A map of a world entity and one entity of className at each origin.
inline void AddEntities(zxMapFile &map, const char *className, const std::vector<zxVec3> &origins) {
	zxMapEntity *world = new zxMapEntity;
	world->epairs.Set("classname", "worldspawn");
	map.AddEntity(world);
	for (const zxVec3 &o : origins) {
		zxMapEntity *e = new zxMapEntity;
		e->epairs.Set("classname", className);
		char text[96];
		snprintf(text, sizeof(text), "%g %g %g", o.x, o.y, o.z);
		e->epairs.Set("origin", text);
		map.AddEntity(e);
	}
}

// A map of the world's brushes given as text (brushDef3 blocks), then the entities given as
// complete blocks.
inline std::string MapText(const std::string &worldBrushes, const std::string &entities = "") {
	return "Version 2\n{\n\"classname\" \"worldspawn\"\n" + worldBrushes + "}\n" + entities;
}

// A brushDef3 of an axial box with one material on every side, or the materials given per
// side in the order -x, +x, -y, +y, -z, +z.
inline std::string BoxBrush(float x0, float y0, float z0, float x1, float y1, float z1,
							const std::vector<std::string> &materials = { "textures/base/wall" }) {
	auto m = [&](int i) { return materials[materials.size() == 1 ? 0 : static_cast<size_t>(i)]; };
	char text[1024];
	snprintf(text, sizeof(text),
			 "{\nbrushDef3\n{\n"
			 " ( -1 0 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 " ( 1 0 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 " ( 0 -1 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 " ( 0 1 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 " ( 0 0 -1 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 " ( 0 0 1 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 "}\n}\n",
			 x0, m(0).c_str(), -x1, m(1).c_str(), y0, m(2).c_str(), -y1, m(3).c_str(), z0, m(4).c_str(), -z1,
			 m(5).c_str());
	return text;
}

#endif
