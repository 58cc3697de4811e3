// The OpenAL table: the library in the client, the inert entry points of sys/stub in the
// dedicated server.

#include "sound/OpenAL.h"


namespace {
const zxOpenAL programTable = {
	alcIsExtensionPresent, alcGetString, alcOpenDevice, alcCloseDevice, alcCreateContext, alcDestroyContext,
	alcMakeContextCurrent, alcSuspendContext, alcProcessContext, alcGetError, alcGetProcAddress, alcGetIntegerv,
	alGetString, alGetError, alGetProcAddress, alGenSources, alDeleteSources, alSourcef, alSourcei, alGetSourcei,
	alSourcePlay, alSourceStop, alGenBuffers, alDeleteBuffers, alIsBuffer, alBufferData,
	alListenerf, alListener3f, alListenerfv, alIsSource, alSource3f, alSource3i, alSourcePause,
	alSourceQueueBuffers, alSourceUnqueueBuffers,
};
} // namespace

zxOpenAL openal = programTable;

const zxOpenAL &OpenAL_ProgramTable() {
	return programTable;
}
