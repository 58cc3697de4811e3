// Variable-size vector: storage rules, the temporary ring and element operations.

#include "zxlib/math/VecX.h"

#include "zxlib/Heap.h"
#include "zxlib/Str.h"
#include "zxlib/math/Simd.h"

float zxVecX::temp[zxVecX::TEMP_FLOATS + 4];
float *zxVecX::tempPtr = (float *)(((uintptr_t)zxVecX::temp + 15) & ~(uintptr_t)15);
int zxVecX::tempIndex = 0;

zxVecX::zxVecX() : size(0), alloced(0), p(nullptr) {}

zxVecX::zxVecX(int length) : size(0), alloced(0), p(nullptr) { SetSize(length); }

// Ring and caller storage are shared by reference (the ring is never released); an
// object that owns heap storage gets its own copy so that two destructors never free one
// block.
zxVecX::zxVecX(const zxVecX &a) : size(a.size), alloced(a.alloced), p(a.p) {
	if (p != nullptr && alloced != -1 && !IsTempStorage(p)) {
		size = 0;
		alloced = 0;
		p = nullptr;
		SetSize(a.size);
		SIMDProcessor->Copy16(p, a.p, a.size);
	}
}

zxVecX::~zxVecX() { FreeStorage(); }

void zxVecX::FreeStorage() {
	if (p != nullptr && alloced != -1 && !IsTempStorage(p)) {
		Mem_Free16(p);
	}
}

void zxVecX::ClearPadding() {
	const int n = Rounded(size);
	for (int i = size; i < n; i++) {
		p[i] = 0.0f;
	}
}

void zxVecX::SetSize(int length) {
	const int n = Rounded(length);
	if (n > alloced && alloced != -1) {
		FreeStorage();
		p = (float *)Mem_Alloc16(n * (int)sizeof(float));
		alloced = n;
	}
	size = length;
	ClearPadding();
}

void zxVecX::SetData(int length, float *data) {
	FreeStorage();
	p = data;
	size = length;
	alloced = -1;
	ClearPadding();
}

void zxVecX::SetTempSize(int length) {
	const int n = Rounded(length);
	FreeStorage();
	if (n > TEMP_FLOATS) {
		// More than the whole ring: owned heap storage instead of an overrun.
		p = (float *)Mem_Alloc16(n * (int)sizeof(float));
	} else {
		if (tempIndex + n > TEMP_FLOATS) {
			tempIndex = 0;
		}
		p = tempPtr + tempIndex;
		tempIndex += n;
	}
	alloced = n;
	size = length;
	ClearPadding();
}

zxVecX &zxVecX::operator=(const zxVecX &a) {
	SetSize(a.size);
	SIMDProcessor->Copy16(p, a.p, a.size);
	tempIndex = 0;
	return *this;
}

zxVecX zxVecX::operator-() const {
	zxVecX m;
	m.SetTempSize(size);
	for (int i = 0; i < size; i++) {
		m.p[i] = -p[i];
	}
	return m;
}

zxVecX zxVecX::operator-(const zxVecX &a) const {
	zxVecX m;
	m.SetTempSize(size);
	SIMDProcessor->Sub16(m.p, p, a.p, size);
	return m;
}

float zxVecX::operator*(const zxVecX &a) const {
	float sum = 0.0f;
	for (int i = 0; i < size; i++) {
		sum += p[i] * a.p[i];
	}
	return sum;
}

zxVecX &zxVecX::operator*=(const float a) {
	SIMDProcessor->MulAssign16(p, a, size);
	return *this;
}

bool zxVecX::Compare(const zxVecX &a, const float epsilon) const {
	for (int i = 0; i < size; i++) {
		if (zxMath::Fabs(p[i] - a.p[i]) > epsilon) {
			return false;
		}
	}
	return true;
}

void zxVecX::Zero() { SIMDProcessor->Zero16(p, size); }

void zxVecX::Zero(int length) {
	SetSize(length);
	SIMDProcessor->Zero16(p, length);
}

// The core library's linear congruential generator: r in [0, 1) in steps of 2^-15.
void zxVecX::Random(int length, int seed, float l, float u) {
	uint32_t s = (uint32_t)seed;
	const float c = u - l;
	SetSize(length);
	for (int i = 0; i < size; i++) {
		s = s * 69069u + 1u;
		const float r = (float)(s & 0x7FFF) / 32768.0f;
		p[i] = r * c + l;
	}
}

void zxVecX::SwapElements(int e1, int e2) {
	const float t = p[e1];
	p[e1] = p[e2];
	p[e2] = t;
}

const char *zxVecX::ToString(int precision) const { return zxStr::FloatArrayToString(p, size, precision); }
