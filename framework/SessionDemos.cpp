// Render demos (what was drawn, one frame every two tics) and command demos (the map's spawn
// data and every tic's command with the game's hash), their commands and their timing; see
// SessionLocal.h.

#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/Console.h"
#include "framework/DemoFile.h"
#include "framework/FileSystem.h"
#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/LangDict.h"

namespace {

// Shared by render demo and command demo playback; both look it up afresh at each start.
const char *const LOADING_GUI = "guis/map/loading.gui";
// The most frames a playback that fell behind skips at once; beyond it the demo runs slow.
const int MAX_DEMO_SKIP_FRAMES = 4;
const int COMPRESS_BLOCK = 65535;
// Names FindUnusedFileName tries.
const int MAX_NUMBERED_NAMES = 999;

const char *Lang(const char *key) {
	return common->GetLanguageDict()->GetString(key);
}

// "demos/" + name, with the extension added when it has none.
zxStr DemoPath(const char *name, const char *extension) {
	zxStr path = "demos/";
	path += name;
	path.DefaultFileExtension(extension);
	return path;
}

} // namespace

// [SECTION] Free file names

zxStr zxSessionLocal::FindUnusedFileName(const char *format) {
	// Numbers run from 000 to 998, so "demos/demo%03i.demo" gives demos/demo000.demo first. A
	// ReadFile result of zero or less ends the search, so a name whose file is empty counts as
	// free too.
	char name[1024] = {};
	for (int i = 0; i < MAX_NUMBERED_NAMES; i++) {
		// The formats are the session's own, each with one integer conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
		snprintf(name, sizeof(name), format, i);
#pragma GCC diagnostic pop
		if (fileSystem->ReadFile(name, nullptr, nullptr) <= 0) {
			break;
		}
	}
	// After 999 taken names the buffer still holds the last one tried, number 998, and the caller
	// then gets a name that is in use.
	return name;
}

// [SECTION] Recording render demos

void zxSessionLocal::StartRecordingRenderDemo(const char *demoName) {
	if (writeDemo) {
		// The command toggles.
		StopRecordingRenderDemo();
		return;
	}
	if (!demoName || !demoName[0]) {
		common->Printf("zxSessionLocal::StartRecordingRenderDemo: no name specified\n");
		return;
	}
	console->Close();
	// writeDemo doubles as the "recording" flag, so a failed open must delete the object and set
	// the pointer back to null. Otherwise the next call would take itself for the toggle and try
	// to stop a recording that never began.
	writeDemo = new zxDemoFile;
	if (!writeDemo->OpenForWriting(demoName)) {
		common->Printf("error opening %s\n", demoName);
		delete writeDemo;
		writeDemo = nullptr;
		return;
	}
	common->Printf("recording to %s\n", writeDemo->GetName());
	// The token and its number come before anything the worlds write, because AdvanceRenderDemo
	// handles tokens in file order and has to know the version before it meets the first sound or
	// render command.
	writeDemo->WriteInt(DS_VERSION);
	writeDemo->WriteInt(RENDERDEMO_VERSION);
	if (sw) {
		sw->StartWritingDemo(writeDemo);
	}
	if (rw) {
		rw->StartWritingDemo(writeDemo);
	}
}

void zxSessionLocal::StopRecordingRenderDemo() {
	if (!writeDemo) {
		common->Printf("zxSessionLocal::StopRecordingRenderDemo: not recording\n");
		return;
	}
	// Both worlds were handed the file when recording began, so they let go of it before it is
	// closed and deleted.
	if (sw) {
		sw->StopWritingDemo();
	}
	if (rw) {
		rw->StopWritingDemo();
	}
	// The name goes with the file.
	const zxStr name = writeDemo->GetName();
	writeDemo->Close();
	common->Printf("stopped recording %s.\n", name.c_str());
	delete writeDemo;
	writeDemo = nullptr;
}

// The single UpdateScreen between start and stop is what gets recorded. On playback numDemoFrames
// then stays at 1, and the end of such a file leaves the view on screen instead of returning to
// the menu.
void zxSessionLocal::DemoShot(const char *demoName) {
	StartRecordingRenderDemo(demoName);
	UpdateScreen(true);
	StopRecordingRenderDemo();
}

// [SECTION] Playing render demos

