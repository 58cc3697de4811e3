#ifndef NORV_ZXLIB_MATH_SIMD_H
#define NORV_ZXLIB_MATH_SIMD_H

// Bulk vector operations behind one virtual interface. Callers always go through the
// process-wide SIMDProcessor, so switching implementations takes effect at the next call.
//
// Every operation works on caller-owned arrays, keeps no state between calls, keeps no
// pointer and reports nothing. A count of 0 or less does nothing unless stated.

class zxVec2;
class zxVec3;
class zxVec4;
class zxPlane;
class zxDrawVert;
class zxJointQuat;
class zxJointMat;
class zxVecX;
class zxMatX;
class zxCmdArgs;

typedef unsigned char byte;

// Vertex index of the renderer's triangle surfaces.
typedef int glIndex_t;

// Per-vertex record of a triangle surface: the other two corners of the vertex's dominant
// triangle and the scales of first tangent, second tangent and normal.
struct dominantTri_s {
	glIndex_t v2, v3;
	float normalizationScale[3];
};
static_assert(sizeof(dominantTri_s) == 20, "dominantTri_s is a 20-byte record of the surface code");

// Frames of one mixer call.
const int MIXBUFFER_SAMPLES = 4096;

class zxSIMDProcessor {
public:
	zxSIMDProcessor() : cpuid(0) {}
	virtual ~zxSIMDProcessor() {}

	int cpuid; // processor flag set this instance was chosen for

	virtual const char *GetName() const = 0;

	// Element-wise; dst may be the same array as a source.
	virtual void Add(float *dst, const float constant, const float *src, const int count) = 0;
	virtual void Add(float *dst, const float *src0, const float *src1, const int count) = 0;
	virtual void Sub(float *dst, const float constant, const float *src, const int count) = 0;
	virtual void Sub(float *dst, const float *src0, const float *src1, const int count) = 0;
	virtual void Mul(float *dst, const float constant, const float *src0, const int count) = 0;
	virtual void Mul(float *dst, const float *src0, const float *src1, const int count) = 0;
	virtual void Div(float *dst, const float constant, const float *divisor, const int count) = 0;
	virtual void Div(float *dst, const float *src0, const float *src1, const int count) = 0;
	// The constant forms multiply and add in double and round once.
	virtual void MulAdd(float *dst, const float constant, const float *src, const int count) = 0;
	virtual void MulAdd(float *dst, const float *src0, const float *src1, const int count) = 0;
	virtual void MulSub(float *dst, const float constant, const float *src, const int count) = 0;
	virtual void MulSub(float *dst, const float *src0, const float *src1, const int count) = 0;

	virtual void Dot(float *dst, const zxVec3 &constant, const zxVec3 *src, const int count) = 0;
	virtual void Dot(float *dst, const zxVec3 &constant, const zxPlane *src, const int count) = 0;
	virtual void Dot(float *dst, const zxVec3 &constant, const zxDrawVert *src, const int count) = 0;
	virtual void Dot(float *dst, const zxPlane &constant, const zxVec3 *src, const int count) = 0;
	virtual void Dot(float *dst, const zxPlane &constant, const zxPlane *src, const int count) = 0;
	virtual void Dot(float *dst, const zxPlane &constant, const zxDrawVert *src, const int count) = 0;
	virtual void Dot(float *dst, const zxVec3 *src0, const zxVec3 *src1, const int count) = 0;
	// From four terms on, summed in four double accumulators in a fixed pattern.
	virtual void Dot(float &dot, const float *src1, const float *src2, const int count) = 0;

	// dst[i] = relation, or with bitNum (0..7) dst[i] |= relation << bitNum.
	virtual void CmpGT(byte *dst, const float *src0, const float constant, const int count) = 0;
	virtual void CmpGT(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) = 0;
	virtual void CmpGE(byte *dst, const float *src0, const float constant, const int count) = 0;
	virtual void CmpGE(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) = 0;
	virtual void CmpLT(byte *dst, const float *src0, const float constant, const int count) = 0;
	virtual void CmpLT(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) = 0;
	virtual void CmpLE(byte *dst, const float *src0, const float constant, const int count) = 0;
	virtual void CmpLE(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) = 0;

