#ifndef NORV_SOUND_SOUNDLOCAL_H
#define NORV_SOUND_SOUNDLOCAL_H

// The sound system's own classes: the OpenAL device with its voice pool and clock, the
// sample cache, the wave file reader and the sample decoders.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/FileSystem.h"
#include "sound/OpenAL.h"
#include "sound/Reverb.h"
#include "sound/Sound.h"
#include "sound/SoundShader.h"
#include "sys/Sys.h"
#include "zxlib/Heap.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Simd.h"

class zxFile;

const int PRIMARYFREQ = 44100;
const int ROOM_SLICES_IN_BUFFER = 10;
const int SOUND_MAX_CHANNELS = 8;
const float SND_EPSILON = 1.0f / 32768.0f;
const int SOUND_DECODER_FREE_DELAY = 1000 * MIXBUFFER_SAMPLES / 16;
const int SCACHE_SIZE = MIXBUFFER_SAMPLES * 20;
const int SOUND_MAX_LIST_WAVS = 32;
const int MAX_OPENAL_SOURCES = 256;
// The voices kept back from the pool.
const int OPENAL_RESERVED_SOURCES = 8;

// Format tags: 1 is RIFF's PCM; 2 marks a compressed Ogg Vorbis file held in memory.
const int WAVE_FORMAT_TAG_PCM = 1;
const int WAVE_FORMAT_TAG_OGG = 2;

// The largest Ogg Vorbis file taken into memory, and the highest rate of any sound file.
const int MAX_OGG_FILE_BYTES = 64 << 20;
const int MAX_SOUND_RATE = 192000;
// The most bytes of 16-bit values a decoded Ogg Vorbis file may take per byte of the file.
const int MAX_OGG_EXPANSION = 1024;

struct waveformatex_t {
	uint16_t wFormatTag;
	uint16_t nChannels;
	uint32_t nSamplesPerSec;
	uint32_t nAvgBytesPerSec;
	uint16_t nBlockAlign;
	uint16_t wBitsPerSample;
	uint16_t cbSize;
};

class zxSampleDecoder;
class zxSoundSample;
class zxSoundShader;

// A decibel ramp in sound time; all zero is no fade (0 dB).
class zxSoundFade {
public:
	void Clear();
	float FadeDbAt44kHz(int time44kHz) const;

	int fadeStart44kHz = 0;
	int fadeEnd44kHz = 0;
	float fadeStartVolume = 0.0f;
	float fadeEndVolume = 0.0f;
};

// Holds critical section 0, the mixing's lock, while it lives.
class zxSoundLock {
public:
	zxSoundLock() { Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO); }
	~zxSoundLock() { Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO); }
	zxSoundLock(const zxSoundLock &) = delete;
	zxSoundLock &operator=(const zxSoundLock &) = delete;
};

// The six parameter fields of a demo's update and modify records.
void Snd_WriteDemoParms(zxFile *demo, const soundShaderParms_t &parms);

// A value in the int range: the nearest end beyond it, 0 for not a number.
int Snd_ClampToInt(double v);

// Sets a fade to reach to dB over length samples from start, unless it already does that.
void Snd_SetFade(zxSoundFade &fade, float to, int start, int length);
// Decoded values as 16-bit samples: clamped to the range, then truncated.
void Snd_ToShorts(const float *in, short *out, int count);
// Seconds of a fade as 44.1 kHz samples, kept within the int range.
int Snd_FadeLength(float seconds);

// One of an emitter's eight sound slots: a started shader's lead-in, then its loop.
class zxSoundChannel {
public:
	zxSoundChannel() = default;
	~zxSoundChannel();
	zxSoundChannel(const zxSoundChannel &) = delete;
	zxSoundChannel &operator=(const zxSoundChannel &) = delete;

	void Clear();
	void Start();
	// Ends the channel's sound (also when the voice pool took its one-shot's source).
	void Stop();
	// Stops and releases the OpenAL source and the streaming buffers.
	void ALStop();
	// Interleaved values from offset; silence before the start and after the end.
	void GatherChannelSamples(int sampleOffset44k, int sampleCount44k, float *dest) const;

