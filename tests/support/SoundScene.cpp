// sound_scene SCRIPT [+set NAME VALUE]...: the engine started as norv starts it but without
// a window (the output is started as the window would), one sound world playing, and a
// script of sound calls, one a line (positions in world units, yaw in degrees):
//   rooms N [Y0 Y1]                       a row of N rooms 256 units long on x, 256 wide
//                                         and high, centred on y = z = 0, joined by doors
//                                         open over y Y0..Y1 (-32..32), z -64..64; before
//                                         any emitter
//   portal K BITS                         the blocking bits of the door after room K
//   listener X Y Z YAW [ID [LOCATION]]    the listener placed every game frame (ID 1), in
//                                         the named location (none)
//   emitter N X Y Z [ID]                  emitter N (made on first use) moved there (ID 0)
//   start N SHADER CHANNEL [DIVERSITY]    StartSound on emitter N
//   stop N CHANNEL                        StopSound
//   fade N CHANNEL DB SECONDS             FadeSound
//   classfade CLASS DB SECONDS            FadeSoundClasses
//   free N 0|1                            Free, immediate or not
//   pause, unpause                        the world's
//   slowmo SPEED|off                      slow motion at that speed, or none
//   suit 0|1                              the environment suit off or on
//   level MAP                             a level load of the map's reverb
//   wait MS                               16 ms frames, the listener placed each one; the
//                                         game's time stands while the world is paused
//   cmd TEXT                              a console command, run at once
//   save NAME, load NAME                  the world's save record to or from NAME under
//                                         the save path; a loaded world stays paused
//   demo record NAME, demo stop           the world's demo commands recorded into NAME
//   demo play NAME                        each sound command of NAME carried out at once
//   capture PATH NAME, capture stop       audio capture to PATH's raw files, joined into
//                                         PATH NAME.wav when it stops
// Every frame the subtitle step runs as the session's would; what it shows or hides is
// printed as "show subtitles: A | B" or "hide subtitles".
// A line it cannot read is named with the file and line and skipped; the program then ends
// with status 1 after the rest of the script.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/DemoFile.h"
#include "framework/FileSystem.h"
#include "sound/Sound.h"
#include "sys/Sys.h"
#include "sys/posix/Posix.h"
#include "tests/support/PortalRenderWorld.h"
#include "tests/support/ProgramServices.h"
#include "tests/support/ScriptWords.h"
#include "tests/support/SessionDouble.h"
#include "zxlib/math/Angles.h"

namespace {
const int FRAME_MSEC = 16;

class zxSoundScene : public zxScriptRunner {
public:
	explicit zxSoundScene(const char *path) : zxScriptRunner("sound_scene", path) {
		world = soundSystem->AllocSoundWorld(nullptr);
		soundSystem->SetPlayingSoundWorld(world);
		axis.Identity();
	}
	~zxSoundScene() {
		StopDemo();
		soundSystem->SetPlayingSoundWorld(nullptr);
		delete world;
	}

private:
	zxSoundEmitter *Emitter(const char *name) {
		zxSoundEmitter *&e = emitters[name];
		if (!e) {
			e = world->AllocSoundEmitter();
		}
		return e;
	}

	// Frames keep to a fixed schedule from the first wait, so the game's time does not drift
	// behind the sound clock on a loaded machine (sleeping a frame each would add the overruns).
	// As in a game, the game's time stands still while its world is paused.
	void Frames(int msec) {
		if (elapsed == 0) {
			clockStart = std::chrono::steady_clock::now();
		}
		for (int t = 0; t < msec; t += FRAME_MSEC) {
			elapsed += FRAME_MSEC;
			if (!world->IsPaused()) {
				gameTime += FRAME_MSEC;
			}
			Sys_EnterCriticalSection();
			world->PlaceListener(listenerOrigin, axis, listenerId, gameTime, location.c_str());
			Sys_LeaveCriticalSection();
			soundSystem->SF_ShowSubtitle();
			for (const std::string &call : sessionDouble.TakeCalls()) {
				printf("%s\n", call.c_str());
			}
			std::this_thread::sleep_until(clockStart + std::chrono::milliseconds(elapsed));
		}
	}

