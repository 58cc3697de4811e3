// The render system's start-up: its settings against a table written from their
// definition, its commands, Init, Shutdown and Clear, the level-load bracket, the
// accessors and the gamma ramp (against a Python reference); then the OpenGL start-up over
// a fake implementation: extensions, the window fallback, entry points, video modes, error
// checks, debug output and vid_restart.

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/CmdSystem.h"
#include "framework/StandIns.h"
#include "renderer/Material.h"
#include "tests/renderer/FakeOpenGL.h"
#include "tests/renderer/RendererTest.h"
#include "tests/support/NullCmdSystem.h"
#include "tests/support/StaticModels.h"
#include "zxlib/Str.h"

namespace {

std::vector<std::string> Calls() {
	std::vector<std::string> calls;
	for (int i = 0; i < StandInCalls().Num(); i++) {
		calls.push_back(StandInCalls()[i].c_str());
	}
	return calls;
}

// The model manager, its start, stop, level-load and vertex-cache calls recorded among the
// stand-ins' calls so that their order shows; installed while it lives.
class zxRecordingModelManager : public zxRenderModelManager {
public:
	// Takes the place of the global manager and keeps the one it replaced, which the destructor
	// puts back. Objects of this class must therefore end in the reverse order of their creation,
	// or a dead one would be left installed.
	zxRecordingModelManager() : real(renderModelManager) { renderModelManager = this; }
	~zxRecordingModelManager() override { renderModelManager = real; }
	void Init() override { Forward("Init", &zxRenderModelManager::Init); }
	void Shutdown() override { Forward("Shutdown", &zxRenderModelManager::Shutdown); }
	void BeginLevelLoad() override { Forward("BeginLevelLoad", &zxRenderModelManager::BeginLevelLoad); }
	void EndLevelLoad() override { Forward("EndLevelLoad", &zxRenderModelManager::EndLevelLoad); }
	void FreeModelVertexCaches() override {
		Forward("FreeModelVertexCaches", &zxRenderModelManager::FreeModelVertexCaches);
	}
	// From here on the calls are passed through without being recorded, so lookups of models never
	// appear in the expected call lists.
	zxRenderModel *AllocModel() override { return real->AllocModel(); }
	void FreeModel(zxRenderModel *model) override { real->FreeModel(model); }
	zxRenderModel *FindModel(const char *modelName) override { return real->FindModel(modelName); }
	zxRenderModel *CheckModel(const char *modelName) override { return real->CheckModel(modelName); }
	zxRenderModel *DefaultModel() override { return real->DefaultModel(); }
	void AddModel(zxRenderModel *model) override { real->AddModel(model); }
	void RemoveModel(zxRenderModel *model) override { real->RemoveModel(model); }
	void ReloadModels(bool forceAll) override { real->ReloadModels(forceAll); }
	void WritePrecacheCommands(zxFile *f) override { real->WritePrecacheCommands(f); }
	void PrintMemInfo(MemInfo_t *mi) override { real->PrintMemInfo(mi); }

private:
	// The name is recorded before the call is made, so it stands ahead of anything the real
	// manager causes to be recorded. Calling through the member pointer still dispatches virtually
	// and reaches the override of the real manager.
	void Forward(const char *name, void (zxRenderModelManager::*call)()) {
		StandInCalls_Record(va("renderModelManager.%s", name));
		(real->*call)();
	}
	zxRenderModelManager *real;
};

// Empty items in the middle are kept, but one after the last separator is dropped: "a,,b" gives
// three items and "a,b," gives two. A table row thus needs some text in its last column to reach
// seven fields.
std::vector<std::string> Split(const std::string &s, char sep) {
	std::vector<std::string> out;
	std::stringstream ss(s);
	std::string item;
	while (std::getline(ss, item, sep)) {
		out.push_back(item);
	}
	return out;
}

// The completion callback is a plain function pointer without a context argument, so its results
// are gathered in a variable outside it.
std::string completed;
void Collect(const char *s) {
	completed += s;
	completed += "|";
}

// Returns the completions in one string, each closed by a bar, such as "name 0|name 1|". A
// variable without a completion function gives an empty string, and the text of an earlier call is
// cleared first.
std::string Completions(zxCVar *cvar) {
	completed.clear();
	if (cvar->GetValueCompletion() != nullptr) {
		cvar->GetValueCompletion()(zxCmdArgs(cvar->GetName(), false), Collect);
	}
	return completed;
}

// [SECTION] Settings

TEST(RenderSettingsTest, TheTableEqualsWhatTheVariableSystemHolds) {
	// STRING stands for no flag at all, so a row can name its type like the others without
	// changing the expected bits.
	const std::map<std::string, int> flagNames = { { "BOOL", CVAR_BOOL },		{ "INTEGER", CVAR_INTEGER },
												   { "FLOAT", CVAR_FLOAT },		{ "STRING", 0 },
												   { "ARCHIVE", CVAR_ARCHIVE }, { "CHEAT", CVAR_CHEAT },
												   { "NOCHEAT", CVAR_NOCHEAT }, { "NEW", CVAR_NEW } };
	std::ifstream in(std::string(NORV_SOURCE_ROOT) + "tests/renderer/fixtures/render_settings.tsv");
	std::string line;
	int rows = 0;
	while (std::getline(in, line)) {
		if (line.empty() || line[0] == '#') {
			continue;
		}
		// The seven columns are name, value, flags, minimum, maximum, completion and description.
		// A pair of quotes stands for an empty value or description, since an empty last column
		// would be lost in the split.
		const std::vector<std::string> f = Split(line, '\t');
		ASSERT_EQ(f.size(), 7u) << line;
		SCOPED_TRACE(f[0]);
		rows++;
		zxCVar *cvar = cvarSystem->Find(f[0].c_str());
		ASSERT_NE(cvar, nullptr);
		EXPECT_STREQ(cvar->GetString(), f[1] == "\"\"" ? "" : f[1].c_str());
		// These two flags are expected on each variable in the table, so the rows do not list
		// them.
		int flags = CVAR_RENDERER | CVAR_STATIC;
		for (const std::string &name : Split(f[2], ',')) {
			ASSERT_EQ(flagNames.count(name), 1u) << name;
			flags |= flagNames.at(name);
		}
		// The variable system decides cheat protection from the other flags itself.
		EXPECT_EQ(cvar->GetFlags() & ~(CVAR_MODIFIED | CVAR_CHEAT), flags & ~CVAR_CHEAT);
		// A dash means that the variable has no range, which shows as a minimum that is not below
		// its maximum.
		if (f[3] == "-") {
			EXPECT_FALSE(cvar->GetMinValue() < cvar->GetMaxValue());
		} else {
			EXPECT_EQ(cvar->GetMinValue(), std::stof(f[3]));
			EXPECT_EQ(cvar->GetMaxValue(), std::stof(f[4]));
		}
		// A star asks only for some description, without fixing its words.
		if (f[6] == "*") {
			EXPECT_STRNE(cvar->GetDescription(), "");
		} else {
			EXPECT_STREQ(cvar->GetDescription(), f[6] == "\"\"" ? "" : f[6].c_str());
		}
		if (f[5] == "material") {
			EXPECT_EQ(cvar->GetValueCompletion(), zxCmdSystem::ArgCompletion_Decl<DECL_MATERIAL>);
		} else if (f[5].compare(0, 4, "int ") == 0) {
			// A completion of "int 0 2" is expanded to "name 0|name 1|name 2|", with both ends
			// included, and compared with what the callback really receives.
			int low = 0, high = 0;
			ASSERT_EQ(sscanf(f[5].c_str(), "int %d %d", &low, &high), 2);
			std::string expected;
			for (int i = low; i <= high; i++) {
				expected += f[0] + " " + std::to_string(i) + "|";
			}
			EXPECT_EQ(Completions(cvar), expected);
		} else if ((flags & CVAR_BOOL) != 0) {
			EXPECT_EQ(Completions(cvar), f[0] + " 0|" + f[0] + " 1|");
		} else {
			EXPECT_EQ(cvar->GetValueCompletion(), nullptr);
		}
	}
	// Guards the loop itself: if the table could not be opened no row would be read, and none of
	// the checks above would have run.
	EXPECT_EQ(rows, 162);
	// The boolean switch with a numeric name keeps to 0 and 1.
	zxCVar *width = cvarSystem->Find("r_debugLineWidth");
	ASSERT_NE(width, nullptr);
	// A value of 3 is brought down to 1. The variable is then set to 1 again, because it is shared
	// with the tests that follow.
	cvarSystem->SetCVarString("r_debugLineWidth", "3");
	EXPECT_EQ(width->GetInteger(), 1);
	cvarSystem->SetCVarString("r_debugLineWidth", "1");
}

// [SECTION] Commands

TEST(RendererCommandsTest, TheTableInOrderWithFlagsHelpAndCompletion) {
	zxRecordingCmdSystem recording;
	zxCmdSystem *real = cmdSystem;
	// The recorder takes the place of the command system just for the registration, so the running
	// system gets no duplicates. The real one is back before the first check.
	cmdSystem = &recording;
	R_InitCommands();
	cmdSystem = real;
	const int R = CMD_FL_RENDERER, C = CMD_FL_CHEAT;
	const argCompletion_t images = zxCmdSystem::ArgCompletion_ImageName;
	const argCompletion_t videos = zxCmdSystem::ArgCompletion_VideoName;
	const std::vector<zxCommandEntry> expected = {
		{ "MakeMegaTexture", R | C, "processes giant images", nullptr },
		{ "sizeUp", R, "makes the rendered view larger", nullptr },
		{ "sizeDown", R, "makes the rendered view smaller", nullptr },
		{ "reloadGuis", R, "reloads guis", nullptr },
		{ "listGuis", R, "lists guis", nullptr },
		{ "touchGui", R, "touches a gui", nullptr },
		{ "screenshot", R, "takes a screenshot", nullptr },
		{ "envshot", R, "takes an environment shot", nullptr },
		{ "makeAmbientMap", R | C, "makes an ambient map", nullptr },
		{ "benchmark", R, "benchmark", nullptr },
		{ "gfxInfo", R, "show graphics info", nullptr },
		{ "modulateLights", R | C, "modifies shader parms on all lights", nullptr },
		{ "testImage", R | C, "displays the given image centered on screen", images },
		{ "testVideo", R | C, "displays the given cinematic", videos },
		{ "reportSurfaceAreas", R, "lists all used materials sorted by surface area", nullptr },
		{ "reportImageDuplication", R, "checks all referenced images for duplications", nullptr },
		{ "regenerateWorld", R, "regenerates all interactions", nullptr },
		{ "showInteractionMemory", R, "shows memory used by interactions", nullptr },
		{ "showTriSurfMemory", R, "shows memory used by triangle surfaces", nullptr },
		{ "vid_restart", R, "restarts renderSystem", nullptr },
		{ "listRenderEntityDefs", R, "lists the entity defs", nullptr },
		{ "listRenderLightDefs", R, "lists the light defs", nullptr },
		{ "listModes", R, "lists all video modes", nullptr },
		{ "reloadSurface", R, "reloads the decl and images for selected surface", nullptr },
	};
	EXPECT_EQ(expected.size(), 24u);
	// Compares whole entries in order, so a command that is missing, added, moved or given another
	// flag, help text or completion fails here.
	EXPECT_EQ(recording.Table(), expected);
}

// [SECTION] Init, Shutdown, Clear and level loads

class RenderStartupTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The printed text and the recorded calls are shared by all tests of the program, so both
		// are emptied before a test looks at them.
		TestCommon().Reset();
		StandInCalls_Clear();
	}
	void TearDown() override { StandInCalls_Clear(); }
};

