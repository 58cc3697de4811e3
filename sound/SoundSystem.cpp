// The sound system: the OpenAL device and context, the voice pool, the 44.1 kHz clock, the
// decibel table, the device watchdog and the sound commands that need only the device and
// the sample cache.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "sound/SoundLocal.h"
#include "sound/SoundShader.h"
#include "sys/Sys.h"

// Everything here hangs on one object whose state decides what each call may do. Init fills the
// tables and opens the device, which yields the context, sample cache and voices; InitHW then
// raises isInitialized, and until that happens the mix calls, the level-load calls and the public
// watchdog return early. One of three mix entry points passes a sample time to the playing world
// and stores it in CurrentSoundTime, which the rest reads as the present. During a mix, channels
// borrow sources from the voice pool. ShutdownHW stops mixing but keeps the device; Shutdown calls
// it first and then releases everything.
zxSoundSystemLocal soundSystemLocal;

// Time is read through this pointer throughout the code below, so a different clock can be put in
// its place. The inTime handed to AsyncUpdate and AsyncUpdateWrite has to come from the same
// clock, because both subtract it from a fresh reading to report how long they took.
unsigned (*Snd_Milliseconds)() = Sys_Milliseconds;

bool zxSoundSystemLocal::useEFXReverb = false;
// Three states: -1 until a device has been opened and asked, then 1 with EFX or 0 without. With
// s_noSound set it stays at -1.
int zxSoundSystemLocal::EFXAvailable = -1;
bool zxSoundSystemLocal::alHRTFavailable = false;
bool zxSoundSystemLocal::alOutputLimiterAvailable = false;
bool zxSoundSystemLocal::alEnumerateAllAvailable = false;
bool zxSoundSystemLocal::alIsDisconnectAvailable = false;
bool zxSoundSystemLocal::alOutputModeAvailable = false;

namespace {
// Gives a plain function whose range is fixed by the template arguments, since the completion
// callback receives only the command arguments and has no other way to learn the bounds.
template<int min, int max>
void CompleteIntegers(const zxCmdArgs &args, void (*callback)(const char *s)) {
	zxCmdSystem::ArgCompletion_Integer<min, max>(args, callback);
}
} // namespace

#if defined(NORV_DEDICATED)
// Being read-only at 1, this makes Init skip OpenDevice, so there is no context, no sample cache
// and no voice pool, and InitHW returns false.
zxCVar zxSoundSystemLocal::s_noSound("s_noSound", "1", CVAR_SOUND | CVAR_BOOL | CVAR_ROM, "");
zxCVar zxSoundSystemLocal::s_useEAXReverb("s_useEAXReverb", "0", CVAR_SOUND | CVAR_BOOL | CVAR_ROM,
										  "EFX not available in this build");
zxCVar zxSoundSystemLocal::s_decompressionLimit("s_decompressionLimit", "6", CVAR_SOUND | CVAR_INTEGER | CVAR_ROM,
												"specifies maximum uncompressed sample length in seconds");
#else
zxCVar zxSoundSystemLocal::s_noSound("s_noSound", "0", CVAR_SOUND | CVAR_BOOL | CVAR_NOCHEAT, "");
zxCVar zxSoundSystemLocal::s_useEAXReverb("s_useEAXReverb", "1", CVAR_SOUND | CVAR_ARCHIVE | CVAR_BOOL,
										  "use EFX reverb");
zxCVar zxSoundSystemLocal::s_decompressionLimit("s_decompressionLimit", "6",
												CVAR_SOUND | CVAR_ARCHIVE | CVAR_INTEGER,
												"specifies maximum uncompressed sample length in seconds");
#endif
// Read when the device is opened. An empty value and "default" in any letter case both mean the
// system's default device.
zxCVar zxSoundSystemLocal::s_device("s_device", "default", CVAR_SOUND | CVAR_ARCHIVE | CVAR_NOCHEAT,
									"the audio device to use ('default' for the default audio device)");
zxCVar zxSoundSystemLocal::s_maxSoundsPerShader("s_maxSoundsPerShader", "0", CVAR_SOUND | CVAR_ARCHIVE, "", 0, 10,
												CompleteIntegers<0, 10>);
zxCVar zxSoundSystemLocal::s_numberOfSpeakers("s_numberOfSpeakers", "2", CVAR_SOUND | CVAR_ARCHIVE,
											  "number of speakers");
zxCVar zxSoundSystemLocal::s_force22kHz("s_force22kHz", "0", CVAR_SOUND | CVAR_BOOL, "");
zxCVar zxSoundSystemLocal::s_realTimeDecoding("s_realTimeDecoding", "1", CVAR_SOUND | CVAR_BOOL | CVAR_INIT, "");
// Numbers below 0 leave the choice to OpenAL, 0 disables and anything above 0 enables. The
// watchdog notices a change to this variable or to s_alHRTF and resets the device to apply it,
// provided the device can be reset.
zxCVar zxSoundSystemLocal::s_alOutputLimiter(
	"s_alOutputLimiter", "-1", CVAR_SOUND | CVAR_ARCHIVE | CVAR_INTEGER | CVAR_NEW,
	"Configure OpenAL's output-limiter. 0: Disable, 1: Enable, -1: Let OpenAL decide (default)");
zxCVar zxSoundSystemLocal::s_alHRTF("s_alHRTF", "-1", CVAR_SOUND | CVAR_ARCHIVE | CVAR_INTEGER | CVAR_NEW,
									"Enable HRTF for better surround sound with stereo *headphones*. 0: Disable, 1: "
									"Enable, -1: Let OpenAL decide (default)");

