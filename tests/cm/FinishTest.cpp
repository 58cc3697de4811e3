// Finishing collision models: merging, internal and sharp edges, compaction.

#include "tests/cm/CollisionTestSupport.h"

#include <cmath>

namespace cmtest {
namespace {

const char *const SOLID2 = "textures/cm/solid2";

class CollisionFinish : public CollisionTest {
protected:
	void SetUp() override {
		CollisionTest::SetUp();
		fs.AddFile("materials/finish.mtr", std::string(SOLID2) + " { solid }\n");
		RestartDecls();
		cm.SetupHash();
	}
	void TearDown() override {
		if (model) {
			cm.FreeModel(model);
		}
		cm.ShutdownHash();
		CollisionTest::TearDown();
	}

	struct Poly {
		std::vector<zxVec3> points; // counter-clockwise seen from the front
		const char *material;
	};

	// A model of the given polygons, finished.
	cm_model_t *Build(const std::vector<Poly> &polys) {
		cm.SetupHash();
		model = cm.AllocModel();
		model->name = "hand made";
		model->node = cm.AllocNode(model, 8);
		model->node->planeType = -1;
		cm.ClearHash(zxBounds(zxVec3(-1024, -1024, -1024), zxVec3(1024, 1024, 1024)));
		for (const Poly &p : polys) {
			zxFixedWinding w;
			for (const zxVec3 &v : p.points) {
				w.AddPoint(v);
			}
			zxPlane plane;
			plane.SetNormal((p.points[1] - p.points[0]).Cross(p.points[2] - p.points[0]));
			plane.Normalize(false);
			plane.FitThroughPoint(p.points[0]);
			cm.CreatePolygon(model, &w, plane, declManager->FindMaterial(p.material), 0);
		}
		cm.FinishModel(model);
		return model;
	}

	int Polygons() const {
		std::vector<const cm_polygon_t *> polygons;
		std::vector<const cm_brush_t *> brushes;
		CollectRecords(model, polygons, brushes);
		return static_cast<int>(polygons.size());
	}

	// The edge running between two vertices, either way.
	const cm_edge_t *EdgeBetween(const zxVec3 &a, const zxVec3 &b) const {
		for (int e = 1; e < model->numEdges; e++) {
			const zxVec3 &s = model->vertices[model->edges[e].vertexNum[0]].p;
			const zxVec3 &t = model->vertices[model->edges[e].vertexNum[1]].p;
			if ((s.Compare(a, 0.01f) && t.Compare(b, 0.01f)) || (s.Compare(b, 0.01f) && t.Compare(a, 0.01f))) {
				return &model->edges[e];
			}
		}
		return nullptr;
	}

