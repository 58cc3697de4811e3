#ifndef NORV_ZXLIB_MATH_SIMD_H
#define NORV_ZXLIB_MATH_SIMD_H

// Bulk vector operations behind one virtual interface. Callers always go through the
// process-wide SIMDProcessor, so switching implementations takes effect at the next call.
//
// The interface grows in its declared order; only the operations the core and math
// libraries already call are present so far. Every operation works on caller-owned
// arrays, keeps no state between calls and reports nothing.

class zxVecX;
class zxMatX;

class zxSIMDProcessor {
public:
	zxSIMDProcessor() : cpuid(0) {}
	virtual ~zxSIMDProcessor() {}

	int cpuid; // processor flag set this instance was chosen for

	virtual const char *GetName() const = 0;

	virtual void Memset(void *dst, const int val, const int count) = 0;
	virtual void Zero16(float *dst, const int count) = 0;
	virtual void Copy16(float *dst, const float *src, const int count) = 0;
	virtual void Sub16(float *dst, const float *src1, const float *src2, const int count) = 0;
	virtual void MulAssign16(float *dst, const float constant, const int count) = 0;

	// Destinations already have the result's size and never share storage with a source.
	virtual void MatX_MultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) = 0;
	virtual void MatX_TransposeMultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) = 0;
	virtual void MatX_MultiplyMatX(zxMatX &dst, const zxMatX &m1, const zxMatX &m2) = 0;
	virtual void MatX_TransposeMultiplyMatX(zxMatX &dst, const zxMatX &m1, const zxMatX &m2) = 0;
};

// The current implementation; never owns. Null before zxSIMD::Init and after
// zxSIMD::Shutdown.
extern zxSIMDProcessor *SIMDProcessor;

class zxSIMD {
public:
	static zxSIMDProcessor *generic;   // portable instance, owned here
	static zxSIMDProcessor *processor; // processor-specific instance; may equal generic

	static void Init();
	static void Shutdown();
};

#endif