// The variables the mixing, spatialisation and effect parts read; registered here so that
// settings and menus find them from the start.
zxCVar s_quadraticFalloff("s_quadraticFalloff", "1", CVAR_SOUND | CVAR_BOOL, "");
zxCVar s_drawSounds("s_drawSounds", "0", CVAR_SOUND | CVAR_INTEGER, "", 0, 2, CompleteIntegers<0, 2>);
zxCVar s_showStartSound("s_showStartSound", "0", CVAR_SOUND | CVAR_BOOL, "");
zxCVar s_useOcclusion("s_useOcclusion", "1", CVAR_SOUND | CVAR_BOOL, "");
zxCVar s_showLevelMeter("s_showLevelMeter", "0", CVAR_SOUND | CVAR_BOOL, "");
zxCVar s_constantAmplitude("s_constantAmplitude", "-1", CVAR_SOUND | CVAR_FLOAT, "");
zxCVar s_minVolume6("s_minVolume6", "0", CVAR_SOUND | CVAR_FLOAT, "");
zxCVar s_dotbias6("s_dotbias6", "0.8", CVAR_SOUND | CVAR_FLOAT, "");
zxCVar s_minVolume2("s_minVolume2", "0.25", CVAR_SOUND | CVAR_FLOAT, "");
zxCVar s_dotbias2("s_dotbias2", "1.1", CVAR_SOUND | CVAR_FLOAT, "");
zxCVar s_spatializationDecay("s_spatializationDecay", "2", CVAR_SOUND | CVAR_ARCHIVE | CVAR_FLOAT, "");
zxCVar s_reverse("s_reverse", "0", CVAR_SOUND | CVAR_ARCHIVE | CVAR_BOOL, "");
zxCVar s_meterTopTime("s_meterTopTime", "2000", CVAR_SOUND | CVAR_ARCHIVE | CVAR_INTEGER, "");
// The console name is s_volume_dB, unlike the C++ name, so configurations and menus have to use
// the former.
zxCVar s_volume("s_volume_dB", "0", CVAR_SOUND | CVAR_ARCHIVE | CVAR_FLOAT, "volume in dB");
zxCVar s_playDefaultSound("s_playDefaultSound", "1", CVAR_SOUND | CVAR_ARCHIVE | CVAR_BOOL,
						  "play a beep for missing sounds");
zxCVar s_subFraction("s_subFraction", "0.75", CVAR_SOUND | CVAR_ARCHIVE | CVAR_FLOAT, "volume to subwoofer in 5.1");
zxCVar s_globalFraction("s_globalFraction", "0.8", CVAR_SOUND | CVAR_ARCHIVE | CVAR_FLOAT,
						"volume to all speakers when not spatialized");
zxCVar s_doorDistanceAdd("s_doorDistanceAdd", "150", CVAR_SOUND | CVAR_ARCHIVE | CVAR_FLOAT,
						 "reduce sound volume with this distance when going through a door");
zxCVar s_singleEmitter("s_singleEmitter", "0", CVAR_SOUND | CVAR_INTEGER, "mute all sounds but this emitter");
zxCVar s_clipVolumes("s_clipVolumes", "1", CVAR_SOUND | CVAR_BOOL, "");
zxCVar s_slowAttenuate("s_slowAttenuate", "1", CVAR_SOUND | CVAR_BOOL,
					   "slowmo sounds attenuate over shorted distance");
zxCVar s_enviroSuitCutoffFreq("s_enviroSuitCutoffFreq", "2000", CVAR_SOUND | CVAR_FLOAT, "");
zxCVar s_enviroSuitCutoffQ("s_enviroSuitCutoffQ", "2", CVAR_SOUND | CVAR_FLOAT, "");
zxCVar s_reverbTime("s_reverbTime", "1000", CVAR_SOUND | CVAR_FLOAT, "");
zxCVar s_reverbFeedback("s_reverbFeedback", "0.333", CVAR_SOUND | CVAR_FLOAT, "");
zxCVar s_enviroSuitVolumeScale("s_enviroSuitVolumeScale", "0.9", CVAR_SOUND | CVAR_FLOAT, "");
zxCVar s_skipVantrelFX("s_skipVantrelFX", "0", CVAR_SOUND | CVAR_BOOL, "");
zxCVar s_alReverbGain("s_alReverbGain", "0.5", CVAR_SOUND | CVAR_ARCHIVE | CVAR_FLOAT | CVAR_NEW,
					  "reduce reverb strength (0.0 to 1.0)", 0.0f, 1.0f);
zxCVar s_scaleDownAndClamp("s_scaleDownAndClamp", "1", CVAR_SOUND | CVAR_ARCHIVE | CVAR_BOOL | CVAR_NEW,
						   "Clamp and reduce volume of all sounds to prevent clipping or temporary downscaling by "
						   "OpenAL. When disabling this, you probably want to explicitly disable s_alOutputLimiter");

// [SECTION] Commands

namespace {
void ListSounds_f(const zxCmdArgs &args) {
	// The commands are registered even when no device was opened, and the cache exists only with a
	// context, hence the test.
	zxSoundCache *cache = soundSystemLocal.soundCache;
	if (!cache) {
		common->Printf("No sound.\n");
		return;
	}
	const char *filter = args.Argc() > 1 ? args.Argv(1) : nullptr;
	int totalSounds = 0;
	int totalSamples = 0;
	int totalMemory = 0;
	for (int i = 0; i < cache->GetNumObjects(); i++) {
		const zxSoundSample *sample = cache->GetObject(i);
		if (!sample || (filter && sample->name.Find(filter, false) < 0)) {
			continue;
		}
		// A sample that is both defaulted and purged is shown as defaulted.
		const char *state = sample->defaultSound ? "(DEFAULTED)" : sample->purged ? "(PURGED)" : "";
		common->Printf("%s %dkHz %6dms %5dkB %4s %s%s\n", sample->objectInfo.nChannels == 2 ? "ST" : "  ",
					   static_cast<int>(sample->objectInfo.nSamplesPerSec / 1000), sample->LengthIn44kHzSamples() / 44,
					   sample->objectMemSize >> 10,
					   sample->objectInfo.wFormatTag == WAVE_FORMAT_TAG_OGG ? "OGG" : "WAV", sample->name.c_str(),
					   state);
		totalSounds++;
		// Purged samples are counted as sounds but add nothing to the sizes. Of the others, those
		// held in a hardware buffer are left out of the system memory total.
		if (!sample->purged) {
			totalSamples += sample->objectSize;
			if (!sample->hardwareBuffer) {
				totalMemory += sample->objectMemSize;
			}
		}
	}
	common->Printf("%8d total sounds\n", totalSounds);
	common->Printf("%8d total samples loaded\n", totalSamples);
	common->Printf("%8d kB total system memory used\n", totalMemory >> 10);
}

void ReloadSounds_f(const zxCmdArgs &args) {
	if (!soundSystemLocal.soundCache) {
		return;
	}
	// The mix calls skip the world while muted, so it is not mixed while its samples are being
	// replaced.
	soundSystemLocal.SetMute(true);
	// Exactly one argument, whatever its text, passes true to the cache.
	soundSystemLocal.soundCache->ReloadSounds(args.Argc() == 2);
	soundSystemLocal.SetMute(false);
	common->Printf("sound: changed sounds reloaded\n");
}

// Cycles the state set by ShutdownHW and InitHW. The OpenAL device, its context, the voices and
// the sample cache are kept, as opening them belongs to Init and releasing them to Shutdown.
void Restart_f(const zxCmdArgs &args) {
	soundSystemLocal.SetMute(true);
	soundSystemLocal.ShutdownHW();
	soundSystemLocal.InitHW();
	soundSystemLocal.SetMute(false);
}

void ListSubtitles_f(const zxCmdArgs &args) {
	soundSystemLocal.ListSubtitles(args.Argc() > 1 ? args.Argv(1) : nullptr);
}

void TestSound_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("Usage: testSound <file>\n");
		return;
	}
	if (zxSoundWorld *world = soundSystemLocal.GetPlayingSoundWorld()) {
		world->PlayShaderDirectly(args.Argv(1), -1);
	}
}