	bool triggerState = false;
	int trigger44kHzTime = 0;
	int triggerGame44kHzTime = 0;
	soundShaderParms_t parms = {};
	zxSoundSample *leadinSample = nullptr;
	int triggerChannel = 0;
	const zxSoundShader *soundShader = nullptr;
	zxSampleDecoder *decoder = nullptr;
	float diversity = 0.0f;
	float lastVolume = 0.0f;
	float lastV[6] = {};
	zxSoundFade channelFade;
	bool triggered = false;
	// Set when a channel that was already sounding gets a voice again (a loaded game, a stolen
	// looping voice): its static buffer then starts where the sound is. A fresh start plays
	// from the beginning however late the mixer reaches it.
	bool resumeAtPosition = false;
	ALuint openalSource = 0;
	ALuint openalStreamingOffset = 0;
	ALuint openalStreamingBuffer[3] = {};
	ALuint lastopenalStreamingBuffer[3] = {};
	bool stopped = false;
	bool paused = false;
	bool disallowSlow = false;
};

// [SECTION] Slow motion

// A read position with a fractional part.
struct zxFracTime {
	int time = 0;
	float frac = 0.0f;
	void Set(int value) {
		time = value;
		frac = 0.0f;
	}
};

// The two-pole low-pass the slow-motion resampler runs its output through; the coefficients
// are for 44.1 kHz.
class SoundFX_LowpassFast {
public:
	void SetParms(float cutoff, float resonance);
	void Clear() { freq = res = a1 = a2 = a3 = b1 = b2 = 0.0f; }
	// in and out point at the current sample; the two entries before each are its history.
	void ProcessSample(const float *in, float *out) const {
		out[0] = a1 * in[0] + a2 * in[-1] + a3 * in[-2] - b1 * out[-1] - b2 * out[-2];
	}

	// The last two inputs and the last two outputs, newest first, carried across blocks.
	float continuitySamples[4] = {};
	float freq = 0.0f, res = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

// The fastest a slowed sound plays, which the resampler's buffers are sized for. A speed of
// 0 or below (or not a number) would stop or reverse the resampler and is no OpenAL pitch: it
// plays at normal speed.
const float SLOWMO_MAX_SPEED = 4.0f;
float Snd_SlowmoSpeed(float speed);
// The resampler's cutoff: 15 kHz times the speed, kept well below half the output rate.
float Snd_SlowmoCutoff(float speed);

// Resamples one channel at the playing world's slow-motion speed for the software mixer: the
// source read at half rate and the speed's pace, low-passed, each frame doubled back to
// 44.1 kHz. Positions are half-rate frames.
class zxSlowChannel {
public:
	void Reset();
	void AttachSoundChannel(const zxSoundChannel *channel) { chan = channel; }
	// The playing world's speed, 0 without one.
	static float GetSlowmoSpeed();
	// sampleCount44k values from sampleOffset44k; asking for a block that is not the next one
	// starts again from its offset.
	void GatherChannelSamples(int sampleOffset44k, int sampleCount44k, float *dest);
	bool IsActive() const { return active; }
	const zxFracTime &GetCurrentPosition() const { return curPosition; }

	// The most values one block may ask for.
	static constexpr int MAX_BLOCK = MIXBUFFER_SAMPLES;

private:
	void GenerateSlowChannel(zxFracTime &playPos, int sampleCount44k, float *finalBuffer);

	bool active = false;
	const zxSoundChannel *chan = nullptr;
	zxFracTime newPosition;
	zxFracTime curPosition;
	int curSampleOffset = -10000;
	SoundFX_LowpassFast lowpass;
};

struct openalSource_t {
	ALuint handle;
	int startTime; // platform milliseconds when handed out, 0 when free
	zxSoundChannel *chan;
	bool inUse;
	bool looping;
	bool stereo;
};

// [SECTION] Samples and their cache

class zxSoundSample {
public:
	explicit zxSoundSample(const char *name);
	~zxSoundSample();

	int LengthIn44kHzSamples() const;
	time_t GetNewTimeStamp() const;
	void MakeDefault();
	void Load();
	void Reload(bool force);
	void PurgeSoundSample();
	void CheckForDownSample();
	bool FetchFromCache(int offset, const unsigned char **output, int *position, int *size, bool allowIO);

