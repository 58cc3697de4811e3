// Rotations of points and trace models: the clip epsilon stop, pieces of long turns and
// their fractions, points inside the margin, the arc walk of a point, and handles.

#include "tests/cm/CollisionTestSupport.h"

#include "zxlib/math/Angles.h"

namespace cmtest {
namespace {

class CollisionRotation : public CollisionTest {
protected:
	trace_t Turn(const zxVec3 &start, const zxRotation &rotation, const zxTraceModel *trm,
				 const zxMat3 &trmAxis = mat3_identity, cmHandle_t model = 0, const zxVec3 &origin = vec3_origin,
				 const zxMat3 &axis = mat3_identity) {
		trace_t tr;
		cm.Rotation(&tr, start, rotation, trm, trmAxis, CONTENTS_SOLID, model, origin, axis);
		return tr;
	}

	// +1 when a positive angle about z turns (1, 0, 0) towards +y.
	static float Handedness() {
		zxVec3 p(1, 0, 0);
		zxRotation(vec3_origin, zxVec3(0, 0, 1), 10.0f).RotatePoint(p);
		return p.y > 0.0f ? 1.0f : -1.0f;
	}
};

TEST_F(CollisionRotation, TanHalfTurnsAsTheRotation) {
	const zxVec3 origin(3, -2, 5);
	zxVec3 axis(1, 2, 2);
	axis.Normalize();
	for (float angle : { 10.0f, 75.0f, -40.0f, 170.0f }) {
		zxVec3 a(20, 7, -3), b = a;
		zxRotation(origin, axis, angle).RotatePoint(a);
		CM_RotatePoint(b, origin, axis, tanf(angle * zxMath::PI / 360.0f));
		EXPECT_VEC3_NEAR(a, b, 1e-3f) << angle;
	}
}

TEST_F(CollisionRotation, BoxCornerStopsAtTheClipEpsilon) {
	// a box turning about a vertical axis through its centre, a wall at x = 10
	LoadWorld({ Box(zxVec3(10, -256, -256), zxVec3(64, 256, 256)) });
	const zxTraceModel box = BoxTrm(8);
	const float corner = 8.0f * sqrtf(2.0f);
	const float expected = 45.0f - RAD2DEG(acosf(9.75f / corner));
	for (float angle : { 40.0f, -40.0f }) {
		SCOPED_TRACE(angle);
		const trace_t tr = Turn(vec3_origin, zxRotation(vec3_origin, zxVec3(0, 0, 1), angle), &box);
		EXPECT_NEAR(tr.fraction * 40.0f, expected, 0.05f);
		EXPECT_EQ(tr.c.type, CONTACT_TRMVERTEX);
		EXPECT_VEC3_NEAR(tr.c.normal, zxVec3(-1, 0, 0), 1e-5f);
		EXPECT_NEAR(tr.c.dist, -10.0f, 1e-3f);
		EXPECT_NEAR(tr.c.point.x, 9.75f, 0.01f);
		EXPECT_NEAR(fabsf(tr.c.point.z), 8.0f, 0.01f);
		// the end orientation is the turn done
		const zxMat3 done = zxRotation(vec3_origin, zxVec3(0, 0, 1), angle * tr.fraction).ToMat3();
		EXPECT_TRUE(tr.endAxis.Compare(done, 1e-5f));
	}
	// turned the whole way without a contact: exactly 1 and the full turn
	const zxRotation small(zxVec3(-100, 0, 0), zxVec3(0, 0, 1), 20.0f);
	const trace_t tr = Turn(zxVec3(-60, 0, 0), small, &box);
	EXPECT_EQ(tr.fraction, 1.0f);
	zxVec3 end(-60, 0, 0);
	small.RotatePoint(end);
	EXPECT_VEC3_NEAR(tr.endpos, end, 1e-4f);
}

TEST_F(CollisionRotation, PiecesAndFractionsOfLongTurns) {
	// a point at radius 100 about z meets the wall x <= -86.6 about 150 degrees on
	LoadWorld({ Box(zxVec3(-300, -300, -50), zxVec3(-86.6f, 300, 50)) });
	const float hit = RAD2DEG(acosf((-86.6f + 0.25f) / 100.0f));
	struct Case {
		float angle;
		float fraction; // < 0: the hit angle over the request
	};
	const Case cases[] = {
		{ 179.0f, -1 }, { 180.0f, -1 }, { 270.0f, -1 }, { 360.0f, -1 }, { 720.0f, -1 }, { -720.0f, -1 },
		// a turn too short to reach it
		{ 140.0f, 1.0f },
		{ -100.0f, 1.0f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.angle);
		const trace_t tr = Turn(zxVec3(100, 0, 0), zxRotation(vec3_origin, zxVec3(0, 0, 1), c.angle), nullptr);
		if (c.fraction >= 0.0f) {
			EXPECT_EQ(tr.fraction, c.fraction);
			continue;
		}
		// the requests of a turn or more are tested over one turn and measured against the request
		EXPECT_NEAR(tr.fraction * fabsf(c.angle), hit, 0.05f);
		EXPECT_EQ(tr.c.type, CONTACT_TRMVERTEX);
		EXPECT_VEC3_NEAR(tr.c.normal, zxVec3(1, 0, 0), 1e-5f);
		EXPECT_NEAR(tr.c.point.x, -86.35f, 0.01f);
	}
	// a box the same way
	const zxTraceModel box = BoxTrm(4);
	const float boxHit = RAD2DEG(acosf((-86.6f + 4.25f) / 100.0f));
	const trace_t tr = Turn(zxVec3(100, 0, 0), zxRotation(vec3_origin, zxVec3(0, 0, 1), 720.0f), &box);
	EXPECT_GT(tr.fraction * 720.0f, boxHit - 4.0f);
	EXPECT_LT(tr.fraction * 720.0f, boxHit);
	EXPECT_NE(tr.c.type, CONTACT_NONE);
}

TEST_F(CollisionRotation, VertexInsideTheMargin) {
	// a point 0.1 in front of the plane x = 90 on a circle of radius 100: one way it goes
	// straight in, the other it crosses the cap in front and is stopped when it comes back
	LoadWorld({ Box(zxVec3(-300, -300, -50), zxVec3(90, 300, 50)) });
	const float start = RAD2DEG(acosf(90.1f / 100.0f));
	const float back = RAD2DEG(acosf(90.25f / 100.0f));
	const float way = Handedness();
	const zxVec3 p(100.0f * cosf(DEG2RAD(start)), -100.0f * sinf(DEG2RAD(start)), 0);
	// turning out of the cap: stopped at once
	trace_t tr = Turn(p, zxRotation(vec3_origin, zxVec3(0, 0, 1), -way * 30.0f), nullptr);
	EXPECT_EQ(tr.fraction, 0.0f);
	EXPECT_NE(tr.c.type, CONTACT_NONE);
	// turning through it
	tr = Turn(p, zxRotation(vec3_origin, zxVec3(0, 0, 1), way * 90.0f), nullptr);
	EXPECT_NEAR(tr.fraction * 90.0f, start + back, 0.05f);
	EXPECT_NEAR(tr.c.point.x, 90.25f, 0.01f);
	EXPECT_GT(tr.c.point.y, 0.0f);
	// the same for a box's corner
	const zxTraceModel box = BoxTrm(2);
	tr = Turn(p + zxVec3(-2, 2, 0), zxRotation(vec3_origin, zxVec3(0, 0, 1), way * 90.0f), &box);
	EXPECT_GT(tr.fraction * 90.0f, start);
	EXPECT_LT(tr.fraction * 90.0f, start + back + 0.05f);
}

TEST_F(CollisionRotation, VerticesOnTheAxisDoNotMove) {
	// a box whose vertical edge lies on the axis, 0.1 from a wall: turning away is free,
	// turning towards the wall stops at once
	LoadWorld({ Box(zxVec3(0, -256, -256), zxVec3(64, 256, 256)) });
	zxTraceModel box(zxBounds(zxVec3(-16, 0, -8), zxVec3(0, 16, 8)));
	const zxVec3 at(-0.1f, 0, 0);
	const float way = Handedness();
	// positive way turns (0, 16) towards -x: away from the wall
	trace_t tr = Turn(at, zxRotation(at, zxVec3(0, 0, 1), way * 60.0f), &box);
	EXPECT_EQ(tr.fraction, 1.0f);
	tr = Turn(at, zxRotation(at, zxVec3(0, 0, 1), -way * 60.0f), &box);
	EXPECT_EQ(tr.fraction, 0.0f);
}

TEST_F(CollisionRotation, EdgeContactFacesTheTraceModelEdge) {
	// a box turning about x through its centre under a bar along y narrower than the box:
	// a top edge of the box (along x) rises into the bar's bottom edges, its vertices clear
	LoadWorld({ Box(zxVec3(-2, -64, 10), zxVec3(2, 64, 20)) });
	const zxTraceModel box = BoxTrm(8);
	const float expected = RAD2DEG(asinf(9.75f / (8.0f * sqrtf(2.0f)))) - 45.0f;
	for (float angle : { 60.0f, -60.0f }) {
		SCOPED_TRACE(angle);
		const trace_t tr = Turn(vec3_origin, zxRotation(vec3_origin, zxVec3(1, 0, 0), angle), &box);
		EXPECT_NEAR(tr.fraction * 60.0f, expected, 0.05f);
		EXPECT_EQ(tr.c.type, CONTACT_EDGE);
		// perpendicular to both edges and facing the box's edge below
		EXPECT_VEC3_NEAR(tr.c.normal, zxVec3(0, 0, -1), 1e-3f);
		EXPECT_NEAR(tr.c.dist, -10.0f, 0.01f);
		EXPECT_NEAR(fabsf(tr.c.point.x), 2.0f, 0.01f);
		EXPECT_NEAR(tr.c.point.z, 9.75f, 0.02f);
		EXPECT_GT(tr.c.trmFeature, 0);
	}
}

TEST_F(CollisionRotation, PointArcIsWalkedInShortChords) {
	// a point turning 170 degrees at radius 100 bulges 91 units from its chord; the small
	// brushes near the top of the arc lie far outside the walk of that one chord
	std::vector<std::string> brushes = { Box(zxVec3(-4, 95, -4), zxVec3(4, 105, 4)),
										 Box(zxVec3(-4, -105, -4), zxVec3(4, -95, 4)) };
	for (int i = 0; i < 8; i++) {
		// spread brushes that make the tree split the space
		const float x = -400.0f + 110.0f * i;
		brushes.push_back(Box(zxVec3(x, 300, 300), zxVec3(x + 8, 308, 308)));
		brushes.push_back(Box(zxVec3(x, -308, -308), zxVec3(x + 8, -300, -300)));
	}
	LoadWorld(brushes);
	const float expected = RAD2DEG(acosf(4.25f / 100.0f));
	for (float angle : { 170.0f, -170.0f }) {
		SCOPED_TRACE(angle);
		const trace_t tr = Turn(zxVec3(100, 0, 0), zxRotation(vec3_origin, zxVec3(0, 0, 1), angle), nullptr);
		EXPECT_NEAR(tr.fraction * 170.0f, expected, 0.05f);
		EXPECT_NEAR(tr.c.point.x, 4.25f, 0.01f);
	}
}

TEST_F(CollisionRotation, StandingStillIsAPositionTest) {
	LoadWorld({ Box(zxVec3(0, -256, -256), zxVec3(64, 256, 256)) });
	const zxTraceModel box = BoxTrm(8);
	trace_t tr = Turn(zxVec3(4, 0, 0), zxRotation(vec3_origin, zxVec3(0, 0, 1), 0.0f), &box);
	EXPECT_EQ(tr.fraction, 0.0f);
	EXPECT_EQ(tr.c.contents, CONTENTS_SOLID);
	tr = Turn(zxVec3(-40, 0, 0), zxRotation(vec3_origin, zxVec3(0, 0, 1), 0.0f), &box);
	EXPECT_EQ(tr.fraction, 1.0f);
	EXPECT_EQ(tr.c.contents, 0);
}

TEST_F(CollisionRotation, ContactMovesWithTheModel) {
	std::vector<std::string> brushes = WedgeAndSpike();
	brushes.push_back(Box(zxVec3(10, -64, -64), zxVec3(74, 64, 64)));
	LoadWorld(brushes);
	const zxTraceModel box = BoxTrm(8);
	zxTraceModel octahedron;
	octahedron.SetupOctahedron(10.0f);
	const zxMat3 trmAxis = zxAngles(10, 20, 30).ToMat3();
	const zxMat3 modelAxis = zxAngles(-25, 70, 15).ToMat3();
	const zxVec3 modelOrigin(300, -40, 75);
	zxVec3 tilted(0.2f, 0.1f, 1.0f);
	tilted.Normalize();
	struct Case {
		const char *name;
		const zxTraceModel *trm;
		zxVec3 start;
		zxRotation rotation;
		bool turned;
		contactType_t type;
	};
	const Case cases[] = {
		{ "point", nullptr, zxVec3(-40, 30, 0), zxRotation(zxVec3(-40, 0, 0), tilted, -250.0f), true, CONTACT_TRMVERTEX },
		{ "box", &box, zxVec3(-30, 0, 0), zxRotation(zxVec3(-30, 0, 0), tilted, 80.0f), true, CONTACT_NONE },
		{ "box off its axis", &box, zxVec3(-40, 40, 0), zxRotation(zxVec3(-40, 0, 0), tilted, -300.0f), true,
		  CONTACT_NONE },
		{ "octahedron", &octahedron, zxVec3(-35, 0, 30), zxRotation(zxVec3(-35, 20, 30), zxVec3(0, 0, 1), 340.0f),
		  true, CONTACT_NONE },
		// a positive turn about y lifts a point on the -x side: this one lowers the box
		{ "box onto the spike", &box, zxVec3(-100, 0, 29),
		  zxRotation(zxVec3(-60, 0, 29), zxVec3(0, 1, 0), -Handedness() * 20.0f), false, CONTACT_MODELVERTEX },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const zxMat3 axis = c.turned ? trmAxis : mat3_identity;
		const trace_t local = Turn(c.start, c.rotation, c.trm, axis);
		ASSERT_LT(local.fraction, 1.0f);
		ASSERT_NE(local.c.type, CONTACT_NONE);
		if (c.type != CONTACT_NONE) {
			EXPECT_EQ(local.c.type, c.type);
		}
		const zxRotation placedRotation(c.rotation.GetOrigin() * modelAxis + modelOrigin, c.rotation.GetVec() * modelAxis,
										c.rotation.GetAngle());
		const trace_t placed = Turn(c.start * modelAxis + modelOrigin, placedRotation, c.trm, axis * modelAxis, 0,
									modelOrigin, modelAxis);
		ExpectPlaced(local, placed, modelOrigin, modelAxis, 0.02f);
	}
}

} // namespace
} // namespace cmtest

