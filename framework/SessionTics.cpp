// The session's frame: tic pacing, the game tics, the screen and the loading-screen
// refresh; see SessionLocal.h.

#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/Console.h"
#include "framework/EventLoop.h"
#include "framework/FileSystem.h"
#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncClient.h"
#include "renderer/RenderSystem.h"
#include "sys/Events.h"
#include "sys/Sys.h"
#include "tools/imgui/EditorTools.h"
#include "zxlib/CmdArgs.h"

// [SECTION] Tic pacing

void zxSessionLocal::Frame() {
	// The sound work stands ahead of every return below, so it also happens while an editor, a
	// demo, a menu or a network game takes the frame. The write is made from here only when
	// com_asyncSound is 0.
	if (soundSystem) {
		if (com_asyncSound.GetInteger() == 0) {
			soundSystem->AsyncUpdateWrite(static_cast<int>(Sys_Milliseconds()));
		}
		soundSystem->CheckOpenALDeviceAndRecoverIfNeeded();
	}

	// The level and GUI editors run the world themselves.
	if (com_editorActive && (com_editors & (EDITOR_TERRANE | EDITOR_GUI))) {
		return;
	}

	// If the tic counter has gone back below the latched value, the latch follows it. Otherwise
	// minTic would lie far ahead and the loop below would wait until the counter caught up.
	if (latchedTicNumber > com_ticNumber) {
		latchedTicNumber = com_ticNumber;
	}

	// Normally one new tic is enough. With com_minTics above 1 the wait counts from the last tic
	// the game ran: lastGameTic 100 and com_minTics 3 wait for tic 103.
	int minTic = latchedTicNumber + 1;
	if (com_minTics.GetInteger() > 1) {
		minTic = lastGameTic + com_minTics.GetInteger();
	}
	if (readDemo) {
		// A timed demo, or a demo at frame count 1, takes minTic from the present latch and so
		// does not wait; other playback keeps the spacing used for recording.
		minTic = (timeDemo || numDemoFrames == 1) ? latchedTicNumber : lastDemoTic + USERCMD_PER_DEMO_FRAME;
	} else if (writeDemo) {
		minTic = lastGameTic + USERCMD_PER_DEMO_FRAME;
	}
	// This comes last because it overrides the choices above: with minTic at the old latch, the
	// loop below has nothing to wait for.
	if (com_fixedTic.GetInteger() != 0) {
		minTic = latchedTicNumber;
	}

	// A trigger raised while no frame waits is remembered, so no tic is missed.
	latchedTicNumber = com_ticNumber;
	while (latchedTicNumber < minTic) {
		// Either kind of wait may end without a new tic, so the counter is read again and the loop
		// decides.
		if (waitForTic) {
			waitForTic();
		} else {
			Sys_WaitForEvent(TRIGGER_EVENT_ONE);
		}
		latchedTicNumber = com_ticNumber;
	}

	GuiFrameEvents();

	if (readDemo) {
		AdvanceRenderDemo(false);
		return;
	}

	// The menus and the console keep the mouse and key state current.
	if (!mapSpawned || guiActive) {
		if (!com_asyncInput.GetBool() && usercmdGen) {
			usercmdGen->GetDirectUsercmd();
		}
		if (mapSpawned) {
			// The menu's time is not caught up.
			lastGameTic = latchedTicNumber;
		}
		return;
	}

	// A network game runs no tics through this function; what follows is for single player only.
	if (IsMultiplayer()) {
		return;
	}

	// Changed user info reaches the game before this frame's tics run. Clearing the flag
	// afterwards makes one change go out once, not in every frame.
	if (cvarSystem->GetModifiedFlags() & CVAR_USERINFO) {
		mapSpawnData.userInfo[0] = *cvarSystem->MoveCVarsToDict(CVAR_USERINFO);
		if (game) {
			game->SetUserInfo(0, mapSpawnData.userInfo[0], false, false);
		}
		cvarSystem->ClearModifiedFlags(CVAR_USERINFO);
	}

	// From here on each correction moves lastGameTic, because the final count is taken from it
	// again. numCmdsToRun serves only the tests in between.
	int numCmdsToRun = latchedTicNumber - lastGameTic;

	// An announced stall is not caught up.
	if (timeHitch) {
		// Only whole tics are skipped; the remainder is dropped when timeHitch is zeroed.
		const int skip = timeHitch / USERCMD_MSEC;
		lastGameTic += skip;
		numCmdsToRun -= skip;
		timeHitch = 0;
	}

	// Tics over the limit are lost, not put off. With a limit of 10, 30 due tics would become 10
	// and the older 20 would never run.
	if (numCmdsToRun > MAX_TICS_PER_FRAME) {
		lastGameTic = latchedTicNumber - MAX_TICS_PER_FRAME;
	}

	// Each recorded frame must cover the same number of tics, since playback paces itself by that
	// number. Too few is an error; a surplus is dropped by moving lastGameTic up.
	if (writeDemo) {
		if (numCmdsToRun < USERCMD_PER_DEMO_FRAME) {
			common->Error("zxSessionLocal::Frame: numCmdsToRun < fixedTic");
		}
		lastGameTic = latchedTicNumber - USERCMD_PER_DEMO_FRAME;
	} else if (com_fixedTic.GetInteger() > 0) {
		// Tics may run twice when the machine is faster than real time.
		lastGameTic = latchedTicNumber - com_fixedTic.GetInteger();
	}

	// This overrides the counts chosen above: latched tic 500 gives lastGameTic 499, so exactly
	// one tic runs.
	if (syncNextGameFrame) {
		syncNextGameFrame = false;
		lastGameTic = latchedTicNumber - 1;
	}

	const int gameTicsToRun = latchedTicNumber - lastGameTic;
	if (com_showTics.GetBool()) {
		common->Printf("%i ", gameTicsToRun);
	}

	if (soundSystem) {
		soundSystem->SF_ShowSubtitle();
	}

	// postSaveTimer is a deadline in milliseconds and 0 means none is pending. Once it has passed,
	// the message is taken down and the timer cleared, so this happens once.
	if (postSaveTimer && static_cast<unsigned int>(postSaveTimer) < Sys_Milliseconds()) {
		if (guiGameStatus) {
			guiGameStatus->SetStateInt("messagetype", 0);
			guiGameStatus->StateChanged(game ? game->GetTimeGroupTime(1) : 0);
		}
		reallyWantsLoad = false;
		postSaveTimer = 0;
	}

	// The count is fixed before the loop because RunGameTic moves lastGameTic itself.
	for (int i = 0; i < gameTicsToRun; i++) {
		RunGameTic();
		// The game left the map, or had a long frame: go on as if there had been no stall.
		if (!mapSpawned || syncNextGameFrame) {
			break;
		}
	}
}

