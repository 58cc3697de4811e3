// Render demos through the session: recording and its toggle, playback of streams written
// here (versions, bad tokens, the render system's records, frame skipping, the end of a
// demo), timing, the free names and the compressed copy.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/DemoFile.h"
#include "renderer/GuiModel.h"
#include "tests/framework/support/SessionMenuTestSupport.h"
#include "tests/framework/support/SessionSaveGameTestSupport.h"

namespace {

using namespace zxSaveBytes;

const char MAGIC[] = "Norv RDEMO";

// A stream of DS_RENDER records of the render system and its frame ends.
std::vector<int> Frames(int count) {
	std::vector<int> ints;
	for (int i = 0; i < count; i++) {
		ints.insert(ints.end(), { DS_RENDER, DC_END_FRAME });
	}
	return ints;
}

class SessionRenderDemo : public zxSessionMenuTest {
protected:
	void SetUp() override {
		zxSessionMenuTest::SetUp();
		saved.Save();
		zxDemoFile::com_compressDemos.SetInteger(0);
		zxDemoFile::com_preloadDemos.SetBool(false);
		menuCommon.lang.AddKeyVal("#str_02087", "Loading demo");
		menuCommon.lang.AddKeyVal("#str_04852", "Precaching");
		s.waitForTic = NextTic;
		// The developer's prints of the file system stay out of the transcripts.
		cvarSystem->SetCVarBool("developer", false);
	}
	void TearDown() override {
		menuCommon.onFrame = nullptr;
		// A timed demo stopped here would wait for its results to be read.
		s.timeDemo = TD_NO;
		s.Stop();
		if (ownGuiModel) {
			delete tr.demoGuiModel;
			tr.demoGuiModel = nullptr;
		}
		saved.Restore();
		zxSessionMenuTest::TearDown();
	}

	// An uncompressed render demo of these values below the save path.
	void Demo(const std::string &name, const std::vector<int> &ints) {
		zxDemoFile d;
		ASSERT_TRUE(d.OpenForWriting(("demos/" + name).c_str()));
		for (int v : ints) {
			d.WriteInt(v);
		}
	}
	std::string Saved(const std::string &name) const { return running->fs.Saved("demos/" + name); }
	std::string Folder() const { return running->fs.Root() + "/save/base/demos/"; }
	void OwnGuiModel() {
		if (!tr.demoGuiModel) {
			tr.demoGuiModel = new zxGuiModel;
			ownGuiModel = true;
		}
	}

