// zxMatX product and LU factor-and-solve against plain loops over float arrays, for a
// small (6) and a large (32) matrix.

#include <cmath>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "zxlib/math/MatX.h"
#include "zxlib/math/VecX.h"

namespace {

// Times a matrix product and the solution of a linear system with zxMatX against plain loops over
// row-major float arrays. Both sides of a pair generate their inputs from the same seeds, so they
// work on identical numbers, and Fill copies the arrays into zxMatX before timing starts.
// Factoring overwrites the matrix, so both solvers restore it from an untouched copy at the start
// of each round, inside the timed part.
std::vector<float> RandomArray(int count, unsigned seed) {
	std::vector<float> a((size_t)count);
	for (float &f : a) {
		seed = seed * 69069u + 1u;
		// The low 15 bits map to -0.5 up to just under 0.5; 0x4000 gives 0.
		f = (float)(seed & 0x7FFF) / 32768.0f - 0.5f;
	}
	return a;
}

// Diagonally dominant, so that both solvers see the same well-posed system.
std::vector<float> DominantArray(int n, unsigned seed) {
	std::vector<float> a = RandomArray(n * n, seed);
	for (int i = 0; i < n; i++) {
		// For n = 6 the diagonal is at least 5.5, while the other five entries of a row add up to
		// at most 2.5 in size.
		a[(size_t)i * n + i] += (float)n;
	}
	return a;
}

void Fill(zxMatX &m, int n, const std::vector<float> &a) {
	m.SetSize(n, n);
	for (int i = 0; i < n * n; i++) {
		m.ToFloatPtr()[i] = a[(size_t)i];
	}
}

void BM_MatXMultiply(benchmark::State &state) {
	const int n = (int)state.range(0);
	zxMatX a, b, c;
	Fill(a, n, RandomArray(n * n, 1));
	Fill(b, n, RandomArray(n * n, 2));
	for (auto _ : state) {
		c = a * b;
		benchmark::DoNotOptimize(c.ToFloatPtr());
		benchmark::ClobberMemory();
	}
}

void BM_NaiveMultiply(benchmark::State &state) {
	const int n = (int)state.range(0);
	const std::vector<float> a = RandomArray(n * n, 1), b = RandomArray(n * n, 2);
	std::vector<float> c((size_t)n * n);
	for (auto _ : state) {
		for (int i = 0; i < n; i++) {
			for (int j = 0; j < n; j++) {
				float s = 0.0f;
				for (int k = 0; k < n; k++) {
					s += a[(size_t)i * n + k] * b[(size_t)k * n + j];
				}
				c[(size_t)i * n + j] = s;
			}
		}
		benchmark::DoNotOptimize(c.data());
		benchmark::ClobberMemory();
	}
}

void BM_MatXLUSolve(benchmark::State &state) {
	const int n = (int)state.range(0);
	zxMatX a, lu;
	Fill(a, n, DominantArray(n, 3));
	const std::vector<float> rhs = RandomArray(n, 4);
	zxVecX b(n), x(n);
	for (int i = 0; i < n; i++) {
		b[i] = rhs[(size_t)i];
	}
	std::vector<int> index((size_t)n);
	for (auto _ : state) {
		lu = a;
		// The factoring fills index with its row order, which LU_Solve needs to match the right
		// side to the factors.
		lu.LU_Factor(index.data());
		lu.LU_Solve(x, b, index.data());
		benchmark::DoNotOptimize(x.ToFloatPtr());
		benchmark::ClobberMemory();
	}
}

// Gaussian elimination with partial pivoting and back substitution, in float.
void BM_NaiveLUSolve(benchmark::State &state) {
	const int n = (int)state.range(0);
	const std::vector<float> a0 = DominantArray(n, 3), b0 = RandomArray(n, 4);
	std::vector<float> a, b, x((size_t)n);
	for (auto _ : state) {
		a = a0;
		b = b0;
		for (int c = 0; c < n; c++) {
			int p = c;
			for (int r = c + 1; r < n; r++) {
				if (std::fabs(a[(size_t)r * n + c]) > std::fabs(a[(size_t)p * n + c])) {
					p = r;
				}
			}
			if (p != c) {
				for (int j = 0; j < n; j++) {
					std::swap(a[(size_t)c * n + j], a[(size_t)p * n + j]);
				}
				// The right side moves with its row, or the equations would be mixed up.
				std::swap(b[(size_t)c], b[(size_t)p]);
			}
			for (int r = c + 1; r < n; r++) {
				// The factor is taken before the row changes, because the first step, j = c,
				// clears the very entry it is computed from.
				const float f = a[(size_t)r * n + c] / a[(size_t)c * n + c];
				for (int j = c; j < n; j++) {
					a[(size_t)r * n + j] -= f * a[(size_t)c * n + j];
				}
				b[(size_t)r] -= f * b[(size_t)c];
			}
		}
		// Going upwards from the last row, each x[j] with j > i is already known.
		for (int i = n - 1; i >= 0; i--) {
			float s = b[(size_t)i];
			for (int j = i + 1; j < n; j++) {
				s -= a[(size_t)i * n + j] * x[(size_t)j];
			}
			x[(size_t)i] = s / a[(size_t)i * n + i];
		}
		benchmark::DoNotOptimize(x.data());
		benchmark::ClobberMemory();
	}
}

} // namespace

BENCHMARK(BM_MatXMultiply)->Arg(6)->Arg(32);
BENCHMARK(BM_NaiveMultiply)->Arg(6)->Arg(32);
BENCHMARK(BM_MatXLUSolve)->Arg(6)->Arg(32);
BENCHMARK(BM_NaiveLUSolve)->Arg(6)->Arg(32);
NORV_BENCH_RATIO(BM_MatXMultiply, BM_NaiveMultiply);
NORV_BENCH_RATIO(BM_MatXLUSolve, BM_NaiveLUSolve);
