// The image manager over the counting OpenGL layer without a context: names and sharing,
// the built-in images, reconciled requests, filters, level loads, reloads, the normal-map
// palette and the settings; the generators' pixels; the listings, reports, cube strips and
// the build list.

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/DeclManager.h"
#include "framework/MemInfo.h"
#include "framework/StandIns.h"
#include "renderer/Image.h"
#include "renderer/RenderLocal.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/ImageUploadSupport.h"
#include "tests/support/CountingQgl.h"
#include "tests/support/TinyTga.h"

namespace {

// Takes the place of the global session in the level load test, to count how often the loading
// screen is refreshed.
class zxSpySession : public zxSession {
public:
	int pacifierUpdates = 0;
	void PacifierUpdate() override { pacifierUpdates++; }
};

// Every test gets a newly initialised manager over the fake driver, so images[0] to images[20] are
// the built-ins and the test's own images follow from index 21. Tests drive the manager through
// File and read the results from the images, the printed text and the recorded GL calls.
class ImageManagerTest : public zxImageTest {
protected:
	void SetUp() override {
		zxImageTest::SetUp();
		// Both settings are fixed before Init because they change what is printed and, in the case
		// of developer, the pixels of the default image.
		cvars.Set("developer", "0");
		cvars.Set("decl_show", "0");
		globalImages->Init();
		// Drops what Init printed, so tests can compare the whole text with what their own calls
		// wrote.
		TestCommon().Reset();
	}
	void TearDown() override {
		// The purge must come before Shutdown, while the images that own the textures are still
		// listed. The settings go back last, once nothing of the manager depends on them.
		globalImages->PurgeAllImages();
		globalImages->Shutdown();
		// The observer is a global pointer. Clearing it here keeps it from firing in a later test.
		R_GeneratedImageObserver = nullptr;
		cvars.Restore();
		zxImageTest::TearDown();
	}
	static std::string Printed() { return TestCommon().printed; }
	static zxImage *File(const char *name, textureFilter_t filter = TF_DEFAULT, bool allowDownSize = true,
						 textureRepeat_t repeat = TR_REPEAT, textureDepth_t depth = TD_DEFAULT,
						 cubeFiles_t cube = CF_2D) {
		return globalImages->ImageFromFile(name, filter, allowDownSize, repeat, depth, cube);
	}
	// The message of the Error the call raised; empty when none.
	static std::string ErrorOf(const std::function<void()> &f) {
		TestCommon().errors.clear();
		try {
			f();
		} catch (...) {
		}
		return TestCommon().errors.empty() ? std::string() : TestCommon().errors.back();
	}
	// Texture names handed to glDeleteTextures.
	std::vector<GLuint> deleted;
	void WatchDeletes() {
		qgl.onCall = [this](const qglCall_t &c) {
			if (strcmp(c.name, "glDeleteTextures") == 0) {
				const GLuint *names = static_cast<const GLuint *>(c.pointers[0]);
				// Argument 0 is the count and the first pointer the array of names. They are
				// copied during the call, since the caller's array need not outlive it.
				deleted.insert(deleted.end(), names, names + c.Int(0));
			}
		};
	}

