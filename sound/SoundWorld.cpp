// Sound worlds, their emitters and channels: emitter allocation and recycling, starts,
// stops, fades and pauses, the listener, and each playing channel's OpenAL source with its
// static or streaming buffers.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/Common.h"
#include "framework/DemoFile.h"
#include "framework/DeclManager.h"
#include "framework/Session.h"
#include "renderer/RenderWorld.h"
#include "sound/SoundLocal.h"
#include "sound/SoundShader.h"
#include "sys/Sys.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/geometry/Winding.h"
#include "zxlib/math/Simd.h"

namespace {
// Metres per world unit, and back.
const float METRES_PER_UNIT = 0.0254f;
const float UNITS_PER_METRE = 39.37008f;
// Buffers a streaming source keeps queued, each one mix block of frames.
const int STREAM_BUFFERS = 3;

// Stopped channels keep their old triggerChannel, so triggerState is tested first. SCHANNEL_ANY
// then reaches every started channel and none that has ended.
bool Matches(const zxSoundChannel &chan, int channel) {
	return chan.triggerState && (channel == SCHANNEL_ANY || chan.triggerChannel == channel);
}

} // namespace

int Snd_ClampToInt(double v) {
	// Only a NaN differs from itself. It would also fail both range tests below and reach the
	// cast, which is undefined for it.
	if (!(v == v)) {
		return 0;
	}
	// Both int limits are exact as doubles, so testing before the cast keeps every cast value in
	// range.
	if (v >= static_cast<double>(INT_MAX)) {
		return INT_MAX;
	}
	if (v <= static_cast<double>(INT_MIN)) {
		return INT_MIN;
	}
	return static_cast<int>(v);
}

// Eight at a time where SSE2 is: the clamped values fit, so the saturating pack truncates as
// the scalar tail does; a NaN is the lowest value either way.
void Snd_ToShorts(const float *in, short *out, int count) {
	int i = 0;
#if defined(__SSE2__)
	const __m128 lo = _mm_set1_ps(-32768.0f);
	const __m128 hi = _mm_set1_ps(32767.0f);
	for (; i + 8 <= count; i += 8) {
		// _mm_max_ps returns its second operand when either is NaN, so lo has to stay second for a
		// NaN to become -32768. Values are cut toward zero: 40000 gives 32767 and -1.7 gives -1.
		const __m128 a = _mm_min_ps(hi, _mm_max_ps(_mm_loadu_ps(in + i), lo));
		const __m128 b = _mm_min_ps(hi, _mm_max_ps(_mm_loadu_ps(in + i + 4), lo));
		_mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
						 _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b)));
	}
#endif
	// Takes the last 0 to 7 samples after the vector loop, or all of them without SSE2. std::max
	// with the constant first also turns a NaN into -32768.
	for (; i < count; i++) {
		const float v = std::min(32767.0f, std::max(-32768.0f, in[i]));
		out[i] = static_cast<short>(static_cast<int>(v));
	}
}

namespace {

// Engine axes (x forward, y left, z up) as OpenAL's (x right, y up, z backward).
void ToOpenAL(const zxVec3 &v, float out[3]) {
	// Forward (1, 0, 0) becomes (0, 0, -1) and left (0, 1, 0) becomes (-1, 0, 0). The mapping only
	// swaps and negates axes, so lengths are kept and it serves both positions and directions.
	out[0] = -v.y;
	out[1] = v.z;
	out[2] = -v.x;
}
} // namespace

// [SECTION] Fades

void zxSoundFade::Clear() {
	// With both times and both volumes at zero, FadeDbAt44kHz answers 0 dB whatever time it is
	// asked for.
	fadeStart44kHz = 0;
	fadeEnd44kHz = 0;
	fadeStartVolume = 0.0f;
	fadeEndVolume = 0.0f;
}

// Runs linearly in decibels between the two ends. A fade from 0 to -60 dB over samples 1000 to
// 5000 gives -15 dB at 2000. The end is tested first, so a fade of zero or negative length counts
// as finished and never reaches the division.
float zxSoundFade::FadeDbAt44kHz(int time44kHz) const {
	if (time44kHz >= fadeEnd44kHz) {
		return fadeEndVolume;
	}
	if (time44kHz > fadeStart44kHz) {
		// The differences are taken in double because two int times far apart could overflow an
		// int subtraction.
		const double done = static_cast<double>(time44kHz - static_cast<double>(fadeStart44kHz)) /
							(static_cast<double>(fadeEnd44kHz) - fadeStart44kHz);
		return fadeStartVolume + static_cast<float>((fadeEndVolume - fadeStartVolume) * done);
	}
	return fadeStartVolume;
}

// Seconds become 44kHz samples: 1.5 s is 1500 ms and so 66000 samples. Any part of a millisecond
// is dropped, so 0.0109 s counts as 10 ms, or 440 samples.
int Snd_FadeLength(float seconds) {
	// Milliseconds are whole first, then 44 samples each; neither may leave the int range.
	const int milliseconds = Snd_ClampToInt(static_cast<double>(seconds) * 1000.0);
	return Snd_ClampToInt(static_cast<double>(milliseconds) * (PRIMARYFREQ / 1000));
}

void Snd_SetFade(zxSoundFade &fade, float to, int start, int length) {
	// A request with the same target and length as the fade already set is ignored, so a caller
	// may repeat it every frame without starting the fade over. The start time plays no part in
	// the comparison.
	if (to == fade.fadeEndVolume &&
		static_cast<long long>(fade.fadeEnd44kHz) - fade.fadeStart44kHz == static_cast<long long>(length)) {
		return;
	}
	// The level is read before any field changes, so a new fade goes on from where the old one
	// stands. Halfway from 0 to -40 dB, a fade back to 0 begins at -20 dB without a jump.
	const float from = fade.FadeDbAt44kHz(start);
	fade.fadeStartVolume = from;
	fade.fadeStart44kHz = start;
	fade.fadeEnd44kHz = Snd_ClampToInt(static_cast<double>(start) + length);
	fade.fadeEndVolume = to;
}

// [SECTION] Channels

zxSoundChannel::~zxSoundChannel() {
	// Only the decoder is given back here. The OpenAL source and buffers must already have gone
	// through ALStop, as the emitter's Clear sees to before its channels are destroyed.
	if (decoder) {
		zxSampleDecoder::Free(decoder);
		decoder = nullptr;
	}
}

// Forgets the OpenAL source and buffer names without releasing them, so ALStop has to run first on
// a channel that may hold any. triggerGame44kHzTime and disallowSlow are the two values
// deliberately carried across the reset.
void zxSoundChannel::Clear() {
	const int keptGameTime = triggerGame44kHzTime;
	const bool keptSlow = disallowSlow;
	if (decoder) {
		zxSampleDecoder::Free(decoder);
		decoder = nullptr;
	}
	triggerState = false;
	trigger44kHzTime = 0;
	parms = {};
	parms.subIndex = -1;
	leadinSample = nullptr;
	triggerChannel = 0;
	soundShader = nullptr;
	diversity = 0.0f;
	lastVolume = 0.0f;
	memset(lastV, 0, sizeof(lastV));
	channelFade.Clear();
	triggered = false;
	openalSource = 0;
	openalStreamingOffset = 0;
	memset(openalStreamingBuffer, 0, sizeof(openalStreamingBuffer));
	memset(lastopenalStreamingBuffer, 0, sizeof(lastopenalStreamingBuffer));
	stopped = false;
	paused = false;
	triggerGame44kHzTime = keptGameTime;
	disallowSlow = keptSlow;
}

// Reuses a decoder the channel still has. GatherChannelSamples gives plain silence without one, so
// a started channel must own a decoder.
void zxSoundChannel::Start() {
	triggerState = true;
	if (!decoder) {
		decoder = zxSampleDecoder::Alloc();
	}
}

// Ends the sound but leaves its OpenAL source, which goes at the next ALStop, for instance from
// MixLoop. leadinSample and soundShader stay set so that the caller can still purge an on-demand
// sample afterwards.
void zxSoundChannel::Stop() {
	triggerState = false;
	stopped = true;
	if (decoder) {
		zxSampleDecoder::Free(decoder);
		decoder = nullptr;
	}
}

void zxSoundChannel::ALStop() {
	if (openalSource != 0 && openal.alIsSource(openalSource)) {
		openal.alSourceStop(openalSource);
		// OpenAL refuses to delete a buffer that is still attached to or queued on a source, so
		// the source lets go of its buffers before the deletion below.
		openal.alSourcei(openalSource, AL_BUFFER, 0);
		openal.alSource3i(openalSource, AL_AUXILIARY_SEND_FILTER, 0, 0, 0);
		soundSystemLocal.FreeOpenALSource(openalSource);
		openalSource = 0;
	}
	// Two sets may be alive: the one in use and the one from before the last restart. The names
	// are zeroed only if the deletion succeeded, so a failed one is tried again at the next
	// ALStop.
	for (ALuint *names : { openalStreamingBuffer, lastopenalStreamingBuffer }) {
		if (names[0] && names[1] && names[2]) {
			// Clears any older error, so that the check after the deletion reports on the deletion
			// alone.
			openal.alGetError();
			openal.alDeleteBuffers(STREAM_BUFFERS, names);
			if (openal.alGetError() == AL_NO_ERROR) {
				names[0] = names[1] = names[2] = 0;
			}
		}
	}
}

