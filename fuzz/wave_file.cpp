// Wave files. Input: the bytes of a ".wav" file. It goes through the reader (open, read
// everything), then through a sample's load as the cache does it, and one block of it is
// decoded at 44.1 kHz.

#include <vector>

#include "fuzz/support/FuzzSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20)) {
		return 0;
	}
	FuzzStartSound();
	FuzzSoundFile("sound/fuzz.wav", data, size);
	{
		zxWaveFile wave;
		waveformatex_t format;
		if (wave.Open("sound/fuzz.wav", &format) == 0) {
			std::vector<unsigned char> buffer(static_cast<size_t>(wave.GetMemorySize()) + 16);
			wave.Read(buffer.data(), static_cast<int>(buffer.size()), nullptr);
		}
	}
	zxSoundSample sample("sound/fuzz.wav");
	sample.Load();
	std::vector<float> block(MIXBUFFER_SAMPLES);
	zxSampleDecoder *decoder = zxSampleDecoder::Alloc();
	decoder->Decode(&sample, 0, MIXBUFFER_SAMPLES, block.data());
	zxSampleDecoder::Free(decoder);
	return 0;
}
