// Surface deforms on hand-made surfaces: sprites, tubes and flares against deform_oracle.py
// beside this file (mirror views, count refusals, behind the plane, the halo on the wall),
// expand, move and turbulence, eyeball islands, particles by area and per triangle with the
// area cap, and the settings that turn deforms and particles off.

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/DeclTable.h"
#include "renderer/VertexCache.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/ProceduralTest.h"

namespace {

struct testSurface_t {
	std::vector<zxDrawVert> verts;
	std::vector<glIndex_t> indexes;
	srfTriangles_t tri = {};
	drawSurf_t surf = {};
	std::vector<float> regs;
};

class SurfaceDeform : public zxProceduralTest {
protected:
	void SetUp() override {
		zxProceduralTest::SetUp();
		// The deformed vertices as the vertex cache is given them.
		qgl.onCall = [this](const qglCall_t &c) {
			if (strcmp(c.name, "glBufferSubDataARB") == 0 && !c.pointers.empty()) {
				const zxDrawVert *v = static_cast<const zxDrawVert *>(c.pointers.back());
				uploaded.assign(v, v + c.Int(2) / static_cast<int>(sizeof(zxDrawVert)));
			}
		};
	}
	void TearDown() override {
		qgl.onCall = nullptr;
		zxProceduralTest::TearDown();
	}

	drawSurf_t *Surface(const char *material, const std::vector<zxVec3> &positions,
						const std::vector<glIndex_t> &indexes) {
		surfaces.emplace_back(new testSurface_t);
		testSurface_t &s = *surfaces.back();
		for (size_t i = 0; i < positions.size(); i++) {
			zxDrawVert v;
			v.Clear();
			v.xyz = positions[i];
			v.normal.Set(-1, 0, 0);
			v.tangents[0].Set(0, 1, 0);
			v.tangents[1].Set(0, 0, 1);
			v.st.Set(static_cast<float>(i), 0.5f);
			s.verts.push_back(v);
		}
		s.indexes = indexes;
		s.tri.verts = s.verts.data();
		s.tri.numVerts = static_cast<int>(s.verts.size());
		s.tri.indexes = s.indexes.data();
		s.tri.numIndexes = static_cast<int>(s.indexes.size());
		const zxMaterial *m = M(material);
		s.regs.assign(m->GetNumRegisters() + 1, 0.0f);
		float parms[MAX_ENTITY_SHADER_PARMS] = { 1, 1, 1, 1 };
		m->EvaluateRegisters(s.regs.data(), parms, view.get());
		s.surf.geo = &s.tri;
		s.surf.space = &view->worldSpace;
		s.surf.material = m;
		s.surf.shaderRegisters = s.regs.data();
		return &s.surf;
	}

	// Deforms and returns the new vertices; empty when the surface was left alone.
	std::vector<zxDrawVert> Deform(drawSurf_t *surf) {
		const srfTriangles_t *before = surf->geo;
		uploaded.clear();
		R_DeformDrawSurf(surf);
		if (surf->geo == before) {
			return {};
		}
		EXPECT_EQ(surf->geo->verts, nullptr);
		EXPECT_NE(surf->geo->ambientCache, nullptr);
		EXPECT_EQ(static_cast<int>(uploaded.size()), surf->geo->numVerts);
		return uploaded;
	}