// Always fills dest with sampleCount44k values: silence before the start, then the lead-in, then
// the loop or silence. Offset and count are in single samples, so stereo callers double both. With
// a lead-in of 1000 and a loop of 400, offset 900 and count 600 give 100 lead-in samples, the
// whole loop, then its first 100 again.
void zxSoundChannel::GatherChannelSamples(int sampleOffset44k, int sampleCount44k, float *dest) const {
	if (sampleCount44k <= 0) {
		return;
	}
	if (sampleOffset44k < 0) {
		// The negation is done in long long because INT_MIN has no positive int. Offsets below
		// zero are normal, as starts are scheduled a block ahead of the clock.
		const int zeros = static_cast<int>(std::min<long long>(sampleCount44k, -static_cast<long long>(sampleOffset44k)));
		memset(dest, 0, zeros * sizeof(dest[0]));
		sampleOffset44k += zeros;
		sampleCount44k -= zeros;
		dest += zeros;
	}
	if (sampleCount44k > 0 && sampleOffset44k >= 0 && leadinSample && decoder) {
		const int leadinLength = leadinSample->LengthIn44kHzSamples();
		if (sampleOffset44k < leadinLength) {
			const int n = std::min(sampleCount44k, leadinLength - sampleOffset44k);
			decoder->Decode(leadinSample, sampleOffset44k, n, dest);
			sampleOffset44k += n;
			sampleCount44k -= n;
			dest += n;
		}
		// The loop is entries[0] whichever entry was chosen as the first sample to play.
		zxSoundSample *loop = soundShader && soundShader->numEntries > 0 ? soundShader->entries[0] : nullptr;
		// A loop of no length has nothing to repeat: silence follows the lead-in.
		if ((parms.soundShaderFlags & SSF_LOOPING) && loop && loop->LengthIn44kHzSamples() > 0) {
			const int loopLength = loop->LengthIn44kHzSamples();
			// From here the offset counts from the start of the loop. With the lengths above,
			// offset 2300 becomes 1300, and the remainder by 400 puts the read at sample 100 of
			// the loop.
			sampleOffset44k -= leadinLength;
			while (sampleCount44k >= 1) {
				sampleOffset44k %= loopLength;
				const int n = std::min(sampleCount44k, loopLength - sampleOffset44k);
				decoder->Decode(loop, sampleOffset44k, n, dest);
				sampleOffset44k += n;
				sampleCount44k -= n;
				dest += n;
			}
			return;
		}
	}
	// Reached past the end of a sound that does not loop, and also when the channel has no sample
	// or no decoder.
	if (sampleCount44k > 0) {
		memset(dest, 0, sampleCount44k * sizeof(dest[0]));
	}
}

// [SECTION] Emitters

zxSoundEmitterLocal::zxSoundEmitterLocal() {
	// The channels are cleared once before the emitter's own Clear, because that calls ALStop,
	// which acts on whatever source and buffer names it finds.
	for (zxSoundChannel &chan : channels) {
		chan.Clear();
	}
	Clear();
}

zxSoundEmitterLocal::~zxSoundEmitterLocal() {
	Clear();
}

// Leaves the emitter silent and free for AllocLocalSoundEmitter to hand out again. Anyone who
// wants it in use must set removeStatus after this call, not before. index, soundWorld, origin and
// listenerId are left as they were.
void zxSoundEmitterLocal::Clear() {
	for (zxSoundChannel &chan : channels) {
		// ALStop has to come first: Clear zeroes the names it needs to release the source and
		// buffers.
		chan.ALStop();
		chan.Clear();
	}
	removeStatus = REMOVE_STATUS_SAMPLEFINISHED;
	parms = {};
	parms.subIndex = -1;
	maxDistance = 10.0f;
	lastValidPortalArea = -1;
	distance = 0.0f;
	ampTime = 0;
	amplitude = 0.0f;
	playing = false;
	hasShakes = false;
	spatializedOrigin.Zero();
}

// Works once per allocation: a second call finds the status changed and neither acts nor writes to
// the demo. An immediate free silences the emitter and opens it for reuse. Otherwise
// CheckForCompletion retires it when no channel is active, so a looping sound holds it until that
// is stopped.
void zxSoundEmitterLocal::Free(bool immediate) {
	if (removeStatus != REMOVE_STATUS_ALIVE) {
		return;
	}
	if (s_showStartSound.GetBool()) {
		common->Printf("FreeSound (%i,%i)\n", index, static_cast<int>(immediate));
	}
	if (zxDemoFile *demo = soundWorld ? soundWorld->DemoRecord(SCMD_FREE) : nullptr) {
		demo->WriteInt(index);
		demo->WriteInt(immediate ? 1 : 0);
	}
	if (immediate) {
		Clear();
	} else {
		removeStatus = REMOVE_STATUS_WAITSAMPLEFINISHED;
	}
}

// The new parms are used by later StartSound calls. Channels already playing have their own copy,
// which ModifySound changes. The new origin takes effect at the next Spatialize.
void zxSoundEmitterLocal::UpdateEmitter(const zxVec3 &newOrigin, int newListenerId, const soundShaderParms_t *newParms) {
	if (!newParms) {
		common->Error("zxSoundEmitterLocal::UpdateEmitter: NULL parms");
		return;
	}
	if (zxDemoFile *demo = soundWorld ? soundWorld->DemoRecord(SCMD_UPDATE) : nullptr) {
		demo->WriteInt(index);
		demo->WriteVec3(newOrigin);
		demo->WriteInt(newListenerId);
		Snd_WriteDemoParms(demo, *newParms);
	}
	origin = newOrigin;
	listenerId = newListenerId;
	parms = *newParms;
}

// Layers over on top of base, with a zero in over meaning "not given". A base of distances 1 and
// 10 under an override of 0 and 20 gives 1 and 20. It follows that an override cannot set a field
// to zero.
void zxSoundEmitterLocal::OverrideParms(const soundShaderParms_t *base, const soundShaderParms_t *over,
										soundShaderParms_t *out) {
	if (!over) {
		*out = *base;
		return;
	}
	const auto pick = [](auto b, auto o) { return o != 0 ? o : b; };
	// The copy lets base and out be the same object, as they are when ModifySound updates a
	// channel in place.
	const soundShaderParms_t b = *base;
	out->minDistance = pick(b.minDistance, over->minDistance);
	out->maxDistance = pick(b.maxDistance, over->maxDistance);
	out->shakes = pick(b.shakes, over->shakes);
	out->volume = pick(b.volume, over->volume);
	out->soundClass = pick(b.soundClass, over->soundClass);
	out->subIndex = pick(b.subIndex, over->subIndex);
	out->profanityIndex = pick(b.profanityIndex, over->profanityIndex);
	out->profanityDelay = pick(b.profanityDelay, over->profanityDelay);
	out->profanityDuration = pick(b.profanityDuration, over->profanityDuration);
	// Flags are joined, so an override can add a flag but not take one away.
	out->soundShaderFlags = b.soundShaderFlags | over->soundShaderFlags;
}

// Returns the length of the chosen sample in milliseconds, or 0 when nothing was started. The
// checks up to the lock can refuse the start without having changed any channel.
int zxSoundEmitterLocal::StartSound(const zxSoundShader *shader, const int channel, float diversity, int shaderFlags,
									bool allowSlow) {
	if (!shader || !soundWorld) {
		return 0;
	}
	// A start refused below is still recorded: the replay refuses it the same way.
	if (zxDemoFile *demo = soundWorld->DemoRecord(SCMD_START)) {
		demo->WriteInt(index);
		demo->WriteHashString(shader->GetName());
		demo->WriteInt(channel);
		demo->WriteFloat(diversity);
		demo->WriteInt(shaderFlags);
	}
	const bool show = s_showStartSound.GetBool();
	if (show) {
		common->Printf("StartSound %ims (%i,%i,%s) = ", soundWorld->gameMsec, index, channel, shader->GetName());
	}
	soundShaderParms_t chanParms;
	// The emitter's parms override the shader's, and the flags of this call are added last. The
	// result is the channel's own copy, so later changes to either source do not reach a playing
	// sound.
	OverrideParms(&shader->parms, &parms, &chanParms);
	chanParms.soundShaderFlags |= shaderFlags;
	if (chanParms.shakes > 0.0f) {
		shader->CheckShakesAndOgg();
	}
	int start = soundWorld->ScheduleTime();
	const int numEntries = shader->numEntries;
	if (numEntries <= 0) {
		if (show) {
			common->Printf("no samples in sound shader\n");
		}
		return 0;
	}
	// The product of a NaN or huge diversity is no int: it is tested as a float first.
	const float pick = static_cast<float>(numEntries) * diversity;
	// A diversity from 0 up to but not including 1 selects the entry: with 4 entries, 0.6 gives
	// 2.4 and so entry 2. Anything outside, 1.0 included, falls back to entry 0, which keeps the
	// index within the list.
	int choice = pick >= 0.0f && pick < static_cast<float>(numEntries) ? static_cast<int>(pick) : 0;
	const auto sampleOf = [shader](int i) { return shader->leadins[i] ? shader->leadins[i] : shader->entries[i]; };
	if (chanParms.soundShaderFlags & SSF_NO_DUPS) {
		const zxSoundSample *candidate = sampleOf(choice);
		for (const zxSoundChannel &chan : channels) {
			if (chan.leadinSample == candidate) {
				// Moves one entry on and wraps round, so with 3 entries choice 2 becomes 0. The
				// new choice is not checked against the channels again.
				choice = (choice + 1) % numEntries;
				break;
			}
		}
	}
	if (chanParms.soundShaderFlags & SSF_PLAY_ONCE) {
		for (const zxSoundChannel &chan : channels) {
			if (chan.triggerState && chan.soundShader == shader) {
				if (show) {
					common->Printf("PLAY_ONCE not restarting\n");
				}
				return 0;
			}
		}
	}
	// The same shader asked for twice at one schedule time would only play on top of itself, so
	// the second request is dropped even if it names another channel.
	for (const zxSoundChannel &chan : channels) {
		if (chan.triggerState && chan.soundShader == shader && chan.trigger44kHzTime == start) {
			if (show) {
				common->Printf("already started this frame\n");
			}
			return 0;
		}
	}
	zxSoundSample *sample = sampleOf(choice);
	if (!sample) {
		if (show) {
			common->Printf("no samples in sound shader\n");
		}
		return 0;
	}

	// Held to the end of the function, since the mixing thread reads the channels that are changed
	// from here on.
	zxSoundLock lock;
	// A numbered channel carries one sound at a time, so its holder is stopped first. Each start
	// does this, hence at most one match and the break. SCHANNEL_ANY replaces nothing and needs a
	// free slot.
	if (channel != SCHANNEL_ANY) {
		for (zxSoundChannel &chan : channels) {
			if (chan.triggerState && chan.soundShader && chan.triggerChannel == channel) {
				if (show) {
					common->Printf("(override %s)", chan.soundShader->GetName());
				}
				chan.Stop();
				if (chan.leadinSample && chan.leadinSample->onDemand) {
					// The source must let go of the sample before the sample is purged, so the
					// voice is released here instead of waiting for the mix.
					chan.ALStop();
					chan.leadinSample->PurgeSoundSample();
				}
				break;
			}
		}
	}
	zxSoundChannel *chan = nullptr;
	int slot = 0;
	for (; slot < SOUND_MAX_CHANNELS; slot++) {
		if (!channels[slot].triggerState) {
			chan = &channels[slot];
			break;
		}
	}
	if (!chan) {
		if (show) {
			common->Printf("no channels available\n");
		}
		return 0;
	}
	chan->leadinSample = sample;
	if (sample->purged) {
		const unsigned loadStart = Sys_Milliseconds();
		sample->Load();
		if (session) {
			session->TimeHitch(static_cast<int>(Sys_Milliseconds() - loadStart));
		}
		// Loading takes time and the clock runs on meanwhile. With the earlier value the sound
		// would be dated in the past and lose its opening.
		start = soundWorld->ScheduleTime();
	}
	if (show) {
		common->Printf("'%s'\n", sample->name.c_str());
	}
	chan->disallowSlow = s_skipVantrelFX.GetBool() ? true : !allowSlow;
	ResetSlowChannel(chan);
	// Tells the next mix to start the source afresh. A slot taken over after Stop may still own
	// the source of its old sound, and this flag is what makes the mix halt it and give it new
	// buffers.
	chan->triggered = true;
	chan->resumeAtPosition = false;
	chan->openalStreamingOffset = 0;
	chan->trigger44kHzTime = start;
	chan->parms = chanParms;
	chan->triggerGame44kHzTime = soundWorld->game44kHz;
	chan->soundShader = shader;
	chan->triggerChannel = channel;
	chan->diversity = diversity;
	chan->stopped = false;
	chan->Start();
	// MixLoop and CheckForCompletion pass over an emitter whose playing is false, so without this
	// the new channel would never be heard.
	playing = true;
	// Done after Start so that the new channel counts toward maxDistance. The mix then has a valid
	// distance even if it runs before the next foreground update.
	Spatialize(soundWorld->listenerPos, soundWorld->listenerArea, soundWorld->rw);
	int length = sample->LengthIn44kHzSamples();
	// The length counts the samples of both sides, so stereo is halved to frames. The factor below
	// is 1000 / 44100 ms per frame: 88200 stereo samples are 44100 frames, or 1000 ms.
	if (sample->objectInfo.nChannels == 2) {
		length /= 2;
	}
	return static_cast<int>(static_cast<float>(length) * 0.022675738f);
}

