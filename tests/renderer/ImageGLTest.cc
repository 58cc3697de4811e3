// Image upload and precompressed images on the real driver (Mesa llvmpipe under a private
// Xvfb, see tests/support/with-xvfb): textures are read back with glGetTexLevelParameteriv
// and glGetTexImage, DDS fixtures come from ImageMagick (make_dds.sh beside this file) and
// the files the engine writes are decoded by ImageMagick again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "renderer/Image.h"
#include "renderer/ImageDDS.h"
#include "renderer/RenderLocal.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/ImageUploadSupport.h"
#include "tests/support/TestGL.h"

namespace {

// Written once by SetUpTestSuite and asserted in SetUp, so a driver that does not start fails each
// test with the text kept in glError, before the test body makes a GL call.
bool glStarted = false;
std::string glError;

// Each test puts one image into OpenGL, through Upload, a cube or scratch call, a DDS file or a
// full load, and then asks the driver what it holds. Level and ReadLevel work on whatever texture
// is bound to the target, not on the image member, so the texture under test has to be the bound
// one when they run.
class ImageGL : public zxImageTest {
public:
	static void SetUpTestSuite() {
		// gtest calls SetUpTestSuite again for every round of --gtest_repeat in the same process;
		// the flag keeps the context start and the manager's Init to one attempt, failed or not.
		static bool tried = false;
		if (!tried) {
			tried = true;
			glStarted = StartTestGL(640, 480, glError);
			if (glStarted) {
				globalImages->Init();
				globalImages->ReloadAllImages();
			}
		}
	}

protected:
	void SetUp() override {
		zxImageTest::SetUp();
		ASSERT_TRUE(glStarted) << glError;
		ResetTextureUnits();
		// This name ties the image to textures/gl.tga and dds/textures/gl.dds, the paths the tests
		// write and delete. Change them together or the loads find nothing.
		image.imgName = "textures/gl";
		image.filter = TF_DEFAULT;
		cvars.Set("image_usePrecompressedTextures", "1");
		cvars.Set("image_useNormalCompression", "2");
		// Mesa's S3TC and BPTC compressors run on the processor: fixtures stay small.
	}
	void TearDown() override {
		// The purge comes first, while the test's settings still stand, so that the next test
		// starts without this one's texture.
		image.PurgeImage();
		cvars.Restore();
		ResetTextureUnits();
		zxImageTest::TearDown();
	}

	// A level that was never specified has width 0, and v starts at 0 too, so the tests read a
	// width of 0 as "the chain ends before this level".
	GLint Level(GLenum target, int level, GLenum name) {
		GLint v = 0;
		qglGetTexLevelParameteriv(target, level, name, &v);
		return v;
	}
	// A level as 8-bit RGBA, rows packed.
	std::string ReadLevel(GLenum target, int level) {
		const GLint w = Level(target, level, GL_TEXTURE_WIDTH), h = Level(target, level, GL_TEXTURE_HEIGHT);
		std::string out(static_cast<size_t>(w) * h * 4, '\0');
		qglPixelStorei(GL_PACK_ALIGNMENT, 1);
		// The driver unpacks compressed formats here, and a format without alpha reads back with
		// alpha 255. That is why the callers can compare each format with plain RGBA pixels.
		qglGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, &out[0]);
		return out;
	}
	// The stored blocks as they are, without decoding. A 16 x 16 BPTC level is 4 x 4 blocks of 16
	// bytes, so 256 bytes.
	std::string ReadCompressed(int level) {
		const GLint size = Level(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE);
		std::string out(static_cast<size_t>(size), '\0');
		qglGetCompressedTexImageARB(GL_TEXTURE_2D, level, &out[0]);
		return out;
	}
	// Down-sizing is refused (the false argument), so the size passed in is the size expected at
	// level 0.
	void Upload(const std::string &pic, int w, int h, textureDepth_t depth, textureRepeat_t repeat = TR_REPEAT) {
		image.GenerateImage(reinterpret_cast<const byte *>(pic.data()), w, h, TF_DEFAULT, false, repeat, depth);
	}
	std::string FixturePixels(const std::string &file) { return MagickPixels(file); }
	// Writes the raw pixels to a scratch file and has the script turn them into the DDS file at
	// the path the image member loads from. The script's error text is folded into its output, and
	// the exit status decides whether it worked.
	std::string MakeFixture(const std::string &pixels, int w, int h, const char *compression, const char *mipmaps) {
		const std::string raw = Write("fixture.rgba", pixels);
		const std::string out = Scratch("dds/textures/gl.dds");
		int status = 0;
		RunCommand(std::string(NORV_SOURCE_ROOT "tests/renderer/make_dds.sh ") + raw + " " + std::to_string(w) + " " +
					   std::to_string(h) + " " + compression + " " + mipmaps + " " + out + " 2>&1",
				   &status);
		// EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
		// cannot stand in a function that returns a string.
		EXPECT_EQ(status, 0) << "make_dds.sh failed";
		return out;
	}
	// Largest difference of one channel, 0 to 255. Buffers of unequal size give 1000, which is
	// above every tolerance used here, so a wrong size cannot pass as a close match.
	static int MaxDifference(const std::string &a, const std::string &b, bool rgbOnly) {
		if (a.size() != b.size()) {
			return 1000;
		}
		int worst = 0;
		for (size_t i = 0; i < a.size(); i++) {
			if (rgbOnly && i % 4 == 3) {
				continue;
			}
			// Plain char may be signed: 250 and 2 must differ by 248, but as signed values they
			// would be -6 and 2 and differ by 8.
			const int d = std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
			worst = d > worst ? d : worst;
		}
		return worst;
	}

