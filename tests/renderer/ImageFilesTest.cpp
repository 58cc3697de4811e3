// Image files: the loading entry's rules, the four readers against ImageMagick's (or a small
// Python writer's) files, their messages on malformed files, the Targa writers and the PNG
// deflate hook, and cube-map face sets.

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/renderer/ImageTestSupport.h"
#include "tests/support/ScratchFileSystem.h"

// The PNG writer as the screenshot code builds it: private to this file, deflating through
// the engine's hook.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
// Must be defined before stb_image_write.h is included: the header uses its built-in compressor
// only when this macro is absent, and the PNG test below would then no longer exercise the
// engine's hook.
#define STBIW_ZLIB_COMPRESS compress_for_stbiw
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// [SECTION] Formats

struct FormatCase {
	// The extension picks the reader under test. It also picks the format ImageMagick writes,
	// unless the options end in a prefix such as BMP3: or PPM:.
	const char *file;
	const char *magick; // convert options; null: the Python writer with pythonBits
	// Bits per pixel handed to the Python writer; 16 also lowers the precision the test expects.
	// Unused when magick is set.
	int pythonBits;
	bool pythonTopDown;
	// Asks for noise with full alpha, for formats or conversions that store none; otherwise the
	// alpha read back could not match.
	bool opaque;
	// 0 demands identical bytes; 2 leaves room for the rounding of grey and JPEG conversions.
	int tolerance; // per channel
};

class ImageFileFormats : public zxImageTest, public ::testing::WithParamInterface<FormatCase> {};

// One noise picture is encoded by an outside tool, then decoded twice: by a source independent of
// the engine and by the engine's own Load. Only the two decodes are compared, so a mistake shared
// by the engine's writer and reader cannot hide here.
TEST_P(ImageFileFormats, DecodesLikeTheIndependentDecoder) {
	const FormatCase &c = GetParam();
	const int width = 7; // odd: bitmap rows need padding
	const int height = 5;
	const std::string source = NoisePixels(width, height, 7, c.opaque);
	std::string expected;
	if (c.magick) {
		ASSERT_TRUE(Magick(source, width, height, c.magick, c.file)) << c.magick;
		// The expectation is ImageMagick's decode of the encoded file, not the source noise,
		// because palette, grey and JPEG conversions change the pixels before any reader sees
		// them.
		expected = MagickPixels(fs.Folder() + "/" + c.file);
	} else {
		// The literal 7 and 5 in the command must follow width and height above. The writer stores
		// the pixels unchanged except at 16 bits, so the source itself serves as the expectation.
		RunCommand("python3 " NORV_SOURCE_ROOT "tests/renderer/write_bmp.py " + Write("src.rgba", source) + " 7 5 " +
				   std::to_string(c.pythonBits) + (c.pythonTopDown ? " 1 " : " 0 ") + Scratch(c.file));
		expected = source;
		if (c.pythonBits == 16) {
			for (size_t i = 0; i < expected.size(); i++) {
				// A 16-bit pixel keeps five bits per colour channel, so the low three are cleared:
				// 0xb7 becomes 0xb0. Every fourth byte is alpha, which is expected as 255.
				expected[i] = static_cast<char>(i % 4 == 3 ? 255 : static_cast<unsigned char>(expected[i]) & 0xf8);
			}
		}
	}
	// Catches a failed or missing outside tool before the engine's reader is blamed.
	ASSERT_EQ(expected.size(), source.size()) << "no independent decode of " << c.file;
	int w = 0, h = 0;
	const std::string got = Load(c.file, &w, &h);
	ASSERT_EQ(w, width) << c.file;
	ASSERT_EQ(h, height) << c.file;
	ASSERT_EQ(got.size(), expected.size()) << c.file;
	for (size_t i = 0; i < got.size(); i++) {
		// Both bytes go through unsigned char first. As signed chars, 0xff and 0x00 would differ
		// by only 1 and slip under a tolerance of 2.
		const int d = static_cast<unsigned char>(got[i]) - static_cast<unsigned char>(expected[i]);
		ASSERT_LE(abs(d), c.tolerance) << c.file << " byte " << i;
	}
}

// True colour, run-length and grey files, each in both row orders, with and without alpha where
// the type allows it. No conversion loses anything the reader should restore, so the tolerance is
// 0 throughout.
INSTANTIATE_TEST_SUITE_P(
	Targa, ImageFileFormats,
	::testing::Values(FormatCase{ "t2_24.tga", "-alpha off -type TrueColor", 0, false, true, 0 },
					  FormatCase{ "t2_24top.tga", "-alpha off -type TrueColor -orient TopLeft", 0, false, true, 0 },
					  FormatCase{ "t2_32.tga", "-type TrueColorAlpha", 0, false, false, 0 },
					  FormatCase{ "t2_32top.tga", "-type TrueColorAlpha -orient TopLeft", 0, false, false, 0 },
					  FormatCase{ "t10_24.tga", "-alpha off -type TrueColor -compress RLE", 0, false, true, 0 },
					  FormatCase{ "t10_32top.tga", "-type TrueColorAlpha -compress RLE -orient TopLeft", 0, false, false, 0 },
					  FormatCase{ "t10_32.tga", "-type TrueColorAlpha -compress RLE", 0, false, false, 0 },
					  FormatCase{ "t3.tga", "-alpha off -colorspace Gray -type Grayscale", 0, false, true, 0 },
					  FormatCase{ "t3top.tga", "-alpha off -colorspace Gray -type Grayscale -orient TopLeft", 0, false, true, 0 }));

// The BMP3: and BMP: prefixes give the same picture different header versions. Palette files are
// asked for with no compression because the reader accepts only uncompressed bitmaps. Rows without
// options use the Python writer, which covers 16 and 32 bits and the top-down order.
INSTANTIATE_TEST_SUITE_P(
	Bitmap, ImageFileFormats,
	::testing::Values(FormatCase{ "b24.bmp", "-alpha off BMP3:", 0, false, true, 0 },
					  FormatCase{ "b24v5.bmp", "-alpha off BMP:", 0, false, true, 0 },
					  FormatCase{ "b8.bmp", "-alpha off -type Palette -compress None BMP3:", 0, false, true, 0 },
					  FormatCase{ "b8v5.bmp", "-alpha off -type Palette -compress None BMP:", 0, false, true, 0 },
					  FormatCase{ "b16.bmp", nullptr, 16, false, true, 0 },
					  FormatCase{ "b32.bmp", nullptr, 32, false, false, 0 },
					  FormatCase{ "b24top.bmp", nullptr, 24, true, true, 0 },
					  FormatCase{ "b32top.bmp", nullptr, 32, true, false, 0 }));