	zxStr name;
	time_t timestamp = 0;
	waveformatex_t objectInfo = {};
	int objectSize = 0;    // 16-bit values of the whole sound, all channels, at the file's rate
	int objectMemSize = 0; // bytes in nonCacheData
	unsigned char *nonCacheData = nullptr;
	unsigned char *amplitudeData = nullptr;
	ALuint openalBuffer = 0;
	bool hardwareBuffer = false;
	bool defaultSound = false;
	bool onDemand = false;
	bool purged = false;
	bool levelLoadReferenced = false;

private:
	// An OpenAL buffer into openalBuffer; false when the name is no buffer.
	bool GenerateBuffer();
	void UploadToBuffer(const void *data, int bytes);
	void ReleaseData();
};

class zxSoundCache {
public:
	zxSoundCache();
	~zxSoundCache();

	zxSoundSample *FindSound(const zxStr &filename, bool loadOnDemandOnly);
	int GetNumObjects() const { return listCache.Num(); }
	const zxSoundSample *GetObject(int index) const;
	void ReloadSounds(bool force);
	void BeginLevelLoad();
	void EndLevelLoad();
	void PrintMemInfo(MemInfo_t *mi);

private:
	bool insideLevelLoad = false;
	zxList<zxSoundSample *> listCache;
};

// One pool for every sample's data: 1 MiB base blocks, 1 KiB at least, locked in memory.
extern zxDynamicBlockAlloc<unsigned char, 1 << 20, 1 << 10> soundCacheAllocator;

// [SECTION] Wave files

class zxWaveFile {
public:
	zxWaveFile() = default;
	~zxWaveFile();

	// 0 on success, -1 on failure (with the file closed); prefers the ".ogg" twin.
	int Open(const char *strFileName, waveformatex_t *pwfx);
	int OpenOGG(const char *strFileName, waveformatex_t *pwfx);
	// The bytes read, or -1.
	int Read(unsigned char *pBuffer, int sizeToRead, int *sizeRead);
	int Close();
	int ResetFile();
	int Seek(int offset);

	int GetOutputSize() const { return static_cast<int>(mdwSize); }
	int GetMemorySize() const { return static_cast<int>(mMemSize); }
	time_t GetFileTime() const { return mfileTime; }

private:
	void Reset();
	int ReadMMIO();
	int ReadOGG(unsigned char *pBuffer, int bytes, int *sizeRead);
	int CloseOGG();

	waveformatex_t mpwfx = {};
	zxFile *mhmmio = nullptr;
	uint32_t mdwSize = 0;   // output size in 16-bit values, all channels
	uint32_t mMemSize = 0;  // bytes the caller must hold
	uint32_t mseekBase = 0; // file offset of the first sample value
	uint32_t mdataBytes = 0; // bytes Read hands out
	time_t mfileTime = 0;
	struct stb_vorbis *ogg = nullptr;
	unsigned char *oggData = nullptr;
	char *oggArena = nullptr;
	bool isOgg = false;
};

// Holds critical section 1, which guards every Ogg Vorbis decoder call, while it lives.
class zxVorbisLock {
public:
	zxVorbisLock() { Sys_EnterCriticalSection(CRITICAL_SECTION_ONE); }
	~zxVorbisLock() { Sys_LeaveCriticalSection(CRITICAL_SECTION_ONE); }
};

// The text of a decoder error code.
const char *Vorbis_ErrorText(int code);
// Checks the first page and the identification header of an Ogg Vorbis file before the
// decoder sees it; false with the reason when they are not a stream we play.
bool Vorbis_CheckHeader(const unsigned char *data, int length, int maxChannels, const char **why);
// The packet that starts on the page at offset, gathered over the pages it spans; false
// when the pages end first or it is longer than a header packet may be.
bool Vorbis_ReadPacket(const unsigned char *data, int length, int offset, std::vector<unsigned char> &packet);
// The working memory one Ogg Vorbis decoder is opened on; it never allocates more.
const int OGG_DECODER_ARENA = 786432;
// The most channels a stream may have for the decoder to open it.
const int OGG_MAX_OPEN_CHANNELS = 16;

// [SECTION] Sample decoders

class zxSampleDecoder {
public:
	virtual ~zxSampleDecoder() {}
	static void Init();
	static void Shutdown();
	static zxSampleDecoder *Alloc();
	static void Free(zxSampleDecoder *decoder);
	static int GetNumUsedBlocks();
	static int GetUsedBlockMemory();