	zxCVarScope cvars;
	zxImage image;
};

TEST_F(ImageGL, FormatsAsTheDriverStoresThem) {
	struct formatCase_t {
		textureDepth_t depth;
		const char *useCompression;
		bool opaque;
		GLenum expected;
	};
	// The rows vary one thing at a time: the compression setting, the alpha of the picture and the
	// depth class. Opaque diffuse gets DXT1 at setting 1 and BPTC at 2, alpha turns DXT1 into
	// DXT3, and high quality stays uncompressed at both settings tried.
	const formatCase_t cases[] = {
		{ TD_DIFFUSE, "1", true, GL_COMPRESSED_RGB_S3TC_DXT1_EXT },
		{ TD_DIFFUSE, "2", true, GL_COMPRESSED_RGBA_BPTC_UNORM },
		{ TD_DIFFUSE, "0", true, GL_RGB8 },
		{ TD_DIFFUSE, "1", false, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT },
		{ TD_BUMP, "1", false, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT },
		{ TD_HIGH_QUALITY, "1", false, GL_RGBA8 },
		{ TD_HIGH_QUALITY, "0", false, GL_RGBA8 },
	};
	for (const formatCase_t &c : cases) {
		cvars.Set("image_useCompression", c.useCompression);
		Upload(NoisePixels(16, 16, 4, c.opaque), 16, 16, c.depth);
		// First the format the engine chose, then the one the driver reports for the stored level;
		// the two could differ if the driver substituted another.
		EXPECT_EQ(image.internalFormat, static_cast<int>(c.expected)) << "row " << (&c - cases);
		EXPECT_EQ(Level(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.expected))
			<< "row " << (&c - cases);
		// 16 >> 4 = 1: the fifth level is the last of a full chain.
		EXPECT_EQ(Level(GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH), 1);
		EXPECT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));
	}
}