void zxSessionLocal::StartPlayingRenderDemo(zxStr demoName) {
	if (!demoName.Length()) {
		common->Printf("zxSessionLocal::StartPlayingRenderDemo: no name specified\n");
		return;
	}
	// The menu's music ends too.
	for (zxSoundWorld *world : { sw, menuSoundWorld }) {
		if (world) {
			world->StopAllSounds();
			world->PlayShaderDirectly("", 0);
		}
	}
	// The old game or demo ends before readDemo is assigned below; the pointer is overwritten
	// there without a check.
	Stop();
	console->Close();

	// The loading GUI is optional: without a UI manager or the GUI file the pointer is null, and
	// each use below tests it.
	guiLoading = uiManager ? uiManager->FindGui(LOADING_GUI, true, true) : nullptr;
	if (guiLoading) {
		guiLoading->SetStateString("demo", Lang("#str_02087"));
	}

	demoName.DefaultFileExtension(".demo");
	readDemo = new zxDemoFile;
	if (!readDemo->OpenForReading(demoName.c_str())) {
		common->Printf("couldn't open %s\n", demoName.c_str());
		delete readDemo;
		readDemo = nullptr;
		Stop();
		StartMenu(false);
		// TimeRenderDemo mutes the sound before it calls this method, so a failed open has to lift
		// the mute here; the caller does not.
		if (soundSystem) {
			soundSystem->SetMute(false);
		}
		return;
	}

	// The flag is true for this one redraw alone, and the "demo" text set above is cleared right
	// after it.
	insideExecuteMapChange = true;
	UpdateScreen(true);
	insideExecuteMapChange = false;
	if (guiLoading) {
		guiLoading->SetStateString("demo", "");
	}

	// These hold until a DS_VERSION token replaces them. A demo without one keeps render version 1
	// and save version 16, so they must be set before the first AdvanceRenderDemo.
	renderdemoVersion = RENDERDEMO_FIRST_VERSION;
	savegameVersion = SAVEGAME_LOWEST_VERSION;
	memset(&currentDemoRenderView, 0, sizeof(currentDemoRenderView));
	// What an earlier demo showed does not decide whether this one's end stops it.
	numDemoFrames = 0;
	// Reads up to and including the first complete view, so there is a picture before the clock
	// starts.
	AdvanceRenderDemo(true);
	numDemoFrames = 1;
	// With -1 the next AdvanceRenderDemo takes its starting point from the current tic, so time
	// spent loading is not counted as frames to catch up.
	lastDemoTic = -1;
	timeDemoStartTime = static_cast<int>(Sys_Milliseconds());
}

// Reads tokens until the views due are done. Normal playback follows the tic counter at one view
// every two tics; a timed demo or singleFrameOnly reads one view a call, whatever the clock says.
void zxSessionLocal::AdvanceRenderDemo(bool singleFrameOnly) {
	if (lastDemoTic == -1) {
		lastDemoTic = latchedTicNumber - 1;
	}
	int skipFrames = 0;
	if (timeDemo != TD_NO || singleFrameOnly) {
		lastDemoTic = latchedTicNumber;
	} else {
		// skipFrames is one less than the views to read. From tic 100 to 106 it is 6 / 2 - 1 = 2,
		// so three views are read; from 100 to 101 it is -1 and nothing is read. From 100 to 120
		// it would be 9 and is cut to 4, so five views are read.
		const int numFrames = latchedTicNumber - lastDemoTic;
		skipFrames = numFrames / USERCMD_PER_DEMO_FRAME - 1;
		if (skipFrames > MAX_DEMO_SKIP_FRAMES) {
			skipFrames = MAX_DEMO_SKIP_FRAMES;
		}
		// Rounded down to an even tic so an odd one is not lost: at tic 103 this stores 102, and
		// the next view is due at 104, not 105.
		lastDemoTic = latchedTicNumber - latchedTicNumber % USERCMD_PER_DEMO_FRAME;
	}

	while (skipFrames > -1 && readDemo) {
		// Preset so that a read which leaves the value untouched at the end of the file counts as
		// the end of the demo.
		int ds = DS_FINISHED;
		readDemo->ReadInt(ds);
		if (ds == DS_FINISHED) {
			// A one-frame demo shot keeps showing its view.
			if (numDemoFrames > 1) {
				Stop();
				StartMenu(false);
			}
			break;
		}
		if (ds == DS_RENDER) {
			if (!rw) {
				common->Error("Bad render demo token");
			}
			// A view counts as shown when ProcessDemoCommand returns true. Other render commands,
			// sounds and the version pass through without using up skipFrames.
			if (rw->ProcessDemoCommand(readDemo, &currentDemoRenderView, &demoTimeOffset)) {
				numDemoFrames++;
				skipFrames--;
			}
		} else if (ds == DS_SOUND) {
			if (sw) {
				sw->ProcessDemoCommand(readDemo);
			}
		} else if (ds == DS_VERSION) {
			readDemo->ReadInt(renderdemoVersion);
			common->Printf("reading a v%d render demo\n", renderdemoVersion);
			// What the demo shares with the save format is read at the current version.
			savegameVersion = SAVEGAME_VERSION;
		} else {
			common->Error("Bad render demo token");
		}
	}

	if (com_showDemo.GetBool()) {
		common->Printf("frame:%i DemoTic:%i latched:%i skip:%i\n", numDemoFrames, lastDemoTic, latchedTicNumber,
					   skipFrames);
	}
}

