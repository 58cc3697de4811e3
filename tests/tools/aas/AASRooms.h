#ifndef NORV_TESTS_TOOLS_AAS_AASROOMS_H
#define NORV_TESTS_TOOLS_AAS_AASROOMS_H

// Brush sets of the brush BSP tests, benchmarks and fuzz seeds: box rooms with 16-unit walls
// outside a 256 x 256 x 128 inside, optionally with a hole y 96..160, z 32..96 in the +x wall,
// and grids of such rooms; the entities that stand in them.

#include <cmath>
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

#endif
