#ifndef NORV_ZXLIB_MATH_RANDOM_H
#define NORV_ZXLIB_MATH_RANDOM_H

// zxRandom: the library's linear congruential generator. Every draw sets
// seed = seed * 69069 + 1 (32-bit wrap-around) and uses the low 15 bits; particle stages,
// test data and dictionaries depend on this exact sequence.

class zxRandom {
public:
	static const int MAX_RAND = 0x7FFF;

	explicit zxRandom(int seed = 0) : seed(seed) {}

	void SetSeed(int seed) { this->seed = seed; }
	int GetSeed() const { return seed; }

	// 0 .. MAX_RAND
	int RandomInt() {
		seed = (int)(69069u * (unsigned)seed + 1u);
		return seed & MAX_RAND;
	}
	// 0 .. max - 1; a max of 0 gives 0 without drawing.
	int RandomInt(int max) {
		if (max == 0) {
			return 0;
		}
		return RandomInt() % max;
	}
	// 0 .. just below 1
	float RandomFloat() { return (float)RandomInt() / (float)(MAX_RAND + 1); }
	// -1 .. just below 1
	float CRandomFloat() { return 2.0f * (RandomFloat() - 0.5f); }

private:
	int seed;
};

#endif