void zxSessionLocal::StopPlayingRenderDemo() {
	if (!readDemo) {
		// Also reached when nothing plays; a timing mode left set would otherwise apply to the
		// next demo.
		timeDemo = TD_NO;
		return;
	}
	// Taken before the file is closed and the sounds stopped, so that work does not lower the
	// frame rate reported below.
	const unsigned int stopTime = Sys_Milliseconds();
	// The name goes with the file.
	const zxStr name = readDemo->GetName();
	readDemo->Close();
	if (sw) {
		sw->StopAllSounds();
	}
	if (soundSystem) {
		soundSystem->SetPlayingSoundWorld(menuSoundWorld);
	}
	common->Printf("stopped playing %s.\n", name.c_str());
	delete readDemo;
	readDemo = nullptr;

	if (timeDemo != TD_NO) {
		// The unsigned difference stays right when the millisecond counter wraps. 900 frames
		// between 1000 and 31000 ms give 30.0 seconds and 30.0 fps; a zero time prints 0 fps
		// instead of dividing.
		const float seconds = static_cast<float>(stopTime - static_cast<unsigned int>(timeDemoStartTime)) * 0.001f;
		const zxStr text = va("%i frames rendered in %3.1f seconds = %3.1f fps\n", numDemoFrames, seconds,
							  seconds > 0.0f ? static_cast<float>(numDemoFrames) / seconds : 0.0f);
		common->Printf("%s", text.c_str());
		if (timeDemo == TD_YES_THEN_QUIT) {
			// Appended to the command buffer rather than run here, so this method finishes its
			// clean-up before the quit is carried out.
			cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "quit\n");
		} else {
			if (soundSystem) {
				soundSystem->SetMute(true);
			}
			MessageBox(MSG_OK, text.c_str(), "Time Demo Results", true);
			if (soundSystem) {
				soundSystem->SetMute(false);
			}
		}
	}
	// Reset last, because the report above still reads it.
	timeDemo = TD_NO;
}

void zxSessionLocal::TimeRenderDemo(const char *demoName, bool twice) {
	// Copied at once: the commands pass text from va(), whose buffer later va() calls may reuse,
	// and the name is needed again for the second pass.
	const zxStr demo = demoName;
	if (soundSystem) {
		soundSystem->SetMute(true);
	}
	StartPlayingRenderDemo(demo);
	if (twice && readDemo) {
		// The first pass loads every image and model; it is not timed.
		if (guiLoading) {
			guiLoading->SetStateString("demo", Lang("#str_04852"));
			guiLoading->StateChanged(com_frameTime);
		}
		int shown = 0;
		do {
			shown = numDemoFrames;
			insideExecuteMapChange = true;
			UpdateScreen(true);
			insideExecuteMapChange = false;
			AdvanceRenderDemo(true);
			// A demo of one frame keeps showing it: its end is the end of the pass.
		} while (readDemo && numDemoFrames != shown);
		if (guiLoading) {
			guiLoading->SetStateString("demo", "");
		}
		// Starts the demo over from its first view, with numDemoFrames and timeDemoStartTime set
		// anew, so the untimed pass leaves no trace in the result.
		StartPlayingRenderDemo(demo);
	}
	// Set after the demo is open, so a failed open leaves no timing mode behind and the untimed
	// pass prints no result.
	if (readDemo) {
		timeDemo = TD_YES;
	}
}

// [SECTION] Compressing render demos