	// Writes exactly sampleCount44k values at 44.1 kHz from sampleOffset44k of the sample.
	virtual void Decode(zxSoundSample *sample, int sampleOffset44k, int sampleCount44k, float *dest) = 0;
	virtual void ClearDecoder() = 0;
	virtual zxSoundSample *GetSample() const = 0;
	virtual int GetLastDecodeTime() const = 0;
};

class zxSampleDecoderLocal : public zxSampleDecoder {
public:
	void Decode(zxSoundSample *sample, int sampleOffset44k, int sampleCount44k, float *dest) override;
	void ClearDecoder() override;
	zxSoundSample *GetSample() const override { return lastSample; }
	int GetLastDecodeTime() const override { return lastDecodeTime; }

	void Clear();
	// Times the Ogg stream was moved since the decoder was cleared.
	int seeks = 0;

private:
	int DecodePCM(zxSoundSample *sample, int sampleOffset44k, int sampleCount44k, float *dest);
	int DecodeOGG(zxSoundSample *sample, int sampleOffset44k, int sampleCount44k, float *dest);
	void CloseStream();

	bool failed = false;
	int lastFormat = WAVE_FORMAT_TAG_PCM;
	zxSoundSample *lastSample = nullptr;
	int lastSampleOffset = 0;
	int lastDecodeTime = 0;
	struct stb_vorbis *stbv = nullptr;
	unsigned char *arena = nullptr;
};

// [SECTION] The sound system

class zxSoundWorldLocal;

class zxSoundSystemLocal : public zxSoundSystem {
public:
	zxSoundSystemLocal();
	~zxSoundSystemLocal() override;

	void Init() override;
	void Shutdown() override;
	bool InitHW() override;
	bool ShutdownHW() override;
	int AsyncUpdate(int inTime) override;
	int AsyncUpdateWrite(int inTime) override;
	void SetMute(bool mute) override { muted = mute; }
	int GetSoundDecoderInfo(int index, soundDecoderInfo_t &decoderInfo) override;
	zxSoundWorld *AllocSoundWorld(zxRenderWorld *rw) override;
	// The mixing thread reads the playing world inside critical section 0.
	void SetPlayingSoundWorld(zxSoundWorld *soundWorld) override {
		Sys_EnterCriticalSection();
		currentSoundWorld = soundWorld;
		Sys_LeaveCriticalSection();
	}
	zxSoundWorld *GetPlayingSoundWorld() override { return currentSoundWorld; }
	void BeginLevelLoad() override;
	void EndLevelLoad(const char *mapName) override;
	int AsyncMix(int soundTime, float *mixBuffer) override;
	void PrintMemInfo(MemInfo_t *mi) override;
	int IsEFXAvailable() override;
	const char *GetAllDeviceNames() override;
	soundOutputInfo_t GetOutputInfo() override;
	const char *GetReverbName(int reverb) override;
	int GetNumAreas() override { return mapReverb.Num(); }
	int GetReverb(int area) override { return mapReverb.GetAreaIndex(area); }
	bool SetReverb(int area, const char *reverbName, const char *fileName) override;
	bool CheckOpenALDeviceAndRecoverIfNeeded() override;
	cinData_t ImageForTime(int milliseconds, bool waveform) override;

	// Subtitles: the table of every shader's lines, and the lines due now carried from the
	// mixing side (sb_) to the main thread (sf_) under critical section 3.
	int GetSubtitleIndex(const char *soundName) override;
	void SetSubtitleData(int subIndex, int subNum, const char *subText, float subTime, int subChannel) override;
	soundSubtitle_s *GetSubtitle(int subIndex, int subNum) override;
	soundSubtitleList_s *GetSubtitleList(int subIndex) override;
	void SF_ShowSubtitle() override;
	struct sb_soundSubtitle_s {
		int subIndex;
		int subNum;
		const soundSubtitle_s *subtitle;
		int endTime; // sound milliseconds (sound time / 44) after which the line goes
	};
	// Queues the due lines of every audible channel of the playing world (mixing side).
	void SB_SetupSubtitle();
	bool SB_AppendSubtitle(const zxSoundChannel *chan);
	// The mixing side hands a line over (data) or drops the expired ones (no data); the main
	// thread takes the queue when it changed.
	bool SFB_HandleSubtitle(bool fromBackEnd, const sb_soundSubtitle_s *data);
	bool SB_ContainsSubtitle(const soundSubtitle_s *sub) const;
	void SB_HideSubtitle() { SFB_HandleSubtitle(true, nullptr); }
	void ClearSubtitleQueues();
	// Frees every list and line; the queues must be empty or about to be cleared.
	void FreeSubtitles();
	void ListSubtitles(const char *soundName) const;

