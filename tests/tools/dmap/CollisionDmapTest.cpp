// The collision file the compiler chains after the render-world file: it loads again without
// being written, and its traces agree with sweeps against the map's own brushes.

#include <algorithm>
#include <cmath>

#include "cm/CollisionModel.h"
#include "framework/DeclManager.h"
#include "renderer/Material.h"
#include "tests/tools/dmap/DmapTest.h"
#include "zxlib/math/Random.h"
#include "zxlib/geometry/TraceModel.h"

namespace dmaptest {
namespace {

class CollisionDmap : public DmapTest {};

// The map's solid brushes (all axial boxes here) as bounds.
std::vector<zxBounds> SolidBrushes() {
	std::vector<zxBounds> boxes;
	for (const primitive_t *p = dmapGlobals.uEntities[0].primitives; p != nullptr; p = p->next) {
		if (p->brush != nullptr && (p->brush->contents & CONTENTS_SOLID) != 0) {
			boxes.push_back(p->brush->bounds);
		}
	}
	return boxes;
}

// The sweep of a box of half size e from start to end against the boxes: the fraction where
// it first touches one, and the normal there; 1 when it touches none.
float Sweep(const std::vector<zxBounds> &boxes, const zxVec3 &start, const zxVec3 &end, float e, zxVec3 &normal) {
	float best = 1.0f;
	const zxVec3 d = end - start;
	for (const zxBounds &b : boxes) {
		float enter = -1.0f;
		float leave = 1.0f;
		int axis = -1;
		bool miss = false;
		for (int i = 0; i < 3 && !miss; i++) {
			const float lo = b[0][i] - e;
			const float hi = b[1][i] + e;
			if (d[i] == 0.0f) {
				miss = start[i] <= lo || start[i] >= hi;
				continue;
			}
			float t0 = (lo - start[i]) / d[i];
			float t1 = (hi - start[i]) / d[i];
			if (t0 > t1) {
				std::swap(t0, t1);
			}
			if (t0 > enter) {
				enter = t0;
				axis = i;
			}
			leave = std::min(leave, t1);
		}
		if (miss || axis < 0 || enter >= leave || enter < 0.0f || enter >= best) {
			continue;
		}
		best = enter;
		normal = zxVec3(0, 0, 0);
		normal[axis] = d[axis] > 0 ? -1.0f : 1.0f;
	}
	return best;
}

bool InsideAny(const std::vector<zxBounds> &boxes, const zxVec3 &p, float e) {
	for (const zxBounds &b : boxes) {
		if (p.x > b[0].x - e && p.x < b[1].x + e && p.y > b[0].y - e && p.y < b[1].y + e && p.z > b[0].z - e &&
			p.z < b[1].z + e) {
			return true;
		}
	}
	return false;
}

TEST_F(CollisionDmap, TheWrittenCollisionFileTracesAsTheBrushes) {
	const float CLIP = 0.25f; // the collision model stops this far before a surface
	for (const char *name : { "box", "tworooms" }) {
		Run(std::string("dmap noAAS ") + name);
		ASSERT_TRUE(host.errors.empty()) << host.errors[0];
		const std::string cmPath = std::string("maps/") + name + ".cm";
		const std::string written = fs->DiskFile(cmPath);
		ASSERT_FALSE(written.empty()) << name;

		// the collision model of the file, beside the brushes as loaded
		ReleaseRun();
		Load(name);
		host.printed.clear();
		collisionModelManager->LoadMap(dmapGlobals.dmapFile);
		EXPECT_EQ(host.printed.find("writing "), std::string::npos) << host.printed;
		EXPECT_EQ(fs->DiskFile(cmPath), written);
		const std::vector<zxBounds> boxes = SolidBrushes();
		zxBounds world;
		world.Clear();
		for (const zxBounds &b : boxes) {
			world.AddBounds(b);
		}

		zxRandom r(17);
		int hits = 0, queries = 0;
		for (int q = 0; q < 1000; q++) {
			const float e = q % 2 == 0 ? 0.0f : 1.0f + r.RandomFloat() * 15.0f;
			zxVec3 start;
			for (int i = 0; i < 3; i++) {
				start[i] = world[0][i] + r.RandomFloat() * (world[1][i] - world[0][i]);
			}
			if (InsideAny(boxes, start, e + 1.0f)) {
				continue;
			}
			zxVec3 dir(r.CRandomFloat(), r.CRandomFloat(), r.CRandomFloat());
			if (dir.Normalize() == 0.0f) {
				continue;
			}
			const float length = 8.0f + r.RandomFloat() * 600.0f;
			const zxVec3 end = start + dir * length;
			zxVec3 normal(0, 0, 0);
			const float f = Sweep(boxes, start, end, e, normal);
			float expected = f;
			if (f < 1.0f) {
				// back off the clip distance along the surface normal
				expected = std::max(0.0f, f - CLIP / (length * std::fabs(dir * normal)));
				hits++;
			}
			trace_t tr;
			const zxBounds size(zxVec3(-e, -e, -e), zxVec3(e, e, e));
			const zxTraceModel trm(size);
			collisionModelManager->Translation(&tr, start, end, e > 0.0f ? &trm : nullptr, mat3_identity,
											   CONTENTS_SOLID, 0, vec3_origin, mat3_identity);
			queries++;
			EXPECT_NEAR(tr.fraction * length, expected * length, 0.01f)
				<< name << " query " << q << " from " << start.ToString() << " to " << end.ToString() << " size " << e;
		}
		EXPECT_GT(hits, queries / 4) << name;

		// in the walls
		EXPECT_EQ(collisionModelManager->Contents(zxVec3(-8, 128, 64), nullptr, mat3_identity, -1, 0, vec3_origin,
												  mat3_identity) & CONTENTS_SOLID,
				  CONTENTS_SOLID);
		EXPECT_EQ(collisionModelManager->Contents(zxVec3(128, 128, 64), nullptr, mat3_identity, -1, 0, vec3_origin,
												  mat3_identity) & CONTENTS_SOLID,
				  0);
		collisionModelManager->FreeMap();
		ReleaseRun();
	}
}

} // namespace
} // namespace dmaptest
