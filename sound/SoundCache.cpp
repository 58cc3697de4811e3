// The sample cache: every sound file a shader names becomes one sample, loaded once into an
// OpenAL buffer (or kept compressed when it is a long Ogg Vorbis file), purged when a
// level load does not ask for it, reloaded when its file changes.

#include <cmath>
#include <vector>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/MemInfo.h"
#include "sound/SoundLocal.h"

// Keeps one zxSoundSample per normalised file name and moves its data between memory, this shared
// allocator and an OpenAL buffer. FindSound hands out samples and marks them as referenced;
// BeginLevelLoad clears those marks and EndLevelLoad purges whatever was not marked again, so the
// two calls must bracket a level's lookups. Purging drops only the data: the sample object stays
// in the list until the cache is destroyed, so pointers to it stay valid and a later Load fills
// the same object. Load falls back to a generated tone when a file cannot be used.
zxDynamicBlockAlloc<unsigned char, 1 << 20, 1 << 10> soundCacheAllocator;

// [SECTION] The cache

zxSoundCache::zxSoundCache() {
	soundCacheAllocator.Init();
	soundCacheAllocator.SetLockMemory(true);
	listCache.AssureSize(1024, nullptr);
	listCache.SetGranularity(256);
}

// Samples go first because their destructors return memory to soundCacheAllocator, which must
// still be running then.
zxSoundCache::~zxSoundCache() {
	for (int i = 0; i < listCache.Num(); i++) {
		delete listCache[i];
	}
	listCache.Clear();
	soundCacheAllocator.Shutdown();
}

// Slashes and case are normalised before the search, so "Sound\A.WAV" and "sound/a.wav" share one
// sample. onDemand is set only when the sample is created; a later call with another flag does not
// change it.
zxSoundSample *zxSoundCache::FindSound(const zxStr &filename, bool loadOnDemandOnly) {
	zxStr fname = filename;
	fname.BackSlashesToSlashes();
	fname.ToLower();
	declManager->MediaPrint("%s\n", fname.c_str());

	for (int i = 0; i < listCache.Num(); i++) {
		zxSoundSample *sample = listCache[i];
		if (sample && sample->name == fname) {
			sample->levelLoadReferenced = true;
			// An on-demand lookup leaves a purged sample without data, so its user has to call
			// Load before reading it.
			if (sample->purged && !loadOnDemandOnly) {
				sample->Load();
			}
			return sample;
		}
	}

	zxSoundSample *sample = new zxSoundSample(fname.c_str());
	sample->onDemand = loadOnDemandOnly;
	sample->purged = true;
	sample->levelLoadReferenced = true;
	const int empty = listCache.FindNull();
	if (empty >= 0) {
		listCache[empty] = sample;
	} else {
		listCache.Append(sample);
	}
	if (!loadOnDemandOnly) {
		sample->Load();
	}
	return sample;
}

// Null for an index out of range, and also for an empty slot.
const zxSoundSample *zxSoundCache::GetObject(int index) const {
	if (index < 0 || index >= listCache.Num()) {
		return nullptr;
	}
	return listCache[index];
}

void zxSoundCache::ReloadSounds(bool force) {
	for (int i = 0; i < listCache.Num(); i++) {
		if (listCache[i]) {
			listCache[i]->Reload(force);
		}
	}
}

void zxSoundCache::BeginLevelLoad() {
	insideLevelLoad = true;
	const bool purgeAll = cvarSystem->GetCVarBool("com_purgeAll");
	for (int i = 0; i < listCache.Num(); i++) {
		zxSoundSample *sample = listCache[i];
		if (!sample) {
			continue;
		}
		// With com_purgeAll set even sounds the next level shares are dropped; FindSound then
		// loads them again because they are marked purged.
		if (purgeAll) {
			sample->PurgeSoundSample();
		}
		sample->levelLoadReferenced = false;
	}
	soundCacheAllocator.FreeEmptyBaseBlocks();
}

