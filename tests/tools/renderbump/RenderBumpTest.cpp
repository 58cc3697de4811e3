// The bump-map baker: the renderBump option line, the triangle hash against a plain search,
// the farthest hit, the outline passes, and whole "renderbump" runs over models written here
// whose maps are read back from the save path.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/RenderBumpTools.h"
#include "renderer/ModelManager.h"
#include "tests/renderer/RendererTest.h"
#include "tests/tools/renderbump/RenderBumpTestSupport.h"
#include "tools/compilers/renderbump/RenderBump.h"
#include "zxlib/CmdArgs.h"

namespace {

using namespace rbtest;

// Every material of the runs below; the declarations start once per test, so that the
// models the manager keeps never outlive theirs.
const char *const MATERIALS =
	"textures/low {\n renderbump -size 8 8 -aa 1 globalMap textures/low_local.tga models/high.ase\n { map _white }\n}\n"
	"textures/aa {\n renderbump -size 16 8 -aa 2 colorMap textures/aa models/high.ase\n { map _white }\n}\n"
	"textures/half0 {\n renderbump -size 8 8 -aa 0 -outline 0 textures/half0 models/narrow.ase\n { map _white }\n}\n"
	"textures/half1 {\n renderbump -size 8 8 -aa 0 -outline 1 textures/half1 models/narrow.ase\n { map _white }\n}\n"
	"textures/plain { { map _white } }\n"
	"textures/a {\n renderbump -size 8 8 textures/shared models/high.ase\n { map _white }\n}\n"
	"textures/b {\n renderbump -size 16 8 textures/shared models/high.ase\n { map _white }\n}\n"
	"textures/c {\n renderbump -size 8 8 globalMap textures/SHARED models/HIGH.ase\n { map _white }\n}\n"
	"textures/err0 {\n renderbump -size 8 8 textures/x models/high.ase extra\n { map _white }\n}\n"
	"textures/err1 {\n renderbump -size 0 8 textures/x models/high.ase\n { map _white }\n}\n"
	"textures/err2 {\n renderbump -size 8 8 textures/x models/flat.ase\n { map _white }\n}\n";

class RenderBump : public zxRendererTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		files["materials/bump.mtr"] = MATERIALS;
		return files;
	}
	void SetUp() override {
		zxRendererTest::SetUp();
		RenderBump_InstallServices();
		Add("models/high.ase", Ase({ { "textures/high", Box(zxVec3(-1, -1, -4), zxVec3(9, 9, 0.25f)) } }));
		// Only below the low quad's texels: rays from texels past its edges miss.
		Add("models/narrow.ase", Ase({ { "textures/high", Box(zxVec3(0.5f, -1, -4), zxVec3(7.5f, 9, 0.25f)) } }));
		Add("models/flat.ase", Ase({ { "textures/high", Quad(0, 0, 8, 8, 1) } }));
	}
	void TearDown() override {
		renderBumpTool = nullptr;
		zxRendererTest::TearDown();
	}
	void Add(const std::string &path, const std::string &text) { decls->fs.Add(path, text); }
	std::string Saved(const std::string &path) const { return decls->fs.Saved(path); }
	// A low model of a name never used before (the manager keeps what it loaded).
	std::string Low(const std::vector<aseObject_t> &objects) {
		static int serial;
		const std::string name = "models/low" + std::to_string(serial++) + ".ase";
		Add(name, Ase(objects));
		return name;
	}
	// Runs the command; the error it ended with, empty when none.
	std::string Run(const std::string &line) {
		TestCommon().Reset();
		zxCmdArgs args(line.c_str(), false);
		return ErrorOf([&args] { renderBumpTool->RenderBump_f(args); });
	}
	std::string RunOn(const std::string &model) { return Run("renderbump " + model); }
};

//-----------------------------------------------------------------------------
// [SECTION] Options
//-----------------------------------------------------------------------------

