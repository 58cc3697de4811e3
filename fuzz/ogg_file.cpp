// Ogg Vorbis files. Input: one byte of settings, then the bytes of an ".ogg" file. Bit 0 of
// the settings turns real-time decoding off (the reader then decodes the whole file into
// 16-bit values); otherwise the compressed file is loaded as a sample and decoded block
// after block, with a jump back to the start and one to an offset the settings give.

#include <vector>

#include "fuzz/support/FuzzSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > (1 << 20)) {
		return 0;
	}
	FuzzStartSound();
	const uint8_t settings = data[0];
	FuzzSoundFile("sound/fuzz.ogg", data + 1, size - 1);
	const bool realTime = (settings & 1) == 0;
	cvarSystem->SetCVarBool("s_realTimeDecoding", realTime);
	zxWaveFile wave;
	waveformatex_t format;
	if (wave.Open("sound/fuzz.wav", &format) != 0) {
		return 0;
	}
	// A decoded copy is bounded by the settings byte, not the file's claims.
	if (!realTime) {
		std::vector<unsigned char> buffer(1 << 16);
		wave.Read(buffer.data(), static_cast<int>(buffer.size()), nullptr);
		return 0;
	}
	zxSoundSample sample("sound/fuzz.ogg");
	sample.objectInfo = format;
	sample.objectSize = wave.GetOutputSize();
	sample.objectMemSize = wave.GetMemorySize();
	sample.nonCacheData = soundCacheAllocator.Alloc(sample.objectMemSize);
	if (!sample.nonCacheData || wave.Read(sample.nonCacheData, sample.objectMemSize, nullptr) != sample.objectMemSize) {
		return 0;
	}
	std::vector<float> block(MIXBUFFER_SAMPLES);
	zxSampleDecoder *decoder = zxSampleDecoder::Alloc();
	const int offsets[] = { 0, MIXBUFFER_SAMPLES, 2 * MIXBUFFER_SAMPLES, 0, (settings >> 1) * 997 };
	for (int offset : offsets) {
		decoder->Decode(&sample, offset, MIXBUFFER_SAMPLES, block.data());
	}
	zxSampleDecoder::Free(decoder);
	return 0;
}
