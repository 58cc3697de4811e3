// The model table: reloading, appending, handles, welding, sharing, the trace-model slot,
// render models and trace models made from collision models.

#include "tests/cm/CollisionTestSupport.h"
#include "tests/cm/TestSession.h"
#include "tests/support/StaticModels.h"

#include <climits>

namespace cmtest {
namespace {

// Checks the manager's table of models: which handle a map, an appended map, a render model or a
// trace model gets, and what the queries answer for handles and numbers out of range. Most tests
// call LoadSmallMap first, because LoadModel has no table to add to before a map is loaded; its
// single box becomes the world at handle 0, and later models follow from 1. Handle 0 therefore
// doubles as the failure value of LoadModel, and 2048 is the slot for a trace model.
// WeldingAndSharing goes below the table and drives the vertex and edge hash directly.
class CollisionModels : public CollisionTest {
protected:
	// A closed box of 12 triangles, optionally without the two of its top.
	void RegisterBoxModel(const char *name, bool open = false, const char *material = SOLID) {
		std::vector<zxVec3> p = { zxVec3(0, 0, 0), zxVec3(16, 0, 0), zxVec3(16, 16, 0), zxVec3(0, 16, 0),
								  zxVec3(0, 0, 16), zxVec3(16, 0, 16), zxVec3(16, 16, 16), zxVec3(0, 16, 16) };
		// render triangles run clockwise seen from outside
		std::vector<int> quads = { 0, 1, 2, 3, /* bottom */ 4, 7, 6, 5, /* top */ 0, 4, 5, 1, 1, 5, 6, 2,
								   2, 6, 7, 3, 3, 7, 4, 0 };
		std::vector<int> indexes;
		for (size_t q = 0; q < quads.size(); q += 4) {
			// The top is the second group of four indexes, so it starts at q = 4. Leaving it out
			// gives 10 triangles and four rim edges used by one polygon.
			if (open && q == 4) {
				continue;
			}
			// A quad a b c d becomes the triangles a b c and a c d, which keep its winding: 0 1 2
			// 3 gives 0 1 2 and 0 2 3.
			indexes.insert(indexes.end(), { quads[q], quads[q + 1], quads[q + 2], quads[q], quads[q + 2], quads[q + 3] });
		}
		testsupport::AddStaticModel(name, { { declManager->FindMaterial(material), p, indexes } });
	}

	void LoadSmallMap() {
		map = Map("small", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(64, 64, 64)) }) }), 10);
		cm.LoadMap(map.get());
	}

	std::unique_ptr<zxMapFile> map;
};

TEST_F(CollisionModels, ReloadingKeepsOrRebuilds) {
	LoadSmallMap();
	cm_model_t *world = cm.GetModel(0);
	// The name differs in case alone and the last argument is the same, so this counts as the
	// loaded map.
	std::unique_ptr<zxMapFile> again = Map("SMALL", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(64, 64, 64)) }) }), 10);
	EXPECT_TRUE(cm.WillUseAlreadyLoadedCollisionMap(again.get()));
	host.Reset();
	cm.LoadMap(again.get());
	// The same pointer shows that the world was kept and not rebuilt into an equal one.
	EXPECT_EQ(cm.GetModel(0), world);
	EXPECT_NE(Printed().find("Using loaded version\n"), std::string::npos);
	// The geometry is unchanged; 11 in place of 10 is enough to force a reload.
	std::unique_ptr<zxMapFile> changed = Map("small", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(64, 64, 64)) }) }), 11);
	EXPECT_FALSE(cm.WillUseAlreadyLoadedCollisionMap(changed.get()));
	host.Reset();
	cm.LoadMap(changed.get());
	EXPECT_NE(Printed().find("Reloading modified map\n"), std::string::npos);
	// The old world was replaced, not joined by a second one.
	EXPECT_EQ(cm.GetNumModels(), 1);
	EXPECT_THROW(cm.LoadMap(nullptr), zxException);
}

