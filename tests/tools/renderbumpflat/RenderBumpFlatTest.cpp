// The flat bump-map baker's command line and the steps that clean up each read-back of the
// normal pass; the drawing itself runs in the client under Xvfb (renderbumpflat_test.py).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/RenderLocal.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/Lib.h"
#include "tools/compilers/renderbump/RenderBump.h"
#include "tools/compilers/renderbumpflat/RenderBumpFlat.h"
#include "zxlib/CmdArgs.h"

namespace {

typedef std::vector<int> texels_t; // r, g, b, a per texel

std::vector<byte> Bytes(const texels_t &t) {
	return std::vector<byte>(t.begin(), t.end());
}

texels_t Ints(const std::vector<byte> &b) {
	return texels_t(b.begin(), b.end());
}

class RenderBumpFlat : public ::testing::Test {
protected:
	// A model that fails to load becomes the default model, a triangle surface.
	static void SetUpTestSuite() { R_InitTriSurfData(); }
	static void TearDownTestSuite() { R_ShutdownTriSurfData(); }
	void SetUp() override { TestCommon().Reset(); }
	zxInstalledTestFileSystem fs;
};

TEST_F(RenderBumpFlat, ReadsTheSizeOrWarnsWithTheUsage) {
	const char *usage = "usage: renderBumpFlat [-size width height] asefile";
	const struct {
		const char *line;
		bool ok;
		int width, height;
		std::vector<std::string> warnings;
	} cases[] = {
		{ "renderbumpFlat models/high.ase", true, 256, 256, {} },
		{ "renderbumpFlat -size 64 32 models/high.ase", true, 64, 32, {} },
		{ "renderbumpFlat -SIZE 8 8 models/high.ase", true, 8, 8, {} },
		{ "renderbumpFlat", false, 0, 0, { usage } },
		// One number: the model name is read as the height and nothing is left for the model.
		{ "renderbumpFlat -size 64 models/high.ase", false, 0, 0, { usage } },
		{ "renderbumpFlat -size 64 64", false, 0, 0, { usage } },
		{ "renderbumpFlat -aa 2 models/high.ase", false, 0, 0, { "Unknown option \"aa\"\n", usage } },
		{ "renderbumpFlat models/a.ase models/b.ase", false, 0, 0, { "Unknown option \"models/a.ase\"\n", usage } },
		// Sizes the buffers cannot hold.
		{ "renderbumpFlat -size 0 64 models/high.ase", false, 0, 0, { usage } },
		{ "renderbumpFlat -size 64 -3 models/high.ase", false, 0, 0, { usage } },
		{ "renderbumpFlat -size 8193 8 models/high.ase", false, 0, 0, { usage } },
		{ "renderbumpFlat -size 99999999 99999999 models/high.ase", false, 0, 0, { usage } },
	};
	for (const auto &c : cases) {
		TestCommon().Reset();
		zxCmdArgs args;
		args.TokenizeString(c.line, false);
		int width = 0, height = 0;
		EXPECT_EQ(RenderBumpFlat_ParseOptions(args, width, height), c.ok) << c.line;
		if (c.ok) {
			EXPECT_EQ(width, c.width) << c.line;
			EXPECT_EQ(height, c.height) << c.line;
		}
		EXPECT_EQ(TestCommon().warnings, c.warnings) << c.line;
	}
}

TEST_F(RenderBumpFlat, AMalformedLineOrAMissingModelDrawsNothing) {
	// Without OpenGL a draw would crash: the warning is all that happens.
	zxCmdArgs args;
	args.TokenizeString("renderbumpFlat -size 64 models/high.ase", false);
	RenderBumpFlat_f(args);
	EXPECT_EQ(TestCommon().printed.find("Final image size"), std::string::npos);
	EXPECT_EQ(TestCommon().warnings.size(), 1u);

	// A model that does not load ends the command before anything is drawn.
	TestCommon().Reset();
	args.TokenizeString("renderbumpFlat -size 8 8 models/missing.ase", false);
	try {
		RenderBumpFlat_f(args);
		ADD_FAILURE() << "no error";
	} catch (const zxException &e) {
		EXPECT_STREQ(e.error, "failed to load models/missing.ase");
	}
	EXPECT_EQ(TestCommon().printed.find("writing"), std::string::npos);
}

TEST_F(RenderBumpFlat, NormalisingKeepsUncoveredAndGreyTexelsEmpty) {
	const struct {
		const char *name;
		texels_t in, out;
	} cases[] = {
		{ "a unit normal stays", { 128, 128, 255, 255 }, { 128, 128, 255, 255 } },
		{ "a short one is lengthened", { 128, 192, 128, 255 }, { 128, 255, 128, 255 } },
		{ "a negative one", { 0, 128, 128, 255 }, { 1, 128, 128, 255 } },
		{ "the clear colour left uncovered", { 127, 127, 127, 0 }, { 128, 128, 128, 0 } },
		{ "an uncovered texel with a colour", { 200, 10, 30, 0 }, { 128, 128, 128, 0 } },
		{ "grey from a surface without normals", { 127, 128, 127, 255 }, { 128, 128, 128, 255 } },
	};
	for (const auto &c : cases) {
		std::vector<byte> texel = Bytes(c.in);
		RenderBumpFlat_NormaliseTexels(texel.data(), 1, 1);
		EXPECT_EQ(Ints(texel), c.out) << c.name;
	}
}

TEST_F(RenderBumpFlat, OutlineGrowsCoveredTexelsIntoEmptyOnesAcrossTheEdges) {
	const texels_t E = { 128, 128, 128, 0 };
	const texels_t UP = { 128, 128, 255, 255 };
	const texels_t RIGHT = { 255, 128, 128, 255 };
	const texels_t FILLED_UP = { 128, 128, 255, 0 }; // an empty texel's alpha is kept
	const auto Row = [](std::initializer_list<texels_t> texels) {
		texels_t row;
		for (const auto &t : texels) {
			row.insert(row.end(), t.begin(), t.end());
		}
		return row;
	};
	const struct {
		const char *name;
		int width, height;
		texels_t in, out;
	} cases[] = {
		// One pass reaches only direct neighbours, and wraps from the last column to the first.
		{ "one texel per pass, wrapping", 4, 1, Row({ E, E, E, UP }), Row({ FILLED_UP, E, FILLED_UP, UP }) },
		// Opposite normals cancel: shorter than half a unit, the texel stays empty.
		{ "opposites cancel", 3, 1, Row({ UP, E, { 128, 128, 1, 255 } }), Row({ UP, E, { 128, 128, 1, 255 } }) },
		// Two neighbours sum to a diagonal, normalised; alpha stays as it was.
		{ "a normalised sum", 3, 1, Row({ UP, E, RIGHT }), Row({ UP, { 217, 128, 217, 0 }, RIGHT }) },
		{ "nothing covered", 2, 2, Row({ E, E, E, E }), Row({ E, E, E, E }) },
	};
	for (const auto &c : cases) {
		std::vector<byte> map = Bytes(c.in);
		OutlineNormalMap(map.data(), c.width, c.height);
		EXPECT_EQ(Ints(map), c.out) << c.name;
	}
}

} // namespace