TEST_F(RenderStartupTest, InitAndShutdownInOrderWithoutOpenGL) {
	// Declared before the recorder and so destroyed after it: the declarations, with the _default
	// material that Init needs, outlast the replaced model manager.
	zxRunningDecls decls(zxDefaultMaterialFiles());
	zxRecordingModelManager models;
	tr.Init();
	// The model manager's start is the whole list. No InitHW appears, which R_InitOpenGL would
	// have added.
	EXPECT_EQ(Calls(), std::vector<std::string>{ "renderModelManager.Init" });
	EXPECT_EQ(testsupport::ListedModelNames(), (std::vector<std::string>{ "_DEFAULT", "_BEAM", "_SPRITE" }));
	EXPECT_EQ(tr.viewCount, 1);
	ASSERT_NE(tr.defaultMaterial, nullptr);
	EXPECT_STREQ(tr.defaultMaterial->GetName(), "_default");
	EXPECT_NE(declManager->FindMaterial("lights/defaultPointLight", false), nullptr); // made default
	// Written as the same single-precision subtraction instead of 0.115, so that an exact
	// comparison holds.
	EXPECT_EQ(tr.ambientLightVector[1], 0.5f - 0.385f);
	EXPECT_EQ(tr.identitySpace.modelMatrix[0], 1.0f);
	EXPECT_EQ(tr.identitySpace.modelMatrix[5], 1.0f);
	EXPECT_EQ(tr.identitySpace.modelMatrix[10], 1.0f);
	// Elements 0, 5 and 10 are the diagonal of the 3 by 3 part and are 1. The last corner is
	// expected to stay 0, so this is not a full 4 by 4 identity.
	EXPECT_EQ(tr.identitySpace.modelMatrix[15], 0.0f);
	EXPECT_NE(tr.guiModel, nullptr);
	EXPECT_NE(tr.demoGuiModel, nullptr);

	StandInCalls_Clear();
	TestCommon().printed.clear();
	// Sends Shutdown down its path without OpenGL, where it must not touch any texture.
	glConfig.isInitialized = false;
	// Without OpenGL no texture is deleted, even one an image claims.
	ASSERT_NE(globalImages->whiteImage, nullptr);
	// Gives the image a texture number to delete. Without it a count of zero would prove nothing.
	globalImages->whiteImage->texnum = 7;
	zxCountingQgl qgl;
	qgl.ReplaceCore();
	// The debug polygons' points are released.
	zxWinding polygon;
	polygon.AddPoint(zxVec3(1, 2, 3));
	// Fills slot 0 of the debug polygons, so the checks after Shutdown can see both the count and
	// the points go back to zero.
	RB_AddDebugPolygon(colorRed, polygon, 0, false);
	tr.Shutdown();
	EXPECT_EQ(qgl.Count("glDeleteTextures"), 0);
	EXPECT_EQ(Calls(), (std::vector<std::string>{ "renderModelManager.Shutdown" }));
	EXPECT_EQ(rb_numDebugPolygons, 0);
	EXPECT_EQ(rb_debugPolygons[0].winding.GetNumPoints(), 0);
	EXPECT_TRUE(testsupport::ListedModelNames().empty());
	// Searching backwards from position 0 can only match at the very start, so this asks whether
	// the text begins with the line. The same form is used further down.
	EXPECT_EQ(TestCommon().printed.rfind("zxRenderSystem::Shutdown()\n", 0), 0u) << TestCommon().printed;
	EXPECT_EQ(tr.guiModel, nullptr);
	EXPECT_EQ(tr.defaultMaterial, nullptr);
	EXPECT_EQ(tr.viewCount, 0);
	EXPECT_FALSE(glConfig.isInitialized);
}

