// Image upload and binding over the counting OpenGL layer, without a context: the choice
// of internal format and size, the calls a generated texture makes and the pixels each
// level carries, the bind cache, framebuffer copies, scratch uploads, sizes and listing
// lines. tests/renderer/ImageGLTest.cc runs the same code on the real driver.

#include <climits>

#include "renderer/Image.h"
#include "renderer/RenderLocal.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/ImageUploadSupport.h"
#include "tests/support/CountingQgl.h"

namespace {

// Drives zxImage through a counting OpenGL layer and checks the calls it makes and the state it
// keeps. The fixture puts a fake driver, restorable settings and one image under each test. A test
// sets variables and glConfig, calls a method of the image, then reads the result from the qgl
// log, from the image's fields or from the levels that CaptureLevels copied out of glTexImage2D.
// The bind cache in backEnd.glState and the filters in globalImages outlive a test, so the fixture
// resets or restores them.
class ImageUploadTest : public zxImageTest {
protected:
	void SetUp() override {
		zxImageTest::SetUp();
		savedMin = globalImages->textureMinFilter;
		savedMax = globalImages->textureMaxFilter;
		// TF_DEFAULT takes its filters from these two globals, so fixed values make the
		// minification filter checked later independent of what was set before.
		globalImages->textureMinFilter = GL_LINEAR_MIPMAP_LINEAR;
		globalImages->textureMaxFilter = GL_LINEAR;
		image.imgName = "textures/upload";
	}
	void TearDown() override {
		// Purged first, while the counting pointers and the driver configuration are still in
		// place; the base fixture is torn down last.
		image.PurgeImage();
		cvars.Restore();
		globalImages->textureMinFilter = savedMin;
		globalImages->textureMaxFilter = savedMax;
		zxImageTest::TearDown();
	}

	// Every level handed to glTexImage2D on the 2D target: size and pixels.
	struct level_t {
		int level, width, height;
		std::string pixels;
	};
	std::vector<level_t> levels;
	// Installs a hook that appends one entry per matching call. Tests set onCall back to nullptr
	// once the upload is over, so later calls add nothing to levels.
	void CaptureLevels() {
		levels.clear();
		qgl.onCall = [this](const qglCall_t &c) {
			// Arguments are numbered as in glTexImage2D: 0 target, 1 level, 2 internal format, 3
			// width, 4 height, 6 pixel format. A compressed internal format passes too as long as
			// the pixels go up as RGBA, which is how the DXT5 normal map is captured.
			if (strcmp(c.name, "glTexImage2D") == 0 && c.Int(0) == GL_TEXTURE_2D && c.Int(6) == GL_RGBA) {
				const int w = static_cast<int>(c.Int(3)), h = static_cast<int>(c.Int(4));
				// The pixels are copied during the call, since OpenGL lets the caller free them
				// once it returns. At four bytes a texel a 256 x 128 level gives 131072 bytes.
				levels.push_back({ static_cast<int>(c.Int(1)), w, h,
								   std::string(static_cast<const char *>(c.pointers[0]), static_cast<size_t>(w) * h * 4) });
			}
		};
	}