TEST_F(RenderBump, OptionLines) {
	const struct {
		const char *line;
		renderBumpParse_t result;
		int width, height, aa, outline;
		float trace;
		bool global, color;
		const char *warning;
	} cases[] = {
		{ "out high.ase", RBP_OK, 1024, 1024, 1, 8, 0.05f, false, false, "" },
		{ "-size 256 128 -aa 2 out high.ase", RBP_OK, 1024, 512, 2, 8, 0.05f, false, false, "" },
		{ "-SIZE 16 32 -Aa 0 -trace 0.5 -outline 3 globalMap colorMap out high", RBP_OK, 16, 32, 0, 3, 0.5f, true, true,
		  "" },
		{ "-size 4096 4096 out high", RBP_OK, 8192, 8192, 1, 8, 0.05f, false, false, "" },
		{ "", RBP_NO_ACTION, 1024, 1024, 1, 8, 0.05f, false, false, "" },
		{ "out", RBP_NO_ACTION, 1024, 1024, 1, 8, 0.05f, false, false, "" },
		// Malformed: a trailing token, a short size, an unknown option.
		{ "-size 64 64 out high extra", RBP_USAGE, 0, 0, 0, 0, 0, false, false, "Unknown option \"out\"\n" },
		{ "-size 64 out", RBP_USAGE, 0, 0, 0, 0, 0, false, false, "" },
		{ "-shine 2 out high", RBP_USAGE, 0, 0, 0, 0, 0, false, false, "Unknown option \"shine\"\n" },
		// Sizes the images cannot have are refused before anything is allocated.
		{ "-size 0 64 out high", RBP_USAGE, 0, 0, 0, 0, 0, false, false, "" },
		{ "-size 64 -8 out high", RBP_USAGE, 0, 0, 0, 0, 0, false, false, "" },
		{ "-aa -1 out high", RBP_USAGE, 0, 0, 0, 0, 0, false, false, "" },
		{ "-aa 9 out high", RBP_USAGE, 0, 0, 0, 0, 0, false, false, "" },
		{ "-aa 40 -size 1 1 out high", RBP_USAGE, 0, 0, 0, 0, 0, false, false, "" },
		{ "-size 8192 8192 out high", RBP_USAGE, 0, 0, 0, 0, 0, false, false, "" },
		{ "-size 99999999999 2 out high", RBP_USAGE, 0, 0, 0, 0, 0, false, false, "" },
	};
	for (const auto &c : cases) {
		TestCommon().Reset();
		renderBumpOptions_t o;
		EXPECT_EQ(RenderBump_ParseOptions(c.line, o), c.result) << c.line;
		std::string warned;
		for (const std::string &w : TestCommon().warnings) {
			warned += w;
		}
		EXPECT_EQ(warned, c.warning) << c.line;
		if (c.result != RBP_OK) {
			continue;
		}
		EXPECT_EQ(o.width, c.width) << c.line;
		EXPECT_EQ(o.height, c.height) << c.line;
		EXPECT_EQ(o.antiAlias, c.aa) << c.line;
		EXPECT_EQ(o.outline, c.outline) << c.line;
		EXPECT_FLOAT_EQ(o.traceFrac, c.trace) << c.line;
		EXPECT_EQ(o.saveGlobalMap, c.global) << c.line;
		EXPECT_EQ(o.saveColorMap, c.color) << c.line;
	}
	renderBumpOptions_t o;
	ASSERT_EQ(RenderBump_ParseOptions("-size 2 2 textures/a_local models/b.ase", o), RBP_OK);
	EXPECT_STREQ(o.outputName, "textures/a_local");
	EXPECT_STREQ(o.highName, "models/b.ase");
	// Names are cut to 255 characters.
	const std::string longName(300, 'n');
	ASSERT_EQ(RenderBump_ParseOptions(("out " + longName).c_str(), o), RBP_OK);
	EXPECT_EQ(std::string(o.highName), longName.substr(0, 255));
}

//-----------------------------------------------------------------------------
// [SECTION] Texture areas and outlines
//-----------------------------------------------------------------------------

TEST_F(RenderBump, TriTextureAreaIsSigned) {
	const struct {
		float a[2], b[2], c[2];
		float area;
	} cases[] = {
		{ { 0, 0 }, { 4, 0 }, { 0, 2 }, 4.0f },
		{ { 0, 0 }, { 0, 2 }, { 4, 0 }, -4.0f },
		{ { 1, 1 }, { 3, 3 }, { 5, 5 }, 0.0f },
		{ { -1, -1 }, { 1, -1 }, { 1, 1 }, 2.0f },
	};
	for (const auto &c : cases) {
		EXPECT_FLOAT_EQ(TriTextureArea(c.a, c.b, c.c), c.area) << c.area;
	}
}

