/*
 * Declares the base of a chain of processor classes: zxSIMD_MMX derives from it and zxSIMD_SSE
 * from that, each replacing some methods and inheriting the rest. Calls are virtual, so an
 * operation that the chosen class does not replace runs the version declared here. The class
 * declares no data of its own; results go out through the writable arguments or, in a few methods,
 * the return value. Because the vector versions are held to these results, the order of sums and
 * the treatment of equal values are part of the contract.
 */
#ifndef NORV_ZXLIB_MATH_SIMD_GENERIC_H
#define NORV_ZXLIB_MATH_SIMD_GENERIC_H

// Portable implementation: defines the result of every operation. Processor-specific
// implementations derive from it and must give the same results.

#include "zxlib/math/Simd.h"

// Each method is marked override, so a changed signature fails to compile until the interface
// changes with it. A derived class that overrides one overload hides the others of that name
// unless a using declaration brings them back, as zxSIMD_SSE does for Dot and MinMax.
class zxSIMD_Generic : public zxSIMDProcessor {
public:
	const char *GetName() const override;
	// The second argument's type picks between the constant and the array form. A literal 0
	// converts equally well to float and to a pointer, which makes the call ambiguous, so a zero
	// constant is written 0.0f.
	void Add(float *dst, const float constant, const float *src, const int count) override;
	void Add(float *dst, const float *src0, const float *src1, const int count) override;
	void Sub(float *dst, const float constant, const float *src, const int count) override;
	void Sub(float *dst, const float *src0, const float *src1, const int count) override;
	void Mul(float *dst, const float constant, const float *src0, const int count) override;
	void Mul(float *dst, const float *src0, const float *src1, const int count) override;
	void Div(float *dst, const float constant, const float *divisor, const int count) override;
	void Div(float *dst, const float *src0, const float *src1, const int count) override;
	void MulAdd(float *dst, const float constant, const float *src, const int count) override;
	void MulAdd(float *dst, const float *src0, const float *src1, const int count) override;
	void MulSub(float *dst, const float constant, const float *src, const int count) override;
	void MulSub(float *dst, const float *src0, const float *src1, const int count) override;
	// Gives dst[i] = (x*x' + y*y') + z*z', summed in that order; regrouping float sums can change
	// the last bits, and the SSE version repeats this order to match.
	void Dot(float *dst, const zxVec3 &constant, const zxVec3 *src, const int count) override;
	void Dot(float *dst, const zxVec3 &constant, const zxPlane *src, const int count) override;
	void Dot(float *dst, const zxVec3 &constant, const zxDrawVert *src, const int count) override;
	// Plane distance ((a*x + b*y) + c*z) + d, with d added last. The plane (0, 0, 1, -5) and the
	// point (1, 2, 8) give 8 - 5 = 3.
	void Dot(float *dst, const zxPlane &constant, const zxVec3 *src, const int count) override;
	void Dot(float *dst, const zxPlane &constant, const zxPlane *src, const int count) override;
	void Dot(float *dst, const zxPlane &constant, const zxDrawVert *src, const int count) override;
	void Dot(float *dst, const zxVec3 *src0, const zxVec3 *src1, const int count) override;
	// The float reference selects this overload: it yields one number for the two arrays, where
	// the pointer forms write count results.
	void Dot(float &dot, const float *src1, const float *src2, const int count) override;
	void CmpGT(byte *dst, const float *src0, const float constant, const int count) override;
	void CmpGT(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) override;
	void CmpGE(byte *dst, const float *src0, const float constant, const int count) override;
	void CmpGE(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) override;
	void CmpLT(byte *dst, const float *src0, const float constant, const int count) override;
	// ORs 1 << bitNum into dst[i] where src0[i] < constant and leaves the other bits alone, so
	// several tests can share one byte array that the caller has cleared first. With bitNum 3,
	// constant 2 and src0 {1, 5}, dst[0] gains 8 and dst[1] stays as it was.
	void CmpLT(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) override;
	void CmpLE(byte *dst, const float *src0, const float constant, const int count) override;
	void CmpLE(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) override;
	void MinMax(float &min, float &max, const float *src, const int count) override;
	void MinMax(zxVec2 &min, zxVec2 &max, const zxVec2 *src, const int count) override;
	// Starts from min = zxMath::INFINITY and max = -zxMath::INFINITY, so a count of 0 leaves min
	// above max. Of equal values, such as zeros of both signs, the earlier one is kept.
	void MinMax(zxVec3 &min, zxVec3 &max, const zxVec3 *src, const int count) override;
	void MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int count) override;
	// Element i is src[indexes[i]], so count is the number of indexes, not of vertexes; a repeated
	// index does not change the bounds.
	void MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int *indexes, const int count) override;
	void Clamp(float *dst, const float *src, const float min, const float max, const int count) override;
	void ClampMin(float *dst, const float *src, const float min, const int count) override;
	void ClampMax(float *dst, const float *src, const float max, const int count) override;
	void Memcpy(void *dst, const void *src, const int count) override;
	void Memset(void *dst, const int val, const int count) override;
	// Here count is in floats, whereas Memcpy and Memset count bytes; the SSE2 version multiplies
	// it by 4 before filling.
	void Zero16(float *dst, const int count) override;
	void Negate16(float *dst, const int count) override;
	void Copy16(float *dst, const float *src, const int count) override;
	void Add16(float *dst, const float *src1, const float *src2, const int count) override;
	void Sub16(float *dst, const float *src1, const float *src2, const int count) override;
	void Mul16(float *dst, const float *src1, const float constant, const int count) override;
	void AddAssign16(float *dst, const float *src, const int count) override;
	void SubAssign16(float *dst, const float *src, const int count) override;
	void MulAssign16(float *dst, const float constant, const int count) override;
	void MatX_MultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) override;
	void MatX_MultiplyAddVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) override;
	void MatX_MultiplySubVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) override;
	void MatX_TransposeMultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) override;
	void MatX_TransposeMultiplyAddVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) override;
	void MatX_TransposeMultiplySubVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) override;
	void MatX_MultiplyMatX(zxMatX &dst, const zxMatX &m1, const zxMatX &m2) override;
	void MatX_TransposeMultiplyMatX(zxMatX &dst, const zxMatX &m1, const zxMatX &m2) override;
	void MatX_LowerTriangularSolve(const zxMatX &L, float *x, const float *b, const int n, int skip) override;
	void MatX_LowerTriangularSolveTranspose(const zxMatX &L, float *x, const float *b, const int n) override;
	// Takes mat without const, unlike the L of the two solvers, so a caller must expect the matrix
	// to be changed.
	bool MatX_LDLTFactor(zxMatX &mat, zxVecX &invDiag, const int n) override;
	void BlendJoints(zxJointQuat *joints, const zxJointQuat *blendJoints, const float lerp, const int *index,
					 const int numJoints) override;
	void ConvertJointQuatsToJointMats(zxJointMat *jointMats, const zxJointQuat *jointQuats,
									  const int numJoints) override;
	void ConvertJointMatsToJointQuats(zxJointQuat *jointQuats, const zxJointMat *jointMats,
									  const int numJoints) override;
	void TransformJoints(zxJointMat *jointMats, const int *parents, const int firstJoint, const int lastJoint) override;
	void UntransformJoints(zxJointMat *jointMats, const int *parents, const int firstJoint,
						   const int lastJoint) override;
	// Reads index as pairs: a byte offset into joints, then a flag that is non-zero on the
	// vertex's last weight. The pairs (0, 0), (48, 1) sum two weights, the second through the
	// matrix 48 bytes on. A vertex therefore needs at least one weight, and a missing end flag
	// would run its sum into the next vertex's weights.
	void TransformVerts(zxDrawVert *verts, const int numVerts, const zxJointMat *joints, const zxVec4 *weights,
						const int *index, int numWeights) override;
	void TracePointCull(byte *cullBits, byte &totalOr, const float radius, const zxPlane *planes,
						const zxDrawVert *verts, const int numVerts) override;
	void DecalPointCull(byte *cullBits, const zxPlane *planes, const zxDrawVert *verts, const int numVerts) override;
	void OverlayPointCull(byte *cullBits, zxVec2 *texCoords, const zxPlane *planes, const zxDrawVert *verts,
						  const int numVerts) override;
	void DeriveTriPlanes(zxPlane *planes, const zxDrawVert *verts, const int numVerts, const int *indexes,
						 const int numIndexes) override;
	// Unlike DeriveTriPlanes, this takes verts without const, so both arrays can be written.
	void DeriveTangents(zxPlane *planes, zxDrawVert *verts, const int numVerts, const int *indexes,
						const int numIndexes) override;
	void DeriveUnsmoothedTangents(zxDrawVert *verts, const dominantTri_s *dominantTris, const int numVerts) override;
	void NormalizeTangents(zxDrawVert *verts, const int numVerts) override;
	void CreateTextureSpaceLightVectors(zxVec3 *lightVectors, const zxVec3 &lightOrigin, const zxDrawVert *verts,
										const int numVerts, const int *indexes, const int numIndexes) override;
	void CreateSpecularTextureCoords(zxVec4 *texCoords, const zxVec3 &lightOrigin, const zxVec3 &viewOrigin,
									 const zxDrawVert *verts, const int numVerts, const int *indexes,
									 const int numIndexes) override;
	int CreateShadowCache(zxVec4 *vertexCache, int *vertRemap, const zxVec3 &lightOrigin, const zxDrawVert *verts,
						  const int numVerts) override;
	int CreateVertexProgramShadowCache(zxVec4 *vertexCache, const zxDrawVert *verts, const int numVerts) override;
	void UpSamplePCMTo44kHz(float *dest, const short *src, const int numSamples, const int kHz,
							const int numChannels) override;
	void UpSampleOGGTo44kHz(float *dest, const float *const *ogg, const int numSamples, const int kHz,
							const int numChannels) override;
	// Adds to mixBuffer instead of overwriting it, so sounds pile up in one block. The gain of
	// speaker k at frame f is lastV[k] + f * (currentV[k] - lastV[k]) / MIXBUFFER_SAMPLES: from 0
	// to 1 it is 0.5 halfway, and currentV itself is first due at the start of the next block.
	void MixSoundTwoSpeakerMono(float *mixBuffer, const float *samples, const int numSamples, const float *lastV,
								const float *currentV) override;
	// Samples are interleaved left, right; each is scaled by the gain of its own speaker.
	void MixSoundTwoSpeakerStereo(float *mixBuffer, const float *samples, const int numSamples, const float *lastV,
								  const float *currentV) override;
	// A frame takes six neighbouring floats in mixBuffer, and its single sample feeds all six with
	// separate gains.
	void MixSoundSixSpeakerMono(float *mixBuffer, const float *samples, const int numSamples, const float *lastV,
								const float *currentV) override;
	// A frame's samples L, R are spread over the six speakers as L, R, L, L, L, R before the gains
	// apply.
	void MixSoundSixSpeakerStereo(float *mixBuffer, const float *samples, const int numSamples, const float *lastV,
								  const float *currentV) override;
	void MixedSoundToSamples(short *samples, const float *mixBuffer, const int numSamples) override;
};

#endif