TEST_F(RenderStartupTest, WithoutTheDefaultMaterialStartUpStops) {
	// No material files are given, so _default cannot be found.
	zxRunningDecls decls;
	try {
		tr.Init();
		// Reached only when Init returns normally; the fatal error arrives as an exception and
		// skips it.
		ADD_FAILURE() << "no fatal error";
	} catch (const zxTestFatalError &e) {
		EXPECT_EQ(e.message, "_default material not found");
	}
	// Init stopped half way on the global render system, so what it had set up is taken down
	// before the next test.
	tr.Shutdown();
}

TEST_F(RenderStartupTest, ClearResetsAllButTheConstantAndTheOriginalSize) {
	// The fields get values that differ from what Clear should leave, so a field it forgot is
	// noticed.
	tr.frameCount = 7;
	tr.viewCount = 3;
	tr.scopeView = true;
	tr.origWidth = 1024;
	tr.origHeight = 768;
	tr.stencilIncr = 5;
	tr.lastRenderSkybox = 2;
	tr.Clear();
	EXPECT_EQ(tr.frameCount, 0);
	EXPECT_EQ(tr.viewCount, 0);
	EXPECT_FALSE(tr.scopeView);
	EXPECT_EQ(tr.stencilIncr, 0);
	// Two fields do not go back to zero: this one becomes -1, and the back end's light limit
	// becomes 999.
	EXPECT_EQ(tr.lastRenderSkybox, -1);
	EXPECT_EQ(tr.backEndRendererMaxLight, 999.0f);
	EXPECT_EQ(tr.origWidth, 1024);
	EXPECT_EQ(tr.origHeight, 768);
	// Clear keeps the original size, so the test has to undo its own values by hand.
	tr.origWidth = tr.origHeight = 0;
}

class RenderStartupRunningTest : public zxRendererTest {};

TEST_F(RenderStartupRunningTest, AccessorsAndLevelLoads) {
	// The fractions tell truncation from rounding: 1279.75 has to give 1279, where rounding would
	// give 1280.
	glConfig.winWidth = 1279.75f;
	glConfig.winHeight = 719.5f;
	glConfig.ARBFragmentProgramAvailable = true;
	EXPECT_EQ(tr.GetWindowsWidth(), 1279);
	EXPECT_EQ(tr.GetWindowsHeight(), 719);
	// Expected to be false even though the flag was set just above, so the accessor does not
	// simply report glConfig.
	EXPECT_FALSE(tr.SupportsFragmentPrograms());
	EXPECT_EQ(tr.VideoCardNumber(), 0);
	glConfig.ARBFragmentProgramAvailable = false;
	glConfig.winWidth = glConfig.winHeight = 0.0f;

	zxRecordingModelManager models;
	StandInCalls_Clear();
	tr.BeginLevelLoad();
	EXPECT_TRUE(localModelManager.insideLevelLoad);
	tr.EndLevelLoad();
	EXPECT_FALSE(localModelManager.insideLevelLoad);
	// With this setting a second EndLevelLoad also draws all images. It has no matching
	// BeginLevelLoad, and the manager's call is still recorded, which makes two ends for one
	// begin.
	Set(r_forceLoadImages, "1");
	tr.EndLevelLoad();
	EXPECT_EQ(Calls(), (std::vector<std::string>{ "renderModelManager.BeginLevelLoad",
												  "renderModelManager.EndLevelLoad",
												  "renderModelManager.EndLevelLoad" }));
	// Forced loading drew every image once.
	EXPECT_NE(Printed().find(" msec to draw all images\n"), std::string::npos) << Printed();
	StandInCalls_Clear();
}

// [SECTION] Gamma ramp

