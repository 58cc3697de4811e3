// Translations of points and trace models through small collision models: the clip
// epsilon stop, the length limit, edge contacts, facing, transforms and handles.

#include "tests/cm/CollisionTestSupport.h"

#include "zxlib/math/Angles.h"

namespace cmtest {
namespace {

class CollisionTranslation : public CollisionTest {
protected:
	trace_t Move(const zxVec3 &start, const zxVec3 &end, const zxTraceModel *trm, const zxMat3 &trmAxis = mat3_identity,
				 int mask = CONTENTS_SOLID, cmHandle_t model = 0, const zxVec3 &origin = vec3_origin,
				 const zxMat3 &axis = mat3_identity) {
		trace_t tr;
		cm.Translation(&tr, start, end, trm, trmAxis, mask, model, origin, axis);
		return tr;
	}

	// A wall whose face x = 100 faces -x.
	void LoadWall() { LoadWorld({ Box(zxVec3(100, -256, -256), zxVec3(164, 256, 256)) }); }
};

TEST_F(CollisionTranslation, StopsAtTheClipEpsilon) {
	LoadWall();
	const zxTraceModel box = BoxTrm(8);
	struct Case {
		const char *name;
		const zxTraceModel *trm;
		zxVec3 start, end;
		float travel; // units moved before the stop; < 0: no contact
	};
	const Case cases[] = {
		{ "box into the wall", &box, zxVec3(50, 0, 0), zxVec3(150, 0, 0), 42.0f - 0.25f },
		{ "point into the wall", nullptr, zxVec3(50, 0, 0), zxVec3(150, 0, 0), 50.0f - 0.25f },
		{ "box at a slant", &box, zxVec3(50, 0, 0), zxVec3(150, 50, 0), (42.0f - 0.25f) * sqrtf(1.25f) },
		{ "box starting 0.1 from it", &box, zxVec3(91.9f, 0, 0), zxVec3(150, 0, 0), 0.0f },
		{ "point starting 0.1 from it", nullptr, zxVec3(99.9f, 0, 0), zxVec3(150, 0, 0), 0.0f },
		{ "box sliding along it 0.1 away", &box, zxVec3(91.9f, -100, 0), zxVec3(91.9f, 100, 0), -1.0f },
		{ "box leaving the solid", &box, zxVec3(120, 0, 0), zxVec3(20, 0, 0), -1.0f },
		{ "point crossing the back face", nullptr, zxVec3(120, 0, 0), zxVec3(300, 0, 0), -1.0f },
		{ "point of any length", nullptr, zxVec3(-9000, 0, 0), zxVec3(1000, 0, 0), 9100.0f - 0.25f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const trace_t tr = Move(c.start, c.end, c.trm);
		const float length = (c.end - c.start).Length();
		if (c.travel < 0.0f) {
			EXPECT_EQ(tr.fraction, 1.0f);
			EXPECT_EQ(tr.c.type, CONTACT_NONE);
			EXPECT_VEC3_NEAR(tr.endpos, c.end, 1e-3f);
			continue;
		}
		EXPECT_NEAR(tr.fraction * length, c.travel, 0.01f);
		EXPECT_EQ(tr.c.type, CONTACT_TRMVERTEX);
		EXPECT_VEC3_NEAR(tr.c.normal, zxVec3(-1, 0, 0), 1e-5f);
		EXPECT_NEAR(tr.c.dist, -100.0f, 1e-3f);
		EXPECT_EQ(tr.c.contents, CONTENTS_SOLID);
		EXPECT_NE(tr.c.material, nullptr);
		EXPECT_EQ(tr.c.entityNum, 0);
		EXPECT_EQ(tr.c.id, 0);
		EXPECT_VEC3_NEAR(tr.endpos, c.start + tr.fraction * (c.end - c.start), 1e-3f);
		// the contact lies on the stopped shape's leading face
		EXPECT_NEAR(tr.c.point.x, c.travel > 0.0f ? 99.75f : 99.9f, 0.01f);
		EXPECT_TRUE(tr.endAxis == mat3_identity);
	}
}

TEST_F(CollisionTranslation, LengthLimit) {
	LoadWall();
	const zxTraceModel box = BoxTrm(8);
	const zxMat3 turned = zxAngles(0, 30, 0).ToMat3();
	// exactly 4096 units is traced
	trace_t tr = Move(zxVec3(-4000, 0, 0), zxVec3(96, 0, 0), &box);
	EXPECT_NEAR(tr.fraction * 4096.0f, 4092.0f - 0.25f, 0.01f);
	EXPECT_EQ(Printed().find("huge translation"), std::string::npos);
	// a little more is refused, whatever it would hit
	host.Reset();
	tr = Move(zxVec3(-4000, 0, 0), zxVec3(96.5f, 0, 0), &box, turned);
	EXPECT_EQ(tr.fraction, 0.0f);
	EXPECT_TRUE(tr.endpos == zxVec3(-4000, 0, 0));
	EXPECT_TRUE(tr.endAxis == turned);
	EXPECT_TRUE(tr.c.point == zxVec3(-4000, 0, 0));
	EXPECT_EQ(tr.c.type, CONTACT_NONE);
	EXPECT_EQ(Printed(), "zxCollisionModelManagerLocal::Translation: huge translation from (-4000.00 0.00 0.00) to "
						 "(96.50 0.00 0.00) of entity: worldMap\n");
	// a point has no limit
	tr = Move(zxVec3(-6000, 0, 0), zxVec3(200, 0, 0), nullptr);
	EXPECT_NEAR(tr.fraction * 6200.0f, 6100.0f - 0.25f, 0.01f);
}

TEST_F(CollisionTranslation, EdgeMeetsEdge) {
	// a ledge 4 units thin along x; a box turned 45 degrees about y comes down onto it with
	// its bottom edge across the ledge, both of its vertices clear of the top face
	LoadWorld({ Box(zxVec3(0, 0, -64), zxVec3(64, 4, 0)) });
	const zxTraceModel box = BoxTrm(8);
	const zxMat3 diamond = zxAngles(45, 0, 0).ToMat3();
	const float bottom = 8.0f * sqrtf(2.0f);
	const zxVec3 start(32, 2, 20), end(32, 2, -10);
	trace_t tr = Move(start, end, &box, diamond);
	EXPECT_EQ(tr.c.type, CONTACT_EDGE);
	// stopped 0.25 above the edges moved out along their normals
	EXPECT_NEAR(tr.fraction * 30.0f, 20.0f - bottom - 0.25f, 0.01f);
	// perpendicular to both edges, facing the box
	EXPECT_VEC3_NEAR(tr.c.normal, zxVec3(0, 0, 1), 1e-4f);
	EXPECT_NEAR(tr.c.dist, 0.0f, 1e-3f);
	EXPECT_NEAR(tr.c.point.x, 32.0f, 0.01f);
	EXPECT_NEAR(tr.c.point.z, 0.0f, 0.01f);
	EXPECT_TRUE(tr.c.point.y == 0.0f || tr.c.point.y == 4.0f) << tr.c.point.y;
	EXPECT_GT(tr.c.trmFeature, 0);
	EXPECT_NE(tr.c.modelFeature, 0);

	// internal edges are never hit by an edge
	cm_model_t *model = cm.GetModel(0);
	for (int e = 1; e < model->numEdges; e++) {
		model->edges[e].internal = 1;
	}
	tr = Move(start, end, &box, diamond);
	EXPECT_NE(tr.c.type, CONTACT_EDGE);
	EXPECT_EQ(tr.fraction, 1.0f);
}

TEST_F(CollisionTranslation, UsesThePolygonsFacingTheMovement) {
	LoadWall();
	// a flat square in the x-y plane, moved within its plane into the wall
	const zxVec3 square[4] = { zxVec3(-8, -8, 0), zxVec3(8, -8, 0), zxVec3(8, 8, 0), zxVec3(-8, 8, 0) };
	zxTraceModel flat;
	flat.SetupPolygon(square, 4);
	ASSERT_FALSE(flat.isConvex);
	trace_t tr = Move(zxVec3(50, 0, 0), zxVec3(150, 0, 0), &flat);
	EXPECT_NEAR(tr.fraction * 100.0f, 42.0f - 0.25f, 0.01f);
	// a convex shape uses only polygons whose normals lead: none here, so nothing is hit
	flat.isConvex = true;
	tr = Move(zxVec3(50, 0, 0), zxVec3(150, 0, 0), &flat);
	EXPECT_EQ(tr.fraction, 1.0f);
	EXPECT_EQ(tr.c.type, CONTACT_NONE);
}

TEST_F(CollisionTranslation, ContactMovesWithTheModel) {
	std::vector<std::string> brushes = WedgeAndSpike();
	brushes.push_back(Box(zxVec3(100, -64, -64), zxVec3(164, 64, 64)));
	LoadWorld(brushes);
	const zxTraceModel box = BoxTrm(8);
	zxTraceModel octahedron;
	octahedron.SetupOctahedron(10.0f);
	const zxTraceModel cylinder(zxBounds(zxVec3(-6, -6, -12), zxVec3(6, 6, 12)), 8);
	const zxMat3 trmAxis = zxAngles(10, 20, 30).ToMat3();
	const zxMat3 modelAxis = zxAngles(-25, 70, 15).ToMat3();
	const zxVec3 modelOrigin(300, -40, 75);
	struct Case {
		const char *name;
		const zxTraceModel *trm;
		bool turned;
		zxVec3 start, end;
		contactType_t type;
	};
	const Case cases[] = {
		{ "point", nullptr, false, zxVec3(-40, 3, 40), zxVec3(200, 13, 30), CONTACT_TRMVERTEX },
		{ "box", &box, true, zxVec3(-40, 3, 5), zxVec3(200, 13, -5), CONTACT_TRMVERTEX },
		{ "box onto the wedge's tip", &box, false, zxVec3(90, 0, 20), zxVec3(30, 5, 20), CONTACT_EDGE },
		{ "box onto the spike", &box, false, zxVec3(-99, 1, 40), zxVec3(-99, 1, 10), CONTACT_MODELVERTEX },
		{ "octahedron", &octahedron, true, zxVec3(-60, -30, 30), zxVec3(90, 10, 50), CONTACT_NONE },
		{ "cylinder", &cylinder, true, zxVec3(-60, -50, 40), zxVec3(90, 50, 45), CONTACT_NONE },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const zxMat3 axis = c.turned ? trmAxis : mat3_identity;
		const trace_t local = Move(c.start, c.end, c.trm, axis);
		ASSERT_LT(local.fraction, 1.0f);
		ASSERT_NE(local.c.type, CONTACT_NONE);
		if (c.type != CONTACT_NONE) {
			EXPECT_EQ(local.c.type, c.type);
		}
		const trace_t placed = Move(c.start * modelAxis + modelOrigin, c.end * modelAxis + modelOrigin, c.trm,
									axis * modelAxis, CONTENTS_SOLID, 0, modelOrigin, modelAxis);
		ExpectPlaced(local, placed, modelOrigin, modelAxis, 0.01f);
		// the contact point lies within the clip epsilon of the contact plane
		EXPECT_LT(fabsf(placed.c.normal * placed.c.point - placed.c.dist), 0.26f);
	}
}

TEST_F(CollisionTranslation, StandingStillIsAPositionTest) {
	LoadWall();
	const zxTraceModel box = BoxTrm(8);
	trace_t tr = Move(zxVec3(104, 0, 0), zxVec3(104, 0, 0), &box);
	EXPECT_EQ(tr.fraction, 0.0f);
	EXPECT_EQ(tr.c.contents, CONTENTS_SOLID);
	tr = Move(zxVec3(120, 0, 0), zxVec3(120, 0, 0), nullptr);
	EXPECT_EQ(tr.fraction, 0.0f);
	EXPECT_EQ(tr.c.contents, CONTENTS_SOLID);
	tr = Move(zxVec3(50, 0, 0), zxVec3(50, 0, 0), nullptr);
	EXPECT_EQ(tr.fraction, 1.0f);
	EXPECT_EQ(tr.c.contents, 0);
}

TEST_F(CollisionTranslation, ContentsMask) {
	LoadWorld({ Box(zxVec3(100, -256, -256), zxVec3(164, 256, 256), { WATER }),
				Box(zxVec3(200, -256, -256), zxVec3(264, 256, 256)) });
	const zxTraceModel box = BoxTrm(8);
	trace_t tr = Move(zxVec3(50, 0, 0), zxVec3(250, 0, 0), &box, mat3_identity, CONTENTS_SOLID);
	EXPECT_NEAR(tr.fraction * 200.0f, 142.0f - 0.25f, 0.01f);
	tr = Move(zxVec3(50, 0, 0), zxVec3(250, 0, 0), &box, mat3_identity, CONTENTS_WATER);
	EXPECT_NEAR(tr.fraction * 200.0f, 42.0f - 0.25f, 0.01f);
	EXPECT_EQ(tr.c.contents, CONTENTS_WATER);
	tr = Move(zxVec3(50, 0, 0), zxVec3(250, 0, 0), nullptr, mat3_identity, CONTENTS_PLAYERCLIP);
	EXPECT_EQ(tr.fraction, 1.0f);
}

TEST_F(CollisionTranslation, LongPolygonIsSkipped) {
	LoadWall();
	const zxTraceModel box = BoxTrm(8);
	// a polygon longer than the per-polygon caches hold is left out, not read past
	std::vector<const cm_polygon_t *> polygons;
	std::vector<const cm_brush_t *> brushes;
	CollectRecords(cm.GetModel(0), polygons, brushes);
	cm_polygon_t *face = nullptr;
	for (const cm_polygon_t *p : polygons) {
		if (p->plane.Normal() == zxVec3(-1, 0, 0)) {
			face = const_cast<cm_polygon_t *>(p);
		}
	}
	ASSERT_NE(face, nullptr);
	const int numEdges = face->numEdges;
	face->numEdges = CM_MAX_POLYGON_EDGES + 1;
	const trace_t tr = Move(zxVec3(50, 0, 0), zxVec3(150, 0, 0), &box);
	const trace_t point = Move(zxVec3(50, 0, 0), zxVec3(150, 0, 0), nullptr);
	// a turn that swings the box through the face and back
	const zxRotation swing(zxVec3(85, -30, 0), zxVec3(0, 0, 1), 300.0f);
	trace_t turn;
	cm.Rotation(&turn, zxVec3(85, 0, 0), swing, &box, mat3_identity, CONTENTS_SOLID, 0, vec3_origin, mat3_identity);
	face->numEdges = numEdges;
	EXPECT_EQ(tr.fraction, 1.0f);
	EXPECT_EQ(point.fraction, 1.0f);
	EXPECT_EQ(turn.fraction, 1.0f);
	// with the polygon as it was, each of them meets it
	EXPECT_LT(Move(zxVec3(50, 0, 0), zxVec3(150, 0, 0), &box).fraction, 1.0f);
	cm.Rotation(&turn, zxVec3(85, 0, 0), swing, &box, mat3_identity, CONTENTS_SOLID, 0, vec3_origin, mat3_identity);
	EXPECT_LT(turn.fraction, 1.0f);
}

} // namespace
} // namespace cmtest