	cm_model_t *model = nullptr;
};

std::vector<zxVec3> Square(float x, float y, float size, float z = 0) {
	return { zxVec3(x, y, z), zxVec3(x + size, y, z), zxVec3(x + size, y + size, z), zxVec3(x, y + size, z) };
}

// Half of a circle of 2 * arcEdges edges: the arc above (or below) the x axis and the diameter.
std::vector<zxVec3> HalfCircle(int arcEdges, bool upper) {
	std::vector<zxVec3> points;
	for (int i = 0; i <= arcEdges; i++) {
		const float a = static_cast<float>(M_PI) * i / arcEdges;
		const float x = 256.0f * cosf(a), y = 256.0f * sinf(a);
		points.push_back(upper ? zxVec3(x, y, 0) : zxVec3(-x, -y, 0));
	}
	return points;
}

TEST_F(CollisionFinish, Merging) {
	struct Case {
		const char *what;
		std::vector<Poly> polys;
		int polygons;
		int edges; // edge 0 included
		int vertices;
	};
	const std::vector<Case> cases = {
		// the shared edge and the in-line pairs at its ends go
		{ "two squares", { { Square(0, 0, 16), SOLID }, { Square(16, 0, 16), SOLID } }, 1, 5, 4 },
		{ "concave pair", { { { zxVec3(0, 0, 0), zxVec3(4, 0, 0), zxVec3(2, 1, 0) }, SOLID }, { { zxVec3(0, 0, 0), zxVec3(2, 1, 0), zxVec3(0, 4, 0) }, SOLID } }, 2, 6, 4 },
		{ "two materials", { { Square(0, 0, 16), SOLID }, { Square(16, 0, 16), WATER } }, 2, 8, 6 },
		{ "planes apart", { { Square(0, 0, 16), SOLID }, { { zxVec3(16, 0, 0), zxVec3(32, 0, 0.5f), zxVec3(32, 16, 0.5f), zxVec3(16, 16, 0) }, SOLID } }, 2, 8, 6 },
		// the union would pass the 63 edges the queries hold
		{ "too many edges", { { HalfCircle(39, true), SOLID }, { HalfCircle(39, false), SOLID } }, 2, 80, 78 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Build(c.polys);
		EXPECT_EQ(Polygons(), c.polygons);
		EXPECT_EQ(model->numEdges, c.edges);
		EXPECT_EQ(model->numVertices, c.vertices);
		EXPECT_EQ(model->numMergedPolys, c.polygons == 1 ? 1 : 0);
		EXPECT_EQ(CheckModel(model), "");
		cm.FreeModel(model);
		model = nullptr;
	}
}

TEST_F(CollisionFinish, LongWindingIsSplit) {
	// a winding of more points than a polygon may have edges becomes convex pieces
	std::vector<zxVec3> circle;
	for (int i = 0; i < 64; i++) {
		const float a = 2.0f * static_cast<float>(M_PI) * i / 64;
		circle.push_back(zxVec3(256.0f * cosf(a), 256.0f * sinf(a), 0));
	}
	Build({ { circle, SOLID } });
	EXPECT_EQ(Polygons(), 2);
	EXPECT_EQ(model->numVertices, 64);
	EXPECT_EQ(CheckModel(model), "");
}

TEST_F(CollisionFinish, RefusedPolygonGivesBackItsEdges) {
	// A B C B walks the edges A-B and B-C both ways: refused, and neither edge keeps the uses
	// the refused polygon took
	const zxVec3 a(0, 0, 0), b(16, 0, 0), c(16, 16, 0);
	Build({ { { a, b, c, b }, SOLID }, { Square(64, 0, 16), SOLID } });
	EXPECT_EQ(Polygons(), 1);
	EXPECT_EQ(model->numEdges, 5);
	EXPECT_EQ(CheckModel(model), "");
}

TEST_F(CollisionFinish, EdgeNormals) {
	// a cube's edges (faces at 90 degrees) are not sharp: the sum of the two face normals
	cm_model_t *box = LoadWorld({ Box(zxVec3(0, 0, 0), zxVec3(16, 16, 16)) });
	for (int e = 1; e < box->numEdges; e++) {
		EXPECT_NEAR(box->edges[e].normal.Length(), sqrtf(2.0f), 1e-4f);
	}
	EXPECT_EQ(box->numSharpEdges, 0);

	// folded back onto each other (normals at dot -0.8): sharp, of length 3.3333333
	Build({ { Square(0, 0, 16), SOLID }, { { zxVec3(16, 0, 0), zxVec3(0, 0, 0), zxVec3(0, 12.8f, 9.6f), zxVec3(16, 12.8f, 9.6f) }, SOLID } });
	EXPECT_EQ(model->numSharpEdges, 1);
	const cm_edge_t *fold = EdgeBetween(zxVec3(0, 0, 0), zxVec3(16, 0, 0));
	ASSERT_NE(fold, nullptr);
	EXPECT_NEAR(fold->normal.Length(), 3.3333333f, 1e-4f);
	EXPECT_EQ(fold->numUsers, 2);
	// an edge of one polygon: in its plane, at right angles to the edge, pointing out
	const cm_edge_t *rim = EdgeBetween(zxVec3(16, 16, 0), zxVec3(0, 16, 0));
	ASSERT_NE(rim, nullptr);
	EXPECT_NEAR(rim->normal.y, 1.0f, 1e-5f);
	EXPECT_EQ(CheckModel(model), "");
}

TEST_F(CollisionFinish, InternalEdges) {
	struct Case {
		const char *what;
		std::vector<Poly> polys;
		zxVec3 a, b; // the edge looked at
		bool internal;
	};
	const std::vector<Case> cases = {
		// coplanar, same contents, kept apart by their materials
		{ "coplanar", { { Square(0, 0, 16), SOLID }, { Square(16, 0, 16), SOLID2 } }, zxVec3(16, 0, 0), zxVec3(16, 16, 0), true },
		{ "other contents", { { Square(0, 0, 16), SOLID }, { Square(16, 0, 16), WATER } }, zxVec3(16, 0, 0), zxVec3(16, 16, 0), false },
		// an inside corner: floor and wall meeting concave
		{ "inside corner", { { Square(0, 0, 16), SOLID }, { { zxVec3(0, 0, 0), zxVec3(0, 16, 0), zxVec3(0, 16, 16), zxVec3(0, 0, 16) }, SOLID2 } }, zxVec3(0, 0, 0), zxVec3(0, 16, 0), true },
		// an outside corner: (N1 x d) . N2 < 0 ends the comparison
		{ "outside corner", { { Square(0, 0, 16), SOLID }, { { zxVec3(0, 0, 0), zxVec3(0, 16, 0), zxVec3(0, 16, -16), zxVec3(0, 0, -16) }, SOLID2 } }, zxVec3(0, 0, 0), zxVec3(0, 16, 0), false },
		// an edge lying inside another polygon of the same contents
		{ "edge on a polygon", { { Square(4, 4, 8, 0), SOLID }, { Square(0, 0, 16, 0), SOLID2 } }, zxVec3(4, 4, 0), zxVec3(12, 4, 0), true },
		// two-sided materials have no internal edges
		{ "two-sided", { { Square(0, 0, 16), TWOSIDED }, { Square(16, 0, 16), SOLID2 } }, zxVec3(16, 0, 0), zxVec3(16, 16, 0), true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Build(c.polys);
		const cm_edge_t *edge = EdgeBetween(c.a, c.b);
		ASSERT_NE(edge, nullptr);
		EXPECT_EQ(edge->internal != 0, c.internal);
		EXPECT_EQ(CheckModel(model), "");
		cm.FreeModel(model);
		model = nullptr;
	}
}

} // namespace
} // namespace cmtest