TEST(GammaRampTest, EqualsTheSinglePrecisionReference) {
	const std::vector<std::pair<float, float>> cases = { { 1.0f, 1.0f }, { 1.0f, 2.0f }, { 2.2f, 1.0f },
														 { 0.5f, 1.5f }, { 3.0f, 0.5f }, { 1.3f, 1.7f } };
	// The reference is computed by a script, so python3 has to be on the path where the tests run.
	// The pairs of gamma and brightness are passed as arguments and come back as one line each.
	std::string cmd = "python3 " + std::string(NORV_SOURCE_ROOT) + "tests/renderer/gamma_reference.py";
	for (const auto &c : cases) {
		// Nine significant digits are enough to carry a float through text unchanged, so the
		// script starts from exactly the same numbers.
		cmd += " " + std::string(va("%.9g:%.9g", c.first, c.second));
	}
	FILE *pipe = popen(cmd.c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	std::string out;
	char buf[4096];
	while (fgets(buf, sizeof(buf), pipe) != nullptr) {
		out += buf;
	}
	// The script's exit status is checked before its output, so a failing script is reported as
	// such and not as a wrong ramp.
	ASSERT_EQ(pclose(pipe), 0);
	const std::vector<std::string> lines = Split(out, '\n');
	ASSERT_EQ(lines.size(), cases.size());
	for (size_t k = 0; k < cases.size(); k++) {
		SCOPED_TRACE(lines[k].substr(0, 40));
		unsigned short ramp[256];
		R_BuildGammaRamp(cases[k].first, cases[k].second, ramp);
		std::string mine;
		for (int i = 0; i < 256; i++) {
			// Builds the line in the script's own format, 256 numbers with single spaces between
			// them, so a plain string comparison covers the whole ramp.
			mine += (i ? " " : "") + std::to_string(ramp[i]);
		}
		EXPECT_EQ(mine, lines[k]);
	}
	unsigned short ramp[256];
	R_BuildGammaRamp(1.0f, 2.0f, ramp);
	// With gamma 1 an entry is its index times 257 times the brightness: 64 * 257 * 2 = 32896.
	// From 128 on the product passes 16 bits, 128 * 514 = 65792, and is held at 65535.
	EXPECT_EQ(ramp[64], 32896);
	for (int i = 128; i < 256; i++) {
		EXPECT_EQ(ramp[i], 65535) << i;
	}
	R_BuildGammaRamp(1.0f, 1.0f, ramp);
	for (int i = 0; i < 256; i++) {
		// The neutral ramp spreads 0 to 255 over the full 16 bits, since 255 * 257 = 65535.
		EXPECT_EQ(ramp[i], i * 257) << i;
	}
}

class GammaRampSetTest : public zxRendererTest {};

TEST_F(GammaRampSetTest, SetInHardwareOnlyWithoutGammaInShader) {
	zxFakeOpenGLScope fake;
	Set(r_gammaInShader, "1");
	Set(r_brightness, "2");
	// While the shaders apply gamma the hardware ramp is left alone, even though the brightness
	// has changed.
	R_SetColorMappings();
	EXPECT_EQ(zxFakeOpenGL::Get().gammaSets, 0);
	Set(r_gammaInShader, "0");
	R_SetColorMappings();
	ASSERT_EQ(zxFakeOpenGL::Get().gammaSets, 1);
	EXPECT_EQ(zxFakeOpenGL::Get().gamma[255], 65535);
	// The same value as in the ramp test for brightness 2, so the settings really reached the ramp
	// that was sent.
	EXPECT_EQ(zxFakeOpenGL::Get().gamma[64], 32896);
}

// [SECTION] Extensions over a fake implementation

std::string MesaExtensions() {
	// Reads the first line only. If the file is missing the result is empty, which the first test
	// using it checks for.
	std::ifstream in(std::string(NORV_SOURCE_ROOT) + "tests/renderer/fixtures/mesa_extensions.txt");
	std::string s;
	std::getline(in, s);
	return s;
}

class GLExtensionsTest : public zxRendererTest {
protected:
	void SetUp() override {
		zxRendererTest::SetUp();
		// The fake driver's entry points only: the fixture's counting layer would stand in
		// for the extensions the fake lacks.
		QGL_Clear();
		fake.reset(new zxFakeOpenGLScope);
		gl().extensions = MesaExtensions();
		// A copy of the whole configuration, because the checks write many of its fields and point
		// its strings into the fake.
		saved = glConfig;
	}
	void TearDown() override {
		// Undone in the reverse order of SetUp: the fake leaves first, then the configuration is
		// restored, and the base fixture finds the state it had set up.
		fake.reset();
		glConfig = saved;
		zxRendererTest::TearDown();
	}
	static zxFakeOpenGL &gl() { return zxFakeOpenGL::Get(); }
	// The checks over the fake's strings, as R_InitOpenGL runs them; the error's text or "".
	std::string Check() {
		// The extension checks ask OpenGL for its limits, so the core functions have to be fetched
		// before they run.
		QGL_FetchCore(R_GLimp.extensionPointer);
		// These pointers lead into the fake's own strings and go stale when a test assigns new
		// ones. Setting them at each check keeps them current.
		glConfig.version_string = gl().version.c_str();
		glConfig.extensions_string = gl().extensions.c_str();
		TestCommon().printed.clear();
		return ErrorOf(R_CheckPortableExtensions);
	}
	std::unique_ptr<zxFakeOpenGLScope> fake;
	glconfig_t saved;
};

TEST_F(GLExtensionsTest, MesaStringGivesItsFlagsLimitsAndLines) {
	// An empty list would mean that the fixture file was not read, and the flags below would then
	// fail for the wrong reason.
	ASSERT_FALSE(gl().extensions.empty());
	EXPECT_EQ(Check(), "");
	EXPECT_EQ(glConfig.glVersion, 4.5f);
	EXPECT_TRUE(glConfig.multitextureAvailable);
	EXPECT_EQ(glConfig.maxTextureUnits, 8);
	EXPECT_EQ(glConfig.maxTextureCoords, 8);
	EXPECT_EQ(glConfig.maxTextureImageUnits, 32);
	EXPECT_TRUE(glConfig.textureCompressionAvailable);
	EXPECT_TRUE(glConfig.bptcTextureCompressionAvailable);
	EXPECT_TRUE(glConfig.anisotropicAvailable);
	EXPECT_EQ(glConfig.maxTextureAnisotropy, 16.0f);
	EXPECT_TRUE(glConfig.textureLODBiasAvailable);
	EXPECT_FALSE(glConfig.sharedTexturePaletteAvailable);
	// The function pointer follows the flag: where the extension is missing it stays null, and
	// nothing may call through it.
	EXPECT_EQ(qglColorTableEXT, nullptr);
	EXPECT_TRUE(glConfig.twoSidedStencilAvailable);
	EXPECT_TRUE(glConfig.ARBVertexProgramAvailable);
	EXPECT_TRUE(glConfig.ARBFragmentProgramAvailable);
	EXPECT_FALSE(glConfig.depthBoundsTestAvailable);
	EXPECT_EQ(qglDepthBoundsEXT, nullptr);
	EXPECT_NE(qglStencilOpSeparate, nullptr);
	EXPECT_EQ(tr.stencilIncr, 0x8507);
	EXPECT_EQ(tr.stencilDecr, 0x8508);
	const std::string p = Printed();
	for (const char *line : { "...using GL_ARB_multitexture\n", "X..GL_EXT_shared_texture_palette not found\n",
							  "...got GL2.0+ glStencilOpSeparate()\n", "X..EXT_depth_bounds_test not found\n",
							  "   maxTextureAnisotropy: 16\n", "...using GL_1.4_texture_lod_bias\n",
							  "...found GL_ARB_debug_output, but not using it (r_glDebugContext is not set)\n" }) {
		// Each line is looked for on its own, so their order in the output is not fixed by this
		// test.
		EXPECT_NE(p.find(line), std::string::npos) << line << p;
	}
	// Not asked at 4.5: neither the separate lod extension nor the ATI stencil.
	EXPECT_EQ(p.find("GL_EXT_texture_lod\n"), std::string::npos);
	EXPECT_EQ(p.find("GL_ATI_separate_stencil"), std::string::npos);
}

TEST_F(GLExtensionsTest, WholeNamesOnly) {
	struct Case {
		const char *list;
		const char *name;
		bool found;
	};
	// The rows put longer names around the one searched for. A match has to end at a space, a tab
	// or the end of the list, and to start at a name. A name without its GL_ prefix is still found
	// behind GL_, but not behind WGL_ or GL_NV_. An empty name is never found.
	const Case cases[] = {
		{ "GL_EXT_texture_lod_bias", "GL_EXT_texture_lod", false },
		{ "GL_ARB_texture_compression_bptc GL_ARB_texture_compression_rgtc", "GL_ARB_texture_compression", false },
		{ "GL_ARB_texture_compression_bptc GL_ARB_texture_compression", "GL_ARB_texture_compression", true },
		{ "GL_EXT_texture_lod", "GL_EXT_texture_lod", true },
		{ "XGL_EXT_texture_lod GL_EXT_texture_lodX", "GL_EXT_texture_lod", false },
		{ "GL_EXT_depth_bounds_test", "EXT_depth_bounds_test", true },
		{ "EXT_depth_bounds_test", "EXT_depth_bounds_test", true },
		{ "GL_NV_EXT_depth_bounds_test WGL_EXT_depth_bounds_test", "EXT_depth_bounds_test", false },
		{ "a GL_ARB_multitexture\tb", "GL_ARB_multitexture", true },
		{ "", "GL_ARB_multitexture", false },
		{ "GL_A", "", false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(R_HasExtensionName(c.list, c.name), c.found) << "'" << c.list << "' / " << c.name;
	}
	EXPECT_FALSE(R_HasExtensionName(nullptr, "GL_A"));
}

TEST_F(GLExtensionsTest, LimitsVersionsAndMissingExtensions) {
	// The fake offers 16 units, yet no more than 8 are taken.
	gl().maxTextureUnits = 16;
	EXPECT_EQ(Check(), "");
	EXPECT_EQ(glConfig.maxTextureUnits, 8);

	// One unit is no multitexturing, and the renderer cannot run.
	gl().maxTextureUnits = 1;
	// The error text is the key of a language string, so it is the same whatever language is set.
	EXPECT_EQ(Check(), "#str_06780");
	EXPECT_FALSE(glConfig.multitextureAvailable);
	gl().maxTextureUnits = 8;

	// Before 1.4 the lod bias comes from the extension.
	gl().version = "1.3.1 Some Vendor";
	// The names that the renderer cannot do without, plus two that test the edges: the plain lod
	// extension and a bptc name without the base compression extension.
	gl().extensions = "GL_ARB_multitexture GL_ARB_texture_env_combine GL_ARB_texture_cube_map "
					  "GL_ARB_texture_env_dot3 GL_EXT_texture_lod GL_ARB_texture_compression_bptc";
	EXPECT_EQ(Check(), "");
	// Only the leading number counts: "1.3.1 Some Vendor" is read as 1.3.
	EXPECT_EQ(glConfig.glVersion, 1.3f);
	std::string p = Printed();
	const size_t ext = p.find("...using GL_EXT_texture_lod\n");
	ASSERT_NE(ext, std::string::npos) << p;
	// The second line has to start exactly where the first one ends, so nothing may be printed
	// between them.
	EXPECT_EQ(p.find("...using GL_1.4_texture_lod_bias\n"), ext + strlen("...using GL_EXT_texture_lod\n"));
	EXPECT_FALSE(glConfig.textureCompressionAvailable); // the bptc name is no ARB_texture_compression
	EXPECT_FALSE(glConfig.bptcTextureCompressionAvailable);
	EXPECT_NE(p.find("X..GL_ARB_texture_compression not found\n"), std::string::npos);
	// Once the base compression extension is missing, the s3tc one is not even mentioned.
	EXPECT_EQ(p.find("GL_EXT_texture_compression_s3tc"), std::string::npos);
	EXPECT_EQ(glConfig.maxTextureAnisotropy, 1.0f);
	// Without the wrap extension the saturating operations.
	EXPECT_EQ(tr.stencilIncr, 0x1E02);
	EXPECT_EQ(tr.stencilDecr, 0x1E03);
	EXPECT_NE(p.find("X..don't have glStencilOpSeparateATI() or (GL2.0+) glStencilOpSeparate()\n"),
			  std::string::npos);
	EXPECT_EQ(qglStencilOpSeparate, nullptr);

	// 1.5 with the ATI extension takes the ATI function.
	gl().version = "1.5";
	gl().extensions += " GL_ATI_separate_stencil GL_EXT_stencil_wrap";
	// Forgets the names asked for by the earlier checks, so finding the ATI function below proves
	// that this check asked for it.
	gl().asked.clear();
	EXPECT_EQ(Check(), "");
	EXPECT_NE(qglStencilOpSeparate, nullptr);
	EXPECT_NE(Printed().find("...got glStencilOpSeparateATI() (GL_ATI_separate_stencil)\n"), std::string::npos);
	EXPECT_NE(std::find(gl().asked.begin(), gl().asked.end(), "glStencilOpSeparateATI"), gl().asked.end());
	// The wrap extension is in the list this time, so the value is that of the Mesa test again and
	// not 0x1E02.
	EXPECT_EQ(tr.stencilIncr, 0x8507);

	// The fragment programs can be refused without a word about them.
	gl().version = "4.5";
	gl().extensions = MesaExtensions();
	Set(r_inhibitFragmentProgram, "1");
	EXPECT_EQ(Check(), "");
	EXPECT_FALSE(glConfig.ARBFragmentProgramAvailable);
	EXPECT_EQ(Printed().find("GL_ARB_fragment_program\n"), std::string::npos);
}

TEST_F(GLExtensionsTest, OptionalFunctionsAreFetchedOnlyUnderTheirFlag) {
	gl().extensions = "GL_ARB_multitexture GL_ARB_texture_env_combine GL_ARB_texture_cube_map "
					  "GL_ARB_texture_env_dot3";
	// Empties the pointers once more, so a null one below means that this check did not fetch it.
	QGL_Clear();
	EXPECT_EQ(Check(), "");
	for (const char *name : { "glColorTableEXT", "glTexImage3D", "glActiveStencilFaceEXT", "glBindBufferARB",
							  "glProgramStringARB", "glDepthBoundsEXT", "glDebugMessageCallbackARB",
							  "glCompressedTexImage2DARB" }) {
		// Looks at what was asked for and not only at the result: a function without its extension
		// must not be requested from the driver at all.
		EXPECT_EQ(std::find(gl().asked.begin(), gl().asked.end(), name), gl().asked.end()) << name;
	}
	EXPECT_EQ(qglBindBufferARB, nullptr);
	EXPECT_NE(qglActiveTextureARB, nullptr);
}

// [SECTION] Debug output and errors

TEST_F(GLExtensionsTest, DebugOutputInEachContextAndSetting) {
	struct Case {
		bool context, present, wanted;
		const char *line;
		bool available, installed;
	};
	// Covers the setting on and off, with and without a debug context or the extension. With a
	// context and the extension, debug output is available even when unwanted, but the callback
	// needs the setting too. With neither a context nor the setting, the message names the
	// setting.
	const Case cases[] = {
		{ false, true, true, "...found GL_ARB_debug_output, but not using it (no debug context)\n", false, false },
		{ false, true, false, "...found GL_ARB_debug_output, but not using it (r_glDebugContext is not set)\n", false,
		  false },
		{ false, false, true, "X..GL_ARB_debug_output not found\n", false, false },
		{ true, true, true, "...using GL_ARB_debug_output (r_glDebugContext is set)\n", true, true },
		{ true, true, false, "...found GL_ARB_debug_output, but not using it (r_glDebugContext is not set)\n", true,
		  false },
		{ true, false, true, "X..GL_ARB_debug_output not found\n", false, false },
	};
	const std::string mesa = MesaExtensions();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		gl().extensions = c.present ? mesa : mesa + " ";
		if (!c.present) {
			// The new name differs in its last letter and has the same 19 characters. The rest of
			// the list stays as it was, and a near match must not count.
			gl().extensions.replace(gl().extensions.find("GL_ARB_debug_output"), 19, "GL_ARB_debug_outpux");
		}
		glConfig.haveDebugContext = c.context;
		Set(r_glDebugContext, c.wanted ? "1" : "0");
		// Wipes what the previous row left in the fake, since a callback installed by it would
		// pass for one installed now.
		gl().debugCallback = nullptr;
		gl().enabled.clear();
		TestCommon().warnings.clear();
		EXPECT_EQ(Check(), "");
		EXPECT_NE(Printed().find(c.line), std::string::npos) << Printed();
		EXPECT_EQ(glConfig.glDebugOutputAvailable, c.available);
		EXPECT_EQ(gl().debugCallback != nullptr, c.installed);
		// Compares the whole list, so 0x8242 has to be the one and only thing enabled.
		EXPECT_EQ(gl().enabled == std::vector<GLenum>{ 0x8242 }, c.installed);
		// Just one row should warn: a debug context was made and debug output is wanted, but the
		// extension is not there.
		const bool warned = c.context && !c.present && c.wanted;
		EXPECT_EQ(TestCommon().warnings.size(), warned ? 1u : 0u);
		if (warned) {
			EXPECT_EQ(qglDebugMessageCallbackARB, nullptr);
		}
	}
	glConfig.haveDebugContext = false;
}

TEST(GLDebugOutputTest, CallbackWords) {
	TestCommon().Reset();
	struct Case {
		GLenum source, type, severity;
		const char *warning;
	};
	// The first six rows go through the known sources and types. The last one takes the values
	// just outside both ranges, 0x8245 and 0x8252, which have to read Unknown, and 0x1234 does the
	// same for the severity.
	const Case cases[] = {
		{ 0x8246, 0x824C, 0x9146, "GLDBG Source: API Type: ERROR Severity: High: m\n" },
		{ 0x8247, 0x824D, 0x9147, "GLDBG Source: WINDOW_SYSTEM Type: DEPRECATED_BEHAVIOR Severity: Medium: m\n" },
		{ 0x8248, 0x824E, 0x9148, "GLDBG Source: SHADER_COMPILER Type: UNDEFINED_BEHAVIOR Severity: Low: m\n" },
		{ 0x8249, 0x824F, 0x1234, "GLDBG Source: THIRD_PARTY Type: PORTABILITY Severity: Unknown: m\n" },
		{ 0x824A, 0x8250, 0x9146, "GLDBG Source: APPLICATION Type: PERFORMANCE Severity: High: m\n" },
		{ 0x824B, 0x8251, 0x9146, "GLDBG Source: OTHER Type: OTHER Severity: High: m\n" },
		{ 0x8245, 0x8252, 0x9146, "GLDBG Source: Unknown Type: Unknown Severity: High: m\n" },
	};
	for (const Case &c : cases) {
		TestCommon().warnings.clear();
		DebugCallback(c.source, c.type, 1, c.severity, 1, "m", nullptr);
		ASSERT_EQ(TestCommon().warnings.size(), 1u);
		EXPECT_EQ(TestCommon().warnings[0], c.warning);
	}
	TestCommon().warnings.clear();
	// A message of severity 0x826B is dropped, whereas the unknown severity 0x1234 above still
	// gave a warning.
	DebugCallback(0x8246, 0x824C, 1, 0x826B, 1, "note", nullptr);
	EXPECT_TRUE(TestCommon().warnings.empty());
}

class GLErrorsTest : public GLExtensionsTest {};

TEST_F(GLErrorsTest, NamesAtMostTenAndSilentWhenIgnored) {
	QGL_FetchCore(R_GLimp.extensionPointer);
	Set(r_ignoreGLErrors, "0");
	// Twelve errors are queued for a check that reads ten at most, so it ends even when errors
	// keep coming. A code without a name is printed as a decimal number: 0x506 becomes 1286.
	gl().errors = { 0x500, 0x501, 0x502, 0x503, 0x504, 0x505, 0x506, 7, 0x500, 0x500, 0x501, 0x502 };
	TestCommon().printed.clear();
	GL_CheckErrors();
	EXPECT_EQ(Printed(), "GL_CheckErrors: GL_INVALID_ENUM\nGL_CheckErrors: GL_INVALID_VALUE\n"
						 "GL_CheckErrors: GL_INVALID_OPERATION\nGL_CheckErrors: GL_STACK_OVERFLOW\n"
						 "GL_CheckErrors: GL_STACK_UNDERFLOW\nGL_CheckErrors: GL_OUT_OF_MEMORY\n"
						 "GL_CheckErrors: 1286\nGL_CheckErrors: 7\nGL_CheckErrors: GL_INVALID_ENUM\n"
						 "GL_CheckErrors: GL_INVALID_ENUM\n");
	EXPECT_EQ(gl().errors.size(), 2u);

	Set(r_ignoreGLErrors, "1");
	// With the setting on nothing is printed, but the errors still have to be taken from the
	// queue, or they would surface at a later check.
	gl().errors = { 0x500, 0x501, 0x502 };
	TestCommon().printed.clear();
	GL_CheckErrors();
	EXPECT_EQ(Printed(), "");
	EXPECT_TRUE(gl().errors.empty()); // still drained
}

// [SECTION] The window and OpenGL start

class RenderStartupOpenGLTest : public GLExtensionsTest {
protected:
	void SetUp() override {
		GLExtensionsTest::SetUp();
		// R_InitOpenGL stops with a fatal error when OpenGL is already marked as running, so the
		// mark is cleared for the tests to start it themselves.
		glConfig.isInitialized = false;
		StandInCalls_Clear();
	}
	void TearDown() override {
		// Has to come before the base TearDown, which removes the fake that the shutdown still
		// calls into.
		tr.ShutdownOpenGL();
		StandInCalls_Clear();
		GLExtensionsTest::TearDown();
	}
};

TEST_F(RenderStartupOpenGLTest, StartsInOrderAndRegistersReloadOnce) {
	Set(r_mode, "5");
	Set(r_fullscreen, "0");
	TestCommon().printed.clear();
	R_InitOpenGL();
	ASSERT_EQ(gl().inits.size(), 1u);
	EXPECT_EQ(gl().inits[0].width, 1024);
	EXPECT_EQ(gl().inits[0].height, 768);
	EXPECT_TRUE(glConfig.isInitialized);
	EXPECT_STREQ(glConfig.vendor_string, "Mesa/X.org");
	EXPECT_EQ(glConfig.maxTextureSize, 16384);
	EXPECT_EQ(Calls(), (std::vector<std::string>{ "InitHW" }));
	// The programs are loaded once OpenGL runs, after the renderer says whether it has them.
	const size_t arb = Printed().find("ARB2 renderer: ");
	EXPECT_NE(arb, std::string::npos);
	EXPECT_GT(Printed().find("----- R_ReloadARBPrograms -----\nglprogs/interaction.vfp"), arb);
	// The vertex cache started with its streaming buffers and its command.
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "listVertexCache");
	EXPECT_NE(Printed().find("2 dynamic temp buffers of 2048k\n"), std::string::npos) << Printed();
	const std::string p = Printed();
	EXPECT_EQ(p.rfind("----- Initializing OpenGL -----\n", 0), 0u);
	EXPECT_NE(p.find("OpenGL vendor: Mesa/X.org\nOpenGL renderer: llvmpipe (LLVM 15.0.6, 256 bits)\n"
					 "OpenGL version: 4.5 (Compatibility Profile) Mesa 22.3.6\n"),
			  std::string::npos);
	EXPECT_NE(p.find("Will apply r_gamma and r_brightness in shaders (r_gammaInShader 1)\n"), std::string::npos);
	// Starting twice without a shutdown between is refused, and the running context is left as it
	// is for the checks that follow.
	EXPECT_EQ(ErrorOf(R_InitOpenGL), "fatal: R_InitOpenGL called while active");

	// A second start registers the ARB reload again without complaint.
	tr.ShutdownOpenGL();
	TestCommon().printed.clear();
	R_InitOpenGL();
	EXPECT_EQ(Printed().find("already defined"), std::string::npos);

	// The sizes of a GUI's resolution list, by size from 640 x 480.
	EXPECT_EQ(R_GetVidModeListString(false).Left(25), zxStr(";640x480;800x600;1024x768"));
	// The values and the labels below are parallel lists: entry by entry, -1 belongs to r_custom*
	// and 3 to 640x480. They are ordered by size and not by mode number, which is why 9 and 25
	// stand before 7. Changing one list without the other would make a menu choose the wrong mode.
	EXPECT_EQ(R_GetVidModeValsString(true),
			  zxStr("-1;3;4;5;6;9;25;7;10;12;11;24;13;8;14;15;16;17;26;23;18;22;19;27;30;28;20;21;31;29;32"));
	EXPECT_EQ(R_GetVidModeListString(true),
			  zxStr("r_custom*;640x480;800x600;1024x768;1152x864;1280x720;1280x800;1280x1024;1366x768;1400x1050;"
					"1440x900;1440x1080;1600x900;1600x1200;1680x1050;1920x1080;1920x1200;2048x1152;2560x1080;"
					"2560x1440;2560x1600;2880x1800;3200x2400;3440x1440;3840x1080;3840x1600;3840x2160;4096x2304;"
					"5120x1440;5120x2160;7680x2160"));
}