// [SECTION] One game tic

void zxSessionLocal::RunGameTic() {
	logCmd_t logCmd;
	usercmd_t cmd;
	bool fromDemo = false;

	// A tic takes its command from the open command demo, else from the user; then it runs the
	// game and carries out the session command the game returns.
	if (cmdDemoFile) {
		memset(&logCmd, 0, sizeof(logCmd));
		// A cut last entry is the end, not a command of zeros.
		if (cmdDemoFile->Read(&logCmd, sizeof(logCmd)) != static_cast<int>(sizeof(logCmd))) {
			// fromDemo stays false here, so this same tic goes on with a live command.
			common->Printf("Command demo completed at logIndex %i\n", logIndex);
			fileSystem->CloseFile(cmdDemoFile);
			cmdDemoFile = nullptr;
		} else {
			// Both fields are stored little-endian.
			cmd = logCmd.cmd;
			cmd.ByteSwap();
			logCmd.consistencyHash = LittleInt(logCmd.consistencyHash);
			fromDemo = true;
		}
	}

	if (!fromDemo) {
		if (!usercmdGen) {
			memset(&cmd, 0, sizeof(cmd));
		} else if (com_asyncInput.GetBool()) {
			cmd = usercmdGen->TicCmd(lastGameTic);
		} else {
			cmd = usercmdGen->GetDirectUsercmd();
		}
		// Only a live command uses up a tic. The step comes after TicCmd, so successive calls in
		// one frame ask for successive tics.
		lastGameTic++;
	}

	if (!game) {
		return;
	}
	const unsigned int start = Sys_Milliseconds();
	const gameReturn_t ret = game->RunFrame(&cmd, com_editors);
	time_gameFrame += static_cast<int>(Sys_Milliseconds() - start);

	// logCmd is filled only for a played command, hence the test of fromDemo first. A differing
	// hash means the run has left the recorded one, so the tic is neither logged nor its session
	// command obeyed.
	if (fromDemo && ret.consistencyHash != logCmd.consistencyHash) {
		common->Printf("Consistency failure on logIndex %i\n", logIndex);
		Stop();
		return;
	}

	// Later tics run but are not kept.
	if (logIndex < MAX_LOGGED_USERCMDS) {
		loggedUsercmds[logIndex].cmd = cmd;
		loggedUsercmds[logIndex].consistencyHash = ret.consistencyHash;
		logIndex++;
	}

	// Frame reads this flag after each tic: it leaves its loop, and the next frame that gets as
	// far runs a single tic.
	syncNextGameFrame = ret.syncNextGameFrame;

	if (!ret.sessionCommand[0]) {
		return;
	}
	char sessionCommand[sizeof(ret.sessionCommand)];
	zxStr::Copynz(sessionCommand, ret.sessionCommand, sizeof(sessionCommand));
	zxCmdArgs args;
	args.TokenizeString(sessionCommand, false);
	const char *word = args.Argv(0);
	const bool map = zxStr::Icmp(word, "map") == 0;
	const bool devmap = zxStr::Icmp(word, "devmap") == 0;
	if (map || devmap) {
		// "map" carries the players' state over, so it must be read before MoveToNewMap. It also
		// removes the "devmap" key, which an earlier "devmap" would have left in serverInfo.
		if (map) {
			for (int i = 0; i < numClients; i++) {
				mapSpawnData.persistentPlayerInfo[i] = game->GetPersistentPlayerInfo(i);
			}
			mapSpawnData.serverInfo.Delete("devmap");
		} else {
			mapSpawnData.serverInfo.Set("devmap", "1");
		}
		const zxStr sulwalk = GetSulwalkMapName(args.Argv(1));
		mapSpawnData.serverInfo.Set("sulwalkmap", sulwalk.c_str());
		mapSpawnData.serverInfo.Set("shouldappendlevel", sulwalk.Length() ? "1" : "0");
		const zxStr next = args.Argv(1);
		MoveToNewMap(next.c_str());
	} else if (zxStr::Icmp(word, "died") == 0) {
		UnloadMap();
		SetGUI(guiRestartMenu, nullptr);
	} else if (zxStr::Icmp(word, "disconnect") == 0) {
		// The text is buffered, not executed in place, and recording is stopped before the
		// disconnect.
		cmdSystem->BufferCommandText(CMD_EXEC_INSERT, "stoprecording ; disconnect");
	}
}