TEST_F(CollisionModels, Appending) {
	LoadSmallMap();
	std::unique_ptr<zxMapFile> extra = Map("extra", MapText({ World({ Box(zxVec3(100, 0, 0), zxVec3(164, 64, 64)) }),
															  Entity({ { "model", "lift" } }, { Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }) }));
	cm.AppendMap(extra.get());
	ASSERT_EQ(cm.GetNumModels(), 3);
	// The appended map's world does not become a second "worldMap", which would make a lookup by
	// that name ambiguous.
	EXPECT_STREQ(cm.GetModelName(1), "unnamed inline model");
	EXPECT_STREQ(cm.GetModelName(2), "lift");
	cm.AppendMap(nullptr);
	EXPECT_EQ(cm.GetNumModels(), 3);

	// the session's appended level renames its world
	InstallTestSession(false, "MAPS/SULWALK");
	std::unique_ptr<zxMapFile> sw = Map("sulwalk", MapText({ World({ Box(zxVec3(0, 200, 0), zxVec3(8, 208, 8)) }) }));
	host.Reset();
	// The session's map path and this map's name differ in case and folder, yet they match, and
	// the new world gets its own prefix while handle 0 keeps its name.
	cm.AppendMap(sw.get());
	EXPECT_NE(Printed().find("Appending collision data\n"), std::string::npos);
	EXPECT_STREQ(cm.GetModelName(3), "sw_worldMap");
	EXPECT_STREQ(cm.GetModelName(0), "worldMap");
}

TEST_F(CollisionModels, Handles) {
	LoadSmallMap();
	zxBounds bounds;
	int contents;
	zxVec3 v, s1, e1, s2, e2;
	zxFixedWinding w;
	// With one model loaded, 1 is the first handle past the end. 2048 is the trace-model slot,
	// which these queries refuse as well.
	for (int handle : { -1, 1, 2048, INT_MIN }) {
		host.Reset();
		EXPECT_FALSE(cm.GetModelBounds(handle, bounds));
		EXPECT_FALSE(cm.GetModelContents(handle, contents));
		EXPECT_FALSE(cm.GetModelVertex(handle, 0, v));
		EXPECT_FALSE(cm.GetModelEdge(handle, 1, s1, e1));
		EXPECT_STREQ(cm.GetModelName(handle), "");
		// The whole output is compared, so a query that printed twice or not at all would fail
		// too.
		EXPECT_EQ(Printed(), "zxCollisionModelManagerLocal::GetModelBounds: invalid model handle\n"
							 "zxCollisionModelManagerLocal::GetModelContents: invalid model handle\n"
							 "zxCollisionModelManagerLocal::GetModelVertex: invalid model handle\n"
							 "zxCollisionModelManagerLocal::GetModelEdge: invalid model handle\n"
							 "zxCollisionModelManagerLocal::GetModelName: invalid model handle\n")
			<< handle;
	}
	ASSERT_TRUE(cm.GetModelEdge(0, 5, s1, e1));
	// A negative edge number gives the same end points in the same order; the sign does not swap
	// them.
	ASSERT_TRUE(cm.GetModelEdge(0, -5, s2, e2));
	EXPECT_TRUE(s1 == s2 && e1 == e2);
	host.Reset();
	// A box has 12 edges, numbered from 1 after the placeholder 0, so 13 is the first one outside.
	// INT_MIN cannot be negated in an int, so it must be refused without relying on its absolute
	// value. Vertices run from 0 to 7.
	EXPECT_FALSE(cm.GetModelEdge(0, 13, s1, e1));
	EXPECT_FALSE(cm.GetModelEdge(0, INT_MIN, s1, e1));
	EXPECT_FALSE(cm.GetModelVertex(0, 8, v));
	EXPECT_FALSE(cm.GetModelVertex(0, -1, v));
	EXPECT_EQ(Printed(), "zxCollisionModelManagerLocal::GetModelEdge: invalid edge number\n"
						 "zxCollisionModelManagerLocal::GetModelEdge: invalid edge number\n"
						 "zxCollisionModelManagerLocal::GetModelVertex: invalid vertex number\n"
						 "zxCollisionModelManagerLocal::GetModelVertex: invalid vertex number\n");
	EXPECT_FALSE(cm.GetModelPolygon(0, 0, w));
	EXPECT_TRUE(cm.GetModelBounds(0, bounds));
	EXPECT_TRUE(bounds.Compare(zxBounds(zxVec3(0, 0, 0), zxVec3(64, 64, 64))));
}

