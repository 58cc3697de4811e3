// Map loading: the summary of the shipped maps, the plane lookup, the brush faults and their
// messages, patches, texture offsets, the lights, and the plane count the script's reader
// computes for every map it writes.

#include <cmath>
#include <fstream>
#include <sstream>

#include "renderer/Material.h"
#include "tests/tools/dmap/DmapTest.h"

namespace dmaptest {
namespace {

// Loads maps with the fixture's Load and inspects what the loader leaves in dmapGlobals: the
// primitives of each entity, the plane table, the lights and the printed summary. Maps come from
// fixtures or from text put together by Brush and World, and SideOn finds a loaded side again by
// its plane. Loaded data stays in the globals until FreeDMapFile, so a test that loads several
// maps frees one before it reads the next. FindFloatPlane is also called directly, without any
// map.
class DmapLoad : public DmapTest {
protected:
	static zxPlane Plane(float a, float b, float c, float dist) {
		// The constructor's fourth number is not the distance but its negative, so it is left at
		// zero and SetDist fills it in. Plane(0, 0, 1, 64) is thus the plane z = 64.
		zxPlane p(a, b, c, 0.0f);
		p.SetDist(dist);
		return p;
	}
	// The first side of the world brush whose plane faces along the normal at the distance.
	static const side_t *SideOn(const zxVec3 &normal, float dist) {
		// Patches are primitives without a brush, which the loop condition skips. The normal must
		// match exactly and the distance within 0.01. The result points into the loaded brush, so
		// it is of no use after FreeDMapFile; null means that no side matched.
		for (const primitive_t *p = dmapGlobals.uEntities[0].primitives; p != nullptr; p = p->next) {
			for (int i = 0; p->brush != nullptr && i < p->brush->numsides; i++) {
				const zxPlane &plane = dmapGlobals.mapPlanes[p->brush->sides[i].planenum];
				if (plane.Normal() == normal && fabsf(plane.Dist() - dist) < 0.01f) {
					return &p->brush->sides[i];
				}
			}
		}
		return nullptr;
	}
	static std::string Brush(const std::vector<std::string> &sides) {
		// A side is passed as its plane and texture matrix; the material and the three closing
		// numbers are added here. The two closing braces end the brushDef3 block and the
		// primitive.
		std::string text = "{\nbrushDef3\n{\n";
		for (const std::string &s : sides) {
			text += " " + s + " \"textures/base/wall\" 0 0 0\n";
		}
		return text + "}\n}\n";
	}
	static std::string World(const std::string &brushes) {
		// The world comes first and so becomes entity 0. Its braces are closed, so further
		// entities can simply be appended, as the lights test does.
		return "Version 2\n{\n\"classname\" \"worldspawn\"\n" + brushes + "}\n";
	}
};

TEST_F(DmapLoad, TheShippedMaps) {
	// Planes are stored together with their opposites, so 24 entries are 12 distinct planes.
	EXPECT_EQ(Load("box"), "--- LoadDMapFile ---\n"
						   "loading maps/box\n"
						   "    6 total world brushes\n"
						   "    0 total world triSurfs\n"
						   "    0 patches\n"
						   "    3 entities\n"
						   "   24 planes\n"
						   "    0 areaportals\n"
						   "size:   -16,  -16,  -16 to   272,  272,  144\n");
	ASSERT_EQ(dmapGlobals.mapLights.Num(), 1);
	const mapLight_t *light = dmapGlobals.mapLights[0];
	EXPECT_STREQ(light->name, "light_1");
	EXPECT_EQ(light->def.parms.origin, zxVec3(200, 64, 112));
	EXPECT_EQ(light->def.parms.lightRadius, zxVec3(400, 400, 400));
	EXPECT_EQ(light->def.globalLightOrigin, zxVec3(200, 64, 112));
	ASSERT_NE(light->def.lightShader, nullptr);
	EXPECT_EQ(zxStr::Icmp(light->def.lightShader->GetName(), "lights/defaultPointLight"), 0);
	ASSERT_NE(light->def.frustumTris, nullptr);
	// The light's box is its origin plus and minus its radius: 200 - 400 = -200 to 200 + 400 = 600
	// in x, and likewise -336 to 464 and -288 to 512.
	EXPECT_TRUE(light->def.frustumTris->bounds.Compare(zxBounds(zxVec3(-200, -336, -288), zxVec3(600, 464, 512)), 0.01f));
	EXPECT_FLOAT_EQ(light->def.frustum[0].Normal().Length(), 1.0f);
	FreeDMapFile();
	// Freeing must return the brushes as well as the file, or this counter would carry over into
	// the next load.
	EXPECT_EQ(c_active_brushes, 0);

	const std::string printed = Load("tworooms");
	for (const char *line : { "   11 total world brushes\n", "    4 entities\n", "    1 areaportals\n",
							  "size:   -16,  -16,  -16 to   528,  272,  144\n" }) {
		EXPECT_NE(printed.find(line), std::string::npos) << line << printed;
	}
	ASSERT_EQ(dmapGlobals.mapLights.Num(), 2);
	EXPECT_STREQ(dmapGlobals.mapLights[1]->name, "light_2");
	EXPECT_EQ(dmapGlobals.mapLights[1]->def.parms.lightRadius, zxVec3(300, 300, 300));
	// the door: its portal face opens, its other faces do not block
	const side_t *portal = SideOn(zxVec3(-1, 0, 0), -248);
	ASSERT_NE(portal, nullptr);
	bool doorFound = false;
	for (const primitive_t *p = dmapGlobals.uEntities[0].primitives; p != nullptr; p = p->next) {
		if (p->brush != nullptr && (p->brush->contents & CONTENTS_AREAPORTAL)) {
			doorFound = true;
			EXPECT_FALSE(p->brush->opaque);
			EXPECT_EQ(p->brush->bounds, zxBounds(zxVec3(248, 96, 0), zxVec3(264, 160, 96)));
		}
	}
	EXPECT_TRUE(doorFound);
}

TEST_F(DmapLoad, TheShippedMapsAreTheScriptsOutput) {
	for (const char *m : { "box", "tworooms" }) {
		const std::string shipped = ReadDisk(std::string(NORV_SOURCE_ROOT "base/maps/") + m + ".map");
		EXPECT_FALSE(shipped.empty()) << m;
		// Compared character by character, so an edit by hand to either copy shows up here.
		EXPECT_EQ(shipped, Fixture(m)) << m << ": run scripts/make-maps.py";
	}
}

TEST_F(DmapLoad, FindFloatPlane) {
	bool fixed = false;
	// nearly axial: made axial, and the distance whole
	int n = FindFloatPlane(Plane(0, 0.0000001f, 1, 63.995f), &fixed);
	EXPECT_TRUE(fixed);
	EXPECT_EQ(dmapGlobals.mapPlanes[n], Plane(0, 0, 1, 64));
	EXPECT_EQ(n & 1, 0);
	// needs no repair: the distance stays
	fixed = false;
	n = FindFloatPlane(Plane(0.6f, 0.8f, 0, 63.995f), &fixed);
	EXPECT_FALSE(fixed);
	EXPECT_FLOAT_EQ(dmapGlobals.mapPlanes[n].Dist(), 63.995f);
	// 64.004 is 0.009 away and is taken for the same plane; 64.01, at 0.015, is not. A normal that
	// differs by 0.00002 also makes a new plane. The opposite plane is the other half of the pair,
	// hence n ^ 1.
	EXPECT_EQ(FindFloatPlane(Plane(0.6f, 0.8f, 0, 64.004f)), n);
	EXPECT_EQ(FindFloatPlane(Plane(-0.6f, -0.8f, 0, -63.995f)), n ^ 1);
	EXPECT_NE(FindFloatPlane(Plane(0.6f, 0.8f, 0, 64.01f)), n);
	EXPECT_NE(FindFloatPlane(Plane(0.6f, 0.80002f, 0, 63.995f)), n);
	// a negative axial plane is the odd partner of its positive opposite
	const int negative = FindFloatPlane(Plane(-1, 0, 0, 100));
	EXPECT_EQ(negative & 1, 1);
	EXPECT_EQ(dmapGlobals.mapPlanes[negative ^ 1], Plane(1, 0, 0, -100));
	EXPECT_EQ(FindFloatPlane(Plane(1, 0, 0, -100)), negative ^ 1);
	// near-equal planes either side of a bin border (every 8 units) are found
	const struct {
		float first, second;
	} borders[] = { { 7.995f, 8.004f }, { 8.005f, 7.996f }, { -7.995f, -8.004f }, { 15.996f, 16.005f } };
	for (const auto &b : borders) {
		// Emptied so that the count below covers this pair alone: one plane and its opposite make
		// 2.
		dmapGlobals.mapPlanes.Clear();
		const int first = FindFloatPlane(Plane(0.6f, 0.8f, 0, b.first));
		EXPECT_EQ(FindFloatPlane(Plane(0.6f, 0.8f, 0, b.second)), first) << b.first << " " << b.second;
		EXPECT_EQ(dmapGlobals.mapPlanes.Num(), 2);
	}
}

TEST_F(DmapLoad, BrushFaultsAreReportedAndDropped) {
	// With a shell of 6, a count of 7 means that the faulty brush lost a side but stayed, and 6
	// that it was dropped. Where the message names entity 2, the world keeps its 6 because the
	// fault lies elsewhere. The degenerate brush stays in both its rows; verboseentities decides
	// only whether the warning is given.
	const struct {
		const char *fixture;
		bool verboseentities;
		const char *message; // printed, or warned when it starts with "brush"
		int worldBrushes;    // of the world, whose shell has 6
	} cases[] = {
		{ "duplicate", false, "Entity 0, Brush 6: duplicate plane\n", 7 },
		{ "mirrored", false, "Entity 0, Brush 6: mirrored plane\n", 6 },
		{ "entityportal", false, "Entity 2, Brush 0: areaportals only allowed in world\n", 6 },
		{ "manysides", false, "Entity 2, Brush 0: too many sides\n", 6 },
		{ "degenerate", true, "brush 6 has degenerate plane equations", 7 },
		{ "degenerate", false, "", 7 },
	};
	for (const auto &c : cases) {
		AddFixture(c.fixture);
		dmapGlobals.verboseentities = c.verboseentities;
		host.warnings.clear();
		const std::string printed = Load(c.fixture);
		// An empty message takes the second branch, where it asks for no warning and looks for no
		// text.
		if (std::string(c.message).rfind("brush", 0) == 0) {
			EXPECT_EQ(host.warnings, std::vector<std::string>{ c.message }) << c.fixture;
		} else {
			EXPECT_TRUE(host.warnings.empty()) << c.fixture;
			if (c.message[0] != '\0') {
				EXPECT_NE(printed.find(c.message), std::string::npos) << c.fixture << "\n" << printed;
			}
		}
		EXPECT_EQ(WorldBrushes(), c.worldBrushes) << c.fixture;
		if (std::string(c.fixture) == "duplicate") {
			// the first of the two sides on one plane stays
			const side_t *kept = SideOn(zxVec3(1, 0, 0), 96);
			ASSERT_NE(kept, nullptr);
			EXPECT_STREQ(kept->material->GetName(), "textures/base/wall");
			EXPECT_EQ(dmapGlobals.uEntities[0].primitives->brush->numsides, 6);
		}
		if (std::string(c.fixture) == "degenerate") {
			EXPECT_NE(SideOn(zxVec3(0, 0, 1), 64), nullptr);
		}
		FreeDMapFile();
	}
	dmapGlobals.verboseentities = false;

	// Outside the world, of no volume, or of no number at all: gone without a word.
	const std::string box = "( 1 0 0 -64 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) )";
	const std::string rest = "( -1 0 0 0 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) )";
	const std::string yz[4] = { "( 0 1 0 -64 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) )",
								"( 0 -1 0 0 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) )",
								"( 0 0 1 -64 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) )",
								"( 0 0 -1 0 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) )" };
	// In turn: a side at x = 200000, one at -1e30, one whose number is too large for a float, and
	// one at x = -64, which leaves nothing on the inner side of x = 0.
	for (const std::string &first : { std::string("( 1 0 0 -200000 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) )"),
									  std::string("( 1 0 0 1e30 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) )"),
									  std::string("( 1 0 0 1e39 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) )"),
									  std::string("( 1 0 0 64 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) )") }) {
		AddMap("gone", World(Brush({ first, rest, yz[0], yz[1], yz[2], yz[3] })));
		const std::string printed = Load("gone");
		EXPECT_EQ(WorldBrushes(), 0) << first;
		// The capital matters: fault messages say "Brush", while the summary says "brushes".
		EXPECT_EQ(printed.find("Brush"), std::string::npos) << printed;
		// Planes can stay in the table though their brush is gone, so infinities and NaNs are
		// looked for there too.
		for (int i = 0; i < dmapGlobals.mapPlanes.Num(); i++) {
			const zxPlane &p = dmapGlobals.mapPlanes[i];
			EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]))
				<< first;
		}
		FreeDMapFile();
	}
	// The control case: the same text with the proper side loads, so the brushes above vanished
	// because of that side.
	AddMap("kept", World(Brush({ box, rest, yz[0], yz[1], yz[2], yz[3] })));
	Load("kept");
	EXPECT_EQ(WorldBrushes(), 1);
}