void zxSessionLocal::CompressDemoFile(const char *scheme, const char *demoName) {
	// The name "intro" reads demos/intro.demo and writes demos/intro_compressed.demo; the source
	// file is left as it is.
	const zxStr fullDemoName = DemoPath(demoName, ".demo");
	zxStr compressedName = fullDemoName;
	compressedName.StripFileExtension();
	compressedName += "_compressed.demo";

	// The demo files read both when they open; they get their values back on every exit.
	struct savedVariables_t {
		int compress = zxDemoFile::com_compressDemos.GetInteger();
		bool preload = zxDemoFile::com_preloadDemos.GetBool();
		~savedVariables_t() {
			zxDemoFile::com_compressDemos.SetInteger(compress);
			zxDemoFile::com_preloadDemos.SetBool(preload);
		}
	} saved;
	zxDemoFile::com_preloadDemos.SetBool(false);
	// Must come before the two opens below, since the setting is read there. Text that is not a
	// number gives scheme 0.
	zxDemoFile::com_compressDemos.SetInteger(atoi(scheme));

	zxDemoFile demoread;
	zxDemoFile demowrite;
	if (!demoread.OpenForReading(fullDemoName.c_str())) {
		common->Printf("Could not open %s for reading\n", fullDemoName.c_str());
		return;
	}
	if (!demowrite.OpenForWriting(compressedName.c_str())) {
		common->Printf("Could not open %s for writing\n", compressedName.c_str());
		demoread.Close();
		return;
	}
	common->SetRefreshOnPrint(true);
	common->Printf("Compressing %s to %s...\n", fullDemoName.c_str(), compressedName.c_str());
	static byte buffer[COMPRESS_BLOCK];
	int bytesRead = 0;
	// Copies the data as Read returns it, one dot per block. With full reads, 150000 bytes go over
	// as 65535, 65535 and 18930. Zero or a negative count ends the loop.
	while ((bytesRead = demoread.Read(buffer, COMPRESS_BLOCK)) > 0) {
		demowrite.Write(buffer, bytesRead);
		common->Printf(".");
	}
	demoread.Close();
	demowrite.Close();
	common->Printf("Done\n");
	common->SetRefreshOnPrint(false);
}

// [SECTION] Command demos

void zxSessionLocal::WriteCmdDemo(const char *demoName) {
	if (!demoName || !demoName[0]) {
		common->Printf("zxSessionLocal::WriteCmdDemo: no name specified\n");
		return;
	}
	common->Printf("writing save data to %s\n", demoName);
	zxFile *f = fileSystem->OpenFileWrite(demoName, "fs_savepath");
	if (!f) {
		common->Printf("Couldn't open for writing %s\n", demoName);
		return;
	}
	SaveCmdDemoToFile(f);
	fileSystem->CloseFile(f);
}

// The order here is the file format: server info, each client's user info and persistent info in
// turn, all spawn commands, then the log. LoadCmdDemoFromFile reads the same order, so a change to
// one needs the same change in the other.
void zxSessionLocal::SaveCmdDemoToFile(zxFile *file) {
	mapSpawnData.serverInfo.WriteToFileHandle(file);
	for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
		mapSpawnData.userInfo[i].WriteToFileHandle(file);
		mapSpawnData.persistentPlayerInfo[i].WriteToFileHandle(file);
	}
	// Swapped in a copy, since ByteSwap works in place and the running map still uses the
	// originals.
	usercmd_t spawnCmds[MAX_ASYNC_CLIENTS];
	memcpy(spawnCmds, mapSpawnData.mapSpawnUsercmd, sizeof(spawnCmds));
	for (usercmd_t &cmd : spawnCmds) {
		cmd.ByteSwap();
	}
	file->Write(spawnCmds, sizeof(spawnCmds));

	// This changes the member itself, not a local copy: without a client the log is still written
	// as for one.
	if (numClients < 1) {
		numClients = 1;
	}
	// The log holds that many entries at most, whatever the client count.
	long long entries = static_cast<long long>(numClients) * logIndex;
	// With 4 clients and logIndex 60000 the product is 240000, which is cut to 216000, the size of
	// loggedUsercmds.
	if (entries > MAX_LOGGED_USERCMDS) {
		entries = MAX_LOGGED_USERCMDS;
	}
	for (int i = 0; i < static_cast<int>(entries); i++) {
		logCmd_t entry = loggedUsercmds[i];
		entry.cmd.ByteSwap();
		entry.consistencyHash = LittleInt(entry.consistencyHash);
		file->Write(&entry, sizeof(entry));
	}
}