	// The oracle's output for a surface: brightness first for a flare.
	std::vector<zxVec3> Oracle(const char *mode, const drawSurf_t *surf, float spread, std::string *first = nullptr) {
		std::ostringstream a;
		a.precision(9);
		const renderView_t &rv = view->renderView;
		a << mode;
		for (const zxVec3 &v : { rv.vieworg, rv.viewaxis[1], rv.viewaxis[2] }) {
			a << " " << v.x << " " << v.y << " " << v.z;
		}
		a << " " << (view->isMirror ? 1 : 0) << " " << spread << " " << surf->geo->numVerts;
		for (int i = 0; i < surf->geo->numVerts; i++) {
			const zxVec3 &p = surf->geo->verts[i].xyz;
			a << " " << p.x << " " << p.y << " " << p.z;
		}
		a << " " << surf->geo->numIndexes;
		for (int i = 0; i < surf->geo->numIndexes; i++) {
			a << " " << surf->geo->indexes[i];
		}
		int status = 0;
		const std::string text =
			RunCommand("/usr/bin/python3 " NORV_SOURCE_ROOT "tests/renderer/deform_oracle.py " + a.str(), &status);
		EXPECT_EQ(status, 0) << text;
		std::istringstream in(text);
		if (first != nullptr) {
			std::getline(in, *first);
		}
		std::vector<zxVec3> out;
		zxVec3 v;
		while (in >> v.x >> v.y >> v.z) {
			out.push_back(v);
		}
		return out;
	}

	// The fast inverse square root is good to about 0.2 %.
	static void ExpectNear(const zxVec3 &got, const zxVec3 &want, const std::string &what, float relative = 3e-3f) {
		const float tolerance = 1e-3f + relative * want.Length();
		for (int i = 0; i < 3; i++) {
			EXPECT_NEAR(got[i], want[i], tolerance) << what << " axis " << i;
		}
	}

