// Decals: the projection volume and the clipped pieces against decal_oracle.py beside this
// file, back faces, pieces spread over nodes, the depth fade, the fade over time and the
// removal of what has faded, and the render world's calls for our game module.

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/Material.h"
#include "renderer/ModelDecal.h"
#include "renderer/ModelStatic.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/RendererTest.h"
#include "zxlib/geometry/Winding.h"

namespace {

// Fixture for the decal tests. The member decals is the head of one chain of nodes: Project adds
// to it, Points reads it back, and FreeChain empties it. Geometry is built from plain corner lists
// through Tris and Model, and the expected planes and corners come from a script run by Oracle.
// Most cases share one setting, the rectangle at z = -2 and an origin at z = 8, so the projection
// runs downwards through ten units.
class DecalTest : public zxRendererTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		// The two numbers after decalInfo are seconds: hold the start colour for 1, then fade to
		// the end colour over 0.5, so a decal started at time 0 is over at 1500 ms. The start
		// colour of decal/a differs in red, green and blue, so swapped channels would show up in
		// the colour checks.
		files["materials/decal.mtr"] = "decal/a { decalInfo 1 0.5 ( 1 0.5 0.25 1 ) ( 0 0 0 0 ) { blend blend map _white } }\n"
									   "decal/b { decalInfo 1 0.5 ( 1 1 1 1 ) ( 0 0 0 0 ) { blend blend map _white } }\n"
									   "surf/open { { map _white } }\n"
									   "surf/closed { noOverlays { map _white } }\n";
		return files;
	}
	void TearDown() override {
		FreeChain();
		// One test points tr.viewDef at a view on its own stack. That view is gone by now, so the
		// pointer is cleared before the base class tears down the renderer.
		tr.viewDef = nullptr;
		zxRendererTest::TearDown();
	}
	static const zxMaterial *M(const char *name) { return declManager->FindMaterial(name, false); }
	void FreeChain() {
		while (decals != nullptr) {
			// The successor is read before the node is freed. The loop leaves decals null, so a
			// second call does nothing and the next Project starts a new chain.
			zxRenderModelDecal *next = decals->Next();
			zxRenderModelDecal::Free(decals);
			decals = next;
		}
	}

	// A rectangle 16 by 8 in the plane z = -2, seen from above, s along x and t along y.
	static zxFixedWinding Rectangle() {
		zxFixedWinding w;
		// The corners run clockwise seen from above. With s from 0 at x = -8 to 1 at x = 8, and t
		// from 0 at y = -4 to 1 at y = 4, the point (0, 0) lies at s = t = 0.5.
		w.AddPoint(zxVec5(-8, -4, -2, 0, 0));
		w.AddPoint(zxVec5(-8, 4, -2, 0, 1));
		w.AddPoint(zxVec5(8, 4, -2, 1, 1));
		w.AddPoint(zxVec5(8, -4, -2, 1, 0));
		return w;
	}
	// Triangles of one surface; face planes derived.
	static srfTriangles_t *Tris(const std::vector<zxVec3> &corners) {
		// Corners are not shared: index i names vertex i, so every three corners in a row form one
		// triangle, and their order decides which way it faces.
		srfTriangles_t *tri = R_AllocStaticTriSurf();
		R_AllocStaticTriSurfVerts(tri, static_cast<int>(corners.size()));
		R_AllocStaticTriSurfIndexes(tri, static_cast<int>(corners.size()));
		for (size_t i = 0; i < corners.size(); i++) {
			tri->verts[i].Clear();
			tri->verts[i].xyz = corners[i];
			tri->indexes[i] = static_cast<glIndex_t>(i);
		}
		// Both counts must be set before the bounds and the face planes are worked out from them.
		tri->numVerts = tri->numIndexes = static_cast<int>(corners.size());
		R_BoundTriSurf(tri);
		R_DeriveFacePlanes(tri);
		return tri;
	}
	// A tilted sheet z = 0.3 x over -12..12, facing up.
	static std::vector<zxVec3> Sheet() {
		std::vector<zxVec3> c;
		for (int ix = 0; ix < 4; ix++) {
			for (int iy = 0; iy < 4; iy++) {
				// Sixteen cells of 6 by 6 make 32 triangles and 96 corners. The first cell spans x
				// and y from -12 to -6, with z from -3.6 to -1.8.
				const float x0 = -12 + ix * 6.0f, x1 = x0 + 6, y0 = -12 + iy * 6.0f, y1 = y0 + 6;
				const zxVec3 a(x0, y0, 0.3f * x0), b(x1, y0, 0.3f * x1), cc(x1, y1, 0.3f * x1), d(x0, y1, 0.3f * x0);
				// Both triangles of a cell run clockwise seen from above, which is what makes them
				// face up; the reverse order would face them away from the projection.
				for (const zxVec3 &v : { a, cc, b, a, d, cc }) {
					c.push_back(v);
				}
			}
		}
		return c;
	}
	std::unique_ptr<zxRenderModelStatic> Model(const std::vector<std::pair<const char *, std::vector<zxVec3>>> &s) {
		std::unique_ptr<zxRenderModelStatic> m(new zxRenderModelStatic);
		m->InitEmpty("_decal_test");
		for (size_t i = 0; i < s.size(); i++) {
			m->AddSurface(modelSurface_t{ static_cast<int>(i), M(s[i].first), Tris(s[i].second) });
		}
		return m;
	}

	struct oracle_t {
		std::vector<zxPlane> planes;
		std::vector<zxVec5> points;
	};
	static std::string Arg(const zxVec5 &v) {
		std::ostringstream o;
		// Nine significant digits are enough to bring a float back from text unchanged, so the
		// script works on the same numbers as the renderer.
		o.precision(9);
		o << v.x << "," << v.y << "," << v.z << "," << v.s << "," << v.t;
		return o.str();
	}
	// Runs the script with the parallel flag, the fade depth, the origin, the four winding points
	// and then the triangle corners, in that order. It answers in words: P with four numbers is a
	// plane, V with five is a corner with its s and t.
	static oracle_t Oracle(bool parallel, float fadeDepth, const zxVec3 &origin, const zxFixedWinding &w,
						   const std::vector<zxVec3> &tris) {
		std::ostringstream cmd;
		cmd.precision(9);
		cmd << "/usr/bin/python3 " NORV_SOURCE_ROOT "tests/renderer/decal_oracle.py " << (parallel ? 1 : 0) << " "
			<< fadeDepth << " " << origin.x << " " << origin.y << " " << origin.z;
		for (int i = 0; i < 4; i++) {
			cmd << " " << Arg(w[i]);
		}
		for (const zxVec3 &v : tris) {
			cmd << " " << v.x << "," << v.y << "," << v.z;
		}
		int status = 0;
		const std::string text = RunCommand(cmd.str(), &status);
		// This is not an ASSERT because those need a function returning void. After a failed run
		// the result can be empty, which the callers catch by asserting ten planes or a non-empty
		// list of points.
		EXPECT_EQ(status, 0) << text;
		oracle_t o;
		std::istringstream in(text);
		std::string kind;
		while (in >> kind) {
			if (kind == "P") {
				zxPlane p;
				in >> p[0] >> p[1] >> p[2] >> p[3];
				o.planes.push_back(p);
			} else if (kind == "V") {
				zxVec5 v;
				in >> v.x >> v.y >> v.z >> v.s >> v.t;
				o.points.push_back(v);
			}
		}
		return o;
	}
	// Every corner of the chain's pieces, node by node.
	std::vector<zxVec5> Points() const {
		std::vector<zxVec5> out;
		for (const zxRenderModelDecal *d = decals; d != nullptr; d = d->Next()) {
			for (int i = 0; i < d->Tri().numVerts; i++) {
				out.push_back(zxVec5(d->Tri().verts[i].xyz, d->Tri().verts[i].st));
			}
		}
		return out;
	}
	// Compares two lists without regard to order. Each match is erased from got, which is why it
	// is passed by value: a corner shared by several pieces must then occur as often in one list
	// as in the other. The ASSERTs leave only this helper, not the test that calls it.
	static void ExpectSamePoints(std::vector<zxVec5> got, const std::vector<zxVec5> &want) {
		ASSERT_FALSE(want.empty());
		ASSERT_EQ(got.size(), want.size());
		for (const zxVec5 &w : want) {
			bool found = false;
			for (size_t i = 0; i < got.size() && !found; i++) {
				bool close = true;
				for (int k = 0; k < 5; k++) {
					close = close && std::fabs(got[i][k] - w[k]) <= 1e-4f;
				}
				if (close) {
					got.erase(got.begin() + static_cast<long>(i));
					found = true;
				}
			}
			EXPECT_TRUE(found) << w.x << " " << w.y << " " << w.z << " " << w.s << " " << w.t;
		}
	}
	void Project(const zxRenderModel &model, bool parallel, float fadeDepth, const zxVec3 &origin,
			   const char *material = "decal/a", int startTime = 0) {
		decalProjectionInfo_t info;
		ASSERT_TRUE(zxRenderModelDecal::CreateProjectionInfo(info, Rectangle(), origin, parallel, fadeDepth,
															 M(material), startTime));
		decalProjectionInfo_t local;
		// With a zero origin and an identity axis, local space equals world space, so the results
		// can be compared directly with world coordinates.
		zxRenderModelDecal::GlobalProjectionInfoToLocal(local, info, vec3_origin, mat3_identity);
		if (decals == nullptr) {
			decals = zxRenderModelDecal::Alloc();
		}
		// The call goes to the head of the chain, though the pieces may end up in later nodes.
		// Checks therefore have to walk the whole chain.
		decals->CreateDecal(&model, local);
	}

	zxRenderModelDecal *decals = nullptr;
};