// A null sample reads as "WAV", so a waiting decoder whose channel has no lead-in still prints a
// complete line.
const char *FormatName(const zxSoundSample *sample) {
	return sample && sample->objectInfo.wFormatTag == WAVE_FORMAT_TAG_OGG ? "OGG" : "WAV";
}

void ListSoundDecoders_f(const zxCmdArgs &args) {
	const zxSoundWorldLocal *world = soundSystemLocal.PlayingWorld();
	int waiting = 0;
	int active = 0;
	const int emitterCount = world ? world->emitters.Num() : 0;
	// Two passes over the same channels group the output: first decoders that hold no sample yet,
	// then those that do. Each group has its own counter, which numbers its lines and feeds the
	// totals below.
	for (int pass = 0; pass < 2; pass++) {
		for (int e = 0; e < emitterCount; e++) {
			const zxSoundEmitterLocal *emitter = world->emitters[e];
			if (!emitter) {
				continue;
			}
			for (const zxSoundChannel &chan : emitter->channels) {
				if (!chan.decoder) {
					continue;
				}
				const zxSoundSample *sample = chan.decoder->GetSample();
				if (pass == 0 && !sample) {
					const zxSoundSample *leadin = chan.leadinSample;
					common->Printf("%3d waiting %s: %s\n", waiting++, FormatName(leadin),
								   leadin ? leadin->name.c_str() : "");
				} else if (pass == 1 && sample) {
					// 64-bit arithmetic keeps the multiplication by 100 below from overflowing on
					// long sounds.
					const long long local =
						static_cast<long long>(soundSystemLocal.GetCurrent44kHzTime()) - chan.trigger44kHzTime;
					// The sample's length counts the samples of all channels, while the clock
					// counts one per moment, so it is divided by the channel count. The lower
					// bound of 1 avoids dividing by zero.
					const long long length =
						sample->LengthIn44kHzSamples() / std::max<int>(1, sample->objectInfo.nChannels);
					long long percent = 100;
					// Catches an empty sample before its length is used as a divisor.
					if (length <= 0) {
						percent = 100;
					} else if (local > length) {
						// Past its end, a loop shows its place in the current round and a one-shot
						// shows 100. With a length of 44100 and 110250 elapsed, a loop has 22050
						// left over after two rounds and prints 50%.
						percent = (chan.parms.soundShaderFlags & SSF_LOOPING) ? (local % length) * 100 / length : 100;
					} else {
						percent = local * 100 / length;
					}
					common->Printf("%3d decoding %3d%% %s: %s\n", active++, static_cast<int>(percent),
								   FormatName(sample), sample->name.c_str());
				}
			}
		}
	}
	common->Printf("%d decoders\n", waiting + active);
	common->Printf("%d waiting decoders\n", waiting);
	common->Printf("%d active decoders\n", active);
	common->Printf("%d kB decoder memory in %d blocks\n", zxSampleDecoder::GetUsedBlockMemory() >> 10,
				   zxSampleDecoder::GetNumUsedBlocks());
}
} // namespace

// [SECTION] Start-up and close-down

zxSoundSystemLocal::zxSoundSystemLocal() {
	memset(realAccum, 0, sizeof(realAccum));
	memset(volumesDB, 0, sizeof(volumesDB));
	memset(openalSources, 0, sizeof(openalSources));
}

// Puts the object in its starting state, builds the decibel table, opens the device unless sound
// is off, and registers the commands. It leaves isInitialized false: nothing is mixed until InitHW
// succeeds.
void zxSoundSystemLocal::Init() {
	common->Printf("----- Initializing OpenAL -----\n");
	isInitialized = false;
	muted = false;
	shutdown = false;
	olddwCurrentWritePos = 0;
	buffers = 0;
	CurrentSoundTime = 0;
	// Marks that no block has been mixed yet; AsyncUpdate then takes whichever block the clock is
	// in as its first.
	nextWriteBlock = 0xffffffff;
	soundCache = nullptr;
	currentSoundWorld = nullptr;
	graph = nullptr;
	alcResetDeviceSOFT = nullptr;
	resetRetryCount = 0;
	lastCheckTime = 0;
	memset(&soundStats, 0, sizeof(soundStats));
	ClearSubtitleQueues();
	// Rounds the address up to a multiple of 16, so an address ending in 4 moves on by 12 bytes.
	// This can skip up to 15 bytes, which realAccum needs to have spare. The pointer aims into
	// this very object, so a copy of the object would still point at the original's buffer.
	finalMixBuffer = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(realAccum) + 15) & ~uintptr_t(15));

	// Entry k holds the scale for (k - 600) / 10 dB, with 6 dB doubling the amplitude: entry 600
	// is 1, entry 660 is 2 and entry 540 is 0.5. The first entry is the same formula's value at
	// -60 dB, 2 to the power -10.
	volumesDB[0] = 1.0f / 1024.0f;
	for (int k = 1; k < 1200; k++) {
		volumesDB[k] = powf(2.0f, static_cast<float>(k - 600) * 0.1f * 0.16666667f);
	}

	if (s_noSound.GetBool()) {
		common->Printf("Sound disabled with s_noSound 1 !\n");
		openalDevice = nullptr;
		openalContext = nullptr;
	} else {
		OpenDevice();
	}

	cmdSystem->AddCommand("listSounds", ListSounds_f, CMD_FL_SOUND, "lists all sounds");
	cmdSystem->AddCommand("listSoundDecoders", ListSoundDecoders_f, CMD_FL_SOUND, "list active sound decoders");
	cmdSystem->AddCommand("listSubtitles", ListSubtitles_f, CMD_FL_SOUND, "lists all subtitles of sounds");
	cmdSystem->AddCommand("reloadSounds", ReloadSounds_f, CMD_FL_SOUND | CMD_FL_CHEAT, "reloads all sounds");
	cmdSystem->AddCommand("testSound", TestSound_f, CMD_FL_SOUND | CMD_FL_CHEAT, "tests a sound",
						  zxCmdSystem::ArgCompletion_SoundName);
	cmdSystem->AddCommand("s_restart", Restart_f, CMD_FL_SOUND, "restarts the sound system");
}