TEST_F(ImageGL, MipLevelsAreTheRMipMapChain) {
	cvars.Set("image_useCompression", "0");
	const std::string pic = NoisePixels(32, 16, 9, false);
	Upload(pic, 32, 16, TD_HIGH_QUALITY);
	std::string expected = pic;
	int w = 32, h = 16;
	// 32 x 16 gives six levels: 32x16, 16x8, 8x4, 4x2, 2x1 and 1x1. The storage is uncompressed,
	// so every level must match the processor's reduction byte for byte, each one made from the
	// level before.
	for (int level = 0; level < 6; level++) {
		EXPECT_EQ(Level(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH), w);
		EXPECT_EQ(Level(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT), h);
		EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, level), expected) << "level " << level;
		if (w > 1 || h > 1) {
			// The byte count uses halved sides that stop at 1: from 2 x 1 the next level is 1 x 1,
			// 4 bytes.
			expected = Take(R_MipMap(reinterpret_cast<const byte *>(expected.data()), w, h, false),
							static_cast<size_t>(w > 1 ? w / 2 : 1) * (h > 1 ? h / 2 : 1) * 4);
		}
		w = w > 1 ? w / 2 : 1;
		h = h > 1 ? h / 2 : 1;
	}
	EXPECT_EQ(Level(GL_TEXTURE_2D, 6, GL_TEXTURE_WIDTH), 0);

	// Down-sized: 1024 x 512 becomes 256 x 128 with 9 levels.
	cvars.Set("image_downSize", "1");
	cvars.Set("image_downSizeLimit", "0");
	// The temporary string lives until the end of the full expression, so its data stays valid for
	// the whole GenerateImage call.
	image.GenerateImage(reinterpret_cast<const byte *>(NoisePixels(1024, 512, 2, true).data()), 1024, 512, TF_DEFAULT,
						true, TR_REPEAT, TD_DEFAULT);
	EXPECT_EQ(Level(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 256);
	EXPECT_EQ(Level(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 128);
	EXPECT_EQ(Level(GL_TEXTURE_2D, 8, GL_TEXTURE_WIDTH), 1);
	EXPECT_EQ(Level(GL_TEXTURE_2D, 9, GL_TEXTURE_WIDTH), 0);
}

TEST_F(ImageGL, NormalMapSwapAndZeroBorders) {
	cvars.Set("image_useCompression", "0");
	const std::string pic = NoisePixels(16, 16, 3, false);
	Upload(pic, 16, 16, TD_BUMP);
	const std::string level0 = ReadLevel(GL_TEXTURE_2D, 0);
	ASSERT_EQ(level0.size(), pic.size());
	// With image_useNormalCompression at 2 from SetUp, the red of a normal map moves to alpha and
	// red itself becomes 0.
	for (size_t i = 0; i < pic.size(); i += 4) {
		ASSERT_EQ(level0[i], 0);
		ASSERT_EQ(level0[i + 3], pic[i]);
	}

	Upload(pic, 16, 16, TD_HIGH_QUALITY, TR_CLAMP_TO_ZERO);
	for (int level = 0; level < 5; level++) {
		const int w = 16 >> level;
		const std::string texels = ReadLevel(GL_TEXTURE_2D, level);
		for (int y = 0; y < w; y++) {
			for (int x = 0; x < w; x++) {
				// The border must be black and opaque on each level, not just the first. From the
				// 2 x 2 level down every texel is a border texel.
				if (x == 0 || y == 0 || x == w - 1 || y == w - 1) {
					const byte *t = reinterpret_cast<const byte *>(texels.data()) + (y * w + x) * 4;
					ASSERT_TRUE(t[0] == 0 && t[1] == 0 && t[2] == 0 && t[3] == 255) << "level " << level;
				}
			}
		}
	}
	GLint wrap = 0;
	qglGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
	// The zero outside the picture comes from the border texels, which edge clamping repeats, and
	// not from a wrap mode of its own.
	EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
}

TEST_F(ImageGL, CopyFramebufferRepeatsTheEdge) {
	cvars.Set("image_useCompression", "0");
	Upload(NoisePixels(16, 16, 1, true), 16, 16, TD_HIGH_QUALITY);
	// A picture in the back buffer, read back as the driver holds it.
	const std::string screen = NoisePixels(640, 480, 11, true);
	qglMatrixMode(GL_PROJECTION);
	qglLoadIdentity();
	qglMatrixMode(GL_MODELVIEW);
	qglLoadIdentity();
	qglDrawBuffer(GL_BACK);
	// With both matrices at identity, (-1, -1) is the lower left corner of the view, so the
	// picture lands on the pixels that glReadPixels fetches from (0, 0).
	qglRasterPos2f(-1.0f, -1.0f);
	qglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	qglDrawPixels(640, 480, GL_RGBA, GL_UNSIGNED_BYTE, screen.data());
	std::string back(640 * 480 * 4, '\0');
	qglReadBuffer(GL_BACK);
	qglPixelStorei(GL_PACK_ALIGNMENT, 1);
	qglReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, &back[0]);

	image.CopyFramebuffer(0, 0, 640, 480, false);
	// 640 x 480 is held in the next powers of two, 1024 x 512. This is why texel steps 1024 to a
	// row and pixel steps 640; both return three bytes and leave alpha out.
	ASSERT_EQ(Level(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 1024);
	ASSERT_EQ(Level(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 512);
	const std::string tex = ReadLevel(GL_TEXTURE_2D, 0);
	auto texel = [&tex](int x, int y) { return tex.substr((static_cast<size_t>(y) * 1024 + x) * 4, 3); };
	auto pixel = [&back](int x, int y) { return back.substr((static_cast<size_t>(y) * 640 + x) * 4, 3); };
	for (int y = 0; y < 480; y += 7) {
		for (int x = 0; x < 640; x += 13) {
			ASSERT_EQ(texel(x, y), pixel(x, y)) << x << "," << y;
		}
		// The first column past the picture repeats its last one, so linear filtering at the edge
		// does not blend in unrelated texels. The loop below asks the same of row 480.
		ASSERT_EQ(texel(640, y), pixel(639, y)) << "column at row " << y;
	}
	for (int x = 0; x < 640; x += 5) {
		ASSERT_EQ(texel(x, 480), pixel(x, 479)) << "row at column " << x;
	}
	EXPECT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ImageGL, CubeMapsAndScratchFaces) {
	cvars.Set("image_useCompression", "0");
	std::vector<std::string> faces;
	const byte *pics[6];
	for (int face = 0; face < 6; face++) {
		faces.push_back(NoisePixels(32, 32, 20 + face, true));
		// The pointers outlive later push_back calls: when the vector grows, its strings are
		// moved, and a moved string of 4096 bytes keeps its heap buffer.
		pics[face] = reinterpret_cast<const byte *>(faces.back().data());
	}
	zxImage *cube = &image;
	cube->GenerateCubeImage(pics, 32, TF_LINEAR, false, TD_HIGH_QUALITY);
	ASSERT_EQ(cube->type, TT_CUBIC);
	EXPECT_EQ(cube->internalFormat, GL_RGB8);
	for (int face = 0; face < 6; face++) {
		const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
		// Colour only, because the faces are stored as RGB8 and their alpha is not kept.
		EXPECT_EQ(MaxDifference(ReadLevel(target, 0), faces[face], true), 0) << "face " << face;
		byte *half = R_MipMap(pics[face], 32, 32, false);
		EXPECT_EQ(MaxDifference(ReadLevel(target, 1), Take(half, 16 * 16 * 4), true), 0) << "face " << face;
		EXPECT_EQ(Level(target, 5, GL_TEXTURE_WIDTH), 1);
	}

	std::string data = NoisePixels(64, 384, 5, true);
	// A strip six times as high as wide is read as six faces stacked downwards. Face k starts at
	// byte k * 64 * 64 * 4, so face 5 at 81920.
	cube->UploadScratch(reinterpret_cast<const byte *>(data.data()), 64, 384);
	EXPECT_EQ(cube->uploadWidth, 64);
	for (int face = 0; face < 6; face++) {
		const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
		ASSERT_EQ(Level(target, 0, GL_TEXTURE_WIDTH), 64);
		const std::string texels = ReadLevel(target, 0);
		EXPECT_EQ(MaxDifference(texels, data.substr(static_cast<size_t>(face) * 64 * 64 * 4, 64 * 64 * 4), true), 0)
			<< "face " << face;
	}
	// The same size again: the faces are updated in place.
	data = NoisePixels(64, 384, 6, true);
	cube->UploadScratch(reinterpret_cast<const byte *>(data.data()), 64, 384);
	EXPECT_EQ(MaxDifference(ReadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5, 0), data.substr(5 * 64 * 64 * 4), true), 0);
	EXPECT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ImageGL, ImageMagickFilesUpload) {
	struct ddsCase_t {
		const char *compression, *mipmaps;
		bool alphaPixels;
		bool opaque;
		GLenum internalFormat;
		int levels;
		int tolerance; // against ImageMagick's decoding of level 0
	};
	const ddsCase_t cases[] = {
		{ "dxt1", "chain", false, true, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 5, 8 },
		{ "dxt1", "chain", true, true, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 5, 8 },
		{ "dxt5", "0", false, false, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 1, 8 },
		{ "none", "chain", false, false, GL_RGBA8, 5, 0 },
	};
	for (const ddsCase_t &c : cases) {
		const std::string pic = NoisePixels(16, 16, 8, c.opaque);
		const std::string path = MakeFixture(pic, 16, 16, c.compression, c.mipmaps);
		if (c.alphaPixels) {
			std::string file = fs.DiskFile("dds/textures/gl.dds");
			// Byte 80 is the low byte of the pixel format flags in a DDS header. With the alpha
			// flag set, the same DXT1 blocks must load as the RGBA kind of DXT1.
			file[80] = static_cast<char>(file[80] | DDSF_ALPHAPIXELS);
			Write("dds/textures/gl.dds", file);
		}
		image.PurgeImage();
		// Put back for each row, because loading a file with a single level changes the filter to
		// TF_LINEAR. The cleared timestamp and the purge likewise drop what the row before left.
		image.filter = TF_DEFAULT;
		image.timestamp = 0;
		ASSERT_TRUE(image.CheckPrecompressedImage(true)) << c.compression << " " << TestCommon().warnings.size();
		EXPECT_EQ(Level(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.internalFormat))
			<< c.compression;
		EXPECT_EQ(Level(GL_TEXTURE_2D, c.levels - 1, GL_TEXTURE_WIDTH), 16 >> (c.levels - 1)) << c.compression;
		EXPECT_EQ(Level(GL_TEXTURE_2D, c.levels, GL_TEXTURE_WIDTH), 0) << c.compression;
		if (c.levels == 1) {
			EXPECT_EQ(image.filter, TF_LINEAR);
		}
		const int worst = MaxDifference(ReadLevel(GL_TEXTURE_2D, 0), FixturePixels(path), c.alphaPixels);
		EXPECT_LE(worst, c.tolerance) << c.compression;
		EXPECT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));
	}
}