TEST_F(RenderStartupOpenGLTest, FallsBackToModeThreeOnceThenStops) {
	Set(r_mode, "5");
	Set(r_fullscreen, "1");
	Set(r_displayRefresh, "60");
	Set(r_multiSamples, "4");
	// The first attempt to open a window fails and the second succeeds.
	gl().initResults = { false, true };
	R_InitOpenGL();
	ASSERT_EQ(gl().inits.size(), 2u);
	EXPECT_EQ(gl().inits[0].width, 1024);
	EXPECT_TRUE(gl().inits[0].fullScreen);
	EXPECT_EQ(gl().inits[0].multiSamples, 4);
	EXPECT_EQ(gl().inits[1].width, 640);
	EXPECT_EQ(gl().inits[1].height, 480);
	EXPECT_FALSE(gl().inits[1].fullScreen);
	// The second attempt drops everything that might have caused the failure: full screen, refresh
	// rate and multisampling, along with the size.
	EXPECT_EQ(gl().inits[1].displayHz, 0);
	EXPECT_EQ(gl().inits[1].multiSamples, 0);
	EXPECT_EQ(r_mode.GetInteger(), 3);
	EXPECT_FALSE(r_fullscreen.GetBool());
	// The fallback writes the new mode into the setting, which has to keep its archive flag while
	// doing so.
	EXPECT_TRUE((r_mode.GetFlags() & CVAR_ARCHIVE) != 0);
	ASSERT_FALSE(TestCommon().warnings.empty());
	EXPECT_NE(TestCommon().warnings[0].find("r_multiSamples"), std::string::npos);

	tr.ShutdownOpenGL();
	// When the fallback fails as well there is no third attempt, and the start ends in a fatal
	// error.
	gl().initResults = { false, false };
	EXPECT_EQ(ErrorOf(R_InitOpenGL), "fatal: Unable to initialize OpenGL");
}