// [SECTION] The screen

void zxSessionLocal::UpdateScreen(bool outOfSequence) {
	// Drawing can print, and a print leads to PacifierUpdate, which tests this same flag. Without
	// it a second BeginFrame could start before the first frame has ended.
	if (insideUpdateScreen) {
		return;
	}
	insideUpdateScreen = true;
	if (outOfSequence) {
		Sys_GrabMouseCursor(false);
	}
	// A renderer without OpenGL takes no drawing: nothing would ever clear what it was given.
	if (renderSystem && renderSystem->IsOpenGLRunning()) {
		renderSystem->BeginFrame(renderSystem->GetScreenWidth(), renderSystem->GetScreenHeight());
		if (editorTools) {
			editorTools->RenderToolViews();
		}
		Draw();
		if (com_speeds.GetBool()) {
			renderSystem->EndFrame(&time_frontend, &time_backend);
		} else {
			renderSystem->EndFrame(nullptr, nullptr);
		}
	}
	insideUpdateScreen = false;
}

namespace {
void DrawBlack(const zxMaterial *white) {
	renderSystem->SetColor4(0.0f, 0.0f, 0.0f, 1.0f);
	renderSystem->DrawStretchPic(0.0f, 0.0f, SCREEN_WIDTH, SCREEN_HEIGHT, 0.0f, 0.0f, 1.0f, 1.0f, white);
}

void RedrawIfSet(zxUserInterface *gui) {
	if (gui) {
		gui->Redraw(com_frameTime);
	}
}
} // namespace

// The first case that holds picks the picture, so their order is their priority. An active GUI
// whose "gameDraw" state is true falls through to the demo or map cases and is not redrawn here.
void zxSessionLocal::Draw() {
	if (insideExecuteMapChange) {
		RedrawIfSet(guiLoading);
		if (guiActive && guiActive == guiMsg) {
			guiMsg->Redraw(com_frameTime);
		}
	} else if (guiTest) {
		DrawBlack(whiteMaterial);
		guiTest->Redraw(com_frameTime);
	} else if (guiActive && !guiActive->State().GetBool("gameDraw")) {
		// The GUI that the message box will give way to is drawn first and so lies beneath it.
		if (guiActive == guiMsg) {
			RedrawIfSet(guiMsgRestore);
		}
		if (!com_skipGameDraw.GetBool()) {
			if (game) {
				game->Draw(GetLocalClientNum());
			}
			RedrawIfSet(guiSubtitles);
			RedrawIfSet(guiGameStatus);
		}
		guiActive->Redraw(com_frameTime);
	} else if (readDemo) {
		// A demo that has given no view yet has only its 2D pictures.
		if (rw && currentDemoRenderView.fov_x > 0.0f) {
			rw->RenderScene(&currentDemoRenderView);
		}
		renderSystem->DrawDemoPics();
	} else if (mapSpawned) {
		// This stays false when drawing is skipped, there is no client number or no game; black
		// then fills the screen.
		bool gameDraw = false;
		const int clientNum = GetLocalClientNum();
		if (!com_skipGameDraw.GetBool() && clientNum >= 0 && game) {
			const unsigned int start = Sys_Milliseconds();
			gameDraw = game->Draw(clientNum);
			time_gameDraw += static_cast<int>(Sys_Milliseconds() - start);
			RedrawIfSet(guiSubtitles);
			RedrawIfSet(guiGameStatus);
		}
		if (!gameDraw) {
			DrawBlack(whiteMaterial);
		}
		if (writeDemo) {
			renderSystem->WriteDemoPics();
		}
	} else {
		// With nothing else to show, the console is drawn first. The return keeps it from being
		// drawn again below, where it goes over the other pictures.
		console->Draw(true);
		DrawWipeModel();
		if (com_showAngles.GetBool()) {
			DrawCmdGraph();
		}
		return;
	}

	DrawWipeModel();
	if (com_showAngles.GetBool()) {
		DrawCmdGraph();
	}
	console->Draw(false);
}