using Decal = DecalTest;

TEST_F(Decal, WindingsOfThreeOrFivePointsAreRefused) {
	// The accepted count comes last, so its empty output also shows that the messages of the two
	// refusals were cleared by the Reset in each round.
	for (int n : { 3, 5, 4 }) {
		zxFixedWinding w;
		for (int i = 0; i < n; i++) {
			w.AddPoint(zxVec5(std::cos(i * 6.283f / n), std::sin(i * 6.283f / n), 0, 0, 0));
		}
		TestCommon().Reset();
		decalProjectionInfo_t info;
		const bool made = zxRenderModelDecal::CreateProjectionInfo(info, w, zxVec3(0, 0, 4), false, 1, M("decal/a"), 0);
		EXPECT_EQ(made, n == 4) << n;
		EXPECT_EQ(TestCommon().printed,
				  n == 4 ? "" : "zxRenderModelDecal::CreateProjectionInfo: winding must have 4 points\n");
	}
}

TEST_F(Decal, ProjectionsAndClippedPiecesMatchTheOracle) {
	const std::vector<zxVec3> sheet = Sheet();
	const zxVec3 origin(1, -1, 8);
	for (bool parallel : { true, false }) {
		decalProjectionInfo_t info;
		ASSERT_TRUE(
			zxRenderModelDecal::CreateProjectionInfo(info, Rectangle(), origin, parallel, 2.5f, M("decal/a"), 0));
		const oracle_t o = Oracle(parallel, 2.5f, origin, Rectangle(), sheet);
		ASSERT_EQ(o.planes.size(), 10u);
		// The ten planes are lined up in the script's order: six bounding planes, two fade planes,
		// two texture axes. Changing the order on one side alone would compare unrelated planes.
		std::vector<zxPlane> got(info.boundingPlanes, info.boundingPlanes + 6);
		got.insert(got.end(), info.fadePlanes, info.fadePlanes + 2);
		got.insert(got.end(), info.textureAxis, info.textureAxis + 2);
		for (size_t i = 0; i < got.size(); i++) {
			for (int k = 0; k < 4; k++) {
				EXPECT_NEAR(got[i][k], o.planes[i][k], 1e-4f) << "parallel " << parallel << " plane " << i;
			}
		}
		std::unique_ptr<zxRenderModelStatic> model = Model({ { "surf/open", sheet } });
		Project(*model, parallel, 2.5f, origin);
		ExpectSamePoints(Points(), o.points);
		// Without this the second round would add its pieces to those of the first, and Points
		// would return both.
		FreeChain();
	}
}