	// Declared before the image: members are destroyed in reverse order, so the image goes while
	// the counting driver still stands, and glConfig is restored only after that.
	zxFakeDriver driver;
	zxCountingQgl &qgl = driver.qgl;
	// Keeps the first old value of a name, so the tables below may set the same variable for each
	// row and still restore what was there before the test.
	zxCVarScope cvars;
	GLenum savedMin = 0, savedMax = 0;
	zxImage image;
};

// Pictures that steer the format choice.
enum picture_t { OPAQUE,
				 ZERO_ALPHA,
				 ALPHA_COLOR,
				 INTENSITY,
				 GREY_ALPHA,
				 // Passes a picture count of 0 to SelectInternalFormat, so nothing about alpha or
				 // colour can come from pixels.
				 NO_PICTURE };

// Builds 16 x 16 RGBA texels in which v runs once through 0 to 255. The kinds differ in how the
// four channels relate, which is what the format choice depends on. Texel 10 of OPAQUE, for
// example, is 10, 245, 7, 255.
std::string Picture(picture_t kind) {
	std::string p(16 * 16 * 4, '\0');
	for (int i = 0; i < 256; i++) {
		byte *t = reinterpret_cast<byte *>(&p[static_cast<size_t>(i) * 4]);
		const byte v = static_cast<byte>(i);
		switch (kind) {
		case OPAQUE: t[0] = v, t[1] = 255 - v, t[2] = 7, t[3] = 255; break;
		case ZERO_ALPHA: t[0] = v, t[1] = 3, t[2] = 9, t[3] = 0; break;
		// Red equals alpha but green and blue do not, so the picture has both alpha and colour and
		// is neither an intensity nor a grey one.
		case ALPHA_COLOR: t[0] = v, t[1] = 4, t[2] = 200, t[3] = v; break;
		case INTENSITY: t[0] = t[1] = t[2] = t[3] = v; break;
		// GREY_ALPHA has colour 200 everywhere and only alpha varies, so a luminance and alpha
		// format can hold it. NO_PICTURE lands here too, but its texels are not counted in.
		default: t[0] = t[1] = t[2] = 200, t[3] = v; break;
		}
	}
	return p;
}

// One row: the variables, what the driver offers, the picture and the format that must come out. A
// row sets every input itself, so rows do not depend on their order.
struct formatCase_t {
	textureDepth_t depth;
	const char *useCompression, *useAllFormats, *useNormalCompression;
	bool s3tc, bptc, palette;
	picture_t picture;
	GLenum expected;
};

// In the diffuse rows image_useCompression "0" gives uncompressed formats, "1" takes S3TC even
// where BPTC is offered, and "2" takes BPTC but falls back to S3TC without it. With compression
// wanted but not offered, TD_DEFAULT drops to GL_RGB5 or GL_RGBA4, unless all formats are allowed
// and the picture fits GL_INTENSITY8 or GL_LUMINANCE8_ALPHA8.
const formatCase_t formatCases[] = {
	// Normal maps.
	{ TD_BUMP, "0", "1", "2", true, true, true, OPAQUE, GL_RGBA8 },
	{ TD_BUMP, "1", "1", "1", true, false, true, OPAQUE, GL_COLOR_INDEX8_EXT },
	{ TD_BUMP, "1", "1", "1", true, false, false, OPAQUE, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT },
	{ TD_BUMP, "1", "1", "2", true, true, false, OPAQUE, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT },
	{ TD_BUMP, "2", "1", "2", true, true, false, OPAQUE, GL_COMPRESSED_RGBA_BPTC_UNORM },
	{ TD_BUMP, "1", "1", "0", true, false, false, OPAQUE, GL_RGBA8 },
	{ TD_BUMP, "1", "1", "2", false, false, false, OPAQUE, GL_RGBA8 },
	// Uncompressed.
	{ TD_DEFAULT, "0", "0", "2", true, true, false, ALPHA_COLOR, GL_RGBA8 },
	{ TD_DEFAULT, "0", "0", "2", true, true, false, OPAQUE, GL_RGB8 },
	{ TD_DIFFUSE, "0", "1", "2", true, true, false, ALPHA_COLOR, GL_RGBA8 },
	{ TD_DIFFUSE, "0", "1", "2", true, true, false, INTENSITY, GL_INTENSITY8 },
	{ TD_DIFFUSE, "0", "1", "2", true, true, false, OPAQUE, GL_RGB8 },
	// Specular maps drop any alpha.
	{ TD_SPECULAR, "1", "1", "2", true, false, false, ALPHA_COLOR, GL_COMPRESSED_RGB_S3TC_DXT1_EXT },
	{ TD_SPECULAR, "2", "1", "2", true, true, false, OPAQUE, GL_COMPRESSED_RGBA_BPTC_UNORM },
	{ TD_SPECULAR, "1", "1", "2", false, false, false, ALPHA_COLOR, GL_RGB5 },
	// Diffuse maps; alpha 0 everywhere is no alpha.
	{ TD_DIFFUSE, "1", "1", "2", true, false, false, OPAQUE, GL_COMPRESSED_RGB_S3TC_DXT1_EXT },
	{ TD_DIFFUSE, "1", "1", "2", true, true, false, OPAQUE, GL_COMPRESSED_RGB_S3TC_DXT1_EXT },
	{ TD_DIFFUSE, "2", "1", "2", true, true, false, OPAQUE, GL_COMPRESSED_RGBA_BPTC_UNORM },
	{ TD_DIFFUSE, "2", "1", "2", true, false, false, OPAQUE, GL_COMPRESSED_RGB_S3TC_DXT1_EXT },
	{ TD_DIFFUSE, "1", "1", "2", true, false, false, ZERO_ALPHA, GL_COMPRESSED_RGB_S3TC_DXT1_EXT },
	{ TD_DIFFUSE, "1", "1", "2", true, false, false, ALPHA_COLOR, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT },
	{ TD_DIFFUSE, "1", "1", "2", false, false, false, ALPHA_COLOR, GL_RGBA4 },
	{ TD_DIFFUSE, "1", "1", "2", false, false, false, OPAQUE, GL_RGB5 },
	// Default and high quality without alpha.
	{ TD_HIGH_QUALITY, "1", "1", "2", true, false, false, OPAQUE, GL_RGB8 },
	{ TD_DEFAULT, "1", "1", "2", true, false, false, OPAQUE, GL_COMPRESSED_RGB_S3TC_DXT1_EXT },
	{ TD_DEFAULT, "1", "1", "2", false, false, false, NO_PICTURE, GL_RGB5 },
	// With alpha, all formats, colour against alpha.
	{ TD_HIGH_QUALITY, "1", "1", "2", true, false, false, ALPHA_COLOR, GL_RGBA8 },
	{ TD_DEFAULT, "1", "1", "2", true, false, false, ALPHA_COLOR, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT },
	{ TD_DEFAULT, "1", "1", "2", false, false, false, ALPHA_COLOR, GL_RGBA4 },
	{ TD_DEFAULT, "1", "1", "2", false, false, false, GREY_ALPHA, GL_LUMINANCE8_ALPHA8 },
	// With alpha, all formats, intensity.
	{ TD_HIGH_QUALITY, "1", "1", "2", true, false, false, INTENSITY, GL_INTENSITY8 },
	{ TD_DEFAULT, "1", "1", "2", true, false, false, INTENSITY, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT },
	{ TD_DEFAULT, "2", "1", "2", true, true, false, INTENSITY, GL_COMPRESSED_RGBA_BPTC_UNORM },
	{ TD_DEFAULT, "1", "1", "2", false, false, false, INTENSITY, GL_INTENSITY8 },
	// With alpha, not all formats.
	{ TD_HIGH_QUALITY, "1", "0", "2", true, false, false, INTENSITY, GL_RGBA8 },
	{ TD_DEFAULT, "1", "0", "2", true, false, false, INTENSITY, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT },
	{ TD_DEFAULT, "1", "0", "2", false, false, false, INTENSITY, GL_RGBA4 },
};

TEST_F(ImageUploadTest, SelectInternalFormatFollowsEveryRule) {
	for (const formatCase_t &c : formatCases) {
		cvars.Set("image_useCompression", c.useCompression);
		cvars.Set("image_useAllFormats", c.useAllFormats);
		cvars.Set("image_useNormalCompression", c.useNormalCompression);
		// glConfig is changed in place; the fake driver puts the saved configuration back when the
		// fixture is destroyed.
		glConfig.textureCompressionAvailable = c.s3tc;
		glConfig.bptcTextureCompressionAvailable = c.bptc;
		glConfig.sharedTexturePaletteAvailable = c.palette;
		const std::string pic = Picture(c.picture);
		const byte *pics[1] = { reinterpret_cast<const byte *>(pic.data()) };
		// The count says how many pictures are looked at, so NO_PICTURE passes 0 beside a valid
		// pointer.
		const GLenum got = image.SelectInternalFormat(pics, c.picture == NO_PICTURE ? 0 : 1, 16, 16, c.depth);
		// The row number is the distance from the table's start, which needs the loop to walk
		// formatCases by reference.
		EXPECT_EQ(got, c.expected) << "row " << (&c - formatCases) << " depth " << c.depth << " picture "
								   << c.picture;
	}
}

// One row of input to GetDownsize: the image's depth and allowDownSize, seven variables as text,
// the driver's largest side, and the size before and after.
struct downsizeCase_t {
	textureDepth_t depth;
	bool allow;
	const char *downSize, *limit, *force, *specular, *specularLimit, *bump, *bumpLimit;
	int maxTexture, width, height, expectedWidth, expectedHeight;
};

// Both sides are halved together until they fit, and a side stops at 1: 512 x 4 with limit 128
// goes to 256 x 2, then 128 x 1. A limit of 0 works as 256 in the image_downSize rows and as 64 in
// the rows with the specular or bump variable on. Those two reduce even with allow false, while a
// plain row then needs image_forceDownSize. The driver's largest side applies with all of them
// off.
const downsizeCase_t downsizeCases[] = {
	{ TD_DEFAULT, true, "1", "0", "0", "0", "64", "0", "128", 16384, 1024, 512, 256, 128 },
	{ TD_DEFAULT, true, "1", "128", "0", "0", "64", "0", "128", 16384, 512, 4, 128, 1 },
	{ TD_DEFAULT, false, "1", "128", "0", "0", "64", "0", "128", 16384, 512, 4, 512, 4 },
	{ TD_DEFAULT, false, "1", "128", "1", "0", "64", "0", "128", 16384, 512, 4, 128, 1 },
	{ TD_DEFAULT, true, "0", "128", "0", "0", "64", "0", "128", 16384, 512, 512, 512, 512 },
	{ TD_SPECULAR, false, "0", "0", "0", "1", "0", "0", "128", 16384, 512, 256, 64, 32 },
	{ TD_SPECULAR, false, "0", "0", "0", "1", "32", "0", "128", 16384, 512, 256, 32, 16 },
	{ TD_BUMP, false, "0", "0", "0", "0", "64", "1", "0", 16384, 256, 256, 64, 64 },
	{ TD_BUMP, true, "1", "0", "0", "0", "64", "0", "128", 16384, 1024, 1024, 256, 256 },
	{ TD_DEFAULT, false, "0", "0", "0", "0", "64", "0", "128", 256, 512, 256, 256, 128 },
	{ TD_DEFAULT, false, "0", "0", "0", "0", "64", "0", "128", 256, 1024, 1, 256, 1 },
};

TEST_F(ImageUploadTest, GetDownsizeTable) {
	for (const downsizeCase_t &c : downsizeCases) {
		cvars.Set("image_downSize", c.downSize);
		cvars.Set("image_downSizeLimit", c.limit);
		cvars.Set("image_forceDownSize", c.force);
		cvars.Set("image_downSizeSpecular", c.specular);
		cvars.Set("image_downSizeSpecularLimit", c.specularLimit);
		cvars.Set("image_downSizeBump", c.bump);
		cvars.Set("image_downSizeBumpLimit", c.bumpLimit);
		glConfig.maxTextureSize = c.maxTexture;
		// GetDownsize takes these two from the image itself, so they are set before the call; w
		// and h go in as the full size and come out reduced.
		image.depth = c.depth;
		image.allowDownSize = c.allow;
		int w = c.width, h = c.height;
		image.GetDownsize(w, h);
		EXPECT_EQ(w, c.expectedWidth) << "row " << (&c - downsizeCases);
		EXPECT_EQ(h, c.expectedHeight) << "row " << (&c - downsizeCases);
	}
}

TEST_F(ImageUploadTest, DownSizedPictureGetsTheRestOfTheChain) {
	cvars.Set("image_downSize", "1");
	cvars.Set("image_downSizeLimit", "0");
	cvars.Set("image_useCompression", "0");
	const std::string pic = NoisePixels(1024, 512, 3, true);
	CaptureLevels();
	image.GenerateImage(reinterpret_cast<const byte *>(pic.data()), 1024, 512, TF_DEFAULT, true, TR_REPEAT,
						TD_DEFAULT);
	qgl.onCall = nullptr;
	// The longer side runs through 256, 128, 64, 32, 16, 8, 4, 2 and 1, which makes nine levels.
	ASSERT_EQ(levels.size(), 9u);
	int w = 256, h = 128;
	for (size_t i = 0; i < levels.size(); i++) {
		EXPECT_EQ(levels[i].level, static_cast<int>(i));
		EXPECT_EQ(levels[i].width, w);
		EXPECT_EQ(levels[i].height, h);
		// The shorter side reaches 1 first and stays there: level 7 is 2 x 1 and level 8 is 1 x 1.
		w = w > 1 ? w / 2 : 1;
		h = h > 1 ? h / 2 : 1;
	}
	EXPECT_EQ(image.uploadWidth, 256);
	EXPECT_EQ(image.uploadHeight, 128);
	EXPECT_EQ(image.internalFormat, GL_RGB8);
	// Level 0 is the picture halved twice, each level the previous one halved.
	byte *half = R_MipMap(reinterpret_cast<const byte *>(pic.data()), 1024, 512, false);
	byte *quarter = R_MipMap(half, 512, 256, false);
	EXPECT_EQ(levels[0].pixels, Take(quarter, 256 * 128 * 4));
	// Freed only here, since the second R_MipMap call read from it.
	R_StaticFree(half);
	for (size_t i = 1; i < levels.size(); i++) {
		// Each expected level is halved from the level captured before it, so a comparison covers
		// just one step of the chain.
		byte *next = R_MipMap(reinterpret_cast<const byte *>(levels[i - 1].pixels.data()), levels[i - 1].width,
							  levels[i - 1].height, false);
		EXPECT_EQ(levels[i].pixels, Take(next, levels[i].pixels.size())) << "level " << i;
	}
	// The filters and edges go on the bound texture.
	EXPECT_EQ(qgl.Count("glGenTextures"), 1);
	EXPECT_EQ(qgl.Count("glBindTexture"), 1);
	bool minFilter = false;
	// Several parameters go through glTexParameterf, so it is enough that one call pairs the
	// minification filter with the value from SetUp.
	for (const qglCall_t &c : qgl.Calls("glTexParameterf")) {
		minFilter |= c.Int(1) == GL_TEXTURE_MIN_FILTER && c.Int(2) == GL_LINEAR_MIPMAP_LINEAR;
	}
	EXPECT_TRUE(minFilter);
}

// 12 is not a power of two, though 8 is. GenerateImage stores the settings before it throws, so
// filter is already TF_LINEAR, while no texture name has been asked for.
TEST_F(ImageUploadTest, NotAPowerOfTwoIsAnErrorBeforeAnyTexture) {
	const std::string pic = NoisePixels(12, 8, 1, true);
	EXPECT_THROW(image.GenerateImage(reinterpret_cast<const byte *>(pic.data()), 12, 8, TF_LINEAR, false,
									 TR_REPEAT, TD_HIGH_QUALITY),
				 zxException);
	EXPECT_EQ(qgl.Count("glGenTextures"), 0);
	EXPECT_EQ(image.texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_EQ(image.filter, TF_LINEAR);
}

// With isInitialized false GenerateImage records filter, repeat and depth and makes no qgl call.
// The whole log is checked instead of single counts, so any stray call fails the test.
TEST_F(ImageUploadTest, WithoutOpenGLOnlyTheSettingsAreKept) {
	glConfig.isInitialized = false;
	const std::string pic = NoisePixels(16, 16, 1, true);
	image.GenerateImage(reinterpret_cast<const byte *>(pic.data()), 16, 16, TF_NEAREST, true, TR_CLAMP,
						TD_SPECULAR);
	EXPECT_TRUE(qgl.Log().empty());
	EXPECT_EQ(image.filter, TF_NEAREST);
	EXPECT_EQ(image.repeat, TR_CLAMP);
	EXPECT_EQ(image.depth, TD_SPECULAR);
	EXPECT_EQ(image.texnum, zxImage::TEXTURE_NOT_LOADED);
}

// For the DXT5 normal map red moves to alpha and red itself becomes 0; the picture's own alpha is
// dropped. A texel 10, 20, 30, 40 goes up as 0, 20, 30, 10.
TEST_F(ImageUploadTest, NormalMapsCarryRedInAlpha) {
	cvars.Set("image_useNormalCompression", "2");
	const std::string pic = NoisePixels(8, 8, 5, false);
	CaptureLevels();
	image.GenerateImage(reinterpret_cast<const byte *>(pic.data()), 8, 8, TF_DEFAULT, true, TR_REPEAT, TD_BUMP);
	qgl.onCall = nullptr;
	ASSERT_FALSE(levels.empty());
	EXPECT_EQ(image.internalFormat, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
	for (size_t i = 0; i < pic.size(); i += 4) {
		ASSERT_EQ(levels[0].pixels[i], 0) << "texel " << i / 4;
		ASSERT_EQ(levels[0].pixels[i + 1], pic[i + 1]);
		ASSERT_EQ(levels[0].pixels[i + 2], pic[i + 2]);
		ASSERT_EQ(levels[0].pixels[i + 3], pic[i]);
	}
}

TEST_F(ImageUploadTest, ClampToZeroBordersOnEveryLevel) {
	const std::string pic = NoisePixels(32, 16, 7, false);
	for (textureRepeat_t repeat : { TR_CLAMP_TO_ZERO, TR_CLAMP_TO_ZERO_ALPHA }) {
		// Set up again in each pass, because the hook was taken off after the previous one and
		// levels must start empty.
		CaptureLevels();
		image.GenerateImage(reinterpret_cast<const byte *>(pic.data()), 32, 16, TF_LINEAR, false, repeat,
							TD_HIGH_QUALITY);
		qgl.onCall = nullptr;
		// 32 x 16 down to 1 x 1 is six levels.
		ASSERT_EQ(levels.size(), 6u);
		const byte zero[4] = { 0, 0, 0, 255 };
		const byte zeroAlpha[4] = { 255, 255, 255, 0 };
		for (const level_t &l : levels) {
			for (int y = 0; y < l.height; y++) {
				for (int x = 0; x < l.width; x++) {
					const byte *t = reinterpret_cast<const byte *>(l.pixels.data()) + (y * l.width + x) * 4;
					// On a level only one or two texels wide or high every texel is an edge, so
					// with TR_CLAMP_TO_ZERO the smallest levels must be wholly black.
					const bool edge = x == 0 || y == 0 || x == l.width - 1 || y == l.height - 1;
					// Only opaque black is kept through halving; transparent white is laid on
					// the top level.
					if (edge && (repeat == TR_CLAMP_TO_ZERO || l.level == 0)) {
						ASSERT_EQ(memcmp(t, repeat == TR_CLAMP_TO_ZERO ? zero : zeroAlpha, 4), 0)
							<< "repeat " << repeat << " level " << l.level << " texel " << x << "," << y;
					}
				}
			}
		}
		const std::vector<qglCall_t> wraps = qgl.Calls("glTexParameterf");
		bool clamped = false;
		for (const qglCall_t &c : wraps) {
			clamped |= c.Int(1) == GL_TEXTURE_WRAP_S && c.Int(2) == GL_CLAMP_TO_EDGE;
		}
		EXPECT_TRUE(clamped);
		// Without this the wrap calls of the first pass would still be in the log and satisfy the
		// check of the second.
		qgl.Clear();
	}
}

TEST_F(ImageUploadTest, ColorMipLevelsTintDiffuseLevels) {
	cvars.Set("image_colorMipLevels", "1");
	cvars.Set("image_useCompression", "0");
	// A white picture makes the tint visible: plain halving would leave each level white, with red
	// and green equal.
	const std::string pic(4 * 4 * 4, static_cast<char>(255));
	CaptureLevels();
	image.GenerateImage(reinterpret_cast<const byte *>(pic.data()), 4, 4, TF_DEFAULT, false, TR_REPEAT, TD_DIFFUSE);
	qgl.onCall = nullptr;
	ASSERT_EQ(levels.size(), 3u);
	// Level 0 is not tinted, so green keeps its 255.
	EXPECT_EQ(static_cast<byte>(levels[0].pixels[1]), 255);
	// Level 1 red, level 2 green, each blended half over white.
	const byte *l1 = reinterpret_cast<const byte *>(levels[1].pixels.data());
	const byte *l2 = reinterpret_cast<const byte *>(levels[2].pixels.data());
	EXPECT_GT(l1[0], l1[1]);
	EXPECT_GT(l2[1], l2[0]);
}

TEST_F(ImageUploadTest, PaletteNormalMapsUploadIndices) {
	// The palette is set before the upload, since both the uploaded indices and the
	// originalToCompressed table read below depend on it.
	globalImages->SetNormalPalette();
	glConfig.sharedTexturePaletteAvailable = true;
	cvars.Set("image_useNormalCompression", "1");
	// 2 x 2: a null normal, a texel whose index would be 255, and two others.
	const byte pic[16] = { 128, 128, 128, 255, 255, 255, 0, 255, 0, 0, 0, 255, 127, 128, 50, 255 };
	std::vector<std::string> indexLevels;
	std::vector<int> widths;
	// The hook holds references to indexLevels and widths, which are gone when TearDown purges the
	// image, so it must be taken off before the test ends.
	qgl.onCall = [&](const qglCall_t &c) {
		if (strcmp(c.name, "glTexImage2D") == 0 && c.Int(2) == GL_COLOR_INDEX8_EXT) {
			EXPECT_EQ(c.Int(6), GL_COLOR_INDEX);
			const int w = static_cast<int>(c.Int(3)), h = static_cast<int>(c.Int(4));
			// Sides are powers of two, so only widths 1 and 2 need padding: a 2 x 2 level takes 8
			// bytes and a 1 x 1 level 4.
			const int row = w < 4 ? 4 : w;
			indexLevels.push_back(std::string(static_cast<const char *>(c.pointers[0]), static_cast<size_t>(row) * h));
			widths.push_back(w);
		}
	};
	image.GenerateImage(pic, 2, 2, TF_DEFAULT, false, TR_REPEAT, TD_BUMP);
	qgl.onCall = nullptr;
	EXPECT_EQ(image.internalFormat, GL_COLOR_INDEX8_EXT);
	ASSERT_EQ(indexLevels.size(), 2u);
	const byte *toCompressed = globalImages->originalToCompressed;
	// Rows of a 2-wide level are padded to 4 bytes.
	const std::string &l0 = indexLevels[0];
	EXPECT_EQ(static_cast<byte>(l0[0]), 255);
	// Full red and green would come to 15 * 16 + 15 = 255, the index kept for the null normal, so
	// this texel gets 254.
	EXPECT_EQ(static_cast<byte>(l0[1]), 254);
	EXPECT_EQ(static_cast<byte>(l0[4]), 0);
	// Red's table entry gives the high four bits and green's the low four; blue does not enter.
	// The second row starts at byte 4, not 2, because of the padding.
	EXPECT_EQ(static_cast<byte>(l0[5]), (toCompressed[127] << 4) + toCompressed[128]);
	EXPECT_EQ(widths[1], 1);
	// Without the palette nothing is uploaded, whatever the format says.
	glConfig.sharedTexturePaletteAvailable = false;
	qgl.Clear();
	// internalFormat still says GL_COLOR_INDEX8_EXT from the upload above, so the driver flag
	// alone must stop this call.
	image.UploadCompressedNormalMap(2, 2, pic, 0);
	EXPECT_EQ(qgl.Count("glTexImage2D"), 0);
}

TEST_F(ImageUploadTest, BindsGoThroughTheUnitCache) {
	const std::string pic = NoisePixels(4, 4, 1, true);
	image.GenerateImage(reinterpret_cast<const byte *>(pic.data()), 4, 4, TF_LINEAR, false, TR_REPEAT,
						TD_HIGH_QUALITY);
	zxImage other;
	other.imgName = "textures/other";
	other.GenerateImage(reinterpret_cast<const byte *>(pic.data()), 4, 4, TF_LINEAR, false, TR_REPEAT,
						TD_HIGH_QUALITY);
	// Both uploads bound their textures, so the cache is cleared to make the first Bind below a
	// real one.
	ResetTextureUnits();
	qgl.Clear();
	image.Bind();
	image.Bind();
	EXPECT_EQ(qgl.Count("glBindTexture"), 1);
	EXPECT_EQ(qgl.Count("glEnable"), 1);
	EXPECT_EQ(image.bindCount, 3); // one more from its own upload
	// Purging any image makes every unit bind again.
	other.PurgeImage();
	image.Bind();
	EXPECT_EQ(qgl.Count("glBindTexture"), 2);
	EXPECT_EQ(qgl.Count("glDeleteTextures"), 1);
	// Another unit binds for itself.
	GL_SelectTexture(1);
	image.Bind();
	// Unit 1 caches its own names, so being bound on unit 0 does not help here.
	EXPECT_EQ(qgl.Count("glBindTexture"), 3);
	// BindNull works on the current unit, and the checks below look at unit 0.
	GL_SelectTexture(0);

	qgl.Clear();
	globalImages->BindNull();
	ASSERT_EQ(qgl.Count("glDisable"), 1);
	EXPECT_EQ(qgl.Calls("glDisable")[0].Int(0), GL_TEXTURE_2D);
	EXPECT_EQ(backEnd.glState.tmu[0].textureType, TT_DISABLED);
	// The unit is already TT_DISABLED, so a second BindNull makes no call.
	globalImages->BindNull();
	EXPECT_EQ(qgl.Count("glDisable"), 1);
	image.Bind();
	EXPECT_EQ(qgl.Count("glEnable"), 1);
	EXPECT_EQ(qgl.Count("glBindTexture"), 0); // the name is still bound on the target
}

TEST_F(ImageUploadTest, CopyFramebufferRepeatsTheLastColumnAndRow) {
	const std::string pic = NoisePixels(16, 16, 1, true);
	image.GenerateImage(reinterpret_cast<const byte *>(pic.data()), 16, 16, TF_DEFAULT, false, TR_REPEAT,
						TD_HIGH_QUALITY);
	const int copies = backEnd.c_copyFrameBuffer;
	qgl.Clear();
	// 640 x 480 is rounded up to the next powers of two, 1024 x 512. The storage is specified once
	// and the region is then copied to its corner at 0, 0.
	image.CopyFramebuffer(10, 20, 640, 480, false);
	EXPECT_EQ(image.uploadWidth, 1024);
	EXPECT_EQ(image.uploadHeight, 512);
	ASSERT_EQ(qgl.Count("glTexImage2D"), 1);
	const qglCall_t spec = qgl.Calls("glTexImage2D")[0];
	EXPECT_EQ(spec.Int(2), GL_RGB);
	EXPECT_EQ(spec.Int(3), 1024);
	EXPECT_EQ(spec.Int(4), 512);
	const std::vector<qglCall_t> sub = qgl.Calls("glCopyTexSubImage2D");
	ASSERT_EQ(sub.size(), 3u);
	// Arguments of glCopyTexSubImage2D: target, level, destination x and y, source x and y, width
	// and height.
	const std::vector<double> region = { GL_TEXTURE_2D, 0, 0, 0, 10, 20, 640, 480 };
	// Column 639 of the region, at source x 649, is written once more at texture x 640, so linear
	// filtering at the region's edge blends with a copy of that edge.
	const std::vector<double> column = { GL_TEXTURE_2D, 0, 640, 0, 10 + 639, 20, 1, 480 };
	const std::vector<double> row = { GL_TEXTURE_2D, 0, 0, 480, 10, 20 + 479, 640, 1 };
	EXPECT_EQ(sub[0].args, region);
	EXPECT_EQ(sub[1].args, column);
	EXPECT_EQ(sub[2].args, row);
	EXPECT_EQ(qgl.Calls("glReadBuffer")[0].Int(0), GL_BACK);
	EXPECT_EQ(backEnd.c_copyFrameBuffer, copies + 1);

	// A smaller region into the oversized texture keeps it.
	qgl.Clear();
	// With the last argument true the larger texture is reused: no new storage, only the region
	// and its two repeats.
	image.CopyFramebuffer(0, 0, 320, 240, true);
	EXPECT_EQ(qgl.Count("glTexImage2D"), 0);
	EXPECT_EQ(qgl.Count("glCopyTexImage2D"), 0);
	EXPECT_EQ(qgl.Count("glCopyTexSubImage2D"), 3);
	EXPECT_EQ(image.uploadWidth, 1024);
	// Without it, a region of exactly the texture's size is copied whole.
	qgl.Clear();
	// 256 is already a power of two, so there is no spare column or row to fill, and one
	// glCopyTexImage2D both sizes the texture and copies.
	image.CopyFramebuffer(0, 0, 256, 256, false);
	EXPECT_EQ(qgl.Count("glCopyTexImage2D"), 1);
	EXPECT_EQ(qgl.Count("glCopyTexSubImage2D"), 0);
	EXPECT_EQ(image.uploadWidth, 256);
}

TEST_F(ImageUploadTest, UploadScratchCubeAndPicture) {
	image.type = TT_CUBIC;
	image.texnum = 77; // as if generated
	const std::string cube = NoisePixels(64, 384, 2, true);
	// 64 x 384 is taken as six square faces stacked on each other, 64 x 64 each.
	image.UploadScratch(reinterpret_cast<const byte *>(cube.data()), 64, 384);
	EXPECT_EQ(image.uploadWidth, 64);
	EXPECT_EQ(image.uploadHeight, 64);
	std::vector<qglCall_t> faces = qgl.Calls("glTexImage2D");
	ASSERT_EQ(faces.size(), 6u);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(faces[i].Int(0), GL_TEXTURE_CUBE_MAP_POSITIVE_X + i);
		EXPECT_EQ(faces[i].Int(2), GL_RGB8);
		// The faces go up straight from the caller's buffer, one every 64 * 64 * 4 = 16384 bytes,
		// without a copy.
		EXPECT_EQ(faces[i].pointers[0], cube.data() + i * 64 * 64 * 4);
	}
	qgl.Clear();
	image.UploadScratch(reinterpret_cast<const byte *>(cube.data()), 64, 384);
	// Size and type are unchanged, so the storage stays and only its contents are replaced.
	EXPECT_EQ(qgl.Count("glTexImage2D"), 0);
	EXPECT_EQ(qgl.Count("glTexSubImage2D"), 6);
	EXPECT_EQ(qgl.Calls("glBindTexture").size(), 0u); // still bound

	// A picture turns the image 2D and specifies it anew; the same size again updates it.
	qgl.Clear();
	image.UploadScratch(reinterpret_cast<const byte *>(cube.data()), 64, 32);
	EXPECT_EQ(image.type, TT_2D);
	EXPECT_EQ(qgl.Count("glTexImage2D"), 1);
	image.UploadScratch(reinterpret_cast<const byte *>(cube.data()), 64, 32);
	EXPECT_EQ(qgl.Count("glTexSubImage2D"), 1);
	EXPECT_EQ(image.internalFormat, 0);
	// 77 was never handed out by glGenTextures, so it is taken away before TearDown purges the
	// image.
	image.texnum = zxImage::TEXTURE_NOT_LOADED;
}

TEST_F(ImageUploadTest, StorageSizeIn64BitsClampedToInt) {
	struct sizeCase_t {
		textureType_t type;
		int width, height, depth, format, expected;
	};
	// A size is texels times bits over 8, with six faces for a cube and the depth for a 3D image,
	// then times 4/3 for the mip chain, rounded down. DXT1 at 256 x 256 takes 32768 bytes, and
	// 32768 * 4 / 3 is 43690. The large cube comes to 8589934592 bytes, more than an int holds, so
	// INT_MAX is expected.
	const sizeCase_t cases[] = {
		{ TT_2D, 256, 256, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 43690 },
		{ TT_CUBIC, 32, 32, 0, GL_RGBA8, 32768 },
		{ TT_3D, 8, 8, 8, GL_RGBA8, 2730 },
		{ TT_2D, 16384, 16384, 0, GL_RGBA8, 1431655765 },
		{ TT_CUBIC, 16384, 16384, 0, GL_RGBA8, INT_MAX },
		{ TT_2D, 16384, 16384, 0, GL_COMPRESSED_RGBA_BPTC_UNORM, 357913941 },
	};
	for (const sizeCase_t &c : cases) {
		// Some name must be set, since an image that is not loaded has size 0, as the end of the
		// test checks.
		image.texnum = 5;
		image.type = c.type;
		image.uploadWidth = c.width;
		image.uploadHeight = c.height;
		image.uploadDepth = c.depth;
		image.internalFormat = c.format;
		EXPECT_EQ(image.StorageSize(), c.expected) << c.width << " " << c.format;
	}
	// An unknown format gives size 0 and reports an error, in which 0x1234 appears in decimal as
	// 4660.
	image.internalFormat = 0x1234;
	EXPECT_EQ(image.StorageSize(), 0);
	ASSERT_FALSE(TestCommon().errors.empty());
	EXPECT_NE(TestCommon().errors.back().find("R_BitsForInternalFormat: BAD FORMAT:4660"), std::string::npos);
	image.texnum = zxImage::TEXTURE_NOT_LOADED;
	EXPECT_EQ(image.StorageSize(), 0);
}

TEST_F(ImageUploadTest, PrintWritesOneListingLine) {
	struct printCase_t {
		bool precompressed, generated;
		textureType_t type;
		int width, height;
		textureFilter_t filter;
		int format;
		textureRepeat_t repeat;
		const char *expected;
	};
	// The first column is P for a precompressed file or F for a generator function, the second the
	// type: blank for 2D, then C, 3 or R. Values outside the known ones print as BAD with their
	// number. Sizes are cut to whole kilobytes: 43690 bytes print as 42k.
	const printCase_t cases[] = {
		{ false, true, TT_2D, 16, 16, TF_DEFAULT, GL_RGBA8, TR_REPEAT, "F   16   16 dflt RGBA8 rept    1k  textures/upload\n" },
		{ true, false, TT_2D, 256, 256, TF_LINEAR, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, TR_CLAMP,
		  "P  256  256 linr DXT1  clmp   42k  textures/upload\n" },
		{ false, false, TT_CUBIC, 32, 32, TF_NEAREST, GL_RGB8, TR_CLAMP_TO_ZERO, " C  32   32 nrst RGB8  zero   32k  textures/upload\n" },
		{ false, false, TT_3D, 8, 8, TF_LINEAR, GL_COMPRESSED_RGBA_BPTC_UNORM, TR_CLAMP_TO_ZERO_ALPHA,
		  " 3   8    8 linr BC7  azro    0k  textures/upload\n" },
		{ false, false, TT_RECT, 4, 4, TF_LINEAR, GL_INTENSITY8, TR_CLAMP_TO_BORDER, " R   4    4 linr I     brdr    0k  textures/upload\n" },
		{ false, false, TT_DISABLED, 0, 0, static_cast<textureFilter_t>(3), 0, static_cast<textureRepeat_t>(5),
		  " <BAD TYPE:0>   0    0 <BAD FILTER:3>      <BAD REPEAT:5>   0k  textures/upload\n" },
	};
	// Captures nothing, so it converts to a plain function pointer; the F needs only a pointer
	// that is not null.
	auto generator = [](zxImage *) {};
	for (const printCase_t &c : cases) {
		image.precompressedFile = c.precompressed;
		image.generatorFunction = c.generated ? static_cast<imageGenerator_t>(generator) : nullptr;
		image.type = c.type;
		image.uploadWidth = c.width;
		image.uploadHeight = c.height;
		// Set for each row, but it counts only for the 3D one: the 16 x 16 picture still comes to
		// 1365 bytes and prints 1k.
		image.uploadDepth = 8;
		image.filter = c.filter;
		image.internalFormat = c.format;
		image.repeat = c.repeat;
		// The row without a format is left unloaded, so its size is 0 whatever its other fields
		// say.
		image.texnum = c.format != 0 ? 9 : zxImage::TEXTURE_NOT_LOADED;
		TestCommon().printed.clear();
		image.Print();
		EXPECT_EQ(TestCommon().printed, c.expected);
	}
	image.generatorFunction = nullptr;
	image.texnum = zxImage::TEXTURE_NOT_LOADED;
}

} // namespace