	zxList<soundSubtitleList_s *> soundSubtitleList;
	zxList<sb_soundSubtitle_s> sb_subtitleQueue;
	bool sfb_subtitleChanged = false;
	zxList<const soundSubtitle_s *> sf_subtitleQueue;
	// The level image's held peaks (one per speaker, or per column of the waveform) and the
	// platform milliseconds until which each holds.
	int meterTops[256] = {};
	int meterTopsTime[256] = {};

	int GetCurrent44kHzTime() const;
	// The playing world when it is one of ours.
	zxSoundWorldLocal *PlayingWorld() const;
	float dB2Scale(float dB) const;
	static int SamplesToMilliseconds(int samples) { return samples / (PRIMARYFREQ / 1000); }
	static int MillisecondsToSamples(int ms) { return ms * (PRIMARYFREQ / 1000); }
	ALuint AllocOpenALSource(zxSoundChannel *chan, bool looping, bool stereo);
	void FreeOpenALSource(ALuint handle);
	bool CheckDeviceAndRecoverIfNeeded();
	bool ResetALDevice();
	// Fills at most six entries; the list ends with two zeros.
	void SetAlcAttrList(ALCint attrList[6]) const;

	zxSoundCache *soundCache = nullptr;
	zxSoundWorld *currentSoundWorld = nullptr;
	int olddwCurrentWritePos = 0;
	int buffers = 0;
	// Written by the mixing thread, read by the main thread.
	std::atomic<int> CurrentSoundTime{ 0 };
	unsigned nextWriteBlock = 0xffffffff;
	float realAccum[6 * MIXBUFFER_SAMPLES + 16];
	float *finalMixBuffer = nullptr;
	// Set by the main thread while the mixing thread reads them.
	std::atomic<bool> isInitialized{ false };
	std::atomic<bool> muted{ false };
	std::atomic<bool> shutdown{ false };
	struct {
		int rinuse;
		int runs;
		int timeinprocess;
		int missedWindow;
		int missedUpdateWindow;
		int activeSounds;
	} soundStats = {};
	unsigned char *graph = nullptr;
	float volumesDB[1200];
	ALCdevice *openalDevice = nullptr;
	ALCcontext *openalContext = nullptr;
	int openalSourceCount = 0;
	openalSource_t openalSources[MAX_OPENAL_SOURCES];
	LPALCRESETDEVICESOFT alcResetDeviceSOFT = nullptr;
	// The reverb calls, null without EFX.
	LPALGENEFFECTS alGenEffects = nullptr;
	LPALDELETEEFFECTS alDeleteEffects = nullptr;
	LPALISEFFECT alIsEffect = nullptr;
	LPALEFFECTI alEffecti = nullptr;
	LPALEFFECTF alEffectf = nullptr;
	LPALEFFECTFV alEffectfv = nullptr;
	LPALGENFILTERS alGenFilters = nullptr;
	LPALDELETEFILTERS alDeleteFilters = nullptr;
	LPALISFILTER alIsFilter = nullptr;
	LPALFILTERI alFilteri = nullptr;
	LPALFILTERF alFilterf = nullptr;
	LPALGENAUXILIARYEFFECTSLOTS alGenAuxiliaryEffectSlots = nullptr;
	LPALDELETEAUXILIARYEFFECTSLOTS alDeleteAuxiliaryEffectSlots = nullptr;
	LPALISAUXILIARYEFFECTSLOT alIsAuxiliaryEffectSlot = nullptr;
	LPALAUXILIARYEFFECTSLOTI alAuxiliaryEffectSloti = nullptr;
	LPALAUXILIARYEFFECTSLOTF alAuxiliaryEffectSlotf = nullptr;
	int resetRetryCount = 0;
	unsigned lastCheckTime = 0;
	bool efxloaded = false;
	// The map's reverb effects and its area table, both emptied before every level.
	zxEFXFile EFXDatabase;
	zxMapReverb mapReverb;
	// Counts the level loads that emptied the effects; the mixing thread reads it.
	std::atomic<int> efxGeneration{ 0 };
	int worldsMade = 0;