TEST_F(Decal, TrianglesFacingAwayAndClosedMaterialsGetNothing) {
	const std::vector<zxVec3> up = { { -2, -2, 0 }, { 2, 2, 0 }, { 2, -2, 0 } };
	// The same triangle as above with its last two corners swapped, so it faces down. It lies half
	// a unit higher, so a piece of it could not pass for a piece of the upper one.
	const std::vector<zxVec3> down = { { -2, -2, 0.5f }, { 2, -2, 0.5f }, { 2, 2, 0.5f } };
	std::unique_ptr<zxRenderModelStatic> model =
		Model({ { "surf/open", up }, { "surf/open", down }, { "surf/closed", up } });
	Project(*model, true, 2.5f, zxVec3(0, 0, 8));
	ExpectSamePoints(Points(), Oracle(true, 2.5f, zxVec3(0, 0, 8), Rectangle(), up).points);
}

TEST_F(Decal, PiecesSpreadOverNodesOfOneMaterial) {
	std::unique_ptr<zxRenderModelStatic> model = Model({ { "surf/open", Sheet() } });
	Project(*model, true, 2.5f, zxVec3(0, 0, 8));
	int nodes = 0, verts = 0;
	for (const zxRenderModelDecal *d = decals; d != nullptr; d = d->Next(), nodes++) {
		EXPECT_EQ(d->Material(), M("decal/a"));
		// The limits are strict: a node stays below both maximums, and further pieces must go to
		// another node of the chain.
		EXPECT_LT(d->Tri().numVerts, zxRenderModelDecal::MAX_DECAL_VERTS);
		EXPECT_LT(d->Tri().numIndexes, zxRenderModelDecal::MAX_DECAL_INDEXES);
		verts += d->Tri().numVerts;
	}
	EXPECT_GT(verts, 39);
	EXPECT_GE(nodes, 2);
	// Another material finds a node of its own at the end of the chain.
	Project(*model, true, 2.5f, zxVec3(0, 0, 8), "decal/b");
	const zxRenderModelDecal *last = decals;
	int after = 0;
	// Stops on the last node, with after holding the number of nodes before it. With two nodes of
	// decal/a followed by one of decal/b, after is 2.
	for (; last->Next() != nullptr; last = last->Next()) {
		after++;
	}
	EXPECT_EQ(last->Material(), M("decal/b"));
	EXPECT_GE(after, nodes);
	for (const zxRenderModelDecal *d = decals; d != nullptr; d = d->Next()) {
		EXPECT_NE(d->Material(), nullptr);
	}
}