TEST_F(CollisionModels, WeldingAndSharing) {
	cm.SetupHash();
	cm_model_t *m = cm.AllocModel();
	// The hash is laid out over these bounds, so this has to come before the first GetVertex.
	cm.ClearHash(zxBounds(zxVec3(0, 0, 0), zxVec3(64, 64, 64)));
	int a, b;
	struct Case {
		zxVec3 first, second;
		bool same;
	};
	const Case cases[] = {
		{ zxVec3(1.52f, 0, 0), zxVec3(1.58f, 0.05f, 0), true },
		// the 4-unit cells start at the bounds' minimum: 1.45 and 1.52 are in different ones
		{ zxVec3(1.45f, 8, 0), zxVec3(1.52f, 8, 0), false },
		{ zxVec3(20, 20, 20), zxVec3(20.2f, 20, 20), false },
	};
	for (const Case &c : cases) {
		// GetVertex returns true when it found an existing vertex and gives the number either way.
		// The pairs lie well apart from each other, so the first point of a case cannot weld to a
		// vertex of an earlier case.
		EXPECT_FALSE(cm.GetVertex(m, c.first, &a));
		EXPECT_EQ(cm.GetVertex(m, c.second, &b), c.same);
		EXPECT_EQ(a == b, c.same) << c.first.ToString() << " " << c.second.ToString();
	}
	// snapping to whole numbers within 0.01
	cm.GetVertex(m, zxVec3(12.995f, 30, 30), &a);
	// 12.995 is 0.005 from 13 and snaps; 12.98 below is 0.02 away and stays as given.
	EXPECT_EQ(m->vertices[a].p.x, 13.0f);
	cm.GetVertex(m, zxVec3(12.98f, 40, 40), &a);
	EXPECT_EQ(m->vertices[a].p.x, 12.98f);

	// an edge is shared once, by a polygon running the other way
	const zxVec3 p(0, 40, 0), q(16, 40, 0);
	int e1, e2, e3, e4;
	EXPECT_FALSE(cm.GetEdge(m, p, q, &e1, -1));
	EXPECT_TRUE(cm.GetEdge(m, q, p, &e2, -1));
	EXPECT_EQ(e2, -e1);
	EXPECT_EQ(m->edges[e1].numUsers, 2);
	// The edge already has its two users, so the same direction that was shared a moment ago now
	// gets a new number.
	EXPECT_FALSE(cm.GetEdge(m, q, p, &e3, -1)); // a third polygon: an edge of its own
	EXPECT_GT(e3, e1);
	// an edge running the same way is never shared
	const zxVec3 r(0, 50, 0), t(16, 50, 0);
	EXPECT_FALSE(cm.GetEdge(m, r, t, &e1, -1));
	EXPECT_FALSE(cm.GetEdge(m, r, t, &e4, -1));
	EXPECT_NE(e4, e1);
	// An edge from a point to itself collapses to the placeholder 0 and reports true, so nothing
	// is added for it.
	EXPECT_TRUE(cm.GetEdge(m, p, p, &e3, -1));
	EXPECT_EQ(e3, 0);
	// The model came straight from AllocModel and is not in the table, so the test has to free it
	// itself.
	cm.FreeModel(m);
	cm.ShutdownHash();
}