	zxSavedCVars saved{ { "com_compressDemos", "com_preloadDemos", "com_showDemo" } };
	bool ownGuiModel = false;
};

TEST_F(SessionRenderDemo, RecordDemoTogglesAndTheStreamStartsWithItsVersion) {
	EXPECT_EQ(Command("recordDemo r1"), "recording to demos/r1.demo\n");
	EXPECT_NE(s.writeDemo, nullptr);
	EXPECT_EQ(Command("recordDemo r1"), "stopped recording demos/r1.demo.\n");
	EXPECT_EQ(s.writeDemo, nullptr);
	EXPECT_EQ(Command("stopRecording"), "zxSessionLocal::StopRecordingRenderDemo: not recording\n");
	// The version, then the world's map (none loaded: an empty name).
	EXPECT_EQ(Saved("r1.demo"), std::string(MAGIC, sizeof(MAGIC)) + Int(0) + Int(DS_VERSION) + Int(101) +
									Int(DS_RENDER) + Int(DC_LOADMAP) + Int(4) + Int(304) + Int(240) +
									std::string(256, '\0'));

	// Unnamed recordings take the first free number; a map change ends a recording.
	EXPECT_EQ(Command("recordDemo"), "recording to demos/demo000.demo\n");
	s.UnloadMap();
	EXPECT_EQ(s.writeDemo, nullptr);
	EXPECT_EQ(Command("recordDemo"), "recording to demos/demo001.demo\n");
	EXPECT_EQ(Command("stopRecording"), "stopped recording demos/demo001.demo.\n");
}

TEST_F(SessionRenderDemo, DemoNamesThatLeaveTheDemoFolderAreRefused) {
	for (const char *name : { "../up", "a/../../up2" }) {
		const std::string refused = std::string("error opening demos/") + name + ".demo\n";
		EXPECT_NE(Command(std::string("recordDemo ") + name).find(refused), std::string::npos) << Printed();
		EXPECT_EQ(s.writeDemo, nullptr) << name;
		const std::string refusedCmd = std::string("Couldn't open for writing demos/") + name + ".cdemo\n";
		EXPECT_NE(Command(std::string("writeCmdDemo ") + name).find(refusedCmd), std::string::npos) << Printed();
	}
	EXPECT_FALSE(std::filesystem::exists(running->fs.Root() + "/save/base/up.demo"));
	EXPECT_FALSE(std::filesystem::exists(running->fs.Root() + "/save/up2.demo"));
	EXPECT_FALSE(std::filesystem::exists(running->fs.Root() + "/save/base/up.cdemo"));
}

TEST_F(SessionRenderDemo, WhileRecordingEachFrameRunsTwoTicsAndFewerIsAnError) {
	module.recordFrames = false;
	s.mapSpawned = true;
	s.latchedTicNumber = s.lastGameTic = 100;
	com_ticNumber = 100;
	Command("recordDemo r2");
	for (int stall : { 0, 1, 7 }) {
		com_ticNumber += stall;
		const int before = module.frames;
		s.Frame();
		EXPECT_EQ(module.frames - before, 2) << stall;
	}
	// A stall announced as longer than the two tics leaves too few to run.
	s.TimeHitch(100);
	EXPECT_EQ(ErrorOf([&] { s.Frame(); }), "zxSessionLocal::Frame: numCmdsToRun < fixedTic");
	// The error stopped the game and with it the recording.
	EXPECT_EQ(s.writeDemo, nullptr);
	EXPECT_FALSE(s.mapSpawned);
}

TEST_F(SessionRenderDemo, PlaybackReadsVersionsAndRefusesUnknownTokens) {
	const struct {
		const char *what;
		std::vector<int> ints;
		int version, savegameVersion;
		std::string printed, error;
	} cases[] = {
		{ "no version record", Frames(2), 1, 16, "", "" },
		{ "version 7", { DS_VERSION, 7, DS_RENDER, DC_END_FRAME }, 7, 114, "reading a v7 render demo\n", "" },
		{ "a sound record reads nothing yet", { DS_SOUND, DS_RENDER, DC_END_FRAME }, 1, 16, "", "" },
		{ "an unknown token", { 9, DS_RENDER, DC_END_FRAME }, 1, 16, "", "Bad render demo token" },
		{ "a command nobody writes", { DS_RENDER, 13 }, 1, 16, "", "Bad token in demo stream" },
		{ "a map of another record version", { DS_RENDER, DC_LOADMAP, 3 }, 1, 16, "", "Demo version mismatch.\n" },
	};
	for (const auto &c : cases) {
		Demo("p.demo", c.ints);
		Clear();
		EXPECT_EQ(ErrorOf([&] { s.StartPlayingRenderDemo("demos/p"); }), c.error) << c.what;
		EXPECT_EQ(s.renderdemoVersion, c.version) << c.what;
		EXPECT_EQ(s.savegameVersion, c.savegameVersion) << c.what;
		EXPECT_EQ(Printed().find("reading a v") != std::string::npos, !c.printed.empty()) << c.what;
		if (!c.printed.empty()) {
			EXPECT_NE(Printed().find(c.printed), std::string::npos) << c.what;
		}
		// An error drops the demo with the game.
		EXPECT_EQ(s.readDemo == nullptr, !c.error.empty()) << c.what;
		EXPECT_EQ(s.numDemoFrames, c.error.empty() ? 1 : 0) << c.what;
		s.Stop();
	}
}

TEST_F(SessionRenderDemo, TheWorldReadsTheRenderSystemsRecords) {
	OwnGuiModel();
	const struct {
		const char *what;
		std::vector<int> ints;
		bool frameEnds;
		std::vector<std::string> calls;
		std::string error;
	} cases[] = {
		{ "crop", { DC_CROP_RENDER, 320, 240, 1 }, false, { "render CropRenderSize 320 240" }, "" },
		{ "uncrop", { DC_UNCROP_RENDER }, false, { "render UnCrop" }, "" },
		{ "end of frame", { DC_END_FRAME }, true, {}, "" },
		{ "GUI model", { DC_GUI_MODEL, -1 }, false, {}, "zxGuiModel::ReadFromDemo: bad vertex count -1" },
		{ "nothing left", {}, false, {}, "" },
	};
	for (const auto &c : cases) {
		Demo("w.demo", c.ints);
		zxDemoFile in;
		ASSERT_TRUE(in.OpenForReading("demos/w.demo"));
		renderView_t view = {};
		int offset = 0;
		Calls();
		bool ended = false;
		EXPECT_EQ(ErrorOf([&] { ended = s.rw->ProcessDemoCommand(&in, &view, &offset); }), c.error) << c.what;
		EXPECT_EQ(ended, c.frameEnds) << c.what;
		EXPECT_EQ(Calls({ "render" }), c.calls) << c.what;
	}

	// A capture names its image through the demo's strings.
	{
		zxDemoFile d;
		ASSERT_TRUE(d.OpenForWriting("demos/w.demo"));
		d.WriteInt(DC_CAPTURE_RENDER);
		d.WriteHashString("_scratch");
	}
	zxDemoFile in;
	ASSERT_TRUE(in.OpenForReading("demos/w.demo"));
	renderView_t view = {};
	EXPECT_FALSE(s.rw->ProcessDemoCommand(&in, &view, nullptr));
	EXPECT_EQ(Calls({ "render" }), std::vector<std::string>{ "render CaptureRenderToImage _scratch" });
	EXPECT_FALSE(s.rw->ProcessDemoCommand(nullptr, &view, nullptr));

	// The numbers nobody writes are bad tokens.
	for (int dc : { 0, 13, 15 }) {
		Demo("w.demo", { dc });
		zxDemoFile bad;
		ASSERT_TRUE(bad.OpenForReading("demos/w.demo"));
		EXPECT_EQ(ErrorOf([&] { s.rw->ProcessDemoCommand(&bad, &view, nullptr); }), "Bad token in demo stream") << dc;
	}
}

TEST_F(SessionRenderDemo, AFallingBehindPlaybackSkipsFramesUpToFour) {
	const struct {
		int behind, framesRead;
	} cases[] = {
		{ 1, 0 }, // slow motion: half a demo frame behind shows none
		{ 2, 1 },
		{ 7, 3 }, // 7 / 2 - 1 = 2 skipped
		{ 20, 5 }, // 9 would be skipped, 4 are
		{ 100, 5 },
	};
	for (const auto &c : cases) {
		Demo("s.demo", Frames(20));
		s.StartPlayingRenderDemo("demos/s");
		ASSERT_NE(s.readDemo, nullptr);
		s.numDemoFrames = 2;
		s.latchedTicNumber = 1001;
		s.lastDemoTic = 1001 - c.behind;
		s.AdvanceRenderDemo(false);
		EXPECT_EQ(s.numDemoFrames - 2, c.framesRead) << c.behind;
		EXPECT_EQ(s.lastDemoTic, 1000) << c.behind;
	}
	// With com_showDemo each advance reports its counters.
	cvarSystem->SetCVarBool("com_showDemo", true);
	s.latchedTicNumber = 1010;
	s.lastDemoTic = 1003;
	Clear();
	s.AdvanceRenderDemo(false);
	EXPECT_EQ(Printed(), "frame:10 DemoTic:1010 latched:1010 skip:-1\n");
}

TEST_F(SessionRenderDemo, AOneFrameShotKeepsShowingALongerDemoReturnsToTheMenu) {
	// Time passes between the frames of a demo that has shown its first.
	Demo("shot.demo", Frames(1));
	Command("playDemo shot");
	for (int i = 0; i < 5; i++) {
		com_ticNumber += 2;
		s.Frame();
	}
	EXPECT_NE(s.readDemo, nullptr);
	EXPECT_EQ(s.GetActiveMenu(), nullptr);

	Demo("three.demo", Frames(3));
	Command("playDemo three.demo");
	EXPECT_EQ(s.GetActiveMenu(), nullptr);
	for (int i = 0; i < 10 && s.readDemo; i++) {
		com_ticNumber += 2;
		s.Frame();
	}
	EXPECT_EQ(s.readDemo, nullptr);
	EXPECT_EQ(s.numDemoFrames, 3);
	EXPECT_EQ(s.GetActiveMenu(), s.guiMainMenu);
	EXPECT_NE(Printed().find("stopped playing demos/three.demo.\n"), std::string::npos);

	// A missing demo leaves the session stopped in the menu with its sound on.
	Calls();
	EXPECT_EQ(Command("playDemo none"), "couldn't open demos/none.demo\n");
	EXPECT_EQ(s.readDemo, nullptr);
	EXPECT_EQ(s.GetActiveMenu(), s.guiMainMenu);
	const auto calls = Calls({ "SetMute" });
	ASSERT_FALSE(calls.empty());
	EXPECT_EQ(calls.back(), "SetMute 0");
	EXPECT_EQ(Command("playDemo"), "");
}

TEST_F(SessionRenderDemo, ATimedDemoReportsItsFramesInABoxOrQuits) {
	Demo("t.demo", Frames(4));
	// The box waits until it is answered.
	menuCommon.frames = 0;
	menuCommon.onFrame = [this](int f) {
		if (f >= 2 && s.GetActiveMenu() == s.guiMsg) {
			msg->queuedCommands.Append("mid");
		}
	};
	Command("timeDemo t");
	EXPECT_EQ(s.timeDemo, TD_YES);
	while (s.readDemo) {
		s.Frame();
	}
	const std::string line = LineStarting(Printed(), "4 frames rendered in ");
	float seconds = 0.0f, fps = 0.0f;
	ASSERT_EQ(sscanf(line.c_str(), "4 frames rendered in %f seconds = %f fps", &seconds, &fps), 2) << Printed();
	EXPECT_EQ(line, va("4 frames rendered in %3.1f seconds = %3.1f fps", seconds, fps));
	EXPECT_STREQ(msg->GetStateString("title"), "Time Demo Results");
	EXPECT_EQ(msg->GetStateString("message"), line + "\n");
	EXPECT_EQ(s.timeDemo, TD_NO);

	Calls();
	Command("timeDemoQuit t");
	EXPECT_EQ(s.timeDemo, TD_YES_THEN_QUIT);
	while (s.readDemo) {
		s.Frame();
	}
	EXPECT_EQ(Calls({ "cmd" }), std::vector<std::string>{ "cmd 2 quit\n" });
	EXPECT_EQ(s.timeDemo, TD_NO);
}

TEST_F(SessionRenderDemo, TimeDemoTwicePlaysOnceUntimedThenTimes) {
	for (int frames : { 3, 1 }) {
		Demo("tw.demo", Frames(frames));
		const int screens = render.frames;
		// A demo of one frame keeps showing its view; the first pass ends with it all the same.
		Command("timeDemo tw again");
		EXPECT_EQ(s.timeDemo, TD_YES) << frames;
		ASSERT_NE(s.readDemo, nullptr) << frames;
		EXPECT_EQ(s.numDemoFrames, 1) << frames;
		// The loading screen of both starts and each frame of the first pass.
		EXPECT_GE(render.frames - screens, 2 + frames) << frames;
		EXPECT_STREQ(s.guiLoading->GetStateString("demo", "unset"), "") << frames;
		s.timeDemo = TD_NO;
		s.Stop();
	}
}

TEST_F(SessionRenderDemo, FreeNamesCountUpAndTheLastIsTakenWhenAllExist) {
	EXPECT_STREQ(zxSessionLocal::FindUnusedFileName("demos/n%03i.demo").c_str(), "demos/n000.demo");
	std::filesystem::create_directories(Folder());
	std::ofstream(Folder() + "n000.demo") << "x";
	fileSystem->ClearDirCache();
	EXPECT_STREQ(zxSessionLocal::FindUnusedFileName("demos/n%03i.demo").c_str(), "demos/n001.demo");
	for (int i = 0; i <= 998; i++) {
		std::ofstream(Folder() + va("n%03i.demo", i)) << "x";
	}
	fileSystem->ClearDirCache();
	EXPECT_STREQ(zxSessionLocal::FindUnusedFileName("demos/n%03i.demo").c_str(), "demos/n998.demo");
	// A shot without a name takes the first free shot name.
	EXPECT_EQ(Command("demoShot"), "recording to demos/shot000.demo\nstopped recording demos/shot000.demo.\n");
	EXPECT_EQ(Command("demoShot s"), "recording to demos/shot_s.demo\nstopped recording demos/shot_s.demo.\n");
}

TEST_F(SessionRenderDemo, CompressDemoWritesAReadableCopyAndRestoresTheVariables) {
	zxDemoFile::com_compressDemos.SetInteger(0);
	std::vector<int> ints = { DS_VERSION, 101 };
	for (int i = 0; i < 40000; i++) {
		ints.insert(ints.end(), { DS_RENDER, DC_CROP_RENDER, i % 7, 240, 0 });
	}
	Demo("c.demo", ints);
	zxDemoFile::com_compressDemos.SetInteger(1);
	zxDemoFile::com_preloadDemos.SetBool(true);
	const auto Unchanged = [](const char *what) {
		EXPECT_EQ(zxDemoFile::com_compressDemos.GetInteger(), 1) << what;
		EXPECT_TRUE(zxDemoFile::com_preloadDemos.GetBool()) << what;
	};

	const std::string usage = "use: CompressDemo <file> [scheme]\nscheme is the same as com_compressDemo, defaults to 2";
	EXPECT_EQ(Command("compressDemo"), usage);
	EXPECT_EQ(Command("compressDemo c 3 x"), usage);
	EXPECT_FALSE(std::filesystem::exists(Folder() + "c_compressed.demo"));
	Unchanged("usage");

	// 800 008 bytes in blocks of 65 535, a dot each.
	EXPECT_EQ(Command("compressDemo c"),
			  "Compressing demos/c.demo to demos/c_compressed.demo...\n" + std::string(13, '.') + "Done\n");
	Unchanged("compressed");
	const std::string copy = Saved("c_compressed.demo");
	ASSERT_GT(copy.size(), 15u);
	EXPECT_EQ(copy.substr(11, 4), Int(2));
	EXPECT_LT(copy.size(), Saved("c.demo").size() / 4);
	zxDemoFile in;
	ASSERT_TRUE(in.OpenForReading("demos/c_compressed.demo"));
	std::vector<int> back(ints.size() + 1, -7);
	for (int &v : back) {
		in.ReadInt(v);
	}
	EXPECT_EQ(back.back(), 0);
	back.pop_back();
	EXPECT_EQ(back, ints);
	in.Close();

	EXPECT_EQ(Command("compressDemo none 3"), "Could not open demos/none.demo for reading\n");
	Unchanged("no source");
	std::filesystem::remove(Folder() + "c_compressed.demo");
	std::filesystem::create_directories(Folder() + "c_compressed.demo");
	EXPECT_EQ(Command("compressDemo c.demo 3"), "Could not open demos/c_compressed.demo for writing\n");
	Unchanged("no target");
}

} // namespace
