// The slow-motion resampler of the software mixer and its low-pass filter.

#include <algorithm>
#include <cmath>

#include "sound/SoundLocal.h"
#include "zxlib/math/Math.h"

namespace {
const float SLOWMO_CUTOFF = 15000.0f;
const float SLOWMO_RESONANCE = 1.2f;
// Well under half the rate the coefficients are made for: nearer it the filter's poles close
// on the unit circle and a block's start rings many times over the sound's level.
const float MAX_CUTOFF = 20000.0f;
} // namespace

float Snd_SlowmoSpeed(float speed) {
	if (!(speed > 0.0f)) {
		return 1.0f;
	}
	return std::min(speed, SLOWMO_MAX_SPEED);
}

float Snd_SlowmoCutoff(float speed) {
	return std::min(SLOWMO_CUTOFF * speed, MAX_CUTOFF);
}

void SoundFX_LowpassFast::SetParms(float cutoff, float resonance) {
	const float c = 1.0f / tanf(zxMath::PI * cutoff / 44100.0f);
	freq = cutoff;
	res = resonance;
	a1 = 1.0f / (1.0f + res * c + c * c);
	a2 = 2.0f * a1;
	a3 = a1;
	b1 = 2.0f * (1.0f - c * c) * a1;
	b2 = (1.0f - res * c + c * c) * a1;
}

void zxSlowChannel::Reset() {
	active = false;
	chan = nullptr;
	newPosition.Set(0);
	curPosition.Set(0);
	curSampleOffset = -10000;
	// The filter's history is kept.
	lowpass.Clear();
}

float zxSlowChannel::GetSlowmoSpeed() {
	const zxSoundWorldLocal *world = soundSystemLocal.PlayingWorld();
	return world ? world->slowmoSpeed : 0.0f;
}

void zxSlowChannel::GatherChannelSamples(int sampleOffset44k, int sampleCount44k, float *dest) {
	active = true;
	const int offset = sampleOffset44k >> 1;
	if (offset > curSampleOffset) {
		curSampleOffset = offset;
		newPosition = curPosition;
		GenerateSlowChannel(newPosition, sampleCount44k, dest);
		curPosition = newPosition;
	} else {
		// The same block again, or an earlier one: made anew from its offset.
		curPosition.Set(offset);
		curSampleOffset = offset;
		newPosition.Set(offset);
		GenerateSlowChannel(newPosition, sampleCount44k, dest);
	}
}

void zxSlowChannel::GenerateSlowChannel(zxFracTime &playPos, int sampleCount44k, float *finalBuffer) {
	// Without a playing world, as at a speed of 0: the normal speed.
	const float speed = Snd_SlowmoSpeed(GetSlowmoSpeed());
	const float cutoff = Snd_SlowmoCutoff(speed);
	sampleCount44k = std::max(0, std::min(sampleCount44k, MAX_BLOCK));
	const int count = sampleCount44k / 2;

	// The source at 44.1 kHz; every second value of it is the half-rate input.
	float src[static_cast<int>(MAX_BLOCK * SLOWMO_MAX_SPEED) + 8];
	const int needed = static_cast<int>(sampleCount44k * speed + 4);
	if (chan) {
		chan->GatherChannelSamples(playPos.time * 2, needed, src);
	} else {
		std::fill(src, src + needed, 0.0f);
	}
	const int halfRate = needed / 2;
	float source[static_cast<int>(MAX_BLOCK * SLOWMO_MAX_SPEED) / 2 + 4];
	for (int i = 0; i < halfRate; i++) {
		source[i] = src[2 * i];
	}

	// Steps through the source at the speed's pace, after two slots of the filter's input
	// history.
	const int old = playPos.time;
	int time = 0;
	float frac = playPos.frac;
	float resampled[MAX_BLOCK / 2 + 2];
	float *frames = resampled + 2;
	for (int i = 0; i < count; i++) {
		frames[i] = source[std::min(time, halfRate - 1)];
		frac += speed;
		while (frac >= 1.0f) {
			frac -= 1.0f;
			time++;
		}
	}
	playPos.frac = frac;

	float *const history = lowpass.continuitySamples;
	resampled[0] = history[1];
	resampled[1] = history[0];
	float filtered[MAX_BLOCK / 2 + 2];
	float *out = filtered + 2;
	filtered[0] = history[3];
	filtered[1] = history[2];
	lowpass.SetParms(cutoff, SLOWMO_RESONANCE);
	for (int k = 0; k < count; k++) {
		lowpass.ProcessSample(frames + k, out + k);
		// Two frames late, so that each block ends on the outputs the next one starts from.
		finalBuffer[2 * k] = finalBuffer[2 * k + 1] = filtered[k];
	}
	if (sampleCount44k & 1) {
		finalBuffer[sampleCount44k - 1] = filtered[count];
	}
	if (count > 0) {
		history[0] = frames[count - 1];
		history[1] = frames[count - 2];
		history[2] = out[count - 1];
		history[3] = out[count - 2];
	}
	playPos.time = time + old;
}
