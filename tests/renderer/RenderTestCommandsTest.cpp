// The renderer's test and report commands: the test display's fields, the view size, the
// surface-area and duplicate-image reports, and the answers of the commands that need a
// rendered view or an argument.

#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/DeclManager.h"
#include "framework/Session.h"
#include "framework/StandIns.h"
#include "renderer/Cinematic.h"
#include "tests/renderer/RoQTestSupport.h"
#include "tests/renderer/WorldTest.h"
#include "tests/support/SoundSystemDouble.h"
#include "tests/support/UserInterfaceDouble.h"

namespace {

// Calls the renderer's console command functions directly and checks what they leave in the shared
// state tr, in the material and image lists, and in the printed text. Run splits a command line
// into arguments and passes them straight to the function, so the command system takes no part.
// Calls into the sound world and the user interface manager land in a shared list that a test
// clears before it counts them. TearDown runs testImage without an argument, which drops the image
// pointer from tr before the base fixture's teardown.
class RenderTestCommands : public zxWorldTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxWorldTest::Files();
		// The names are declared out of alphabetical order, so the sorted report cannot match by
		// declaration order alone. rt/unused is given no area and must stay out of the report.
		files["materials/areas.mtr"] = "rt/b { { map _white } }\nrt/a { { map _white } }\nrt/c { { map _white } }\n"
									   "rt/unused { { map _white } }\n";
		return files;
	}
	void TearDown() override {
		R_TestImage_f(zxCmdArgs("testImage", false));
		zxWorldTest::TearDown();
	}
	static void Run(void (*f)(const zxCmdArgs &), const char *text) { f(zxCmdArgs(text, false)); }
};

TEST_F(RenderTestCommands, TestImageShowsAnIndexOrANameAndClearsOtherwise) {
	Run(R_TestImage_f, "testImage 0");
	ASSERT_GT(globalImages->images.Num(), 0);
	EXPECT_EQ(tr.testImage, globalImages->images[0]);
	// The image from index 0 is still set here, so the null result shows that a wrong argument
	// count clears it.
	Run(R_TestImage_f, "testImage a b");
	EXPECT_EQ(tr.testImage, nullptr);
	Run(R_TestImage_f, "testImage 100000");
	EXPECT_EQ(tr.testImage, nullptr);
	Run(R_TestImage_f, "testImage textures/rt_test");
	ASSERT_NE(tr.testImage, nullptr);
	EXPECT_EQ(tr.testImage->imgName, "textures/rt_test");
	EXPECT_EQ(tr.testImage->repeat, TR_REPEAT);
	Run(R_TestImage_f, "testImage");
	EXPECT_EQ(tr.testImage, nullptr);
}

TEST_F(RenderTestCommands, TestVideoPlaysItsSoundAsWaveAndStopsWithoutAFrame) {
	zxSoundWorldStandIn sound(7);
	zxSoundWorld *savedSound = session->sw;
	session->sw = &sound;
	decls->fs.Add("video/a.roq", RoQSolidFrames(2));
	const struct {
		const char *command;
		const char *sound; // null: no video shown
	} cases[] = {
		{ "testVideo video/a.roq", "soundWorld 7 PlayShaderDirectly video/a.wav -1" },
		{ "testVideo video/a.roq sound/track.ogg", "soundWorld 7 PlayShaderDirectly sound/track.wav -1" },
		{ "testVideo video/missing.roq", nullptr },
	};
	for (const auto &c : cases) {
		StandInCalls_Clear();
		TestCommon().Reset();
		Run(R_TestVideo_f, c.command);
		if (c.sound == nullptr) {
			// This case follows two that left a video showing, so the nulls prove that a failed
			// open also ends the one before it.
			EXPECT_EQ(tr.testVideo, nullptr) << c.command;
			EXPECT_EQ(tr.testImage, nullptr) << c.command;
			EXPECT_EQ(StandInCalls().Num(), 0) << c.command;
			continue;
		}
		EXPECT_NE(tr.testVideo, nullptr) << c.command;
		ASSERT_NE(tr.testImage, nullptr) << c.command;
		EXPECT_EQ(tr.testImage->imgName, "_scratch");
		ASSERT_EQ(StandInCalls().Num(), 1) << c.command;
		// The sound is the second argument or else the video's own name, with the extension turned
		// to .wav: sound/track.ogg is played as sound/track.wav.
		EXPECT_EQ(StandInCalls()[0], c.sound);
		EXPECT_NE(Printed().find(" seconds of video\n"), std::string::npos) << Printed();
	}
	Run(R_TestVideo_f, "testVideo");
	EXPECT_EQ(tr.testVideo, nullptr);
	session->sw = savedSound;
}