TEST_F(DmapLoad, PatchesBecomeTrianglesTurnedAroundAndOnlyDiscreteOnesKeepApart) {
	AddFixture("patch");
	std::string printed = Load("patch");
	EXPECT_NE(printed.find("    2 total world triSurfs\n    2 patches\n"), std::string::npos) << printed;
	const zxMapEntity *world = dmapGlobals.dmapFile->GetEntity(0);
	int checked = 0;
	for (const primitive_t *prim = dmapGlobals.uEntities[0].primitives; prim != nullptr; prim = prim->next) {
		if (prim->tris == nullptr) {
			continue;
		}
		// the patch it came from: the discrete one is the last primitive of the world
		const bool discrete = prim->tris->material->IsDiscrete();
		const zxMapPatch *patch =
			static_cast<const zxMapPatch *>(world->GetPrimitive(world->GetNumPrimitives() - (discrete ? 1 : 2)));
		// The patch is subdivided again on a copy, with the loader's settings. Other settings
		// would give different triangle counts and points.
		zxSurface_Patch cp(*patch);
		cp.Subdivide(4.0f, 4.0f, -1.0f, true);
		EXPECT_EQ(CountTriList(prim->tris), cp.GetNumIndexes() / 3);
		// the head is the last triple
		const int *idx = cp.GetIndexes();
		const int last = cp.GetNumIndexes() - 3;
		// A triple a, b, c of the index list is stored as b, c, a. That is a rotation, so the
		// winding stays the same.
		EXPECT_EQ(prim->tris->v[2].xyz, cp[idx[last]].xyz);
		EXPECT_EQ(prim->tris->v[1].xyz, cp[idx[last + 2]].xyz);
		EXPECT_EQ(prim->tris->v[0].xyz, cp[idx[last + 1]].xyz);
		for (const mapTri_t *t = prim->tris; t != nullptr; t = t->next) {
			// The group is the address of the map's own patch, so triangles of two discrete
			// patches never share one, while null lets the others merge.
			EXPECT_EQ(t->mergeGroup, discrete ? static_cast<const void *>(patch) : nullptr);
		}
		checked++;
	}
	// Primitives without triangles are skipped above, so this makes sure that both patches were
	// really compared.
	EXPECT_EQ(checked, 2);
	FreeDMapFile();

	dmapGlobals.noCurves = true;
	printed = Load("patch");
	EXPECT_NE(printed.find("    0 total world triSurfs\n    0 patches\n"), std::string::npos) << printed;
}