void zxSoundCache::EndLevelLoad() {
	common->Printf("----- zxSoundCache::EndLevelLoad -----\n");
	insideLevelLoad = false;
	int useCount = 0;
	int purgeCount = 0;
	for (int i = 0; i < listCache.Num(); i++) {
		zxSoundSample *sample = listCache[i];
		// Purging leaves objectMemSize at its old value, so samples already purged must be skipped
		// or they would be counted again.
		if (!sample || sample->purged) {
			continue;
		}
		if (sample->levelLoadReferenced) {
			useCount += sample->objectMemSize;
		} else {
			purgeCount += sample->objectMemSize;
			sample->PurgeSoundSample();
		}
	}
	soundCacheAllocator.FreeEmptyBaseBlocks();
	common->Printf("%5ik referenced\n", useCount / 1024);
	common->Printf("%5ik purged\n", purgeCount / 1024);
}

void zxSoundCache::PrintMemInfo(MemInfo_t *mi) {
	zxFile *f = fileSystem->OpenFileWrite(mi->filebase + "_sounds.txt");
	// Without the file the function ends early and soundAssetsTotal keeps its previous value.
	if (!f) {
		return;
	}
	std::vector<const zxSoundSample *> samples;
	for (int i = 0; i < listCache.Num() && listCache[i]; i++) {
		samples.push_back(listCache[i]);
	}
	// Largest first.
	for (size_t i = 0; i < samples.size(); i++) {
		for (size_t j = i + 1; j < samples.size(); j++) {
			if (samples[j]->objectMemSize > samples[i]->objectMemSize) {
				std::swap(samples[i], samples[j]);
			}
		}
	}
	int total = 0;
	for (const zxSoundSample *sample : samples) {
		total += sample->objectMemSize;
		f->Printf("%s %s\n", zxStr::FormatNumber(sample->objectMemSize).c_str(), sample->name.c_str());
	}
	mi->soundAssetsTotal = total;
	f->Printf("\nTotal sound bytes allocated: %s\n", zxStr::FormatNumber(total).c_str());
	fileSystem->CloseFile(f);
}

// [SECTION] Samples

zxSoundSample::zxSoundSample(const char *name) : name(name) {
}

zxSoundSample::~zxSoundSample() {
	PurgeSoundSample();
}

// Counts values of all channels, not frames: 1000 values at 11025 Hz give 4000, at 22050 Hz 2000.
// Any other rate returns the count unchanged.
int zxSoundSample::LengthIn44kHzSamples() const {
	if (objectInfo.nSamplesPerSec == 11025) {
		return objectSize << 2;
	}
	if (objectInfo.nSamplesPerSec == 22050) {
		return objectSize << 1;
	}
	return objectSize;
}

// Tries the name as given, then the same name with ".ogg"; FILE_NOT_FOUND_TIMESTAMP means neither
// could be read.
time_t zxSoundSample::GetNewTimeStamp() const {
	time_t timestamp = FILE_NOT_FOUND_TIMESTAMP;
	if (fileSystem->ReadFile(name.c_str(), nullptr, &timestamp) < 0) {
		zxStr oggName = name;
		oggName.SetFileExtension(".ogg");
		if (fileSystem->ReadFile(oggName.c_str(), nullptr, &timestamp) < 0) {
			return FILE_NOT_FOUND_TIMESTAMP;
		}
	}
	return timestamp;
}

bool zxSoundSample::GenerateBuffer() {
	// Clears any error left by earlier calls, so the check below reports only this one.
	openal.alGetError();
	openal.alGenBuffers(1, &openalBuffer);
	if (openal.alGetError() != AL_NO_ERROR) {
		common->Error("zxSoundCache: error generating OpenAL hardware buffer");
	}
	return openal.alIsBuffer(openalBuffer) != AL_FALSE;
}

// The data must be 16-bit values; channel count and rate come from objectInfo, which has to be
// final before this call. hardwareBuffer records whether OpenAL took the data.
void zxSoundSample::UploadToBuffer(const void *data, int bytes) {
	openal.alGetError();
	openal.alBufferData(openalBuffer, objectInfo.nChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data, bytes,
						static_cast<ALsizei>(objectInfo.nSamplesPerSec));
	if (openal.alGetError() != AL_NO_ERROR) {
		common->Warning("zxSoundCache: error loading data into OpenAL hardware buffer");
		hardwareBuffer = false;
	} else {
		hardwareBuffer = true;
	}
}