// A width x height picture of empty texels with the given ones set.
struct texel_t {
	int x, y;
	unsigned char rgba[4];
};
std::vector<unsigned char> Picture(int w, int h, const std::vector<texel_t> &set) {
	std::vector<unsigned char> p(static_cast<size_t>(w) * h * 4);
	for (size_t i = 0; i < p.size(); i += 4) {
		p[i] = p[i + 1] = p[i + 2] = 128;
		p[i + 3] = 0;
	}
	for (const texel_t &t : set) {
		for (int c = 0; c < 4; c++) {
			p[(static_cast<size_t>(t.y) * w + t.x) * 4 + c] = t.rgba[c];
		}
	}
	return p;
}

TEST_F(RenderBump, OutlineNormalMapFillsEmptyNeighboursWithTheNormalisedSum) {
	const struct {
		const char *name;
		std::vector<texel_t> set;
		int x, y;					// the texel looked at after one pass
		unsigned char expect[4];	// its value
	} cases[] = {
		// (255, 128, 128) is +x: a neighbour becomes 128 + 127 in red.
		{ "next to one", { { 1, 1, { 255, 128, 128, 255 } } }, 2, 2, { 255, 128, 128, 0 } },
		// Across the wrap from the last column.
		{ "wraps", { { 3, 0, { 128, 128, 255, 255 } } }, 0, 0, { 128, 128, 255, 0 } },
		// Two opposite normals cancel: the sum is below 0.5 and the texel stays empty.
		{ "cancels", { { 0, 1, { 255, 128, 128, 255 } }, { 2, 1, { 1, 128, 128, 255 } } }, 1, 1, { 128, 128, 128, 0 } },
		// +x and +y: the normalised diagonal.
		{ "diagonal", { { 0, 1, { 255, 128, 128, 255 } }, { 2, 1, { 128, 255, 128, 255 } } }, 1, 1, { 217, 217, 128, 0 } },
		// Too far away: nothing yet.
		{ "two away", { { 0, 0, { 255, 128, 128, 255 } } }, 2, 2, { 128, 128, 128, 0 } },
	};
	for (const auto &c : cases) {
		std::vector<unsigned char> p = Picture(4, 4, c.set);
		OutlineNormalMap(p.data(), 4, 4);
		const unsigned char *got = &p[(static_cast<size_t>(c.y) * 4 + c.x) * 4];
		for (int k = 0; k < 4; k++) {
			EXPECT_EQ(got[k], c.expect[k]) << c.name << " channel " << k;
		}
	}
	// A pass reads the picture as it was before: one traced texel grows by one ring only.
	std::vector<unsigned char> p = Picture(8, 8, { { 4, 4, { 128, 128, 255, 255 } } });
	EXPECT_TRUE(OutlineNormalMap(p.data(), 8, 8));
	EXPECT_EQ(p[(2 * 8 + 2) * 4 + 2], 128);
	EXPECT_EQ(p[(3 * 8 + 3) * 4 + 2], 255);
	EXPECT_TRUE(OutlineNormalMap(p.data(), 8, 8));
	EXPECT_EQ(p[(2 * 8 + 2) * 4 + 2], 255);
	// Nothing traced: nothing to grow.
	std::vector<unsigned char> empty = Picture(4, 4, {});
	EXPECT_FALSE(OutlineNormalMap(empty.data(), 4, 4));
}