// Opens the named device or falls back to the default one, asks for its extensions, creates the
// context and builds what depends on it. On failure both openalDevice and openalContext end up
// null, which InitHW, Shutdown and GetOutputInfo rely on: a device that is not null implies a
// context.
void zxSoundSystemLocal::OpenDevice() {
	common->Printf("Setup OpenAL device and context\n");
	const char *device = s_device.GetString();
	const bool requested = device[0] != '\0' && zxStr::Icmp(device, "default") != 0;
	alEnumerateAllAvailable = openal.alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") != ALC_FALSE;

	// Without the enumeration extension the name cannot be checked beforehand, so it is simply
	// tried. With it, the name has to appear in the list, ignoring case.
	bool openByName = requested;
	if (alEnumerateAllAvailable) {
		const char *list = openal.alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
		if (list) {
			bool found = false;
			// The list is a run of zero-terminated names closed by an empty one, so each step
			// jumps over a name and its terminator.
			for (const char *entry = list; *entry; entry += strlen(entry) + 1) {
				const bool active = requested && zxStr::Icmp(entry, device) == 0;
				found = found || active;
				common->Printf("OpenAL: found device '%s'%s", entry, active ? " (ACTIVE)\n" : "\n");
			}
			openByName = requested && found;
		} else {
			openByName = false;
		}
		if (requested && !openByName) {
			common->Printf("OpenAL: device %s not found, using default\n", device);
		}
	}

	openalDevice = nullptr;
	if (openByName) {
		openalDevice = openal.alcOpenDevice(device);
		if (!openalDevice) {
			common->Printf("OpenAL: failed to open device '%s' (0x%x), trying default...\n", device,
						   openal.alcGetError(nullptr));
		}
	}
	// Reached with a null device in three cases: no name was requested, the name was not listed,
	// or opening it failed.
	if (!openalDevice) {
		openalDevice = openal.alcOpenDevice(nullptr);
	}
	if (!openalDevice) {
		common->Printf("OpenAL: failed to open default device (0x%x), disabling sound\n",
					   openal.alcGetError(nullptr));
		openalContext = nullptr;
		return;
	}

	alHRTFavailable = openal.alcIsExtensionPresent(openalDevice, "ALC_SOFT_HRTF") != ALC_FALSE;
	alIsDisconnectAvailable = openal.alcIsExtensionPresent(openalDevice, "ALC_EXT_disconnect") != ALC_FALSE;
	if (alHRTFavailable) {
		common->Printf("OpenAL: found extension for HRTF\n");
		// The reset function belongs to the HRTF extension. Where that is absent the pointer stays
		// null, and CheckDeviceAndRecoverIfNeeded takes this as the sign that nothing can be
		// recovered.
		alcResetDeviceSOFT =
			reinterpret_cast<LPALCRESETDEVICESOFT>(openal.alcGetProcAddress(openalDevice, "alcResetDeviceSOFT"));
		if (alIsDisconnectAvailable) {
			common->Printf("OpenAL: found extensions for resetting disconnected devices\n");
		}
		alOutputLimiterAvailable = openal.alcIsExtensionPresent(openalDevice, "ALC_SOFT_output_limiter") != ALC_FALSE;
		if (alOutputLimiterAvailable) {
			common->Printf("OpenAL: found extension to control output-limiter\n");
		}
	} else {
		alOutputLimiterAvailable = false;
		alcResetDeviceSOFT = nullptr;
	}
	alOutputModeAvailable = openal.alcIsExtensionPresent(openalDevice, "ALC_SOFT_output_mode") != ALC_FALSE;

	ALCint attributes[6];
	SetAlcAttrList(attributes);
	// The attributes just built already hold both settings. Clearing the flags keeps the watchdog
	// from resetting the new device for changes it already has.
	s_alHRTF.ClearModified();
	s_alOutputLimiter.ClearModified();
	openalContext = openal.alcCreateContext(openalDevice, attributes);
	if (!openalContext) {
		common->Printf("OpenAL: failed to create context (0x%x), disabling sound\n", openal.alcGetError(openalDevice));
		openal.alcCloseDevice(openalDevice);
		openalDevice = nullptr;
		return;
	}

	zxSampleDecoder::Init();
	// Created only once a context exists. InitHW requires that context too, so code that has
	// tested isInitialized may use soundCache without a null test.
	soundCache = new zxSoundCache();
	// The alGetString, alGetProcAddress and alGenSources calls that follow act on the current
	// context, so this has to come before them.
	openal.alcMakeContextCurrent(openalContext);
	const char *vendor = openal.alGetString(AL_VENDOR);
	const char *renderer = openal.alGetString(AL_RENDERER);
	const char *version = openal.alGetString(AL_VERSION);
	common->Printf("OpenAL vendor: %s\n", vendor ? vendor : "");
	common->Printf("OpenAL renderer: %s\n", renderer ? renderer : "");
	common->Printf("OpenAL version: %s\n", version ? version : "");

	if (openal.alcIsExtensionPresent(openalDevice, "ALC_EXT_EFX")) {
		common->Printf("OpenAL: found EFX extension\n");
		EFXAvailable = 1;
		SetEFXFunctions(true);
	} else {
		common->Printf("OpenAL: EFX extension not found\n");
		EFXAvailable = 0;
		// Switches the setting off too, so that the copy into useEFXReverb below comes out false.
		s_useEAXReverb.SetBool(false);
		SetEFXFunctions(false);
	}
	BuildVoicePool();
	efxloaded = false;
	useEFXReverb = s_useEAXReverb.GetBool();
}

// Looks up all EFX entry points, or sets them all to null, so no pointer from an earlier device
// remains. The generic lambda takes the type to cast to from the variable being filled. A context
// has to be current when available is true.
void zxSoundSystemLocal::SetEFXFunctions(bool available) {
	const auto fetch = [available](auto &entry, const char *name) {
		using entry_t = std::remove_reference_t<decltype(entry)>;
		entry = available ? reinterpret_cast<entry_t>(openal.alGetProcAddress(name)) : nullptr;
	};
	fetch(alGenEffects, "alGenEffects");
	fetch(alDeleteEffects, "alDeleteEffects");
	fetch(alIsEffect, "alIsEffect");
	fetch(alEffecti, "alEffecti");
	fetch(alEffectf, "alEffectf");
	fetch(alEffectfv, "alEffectfv");
	fetch(alGenFilters, "alGenFilters");
	fetch(alDeleteFilters, "alDeleteFilters");
	fetch(alIsFilter, "alIsFilter");
	fetch(alFilteri, "alFilteri");
	fetch(alFilterf, "alFilterf");
	fetch(alGenAuxiliaryEffectSlots, "alGenAuxiliaryEffectSlots");
	fetch(alDeleteAuxiliaryEffectSlots, "alDeleteAuxiliaryEffectSlots");
	fetch(alIsAuxiliaryEffectSlot, "alIsAuxiliaryEffectSlot");
	fetch(alAuxiliaryEffectSloti, "alAuxiliaryEffectSloti");
	fetch(alAuxiliaryEffectSlotf, "alAuxiliaryEffectSlotf");
}

