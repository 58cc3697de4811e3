#ifndef NORV_SOUND_OPENAL_H
#define NORV_SOUND_OPENAL_H

// The OpenAL calls the sound system makes, as one table. The dedicated server links the
// inert entry points of sys/stub (no device, no extension, no error) in place of the
// library. Tests replace single entries to play a device that fails.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

struct zxOpenAL {
	ALCboolean (*alcIsExtensionPresent)(ALCdevice *device, const ALCchar *name);
	const ALCchar *(*alcGetString)(ALCdevice *device, ALCenum param);
	ALCdevice *(*alcOpenDevice)(const ALCchar *name);
	ALCboolean (*alcCloseDevice)(ALCdevice *device);
	ALCcontext *(*alcCreateContext)(ALCdevice *device, const ALCint *attributes);
	void (*alcDestroyContext)(ALCcontext *context);
	ALCboolean (*alcMakeContextCurrent)(ALCcontext *context);
	void (*alcSuspendContext)(ALCcontext *context);
	void (*alcProcessContext)(ALCcontext *context);
	ALCenum (*alcGetError)(ALCdevice *device);
	void *(*alcGetProcAddress)(ALCdevice *device, const ALCchar *name);
	void (*alcGetIntegerv)(ALCdevice *device, ALCenum param, ALCsizei size, ALCint *values);

	const ALchar *(*alGetString)(ALenum param);
	ALenum (*alGetError)();
	void *(*alGetProcAddress)(const ALchar *name);
	void (*alGenSources)(ALsizei n, ALuint *sources);
	void (*alDeleteSources)(ALsizei n, const ALuint *sources);
	void (*alSourcef)(ALuint source, ALenum param, ALfloat value);
	void (*alSourcei)(ALuint source, ALenum param, ALint value);
	void (*alGetSourcei)(ALuint source, ALenum param, ALint *value);
	void (*alSourcePlay)(ALuint source);
	void (*alSourceStop)(ALuint source);
	void (*alGenBuffers)(ALsizei n, ALuint *buffers);
	void (*alDeleteBuffers)(ALsizei n, const ALuint *buffers);
	ALboolean (*alIsBuffer)(ALuint buffer);
	void (*alBufferData)(ALuint buffer, ALenum format, const ALvoid *data, ALsizei size, ALsizei frequency);
	// The listener and the sources of the sound worlds.
	void (*alListenerf)(ALenum param, ALfloat value);
	void (*alListener3f)(ALenum param, ALfloat x, ALfloat y, ALfloat z);
	void (*alListenerfv)(ALenum param, const ALfloat *values);
	ALboolean (*alIsSource)(ALuint source);
	void (*alSource3f)(ALuint source, ALenum param, ALfloat x, ALfloat y, ALfloat z);
	void (*alSource3i)(ALuint source, ALenum param, ALint x, ALint y, ALint z);
	void (*alSourcePause)(ALuint source);
	void (*alSourceQueueBuffers)(ALuint source, ALsizei n, const ALuint *buffers);
	void (*alSourceUnqueueBuffers)(ALuint source, ALsizei n, ALuint *buffers);
};

// The table in force; starts at the program's own (the library or the inert one).
extern zxOpenAL openal;
// The program's own table, for a test to restore.
const zxOpenAL &OpenAL_ProgramTable();

#endif