void zxSoundEmitterLocal::ModifySound(const int channel, const soundShaderParms_t *newParms) {
	if (!newParms) {
		common->Error("zxSoundEmitterLocal::ModifySound: NULL parms");
		return;
	}
	if (zxDemoFile *demo = soundWorld ? soundWorld->DemoRecord(SCMD_MODIFY) : nullptr) {
		demo->WriteInt(index);
		demo->WriteInt(channel);
		Snd_WriteDemoParms(demo, *newParms);
	}
	if (s_showStartSound.GetBool()) {
		common->Printf("ModifySound(%i,%i)\n", index, channel);
	}
	for (zxSoundChannel &chan : channels) {
		if (!Matches(chan, channel)) {
			continue;
		}
		// Layered over the channel's present values, so successive calls add up and zero fields
		// leave what is there.
		OverrideParms(&chan.parms, newParms, &chan.parms);
		if (chan.parms.shakes > 0.0f && chan.soundShader) {
			chan.soundShader->CheckShakesAndOgg();
		}
	}
}

// Unlike the overload above, this takes a slot index instead of a channel number and writes every
// field marked as set, zero included. Its flags replace the old ones instead of being added to
// them.
void zxSoundEmitterLocal::ModifySound(zxSoundShader *shader, const int slot, const qvSoundShaderParmsModifier &modifier) {
	if (slot < 0 || slot >= SOUND_MAX_CHANNELS) {
		return;
	}
	soundShaderParms_t &p = channels[slot].parms;
	if (modifier.minDistanceIsSet) {
		p.minDistance = modifier.parms.minDistance;
	}
	if (modifier.maxDistanceIsSet) {
		p.maxDistance = modifier.parms.maxDistance;
	}
	if (modifier.volumeIsSet) {
		p.volume = modifier.parms.volume;
	}
	if (modifier.shakesIsSet) {
		p.shakes = modifier.parms.shakes;
	}
	if (modifier.soundShaderFlagsIsSet) {
		p.soundShaderFlags = modifier.parms.soundShaderFlags;
	}
}

// Hands out the live parms of the slot, so writes through the pointer reach the mix directly. The
// next StartSound that takes the slot overwrites them.
soundShaderParms_t *zxSoundEmitterLocal::GetSoundParms(zxSoundShader *shader, const int slot) {
	if (slot < 0 || slot >= SOUND_MAX_CHANNELS) {
		return nullptr;
	}
	return &channels[slot].parms;
}

// Releases the voice at once instead of leaving it to the mix. The emitter's playing flag stays
// set until CheckForCompletion finds no active channel.
void zxSoundEmitterLocal::StopSound(const int channel) {
	if (s_showStartSound.GetBool()) {
		common->Printf("StopSound(%i,%i)\n", index, channel);
	}
	if (zxDemoFile *demo = soundWorld ? soundWorld->DemoRecord(SCMD_STOP) : nullptr) {
		demo->WriteInt(index);
		demo->WriteInt(channel);
	}
	zxSoundLock lock;
	for (zxSoundChannel &chan : channels) {
		if (!Matches(chan, channel)) {
			continue;
		}
		chan.Stop();
		chan.ALStop();
		if (chan.leadinSample && chan.leadinSample->onDemand) {
			chan.leadinSample->PurgeSoundSample();
		}
		// Forgotten only after the purge, which needs the pointer. Once it is gone, the
		// SSF_NO_DUPS test no longer counts this sample as held.
		chan.leadinSample = nullptr;
		chan.soundShader = nullptr;
	}
}

// The target is in decibels and the duration in seconds. The fade starts at the same scheduled
// time a sound started now would get, so a start and a fade requested together line up.
void zxSoundEmitterLocal::FadeSound(const int channel, float to, float over) {
	if (s_showStartSound.GetBool()) {
		common->Printf("FadeSound(%i,%i,%f,%f )\n", index, channel, to, over);
	}
	if (!soundWorld) {
		return;
	}
	if (zxDemoFile *demo = soundWorld->DemoRecord(SCMD_FADE)) {
		demo->WriteInt(index);
		demo->WriteInt(channel);
		demo->WriteFloat(to);
		demo->WriteFloat(over);
	}
	const int start = soundWorld->ScheduleTime();
	const int length = Snd_FadeLength(over);
	for (zxSoundChannel &chan : channels) {
		if (Matches(chan, channel)) {
			Snd_SetFade(chan.channelFade, to, start, length);
		}
	}
}

// Retires sounds that have played out and works out hasShakes and playing anew. Looping channels
// never end here; they run until stopped.
void zxSoundEmitterLocal::CheckForCompletion(int current44kHzTime) {
	hasShakes = false;
	bool active = false;
	if (playing) {
		for (zxSoundChannel &chan : channels) {
			if (!chan.triggerState || !chan.soundShader) {
				continue;
			}
			// Set even for a channel that is stopped further down, so the emitter counts as
			// playing until the next call. That gives MixLoop a pass in which to release the voice
			// of the ended channel.
			active = true;
			if (!(chan.parms.soundShaderFlags & SSF_LOOPING)) {
				const int length = chan.leadinSample ? chan.leadinSample->LengthIn44kHzSamples() : 0;
				// The slow state sits in a parallel array, and the channel's position in channels
				// is the index into it.
				const zxSlowChannel &slow = slowChannels[&chan - channels];
				if (soundWorld && soundWorld->slowmoActive && slow.IsActive()) {
					// A slowed sound has played out when its half-rate position passes the end.
					if (slow.GetCurrentPosition().time >= length / 2) {
						chan.Stop();
						if (chan.leadinSample && chan.leadinSample->onDemand) {
							chan.leadinSample->PurgeSoundSample();
						}
					}
				} else if (static_cast<long long>(chan.trigger44kHzTime) + length < current44kHzTime || chan.stopped) {
					// Both calls are needed: Stop ends the sound and gives back the decoder, while
					// ALStop releases the voice and detaches the sample's buffer before a purge.
					chan.Stop();
					chan.ALStop();
					if (chan.leadinSample && chan.leadinSample->onDemand) {
						chan.leadinSample->PurgeSoundSample();
					}
				}
			}
			// Resets a decoder that has not been used for SOUND_DECODER_FREE_DELAY samples. The
			// channel keeps it and may go on decoding. The subtraction is in long long so that it
			// cannot wrap early in the clock's range.
			if (chan.decoder &&
				chan.decoder->GetLastDecodeTime() < static_cast<long long>(current44kHzTime) - SOUND_DECODER_FREE_DELAY) {
				chan.decoder->ClearDecoder();
			}
			if (chan.parms.shakes > 0.0f) {
				hasShakes = true;
			}
		}
	}
	if (active) {
		return;
	}
	playing = false;
	// Only an emitter that was freed with sounds still running moves on to reusable. A living one
	// just falls silent and can be started again.
	if (removeStatus == REMOVE_STATUS_WAITSAMPLEFINISHED) {
		removeStatus = REMOVE_STATUS_SAMPLEFINISHED;
	}
}

void zxSoundEmitterLocal::PauseAll() {
	zxSoundLock lock;
	for (zxSoundChannel &chan : channels) {
		if (chan.triggerState && chan.openalSource && openal.alIsSource(chan.openalSource)) {
			openal.alSourcePause(chan.openalSource);
			// Marks exactly the sources paused here, so that UnPauseAll resumes those and does not
			// start a source that is waiting for its first mix.
			chan.paused = true;
		}
	}
}

void zxSoundEmitterLocal::UnPauseAll() {
	zxSoundLock lock;
	for (zxSoundChannel &chan : channels) {
		if (chan.triggerState && chan.paused && chan.openalSource && openal.alIsSource(chan.openalSource)) {
			// alSourcePlay on a paused source carries on from where it was paused, so neither
			// buffers nor offsets are touched.
			openal.alSourcePlay(chan.openalSource);
			chan.paused = false;
		}
	}
}