	static bool useEFXReverb;
	static int EFXAvailable;
	static bool alHRTFavailable;
	static bool alOutputLimiterAvailable;
	static bool alEnumerateAllAvailable;
	static bool alIsDisconnectAvailable;
	static bool alOutputModeAvailable;

	static zxCVar s_noSound;
	static zxCVar s_device;
	static zxCVar s_maxSoundsPerShader;
	static zxCVar s_numberOfSpeakers;
	static zxCVar s_force22kHz;
	static zxCVar s_realTimeDecoding;
	static zxCVar s_useEAXReverb;
	static zxCVar s_decompressionLimit;
	static zxCVar s_alOutputLimiter;
	static zxCVar s_alHRTF;

private:
	void OpenDevice();
	// Fetches the reverb calls, or makes them all null.
	void SetEFXFunctions(bool available);
	void BuildVoicePool();
	void MixPlayingWorld(int soundTime, float *mixBuffer);
};

extern zxSoundSystemLocal soundSystemLocal;

// [SECTION] Sound worlds and emitters

// The settings of the mixing, spatialisation and effect parts.
extern zxCVar s_quadraticFalloff, s_drawSounds, s_showStartSound, s_useOcclusion, s_showLevelMeter, s_constantAmplitude, s_minVolume6, s_dotbias6, s_minVolume2, s_dotbias2, s_spatializationDecay, s_reverse, s_meterTopTime, s_volume, s_playDefaultSound, s_subFraction, s_globalFraction, s_doorDistanceAdd, s_singleEmitter, s_clipVolumes, s_slowAttenuate, s_enviroSuitCutoffFreq, s_enviroSuitCutoffQ, s_reverbTime, s_reverbFeedback, s_enviroSuitVolumeScale, s_skipVantrelFX, s_alReverbGain, s_scaleDownAndClamp;


enum removeStatus_t {
	REMOVE_STATUS_INVALID = -1,
	REMOVE_STATUS_ALIVE = 0,
	REMOVE_STATUS_WAITSAMPLEFINISHED = 1,
	REMOVE_STATUS_SAMPLEFINISHED = 2
};

class zxSoundWorldLocal;

class zxSoundEmitterLocal : public zxSoundEmitter {
public:
	zxSoundEmitterLocal();
	~zxSoundEmitterLocal() override;

	void Free(bool immediate) override;
	void UpdateEmitter(const zxVec3 &origin, int listenerId, const soundShaderParms_t *parms) override;
	int StartSound(const zxSoundShader *shader, const int channel, float diversity = 0.0f, int shaderFlags = 0,
				   bool allowSlow = true) override;
	void ModifySound(const int channel, const soundShaderParms_t *parms) override;
	void StopSound(const int channel) override;
	void FadeSound(const int channel, float to, float over) override;
	void ModifySound(zxSoundShader *shader, const int slot, const qvSoundShaderParmsModifier &modifier) override;
	soundShaderParms_t *GetSoundParms(zxSoundShader *shader, const int slot) override;
	float CurrentAmplitude(const int channel) override { return 0.0f; }
	float CurrentVoiceAmplitude(const int channel) override { return 0.0f; }
	bool CurrentlyPlaying() const override { return playing; }
	float CurrentAmplitude() override;
	int Index() const override { return index; }

	void Clear();
	void PauseAll();
	void UnPauseAll();
	static void OverrideParms(const soundShaderParms_t *base, const soundShaderParms_t *over,
							  soundShaderParms_t *out);
	void CheckForCompletion(int current44kHzTime);
	// The slow-motion state of a channel by its index among the eight.
	zxSlowChannel GetSlowChannel(const zxSoundChannel *chan) const { return slowChannels[chan - channels]; }
	void SetSlowChannel(const zxSoundChannel *chan, const zxSlowChannel &slow) { slowChannels[chan - channels] = slow; }
	void ResetSlowChannel(const zxSoundChannel *chan) { slowChannels[chan - channels].Reset(); }
	// Distances to the listener (metres) and the point the sound is heard from, through the
	// render world's portals when the emitter stands in another area.
	void Spatialize(const zxVec3 &listenerPos, int listenerArea, zxRenderWorld *renderWorld);