	void StopDemo() {
		if (recording) {
			world->StopWritingDemo();
			recording->Close();
			recording.reset();
		}
	}

	bool SaveOrLoad(bool save, const char *name) {
		zxFile *f = save ? fileSystem->OpenFileWrite(name) : fileSystem->OpenFileRead(name);
		if (!f) {
			return Bad(save ? "cannot write the save" : "no such save");
		}
		// The mixing thread must not mix a world being rebuilt.
		Sys_EnterCriticalSection();
		if (save) {
			world->WriteToSaveGame(f);
		} else {
			world->ReadFromSaveGame(f);
		}
		Sys_LeaveCriticalSection();
		fileSystem->CloseFile(f);
		return true;
	}

	bool PlayDemo(const char *name) {
		zxDemoFile demo;
		if (!demo.OpenForReading(name)) {
			return Bad("no such demo");
		}
		int tag = 0;
		while (demo.ReadInt(tag) == 4 && tag == DS_SOUND) {
			world->ProcessDemoCommand(&demo);
		}
		return true;
	}

	bool RunLine(const words_t &args) override {
		const std::string op = args.Argv(0);
		float v[5];
		if (op == "listener" && args.Argc() >= 5 && args.Argc() <= 7 && Numbers(args, 1, std::min(args.Argc() - 1, 5), v)) {
			listenerOrigin = zxVec3(v[0], v[1], v[2]);
			axis = zxAngles(0.0f, v[3], 0.0f).ToMat3();
			listenerId = args.Argc() >= 6 ? static_cast<int>(v[4]) : 1;
			location = args.Argc() == 7 ? args.Argv(6) : "";
		} else if (op == "rooms" && (args.Argc() == 2 || args.Argc() == 4) && Numbers(args, 1, args.Argc() - 1, v) &&
				   v[0] >= 1 && v[0] <= 64) {
			if (!emitters.empty()) {
				return Bad("rooms come before the emitters");
			}
			rooms = std::make_unique<zxPortalRenderWorld>();
			if (args.Argc() == 4) {
				rooms->Grid(static_cast<int>(v[0]), 1, v[1], v[2]);
			} else {
				rooms->Grid(static_cast<int>(v[0]), 1);
			}
			// The world is made anew on the rooms.
			soundSystem->SetPlayingSoundWorld(nullptr);
			delete world;
			world = soundSystem->AllocSoundWorld(rooms.get());
			soundSystem->SetPlayingSoundWorld(world);
		} else if (op == "portal" && args.Argc() == 3 && Numbers(args, 1, 2, v)) {
			if (!rooms || v[0] < 0 || v[0] >= rooms->NumPortals()) {
				return Bad("no such door");
			}
			Sys_EnterCriticalSection();
			rooms->SetPortalState(static_cast<int>(v[0]) + 1, static_cast<int>(v[1]));
			Sys_LeaveCriticalSection();
		} else if (op == "slowmo" && args.Argc() == 2 && (!strcmp(args.Argv(1), "off") || Numbers(args, 1, 1, v))) {
			const bool on = strcmp(args.Argv(1), "off") != 0;
			if (on) {
				world->SetSlowmoSpeed(v[0]);
			}
			world->SetSlowmo(on);
		} else if (op == "suit" && args.Argc() == 2 && Numbers(args, 1, 1, v) && (v[0] == 0 || v[0] == 1)) {
			world->SetEnviroSuit(v[0] != 0);
		} else if (op == "level" && args.Argc() == 2) {
			soundSystem->BeginLevelLoad();
			soundSystem->EndLevelLoad(args.Argv(1));
		} else if (op == "emitter" && (args.Argc() == 5 || args.Argc() == 6) && Numbers(args, 2, args.Argc() - 2, v)) {
			soundShaderParms_t parms = {};
			Emitter(args.Argv(1))->UpdateEmitter(zxVec3(v[0], v[1], v[2]), args.Argc() == 6 ? static_cast<int>(v[3]) : 0,
												 &parms);
		} else if (op == "start" && (args.Argc() == 4 || args.Argc() == 5) && Numbers(args, 3, args.Argc() - 3, v)) {
			Emitter(args.Argv(1))->StartSound(declManager->FindSound(args.Argv(2)), static_cast<int>(v[0]),
											  args.Argc() == 5 ? v[1] : 0.0f);
		} else if (op == "stop" && args.Argc() == 3 && Numbers(args, 2, 1, v)) {
			Emitter(args.Argv(1))->StopSound(static_cast<int>(v[0]));
		} else if (op == "fade" && args.Argc() == 5 && Numbers(args, 2, 3, v)) {
			Emitter(args.Argv(1))->FadeSound(static_cast<int>(v[0]), v[1], v[2]);
		} else if (op == "classfade" && args.Argc() == 4 && Numbers(args, 1, 3, v) && v[0] >= 0 &&
				   v[0] < SOUND_MAX_CLASSES) {
			world->FadeSoundClasses(static_cast<int>(v[0]), v[1], v[2]);
		} else if (op == "free" && args.Argc() == 3 && Numbers(args, 2, 1, v)) {
			Emitter(args.Argv(1))->Free(v[0] != 0.0f);
		} else if (op == "pause" && args.Argc() == 1) {
			world->Pause();
		} else if (op == "unpause" && args.Argc() == 1) {
			world->UnPause();
		} else if (op == "wait" && args.Argc() == 2 && Numbers(args, 1, 1, v) && v[0] >= 0) {
			Frames(static_cast<int>(v[0]));
		} else if ((op == "save" || op == "load") && args.Argc() == 2) {
			return SaveOrLoad(op == "save", args.Argv(1));
		} else if (op == "demo" && args.Argc() == 3 && !strcmp(args.Argv(1), "record")) {
			StopDemo();
			recording = std::make_unique<zxDemoFile>();
			if (!recording->OpenForWriting(args.Argv(2))) {
				recording.reset();
				return Bad("cannot write the demo");
			}
			world->StartWritingDemo(recording.get());
		} else if (op == "demo" && args.Argc() == 2 && !strcmp(args.Argv(1), "stop")) {
			StopDemo();
		} else if (op == "demo" && args.Argc() == 3 && !strcmp(args.Argv(1), "play")) {
			return PlayDemo(args.Argv(2));
		} else if (op == "capture" && args.Argc() == 3) {
			world->AVIOpen(args.Argv(1), args.Argv(2));
		} else if (op == "capture" && args.Argc() == 2 && !strcmp(args.Argv(1), "stop")) {
			world->AVIClose();
		} else if (op == "cmd" && args.Argc() > 1) {
			cmdSystem->BufferCommandText(CMD_EXEC_NOW, args.Rest().c_str());
		} else {
			return Bad("not a sound scene line");
		}
		return true;
	}

