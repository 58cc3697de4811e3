// Screenshots, environment shots and ambient maps over the counting OpenGL layer: file names,
// the command's arguments, tiles and blends as the reads the shot makes, the file formats as
// ImageMagick and the headers see them, the cube-map sampler, the ambient maps of constant
// faces, and the stencil picture.

#include <stb_image.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "tests/renderer/WorldTest.h"

namespace {

// Shared fixture for all the tests below. A hook on the counting OpenGL layer answers each RGB
// glReadPixels with a known pattern, the shot code turns that into files in the test file system,
// and the helpers fetch back the printed text, the written name, the file bytes and the read
// sizes. The Screenshot, EnvShot and AmbientMap aliases only group the tests by name.
class ShotTest : public zxWorldTest {
protected:
	void SetUp() override {
		zxWorldTest::SetUp();
		// Each read of the frame fills the rows with the number of the read, from 1.
		qgl.onCall = [this](const qglCall_t &c) {
			// Argument 4 of glReadPixels is the pixel format. Reads in any other format leave the
			// buffer alone and do not advance the count.
			if (strcmp(c.name, "glReadPixels") != 0 || c.Int(4) != GL_RGB) {
				return;
			}
			reads++;
			const int w = static_cast<int>(c.Int(2));
			const int h = static_cast<int>(c.Int(3));
			// Rows are padded to a multiple of four bytes, OpenGL's default pack alignment: a
			// width of 5 needs 15 bytes and takes 16.
			const int stride = (w * 3 + 3) & ~3;
			byte *out = static_cast<byte *>(const_cast<void *>(c.pointers[0]));
			for (int y = 0; y < h; y++) {
				for (int x = 0; x < w * 3; x++) {
					// In numbered mode the tens carry the read and the units stay at 6 or below,
					// so read 3 writes 30 to 36 and dividing a pixel by 10 gives 3 back. This
					// holds up to read 24; read 25 can reach 256, which wraps to 0 in a byte. The
					// other pattern depends on position alone, and neighbouring channels differ by
					// 7, so swapped channels would show.
					out[y * stride + x] = static_cast<byte>(numbered ? reads * 10 + (x / 3 + y) % 7 : x * 7 + y * 13);
				}
			}
		};
	}
	void TearDown() override {
		// The hook captures this fixture, so it goes before the base class tears down. The window
		// size sits in the global glConfig, which outlives the test, and most tests here shrink
		// it.
		qgl.onCall = nullptr;
		glConfig.vidWidth = 640;
		glConfig.vidHeight = 480;
		zxWorldTest::TearDown();
	}
	std::string Saved(const std::string &name) { return decls->fs.Saved(name); }
	// What was printed, without the file system's developer lines.
	static std::string Said() {
		std::string out;
		const std::string printed = TestCommon().printed;
		size_t at = 0;
		while (at < printed.size()) {
			size_t end = printed.find('\n', at);
			// A last line without a newline ends at the end of the text, so it is kept and the
			// loop still terminates.
			end = end == std::string::npos ? printed.size() : end + 1;
			if (printed.compare(at, 12, "writing to: ") != 0) {
				out += printed.substr(at, end - at);
			}
			at = end;
		}
		return out;
	}
	std::string SavedPath(const std::string &name) { return decls->fs.Root() + "/save/base/" + name; }
	// Runs the command; the name it wrote, or "" when it wrote none.
	static std::string Run(const char *command) {
		// Clearing the output first means that Said() called after Run() still returns what this
		// one command printed, which the usage check relies on.
		TestCommon().Reset();
		R_ScreenShot_f(zxCmdArgs(command, false));
		const std::string printed = Said();
		const size_t at = printed.rfind("Wrote ");
		// The search result is tested first, so back() is not reached on empty output.
		if (at == std::string::npos || printed.back() != '\n') {
			return "";
		}
		// Drops the six characters of "Wrote " and the closing newline: in "Wrote a.tga\n", 12
		// characters long, 5 remain from position 6, "a.tga".
		return printed.substr(at + 6, printed.size() - at - 7);
	}
	std::vector<std::pair<int, int>> ReadSizes() const {
		std::vector<std::pair<int, int>> sizes;
		for (const qglCall_t &c : qgl.Calls("glReadPixels")) {
			sizes.emplace_back(static_cast<int>(c.Int(2)), static_cast<int>(c.Int(3)));
		}
		return sizes;
	}
	// Returns the command's standard output, or an empty string when no pipe could be opened.
	// Error output is included only if the command itself redirects it.
	static std::string Shell(const std::string &command) {
		std::string out;
		FILE *p = popen(command.c_str(), "r");
		char buf[512];
		while (p != nullptr && fgets(buf, sizeof(buf), p) != nullptr) {
			out += buf;
		}
		if (p != nullptr) {
			pclose(p);
		}
		return out;
	}
	int reads = 0;
	bool numbered = true; // else the same picture every read
};

using Screenshot = ShotTest;

// The number goes in as the last one used and comes out as the one chosen, so the search starts
// just after it. Setting it back to 0 makes the function step over the files that exist.
TEST_F(Screenshot, NamesCountOnFromTheLastFreeNumber) {
	Set(r_screenshotFormat, "0");
	cvarSystem->SetCVarBool("fs_restrict", true);
	zxStr name;
	int last = 0;
	R_ScreenshotFilename(last, "screenshots/shot", name);
	EXPECT_EQ(name, "screenshots/shot00001.tga");
	EXPECT_EQ(last, 1);
	// The naming must leave fs_restrict as it found it, here switched on.
	EXPECT_TRUE(cvarSystem->GetCVarBool("fs_restrict"));

	for (const char *taken : { "screenshots/shot00001.tga", "screenshots/shot00002.tga", "screenshots/shot00003.tga" }) {
		decls->fs.Add(taken, "x");
	}
	last = 0;
	R_ScreenshotFilename(last, "screenshots/shot", name);
	EXPECT_EQ(name, "screenshots/shot00004.tga");

	const struct {
		const char *format;
		int last;
		const char *name;
	} cases[] = {
		{ "1", 10, "screenshots/shot00011.bmp" }, { "2", 41, "screenshots/shot00042.png" },
		{ "3", 99, "screenshots/shot00100.jpg" }, { "7", 1233, "screenshots/shot01234.tga" },
		{ "0", 99998, "screenshots/shot99999.tga" }, { "0", 99999, "screenshots/shot99999.tga" },
	};
	decls->fs.Add("screenshots/shot99999.tga", "x"); // taken without a look
	// An unlisted format such as 7 falls back to .tga. The number stops at 99999: starting from
	// 99998 or from 99999 gives the same name, although that file exists by now.
	for (const auto &c : cases) {
		// Each call stores the value it replaces. TearDown restores them in reverse order, so the
		// value from before the test is the one that stays.
		Set(r_screenshotFormat, c.format);
		last = c.last;
		R_ScreenshotFilename(last, "screenshots/shot", name);
		EXPECT_EQ(name, c.name) << c.last;
	}
	EXPECT_EQ(last, 99999);
	// This variable was changed without Set(), so TearDown does not restore it.
	cvarSystem->SetCVarBool("fs_restrict", false);
}

// Every size asked for fits in the 16 x 8 window, so a shot is a single tile and the number of
// reads equals the number of blends: 0 is raised to 1 and 1000 is cut to 256.
TEST_F(Screenshot, TheCommandsArgumentsGiveSizeNameAndBlends) {
	Set(r_screenshotFormat, "0");
	glConfig.vidWidth = 16;
	glConfig.vidHeight = 8;
	// The command's count goes on through the run: automatic names are the next free ones.
	const struct {
		const char *command;
		const char *wrote; // null: the usage; "auto": a numbered name
		int reads;
		std::pair<int, int> size;
	} cases[] = {
		{ "screenshot", "auto", 1, { 16, 8 } },
		{ "screenshot shots/mine.jpg", "shots/mine.jpg", 1, { 16, 8 } },
		{ "screenshot 4 2", "auto", 1, { 4, 2 } },
		{ "screenshot 4 2 0", "auto", 1, { 4, 2 } },
		{ "screenshot 4 2 3", "auto", 3, { 4, 2 } },
		{ "screenshot 4 2 1000", "auto", 256, { 4, 2 } },
		{ "screenshot 1 2 3 4", nullptr, 0, { 0, 0 } },
	};
	std::string last;
	for (const auto &c : cases) {
		// Recorded calls are dropped before each command so that the read count belongs to that
		// command alone.
		qgl.Clear();
		const std::string wrote = Run(c.command);
		EXPECT_EQ(qgl.Count("glReadPixels"), c.reads) << c.command;
		if (c.wrote == nullptr) {
			EXPECT_EQ(wrote, "");
			EXPECT_EQ(Said(), "usage: screenshot\n       screenshot <filename>\n       screenshot <width> <height>\n"
								 "       screenshot <width> <height> <blends>\n");
			continue;
		}
		if (strcmp(c.wrote, "auto") == 0) {
			EXPECT_EQ(wrote.substr(0, 16), "screenshots/shot") << c.command;
			// 16 characters of prefix, 5 digits and 4 of extension make 25. The fixed digit count
			// is also what lets the next check compare names as strings and find a later number
			// greater.
			EXPECT_EQ(wrote.size(), 25u) << c.command;
			EXPECT_GT(wrote, last) << c.command;
			last = wrote;
		} else {
			EXPECT_EQ(wrote, c.wrote);
		}
		const std::string file = Saved(wrote);
		// The checks below index into the 18-byte Targa header, so a shorter file has to end the
		// test here.
		ASSERT_GE(file.size(), 18u) << c.command;
		// Run-length encoded true colour, whatever the name says.
		EXPECT_EQ(file[2], 10) << c.command;
		EXPECT_EQ(file[16], 24) << c.command;
		// Width and height are stored low byte first, at offsets 12 and 14.
		EXPECT_EQ(std::make_pair(file[12] | (file[13] << 8), file[14] | (file[15] << 8)), c.size) << c.command;
	}
	// Jitter and the scissor are back to their shot-free values.
	EXPECT_FALSE(r_jitter.GetBool());
	EXPECT_TRUE(r_useScissor.GetBool());
	EXPECT_FALSE(tr.takingScreenshot);
}

TEST_F(Screenshot, LargerShotsAreReadInTilesOfTheWindow) {
	glConfig.vidWidth = 320;
	glConfig.vidHeight = 240;
	Set(r_screenshotFormat, "0");
	EXPECT_NE(Run("screenshot 640 480"), "");
	// 640 x 480 is exactly two windows each way, so there are four full tiles and no empty extra
	// one.
	EXPECT_EQ(ReadSizes(), (std::vector<std::pair<int, int>>{ { 320, 240 }, { 320, 240 }, { 320, 240 }, { 320, 240 } }));
	qgl.Clear();
	// The first shot used up reads 1 to 4; starting over makes the tile numbers below begin at 1
	// again.
	reads = 0;
	const std::string name = Run("screenshot 500 300");
	// Each column is finished before the next begins: 300 rows split into 240 and 60, and 500
	// columns into 320 and 180.
	EXPECT_EQ(ReadSizes(), (std::vector<std::pair<int, int>>{ { 320, 240 }, { 320, 60 }, { 180, 240 }, { 180, 60 } }));
	EXPECT_EQ(glConfig.vidWidth, 320);
	EXPECT_EQ(tr.tiledViewport[0], 0);
	EXPECT_EQ(tr.viewportOffset[0], 0);

	// The tiles land where they belong: the reads are numbered column by column, bottom up.
	int w = 0;
	int h = 0;
	int n = 0;
	const std::string file = Saved(name);
	stbi_uc *pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(file.data()), static_cast<int>(file.size()),
											&w, &h, &n, 3);
	ASSERT_NE(pixels, nullptr);
	ASSERT_EQ(w, 500);
	ASSERT_EQ(h, 300);
	// The decoder returns the top row first while the tiles are counted from the bottom, so the
	// row is mirrored: 240 from the bottom is row 59. The division strips the units of the pattern
	// and leaves the read number.
	const auto At = [&](int x, int yFromBottom) { return pixels[((h - 1 - yFromBottom) * w + x) * 3] / 10; };
	EXPECT_EQ(At(0, 0), 1);
	EXPECT_EQ(At(319, 239), 1);
	EXPECT_EQ(At(0, 240), 2);
	EXPECT_EQ(At(320, 0), 3);
	EXPECT_EQ(At(499, 299), 4);
	stbi_image_free(pixels);
}