float zxSoundEmitterLocal::CurrentAmplitude() {
	if (s_constantAmplitude.GetFloat() >= 0.0f) {
		return s_constantAmplitude.GetFloat();
	}
	if (removeStatus == REMOVE_STATUS_SAMPLEFINISHED) {
		return 0.0f;
	}
	const int now = soundSystemLocal.GetCurrent44kHzTime();
	// The result is kept for the current clock value, so several callers within one tick decode
	// and measure the sound once.
	if (now == ampTime) {
		return amplitude;
	}
	ampTime = now;
	// Without a listener position the amplitude ignores distance and volume, giving the sound's
	// own level.
	amplitude = soundWorld->FindAmplitude(this, now, nullptr, SCHANNEL_ANY, false);
	return amplitude;
}

// Finds how far away and from where the sound is heard. listenerPos and the resulting distances
// are in metres, while origin and spatializedOrigin are in world units.
void zxSoundEmitterLocal::Spatialize(const zxVec3 &listenerPos, int listenerArea, zxRenderWorld *renderWorld) {
	maxDistance = 0.0f;
	for (const zxSoundChannel &chan : channels) {
		if (chan.triggerState && chan.parms.maxDistance > maxDistance) {
			maxDistance = chan.parms.maxDistance;
		}
	}
	realDistance = (listenerPos - origin * METRES_PER_UNIT).LengthFast();
	// Out of range even in a straight line, so the costly walk through the portals is skipped. The
	// distance is at least maxDistance, which the mix treats as silent.
	if (realDistance >= maxDistance) {
		distance = realDistance;
		return;
	}
	// Sets the search bound in world units, as ResolveOrigin works in them: 10 m become about 394.
	// If the listener is in no area, this value stays, far above maxDistance in metres, and the
	// sound is silent.
	distance = maxDistance * UNITS_PER_METRE;
	if (listenerArea == -1) {
		return;
	}
	if (!renderWorld) {
		distance = realDistance;
		spatializedOrigin = origin;
		return;
	}
	int area = renderWorld->PointInArea(origin);
	if (area == -1) {
		// An origin inside solid matter lies in no area, so the last area the sound was known to
		// be in stands in for it.
		area = lastValidPortalArea;
	}
	if (area != -1) {
		lastValidPortalArea = area;
		if (area != listenerArea && soundWorld) {
			// Without a path the sound stays at the bound and keeps its last apparent origin.
			soundWorld->CountPortalsToListener();
			soundWorld->ResolveOrigin(0, nullptr, area, 0.0f, origin, this);
			// Back to metres. If no path was found this is again about maxDistance.
			distance *= METRES_PER_UNIT;
			return;
		}
	}
	distance = realDistance;
	spatializedOrigin = origin;
}

// Walks depth first from the sound through the portals to the listener's area, in world units.
// def->distance is the shortest path so far and cuts off any branch already as long. dist is the
// length walked and soundOrigin the last point on the way, so the sound seems to come from the
// opening nearest the listener.
void zxSoundWorldLocal::ResolveOrigin(const int stackDepth, const soundPortalTrace_t *prevStack, const int soundArea,
									  const float dist, const zxVec3 &soundOrigin, zxSoundEmitterLocal *def) {
	if (dist >= def->distance) {
		return;
	}
	if (soundArea == listenerArea) {
		const float d = dist + (soundOrigin - listenerQU).LengthFast();
		if (d < def->distance) {
			def->distance = d;
			def->spatializedOrigin = soundOrigin;
		}
		return;
	}
	if (stackDepth == MAX_PORTAL_DEPTH) {
		return;
	}
	// Gives up when the fewest portals left to cross exceed the depth still allowed. Areas that
	// cannot be reached hold MAX_PORTAL_DEPTH + 1 and are refused even at depth 0.
	if (soundArea >= 0 && soundArea < static_cast<int>(portalsToListener.size()) &&
		portalsToListener[static_cast<size_t>(soundArea)] > MAX_PORTAL_DEPTH - stackDepth) {
		return;
	}
	// The trail lives on the call stack, each level pointing to the one before, so it needs no
	// allocation and is valid only during the recursion.
	const soundPortalTrace_t here = { soundArea, prevStack };
	const int numPortals = rw->NumPortalsInArea(soundArea);
	for (int i = 0; i < numPortals; i++) {
		const exitPortal_t portal = rw->GetPortal(soundArea, i);
		if (!portal.w || portal.w->GetNumPoints() < 3) {
			continue;
		}
		// A closed portal does not block sound; it makes the path longer, and so quieter, by
		// s_doorDistanceAdd.
		const float occlusionDistance =
			(portal.blockingBits & (PS_BLOCK_VIEW | PS_BLOCK_AIR)) ? s_doorDistanceAdd.GetFloat() : 0.0f;
		const int otherArea = portal.areas[0] == soundArea ? portal.areas[1] : portal.areas[0];
		bool onPath = false;
		// Keeps a path from returning to an area it has already crossed, which would use up the
		// depth on circles.
		for (const soundPortalTrace_t *p = prevStack; p; p = p->prevStack) {
			if (p->portalArea == otherArea) {
				onPath = true;
				break;
			}
		}
		if (onPath) {
			continue;
		}
		const zxWinding &w = *portal.w;
		zxPlane plane;
		w.GetPlane(plane);
		const zxVec3 normal = plane.Normal();
		const zxVec3 dir = listenerQU - soundOrigin;
		const float den = normal * dir;
		zxVec3 source;
		if (den != 0.0f) {
			// Where the straight line to the listener meets the portal, pulled into the
			// opening one edge at a time.
			const float t = -plane.Distance(soundOrigin) / den;
			// With the portal at x = 100, the sound at 0 and the listener at 400, Distance is -100
			// and den is 400. So t is 0.25 and the point lies at x = 100.
			source = soundOrigin + dir * t;
			const int n = w.GetNumPoints();
			for (int j = 0; j < n; j++) {
				const zxVec3 a = w[j].ToVec3();
				const zxVec3 b = w[(j + 1) % n].ToVec3();
				const zxVec3 edgeNormal = normal.Cross(b - a);
				const float s = (source - b) * edgeNormal;
				if (s > 0.0f) {
					const float inv = zxMath::InvSqrt(edgeNormal.LengthSqr());
					// edgeNormal is not of unit length, so the step back is s divided by its
					// squared length. That is why inv is applied twice.
					source -= edgeNormal * (s * inv) * inv;
				}
			}
		} else {
			// The line to the listener runs parallel to the portal and has no single crossing
			// point, so the middle of the opening is used.
			source = w.GetCenter();
		}
		ResolveOrigin(stackDepth + 1, &here, otherArea, dist + (source - soundOrigin).LengthFast() + occlusionDistance,
					  source, def);
	}
}

// Fills portalsToListener with the least number of portals between each area and the listener,
// which ResolveOrigin uses to drop hopeless branches early. With the listener outside the map,
// every area stays marked as unreachable.
void zxSoundWorldLocal::CountPortalsToListener() {
	const int areas = std::max(0, rw ? rw->NumAreas() : 0);
	portalsToListener.assign(static_cast<size_t>(areas), MAX_PORTAL_DEPTH + 1);
	if (listenerArea < 0 || listenerArea >= areas) {
		return;
	}
	// Breadth first from the listener, over the portals the walk may cross (each is listed
	// in both of its areas).
	portalQueue.clear();
	portalsToListener[static_cast<size_t>(listenerArea)] = 0;
	portalQueue.push_back(listenerArea);
	// The queue is read by index and never popped, and it may grow while the loop runs.
	for (size_t head = 0; head < portalQueue.size(); head++) {
		const int area = portalQueue[head];
		const int portals = portalsToListener[static_cast<size_t>(area)] + 1;
		if (portals > MAX_PORTAL_DEPTH) {
			continue;
		}
		const int numPortals = rw->NumPortalsInArea(area);
		for (int i = 0; i < numPortals; i++) {
			const exitPortal_t portal = rw->GetPortal(area, i);
			// Must skip the same portals as ResolveOrigin does. If this count left out one that
			// the walk can cross, the numbers would be too high and valid paths would be cut.
			if (!portal.w || portal.w->GetNumPoints() < 3) {
				continue;
			}
			const int other = portal.areas[0] == area ? portal.areas[1] : portal.areas[0];
			// The search reaches each area first by its shortest route, so the strict comparison
			// queues an area only once.
			if (other >= 0 && other < areas && portalsToListener[static_cast<size_t>(other)] > portals) {
				portalsToListener[static_cast<size_t>(other)] = portals;
				portalQueue.push_back(other);
			}
		}
	}
}

// [SECTION] Worlds

zxSoundWorldLocal::zxSoundWorldLocal() {
	emitters.SetGranularity(16);
	listenerAxis.Identity();
}

zxSoundWorldLocal::~zxSoundWorldLocal() {
	Shutdown();
	emitters.Clear();
}

void zxSoundWorldLocal::Init(zxRenderWorld *renderWorld) {
	rw = renderWorld;
	writeDemo = nullptr;
	listenerAxis.Identity();
	listenerPos.Zero();
	listenerPrivateId = 0;
	listenerQU.Zero();
	listenerArea = 0;
	listenerAreaName = "Undefined";

	zxSoundSystemLocal &s = soundSystemLocal;
	if (zxSoundSystemLocal::useEFXReverb && s.alIsAuxiliaryEffectSlot && s.alGenFilters) {
		if (!s.alIsAuxiliaryEffectSlot(listenerSlot)) {
			// Drops any earlier error, so that the one read after the call belongs to the call.
			openal.alGetError();
			s.alGenAuxiliaryEffectSlots(1, &listenerSlot);
			const ALenum e = openal.alGetError();
			if (e != AL_NO_ERROR) {
				common->Warning("zxSoundWorldLocal::Init: alGenAuxiliaryEffectSlots failed: 0x%x", e);
				listenerSlot = 0;
			}
		}
		if (!listenerAreFiltersInitialized) {
			// Set before the attempt, so a failure is not repeated by every later Init; Shutdown
			// clears it.
			listenerAreFiltersInitialized = true;
			openal.alGetError();
			s.alGenFilters(2, listenerFilters);
			const ALenum e = openal.alGetError();
			if (e != AL_NO_ERROR) {
				common->Warning("zxSoundWorldLocal::Init: alGenFilters failed: 0x%x", e);
				listenerFilters[0] = listenerFilters[1] = 0;
			} else {
				// Each row holds a filter's overall gain and its high-frequency gain. The first
				// filter goes on the direct path and the second on the reverb send, both only
				// while enviroSuitActive is set.
				const float gains[2][2] = { { 0.718208f, 0.266073f }, { 0.370467f, 0.137246f } };
				for (int i = 0; i < 2; i++) {
					s.alFilteri(listenerFilters[i], AL_FILTER_TYPE, AL_FILTER_LOWPASS);
					s.alFilterf(listenerFilters[i], AL_LOWPASS_GAIN, gains[i][0]);
					s.alFilterf(listenerFilters[i], AL_LOWPASS_GAINHF, gains[i][1]);
				}
			}
		}
		listenerSlotReverbGain = s_alReverbGain.GetFloat();
		s.alAuxiliaryEffectSlotf(listenerSlot, AL_EFFECTSLOT_GAIN, listenerSlotReverbGain);
	}

	gameMsec = 0;
	game44kHz = 0;
	// -1 means not paused; any value from 0 up is the clock time at which the pause began.
	pause44kHz = -1;
	lastAVI44kHz = 0;
	for (zxSoundFade &fade : soundClassFade) {
		fade.Clear();
	}
	// In an empty list this takes slot 0. Index 0 stands for "no emitter" in EmitterForIndex, and
	// allocation and the mix start at 1, so the placeholder is never handed out or played.
	zxSoundEmitterLocal *placeholder = new zxSoundEmitterLocal();
	placeholder->index = emitters.Num();
	emitters.Append(placeholder);
	slowmoActive = false;
	localSound = nullptr;
	slowmoSpeed = 0.0f;
	enviroSuitActive = false;
}