TEST_F(ImageGL, ShortChainsSetTheirMaxLevel) {
	ddsSpec_t s;
	s.width = s.height = 256;
	// Four of the nine levels a 256 texture could have: 256, 128, 64 and 32. OpenGL treats a
	// texture with a short chain as incomplete under a mipmap filter unless its maximum level is
	// set, here to 3.
	s.flags |= DDSF_MIPMAPCOUNT;
	s.mipCount = 4;
	s.levels = 4;
	Write("dds/textures/gl.dds", MakeDDS(s));
	ASSERT_TRUE(image.CheckPrecompressedImage(true));
	GLint maxLevel = 0;
	qglGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
	EXPECT_EQ(maxLevel, 3);
	EXPECT_EQ(Level(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH), 32);
}

TEST_F(ImageGL, WrittenFilesDecodeToTheUpload) {
	cvars.Set("image_writePrecompressedTextures", "1");
	const std::string pic = NoisePixels(32, 32, 12, true);
	Write("textures/gl.tga", MakeTarga(pic, 32, 32));
	struct writeCase_t {
		const char *useCompression;
		textureDepth_t depth;
		uint32_t fourCC;
		int tolerance;
	};
	const writeCase_t cases[] = {
		{ "0", TD_HIGH_QUALITY, 0, 0 },
		{ "1", TD_DEFAULT, DDS_FOURCC_DXT1, 4 },
	};
	for (const writeCase_t &c : cases) {
		cvars.Set("image_useCompression", c.useCompression);
		// Precompressed files are switched on in SetUp, so a DDS left by the row before could be
		// loaded in place of the Targa. Removing it also proves that the file read below was
		// written by this turn.
		std::filesystem::remove(Scratch("dds/textures/gl.dds"));
		image.PurgeImage();
		image.depth = c.depth;
		image.timestamp = 0;
		image.ActuallyLoadImage(false, false);
		const std::string file = fs.DiskFile("dds/textures/gl.dds");
		ASSERT_GT(file.size(), 128u) << c.useCompression;
		// Offsets into the DDS header: 84 is the compression code, 0 for plain pixels, and 28 the
		// level count, 6 for a side of 32. The pixels start at byte 128.
		EXPECT_EQ(Le32(file, 84), c.fourCC);
		EXPECT_EQ(Le32(file, 28), 6u);
		image.Bind();
		const std::string uploaded = ReadLevel(GL_TEXTURE_2D, 0);
		EXPECT_LE(MaxDifference(MagickPixels(Scratch("dds/textures/gl.dds")), uploaded, false), c.tolerance)
			<< c.useCompression;
	}
}

