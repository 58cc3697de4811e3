// RoQ streams. Input: the bytes of a .roq file, opened from memory and played through the
// times of a few seconds, forwards, back and forwards again, once without and once with
// looping. Seeds: small ffmpeg clips (32 x 32 with mono sound, 48 x 32 "life") and
// roq_clips.py rewrites of them.

#include "fuzz/support/FuzzImage.h"
#include "renderer/Cinematic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzImageFileSystem();
	fs.AddFile("video/fuzz.roq", std::string(reinterpret_cast<const char *>(data), size));
	static const int times[] = { 0, 33, 34, 100, 250, 1000, 40, 2000, 5000 };
	for (bool looping : { false, true }) {
		zxCinematic *cin = zxCinematic::Alloc();
		if (cin->InitFromFile("fuzz.roq", looping)) {
			cin->ResetTime(0);
			for (int t : times) {
				const cinData_t d = cin->ImageForTime(t);
				// Every byte of the picture is read, so that a short frame buffer shows.
				if (d.image) {
					unsigned sum = 0;
					for (size_t i = 0; i < static_cast<size_t>(d.imageWidth) * d.imageHeight * 4; i++) {
						sum += d.image[i];
					}
					asm volatile("" : : "r"(sum));
				}
			}
		}
		delete cin;
	}
	if (fs.openFiles != 0) {
		__builtin_trap();
	}
	return 0;
}
