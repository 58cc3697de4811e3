// Scalar math: the inverse-square-root seed table, bit-field floats and decibels.

#include "zxlib/math/Math.h"

bool zxMath::initialized = false;
uint32_t zxMath::iSqrt[512];
const int zxMath::exponentSign[2] = { 1, -1 };

void zxMath::Init() {
	for (int i = 0; i < SQRT_TABLE_SIZE; i++) {
		// x in [0.5, 2): the index's top bit is the lowest exponent bit, the rest the
		// top eight mantissa bits.
		const float x = BitsFloat(((uint32_t)(EXP_BIAS - 1) << EXP_POS) | ((uint32_t)i << SEED_POS));
		const float y = 1.0f / sqrtf(x);
		iSqrt[i] = (FloatBits(y) + 0x2000u) & 0x7F8000u;
	}
	// 1.0 has an empty mantissa, so its rounded seed above comes out as 0; the seed
	// wanted there is just below 1.0.
	iSqrt[256] = 0x7F8000u;
	initialized = true;
}

// Field widths outside what a 32-bit pattern and a float mantissa can hold make the
// shifts meaningless; such calls get 0.
static bool ValidBitField(int exponentBits, int mantissaBits) {
	return exponentBits >= 1 && mantissaBits >= 0 && mantissaBits <= 23 && exponentBits + mantissaBits <= 31;
}

float zxMath::BitsToFloat(int i, int exponentBits, int mantissaBits) {
	if (!ValidBitField(exponentBits, mantissaBits)) {
		return 0.0f;
	}
	const uint32_t u = (uint32_t)i;
	const uint32_t mantissa = (u & ((1u << mantissaBits) - 1)) << (23 - mantissaBits);
	const int magnitude = (int)((u >> mantissaBits) & ((1u << (exponentBits - 1)) - 1));
	const int exponent = magnitude * exponentSign[(u >> (exponentBits + mantissaBits - 1)) & 1] + EXP_BIAS;
	const uint32_t sign = ((u >> (exponentBits + mantissaBits)) & 1) << 31;
	return BitsFloat(sign | ((uint32_t)exponent << EXP_POS) | mantissa);
}

int zxMath::FloatToBits(float f, int exponentBits, int mantissaBits) {
	if (!ValidBitField(exponentBits, mantissaBits)) {
		return 0;
	}
	const int signBit = (int)(1u << (exponentBits + mantissaBits));
	const int maxBits = ((1 << mantissaBits) - 1) | (((1 << (exponentBits - 1)) - 1) << mantissaBits);
	const int minBits = (((1 << exponentBits) - 2) << mantissaBits) | 1;
	const float max = BitsToFloat(maxBits, exponentBits, mantissaBits);
	const float min = BitsToFloat(minBits, exponentBits, mantissaBits);

	if (f >= 0.0f) {
		if (f >= max) {
			return maxBits;
		}
		if (f <= min) {
			return minBits;
		}
	} else {
		if (f <= -max) {
			return maxBits | signBit;
		}
		if (f >= -min) {
			return minBits | signBit;
		}
	}

	const uint32_t bits = FloatBits(f);
	const uint32_t sign = bits >> 31;
	const int e = (int)((bits >> EXP_POS) & 0xFF) - EXP_BIAS;
	const uint32_t magnitude = (uint32_t)(e < 0 ? -e : e) & ((1u << (exponentBits - 1)) - 1);
	const uint32_t exponent = ((uint32_t)(e < 0) << (exponentBits - 1)) | magnitude;
	const uint32_t mantissa = (bits & 0x7FFFFFu) >> (23 - mantissaBits);
	return (int)((sign << (exponentBits + mantissaBits)) | (exponent << mantissaBits) | mantissa);
}

float zxMath::dBToScale(float db) {
	if (db < -60.0f) {
		return 0.0f;
	}
	return powf(2.0f, db * 0.16666667f);
}

float zxMath::ScaleToDb(float scale) {
	if (scale <= 0.0f) {
		return -60.0f;
	}
	return logf(scale) * 6.0f / 0.6931472f;
}
