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
			MakeMegaTexture_f(args);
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