TEST_F(DmapLoad, TextureOffsetsKeepOnlyTheirFractions) {
	const std::string rest[5] = { "( -1 0 0 0 )", "( 0 1 0 -64 )", "( 0 -1 0 0 )", "( 0 0 1 -64 )", "( 0 0 -1 0 )" };
	std::string brushes;
	// All three have the fraction 0.25 once whole numbers are taken off; for the negative one,
	// -2.75 + 3 = 0.25. The offset goes into both rows of the matrix, so both texture vectors are
	// tested.
	for (const char *offset : { "0.25", "3.25", "-2.75" }) {
		std::string sides = " ( 1 0 0 -64 ) ( ( 0.0078125 0 " + std::string(offset) + " ) ( 0 0.0078125 " + offset +
							" ) ) \"textures/base/wall\" 0 0 0\n";
		for (const std::string &r : rest) {
			sides += " " + r + " ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"textures/base/wall\" 0 0 0\n";
		}
		brushes += "{\nbrushDef3\n{\n" + sides + "}\n}\n";
	}
	AddMap("offsets", World(brushes));
	Load("offsets");
	std::vector<zxVec4> found;
	for (const primitive_t *p = dmapGlobals.uEntities[0].primitives; p != nullptr; p = p->next) {
		for (int i = 0; i < 2; i++) {
			// The map holds brushes only, so p->brush is set, and side 0 is the one written first,
			// with the offset. Three brushes with two vectors give the six entries expected below.
			found.push_back(p->brush->sides[0].texVec.v[i]);
		}
	}
	ASSERT_EQ(found.size(), 6u);
	for (size_t i = 0; i < found.size(); i++) {
		// The first two entries belong to one brush, and the other brushes must match them vector
		// by vector.
		EXPECT_EQ(found[i], found[i % 2]);
		EXPECT_FLOAT_EQ(found[i][3], 0.25f);
	}
}