void zxSoundWorldLocal::Shutdown() {
	// The mixing thread holds the lock while it mixes the playing world: once it is ours,
	// no mix of this world is under way and none starts.
	zxSoundLock lock;
	if (soundSystemLocal.currentSoundWorld == this) {
		soundSystemLocal.currentSoundWorld = nullptr;
	}
	AVIClose();
	for (int i = 0; i < emitters.Num(); i++) {
		delete emitters[i];
		emitters[i] = nullptr;
	}
	zxSoundSystemLocal &s = soundSystemLocal;
	if (zxSoundSystemLocal::useEFXReverb && s.alIsAuxiliaryEffectSlot && s.alDeleteFilters) {
		if (s.alIsAuxiliaryEffectSlot(listenerSlot)) {
			// The effect is detached from the slot before the slot itself is deleted.
			s.alAuxiliaryEffectSloti(listenerSlot, AL_EFFECTSLOT_EFFECT, AL_EFFECTSLOT_NULL);
			s.alDeleteAuxiliaryEffectSlots(1, &listenerSlot);
			listenerSlot = 0;
		}
		if (listenerAreFiltersInitialized) {
			listenerAreFiltersInitialized = false;
			if (listenerFilters[0] && listenerFilters[1]) {
				s.alDeleteFilters(2, listenerFilters);
				listenerFilters[0] = listenerFilters[1] = 0;
			}
		}
		listenerSlotReverbGain = 1.0f;
	}
	// It pointed to one of the emitters deleted above.
	localSound = nullptr;
}

// Gives the time for new starts and fades, one mix block ahead so that the next mix finds them at
// their beginning. During a capture the video's own clock counts, not the device's.
int zxSoundWorldLocal::ScheduleTime() const {
	// The clock may stand within a block of the int range's end.
	const int now = IsCapturing() ? lastAVI44kHz : soundSystemLocal.GetCurrent44kHzTime();
	return Snd_ClampToInt(static_cast<double>(now) + MIXBUFFER_SAMPLES);
}

void zxSoundWorldLocal::ClearAllSoundEmitters() {
	zxSoundLock lock;
	AVIClose();
	for (zxSoundEmitterLocal *emitter : emitters) {
		if (emitter) {
			emitter->Clear();
		}
	}
	// The cleared emitter may be handed to someone else by the next allocation, so
	// PlayShaderDirectly must fetch a new one.
	localSound = nullptr;
}

void zxSoundWorldLocal::StopAllSounds() {
	for (zxSoundEmitterLocal *emitter : emitters) {
		if (emitter) {
			emitter->StopSound(SCHANNEL_ANY);
		}
	}
}

zxSoundEmitterLocal *zxSoundWorldLocal::AllocLocalSoundEmitter() {
	const bool show = s_showStartSound.GetBool();
	zxSoundEmitterLocal *emitter = nullptr;
	int position = -1;
	// The first finished emitter is reused before the list grows. The search starts at 1 to leave
	// the placeholder alone.
	for (int i = 1; i < emitters.Num(); i++) {
		if (emitters[i] && emitters[i]->removeStatus >= REMOVE_STATUS_SAMPLEFINISHED) {
			emitter = emitters[i];
			position = i;
			if (show) {
				common->Printf("sound: recycling sound def %d\n", i);
			}
			break;
		}
	}
	if (!emitter) {
		emitter = new zxSoundEmitterLocal();
		{
			// Appending may move the list's storage while the mixing thread is walking it, so it
			// is done under the lock.
			zxSoundLock lock;
			position = emitters.Append(emitter);
		}
		if (show) {
			common->Printf("sound: appended new sound def %d\n", position);
		}
	}
	emitter->Clear();
	emitter->index = position;
	// Has to follow Clear, which marks the emitter as finished; in the other order the next
	// allocation would hand out the same one.
	emitter->removeStatus = REMOVE_STATUS_ALIVE;
	emitter->soundWorld = this;
	return emitter;
}

zxSoundEmitter *zxSoundWorldLocal::AllocSoundEmitter() {
	zxSoundEmitterLocal *emitter = AllocLocalSoundEmitter();
	if (s_showStartSound.GetBool()) {
		common->Printf("AllocSoundEmitter = %i\n", emitter->index);
	}
	if (zxDemoFile *demo = DemoRecord(SCMD_ALLOC_EMITTER)) {
		demo->WriteInt(emitter->index);
	}
	return emitter;
}

// Index 0 quietly yields null, while an index outside the list is an error.
zxSoundEmitter *zxSoundWorldLocal::EmitterForIndex(int index) {
	if (index == 0) {
		return nullptr;
	}
	// A negative index is as far outside the list as one past its end.
	if (index < 0 || index >= emitters.Num()) {
		common->Error("zxSoundWorldLocal::EmitterForIndex: %i > %i", index, emitters.Num());
		return nullptr;
	}
	return emitters[index];
}

void zxSoundWorldLocal::PlaceListener(const zxVec3 &origin, const zxMat3 &axis, const int listenerId,
									  const int gameTime, const zxStr &areaName) {
	// While paused the listener stays put and game time is not taken over.
	if (!soundSystemLocal.isInitialized || pause44kHz >= 0) {
		return;
	}
	if (zxDemoFile *demo = DemoRecord(SCMD_PLACE_LISTENER)) {
		demo->WriteVec3(origin);
		demo->WriteMat3(axis);
		demo->WriteInt(listenerId);
		demo->WriteInt(gameTime);
	}
	const int now = soundSystemLocal.GetCurrent44kHzTime();
	// When game time jumps ahead by more than half a second, the trigger times move back by the
	// jump, as if the sounds had played through it. From 1000 to 3000 ms the offset is about
	// -88200 samples.
	if (static_cast<long long>(gameTime) > static_cast<long long>(gameMsec) + 500) {
		OffsetSoundTime(Snd_ClampToInt(static_cast<float>(static_cast<long long>(gameMsec) - gameTime) * 0.001f *
								   static_cast<float>(PRIMARYFREQ)));
	}
	gameMsec = gameTime;
	// A capture's video runs slower than the game, by its frame rate's factor.
	const float rate = IsCapturing() ? 1.0416666f : 1.0f;
	// The factor makes 24 s of game time count as about 25 s of sound during a capture.
	game44kHz = Snd_ClampToInt(static_cast<float>(gameTime) * rate * 0.001f * static_cast<float>(PRIMARYFREQ));
	listenerPrivateId = listenerId;
	// The position is kept twice: in world units for areas and portals, and in metres for OpenAL
	// and the distance tests.
	listenerQU = origin;
	listenerPos = origin * METRES_PER_UNIT;
	listenerAxis = axis;
	listenerAreaName = areaName;
	for (int i = 0; i < listenerAreaName.Length(); i++) {
		// Read as unsigned, since the accented capitals from 0xC0 would be negative in a signed
		// char. Adding 32 gives the small letter in ASCII and Latin-1 alike: 'A', 65, becomes 'a',
		// 97.
		const unsigned char c = static_cast<unsigned char>(listenerAreaName[i]);
		if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) {
			listenerAreaName[i] = static_cast<char>(c + 32);
		}
	}
	if (rw) {
		listenerArea = rw->PointInArea(listenerQU);
		// Outside the map nothing is updated, and MixLoop mutes the output for area -1.
		if (listenerArea < 0) {
			return;
		}
	} else {
		listenerArea = 0;
	}
	ForegroundUpdate(now);
}

void zxSoundWorldLocal::ForegroundUpdate(int current44kHzTime) {
	if (!soundSystemLocal.isInitialized) {
		return;
	}
	SpatializeEmitters(IsCapturing() ? lastAVI44kHz : current44kHzTime);
	if (s_showLevelMeter.GetBool()) {
		ShowLevelMeter();
	}
	if (IsCapturing() && static_cast<long long>(game44kHz) - lastAVI44kHz >= MIXBUFFER_SAMPLES) {
		AVIUpdate();
	}
}

// The level meter's GUI material pictures the output through a sound window on its first
// stage, made once.
void zxSoundWorldLocal::ShowLevelMeter() {
	const zxMaterial *gui = declManager->FindMaterial("guis/assets/soundmeter/audiobg", false);
	if (gui && R_GiveSoundWindow) {
		R_GiveSoundWindow(gui);
	}
}