// Creates sources one at a time until OpenAL refuses or the array is full, because the number a
// device supports is found by trying.
void zxSoundSystemLocal::BuildVoicePool() {
	openalSourceCount = 0;
	while (openalSourceCount < MAX_OPENAL_SOURCES) {
		// Drops any earlier error, which would otherwise be taken for a failure of the
		// alGenSources call below.
		openal.alGetError();
		ALuint handle = 0;
		openal.alGenSources(1, &handle);
		if (openal.alGetError() != AL_NO_ERROR) {
			break;
		}
		openalSource_t &voice = openalSources[openalSourceCount++];
		voice = {};
		voice.handle = handle;
		// Turns off OpenAL's own distance attenuation for this source, leaving loudness to the
		// gain set on it.
		openal.alSourcef(handle, AL_ROLLOFF_FACTOR, 0.0f);
	}
	common->Printf("OpenAL: found %d hardware voices\n", openalSourceCount);
	// The last sources of the array are held back from AllocOpenALSource and FreeOpenALSource,
	// which stop at this count. Shutdown adds the same number again so that they are deleted too.
	// With very few sources the count can fall below 1, and then AllocOpenALSource returns 0.
	openalSourceCount -= OPENAL_RESERVED_SOURCES;
}

// Writes key and value pairs for the extensions present, then the closing zeros. Two pairs and two
// zeros fill exactly the six slots, so another pair needs larger arrays here and in both callers.
// With only HRTF available and s_alHRTF at 1, the list is ALC_HRTF_SOFT, 1, 0, 0.
void zxSoundSystemLocal::SetAlcAttrList(ALCint attrList[6]) const {
	const auto value = [](int v) { return v < 0 ? ALC_DONT_CARE_SOFT : v == 0 ? 0 : 1; };
	int n = 0;
	if (alHRTFavailable) {
		attrList[n++] = ALC_HRTF_SOFT;
		attrList[n++] = value(s_alHRTF.GetInteger());
	}
	if (alOutputLimiterAvailable) {
		attrList[n++] = ALC_OUTPUT_LIMITER_SOFT;
		attrList[n++] = value(s_alOutputLimiter.GetInteger());
	}
	attrList[n++] = 0;
	attrList[n] = 0;
}

// Releases in reverse order of dependence: mixing, sources, sample cache, context, device. Each
// step copes with sound having been disabled, when the pointers are null and the voice count is
// zero.
void zxSoundSystemLocal::Shutdown() {
	ShutdownHW();
	EFXDatabase.Clear();
	mapReverb.Clear();
	efxloaded = false;
	// A device that is still set means BuildVoicePool ran and took the reserved sources off the
	// count.
	if (openalDevice) {
		openalSourceCount += OPENAL_RESERVED_SOURCES;
	}
	for (int i = 0; i < openalSourceCount && i < MAX_OPENAL_SOURCES; i++) {
		openal.alSourceStop(openalSources[i].handle);
		// Detaches the buffer before the cache is deleted below, as OpenAL refuses to delete a
		// buffer that is still attached to a source.
		openal.alSourcei(openalSources[i].handle, AL_BUFFER, 0);
		openal.alDeleteSources(1, &openalSources[i].handle);
		openalSources[i] = {};
	}
	openalSourceCount = 0;
	delete soundCache;
	soundCache = nullptr;
	if (openalContext) {
		// A context has to be released as the current one before it is destroyed, and destroyed
		// before its device is closed.
		openal.alcMakeContextCurrent(nullptr);
		openal.alcDestroyContext(openalContext);
	}
	if (openalDevice) {
		openal.alcCloseDevice(openalDevice);
	}
	openalContext = nullptr;
	openalDevice = nullptr;
	zxSampleDecoder::Shutdown();
}

// Lets mixing begin if Init obtained a context; returns false when sound is off or no device could
// be used. The speaker count is corrected before that test, so the variable ends up as 2 or 6 even
// without sound.
bool zxSoundSystemLocal::InitHW() {
	const int speakers = s_numberOfSpeakers.GetInteger();
	if (speakers != 2 && speakers != 6) {
		common->Warning("invalid value for s_numberOfSpeakers. Use either 2 or 6");
		s_numberOfSpeakers.SetInteger(2);
	}
	if (s_noSound.GetBool() || !openalContext) {
		return false;
	}
	s_numberOfSpeakers.SetInteger(s_numberOfSpeakers.GetInteger());
	isInitialized = true;
	shutdown = false;
	return true;
}

bool zxSoundSystemLocal::ShutdownHW() {
	if (!isInitialized) {
		return false;
	}
	// The flag makes new mix calls return at once, and the pause gives one already under way time
	// to finish before graph is freed. Freeing first could pull the memory from under it.
	shutdown = true;
	Sys_Sleep(100);
	common->Printf("Shutting down sound hardware\n");
	isInitialized = false;
	Mem_Free(graph);
	graph = nullptr;
	return true;
}

// [SECTION] The clock and the mix

int zxSoundSystemLocal::GetCurrent44kHzTime() const {
	// While the hardware is up, this is the time of the latest mix, so it advances in steps and
	// stays the same between two mixes.
	if (isInitialized) {
		return CurrentSoundTime;
	}
	return static_cast<int>(static_cast<float>(Snd_Milliseconds()) * 176.4f);
}

// Turns decibels into an amplitude factor, using the table from Init between -60 and 60 dB and
// computing larger values directly. For -6 dB the index is (-6 + 60) * 10 = 540, which holds 0.5.
// The table steps by 0.1 dB and the index is cut, not rounded. Exactly -60 dB gives 0, not the
// table's first entry.
float zxSoundSystemLocal::dB2Scale(float dB) const {
	if (dB == 0.0f) {
		return 1.0f;
	}
	// A level that is no number is silence, not an index into the table.
	if (!(dB > -60.0f)) {
		return 0.0f;
	}
	if (dB >= 60.0f) {
		return powf(2.0f, dB * 0.16666667f);
	}
	return volumesDB[static_cast<int>((dB + 60.0f) * 10.0f)];
}

void zxSoundSystemLocal::MixPlayingWorld(int soundTime, float *mixBuffer) {
	// A capturing world is mixed by its own capture, block by block.
	zxSoundWorldLocal *world = PlayingWorld();
	if (world && !world->IsCapturing()) {
		// The speaker count is read anew for each mix, so a changed setting reaches the world at
		// the next one.
		world->MixLoop(soundTime, s_numberOfSpeakers.GetInteger(), mixBuffer);
	}
}

