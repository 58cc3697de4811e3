#ifndef NORV_TESTS_RENDERER_WORLDTEST_H
#define NORV_TESTS_RENDERER_WORLDTEST_H

// Render-world tests: the headless renderer with the shipped light materials and a few of
// the tests' own, one world made by the render system and emptied (InitFromMap of ""), a
// box model of half size 16, and record makers.

#include <string>
#include <vector>

#include "renderer/Material.h"
#include "renderer/ModelStatic.h"
#include "zxlib/Lib.h"
#include "zxlib/geometry/Winding.h"
#include "tests/renderer/RendererTest.h"
#include "tests/support/TestLight.h"

// A door of a corridor: the rectangle y0..y1, z0..z1 across x.
struct door_t {
	float x, y0, y1, z0, z1;
};

// A corridor of one area more than doors along x; area i lies before door i, area i + 1 after.
// Each door is written as copies portals.
inline std::string Corridor(const std::vector<door_t> &doors, int copies = 1) {
	const int count = static_cast<int>(doors.size()) + 1;
	std::string text = va("mapProcFile003\ninterAreaPortals { %i %i\n", count, copies * (count - 1));
	for (int i = 0; i + 1 < count; i++) {
		const door_t &d = doors[i];
		for (int copy = 0; copy < copies; copy++) {
			text += va("4 %i %i ( %g %g %g ) ( %g %g %g ) ( %g %g %g ) ( %g %g %g )\n", i, i + 1, d.x, d.y0, d.z0,
					   d.x, d.y1, d.z0, d.x, d.y1, d.z1, d.x, d.y0, d.z1);
		}
	}
	text += va("}\nnodes { %i\n", count - 1);
	for (int i = 0; i + 1 < count; i++) {
		text += va("( -1 0 0 %g ) %i %i\n", doors[i].x, -1 - i, i + 2 < count ? i + 1 : -count);
	}
	text += "}\n";
	for (int i = 0; i < count; i++) {
		text += va("model { \"_area%i\" 0 }\n", i);
	}
	return text;
}

class zxWorldTest : public zxRendererTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		files["materials/lights.mtr"] = zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/materials/lights.mtr");
		files["materials/worldtest.mtr"] = "wt/light { { map _white } }\n"
										   "wt/spectrum { spectrum 2 { map _white } }\n"
										   "wt/fog { fogLight { map _white } }\n"
										   "wt/fogNoPortal { fogLight noPortalFog { map _white } }\n"
										   "wt/drawn { { map _white } }\n"
										   "wt/hull { }\n"
										   "wt/deformed { deform sprite { map _white } }\n"
										   "wt/custom { { map _white } }\n"
										   "wt/skinned { { map _white } }\n";
		files["maps/good.proc"] = "MAPPROCFILE003\n\nmodel { \"_area0\" 0 }\n";
		files["maps/bad.proc"] = "mapProcFile002\n";
		files["skins/worldtest.skin"] = "skin wt/skin { wt/drawn wt/skinned }\n";
		return files;
	}

	void SetUp() override {
		zxRendererTest::SetUp();
		world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
		world->InitFromMap("");
		box.InitEmpty("wt_box");
		box.SetBounds(zxBounds(zxVec3(-16, -16, -16), zxVec3(16, 16, 16)));
		TestCommon().Reset();
	}

	void TearDown() override {
		tr.FreeRenderWorld(world);
		zxRendererTest::TearDown();
	}

	renderEntity_t Entity(const zxVec3 &origin = vec3_origin) {
		renderEntity_t re = {};
		re.hModel = &box;
		re.origin = origin;
		re.axis.Identity();
		return re;
	}

	static renderLight_t PointLight(const zxVec3 &origin, float radius) {
		return TestPointLight(origin, radius, "wt/light");
	}

	// A spot down +x from the origin: target (d, 0, 0), right -y, up +z, ending at the target.
	static renderLight_t ProjectedLight(const zxVec3 &origin, float d) {
		renderLight_t rl = {};
		rl.axis.Identity();
		rl.origin = origin;
		rl.target.Set(d, 0, 0);
		rl.right.Set(0, -d / 2, 0);
		rl.up.Set(0, 0, d / 2);
		rl.end = rl.target;
		rl.shader = declManager->FindMaterial("wt/light");
		return rl;
	}

	// The definitions in the area's lists, from the head.
	static std::vector<int> EntitiesIn(const portalArea_t &area) {
		std::vector<int> out;
		for (const areaReference_t *r = area.entityRefs.areaNext; r != &area.entityRefs; r = r->areaNext) {
			out.push_back(r->entity->index);
		}
		return out;
	}
	static std::vector<int> LightsIn(const portalArea_t &area) {
		std::vector<int> out;
		for (const areaReference_t *r = area.lightRefs.areaNext; r != &area.lightRefs; r = r->areaNext) {
			out.push_back(r->light->index);
		}
		return out;
	}
	static int ChainLength(const areaReference_t *ref) {
		int n = 0;
		for (; ref != nullptr; ref = ref->ownerNext) {
			n++;
		}
		return n;
	}

	// Replaces the world's areas and tree by these nodes over numAreas areas, with the
	// common-children marks made.
	void SetTree(int numAreas, const std::vector<areaNode_t> &nodes) {
		world->FreeWorld();
		world->numPortalAreas = numAreas;
		world->portalAreas = static_cast<portalArea_t *>(R_ClearedStaticAlloc(numAreas * static_cast<int>(sizeof(portalArea_t))));
		world->areaScreenRect = static_cast<zxScreenRect *>(R_ClearedStaticAlloc(numAreas * static_cast<int>(sizeof(zxScreenRect))));
		world->SetupAreaRefs();
		world->numAreaNodes = static_cast<int>(nodes.size());
		world->areaNodes =
			static_cast<areaNode_t *>(R_ClearedStaticAlloc(static_cast<int>(nodes.size() * sizeof(areaNode_t))));
		for (size_t i = 0; i < nodes.size(); i++) {
			world->areaNodes[i] = nodes[i];
		}
		world->CommonChildrenArea_r(&world->areaNodes[0]);
	}

	// Two areas split by the plane x = 0 (area 0 in front), joined by one square portal of
	// half size 10 on it, blocking nothing.
	void SetTwoAreasWithAPortal() {
		SetTree(2, { areaNode_t{ zxPlane(1, 0, 0, 0), { -1, -2 }, 0 } });
		world->numInterAreaPortals = 1;
		world->doublePortals = static_cast<doublePortal_t *>(R_ClearedStaticAlloc(sizeof(doublePortal_t)));
		const zxVec3 corners[4] = { zxVec3(0, -10, -10), zxVec3(0, 10, -10), zxVec3(0, 10, 10), zxVec3(0, -10, 10) };
		for (int side = 0; side < 2; side++) {
			portal_t *p = static_cast<portal_t *>(R_ClearedStaticAlloc(sizeof(portal_t)));
			p->intoArea = 1 - side;
			p->w = new zxWinding(corners, 4);
			p->plane = side == 0 ? zxPlane(1, 0, 0, 0) : zxPlane(-1, 0, 0, 0);
			p->doublePortal = &world->doublePortals[0];
			world->doublePortals[0].portals[side] = p;
			p->next = world->portalAreas[side].portals;
			world->portalAreas[side].portals = p;
		}
	}

	zxRenderWorldLocal *world = nullptr;
	zxRenderModelStatic box;
};

#endif