// A wall from below the winding plane to above the origin: rows of vertices at these heights.
const float WALL_ROWS[] = { -4, -1.98f, -1, 3, 7, 7.99f, 10 };

// Seven rows give six bands of two triangles, 36 corners in all. The wall stands in the plane x =
// 0, edge-on to a projection from above, and is still expected to receive pieces. Its y range of
// -2 to 2 lies inside the rectangle, so only the planes across z cut it.
std::vector<zxVec3> Wall() {
	std::vector<zxVec3> c;
	for (size_t r = 0; r + 1 < sizeof(WALL_ROWS) / sizeof(WALL_ROWS[0]); r++) {
		const float z0 = WALL_ROWS[r], z1 = WALL_ROWS[r + 1];
		for (const zxVec3 &v : { zxVec3(0, -2, z0), zxVec3(0, 2, z0), zxVec3(0, 2, z1), zxVec3(0, -2, z0),
								 zxVec3(0, 2, z1), zxVec3(0, -2, z1) }) {
			c.push_back(v);
		}
	}
	return c;
}

TEST_F(Decal, DepthFadeIsZeroAtBothEndsAndOneBetween) {
	// Winding plane z = -2, origin plane z = 8, fade depth 2.5: fade planes at 0.5 and 5.5.
	std::unique_ptr<zxRenderModelStatic> model = Model({ { "surf/open", Wall() } });
	Project(*model, true, 2.5f, zxVec3(0, 0, 8));
	const struct {
		float z, fade;
	} heights[] = {
		{ -2, 0 }, { -1.98f, 0 }, { -1, 0.4f }, { 0.5f, 1 }, { 3, 1 }, { 5.5f, 1 }, { 7, 0.4f }, { 7.99f, 0 }, { 8, 0 },
	};
	int checked = 0;
	for (const zxRenderModelDecal *d = decals; d != nullptr; d = d->Next()) {
		for (int i = 0; i < d->Tri().numVerts; i++) {
			const zxDrawVert &v = d->Tri().verts[i];
			bool known = false;
			for (const auto &h : heights) {
				if (std::fabs(v.xyz.z - h.z) < 1e-3f) {
					known = true;
					EXPECT_NEAR(d->VertDepthFade(i), h.fade, 1e-4f) << "z " << v.xyz.z;
					// A tolerance of one step allows for the fraction lost in turning the colour
					// into a byte.
					EXPECT_NEAR(v.color[0], h.fade * 255.0f, 1.0f) << "z " << v.xyz.z;
					EXPECT_NEAR(v.color[2], 0.25f * h.fade * 255.0f, 1.0f) << "z " << v.xyz.z;
					checked++;
				}
			}
			// The rows at -4 and 10 lie outside the volume and are not in the table, so a vertex
			// left there fails here.
			EXPECT_TRUE(known) << "z " << v.xyz.z;
		}
	}
	EXPECT_GT(checked, 0);
}

