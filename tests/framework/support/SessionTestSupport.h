#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_SESSIONTESTSUPPORT_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_SESSIONTESTSUPPORT_H

// The session tests' ground: the real session over a recording game module, a recording
// render system whose worlds are the renderer's (they read the ".proc" files a test
// writes), the GUI and sound stand-ins, and the real declaration manager over a scratch
// file system. Everything the session calls lands in one transcript (StandInCalls): the
// module's calls as "game ...", the renderer's as "render ...". The tic counter is the
// test's: the session's wait advances it by one tic.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/CommonLocal.h"
#include "framework/GameInterface.h"
#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderSystem.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/ForwardingDeclManager.h"
#include "tests/support/NullGame.h"
#include "tests/support/SoundSystemDouble.h"
#include "tests/support/UserInterfaceDouble.h"
#include "zxlib/Dict.h"

// The smallest compiled map the render world loads: its identifier and one empty area.
const char *const MINIMAL_PROC = "mapProcFile003\nmodel { \"_area0\" 0 }\n";

// A game module that records the calls the session makes (the per-tic RunFrame only as a
// count) and answers the session commands a test queued, one per frame.
class zxRecordingGame : public zxNullGame {
public:
	int frames = 0;
	std::deque<std::string> sessionCommands;
	std::deque<bool> syncNextGameFrame;
	escReply_t escReply = ESC_MAIN;
	zxUserInterface *escGui = nullptr;
	bool recordFrames = true;

	static void Note(const std::string &line) { StandInCalls_Record(("game " + line).c_str()); }

	const zxDict *SetUserInfo(int clientNum, const zxDict &, bool isClient, bool canModify) override {
		Note("SetUserInfo " + std::to_string(clientNum) + (isClient ? " client" : "") + (canModify ? " modify" : ""));
		return nullptr;
	}
	void SetServerInfo(const zxDict &info) override {
		Note(std::string("SetServerInfo ") + info.GetString("si_map"));
	}
	const zxDict &GetPersistentPlayerInfo(int clientNum) override {
		Note("GetPersistentPlayerInfo " + std::to_string(clientNum));
		return persistent;
	}
	void SetPersistentPlayerInfo(int clientNum, const zxDict &) override {
		Note("SetPersistentPlayerInfo " + std::to_string(clientNum));
	}
	void InitFromNewMap(const char *mapName, zxRenderWorld *rw, zxSoundWorld *sw, bool isServer, bool isClient,
						int, int) override {
		Note(std::string("InitFromNewMap ") + mapName + (rw ? " rw" : "") + (sw ? " sw" : "") +
			 (isServer ? " server" : "") + (isClient ? " client" : ""));
	}
	// Restores when restores is set.
	bool InitFromSaveGame(const char *mapName, zxRenderWorld *, zxSoundWorld *, zxFile *, int) override {
		Note(std::string("InitFromSaveGame ") + mapName);
		return restores;
	}
	bool restores = false;
	void MapShutdown() override { Note("MapShutdown"); }
	void SpawnPlayer(int clientNum) override { Note("SpawnPlayer " + std::to_string(clientNum)); }
	// The hash of a frame is its number.
	gameReturn_t RunFrame(const usercmd_t *, int) override {
		frames++;
		if (recordFrames) {
			Note("RunFrame");
		}
		gameReturn_t ret = Neutral();
		ret.consistencyHash = frames;
		if (!sessionCommands.empty()) {
			zxStr::Copynz(ret.sessionCommand, sessionCommands.front().c_str(), sizeof(ret.sessionCommand));
			sessionCommands.pop_front();
		}
		if (!syncNextGameFrame.empty()) {
			ret.syncNextGameFrame = syncNextGameFrame.front();
			syncNextGameFrame.pop_front();
		}
		return ret;
	}
	bool Draw(int clientNum) override {
		Note("Draw " + std::to_string(clientNum));
		return true;
	}
	escReply_t HandleESC(zxUserInterface **gui) override {
		Note("HandleESC");
		*gui = escGui;
		return escReply;
	}
	int GetTimeGroupTime(int) override { return 4321; }
	// The answer to a game GUI's command: guiAnswer, or null when guiAnswerNull.
	const char *HandleGuiCommands(const char *menuCommand) override {
		Note(std::string("HandleGuiCommands ") + menuCommand);
		return guiAnswerNull ? nullptr : guiAnswer.c_str();
	}
	bool guiAnswerNull = true;
	std::string guiAnswer;
};

// The renderer's world, with its interaction pass recorded.
class zxSessionRenderWorld : public zxRenderWorldLocal {
public:
	void GenerateAllInteractions() override {
		StandInCalls_Record("GenerateAllInteractions");
		zxRenderWorldLocal::GenerateAllInteractions();
	}
	// A game's view is only recorded: nothing is drawn.
	void RenderScene(const renderView_t *view) override { StandInCalls_Record("RenderScene"); }
};

// Takes drawing as if OpenGL ran; its worlds are the renderer's.
class zxSessionRenderSystem : public zxRenderSystem {
public:
	bool recordDrawing = false;
	int frames = 0;

	static void Note(const std::string &line) { StandInCalls_Record(("render " + line).c_str()); }

