// Plays a 440 Hz tone for half a second through OpenAL, for the check that
// tests/support/with-openal-wave captures what the engine's sound would play.

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <unistd.h>

// Fills half a second of 16-bit mono sine, 44100 / 2 = 22050 samples at about 100 a cycle, and
// plays it on the default device. It polls every 10 ms until the source stops, as leaving earlier
// would cut the tone short.
int main() {
	ALCdevice *device = alcOpenDevice(nullptr);
	if (!device) {
		fprintf(stderr, "no OpenAL device\n");
		return 1;
	}
	ALCcontext *context = alcCreateContext(device, nullptr);
	if (!context || !alcMakeContextCurrent(context)) {
		fprintf(stderr, "no OpenAL context\n");
		return 1;
	}
	const int rate = 44100;
	std::vector<short> samples(rate / 2);
	for (size_t i = 0; i < samples.size(); i++) {
		samples[i] = (short)(12000.0 * std::sin(2.0 * M_PI * 440.0 * (double)i / rate));
	}
	ALuint buffer, source;
	alGenBuffers(1, &buffer);
	alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), (ALsizei)(samples.size() * sizeof(short)), rate);
	alGenSources(1, &source);
	alSourcei(source, AL_BUFFER, (ALint)buffer);
	alSourcePlay(source);
	ALint state = AL_PLAYING;
	while (state == AL_PLAYING) {
		usleep(10000);
		alGetSourcei(source, AL_SOURCE_STATE, &state);
	}
	// The source goes first, because OpenAL refuses to delete a buffer still attached to one.
	alDeleteSources(1, &source);
	alDeleteBuffers(1, &buffer);
	// The error must be read while the context is current.
	const bool ok = alGetError() == AL_NO_ERROR;
	alcMakeContextCurrent(nullptr);
	alcDestroyContext(context);
	alcCloseDevice(device);
	return ok ? 0 : 1;
}