TEST_F(Decal, FadesOverTheMaterialsTimesAndIsRemovedAtTheEnd) {
	std::unique_ptr<zxRenderModelStatic> model = Model({ { "surf/open", Wall() } });
	Project(*model, true, 2.5f, zxVec3(0, 0, 8));
	zxRenderEntityLocal def;
	def.parms.axis.Identity();
	viewEntity_t space = {};
	space.entityDef = &def;
	space.scissorRect.Clear();
	viewDef_t view = {};
	tr.viewDef = &view;
	// A vertex in the middle of the depth: colour start at 1000, halfway at 1250, end at 1500.
	const struct {
		int time;
		byte color[4];
	} cases[] = {
		{ 1000, { 255, 127, 63, 255 } },
		{ 1250, { 127, 63, 31, 127 } },
		{ 1500, { 0, 0, 0, 0 } },
	};
	for (const auto &c : cases) {
		view.renderView.time = c.time;
		view.numDrawSurfs = 0;
		for (zxRenderModelDecal *d = decals; d != nullptr; d = d->Next()) {
			// The colours are worked out anew from the view's time on this call, so it has to come
			// before the vertices are read. Every node adds one surface, even at 1500 when all its
			// colours are zero.
			d->AddDecalDrawSurf(&space);
		}
		int nodes = 0;
		for (const zxRenderModelDecal *d = decals; d != nullptr; d = d->Next(), nodes++) {
			for (int i = 0; i < d->Tri().numVerts; i++) {
				if (d->VertDepthFade(i) == 1.0f) {
					for (int k = 0; k < 4; k++) {
						// Fractions are cut off, not rounded: 0.5 * 255 = 127.5 gives 127, and
						// blue at half time is 0.25 * 0.5 * 255 = 31.875, giving 31.
						ASSERT_EQ(d->Tri().verts[i].color[k], c.color[k]) << c.time << " channel " << k;
					}
				}
			}
		}
		EXPECT_EQ(view.numDrawSurfs, nodes) << c.time;
	}
	// The head itself may be removed, so the returned pointer replaces decals. The end time is
	// inclusive: at 1499 the decal stays, at 1500 it goes.
	decals = zxRenderModelDecal::RemoveFadedDecals(decals, 1499);
	ASSERT_NE(decals, nullptr);
	decals = zxRenderModelDecal::RemoveFadedDecals(decals, 1500);
	EXPECT_EQ(decals, nullptr);
}