TEST_F(Screenshot, FormatsAsTheirReadersSeeThem) {
	glConfig.vidWidth = 24;
	glConfig.vidHeight = 10;
	// Each format is a separate run with its own read. With numbered reads the Targa and the PNG
	// would hold different pixels and could not be compared.
	numbered = false;
	// 12 lies beyond zlib's highest level, 9. The stream must still begin with 78 DA, the header
	// zlib writes for levels 7 to 9.
	Set(r_screenshotPngCompression, "12");
	Set(r_screenshotFormat, "0");
	Run("screenshot shots/a.tga");
	Set(r_screenshotFormat, "2");
	Run("screenshot shots/a.png");
	Set(r_screenshotFormat, "1");
	Run("screenshot shots/a.bmp");
	Set(r_screenshotFormat, "3");
	Run("screenshot shots/a.jpg");

	// The PNG of the same frame holds the same pixels (the Targa picture's rows stand
	// bottom up), deflated at the top level.
	EXPECT_EQ(Shell("convert " + SavedPath("shots/a.tga") + " -auto-orient png:- | compare -metric AE - " +
					SavedPath("shots/a.png") + " null: 2>&1"),
			  "0");
	const std::string png = Saved("shots/a.png");
	// In a PNG the chunk data follows the four-letter type directly, so the zlib header is at
	// offsets 4 and 5 from here.
	const size_t idat = png.find("IDAT");
	ASSERT_NE(idat, std::string::npos);
	EXPECT_EQ(static_cast<unsigned char>(png[idat + 4]), 0x78);
	EXPECT_EQ(static_cast<unsigned char>(png[idat + 5]), 0xda);
	EXPECT_EQ(Saved("shots/a.bmp").substr(0, 2), "BM");
	EXPECT_EQ(Shell("identify -format '%m %w %h' " + SavedPath("shots/a.jpg")), "JPEG 24 10");
	EXPECT_EQ(Shell("identify -format '%m %w %h' " + SavedPath("shots/a.tga")), "TGA 24 10");
}