	zxSoundWorldLocal *soundWorld = nullptr;
	int index = 0;
	removeStatus_t removeStatus = REMOVE_STATUS_SAMPLEFINISHED;
	zxVec3 origin = zxVec3(0.0f, 0.0f, 0.0f);
	int listenerId = 0;
	soundShaderParms_t parms = {};
	float maxDistance = 10.0f;
	int lastValidPortalArea = -1;
	bool playing = false;
	bool hasShakes = false;
	zxVec3 spatializedOrigin = zxVec3(0.0f, 0.0f, 0.0f);
	float realDistance = 0.0f;
	float distance = 0.0f;
	zxSoundChannel channels[SOUND_MAX_CHANNELS];
	// The slow-motion state of the channel with the same index.
	zxSlowChannel slowChannels[SOUND_MAX_CHANNELS];
	int ampTime = 0;
	float amplitude = 0.0f;
};

// The areas already on the portal walk's path, newest first.
struct soundPortalTrace_t {
	int portalArea;
	const soundPortalTrace_t *prevStack;
};

// Sound crosses at most this many portals on its way to the listener.
const int MAX_PORTAL_DEPTH = 10;

class zxSoundWorldLocal : public zxSoundWorld {
public:
	zxSoundWorldLocal();
	~zxSoundWorldLocal() override;

	void ClearAllSoundEmitters() override;
	void StopAllSounds() override;
	zxSoundEmitter *AllocSoundEmitter() override;
	zxSoundEmitter *EmitterForIndex(int index) override;
	void PlaceListener(const zxVec3 &origin, const zxMat3 &axis, const int listenerId, const int gameTime,
					   const zxStr &areaName) override;
	void FadeSoundClasses(const int soundClass, const float to, const float over) override;
	void PlayShaderDirectly(const char *name, int channel = -1) override;
	void RegisterLocation(int area, const char *name) override {}
	void ClearAreaLocations() override {}
	void StartWritingDemo(zxDemoFile *demo) override;
	void StopWritingDemo() override { writeDemo = nullptr; }
	void ProcessDemoCommand(zxDemoFile *demo) override;
	void Pause() override;
	void UnPause() override;
	bool IsPaused() override { return pause44kHz >= 0; }
	void AVIOpen(const char *path, const char *name) override;
	void AVIClose() override;
	void WriteToSaveGame(zxFile *savefile) override;
	void ReadFromSaveGame(zxFile *savefile) override;
	virtual void ReadFromSaveGameSoundChannel(zxFile *saveGame, zxSoundChannel *ch);
	virtual void ReadFromSaveGameSoundShaderParams(zxFile *saveGame, soundShaderParms_t *params);
	virtual void WriteToSaveGameSoundChannel(zxFile *saveGame, zxSoundChannel *ch);
	virtual void WriteToSaveGameSoundShaderParams(zxFile *saveGame, soundShaderParms_t *params);
	void SetSlowmo(bool active) override { slowmoActive = active; }
	void SetSlowmoSpeed(float speed) override { slowmoSpeed = speed; }
	void SetEnviroSuit(bool active) override { enviroSuitActive = active; }
	void SetAeloWalkEffect(bool active) override {}
	void SetVoiceDucker(bool active) override {}