void zxSoundWorldLocal::SpatializeEmitters(int current44kHzTime) {
	zxSoundLock lock;
	const int draw = s_drawSounds.GetInteger();
	for (int i = 1; i < emitters.Num(); i++) {
		zxSoundEmitterLocal *emitter = emitters[i];
		if (!emitter || (emitter->removeStatus != REMOVE_STATUS_ALIVE &&
						 emitter->removeStatus != REMOVE_STATUS_WAITSAMPLEFINISHED)) {
			continue;
		}
		// Runs before the playing test, so an emitter found to have finished is no longer
		// spatialized.
		emitter->CheckForCompletion(current44kHzTime);
		if (!emitter->playing) {
			continue;
		}
		emitter->Spatialize(listenerPos, listenerArea, rw);
		// At 1 only emitters within earshot are drawn; higher values show the distant ones too.
		if (draw == 0 || !rw || (draw <= 1 && emitter->distance >= emitter->maxDistance)) {
			continue;
		}
		// The box fades with distance: at 2.5 m of 10 the value is 0.75, at the limit it is 0.
		const float c = emitter->maxDistance > 0.0f ? 1.0f - emitter->distance / emitter->maxDistance : 0.0f;
		rw->DebugBounds(zxVec4(c, 0.25f, c, c), zxBounds(zxVec3(-10, -10, -10), zxVec3(10, 10, 10)), emitter->origin);
		if (emitter->origin != emitter->spatializedOrigin) {
			rw->DebugArrow(colorRed, emitter->origin, emitter->spatializedOrigin, 4);
		}
		zxVec3 textPos = emitter->origin;
		// The emitter's number is drawn 8 units below the origin, and each channel's line goes 8
		// units above the last.
		textPos.z -= 8.0f;
		rw->DrawText(va("%i", i), textPos, 0.1f, colorRed, listenerAxis);
		for (const zxSoundChannel &chan : emitter->channels) {
			if (!chan.triggerState) {
				continue;
			}
			textPos.z += 8.0f;
			rw->DrawText(va("%s (%i/%i %i/%i)%s", chan.soundShader ? chan.soundShader->GetName() : "",
							Snd_ClampToInt(emitter->distance), Snd_ClampToInt(emitter->realDistance),
							Snd_ClampToInt(chan.parms.minDistance), Snd_ClampToInt(chan.parms.maxDistance),
							chan.leadinSample && chan.leadinSample->defaultSound ? "(DEFAULTED)" : ""),
						 textPos, 0.1f, colorRed, listenerAxis);
		}
	}
}

// A positive offset makes sounds begin later, a negative one makes them count as further played.
// Stopped channels are left alone.
void zxSoundWorldLocal::OffsetSoundTime(int offset44kHz) {
	for (zxSoundEmitterLocal *emitter : emitters) {
		if (!emitter) {
			continue;
		}
		for (zxSoundChannel &chan : emitter->channels) {
			if (chan.triggerState) {
				chan.trigger44kHzTime = Snd_ClampToInt(static_cast<double>(chan.trigger44kHzTime) + offset44kHz);
			}
		}
	}
}

void zxSoundWorldLocal::Pause() {
	if (pause44kHz >= 0) {
		common->Warning("zxSoundWorldLocal::Pause: already paused");
		return;
	}
	pause44kHz = soundSystemLocal.GetCurrent44kHzTime();
	for (zxSoundEmitterLocal *emitter : emitters) {
		if (emitter && emitter->playing) {
			emitter->PauseAll();
		}
	}
}

void zxSoundWorldLocal::UnPause() {
	if (pause44kHz < 0) {
		common->Warning("zxSoundWorldLocal::UnPause: not paused");
		return;
	}
	// Moves the trigger times on by the length of the pause, so each sound is as far along as when
	// it was paused. Paused at 100000 and resumed at 144100, they move by 44100. It must run
	// before pause44kHz is reset.
	OffsetSoundTime(Snd_ClampToInt(static_cast<double>(soundSystemLocal.GetCurrent44kHzTime()) - pause44kHz));
	pause44kHz = -1;
	for (zxSoundEmitterLocal *emitter : emitters) {
		if (emitter && emitter->playing) {
			emitter->UnPauseAll();
		}
	}
}

void zxSoundWorldLocal::FadeSoundClasses(const int soundClass, const float to, const float over) {
	if (soundClass < 0 || soundClass >= SOUND_MAX_CLASSES) {
		common->Error("zxSoundWorldLocal::FadeSoundClasses: bad soundClass %i", soundClass);
		return;
	}
	Snd_SetFade(soundClassFade[soundClass], to, ScheduleTime(), Snd_FadeLength(over));
}

// Stops what the local emitter plays on the channel and then starts the named shader; a null or
// empty name only stops. A channel of -1 means all of them when stopping but SCHANNEL_ONE when
// starting.
void zxSoundWorldLocal::PlayShaderDirectly(const char *shaderName, int channel) {
	if (localSound) {
		localSound->StopSound(channel == -1 ? SCHANNEL_ANY : channel);
	}
	if (!shaderName || !shaderName[0]) {
		return;
	}
	const zxSoundShader *shader = declManager->FindSound(shaderName, true);
	if (!shader) {
		return;
	}
	if (!localSound) {
		localSound = AllocLocalSoundEmitter();
	}
	static unsigned randomState = 0;
	randomState = randomState * 69069 + 1;
	// The low 15 bits over 32768 give a value from 0 to just under 1, which StartSound can always
	// turn into a valid entry: 0x4000 gives 0.5.
	const float diversity = static_cast<float>(randomState & 0x7fff) / 32768.0f;
	localSound->StartSound(shader, channel == -1 ? SCHANNEL_ONE : channel, diversity, SSF_GLOBAL, true);
	if (soundSystemLocal.isInitialized) {
		ForegroundUpdate(soundSystemLocal.GetCurrent44kHzTime());
	}
}

// [SECTION] The mix

void zxSoundWorldLocal::MixLoop(int current44kHz, int numSpeakers, float *finalMixBuffer) {
	// A listener outside the map hears nothing. The channels are left as they are and only the
	// overall gain is closed, to be opened again when the listener is back in an area.
	if (listenerArea == -1) {
		openal.alListenerf(AL_GAIN, 0.0f);
		return;
	}
	openal.alListenerf(AL_GAIN, 1.0f);
	float position[3];
	ToOpenAL(listenerPos, position);
	openal.alListener3f(AL_POSITION, position[0], position[1], position[2]);
	float orientation[6];
	// OpenAL takes the viewing direction first and the up direction second in one array of six.
	ToOpenAL(listenerAxis[0], orientation);
	ToOpenAL(listenerAxis[2], orientation + 3);
	openal.alListenerfv(AL_ORIENTATION, orientation);
	SetListenerReverb();

	const int single = s_singleEmitter.GetInteger();
	// A valid s_singleEmitter limits the mix to that one emitter; 0 or an index past the end plays
	// them all.
	const bool one = single > 0 && single < emitters.Num();
	for (int i = one ? single : 1; i < (one ? single + 1 : emitters.Num()); i++) {
		zxSoundEmitterLocal *emitter = emitters[i];
		if (!emitter || !emitter->playing) {
			continue;
		}
		for (zxSoundChannel &chan : emitter->channels) {
			if (chan.triggerState) {
				AddChannelContribution(emitter, &chan, current44kHz, numSpeakers, finalMixBuffer);
			} else {
				// Releases the voices of channels ended by Stop alone, for example a slowed sound
				// that has played out.
				chan.ALStop();
			}
		}
	}
}