namespace cmtest {
namespace {

TEST_F(CollisionRotation, EndsClearOfSolidOnBrushMaps) {
	// turns of every size from free starts never end inside a brush: edges meeting edges,
	// and turns of 180 degrees or more whose later pieces start with the shape turned
	const zxTraceModel box = BoxTrm(8);
	zxTraceModel octahedron;
	octahedron.SetupOctahedron(10.0f);
	const zxTraceModel cylinder(zxBounds(zxVec3(-6, -6, -12), zxVec3(6, 6, 12)), 8);
	const zxTraceModel *shapes[] = { &box, &octahedron, &cylinder };
	for (const char *name : { "script_brushes0", "script_brushes1", "script_brushes2" }) {
		SCOPED_TRACE(name);
		LoadScriptMap(name);
		unsigned int seed = 7;
		auto random = [&seed](float lo, float hi) {
			seed = seed * 1664525u + 1013904223u;
			return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
		};
		int hits = 0;
		for (int i = 0; i < 30000; i++) {
			const zxTraceModel *trm = shapes[i % 3];
			const zxMat3 axis = zxAngles(random(-180, 180), random(-180, 180), random(-180, 180)).ToMat3();
			const zxVec3 start(random(-480, 480), random(-480, 480), random(-480, 480));
			zxVec3 vec(random(-1, 1), random(-1, 1), random(-1, 1));
			vec.Normalize();
			const zxRotation rotation(start + zxVec3(random(-30, 30), random(-30, 30), random(-30, 30)), vec,
									  random(-300, 300));
			if (cm.Contents(start, trm, axis, CONTENTS_SOLID, 0, vec3_origin, mat3_identity)) {
				continue;
			}
			const trace_t tr = Turn(start, rotation, trm, axis);
			hits += tr.fraction < 1.0f;
			EXPECT_EQ(cm.Contents(tr.endpos, trm, tr.endAxis, CONTENTS_SOLID, 0, vec3_origin, mat3_identity), 0)
				<< "query " << i << " fraction " << tr.fraction << " contact " << tr.c.type;
		}
		EXPECT_GT(hits, 100);
		cm.FreeMap();
	}
}

} // namespace
} // namespace cmtest