TEST_F(CollisionModels, TraceModelSlot) {
	zxTraceModel box(zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)));
	// no map: no slot, and nothing changes
	EXPECT_EQ(cm.SetupTrmModel(box, nullptr), 2048);
	LoadSmallMap();
	EXPECT_EQ(cm.SetupTrmModel(box, nullptr), 2048);
	const cm_model_t *trm = cm.GetModel(2048);
	int polygons = 0;
	for (cm_polygonRef_t *p = trm->node->polygons; p; p = p->next) {
		polygons++;
		// -1 has all bits set, so the polygon passes whatever nonzero contents mask a query uses.
		EXPECT_EQ(p->p->contents, -1);
	}
	EXPECT_EQ(polygons, 6);
	ASSERT_NE(trm->node->brushes, nullptr);
	EXPECT_EQ(trm->node->brushes->b->numPlanes, 6);
	EXPECT_EQ(trm->node->brushes->next, nullptr);
	EXPECT_TRUE(trm->isConvex);
	EXPECT_EQ(trm->numVertices, 8);
	zxTraceModel invalid;
	// The slot is refilled in place: trm still points to it, and a trace model without a shape
	// leaves it with no polygons or brushes from the box.
	EXPECT_EQ(cm.SetupTrmModel(invalid, nullptr), 2048);
	EXPECT_EQ(trm->node->polygons, nullptr);
	EXPECT_EQ(trm->node->brushes, nullptr);
	// the slot is not a model the queries by handle accept
	zxBounds bounds;
	EXPECT_FALSE(cm.GetModelBounds(2048, bounds));
}

TEST_F(CollisionModels, MissingTraceModelMaterialIsFatal) {
	fs.AddFile(TRACEMODEL_MTR, "");
	// Emptying the file is not enough, as the material was already declared; the restart makes the
	// declarations be read again without it.
	RestartDecls();
	std::unique_ptr<zxMapFile> m = Map("fatal", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }) }));
	EXPECT_THROW(cm.LoadMap(m.get()), zxTestFatalError);
	EXPECT_FALSE(cm.IsLoaded());
	ASSERT_FALSE(host.errors.empty());
	EXPECT_EQ(host.errors.back(), "_tracemodel material not found");
}

TEST_F(CollisionModels, RenderModels) {
	// before a map loads there is no table to add to
	EXPECT_EQ(cm.LoadModel("models/box.ase", false), 0);
	LoadSmallMap();
	RegisterBoxModel("models/box.ase");
	const cmHandle_t box = cm.LoadModel("models/box.ase", false);
	EXPECT_EQ(box, 1);
	const cm_model_t *m = cm.GetModel(box);
	EXPECT_EQ(m->numPolygons, 6); // the triangles merge into quads
	// The 12 triangles share the 8 corners after welding.
	EXPECT_EQ(m->numVertices, 8);
	EXPECT_EQ(CheckModel(m), "");
	EXPECT_NE(Printed().find("..loaded collision model: 'models/box.ase'\n"), std::string::npos);
	// asked again: the same handle, nothing read
	EXPECT_EQ(cm.LoadModel("MODELS/BOX.ASE", false), box);

	struct Case {
		const char *name;
		bool registered;
		cmHandle_t handle;
	};
	// The md5mesh model is registered and would have triangles to offer, so its refusal comes from
	// its type; the lwo one does not exist.
	const Case refused[] = {
		{ "models/box.md5mesh", true, 0 },
		{ "models/missing.lwo", false, 0 },
	};
	for (const Case &c : refused) {
		if (c.registered) {
			RegisterBoxModel(c.name);
		}
		host.Reset();
		EXPECT_EQ(cm.LoadModel(c.name, false), c.handle) << c.name;
		EXPECT_NE(Warnings().find(c.name), std::string::npos) << c.name;
	}
	EXPECT_EQ(cm.LoadModel("models/other.ase", true), 0); // precaching only

	// one collision surface: only its triangles count
	const zxMaterial *solid = declManager->FindMaterial(SOLID);
	const zxMaterial *collision = declManager->FindMaterial(COLLISION);
	testsupport::AddStaticModel("models/two.lwo",
								{ { solid, { zxVec3(0, 0, 0), zxVec3(0, 16, 0), zxVec3(16, 0, 0) }, { 0, 1, 2 } },
								  { collision, { zxVec3(0, 0, 32), zxVec3(0, 16, 32), zxVec3(16, 0, 32) }, { 0, 1, 2, 0, 1, 7 } } });
	host.Reset();
	// A failed load would give handle 0 and so the world, not null. The world's 6 polygons and its
	// bottom at z = 0 would then fail the checks below.
	const cm_model_t *two = cm.GetModel(cm.LoadModel("models/two.lwo", false));
	ASSERT_NE(two, nullptr);
	EXPECT_EQ(two->numPolygons, 1);
	// The ordinary surface lies at z = 0 and the collision surface at 32, so a lower bound of 32
	// shows that the first was left out.
	EXPECT_EQ(two->bounds[0].z, 32.0f);
	// the triangle with a vertex index out of range is left out, with a warning
	EXPECT_NE(Warnings().find("vertex index out of range"), std::string::npos);
}

