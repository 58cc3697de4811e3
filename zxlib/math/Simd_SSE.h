#ifndef NORV_ZXLIB_MATH_SIMD_SSE_H
#define NORV_ZXLIB_MATH_SIMD_SSE_H

// Four-float vector versions of the renderer's hottest plane distances, bounds, dot
// products and skinning, and of the sound mixers. The plane distances of draw vertexes sum
// in the order ((a*x + d) + b*y) + c*z, so they may differ from the portable results in the
// last bits; every other replacement does the portable products and sums lane by lane in
// the portable order, so its results are the portable ones bit for bit. A point against
// many planes stays the portable loop: the compiler vectorizes it into the very transpose a
// hand-written version does, and no shorter one exists without wider registers.

#include "zxlib/math/Simd_MMX.h"

class zxSIMD_SSE : public zxSIMD_MMX {
public:
	const char *GetName() const override;

	void Dot(float *dst, const zxPlane &constant, const zxDrawVert *src, const int count) override;
	void MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int *indexes, const int count) override;

	void Dot(float *dst, const zxVec3 &constant, const zxVec3 *src, const int count) override;
	void Dot(float *dst, const zxVec3 &constant, const zxDrawVert *src, const int count) override;
	void Dot(float *dst, const zxPlane &constant, const zxVec3 *src, const int count) override;
	void Dot(float *dst, const zxVec3 *src0, const zxVec3 *src1, const int count) override;
	void MinMax(zxVec3 &min, zxVec3 &max, const zxVec3 *src, const int count) override;
	void MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int count) override;
	void TransformVerts(zxDrawVert *verts, const int numVerts, const zxJointMat *joints, const zxVec4 *weights,
						const int *index, int numWeights) override;

	void MixSoundTwoSpeakerMono(float *mixBuffer, const float *samples, const int numSamples, const float *lastV,
								const float *currentV) override;
	void MixSoundTwoSpeakerStereo(float *mixBuffer, const float *samples, const int numSamples, const float *lastV,
								  const float *currentV) override;
	void MixSoundSixSpeakerMono(float *mixBuffer, const float *samples, const int numSamples, const float *lastV,
								const float *currentV) override;
	void MixSoundSixSpeakerStereo(float *mixBuffer, const float *samples, const int numSamples, const float *lastV,
								  const float *currentV) override;

	// The other overloads of the replaced names stay the portable ones.
	using zxSIMD_MMX::Dot;
	using zxSIMD_MMX::MinMax;
};

#endif