// Meant to be called often: it mixes when the clock has entered the block it is waiting for and
// otherwise returns 0. The ring has ROOM_SLICES_IN_BUFFER blocks of MIXBUFFER_SAMPLES each; the
// sample time combines the position in the ring with the number of completed rounds. The result is
// the milliseconds spent since inTime.
int zxSoundSystemLocal::AsyncUpdate(int inTime) {
	if (!isInitialized || shutdown) {
		return 0;
	}
	SFB_HandleSubtitle(true, nullptr);
	// Milliseconds times 44.1 gives samples, so 1000 ms is 44100; the next line reduces that to a
	// block number in the ring.
	const int t = static_cast<int>(static_cast<float>(Snd_Milliseconds()) * 44.1f);
	const unsigned block = static_cast<unsigned>((t % (ROOM_SLICES_IN_BUFFER * MIXBUFFER_SAMPLES)) / MIXBUFFER_SAMPLES);
	if (nextWriteBlock == 0xffffffff) {
		nextWriteBlock = block;
	} else if (block != nextWriteBlock) {
		// Either this block has been mixed already or the clock has run past the expected one. In
		// the second case nothing is mixed until the clock comes round to that block again.
		return 0;
	}
	soundStats.runs++;
	soundStats.activeSounds = 0;
	// The mix is made for the block after the current one, and this is also the block the next mix
	// waits for.
	nextWriteBlock = (block + 1) % ROOM_SLICES_IN_BUFFER;
	const int writePos = static_cast<int>(nextWriteBlock) * MIXBUFFER_SAMPLES;
	// A position lower than the last one means the ring has started over, so one more full round
	// is added to the time.
	if (writePos < olddwCurrentWritePos) {
		buffers++;
	}
	olddwCurrentWritePos = writePos;
	const int newTime = writePos + buffers * ROOM_SLICES_IN_BUFFER * MIXBUFFER_SAMPLES;
	// Restarts the count of rounds before the time can outgrow an int. This call still uses the
	// high value; the next mix starts again from a low one.
	if (newTime > 0x6fffffff) {
		buffers = 0;
	}
	// More than one block since the last mix means at least one was skipped; this is counted for
	// the statistics only.
	if (newTime - CurrentSoundTime > MIXBUFFER_SAMPLES) {
		soundStats.missedWindow++;
	}
	// The suspend and process calls bracket the mix, so that the driver can apply its many source
	// changes together. Each suspend needs its matching process call.
	openal.alcSuspendContext(openalContext);
	if (!muted && currentSoundWorld) {
		MixPlayingWorld(newTime, finalMixBuffer);
	}
	openal.alcProcessContext(openalContext);
	// Set even when muted or without a world, so time keeps running and sounds have moved on when
	// they are heard again.
	CurrentSoundTime = newTime;
	soundStats.timeinprocess = static_cast<int>(Snd_Milliseconds()) - inTime;
	SB_SetupSubtitle();
	return soundStats.timeinprocess;
}

// Mixes on each call for the time it is given, without the block test of AsyncUpdate.
int zxSoundSystemLocal::AsyncUpdateWrite(int inTime) {
	if (!isInitialized || shutdown) {
		return 0;
	}
	SFB_HandleSubtitle(true, nullptr);
	// Rounds to the nearest multiple of 8 and clears the sign bit, so the time stays positive. For
	// 10 ms: 441 + 4 = 445, cut down to 440.
	const int soundTime = (static_cast<int>(static_cast<double>(inTime) * 44.1) + 4) & 0x7ffffff8;
	openal.alcSuspendContext(openalContext);
	if (!muted && currentSoundWorld) {
		MixPlayingWorld(soundTime, finalMixBuffer);
	}
	openal.alcProcessContext(openalContext);
	CurrentSoundTime = soundTime;
	SB_SetupSubtitle();
	return static_cast<int>(Snd_Milliseconds()) - inTime;
}

// Here the caller chooses both the sample time and the target buffer. Subtitles are not handled,
// and the context is not suspended around the mix.
int zxSoundSystemLocal::AsyncMix(int soundTime, float *mixBuffer) {
	if (!isInitialized || shutdown) {
		return 0;
	}
	const unsigned start = Snd_Milliseconds();
	if (!muted && currentSoundWorld) {
		MixPlayingWorld(soundTime, mixBuffer);
	}
	CurrentSoundTime = soundTime;
	return static_cast<int>(Snd_Milliseconds() - start);
}

// [SECTION] Voices

ALuint zxSoundSystemLocal::AllocOpenALSource(zxSoundChannel *chan, bool looping, bool stereo) {
	const int now = static_cast<int>(Snd_Milliseconds());
	if (openalSourceCount < 1) {
		return 0;
	}
	int taken = -1;
	int silentOneShot = -1, silentLoop = -1, audibleOneShot = -1;
	// Tells whether voice i should replace the candidate so far. Voices started in the current
	// millisecond are passed over, so sounds starting together do not take sources from each
	// other.
	const auto older = [&](int candidate, int i) {
		return openalSources[i].startTime < now &&
			   (candidate < 0 || openalSources[i].startTime < openalSources[candidate].startTime);
	};
	for (int i = 0; i < openalSourceCount; i++) {
		const openalSource_t &voice = openalSources[i];
		if (!voice.inUse) {
			taken = i;
			break;
		}
		// A voice in use without a channel does not count as silent, since there is no volume to
		// judge it by.
		const bool silent = voice.chan && voice.chan->lastVolume < SND_EPSILON;
		if (!voice.looping && silent) {
			if (older(silentOneShot, i)) {
				silentOneShot = i;
			}
		} else if (voice.looping && silent) {
			if (older(silentLoop, i)) {
				silentLoop = i;
			}
		} else if (!voice.looping) {
			if (older(audibleOneShot, i)) {
				audibleOneShot = i;
			}
		}
	}
	if (taken < 0) {
		// Silence counts before age. If no voice is free, voice 1 is a silent loop from time 200
		// and voice 2 an audible one-shot from time 50, voice 1 is taken although it is younger.
		taken = silentOneShot >= 0 ? silentOneShot : silentLoop >= 0 ? silentLoop : audibleOneShot;
		if (taken < 0) {
			return 0;
		}
	}
	openalSource_t &voice = openalSources[taken];
	if (voice.chan) {
		// A loop that loses its source is marked to be triggered again at its proper position, so
		// it can come back later. A one-shot is ended for good.
		if (voice.looping) {
			voice.chan->triggered = true;
			voice.chan->resumeAtPosition = true;
		} else {
			voice.chan->Stop();
		}
		voice.chan->ALStop();
	}
	// Filled in after the old channel has let go of the source, so that its clean-up cannot wipe
	// the new owner's entries.
	voice.startTime = now;
	voice.chan = chan;
	voice.inUse = true;
	voice.looping = looping;
	voice.stereo = stereo;
	return voice.handle;
}