bool zxSessionLocal::LoadCmdDemoFromFile(zxFile *file) {
	// Read aside, so that a refused file leaves the spawn data as it was.
	mapSpawnData_t *read = new mapSpawnData_t;
	// Once whole is false no further read is made, and the copy into mapSpawnData below is
	// skipped.
	bool whole = read->serverInfo.ReadFromFileHandleWithin(file);
	for (int i = 0; i < MAX_ASYNC_CLIENTS && whole; i++) {
		whole = read->userInfo[i].ReadFromFileHandleWithin(file) &&
				read->persistentPlayerInfo[i].ReadFromFileHandleWithin(file);
	}
	whole = whole && file->Read(read->mapSpawnUsercmd, sizeof(read->mapSpawnUsercmd)) ==
						 static_cast<int>(sizeof(read->mapSpawnUsercmd));
	if (whole) {
		// syncedCVars is not part of the file and keeps its value. On success the file is left
		// standing at the first logged tic.
		mapSpawnData.serverInfo = read->serverInfo;
		for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
			mapSpawnData.userInfo[i] = read->userInfo[i];
			mapSpawnData.persistentPlayerInfo[i] = read->persistentPlayerInfo[i];
			mapSpawnData.mapSpawnUsercmd[i] = read->mapSpawnUsercmd[i];
			mapSpawnData.mapSpawnUsercmd[i].ByteSwap();
		}
	}
	delete read;
	return whole;
}

namespace {

// The demo's header read, or the file closed and the refusal printed.
bool OpenCmdDemo(zxSessionLocal &s, const zxStr &fullName) {
	s.cmdDemoFile = fileSystem->OpenFileRead(fullName.c_str(), true, nullptr);
	bool opened = s.cmdDemoFile && s.LoadCmdDemoFromFile(s.cmdDemoFile);
	// A demo from elsewhere names a map of the game data or none.
	opened = opened && Session_IsGameDataMapName(s.mapSpawnData.serverInfo.GetString("si_map"));
	if (!opened) {
		common->Printf("Couldn't open %s\n", fullName.c_str());
		if (s.cmdDemoFile) {
			// cmdDemoFile being set means that a command demo is playing, so a refused file must
			// not stay in it.
			fileSystem->CloseFile(s.cmdDemoFile);
			s.cmdDemoFile = nullptr;
		}
	}
	return opened;
}

} // namespace

// Opens the demo twice: the first time for the spawn data that the map change needs, the second
// time to have the file again at its first logged tic once the map is loaded.
void zxSessionLocal::StartPlayingCmdDemo(const char *demoName) {
	Stop();
	const zxStr fullName = DemoPath(demoName, ".cdemo");
	guiLoading = uiManager ? uiManager->FindGui(LOADING_GUI, true, true) : nullptr;
	if (!OpenCmdDemo(*this, fullName)) {
		return;
	}
	// The map change closes the file with the map it unloads.
	ExecuteMapChange(false);
	// Left at the first logged tic; a demo that does not open again is not played.
	if (!OpenCmdDemo(*this, fullName)) {
		return;
	}
	// The first tic sets the view angles.
	RunGameTic();
}

void zxSessionLocal::TimeCmdDemo(const char *demoName) {
	StartPlayingCmdDemo(demoName);
	ClearWipe();
	UpdateScreen(true);

	const unsigned int startTime = Sys_Milliseconds();
	unsigned int minuteStart = startTime;
	int count = 0;
	int minuteCount = 0;
	// Runs tics back to back, without waiting for the clock, until cmdDemoFile is null. If the
	// demo did not open the loop is skipped and zero seconds of game are reported.
	while (cmdDemoFile) {
		RunGameTic();
		count++;
		// The time printed is for this minute of game alone, as minuteStart moves on each time.
		// The redraw comes before minuteStart is used again, so it falls into the next minute's
		// figure.
		if (count % TICS_PER_MINUTE == 0) {
			minuteCount++;
			const unsigned int now = Sys_Milliseconds();
			common->Printf("minute %i took %3.1f seconds\n", minuteCount, static_cast<float>(now - minuteStart) * 0.001f);
			UpdateScreen(true);
			minuteStart = now;
		}
	}
	const unsigned int endTime = Sys_Milliseconds();
	// Whole seconds by integer division. The tic that StartPlayingCmdDemo ran is not in count.
	common->Printf("%i seconds of game, replayed in %5.1f seconds\n", count * USERCMD_MSEC / 1000,
				   static_cast<float>(endTime - startTime) * 0.001f);
}