// Overwrites nonCacheData and openalBuffer without freeing them, so callers must have released the
// old data first.
void zxSoundSample::MakeDefault() {
	objectInfo = {};
	objectInfo.nChannels = 1;
	objectInfo.wBitsPerSample = 16;
	objectInfo.nSamplesPerSec = 44100;
	objectSize = MIXBUFFER_SAMPLES * 2;
	objectMemSize = objectSize * static_cast<int>(sizeof(short));
	nonCacheData = soundCacheAllocator.Alloc(objectMemSize);
	short *ncd = reinterpret_cast<short *>(nonCacheData);
	for (int i = 0; i < MIXBUFFER_SAMPLES; i++) {
		// 0.015625 is 1/64, so the sine repeats every 64 steps of i; its peak of 16384 is half of
		// the 16-bit range.
		const short v = static_cast<short>(static_cast<int>(sin(i * 2.0 * 3.14159265358979323846 * 0.015625) * 16384.0));
		ncd[i * 2 + 0] = v;
		ncd[i * 2 + 1] = v;
	}
	if (GenerateBuffer()) {
		UploadToBuffer(nonCacheData, objectMemSize);
	}
	defaultSound = true;
}

void zxSoundSample::CheckForDownSample() {
	if (!zxSoundSystemLocal::s_force22kHz.GetBool() || objectInfo.wFormatTag != WAVE_FORMAT_TAG_PCM ||
		objectInfo.nSamplesPerSec != 44100) {
		return;
	}
	// Every second frame, whole frames only: a stereo sound of an odd number of frames
	// drops its last one.
	const int channels = objectInfo.nChannels;
	// A stereo sound of 12 values has 6 frames: 12 / 2 / 2 gives 3, and source frames 0, 2 and 4
	// are kept as 6 values.
	const int frames = objectSize / channels / 2;
	const int shortSamples = frames * channels;
	short *converted = reinterpret_cast<short *>(soundCacheAllocator.Alloc(shortSamples * 2));
	const short *source = reinterpret_cast<const short *>(nonCacheData);
	for (int f = 0; f < frames; f++) {
		for (int c = 0; c < channels; c++) {
			converted[f * channels + c] = source[f * 2 * channels + c];
		}
	}
	soundCacheAllocator.Free(nonCacheData);
	nonCacheData = reinterpret_cast<unsigned char *>(converted);
	objectSize = shortSamples;
	objectMemSize = shortSamples * static_cast<int>(sizeof(short));
	objectInfo.nAvgBytesPerSec >>= 1;
	objectInfo.nSamplesPerSec >>= 1;
}

// Expects a sample holding no data, either new or purged. Every failure path ends in MakeDefault,
// so the sample is still given a sound.
void zxSoundSample::Load() {
	purged = false;
	hardwareBuffer = false;
	defaultSound = false;

	timestamp = GetNewTimeStamp();
	if (timestamp == FILE_NOT_FOUND_TIMESTAMP) {
		common->Warning("Couldn't load sound '%s' using default", name.c_str());
		MakeDefault();
		return;
	}

	zxWaveFile fh;
	waveformatex_t info;
	if (fh.Open(name.c_str(), &info) == -1) {
		common->Warning("Couldn't load sound '%s' using default", name.c_str());
		MakeDefault();
		return;
	}
	// Later steps divide by the channel count and choose between mono and stereo formats only.
	if (info.nChannels != 1 && info.nChannels != 2) {
		common->Warning("zxSoundSample: %s has %i channels, using default", name.c_str(), info.nChannels);
		fh.Close();
		MakeDefault();
		return;
	}
	objectInfo = info;
	objectSize = fh.GetOutputSize();
	objectMemSize = fh.GetMemorySize();
	nonCacheData = soundCacheAllocator.Alloc(objectMemSize);
	// A short read counts as failure; the partial block is released before MakeDefault allocates
	// its own.
	if (!nonCacheData || fh.Read(nonCacheData, objectMemSize, nullptr) != objectMemSize) {
		common->Warning("Couldn't load sound '%s' using default", name.c_str());
		fh.Close();
		ReleaseData();
		MakeDefault();
		return;
	}

	// Must come before the upload, which takes both the data and the rate this may change.
	CheckForDownSample();

	if (objectInfo.wFormatTag == WAVE_FORMAT_TAG_PCM) {
		if (GenerateBuffer()) {
			UploadToBuffer(nonCacheData, objectMemSize);
		}
	} else if (objectInfo.wFormatTag == WAVE_FORMAT_TAG_OGG &&
			   static_cast<int64_t>(objectSize) <
				   static_cast<int64_t>(zxSoundSystemLocal::s_decompressionLimit.GetInteger()) *
					   objectInfo.nSamplesPerSec) {
		// Short enough to hold decoded: back to the file's rate, 16 bits, into a buffer.
		if (GenerateBuffer()) {
			zxSampleDecoder *decoder = zxSampleDecoder::Alloc();
			// The limit above is in seconds of values over all channels: a limit of 6 at 22050 Hz
			// admits fewer than 132300 values, about 6 seconds of mono or 3 of stereo. The 64-bit
			// product cannot overflow.
			const int length44k = LengthIn44kHzSamples();
			float *destData = reinterpret_cast<float *>(soundCacheAllocator.Alloc((length44k + 1) * sizeof(float)));
			decoder->Decode(this, 0, length44k, destData);
			const int step = objectInfo.nSamplesPerSec == 11025 ? 4 : objectInfo.nSamplesPerSec == 22050 ? 2 : 1;
			// Packs in place: value i is written at byte 2 * i and read from byte 4 * i * step, so
			// writing never reaches a float still to be read.
			short *packed = reinterpret_cast<short *>(destData);
			for (int i = 0; i < objectSize; i++) {
				float v = destData[i * step];
				// Clamping comes first because converting a float outside the range of short is
				// undefined.
				v = v < -32768.0f ? -32768.0f : v > 32767.0f ? 32767.0f : v;
				packed[i] = static_cast<short>(v);
			}
			UploadToBuffer(packed, objectSize * static_cast<int>(sizeof(short)));
			// alBufferData has copied the values, so the temporary block can go.
			soundCacheAllocator.Free(reinterpret_cast<unsigned char *>(destData));
			zxSampleDecoder::Free(decoder);
		}
	}
	fh.Close();
}

