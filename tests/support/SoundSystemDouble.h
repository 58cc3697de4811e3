#ifndef NORV_TESTS_SUPPORT_SOUNDSYSTEMDOUBLE_H
#define NORV_TESTS_SUPPORT_SOUNDSYSTEMDOUBLE_H

// The sound system of the test programs that do not link it (ProgramServices.cpp installs
// it): counts the tics' calls, mixes nothing; the output device, mute, playing-world and
// level-load calls are recorded (see StandInCalls). Its worlds are the recording
// zxSoundWorldStandIn. The subtitle step shows the lines a test queued, once.

#include <atomic>

#include "framework/CmdSystem.h"
#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "sound/Sound.h"

// A world that plays nothing: its pause state is kept and every call is recorded with the
// world's number, in the order the worlds were made from 1.
class zxSoundWorldStandIn : public zxSoundWorld {
public:
	explicit zxSoundWorldStandIn(int number) : number(number) {}
	void ClearAllSoundEmitters() override { Record("ClearAllSoundEmitters"); }
	void StopAllSounds() override { Record("StopAllSounds"); }
	void PlayShaderDirectly(const char *name, int channel = -1) override {
		Record(va("PlayShaderDirectly %s %d", name, channel));
	}
	void Pause() override {
		paused = true;
		Record("Pause");
	}
	void UnPause() override {
		paused = false;
		Record("UnPause");
	}
	bool IsPaused() override { return paused; }
	int number;
	bool paused = false;

private:
	void Record(const char *call) const { StandInCalls_Record(va("soundWorld %d %s", number, call)); }
};

class zxSoundSystemDouble : public zxSoundSystem {
public:
	void Init() override {
		// The restart a first run asks for has nothing to restart.
		cmdSystem->AddCommand("s_restart", [](const zxCmdArgs &) {}, CMD_FL_SOUND, "restarts the sound system");
	}
	void SetMute(bool mute) override { StandInCalls_Record(mute ? "SetMute 1" : "SetMute 0"); }
	bool InitHW() override {
		StandInCalls_Record("InitHW");
		return true;
	}
	bool ShutdownHW() override {
		StandInCalls_Record("ShutdownHW");
		return true;
	}
	int AsyncUpdate(int time) override {
		asyncUpdates++;
		return 0;
	}
	int AsyncUpdateWrite(int time) override {
		asyncUpdateWrites++;
		return 0;
	}
	zxSoundWorld *AllocSoundWorld(zxRenderWorld *rw) override { return new zxSoundWorldStandIn(++worldsMade); }
	void SetPlayingSoundWorld(zxSoundWorld *soundWorld) override {
		playing = soundWorld;
		const zxSoundWorldStandIn *world = static_cast<zxSoundWorldStandIn *>(soundWorld);
		StandInCalls_Record(va("SetPlayingSoundWorld %d", world ? world->number : 0));
	}
	zxSoundWorld *GetPlayingSoundWorld() override { return playing; }
	void BeginLevelLoad() override { StandInCalls_Record("soundSystem.BeginLevelLoad"); }
	void EndLevelLoad(const char *mapName) override { StandInCalls_Record(va("soundSystem.EndLevelLoad %s", mapName)); }
	void SF_ShowSubtitle() override {
		if (subtitlesPending) {
			subtitlesPending = false;
			sessLocal.ShowSubtitle(subtitles);
		}
	}
	int IsEFXAvailable() override { return efxAvailable; }

	// What IsEFXAvailable answers.
	int efxAvailable = 0;
	// Written by the tic thread.
	std::atomic<int> asyncUpdates{ 0 };
	std::atomic<int> asyncUpdateWrites{ 0 };
	int worldsMade = 0;
	zxSoundWorld *playing = nullptr;
	// Shown by the next subtitle step when pending.
	zxStrList subtitles;
	bool subtitlesPending = false;
};

inline zxSoundSystemDouble soundSystemDouble;

#endif