void zxSoundWorldLocal::SetListenerReverb() {
	zxSoundSystemLocal &s = soundSystemLocal;
	if (!zxSoundSystemLocal::useEFXReverb || !s.efxloaded || !s.alAuxiliaryEffectSlotf) {
		return;
	}
	if (s_alReverbGain.GetFloat() != listenerSlotReverbGain) {
		listenerSlotReverbGain = s_alReverbGain.GetFloat();
		s.alAuxiliaryEffectSlotf(listenerSlot, AL_EFFECTSLOT_GAIN, listenerSlotReverbGain);
	}
	// The area's number names the effect first, then the location, then the map's default,
	// then the map's table.
	ALuint effect = 0;
	bool found = s.EFXDatabase.FindEffect(va("%d", listenerArea), &effect) ||
				 s.EFXDatabase.FindEffect(listenerAreaName, &effect) || s.EFXDatabase.FindEffect("default", &effect);
	if (!found) {
		const int index = s.mapReverb.GetAreaIndex(listenerArea);
		found = index >= 0 && !s.mapReverb[index].efxName.IsEmpty() &&
				s.EFXDatabase.FindEffect(s.mapReverb[index].efxName, &effect);
	}
	const int generation = s.efxGeneration;
	// A new generation means that a remembered effect name may no longer stand for the same
	// effect. It is forgotten, so that even an equal number is sent to the slot again.
	if (listenerEffectGeneration != generation) {
		listenerEffectGeneration = generation;
		listenerEffect = 0;
	}
	// The slot is touched only when the effect changes. If no lookup succeeds, the previous effect
	// stays in place.
	if (found && effect != listenerEffect) {
		listenerEffect = effect;
		s.alAuxiliaryEffectSloti(listenerSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
	}
}

namespace {
// A static buffer restarted more than a block into its sound (after a load or a stolen
// voice) goes on from where the sound is, not from its start.
void SetRestartOffset(ALuint source, const zxSoundChannel &chan, const zxSoundSample &sample, bool looping,
					  int current44kHz) {
	// Played time is counted in 44kHz frames, but the offset must be in the sample's own. After
	// 88200 frames, a 22050 Hz sample starts at its frame 44100. A loop takes the remainder by its
	// length first.
	const long long played = static_cast<long long>(current44kHz) - chan.trigger44kHzTime;
	const long long frames44k = sample.LengthIn44kHzSamples() / std::max<int>(1, sample.objectInfo.nChannels);
	if (played < MIXBUFFER_SAMPLES || frames44k <= 0 || (!looping && played >= frames44k)) {
		return;
	}
	const long long at = looping ? played % frames44k : played;
	openal.alSourcei(source, AL_SAMPLE_OFFSET,
					 static_cast<ALint>(at * static_cast<long long>(sample.objectInfo.nSamplesPerSec) / PRIMARYFREQ));
}
} // namespace

// Works out the channel's gain and position, then plays it in one of three ways: in the software
// mix, from a static buffer, or as a stream refilled on each pass. triggered asks for a fresh
// start and is cleared once the source plays.
void zxSoundWorldLocal::AddChannelContribution(zxSoundEmitterLocal *sound, zxSoundChannel *chan, int current44kHz,
											   int numSpeakers, float *finalMixBuffer) {
	zxSoundSample *sample = chan->leadinSample;
	const zxSoundShader *shader = chan->soundShader;
	if (!sample || !shader || (sample->defaultSound && !s_playDefaultSound.GetBool())) {
		return;
	}
	const float minD = chan->parms.minDistance;
	float maxD = chan->parms.maxDistance;
	const int flags = chan->parms.soundShaderFlags;
	const bool noOcclusion = (flags & SSF_NO_OCCLUSION) || !s_useOcclusion.GetBool();
	const bool slowed = slowmoActive && !chan->disallowSlow;
	const float speed = Snd_SlowmoSpeed(slowmoSpeed);
	if (s_slowAttenuate.GetBool() && slowed) {
		maxD *= speed;
	}
	const bool stereo = sample->objectInfo.nChannels == 2;
	const bool omni = stereo || (flags & SSF_OMNIDIRECTIONAL);
	const bool global = sound->listenerId == listenerPrivateId || (flags & SSF_GLOBAL);

	const zxSoundSystemLocal &system = soundSystemLocal;
	// The shader's own lead-in volume, if it has one, holds until the lead-in has played; after
	// that the channel's volume applies.
	const float dB = shader->leadinVolume != 0.0f &&
							 static_cast<long long>(current44kHz) - chan->trigger44kHzTime < sample->LengthIn44kHzSamples()
						 ? shader->leadinVolume
						 : chan->parms.volume;
	const int soundClass = chan->parms.soundClass >= 0 && chan->parms.soundClass < SOUND_MAX_CLASSES
							   ? chan->parms.soundClass
							   : SOUNDCLASS_NORMAL;
	// The scales are multiplied, which adds up the decibels of the sound, its own fade and the
	// fade of its class.
	float volume = system.dB2Scale(dB) * system.dB2Scale(chan->channelFade.FadeDbAt44kHz(current44kHz)) *
				   system.dB2Scale(soundClassFade[soundClass].FadeDbAt44kHz(current44kHz));

	zxVec3 position(0.0f, 0.0f, 0.0f);
	float spatialize = 1.0f;
	if (!global) {
		const float dlen = noOcclusion ? sound->realDistance : sound->distance;
		position = (noOcclusion ? sound->origin : sound->spatializedOrigin) * METRES_PER_UNIT;
		// Past this test dlen is below maxD, so the branch that divides runs only with maxD above
		// minD. With limits of 2 and 10, a distance of 4 gives 0.75, or 0.5625 with quadratic
		// falloff.
		if (dlen >= maxD) {
			volume = 0.0f;
		} else if (dlen > minD) {
			float f = 1.0f - (dlen - minD) / (maxD - minD);
			f = std::max(0.0f, std::min(1.0f, f));
			volume *= s_quadraticFalloff.GetBool() ? f * f : f;
		} else if (minD > 0.0f) {
			// Inside the minimum distance this falls from 1 to 0 as the listener nears the sound,
			// and CalcEars uses it to even out the two sides.
			spatialize = dlen / minD;
		}
	}

	const bool sameListener = sound->listenerId == listenerPrivateId;
	const bool isPrivate = flags & SSF_PRIVATE_SOUND;
	const bool antiPrivate = flags & SSF_ANTI_PRIVATE_SOUND;
	// A private sound is heard by its own listener alone, an anti-private one by everyone else.
	// With both flags set nobody hears it.
	if ((isPrivate && (!sameListener || antiPrivate)) || (antiPrivate && !isPrivate && sameListener)) {
		// A channel that was audible last time is taken through once more at volume 0, since its
		// source would otherwise play on at the old gain. After that it is skipped.
		if (chan->lastVolume < SND_EPSILON) {
			return;
		}
		volume = 0.0f;
	} else {
		if (s_scaleDownAndClamp.GetBool()) {
			// Capped at 1 before scaling, so the result never exceeds 0.333 and leaves headroom
			// for several sounds at once.
			volume = volume > 1.0f ? 0.333f : volume * 0.333f;
		}
		volume *= system.dB2Scale(s_volume.GetFloat());
		if (volume < SND_EPSILON && chan->lastVolume < SND_EPSILON) {
			return;
		}
	}
	chan->lastVolume = volume;

	// A capture hears only the software mix, so while it runs every channel is mixed there
	// and holds no voice.
	const bool capturing = IsCapturing();
	if (capturing && chan->openalSource) {
		chan->ALStop();
		// The two flags make the channel, once the capture is over, take a new voice and continue
		// from its current position instead of its start.
		chan->triggered = true;
		chan->resumeAtPosition = true;
	}
	if (capturing ||
		(sound->removeStatus != REMOVE_STATUS_ALIVE && sound->removeStatus != REMOVE_STATUS_WAITSAMPLEFINISHED)) {
		if (capturing || cvarSystem->GetCVarInteger("com_asyncSound") == 2) {
			MixSoftware(sound, chan, current44kHz, numSpeakers, finalMixBuffer, volume, omni || global, position,
						global ? 1.0f : spatialize);
		}
		soundSystemLocal.soundStats.activeSounds++;
		return;
	}

	zxSoundSample *loop = shader->numEntries > 0 ? shader->entries[0] : nullptr;
	const bool loopInBuffer = loop && loop->hardwareBuffer;
	if (!chan->openalSource || !openal.alIsSource(chan->openalSource)) {
		const bool looping = !sample->hardwareBuffer || !loopInBuffer || (flags & SSF_LOOPING);
		chan->openalSource = soundSystemLocal.AllocOpenALSource(chan, looping, stereo);
	}
	const ALuint source = chan->openalSource;
	if (!source || !openal.alIsSource(source)) {
		// No voice was to be had. The channel stays started and asks again at the next mix.
		chan->openalSource = 0;
		soundSystemLocal.soundStats.activeSounds++;
		return;
	}
	if (chan->triggered) {
		// OpenAL does not allow the buffer of a playing source to be replaced, so it is halted
		// before a new start.
		openal.alSourceStop(source);
	}
	if (omni || global) {
		// A position of zero relative to the listener keeps the source at the ear wherever the
		// listener goes.
		openal.alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
		openal.alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
	} else {
		float at[3];
		ToOpenAL(position, at);
		openal.alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
		openal.alSource3f(source, AL_POSITION, at[0], at[1], at[2]);
	}
	openal.alSourcef(source, AL_GAIN, std::min(volume, 1.0f));
	// AL_LOOPING repeats the whole buffer, so it serves only a loop without lead-ins that has a
	// hardware buffer. A lead-in followed by a loop is streamed, with GatherChannelSamples joining
	// the two.
	const bool staticLoop = (flags & SSF_LOOPING) && shader->numLeadins == 0 && loopInBuffer;
	openal.alSourcei(source, AL_LOOPING, staticLoop ? AL_TRUE : AL_FALSE);
	openal.alSourcef(source, AL_REFERENCE_DISTANCE, minD);
	openal.alSourcef(source, AL_MAX_DISTANCE, maxD);
	openal.alSourcef(source, AL_PITCH, slowed ? speed : 1.0f);
	if (zxSoundSystemLocal::useEFXReverb) {
		if (enviroSuitActive) {
			openal.alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(listenerFilters[0]));
			openal.alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(listenerSlot), 0,
							  static_cast<ALint>(listenerFilters[1]));
		} else {
			openal.alSourcei(source, AL_DIRECT_FILTER, AL_FILTER_NULL);
			openal.alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(listenerSlot), 0, AL_FILTER_NULL);
		}
	}

	zxSoundSample *staticSample = staticLoop ? loop
								  : !(flags & SSF_LOOPING) && sample->hardwareBuffer ? sample
																					 : nullptr;
	if (staticSample) {
		if (chan->triggered) {
			openal.alSourcei(source, AL_BUFFER, static_cast<ALint>(staticSample->openalBuffer));
			if (chan->resumeAtPosition) {
				SetRestartOffset(source, *chan, *staticSample, staticLoop, current44kHz);
			}
		}
	} else {
		ALuint toFill[STREAM_BUFFERS];
		int fill = 0;
		if (chan->triggered) {
			openal.alSourcei(source, AL_BUFFER, 0);
			// The buffers of the previous run are kept for one more restart and deleted here on
			// the following one. The set in use has to be copied before new names are generated
			// over it.
			if (chan->lastopenalStreamingBuffer[0]) {
				openal.alDeleteBuffers(STREAM_BUFFERS, chan->lastopenalStreamingBuffer);
			}
			memcpy(chan->lastopenalStreamingBuffer, chan->openalStreamingBuffer, sizeof(chan->openalStreamingBuffer));
			openal.alGenBuffers(STREAM_BUFFERS, chan->openalStreamingBuffer);
			memcpy(toFill, chan->openalStreamingBuffer, sizeof(toFill));
			fill = STREAM_BUFFERS;
		} else {
			ALint processed = 0;
			openal.alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
			// toFill has room for STREAM_BUFFERS names, so the reported count is held to that
			// range.
			fill = std::max(0, std::min(STREAM_BUFFERS, static_cast<int>(processed)));
			if (fill > 0) {
				openal.alSourceUnqueueBuffers(source, fill, toFill);
			}
			if (fill == STREAM_BUFFERS) {
				// The source ran dry: it starts again once refilled.
				chan->triggered = true;
			}
		}
		const int channelCount = stereo ? 2 : 1;
		float samples[2 * MIXBUFFER_SAMPLES];
		short values[2 * MIXBUFFER_SAMPLES];
		for (int b = 0; b < fill; b++) {
			const int count = channelCount * MIXBUFFER_SAMPLES;
			// The offset counts frames and the gathering counts single samples: frame 1000 of a
			// stereo sound is sample 2000. It advances with the blocks queued and not with the
			// clock, so a late mix drops nothing from the stream.
			chan->GatherChannelSamples(Snd_ClampToInt(static_cast<double>(chan->openalStreamingOffset) * channelCount), count,
									   samples);
			Snd_ToShorts(samples, values, count);
			openal.alBufferData(toFill[b], channelCount == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, values,
								count * static_cast<int>(sizeof(short)), PRIMARYFREQ);
			chan->openalStreamingOffset += MIXBUFFER_SAMPLES;
		}
		if (fill > 0) {
			// Queued in the order they were filled, which is the order in which they will be
			// heard.
			openal.alSourceQueueBuffers(source, fill, toFill);
		}
	}
	if (chan->triggered) {
		// Comes last, when the buffers, the offset and all source settings are in place.
		openal.alSourcePlay(source);
		chan->triggered = false;
		chan->resumeAtPosition = false;
	}
	soundSystemLocal.soundStats.activeSounds++;
}