TEST_F(CollisionModels, TraceModelsFromModels) {
	LoadSmallMap();
	RegisterBoxModel("models/closed.ase");
	RegisterBoxModel("models/open.ase", true);
	zxTraceModel trm;
	EXPECT_TRUE(cm.TrmFromModel("models/closed.ase", trm));
	EXPECT_EQ(trm.type, TRM_CUSTOM);
	EXPECT_EQ(trm.numVerts, 8);
	// The count leaves out the placeholder edge that a collision model has: 8 - 12 + 6 = 2, as for
	// a closed convex solid.
	EXPECT_EQ(trm.numEdges, 12);
	EXPECT_EQ(trm.numPolys, 6);
	EXPECT_TRUE(trm.isConvex);
	// The offset is the middle of the box from 0 to 16.
	EXPECT_TRUE(trm.offset.Compare(zxVec3(8, 8, 8), 1e-5f));

	host.Reset();
	EXPECT_FALSE(cm.TrmFromModel("models/open.ase", trm));
	EXPECT_NE(Printed().find("model models/open.ase has dangling edges, the model has to be an enclosed hull.\n"),
			  std::string::npos);
	// the world is handle 0: read as not found
	host.Reset();
	EXPECT_FALSE(cm.TrmFromModel("worldMap", trm));
	EXPECT_EQ(Printed(), "zxCollisionModelManagerLocal::TrmFromModel: model worldMap not found.\n");

	// a polygon of more edges than a trace-model polygon holds is refused
	std::vector<zxVec3> ring;
	std::vector<int> fan;
	for (int i = 0; i < 20; i++) {
		const float a = 2.0f * static_cast<float>(M_PI) * i / 20;
		ring.push_back(zxVec3(32.0f * cosf(a), 32.0f * sinf(a), 0));
	}
	for (int i = 1; i + 1 < 20; i++) {
		// The ring runs counter-clockwise seen from above, so i + 1 before i makes the triangles
		// clockwise, as render triangles are. The 18 triangles merge into one polygon of 20 edges,
		// above the 16 a trace-model polygon can hold.
		fan.insert(fan.end(), { 0, i + 1, i });
	}
	testsupport::AddStaticModel("models/disc.ase", { { declManager->FindMaterial(SOLID), ring, fan } });
	host.Reset();
	EXPECT_FALSE(cm.TrmFromModel("models/disc.ase", trm));
	EXPECT_NE(Printed().find("has a polygon with more than 16 edges"), std::string::npos) << Printed();
}

} // namespace
} // namespace cmtest