TEST_F(Decal, RemovalKeepsTheYoungerTrianglesAndTheirVertices) {
	const std::vector<zxVec3> a = { { -2, -2, 0 }, { 2, 2, 0 }, { 2, -2, 0 } };
	const std::vector<zxVec3> b = { { -3, -3, 1 }, { -3, 3, 1 }, { 3, 3, 1 } };
	std::unique_ptr<zxRenderModelStatic> first = Model({ { "surf/open", a } });
	std::unique_ptr<zxRenderModelStatic> second = Model({ { "surf/open", b } });
	Project(*first, true, 2.5f, zxVec3(0, 0, 8), "decal/a", 0);
	const int older = decals->Tri().numVerts;
	Project(*second, true, 2.5f, zxVec3(0, 0, 8), "decal/a", 1000);
	const int both = decals->Tri().numVerts;
	// Only the head node is looked at, so this makes sure that both decals landed in it; otherwise
	// the removal would have nothing to close up.
	ASSERT_GT(both, older);
	// The first decal's time is over at 1500; the second's at 2500.
	decals = zxRenderModelDecal::RemoveFadedDecals(decals, 1500);
	ASSERT_NE(decals, nullptr);
	EXPECT_EQ(decals->Tri().numVerts, both - older);
	for (int i = 0; i < decals->Tri().numIndexes; i++) {
		// The remaining vertices move to the front and the indexes must follow. If each decal has
		// three vertices, indexes 3, 4 and 5 become 0, 1 and 2.
		EXPECT_LT(decals->Tri().indexes[i], both - older);
		EXPECT_EQ(decals->IndexStartTime(i), 1000);
		// The younger triangle lies at z = 1 and the older at z = 0, so the height tells whose
		// vertex an index reaches.
		EXPECT_NEAR(decals->Tri().verts[decals->Tri().indexes[i]].xyz.z, 1.0f, 1e-4f);
	}
}

TEST_F(Decal, TheRenderWorldProjectsOntoStaticEntitiesOnly) {
	zxRenderWorldLocal world;
	world.InitFromMap("");
	std::unique_ptr<zxRenderModelStatic> model = Model({ { "surf/open", Sheet() } });
	renderEntity_t re = {};
	re.axis.Identity();
	re.origin = zxVec3(0, 0, 0);
	re.hModel = model.get();
	re.bounds = model->Bounds();
	const qhandle_t plain = world.AddEntityDef(&re);
	renderEntity_t moved = re;
	// The sheet now spans x from 88 to 112, far outside the rectangle's -8 to 8.
	moved.origin = zxVec3(100, 0, 0);
	const qhandle_t far = world.AddEntityDef(&moved);
	renderEntity_t called = re;
	called.callback = [](renderEntity_t *, const renderView_t *) { return false; };
	const qhandle_t withCallback = world.AddEntityDef(&called);

	for (qhandle_t h : { plain, far, withCallback }) {
		world.ProjectDecal(h, Rectangle(), zxVec3(0, 0, 8), true, 2.5f, M("decal/a"), 0);
	}
	EXPECT_NE(world.entityDefs[plain]->decals, nullptr);
	EXPECT_EQ(world.entityDefs[far]->decals, nullptr);
	EXPECT_EQ(world.entityDefs[withCallback]->decals, nullptr);
	EXPECT_THROW(world.ProjectDecal(99, Rectangle(), zxVec3(0, 0, 8), true, 2.5f, M("decal/a"), 0), zxException);

	R_FreeEntityDefFadedDecals(world.entityDefs[plain], 1499);
	EXPECT_NE(world.entityDefs[plain]->decals, nullptr);
	world.RemoveDecals(plain);
	EXPECT_EQ(world.entityDefs[plain]->decals, nullptr);
	world.ProjectDecal(plain, Rectangle(), zxVec3(0, 0, 8), true, 2.5f, M("decal/a"), 0);
	R_FreeEntityDefFadedDecals(world.entityDefs[plain], 1500);
	EXPECT_EQ(world.entityDefs[plain]->decals, nullptr);
	// The entities hold a bare pointer to the model, which is declared after the world and so is
	// destroyed before it. They are freed while the model still exists.
	for (qhandle_t h : { plain, far, withCallback }) {
		world.FreeEntityDef(h);
	}
}

