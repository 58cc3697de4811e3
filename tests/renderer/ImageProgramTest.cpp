// Image programs: the canonical text, reading exactly one program, the results and failures
// of each operation, and the pixels of each operation against the Python reference.

#include <string>
#include <vector>

#include "tests/renderer/ImageTestSupport.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"

namespace {

// Shared by the text tests and the result tests, so both split a program into tokens in the same
// way.
const int LEXER_FLAGS = LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_NOSTRINGESCAPECHARS | LEXFL_ALLOWPATHNAMES;

// The canonical text of the first program in text, and the token after it.
std::pair<std::string, std::string> ParsePast(const std::string &text) {
	// The token read afterwards shows where parsing stopped. A parser that stops early leaves a
	// piece of the program there, and one that reads too far swallows the marker word.
	zxLexer src(LEXER_FLAGS);
	src.LoadMemory(text.c_str(), static_cast<int>(text.size()), "program test");
	const std::string canonical = R_ParsePastImageProgram(src);
	zxToken next;
	src.ReadToken(&next);
	return { canonical, next.c_str() };
}

TEST(ImageProgramText, CanonicalFormAndExactlyOneProgram) {
	// The canonical form has one space after an opening parenthesis and after a comma, and none
	// before a closing one. Names keep the case they were written in, as HeightMap shows.
	struct {
		const char *text;
		const char *canonical;
	} cases[] = {
		{ "heightmap(foo,4) next", "heightmap( foo, 4)" },
		{ "  heightmap (\n foo ,   4 )  next", "heightmap( foo, 4)" },
		{ "HeightMap(Textures/Foo.tga, 2.5) next", "HeightMap( Textures/Foo.tga, 2.5)" },
		{ "heightmap(foo) next", "heightmap( foo)" },
		// The rest of the arguments up to the closing parenthesis is skipped.
		{ "heightmap(foo, 4, extra stuff) next", "heightmap( foo, 4)" },
		{ "addnormals(a, heightmap(b, 2)) next", "addnormals( a, heightmap( b, 2))" },
		{ "addnormals(a) next", "addnormals( a)" },
		{ "smoothnormals(a) next", "smoothnormals( a)" },
		{ "add(a,b) next", "add( a, b)" },
		{ "scale(a, 1, 0.5, 2, 0) next", "scale( a, 1, 0.5, 2, 0)" },
		{ "invertAlpha(a) next", "invertAlpha( a)" },
		{ "invertColor(a) next", "invertColor( a)" },
		{ "makeIntensity(a) next", "makeIntensity( a)" },
		{ "makeAlpha(a) next", "makeAlpha( a)" },
		// Missing punctuation is tolerated and written anyway.
		{ "makeAlpha a next", "makeAlpha( a)" },
		{ "add(a b) next", "add( a, b)" },
		{ "textures/base/wall.tga next", "textures/base/wall.tga" },
	};
	for (const auto &c : cases) {
		const auto got = ParsePast(c.text);
		EXPECT_EQ(got.first, c.canonical) << c.text;
		EXPECT_EQ(got.second, "next") << c.text;
	}
	// Text beyond 255 characters is cut.
	const std::string longName(300, 'x');
	// The prefix takes 5 characters, so 250 of the 300 letters remain and both the second argument
	// and the closing parenthesis are lost.
	EXPECT_EQ(ParsePast("add(" + longName + ", b)").first, ("add( " + longName).substr(0, 255));
}

// [SECTION] Results and failures

class ImageProgramResults : public zxImageTest {
protected:
	// The base set-up installs the test file system. The two pictures differ in size and in
	// timestamp, so operations on a pair meet unequal inputs and the resulting timestamp tells
	// which picture it came from.
	void SetUp() override {
		zxImageTest::SetUp();
		fs.AddFile("pics/a.tga", MakeTarga(NoisePixels(8, 8, 1, false), 8, 8), 300);
		fs.AddFile("pics/b.tga", MakeTarga(NoisePixels(4, 4, 2, false), 4, 4), 500);
	}
	// The result and the presence of pixels are kept apart because they can disagree: heightmap of
	// a missing picture returns true without pixels.
	struct Outcome {
		bool result;
		bool pixels;
		int width;
		time_t timestamp;
		textureDepth_t depth;
	};
	Outcome Run(const std::string &program) {
		zxLexer src(LEXER_FLAGS);
		src.LoadMemory(program.c_str(), static_cast<int>(program.size()), program.c_str());
		byte *pic = nullptr;
		int w = 0, h = 0;
		time_t timestamp = 0;
		// Starting from the default means that a bump depth in the outcome was set by the call.
		textureDepth_t depth = TD_DEFAULT;
		Outcome o;
		o.result = R_ParseImageProgram_r(src, &pic, &w, &h, &timestamp, &depth);
		o.pixels = pic != nullptr;
		o.width = pic ? w : 0;
		o.timestamp = timestamp;
		o.depth = depth;
		// The caller owns the returned picture and must give it back to the renderer's allocator.
		if (pic) {
			R_StaticFree(pic);
		}
		return o;
	}
};

TEST_F(ImageProgramResults, SuccessFailureDepthAndTimestamp) {
	// A missing input is not reported alike by all operations: smoothnormals and add return false,
	// while heightmap, addnormals, scale and invertAlpha return true with no pixels. In the last
	// case the failure of add is hidden by the calls around it, yet timestamp 300 of the picture
	// that did load survives.
	struct {
		const char *program;
		bool result, pixels;
		time_t timestamp;
		// Bump depth is expected where normals were really produced. With one argument addnormals
		// passes its picture through and leaves the default depth.
		textureDepth_t depth;
	} cases[] = {
		{ "pics/a", true, true, 300, TD_DEFAULT },
		{ "pics/missing", false, false, 0, TD_DEFAULT },
		{ "heightmap(pics/a, 2)", true, true, 300, TD_BUMP },
		{ "heightmap(pics/missing, 2)", true, false, 0, TD_DEFAULT },
		{ "addnormals(pics/a, pics/b)", true, true, 500, TD_BUMP },
		{ "addnormals(pics/a)", true, true, 300, TD_DEFAULT },
		{ "addnormals(pics/missing, pics/b)", true, false, 0, TD_DEFAULT },
		{ "addnormals(pics/a, pics/missing)", true, false, 300, TD_DEFAULT },
		{ "smoothnormals(pics/a)", true, true, 300, TD_BUMP },
		{ "smoothnormals(pics/missing)", false, false, 0, TD_DEFAULT },
		{ "add(pics/a, pics/b)", true, true, 500, TD_DEFAULT },
		{ "add(pics/missing, pics/b)", false, false, 0, TD_DEFAULT },
		{ "add(pics/a, pics/missing)", false, false, 300, TD_DEFAULT },
		{ "scale(pics/missing, 1, 1, 1, 1)", true, false, 0, TD_DEFAULT },
		{ "invertAlpha(pics/missing)", true, false, 0, TD_DEFAULT },
		{ "makeAlpha(heightmap(add(pics/a, pics/missing)))", true, false, 300, TD_DEFAULT },
	};
	for (const auto &c : cases) {
		const Outcome o = Run(c.program);
		EXPECT_EQ(o.result, c.result) << c.program;
		EXPECT_EQ(o.pixels, c.pixels) << c.program;
		EXPECT_EQ(o.timestamp, c.timestamp) << c.program;
		EXPECT_EQ(o.depth, c.depth) << c.program;
	}
}

TEST_F(ImageProgramResults, NestingIsLimited) {
	// The picture name counts as the first level, so nested(3) wraps it in two calls.
	// Smoothnormals suits this because it passes a failure on as false, where heightmap would turn
	// it into true.
	auto nested = [](int depth) {
		std::string program = "pics/a";
		for (int i = 1; i < depth; i++) {
			program = "smoothnormals(" + program + ")";
		}
		return program;
	};
	EXPECT_TRUE(Run(nested(MAX_IMAGE_PROGRAM_DEPTH)).pixels);
	// One level more than the limit must fail the whole program, without returning a partly
	// processed picture.
	const Outcome deep = Run(nested(MAX_IMAGE_PROGRAM_DEPTH + 1));
	EXPECT_FALSE(deep.result);
	EXPECT_FALSE(deep.pixels);
}

TEST_F(ImageProgramResults, LoadImageProgramClearsWhatFailed) {
	// The starting values are ones that no failed load should leave behind, so the checks prove
	// that the call overwrote them. The pointer is never dereferenced.
	byte *pic = reinterpret_cast<byte *>(1);
	int w = -1, h = -1;
	time_t timestamp = 7;
	R_LoadImageProgram("add(pics/a, pics/missing)", &pic, &w, &h, &timestamp);
	EXPECT_EQ(pic, nullptr);
	EXPECT_EQ(w, 0);
	EXPECT_EQ(h, 0);
	// Failure clears the picture and its size but not the timestamp, which still holds that of the
	// first picture.
	EXPECT_EQ(timestamp, 300);

	textureDepth_t depth = TD_DEFAULT;
	R_LoadImageProgram("heightmap(pics/a, 2)", &pic, &w, &h, &timestamp, &depth);
	// An assertion rather than an expectation, so the test ends here instead of freeing a null
	// picture.
	ASSERT_NE(pic, nullptr);
	R_StaticFree(pic);
	EXPECT_EQ(w, 8);
	EXPECT_EQ(depth, TD_BUMP);

	// A timestamp query loads nothing.
	R_LoadImageProgram("add(pics/a, pics/b)", nullptr, nullptr, nullptr, &timestamp);
	// The previous call left 300 here, so 500 must come from this query, and it is the newer of
	// the two stamps.
	EXPECT_EQ(timestamp, 500);
}

// [SECTION] Pixels of the operations

class ImageProgramPixels : public zxImageTest {
protected:
	void SetUp() override {
		zxImageTest::SetUp();
		a = NoisePixels(8, 8, 11, false);
		// Black and flat texels, which the smoothing leaves out.
		memset(&a[4 * 9], 0, 3);
		// Three bytes are set and alpha keeps its noise. In a picture 8 wide, pixels 20 and 21 are
		// neighbours in row 2, at columns 4 and 5. These edits must come before the file is made,
		// so that the file and the reference input hold the same pixels.
		memset(&a[4 * 20], 128, 3);
		memset(&a[4 * 21], 128, 3);
		b = NoisePixels(4, 4, 12, false);
		fs.AddFile("pics/a.tga", MakeTarga(a, 8, 8));
		fs.AddFile("pics/b.tga", MakeTarga(b, 4, 4));
	}
	// Loads through the public entry and checks the size. Without a picture it returns an empty
	// string, which then fails the caller's comparison.
	std::string Program(const char *program, int expectedSide = 8) {
		byte *pic = nullptr;
		int w = 0, h = 0;
		R_LoadImageProgram(program, &pic, &w, &h, nullptr);
		EXPECT_EQ(w, expectedSide) << program;
		EXPECT_EQ(h, expectedSide) << program;
		return pic ? Take(pic, static_cast<size_t>(w) * h * 4) : std::string();
	}
	std::string a, b;
};

TEST_F(ImageProgramPixels, EveryOperationMatchesTheReference) {
	// The args repeat in the reference's terms what the program says. Leaving out the heightmap
	// scale has to equal a scale of 1. For pairs the second picture is 4x4, and the result must
	// still have the 8x8 size of the first.
	struct {
		const char *program;
		const char *op;
		const char *args;
		bool second;
	} cases[] = {
		{ "heightmap(pics/a, 4)", "heightmap", "w=8 h=8 scale=4", false },
		{ "heightmap(pics/a)", "heightmap", "w=8 h=8 scale=1", false },
		{ "heightmap(pics/a, 0.25)", "heightmap", "w=8 h=8 scale=0.25", false },
		{ "addnormals(pics/a, pics/b)", "addnormals", "w=8 h=8 w2=4 h2=4", true },
		{ "smoothnormals(pics/a)", "smoothnormals", "w=8 h=8", false },
		{ "add(pics/a, pics/b)", "add", "w=8 h=8 w2=4 h2=4", true },
		{ "scale(pics/a, 2, 0.5, 1.5, 0)", "scale", "w=8 h=8 factors=2,0.5,1.5,0", false },
		{ "invertAlpha(pics/a)", "invertAlpha", "w=8 h=8", false },
		{ "invertColor(pics/a)", "invertColor", "w=8 h=8", false },
		{ "makeIntensity(pics/a)", "makeIntensity", "w=8 h=8", false },
		{ "makeAlpha(pics/a)", "makeAlpha", "w=8 h=8", false },
	};
	for (const auto &c : cases) {
		const std::string got = Program(c.program);
		// An empty second picture makes the helper leave out in2, so one-picture operations get a
		// single input.
		const std::string want = Reference(c.op, c.args, a, c.second ? b : std::string());
		EXPECT_EQ(got, want) << c.program << ": " << FirstDifference(got, want);
	}
}

TEST_F(ImageProgramPixels, FixedValues) {
	// A constant height gives 128, 128, 254: the fast inverse square root stays just below
	// the true length and the conversion truncates.
	fs.AddFile("pics/flat.tga", MakeTarga(std::string(4 * 4 * 4, '\x5a'), 4, 4));
	// A flat height has no slope to magnify, so scales 1 and 100 must give the same normal.
	for (const char *program : { "heightmap(pics/flat, 1)", "heightmap(pics/flat, 100)" }) {
		const std::string got = Program(program, 4);
		for (size_t i = 0; i < got.size(); i += 4) {
			ASSERT_EQ(got.substr(i, 4), std::string("\x80\x80\xfe\xff", 4)) << program << " pixel " << i / 4;
		}
	}
	fs.AddFile("pics/c200.tga", MakeTarga(std::string(256 * 256 * 4, '\xc8'), 256, 256));
	fs.AddFile("pics/c100.tga", MakeTarga(std::string(64 * 64 * 4, '\x64'), 64, 64));
	// 200 + 100 = 300 saturates to 255 in all four channels. The second picture is 64x64 against
	// 256x256, so every pixel of the larger size must have received its share.
	EXPECT_EQ(Program("add(pics/c200, pics/c100)", 256), std::string(256 * 256 * 4, '\xff'));
	// Scaling clamps: 200 doubled is full intensity, not 144.
	EXPECT_EQ(Program("scale(pics/c100, 1, 1, 1, 1)", 64), std::string(64 * 64 * 4, '\x64'));
	const std::string doubled = Program("scale(pics/c200, 2, 2, 2, 2)", 256);
	EXPECT_EQ(doubled.substr(0, 4), "\xff\xff\xff\xff");
	fs.AddFile("pics/px.tga", MakeTarga(std::string("\x1e\x3c\x5a\x07", 4), 1, 1));
	// The new alpha 60 equals the mean of the colours, (30 + 60 + 90) / 3. The old alpha 7 has no
	// part in it, and the colours become white.
	EXPECT_EQ(Program("makeAlpha(pics/px)", 1), std::string("\xff\xff\xff\x3c", 4));
	EXPECT_EQ(Program("addnormals(pics/b)", 4), b) << "a single argument returns the image unchanged";
}

} // namespace