TEST_F(RenderStartupOpenGLTest, ANoSizeModeIsAFailedAttemptNotAZeroWindow) {
	Set(r_mode, "99");
	// Leaves no size from an earlier mode behind, so mode 99, which is not in the table, really
	// has none to offer.
	glConfig.vidWidth = glConfig.vidHeight = 0;
	R_InitOpenGL();
	ASSERT_EQ(gl().inits.size(), 1u); // the 0 x 0 attempt never reached the window layer
	EXPECT_EQ(gl().inits[0].width, 640);
	EXPECT_EQ(r_mode.GetInteger(), 3);

	tr.ShutdownOpenGL();
	Set(r_mode, "-1");
	// The custom mode exists but has a width of zero here, and this too must lead to the 640 wide
	// fallback and not to an empty window.
	Set(r_customWidth, "0");
	gl().inits.clear();
	R_InitOpenGL();
	ASSERT_EQ(gl().inits.size(), 1u);
	EXPECT_EQ(gl().inits[0].width, 640);
}

TEST_F(RenderStartupOpenGLTest, AMissingCoreFunctionIsNamed) {
	// The fake denies having this function, and the fatal error has to name it.
	gl().missing = { "glClearStencil" };
	EXPECT_EQ(ErrorOf(R_InitOpenGL), "fatal: Unable to initialize OpenGL (glClearStencil)");
}