	bool IsOpenGLRunning() const override { return true; }
	void BeginFrame(int, int) override {
		frames++;
		if (recordDrawing) {
			Note("BeginFrame");
		}
	}
	zxRenderWorld *AllocRenderWorld() override { return new zxSessionRenderWorld; }
	void FreeRenderWorld(zxRenderWorld *rw) override { delete rw; }
	void BeginLevelLoad() override { Note("BeginLevelLoad"); }
	void EndLevelLoad() override { Note("EndLevelLoad"); }
	void SetColor4(float r, float g, float b, float a) override {
		if (recordDrawing) {
			Note(std::string("SetColor4 ") + zxStr(va("%g %g %g %g", r, g, b, a)).c_str());
		}
	}
	void DrawStretchPic(float x, float y, float w, float h, float, float, float, float, const zxMaterial *) override {
		if (recordDrawing) {
			Note(std::string("DrawStretchPic ") + zxStr(va("%g %g %g %g", x, y, w, h)).c_str());
		}
	}
	void CropRenderSize(int width, int height, bool, bool) override {
		Note("CropRenderSize " + std::to_string(width) + " " + std::to_string(height));
	}
	void CaptureRenderToImage(const char *imageName) override { Note(std::string("CaptureRenderToImage ") + imageName); }
	void CaptureRenderToFile(const char *fileName, bool fixAlpha) override {
		Note(std::string("CaptureRenderToFile ") + fileName + (fixAlpha ? " fixAlpha" : ""));
		if (onCaptureToFile) {
			onCaptureToFile();
		}
	}
	// Runs in the capture to a file, between the steps around it.
	std::function<void()> onCaptureToFile;
	void UnCrop() override { Note("UnCrop"); }
};

// The declaration manager's level loads join the transcript.
class zxSessionDecls : public zxForwardingDeclManager {
public:
	void BeginLevelLoad() override {
		StandInCalls_Record("declManager.BeginLevelLoad");
		zxForwardingDeclManager::BeginLevelLoad();
	}
	void EndLevelLoad() override {
		StandInCalls_Record("declManager.EndLevelLoad");
		zxForwardingDeclManager::EndLevelLoad();
	}
};

class zxSessionTest : public zxFrameworkTest {
protected:
	zxRecordingGame module;
	zxSessionRenderSystem render;
	zxSessionDecls decls;
	std::unique_ptr<zxRunningDecls> running;
	zxSessionLocal &s = sessLocal;

	// The text of the error the call raised, "" for none. The common object takes errors in
	// quick succession for an engine that cannot go on: the next may follow 100 ms later.
	static std::string ErrorOf(const std::function<void()> &f) {
		try {
			f();
		} catch (const zxException &e) {
			Sys_Sleep(100);
			return e.error;
		}
		return "";
	}

	// Advances the tic counter: the session's wait for the next tic.
	static void NextTic() { com_ticNumber++; }

	void SetUp() override {
		zxFrameworkTest::SetUp();
		saved = { renderSystem, soundSystem, uiManager, declManager, session };
		savedGame = game;
		renderSystem = &render;
		soundSystem = &soundSystemDouble;
		uiManager = &uiManagerDouble;
		declManager = &decls;
		session = &sessLocal;
		game = &module;
		savedTic = com_ticNumber;
		com_ticNumber = 0;
		// The session's tic marks start again with the clock.
		sessLocal.latchedTicNumber = 0;
		sessLocal.lastGameTic = 0;
		sessLocal.lastDemoTic = 0;
		savedFrameTime = com_frameTime;
		com_frameTime = 0;
		// A user or synced variable an earlier test changed is not this test's to send.
		cvarSystem->ClearModifiedFlags(CVAR_USERINFO | CVAR_NETWORKSYNC);
		Start();
	}

	void TearDown() override {
		sessLocal.Shutdown();
		// The scan's list widget was bound to a menu GUI that goes with the doubles.
		zxAsyncNetwork::client.serverList.Shutdown();
		sessLocal.waitForTic = nullptr;
		sessLocal.sleepFor = nullptr;
		running.reset();
		uiManagerDouble.Forget();
		soundSystemDouble.subtitles.Clear();
		soundSystemDouble.subtitlesPending = false;
		StandInCalls_Clear();
		com_ticNumber = savedTic;
		com_frameTime = savedFrameTime;
		renderSystem = saved.render;
		soundSystem = saved.sound;
		uiManager = saved.ui;
		declManager = saved.decls;
		session = saved.session;
		game = savedGame;
		zxFrameworkTest::TearDown();
	}

	// (Re)starts the declarations over these files and the session over them.
	void Start(const zxDeclFiles &files = zxDeclFiles()) {
		if (running) {
			sessLocal.Shutdown();
			running.reset();
		}
		running = std::make_unique<zxRunningDecls>(files);
		// The game's world is world 1, the menu's world 2.
		soundSystemDouble.worldsMade = 0;
		sessLocal.Init();
		sessLocal.waitForTic = NextTic;
		StandInCalls_Clear();
		Clear();
	}

	// The transcript since the last call, starting with the lines that begin with one of
	// the prefixes (all lines without prefixes).
	static std::vector<std::string> Calls(const std::vector<std::string> &prefixes = {}) {
		std::vector<std::string> calls;
		for (int i = 0; i < StandInCalls().Num(); i++) {
			const std::string line = StandInCalls()[i].c_str();
			bool keep = prefixes.empty();
			for (const auto &p : prefixes) {
				keep = keep || line.compare(0, p.size(), p) == 0;
			}
			if (keep) {
				calls.push_back(line);
			}
		}
		StandInCalls_Clear();
		return calls;
	}

private:
	struct {
		zxRenderSystem *render;
		zxSoundSystem *sound;
		zxUserInterfaceManager *ui;
		zxDeclManager *decls;
		zxSession *session;
	} saved{};
	zxGame *savedGame = nullptr;
	int savedTic = 0;
	int savedFrameTime = 0;
};

#endif