// Closes the file and clears the pointer, nothing more: the map that was being replayed is not
// unloaded here.
void zxSessionLocal::ExitCmdDemo() {
	if (!cmdDemoFile) {
		common->Printf("not reading from a cmdDemo\n");
		return;
	}
	fileSystem->CloseFile(cmdDemoFile);
	common->Printf("Command demo exited at logIndex %i\n", logIndex);
	cmdDemoFile = nullptr;
}

// [SECTION] Commands

void Session_RecordDemo_f(const zxCmdArgs &args) {
	// Exactly one argument names the file. With none, or with more than one, the next free
	// numbered name is taken.
	const zxStr name = args.Argc() == 2 ? zxStr(va("demos/%s.demo", args.Argv(1)))
										: zxSessionLocal::FindUnusedFileName("demos/demo%03i.demo");
	sessLocal.StartRecordingRenderDemo(name.c_str());
}

void Session_StopRecordingDemo_f(const zxCmdArgs &args) {
	sessLocal.StopRecordingRenderDemo();
}

void Session_PlayDemo_f(const zxCmdArgs &args) {
	if (args.Argc() >= 2) {
		// No extension is added here, because StartPlayingRenderDemo supplies ".demo" when the
		// name has none.
		sessLocal.StartPlayingRenderDemo(va("demos/%s", args.Argv(1)));
	}
}

void Session_TimeDemo_f(const zxCmdArgs &args) {
	if (args.Argc() >= 2) {
		// The presence of a second argument asks for the untimed first pass; its text is not
		// looked at.
		sessLocal.TimeRenderDemo(va("demos/%s", args.Argv(1)), args.Argc() > 2);
	}
}

void Session_TimeDemoQuit_f(const zxCmdArgs &args) {
	sessLocal.TimeRenderDemo(va("demos/%s", args.Argv(1)));
	// TD_YES here means that the demo opened and is running. After a failed open the mode is not
	// raised, so the program does not quit.
	if (sessLocal.timeDemo == TD_YES) {
		sessLocal.timeDemo = TD_YES_THEN_QUIT;
	}
}

void Session_CompressDemo_f(const zxCmdArgs &args) {
	if (args.Argc() == 2) {
		sessLocal.CompressDemoFile("2", args.Argv(1));
	} else if (args.Argc() == 3) {
		// The command takes the file first and the scheme second, the method the other way round.
		sessLocal.CompressDemoFile(args.Argv(2), args.Argv(1));
	} else {
		common->Printf("use: CompressDemo <file> [scheme]\nscheme is the same as com_compressDemo, defaults to 2");
	}
}

void Session_DemoShot_f(const zxCmdArgs &args) {
	// A given name gets the prefix "shot_", so "hall" becomes demos/shot_hall.demo, while the
	// numbered names have no underscore: demos/shot000.demo.
	const zxStr name = args.Argc() == 2 ? zxStr(va("demos/shot_%s.demo", args.Argv(1)))
										: zxSessionLocal::FindUnusedFileName("demos/shot%03i.demo");
	sessLocal.DemoShot(name.c_str());
}

void Session_WriteCmdDemo_f(const zxCmdArgs &args) {
	if (args.Argc() == 1) {
		// WriteCmdDemo opens the path as given, so both branches here have to supply the folder
		// and the ".cdemo" extension that StartPlayingCmdDemo looks for.
		sessLocal.WriteCmdDemo(zxSessionLocal::FindUnusedFileName("demos/cmdDemo%03i.cdemo").c_str());
	} else if (args.Argc() == 2) {
		sessLocal.WriteCmdDemo(va("demos/%s.cdemo", args.Argv(1)));
	} else {
		common->Printf("usage: writeCmdDemo [demoName]\n");
	}
}

void Session_PlayCmdDemo_f(const zxCmdArgs &args) {
	sessLocal.StartPlayingCmdDemo(args.Argv(1));
}

void Session_TimeCmdDemo_f(const zxCmdArgs &args) {
	sessLocal.TimeCmdDemo(args.Argv(1));
}

void Session_ExitCmdDemo_f(const zxCmdArgs &args) {
	sessLocal.ExitCmdDemo();
}