	zxFakeDriver driver;
	// A reference into driver, so driver has to be declared above it: members are initialised in
	// the order of their declaration.
	zxCountingQgl &qgl = driver.qgl;
	zxCVarScope cvars;
};

// [SECTION] Names, sharing and the built-ins

using ImageManagerNamesTest = ImageManagerTest;

TEST_F(ImageManagerNamesTest, CleanedNamesShareOneImageAndOptionsMakeSecondOnes) {
	// The extension, the direction of the slashes and the case of letters do not make a new image:
	// the four spellings here all lead to one pointer.
	zxImage *a = File("textures/foo.tga");
	EXPECT_STREQ(a->imgName.c_str(), "textures/foo");
	EXPECT_EQ(File("textures/foo"), a);
	EXPECT_EQ(File("textures\\foo"), a);
	EXPECT_EQ(File("TEXTURES/FOO.jpg"), a);
	// Another filter or repeat mode: a second image of the same name.
	zxImage *linear = File("textures/foo", TF_LINEAR);
	EXPECT_NE(linear, a);
	EXPECT_STREQ(linear->imgName.c_str(), "textures/foo");
	// Asking again with the same options walks the images of that name and finds the second one
	// instead of making a third.
	EXPECT_EQ(File("textures/foo", TF_LINEAR), linear);
	zxImage *clamped = File("textures/foo", TF_DEFAULT, true, TR_CLAMP);
	EXPECT_NE(clamped, a);
	// Lookups clean only ".tga" and backslashes, and find the head of the chain: the
	// newest image of the name.
	EXPECT_EQ(globalImages->GetImage("textures\\foo.tga"), clamped);
	// A lookup does not create anything. An unknown name gives nullptr, while a null name, below,
	// gives the default image.
	EXPECT_EQ(globalImages->GetImage("textures/nothing"), nullptr);

	// Names that mean "no image".
	for (const char *name : { "", "default", "_DEFAULT", "Unnamed", "a/default_material", "x_emptyname" }) {
		EXPECT_EQ(File(name), globalImages->defaultImage) << name;
	}
	EXPECT_EQ(globalImages->GetImage(nullptr), globalImages->defaultImage);
	EXPECT_EQ(globalImages->GetImage("default"), globalImages->defaultImage);

	// Font pages are never reduced.
	EXPECT_FALSE(File("fonts/fontImage_0_24", TF_LINEAR, true)->allowDownSize);
	EXPECT_TRUE(File("fonts/other", TF_LINEAR, true)->allowDownSize);
}

TEST_F(ImageManagerNamesTest, BuiltInsMatchEveryRequestUnchanged) {
	zxImage *white = globalImages->whiteImage;
	// Cleared first, so that a request which marks the image would show up in the check below.
	white->levelLoadReferenced = false;
	// Every option differs from those of _white, even the cube layout, which for an image from a
	// file is an error. A built-in is returned before options are compared and keeps its own.
	EXPECT_EQ(File("_white", TF_NEAREST, true, TR_CLAMP, TD_BUMP, CF_NATIVE), white);
	EXPECT_EQ(File("_white.tga", TF_LINEAR), white);
	EXPECT_FALSE(white->levelLoadReferenced);
	EXPECT_EQ(white->filter, TF_DEFAULT);
	EXPECT_EQ(white->depth, TD_DEFAULT);
}

TEST_F(ImageManagerNamesTest, TwentyOneBuiltInsInOrder) {
	zxImageManager *m = globalImages;
	// The order is part of the contract: the loop compares by index, and the listing tests count
	// on 21 built-ins ahead of their own images.
	const struct {
		const char *name;
		zxImage *kept;
		imageGenerator_t generator;
	} rows[] = {
		{ "_default", m->defaultImage, R_DefaultImage },
		{ "_white", m->whiteImage, R_WhiteImage },
		{ "_black", m->blackImage, R_BlackImage },
		{ "_borderClamp", m->borderClampImage, R_BorderClampImage },
		{ "_flat", m->flatNormalMap, R_FlatNormalImage },
		{ "_ambient", m->ambientNormalMap, R_AmbientNormalImage },
		{ "_specularTable", m->specularTableImage, R_SpecularTableImage },
		{ "_ramp", m->rampImage, R_RampImage },
		{ "_alphaRamp", m->alphaRampImage, R_RampImage },
		{ "_alphaNotch", m->alphaNotchImage, R_AlphaNotchImage },
		{ "_fog", m->fogImage, R_FogImage },
		{ "_fogEnter", m->fogEnterImage, R_FogEnterImage },
		{ "_normalCubeMap", m->normalCubeMapImage, makeNormalizeVectorCubeMap },
		{ "_noFalloff", m->noFalloffImage, R_CreateNoFalloffImage },
		{ "_quadratic", m->GetImage("_quadratic"), R_QuadraticImage },
		{ "_cinematic", m->cinematicImage, R_RGBA8Image },
		{ "_scratch", m->scratchImage, R_RGBA8Image },
		{ "_scratch2", m->scratchImage2, R_RGBA8Image },
		{ "_accum", m->accumImage, R_RGBA8Image },
		{ "_scratchCubeMap", m->scratchCubeMapImage, makeNormalizeVectorCubeMap },
		{ "_currentRender", m->currentRenderImage, R_RGBA8Image },
	};
	// Fatal on purpose, since the loop below indexes both lists up to 20.
	ASSERT_EQ(m->images.Num(), 21);
	for (int i = 0; i < 21; i++) {
		EXPECT_STREQ(m->images[i]->imgName.c_str(), rows[i].name);
		EXPECT_EQ(m->images[i], rows[i].kept) << rows[i].name;
		EXPECT_EQ(m->images[i]->generatorFunction, rows[i].generator) << rows[i].name;
		// Loaded at once with preloading on, and never purged by a level load.
		EXPECT_NE(m->images[i]->texnum, zxImage::TEXTURE_NOT_LOADED) << rows[i].name;
		EXPECT_TRUE(m->images[i]->referencedOutsideLevelLoad) << rows[i].name;
	}
	// A generator name asked again with another generator is the one image.
	EXPECT_EQ(m->ImageFromFunction("_white.tga", R_BlackImage), m->whiteImage);
	// Row 14 is _quadratic, which the table itself had to look up by name.
	EXPECT_EQ(m->ImageFromFunction("_quadratic", R_QuadraticImage), rows[14].kept);
}

TEST_F(ImageManagerNamesTest, LongNamesAndCubeConflictsAreErrors) {
	// 255 characters are the longest name accepted and 256 the first refused, so the pair pins the
	// limit from both sides.
	const std::string n255(255, 'n'), n256(256, 'n');
	EXPECT_EQ(ErrorOf([&] { File(n255.c_str()); }), "");
	EXPECT_EQ(ErrorOf([&] { File(n256.c_str()); }), "zxImageManager::AllocImage: \"" + n256 + "\" is too long\n");
	File("env/sky", TF_DEFAULT, true, TR_REPEAT, TD_DEFAULT, CF_NATIVE);
	// The name is known as a cube map and now asked for as a 2D image. The message quotes the name
	// as it was requested, with its extension.
	EXPECT_EQ(ErrorOf([&] { File("env/sky.tga"); }),
			  "Image 'env/sky.tga' has been referenced with conflicting cube map states");
}

// [SECTION] Reconciled requests

using ImageManagerReconcileTest = ImageManagerTest;

TEST_F(ImageManagerReconcileTest, MoreQualityUpdatesAndReloadsLessChangesNothing) {
	// With decl_show on, each request prints a line. The test uses these lines to tell a load, a
	// reload and a mere lookup apart.
	cvars.Set("decl_show", "1");
	fs.AddFile("textures/r.tga", zxTga2x2(40));
	zxImage *r = File("textures/r", TF_DEFAULT, true, TR_REPEAT, TD_DIFFUSE);
	EXPECT_NE(Printed().find("2x2 textures/r\n"), std::string::npos) << Printed();
	EXPECT_TRUE(r->referencedOutsideLevelLoad);
	TestCommon().Reset();
	// Less quality asked: the image is returned unchanged.
	EXPECT_EQ(File("textures/r", TF_DEFAULT, true, TR_REPEAT, TD_SPECULAR), r);
	EXPECT_EQ(r->depth, TD_DIFFUSE);
	EXPECT_TRUE(r->allowDownSize);
	EXPECT_EQ(Printed(), "");
	// No down-sizing or a better depth: both combined, reloaded and said so.
	EXPECT_EQ(File("textures/r", TF_DEFAULT, false, TR_REPEAT, TD_HIGH_QUALITY), r);
	EXPECT_FALSE(r->allowDownSize);
	EXPECT_EQ(r->depth, TD_HIGH_QUALITY);
	// The whole text is compared, so a second load or a second message would fail as well.
	EXPECT_EQ(Printed(), "2x2 textures/r (reload for mixed references)\n");

	// Inside a level load requests only mark.
	globalImages->BeginLevelLoad();
	// Starting a level load clears the mark of every earlier level; requests made during the load
	// set it again.
	EXPECT_FALSE(r->levelLoadReferenced);
	TestCommon().Reset();
	zxImage *n = File("textures/new");
	// The line has no size in front because nothing was loaded yet; that waits for the end of the
	// level load.
	EXPECT_EQ(Printed(), "textures/new\n");
	EXPECT_EQ(n->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_TRUE(n->levelLoadReferenced);
	File("textures/r", TF_DEFAULT, false, TR_REPEAT, TD_HIGH_QUALITY);
	EXPECT_TRUE(r->levelLoadReferenced);
	// Ends the level load so that the manager is not torn down in the middle of one.
	globalImages->EndLevelLoad();
}

TEST_F(ImageManagerReconcileTest, WithoutPreloadImagesWaitForTheirFirstBind) {
	cvars.Set("decl_show", "1");
	cvars.Set("image_preload", "0");
	fs.AddFile("textures/p.tga", zxTga2x2(9));
	zxImage *p = File("textures/p");
	EXPECT_EQ(Printed(), "textures/p\n");
	EXPECT_EQ(p->texnum, zxImage::TEXTURE_NOT_LOADED);
	// The first bind loads the file: the texture name is set and the width becomes the 2 of the
	// small Targa.
	p->Bind();
	EXPECT_NE(p->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_EQ(p->uploadWidth, 2);
}

// [SECTION] Filters

using ImageManagerFilterTest = ImageManagerTest;

TEST_F(ImageManagerFilterTest, ChangeTextureFilterRowsAnisotropyAndLoadedImagesOnly) {
	// The names ending in a mipmap mode keep it for the minifying filter, while the magnifying one
	// is plain linear or nearest. The second row is in lower case to show that case does not
	// matter.
	const struct {
		const char *value;
		GLenum min, mag;
	} rows[] = {
		{ "GL_LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR },
		{ "gl_linear_mipmap_linear", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR },
		{ "GL_NEAREST", GL_NEAREST, GL_NEAREST },
		{ "GL_LINEAR", GL_LINEAR, GL_LINEAR },
		{ "GL_NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST },
		{ "GL_NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST },
	};
	for (const auto &row : rows) {
		cvars.Set("image_filter", row.value);
		globalImages->ChangeTextureFilter();
		EXPECT_EQ(globalImages->textureMinFilter, row.min) << row.value;
		EXPECT_EQ(globalImages->textureMaxFilter, row.mag) << row.value;
	}
	EXPECT_TRUE(TestCommon().warnings.empty());
	// An unknown name gives the first row's filters (the variable's value list already
	// turns it into the first name).
	zxImageManager::image_filter.SetString("GL_FUZZY");
	globalImages->ChangeTextureFilter();
	EXPECT_EQ(globalImages->textureMinFilter, static_cast<GLenum>(GL_LINEAR_MIPMAP_NEAREST));
	EXPECT_EQ(globalImages->textureMaxFilter, static_cast<GLenum>(GL_LINEAR));
	cvars.Set("image_filter", "GL_LINEAR_MIPMAP_LINEAR");

	// Anisotropy between 1 and the hardware's maximum.
	for (const auto &c : { std::make_pair("0", 1.0f), std::make_pair("4", 4.0f), std::make_pair("100", 16.0f) }) {
		cvars.Set("image_anisotropy", c.first);
		globalImages->ChangeTextureFilter();
		// The setting is held between 1 and the 16 this driver offers: 0 becomes 1, 4 stays and
		// 100 becomes 16.
		EXPECT_EQ(globalImages->textureAnisotropy, c.second) << c.first;
	}

	// Loaded images are updated on their target; unloaded ones are not loaded.
	cvars.Set("image_preload", "0");
	zxImage *waiting = File("textures/waiting");
	// Forgets the calls of the earlier filter changes, so the counts below belong to a single
	// ChangeTextureFilter.
	qgl.Clear();
	cvars.Set("image_lodbias", "0.5");
	globalImages->ChangeTextureFilter();
	EXPECT_EQ(waiting->texnum, zxImage::TEXTURE_NOT_LOADED);
	int minFilters = 0, cubeAniso = 0, lodBias = 0;
	for (const qglCall_t &c : qgl.Calls("glTexParameterf")) {
		// Argument 0 is the target, 1 the parameter and 2 its value. Each comparison adds 0 or 1.
		// The bias of 0.5 has an exact binary form, so comparing it with == holds.
		minFilters += c.Int(1) == GL_TEXTURE_MIN_FILTER;
		cubeAniso += c.Int(0) == GL_TEXTURE_CUBE_MAP && c.Int(1) == GL_TEXTURE_MAX_ANISOTROPY_EXT;
		lodBias += c.Int(1) == GL_TEXTURE_LOD_BIAS_EXT && c.Arg(2) == 0.5;
	}
	// TF_DEFAULT built-ins: _white, _black, _flat, _ambient, _quadratic, _noFalloff and the
	// five RGBA8 targets; every built-in gets the bias, the two cube maps of the normals and
	// _ambient the anisotropy on their own target.
	EXPECT_EQ(minFilters, 11);
	// 21 and not 22: the image still waiting for its first bind gets no bias.
	EXPECT_EQ(lodBias, 21);
	EXPECT_EQ(cubeAniso, 3);
}

TEST_F(ImageManagerFilterTest, CheckCvarsRunsOnlyAfterAChange) {
	// The changed marks may be left from the defaults or from earlier tests. Without clearing
	// them, the first CheckCvars would rightly run and the count of 0 would fail.
	zxImageManager::image_filter.ClearModified();
	zxImageManager::image_anisotropy.ClearModified();
	zxImageManager::image_lodbias.ClearModified();
	qgl.Clear();
	globalImages->CheckCvars();
	EXPECT_EQ(qgl.Count("glTexParameterf"), 0);
	cvars.Set("image_lodbias", "-1");
	globalImages->CheckCvars();
	EXPECT_EQ(globalImages->textureLODBias, -1.0f);
	// The mark is cleared by the check itself, otherwise the filters would be sent again at every
	// call.
	EXPECT_FALSE(zxImageManager::image_lodbias.IsModified());
	EXPECT_GT(qgl.Count("glTexParameterf"), 0);
}

// [SECTION] Level loads

using ImageManagerLevelLoadTest = ImageManagerTest;

TEST_F(ImageManagerLevelLoadTest, PurgedKeptAndLoadedWithTheLoadingScreenEverySixteen) {
	zxSpySession spy;
	zxSession *savedSession = session;
	// The manager reaches the loading screen through this global, so it is swapped for the spy and
	// put back at the end of the test, before the spy goes out of scope.
	session = &spy;
	WatchDeletes();
	fs.AddFile("lvl/outside.tga", zxTga2x2(1));
	zxImage *outside = File("lvl/outside");
	for (int i = 0; i < 20; i++) {
		fs.AddFile(va("lvl/n%d.tga", i), zxTga2x2(static_cast<byte>(i)));
	}
	// A missing file: defaulted onto the default texture, which its purge must leave.
	zxImage *missing = File("lvl/missing");
	EXPECT_TRUE(missing->defaulted);
	// A failed load borrows the texture name of the default image, along with its 16 x 16 size,
	// instead of having one of its own.
	EXPECT_EQ(missing->texnum, globalImages->defaultImage->texnum);
	EXPECT_EQ(missing->uploadWidth, 16);

	globalImages->BeginLevelLoad();
	std::vector<zxImage *> level;
	for (int i = 0; i < 20; i++) {
		level.push_back(File(va("lvl/n%d", i)));
	}
	// Missing too, but asked for by the level: loaded onto the default texture at its end.
	zxImage *gone = File("lvl/gone");
	TestCommon().Reset();
	// 21 images load here, the 20 files and the missing one. A refresh at every sixteenth makes
	// one, since the second would need 32. The two kept are lvl/outside and lvl/missing, both
	// asked for before the level load; the built-ins are not counted.
	globalImages->EndLevelLoad();
	EXPECT_EQ(spy.pacifierUpdates, 1);
	EXPECT_EQ(gone->texnum, globalImages->defaultImage->texnum);
	// What was asked outside a level load stays.
	EXPECT_NE(Printed().find("----- zxImageManager::EndLevelLoad -----\n"
							 "WARNING: Couldn't load image: lvl/gone\n"
							 "    0 purged from previous\n"
							 "    2 kept from previous\n"
							 "   21 new loaded\n"
							 "all images loaded in "),
			  std::string::npos)
		<< Printed();
	for (zxImage *image : level) {
		EXPECT_EQ(image->uploadWidth, 2);
	}

	// The next level uses one of them; the dedicated server stops before any of this.
	globalImages->BeginLevelLoad();
	File("lvl/n3");
	TestCommon().Reset();
	// 20 are purged: 19 of the numbered files and lvl/gone. Three are kept: the two from outside
	// the level load and lvl/n3, which this level asked for and which was still loaded, so nothing
	// is new.
	globalImages->EndLevelLoad();
	EXPECT_NE(Printed().find("   20 purged from previous\n    3 kept from previous\n    0 new loaded\n"),
			  std::string::npos)
		<< Printed();
	EXPECT_NE(outside->texnum, zxImage::TEXTURE_NOT_LOADED);
	// Purging the defaulted image left the texture it only borrowed.
	EXPECT_EQ(gone->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_NE(missing->texnum, zxImage::TEXTURE_NOT_LOADED);
	// Without this the loop below would pass on an empty list and prove nothing about the shared
	// texture.
	ASSERT_FALSE(deleted.empty());
	for (GLuint name : deleted) {
		EXPECT_NE(name, globalImages->defaultImage->texnum) << "the shared default texture was deleted";
	}

	cvars.Set("net_serverDedicated", "1");
	globalImages->BeginLevelLoad();
	File("lvl/n4");
	TestCommon().Reset();
	globalImages->EndLevelLoad();
	EXPECT_EQ(Printed(), "");
	// lvl/n4 was purged at the end of the level before. On a dedicated server the request marks
	// it, but it is not loaded; the level load is still closed, as the next check shows.
	EXPECT_EQ(level[4]->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_FALSE(globalImages->insideLevelLoad);
	session = savedSession;
}

TEST_F(ImageManagerLevelLoadTest, PurgeAllAtTheStartAndShutdownClearsTheChains) {
	// With this setting the purge happens at the start of the level load and not at its end.
	// Built-ins stay loaded even then.
	cvars.Set("com_purgeAll", "1");
	fs.AddFile("lvl/p.tga", zxTga2x2(1));
	zxImage *p = File("lvl/p");
	globalImages->BeginLevelLoad();
	EXPECT_EQ(p->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_NE(globalImages->whiteImage->texnum, zxImage::TEXTURE_NOT_LOADED);
	globalImages->EndLevelLoad();
	globalImages->PurgeAllImages();
	globalImages->Shutdown();
	// After Shutdown every head must be null, otherwise a lookup would walk into images that are
	// gone. The pointer p must not be used from here on either.
	for (zxImage *head : globalImages->imageHashTable) {
		EXPECT_EQ(head, nullptr);
	}
	EXPECT_EQ(globalImages->GetImage("lvl/p"), nullptr);
	// TearDown purges and shuts down the manager once more, so it is set up again first.
	globalImages->Init();
}

// [SECTION] Reloads

using ImageManagerReloadTest = ImageManagerTest;

TEST_F(ImageManagerReloadTest, ReloadByTimestampAndTheCommandsWords) {
	cvars.Set("developer", "1");
	// The last argument is the file's timestamp, which the plain reload compares with the one
	// stored in the image.
	fs.AddFile("textures/t.tga", zxTga2x2(10), 100);
	fs.AddFile("textures/u.tga", zxTga2x2(20), 100);
	zxImage *t = File("textures/t");
	zxImage *u = File("textures/u");
	EXPECT_EQ(t->timestamp, 100);
	TestCommon().Reset();
	R_ReloadImages_f(zxCmdArgs("reloadImages", false));
	EXPECT_EQ(Printed().find("reloading"), std::string::npos) << Printed();
	// Built-ins are always regenerated.
	EXPECT_NE(Printed().find("regenerating '_white'.\n"), std::string::npos) << Printed();

	// Adding the file again with a later stamp stands for an edit on disk. Of the two, only
	// textures/u may be read again.
	fs.AddFile("textures/u.tga", zxTga2x2(30), 200);
	TestCommon().Reset();
	R_ReloadImages_f(zxCmdArgs("reloadImages", false));
	EXPECT_EQ(Printed().find("reloading textures/t.\n"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("reloading textures/u.\n"), std::string::npos) << Printed();
	EXPECT_EQ(u->timestamp, 200);

	// Either word, in any case of letters, forces both images although their stamps have not
	// changed. They reload in the order in which they were created.
	for (const char *line : { "reloadImages all", "reloadImages RELOAD" }) {
		TestCommon().Reset();
		R_ReloadImages_f(zxCmdArgs(line, false));
		EXPECT_NE(Printed().find("reloading textures/t.\nreloading textures/u.\n"), std::string::npos) << line;
	}
	TestCommon().Reset();
	cvars.Set("image_filter", "GL_NEAREST");
	R_ReloadImages_f(zxCmdArgs("reloadImages everything", false));
	EXPECT_EQ(Printed(), "USAGE: reloadImages <all>\n");
	// The filters are changed first, whatever the word.
	EXPECT_EQ(globalImages->textureMinFilter, static_cast<GLenum>(GL_NEAREST));
	// More than one word: neither forced nor checked.
	TestCommon().Reset();
	R_ReloadImages_f(zxCmdArgs("reloadImages all now", false));
	EXPECT_EQ(Printed().find("reloading"), std::string::npos) << Printed();
}

// [SECTION] Normal-map palette and settings

using ImageManagerPaletteTest = ImageManagerTest;

TEST_F(ImageManagerPaletteTest, SixteenStepsAndTheirPalette) {
	globalImages->SetNormalPalette();
	// The steps lie closer together near the middle, where normals are almost flat, and mirror
	// each other: steps k and 15 - k add up to 255, as in 43 + 212 or 126 + 129.
	const int steps[16] = { 43, 72, 90, 103, 112, 119, 123, 126, 129, 132, 136, 143, 152, 165, 183, 212 };
	for (int k = 0; k < 16; k++) {
		EXPECT_EQ(globalImages->originalToCompressed[steps[k]], k) << steps[k];
	}
	// Each value goes to its nearest step. Halfway between 43 and 72 is 57.5, so 57 is the last
	// value of step 0; at the other end 183 and 212 meet at 197.5 and step 15 starts at 198.
	for (int c = 0; c <= 57; c++) {
		EXPECT_EQ(globalImages->originalToCompressed[c], 0) << c;
	}
	for (int c = 198; c <= 255; c++) {
		EXPECT_EQ(globalImages->originalToCompressed[c], 15) << c;
	}
	EXPECT_EQ(globalImages->originalToCompressed[127], 7);
	EXPECT_EQ(globalImages->originalToCompressed[128], 8);
	// Ties go up: 124.5 is between 123 and 126.
	EXPECT_EQ(globalImages->originalToCompressed[124], 6);
	EXPECT_EQ(globalImages->originalToCompressed[125], 7);
	// An entry takes 3 bytes and sits at first step * 16 + second step. The pair 7 and 8 is entry
	// 120, at byte 360.
	const byte *pal = globalImages->compressedPalette;
	// Step 0 both ways: x = y = -0.66, z = 0.359.
	EXPECT_EQ(std::vector<int>(pal, pal + 3), (std::vector<int>{ 44, 44, 173 }));
	// Steps 7 and 8: a nearly flat normal.
	EXPECT_EQ(std::vector<int>(pal + (7 * 16 + 8) * 3, pal + (7 * 16 + 8) * 3 + 3),
			  (std::vector<int>{ 127, 129, 254 }));
	// The last entry is a neutral grey and not the normal that the pair 15 and 15 would give.
	EXPECT_EQ(std::vector<int>(pal + 255 * 3, pal + 256 * 3), (std::vector<int>{ 128, 128, 128 }));
	// No shared palette on this driver: nothing is sent.
	EXPECT_EQ(qgl.Count("glColorTableEXT"), 0);
	glConfig.sharedTexturePaletteAvailable = true;
	globalImages->SetNormalPalette();
	EXPECT_EQ(qgl.Count("glColorTableEXT"), 1);
}

// Has no fixture and reads the variables as they stand, so it relies on the other tests putting
// back each setting they change.
TEST(ImageManagerSettingsTest, TheTwentySevenVariables) {
	const struct {
		const char *name, *value;
		// 0 stands for a variable with none of the three type flags. Several numeric settings are
		// of this kind, so the check notices a type flag added to them.
		int type; // CVAR_BOOL, CVAR_INTEGER or 0
		bool archived;
	} rows[] = {
		{ "image_filter", "GL_LINEAR_MIPMAP_LINEAR", 0, true },
		{ "image_anisotropy", "1", 0, true },
		{ "image_lodbias", "0", 0, true },
		{ "image_downSize", "0", 0, true },
		{ "image_forceDownSize", "0", CVAR_BOOL, true },
		{ "image_roundDown", "1", CVAR_BOOL, true },
		{ "image_colorMipLevels", "0", CVAR_BOOL, false },
		{ "image_preload", "1", CVAR_BOOL, true },
		{ "image_useCompression", "1", CVAR_INTEGER, true },
		{ "image_useAllFormats", "1", CVAR_BOOL, true },
		{ "image_useNormalCompression", "2", CVAR_INTEGER, true },
		{ "image_usePrecompressedTextures", "1", CVAR_INTEGER, true },
		{ "image_writePrecompressedTextures", "0", CVAR_BOOL, false },
		{ "image_writeNormalTGA", "0", CVAR_BOOL, false },
		{ "image_writeNormalTGAPalletized", "0", CVAR_BOOL, false },
		{ "image_writeTGA", "0", CVAR_BOOL, false },
		{ "image_useOfflineCompression", "0", CVAR_BOOL, false },
		{ "image_cacheMinK", "200", CVAR_INTEGER, true },
		{ "image_cacheMegs", "20", 0, true },
		{ "image_useCache", "0", CVAR_BOOL, true },
		{ "image_showBackgroundLoads", "0", CVAR_BOOL, false },
		{ "image_downSizeSpecular", "0", 0, true },
		{ "image_downSizeBump", "0", 0, true },
		{ "image_downSizeSpecularLimit", "64", 0, true },
		{ "image_downSizeBumpLimit", "128", 0, true },
		{ "image_ignoreHighQuality", "0", 0, true },
		{ "image_downSizeLimit", "256", 0, true },
	};
	for (const auto &row : rows) {
		const zxCVar *var = cvarSystem->Find(row.name);
		ASSERT_NE(var, nullptr) << row.name;
		EXPECT_STREQ(var->GetString(), row.value) << row.name;
		EXPECT_EQ(var->GetFlags() & (CVAR_BOOL | CVAR_INTEGER | CVAR_FLOAT), row.type) << row.name;
		EXPECT_EQ((var->GetFlags() & CVAR_ARCHIVE) != 0, row.archived) << row.name;
		EXPECT_TRUE(var->GetFlags() & CVAR_RENDERER) << row.name;
	}
	EXPECT_STREQ(zxImageManager::image_useOffLineCompression.GetName(), "image_useOfflineCompression");
}

// [SECTION] Generated images

class GeneratedImageTest : public ImageManagerTest {
protected:
	// The pixels the generator hands over, face 0 (and the face count).
	struct shot_t {
		int faces = 0, width = 0, height = 0;
		std::vector<std::string> pixels;
		const byte *Texel(int x, int y, int face = 0) const {
			return reinterpret_cast<const byte *>(pixels[face].data()) + (y * width + x) * 4;
		}
		// Returned as integers, so that a failed comparison prints numbers and not characters.
		std::vector<int> At(int x, int y, int face = 0) const {
			const byte *t = Texel(x, y, face);
			return { t[0], t[1], t[2], t[3] };
		}
	};
	// The observer is a lambda without captures and cannot reach the fixture, so the picture
	// passes through this static.
	static shot_t &Shot() {
		static shot_t shot;
		return shot;
	}
	// Calls the generator directly, without the load path around it, and catches the pixels on
	// their way to the upload. The result refers to the shared static, which the next Run
	// overwrites; a caller that needs it longer has to copy it, as the tests do with a shot_t
	// variable.
	shot_t Run(const char *name) {
		zxImage *image = globalImages->GetImage(name);
		EXPECT_NE(image, nullptr) << name;
		Shot() = shot_t();
		R_GeneratedImageObserver = [](const zxImage *, const byte *const *faces, int count, int w, int h) {
			Shot().faces = count;
			Shot().width = w;
			Shot().height = h;
			for (int i = 0; i < count; i++) {
				// A copy and not the pointer, since the generator's buffers need not live past the
				// call.
				Shot().pixels.emplace_back(reinterpret_cast<const char *>(faces[i]), static_cast<size_t>(w) * h * 4);
			}
		};
		image->generatorFunction(image);
		R_GeneratedImageObserver = nullptr;
		return Shot();
	}
};

TEST_F(GeneratedImageTest, EverySizeAndSetting) {
	const struct {
		const char *name;
		int faces, width, height;
		textureFilter_t filter;
		bool downSize;
		textureRepeat_t repeat;
		textureDepth_t depth;
	} rows[] = {
		{ "_default", 1, 16, 16, TF_NEAREST, true, TR_REPEAT, TD_HIGH_QUALITY },
		{ "_white", 1, 16, 16, TF_DEFAULT, false, TR_REPEAT, TD_DEFAULT },
		{ "_black", 1, 16, 16, TF_DEFAULT, false, TR_REPEAT, TD_DEFAULT },
		{ "_borderClamp", 1, 32, 32, TF_LINEAR, false, TR_CLAMP_TO_BORDER, TD_DEFAULT },
		{ "_flat", 1, 2, 2, TF_DEFAULT, true, TR_REPEAT, TD_HIGH_QUALITY },
		{ "_ambient", 6, 2, 2, TF_DEFAULT, true, TR_REPEAT, TD_HIGH_QUALITY },
		{ "_specularTable", 1, 256, 1, TF_LINEAR, false, TR_CLAMP, TD_HIGH_QUALITY },
		{ "_ramp", 1, 256, 1, TF_NEAREST, false, TR_CLAMP, TD_HIGH_QUALITY },
		{ "_alphaRamp", 1, 256, 1, TF_NEAREST, false, TR_CLAMP, TD_HIGH_QUALITY },
		{ "_alphaNotch", 1, 2, 1, TF_NEAREST, false, TR_CLAMP, TD_HIGH_QUALITY },
		{ "_fog", 1, 128, 128, TF_LINEAR, false, TR_CLAMP, TD_HIGH_QUALITY },
		{ "_fogEnter", 1, 64, 64, TF_LINEAR, false, TR_CLAMP, TD_HIGH_QUALITY },
		{ "_quadratic", 1, 32, 4, TF_DEFAULT, false, TR_CLAMP, TD_HIGH_QUALITY },
		{ "_noFalloff", 1, 64, 16, TF_DEFAULT, false, TR_CLAMP_TO_ZERO, TD_HIGH_QUALITY },
		{ "_cinematic", 1, 16, 16, TF_DEFAULT, false, TR_REPEAT, TD_HIGH_QUALITY },
		{ "_currentRender", 1, 16, 16, TF_DEFAULT, false, TR_REPEAT, TD_HIGH_QUALITY },
		{ "_normalCubeMap", 6, 32, 32, TF_LINEAR, false, TR_REPEAT, TD_HIGH_QUALITY },
		{ "_scratchCubeMap", 6, 32, 32, TF_LINEAR, false, TR_REPEAT, TD_HIGH_QUALITY },
	};
	for (const auto &row : rows) {
		// The generator also writes filter, repeat and depth into the image, so the image is
		// examined after the run and not before it.
		const shot_t shot = Run(row.name);
		const zxImage *image = globalImages->GetImage(row.name);
		EXPECT_EQ(shot.faces, row.faces) << row.name;
		EXPECT_EQ(shot.width, row.width) << row.name;
		EXPECT_EQ(shot.height, row.height) << row.name;
		EXPECT_EQ(image->filter, row.filter) << row.name;
		EXPECT_EQ(image->allowDownSize, row.downSize) << row.name;
		EXPECT_EQ(image->repeat, row.repeat) << row.name;
		EXPECT_EQ(image->depth, row.depth) << row.name;
		EXPECT_EQ(image->type, row.faces == 6 ? TT_CUBIC : TT_2D) << row.name;
	}
}

TEST_F(GeneratedImageTest, PixelsOfEveryGenerator) {
	typedef std::vector<int> px;
	shot_t s = Run("_default");
	EXPECT_EQ(s.At(0, 0), (px{ 0, 0, 0, 0 }));
	EXPECT_EQ(s.At(15, 15), (px{ 0, 0, 0, 0 }));
	// The default image depends on developer. Without it the picture is fully transparent; with it
	// there is a magenta and black checker in squares of 4 texels, so (0, 0) and (4, 4) match and
	// (4, 0) does not.
	cvars.Set("developer", "1");
	s = Run("_default");
	EXPECT_EQ(s.At(0, 0), (px{ 255, 0, 255, 255 }));
	EXPECT_EQ(s.At(4, 0), (px{ 0, 0, 0, 255 }));
	EXPECT_EQ(s.At(4, 4), (px{ 255, 0, 255, 255 }));
	cvars.Set("developer", "0");

	EXPECT_EQ(Run("_white").At(7, 9), (px{ 255, 255, 255, 255 }));
	EXPECT_EQ(Run("_black").At(7, 9), (px{ 0, 0, 0, 0 }));
	s = Run("_borderClamp");
	EXPECT_EQ(s.At(0, 5), (px{ 0, 0, 0, 0 }));
	EXPECT_EQ(s.At(31, 31), (px{ 0, 0, 0, 0 }));
	EXPECT_EQ(s.At(5, 31), (px{ 0, 0, 0, 0 }));
	EXPECT_EQ(s.At(1, 1), (px{ 255, 255, 255, 255 }));

	// _ambient stores this vector, each part times 255 and cut: 0.5 gives 127, 0.115 gives 29 and
	// 0.8925 gives 227. At setting 2 the first part sits in alpha and red is 255; at setting 1,
	// further down, it is back in red with alpha 255.
	tr.ambientLightVector.Set(0.5f, 0.5f - 0.385f, 0.8925f, 1.0f);
	EXPECT_EQ(Run("_flat").At(1, 1), (px{ 255, 128, 255, 128 }));
	EXPECT_EQ(Run("_ambient").At(0, 0, 5), (px{ 255, 29, 227, 127 }));
	cvars.Set("image_useNormalCompression", "1");
	EXPECT_EQ(Run("_flat").At(0, 0), (px{ 128, 128, 255, 255 }));
	EXPECT_EQ(Run("_ambient").At(1, 1, 2), (px{ 127, 29, 227, 255 }));
	cvars.Set("image_useNormalCompression", "2");

	s = Run("_specularTable");
	// The table is zero up to 0.75 of its width and then rises as a square. 191 / 255 is just
	// below that point; 192 / 255 is just above, but its square is too small to reach 1.
	EXPECT_EQ(s.At(191, 0), (px{ 0, 0, 0, 0 }));
	EXPECT_EQ(s.At(192, 0), (px{ 0, 0, 0, 0 }));
	EXPECT_EQ(s.At(255, 0), (px{ 255, 255, 255, 255 }));
	// f = (224 / 255 - 0.75) * 4 = 0.5137: 67.
	EXPECT_EQ(s.At(224, 0)[0], 67);
	s = Run("_ramp");
	// One value in all four channels, so the ramp reads the same from colour and from alpha.
	EXPECT_EQ(s.At(77, 0), (px{ 77, 77, 77, 77 }));
	s = Run("_alphaNotch");
	EXPECT_EQ(s.At(0, 0), (px{ 255, 255, 255, 0 }));
	EXPECT_EQ(s.At(1, 0), (px{ 255, 255, 255, 255 }));

	s = Run("_fog");
	// Along the edges the fog must be complete, because clamping repeats these texels for
	// everything farther away.
	for (int i = 0; i < 128; i++) {
		EXPECT_EQ(s.At(i, 0)[3], 255) << i;
		EXPECT_EQ(s.At(127, i)[3], 255) << i;
	}
	EXPECT_EQ(s.At(64, 64), (px{ 255, 255, 255, 0 }));
	// d = 1 / 63, b = 4: 255 (1 - 0.982^4) = 17.
	EXPECT_EQ(s.At(65, 64)[3], 17);
	s = Run("_fogEnter");
	// Two regions are sampled in steps: fully clear past the middle on both axes, fully opaque in
	// the corner below 24. The slope between them is not checked here.
	for (int y = 33; y < 64; y += 5) {
		for (int x = 33; x < 64; x += 5) {
			EXPECT_EQ(s.At(x, y)[3], 0) << x << "," << y;
		}
	}
	for (int y = 0; y < 24; y += 3) {
		for (int x = 0; x < 24; x += 3) {
			EXPECT_EQ(s.At(x, y)[3], 255) << x << "," << y;
		}
	}
	EXPECT_EQ(s.At(10, 10)[0], 255);

	s = Run("_quadratic");
	// Column 15: d = 1; column 0: d = 0.0625, 0.99 of one step.
	EXPECT_EQ(s.At(15, 3), (px{ 255, 255, 255, 255 }));
	EXPECT_EQ(s.At(16, 0), (px{ 255, 255, 255, 255 }));
	EXPECT_EQ(s.At(0, 2), (px{ 0, 0, 0, 255 }));
	// Column 7: d = 1 - 8 / 16 = 0.5: 63.
	EXPECT_EQ(s.At(7, 0)[0], 63);

	s = Run("_noFalloff");
	// Left, right and bottom edge are zero, while the texels just inside, (1, 1) and (62, 14), are
	// full white. The border is a single texel wide.
	EXPECT_EQ(s.At(0, 7), (px{ 0, 0, 0, 0 }));
	EXPECT_EQ(s.At(63, 7), (px{ 0, 0, 0, 0 }));
	EXPECT_EQ(s.At(20, 15), (px{ 0, 0, 0, 0 }));
	EXPECT_EQ(s.At(1, 1), (px{ 255, 255, 255, 255 }));
	EXPECT_EQ(s.At(62, 14), (px{ 255, 255, 255, 255 }));

	s = Run("_scratch");
	EXPECT_EQ(s.At(0, 0), (px{ 16, 32, 48, 96 }));
	EXPECT_EQ(s.At(1, 0), (px{ 0, 0, 0, 0 }));

	s = Run("_normalCubeMap");
	// Texel (16, 16): s = t = 1 / 32; each face's direction, normalised.
	const px centre[6] = { { 254, 124, 124, 255 }, { 1, 124, 131, 255 }, { 131, 254, 131, 255 },
						   { 131, 1, 124, 255 },   { 131, 124, 254, 255 }, { 124, 124, 1, 255 } };
	// With s = t = 1 / 32 the long axis normalises to 0.999 and the short ones to 0.0312. 128 +
	// 127 * v, cut to a whole number, gives 254 or 1 for the long axis and 131 or 124 for the
	// short ones; which channel is long and which signs apply tells the six faces apart.
	for (int k = 0; k < 6; k++) {
		EXPECT_EQ(s.At(16, 16, k), centre[k]) << k;
	}
}

TEST_F(GeneratedImageTest, FailedFilesShareTheDefaultTextureWhichStays) {
	WatchDeletes();
	const GLuint def = globalImages->defaultImage->texnum;
	ASSERT_NE(def, zxImage::TEXTURE_NOT_LOADED);
	// Drops the uploads made so far, so that the count of 0 below shows that the failed file
	// uploaded nothing of its own.
	qgl.Clear();
	zxImage *lost = File("textures/lost");
	EXPECT_EQ(lost->texnum, def);
	EXPECT_TRUE(lost->defaulted);
	EXPECT_EQ(lost->type, TT_2D);
	EXPECT_EQ(lost->uploadWidth, 16);
	EXPECT_EQ(lost->uploadHeight, 16);
	EXPECT_EQ(lost->internalFormat, globalImages->defaultImage->internalFormat);
	EXPECT_EQ(qgl.Count("glTexImage2D"), 0);
	lost->PurgeImage();
	// The borrower lets go of the name without deleting it. Deleting it would take the texture
	// from the default image and from every other borrower.
	EXPECT_TRUE(deleted.empty());
	// The listing's size of it works (its format is known).
	EXPECT_EQ(ErrorOf([&] { globalImages->SumOfUsedImages(); }), "");

	// Regenerating the default moves the borrowers to its new texture.
	zxImage *again = File("textures/lost2");
	globalImages->defaultImage->Reload(false, false);
	// Reloading the default gives it a new texture; a borrower still holding the old name would
	// point at a deleted one.
	EXPECT_EQ(again->texnum, globalImages->defaultImage->texnum);

	// Before OpenGL runs a generator only records its settings.
	glConfig.isInitialized = false;
	zxImage *white = globalImages->whiteImage;
	white->PurgeImage();
	white->Reload(false, true);
	EXPECT_EQ(white->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_EQ(white->filter, TF_DEFAULT);
	globalImages->defaultImage->PurgeImage();
	globalImages->defaultImage->Reload(false, true);
	EXPECT_EQ(globalImages->defaultImage->texnum, zxImage::TEXTURE_NOT_LOADED);
	// The default image carries the defaulted mark itself, even when it could not be uploaded.
	EXPECT_TRUE(globalImages->defaultImage->defaulted);
}

// [SECTION] Listings, reports, cube strips and the build list

class ImageListingTest : public ImageManagerTest {
protected:
	// A loaded-looking image of a size, without uploading anything.
	zxImage *Sized(const char *name, int width, int height) {
		// With preloading off, File only registers the image. The fields that the listings read
		// are then filled in by hand, and the texture name grows with the number of images so that
		// no two agree.
		cvars.Set("image_preload", "0");
		zxImage *image = File(name);
		image->texnum = 1000 + static_cast<GLuint>(globalImages->images.Num());
		image->internalFormat = GL_RGBA8;
		image->uploadWidth = width;
		image->uploadHeight = height;
		return image;
	}
	void TearDown() override {
		// The first 21 images are built-ins with real textures of the fake driver. The ones after
		// them may hold invented names, which the purge in the base TearDown would otherwise hand
		// to glDeleteTextures.
		for (int i = 21; i < globalImages->images.Num(); i++) {
			globalImages->images[i]->texnum = zxImage::TEXTURE_NOT_LOADED; // not ours to delete
		}
		ImageManagerTest::TearDown();
	}
	// Clears the printed text, runs one command line and returns what that command alone wrote.
	// The second argument lets Combine share it.
	std::string List(const char *line, void (*command)(const zxCmdArgs &) = R_ListImages_f) {
		TestCommon().Reset();
		command(zxCmdArgs(line, false));
		return Printed();
	}
	std::string Combine(const char *line) { return List(line, R_CombineCubeImages_f); }
	static int Occurrences(const std::string &text, const std::string &what) {
		int n = 0;
		// Moves on by a single character after each hit, so overlapping matches count too.
		for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
			n++;
		}
		return n;
	}
};

const char *const HEADER = "       -w-- -h-- filt -fmt-- wrap  size --name-------\n";
const char *const USAGE = "usage: listImages [ sorted | partial | unloaded | cached | uncached | tagged | duplicated | "
						  "touched | classify | showOverSized ]\n";

TEST_F(ImageListingTest, EveryWordAndTheUsage) {
	// Sized also turns preloading off, so the two images named textures/dup stay unloaded and turn
	// up under "unloaded" below. With the 21 built-ins the total comes to 25.
	zxImage *tagged = Sized("models/items/tagged", 64, 64);
	tagged->SetClassification(1);
	File("textures/dup", TF_LINEAR);
	File("textures/dup", TF_NEAREST);
	cvars.Set("image_preload", "0");
	File("textures/unloaded");

	std::string all = List("listImages");
	EXPECT_EQ(all.find(std::string("\n") + HEADER), 0u);
	EXPECT_NE(all.find("   0:F   16   16 nrst "), std::string::npos) << all;
	EXPECT_NE(all.find(HEADER + std::string(" 25 images (25 total)\n")), std::string::npos) << all;
	EXPECT_NE(all.find(" total megabytes of images\n\n\n"), std::string::npos);

	struct {
		const char *word;
		// Names that must appear in the listing for the word, and names that must not.
		std::vector<const char *> in, out;
	} cases[] = {
		{ "tagged", { "models/items/tagged" }, { "_white" } },
		{ "UNLOADED", { "textures/unloaded", "textures/dup" }, { "_white", "models/items/tagged" } },
		// _white is DXT1 on this driver.
		{ "uncompressed", { "_fog", "models/items/tagged" }, { "_white" } },
		{ "partial", {}, { "_white" } },
		{ "cached", {}, { "_white" } },
		{ "uncached", {}, { "_white" } },
	};
	for (const auto &c : cases) {
		const std::string out = List(va("listImages %s", c.word));
		for (const char *name : c.in) {
			// The blank before the name and the line feed after it make this a match of the whole
			// name and not of a part of a longer one.
			EXPECT_NE(out.find(std::string(" ") + name + "\n"), std::string::npos) << c.word << " " << name;
		}
		for (const char *name : c.out) {
			EXPECT_EQ(out.find(std::string(" ") + name + "\n"), std::string::npos) << c.word << " " << name;
		}
	}
	// The first of two images of one name.
	const std::string dup = List("listImages duplicated");
	EXPECT_EQ(Occurrences(dup, " textures/dup\n"), 1) << dup;
	EXPECT_NE(dup.find(" 1 images (25 total)\n"), std::string::npos) << dup;

	for (const char *line : { "listImages bogus", "listImages sorted touched", "listImages showOverSized" }) {
		EXPECT_EQ(List(line), USAGE) << line;
	}
}

TEST_F(ImageListingTest, TouchedListsWhatWasBoundSinceTheLastOne) {
	// The first listing clears the marks that loading and earlier binds left. Each listing resets
	// them, which is why the next one starts at 0 and the last one, after two binds were listed,
	// is at 0 again.
	List("listImages touched");
	EXPECT_NE(List("listImages touched").find(" 0 images (21 total)\n"), std::string::npos);
	globalImages->whiteImage->Bind();
	globalImages->fogImage->Bind();
	const std::string out = List("listImages touched");
	EXPECT_NE(out.find(" 2 images (21 total)\n"), std::string::npos) << out;
	EXPECT_NE(out.find(" _fog\n"), std::string::npos);
	EXPECT_NE(List("listImages touched").find(" 0 images"), std::string::npos);
}

TEST_F(ImageListingTest, SortedRunningSizesClassifyAndOversized) {
	Sized("models/mapobjects/big", 1024, 1024);
	Sized("models/mapobjects/wide", 1024, 256);
	Sized("textures/base/wall", 512, 512);
	Sized("guis/assets/menu", 128, 128);
	// Largest first. 1024 x 1024 RGBA8 is 4194304 bytes, and a third more for the mip levels makes
	// 5592405, or 5461k.
	const std::string sorted = List("listImages sorted");
	// 25 entries: after the 10th and the 20th only.
	EXPECT_EQ(Occurrences(sorted, "-------- "), 2) << sorted;
	EXPECT_NE(sorted.find("   0:  1024 1024 dflt RGBA8 rept 5461k  models/mapobjects/big\n"), std::string::npos)
		<< sorted;
	const size_t tenth = sorted.find("   9:");
	const size_t line = sorted.find("-------- ");
	// The running size has to stand between the tenth entry, numbered 9, and the eleventh,
	// numbered 10.
	EXPECT_LT(tenth, line);
	EXPECT_LT(line, sorted.find("  10:"));
	EXPECT_NE(sorted.find(" megs --------\n"), std::string::npos);

	// The two model images take 5461k and 1365k, together 6826k or 6.7 megabytes. The wall's 1365k
	// gives 1.3, and the menu's 85k is rounded up to 0.1.
	const std::string classify = List("listImages classify");
	EXPECT_NE(classify.find(" Classification Model Geometry contains 2 images using   6.7 megabytes\n"),
			  std::string::npos)
		<< classify;
	EXPECT_NE(classify.find(" Classification World Geometry contains 1 images using   1.3 megabytes\n"),
			  std::string::npos);
	EXPECT_NE(classify.find(" Classification Guis contains 1 images using   0.1 megabytes\n"), std::string::npos);
	// The 21 built-ins fall under none of the named groups.
	EXPECT_NE(classify.find(" Classification Other contains 21 images"), std::string::npos);
	EXPECT_EQ(classify.find("oversized"), std::string::npos);

	const std::string over = List("listImages OVERSIZED");
	EXPECT_NE(over.find(" Classification Model Geometry contains 2 images using   6.7 megabytes\n"
						"  The following images may be oversized\n"
						"      1024 1024 dflt RGBA8 rept 5461k  models/mapobjects/big\n\n"
						" Classification Items"),
			  std::string::npos)
		<< over;
	// models/mapobjects/wide is 1024 on one side but just 256 on the other, so it counts towards
	// its group without being listed as oversized.
	EXPECT_EQ(over.find("wide\n\n"), std::string::npos);
	// Both sides of the world texture exceed 256.
	EXPECT_NE(over.find("  512  512 dflt RGBA8 rept 1365k  textures/base/wall\n\n"), std::string::npos) << over;
}

TEST_F(ImageListingTest, MemoryReportAndUsedSum) {
	Sized("textures/a", 64, 64)->refCount = 3;
	Sized("textures/b", 256, 256);
	MemInfo_t mi;
	mi.filebase = "maps/e1";
	mi.imageAssetsTotal = 0;
	// The render system's report is the images' one.
	tr.PrintMemInfo(&mi);
	const std::string report = fs.DiskFile("maps/e1_images.txt");
	// Four bytes a texel and a third more for the mip levels, in whole numbers: 349525 for b and
	// 21845 for a.
	const int b = 256 * 256 * 4 * 4 / 3, a = 64 * 64 * 4 * 4 / 3;
	// Found at position 0, because the largest image opens the report. The number between size and
	// name is the reference count, 0 here and 3 for textures/a.
	EXPECT_EQ(report.find(std::string(zxStr::FormatNumber(b).c_str()) + "   0 textures/b\r\n"), 0u) << report;
	EXPECT_NE(report.find(std::string(zxStr::FormatNumber(a).c_str()) + "   3 textures/a\r\n"), std::string::npos);
	EXPECT_NE(report.find("\r\nTotal image bytes allocated: "), std::string::npos);
	// Greater than the two together, since the built-ins are part of the total.
	EXPECT_GT(mi.imageAssetsTotal, a + b);

	// Only what the back end's current frame bound counts.
	backEnd.frameCount = 77;
	// No image carries the frame number 77 yet, so the sum is 0. Index 21 is the first image after
	// the built-ins, textures/a, and marking it brings in exactly its size.
	EXPECT_EQ(globalImages->SumOfUsedImages(), 0);
	globalImages->images[21]->frameUsed = 77;
	EXPECT_EQ(globalImages->SumOfUsedImages(), a);
	// The back end's state is global, so the frame counter is put back for the tests that follow.
	backEnd.frameCount = 0;
}

TEST_F(ImageListingTest, CombineCubeImagesAgainstImageMagick) {
	EXPECT_EQ(Combine("combineCubeImages"), "usage: combineCubeImages <baseName>\n"
										 " combines basename[1-6][0001-9999].tga to basenameCM[0001-9999].tga\n"
										 " 1: forward 2:right 3:back 4:left 5:up 6:down\n");
	// Sides by file digit, with ImageMagick's turn of each into the native face.
	const struct {
		// The digit in the file name. The rows stand in the order of the faces in the strip, 1, 3,
		// 4, 2, 5, 6, which is also the order in which the command reads the files.
		int digit;
		const char *magick;
	} sides[6] = { { 1, "-transpose" }, { 3, "-transpose -flop -flip" }, { 4, "-flip" },
				   { 2, "-flop" },		{ 5, "-transpose" },			 { 6, "-transpose" } };
	std::string expectedCommand = "convert";
	for (int i = 0; i < 6; i++) {
		const std::string name = va("env/sky%d0001.tga", sides[i].digit);
		// Each side gets its own noise, so two faces swapped or a wrong turn cannot go unnoticed.
		ASSERT_TRUE(Magick(NoisePixels(8, 8, 10 + i, false), 8, 8, "", name));
		// Each side stands in its own escaped parentheses, so its turn applies to that picture
		// alone before -append stacks all six.
		expectedCommand += " \\( " + fs.Folder() + "/" + name + " -auto-orient " + sides[i].magick + " \\)";
	}
	// The command counts frames upwards and stops at the first missing file, here side 1 of frame
	// 0002.
	const std::string out = Combine("combineCubeImages env/sky");
	EXPECT_NE(out.find("reading env/sky10001.tga\nreading env/sky30001.tga\nreading env/sky40001.tga\n"
					   "reading env/sky20001.tga\nreading env/sky50001.tga\nreading env/sky60001.tga\n"
					   "writing env/skyCM0001.tga\nreading env/sky10002.tga\nnot found.\n"),
			  std::string::npos)
		<< out;
	const std::string strip = MagickPixels(fs.Folder() + "/env/skyCM0001.tga");
	// Six faces of 8 x 8 below each other: 8 wide and 48 high.
	ASSERT_EQ(strip.size(), 8u * 48 * 4);
	EXPECT_EQ(strip, RunCommand(expectedCommand + " -append -depth 8 rgba:- 2>/dev/null"));

	// A frame whose sides differ is refused, not read past its ends.
	for (int digit : { 1, 3, 4, 2, 5, 6 }) {
		// Side 4 is the third one read, so two sides of 8 x 8 are already in when the 16 x 16 one
		// arrives.
		const int size = digit == 4 ? 16 : 8;
		ASSERT_TRUE(Magick(NoisePixels(size, size, digit, false), size, size, "", va("env/odd%d0001.tga", digit)));
	}
	// Wrong from the first side on, and by its shape rather than by a difference in size.
	ASSERT_TRUE(Magick(NoisePixels(8, 4, 1, false), 8, 4, "", "env/flat10001.tga"));
	EXPECT_NE(Combine("combineCubeImages env/odd").find("env/odd40001.tga: sides must be square and of one size "
													 "(16x16, the first 8x8)\n"),
			  std::string::npos);
	// A refused frame must not leave a strip on disk.
	EXPECT_EQ(fs.DiskFile("env/oddCM0001.tga"), "");
	EXPECT_NE(Combine("combineCubeImages env/flat").find("env/flat10001.tga: sides must be square"), std::string::npos);
}

TEST_F(ImageListingTest, BuildListOnceEachAndSafeLines) {
	globalImages->StartBuild();
	globalImages->AddDDSCommand("compress \"a\" \"b\" DXT1 -mipmaps\n");
	// Differs from the first line in case alone and is taken as a repeat. With the empty and the
	// null line ignored as well, two of the five calls leave an entry.
	globalImages->AddDDSCommand("COMPRESS \"A\" \"B\" dxt1 -mipmaps\n");
	globalImages->AddDDSCommand("");
	globalImages->AddDDSCommand(nullptr);
	// A line feed or carriage return inside a name would start a command of its own.
	globalImages->AddDDSCommand("compress \"x\ny\r\" DXT5\n");
	ASSERT_EQ(globalImages->ddsList.Num(), 2);
	// Both line breaks inside the name became underscores, while the line feed that ends the
	// command is kept.
	EXPECT_STREQ(globalImages->ddsList[1].c_str(), "compress \"x_y_\" DXT5\n");
	globalImages->FinishBuild(false);
	EXPECT_EQ(fs.DiskFile("makedds.bat"), "compress \"a\" \"b\" DXT1 -mipmaps\n"
										  "@echo Finished compressing 1 of 2.  50.0 percent done.\n"
										  "compress \"x_y_\" DXT5\n"
										  "@echo Finished compressing 2 of 2.  100.0 percent done.\n");
	// Writing the file empties the list, so a second build starts from nothing.
	EXPECT_EQ(globalImages->ddsList.Num(), 0);

	// With repeats removed: lines up to an empty one or the last line feed.
	fs.AddFile("makedds.bat", "one\ntwo\none\nTWO\n\nafter the blank\n");
	globalImages->AddDDSCommand("dropped\n");
	// In this mode the input is makedds.bat as it lies on disk, and the result goes to
	// makedds2.bat; the queued line "dropped" does not get into it. The second "one" is removed
	// but TWO stays beside two, so case counts here, unlike in AddDDSCommand. Reading stops at the
	// blank line, which leaves three commands and steps of 33.3 percent.
	globalImages->FinishBuild(true);
	EXPECT_EQ(fs.DiskFile("makedds2.bat"), "one\n@echo Finished compressing 1 of 3.  33.3 percent done.\n"
										   "two\n@echo Finished compressing 2 of 3.  66.7 percent done.\n"
										   "TWO\n@echo Finished compressing 3 of 3.  100.0 percent done.\n");
}

} // namespace