// Draws the yaw of the last 60 tics, oldest at the left. Bars 3 units apart take 180 of the
// panel's 192 units, and heights of 0 to 127 fit its 128.
void zxSessionLocal::DrawCmdGraph() {
	if (!com_showAngles.GetBool() || !usercmdGen) {
		return;
	}
	const int GRAPH_TICS = 60;
	renderSystem->SetColor4(0.1f, 0.1f, 0.1f, 1.0f);
	renderSystem->DrawStretchPic(0, 480 - 128, 192, 128, 0, 0, 1, 1, whiteMaterial);
	renderSystem->SetColor4(0.9f, 0.9f, 0.9f, 1.0f);
	for (int i = 0; i < GRAPH_TICS; i++) {
		const usercmd_t cmd = usercmdGen->TicCmd(latchedTicNumber - GRAPH_TICS + i);
		// The high byte of the yaw, sign-extended.
		const int h = static_cast<int>(static_cast<int8_t>(static_cast<uint16_t>(cmd.angles[1]) >> 8)) & 127;
		// Yaw 0x4000 has the high byte 64 and gives a bar 64 high starting at 416. Yaw 0xC000
		// gives -64, which the mask also turns into 64, so the graph repeats every half range.
		renderSystem->DrawStretchPic(static_cast<float>(3 * i), static_cast<float>(480 - h), 1.0f,
									 static_cast<float>(h), 0, 0, 0, 0, whiteMaterial);
	}
}

// [SECTION] Loading-screen refresh

void zxSessionLocal::PacifierUpdate() {
	// Every print comes here, also those of the download thread, which must not draw.
	if (!insideExecuteMapChange || insideUpdateScreen || !Sys_IsMainThread()) {
		return;
	}
	const int time = eventLoop->Milliseconds();
	// Prints can come in quick succession while a map loads; this holds the redraws to about ten a
	// second.
	if (time - lastPacifierTime < 100) {
		return;
	}
	lastPacifierTime = time;

	// A needed size of 0 means it is unknown, so the bar is left alone and nothing is divided by
	// zero. 30 of 40 million bytes read sets it to 0.75.
	if (guiLoading && bytesNeededForMapLoad) {
		const float n = static_cast<float>(fileSystem->GetReadCount());
		guiLoading->SetStateFloat("map_loading", n / static_cast<float>(bytesNeededForMapLoad));
		guiLoading->StateChanged(com_frameTime);
	}
	Sys_GenerateEvents();
	UpdateScreen(true);
	zxAsyncNetwork::client.PacifierUpdate();
	zxAsyncNetwork::server.PacifierUpdate();
}

// [SECTION] Subtitles

void zxSessionLocal::ShowSubtitle(const zxStrList &strList) {
	if (!guiSubtitles) {
		return;
	}
	const int count = strList.Num();
	for (int slot = 3; slot >= 1; slot--) {
		const int line = count - 4 + slot;
		if (line < 0) {
			guiSubtitles->SetStateFloat(va("subtitleAlpha%i", slot), 0.0f);
		} else {
			guiSubtitles->SetStateString(va("subtitleText%i", slot), strList[line].c_str());
			guiSubtitles->SetStateFloat(va("subtitleAlpha%i", slot), 1.0f);
		}
	}
	guiSubtitles->StateChanged(game ? game->GetTimeGroupTime(1) : 0);
}

// Only the alphas are set to 0; the texts stay in the GUI's state. ShowSubtitle sets all three
// alphas again.
void zxSessionLocal::HideSubtitle() {
	if (!guiSubtitles) {
		return;
	}
	for (int slot = 1; slot <= 3; slot++) {
		guiSubtitles->SetStateFloat(va("subtitleAlpha%i", slot), 0.0f);
	}
}