// Resets each handle and pointer after releasing it, so a second call, such as the destructor's
// after a purge, does not release them twice.
void zxSoundSample::ReleaseData() {
	if (openalBuffer != 0) {
		openal.alGetError();
		// OpenAL refuses to delete a buffer still attached to a source, which ends in the warning
		// below.
		openal.alDeleteBuffers(1, &openalBuffer);
		if (openal.alGetError() != AL_NO_ERROR) {
			common->Warning("zxSoundCache: error unloading data from OpenAL hardware buffer");
		}
	}
	openalBuffer = 0;
	hardwareBuffer = false;
	soundCacheAllocator.Free(amplitudeData);
	amplitudeData = nullptr;
	soundCacheAllocator.Free(nonCacheData);
	nonCacheData = nullptr;
}

void zxSoundSample::PurgeSoundSample() {
	purged = true;
	ReleaseData();
}

// Without force, any difference in file time triggers a reload, an older file included. A missing
// file switches to the default tone once; defaultSound keeps later calls from warning and
// rebuilding it.
void zxSoundSample::Reload(bool force) {
	if (!force) {
		const time_t newTimestamp = GetNewTimeStamp();
		if (newTimestamp == FILE_NOT_FOUND_TIMESTAMP) {
			if (!defaultSound) {
				common->Warning("Couldn't load sound '%s' using default", name.c_str());
				ReleaseData();
				MakeDefault();
			}
			return;
		}
		if (newTimestamp == timestamp) {
			return;
		}
	}
	common->Printf("reloading %s\n", name.c_str());
	PurgeSoundSample();
	Load();
}

bool zxSoundSample::FetchFromCache(int offset, const unsigned char **output, int *position, int *size, bool allowIO) {
	// Offsets are bytes; clearing the low bit keeps them on a 16-bit value, so 501 becomes 500.
	offset &= ~1;
	if (objectSize == 0 || offset < 0 || offset > objectSize * static_cast<int>(sizeof(short)) || !nonCacheData) {
		return false;
	}
	if (output) {
		*output = nonCacheData + offset;
	}
	if (position) {
		*position = 0;
	}
	if (size) {
		*size = objectSize * static_cast<int>(sizeof(short)) - offset;
		// One call reports at most SCACHE_SIZE bytes, so longer sounds take several calls with
		// rising offsets. An offset exactly at the end succeeds with size 0.
		if (*size > SCACHE_SIZE) {
			*size = SCACHE_SIZE;
		}
	}
	return true;
}
