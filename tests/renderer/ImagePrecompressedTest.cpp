// Precompressed DDS images over the counting OpenGL layer, without a context: DDS names,
// the checks that decide whether a file is used, what a file's levels become, the refusals
// of malformed files (the image then loads from its source), and the headers of written
// files. tests/renderer/ImageGLTest.cc uploads and writes real files on the driver.

#include "renderer/Image.h"
#include "renderer/ImageDDS.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/ImageUploadSupport.h"
#include "tests/support/CountingQgl.h"

namespace {

// Expected names follow from a few rules. An opening bracket or a backslash becomes a slash,
// commas and closing brackets vanish, a space right after a slash is dropped, and dots and
// characters that file names may not hold turn into underscores. At most four slashes of the name
// survive: in models/x/y/z/w/v the fifth becomes a space, giving "w v".
TEST(DdsName, MangledNames) {
	struct nameCase_t {
		const char *name, *expected;
	};
	const nameCase_t cases[] = {
		{ "textures/base_wall/lfwall27d", "dds/textures/base_wall/lfwall27d.dds" },
		{ "models/x/y/z/w/v", "dds/models/x/y/z/w v.dds" },
		{ "addnormals(models/a_local, heightmap(models/a_h, 4))",
		  "dds/addnormals/models/a_local heightmap/models/a_h 4.dds" },
		{ "a\\b/ c", "dds/a/b/c.dds" },
		{ "x<y>z:w|\"q\".tga", "dds/x_y_z_w__q__tga.dds" },
		// Control characters could break the batch-file lines the names go into.
		{ "a\nb\rc\td\x7f", "dds/a_b_c_d_.dds" },
		{ "", "dds/.dds" },
	};
	for (const nameCase_t &c : cases) {
		char out[MAX_DDS_NAME];
		R_ImageNameToDDSName(c.name, out);
		EXPECT_STREQ(out, c.expected);
	}
	// A name longer than an image name may be is cut, and the result always fits.
	const std::string longName(1000, 'a');
	// The buffer has the size callers are expected to pass. A length of exactly MAX_DDS_NAME - 1
	// shows that the cut leaves room for the terminating zero and no more.
	char out[MAX_DDS_NAME];
	R_ImageNameToDDSName(longName.c_str(), out);
	EXPECT_EQ(strlen(out), static_cast<size_t>(MAX_DDS_NAME - 1));
	zxImage image;
	// The member function must give the same mangling as the free function, since loading and
	// writing have to agree on the name.
	image.ImageProgramStringToCompressedFileName("textures/a", out);
	EXPECT_STREQ(out, "dds/textures/a.dds");
}

// Fixture for one image called textures/p over the fake driver. A test adds a DDS file or a source
// to the fake file system, loads through the image, then inspects the recorded GL calls and the
// first byte of each compressed level.
class PrecompressedTest : public zxImageTest {
protected:
	void SetUp() override {
		zxImageTest::SetUp();
		image.imgName = "textures/p";
		image.filter = TF_DEFAULT;
		image.depth = TD_DEFAULT;
		cvars.Set("image_usePrecompressedTextures", "1");
		// With 2 here a bump map may use its DDS file. WhenAFileIsNotUsed sets 1 to see it
		// refused.
		cvars.Set("image_useNormalCompression", "2");
		cvars.Set("com_imageQuality", "0");
		// The data pointers live only during the call: keep each level's first byte.
		qgl.onCall = [this](const qglCall_t &c) {
			if (strcmp(c.name, "glCompressedTexImage2DARB") == 0) {
				firstBytes.push_back(static_cast<const byte *>(c.pointers[0])[0]);
			}
		};
	}
	// Undoes SetUp in reverse, with the image's texture released before the base fixture is torn
	// down.
	void TearDown() override {
		image.PurgeImage();
		cvars.Restore();
		zxImageTest::TearDown();
	}