	zxSessionDouble sessionDouble;
	std::unique_ptr<zxDemoFile> recording;
	std::unique_ptr<zxPortalRenderWorld> rooms;
	zxSoundWorld *world;
	std::string location;
	std::map<std::string, zxSoundEmitter *> emitters;
	zxVec3 listenerOrigin = zxVec3(0.0f, 0.0f, 0.0f);
	zxMat3 axis;
	int listenerId = 1;
	int gameTime = 0;
	int elapsed = 0;
	std::chrono::steady_clock::time_point clockStart;
};
} // namespace

int main(int argc, char **argv) {
	InstallProgramServices();
	if (getuid() == 0) {
		printf("sound_scene refuses to run as root, as the engine does.\n");
		return 1;
	}
	if (argc < 2) {
		printf("usage: sound_scene SCRIPT [+set name value]...\n");
		return 2;
	}
	Posix_StartProgram(argc, argv);
	std::vector<char *> engineArgs;
	for (int i = 2; i < argc; i++) {
		engineArgs.push_back(argv[i]);
	}
	common->Init(static_cast<int>(engineArgs.size()), engineArgs.data());
	soundSystem->InitHW();
	bool allRead;
	{
		zxSoundScene scene(argv[1]);
		allRead = scene.Run();
	}
	if (!allRead) {
		common->Shutdown();
		Posix_Exit(1);
	}
	common->Quit();
}
