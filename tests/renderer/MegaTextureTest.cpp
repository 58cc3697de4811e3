// Mega-textures: the "MakeMegaTexture" command over the real file system, with ImageMagick
// writing the Targa pictures and cutting the expected tiles, and a Python reference of the
// mip levels (mega_reference.py beside this file). The file system keeps game paths in
// lower case on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "framework/CmdSystem.h"
#include "renderer/MegaTexture.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "tests/renderer/ImageUploadSupport.h"
#include "tests/support/TestFileSystem.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/support/ScratchFileSystem.h"
#include "tests/support/TestHost.h"

namespace {

const int TILE_BYTES = 128 * 128 * 4;

// The recording host, whose Error throws as it does while the renderer runs.
class MegaTextureCommandTest : public ::testing::Test {
protected:
	void SetUp() override {
		savedCommon = common;
		common = &TestCommon();
		zxLib::common = common;
		TestCommon().Reset();
		fs.reset(new zxScratchFileSystem);
	}
	void TearDown() override {
		fs.reset();
		common = savedCommon;
		zxLib::common = savedCommon;
	}
	static const std::string &Printed() { return TestCommon().printed; }
	static void Clear() { TestCommon().Reset(); }
	std::string Base(const std::string &relative) const { return fs->Root() + "/base/" + relative; }
	// Writes RGBA pixels as a Targa picture through ImageMagick, with its options.
	void MakeTga(const std::string &relative, const std::string &pixels, int w, int h, const std::string &options) {
		std::filesystem::create_directories(std::filesystem::path(Base(relative)).parent_path());
		const std::string raw = fs->Root() + "/in.rgba";
		std::ofstream(raw, std::ios::binary) << pixels;
		int status = 0;
		RunCommand("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 8 rgba:" + raw + " " +
					   options + " " + Base(relative) + " 2>&1",
				   &status);
		ASSERT_EQ(status, 0) << options;
	}
	// Runs the command; the error it raised, or "".
	std::string Make(const std::string &line) {
		zxCmdArgs args;
		args.TokenizeString(line.c_str(), false);
		try {
			zxMegaTexture::MakeMegaTexture_f(args);
		} catch (const zxException &e) {
			return e.error;
		}
		return "";
	}
	std::unique_ptr<zxScratchFileSystem> fs;

private:
	zxCommon *savedCommon = nullptr;
};

TEST_F(MegaTextureCommandTest, MegaTextureCommandBuildsTilesMipsAndPreview) {
	struct Case {
		const char *options;
		bool opaque;
	};
	const Case cases[] = {
		{ "-alpha off -type TrueColor", true },
		{ "-type TrueColorAlpha", false },
		{ "-colorspace Gray -type Grayscale", true },
		{ "-alpha off -type TrueColor -compress RLE", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.options);
		Clear();
		MakeTga("megatextures/big.tga", NoisePixels(1000, 300, 7, c.opaque), 1000, 300, c.options);
		ASSERT_EQ(Make("MakeMegaTexture big"), "");
		EXPECT_NE(Printed().find("Opening megaTextures/big.tga.\n"), std::string::npos) << Printed();
		EXPECT_NE(Printed().find("Writing 4 x 2 size 128 tiles to megaTextures/big.mega.\n"), std::string::npos);
		EXPECT_NE(Printed().find("1 blockRowsRemaining\n0 blockRowsRemaining\n"), std::string::npos);
		EXPECT_NE(Printed().find("generating 2 x 1 block mip level\nrow 0\ngenerating 1 x 1 block mip level\n"),
				  std::string::npos);
		EXPECT_NE(Printed().find("Creating megaTextures/big_preview.tga.\n"), std::string::npos);

		const std::string mega = fs->Saved("megatextures/big.mega");
		ASSERT_EQ(mega.size(), static_cast<size_t>((1 + 8 + 2 + 1) * 65536));
		int header[3];
		memcpy(header, mega.data(), sizeof(header));
		EXPECT_EQ(header[0], 128);
		EXPECT_EQ(header[1], 4);
		EXPECT_EQ(header[2], 2);
		EXPECT_EQ(mega.substr(12, 65536 - 12), std::string(65536 - 12, '\0'));

		// Level 0: ImageMagick's crops of the picture in the rows' file order (it decodes a
		// Targa file in stored order unless asked to orient it).
		const std::string tga = Base("megatextures/big.tga");
		for (int t = 0; t < 8; t++) {
			const std::string crop = RunCommand("convert " + tga + " -crop 128x128+" + std::to_string(t % 4 * 128) + "+" +
												std::to_string(t / 4 * 128) + " +repage -depth 8 rgba:-");
			ASSERT_EQ(crop.size(), static_cast<size_t>(TILE_BYTES));
			ASSERT_TRUE(mega.substr((1 + t) * 65536, TILE_BYTES) == crop) << "tile " << t;
		}
		// The mip levels against the Python box filter; the lower half of the 1 x 1 tile is
		// black (its lower tiles are past the level's edge).
		const std::string level0 = RunCommand("convert " + tga + " -crop 512x256+0+0 +repage -depth 8 rgba:-");
		const std::string picture = fs->Root() + "/level0.rgba";
		std::ofstream(picture, std::ios::binary) << level0;
		const std::string mips =
			RunCommand("python3 " NORV_SOURCE_ROOT "tests/renderer/mega_reference.py mips " + picture + " 4 2");
		ASSERT_EQ(mips.size(), static_cast<size_t>(3 * TILE_BYTES));
		EXPECT_TRUE(mega.substr(9 * 65536, 3 * TILE_BYTES) == mips);
		EXPECT_EQ(mega.substr(11 * 65536 + TILE_BYTES / 2, TILE_BYTES / 2), std::string(TILE_BYTES / 2, '\0'));

		// The preview is the first level of at most 2048 pixels a side: level 0 here.
		const std::string preview = RunCommand("convert " + fs->Root() + "/save/base/megatextures/big_preview.tga -depth 8 rgba:-");
		EXPECT_TRUE(preview == level0) << preview.size();
	}
}

TEST_F(MegaTextureCommandTest, MegaTextureCommandMessagesAndErrors) {
	EXPECT_EQ(Make("MakeMegaTexture"), "");
	EXPECT_NE(Printed().find("USAGE: makeMegaTexture <filebase>\n"), std::string::npos);
	Clear();
	EXPECT_EQ(Make("MakeMegaTexture a b"), "");
	EXPECT_NE(Printed().find("USAGE: makeMegaTexture <filebase>\n"), std::string::npos);
	Clear();
	EXPECT_EQ(Make("MakeMegaTexture missing.tga"), "");
	EXPECT_NE(Printed().find("Opening megaTextures/missing.tga.\n"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("Couldn't open megaTextures/missing.tga\n"), std::string::npos) << Printed();

	// A picture under one tile a side would give a file of no tiles: refused at once.
	Clear();
	MakeTga("megatextures/thin.tga", NoisePixels(100, 300, 1, true), 100, 300, "-alpha off -type TrueColor");
	EXPECT_EQ(Make("MakeMegaTexture thin"), "");
	EXPECT_NE(Printed().find("a mega-texture needs at least 128 pixels a side"), std::string::npos) << Printed();
	EXPECT_EQ(fs->Saved("megatextures/thin.mega"), "");

	// Headers written by hand: 18 bytes, then pixels.
	auto header = [](int type, int colorMap, int bits, int w, int h, int idLength = 0) {
		std::string s(18, '\0');
		s[0] = static_cast<char>(idLength);
		s[1] = static_cast<char>(colorMap);
		s[2] = static_cast<char>(type);
		s[12] = static_cast<char>(w & 255);
		s[13] = static_cast<char>(w >> 8);
		s[14] = static_cast<char>(h & 255);
		s[15] = static_cast<char>(h >> 8);
		s[16] = static_cast<char>(bits);
		return s + std::string(static_cast<size_t>(idLength), 'i');
	};
	// An RLE row of 128 pixels as one raw packet of 100 and a run of 40: the run crosses
	// into the next row.
	std::string rle = header(10, 0, 24, 128, 128);
	rle += static_cast<char>(99);
	rle += std::string(300, 'x');
	rle += static_cast<char>(0x80 | 39);
	rle += "abc";
	// Raw packets that end short of their pixels: nothing is read past the file.
	std::string shortRle = header(10, 0, 32, 128, 128) + static_cast<char>(127) + std::string(20, 'y');
	struct Case {
		const char *what;
		std::string bytes;
		std::string error;
	};
	const std::string tga = "LoadTGA( megaTextures/bad.tga ): ";
	const Case cases[] = {
		{ "colour-mapped type", header(1, 1, 8, 128, 128),
		  tga + "Only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported\n" },
		{ "colour map", header(2, 1, 24, 128, 128), tga + "colormaps not supported\n" },
		{ "16 bits", header(2, 0, 16, 128, 128), tga + "Only 32 or 24 bit images supported (no colormaps)\n" },
		{ "incomplete", header(2, 0, 24, 128, 128) + std::string(128 * 128 * 3 - 1, 'p'), tga + "incomplete file\n" },
		// With its five bytes the identification field would hold the last pixels.
		{ "identification counts", header(3, 0, 8, 128, 128, 5) + std::string(128 * 128 - 2, 'p'),
		  tga + "incomplete file\n" },
		{ "16-bit gray", header(3, 0, 16, 128, 128) + std::string(128 * 128 * 2, 'p'),
		  tga + "illegal pixel_size '16'\n" },
		{ "run across rows", rle, "TGA had RLE across columns, probably breaks block" },
		{ "short run data", shortRle, tga + "incomplete file\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		fs->Add("megatextures/bad.tga", c.bytes);
		EXPECT_EQ(Make("MakeMegaTexture bad"), c.error);
	}
}

} // namespace

namespace {

// [SECTION] Paging, over the counting OpenGL layer

struct texSubImage_t {
	int level, x, y, width, height;
	std::string pixels;
};
std::vector<texSubImage_t> texSubImages;
std::vector<std::pair<int, std::vector<float>>> localParameters;

// Counts the tile reads of the files it opens: each starts with a seek to its tile (tiles
// past the end of a file read as gray).
class zxCountingFile : public zxFile {
public:
	zxCountingFile(zxFile *inner, int &reads) : inner(inner), reads(reads) {}
	const char *GetName() override { return inner->GetName(); }
	int Read(void *buffer, int len) override { return inner->Read(buffer, len); }
	int Length() override { return inner->Length(); }
	int Tell() override { return inner->Tell(); }
	int Seek(long offset, fsOrigin_t origin) override {
		reads += origin == FS_SEEK_SET && offset >= 65536 && offset % 65536 == 0;
		return inner->Seek(offset, origin);
	}
	zxFile *inner;
	int &reads;
};

class zxCountingFileSystem : public zxTestFileSystem {
public:
	zxFile *OpenFileRead(const char *relativePath, bool allowCopyFiles, const char *gamedir) override {
		zxFile *f = zxTestFileSystem::OpenFileRead(relativePath, allowCopyFiles, gamedir);
		return f ? new zxCountingFile(f, reads) : nullptr;
	}
	void CloseFile(zxFile *f) override {
		zxCountingFile *counting = dynamic_cast<zxCountingFile *>(f);
		zxTestFileSystem::CloseFile(counting ? counting->inner : f);
		delete counting;
	}
	int reads = 0;
};

// A header, then level 0's tiles, each filled with a byte of its own (tile number * 3).
std::string MegaFile(int tileSize, int wide, int high, bool withTiles) {
	std::string s(12, '\0');
	const int h[3] = { tileSize, wide, high };
	memcpy(&s[0], h, sizeof(h));
	if (withTiles) {
		s.resize(65536, '\0');
		for (int n = 1; n <= wide * high; n++) {
			s += std::string(65536, static_cast<char>(n * 3));
		}
	}
	return s;
}

class MegaTextureTest : public ::testing::Test {
protected:
	void SetUp() override {
		savedFs = fileSystem;
		fileSystem = &fs;
		TestCommon().Reset();
		// The driver without a context: the uploads and program parameters of interest are
		// kept as they are made.
		driver.reset(new zxFakeDriver);
		driver->qgl.keepLog = false;
		driver->qgl.onCall = [](const qglCall_t &c) {
			if (strcmp(c.name, "glTexSubImage2D") == 0) {
				EXPECT_EQ(c.Int(0), GL_TEXTURE_2D);
				EXPECT_EQ(c.Int(6), GL_RGBA);
				EXPECT_EQ(c.Int(7), GL_UNSIGNED_BYTE);
				texSubImages.push_back({ static_cast<int>(c.Int(1)), static_cast<int>(c.Int(2)),
										 static_cast<int>(c.Int(3)), static_cast<int>(c.Int(4)),
										 static_cast<int>(c.Int(5)),
										 std::string(static_cast<const char *>(c.pointers[0]),
													 static_cast<size_t>(c.Int(4) * c.Int(5) * 4)) });
			} else if (strcmp(c.name, "glProgramLocalParameter4fvARB") == 0) {
				EXPECT_EQ(c.Int(0), GL_VERTEX_PROGRAM_ARB);
				const float *p = static_cast<const float *>(c.pointers[0]);
				localParameters.push_back({ static_cast<int>(c.Int(1)), std::vector<float>(p, p + 4) });
			}
		};
		globalImages->Init();
		texSubImages.clear();
		localParameters.clear();
		r_showMegaTextureLabels.SetBool(false);
		r_showMegaTextureLabels.ClearModified();
	}
	void TearDown() override {
		megas.clear();
		EXPECT_EQ(fs.openFiles, 0);
		globalImages->Shutdown();
		driver.reset();
		fileSystem = savedFs;
		r_showMegaTexture.SetBool(false);
		r_showMegaTextureLabels.SetBool(false);
		r_showMegaTextureLabels.ClearModified();
	}
	zxMegaTexture *Load(const std::string &base, const std::string &bytes, bool *ok = nullptr) {
		fs.AddFile("megaTextures/" + base + ".mega", bytes);
		megas.emplace_back(new zxMegaTexture);
		const bool loaded = megas.back()->InitFromMegaFile((base + ".mega").c_str());
		if (ok) {
			*ok = loaded;
		} else {
			EXPECT_TRUE(loaded) << base;
		}
		return megas.back().get();
	}
	// A square surface from (0, 0, 0) to (side, side, 0), texture coordinates 0 to 1.
	srfTriangles_t *Square(float side) {
		verts.resize(4);
		const float st[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
		for (int i = 0; i < 4; i++) {
			verts[i] = zxDrawVert();
			verts[i].xyz.Set(st[i][0] * side, st[i][1] * side, 0.0f);
			verts[i].st.Set(st[i][0], st[i][1]);
		}
		tri = srfTriangles_t();
		tri.numVerts = 4;
		tri.verts = verts.data();
		return &tri;
	}
	// The slots of a level as "x,y" of the tile each holds, row by row of slots.
	static std::string Window(const zxTextureLevel &level) {
		std::string s;
		for (int y = 0; y < TILE_PER_LEVEL; y++) {
			for (int x = 0; x < TILE_PER_LEVEL; x++) {
				s += std::to_string(level.tileMap[x][y].x) + "," + std::to_string(level.tileMap[x][y].y) + " ";
			}
		}
		return s;
	}

	zxCountingFileSystem fs;
	std::vector<std::unique_ptr<zxMegaTexture>> megas;
	std::vector<zxDrawVert> verts;
	srfTriangles_t tri;

private:
	zxFileSystem *savedFs = nullptr;
	std::unique_ptr<zxFakeDriver> driver;
};

TEST_F(MegaTextureTest, MegaTextureLoadsLevels) {
	struct Case {
		int tileSize, wide, high;
		std::vector<int> sides; // tiles wide of each level; empty: refused
	};
	const Case cases[] = {
		{ 128, 2, 2, { 2 } },
		{ 128, 64, 64, { 64, 32, 16, 8, 4 } },
		{ 64, 5, 1, { 5, 3 } },
		{ 128, 8192, 3, { 8192, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4 } },
		{ 32, 2, 2, {} },
		{ 128, 0, 2, {} },
		{ 128, 2, -1, {} },
		// Thirteen levels do not fit.
		{ 128, 8193, 1, {} },
	};
	for (const Case &c : cases) {
		const std::string base = "m" + std::to_string(c.tileSize) + "_" + std::to_string(c.wide) + "_" + std::to_string(c.high);
		SCOPED_TRACE(base);
		TestCommon().Reset();
		bool ok = false;
		zxMegaTexture *mega = Load(base, MegaFile(c.tileSize, c.wide, c.high, false), &ok);
		ASSERT_EQ(ok, !c.sides.empty());
		if (!ok) {
			EXPECT_EQ(TestCommon().printed, "zxMegaTexture: bad header on megaTextures/" + base + ".mega\n");
			continue;
		}
		ASSERT_EQ(mega->numLevels, static_cast<int>(c.sides.size()));
		int64_t offset = 1;
		for (int i = 0; i < mega->numLevels; i++) {
			EXPECT_EQ(mega->levels[i].tilesWide, c.sides[i]);
			EXPECT_EQ(mega->levels[i].tileOffset, offset);
			EXPECT_EQ(mega->levels[i].parms[3], c.sides[i] * 0.25f);
			EXPECT_EQ(mega->levels[i].image->imgName, va("MEGA_%s.mega_%i", base.c_str(), i));
			offset += static_cast<int64_t>(mega->levels[i].tilesWide) * mega->levels[i].tilesHigh;
		}
	}
	TestCommon().Reset();
	bool ok = true;
	megas.emplace_back(new zxMegaTexture);
	EXPECT_FALSE(megas.back()->InitFromMegaFile("none"));
	EXPECT_EQ(TestCommon().printed, "zxMegaTexture: failed to open megaTextures/none.mega\n");
	(void)ok;
}

TEST_F(MegaTextureTest, MegaTextureMapsSurfaces) {
	zxMegaTexture *mega = Load("map", MegaFile(128, 2, 2, false));
	// Texture coordinates run over (10, 20) to (110, 220), listed in a shuffled order.
	zxDrawVert v[4];
	const float corners[4][4] = { { 110, 220, 1, 1 }, { 10, 20, 0, 0 }, { 10, 220, 0, 1 }, { 110, 20, 1, 0 } };
	for (int i = 0; i < 4; i++) {
		v[i] = zxDrawVert();
		v[i].xyz.Set(corners[i][0], corners[i][1], 5.0f);
		v[i].st.Set(corners[i][2], corners[i][3]);
	}
	srfTriangles_t surface = {};
	surface.numVerts = 4;
	surface.verts = v;
	mega->SetMappingForSurface(&surface);
	const float want[2][4] = { { 0.01f, 0, 0, -0.1f }, { 0, 0.005f, 0, -0.1f } };
	for (int i = 0; i < 2; i++) {
		for (int j = 0; j < 4; j++) {
			EXPECT_NEAR(mega->localViewToTextureCenter[i][j], want[i][j], 1e-6) << i << " " << j;
		}
	}
	// The same surface again changes nothing, even when its vertices moved.
	v[0].xyz.x = 1000;
	mega->SetMappingForSurface(&surface);
	EXPECT_NEAR(mega->localViewToTextureCenter[0][0], 0.01f, 1e-6);

	// 2 x 2 tiles: one level holding the whole texture; the tiles past it are black.
	mega->BindForViewOrigin(zxVec3(60, 120, 0));
	const zxTextureLevel &l = mega->levels[0];
	EXPECT_EQ(l.parms[0], 0.25f);
	EXPECT_EQ(l.parms[1], 0.25f);
	EXPECT_EQ(l.parms[2], 0.0f);
	EXPECT_EQ(l.parms[3], 0.25f);
	EXPECT_EQ(Window(l), "0,0 1,0 2,0 3,0 0,1 1,1 2,1 3,1 0,2 1,2 2,2 3,2 0,3 1,3 2,3 3,3 ");
	EXPECT_EQ(fs.reads, 4) << "the four tiles of the level";
	ASSERT_EQ(texSubImages.size(), 16u * 8u);
	// Slot (3, 3) is past the level: black and transparent on every mip level.
	EXPECT_EQ(texSubImages[15 * 8].x, 3 * 128);
	EXPECT_EQ(texSubImages[15 * 8].pixels, std::string(128 * 128 * 4, '\0'));
}

TEST_F(MegaTextureTest, MegaTexturePagesAroundTheViewer) {
	// 8 x 8 tiles: level 0 pages, level 1 (4 x 4) holds everything.
	zxMegaTexture *mega = Load("page", MegaFile(128, 8, 8, true));
	ASSERT_EQ(mega->numLevels, 2);
	mega->SetMappingForSurface(Square(800.0f));
	fs.reads = 0;
	mega->BindForViewOrigin(zxVec3(400, 400, 0));
	// The window starts two tiles before the tile under the centre.
	EXPECT_EQ(Window(mega->levels[0]), "4,4 5,4 2,4 3,4 4,5 5,5 2,5 3,5 4,2 5,2 2,2 3,2 4,3 5,3 2,3 3,3 ");
	EXPECT_EQ(mega->levels[0].parms[0], -0.5f);
	EXPECT_EQ(fs.reads, 32);
	EXPECT_EQ(texSubImages.size(), 32u * 8u);
	// Each tile with its own mip chain: 128 down to 1, each level at the slot's place.
	for (int m = 0; m < 8; m++) {
		const texSubImage_t &t = texSubImages[m];
		EXPECT_EQ(t.level, m);
		EXPECT_EQ(t.width, 128 >> m);
		EXPECT_EQ(t.x, 0);
	}
	// Slot (0, 0) of level 0 holds tile (4, 4): number 1 + 4 * 8 + 4 of the file.
	EXPECT_EQ(texSubImages[0].pixels, std::string(128 * 128 * 4, static_cast<char>(37 * 3)));

	// The same place again: nothing is read or uploaded.
	texSubImages.clear();
	fs.reads = 0;
	mega->BindForViewOrigin(zxVec3(400, 400, 0));
	EXPECT_EQ(fs.reads, 0);
	EXPECT_TRUE(texSubImages.empty());

	// One tile further in s: the column of slot 2 takes tiles (6, 2..5), nothing else moves.
	mega->BindForViewOrigin(zxVec3(500, 400, 0));
	EXPECT_EQ(fs.reads, 4);
	ASSERT_EQ(texSubImages.size(), 4u * 8u);
	for (size_t i = 0; i < texSubImages.size(); i += 8) {
		EXPECT_EQ(texSubImages[i].x, 2 * 128);
		EXPECT_EQ(texSubImages[i + 1].x, 2 * 64);
	}
	EXPECT_EQ(Window(mega->levels[0]), "4,4 5,4 6,4 3,4 4,5 5,5 6,5 3,5 4,2 5,2 6,2 3,2 4,3 5,3 6,3 3,3 ");

	// Labels on: every slot of every level is reloaded on the next bind, at the same place,
	// each with its colour block.
	texSubImages.clear();
	fs.reads = 0;
	r_showMegaTextureLabels.SetBool(true);
	mega->BindForViewOrigin(zxVec3(500, 400, 0));
	EXPECT_EQ(fs.reads, 32);
	ASSERT_EQ(texSubImages.size(), 32u * 8u);
	for (size_t i = 0; i < 16 * 8; i += 8) {
		const texSubImage_t &t = texSubImages[i];
		const int sx = t.x / 128, sy = t.y / 128;
		const std::string &p = t.pixels;
		const size_t at = (60 * 128 + 60) * 4;
		EXPECT_EQ(static_cast<unsigned char>(p[at]), sx * 255 / 4);
		EXPECT_EQ(static_cast<unsigned char>(p[at + 1]), sy * 255 / 4);
		EXPECT_EQ(p[at + 3], 0);
		EXPECT_EQ(p[(59 * 128 + 59) * 4 + 3], static_cast<char>(p[0]));
	}
	// r_skipMegaTexture keeps the windows where they were.
	texSubImages.clear();
	r_skipMegaTexture.SetInteger(1);
	mega->BindForViewOrigin(zxVec3(100, 100, 0));
	r_skipMegaTexture.SetInteger(0);
	EXPECT_TRUE(texSubImages.empty());
}

TEST_F(MegaTextureTest, MegaTextureBindsUnitsAndProgramParameters) {
	zxMegaTexture *mega = Load("bind", MegaFile(128, 8, 8, false));
	mega->SetMappingForSurface(Square(800.0f));
	for (bool show : { false, true }) {
		SCOPED_TRACE(show);
		r_showMegaTexture.SetBool(show);
		localParameters.clear();
		mega->BindForViewOrigin(zxVec3(400, 400, 0));
		const tmu_t *tmu = backEnd.glState.tmu;
		EXPECT_EQ(tmu[0].current2DMap, static_cast<int>(globalImages->borderClampImage->texnum));
		// Coarsest first; with r_showMegaTexture white and black in turn.
		EXPECT_EQ(tmu[1].current2DMap,
				  static_cast<int>((show ? globalImages->whiteImage : mega->levels[1].image)->texnum));
		EXPECT_EQ(tmu[2].current2DMap,
				  static_cast<int>((show ? globalImages->blackImage : mega->levels[0].image)->texnum));
		for (int unit = 3; unit < 8; unit++) {
			EXPECT_EQ(tmu[unit].current2DMap, static_cast<int>(globalImages->whiteImage->texnum)) << unit;
		}
		ASSERT_EQ(localParameters.size(), 9u);
		for (int i = 0; i < 9; i++) {
			EXPECT_EQ(localParameters[i].first, i);
		}
		EXPECT_EQ(localParameters[0].second, std::vector<float>(mega->levels[1].parms, mega->levels[1].parms + 4));
		EXPECT_EQ(localParameters[1].second, std::vector<float>(mega->levels[0].parms, mega->levels[0].parms + 4));
		for (int i = 2; i < 7; i++) {
			EXPECT_EQ(localParameters[i].second, std::vector<float>({ -2, -2, 0, 1 })) << i;
		}
		EXPECT_EQ(localParameters[7].second, std::vector<float>({ 0, 0, 0, 1 }));
		EXPECT_EQ(localParameters[8].second, std::vector<float>({ 1, 1, 3, 1 }));
	}
	mega->Unbind();
	EXPECT_EQ(backEnd.glState.tmu[1].textureType, TT_DISABLED);
	EXPECT_EQ(backEnd.glState.tmu[2].textureType, TT_DISABLED);
	EXPECT_EQ(backEnd.glState.tmu[3].textureType, TT_2D);
}

} // namespace