// Whatever else stb_image reads comes through the ".jpg" loader.
INSTANTIATE_TEST_SUITE_P(
	Pnm, ImageFileFormats,
	::testing::Values(FormatCase{ "ppm8.jpg", "-alpha off -depth 8 PPM:", 0, false, true, 0 },
					  FormatCase{ "pgm8.jpg", "-alpha off -colorspace Gray -depth 8 PGM:", 0, false, true, 2 }));

// ImageMagick's palette may merge colours of the noise, which does no harm: both decoders look up
// the same stored palette, so the result must still match exactly.
INSTANTIATE_TEST_SUITE_P(Pcx, ImageFileFormats,
						 ::testing::Values(FormatCase{ "p8.pcx", "-alpha off -type Palette PCX:", 0, false, true, 0 }));

// The two JPEG decoders round differently. Grey and CMYK files take the reader's own
// conversions to RGBA; the progressive one has its colour halved both ways.
INSTANTIATE_TEST_SUITE_P(
	Jpeg, ImageFileFormats,
	::testing::Values(FormatCase{ "j.jpg", "-alpha off -sampling-factor 1x1 -quality 90", 0, false, true, 2 },
					  FormatCase{ "jgrey.jpg", "-alpha off -colorspace Gray -quality 90", 0, false, true, 2 },
					  FormatCase{ "jcmyk.jpg", "-alpha off -colorspace CMYK -sampling-factor 1x1 -quality 95", 0, false, true, 2 },
					  FormatCase{ "jprog.jpg", "-alpha off -sampling-factor 2x2 -interlace JPEG -quality 80", 0, false, true, 2 }));

using TargaFile = zxImageTest;

// A packet that crosses a row end continues at the start of the row above.
TEST_F(TargaFile, RunLengthPacketsCrossRows) {
	// 3 x 2, bottom row first in the file: a run of 4 red, then 2 raw pixels.
	std::string file(18, '\0');
	// Type 10 is run-length true colour. Byte 17 stays 0, which puts the bottom row first.
	file[2] = 10;
	PutLe(file, 12, 3, 2);
	PutLe(file, 14, 2, 2);
	file[16] = 24;
	// In a packet's first byte the high bit marks a run and the low seven bits hold the count
	// minus one: 0x83 is a run of 3 + 1 = 4. Three of them fill the bottom row and the fourth
	// lands at the left of the top row. The explicit length keeps the zero bytes, at which a plain
	// literal would end.
	file += std::string("\x83\x00\x00\xff", 4);              // run of 4: blue 0, green 0, red 255
	// 0x01 has no high bit, so 1 + 1 = 2 literal pixels follow, each as blue, green, red. They
	// fill the remaining two places of the top row.
	file += std::string("\x01\x00\xff\x00\xff\x00\x00", 7); // raw 2: green, blue
	fs.AddFile("pics/cross.tga", file);
	const std::string red("\xff\x00\x00\xff", 4), green("\x00\xff\x00\xff", 4), blue("\x00\x00\xff\xff", 4);
	// Top row: red, green, blue; bottom row: red, red, red.
	EXPECT_EQ(Load("pics/cross.tga"), red + green + blue + red + red + red);
}

// Pictures too large for the caches decode on a separate path: rows that start at every
// alignment, in both orientations, still come out pixel for pixel.
TEST_F(TargaFile, LargePicturesDecodeLikeSmallOnes) {
	// 4108 is 12 more than a multiple of 16, so successive rows start 0, 12, 8 and 4 bytes past a
	// 16-byte boundary and then repeat. The whole picture is 4108 x 1024 = 4206592 bytes.
	const int width = 1027; // rows of 4108 bytes: each starts at another alignment
	const int height = 1024;
	const std::string pixels = NoisePixels(width, height, 11, false);
	std::string top = MakeTarga(pixels, width, height);
	std::string bottom = top;
	// Byte 17 is the image descriptor; 0 means bottom row first. The pixel bytes stay the same, so
	// this file now describes the picture upside down.
	bottom[17] = 0;
	fs.AddFile("pics/top.tga", top);
	fs.AddFile("pics/bottom.tga", bottom);
	std::string flipped;
	// Builds the expected picture by hand, last row first, so that it does not depend on any
	// flipping code of the engine.
	for (int row = height - 1; row >= 0; row--) {
		flipped += pixels.substr(static_cast<size_t>(row) * width * 4, static_cast<size_t>(width) * 4);
	}
	const std::string gotTop = Load("pics/top.tga");
	// Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of over four million
	// bytes on a failure; FirstDifference gives the useful part.
	EXPECT_TRUE(gotTop == pixels) << FirstDifference(gotTop, pixels);
	const std::string gotBottom = Load("pics/bottom.tga");
	EXPECT_TRUE(gotBottom == flipped) << FirstDifference(gotBottom, flipped);
}

// [SECTION] The loading entry

using LoadImageRules = zxImageTest;

// The files are laid out so that each request can succeed or fail for one reason only. Several
// names share the same Targa bytes, so equal pixels show that a reader ran, and the distinct
// timestamps tell a from b.
TEST_F(LoadImageRules, NamesExtensionsAndFallback) {
	const std::string pixels = NoisePixels(4, 4, 3, false);
	const std::string tga = MakeTarga(pixels, 4, 4);
	fs.AddFile("pics/a.tga", tga, 1000);
	fs.AddFile("pics/b.tga", tga, 2000);
	// The file exists under this very name, so an empty result below comes from the length rule
	// and not from a missing file.
	fs.AddFile(".tga", tga);
	// Valid Targa bytes under an unknown extension, next to a valid a.tga: the empty result below
	// shows that neither the contents nor the twin is tried.
	fs.AddFile("pics/a.png", tga);
	// There is no c.tga, so asking for it can only succeed by falling through to this bitmap.
	ASSERT_TRUE(Magick(pixels, 4, 4, "-alpha off BMP3:", "pics/c.bmp"));

	EXPECT_EQ(Load("pics/a"), pixels) << "a bare name is a Targa file";
	EXPECT_EQ(Load("PICS/A.TGA"), pixels) << "names are lower-cased";
	EXPECT_EQ(Load(".tga"), "") << "four characters or fewer load nothing";
	EXPECT_EQ(Load("pics/a.png"), "") << "an unknown extension tries no reader, not even the twin";
	EXPECT_EQ(Load("pics/b.jpg"), pixels) << "a missing .jpg loads its .tga twin";
	// Only the size is compared, 4 x 4 x 4 = 64 bytes, since the bitmap was written without the
	// noise's alpha.
	EXPECT_EQ(Load("pics/c.tga").size(), pixels.size()) << "the search reaches the bitmap reader";

	time_t t = 0;
	// Null picture and size pointers make this a pure timestamp query. b.pcx does not exist, so
	// the 2000 can only come from b.tga.
	R_LoadImage("pics/b.pcx", nullptr, nullptr, nullptr, &t, false);
	EXPECT_EQ(t, 2000) << "a timestamp query finds the twin too";
	R_LoadImage("pics/none", nullptr, nullptr, nullptr, &t, false);
	EXPECT_EQ(t, FILE_NOT_FOUND_TIMESTAMP);
}

