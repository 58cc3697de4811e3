// Training a RoQ frame's 4x4 codebook: the 4800 vectors of one 320 x 240 frame reduced to
// 256, with each vector's partners limited to the window that shrinks as the count grows,
// against the same reduction pairing every vector with every later one. Both take merges
// from the last pass's candidates while they hold.

#include <cmath>
#include <vector>

#include "bench/BenchSupport.h"
#include "tools/compilers/roqvq/Codec.h"

namespace {

const int WIDTH = 320, HEIGHT = 240;

// The 4x4 quarters of every 8x8 cel of a picture of soft shapes and grain, as the
// quantiser gathers them: 48 bytes R, G, B row by row.
const std::vector<unsigned char> &FrameVectors() {
	static const std::vector<unsigned char> vectors = [] {
		std::vector<unsigned char> pixels(WIDTH * HEIGHT * 3);
		unsigned int seed = 12345;
		for (int y = 0; y < HEIGHT; y++) {
			for (int x = 0; x < WIDTH; x++) {
				seed = seed * 1103515245u + 12345u;
				const int grain = static_cast<int>((seed >> 16) % 24) - 12;
				const double wave = 60.0 * std::sin(x * 0.05) * std::cos(y * 0.07);
				const int r = 120 + static_cast<int>(wave) + grain, g = 90 + x / 4 + grain, b = 60 + y / 2 - grain;
				unsigned char *p = &pixels[(y * WIDTH + x) * 3];
				p[0] = static_cast<unsigned char>(r < 0 ? 0 : r > 255 ? 255 : r);
				p[1] = static_cast<unsigned char>(g < 0 ? 0 : g > 255 ? 255 : g);
				p[2] = static_cast<unsigned char>(b < 0 ? 0 : b > 255 ? 255 : b);
			}
		}
		std::vector<unsigned char> out;
		for (int y8 = 0; y8 < HEIGHT; y8 += 8) {
			for (int x8 = 0; x8 < WIDTH; x8 += 8) {
				for (int q = 0; q < 4; q++) {
					const int qx = x8 + (q & 1) * 4, qy = y8 + (q >> 1) * 4;
					for (int y = 0; y < 4; y++) {
						const unsigned char *row = &pixels[((qy + y) * WIDTH + qx) * 3];
						out.insert(out.end(), row, row + 12);
					}
				}
			}
		}
		return out;
	}();
	return vectors;
}

void Train(benchmark::State &state, bool windowed) {
	const std::vector<unsigned char> &vectors = FrameVectors();
	const int count = static_cast<int>(vectors.size() / 48);
	const std::vector<float> weights(count, 1.0f);
	codec vq;
	for (auto _ : state) {
		vq.ReduceVectors(count, 48, vectors.data(), weights.data(), vq.Codebook4(), windowed, true);
		benchmark::DoNotOptimize(vq.Codebook4()[255][47]);
	}
	state.counters["vectors"] = count;
}

void BM_SegmentWindowed(benchmark::State &state) {
	Train(state, true);
}

void BM_SegmentFullPairs(benchmark::State &state) {
	Train(state, false);
}

} // namespace

BENCHMARK(BM_SegmentWindowed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentFullPairs)->Unit(benchmark::kMillisecond);

NORV_BENCH_RATIO(BM_SegmentWindowed, BM_SegmentFullPairs);