// Returns a voice to the pool and clears the handle in the channel that held it. This is
// bookkeeping only: the OpenAL source is not stopped here. A handle that is not among the pool's
// voices changes nothing.
void zxSoundSystemLocal::FreeOpenALSource(ALuint handle) {
	for (int i = 0; i < openalSourceCount; i++) {
		openalSource_t &voice = openalSources[i];
		if (voice.handle != handle) {
			continue;
		}
		if (voice.chan) {
			voice.chan->openalSource = 0;
		}
		voice.startTime = 0;
		voice.chan = nullptr;
		voice.inUse = false;
		voice.looping = false;
		voice.stereo = false;
	}
}

// [SECTION] Device watchdog

bool zxSoundSystemLocal::CheckOpenALDeviceAndRecoverIfNeeded() {
	if (!isInitialized) {
		return true;
	}
	return CheckDeviceAndRecoverIfNeeded();
}

// Returns true when the device works or cannot be checked, false while it is lost. Changed
// settings are applied at once; the connection is tested about once a second, and a lost device
// gets 20 reset attempts. resetRetryCount is 0 when all is well, 1 to 20 while trying, 21 when the
// last attempt has failed and 22 once that has been reported.
bool zxSoundSystemLocal::CheckDeviceAndRecoverIfNeeded() {
	if (!alcResetDeviceSOFT) {
		return true;
	}
	// One changed variable is enough, since ResetALDevice applies both settings and clears both
	// flags.
	zxCVar *modified = s_alOutputLimiter.IsModified() ? &s_alOutputLimiter
					   : s_alHRTF.IsModified()        ? &s_alHRTF
													  : nullptr;
	if (modified) {
		common->Printf("%s is modified, trying to reset OpenAL device to apply that change\n", modified->GetName());
		return ResetALDevice();
	}
	const unsigned now = Snd_Milliseconds();
	// Between tests the last known state is reported. The unsigned subtraction stays right when
	// the millisecond counter wraps round.
	if (now - lastCheckTime <= 999) {
		return resetRetryCount == 0;
	}
	lastCheckTime = now;
	// Starts as connected, so a query that writes nothing is not taken for a lost device.
	ALCint connected = 1;
	openal.alcGetIntegerv(openalDevice, ALC_CONNECTED, 1, &connected);
	if (connected) {
		resetRetryCount = 0;
		return true;
	}
	if (resetRetryCount == 0) {
		common->Warning("OpenAL device disconnected! Will try to reconnect..");
		resetRetryCount = 1;
	}
	if (resetRetryCount > 20) {
		// Raising the count to 22 makes the message appear once. The connection is still tested
		// every second, so a device that returns by itself sets the count back to 0.
		if (resetRetryCount == 21) {
			common->Warning("OpenAL device still disconnected! Giving up!");
			resetRetryCount++;
		}
		return false;
	}
	if (!ResetALDevice()) {
		resetRetryCount++;
		return false;
	}
	return true;
}

// Applies the present HRTF and limiter settings to the open device, which also serves to revive a
// disconnected one. The context and its sources are kept, so playing sounds need no rebuilding.
bool zxSoundSystemLocal::ResetALDevice() {
	// Cleared before the outcome is known; otherwise a failing reset would be tried again on each
	// watchdog call.
	s_alHRTF.ClearModified();
	s_alOutputLimiter.ClearModified();
	if (!alcResetDeviceSOFT) {
		common->Warning("Can't reset OpenAL device, because OpenAL Extension (ALC_SOFT_HRTF) is missing!\nConsider "
						"using (a recent-ish version of) OpenAL-Soft!");
		return false;
	}
	ALCint attributes[6];
	SetAlcAttrList(attributes);
	if (alcResetDeviceSOFT(openalDevice, attributes)) {
		common->Printf("OpenAL: resetting device succeeded!\n");
		resetRetryCount = 0;
		return true;
	}
	// Silent during the watchdog's retries, where the count is at least 1, so the warning is not
	// repeated every second.
	if (resetRetryCount == 0) {
		common->Warning("OpenAL: resetting device FAILED!\n");
	}
	return false;
}

// [SECTION] Worlds, level loads and reports

zxSoundWorld *zxSoundSystemLocal::AllocSoundWorld(zxRenderWorld *rw) {
	zxSoundWorldLocal *world = new zxSoundWorldLocal();
	world->Init(rw);
	return world;
}

// Gives access to the members that the public interface lacks. The result is null when nothing is
// playing or the current world is of another type, so callers test it.
zxSoundWorldLocal *zxSoundSystemLocal::PlayingWorld() const {
	return dynamic_cast<zxSoundWorldLocal *>(currentSoundWorld);
}

// Steps through the active decoders: pass -1 to begin, then the value last returned, until -1
// comes back. The index is emitter * SOUND_MAX_CHANNELS + channel. Decoders still waiting for a
// sample are skipped. On -1 decoderInfo is left untouched.
int zxSoundSystemLocal::GetSoundDecoderInfo(int index, soundDecoderInfo_t &decoderInfo) {
	const zxSoundWorldLocal *world = PlayingWorld();
	if (!world) {
		return -1;
	}
	int firstEmitter = 0;
	int firstChannel = 0;
	if (index >= 0) {
		firstEmitter = index / SOUND_MAX_CHANNELS;
		// Resumes one channel after the last result. If there were 8 channels, index 10 would
		// continue at emitter 1, channel 3, while index 7 would run over the end and continue at
		// emitter 1, channel 0.
		firstChannel = index % SOUND_MAX_CHANNELS + 1;
		if (firstChannel >= SOUND_MAX_CHANNELS) {
			firstEmitter++;
			firstChannel = 0;
		}
	}
	for (int e = firstEmitter; e < world->emitters.Num(); e++) {
		const zxSoundEmitterLocal *emitter = world->emitters[e];
		if (!emitter) {
			continue;
		}
		// The starting channel applies to the first emitter only; later ones are searched from
		// channel 0.
		for (int c = e == firstEmitter ? firstChannel : 0; c < SOUND_MAX_CHANNELS; c++) {
			const zxSoundChannel &chan = emitter->channels[c];
			const zxSoundSample *sample = chan.decoder ? chan.decoder->GetSample() : nullptr;
			if (!sample) {
				continue;
			}
			decoderInfo.name = sample->name;
			decoderInfo.format = sample->objectInfo.wFormatTag == WAVE_FORMAT_TAG_OGG ? "OGG" : "WAV";
			decoderInfo.numChannels = sample->objectInfo.nChannels;
			decoderInfo.numSamplesPerSecond = static_cast<int>(sample->objectInfo.nSamplesPerSec);
			decoderInfo.num44kHzSamples = sample->LengthIn44kHzSamples();
			decoderInfo.numBytes = sample->objectMemSize;
			decoderInfo.looping = (chan.parms.soundShaderFlags & SSF_LOOPING) != 0;
			decoderInfo.lastVolume = chan.lastVolume;
			decoderInfo.start44kHzTime = chan.trigger44kHzTime;
			decoderInfo.current44kHzTime = GetCurrent44kHzTime();
			return e * SOUND_MAX_CHANNELS + c;
		}
	}
	return -1;
}