// Through the real file system: each candidate name (the one asked for, then the twins in
// reader order) is looked for along the whole search path, the save path's folder before the
// base path's, a file in another letter case counting where it lies.
TEST_F(LoadImageRules, CandidatesInOrderThroughTheFileSystem) {
	// A 1 x 1 bitmap of 24 bits whose red is the marker.
	auto bitmap = [](char red) {
		// 54 bytes of headers plus one row: three pixel bytes padded to four make 58.
		std::string file(58, '\0');
		file[0] = 'B';
		file[1] = 'M';
		PutLe(file, 2, 58, 4);
		PutLe(file, 10, 54, 4);
		PutLe(file, 14, 40, 4);
		PutLe(file, 18, 1, 4);
		PutLe(file, 22, 1, 4);
		PutLe(file, 26, 1, 2);
		PutLe(file, 28, 24, 2);
		PutLe(file, 34, 4, 4);
		// Pixels start at 54 and are stored blue, green, red, so red is at 54 + 2 = 56.
		file[56] = red;
		return file;
	};
	auto targa = [](char red) { return MakeTarga(std::string{ red, 0, 0, '\xff' }, 1, 1); };
	struct Case {
		// Value for fs_caseSensitiveOS. With "1" a file in another letter case is found, with "0"
		// it is not.
		const char *caseCorrection;
		std::vector<std::pair<const char *, std::string>> files; // "save/..." or "base/..."
		const char *request;
		int red; // the file found; -1: none
	};
	// The red marker names the winner. In the second case a.pcx is missing, so the twins are
	// tried: a.tga is sought in both folders before a.bmp is sought in any, and the base path's
	// Targa (1) beats the save path's bitmap (2). In the next to last case save/pics/A.tga does
	// not count, because letter case is not corrected, and base/pics/a.tga (1) is loaded.
	const Case cases[] = {
		{ "1", { { "base/pics/a.tga", targa(1) }, { "save/pics/a.tga", targa(2) } }, "pics/a", 2 },
		{ "1", { { "base/pics/a.tga", targa(1) }, { "save/pics/a.bmp", bitmap(2) } }, "pics/a.pcx", 1 },
		{ "1", { { "base/pics/a.tga", targa(1) }, { "save/pics/a.bmp", bitmap(2) } }, "pics/a.bmp", 2 },
		{ "1", { { "base/pics/a.bmp", bitmap(1) }, { "base/pics/A.TGA", targa(3) } }, "pics/a.jpg", 3 },
		{ "1", { { "base/pics/a.tga", targa(1) }, { "save/pics/A.tga", targa(2) } }, "pics/a", 2 },
		{ "1", { { "base/pics/b.tga", targa(1) } }, "pics/a", -1 },
		{ "0", { { "base/pics/a.tga", targa(1) }, { "save/pics/A.tga", targa(2) } }, "pics/a", 1 },
		{ "0", { { "base/pics/A.TGA", targa(3) }, { "base/pics/a.bmp", bitmap(1) } }, "pics/a", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.request) + " with fs_caseSensitiveOS " + c.caseCorrection + " after " +
					 c.files[0].first);
		cvarSystem->SetCVarString("fs_caseSensitiveOS", c.caseCorrection);
		// Built anew for each case, after the cvar is set, so that no files from an earlier case
		// can answer the request.
		zxScratchFileSystem files;
		for (const auto &file : c.files) {
			const std::string where = file.first;
			// Both prefixes are five characters long, so one substr(5) strips either. The save
			// path's files go under save/base, the base path's under base.
			const std::string path = files.Root() + (where.compare(0, 5, "save/") == 0 ? "/save/base/" : "/base/") +
									 where.substr(5);
			std::filesystem::create_directories(std::filesystem::path(path).parent_path());
			// The temporary stream is closed at the end of the statement, so the bytes are on disk
			// before Load looks for them.
			std::ofstream(path, std::ios::binary) << file.second;
		}
		for (int pass = 0; pass < 2; pass++) { // the second from the folders' listings
			const std::string pixels = Load(c.request);
			// An empty result maps to -1, which no marker uses; otherwise the first byte is the
			// red of the single pixel.
			EXPECT_EQ(pixels.empty() ? -1 : pixels[0], c.red) << "pass " << pass;
		}
	}
	// Leaves the cvar at 1 and not at the last case's 0.
	cvarSystem->SetCVarString("fs_caseSensitiveOS", "1");
}

TEST_F(LoadImageRules, ZeroSizesAreRefused) {
	for (const auto &size : { std::make_pair(0, 5), std::make_pair(5, 0) }) {
		fs.AddFile("pics/empty.tga", MakeTarga("", size.first, size.second));
		// Starting at -1 shows that the zeros checked below were written by the load and not
		// merely left alone.
		int w = -1, h = -1;
		EXPECT_EQ(Load("pics/empty.tga", &w, &h), "");
		EXPECT_EQ(w, 0);
		EXPECT_EQ(h, 0);
	}
}

// Neither 3 nor 5 is a power of two: 3 lies between 2 and 4, 5 between 4 and 8. Rounding up
// therefore gives 4 x 8 and rounding down 2 x 4.
TEST_F(LoadImageRules, PowerOfTwoRounding) {
	const std::string pixels = NoisePixels(3, 5, 9, false);
	fs.AddFile("pics/odd.tga", MakeTarga(pixels, 3, 5));
	struct {
		const char *roundDown;
		int width, height;
	} cases[] = { { "0", 4, 8 }, { "1", 2, 4 } };
	for (const auto &c : cases) {
		cvarSystem->SetCVarString("image_roundDown", c.roundDown);
		int w = 0, h = 0;
		const std::string got = Load("pics/odd", &w, &h, true);
		EXPECT_EQ(w, c.width) << "image_roundDown " << c.roundDown;
		EXPECT_EQ(h, c.height) << "image_roundDown " << c.roundDown;
		// The pixels must match a reference resampler byte for byte, so a change to the engine's
		// filter or rounding shows here even when the sizes are right.
		const std::string want = Reference("resample", "w=3 h=5 ow=" + std::to_string(c.width) + " oh=" + std::to_string(c.height), pixels);
		EXPECT_EQ(got, want) << FirstDifference(got, want);
	}
	// Rounding to a power of two is silent; a warning is expected only when the size limit comes
	// in, as in the next test.
	EXPECT_TRUE(TestCommon().warnings.empty());
}