	// Start at (1e30, -1e30) in every component, also for an empty array.
	virtual void MinMax(float &min, float &max, const float *src, const int count) = 0;
	virtual void MinMax(zxVec2 &min, zxVec2 &max, const zxVec2 *src, const int count) = 0;
	virtual void MinMax(zxVec3 &min, zxVec3 &max, const zxVec3 *src, const int count) = 0;
	virtual void MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int count) = 0;
	virtual void MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int *indexes, const int count) = 0;

	virtual void Clamp(float *dst, const float *src, const float min, const float max, const int count) = 0;
	virtual void ClampMin(float *dst, const float *src, const float min, const int count) = 0;
	virtual void ClampMax(float *dst, const float *src, const float max, const int count) = 0;

	// count bytes; the regions must not overlap.
	virtual void Memcpy(void *dst, const void *src, const int count) = 0;
	virtual void Memset(void *dst, const int val, const int count) = 0;

	// Storage starts on a 16-byte boundary and is padded to four floats, but exactly count
	// elements are touched.
	virtual void Zero16(float *dst, const int count) = 0;
	virtual void Negate16(float *dst, const int count) = 0;
	virtual void Copy16(float *dst, const float *src, const int count) = 0;
	virtual void Add16(float *dst, const float *src1, const float *src2, const int count) = 0;
	virtual void Sub16(float *dst, const float *src1, const float *src2, const int count) = 0;
	virtual void Mul16(float *dst, const float *src1, const float constant, const int count) = 0;
	virtual void AddAssign16(float *dst, const float *src, const int count) = 0;
	virtual void SubAssign16(float *dst, const float *src, const int count) = 0;
	virtual void MulAssign16(float *dst, const float constant, const int count) = 0;

	// Destinations already have the result's size and never share storage with a source.
	virtual void MatX_MultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) = 0;
	virtual void MatX_MultiplyAddVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) = 0;
	virtual void MatX_MultiplySubVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) = 0;
	virtual void MatX_TransposeMultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) = 0;
	virtual void MatX_TransposeMultiplyAddVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) = 0;
	virtual void MatX_TransposeMultiplySubVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) = 0;
	virtual void MatX_MultiplyMatX(zxMatX &dst, const zxMatX &m1, const zxMatX &m2) = 0;
	virtual void MatX_TransposeMultiplyMatX(zxMatX &dst, const zxMatX &m1, const zxMatX &m2) = 0;
	// L is unit lower triangular: only its strictly lower triangle is read.
	virtual void MatX_LowerTriangularSolve(const zxMatX &L, float *x, const float *b, const int n, int skip) = 0;
	virtual void MatX_LowerTriangularSolveTranspose(const zxMatX &L, float *x, const float *b, const int n) = 0;
	// False on a zero pivot, the matrix then partly factored.
	virtual bool MatX_LDLTFactor(zxMatX &mat, zxVecX &invDiag, const int n) = 0;

	virtual void BlendJoints(zxJointQuat *joints, const zxJointQuat *blendJoints, const float lerp, const int *index,
							 const int numJoints) = 0;
	virtual void ConvertJointQuatsToJointMats(zxJointMat *jointMats, const zxJointQuat *jointQuats,
											  const int numJoints) = 0;
	virtual void ConvertJointMatsToJointQuats(zxJointQuat *jointQuats, const zxJointMat *jointMats,
											  const int numJoints) = 0;
	// Parents precede their children.
	virtual void TransformJoints(zxJointMat *jointMats, const int *parents, const int firstJoint,
								 const int lastJoint) = 0;
	virtual void UntransformJoints(zxJointMat *jointMats, const int *parents, const int firstJoint,
								   const int lastJoint) = 0;
	// index: per weight the byte offset of its joint matrix, then a flag ending the vertex.
	virtual void TransformVerts(zxDrawVert *verts, const int numVerts, const zxJointMat *joints, const zxVec4 *weights,
								const int *index, int numWeights) = 0;
	virtual void TracePointCull(byte *cullBits, byte &totalOr, const float radius, const zxPlane *planes,
								const zxDrawVert *verts, const int numVerts) = 0;
	virtual void DecalPointCull(byte *cullBits, const zxPlane *planes, const zxDrawVert *verts, const int numVerts) = 0;
	virtual void OverlayPointCull(byte *cullBits, zxVec2 *texCoords, const zxPlane *planes, const zxDrawVert *verts,
								  const int numVerts) = 0;
	virtual void DeriveTriPlanes(zxPlane *planes, const zxDrawVert *verts, const int numVerts, const int *indexes,
								 const int numIndexes) = 0;
	virtual void DeriveTangents(zxPlane *planes, zxDrawVert *verts, const int numVerts, const int *indexes,
								const int numIndexes) = 0;
	virtual void DeriveUnsmoothedTangents(zxDrawVert *verts, const dominantTri_s *dominantTris, const int numVerts) = 0;
	virtual void NormalizeTangents(zxDrawVert *verts, const int numVerts) = 0;
	virtual void CreateTextureSpaceLightVectors(zxVec3 *lightVectors, const zxVec3 &lightOrigin,
												const zxDrawVert *verts, const int numVerts, const int *indexes,
												const int numIndexes) = 0;
	virtual void CreateSpecularTextureCoords(zxVec4 *texCoords, const zxVec3 &lightOrigin, const zxVec3 &viewOrigin,
											 const zxDrawVert *verts, const int numVerts, const int *indexes,
											 const int numIndexes) = 0;
	// Number of zxVec4 written: two per vertex whose vertRemap entry was 0.
	virtual int CreateShadowCache(zxVec4 *vertexCache, int *vertRemap, const zxVec3 &lightOrigin,
								  const zxDrawVert *verts, const int numVerts) = 0;
	virtual int CreateVertexProgramShadowCache(zxVec4 *vertexCache, const zxDrawVert *verts, const int numVerts) = 0;

	// kHz is the source rate in Hz: 11025, 22050 or 44100; any other writes nothing.
	virtual void UpSamplePCMTo44kHz(float *dest, const short *src, const int numSamples, const int kHz,
									const int numChannels) = 0;
	virtual void UpSampleOGGTo44kHz(float *dest, const float *const *ogg, const int numSamples, const int kHz,
									const int numChannels) = 0;
	// Each mixes MIXBUFFER_SAMPLES frames, the volume ramping from lastV to currentV.
	virtual void MixSoundTwoSpeakerMono(float *mixBuffer, const float *samples, const int numSamples,
										const float *lastV, const float *currentV) = 0;
	virtual void MixSoundTwoSpeakerStereo(float *mixBuffer, const float *samples, const int numSamples,
										  const float *lastV, const float *currentV) = 0;
	virtual void MixSoundSixSpeakerMono(float *mixBuffer, const float *samples, const int numSamples,
										const float *lastV, const float *currentV) = 0;
	virtual void MixSoundSixSpeakerStereo(float *mixBuffer, const float *samples, const int numSamples,
										  const float *lastV, const float *currentV) = 0;
	virtual void MixedSoundToSamples(short *samples, const float *mixBuffer, const int numSamples) = 0;
};

// The current implementation; never owns. Null before zxSIMD::Init and after
// zxSIMD::Shutdown. Read by every thread without a lock, changed on the main thread only.
extern zxSIMDProcessor *SIMDProcessor;

class zxSIMD {
public:
	static zxSIMDProcessor *generic;   // portable instance, owned here
	static zxSIMDProcessor *processor; // processor-specific instance; may equal generic

	static void Init();
	// Reads the processor flags through the platform host on every call; forceGeneric is
	// whether com_forceGenericSIMD is set.
	static void InitProcessor(const char *module, bool forceGeneric);
	static void Shutdown();

	// The console command "testSIMD".
	static void Test_f(const zxCmdArgs &args);
	// The same with the joined arguments; repetitions is how often each measured call
	// runs (the command uses 2048).
	static void Test(const char *argument, int repetitions = 2048);
};

#endif
