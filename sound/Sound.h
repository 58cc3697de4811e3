#ifndef NORV_SOUND_SOUND_H
#define NORV_SOUND_SOUND_H

// The sound system as the rest of the engine and the game module see it, reached through
// soundSystem. The game module is built against this header: the order of the operations
// is its table of entry points and must not change.

#include "renderer/Cinematic.h"
#include "sound/SoundShader.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

class zxDemoFile;
class zxFile;
class zxRenderWorld;
struct MemInfo_t;

// One timed subtitle line of a sound shader.
struct soundSubtitle_s {
	zxStr subText;
	float subTime; // seconds from the sound's start
	int subChannel; // the line's number as the shader wrote it
};

// One shader's lines, in the order they were first defined. The lines live on the heap so
// that a queued line stays where it is while the list grows.
struct soundSubtitleList_s {
	zxStr soundName;
	zxList<soundSubtitle_s *> subList;
};
typedef soundSubtitle_s soundSub_t;
typedef soundSubtitleList_s soundSubtitleList_t;

struct soundDecoderInfo_t {
	zxStr name;
	zxStr format;
	int numChannels;
	int numSamplesPerSecond;
	int num44kHzSamples;
	int numBytes;
	bool looping;
	float lastVolume;
	int start44kHzTime;
	int current44kHzTime;
};

// Channel numbers: in stops, fades and changes SCHANNEL_ANY means every channel, in a start
// it means no channel is overridden; any other positive number is the game's own.
const int SCHANNEL_ANY = 0;
const int SCHANNEL_ONE = 1;

// The game's partial change of one channel slot's parameters: only the fields marked set.
struct qvSoundShaderParmsModifier {
	soundShaderParms_t parms;
	bool minDistanceIsSet;
	bool maxDistanceIsSet;
	bool volumeIsSet;
	bool shakesIsSet;
	bool soundShaderFlagsIsSet;
};

class zxSoundEmitter {
public:
	virtual ~zxSoundEmitter() {}
	// Releases the emitter: at once, or once its sounds have played out.
	virtual void Free(bool immediate) {}
	virtual void UpdateEmitter(const zxVec3 &origin, int listenerId, const soundShaderParms_t *parms) {}
	// The length of the chosen sample in milliseconds, 0 when nothing started.
	virtual int StartSound(const zxSoundShader *shader, const int channel, float diversity = 0.0f,
						   int shaderFlags = 0, bool allowSlow = true) {
		return 0;
	}
	virtual void ModifySound(const int channel, const soundShaderParms_t *parms) {}
	virtual void StopSound(const int channel) {}
	// to in dB, over in seconds.
	virtual void FadeSound(const int channel, float to, float over) {}
	// Slot is a channel slot 0 to 7, not a channel number.
	virtual void ModifySound(zxSoundShader *shader, const int slot, const qvSoundShaderParmsModifier &modifier) {}
	virtual soundShaderParms_t *GetSoundParms(zxSoundShader *shader, const int slot) { return nullptr; }
	virtual float CurrentAmplitude(const int channel) { return 0.0f; }
	virtual float CurrentVoiceAmplitude(const int channel) { return 0.0f; }
	virtual bool CurrentlyPlaying() const { return false; }
	virtual float CurrentAmplitude() = 0;
	// The emitter's number in its world, which render demos record.
	virtual int Index() const { return 0; }
};

class zxSoundWorld {
public:
	virtual ~zxSoundWorld() {}
	virtual void ClearAllSoundEmitters() = 0;
	virtual void StopAllSounds() = 0;
	virtual zxSoundEmitter *AllocSoundEmitter() { return nullptr; }
	// The emitter of that number; null for 0.
	virtual zxSoundEmitter *EmitterForIndex(int index) { return nullptr; }
	virtual float CurrentShakeAmplitudeForPosition(const int time, const zxVec3 &listenerPosition) { return 0.0f; }
	// The game's listener of this frame: origin in world units, time in milliseconds.
	virtual void PlaceListener(const zxVec3 &origin, const zxMat3 &axis, const int listenerId, const int gameTime,
							   const zxStr &areaName) {}
	virtual void FadeSoundClasses(const int soundClass, const float to, const float over) {}
	// Plays a sound shader on a channel (-1: any); an empty name stops it.
	virtual void PlayShaderDirectly(const char *name, int channel = -1) = 0;
	virtual void StopShaderDirectly(int channel = -1) {}
	virtual float GetLocalRefSoundVolume() { return 0.0f; }
	virtual void SetLocalRefSoundVolume(float volume) {}
	virtual void FadeLocalRefSound(float to, float over) {}
	virtual bool LocalRefSoundIsPlaying() { return false; }
	virtual void RegisterLocation(int area, const char *name) {}
	virtual void ClearAreaLocations() {}
	// The world's commands in a render demo: its state, then each emitter call.
	virtual void StartWritingDemo(zxDemoFile *demo) {}
	virtual void StopWritingDemo() {}
	virtual void ProcessDemoCommand(zxDemoFile *demo) {}
	virtual void Pause() = 0;
	virtual void UnPause() = 0;
	virtual bool IsPaused() = 0;
	// Audio capture beside a video: raw files per speaker under the save path, joined into
	// PATH NAME.wav for stereo.
	virtual void AVIOpen(const char *path, const char *name) {}
	virtual void AVIClose() {}
	// The world's part of a saved game; a read world stays paused until UnPause.
	virtual void WriteToSaveGame(zxFile *savefile) {}
	virtual void ReadFromSaveGame(zxFile *savefile) {}
	virtual void SetSlowmo(bool active) {}
	virtual void SetSlowmoSpeed(float speed) {}
	virtual void SetEnviroSuit(bool active) {}
	virtual void SetAeloWalkEffect(bool active) {}
	virtual void SetVoiceDucker(bool active) {}
};

