// Sample decoders: any stretch of a loaded sample as float values at 44.1 kHz, PCM from
// memory and Ogg Vorbis from the compressed file in memory, one decoder per playing channel.

#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "framework/Common.h"
#include "sound/SoundLocal.h"
#include "sys/Sys.h"
#include "zxlib/math/Simd.h"

namespace {
const int MIN_OGGVORBIS_MEMORY = 768 * 1024;
// Frames decoded per library call, into one buffer per channel.
const int OGG_BLOCK_FRAMES = MIXBUFFER_SAMPLES;

zxBlockAlloc<zxSampleDecoderLocal, 64> decoderAllocator;
// The memory the Ogg Vorbis decoders work in: reserved at start, never grown.
zxDynamicBlockAlloc<unsigned char, 1 << 20, 128> decoderMemoryAllocator;

// Shared by every decoder: DecodeOGG fills and reads them within one call, and the zxVorbisLock
// that Decode holds around it keeps two decoders from overwriting each other's values.
float oggChannel0[OGG_BLOCK_FRAMES];
float oggChannel1[OGG_BLOCK_FRAMES];
} // namespace

// [SECTION] The pools

void zxSampleDecoder::Init() {
	decoderMemoryAllocator.Init();
	decoderMemoryAllocator.SetLockMemory(true);
	decoderMemoryAllocator.SetFixedBlocks(zxSoundSystemLocal::s_realTimeDecoding.GetBool() ? 10 : 1);
}

void zxSampleDecoder::Shutdown() {
	decoderMemoryAllocator.Shutdown();
	decoderAllocator.Shutdown();
}

zxSampleDecoder *zxSampleDecoder::Alloc() {
	zxSampleDecoderLocal *decoder = decoderAllocator.Alloc();
	decoder->Clear();
	return decoder;
}

void zxSampleDecoder::Free(zxSampleDecoder *decoder) {
	zxSampleDecoderLocal *local = static_cast<zxSampleDecoderLocal *>(decoder);
	// Gives an open stream's arena back to the memory pool; freeing the object alone would leave
	// it taken.
	local->ClearDecoder();
	decoderAllocator.Free(local);
}

int zxSampleDecoder::GetNumUsedBlocks() {
	return decoderMemoryAllocator.GetNumUsedBlocks();
}

int zxSampleDecoder::GetUsedBlockMemory() {
	return decoderMemoryAllocator.GetUsedBlockMemory();
}

// [SECTION] State

void zxSampleDecoderLocal::Clear() {
	// Forgets the stream pointers without freeing them, so an open stream has to go through
	// CloseStream first, as ClearDecoder does.
	failed = false;
	lastFormat = WAVE_FORMAT_TAG_PCM;
	lastSample = nullptr;
	lastSampleOffset = 0;
	lastDecodeTime = 0;
	stbv = nullptr;
	arena = nullptr;
	seeks = 0;
}

void zxSampleDecoderLocal::CloseStream() {
	// The stream's own state lies in the arena, so it is closed before the arena is freed.
	if (stbv) {
		stb_vorbis_close(stbv);
	}
	decoderMemoryAllocator.Free(arena);
	stbv = nullptr;
	arena = nullptr;
}

void zxSampleDecoderLocal::ClearDecoder() {
	// Decode calls this before it takes the same lock, so the two do not nest. lastFormat is set
	// to Ogg only once a stream is open, which makes it the sign that there is something to close.
	zxVorbisLock lock;
	if (lastFormat == WAVE_FORMAT_TAG_OGG) {
		CloseStream();
	}
	Clear();
}

// [SECTION] Decoding

