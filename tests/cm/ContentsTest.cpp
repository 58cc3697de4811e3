// Contents of points and trace models, position tests, and the contacts of a short push.

#include "tests/cm/CollisionTestSupport.h"

#include "zxlib/math/Angles.h"

namespace cmtest {
namespace {

class CollisionContents : public CollisionTest {
protected:
	int Contents(const zxVec3 &p, const zxTraceModel *trm, int mask = -1, const zxVec3 &origin = vec3_origin,
				 const zxMat3 &axis = mat3_identity, const zxMat3 &trmAxis = mat3_identity) {
		return cm.Contents(p, trm, trmAxis, mask, 0, origin, axis);
	}

	// Solid [0, 64]^3, water overlapping it over x in [32, 96], a clip brush apart.
	void LoadBrushes() {
		LoadWorld({ Box(zxVec3(0, 0, 0), zxVec3(64, 64, 64)), Box(zxVec3(32, 0, 0), zxVec3(96, 64, 64), { WATER }),
					Box(zxVec3(200, 0, 0), zxVec3(264, 64, 64), { CLIP }) });
	}

	// A floor whose top is z = 0.
	void LoadFloor() { LoadWorld({ Box(zxVec3(-512, -512, -32), zxVec3(512, 512, 0)) }); }
};

TEST_F(CollisionContents, PointContents) {
	LoadBrushes();
	struct Case {
		zxVec3 p;
		int mask;
		int contents;
	};
	const Case cases[] = {
		{ zxVec3(16, 16, 16), -1, CONTENTS_SOLID },
		{ zxVec3(80, 16, 16), -1, CONTENTS_WATER },
		// a point on a face is not inside (distances must be negative)
		{ zxVec3(200, 16, 16), -1, 0 },
		{ zxVec3(232, 64, 16), -1, 0 },
		{ zxVec3(232, 32, 32), -1, CONTENTS_PLAYERCLIP },
		// the mask takes no part in a point query
		{ zxVec3(232, 32, 32), CONTENTS_SOLID, CONTENTS_PLAYERCLIP },
		{ zxVec3(500, 0, 0), -1, 0 },
		{ zxVec3(150, 32, 32), -1, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Contents(c.p, nullptr, c.mask), c.contents) << c.p.ToString(2);
	}
	// a trace model without width is a point
	zxTraceModel flat(zxBounds(zxVec3(0, 0, 0), zxVec3(0, 0, 0)));
	EXPECT_EQ(Contents(zxVec3(16, 16, 16), &flat, CONTENTS_WATER), CONTENTS_SOLID);
}

TEST_F(CollisionContents, FirstBrushOfTheLeaf) {
	LoadBrushes();
	// in both the solid and the water brush: the first one listed, not the union
	const zxVec3 p(48, 16, 16);
	const cm_node_t *leaf = cm.PointNode(p, cm.GetModel(0));
	ASSERT_NE(leaf, nullptr);
	int first = 0;
	for (const cm_brushRef_t *b = leaf->brushes; b && !first; b = b->next) {
		if (b->b->bounds.ContainsPoint(p)) {
			first = b->b->contents;
		}
	}
	ASSERT_NE(first, 0);
	EXPECT_EQ(Contents(p, nullptr), first);
}

TEST_F(CollisionContents, RotatedModel) {
	LoadBrushes();
	const zxMat3 axis = zxAngles(0, 90, 0).ToMat3();
	const zxVec3 origin(1000, 0, 0);
	const zxVec3 local(232, 32, 32);
	EXPECT_EQ(Contents(local * axis + origin, nullptr, -1, origin, axis), CONTENTS_PLAYERCLIP);
	EXPECT_EQ(Contents(local + origin, nullptr, -1, origin, axis), 0);
	const zxTraceModel box = BoxTrm(4);
	EXPECT_EQ(Contents(local * axis + origin, &box, -1, origin, axis, zxAngles(0, 30, 0).ToMat3()),
			  CONTENTS_PLAYERCLIP);
}

TEST_F(CollisionContents, TraceModelContents) {
	LoadBrushes();
	const zxTraceModel box = BoxTrm(8);
	struct Case {
		const char *name;
		zxVec3 at;
		int mask;
		int contents;
	};
	const Case cases[] = {
		{ "in water only, water asked", zxVec3(80, 32, 32), CONTENTS_WATER, CONTENTS_WATER },
		{ "in water only, solid asked", zxVec3(80, 32, 32), CONTENTS_SOLID, 0 },
		{ "deep in solid", zxVec3(16, 16, 16), CONTENTS_SOLID, CONTENTS_SOLID },
		{ "across a solid face", zxVec3(-4, 32, 32), CONTENTS_SOLID, CONTENTS_SOLID },
		{ "across a clip face, solid asked", zxVec3(198, 32, 32), CONTENTS_SOLID, 0 },
		{ "across a clip face", zxVec3(198, 32, 32), CONTENTS_PLAYERCLIP, CONTENTS_PLAYERCLIP },
		{ "touching a face", zxVec3(-8, 32, 32), -1, 0 },
		{ "in the open", zxVec3(150, 32, 32), -1, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Contents(c.at, &box, c.mask), c.contents) << c.name;
	}
}

TEST_F(CollisionContents, TouchingAndPushedIntoAFloor) {
	LoadFloor();
	const zxTraceModel box = BoxTrm(8);
	EXPECT_EQ(Contents(zxVec3(0, 0, 8), &box), 0);
	EXPECT_EQ(Contents(zxVec3(0, 0, 7.9f), &box), CONTENTS_SOLID);
	trace_t tr;
	cm.Translation(&tr, zxVec3(0, 0, 7.9f), zxVec3(0, 0, 7.9f), &box, mat3_identity, -1, 0, vec3_origin, mat3_identity);
	EXPECT_EQ(tr.fraction, 0.0f);
	EXPECT_TRUE(tr.c.type == CONTACT_TRMVERTEX || tr.c.type == CONTACT_EDGE) << tr.c.type;
	EXPECT_EQ(tr.c.contents, CONTENTS_SOLID);
	EXPECT_TRUE(tr.endpos == zxVec3(0, 0, 7.9f));
	// a two-sided patch has no brush: the box's side edges are found through it
	LoadWorld({ Patch(-64, -64, 0, 128, 0, TWOSIDED) });
	cm.Translation(&tr, zxVec3(0, 0, 7.9f), zxVec3(0, 0, 7.9f), &box, mat3_identity, -1, 0, vec3_origin, mat3_identity);
	EXPECT_EQ(tr.fraction, 0.0f);
	EXPECT_EQ(tr.c.type, CONTACT_EDGE);
	EXPECT_EQ(tr.c.contents, CONTENTS_SOLID);
}

TEST_F(CollisionContents, BoxAroundASmallModel) {
	// no edge of either crosses the other: the model's vertices are found inside the box
	LoadWorld({ Box(zxVec3(0, 0, 0), zxVec3(2, 2, 2)) });
	const zxTraceModel box = BoxTrm(8);
	trace_t tr;
	cm.Translation(&tr, zxVec3(1, 1, 1), zxVec3(1, 1, 1), &box, mat3_identity, -1, 0, vec3_origin, mat3_identity);
	EXPECT_EQ(tr.fraction, 0.0f);
	EXPECT_EQ(tr.c.type, CONTACT_MODELVERTEX);
	EXPECT_EQ(tr.c.contents, CONTENTS_SOLID);
}

TEST_F(CollisionContents, FourFloorContacts) {
	LoadFloor();
	const zxTraceModel box = BoxTrm(8);
	const zxVec6 down(0, 0, -1, 0, 0, 0);
	for (int room : { 4, 10 }) {
		SCOPED_TRACE(room);
		contactInfo_t contacts[10];
		const int n = cm.Contacts(contacts, room, zxVec3(3, 5, 8.5f), down, 1.0f, &box, mat3_identity, -1, 0,
								  vec3_origin, mat3_identity);
		ASSERT_EQ(n, 4);
		std::set<int> vertices;
		for (int i = 0; i < n; i++) {
			EXPECT_EQ(contacts[i].type, CONTACT_TRMVERTEX);
			EXPECT_VEC3_NEAR(contacts[i].normal, zxVec3(0, 0, 1), 1e-5f);
			EXPECT_NEAR(contacts[i].point.z, 0.25f, 1e-3f);
			EXPECT_EQ(contacts[i].contents, CONTENTS_SOLID);
			vertices.insert(contacts[i].trmFeature);
		}
		EXPECT_EQ(vertices.size(), 4u);
	}
	// placed elsewhere, the contacts are in world space
	contactInfo_t contacts[4];
	const zxVec3 origin(100, 200, 300);
	EXPECT_EQ(cm.Contacts(contacts, 4, zxVec3(3, 5, 8.5f) + origin, down, 1.0f, &box, mat3_identity, -1, 0, origin,
						  mat3_identity),
			  4);
	EXPECT_NEAR(contacts[0].point.z, 300.25f, 1e-3f);
	EXPECT_NEAR(contacts[0].dist, 300.0f, 1e-3f);
	// no movement collects nothing; nor does a refused one
	EXPECT_EQ(cm.Contacts(contacts, 4, zxVec3(0, 0, 8.1f), down, 0.0f, &box, mat3_identity, -1, 0, vec3_origin,
						  mat3_identity),
			  0);
	EXPECT_EQ(cm.Contacts(contacts, 4, zxVec3(0, 0, 8.1f), down, 5000.0f, &box, mat3_identity, -1, 0, vec3_origin,
						  mat3_identity),
			  0);
	// the query after it is no longer collecting
	trace_t tr;
	cm.Translation(&tr, zxVec3(3, 5, 8.5f), zxVec3(3, 5, 7.5f), &box, mat3_identity, -1, 0, vec3_origin, mat3_identity);
	EXPECT_NEAR(tr.fraction, 0.25f, 1e-4f);
}

} // namespace
} // namespace cmtest
