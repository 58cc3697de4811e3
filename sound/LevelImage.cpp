// The picture of the last mixed block that the GUI's sound window shows: a level bar per
// speaker with a held peak, or each speaker's waveform with the held swing of each column.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/SoundLocal.h"
#include "sys/Sys.h"

namespace {
const int IMAGE_WIDTH = 256;
const int IMAGE_HEIGHT = 128;
const int IMAGE_BYTES = IMAGE_WIDTH * IMAGE_HEIGHT * 4;
// The waveform's held swing lasts this long before it falls.
const int WAVE_HOLD_MSEC = 100;

struct rgba_t {
	unsigned char r, g, b, a;
};
const rgba_t waveColours[6] = { { 0, 127, 0, 255 },	{ 127, 127, 0, 255 }, { 127, 0, 0, 255 },
								{ 0, 255, 0, 255 },	{ 255, 255, 0, 255 }, { 255, 0, 0, 255 } };
const rgba_t levelColour = { 0, 255, 0, 255 };

void Put(unsigned char *image, int x, int row, const rgba_t &c) {
	unsigned char *p = image + (row * IMAGE_WIDTH + x) * 4;
	p[0] = c.r;
	p[1] = c.g;
	p[2] = c.b;
	p[3] = c.a;
}

// Rows counted from the bottom, as the level bars are.
void PutFromBottom(unsigned char *image, int x, int row, const rgba_t &c) {
	Put(image, x, IMAGE_HEIGHT - 1 - row, c);
}

const rgba_t &MarkerColour(int top) {
	return top <= 80 ? waveColours[0] : top <= 112 ? waveColours[1] : waveColours[2];
}

// A held value rises with what it holds, and falls by 2 a call once its time is up.
void Hold(int &top, int &until, int value, int now, int holdMsec) {
	if (value > top) {
		top = value;
		until = now + holdMsec;
	} else if (now > until) {
		top = top > 2 ? top - 2 : 0;
	}
}
} // namespace

cinData_t zxSoundSystemLocal::ImageForTime(int milliseconds, bool waveform) {
	cinData_t ret = {};
	if (!isInitialized) {
		return ret;
	}
	Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
	if (!graph) {
		graph = static_cast<unsigned char *>(Mem_Alloc(IMAGE_BYTES));
	}
	memset(graph, 0, IMAGE_BYTES);
	const int n = s_numberOfSpeakers.GetInteger() == 6 ? 6 : 2;
	const float *mix = finalMixBuffer;
	const int now = static_cast<int>(Snd_Milliseconds());

	if (!waveform) {
		const int width = n == 2 ? 63 : 20;
		const int spacing = n == 2 ? 128 : 40;
		for (int s = 0; s < n; s++) {
			float peak = 0.0f;
			for (int i = 0; i < MIXBUFFER_SAMPLES; i++) {
				peak = std::max(peak, fabsf(mix[i * n + s]));
			}
			// A value past the int range is clipped like any loud one.
			const int whole = peak > 1.0e9f ? 1000000000 : static_cast<int>(peak);
			const int level = whole > 33023 ? 128 : whole / 256;
			const int x0 = spacing * s;
			for (int row = 0; row <= level + 1 && row < IMAGE_HEIGHT; row++) {
				for (int x = 0; x < width; x++) {
					PutFromBottom(graph, x0 + x, row, levelColour);
				}
			}
			Hold(meterTops[s], meterTopsTime[s], level, now, s_meterTopTime.GetInteger());
			const int top = meterTops[s];
			// Silence holds nothing to mark; a clipped bar has no room for one.
			if (top <= 0 || top >= 128) {
				continue;
			}
			for (int row = top; row <= top + 3 && row < IMAGE_HEIGHT; row++) {
				for (int x = 0; x < width; x++) {
					PutFromBottom(graph, x0 + x, row, MarkerColour(top));
				}
			}
		}
	} else {
		for (int s = 0; s < n; s++) {
			for (int c = 0; c < IMAGE_WIDTH; c++) {
				float sum = 0.0f;
				for (int f = 16 * c; f < 16 * c + 16; f++) {
					sum += mix[f * n + s];
				}
				const float v = 0.25f * sum / 32768.0f;
				int row;
				int a;
				if (v < -1.0f) {
					row = 1;
					a = 63;
				} else if (v > 1.0f) {
					row = 127;
					a = 63;
				} else {
					row = 64 + static_cast<int>(v * 63.0f);
					a = std::abs(static_cast<int>(v * 63.0f));
				}
				Put(graph, c, row, waveColours[s]);
				Hold(meterTops[c], meterTopsTime[c], a, now, WAVE_HOLD_MSEC);
			}
		}
		// The colour after the last speaker's; six speakers wrap to the first.
		const rgba_t &held = waveColours[n % 6];
		for (int c = 0; c < IMAGE_WIDTH; c++) {
			const int t = meterTops[c];
			for (int row = 64 - t; t > 0 && row <= 64 + t - 1; row++) {
				Put(graph, c, row, held);
			}
		}
	}
	ret.imageWidth = IMAGE_WIDTH;
	ret.imageHeight = IMAGE_HEIGHT;
	ret.image = graph;
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
	return ret;
}