TEST_F(Screenshot, AFileThatCannotBeOpenedIsNotWritten) {
	glConfig.vidWidth = 4;
	glConfig.vidHeight = 4;
	tr.TakeScreenshot(4, 4, "../outside.tga", 1, nullptr, FORMAT_TGA);
	// Has to stop the test when it fails, because back() on an empty list is undefined.
	ASSERT_FALSE(TestCommon().warnings.empty());
	EXPECT_NE(TestCommon().warnings.back().find("TakeScreenshot"), std::string::npos);
	EXPECT_FALSE(tr.takingScreenshot);
	EXPECT_EQ(Saved("../outside.tga"), "");
	// An absolute name stays below the save path.
	tr.TakeScreenshot(4, 4, "/tmp/norv_shot_absolute.tga", 1, nullptr, FORMAT_TGA);
	FILE *f = fopen("/tmp/norv_shot_absolute.tga", "rb");
	EXPECT_EQ(f, nullptr);
	if (f != nullptr) {
		fclose(f);
	}
	// A view to draw, but no world drawn yet to draw it in.
	zxRenderWorldLocal *const world = tr.primaryWorld;
	// Cleared for this one call only. Passing a view is what makes the shot need a world; the two
	// shots above pass none.
	tr.primaryWorld = nullptr;
	renderView_t view = {};
	tr.TakeScreenshot(4, 4, "shots/noworld.tga", 1, &view, FORMAT_TGA);
	tr.primaryWorld = world;
	EXPECT_NE(TestCommon().warnings.back().find("no world"), std::string::npos);
	EXPECT_FALSE(tr.takingScreenshot);
	EXPECT_EQ(Saved("shots/noworld.tga"), "");
}