TEST_F(DmapLoad, LightsAreReadThroughTheGameAndSkippedWhenNotPrelit) {
	const std::string lights = "{\n\"classname\" \"LIGHT\"\n\"name\" \"a\"\n\"origin\" \"1 2 3\"\n"
							   "\"light_radius\" \"10 20 30\"\n\"_color\" \"0.5 0.25 1\"\n\"noshadows\" \"1\"\n"
							   "\"nospecular\" \"1\"\n\"light_center\" \"0 0 8\"\n"
							   "\"texture\" \"textures/base/wall\"\n}\n"
							   "{\n\"classname\" \"light\"\n\"name\" \"moving\"\n\"noPrelight\" \"1\"\n}\n"
							   "{\n\"classname\" \"light\"\n\"name\" \"plain\"\n}\n";
	AddMap("lights", World("") + lights);
	Load("lights");
	// Three lights are written, but the one with noPrelight is left out, which puts "plain" at
	// index 1. The first one's class name in capitals still makes it a light.
	ASSERT_EQ(dmapGlobals.mapLights.Num(), 2);
	const renderLight_t &a = dmapGlobals.mapLights[0]->def.parms;
	EXPECT_EQ(a.origin, zxVec3(1, 2, 3));
	EXPECT_EQ(a.lightRadius, zxVec3(10, 20, 30));
	EXPECT_TRUE(a.noShadows);
	EXPECT_TRUE(a.noSpecular);
	EXPECT_TRUE(a.pointLight);
	EXPECT_EQ(a.lightCenter, zxVec3(0, 0, 8));
	// The centre is an offset from the origin: (1, 2, 3) + (0, 0, 8) = (1, 2, 11).
	EXPECT_EQ(dmapGlobals.mapLights[0]->def.globalLightOrigin, zxVec3(1, 2, 11));
	EXPECT_FLOAT_EQ(a.shaderParms[1], 0.25f);
	EXPECT_STREQ(dmapGlobals.mapLights[0]->def.lightShader->GetName(), "textures/base/wall");
	// A light with nothing but a name shows the defaults: radius 300, origin 0, full colour, and
	// shadows and specular on.
	const renderLight_t &plain = dmapGlobals.mapLights[1]->def.parms;
	EXPECT_STREQ(dmapGlobals.mapLights[1]->name, "plain");
	EXPECT_EQ(plain.lightRadius, zxVec3(300, 300, 300));
	EXPECT_FALSE(plain.noShadows);
	EXPECT_FALSE(plain.noSpecular);
	EXPECT_EQ(plain.origin, zxVec3(0, 0, 0));
	EXPECT_FLOAT_EQ(plain.shaderParms[0], 1.0f);
	FreeDMapFile();

	AddMap("dark", World(""));
	Load("dark");
	EXPECT_EQ(dmapGlobals.mapLights.Num(), 0);
}

TEST_F(DmapLoad, EveryScriptMapHasThePlaneCountOfThePythonReader) {
	std::ifstream table(std::string(NORV_DMAP_MAPS_DIR) + "planes.txt");
	std::string name;
	int planes = 0;
	int maps = 0;
	while (table >> name >> planes) {
		AddFixture(name);
		try {
			Load(name);
		} catch (const zxException &) {
			// the unnamed light: its planes are read before the lights
		}
		EXPECT_EQ(dmapGlobals.mapPlanes.Num(), planes) << name;
		// Also needed after the exception, since the planes read before it are still in the table
		// and would add to the next map's count.
		FreeDMapFile();
		maps++;
	}
	// If the table were missing or cut short, the loop would end early without a failure; this
	// lower bound catches that.
	EXPECT_GE(maps, 12);
}

} // namespace
} // namespace dmaptest