TEST(VidModesTest, ModeInfoAndTheUnsortedList) {
	// Values that no mode has, so it shows that a failed lookup leaves the caller's variables
	// untouched.
	int w = -7, h = -7;
	EXPECT_FALSE(R_GetModeInfo(&w, &h, -2));
	// The table ends at 32 and -1 is the custom mode, so -2 and 33 are the nearest numbers that
	// must be refused.
	EXPECT_FALSE(R_GetModeInfo(&w, &h, 33));
	EXPECT_EQ(w, -7);
	EXPECT_TRUE(R_GetModeInfo(&w, &h, 32));
	EXPECT_EQ(w, 7680);
	EXPECT_EQ(h, 2160);
	// A caller that wants one dimension can pass null for the other.
	EXPECT_TRUE(R_GetModeInfo(nullptr, &h, 0));
	EXPECT_EQ(h, 240);
	cvarSystem->SetCVarInteger("r_customWidth", 800);
	// Mode -1 takes its size from the custom settings, so the changed width comes back beside the
	// untouched height of 486.
	EXPECT_TRUE(R_GetModeInfo(&w, &h, -1));
	EXPECT_EQ(w, 800);
	EXPECT_EQ(h, 486);
	cvarSystem->SetCVarInteger("r_customWidth", 720);

	TestCommon().Reset();
	R_ListModes_f(zxCmdArgs());
	const std::string p = TestCommon().printed;
	EXPECT_EQ(p.rfind("\nMode  0: 320x240\nMode  1: 400x300\n", 0), 0u);
	EXPECT_NE(p.find("Mode  9: 1280x720\nMode 10: 1366x768\n"), std::string::npos);
	// The last 20 characters are exactly the final mode and the empty line that closes the list.
	EXPECT_EQ(p.substr(p.size() - 20), "Mode 32: 7680x2160\n\n");
}