using EnvShot = ShotTest;

TEST_F(EnvShot, SixTargaFacesAlongTheCubeAxes) {
	TestCommon().Reset();
	// Too few and too many arguments both print the usage.
	R_EnvShot_f(zxCmdArgs("envshot", false));
	R_EnvShot_f(zxCmdArgs("envshot a 1 2 3", false));
	EXPECT_EQ(Said(), "USAGE: envshot <basename> [size] [blends]\nUSAGE: envshot <basename> [size] [blends]\n");
	TestCommon().Reset();
	// The arguments are valid here, but nothing has been rendered yet, so there is no primary view
	// to take the origin from.
	R_EnvShot_f(zxCmdArgs("envshot room", false));
	EXPECT_EQ(Said(), "No primary view.\n");

	// A view of the world makes the primary view.
	renderView_t view = {};
	view.width = 640;
	view.height = 480;
	view.fov_x = view.fov_y = 60;
	view.viewaxis.Identity();
	view.vieworg.Set(1, 2, 3);
	tr.BeginFrame(640, 480);
	world->RenderScene(&view);
	tr.EndFrame(nullptr, nullptr);
	ASSERT_NE(tr.primaryView, nullptr);

	// The screenshot format asks for JPEG, yet the faces must come out as Targa files.
	Set(r_screenshotFormat, "3");
	TestCommon().Reset();
	R_EnvShot_f(zxCmdArgs("envshot room 8", false));
	EXPECT_EQ(Said(), "Wrote env/room_nz.tga, etc\n");
	for (const char *suffix : { "_px", "_nx", "_py", "_ny", "_pz", "_nz" }) {
		const std::string file = Saved(std::string("env/room") + suffix + ".tga");
		ASSERT_GE(file.size(), 18u) << suffix;
		EXPECT_EQ(file[2], 10) << suffix;
		EXPECT_EQ(file[12], 8) << suffix;
	}
	// The last face rendered looks down -z with the view's origin.
	EXPECT_EQ(tr.primaryView->renderView.viewaxis, zxMat3(0, 0, -1, 1, 0, 0, 0, 1, 0));
	EXPECT_EQ(tr.primaryView->renderView.vieworg, zxVec3(1, 2, 3));
	// The primary view had 60 degrees; each face needs 90 so that six square pictures cover every
	// direction.
	EXPECT_EQ(tr.primaryView->renderView.fov_x, 90.0f);
}