// The open OpenAL output as the settings menu shows it. The texts are copies: OpenAL may free
// a text it returned at its next call.
struct soundOutputInfo_t {
	bool deviceOpen = false;
	bool useEFXReverb = false; // the reverb the output runs with (s_useEAXReverb at the start)
	bool enumerateAllAvailable = false;
	bool hrtfAvailable = false;
	bool outputLimiterAvailable = false;
	bool disconnectAvailable = false;
	bool outputModeAvailable = false;
	zxStr vendor;
	zxStr renderer;
	zxStr version;
	zxStr currentDevice;
	zxStr defaultDevice;
	bool connected = false;
	int sampleRate = 0;
	int outputMode = 0; // OpenAL Soft's output-mode value, with its extension
	bool outputLimiter = false;
	bool hrtf = false;
	int hrtfStatus = 0; // OpenAL Soft's HRTF status value, with its extension
};

class zxSoundSystem {
public:
	virtual ~zxSoundSystem() {}

	virtual void Init() {}
	virtual void Shutdown() {}
	virtual void ClearBuffer() {}
	// Start and stop the output, which lives as long as the window; false when nothing
	// was started or stopped.
	virtual bool InitHW() { return false; }
	virtual bool ShutdownHW() { return false; }
	// The tic's sound work, clock-driven or caller-time-driven; the milliseconds it took,
	// 0 when nothing was mixed.
	virtual int AsyncUpdate(int inTime) { return 0; }
	virtual int AsyncUpdateWrite(int inTime) { return 0; }
	virtual void SetMute(bool mute) {}
	// A picture of the current mix (waveforms or level meters); all zero while nothing
	// plays.
	virtual cinData_t ImageForTime(int milliseconds, bool waveform) {
		cinData_t c = {};
		return c;
	}
	// The index of the next active decoder after index (-1 starts), info filled; -1 when
	// there is none.
	virtual int GetSoundDecoderInfo(int index, soundDecoderInfo_t &decoderInfo) { return -1; }
	// A new world for the render world's sounds; the caller deletes it.
	virtual zxSoundWorld *AllocSoundWorld(zxRenderWorld *rw) { return nullptr; }
	// The world whose sounds play; null when none.
	virtual void SetPlayingSoundWorld(zxSoundWorld *soundWorld) {}
	virtual zxSoundWorld *GetPlayingSoundWorld() { return nullptr; }
	// Around a map's load; the end purges the samples the load did not ask for and loads
	// the map's reverb.
	virtual void BeginLevelLoad() {}
	virtual void EndLevelLoad(const char *mapName) {}
	// Mixes the playing world into the caller's buffer at the given sound time.
	virtual int AsyncMix(int soundTime, float *mixBuffer) { return 0; }
	// Writes the sound memory report and fills soundAssetsTotal.
	virtual void PrintMemInfo(MemInfo_t *mi) {}
	// 1 when EFX reverb can be used, 0 when not, -1 when the output cannot tell.
	virtual int IsEFXAvailable() { return -1; }
	virtual const char *GetReverbName(int reverb) { return nullptr; }
	virtual int GetNumAreas() { return 0; }
	virtual int GetReverb(int area) { return -1; }
	virtual bool SetReverb(int area, const char *reverbName, const char *fileName) { return false; }
	virtual const char *GetDeviceName(int index) { return nullptr; }
	virtual const char *GetDefaultDeviceName() { return nullptr; }
	// OpenAL's list of every output device, asked without a device: names one after another,
	// an empty one ends it, valid until the next OpenAL call; null without the enumerate-all
	// extension.
	virtual const char *GetAllDeviceNames() { return nullptr; }
	virtual soundOutputInfo_t GetOutputInfo() { return soundOutputInfo_t(); }
	virtual int GetSubtitleIndex(const char *soundName) { return -1; }
	virtual void SetSubtitleData(int subIndex, int subNum, const char *subText, float subTime, int subChannel) {}
	virtual soundSubtitle_s *GetSubtitle(int subIndex, int subNum) { return nullptr; }
	virtual soundSubtitleList_s *GetSubtitleList(int subIndex) { return nullptr; }
	// Reopens a lost output device; the session calls it once a frame and ignores the
	// answer (true while the device is healthy or there is none to watch).
	virtual bool CheckOpenALDeviceAndRecoverIfNeeded() { return true; }
	// The subtitle step of a session frame: shows the subtitles when they changed.
	virtual void SF_ShowSubtitle() {}
};

extern zxSoundSystem *soundSystem;

// Points soundSystem at the sound system and gives the declaration manager the sound
// shader class; each program's composition root calls it.
void S_InstallServices();

#endif