void zxSampleDecoderLocal::Decode(zxSoundSample *sample, int sampleOffset44k, int sampleCount44k, float *dest) {
	// Another sample or format starts from a cleared decoder, which also lifts an earlier failure;
	// the same sample keeps its stream and position.
	if (sample->objectInfo.wFormatTag != lastFormat || sample != lastSample) {
		ClearDecoder();
	}
	lastDecodeTime = soundSystemLocal.CurrentSoundTime;
	if (failed || sampleCount44k <= 0) {
		if (sampleCount44k > 0) {
			memset(dest, 0, sampleCount44k * sizeof(dest[0]));
		}
		return;
	}
	int readSamples44k = 0;
	{
		zxVorbisLock lock;
		if (sample->objectInfo.wFormatTag == WAVE_FORMAT_TAG_PCM) {
			readSamples44k = DecodePCM(sample, sampleOffset44k, sampleCount44k, dest);
		} else if (sample->objectInfo.wFormatTag == WAVE_FORMAT_TAG_OGG) {
			readSamples44k = DecodeOGG(sample, sampleOffset44k, sampleCount44k, dest);
		}
	}
	if (readSamples44k < 0) {
		readSamples44k = 0;
	}
	if (readSamples44k < sampleCount44k) {
		memset(dest + readSamples44k, 0, (sampleCount44k - readSamples44k) * sizeof(dest[0]));
	}
}

namespace {
// 22050 / rate: 0 at 44.1 kHz, 1 at 22.05 kHz, 2 at 11.025 kHz; other rates round down.
int RateShift(const zxSoundSample *sample) {
	const int rate = static_cast<int>(sample->objectInfo.nSamplesPerSec);
	// 8000 Hz gives 2; 4000 Hz gives 5, cut to 2 below. A rate of 0 takes shift 0 and avoids the
	// division.
	const int shift = rate > 0 ? 22050 / rate : 0;
	return shift > 2 ? 2 : shift;
}

// The rate the up-samplers are given: the one the shift stands for, so that a file of
// another rate plays its values unconverted instead of leaving the block unwritten.
int UpSampleRate(int shift) {
	return PRIMARYFREQ >> shift;
}
} // namespace

int zxSampleDecoderLocal::DecodePCM(zxSoundSample *sample, int sampleOffset44k, int sampleCount44k, float *dest) {
	// Recorded before anything can fail, so that a failure is kept for this sample and Decode does
	// not clear it on the next block.
	lastFormat = WAVE_FORMAT_TAG_PCM;
	lastSample = sample;
	const int shift = RateShift(sample);
	if (!sample->nonCacheData) {
		common->Warning("Called zxSampleDecoderLocal::DecodePCM() on zxSoundSample '%s' without nonCacheData\n",
						sample->name.c_str());
		failed = true;
		return 0;
	}
	const unsigned char *first = nullptr;
	int pos = 0;
	int size = 0;
	// The cache is addressed in bytes of 16-bit values: offset 8192 of an 11.025 kHz sample is
	// value 2048, byte 4096.
	if (!sample->FetchFromCache((sampleOffset44k >> shift) * static_cast<int>(sizeof(short)), &first, &pos, &size,
								false)) {
		failed = true;
		return 0;
	}
	int readSamples = size / static_cast<int>(sizeof(short));
	if (readSamples > (sampleCount44k >> shift)) {
		readSamples = sampleCount44k >> shift;
	}
	SIMDProcessor->UpSamplePCMTo44kHz(dest, reinterpret_cast<const short *>(first + pos), readSamples,
									  UpSampleRate(shift), sample->objectInfo.nChannels);
	return readSamples << shift;
}