using AmbientMap = ShotTest;

// Each texel stores its own face, x and y, so the sampled colour tells which texel was picked.
// Across a face of size 4 the ratio to the main axis runs from -1 to 1 over 0 to 4: a ratio of 0
// gives texel 2, 0.5 gives 3, and 1 gives 4, which is clamped to 3. The zero vector ties on every
// axis, takes face 0, and its 0 / 0 ratios land on the first texel.
TEST_F(AmbientMap, TheSamplerPicksTheEarlierFaceOnTiesAndClampsToTheFace) {
	const int size = 4;
	std::vector<byte> faces[6];
	byte *buffers[6];
	for (int f = 0; f < 6; f++) {
		faces[f].resize(size * size * 4);
		for (int i = 0; i < size * size; i++) {
			faces[f][i * 4 + 0] = static_cast<byte>(f);
			faces[f][i * 4 + 1] = static_cast<byte>(i % size); // x
			faces[f][i * 4 + 2] = static_cast<byte>(i / size); // y
			faces[f][i * 4 + 3] = 255;
		}
		buffers[f] = faces[f].data();
	}
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const struct {
		zxVec3 dir;
		int face, x, y;
	} cases[] = {
		{ zxVec3(1, 0, 0), 0, 2, 2 },	 { zxVec3(-1, 0, 0), 1, 2, 2 },	{ zxVec3(0, 1, 0), 2, 2, 2 },
		{ zxVec3(0, -1, 0), 3, 2, 2 },	 { zxVec3(0, 0, 1), 4, 2, 2 },	{ zxVec3(0, 0, -1), 5, 2, 2 },
		{ zxVec3(1, 1, 0), 0, 2, 0 },	 { zxVec3(-1, 1, 1), 1, 3, 0 }, { zxVec3(0, 1, 1), 2, 2, 3 },
		{ zxVec3(0, -1, -1), 3, 2, 3 }, { zxVec3(1, 1, 1), 0, 0, 0 },	{ zxVec3(1, -1, -1), 0, 3, 3 },
		{ zxVec3(0.5f, 1, 0), 2, 3, 2 }, { zxVec3(0.5f, 0, 1), 4, 3, 2 }, { zxVec3(0, 0.5f, -1), 5, 2, 1 },
		{ zxVec3(0, 0, 0), 0, 0, 0 },
		// A NaN fails every test of its axis and falls to the z faces; there a -0 keeps its
		// sign, so x / -0 runs off the other edge, and a NaN coordinate takes the first texel.
		{ zxVec3(nan, 1, 0.5f), 4, 0, 0 },
		{ zxVec3(1, nan, -0.0f), 4, 0, 0 },
		{ zxVec3(1, nan, 0), 4, 3, 0 },
		{ zxVec3(inf, 0, 0), 0, 2, 2 },
	};
	for (const auto &c : cases) {
		byte result[4];
		R_SampleCubeMap(c.dir, size, buffers, result);
		EXPECT_EQ(result[0], c.face) << c.dir.ToString();
		EXPECT_EQ(result[1], c.x) << c.dir.ToString();
		EXPECT_EQ(result[2], c.y) << c.dir.ToString();
	}
}