	// The default time of 100 is later than the source's 50, so the file counts as up to date
	// unless a test raises image.timestamp above it.
	void AddDDS(const std::string &file, time_t timestamp = 100) { fs.AddFile("dds/textures/p.dds", file, timestamp); }
	// The source is 8x8 while the refused DDS files are mostly 16x16 or larger, so an upload width
	// of 8 tells that the source was used.
	void AddSource(time_t timestamp = 50) {
		fs.AddFile("textures/p.tga", MakeTarga(NoisePixels(8, 8, 1, true), 8, 8), timestamp);
	}
	std::vector<qglCall_t> Compressed() { return qgl.Calls("glCompressedTexImage2DARB"); }
	// Looks at the parameter name and value only; the texture target is ignored.
	bool HasParameter(GLenum name, double value) {
		for (const qglCall_t &c : qgl.Calls("glTexParameteri")) {
			if (c.Int(1) == name && c.Arg(2) == value) {
				return true;
			}
		}
		return false;
	}
	std::string Warnings() {
		std::string all;
		for (const std::string &w : TestCommon().warnings) {
			all += w + "\n";
		}
		return all;
	}

	zxFakeDriver driver;
	// Refers into driver, so driver has to be declared before it.
	zxCountingQgl &qgl = driver.qgl;
	zxCVarScope cvars;
	zxImage image;
	// Grows over the whole test, as qgl.Clear() does not empty it. Tests that load several files
	// must look at back(), not at a fixed index.
	std::vector<int> firstBytes;
};

// Describes a square compressed file. The header announces levels, while fileLevels sets how many
// are really stored, with -1 meaning the same number. Chain(DDS_FOURCC_DXT1, 16, 5, 4) therefore
// announces five levels but holds data for four. The mip-map flag is set only above one level, so
// a test that wants a count of 0 announced must add the flag itself.
ddsSpec_t Chain(uint32_t fourCC, uint32_t size, int levels, int fileLevels = -1) {
	ddsSpec_t s;
	s.fourCC = fourCC;
	s.blockBytes = fourCC == DDS_FOURCC_DXT1 ? 8 : 16;
	s.width = s.height = size;
	s.levels = fileLevels < 0 ? levels : fileLevels;
	s.mipCount = static_cast<uint32_t>(levels);
	if (levels > 1) {
		s.flags |= DDSF_MIPMAPCOUNT;
	}
	return s;
}

TEST_F(PrecompressedTest, FormatsOfTheFile) {
	struct formatCase_t {
		uint32_t pfFlags, fourCC, bits;
		int dxgi;
		GLenum internalFormat, dataFormat;
	};
	// A dataFormat of 0 marks a compressed row. The alpha flag alone decides between the RGB and
	// RGBA forms of DXT1, RXGB is uploaded as DXT5, and a DX10 file is judged by its dxgi number
	// instead of its FourCC.
	const formatCase_t cases[] = {
		{ DDSF_FOURCC, DDS_FOURCC_DXT1, 0, -1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0 },
		{ DDSF_FOURCC | DDSF_ALPHAPIXELS, DDS_FOURCC_DXT1, 0, -1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0 },
		{ DDSF_FOURCC, DDS_FOURCC_DXT3, 0, -1, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0 },
		{ DDSF_FOURCC, DDS_FOURCC_DXT5, 0, -1, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0 },
		{ DDSF_FOURCC, DDS_FOURCC_RXGB, 0, -1, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0 },
		{ DDSF_FOURCC, DDS_FOURCC_BC70, 0, -1, GL_COMPRESSED_RGBA_BPTC_UNORM, 0 },
		{ DDSF_FOURCC, DDS_FOURCC_BC7L, 0, -1, GL_COMPRESSED_RGBA_BPTC_UNORM, 0 },
		{ DDSF_FOURCC, DDS_FOURCC_DX10, 0, 98, GL_COMPRESSED_RGBA_BPTC_UNORM, 0 },
		{ DDSF_RGB, 0, 32, -1, GL_RGBA8, GL_BGRA },
		{ DDSF_ALPHAPIXELS, 0, 32, -1, GL_RGBA8, GL_BGRA },
		{ DDSF_RGB, 0, 24, -1, GL_RGB8, GL_BGR },
		{ 0, 0, 8, -1, GL_ALPHA8, GL_ALPHA },
		{ DDSF_RGB, 0, 8, -1, GL_ALPHA8, GL_ALPHA },
	};
	for (const formatCase_t &c : cases) {
		ddsSpec_t s;
		s.width = 8;
		s.height = 4;
		s.pfFlags = c.pfFlags;
		s.fourCC = c.fourCC;
		s.bits = c.bits;
		s.dxgiFormat = c.dxgi;
		s.blockBytes = c.fourCC == DDS_FOURCC_DXT1 ? 8 : 16;
		s.bytesPerTexel = static_cast<int>(c.bits / 8);
		AddDDS(MakeDDS(s));
		qgl.Clear();
		// Drops the previous row's texture, so that the checks below see only what this row's file
		// produced.
		image.PurgeImage();
		ASSERT_TRUE(image.CheckPrecompressedImage(true)) << "row " << (&c - cases) << Warnings();
		EXPECT_EQ(image.internalFormat, static_cast<int>(c.internalFormat)) << "row " << (&c - cases);
		EXPECT_TRUE(image.precompressedFile);
		EXPECT_EQ(image.uploadWidth, 8);
		EXPECT_EQ(image.uploadHeight, 4);
		if (c.dataFormat == 0) {
			ASSERT_EQ(Compressed().size(), 1u);
			// Argument 6 is the byte size of the level. 8x4 texels are two blocks of 4x4, so 2 * 8
			// = 16 bytes for DXT1 and 2 * 16 = 32 for the others.
			EXPECT_EQ(Compressed()[0].Int(6), c.fourCC == DDS_FOURCC_DXT1 ? 16 : 32);
			// The levels start after the extension header of a DX10 file.
			ASSERT_FALSE(firstBytes.empty());
			// The bytes of file level n have the value n + 1, so level 0 starts with 1. Data taken
			// from too early in the file would show another value.
			EXPECT_EQ(firstBytes.back(), 1);
		} else {
			const std::vector<qglCall_t> levels = qgl.Calls("glTexImage2D");
			ASSERT_EQ(levels.size(), 1u);
			EXPECT_EQ(levels[0].Int(6), c.dataFormat);
			// Levels are packed rows; the default alignment comes back afterwards.
			const std::vector<qglCall_t> store = qgl.Calls("glPixelStorei");
			// With the default alignment of 4, GL would expect padding after rows such as two
			// 24-bit texels, 6 bytes read as 8, and the following rows would shift.
			ASSERT_EQ(store.size(), 2u);
			EXPECT_EQ(store[0].Int(1), 1);
			EXPECT_EQ(store[1].Int(1), 4);
		}
	}
	EXPECT_EQ(TestCommon().warnings.size(), 0u) << Warnings();
}

// A 1024 chain has 11 levels. The limit of 256 skips 1024 and 512, which leaves nine, and these
// must be renumbered from GL level 0.
TEST_F(PrecompressedTest, DownSizingSkipsTheLargeLevels) {
	cvars.Set("image_downSize", "1");
	cvars.Set("image_downSizeLimit", "256");
	image.allowDownSize = true;
	AddDDS(MakeDDS(Chain(DDS_FOURCC_DXT5, 1024, 11)));
	ASSERT_TRUE(image.CheckPrecompressedImage(true));
	const std::vector<qglCall_t> levels = Compressed();
	ASSERT_EQ(levels.size(), 9u);
	int size = 256;
	for (int i = 0; i < 9; i++) {
		EXPECT_EQ(levels[i].Int(1), i);
		EXPECT_EQ(levels[i].Int(3), size);
		EXPECT_EQ(levels[i].Int(4), size);
		// File level i + 2, whose bytes are i + 3.
		EXPECT_EQ(firstBytes[i], i + 3);
		size = size > 1 ? size / 2 : 1;
	}
	EXPECT_EQ(image.uploadWidth, 256);
	// The remaining chain still reaches 1x1, so no maximum level has to be set.
	EXPECT_EQ(qgl.Count("glTexParameteri"), 0);
}

// A full 256 chain has nine levels; this one stops at 32x32, GL level 3. Without
// GL_TEXTURE_MAX_LEVEL a mip-mapping filter would find the texture incomplete and it could not be
// sampled properly.
TEST_F(PrecompressedTest, ShortChainsStopAtTheirLastLevel) {
	AddDDS(MakeDDS(Chain(DDS_FOURCC_DXT1, 256, 4)));
	ASSERT_TRUE(image.CheckPrecompressedImage(true));
	EXPECT_EQ(Compressed().size(), 4u);
	EXPECT_TRUE(HasParameter(GL_TEXTURE_MAX_LEVEL, 3));
	EXPECT_EQ(image.filter, TF_DEFAULT);

	qgl.Clear();
	image.PurgeImage();
	AddDDS(MakeDDS(Chain(DDS_FOURCC_DXT1, 256, 1)));
	ASSERT_TRUE(image.CheckPrecompressedImage(true));
	EXPECT_FALSE(HasParameter(GL_TEXTURE_MAX_LEVEL, 0));
	// A single level is handled through the filter instead: TF_LINEAR needs no further levels, so
	// no maximum is set.
	EXPECT_EQ(image.filter, TF_LINEAR);
}

// Each row starts from a file that would be used and changes one condition, so the refusal can be
// put down to that condition.
TEST_F(PrecompressedTest, WhenAFileIsNotUsed) {
	struct skipCase_t {
		const char *what;
		// Runs after the good file has been added, which is what lets the "missing" row take it
		// away again.
		std::function<void()> arrange;
	};
	const skipCase_t cases[] = {
		{ "no S3TC", [] { glConfig.textureCompressionAvailable = false; } },
		{ "no OpenGL", [] { glConfig.isInitialized = false; } },
		{ "bump map without rxgb", [this] {
			 image.depth = TD_BUMP;
			 cvars.Set("image_useNormalCompression", "1");
		 } },
		{ "lights on a better machine", [this] {
			 image.imgName = "Lights/p";
			 // The renamed image gets a file of its own; otherwise the refusal would only show
			 // that no file was found.
			 fs.AddFile("dds/Lights/p.dds", MakeDDS(Chain(DDS_FOURCC_DXT1, 16, 1)), 100);
			 cvars.Set("com_imageQuality", "1");
		 } },
		{ "older than the source", [this] { image.timestamp = 200; } },
		{ "only BC7 wanted", [this] { cvars.Set("image_usePrecompressedTextures", "2"); } },
		{ "missing", [this] { fs.Clear(); } },
	};
	for (const skipCase_t &c : cases) {
		AddDDS(MakeDDS(Chain(DDS_FOURCC_DXT1, 16, 1)));
		c.arrange();
		EXPECT_FALSE(image.CheckPrecompressedImage(true)) << c.what;
		EXPECT_EQ(image.texnum, zxImage::TEXTURE_NOT_LOADED) << c.what;
		// Restore also takes back what SetUp had set, so the values that allow loading have to be
		// set again before the next row.
		cvars.Restore();
		cvars.Set("image_usePrecompressedTextures", "1");
		cvars.Set("image_useNormalCompression", "2");
		// Brings back the glConfig flags that the first two rows switch off.
		SetDriverConfig();
		image.imgName = "textures/p";
		image.depth = TD_DEFAULT;
		image.timestamp = 0;
	}
	// The refusals came before any texture name was generated, so there was nothing to clean up.
	EXPECT_EQ(qgl.Count("glGenTextures"), 0);

	// With only BC7 wanted, BC7 and uncompressed files still are.
	cvars.Set("image_usePrecompressedTextures", "2");
	AddDDS(MakeDDS(Chain(DDS_FOURCC_BC70, 16, 1)));
	EXPECT_TRUE(image.CheckPrecompressedImage(true));
	image.PurgeImage();
	ddsSpec_t rgba;
	rgba.pfFlags = DDSF_RGB | DDSF_ALPHAPIXELS;
	rgba.bits = 32;
	rgba.bytesPerTexel = 4;
	AddDDS(MakeDDS(rgba));
	EXPECT_TRUE(image.CheckPrecompressedImage(true));
}

// Files that are refused; the image then loads from its source.
TEST_F(PrecompressedTest, MalformedFilesFallBackToTheSource) {
	struct refusalCase_t {
		const char *what;
		std::string file;
		const char *warning; // a text of the warnings, or null for none
		// Separates two stages of refusal. Checks made before the upload leave no texture, while
		// those made during it must delete the one just generated.
		bool textureMade;    // the upload began: its texture must be gone again
	};
	// 16384 halves down to 1 in 15 levels. No level data is stored, yet the expected warning is
	// about the level count, so the count has to be checked before the file length.
	ddsSpec_t tooManyLevels = Chain(DDS_FOURCC_DXT1, 16384, 15, 0);
	ddsSpec_t past = Chain(DDS_FOURCC_DXT1, 16, 5, 4);
	ddsSpec_t noLevels = Chain(DDS_FOURCC_DXT1, 16, 0, 0);
	// Chain leaves the flag off for a count of 0; it is added so that the header really announces
	// zero levels.
	noLevels.flags |= DDSF_MIPMAPCOUNT;
	ddsSpec_t unknown = Chain(DDS_MAKEFOURCC('A', 'B', 'C', 'D'), 16, 1);
	ddsSpec_t layout;
	layout.pfFlags = DDSF_RGB;
	layout.bits = 16;
	layout.bytesPerTexel = 2;
	ddsSpec_t dx10Short = Chain(DDS_FOURCC_DX10, 16, 1, 0);
	ddsSpec_t dx10Other = Chain(DDS_FOURCC_DX10, 16, 1);
	dx10Other.dxgiFormat = 71;
	ddsSpec_t index;
	index.pfFlags = DDSF_RGB | DDSF_ZX_INDEXCOLOR;
	index.bits = 24;
	index.bytesPerTexel = 3;
	ddsSpec_t bc7 = Chain(DDS_FOURCC_BC70, 16, 1);
	std::string badMagic = MakeDDS(Chain(DDS_FOURCC_DXT1, 16, 1));
	badMagic[3] = 'X';
	// Only 10 bytes follow the 128-byte base header, fewer than the 20 that the DX10 extension
	// header takes.
	std::string dx10Bytes = MakeDDS(dx10Short) + std::string(10, '\0');

	const refusalCase_t cases[] = {
		{ "127 bytes", std::string(MakeDDS(Chain(DDS_FOURCC_DXT1, 16, 1)), 0, 127), nullptr, false },
		{ "bad magic", badMagic, nullptr, false },
		{ "unknown FourCC", MakeDDS(unknown), "Invalid compressed internal format", true },
		{ "unknown layout", MakeDDS(layout), "Invalid uncompressed internal format", true },
		{ "15 levels", MakeDDS(tooManyLevels), "mip levels", true },
		{ "levels past the end", MakeDDS(past), "shorter than the levels", true },
		{ "level cut short", MakeDDS([] { ddsSpec_t s = Chain(DDS_FOURCC_DXT1, 16, 1); s.cut = 1; return s; }()),
		  "shorter than the levels", true },
		{ "mip-map count 0", MakeDDS(noLevels), "no mip levels", true },
		{ "DX10 without its header", dx10Bytes, "too short for its DX10 header", false },
		{ "DX10 other format", MakeDDS(dx10Other), "unsupported dxgiFormat 71", false },
		{ "index colours without a palette", MakeDDS(index), nullptr, false },
	};
	// Needed by the BC7 check after the loop.
	glConfig.bptcTextureCompressionAvailable = false;
	AddSource();
	for (const refusalCase_t &c : cases) {
		AddDDS(c.file);
		TestCommon().Reset();
		// Purging has to come before qgl.Clear(). The other way round, deleting the previous row's
		// texture would be counted in the glDeleteTextures check below.
		image.PurgeImage();
		qgl.Clear();
		// The previous row left the source's time here; each load starts again from zero.
		image.timestamp = 0;
		image.ActuallyLoadImage(true, false);
		const std::string warnings = Warnings();
		if (c.warning != nullptr) {
			EXPECT_NE(warnings.find(c.warning), std::string::npos) << c.what << ": " << warnings;
		}
		EXPECT_EQ(qgl.Count("glDeleteTextures"), c.textureMade ? 1 : 0) << c.what;
		// Holds even for the file with four of its five levels present: the lengths are checked
		// before the first level is uploaded, so no partial chain reaches GL.
		EXPECT_EQ(qgl.Count("glCompressedTexImage2DARB"), 0) << c.what;
		// The source was uploaded instead.
		EXPECT_FALSE(image.precompressedFile) << c.what;
		EXPECT_FALSE(image.defaulted) << c.what;
		EXPECT_NE(image.texnum, zxImage::TEXTURE_NOT_LOADED) << c.what;
		EXPECT_EQ(image.uploadWidth, 8) << c.what;
		// The 8x8 source makes four levels: 8, 4, 2 and 1.
		EXPECT_EQ(qgl.Calls("glTexImage2D").size(), 4u) << c.what;
		// The time is that of the source, not the 100 of the refused DDS file.
		EXPECT_EQ(image.timestamp, 50) << c.what;
	}
	// BC7 without BPTC is simply not used.
	AddDDS(MakeDDS(bc7));
	image.PurgeImage();
	EXPECT_FALSE(image.CheckPrecompressedImage(true));
}

// Adds writing to the loading fixture. The image is generated from pixels, read back through the
// counting layer and stored on the fake disk, where the tests examine the bytes.
class PrecompressedWriteTest : public PrecompressedTest {
protected:
	void SetUp() override {
		PrecompressedTest::SetUp();
		cvars.Set("image_writePrecompressedTextures", "1");
	}
	// Uploads an opaque picture of the size with the depth and writes it.
	std::string Write(int width, int height, textureDepth_t depth) {
		const std::string pic = NoisePixels(width, height, 1, true);
		// The upload has to come first, because writing takes size and format from the image and
		// its levels from the texture.
		image.GenerateImage(reinterpret_cast<const byte *>(pic.data()), width, height, TF_DEFAULT, false, TR_REPEAT,
							depth);
		image.WritePrecompressedImage();
		return fs.DiskFile("dds/textures/p.dds");
	}
};

// Lengths are the 128 header bytes plus all levels. For DXT1 at 256 the levels hold 4096 + 1024 +
// 256 + 64 + 16 + 4 + 1 + 1 + 1 = 5463 blocks of 8 bytes, or 43704.
TEST_F(PrecompressedWriteTest, HeadersOfWrittenFiles) {
	struct writeCase_t {
		textureDepth_t depth;
		const char *useCompression;
		int size;
		// For compressed rows pitch is the byte size of level 0, such as 64 * 64 * 8 = 32768. For
		// uncompressed ones it is a row rounded up to 4 bytes: 12 for four 24-bit texels, 4 for a
		// single one. The 1x1 image announces a mip count of 0 although its one level is stored.
		uint32_t flags, pitch, mipCount, pfFlags, fourCC, bits, rMask, aMask, caps;
		size_t length;
	};
	const writeCase_t cases[] = {
		{ TD_DEFAULT, "1", 256, 0xA1007, 32768, 9, 0x4, DDS_FOURCC_DXT1, 0, 0, 0, 0x401008, 128 + 43704 },
		{ TD_HIGH_QUALITY, "1", 4, 0x2100F, 12, 3, 0x40, 0, 24, 0xFF0000, 0, 0x401008, 128 + (16 + 4 + 1) * 3 },
		{ TD_HIGH_QUALITY, "0", 1, 0x100F, 4, 0, 0x40, 0, 24, 0xFF0000, 0, 0x1000, 128 + 3 },
		{ TD_BUMP, "1", 8, 0xA1007, 64, 4, 0x4, DDS_FOURCC_DXT5, 0, 0, 0, 0x401008, 128 + 64 + 16 * 3 },
		{ TD_DIFFUSE, "2", 4, 0xA1007, 16, 3, 0x4, DDS_FOURCC_BC70, 0, 0, 0, 0x401008, 128 + 16 * 3 },
	};
	for (const writeCase_t &c : cases) {
		cvars.Set("image_useCompression", c.useCompression);
		const std::string file = Write(c.size, c.size, c.depth);
		// Stops the test on a wrong length, since the field reads below need a complete header.
		ASSERT_EQ(file.size(), c.length) << "row " << (&c - cases);
		EXPECT_EQ(file.substr(0, 4), "DDS ");
		// Offsets count from the start of the file, including the four magic bytes, so the
		// 124-byte header begins at 4.
		EXPECT_EQ(Le32(file, 4), 124u);
		EXPECT_EQ(Le32(file, 8), c.flags) << "row " << (&c - cases);
		EXPECT_EQ(Le32(file, 12), static_cast<uint32_t>(c.size));
		EXPECT_EQ(Le32(file, 16), static_cast<uint32_t>(c.size));
		EXPECT_EQ(Le32(file, 20), c.pitch) << "row " << (&c - cases);
		EXPECT_EQ(Le32(file, 28), c.mipCount);
		EXPECT_EQ(Le32(file, 76), 32u);
		EXPECT_EQ(Le32(file, 80), c.pfFlags);
		EXPECT_EQ(Le32(file, 84), c.fourCC);
		EXPECT_EQ(Le32(file, 88), c.bits);
		EXPECT_EQ(Le32(file, 92), c.rMask);
		EXPECT_EQ(Le32(file, 104), c.aMask);
		EXPECT_EQ(Le32(file, 108), c.caps);
		EXPECT_NE(TestCommon().printed.find("Writing precompressed image: dds/textures/p.dds\n"), std::string::npos);
		// Read back with packed rows, level by level.
		EXPECT_EQ(qgl.Calls("glPixelStorei").back().Int(0), GL_PACK_ALIGNMENT);
		image.PurgeImage();
		qgl.Clear();
	}
}

TEST_F(PrecompressedWriteTest, WhatIsNotWritten) {
	// Not asked for.
	cvars.Set("image_writePrecompressedTextures", "0");
	EXPECT_EQ(Write(4, 4, TD_DEFAULT), "");
	cvars.Set("image_writePrecompressedTextures", "1");
	// A format without a file layout.
	glConfig.textureCompressionAvailable = false;
	// TD_DIFFUSE without texture compression ends up in a format the writer has no layout for,
	// which gives a warning and no file.
	EXPECT_EQ(Write(4, 4, TD_DIFFUSE), "");
	EXPECT_NE(Warnings().find("Unknown or unsupported format for dds/textures/p.dds"), std::string::npos);
	// More levels than a texture may have: 16384 x 16384 would need 15.
	TestCommon().Reset();
	image.PurgeImage();
	// A made-up texture number lets the image pass as loaded, so the level check is reached
	// without creating a 16384x16384 picture.
	image.texnum = 3;
	image.uploadWidth = image.uploadHeight = 16384;
	image.internalFormat = GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
	image.WritePrecompressedImage();
	EXPECT_NE(Warnings().find("R_WritePrecompressedImage: level > MAX_TEXTURE_LEVELS for image dds/textures/p.dds"),
			  std::string::npos);
	image.uploadWidth = image.uploadHeight = 2048;
	EXPECT_EQ(image.NumLevelsForImageSize(2048, 2048), 12);
	EXPECT_EQ(image.NumLevelsForImageSize(16384, 16384), 15);
	// The longer side decides: 8, 4, 2, 1 gives four levels even though the height is 1 from the
	// start.
	EXPECT_EQ(image.NumLevelsForImageSize(8, 1), 4);
	// The number was never generated, so it is taken back before TearDown purges the image.
	image.texnum = zxImage::TEXTURE_NOT_LOADED;
	EXPECT_EQ(fs.DiskFile("dds/textures/p.dds"), "");
}

// For a compressed image the writer queues a converter command in ddsList and leaves the disk
// alone. Uncompressed images do not take that path.
TEST_F(PrecompressedWriteTest, OfflineCompressionAddsACommandInstead) {
	cvars.Set("image_useOfflineCompression", "1");
	// The list and its hash belong to the global image manager and outlive a test, so both are
	// emptied before use and again at the end.
	globalImages->ddsList.Clear();
	globalImages->ddsHash.Free();
	EXPECT_EQ(Write(8, 8, TD_BUMP), "");
	ASSERT_EQ(globalImages->ddsList.Num(), 1);
	const std::string out = fs.Folder() + "/dds/textures/p.dds";
	// The command reads a .tga beside the .dds it is to produce, both with the full folder path.
	const std::string in = fs.Folder() + "/dds/textures/p.tga";
	EXPECT_EQ(std::string(globalImages->ddsList[0].c_str()),
			  "z:/q8xp/compressonator/thecompressonator -convert \"" + in + "\" \"" + out +
				  "\" RXGB +red 0.0 +green 0.5 +blue 0.5 -mipmaps\n");
	// Uncompressed textures are still written.
	image.PurgeImage();
	cvars.Set("image_useCompression", "0");
	EXPECT_NE(Write(8, 8, TD_HIGH_QUALITY), "");
	globalImages->ddsList.Clear();
	globalImages->ddsHash.Free();
}

} // namespace