// Rounded up, 5000 would become 8192, but the result is held to 4096 and a warning tells of it.
// The height takes the plain path from 3 to 4.
TEST_F(LoadImageRules, WarnsWhenTheResamplerLimitsTheSize) {
	fs.AddFile("pics/wide.tga", MakeTarga(NoisePixels(5000, 3, 1, false), 5000, 3));
	// Set explicitly because the rounding test above ends with the cvar at 1, which would give
	// other sizes.
	cvarSystem->SetCVarString("image_roundDown", "0");
	int w = 0, h = 0;
	EXPECT_FALSE(Load("pics/wide", &w, &h, true).empty());
	EXPECT_EQ(w, 4096);
	EXPECT_EQ(h, 4);
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	// The message names the file that was found, with its extension, though the request had none.
	EXPECT_EQ(TestCommon().warnings[0],
			  "Texture 'pics/wide.tga' didn't have power-of-two size *and* was too big, scaled from 5000x3 to 4096x4");
}

// Pins the cvar's name, help text and flags, which users see and saved configurations depend on.
TEST(ImageFileSettings, RoundDownIsRegistered) {
	zxCVar *var = cvarSystem->Find("image_roundDown");
	ASSERT_NE(var, nullptr);
	EXPECT_STREQ(var->GetDescription(), "round bad sizes down to nearest power of two");
	EXPECT_TRUE(var->GetFlags() & CVAR_ARCHIVE);
	EXPECT_TRUE(var->GetFlags() & CVAR_BOOL);
}

// [SECTION] Malformed files

enum outcome_t { ERROR_RAISED, PRINTED, WARNED };

struct MalformedCase {
	const char *name;
	// A std::string, because most of these files contain zero bytes.
	std::string bytes;
	outcome_t outcome;
	// Compared in full, including the line end, so a reworded message must be changed here too.
	std::string message;
};

// Builds an 18-byte header and nothing more. Values are stored as given, without checks, so
// callers can claim impossible types, depths or sizes and append as much or as little data as they
// like.
std::string TargaHeaderBytes(int type, int bits, int width, int height, int idLength = 0, int colormap = 0) {
	std::string h(18, '\0');
	h[0] = static_cast<char>(idLength);
	h[1] = static_cast<char>(colormap);
	h[2] = static_cast<char>(type);
	PutLe(h, 12, static_cast<uint32_t>(width), 2);
	PutLe(h, 14, static_cast<uint32_t>(height), 2);
	h[16] = static_cast<char>(bits);
	return h;
}

// By default this gives a consistent uncompressed bitmap; each argument can break one property. A
// negative dataBytes means "as much as the size needs", and fixSize false leaves the header's file
// size at 0.
std::string BitmapBytes(int bits, int width, int height, int compression = 0, int dataBytes = -1, bool fixSize = true) {
	// Rows are padded to whole 32-bit units. For 2 pixels of 24 bits, (48 + 31) / 32 * 4 = 8
	// bytes; two rows and the 54-byte header make 70, the number in the header size message.
	const int rowBytes = (width * bits + 31) / 32 * 4;
	std::string b(54, '\0');
	b[0] = 'B';
	b[1] = 'M';
	PutLe(b, 10, 54, 4);
	PutLe(b, 14, 40, 4);
	PutLe(b, 18, static_cast<uint32_t>(width), 4);
	PutLe(b, 22, static_cast<uint32_t>(height), 4);
	PutLe(b, 26, 1, 2);
	PutLe(b, 28, static_cast<uint32_t>(bits), 2);
	PutLe(b, 30, static_cast<uint32_t>(compression), 4);
	// Cases with a negative width or a height of INT32_MIN must pass dataBytes: a negative row
	// size would turn into a huge length, and abs cannot represent the negation of INT32_MIN. The
	// conditional evaluates abs only when no length was given.
	b += std::string(static_cast<size_t>(dataBytes >= 0 ? dataBytes : rowBytes * abs(height)), '\x40');
	if (fixSize) {
		PutLe(b, 2, static_cast<uint32_t>(b.size()), 4);
	}
	return b;
}

// Lays out a 128-byte header, the run-length data and a 768-byte palette at the very end. Bytes 8
// and 10 hold the last column and row, not the size, so xmax 6 means 7 pixels; hence messages such
// as (7 x 5) (6 x 4).
std::string PcxBytes(int xmax, int ymax, int planes, const std::string &data, int version = 5) {
	std::string p(128, '\0');
	p[0] = 10;
	p[1] = static_cast<char>(version);
	p[2] = 1;
	p[3] = 8;
	PutLe(p, 8, static_cast<uint32_t>(xmax), 2);
	PutLe(p, 10, static_cast<uint32_t>(ymax), 2);
	p[65] = static_cast<char>(planes);
	PutLe(p, 66, static_cast<uint32_t>(xmax + 1), 2);
	return p + data + std::string(768, '\x11');
}

// Only the signature and the IHDR chunk are real: 8 bits per channel with colour and alpha. The
// checksum is left at zero and no image data follows, so the file serves to test what is decided
// from the claimed size alone.
std::string PngClaiming(uint32_t width, uint32_t height) {
	std::string png("\x89PNG\r\n\x1a\n", 8);
	std::string ihdr("\x00\x00\x00\x0dIHDR", 8);
	std::string dims(8, '\0');
	// PNG stores numbers with the high byte first, unlike the other headers here: 20000 is written
	// as 00 00 4e 20.
	for (int i = 0; i < 4; i++) {
		dims[i] = static_cast<char>(width >> (24 - 8 * i));
		dims[4 + i] = static_cast<char>(height >> (24 - 8 * i));
	}
	return png + ihdr + dims + std::string("\x08\x06\x00\x00\x00", 5) + std::string(4, '\0') + std::string(64, '\0');
}