TEST_F(Decal, OntoTheWorldEachStaticEntityInTheAreasGetsItOnce) {
	// Two rooms split by the plane x = 100.
	decls->fs.Add("maps/two.proc", "mapProcFile003\ninterAreaPortals { 2 1\n"
								   "4 0 1 ( 100 -10 -10 ) ( 100 10 -10 ) ( 100 10 10 ) ( 100 -10 10 )\n}\n"
								   "nodes { 1\n( -1 0 0 100 ) -1 -2\n}\n"
								   "model { \"_area0\" 0 }\nmodel { \"_area1\" 0 }\n");
	zxRenderWorldLocal world;
	ASSERT_TRUE(world.InitFromMap("maps/two"));
	std::unique_ptr<zxRenderModelStatic> model = Model({ { "surf/open", Sheet() } });
	auto place = [&](const zxVec3 &origin, const zxMaterial *customShader) {
		renderEntity_t re = {};
		re.axis.Identity();
		re.origin = origin;
		re.hModel = model.get();
		re.bounds = model->Bounds();
		re.customShader = customShader;
		return world.AddEntityDef(&re);
	};
	// This entity spans x from 88 to 112 and so lies in both rooms; a loop over the areas would
	// meet it twice.
	const qhandle_t across = place(zxVec3(100, 0, 0), nullptr);
	const qhandle_t beside = place(zxVec3(140, 0, 0), nullptr);
	// The model's own material takes decals. Only the custom shader, with its noOverlays, makes
	// this entity refuse them.
	const qhandle_t refusing = place(zxVec3(100, 0, 0), M("surf/closed"));
	const qhandle_t single = place(zxVec3(100, 0, 0), nullptr);
	zxFixedWinding w = Rectangle();
	for (int i = 0; i < 4; i++) {
		// Only x moves, to 92 through 108; s and t stay as they were. The origin passed below
		// moves by the same 100.
		w[i].x += 100;
	}
	world.ProjectDecal(single, w, zxVec3(100, 0, 8), true, 2.5f, M("decal/a"), 0);
	auto vertices = [&](qhandle_t h) {
		int n = 0;
		for (const zxRenderModelDecal *d = world.entityDefs[h]->decals; d != nullptr; d = d->Next()) {
			n += d->Tri().numVerts;
		}
		return n;
	};
	// One direct projection gives the reference count. The world call must then bring across from
	// nothing to once and single to twice that; a second projection through the other area would
	// show as a higher count.
	const int once = vertices(single);
	ASSERT_GT(once, 0);
	world.ProjectDecalOntoWorld(w, zxVec3(100, 0, 8), true, 2.5f, M("decal/a"), 0);
	EXPECT_EQ(vertices(across), once);
	EXPECT_EQ(vertices(single), 2 * once);
	EXPECT_EQ(world.entityDefs[beside]->decals, nullptr);
	EXPECT_EQ(world.entityDefs[refusing]->decals, nullptr);
	for (qhandle_t h : { across, beside, refusing, single }) {
		world.FreeEntityDef(h);
	}
}

} // namespace