// Any weighted average of a constant is that constant, so the result is known whatever directions
// are sampled; the tolerance of 1 leaves room for rounding. The sources are 8 x 8 and the maps 4 x
// 4, so the output size comes from the argument.
TEST_F(AmbientMap, ConstantFacesGiveMapsOfTheirColour) {
	const char *suffixes[] = { "_px", "_nx", "_py", "_ny", "_pz", "_nz" };
	std::vector<byte> face(8 * 8 * 4);
	for (size_t i = 0; i < face.size(); i += 4) {
		face[i] = 200;
		face[i + 1] = 100;
		face[i + 2] = 30;
		face[i + 3] = 255;
	}
	for (const char *s : suffixes) {
		R_WriteTGA((std::string("env/c") + s + ".tga").c_str(), face.data(), 8, 8, false, "fs_savepath");
	}
	TestCommon().Reset();
	R_MakeAmbientMap_f(zxCmdArgs("makeAmbientMap c 4", false));
	// The order is part of the check: all six faces are loaded before anything is written, then
	// come the six _amb files and the six _spec files.
	std::string expected;
	for (const char *s : suffixes) {
		expected += std::string("loading env/c") + s + ".tga\n";
	}
	for (const char *kind : { "_amb", "_spec" }) {
		for (const char *s : suffixes) {
			expected += std::string("writing env/c") + kind + s + ".tga\n";
		}
	}
	EXPECT_EQ(Said(), expected);
	for (const char *kind : { "_amb", "_spec" }) {
		for (const char *s : suffixes) {
			byte *pic = nullptr;
			int w = 0;
			int h = 0;
			R_LoadImage((std::string("env/c") + kind + s + ".tga").c_str(), &pic, &w, &h, nullptr, false);
			ASSERT_NE(pic, nullptr) << kind << s;
			EXPECT_EQ(w, 4);
			for (int i = 0; i < w * h; i++) {
				EXPECT_NEAR(pic[i * 4 + 0], 200, 1);
				EXPECT_NEAR(pic[i * 4 + 1], 100, 1);
				EXPECT_NEAR(pic[i * 4 + 2], 30, 1);
				EXPECT_EQ(pic[i * 4 + 3], 255);
			}
			R_StaticFree(pic);
		}
	}
}