// A JPEG header claiming a width x height grey picture, up to the start of its (absent)
// scan data.
std::string JpegClaiming(int width, int height) {
	std::string j("\xff\xd8\xff\xc0\x00\x0b\x08", 7);
	// The frame header holds the height before the width, each with its high byte first: 20000 x
	// 16 becomes 00 10 4e 20.
	j += static_cast<char>(height >> 8);
	j += static_cast<char>(height & 255);
	j += static_cast<char>(width >> 8);
	j += static_cast<char>(width & 255);
	j += std::string("\x01\x01\x11\x00\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 14);
	return j + std::string(64, '\0');
}

std::string FromHex(const char *hex) {
	std::string bytes;
	// Takes two digits at a time and stops at the terminator; a lone last digit is dropped.
	// Testing hex[0] first keeps hex[1] from being read past the end of the string.
	for (; hex[0] && hex[1]; hex += 2) {
		bytes += static_cast<char>(std::stoi(std::string(hex, 2), nullptr, 16));
	}
	return bytes;
}

// Builds the whole table anew on each call. The extension in a case's name decides which reader
// gets the bytes, so a new case needs a name with the right one; its index becomes a test by
// itself through the range below.
std::vector<MalformedCase> MalformedCases() {
	const std::string tgaOnly = "LoadTGA( pics/bad.tga ): ";
	// 0x8f announces a run of 16 pixels, which is the whole 4 x 4 picture, but only two of the
	// pixel's three bytes follow.
	std::string truncatedRle = TargaHeaderBytes(10, 24, 4, 4) + std::string("\x8f\x01\x02", 3);
	// 0x0f announces 16 literal pixels, 48 bytes, and only 6 follow.
	std::string rawClaimsMore = TargaHeaderBytes(10, 24, 4, 4) + std::string("\x0f\x01\x02\x03\x04\x05\x06", 7);
	// Many cases are valid but for one property, so that the intended check is the one that
	// answers. A 4 x 4 Targa of 24 bits needs 48 bytes and gets 47; a 3 x 3 bitmap needs three
	// rows of 12 bytes, 36, and gets 35. The Targa of 20000 x 1 has all its 60000 bytes, so only
	// its width can be refused.
	return {
		{ "pics/bad.tga", "short", ERROR_RAISED, tgaOnly + "incomplete file\n" },
		{ "pics/bad.tga", TargaHeaderBytes(1, 8, 2, 2), ERROR_RAISED,
		  tgaOnly + "Only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported\n" },
		{ "pics/bad.tga", TargaHeaderBytes(2, 24, 2, 2, 0, 1), ERROR_RAISED, tgaOnly + "colormaps not supported\n" },
		{ "pics/bad.tga", TargaHeaderBytes(2, 16, 2, 2), ERROR_RAISED,
		  tgaOnly + "Only 32 or 24 bit images supported (no colormaps)\n" },
		{ "pics/bad.tga", TargaHeaderBytes(3, 16, 2, 2) + std::string(8, '\0'), ERROR_RAISED,
		  tgaOnly + "illegal pixel_size '16'\n" },
		{ "pics/bad.tga", TargaHeaderBytes(2, 24, 4, 4) + std::string(47, '\0'), ERROR_RAISED, tgaOnly + "incomplete file\n" },
		{ "pics/bad.tga", TargaHeaderBytes(2, 24, 1, 1, 200) + std::string(3, '\0'), ERROR_RAISED,
		  tgaOnly + "incomplete file\n" },
		{ "pics/bad.tga", truncatedRle, ERROR_RAISED, tgaOnly + "incomplete file\n" },
		{ "pics/bad.tga", rawClaimsMore, ERROR_RAISED, tgaOnly + "incomplete file\n" },
		{ "pics/bad.tga", TargaHeaderBytes(10, 32, 16384, 16384) + std::string(8, '\0'), ERROR_RAISED,
		  tgaOnly + "incomplete file\n" },
		{ "pics/bad.tga", TargaHeaderBytes(2, 24, 20000, 1) + std::string(60000, '\0'), ERROR_RAISED,
		  tgaOnly + "20000 x 1 is larger than 16384 pixels a side\n" },

		{ "pics/bad.bmp", "XM" + BitmapBytes(24, 2, 2).substr(2), ERROR_RAISED,
		  "LoadBMP: only Windows-style BMP files supported (pics/bad.bmp)\n" },
		{ "pics/bad.bmp", BitmapBytes(24, 2, 2, 0, -1, false), ERROR_RAISED,
		  "LoadBMP: header size does not match file size (0 vs. 70) (pics/bad.bmp)\n" },
		{ "pics/bad.bmp", BitmapBytes(32, 2, 2, 3), ERROR_RAISED, "LoadBMP: only uncompressed BMP files supported (pics/bad.bmp)\n" },
		{ "pics/bad.bmp", BitmapBytes(4, 2, 2), ERROR_RAISED,
		  "LoadBMP: monochrome and 4-bit BMP files not supported (pics/bad.bmp)\n" },
		{ "pics/bad.bmp", BitmapBytes(12, 2, 2), ERROR_RAISED, "LoadBMP: illegal pixel_size '12' in file 'pics/bad.bmp'\n" },
		{ "pics/bad.bmp", BitmapBytes(24, 3, 3, 0, 35), ERROR_RAISED, "LoadBMP: pixel data past the end of the file (pics/bad.bmp)\n" },
		{ "pics/bad.bmp", BitmapBytes(24, -3, 3, 0, 36), ERROR_RAISED, "LoadBMP: bad size -3 x 3 (pics/bad.bmp)\n" },
		{ "pics/bad.bmp", BitmapBytes(24, 3, INT32_MIN, 0, 0), ERROR_RAISED, "LoadBMP: bad size 3 x 2147483648 (pics/bad.bmp)\n" },
		{ "pics/bad.bmp", "BM", ERROR_RAISED, "LoadBMP: incomplete header (pics/bad.bmp)\n" },

		{ "pics/bad.pcx", PcxBytes(6, 4, 3, std::string(105, '\x01')), PRINTED, "Bad pcx file pics/bad.pcx (7 x 5) (6 x 4)\n" },
		{ "pics/bad.pcx", PcxBytes(6, 4, 1, "", 3), PRINTED, "Bad pcx file pics/bad.pcx (7 x 5) (6 x 4)\n" },
		{ "pics/bad.pcx", PcxBytes(1999, 4, 1, ""), PRINTED, "Bad pcx file pics/bad.pcx (2000 x 5) (1999 x 4)\n" },
		{ "pics/bad.pcx", PcxBytes(6, 4, 1, "").substr(0, 800), PRINTED, "Bad pcx file pics/bad.pcx (7 x 5) (6 x 4)\n" },
		{ "pics/bad.pcx", "\x0a\x05", PRINTED, "Bad pcx file pics/bad.pcx (1 x 1) (0 x 0)\n" },
		// The last row ends in a run of 9 where 2 pixels are left.
		{ "pics/bad.pcx", PcxBytes(1, 1, 1, std::string("\x01\x02\xc9\x03", 4)), PRINTED, "PCX file pics/bad.pcx was malformed" },
		// Runs of 0 write nothing: the data ends before the picture does.
		{ "pics/bad.pcx", PcxBytes(1, 1, 1, "").substr(0, 128) + std::string(768, '\xc0'), PRINTED,
		  "PCX file pics/bad.pcx was malformed" },

		{ "pics/bad.jpg", "not a picture at all", WARNED, "stb_image was unable to load JPG pics/bad.jpg : unknown image type\n" },
		{ "pics/bad.jpg", PngClaiming(20000, 16), WARNED,
		  "stb_image was unable to load JPG pics/bad.jpg : picture larger than 16384 pixels a side\n" },
		{ "pics/bad.jpg", "", WARNED, "stb_image was unable to load JPG pics/bad.jpg : empty file\n" },
		// 16-bit PNM: this stb_image takes each sample's low byte for its high one, and read past
		// its buffer widening one to four components.
		{ "pics/bad.jpg", "P6 2 1\n65535\n" + std::string(12, '\x7f'), WARNED,
		  "stb_image was unable to load JPG pics/bad.jpg : 16-bit PNM pictures are not read\n" },
		{ "pics/bad.jpg", "P5 2 1 256\n" + std::string(4, '\x7f'), WARNED,
		  "stb_image was unable to load JPG pics/bad.jpg : 16-bit PNM pictures are not read\n" },
		// A PNM width of endless digits: stb_image builds it in an int, which wraps.
		{ "pics/bad.jpg", "P6 " + std::string(40, '5') + " 1\n255\n" + std::string(64, '\x7f'), WARNED,
		  "stb_image was unable to load JPG pics/bad.jpg : too large\n" },
		// 25 bytes of a Targa header claiming 11222 x 7214 pixels: stb_image would fill them in.
		{ "pics/bad.jpg", std::string("\x00\x00\x02\x00\xec\x00\x00\x03\x00\xe0\xfd\xff\xd6\x2b\x2e\x1c\x10\x00", 18) +
							  std::string(7, '\0'),
		  WARNED, "stb_image was unable to load JPG pics/bad.jpg : file too short for the picture it claims\n" },
		// A Huffman table of 16 x 255 codes would overrun 256-entry tables.
		{ "pics/bad.jpg", std::string("\xff\xd8\xff\xc4\x01\x13\x00", 7) + std::string(16, '\xff') + std::string(300, '\0'),
		  WARNED, "stb_image was unable to load JPG pics/bad.jpg : Bogus Huffman table definition\n" },
		{ "pics/bad.jpg", JpegClaiming(20000, 16), WARNED,
		  "stb_image was unable to load JPG pics/bad.jpg : picture larger than 16384 pixels a side\n" },
		{ "pics/bad.jpg", JpegClaiming(16, 16).substr(0, 12), WARNED,
		  "stb_image was unable to load JPG pics/bad.jpg : Invalid JPEG file structure: missing SOS marker\n" },
		// Fill bytes before the start-of-image marker: still JPEG data, which libjpeg refuses.
		{ "pics/bad.jpg", "\xff" + JpegClaiming(16, 16), WARNED,
		  "stb_image was unable to load JPG pics/bad.jpg : Not a JPEG file: starts with 0xff 0xff\n" },
		// Progressive files whose Huffman codes sent stb_image's decoder past its tables.
		{ "pics/bad.jpg",
		  FromHex("ffd8ffe000104a464946000101ffd8ffe000104a46494600010100000100010000ffdb004300030202020202030202020303"
				  "03d3d0cf9affffffffff3bffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff00000000"
				  "000000ffdb0043000a07070807060a0808080b0a0a0b0e18100e0d0d0e1d15161118231f2524221f2221262b372f26293429"
				  "212230413134393b3e3e3e252e4449433c48373d3e3bffdb0043010a0b0b0e0d0e1c10101c3b2822283b3b3b3b3b3b3b3b3b"
				  "3b3b3b3b3b3b3b3b3b3b3b3b3b3b3b3b3b3b513b3b3b3b3b3b3b3b3b3b3b3b3b3b3b3b3b3b9a003b3b3b3bffc20011080010"
				  "001803012200021101031101ffc400160001010001000000000000000000000000010304ffc4001401010000000000000000"
				  "0000000000000000ffda000c030100021003100000d1ffda0008010201013f10a53a12f617cc033b001d1001010002010500"
				  "000000000000000000011100615121418191a1ffda000801010001ffffffffff3fffff10"),
		  WARNED, "stb_image was unable to load JPG pics/bad.jpg : Invalid progressive parameters Ss=0 Se=0 Ah=13 Al=1\n" },
		{ "pics/bad.jpg",
		  FromHex("ffd8ffe000104a464946104a464946020101000001494600010606055b070706080a100a0a09090a14fb0e0f0c3b3b3f3b3b"
				  "3b3b3bffc20011080010001003012200021101031101ffc400160001010100000000000000000000000000010304ffc40014"
				  "010100000000000000000000000000000000ffda000c030100021003100000018320000000001910010003011101031101ff"
				  "c400160001010100000000000000000000000000010304ffc40014010100000000000000000000000000000000ffda000c03"
				  "010002100310000001832000000000191001000301010000000000000000000000010002041303ffda0008010100010502e7"
				  "9428282828282828"),
		  WARNED, "stb_image was unable to load JPG pics/bad.jpg : Quantization table 0x00 was not defined\n" },
	};
}

// The parameter is an index into MalformedCases().
class ImageFileErrors : public zxImageTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ImageFileErrors, ReportsAndLoadsNothing) {
	// A copy, not a reference: the vector is a temporary that is gone at the end of this
	// statement.
	const MalformedCase c = MalformedCases()[GetParam()];
	fs.AddFile(c.name, c.bytes);
	byte *pic = nullptr;
	int w = -1, h = -1;
	std::string raised;
	// The reader itself: the loading entry would try it twice.
	zxStr ext;
	zxStr(c.name).ExtractFileExtension(ext);
	try {
		// Looks the reader up by extension in the engine's own table and calls it directly with a
		// null timestamp pointer.
		for (const imageExtToLoader_t &loader : imageLoaders) {
			if (ext == loader.ext) {
				loader.load(c.name, &pic, &w, &h, nullptr);
			}
		}
	} catch (const zxException &e) {
		// Kept for the switch below, which also needs to see that nothing was raised when a reader
		// is meant to print or warn.
		raised = e.error;
	}
	// Holds for all three outcomes: a reader that reports a bad file must not hand out a picture.
	EXPECT_EQ(pic, nullptr);
	switch (c.outcome) {
	case ERROR_RAISED: EXPECT_EQ(raised, c.message); break;
	case PRINTED:
		EXPECT_EQ(raised, "");
		EXPECT_EQ(TestCommon().printed, c.message);
		break;
	case WARNED:
		EXPECT_EQ(raised, "");
		ASSERT_EQ(TestCommon().warnings.size(), 1u) << TestCommon().printed;
		EXPECT_EQ(TestCommon().warnings[0], c.message);
		break;
	}
	if (pic) {
		R_StaticFree(pic);
	}
}