void zxSoundWorldLocal::MixSoftware(zxSoundEmitterLocal *sound, zxSoundChannel *chan, int current44kHz,
									int numSpeakers, float *finalMixBuffer, float volume, bool omni,
									const zxVec3 &position, float spatialize) {
	const zxSoundSample *sample = chan->leadinSample;
	const bool stereo = sample->objectInfo.nChannels == 2;
	// Negative while the scheduled start is still ahead, in which case the gathering begins with
	// silence.
	const int offset = Snd_ClampToInt(static_cast<double>(current44kHz) - chan->trigger44kHzTime);
	alignas(16) float input[2 * MIXBUFFER_SAMPLES];
	if (!slowmoActive || chan->disallowSlow) {
		sound->ResetSlowChannel(chan);
		chan->GatherChannelSamples(stereo ? Snd_ClampToInt(offset * 2.0) : offset,
								   stereo ? 2 * MIXBUFFER_SAMPLES : MIXBUFFER_SAMPLES, input);
	} else {
		// The mixer slows mono sounds only.
		zxSlowChannel slow = sound->GetSlowChannel(chan);
		// slow is a working copy. It needs the channel attached before it can gather, and it is
		// stored back afterwards so that the next block continues from its position.
		slow.AttachSoundChannel(chan);
		if (stereo) {
			std::fill(input, input + 2 * MIXBUFFER_SAMPLES, 0.0f);
		} else {
			slow.GatherChannelSamples(offset, MIXBUFFER_SAMPLES, input);
		}
		sound->SetSlowChannel(chan, slow);
	}

	float ears[6];
	if (omni) {
		for (float &ear : ears) {
			ear = volume * s_globalFraction.GetFloat();
		}
		// Index 3 is the low-frequency speaker, which has its own share.
		ears[3] = volume * s_subFraction.GetFloat();
	} else {
		CalcEars(numSpeakers, position, listenerPos, listenerAxis, ears, spatialize);
		for (float &ear : ears) {
			ear *= volume;
		}
	}
	// Each bit stands for one speaker, so a mask of 3 keeps the first two. A shader without a mask
	// plays on all.
	const int mask = chan->soundShader->speakerMask ? chan->soundShader->speakerMask : 255;
	for (int i = 0; i < 6; i++) {
		if (!(mask & (1 << i))) {
			ears[i] = 0.0f;
		}
		if (s_clipVolumes.GetBool() && !(chan->parms.soundShaderFlags & SSF_UNCLAMPED)) {
			ears[i] = std::min(ears[i], 1.0f);
		}
	}
	// In a sound's first block the old gains are set equal to the new ones, so the mixer does not
	// start from levels left by an earlier sound.
	if (current44kHz == chan->trigger44kHzTime) {
		memcpy(chan->lastV, ears, sizeof(ears));
	}
	typedef void (zxSIMDProcessor::*mixer_t)(float *, const float *, const int, const float *, const float *);
	const mixer_t mix = numSpeakers == 6 ? (stereo ? &zxSIMDProcessor::MixSoundSixSpeakerStereo
												   : &zxSIMDProcessor::MixSoundSixSpeakerMono)
										 : (stereo ? &zxSIMDProcessor::MixSoundTwoSpeakerStereo
												   : &zxSIMDProcessor::MixSoundTwoSpeakerMono);
	(SIMDProcessor->*mix)(finalMixBuffer, input, MIXBUFFER_SAMPLES, chan->lastV, ears);
	// Kept as the starting gains for the next block.
	memcpy(chan->lastV, ears, sizeof(ears));
}

namespace {
// Directions of the six speakers in listener space; the low-frequency one has its own gain.
const zxVec3 speakerVector[6] = { zxVec3(0.707f, 0.707f, 0.0f),	  zxVec3(0.707f, -0.707f, 0.0f),
								  zxVec3(0.707f, 0.0f, 0.0f),	  zxVec3(0.0f, 0.0f, 0.0f),
								  zxVec3(-0.707f, 0.707f, 0.0f), zxVec3(-0.707f, -0.707f, 0.0f) };
} // namespace

// Turns the direction of the sound into a gain per speaker, with ears[3] as the low-frequency
// channel. Distance plays no part here except through spatialize.
void zxSoundWorldLocal::CalcEars(int numSpeakers, const zxVec3 &spatializedOrigin, const zxVec3 &listenerPos,
								 const zxMat3 &listenerAxis, float ears[6], float spatialize) {
	const zxVec3 svec = spatializedOrigin - listenerPos;
	// The dot products with the listener's axes give the direction in the listener's own space: x
	// ahead, y left, z up.
	zxVec3 v(svec * listenerAxis[0], svec * listenerAxis[1], svec * listenerAxis[2]);
	const float lengthSqr = v.LengthSqr();
	if (lengthSqr > 0.0f) {
		v *= zxMath::InvSqrt(lengthSqr);
	} else {
		// A sound at the listener is heard straight ahead, not as not-a-number gains.
		v.Set(1.0f, 0.0f, 0.0f);
	}
	if (numSpeakers != 6) {
		const float b = s_dotbias2.GetFloat();
		// At the minimum distance and beyond, spatialize is 1 and the divisor is b + 1. With a
		// bias of 1, a sound on the far left gives 1 and 0, one straight ahead 0.5 on each side.
		// Nearer in, the divisor moves toward s_spatializationDecay + 1.
		const float divisor = (s_spatializationDecay.GetFloat() - b) * (1.0f - spatialize) + b + 1.0f;
		ears[0] = std::max(s_minVolume2.GetFloat(), (b + v.y) / divisor);
		ears[1] = std::max(s_minVolume2.GetFloat(), (b - v.y) / divisor);
		ears[2] = ears[3] = ears[4] = ears[5] = 0.0f;
		return;
	}
	const float b = s_dotbias6.GetFloat();
	for (int i = 0; i < 6; i++) {
		if (i == 3) {
			ears[i] = s_subFraction.GetFloat();
			continue;
		}
		// The same bias scheme for each direction. With a bias of 1, a sound at the front left
		// gives that speaker about 1 and the front right one 0.5.
		ears[i] = std::max(s_minVolume6.GetFloat(), (speakerVector[i] * v + b) / (b + 1.0f));
	}
}

// Measures the swing between the highest and lowest of 512 summed samples, about 12 ms of sound.
// With a listener position, in world units, volume and distance count as well; without one they do
// not. With shakesOnly, channels without shakes are left out.
float zxSoundWorldLocal::FindAmplitude(zxSoundEmitterLocal *sound, const int localTime, const zxVec3 *listenerPosition,
									   const int channel, bool shakesOnly) {
	if (!sound->playing) {
		return 0.0f;
	}
	const float dlen = listenerPosition ? (sound->origin - *listenerPosition).LengthFast() * METRES_PER_UNIT : 1.0f;
	const int AMPLITUDE_SAMPLES = 512;
	float sum[AMPLITUDE_SAMPLES];
	float block[AMPLITUDE_SAMPLES];
	bool counted = false;
	for (const zxSoundChannel &chan : sound->channels) {
		if (!chan.triggerState || (channel != SCHANNEL_ANY && chan.triggerChannel != channel) ||
			(shakesOnly && chan.parms.shakes <= 0.0f)) {
			continue;
		}
		const int flags = chan.parms.soundShaderFlags;
		float volume = 1.0f;
		bool flicker = true;
		if (!listenerPosition) {
			// A sound marked as not flickering is measured as a constant full-scale wave, which
			// gives the same amplitude at every moment.
			flicker = !(flags & SSF_NO_FLICKER);
		} else {
			volume = soundSystemLocal.dB2Scale(chan.parms.volume);
			if (shakesOnly) {
				volume *= chan.parms.shakes;
			}
			if (!(flags & SSF_GLOBAL)) {
				const float minD = chan.parms.minDistance, maxD = chan.parms.maxDistance;
				if (dlen >= maxD) {
					continue;
				}
				if (dlen > minD) {
					const float f = 1.0f - (dlen - minD) / (maxD - minD);
					if (f < 0.0f) {
						continue;
					}
					volume *= s_quadraticFalloff.GetBool() ? f * f : f;
				}
			}
			if (volume <= 0.0f) {
				continue;
			}
		}
		if (flicker) {
			const bool looping = flags & SSF_LOOPING;
			const zxSoundSample *toPlay =
				looping ? (chan.soundShader && chan.soundShader->numEntries > 0 ? chan.soundShader->entries[0] : nullptr)
						: chan.leadinSample;
			if (!toPlay) {
				continue;
			}
			chan.GatherChannelSamples(Snd_ClampToInt(static_cast<double>(localTime) - chan.trigger44kHzTime),
									  AMPLITUDE_SAMPLES, block);
		} else {
			for (int j = 0; j < AMPLITUDE_SAMPLES; j++) {
				block[j] = (j & 1) ? 32767.0f : -32767.0f;
			}
		}
		for (int j = 0; j < AMPLITUDE_SAMPLES; j++) {
			// The first counted channel writes the sums instead of adding to them, as the array is
			// not initialised.
			sum[j] = counted ? sum[j] + block[j] * volume : block[j] * volume;
		}
		counted = true;
	}
	if (!counted) {
		return 0.0f;
	}
	float high = -32767.0f, low = 32767.0f;
	for (const float v : sum) {
		high = std::max(high, v);
		low = std::min(low, v);
	}
	// The arc tangent compresses loud swings: one of 32767 gives 1, and a full-scale swing of
	// 65534 gives about 1.41 instead of 2.
	return atanf((high - low) / 32767.0f) / DEG2RAD(45.0f);
}

float zxSoundWorldLocal::CurrentShakeAmplitudeForPosition(const int time, const zxVec3 &listenerPosition) {
	if (s_constantAmplitude.GetFloat() >= 0.0f) {
		return 0.0f;
	}
	float amp = 0.0f;
	const int now = soundSystemLocal.GetCurrent44kHzTime();
	for (int i = 1; i < emitters.Num(); i++) {
		zxSoundEmitterLocal *sound = emitters[i];
		if (sound->hasShakes) {
			// The shakes of all emitters add up. hasShakes is kept current by CheckForCompletion,
			// so emitters without a shaking channel cost no decoding.
			amp += FindAmplitude(sound, now, &listenerPosition, SCHANNEL_ANY, true);
		}
	}
	return amp;
}