	void Init(zxRenderWorld *renderWorld);
	void Shutdown();
	void ForegroundUpdate(int current44kHzTime);
	// ForegroundUpdate's halves: completion, placing and debug drawing inside the section; the
	// level meter's picture outside it.
	void SpatializeEmitters(int current44kHzTime);
	void ShowLevelMeter();
	void OffsetSoundTime(int offset44kHz);
	zxSoundEmitterLocal *AllocLocalSoundEmitter();
	void MixLoop(int current44kHz, int numSpeakers, float *finalMixBuffer);
	// One capture block when game time is a block ahead of it.
	void AVIUpdate();
	bool IsCapturing() const { return fpa[0] != nullptr; }
	// The demo being written with the command's tag and code already in it; null when the
	// world records none.
	zxDemoFile *DemoRecord(int command) const;
	// Puts the effect of the listener's area into the listener's slot; none found keeps the last.
	void SetListenerReverb();
	void AddChannelContribution(zxSoundEmitterLocal *sound, zxSoundChannel *chan, int current44kHz, int numSpeakers,
								float *finalMixBuffer);
	// The sound time a start or fade is scheduled from: one block after now.
	int ScheduleTime() const;
	// One step of the walk from the emitter's area towards the listener's: keeps in the
	// emitter's distance (world units here) and apparent origin the shortest path found.
	// The software mixer's part of a channel: its next block into the mix buffer with the
	// speakers' gains ramping from the last block's.
	void MixSoftware(zxSoundEmitterLocal *sound, zxSoundChannel *chan, int current44kHz, int numSpeakers,
					 float *finalMixBuffer, float volume, bool omni, const zxVec3 &position, float spatialize);
	// The software mixer's gains of the six speakers (two used with stereo output).
	static void CalcEars(int numSpeakers, const zxVec3 &spatializedOrigin, const zxVec3 &listenerPos,
						 const zxMat3 &listenerAxis, float ears[6], float spatialize);
	// The amplitude (0 to 2) of an emitter's sound over 512 samples from localTime; without a
	// listener position, unattenuated.
	float FindAmplitude(zxSoundEmitterLocal *sound, int localTime, const zxVec3 *listenerPosition, int channel,
						bool shakesOnly);
	float CurrentShakeAmplitudeForPosition(const int time, const zxVec3 &listenerPosition) override;
	void ResolveOrigin(int stackDepth, const soundPortalTrace_t *prevStack, int soundArea, float dist,
					   const zxVec3 &soundOrigin, zxSoundEmitterLocal *def);
	// The fewest portals from each area to the listener's, counted before a walk (above the
	// walk's depth when there are more): a path that cannot reach the listener with the
	// portals it has left is not followed.
	void CountPortalsToListener();
	std::vector<int> portalsToListener;
	std::vector<int> portalQueue;

	zxRenderWorld *rw = nullptr;
	zxDemoFile *writeDemo = nullptr;
	zxMat3 listenerAxis;
	zxVec3 listenerPos = zxVec3(0.0f, 0.0f, 0.0f);
	int listenerPrivateId = 0;
	zxVec3 listenerQU = zxVec3(0.0f, 0.0f, 0.0f);
	int listenerArea = 0;
	zxStr listenerAreaName;
	ALuint listenerEffect = 0;
	int listenerEffectGeneration = 0;
	ALuint listenerSlot = 0;
	bool listenerAreFiltersInitialized = false;
	ALuint listenerFilters[2] = {};
	float listenerSlotReverbGain = 1.0f;
	int gameMsec = 0;
	int game44kHz = 0;
	int pause44kHz = -1;
	int lastAVI44kHz = 0;
	zxList<zxSoundEmitterLocal *> emitters;
	zxSoundFade soundClassFade[SOUND_MAX_CLASSES];
	zxSoundEmitterLocal *localSound = nullptr;
	bool slowmoActive = false;
	float slowmoSpeed = 0.0f;
	bool enviroSuitActive = false;
	// The raw capture files of each speaker, open from AVIOpen to AVIClose.
	zxFile *fpa[6] = {};
	zxStr aviDemoPath;
	zxStr aviDemoName;
	// The speaker count the capture opened its files for, kept until it closes.
	int aviSpeakers = 2;
};

// The sound commands of a demo stream, each after the DS_SOUND tag.
enum soundDemoCommand_t {
	SCMD_STATE,
	SCMD_PLACE_LISTENER,
	SCMD_ALLOC_EMITTER,
	SCMD_FREE,
	SCMD_UPDATE,
	SCMD_START,
	SCMD_MODIFY,
	SCMD_STOP,
	SCMD_FADE
};

// The platform's millisecond clock as the sound system reads it; tests may replace it.
extern unsigned (*Snd_Milliseconds)();
// Where subtitle lines are shown: the session's subtitle GUI; tests may replace them.
extern void (*Snd_ShowSubtitle)(const zxList<zxStr> &lines);
extern void (*Snd_HideSubtitle)();

#endif