// The count is taken from the table itself, so added cases run without a number to update. The end
// of the range is exclusive.
INSTANTIATE_TEST_SUITE_P(ImageFileReaders, ImageFileErrors, ::testing::Range<size_t>(0, MalformedCases().size()));

using PcxFile = zxImageTest;

// A run past the end of a row is cut there, as the next row would overwrite it.
TEST_F(PcxFile, RunsAreCutAtTheRowEnd) {
	// In a PCX byte the top two bits mark a run and the low six hold its length: 0xc3 is a run of
	// 3, here of the value 5. Two fill row 0 and the third is dropped. Bytes below 0xc0 stand for
	// themselves.
	std::string data("\xc3\x05\x06\x07", 4); // row 0: run of 3 over a 2-wide row; row 1: 6, 7
	std::string file = PcxBytes(1, 1, 1, data);
	for (int i = 0; i < 8; i++) {
		// The palette is the last 768 bytes, three for each entry. With red set to ten times the
		// index, the red values checked below name the entry: 50 for 5, 60 for 6, 70 for 7.
		file[file.size() - 768 + 3 * i] = static_cast<char>(i * 10); // red of entry i
	}
	fs.AddFile("pics/cut.pcx", file);
	const std::string got = Load("pics/cut.pcx");
	ASSERT_EQ(got.size(), 16u);
	EXPECT_EQ(static_cast<unsigned char>(got[0]), 50);
	EXPECT_EQ(static_cast<unsigned char>(got[4]), 50);
	// The first pixel of row 1. It would be 50 if the run had spilled over the row end.
	EXPECT_EQ(static_cast<unsigned char>(got[8]), 60);
	EXPECT_EQ(static_cast<unsigned char>(got[12]), 70);
}