TEST_F(ImageGL, BC70RoundTrip) {
	cvars.Set("image_writePrecompressedTextures", "1");
	cvars.Set("image_useCompression", "2");
	Write("textures/gl.tga", MakeTarga(NoisePixels(16, 16, 13, false), 16, 16));
	image.depth = TD_DIFFUSE;
	image.ActuallyLoadImage(false, false);
	ASSERT_EQ(image.internalFormat, GL_COMPRESSED_RGBA_BPTC_UNORM);
	const std::string written = ReadCompressed(0);
	const std::string file = fs.DiskFile("dds/textures/gl.dds");
	ASSERT_GT(file.size(), 128u);
	EXPECT_EQ(Le32(file, 84), DDS_FOURCC_BC70);
	// Level 0 follows the 128-byte header directly. The second image must then hold the same
	// blocks, which shows that they were loaded as stored and not compressed again.
	EXPECT_EQ(file.substr(128, written.size()), written);

	zxImage again;
	again.imgName = "textures/gl";
	again.filter = TF_DEFAULT;
	ASSERT_TRUE(again.CheckPrecompressedImage(true));
	EXPECT_EQ(again.internalFormat, GL_COMPRESSED_RGBA_BPTC_UNORM);
	EXPECT_EQ(ReadCompressed(0), written);
	EXPECT_EQ(Level(GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH), 1);
	// TearDown purges only the fixture's own image, so this local one has to give up its texture
	// here.
	again.PurgeImage();
}

} // namespace