int zxSampleDecoderLocal::DecodeOGG(zxSoundSample *sample, int sampleOffset44k, int sampleCount44k, float *dest) {
	if (!lastSample) {
		// Short memory is not marked as a failure: this block is silent and the next one tries
		// again.
		if (decoderMemoryAllocator.GetFreeBlockMemory() < MIN_OGGVORBIS_MEMORY) {
			return 0;
		}
		if (!sample->nonCacheData) {
			common->Warning("Called zxSampleDecoderLocal::DecodeOGG() on zxSoundSample '%s' without nonCacheData\n",
							sample->name.c_str());
			failed = true;
			return 0;
		}
		const char *why = nullptr;
		if (!Vorbis_CheckHeader(sample->nonCacheData, sample->objectMemSize, OGG_MAX_OPEN_CHANNELS, &why)) {
			common->Warning("zxSampleDecoderLocal::DecodeOGG() stb_vorbis_open_memory() for %s failed: %s\n",
							sample->name.c_str(), why);
			failed = true;
			return 0;
		}
		arena = decoderMemoryAllocator.Alloc(OGG_DECODER_ARENA);
		if (!arena) {
			return 0;
		}
		int error = VORBIS__no_error;
		stb_vorbis_alloc alloc = { reinterpret_cast<char *>(arena), OGG_DECODER_ARENA };
		// Given an arena, stb_vorbis takes its memory from there and not from the heap. It reads
		// the compressed file in place, so nonCacheData has to stay valid while the stream is
		// open.
		stbv = stb_vorbis_open_memory(sample->nonCacheData, sample->objectMemSize, &error, &alloc);
		if (!stbv) {
			common->Warning("zxSampleDecoderLocal::DecodeOGG() stb_vorbis_open_memory() for %s failed: %s\n",
							sample->name.c_str(), Vorbis_ErrorText(error));
			// lastFormat does not say Ogg yet, so ClearDecoder would pass over the arena; it has
			// to be freed here.
			CloseStream();
			failed = true;
			return 0;
		}
		lastFormat = WAVE_FORMAT_TAG_OGG;
		lastSample = sample;
	}
	const int channels = stb_vorbis_get_info(stbv).channels;
	if (channels > 2) {
		common->Warning("Ogg Vorbis files with >2 channels are not supported!\n");
		failed = true;
		return 0;
	}
	const int shift = RateShift(sample);
	const int sampleOffset = sampleOffset44k >> shift;
	// A block that follows on from the last needs no seek, nor does a new stream started at 0.
	// Offsets count the values of all channels, the seek counts frames: for stereo at 22.05 kHz,
	// offset 8192 is value 4096, frame 2048.
	if (sampleOffset != lastSampleOffset) {
		const int frame = sampleOffset / channels;
		seeks++;
		if (!stb_vorbis_seek(stbv, static_cast<unsigned>(frame))) {
			common->Warning("zxSampleDecoderLocal::DecodeOGG() stb_vorbis_seek(%d) for %s failed: %s\n", frame,
							sample->name.c_str(), Vorbis_ErrorText(stb_vorbis_get_error(stbv)));
			failed = true;
			return 0;
		}
	}
	lastSampleOffset = sampleOffset;

	int totalSamples = sampleCount44k >> shift;
	int readSamples = 0;
	float *buffers[2] = { oggChannel0, oggChannel1 };
	do {
		const int frames = totalSamples / channels;
		const int request = frames < OGG_BLOCK_FRAMES ? frames : OGG_BLOCK_FRAMES;
		if (frames == 0) {
			common->DPrintf("zxSampleDecoderLocal::DecodeOGG() reqSamples == 0\n  for %s ?!\n", sample->name.c_str());
			readSamples += totalSamples;
			break;
		}
		int got = stb_vorbis_get_samples_float(stbv, channels, buffers, request);
		if (got == 0) {
			const int error = stb_vorbis_get_error(stbv);
			// Where the stream gives nothing more and reports no error, up to 4 frames still
			// wanted are made up with silence; 5 or more, or an error, fail the decoder. What was
			// read before is still returned.
			if (error != VORBIS__no_error || frames > 4) {
				common->Warning("zxSampleDecoderLocal::DecodeOGG() stb_vorbis_get_samples_float() %d (%d) samples\n  "
								"for %s failed: %s\n",
								request, totalSamples, sample->name.c_str(), Vorbis_ErrorText(error));
				failed = true;
				break;
			}
			common->DPrintf("zxSampleDecoderLocal::DecodeOGG() IGNORING stb_vorbis_get_samples_float() dropping %d "
							"(%d) samples\n  for %s\n",
							request, totalSamples, sample->name.c_str());
			got = request;
			// The frames are not there: what stands in the buffers is silence.
			for (int c = 0; c < channels; c++) {
				memset(buffers[c], 0, got * sizeof(float));
			}
		}
		const int values = got * channels;
		// readSamples counts source values, so its place in dest is shifted up: at 22.05 kHz, 1000
		// values read put the next at dest + 2000.
		SIMDProcessor->UpSampleOGGTo44kHz(dest + (readSamples << shift), buffers, values,
										  UpSampleRate(shift), channels);
		readSamples += values;
		totalSamples -= values;
	} while (totalSamples > 0);

	// Moved on by what was read, so that the next block in sequence matches it and does not seek.
	lastSampleOffset += readSamples;
	return readSamples << shift;
}