// [SECTION] Writers

using TargaWriter = zxImageTest;

// Checks the writers against an independent reader, so an error that the engine's writer and
// reader had in common would still show. Both writers are tried with and without the vertical
// flip.
TEST_F(TargaWriter, ImageMagickReadsWhatIsWritten) {
	const std::string pixels = NoisePixels(6, 3, 5, false);
	R_WriteTGA("shots/top.tga", reinterpret_cast<const byte *>(pixels.data()), 6, 3, false);
	R_WriteTGA("shots/bottom.tga", reinterpret_cast<const byte *>(pixels.data()), 6, 3, true);
	EXPECT_EQ(MagickPixels(Scratch("shots/top.tga")), pixels);
	// Flipped: the data's first row is the picture's bottom row.
	const std::string flipped = Reference("vflip", "w=6 h=3", pixels);
	EXPECT_EQ(MagickPixels(Scratch("shots/bottom.tga")), flipped);
	EXPECT_EQ(Load("shots/top.tga"), pixels) << "our reader reads it back";

	std::string palette(768, '\0');
	for (int i = 0; i < 768; i++) {
		palette[i] = static_cast<char>((i * 37) & 255);
	}
	// NoisePixels gives four bytes per pixel; the first ten bytes serve as the 5 x 2 palette
	// indices.
	const std::string indices = NoisePixels(5, 2, 8, false).substr(0, 10);
	std::string expected;
	// Read as unsigned char, as an index above 127 would otherwise turn negative. The highest
	// index, 255, takes the palette's bytes 765 to 767.
	for (unsigned char index : indices) {
		expected += palette.substr(index * 3, 3) + "\xff";
	}
	R_WritePalTGA("shots/pal.tga", reinterpret_cast<const byte *>(indices.data()),
				  reinterpret_cast<const byte *>(palette.data()), 5, 2, false);
	EXPECT_EQ(MagickPixels(Scratch("shots/pal.tga")), expected);
	R_WritePalTGA("shots/palflip.tga", reinterpret_cast<const byte *>(indices.data()),
				  reinterpret_cast<const byte *>(palette.data()), 5, 2, true);
	// A row is 5 x 4 = 20 bytes, so swapping the two halves turns the two-row picture upside down.
	EXPECT_EQ(MagickPixels(Scratch("shots/palflip.tga")), expected.substr(20) + expected.substr(0, 20));
}

// The header's sides are 16 bits: a larger picture would be written as another size.
TEST_F(TargaWriter, RefusesSidesTheHeaderCannotHold) {
	// Four bytes stand in for pictures of 65536 and 70000 pixels, so the writers have to refuse
	// before they read any pixels.
	const byte pixel[4] = { 1, 2, 3, 4 };
	// 65536 is the first side that does not fit: its low 16 bits are 0. In the same way 70000
	// would be stored as 4464.
	R_WriteTGA("shots/wide.tga", pixel, 65536, 1, false);
	R_WritePalTGA("shots/widepal.tga", pixel, pixel, 1, 70000, false);
	// DiskFile is expected to be empty: a refused picture must not leave even a header behind.
	EXPECT_EQ(fs.DiskFile("shots/wide.tga"), "");
	EXPECT_EQ(fs.DiskFile("shots/widepal.tga"), "");
	ASSERT_EQ(TestCommon().warnings.size(), 2u);
	EXPECT_EQ(TestCommon().warnings[0], "Targa file shots/wide.tga cannot hold 65536 x 1 pixels");
	EXPECT_EQ(TestCommon().warnings[1], "Targa file shots/widepal.tga cannot hold 1 x 70000 pixels");
}

// Output callback for stb_image_write. It appends, since the writer may deliver a file in several
// pieces; context is the std::string that collects them.
void CollectBytes(void *context, void *data, int size) {
	static_cast<std::string *>(context)->append(static_cast<const char *>(data), static_cast<size_t>(size));
}

TEST_F(TargaWriter, PngThroughTheDeflateHookReadsBackIdentically) {
	const std::string pixels = NoisePixels(33, 17, 4, false);
	std::string png;
	// The last argument is the row stride, 33 x 4 = 132 bytes.
	ASSERT_TRUE(stbi_write_png_to_func(CollectBytes, &png, 33, 17, 4, pixels.data(), 33 * 4));
	int w = 0, h = 0, comp = 0;
	// The final 4 asks for four components whatever the file holds, so the result can be compared
	// with the RGBA source.
	stbi_uc *back = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(png.data()), static_cast<int>(png.size()), &w, &h, &comp, 4);
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(back), pixels.size()), pixels);
	stbi_image_free(back);
	// A second, independent decoder reads the same bytes, so the hook's stream has to be valid
	// beyond what stb_image accepts.
	EXPECT_EQ(MagickPixels("png:" + Write("shot.png", png)), pixels);
}

// [SECTION] Cube maps

// Each face is its own noise; the picture loaded for face i.
std::string FacePixels(int i, int size) {
	// Seeds 100 to 105 give six different pictures, so a face loaded into the wrong place cannot
	// pass unnoticed.
	return NoisePixels(size, size, 100 + static_cast<unsigned>(i), false);
}