// [SECTION] vid_restart over the fake

class VidRestartTest : public RenderStartupOpenGLTest {};

TEST_F(VidRestartTest, FullPartialAndWindowed) {
	zxRecordingModelManager models;
	Set(r_mode, "5");
	Set(r_fullscreen, "1");
	R_InitOpenGL();
	// Nothing runs without OpenGL.
	glConfig.isInitialized = false;
	// Must return without opening a window; the count of one is from the start above.
	R_VidRestart_f(zxCmdArgs("vid_restart", false));
	EXPECT_EQ(gl().inits.size(), 1u);
	glConfig.isInitialized = true;

	// Partial keeps the context.
	StandInCalls_Clear();
	TestCommon().printed.clear();
	// The capitals show that the arguments are compared without regard to case, and windowed
	// overrides r_fullscreen for this restart.
	R_VidRestart_f(zxCmdArgs("vid_restart PARTIAL windowed", false));
	ASSERT_EQ(gl().screenParms.size(), 1u);
	EXPECT_FALSE(gl().screenParms[0].fullScreen);
	// The partial restart passes -1 here instead of a sample count, and the size is still that of
	// mode 5.
	EXPECT_EQ(gl().screenParms[0].multiSamples, -1);
	EXPECT_EQ(gl().screenParms[0].width, 1024);
	EXPECT_EQ(gl().inits.size(), 1u);
	EXPECT_NE(Printed().find("'vid_restart partial' succeeded in changing resolution and/or fullscreen mode\n"),
			  std::string::npos);
	// No hardware was stopped or started and no vertex caches were freed, which sets a partial
	// restart apart from the full one below.
	EXPECT_TRUE(Calls().empty());

	// Windowed alone recreates everything in a window and keeps r_fullscreen.
	const int viewCount = tr.viewCount;
	R_VidRestart_f(zxCmdArgs("vid_restart windowed", false));
	ASSERT_EQ(gl().inits.size(), 2u);
	EXPECT_FALSE(gl().inits[1].fullScreen);
	// The argument holds for this one restart: the window is not full screen, yet the setting
	// stays on and governs the next full restart.
	EXPECT_TRUE(r_fullscreen.GetBool());
	EXPECT_EQ(gl().shutdowns, 1);
	// The count goes on from where it was, so the restart does not reset the render system's view
	// numbering.
	EXPECT_EQ(tr.viewCount, viewCount + 1);
	EXPECT_EQ(tr.viewDef, nullptr);
	// The order matters: the models' vertex caches are released before the hardware is shut down,
	// and the sound of the mute call comes after the new start.
	EXPECT_EQ(Calls(), (std::vector<std::string>{ "renderModelManager.FreeModelVertexCaches", "ShutdownHW", "InitHW",
												  "SetMute 0" }));
	EXPECT_NE(Printed().find("----- R_ReloadARBPrograms -----\n"), std::string::npos);
	// The worlds' definitions are derived again on the new context.
	EXPECT_NE(Printed().find("Regenerated world, staticAllocCount = "), std::string::npos);

	// A refused partial restart and an always-full setting both restart fully.
	gl().screenParmsResult = false;
	R_VidRestart_f(zxCmdArgs("vid_restart partial", false));
	EXPECT_EQ(gl().inits.size(), 3u);
	// Without the windowed argument r_fullscreen applies again, so the third window is full
	// screen.
	EXPECT_TRUE(gl().inits[2].fullScreen);
	gl().screenParmsResult = true;
	Set(r_vidRestartAlwaysFull, "1");
	R_VidRestart_f(zxCmdArgs("vid_restart partial", false));
	EXPECT_EQ(gl().inits.size(), 4u);
	// The refused restart did ask for new screen parameters, which makes two requests. With
	// r_vidRestartAlwaysFull set the question is skipped, so the count does not grow.
	EXPECT_EQ(gl().screenParms.size(), 2u);

	// A mode outside the table warns and restarts fully with the size it had.
	Set(r_vidRestartAlwaysFull, "0");
	Set(r_mode, "99");
	TestCommon().warnings.clear();
	R_VidRestart_f(zxCmdArgs("vid_restart partial", false));
	ASSERT_FALSE(TestCommon().warnings.empty());
	EXPECT_EQ(TestCommon().warnings[0], "vid_restart: R_GetModeInfo() failed?!\n");
	ASSERT_EQ(gl().inits.size(), 5u);
	// The size of the last good mode is kept, so unlike a first start with mode 99 this one does
	// not fall back to 640.
	EXPECT_EQ(gl().inits[4].width, 1024);
}

TEST_F(VidRestartTest, GfxInfoLines) {
	Set(r_mode, "5");
	Set(r_fullscreen, "0");
	// Set while the window is not full screen, so the first report has to say windowed; the
	// setting shows in the report once r_fullscreen is on.
	Set(r_fullscreenDesktop, "1");
	R_InitOpenGL();
	TestCommon().printed.clear();
	GfxInfo_f(zxCmdArgs());
	const std::string p = Printed();
	EXPECT_EQ(p.rfind("\nGL_VENDOR: Mesa/X.org\nGL_RENDERER: llvmpipe (LLVM 15.0.6, 256 bits)\n", 0), 0u) << p;
	for (const char *line :
		 { "GL_MAX_TEXTURE_SIZE: 16384\nGL_MAX_TEXTURE_UNITS_ARB: 8\nGL_MAX_TEXTURE_COORDS_ARB: 8\n"
		   "GL_MAX_TEXTURE_IMAGE_UNITS_ARB: 32\n\nPIXELFORMAT: color(24-bits) Z(24-bit) stencil(8-bits)\n"
		   "MODE: 5, 1024 x 768 windowed hz:N/A\nLogical Window size: 1024 x 768\nglFinish not forced\n"
		   "Using two sided stencil\n" }) {
		EXPECT_NE(p.find(line), std::string::npos) << p;
	}
	Set(r_fullscreen, "1");
	Set(r_useTwoSidedStencil, "0");
	// A known frequency is printed as a number, where the first report gave N/A.
	glConfig.displayFrequency = 75;
	TestCommon().printed.clear();
	GfxInfo_f(zxCmdArgs());
	EXPECT_NE(Printed().find("desktop-fullscreen hz:75\n"), std::string::npos);
	EXPECT_NE(Printed().find("Two sided stencil available but disabled\n"), std::string::npos);
	glConfig.displayFrequency = 0;
}

} // namespace