// Set m lacks its _nz face and set o has one of 8 x 4 among 4 x 4 ones. That face is loaded last,
// so the failure comes after five good loads and must still leave no map behind.
TEST_F(AmbientMap, BadArgumentsAndFacesWriteNothing) {
	std::vector<byte> face(4 * 4 * 4, 255);
	for (const char *s : { "_px", "_nx", "_py", "_ny", "_pz" }) {
		R_WriteTGA((std::string("env/m") + s + ".tga").c_str(), face.data(), 4, 4, false, "fs_savepath");
		R_WriteTGA((std::string("env/o") + s + ".tga").c_str(), face.data(), 4, 4, false, "fs_savepath");
	}
	// One face of another size.
	std::vector<byte> wide(8 * 4 * 4, 255);
	R_WriteTGA("env/o_nz.tga", wide.data(), 8, 4, false, "fs_savepath");
	const struct {
		const char *command;
		const char *printedEnd;
	} cases[] = {
		{ "makeAmbientMap", "USAGE: ambientshot <basename> [size]\n" },
		{ "makeAmbientMap m 4 4", "USAGE: ambientshot <basename> [size]\n" },
		{ "makeAmbientMap m 1", "USAGE: ambientshot <basename> [size]\n" },
		{ "makeAmbientMap m", "loading env/m_nz.tga\nfailed.\n" },
		{ "makeAmbientMap o", "loading env/o_nz.tga\nfailed.\n" },
	};
	for (const auto &c : cases) {
		TestCommon().Reset();
		R_MakeAmbientMap_f(zxCmdArgs(c.command, false));
		const std::string printed = Said();
		// The sizes are unsigned, so output shorter than the expected ending would wrap the
		// subtraction below. Only the ending is compared because the failing sets print earlier
		// loading lines first.
		ASSERT_GE(printed.size(), strlen(c.printedEnd)) << c.command;
		EXPECT_EQ(printed.substr(printed.size() - strlen(c.printedEnd)), c.printedEnd) << c.command;
	}
	EXPECT_EQ(Saved("env/m_amb_px.tga"), "");
	EXPECT_EQ(Saved("env/o_amb_px.tga"), "");
}

TEST_F(Screenshot, TheStencilPictureIsAnUncompressedGreyTarga) {
	glConfig.vidWidth = 300;
	glConfig.vidHeight = 2;
	// Replaces the fixture's hook, which ignores stencil reads. One byte for each of the 300 x 2
	// pixels is filled, wrapping after 255; a width of 300 needs no row padding.
	qgl.onCall = [](const qglCall_t &c) {
		if (strcmp(c.name, "glReadPixels") == 0 && c.Int(4) == GL_STENCIL_INDEX) {
			byte *out = static_cast<byte *>(const_cast<void *>(c.pointers[0]));
			for (int i = 0; i < 600; i++) {
				out[i] = static_cast<byte>(i);
			}
		}
	};
	R_StencilShot();
	const std::string file = Saved("screenshots/stencilShot.tga");
	ASSERT_EQ(file.size(), 18u + 600u * 3u);
	// Type 2 is uncompressed true colour at 24 bits. The width is stored as 44 + 1 * 256 = 300,
	// the height as 2.
	const unsigned char header[18] = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 44, 1, 2, 0, 24, 0 };
	EXPECT_EQ(memcmp(file.data(), header, 18), 0);
	// Pixel 299 ends the first row and holds 299 & 255 = 43. Finding the same value in its first
	// and third channels shows the stencil byte was spread into grey.
	EXPECT_EQ(static_cast<unsigned char>(file[18 + 3 * 299]), 299 & 255);
	EXPECT_EQ(static_cast<unsigned char>(file[18 + 3 * 299 + 2]), 299 & 255);
}

} // namespace