struct CubeCase {
	cubeFiles_t kind;
	// Name endings, with extension, in the order in which the faces must come out in pics.
	const char *faces[6];
	const char *magickOps[6]; // -transpose: exchange, -flop: horizontal flip, -flip: vertical flip
};

class CubeImageSets : public zxImageTest, public ::testing::WithParamInterface<CubeCase> {};

// Writes six different faces, loads them as a set and compares each with its source after
// ImageMagick has applied the expected turn. This checks the order, the orientation, the size and
// the reported time together.
TEST_P(CubeImageSets, FacesLoadInOrderAndTurn) {
	const CubeCase &c = GetParam();
	const int size = 4;
	for (int i = 0; i < 6; i++) {
		// The remainder applies before the addition, so the times are 100, 102, 104, 101, 103 and
		// 100. The newest is the third face, so taking the first or the last face's time would
		// fail.
		fs.AddFile(std::string("env/sky") + c.faces[i], MakeTarga(FacePixels(i, size), size, size), 100 + i * 7 % 5);
	}
	byte *pics[6];
	int got = 0;
	time_t timestamp = 0;
	ASSERT_TRUE(R_LoadCubeImages("env/sky", c.kind, pics, &got, &timestamp));
	EXPECT_EQ(got, size);
	EXPECT_EQ(timestamp, 104) << "the newest face's time";
	for (int i = 0; i < 6; i++) {
		ASSERT_NE(pics[i], nullptr) << c.faces[i];
		const std::string face = Take(pics[i], size * size * 4);
		std::string want = FacePixels(i, size);
		if (c.magickOps[i][0]) {
			// The 4x4 in the command must follow size above. ImageMagick applies the operations
			// from left to right, which matters for the faces that are transposed first and then
			// flipped.
			want = RunCommand("convert -size 4x4 -depth 8 rgba:" + Write("face.rgba", want) + " " + c.magickOps[i] + " rgba:-");
		}
		EXPECT_EQ(face, want) << "face " << i << " (" << c.faces[i] << "): " << FirstDifference(face, want);
	}
}

// Native faces stay as stored. CF_CAMERA_ALT and CF_CAMERA_SOURCE share the same six turns under
// different names; CF_CAMERA differs from them in its last two, which are transposed.
INSTANTIATE_TEST_SUITE_P(
	CubeImage, CubeImageSets,
	::testing::Values(
		CubeCase{ CF_NATIVE, { "_px.tga", "_nx.tga", "_py.tga", "_ny.tga", "_pz.tga", "_nz.tga" }, { "", "", "", "", "", "" } },
		CubeCase{ CF_CAMERA,
				  { "_forward.tga", "_back.tga", "_left.tga", "_right.tga", "_up.tga", "_down.tga" },
				  { "-transpose", "-transpose -flop -flip", "-flip", "-flop", "-transpose", "-transpose" } },
		CubeCase{ CF_CAMERA_ALT,
				  { "_right.tga", "_left.tga", "_front.tga", "_back.tga", "_up.tga", "_down.tga" },
				  { "-transpose", "-transpose -flop -flip", "-flip", "-flop", "-flip", "-flop" } },
		CubeCase{ CF_CAMERA_SOURCE,
				  { "bk.tga", "dn.tga", "ft.tga", "lf.tga", "rt.tga", "up.tga" },
				  { "-transpose", "-transpose -flop -flip", "-flip", "-flop", "-flip", "-flop" } }));

using CubeImageFailures = zxImageTest;

TEST_F(CubeImageFailures, MismatchedMissingAndTooLong) {
	const char *faces[6] = { "_px", "_nx", "_py", "_ny", "_pz", "_nz" };
	for (int i = 0; i < 6; i++) {
		// Face 3 is 2 x 2 among faces of 4 x 4.
		const int size = i == 3 ? 2 : 4;
		fs.AddFile(std::string("env/mis") + faces[i] + ".tga", MakeTarga(FacePixels(i, size), size, size), 50);
		// The second set lacks face 4 entirely. A set that is only partly there fails with the
		// same warning as one with mixed sizes.
		if (i != 4) {
			fs.AddFile(std::string("env/gap") + faces[i] + ".tga", MakeTarga(FacePixels(i, 4), 4, 4), 50);
		}
	}
	for (const char *name : { "env/mis", "env/gap" }) {
		// Each name must give exactly one warning, so those of the previous round are cleared.
		TestCommon().Reset();
		byte *pics[6];
		time_t timestamp = 1;
		// The size pointer may be null, also when loading fails.
		EXPECT_FALSE(R_LoadCubeImages(name, CF_NATIVE, pics, nullptr, &timestamp)) << name;
		EXPECT_EQ(timestamp, 0);
		// The faces loaded before the failure must be gone too: a caller gets six null pointers
		// and has nothing to free.
		for (byte *p : pics) {
			EXPECT_EQ(p, nullptr);
		}
		ASSERT_EQ(TestCommon().warnings.size(), 1u);
		EXPECT_EQ(TestCommon().warnings[0], std::string("Mismatched sizes on cube map '") + name + "'");
	}

	byte *pics[6];
	int size = -1;
	time_t timestamp = 1;
	// A wholly absent set is not a mismatch: the call succeeds, with size 0, time 0 and no
	// pictures, so callers cannot rely on the return value alone.
	EXPECT_TRUE(R_LoadCubeImages("env/none", CF_CAMERA, pics, &size, &timestamp)) << "six missing faces";
	EXPECT_EQ(size, 0);
	EXPECT_EQ(timestamp, 0);
	for (byte *p : pics) {
		EXPECT_EQ(p, nullptr);
	}

	// A face whose reader raises an error takes the faces loaded before it along (the leak
	// check at exit sees any left).
	for (int i = 0; i < 6; i++) {
		// Face 2 is too short for a Targa header, so its reader throws after faces 0 and 1 have
		// been loaded.
		fs.AddFile(std::string("env/bad") + faces[i] + ".tga", i == 2 ? std::string("short") : MakeTarga(FacePixels(i, 4), 4, 4));
	}
	EXPECT_ANY_THROW(R_LoadCubeImages("env/bad", CF_NATIVE, pics, &size, &timestamp));

	// A name cut to fit would load some other file.
	const std::string longName = "env/" + std::string(248, 'x');
	fs.AddFile(longName.substr(0, 255), MakeTarga(FacePixels(0, 4), 4, 4));
	TestCommon().Reset();
	EXPECT_FALSE(R_LoadCubeImages(longName.c_str(), CF_CAMERA_SOURCE, pics, &size, &timestamp));
	// One warning for the whole set, naming the base name without a face's ending.
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], "Cube map name '" + longName + "' is too long");
}

} // namespace