TEST_F(RenderTestCommands, TheViewGrowsAndShrinksInTenthsWithinItsLimits) {
	// A step is 10, held to the range 10 to 100: 95 + 10 = 105 becomes 100, and 15 - 10 = 5
	// becomes 10.
	const struct {
		void (*f)(const zxCmdArgs &);
		const char *from;
		int to;
	} cases[] = {
		{ R_SizeUp_f, "50", 60 },   { R_SizeUp_f, "95", 100 },	{ R_SizeUp_f, "100", 100 },
		{ R_SizeDown_f, "50", 40 }, { R_SizeDown_f, "15", 10 }, { R_SizeDown_f, "20", 10 },
	};
	for (const auto &c : cases) {
		Set(r_screenFraction, c.from);
		c.f(zxCmdArgs());
		EXPECT_EQ(r_screenFraction.GetInteger(), c.to) << c.from;
	}
}

TEST_F(RenderTestCommands, SurfaceAreasAreListedSmallestFirstThenByName) {
	// What the fixture's own drawing added is not the test's.
	for (int i = 0; i < declManager->GetNumDecls(DECL_MATERIAL); i++) {
		zxMaterial *m = const_cast<zxMaterial *>(declManager->MaterialByIndex(i, false));
		// Adding the negated total brings the counter to zero. A material with zero area is left
		// out, so the first report prints nothing.
		m->AddToSurfaceArea(-m->GetSurfaceArea());
	}
	Run(R_ReportSurfaceAreas_f, "reportSurfaceAreas");
	EXPECT_EQ(Printed(), "");
	// Areas print in units of 4096 with the fraction dropped: 8202 / 4096 gives 2. rt/a and rt/b
	// tie, so their names decide, and they are added in the reverse of the expected order.
	const struct {
		const char *name;
		float area;
	} areas[] = { { "rt/c", 3 * 4096.0f }, { "rt/b", 4096.0f * 2 + 10 }, { "rt/a", 4096.0f * 2 + 10 } };
	for (const auto &a : areas) {
		const_cast<zxMaterial *>(declManager->FindMaterial(a.name))->AddToSurfaceArea(a.area);
	}
	TestCommon().Reset();
	Run(R_ReportSurfaceAreas_f, "reportSurfaceAreas");
	EXPECT_EQ(Printed(), "      2 rt/a\n      2 rt/b\n      3 rt/c\n");
}

TEST_F(RenderTestCommands, DuplicateImagesAreNamedLaterFirstOnce) {
	std::vector<byte> pixels(4 * 4 * 4, 90);
	for (const char *name : { "textures/dup_a.tga", "textures/dup_b.tga", "textures/dup_c.tga" }) {
		R_WriteTGA(name, pixels.data(), 4, 4, false, "fs_savepath");
	}
	pixels[0] = 1;
	R_WriteTGA("textures/other.tga", pixels.data(), 4, 4, false, "fs_savepath");
	for (const char *name : { "textures/dup_a", "textures/other", "textures/dup_b", "textures/dup_c" }) {
		zxImage *image = globalImages->ImageFromFile(name, TF_DEFAULT, true, TR_REPEAT, TD_DEFAULT);
		ASSERT_NE(image, nullptr);
		image->ActuallyLoadImage(false, false);
	}
	TestCommon().Reset();
	Run(R_ReportImageDuplication_f, "reportImageDuplication");
	const std::string printed = Printed();
	EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), "Images with duplicated contents:\n");
	// Each later copy is paired with the first one, dup_a, and not with the other copy as well, so
	// three equal images count as 2 collisions.
	EXPECT_NE(printed.find("textures/dup_b == textures/dup_a\ntextures/dup_c == textures/dup_a\n"), std::string::npos)
		<< printed;
	EXPECT_EQ(printed.find("other =="), std::string::npos) << printed;
	EXPECT_NE(printed.find("2 / " + std::to_string(globalImages->images.Num()) + " collisions\n"), std::string::npos)
		<< printed;
}

TEST_F(RenderTestCommands, CommandsThatNeedAViewOrAnArgumentSaySo) {
	tr.primaryView = nullptr;
	tr.primaryWorld = nullptr;
	zxUserInterfaceManager *savedUi = uiManager;
	uiManager = &uiManagerDouble;
	StandInCalls_Clear();
	Run(R_Benchmark_f, "benchmark");
	Run(R_ReloadSurface_f, "reloadSurface");
	Run(R_TouchGui_f, "touchGui");
	Run(R_TouchGui_f, "touchGui \"\"");
	EXPECT_EQ(Printed(), "No primaryView for benchmarking\nreloadSurface: no view has been rendered\n"
						 "USAGE: touchGui <guiName>\nUSAGE: touchGui <guiName>\n");
	TestCommon().Reset();
	Run(R_TouchGui_f, "touchGui guis/hud.gui");
	EXPECT_EQ(Printed(), "touchGui guis/hud.gui\n");
	// The list was last cleared before the refused commands, so a count of 1 also shows that none
	// of them reached the manager.
	ASSERT_EQ(StandInCalls().Num(), 1);
	EXPECT_EQ(StandInCalls()[0], "Touch guis/hud.gui");
	uiManager = savedUi;
}

} // namespace
