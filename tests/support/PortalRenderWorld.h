#ifndef NORV_TESTS_SUPPORT_PORTALRENDERWORLD_H
#define NORV_TESTS_SUPPORT_PORTALRENDERWORLD_H

// A render world of boxes joined by portals, for the sound's portal walk: areas are boxes
// (the first holding a point is its area), portals are windings between two areas with
// blocking bits a test may set. Area and portal numbers outside the world are refused as the
// real world refuses them: no portals, an empty portal.

#include <memory>
#include <vector>

#include "tests/support/NullRenderWorld.h"
#include "zxlib/geometry/Winding.h"

class zxPortalRenderWorld : public zxNullRenderWorld {
public:
	struct Portal {
		int areas[2];
		std::shared_ptr<zxWinding> w;
		int blockingBits;
	};

	int AddArea(const zxBounds &b) {
		areas.push_back(b);
		return static_cast<int>(areas.size()) - 1;
	}
	// A portal between two areas; the winding's points as given.
	int AddPortal(int a, int b, const std::vector<zxVec3> &points, int bits = PS_BLOCK_NONE) {
		portals.push_back(Portal{ { a, b }, std::make_shared<zxWinding>(points.data(), static_cast<int>(points.size())),
								  bits });
		return static_cast<int>(portals.size()) - 1;
	}
	// A door in the plane x = X, its opening spanning y0..y1 and z0..z1.
	int AddDoor(int a, int b, float x, float y0, float y1, float z0 = -64.0f, float z1 = 64.0f) {
		return AddPortal(a, b, { zxVec3(x, y0, z0), zxVec3(x, y1, z0), zxVec3(x, y1, z1), zxVec3(x, y0, z1) });
	}
	// A grid of rooms 256 units on each side, centred on y = z = 0 for the first row, rows
	// going on along +y; neighbours are joined by doors whose openings span y0..y1 (x doors)
	// or x0..x1 (y doors) of the room's middle, and z -64..64. Room (c, r) is area
	// r * columns + c.
	void Grid(int columns, int rows, float lo = -32.0f, float hi = 32.0f) {
		for (int r = 0; r < rows; r++) {
			for (int c = 0; c < columns; c++) {
				AddArea(zxBounds(zxVec3(256.0f * c, 256.0f * r - 128.0f, -128.0f),
								 zxVec3(256.0f * (c + 1), 256.0f * r + 128.0f, 128.0f)));
			}
		}
		for (int r = 0; r < rows; r++) {
			for (int c = 0; c < columns; c++) {
				const int area = r * columns + c;
				if (c + 1 < columns) {
					AddDoor(area, area + 1, 256.0f * (c + 1), 256.0f * r + lo, 256.0f * r + hi);
				}
				if (r + 1 < rows) {
					const float y = 256.0f * r + 128.0f, x = 256.0f * c + 128.0f;
					AddPortal(area, area + columns,
							  { zxVec3(x + lo, y, -64.0f), zxVec3(x + hi, y, -64.0f), zxVec3(x + hi, y, 64.0f),
								zxVec3(x + lo, y, 64.0f) });
				}
			}
		}
	}

	int NumAreas() const override { return static_cast<int>(areas.size()); }
	int PointInArea(const zxVec3 &point) const override {
		for (size_t i = 0; i < areas.size(); i++) {
			if (areas[i].ContainsPoint(point)) {
				return static_cast<int>(i);
			}
		}
		return -1;
	}
	int NumPortalsInArea(int areaNum) override { return static_cast<int>(Exits(areaNum).size()); }
	exitPortal_t GetPortal(int areaNum, int portalNum, bool) override {
		const std::vector<int> exits = Exits(areaNum);
		exitPortal_t e = {};
		if (portalNum < 0 || portalNum >= static_cast<int>(exits.size())) {
			return e;
		}
		const Portal &p = portals[exits[portalNum]];
		e.areas[0] = areaNum;
		e.areas[1] = p.areas[0] == areaNum ? p.areas[1] : p.areas[0];
		e.w = p.w.get();
		e.blockingBits = p.blockingBits;
		e.portalHandle = exits[portalNum] + 1;
		return e;
	}
	int NumPortals() const override { return static_cast<int>(portals.size()); }
	void SetPortalState(qhandle_t portal, int blockingBits) override {
		if (portal >= 1 && portal <= static_cast<int>(portals.size())) {
			portals[portal - 1].blockingBits = blockingBits;
		}
	}
	int GetPortalState(qhandle_t portal) override {
		return portal >= 1 && portal <= static_cast<int>(portals.size()) ? portals[portal - 1].blockingBits : 0;
	}

	std::vector<zxBounds> areas;
	std::vector<Portal> portals;

private:
	std::vector<int> Exits(int areaNum) const {
		std::vector<int> exits;
		if (areaNum < 0 || areaNum >= static_cast<int>(areas.size())) {
			return exits;
		}
		for (size_t i = 0; i < portals.size(); i++) {
			if (portals[i].areas[0] == areaNum || portals[i].areas[1] == areaNum) {
				exits.push_back(static_cast<int>(i));
			}
		}
		return exits;
	}
};

#endif