	std::vector<std::unique_ptr<testSurface_t>> surfaces;
	std::vector<zxDrawVert> uploaded;
};

// Two quads in the plane x = 0: a square at the origin and a tilted one further along y.
const std::vector<zxVec3> twoQuads = { { 0, -4, -4 }, { 0, 4, -4 }, { 0, 4, 4 },  { 0, -4, 4 },
									   { 0, 18, -3 }, { 0, 23, 0 }, { 0, 20, 5 }, { 0, 15, 2 } };
const std::vector<glIndex_t> twoQuadIndexes = { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 };

TEST_F(SurfaceDeform, SpritesFaceTheViewer) {
	for (bool mirror : { false, true }) {
		// Looking along +x from a turned view: left and up are not the world's.
		View(zxVec3(-100, 10, 5), zxMat3(0.8f, 0.6f, 0, -0.6f, 0.8f, 0, 0, 0, 1));
		view->isMirror = mirror;
		drawSurf_t *surf = Surface("pt/sprite", twoQuads, twoQuadIndexes);
		const std::vector<zxVec3> want = Oracle("sprite", surf, 0);
		const std::vector<zxDrawVert> got = Deform(surf);
		ASSERT_EQ(got.size(), 8u);
		ASSERT_EQ(want.size(), 8u);
		const float st[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
		for (int i = 0; i < 8; i++) {
			ExpectNear(got[i].xyz, want[i], "vertex " + std::to_string(i) + (mirror ? " mirrored" : ""));
			EXPECT_EQ(got[i].st, zxVec2(st[i % 4][0], st[i % 4][1]));
		}
		const glIndex_t quad[6] = { 0, 1, 2, 0, 2, 3 };
		for (int k = 0; k < 12; k++) {
			EXPECT_EQ(surf->geo->indexes[k], quad[k % 6] + 4 * (k / 6));
		}
	}

	// Counts that are not whole quads: a warning, the surface as it was.
	View(zxVec3(-100, 0, 0));
	const struct {
		std::vector<zxVec3> positions;
		std::vector<glIndex_t> indexes;
		const char *warning;
	} bad[] = {
		{ { { 0, 0, 0 }, { 0, 1, 0 }, { 0, 1, 1 }, { 0, 0, 1 }, { 0, 2, 0 }, { 0, 2, 1 } },
		  { 0, 1, 2, 0, 2, 3, 1, 4, 5 },
		  "R_AutospriteDeform: shader had odd vertex count" },
		{ { { 0, 0, 0 }, { 0, 1, 0 }, { 0, 1, 1 }, { 0, 0, 1 } }, { 0, 1, 2 }, "R_AutospriteDeform: autosprite had odd index count" },
	};
	for (const auto &b : bad) {
		TestCommon().Reset();
		drawSurf_t *surf = Surface("pt/sprite", b.positions, b.indexes);
		EXPECT_TRUE(Deform(surf).empty());
		EXPECT_NE(Printed().find(b.warning), std::string::npos) << Printed();
	}

	// Deforms off: every deform material draws its plain surface.
	Set(r_skipDeforms, "1");
	EXPECT_TRUE(Deform(Surface("pt/sprite", twoQuads, twoQuadIndexes)).empty());
}

TEST_F(SurfaceDeform, TubesTurnAboutTheirLongAxis) {
	// Two long quads along z; the second one's triangles start at another corner, and its
	// vertices come first, so each quad must read only its own six indexes.
	const std::vector<zxVec3> tubes = { { 0, 30, -20 }, { 0, 34, -20 }, { 0, 34, 20 }, { 0, 30, 20 },
										{ 0, -2, -20 }, { 0, 2, -20 },  { 0, 2, 20 },  { 0, -2, 20 } };
	const std::vector<glIndex_t> indexes = { 4, 5, 6, 4, 6, 7, 1, 2, 3, 1, 3, 0 };
	View(zxVec3(-60, 40, 10));
	drawSurf_t *surf = Surface("pt/tube", tubes, indexes);
	const std::vector<zxVec3> want = Oracle("tube", surf, 0);
	const std::vector<zxDrawVert> got = Deform(surf);
	ASSERT_EQ(got.size(), 8u);
	for (int i = 0; i < 8; i++) {
		ExpectNear(got[i].xyz, want[i], "vertex " + std::to_string(i));
		EXPECT_EQ(got[i].st.x, static_cast<float>(i)) << "copied whole";
	}
	// The ribbon faces the viewer: the turned quad's normal points roughly at it.
	const zxVec3 n = (got[5].xyz - got[4].xyz).Cross(got[7].xyz - got[4].xyz);
	const zxVec3 toViewer = view->renderView.vieworg - got[4].xyz;
	EXPECT_GT(std::fabs(n * toViewer) / (n.Length() * toViewer.Length()), 0.9f);

	const struct {
		std::vector<glIndex_t> indexes;
		const char *error;
	} bad[] = {
		{ { 0, 1, 2, 0, 2, 3 }, "R_TubeDeform: autosprite had odd index count" },
		{ { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 9 }, "R_TubeDeform: index 9 out of range" },
	};
	for (const auto &b : bad) {
		drawSurf_t *s = Surface("pt/tube", tubes, b.indexes);
		EXPECT_EQ(ErrorOf([&] { R_DeformDrawSurf(s); }), b.error);
	}
	drawSurf_t *odd = Surface("pt/tube", { { 0, 0, 0 }, { 0, 1, 0 }, { 0, 1, 1 } }, { 0, 1, 2 });
	EXPECT_EQ(ErrorOf([&] { R_DeformDrawSurf(odd); }), "R_TubeDeform: shader had odd vertex count");
}

TEST_F(SurfaceDeform, FlaresAndTheirHalo) {
	// A wall quad at x = 0 whose front faces +x.
	const std::vector<zxVec3> quad = { { 0, -8, -8 }, { 0, -8, 8 }, { 0, 8, 8 }, { 0, 8, -8 } };
	const std::vector<glIndex_t> indexes = { 0, 1, 2, 0, 2, 3 };
	// Head on, at a slant and grazing (the halo passes the wall and is put back on it; so
	// close to the plane the fast square root's error grows about tenfold).
	for (const zxVec3 &eye : { zxVec3(200, 3, 2), zxVec3(40, 60, -10), zxVec3(3, 150, 0) }) {
		View(eye);
		const float relative = eye.x < 10 ? 0.03f : 3e-3f;
		drawSurf_t *surf = Surface("pt/flare", quad, indexes);
		std::string brightness;
		const std::vector<zxVec3> want = Oracle("flare", surf, 8, &brightness);
		const std::vector<zxDrawVert> got = Deform(surf);
		ASSERT_EQ(got.size(), 16u);
		ASSERT_EQ(want.size(), 16u);
		ASSERT_EQ(surf->geo->numIndexes, 54);
		EXPECT_EQ(surf->geo->indexes[18], 15);
		for (int i = 0; i < 16; i++) {
			ExpectNear(got[i].xyz, want[i], "vertex " + std::to_string(i), relative);
			EXPECT_GE(got[i].xyz.x, -1e-3f) << "never behind the wall";
			EXPECT_EQ(got[i].st, i < 4 ? zxVec2(0.5f, 0.5f) : zxVec2(0.0f, 0.5f));
			EXPECT_NEAR(got[i].color[0], std::stoi(brightness), 2) << "vertex " << i;
			EXPECT_EQ(got[i].color[3], 255);
		}
	}
	// Behind the wall: nothing drawn.
	View(zxVec3(-50, 0, 0));
	drawSurf_t *behind = Surface("pt/flare", quad, indexes);
	Deform(behind);
	EXPECT_EQ(behind->geo->numIndexes, 0);

	// Not one quad: a developer message, the surface as it was.
	TestCommon().Reset();
	drawSurf_t *two = Surface("pt/flare", twoQuads, twoQuadIndexes);
	EXPECT_TRUE(Deform(two).empty());
	EXPECT_EQ(Printed(), "R_FlareDeform: not a single quad\n");
}

TEST_F(SurfaceDeform, OffsetsAndTurbulence) {
	View(zxVec3(-100, 0, 0));
	const zxDeclTable *table = static_cast<const zxDeclTable *>(declManager->FindType(DECL_TABLE, "pt_wave"));
	for (const char *material : { "pt/expand", "pt/move", "pt/turb", "pt/litExpand" }) {
		drawSurf_t *surf = Surface(material, twoQuads, twoQuadIndexes);
		const srfTriangles_t *source = surf->geo;
		const std::vector<zxDrawVert> got = Deform(surf);
		ASSERT_EQ(got.size(), 8u) << material;
		EXPECT_EQ(surf->geo->indexes, source->indexes) << "the topology is shared";
		for (int i = 0; i < 8; i++) {
			const zxDrawVert &in = source->verts[i];
			zxVec3 xyz = in.xyz;
			zxVec2 st = in.st;
			if (!strcmp(material, "pt/expand")) {
				xyz += in.normal * 2;
			} else if (!strcmp(material, "pt/litExpand")) {
				xyz += in.normal;
			} else if (!strcmp(material, "pt/move")) {
				xyz.x += 3;
			} else {
				// range 0.5, time offset 0.25 counted twice, domain 2
				const float f = static_cast<float>(in.xyz.y * 0.007 + in.xyz.z * 0.011) * 2 + 0.5f;
				st.x += 0.5f * table->TableLookup(f);
				st.y += 0.5f * table->TableLookup(f + 0.5f);
			}
			EXPECT_EQ(got[i].xyz, xyz) << material << " " << i;
			EXPECT_NEAR(got[i].st.x, st.x, 1e-6f) << material << " " << i;
			EXPECT_NEAR(got[i].st.y, st.y, 1e-6f) << material << " " << i;
		}
		if (!strcmp(material, "pt/litExpand")) {
			// Lit: tangents made again for the moved surface.
			EXPECT_TRUE(surf->geo->tangentsCalculated);
		}
	}
}

TEST_F(SurfaceDeform, EyeballIslands) {
	View(zxVec3(-100, 0, 0));
	// An eye of two triangles at the origin, and single-triangle markers.
	auto eye = [](float y, std::vector<zxVec3> &p, std::vector<glIndex_t> &ix) {
		const int b = static_cast<int>(p.size());
		for (const zxVec3 &v : { zxVec3(0, y - 2, -2), zxVec3(0, y + 2, -2), zxVec3(0, y + 2, 2), zxVec3(0, y - 2, 2) }) {
			p.push_back(v);
		}
		for (int k : { 0, 1, 2, 0, 2, 3 }) {
			ix.push_back(b + k);
		}
	};
	auto marker = [](const zxVec3 &at, std::vector<zxVec3> &p, std::vector<glIndex_t> &ix) {
		const int b = static_cast<int>(p.size());
		for (const zxVec3 &v : { at, at + zxVec3(0, 1, 0), at + zxVec3(0, 0, 1) }) {
			p.push_back(v);
		}
		for (int k : { 0, 1, 2 }) {
			ix.push_back(b + k);
		}
	};
	std::vector<zxVec3> p;
	std::vector<glIndex_t> ix;
	eye(0, p, ix);
	marker(zxVec3(-10, 0, 0), p, ix); // the origin: nearest
	marker(zxVec3(-60, 30, 0), p, ix); // the focus: farthest
	drawSurf_t *surf = Surface("pt/eyeball", p, ix);
	const std::vector<zxDrawVert> got = Deform(surf);
	ASSERT_EQ(got.size(), p.size());
	ASSERT_EQ(surf->geo->numIndexes, 6) << "only the eye is drawn";
	for (int k = 0; k < 6; k++) {
		EXPECT_EQ(surf->geo->indexes[k], ix[k]);
	}
	// The texture is projected along the line from the origin marker to the focus: the
	// eye's corners spread about the middle of the texture.
	for (int k = 0; k < 4; k++) {
		EXPECT_EQ(got[k].xyz, p[k]);
	}
	EXPECT_NE(got[0].st, got[2].st);

	// Two eyes and two markers are four islands; 61 triangles are too many.
	std::vector<zxVec3> p4 = p;
	std::vector<glIndex_t> ix4 = ix;
	eye(40, p4, ix4);
	std::vector<zxVec3> pMany;
	std::vector<glIndex_t> ixMany;
	for (int t = 0; t < 61; t++) {
		marker(zxVec3(0, 3.0f * t, 0), pMany, ixMany);
	}
	const struct {
		const std::vector<zxVec3> &positions;
		const std::vector<glIndex_t> &indexes;
		const char *message;
	} refused[] = {
		{ p4, ix4, "R_EyeballDeform: 4 triangle islands\n" },
		{ pMany, ixMany, "R_EyeballDeform: too many triangles in surface" },
	};
	for (const auto &r : refused) {
		TestCommon().Reset();
		EXPECT_TRUE(Deform(Surface("pt/eyeball", r.positions, r.indexes)).empty());
		EXPECT_EQ(Printed(), r.message);
	}
	// Eleven triangles about one corner are one island too many for an eye.
	std::vector<zxVec3> fan = { { 0, 0, 0 } };
	std::vector<glIndex_t> fanIx;
	for (int t = 0; t < 12; t++) {
		fan.push_back(zxVec3(0, std::cos(t * 0.5f) * 10, std::sin(t * 0.5f) * 10));
	}
	for (int t = 0; t < 11; t++) {
		for (int k : { 0, t + 1, t + 2 }) {
			fanIx.push_back(k);
		}
	}
	drawSurf_t *big = Surface("pt/eyeball", fan, fanIx);
	EXPECT_EQ(ErrorOf([&] { R_DeformDrawSurf(big); }), "MAX_EYEBALL_TRIS");
}

TEST_F(SurfaceDeform, ParticlesFromTheSurface) {
	// A 64 x 64 square far from the origin: 4096 square units, so by area each stage throws
	// its own count; per triangle each of the two triangles throws it.
	const std::vector<zxVec3> square = { { 500, 0, 0 }, { 500, 64, 0 }, { 500, 64, 64 }, { 500, 0, 64 } };
	const std::vector<glIndex_t> indexes = { 0, 1, 2, 0, 2, 3 };
	const zxDeclParticle *system = P("pt_two");
	const struct {
		const char *material;
		int passes;
	} cases[] = { { "pt/byArea", 1 }, { "pt/perTri", 2 } };
	for (const auto &c : cases) {
		View(zxVec3(-100, 0, 0), mat3_identity, 700);
		drawSurf_t *surf = Surface(c.material, square, indexes);
		const srfTriangles_t *source = surf->geo;
		R_DeformDrawSurf(surf);
		EXPECT_EQ(surf->geo, source) << "the source surface stays";
		ASSERT_GT(view->numDrawSurfs, 0) << c.material;
		int quads = 0;
		for (int d = 0; d < view->numDrawSurfs; d++) {
			const drawSurf_t *out = view->drawSurfs[d];
			const srfTriangles_t *tri = out->geo;
			EXPECT_TRUE(out->material == system->stages[0]->material || out->material == system->stages[1]->material);
			EXPECT_NE(tri->ambientCache, nullptr);
			EXPECT_EQ(tri->numIndexes, tri->numVerts / 4 * 6);
			quads += tri->numVerts / 4;
			for (int v = 0; v < tri->numVerts; v++) {
				// Points on the square, flying off along its normal (-x).
				const zxVec3 &x = tri->verts[v].xyz;
				EXPECT_GT(x.x, 300);
				EXPECT_LT(x.x, 520);
				EXPECT_GT(x.y, -100);
				EXPECT_LT(x.z, 170);
			}
		}
		EXPECT_LE(quads, c.passes * (6 + 4));
	}

	// On an entity with a stop time: particles whose cycle starts at or after it are not
	// emitted, those already in flight finish.
	auto quadsWithStop = [&](float stopTime) {
		View(zxVec3(-100, 0, 0), mat3_identity, 2700);
		std::unique_ptr<zxRenderEntityLocal> def(new zxRenderEntityLocal);
		def->parms.axis.Identity();
		def->parms.shaderParms[SHADERPARM_PARTICLE_STOPTIME] = stopTime;
		viewEntity_t space = view->worldSpace;
		space.entityDef = def.get();
		drawSurf_t *surf = Surface("pt/perTri", square, indexes);
		surf->space = &space;
		R_DeformDrawSurf(surf);
		int quads = 0;
		for (int d = 0; d < view->numDrawSurfs; d++) {
			quads += view->drawSurfs[d]->geo->numVerts / 4;
		}
		return quads;
	};
	const int flying = quadsWithStop(0.0f);
	EXPECT_GT(flying, 2);
	EXPECT_EQ(quadsWithStop(100.0f), flying);
	EXPECT_LE(quadsWithStop(2.0f), 2) << "one particle a triangle is still in flight";

	// A huge surface is capped, with one warning.
	TestCommon().Reset();
	View(zxVec3(-100, 0, 0), mat3_identity, 700);
	const std::vector<zxVec3> huge = { { 0, 0, 0 }, { 0, 1e5f, 0 }, { 0, 1e5f, 1e5f }, { 0, 0, 1e5f } };
	R_DeformDrawSurf(Surface("pt/byArea", huge, indexes));
	for (int d = 0; d < view->numDrawSurfs; d++) {
		EXPECT_LE(view->drawSurfs[d]->geo->numVerts, 16384 * 4);
	}
	EXPECT_NE(Printed().find("limited to 16384 quads per stage"), std::string::npos) << Printed();

	// Particles off: nothing is added.
	Set(r_skipParticles, "1");
	View(zxVec3(-100, 0, 0), mat3_identity, 700);
	R_DeformDrawSurf(Surface("pt/byArea", square, indexes));
	EXPECT_EQ(view->numDrawSurfs, 0);
}

} // namespace