TEST_F(RenderBump, OutlineColorMapAveragesNonEmptyNeighbours) {
	const struct {
		const char *name;
		std::vector<texel_t> set;
		int x, y;
		unsigned char expect[4];
	} cases[] = {
		{ "one", { { 1, 1, { 10, 20, 30, 255 } } }, 0, 0, { 10, 20, 30, 255 } },
		// Truncated: (10 + 21) / 2 = 15.
		{ "two", { { 0, 1, { 10, 0, 0, 255 } }, { 2, 1, { 21, 3, 0, 101 } } }, 1, 1, { 15, 1, 0, 178 } },
		{ "wraps", { { 3, 3, { 200, 100, 50, 255 } } }, 0, 0, { 200, 100, 50, 255 } },
		{ "none", { { 0, 0, { 200, 100, 50, 255 } } }, 2, 2, { 128, 128, 128, 0 } },
	};
	for (const auto &c : cases) {
		std::vector<unsigned char> p = Picture(4, 4, c.set);
		OutlineColorMap(p.data(), 4, 4);
		const unsigned char *got = &p[(static_cast<size_t>(c.y) * 4 + c.x) * 4];
		for (int k = 0; k < 4; k++) {
			EXPECT_EQ(got[k], c.expect[k]) << c.name << " channel " << k;
		}
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Hash and traces
//-----------------------------------------------------------------------------

// Rays straight down the z axis from above meet surfaces that face up.
TEST_F(RenderBump, TheFarthestHitAlongTheNormalWins) {
	// Two stacked horizontal triangles, both facing +z, told apart by normal and colour, and a
	// bottom one so that the mesh has a depth.
	const zxVec3 up(0, 0, 1);
	srfTriangles_t *mesh = Surface(
		{ zxVec3(0, 0, 1), zxVec3(0, 10, 1), zxVec3(10, 0, 1), zxVec3(0, 0, 3), zxVec3(0, 10, 3), zxVec3(10, 0, 3),
		  zxVec3(0, 0, -5), zxVec3(0, 10, -5), zxVec3(10, 0, -5) },
		{ zxVec3(1, 0, 0), zxVec3(0, 1, 0), zxVec3(0, 0, 1) }, { 0xff0000ffu, 0xff00ff00u, 0xffff0000u });
	ASSERT_GT(mesh->facePlanes[0].Normal() * up, 0.0f) << "the triangles must face the ray";
	renderBump_t rb = {};
	rb.mesh = mesh;
	rb.hash = CreateTriHash(mesh);
	const struct {
		float traceDist;
		bool hit;
		zxVec3 normal;
		unsigned char red;
	} cases[] = {
		// From z = 2 along +z: both the one below (at -1) and the one above (+1) are in
		// reach; the one farther along the normal wins.
		{ 4.0f, true, zxVec3(0, 1, 0), 0x00 },
		// Only the plane below within 1.5 behind.
		{ 1.5f, true, zxVec3(0, 1, 0), 0x00 },
		{ 0.5f, false, zxVec3(0, 0, 0), 0 },
	};
	for (const auto &c : cases) {
		rb.traceDist = c.traceDist;
		zxVec3 n(0, 0, 0);
		byte color[4] = { 0, 0, 0, 0 };
		EXPECT_EQ(SampleHighMesh(&rb, zxVec3(2, 2, 2), up, n, color), c.hit) << c.traceDist;
		if (c.hit) {
			EXPECT_NEAR((n - c.normal).Length(), 0.0f, 1e-4f) << c.traceDist;
		}
	}
	FreeTriHash(rb.hash);
	R_FreeStaticTriSurf(mesh);
}

TEST_F(RenderBump, HashedSamplesMatchEveryTriangleTested) {
	// Random triangles in a 50-unit cube, each with its own normal and colour.
	srand(7);
	const auto r = [](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rand()) / RAND_MAX; };
	std::vector<zxVec3> corners, normals;
	std::vector<dword> colors;
	for (int t = 0; t < 400; t++) {
		const zxVec3 c(r(0, 50), r(0, 50), r(0, 50));
		for (int k = 0; k < 3; k++) {
			corners.push_back(c + zxVec3(r(-4, 4), r(-4, 4), r(-4, 4)));
		}
		zxVec3 n(r(-1, 1), r(-1, 1), r(-1, 1));
		n.Normalize();
		normals.push_back(n);
		colors.push_back(static_cast<dword>(t) | 0xff000000u);
	}
	srfTriangles_t *mesh = Surface(corners, normals, colors);
	renderBump_t rb = {};
	rb.mesh = mesh;
	rb.hash = CreateTriHash(mesh);
	rb.traceDist = 20.0f;
	EXPECT_NE(Printed().find("400 triangles made "), std::string::npos) << Printed();
	int hits = 0;
	for (int i = 0; i < 3000; i++) {
		const zxVec3 p(r(0, 50), r(0, 50), r(0, 50));
		zxVec3 dir(r(-1, 1), r(-1, 1), r(-1, 1));
		dir.Normalize();
		// The plain search: the farthest accepted hit in triangle order.
		float best = -rb.traceDist;
		zxVec3 plainNormal = vec3_origin;
		byte plainColor[4] = {};
		for (int f = 0; f < 400; f++) {
			zxVec3 n;
			byte c[4];
			const float d = TraceToMeshFace(mesh, f, best, rb.traceDist, p, dir, n, c);
			if (d != -1e9f) {
				best = d;
				plainNormal = n;
				memcpy(plainColor, c, 4);
			}
		}
		zxVec3 n;
		byte c[4];
		const bool hit = SampleHighMesh(&rb, p, dir, n, c);
		ASSERT_EQ(hit, best > -rb.traceDist) << i;
		if (hit) {
			hits++;
			EXPECT_NEAR((n - plainNormal).Length(), 0.0f, 1e-5f) << i;
		}
	}
	EXPECT_GT(hits, 100);
	FreeTriHash(rb.hash);
	R_FreeStaticTriSurf(mesh);
}

TEST_F(RenderBump, HashErrorsEndTheCommandWithoutLeaking) {
	// Flat on z.
	srfTriangles_t *flat = Surface({ zxVec3(0, 0, 2), zxVec3(4, 0, 2), zxVec3(0, 4, 2) }, { zxVec3(0, 0, 1) },
								   { 0xffffffffu });
	EXPECT_EQ(ErrorOf([flat] { CreateTriHash(flat); }),
			  "CreateTriHash: bad bounds: (0.000000 0.000000 2.000000) to (4.000000 4.000000 2.000000)");
	R_FreeStaticTriSurf(flat);
	// Two triangles across the whole box need two million links: more than one block.
	srfTriangles_t *big = Surface({ zxVec3(0, 0, 0), zxVec3(9, 0, 9), zxVec3(0, 9, 9), zxVec3(9, 9, 0),
									zxVec3(0, 9, 9), zxVec3(9, 0, 9) },
								  { zxVec3(0, 0, 1), zxVec3(0, 0, 1) }, { 0xffffffffu, 0xffffffffu });
	EXPECT_EQ(ErrorOf([big] { CreateTriHash(big, 1); }), "CreateTriHash: too many links");
	triHash_t *two = CreateTriHash(big, 2);
	EXPECT_EQ(two->numLinkBlocks, 2);
	EXPECT_NE(Printed().find("2 triangles made 2000000 links\n"), std::string::npos) << Printed();
	FreeTriHash(two);
	R_FreeStaticTriSurf(big);
}

//-----------------------------------------------------------------------------
// [SECTION] The command
//-----------------------------------------------------------------------------

TEST_F(RenderBump, ArgumentCountOtherThanOneIsAUsageError) {
	for (const char *line : { "renderbump", "renderbump a b" }) {
		EXPECT_EQ(Run(line), "Usage: renderbump <lowPolyModel>") << line;
	}
	EXPECT_EQ(Run("renderbump models/none.md3"), "Can't load model models/none.md3");
}

TEST_F(RenderBump, BakesTheNormalsOfTheHighModelIntoTheLocalMap) {
	const std::string low = Low({ { "textures/low", Quad(0, 0, 8, 8, 0) } });
	ASSERT_EQ(RunOn(low), "");
	const std::string printed = Printed();
	EXPECT_NE(printed.find("----- Renderbump " + low + " -----\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("surface 0, shader textures/low\nrenderBump = "), std::string::npos) << printed;
	EXPECT_NE(printed.find("(rendering)\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("loading models/high.ase...\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("trace fraction 0.05 =   0.50 model units\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("writing textures/low_local.tga (8,8)\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("writing textures/low_local_global.tga (8,8)\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("---------- RenderBump Completed ----------\n"), std::string::npos) << printed;

	for (const char *file : { "textures/low_local.tga", "textures/low_local_global.tga" }) {
		const tgaImage_t img = ReadTga(Saved(file));
		ASSERT_EQ(img.width, 8) << file;
		ASSERT_EQ(img.height, 8) << file;
		EXPECT_EQ(img.descriptor, 0x20) << file;
		// The box's top faces +z like the quad: straight up in both spaces.
		for (int y = 0; y < 8; y++) {
			for (int x = 0; x < 8; x++) {
				const unsigned char *t = img.At(x, y);
				EXPECT_NEAR(t[0], 128, 2) << file << " " << x << "," << y;
				EXPECT_NEAR(t[1], 128, 2) << file << " " << x << "," << y;
				EXPECT_GE(t[2], 253) << file << " " << x << "," << y;
				EXPECT_EQ(t[3], 255) << file << " " << x << "," << y;
			}
		}
	}
	EXPECT_EQ(Saved("textures/low_local_color.tga"), "");
}

TEST_F(RenderBump, AntiAliasingWorksLargerAndWritesTheAskedSize) {
	ASSERT_EQ(RunOn(Low({ { "textures/aa", Quad(0, 0, 8, 8, 0) } })), "");
	EXPECT_NE(Printed().find("writing textures/aa.tga (16,8)\n"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("writing textures/aa_color.tga (16,8)\n"), std::string::npos) << Printed();
	EXPECT_EQ(ReadTga(Saved("textures/aa.tga")).width, 16);
	EXPECT_EQ(ReadTga(Saved("textures/aa.tga")).height, 8);
}

TEST_F(RenderBump, UntracedTexelsStayEmptyUntilAnOutlinePassFillsThem) {
	// The low quad covers the left half of the texture only.
	for (int outline : { 0, 1 }) {
		const std::string name = "textures/half" + std::to_string(outline);
		ASSERT_EQ(RunOn(Low({ { name, Quad(0, 0, 8, 8, 0, 0, 0, 0.5f, 1) } })), "") << outline;
		const tgaImage_t img = ReadTga(Saved(name + ".tga"));
		ASSERT_EQ(img.width, 8);
		int traced = 0;
		for (int y = 0; y < 8; y++) {
			traced += img.At(2, y)[3] == 255;
			// Two texels right of the coverage (and three left, across the wrap): never
			// traced, filled by no pass yet.
			const unsigned char *far = img.At(5, y);
			EXPECT_EQ(far[0], 128);
			EXPECT_EQ(far[1], 128);
			EXPECT_EQ(far[2], 128);
			EXPECT_EQ(far[3], 0);
			// The first column outside: empty without a pass, the neighbours' normal after one
			// (the alpha is left as it was).
			const unsigned char *next = img.At(4, y);
			EXPECT_EQ(next[2], outline == 0 ? 128 : 255) << outline << " row " << y;
			EXPECT_EQ(next[3], 0) << outline << " row " << y;
		}
		EXPECT_EQ(traced, 8) << outline;
		EXPECT_EQ(img.At(7, 0)[2], outline == 0 ? 128 : 255) << "wraps from the first column";
	}
}

TEST_F(RenderBump, SurfacesWithoutALineDoNothingAndMismatchedImagesFail) {
	ASSERT_EQ(RunOn(Low({ { "textures/plain", Quad(0, 0, 8, 8, 0) } })), "");
	EXPECT_NE(Printed().find("renderBump =  (no action)\n"), std::string::npos) << Printed();
	EXPECT_EQ(Printed().find("writing"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("---------- RenderBump Completed ----------\n"), std::string::npos);

	// Two surfaces naming one image with different sizes; nothing is written.
	EXPECT_EQ(RunOn(Low({ { "textures/a", Quad(0, 0, 8, 4, 0, 0, 0, 1, 0.5f) },
						  { "textures/b", Quad(0, 4, 8, 8, 0, 0, 0.5f, 1, 1) } })), "mismatched renderbump parameters on image textures/shared");
	EXPECT_EQ(Saved("textures/shared.tga"), "");

	// The same image named alike (without regard to case) is shared, and a later surface's
	// globalMap is merged in.
	ASSERT_EQ(RunOn(Low({ { "textures/a", Quad(0, 0, 8, 4, 0, 0, 0, 1, 0.5f) },
						  { "textures/c", Quad(0, 4, 8, 8, 0, 0, 0.5f, 1, 1) } })),
			  "");
	EXPECT_EQ(Printed().find("loading models/HIGH.ase"), std::string::npos) << Printed();
	EXPECT_EQ(ReadTga(Saved("textures/shared.tga")).width, 8);
	EXPECT_EQ(ReadTga(Saved("textures/shared_global.tga")).width, 8);
}

TEST_F(RenderBump, ErrorsInTheLineOrTheHighModelWriteNothing) {
	const struct {
		const char *material; // its line
		const char *error;
	} cases[] = {
		{ "textures/err0", RENDERBUMP_USAGE }, // -size 8 8 textures/x models/high.ase extra
		{ "textures/err1", RENDERBUMP_USAGE }, // -size 0 8 ...
		{ "textures/err2",
		  "CreateTriHash: bad bounds: (0.000000 0.000000 1.000000) to (8.000000 8.000000 1.000000)" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(RunOn(Low({ { c.material, Quad(0, 0, 8, 8, 0) } })), c.error) << c.material;
		EXPECT_EQ(Saved("textures/x.tga"), "") << c.material;
	}
}

} // namespace