void zxSoundSystemLocal::BeginLevelLoad() {
	if (!isInitialized) {
		return;
	}
	soundCache->BeginLevelLoad();
	if (efxloaded) {
		EFXDatabase.Clear();
		efxloaded = false;
	}
	// The next level's effects may come back under the names just freed: the worlds' slots
	// are filled again whatever they last held.
	efxGeneration++;
	mapReverb.Clear();
}

// Finishes the cache's load, then finds the reverb effects: a file named after the map, or else
// the shared default. The table that assigns reverbs to areas is loaded only if effects were
// found, as it refers to them by name.
void zxSoundSystemLocal::EndLevelLoad(const char *mapName) {
	if (!isInitialized) {
		return;
	}
	soundCache->EndLevelLoad();
	if (!useEFXReverb) {
		return;
	}
	zxStr efxName = "efxs/";
	// Folders are dropped and the extension replaced, so "game/start" leads to "efxs/start.efx".
	zxStr map = mapName;
	map.StripPath();
	map.SetFileExtension(".efx");
	efxName += map;
	efxloaded = EFXDatabase.LoadFile(efxName.c_str());
	if (efxloaded) {
		common->Printf("sound: found %s\n", efxName.c_str());
	} else {
		efxloaded = EFXDatabase.LoadFile("efxs/default.efx");
		if (efxloaded) {
			common->Printf("sound: found %s\n", "efxs/default.efx");
		} else {
			common->Printf("sound: missing %s\n", efxName.c_str());
		}
	}
	if (!efxloaded) {
		return;
	}
	const int count = mapReverb.LoadMap(mapName);
	const zxStr tableName = zxMapReverb::GetMapFileName(mapName);
	// A negative count means the table could not be read. This is only a warning: the effects stay
	// loaded, and zero entries is a valid result.
	if (count < 0) {
		common->Warning("Unable load reverb file '%s'!", tableName.c_str());
	} else {
		common->Printf("Loaded reverb file '%s', total %d\n", tableName.c_str(), count);
	}
}

const char *zxSoundSystemLocal::GetReverbName(int reverb) {
	return reverb >= 0 && reverb < mapReverb.Num() ? mapReverb[reverb].efxName.c_str() : "";
}

// Adds an entry only if fileName is the table now loaded, ignoring case, so an edit meant for
// another map's table is turned down with false. A null name is compared as an empty one.
bool zxSoundSystemLocal::SetReverb(int area, const char *reverbName, const char *fileName) {
	if (zxStr::Icmp(fileName ? fileName : "", mapReverb.GetName()) != 0) {
		return false;
	}
	return mapReverb.Append(area, reverbName, false);
}

void zxSoundSystemLocal::PrintMemInfo(MemInfo_t *mi) {
	if (soundCache) {
		soundCache->PrintMemInfo(mi);
	}
}

int zxSoundSystemLocal::IsEFXAvailable() {
#if defined(NORV_DEDICATED)
	return -1;
#else
	return EFXAvailable;
#endif
}

#ifndef ALC_OUTPUT_MODE_SOFT
#define ALC_OUTPUT_MODE_SOFT 0x19AC // ALC_SOFT_output_mode, newer than this OpenAL's headers
#endif

// Returns OpenAL's own list, in which each name ends in a zero and an empty name closes the list;
// it is not one printable string. Null means the devices cannot be listed.
const char *zxSoundSystemLocal::GetAllDeviceNames() {
	if (!alEnumerateAllAvailable) {
		return nullptr;
	}
	return openal.alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
}

// Takes a snapshot for display. Without a device the default-constructed values are returned.
// Values that belong to an extension are queried only where it was found, since other drivers do
// not know those names.
soundOutputInfo_t zxSoundSystemLocal::GetOutputInfo() {
	soundOutputInfo_t info;
	if (!openalDevice) {
		return info;
	}
	// OpenAL returns null for a failed query; that becomes an empty string here.
	const auto text = [](const char *s) { return zxStr(s ? s : ""); };
	const auto integer = [this](ALCenum param) {
		ALCint value = 0;
		openal.alcGetIntegerv(openalDevice, param, 1, &value);
		return static_cast<int>(value);
	};
	info.deviceOpen = true;
	info.useEFXReverb = useEFXReverb;
	info.enumerateAllAvailable = alEnumerateAllAvailable;
	info.hrtfAvailable = alHRTFavailable;
	info.outputLimiterAvailable = alOutputLimiterAvailable;
	info.disconnectAvailable = alIsDisconnectAvailable;
	info.outputModeAvailable = alOutputModeAvailable;
	info.vendor = text(openal.alGetString(AL_VENDOR));
	info.renderer = text(openal.alGetString(AL_RENDERER));
	info.version = text(openal.alGetString(AL_VERSION));
	info.currentDevice = text(openal.alcGetString(
		openalDevice, alEnumerateAllAvailable ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER));
	info.defaultDevice = text(openal.alcGetString(
		nullptr, alEnumerateAllAvailable ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER : ALC_DEFAULT_DEVICE_SPECIFIER));
	// Where a disconnection cannot be detected, the device is reported as connected.
	info.connected = alIsDisconnectAvailable ? integer(ALC_CONNECTED) != 0 : true;
	info.sampleRate = integer(ALC_FREQUENCY);
	info.outputMode = alOutputModeAvailable ? integer(ALC_OUTPUT_MODE_SOFT) : 0;
	info.outputLimiter = alOutputLimiterAvailable && integer(ALC_OUTPUT_LIMITER_SOFT) != 0;
	info.hrtf = alHRTFavailable && integer(ALC_HRTF_SOFT) != 0;
	info.hrtfStatus = alHRTFavailable ? integer(ALC_HRTF_STATUS_SOFT) : 0;
	return info;
}

// [SECTION] Installation

void S_InstallServices() {
	// Only connects the object and the allocator for sound declarations; no device is opened until
	// Init runs. The allocator has to be set before the first sound shader is created, because it
	// decides the class that is built.
	soundSystem = &soundSystemLocal;
	declSoundAllocator = zxDeclAllocator<zxSoundShader>;
}
