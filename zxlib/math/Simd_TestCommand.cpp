// "testSIMD": runs every operation through the portable implementation and through an
// implementation under test, and prints one line per operation with the verdict. There is
// no processor timer: every measurement reads one clock, so every line shows 0 clocks.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"
#include "zxlib/geometry/DrawVert.h"
#include "zxlib/geometry/JointTransform.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/MatX.h"
#include "zxlib/math/Math.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Quat.h"
#include "zxlib/math/Random.h"
#include "zxlib/math/Simd.h"
#include "zxlib/math/Simd_Generic.h"
#include "zxlib/math/Simd_MMX.h"
#include "zxlib/math/Simd_SSE.h"
#include "zxlib/math/Simd_SSE2.h"
#include "zxlib/math/Simd_SSE3.h"
#include "zxlib/math/VecX.h"
#include "zxlib/math/Vector.h"

namespace {

// These two pointers, the clock base and the repeat count are the state that the tests share.
// zxSIMD::Test sets them up before RunAllTests and clears the pointers afterwards, so a test must
// not run outside that window. A test usually fills its input once, calls the operation through
// p_generic into one buffer and through p_simd into another, and then judges the two buffers. This
// pointer is borrowed from zxSIMD and is not deleted here.
zxSIMDProcessor *p_generic = nullptr;
// Either the engine's chosen processor, an object that Test creates for a named instruction set,
// or p_generic itself when nothing was chosen. Only the second kind is owned by Test, which
// deletes it through its own pointer.
zxSIMDProcessor *p_simd = nullptr;
int baseClocks = 0;
// Read by Measure at the start of each loop step. It must be at least 1, because the results being
// compared are written inside the measured code; Test enforces this.
int repetitions = 2048;

// Element count of most test arrays. Table lambdas without captures also use it, which works
// because it is a namespace constant.
const int COUNT = 1024;
// Most tests start their own generator from this seed, so their input repeats from run to run and
// does not depend on which tests ran before.
const int RANDOM_SEED = 1013904223; // 0x3C6EF35F
const char *const SEPARATOR = "====================================\n";

// One reading of the missing processor timer.
int ReadClocks() { return 1; }

// Runs f as often as the repeat count says, so f must be repeatable: an operation that changes its
// data in place has to restore that data inside f. The outputs that f leaves behind come from the
// last repetition.
template<class F> int Measure(F f) {
	for (int i = 0; i < repetitions; i++) {
		f();
	}
	return ReadClocks();
}

// Pads the label to 48 visible columns so the figures line up. Colour codes take bytes but no
// columns: a 30-byte label ending in "^1X" shows 28 characters, gets 20 spaces and ends at byte
// 50.
void PrintClocks(const char *string, int dataCount, int clocks, int otherClocks = 0) {
	char line[256];
	zxStr::snPrintf(line, sizeof(line), "%s", string);
	const int length = static_cast<int>(strlen(line));
	int visible = zxStr::LengthWithoutColors(line);
	int end = length;
	// The second condition keeps one byte free for the terminator, so a label with many colour
	// codes stops being padded rather than overrunning the buffer.
	while (visible < 48 && end < static_cast<int>(sizeof(line)) - 1) {
		line[end++] = ' ';
		visible++;
	}
	line[end] = '\0';
	const int c = clocks - baseClocks;
	// Comparing otherClocks with baseClocks keeps the divisor below from being 0.
	if (otherClocks != 0 && c != 0 && otherClocks != baseClocks) {
		const int percent = static_cast<int>(static_cast<float>(otherClocks - clocks) * 100.0f /
											 static_cast<float>(otherClocks - baseClocks));
		zxLib::Printf("%sc = %4d, clcks = %5d, %d%%\n", line, dataCount, c, percent);
	} else {
		zxLib::Printf("%sc = %4d, clcks = %5d\n", line, dataCount, c);
	}
}

// The failure mark carries a colour code, which is why PrintClocks measures the label without
// colours.
const char *Verdict(bool ok) { return ok ? "ok" : "^1X"; }

// The tested label is the generic one with "generic->" replaced and the verdict appended.
void PrintGeneric(const char *label, int count, int clocks) { PrintClocks(label, count, clocks, 0); }

// With "generic->Clamp( float[] )" and a passing result the line becomes "   simd->Clamp( float[]
// ) ok". A label without the prefix is used whole, so a test needs just one label for both lines.
void PrintTested(const char *label, int count, int clocks, bool ok) {
	const char *prefix = "generic->";
	const size_t prefixLength = strlen(prefix);
	const char *rest = strncmp(label, prefix, prefixLength) == 0 ? label + prefixLength : label;
	char line[256];
	zxStr::snPrintf(line, sizeof(line), "   simd->%s %s", rest, Verdict(ok));
	PrintClocks(line, count, clocks, 1);
}

// Equal bits (so NaN against the same NaN) or within the tolerance.
bool Close(float a, float b, float tolerance) {
	// The bit test has to come first: the difference of two equal infinities is NaN, and a
	// comparison with NaN is false, so equal infinities or NaNs would otherwise fail. NaNs with
	// different bits still fail.
	if (memcmp(&a, &b, sizeof(a)) == 0) {
		return true;
	}
	// With a tolerance of 0 this still accepts +0 against -0, whose bits differ but whose
	// difference is 0.
	return std::fabs(a - b) <= tolerance;
}

// Stops at the first pair that differs by more than the tolerance. A count of 0 gives true.
bool CloseArrays(const float *a, const float *b, int count, float tolerance) {
	for (int i = 0; i < count; i++) {
		if (!Close(a[i], b[i], tolerance)) {
			return false;
		}
	}
	return true;
}

bool CloseVec3(const zxVec3 &a, const zxVec3 &b, float tolerance) {
	return Close(a.x, b.x, tolerance) && Close(a.y, b.y, tolerance) && Close(a.z, b.z, tolerance);
}

// Runs op on the generic implementation into dstGeneric and on the tested one into
// dstTested, prints both lines and compares count floats.
template<class Op> void RunCompared(const char *label, int shownCount, float *dstGeneric, float *dstTested,
									int compareCount, float tolerance, Op op) {
	// op receives the destination as a parameter and must write nowhere else that the other run
	// reads. If the operation reads its destination, op has to reset it first, since Measure calls
	// it repeatedly.
	const int genericClocks = Measure([&] { op(p_generic, dstGeneric); });
	PrintGeneric(label, shownCount, genericClocks);
	const int testedClocks = Measure([&] { op(p_simd, dstTested); });
	// The arrays are compared after both runs are done. compareCount may be larger than
	// shownCount, which lets a caller detect writes behind the elements it asked for.
	PrintTested(label, shownCount, testedClocks, CloseArrays(dstGeneric, dstTested, compareCount, tolerance));
}

// Clears the vertex first, so fields other than the position hold the same values in each copy and
// cannot upset a comparison of whole records.
zxDrawVert RandomVert(zxRandom &rnd, float scale) {
	zxDrawVert v;
	v.Clear();
	v.xyz.Set(rnd.CRandomFloat() * scale, rnd.CRandomFloat() * scale, rnd.CRandomFloat() * scale);
	return v;
}

//
// math block
//

void TestMath() {
	// This block prints timing lines without verdicts: the functions are called directly, not
	// through the two processors, so there is no second result to compare with.
	zxRandom rnd(0);
	float testvar = 0.0f;

	// The table lists plain function pointers, so a lambda in it must not capture anything. SinCos
	// returns two values through references and is wrapped to return their sum, which uses both
	// results.
	struct MathCase {
		const char *label;
		float (*f)(float);
		int domain; // 0 any, 1 non-negative, 2 -1..1, 3 positive
	};
	static const MathCase cases[] = {
		{ "            fabs( tst )", [](float x) { return std::fabs(x); }, 0 },
		{ "    zxMath::Fabs( tst )", [](float x) { return zxMath::Fabs(x); }, 0 },
		{ "            sqrt( tst )", [](float x) { return std::sqrt(x); }, 1 },
		{ "    zxMath::Sqrt( tst )", [](float x) { return zxMath::Sqrt(x); }, 1 },
		{ "  zxMath::Sqrt16( tst )", [](float x) { return zxMath::Sqrt16(x); }, 1 },
		{ "  zxMath::Sqrt64( tst )", [](float x) { return static_cast<float>(zxMath::Sqrt64(x)); }, 1 },
		{ "   zxMath::RSqrt( tst )", [](float x) { return zxMath::RSqrt(x); }, 3 },
		{ "     zxMath::Sin( tst )", [](float x) { return zxMath::Sin(x); }, 0 },
		{ "   zxMath::Sin16( tst )", [](float x) { return zxMath::Sin16(x); }, 0 },
		{ "     zxMath::Cos( tst )", [](float x) { return zxMath::Cos(x); }, 0 },
		{ "   zxMath::Cos16( tst )", [](float x) { return zxMath::Cos16(x); }, 0 },
		{ "  zxMath::SinCos( tst )",
		  [](float x) {
			  float s, c;
			  zxMath::SinCos(x, s, c);
			  return s + c;
		  },
		  0 },
		{ "zxMath::SinCos16( tst )",
		  [](float x) {
			  float s, c;
			  zxMath::SinCos16(x, s, c);
			  return s + c;
		  },
		  0 },
		{ "     zxMath::Tan( tst )", [](float x) { return zxMath::Tan(x); }, 2 },
		{ "   zxMath::Tan16( tst )", [](float x) { return zxMath::Tan16(x); }, 2 },
		{ "    zxMath::ASin( tst )", [](float x) { return zxMath::ASin(x); }, 2 },
		{ "  zxMath::ASin16( tst )", [](float x) { return zxMath::ASin16(x); }, 2 },
		{ "    zxMath::ACos( tst )", [](float x) { return zxMath::ACos(x); }, 2 },
		{ "  zxMath::ACos16( tst )", [](float x) { return zxMath::ACos16(x); }, 2 },
		{ "    zxMath::ATan( tst )", [](float x) { return zxMath::ATan(x); }, 0 },
		{ "  zxMath::ATan16( tst )", [](float x) { return zxMath::ATan16(x); }, 0 },
		{ "    zxMath::Pow( tst )", [](float x) { return zxMath::Pow(2.7f, x); }, 2 },
		{ "  zxMath::Pow16( tst )", [](float x) { return zxMath::Pow16(2.7f, x); }, 2 },
		{ "    zxMath::Exp( tst )", [](float x) { return zxMath::Exp(x); }, 2 },
		{ "  zxMath::Exp16( tst )", [](float x) { return zxMath::Exp16(x); }, 2 },
		{ "    zxMath::Log( tst )", [](float x) { return zxMath::Log(x); }, 3 },
		{ "  zxMath::Log16( tst )", [](float x) { return zxMath::Log16(x); }, 3 },
	};

	for (const MathCase &c : cases) {
		const int clocks = Measure([&] {
			// A new argument is drawn on each repetition, so a function is exercised over its
			// range rather than at one point.
			float tst = rnd.CRandomFloat();
			switch (c.domain) {
			case 1:
				// Domain 1 folds the sign away for the square roots: -0.25 becomes 2.5.
				tst = std::fabs(tst) * 10.0f;
				break;
			case 3:
				// The added 0.001 keeps the argument above 0 for the logarithms and the reciprocal
				// root: a draw of 0 becomes 0.001 and -0.25 becomes 2.501.
				tst = std::fabs(tst) * 10.0f + 0.001f;
				break;
			case 0:
				tst *= 10.0f;
				break;
			default:
				// Domain 2 keeps the draw unscaled. ASin and ACos are defined only from -1 to 1,
				// and Tan stays away from its poles at plus and minus pi/2 there.
				break;
			}
			// Feeding each result into a running mean makes it count towards the printed value, so
			// the calls cannot be dropped as unused. Halving keeps the value bounded: starting
			// from 0, results of 1 and 1 give 0.5 and then 0.75.
			testvar = (testvar + c.f(tst)) * 0.5f;
		});
		PrintClocks(c.label, 1, clocks);
	}
	zxLib::Printf("testvar = %f\n", testvar);

	const zxQuat q1 = zxAngles(rnd.CRandomFloat() * 180.0f, rnd.CRandomFloat() * 180.0f, 0.0f).ToQuat();
	const zxQuat q2 = zxAngles(rnd.CRandomFloat() * 180.0f, rnd.CRandomFloat() * 180.0f, 0.0f).ToQuat();
	// Built from the x, y and z of q1 alone, so ToQuat has to work out w for itself.
	const zxCQuat cq(q1.x, q1.y, q1.z);
	const zxAngles angles(rnd.CRandomFloat() * 180.0f, rnd.CRandomFloat() * 180.0f, rnd.CRandomFloat() * 180.0f);
	// Collects one component from each conversion below, for the same reason that testvar exists
	// above.
	float fold = 0.0f;

	PrintClocks("       zxQuat::ToMat3()", 1, Measure([&] { fold += q1.ToMat3()[0][0]; }));
	PrintClocks("        zxQuat::Slerp()", 1, Measure([&] {
					zxQuat q;
					q.Slerp(q1, q2, 0.3f);
					fold += q.w;
				}));
	PrintClocks("      zxCQuat::ToQuat()", 1, Measure([&] { fold += cq.ToQuat().w; }));
	PrintClocks("     zxAngles::ToQuat()", 1, Measure([&] { fold += angles.ToQuat().w; }));
	PrintClocks("     zxAngles::ToMat3()", 1, Measure([&] { fold += angles.ToMat3()[0][0]; }));
	// keeps the folded work observable
	volatile float sink = fold;
	(void)sink;
}

//
// array arithmetic
//

typedef void (zxSIMDProcessor::*ConstantOp)(float *, const float, const float *, const int);
// The two pointer types differ in their third parameter, a single float source against a second
// array. That difference picks the overload when an operation's name is stored in the table.
typedef void (zxSIMDProcessor::*ArrayOp)(float *, const float *, const float *, const int);

// One row tests both forms of an operation: constant with array, and array with array. They have
// separate tolerances because the second form can be allowed a larger error.
struct ElementTest {
	const char *constantLabel;
	ConstantOp constantOp;
	float constantTolerance;
	const char *arrayLabel;
	ArrayOp arrayOp;
	float arrayTolerance;
	bool divisors; // the second source is redrawn until its magnitude is at least 0.1
};

// Both forms use the same random sources, and dst0 and dst1 are reused because the operations
// overwrite them completely.
void TestElementWise(const ElementTest &t) {
	zxLib::Printf("%s", SEPARATOR);
	zxRandom rnd(RANDOM_SEED);
	std::vector<float> src0(COUNT), src1(COUNT), dst0(COUNT), dst1(COUNT);
	for (int i = 0; i < COUNT; i++) {
		src0[i] = rnd.CRandomFloat() * 10.0f;
		// The body runs once for operations that are not divisions. For a division a draw of 0.05
		// is rejected and -0.1 is kept, so with sources up to 10 in size a quotient stays within
		// about 100.
		do {
			src1[i] = rnd.CRandomFloat() * 10.0f;
		} while (t.divisors && std::fabs(src1[i]) < 0.1f);
	}
	// the constant forms read the second array, so divisions never meet 0
	RunCompared(t.constantLabel, COUNT, dst0.data(), dst1.data(), COUNT, t.constantTolerance,
				[&](zxSIMDProcessor *p, float *dst) { (p->*t.constantOp)(dst, 4.0f, src1.data(), COUNT); });
	// The operation is called through a pointer to member, which still dispatches virtually, so
	// the same pointer reaches the generic code with p_generic and the override with p_simd.
	RunCompared(t.arrayLabel, COUNT, dst0.data(), dst1.data(), COUNT, t.arrayTolerance,
				[&](zxSIMDProcessor *p, float *dst) { (p->*t.arrayOp)(dst, src0.data(), src1.data(), COUNT); });
}

// The format must hold exactly one integer field, which is filled with the current count.
void TestMulAddSub(const char *format, ConstantOp op) {
	zxLib::Printf("%s", SEPARATOR);
	zxRandom rnd(RANDOM_SEED);
	std::vector<float> src(COUNT), dst0(COUNT), dst1(COUNT);
	for (int i = 0; i < COUNT; i++) {
		src[i] = rnd.CRandomFloat() * 10.0f;
	}
	// The counts 0 to 49 cover the empty call, blocks too short for a vector loop, and the
	// different remainders such a loop leaves.
	for (int count = 0; count < 50; count++) {
		char label[128];
		zxStr::snPrintf(label, sizeof(label), format, count);
		// All COUNT floats are compared although only count are processed. With a count of 5,
		// elements 5 to 1023 must still hold their own index, so a write past the end shows up as
		// a failure.
		RunCompared(label, count, dst0.data(), dst1.data(), COUNT, 1e-5f, [&](zxSIMDProcessor *p, float *dst) {
			// MulAdd and MulSub accumulate into the destination. Without this reset the
			// repetitions would pile up, and the tested run would not start from the same values
			// as the generic one.
			for (int i = 0; i < COUNT; i++) {
				dst[i] = static_cast<float>(i);
			}
			(p->*op)(dst, 0.123f, src.data(), count);
		});
	}
}

//
// dot products
//

void TestDot() {
	zxLib::Printf("%s", SEPARATOR);
	zxRandom rnd(RANDOM_SEED);
	std::vector<zxVec3> v3(COUNT), w3(COUNT);
	std::vector<zxPlane> planes(COUNT);
	std::vector<zxDrawVert> verts(COUNT);
	for (int i = 0; i < COUNT; i++) {
		v3[i].Set(rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f);
		w3[i].Set(rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f);
		planes[i] = zxPlane(rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f,
							rnd.CRandomFloat() * 10.0f);
		verts[i] = RandomVert(rnd, 10.0f);
	}
	// The constants have unequal components, so an implementation that swaps two of them gives a
	// different result.
	const zxVec3 vc(1.0f, 2.0f, 3.0f);
	const zxPlane pc(1.0f, 2.0f, 3.0f, 4.0f);
	std::vector<float> dst0(COUNT), dst1(COUNT);

	// Every case receives the full set of sources and picks the ones its overload needs. This
	// common signature lets captureless lambdas sit in one static table.
	typedef void (*DotCall)(zxSIMDProcessor *, float *, const zxVec3 &, const zxPlane &, const zxVec3 *, const zxVec3 *,
							const zxPlane *, const zxDrawVert *);
	struct DotCase {
		const char *label;
		float tolerance;
		DotCall call;
	};
	static const DotCase cases[] = {
		{ "generic->Dot( zxVec3 * zxVec3[] )", 1e-5f,
		  [](zxSIMDProcessor *p, float *d, const zxVec3 &v, const zxPlane &, const zxVec3 *a, const zxVec3 *,
			 const zxPlane *, const zxDrawVert *) { p->Dot(d, v, a, COUNT); } },
		{ "generic->Dot( zxVec3 * zxPlane[] )", 1e-5f,
		  [](zxSIMDProcessor *p, float *d, const zxVec3 &v, const zxPlane &, const zxVec3 *, const zxVec3 *,
			 const zxPlane *pl, const zxDrawVert *) { p->Dot(d, v, pl, COUNT); } },
		{ "generic->Dot( zxVec3 * zxDrawVert[] )", 1e-5f,
		  [](zxSIMDProcessor *p, float *d, const zxVec3 &v, const zxPlane &, const zxVec3 *, const zxVec3 *,
			 const zxPlane *, const zxDrawVert *dv) { p->Dot(d, v, dv, COUNT); } },
		{ "generic->Dot( zxPlane * zxVec3[] )", 1e-5f,
		  [](zxSIMDProcessor *p, float *d, const zxVec3 &, const zxPlane &c, const zxVec3 *a, const zxVec3 *,
			 const zxPlane *, const zxDrawVert *) { p->Dot(d, c, a, COUNT); } },
		{ "generic->Dot( zxPlane * zxPlane[] )", 1e-5f,
		  [](zxSIMDProcessor *p, float *d, const zxVec3 &, const zxPlane &c, const zxVec3 *, const zxVec3 *,
			 const zxPlane *pl, const zxDrawVert *) { p->Dot(d, c, pl, COUNT); } },
		{ "generic->Dot( zxPlane * zxDrawVert[] )", 1e-5f,
		  [](zxSIMDProcessor *p, float *d, const zxVec3 &, const zxPlane &c, const zxVec3 *, const zxVec3 *,
			 const zxPlane *, const zxDrawVert *dv) { p->Dot(d, c, dv, COUNT); } },
		{ "generic->Dot( zxVec3[] * zxVec3[] )", 1e-4f,
		  [](zxSIMDProcessor *p, float *d, const zxVec3 &, const zxPlane &, const zxVec3 *a, const zxVec3 *b,
			 const zxPlane *, const zxDrawVert *) { p->Dot(d, a, b, COUNT); } },
	};
	for (const DotCase &c : cases) {
		// The lambda passed here only forwards the shared arrays. None of the Dot forms changes
		// its sources, so nothing has to be restored between repetitions.
		RunCompared(c.label, COUNT, dst0.data(), dst1.data(), COUNT, c.tolerance, [&](zxSIMDProcessor *p, float *dst) {
			c.call(p, dst, vc, pc, v3.data(), w3.data(), planes.data(), verts.data());
		});
	}

	std::vector<float> a(COUNT), b(COUNT);
	for (int i = 0; i < COUNT; i++) {
		a[i] = rnd.CRandomFloat() * 10.0f;
		b[i] = rnd.CRandomFloat() * 10.0f;
	}
	// The float array form returns one sum instead of an array, so it is tested apart, again with
	// the counts 0 to 49 to reach short blocks and remainders.
	for (int count = 0; count < 50; count++) {
		char label[128];
		zxStr::snPrintf(label, sizeof(label), "generic->Dot( float[%2d] * float[%2d] )", count, count);
		float r0 = 0.0f;
		float r1 = 0.0f;
		// The two single floats act as arrays of length 1, which lets RunCompared handle a scalar
		// result. The operation takes a reference, hence the *dst in the call.
		RunCompared(label, count, &r0, &r1, 1, 1e-4f,
					[&](zxSIMDProcessor *p, float *dst) { p->Dot(*dst, a.data(), b.data(), count); });
	}
}

//
// compares, bounds, clamps
//

typedef void (zxSIMDProcessor::*CmpOp)(byte *, const float *, const float, const int);
// The form with a bit number writes its answer into a chosen bit of each byte instead of the whole
// byte. Its extra parameter separates the two overloads in the table.
typedef void (zxSIMDProcessor::*CmpBitOp)(byte *, const byte, const float *, const float, const int);

// Compares random values of both signs with 0, so both outcomes occur. The result bytes must match
// exactly; there is no tolerance for a truth value.
void TestCompares() {
	zxLib::Printf("%s", SEPARATOR);
	zxRandom rnd(RANDOM_SEED);
	std::vector<float> src(COUNT);
	for (int i = 0; i < COUNT; i++) {
		src[i] = rnd.CRandomFloat() * 10.0f;
	}
	struct CmpCase {
		const char *label;
		const char *bitLabel;
		CmpOp op;
		CmpBitOp bitOp;
	};
	const CmpCase cases[] = {
		{ "generic->CmpGT( float[] >= float )", "generic->CmpGT( 2, float[] >= float )", &zxSIMDProcessor::CmpGT,
		  &zxSIMDProcessor::CmpGT },
		{ "generic->CmpGE( float[] >= float )", "generic->CmpGE( 2, float[] >= float )", &zxSIMDProcessor::CmpGE,
		  &zxSIMDProcessor::CmpGE },
		{ "generic->CmpLT( float[] >= float )", "generic->CmpLT( 2, float[] >= float )", &zxSIMDProcessor::CmpLT,
		  &zxSIMDProcessor::CmpLT },
		{ "generic->CmpLE( float[] >= float )", "generic->CmpLE( 2, float[] >= float )", &zxSIMDProcessor::CmpLE,
		  &zxSIMDProcessor::CmpLE },
	};
	std::vector<byte> b0(COUNT), b1(COUNT);
	for (const CmpCase &c : cases) {
		// The byte form needs no clearing between repetitions because it writes a fresh answer to
		// each byte.
		PrintGeneric(c.label, COUNT, Measure([&] { (p_generic->*c.op)(b0.data(), src.data(), 0.0f, COUNT); }));
		const int clocks = Measure([&] { (p_simd->*c.op)(b1.data(), src.data(), 0.0f, COUNT); });
		PrintTested(c.label, COUNT, clocks, b0 == b1);

		PrintGeneric(c.bitLabel, COUNT, Measure([&] {
						 // The buffer still holds answers from the byte form and from the earlier
						 // cases. Clearing it means that bits the operation leaves alone are 0 in
						 // both buffers and cannot cause a false verdict.
						 memset(b0.data(), 0, b0.size());
						 (p_generic->*c.bitOp)(b0.data(), 2, src.data(), 0.0f, COUNT);
					 }));
		const int bitClocks = Measure([&] {
			memset(b1.data(), 0, b1.size());
			(p_simd->*c.bitOp)(b1.data(), 2, src.data(), 0.0f, COUNT);
		});
		PrintTested(c.bitLabel, COUNT, bitClocks, b0 == b1);
	}
}

void TestMinMax() {
	zxLib::Printf("%s", SEPARATOR);
	zxRandom rnd(RANDOM_SEED);
	std::vector<float> f(COUNT);
	std::vector<zxVec2> v2(COUNT);
	std::vector<zxVec3> v3(COUNT);
	std::vector<zxDrawVert> verts(COUNT);
	std::vector<int> indexes(COUNT);
	for (int i = 0; i < COUNT; i++) {
		f[i] = rnd.CRandomFloat() * 10.0f;
		v2[i].Set(rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f);
		v3[i].Set(rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f);
		verts[i] = RandomVert(rnd, 10.0f);
		// Index i names vertex i, so the indexed form visits the same vertexes as the form without
		// indexes, only through the index array.
		indexes[i] = i;
	}

	float fmin[2], fmax[2];
	const char *label = "generic->MinMax( float[] )";
	PrintGeneric(label, COUNT, Measure([&] { p_generic->MinMax(fmin[0], fmax[0], f.data(), COUNT); }));
	int clocks = Measure([&] { p_simd->MinMax(fmin[1], fmax[1], f.data(), COUNT); });
	// Compared for exact equality, because a minimum or maximum is one of the input values and is
	// never rounded.
	PrintTested(label, COUNT, clocks, fmin[0] == fmin[1] && fmax[0] == fmax[1]);

	zxVec2 min2[2], max2[2];
	label = "generic->MinMax( zxVec2[] )";
	PrintGeneric(label, COUNT, Measure([&] { p_generic->MinMax(min2[0], max2[0], v2.data(), COUNT); }));
	clocks = Measure([&] { p_simd->MinMax(min2[1], max2[1], v2.data(), COUNT); });
	PrintTested(label, COUNT, clocks, min2[0] == min2[1] && max2[0] == max2[1]);

	zxVec3 min3[2], max3[2];
	// The three forms that yield zxVec3 bounds share this helper. min3 and max3 are overwritten by
	// each use, so the verdict has to be printed before the next one starts.
	auto run3 = [&](const char *l, auto call) {
		PrintGeneric(l, COUNT, Measure([&] { call(p_generic, min3[0], max3[0]); }));
		const int c = Measure([&] { call(p_simd, min3[1], max3[1]); });
		PrintTested(l, COUNT, c, min3[0] == min3[1] && max3[0] == max3[1]);
	};
	run3("generic->MinMax( zxVec3[] )",
		 [&](zxSIMDProcessor *p, zxVec3 &mn, zxVec3 &mx) { p->MinMax(mn, mx, v3.data(), COUNT); });
	run3("generic->MinMax( zxDrawVert[] )",
		 [&](zxSIMDProcessor *p, zxVec3 &mn, zxVec3 &mx) { p->MinMax(mn, mx, verts.data(), COUNT); });
	run3("generic->MinMax( zxDrawVert[], indexes[] )",
		 [&](zxSIMDProcessor *p, zxVec3 &mn, zxVec3 &mx) { p->MinMax(mn, mx, verts.data(), indexes.data(), COUNT); });
}

void TestClamp() {
	zxLib::Printf("%s", SEPARATOR);
	zxRandom rnd(RANDOM_SEED);
	std::vector<float> src(COUNT), dst0(COUNT), dst1(COUNT);
	for (int i = 0; i < COUNT; i++) {
		src[i] = rnd.CRandomFloat() * 10.0f;
	}
	// The tolerance is 0 since a clamped value is either the unchanged input or the bound itself:
	// with bounds -1 and 1, 7.5 gives exactly 1 and 0.25 stays 0.25.
	RunCompared("generic->Clamp( float[] )", COUNT, dst0.data(), dst1.data(), COUNT, 0.0f,
				[&](zxSIMDProcessor *p, float *dst) { p->Clamp(dst, src.data(), -1.0f, 1.0f, COUNT); });
	RunCompared("generic->ClampMin( float[] )", COUNT, dst0.data(), dst1.data(), COUNT, 0.0f,
				[&](zxSIMDProcessor *p, float *dst) { p->ClampMin(dst, src.data(), -1.0f, COUNT); });
	RunCompared("generic->ClampMax( float[] )", COUNT, dst0.data(), dst1.data(), COUNT, 0.0f,
				[&](zxSIMDProcessor *p, float *dst) { p->ClampMax(dst, src.data(), 1.0f, COUNT); });
}

//
// memory
//

void TestMemcpy() {
	zxLib::Printf("%s", SEPARATOR);
	zxRandom rnd(RANDOM_SEED);
	std::vector<byte> src(8192), dst(8192);
	// The lengths are 5, 36, 67 and so on up to 8189. As 31 is one less than a multiple of 16, the
	// remainder by 16 drops by one each time (5, 4, 3), so all tail lengths of a 16-byte loop are
	// met.
	for (int length = 5; length < 8192; length += 31) {
		for (int i = 0; i < 8192; i++) {
			// New source bytes for each length, so data left in dst by the previous copy does not
			// pass for a correct result.
			src[i] = static_cast<byte>(rnd.RandomInt(256));
		}
		// Called once per length and checked against the source itself: the right result is known,
		// so the generic version is not needed and Measure is not used.
		p_simd->Memcpy(dst.data(), src.data(), length);
		if (memcmp(dst.data(), src.data(), static_cast<size_t>(length)) != 0) {
			zxLib::Printf("   simd->Memcpy() ^1X\n");
			return;
		}
	}
	zxLib::Printf("   simd->Memcpy() ok\n");
}

void TestMemset() {
	zxLib::Printf("%s", SEPARATOR);
	std::vector<byte> dst(8192);
	for (int length = 5; length < 8192; length += 31) {
		// The order -1, 0, 1 gives each call a value different from what the one before it left in
		// the buffer, so a byte that was not written is noticed.
		for (int value = -1; value <= 1; value++) {
			p_simd->Memset(dst.data(), value, length);
			for (int i = 0; i < length; i++) {
				// Memset stores the low byte of its int argument, so the expected value is cut
				// down the same way: -1 is compared as a byte with all bits set.
				if (dst[i] != static_cast<byte>(value)) {
					zxLib::Printf("   simd->Memset() ^1X\n");
					return;
				}
			}
		}
	}
	zxLib::Printf("   simd->Memset() ok\n");
}

void TestNegate() {
	zxLib::Printf("%s", SEPARATOR);
	zxRandom rnd(RANDOM_SEED);
	// storage as the variable-size vectors give it: 16-byte aligned, padded to four floats
	zxVecX src(COUNT), dst0(COUNT), dst1(COUNT);
	for (int i = 0; i < COUNT; i++) {
		src[i] = rnd.CRandomFloat() * 10.0f;
	}
	RunCompared("generic->Negate16( float[] )", COUNT, dst0.ToFloatPtr(), dst1.ToFloatPtr(), COUNT, 0.0f,
				[&](zxSIMDProcessor *p, float *dst) {
					// Negate16 works in place, so the source is copied in again on each
					// repetition. Otherwise an even number of repetitions, such as 2048, would
					// cancel out and leave the source unchanged.
					memcpy(dst, src.ToFloatPtr(), COUNT * sizeof(float));
					p->Negate16(dst, COUNT);
				});
}

//
// variable-size matrices
//

void FillMatrix(zxMatX &m, int rows, int columns, zxRandom &rnd) {
	// Resizes the matrix and then draws row by row, so the same generator state and shape give the
	// same contents. The factor 20 and the offset turn a draw of 0.75 into 5.
	m.SetSize(rows, columns);
	for (int r = 0; r < rows; r++) {
		for (int c = 0; c < columns; c++) {
			m[r][c] = rnd.RandomFloat() * 20.0f - 10.0f;
		}
	}
}

void FillVector(zxVecX &v, int size, zxRandom &rnd) {
	v.SetSize(size);
	for (int i = 0; i < size; i++) {
		v[i] = rnd.RandomFloat() * 20.0f - 10.0f;
	}
}

// The four matrix by vector operations share this signature, so one test can serve them all; its
// add and transpose flags describe how they differ.
typedef void (zxSIMDProcessor::*MatVecOp)(zxVecX &, const zxMatX &, const zxVecX &);

// The fixed side of a shape is stored as its size and the variable side as 0, so one row stands
// for the six sizes n = 1 to 6.
struct MatShape {
	const char *header;
	const char *format; // name, then up to three sizes
	int rows;           // 0 stands for N
	int columns;
};

// add says that the operation accumulates into its destination, and transpose that it multiplies
// by the transposed matrix. Both must match op, because they decide the vector sizes and whether
// the destination is preloaded.
void TestMatVec(const char *name, MatVecOp op, bool add, bool transpose) {
	static const MatShape plain[] = {
		{ "================= NxN * Nx1 ===================\n", "generic->%s %dx%d*%dx1", 0, 0 },
		{ "================= Nx6 * 6x1 ===================\n", "generic->%s %dx6*6x1", 0, 6 },
		{ "================= 6xN * Nx1 ===================\n", "generic->%s 6x%d*%dx1", 6, 0 },
	};
	static const MatShape transposed[] = {
		{ "================= Nx6 * Nx1 ===================\n", "generic->%s %dx6*%dx1", 0, 6 },
		{ "================= 6xN * 6x1 ===================\n", "generic->%s 6x%d*6x1", 6, 0 },
	};
	const MatShape *shapes = transpose ? transposed : plain;
	const int numShapes = transpose ? 2 : 3;

	zxRandom rnd(RANDOM_SEED);
	for (int s = 0; s < numShapes; s++) {
		zxLib::Printf("%s", shapes[s].header);
		for (int n = 1; n <= 6; n++) {
			const int rows = shapes[s].rows ? shapes[s].rows : n;
			const int columns = shapes[s].columns ? shapes[s].columns : n;
			// A transposed product swaps the roles of the sides: for the Nx6 shape with n = 3 the
			// matrix is 3x6, the input vector has 3 elements and the result 6.
			const int inSize = transpose ? rows : columns;
			const int outSize = transpose ? columns : rows;
			zxMatX mat;
			zxVecX vec, start, dst0, dst1;
			FillMatrix(mat, rows, columns, rnd);
			FillVector(vec, inSize, rnd);
			FillVector(start, outSize, rnd);
			// The destinations get their size before their storage pointers are handed to
			// RunCompared, because those pointers must stay valid for the whole run.
			dst0.SetSize(outSize);
			dst1.SetSize(outSize);
			char label[128];
			// The formats use n once or twice. It is passed three times to cover the longest case,
			// and printf-style formatting ignores arguments that are left over.
			zxStr::snPrintf(label, sizeof(label), shapes[s].format, name, n, n, n);
			RunCompared(label, n, dst0.ToFloatPtr(), dst1.ToFloatPtr(), outSize, 1e-5f,
						[&](zxSIMDProcessor *p, float *dst) {
							// RunCompared knows only float pointers, while the operation needs the
							// vector object. The storage address tells which of the two vectors is
							// meant.
							zxVecX &d = dst == dst0.ToFloatPtr() ? dst0 : dst1;
							if (add) {
								// The accumulating operations get the same random start on each
								// repetition, so earlier results do not build up.
								memcpy(d.ToFloatPtr(), start.ToFloatPtr(), outSize * sizeof(float));
							}
							(p->*op)(d, mat, vec);
						});
		}
	}
}

typedef void (zxSIMDProcessor::*MatMatOp)(zxMatX &, const zxMatX &, const zxMatX &);

// Same convention as MatShape, but with the sizes of both factors. c1 has to equal r2 for a plain
// product, and r1 has to equal r2 when the first factor is transposed.
struct MatMatShape {
	const char *header;
	const char *format;
	int r1, c1, r2, c2; // 0 stands for N
};

void TestMatMat(const char *name, MatMatOp op, bool transpose) {
	static const MatMatShape plain[] = {
		{ "================= NxN * Nx6 ===================\n", "generic->%s %dx%d*%dx6", 0, 0, 0, 6 },
		{ "================= 6xN * Nx6 ===================\n", "generic->%s 6x%d*%dx6", 6, 0, 0, 6 },
		{ "================= Nx6 * 6xN ===================\n", "generic->%s %dx6*6x%d", 0, 6, 6, 0 },
		{ "================= 6x6 * 6xN ===================\n", "generic->%s 6x6*6x%d", 6, 6, 6, 0 },
	};
	static const MatMatShape transposed[] = {
		{ "================= Nx6 * NxN ===================\n", "generic->%s %dx6*%dx%d", 0, 6, 0, 0 },
		{ "================= 6xN * 6x6 ===================\n", "generic->%s 6x%d*6x6", 6, 0, 6, 6 },
	};
	const MatMatShape *shapes = transpose ? transposed : plain;
	const int numShapes = transpose ? 2 : 4;

	zxRandom rnd(RANDOM_SEED);
	for (int s = 0; s < numShapes; s++) {
		zxLib::Printf("%s", shapes[s].header);
		for (int n = 1; n <= 6; n++) {
			const MatMatShape &sh = shapes[s];
			zxMatX m1, m2, dst0, dst1;
			FillMatrix(m1, sh.r1 ? sh.r1 : n, sh.c1 ? sh.c1 : n, rnd);
			FillMatrix(m2, sh.r2 ? sh.r2 : n, sh.c2 ? sh.c2 : n, rnd);
			// The product has one row per row of m1, or per column when m1 is transposed. With Nx6
			// * NxN and n = 2, m1 is 2x6 and m2 is 2x2, so the result is 6x2.
			const int rows = transpose ? m1.GetNumColumns() : m1.GetNumRows();
			const int columns = m2.GetNumColumns();
			dst0.SetSize(rows, columns);
			dst1.SetSize(rows, columns);
			char label[128];
			zxStr::snPrintf(label, sizeof(label), sh.format, name, n, n, n);
			RunCompared(label, n, dst0.ToFloatPtr(), dst1.ToFloatPtr(), rows * columns, 1e-4f,
						[&](zxSIMDProcessor *p, float *dst) {
							// Finds the matrix object by its storage address, as TestMatVec does
							// for its vectors.
							zxMatX &d = dst == dst0.ToFloatPtr() ? dst0 : dst1;
							(p->*op)(d, m1, m2);
						});
		}
	}
}

void TestTriangularSolves() {
	// One random matrix and one right side serve all the solves; a solve of size n is given that
	// size separately, so the data is not rebuilt for each n.
	const int size = 100;
	zxRandom rnd(0);
	zxMatX L(size, size);
	std::vector<float> b(size), x0(size), x1(size);
	for (int r = 0; r < size; r++) {
		for (int c = 0; c < size; c++) {
			L[r][c] = rnd.RandomFloat() * 2.0f - 1.0f;
		}
	}
	for (int i = 0; i < size; i++) {
		b[i] = rnd.RandomFloat() * 2.0f - 1.0f;
	}
	// The sizes run from 1 to 99 to meet all remainders of a vector loop. Only the first n
	// elements of x are compared, so what the previous size left in the arrays has no influence.
	for (int n = 1; n < size; n++) {
		char label[128];
		zxStr::snPrintf(label, sizeof(label), "generic->MatX_LowerTriangularSolve %dx%d", n, n);
		RunCompared(label, n, x0.data(), x1.data(), n, 1.0f,
					[&](zxSIMDProcessor *p, float *x) { p->MatX_LowerTriangularSolve(L, x, b.data(), n, 0); });
	}
	// The same matrix and right side are used again for the transposed solve, so both forms are
	// tested on equal data.
	for (int n = 1; n < size; n++) {
		char label[128];
		zxStr::snPrintf(label, sizeof(label), "generic->MatX_LowerTriangularSolveT %dx%d", n, n);
		RunCompared(label, n, x0.data(), x1.data(), n, 1.0f,
					[&](zxSIMDProcessor *p, float *x) { p->MatX_LowerTriangularSolveTranspose(L, x, b.data(), n); });
	}
}

void TestLDLT() {
	const int size = 64;
	zxRandom rnd(0);
	zxMatX m(size, size), original(size, size), mat0(size, size), mat1(size, size);
	for (int r = 0; r < size; r++) {
		for (int c = 0; c < size; c++) {
			m[r][c] = rnd.RandomFloat() * 2.0f - 1.0f;
		}
	}
	// Multiplying a matrix by its own transpose gives a symmetric, positive semidefinite matrix,
	// the kind that an LDLT factorisation is meant for. The generic code makes it, so both runs
	// start from the same input.
	p_generic->MatX_TransposeMultiplyMatX(original, m, m);
	zxVecX inv0(size), inv1(size);
	const size_t bytes = static_cast<size_t>(size * size) * sizeof(float);
	for (int n = 1; n < size; n++) {
		char label[128];
		zxStr::snPrintf(label, sizeof(label), "generic->MatX_LDLTFactor %dx%d", n, n);
		// The matrix and vector objects are passed in directly here, because two outputs have to
		// be checked and RunCompared handles one array.
		auto run = [&](zxSIMDProcessor *p, zxMatX &mat, zxVecX &inv) {
			return Measure([&] {
				// The factorisation overwrites its matrix, so the original is restored on each
				// repetition; otherwise the second one would factor the result of the first.
				memcpy(mat.ToFloatPtr(), original.ToFloatPtr(), bytes);
				// Elements beyond n are thus 0 in both vectors, which allows the check below to
				// cover the full size.
				inv.Zero();
				p->MatX_LDLTFactor(mat, inv, n);
			});
		};
		PrintGeneric(label, n, run(p_generic, mat0, inv0));
		const int clocks = run(p_simd, mat1, inv1);
		// Compares the full 64x64 storage although only size n was requested. What lies outside
		// was copied from the same original, so a stray write there makes the verdict fail.
		const bool ok = CloseArrays(mat0.ToFloatPtr(), mat1.ToFloatPtr(), size * size, 0.1f) &&
						CloseArrays(inv0.ToFloatPtr(), inv1.ToFloatPtr(), size, 0.1f);
		PrintTested(label, n, clocks, ok);
	}
}

//
// joints and vertexes
//

zxQuat RandomQuat(zxRandom &rnd, float degrees) {
	// The draws stand in separate statements because C++ does not fix the order in which function
	// arguments are evaluated. This way a seed gives the same angles with any compiler.
	const float pitch = rnd.CRandomFloat() * degrees;
	const float yaw = rnd.CRandomFloat() * degrees;
	const float roll = rnd.CRandomFloat() * degrees;
	return zxAngles(pitch, yaw, roll).ToQuat();
}

zxJointMat RandomJointMat(zxRandom &rnd, float degrees, float translation) {
	zxJointMat m;
	m.SetRotation(RandomQuat(rnd, degrees).ToMat3());
	// Drawn after the rotation and one at a time, again to keep the order of random numbers fixed.
	const float x = rnd.CRandomFloat() * translation;
	const float y = rnd.CRandomFloat() * translation;
	const float z = rnd.CRandomFloat() * translation;
	m.SetTranslation(zxVec3(x, y, z));
	return m;
}

template<class T> bool CloseFloats(const std::vector<T> &a, const std::vector<T> &b, float tolerance) {
	// CloseFloats reads its records as a plain run of floats. This stops sizes that are no whole
	// number of floats, but not records with other field types, so use it just for types made of
	// floats.
	static_assert(sizeof(T) % sizeof(float) == 0, "float records");
	// Two vectors of 1024 zxVec4 become 4096 floats each. The length comes from a alone, so b must
	// have at least as many elements.
	return CloseArrays(reinterpret_cast<const float *>(a.data()), reinterpret_cast<const float *>(b.data()),
					   static_cast<int>(a.size() * sizeof(T) / sizeof(float)), tolerance);
}

// Runs op on copies of the same start data and compares with check.
template<class T, class Op, class Check>
void RunOnCopies(const char *label, int count, const std::vector<T> &start, Op op, Check check) {
	// The copies give both vectors their full size before op takes pointers to their data. start
	// itself is never changed, so several tests can be run from the same data.
	std::vector<T> r0(start), r1(start);
	PrintGeneric(label, count, Measure([&] {
					 // Restored in each repetition since the operations work in place. This also
					 // means that the tested run begins with the start data and not with the
					 // generic result.
					 r0 = start;
					 op(p_generic, r0);
				 }));
	const int clocks = Measure([&] {
		r1 = start;
		op(p_simd, r1);
	});
	// check is given the generic result first and the tested one second. It may print details of a
	// mismatch, which then appear before the verdict line.
	PrintTested(label, count, clocks, check(r0, r1));
}

void TestJoints() {
	zxRandom rnd(RANDOM_SEED);

	std::vector<zxJointQuat> joints(COUNT), blend(COUNT);
	std::vector<int> index(COUNT);
	for (int i = 0; i < COUNT; i++) {
		joints[i].q = RandomQuat(rnd, 1.0f);
		joints[i].t.Set(rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f);
		blend[i].q = RandomQuat(rnd, 1.0f);
		blend[i].t.Set(rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f);
		// Each joint is listed once in its natural order, so the blend touches the whole array.
		index[i] = i;
	}
	RunOnCopies(
		"generic->BlendJoints()", COUNT, joints,
		[&](zxSIMDProcessor *p, std::vector<zxJointQuat> &j) {
			p->BlendJoints(j.data(), blend.data(), 0.3f, index.data(), COUNT);
		},
		[](const std::vector<zxJointQuat> &a, const std::vector<zxJointQuat> &b) {
			for (size_t i = 0; i < a.size(); i++) {
				// Translation and rotation have their own tolerances. Passing the address of q.x
				// with a count of 4 relies on the four components of the quaternion lying next to
				// each other.
				if (!CloseVec3(a[i].t, b[i].t, 0.001f) || !CloseArrays(&a[i].q.x, &b[i].q.x, 4, 0.01f)) {
					return false;
				}
			}
			return true;
		});

	std::vector<zxJointMat> mats0(COUNT), mats1(COUNT);
	const char *label = "generic->ConvertJointQuatsToJointMats()";
	PrintGeneric(label, COUNT,
				 Measure([&] { p_generic->ConvertJointQuatsToJointMats(mats0.data(), joints.data(), COUNT); }));
	int clocks = Measure([&] { p_simd->ConvertJointQuatsToJointMats(mats1.data(), joints.data(), COUNT); });
	PrintTested(label, COUNT, clocks, CloseFloats(mats0, mats1, 1e-4f));

	std::vector<zxJointMat> mats(COUNT);
	for (int i = 0; i < COUNT; i++) {
		mats[i] = RandomJointMat(rnd, 180.0f, 10.0f);
	}
	std::vector<zxJointQuat> quats0(COUNT), quats1(COUNT);
	label = "generic->ConvertJointMatsToJointQuats()";
	PrintGeneric(label, COUNT,
				 Measure([&] { p_generic->ConvertJointMatsToJointQuats(quats0.data(), mats.data(), COUNT); }));
	clocks = Measure([&] { p_simd->ConvertJointMatsToJointQuats(quats1.data(), mats.data(), COUNT); });
	bool ok = true;
	// The loop ends at the first broken joint, so at most one detail line is printed. Components
	// are compared directly, so a quaternion with all signs flipped counts as broken although it
	// stands for the same rotation.
	for (int i = 0; i < COUNT && ok; i++) {
		if (!CloseArrays(&quats0[i].q.x, &quats1[i].q.x, 4, 1e-4f)) {
			zxLib::Printf("ConvertJointMatsToJointQuats: broken q %i\n", i);
			ok = false;
		} else if (!CloseVec3(quats0[i].t, quats1[i].t, 1e-4f)) {
			zxLib::Printf("ConvertJointMatsToJointQuats: broken t %i\n", i);
			ok = false;
		}
	}
	PrintTested(label, COUNT, clocks, ok);

	// One joint more than COUNT: the calls below pass 1 and COUNT as first and last joint, so
	// index COUNT has to exist.
	const int numChain = COUNT + 1;
	std::vector<zxJointMat> chain(numChain);
	std::vector<int> parents(numChain);
	for (int i = 0; i < numChain; i++) {
		// The translation range is 1 here instead of 10, which keeps the sums small when offsets
		// add up along a chain of a thousand joints.
		chain[i] = RandomJointMat(rnd, 180.0f, 1.0f);
		// Each joint hangs on the one before it, the deepest possible chain. Joint 0 gets the
		// parent -1, which is no valid index; the calls start at joint 1, whose parent is 0.
		parents[i] = i - 1;
	}
	auto closeMats = [](const std::vector<zxJointMat> &a, const std::vector<zxJointMat> &b) {
		return CloseFloats(a, b, 1e-4f);
	};
	RunOnCopies(
		"generic->TransformJoints()", COUNT, chain,
		[&](zxSIMDProcessor *p, std::vector<zxJointMat> &m) { p->TransformJoints(m.data(), parents.data(), 1, COUNT); },
		closeMats);
	RunOnCopies(
		"generic->UntransformJoints()", COUNT, chain,
		[&](zxSIMDProcessor *p, std::vector<zxJointMat> &m) {
			p->UntransformJoints(m.data(), parents.data(), 1, COUNT);
		},
		closeMats);

	// two weights per vertex, sixteen weights per joint
	const int numJoints = 64;
	const int numWeights = COUNT;
	const int numVerts = numWeights / 2;
	std::vector<zxJointMat> skin(numJoints);
	for (int i = 0; i < numJoints; i++) {
		skin[i] = RandomJointMat(rnd, 180.0f, 10.0f);
	}
	std::vector<zxVec4> weights(numWeights);
	std::vector<int> weightIndex(numWeights * 2);
	for (int i = 0; i < numWeights; i++) {
		weights[i].Set(rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f,
					   rnd.RandomFloat());
		// The first entry is a byte offset into the joint array, not a joint number. Weight 35
		// belongs to joint 2, so it stores 2 * sizeof(zxJointMat); the last weight, 1023, gives
		// joint 63, the end of the array.
		weightIndex[i * 2 + 0] = (i / 16) * static_cast<int>(sizeof(zxJointMat));
		// 0 for the first and 1 for the second weight of a pair, which marks where a vertex ends.
		// Vertex 17 thus owns the weights 34 and 35.
		weightIndex[i * 2 + 1] = i & 1;
	}
	std::vector<zxDrawVert> verts(numVerts);
	for (zxDrawVert &v : verts) {
		// Gives the vertexes defined contents before they are copied, as only their positions are
		// set by the operation and compared below.
		v.Clear();
	}
	RunOnCopies(
		"generic->TransformVerts()", numVerts, verts,
		[&](zxSIMDProcessor *p, std::vector<zxDrawVert> &v) {
			p->TransformVerts(v.data(), numVerts, skin.data(), weights.data(), weightIndex.data(), numWeights);
		},
		[](const std::vector<zxDrawVert> &a, const std::vector<zxDrawVert> &b) {
			for (size_t i = 0; i < a.size(); i++) {
				if (!CloseVec3(a[i].xyz, b[i].xyz, 0.5f)) {
					return false;
				}
			}
			return true;
		});
}

std::vector<zxPlane> RandomPlanes(zxRandom &rnd, int count) {
	std::vector<zxPlane> planes(count);
	for (zxPlane &p : planes) {
		// The normals are not scaled to unit length, so the values the culls work with are scaled
		// distances. Both implementations get the same planes, so this does not affect the
		// comparison.
		p.a = rnd.CRandomFloat();
		p.b = rnd.CRandomFloat();
		p.c = rnd.CRandomFloat();
		p.d = rnd.CRandomFloat() * 10.0f;
	}
	return planes;
}

void TestCulls() {
	zxRandom rnd(RANDOM_SEED);
	std::vector<zxDrawVert> verts(COUNT);
	for (int i = 0; i < COUNT; i++) {
		verts[i] = RandomVert(rnd, 10.0f);
	}
	// The three culls reuse these byte arrays, so the verdict of one has to be printed before the
	// next one starts.
	std::vector<byte> bits0(COUNT), bits1(COUNT);

	const std::vector<zxPlane> trace = RandomPlanes(rnd, 4);
	byte total0 = 0;
	byte total1 = 0;
	const char *label = "generic->TracePointCull()";
	PrintGeneric(label, COUNT, Measure([&] {
					 p_generic->TracePointCull(bits0.data(), total0, 0.0f, trace.data(), verts.data(), COUNT);
				 }));
	int clocks =
		Measure([&] { p_simd->TracePointCull(bits1.data(), total1, 0.0f, trace.data(), verts.data(), COUNT); });
	// Bits must match exactly, both per vertex and in the total. A vertex so close to a plane that
	// rounding changes its side would therefore show as a failure.
	PrintTested(label, COUNT, clocks, bits0 == bits1 && total0 == total1);

	const std::vector<zxPlane> decal = RandomPlanes(rnd, 6);
	label = "generic->DecalPointCull()";
	PrintGeneric(label, COUNT,
				 Measure([&] { p_generic->DecalPointCull(bits0.data(), decal.data(), verts.data(), COUNT); }));
	clocks = Measure([&] { p_simd->DecalPointCull(bits1.data(), decal.data(), verts.data(), COUNT); });
	PrintTested(label, COUNT, clocks, bits0 == bits1);

	const std::vector<zxPlane> overlay = RandomPlanes(rnd, 2);
	std::vector<zxVec2> tc0(COUNT), tc1(COUNT);
	label = "generic->OverlayPointCull()";
	PrintGeneric(label, COUNT, Measure([&] {
					 p_generic->OverlayPointCull(bits0.data(), tc0.data(), overlay.data(), verts.data(), COUNT);
				 }));
	clocks = Measure([&] { p_simd->OverlayPointCull(bits1.data(), tc1.data(), overlay.data(), verts.data(), COUNT); });
	// This cull also produces texture coordinates. They are computed values and get a tolerance,
	// while the bits must be equal.
	PrintTested(label, COUNT, clocks, bits0 == bits1 && CloseFloats(tc0, tc1, 1e-4f));
}

void RandomSurface(zxRandom &rnd, float positionScale, std::vector<zxDrawVert> &verts, std::vector<int> &indexes) {
	// The output vectors are resized here, so the caller can pass empty ones. Each vertex gets a
	// random normal and random tangents, which need not be perpendicular or of unit length.
	verts.resize(COUNT);
	for (zxDrawVert &v : verts) {
		v = RandomVert(rnd, positionScale);
		v.st.Set(rnd.CRandomFloat(), rnd.CRandomFloat());
		v.normal.Set(rnd.CRandomFloat(), rnd.CRandomFloat(), rnd.CRandomFloat());
		v.tangents[0].Set(rnd.CRandomFloat(), rnd.CRandomFloat(), rnd.CRandomFloat());
		v.tangents[1].Set(rnd.CRandomFloat(), rnd.CRandomFloat(), rnd.CRandomFloat());
	}
	indexes.resize(COUNT * 3);
	// The indexes form COUNT triangles from random corners. A triangle may use a vertex twice, and
	// some vertexes may belong to no triangle at all.
	for (int &i : indexes) {
		i = rnd.RandomInt(COUNT);
	}
}

// Takes its argument by value because Normalize changes the vector in place; the caller's data
// stays as it was.
zxVec3 Unit(zxVec3 v) {
	v.Normalize();
	return v;
}

void TestTangents() {
	zxRandom rnd(RANDOM_SEED);
	std::vector<zxDrawVert> verts;
	std::vector<int> indexes;
	RandomSurface(rnd, 10.0f, verts, indexes);
	const int numIndexes = static_cast<int>(indexes.size());

	std::vector<zxPlane> planes0(COUNT), planes1(COUNT);
	const char *label = "generic->DeriveTriPlanes()";
	PrintGeneric(label, COUNT, Measure([&] {
					 p_generic->DeriveTriPlanes(planes0.data(), verts.data(), COUNT, indexes.data(), numIndexes);
				 }));
	int clocks =
		Measure([&] { p_simd->DeriveTriPlanes(planes1.data(), verts.data(), COUNT, indexes.data(), numIndexes); });
	// The plane arrays must be filled before DeriveTangents, which receives them as an argument
	// below.
	PrintTested(label, COUNT, clocks, CloseFloats(planes0, planes1, 0.1f));

	RunOnCopies(
		"generic->DeriveTangents()", COUNT, verts,
		[&](zxSIMDProcessor *p, std::vector<zxDrawVert> &v) {
			// Each implementation works with the planes it derived itself. If the generic code is
			// compared with itself, both runs use planes0.
			p->DeriveTangents(p == p_generic ? planes0.data() : planes1.data(), v.data(), COUNT, indexes.data(),
							  numIndexes);
		},
		[](const std::vector<zxDrawVert> &a, const std::vector<zxDrawVert> &b) {
			for (size_t i = 0; i < a.size(); i++) {
				char expecting[64];
				if (!CloseVec3(a[i].normal, b[i].normal, 0.1f)) {
					// The expected text is copied before ToString is called for the other vector,
					// so the message does not depend on the first returned pointer outliving a
					// second call.
					zxStr::snPrintf(expecting, sizeof(expecting), "%s", a[i].normal.ToString(2));
					zxLib::Printf("DeriveTangents: broken at normal %i\n -- expecting %s got %s", static_cast<int>(i),
								  expecting, b[i].normal.ToString(2));
					return false;
				}
				for (int k = 0; k < 2; k++) {
					if (!CloseVec3(a[i].tangents[k], b[i].tangents[k], 0.1f)) {
						zxStr::snPrintf(expecting, sizeof(expecting), "%s", a[i].tangents[k].ToString(2));
						zxLib::Printf("DeriveTangents: broken at tangent%d %i -- expecting %s got %s\n", k,
									  static_cast<int>(i), expecting, b[i].tangents[k].ToString(2));
						return false;
					}
				}
			}
			return true;
		});

	std::vector<dominantTri_s> dominant(COUNT);
	// Gives each vertex two random neighbours and three random scales, in place of values taken
	// from a real surface.
	for (dominantTri_s &dt : dominant) {
		dt.v2 = rnd.RandomInt(COUNT);
		dt.v3 = rnd.RandomInt(COUNT);
		dt.normalizationScale[0] = rnd.CRandomFloat();
		dt.normalizationScale[1] = rnd.CRandomFloat();
		dt.normalizationScale[2] = rnd.CRandomFloat();
	}
	RunOnCopies(
		"generic->DeriveUnsmoothedTangents()", COUNT, verts,
		[&](zxSIMDProcessor *p, std::vector<zxDrawVert> &v) {
			p->DeriveUnsmoothedTangents(v.data(), dominant.data(), COUNT);
		},
		[](const std::vector<zxDrawVert> &a, const std::vector<zxDrawVert> &b) {
			for (size_t i = 0; i < a.size(); i++) {
				// Compares directions only: both sides are scaled to unit length first, so a
				// difference in the length of the vectors is accepted.
				if (!CloseVec3(Unit(a[i].normal), Unit(b[i].normal), 0.1f) ||
					!CloseVec3(Unit(a[i].tangents[0]), Unit(b[i].tangents[0]), 0.1f) ||
					!CloseVec3(Unit(a[i].tangents[1]), Unit(b[i].tangents[1]), 0.1f)) {
					return false;
				}
			}
			return true;
		});

	RunOnCopies(
		"generic->NormalizeTangents()", COUNT, verts,
		[&](zxSIMDProcessor *p, std::vector<zxDrawVert> &v) { p->NormalizeTangents(v.data(), COUNT); },
		[](const std::vector<zxDrawVert> &a, const std::vector<zxDrawVert> &b) {
			for (size_t i = 0; i < a.size(); i++) {
				// Here the raw vectors are compared, in contrast to the test before, because their
				// length is what this operation is there to set.
				if (!CloseVec3(a[i].normal, b[i].normal, 0.01f) ||
					!CloseVec3(a[i].tangents[0], b[i].tangents[0], 0.01f) ||
					!CloseVec3(a[i].tangents[1], b[i].tangents[1], 0.01f)) {
					return false;
				}
			}
			return true;
		});
}

void TestLightVectors() {
	zxRandom rnd(RANDOM_SEED);
	std::vector<zxDrawVert> verts;
	std::vector<int> indexes;
	RandomSurface(rnd, 100.0f, verts, indexes);
	const int numIndexes = static_cast<int>(indexes.size());
	const zxVec3 light(rnd.CRandomFloat() * 100.0f, rnd.CRandomFloat() * 100.0f, rnd.CRandomFloat() * 100.0f);
	const zxVec3 view(rnd.CRandomFloat() * 100.0f, rnd.CRandomFloat() * 100.0f, rnd.CRandomFloat() * 100.0f);

	// Filled with zeros because random indexes leave some vertexes unused: with 3072 draws from
	// 1024 that is about one in twenty. Elements that an implementation does not write then still
	// compare equal.
	std::vector<zxVec3> lv0(COUNT, zxVec3(0.0f, 0.0f, 0.0f)), lv1(lv0);
	const char *label = "generic->CreateTextureSpaceLightVectors()";
	PrintGeneric(label, COUNT, Measure([&] {
					 p_generic->CreateTextureSpaceLightVectors(lv0.data(), light, verts.data(), COUNT, indexes.data(),
															   numIndexes);
				 }));
	int clocks = Measure([&] {
		p_simd->CreateTextureSpaceLightVectors(lv1.data(), light, verts.data(), COUNT, indexes.data(), numIndexes);
	});
	PrintTested(label, COUNT, clocks, CloseFloats(lv0, lv1, 1e-4f));

	// Starts from zeros for the same reason as the light vectors above.
	std::vector<zxVec4> tc0(COUNT, zxVec4(0.0f, 0.0f, 0.0f, 0.0f)), tc1(tc0);
	label = "generic->CreateSpecularTextureCoords()";
	PrintGeneric(label, COUNT, Measure([&] {
					 p_generic->CreateSpecularTextureCoords(tc0.data(), light, view, verts.data(), COUNT,
															indexes.data(), numIndexes);
				 }));
	clocks = Measure([&] {
		p_simd->CreateSpecularTextureCoords(tc1.data(), light, view, verts.data(), COUNT, indexes.data(), numIndexes);
	});
	PrintTested(label, COUNT, clocks, CloseFloats(tc0, tc1, 0.01f));
}

void TestShadowCaches() {
	zxRandom rnd(RANDOM_SEED);
	std::vector<zxDrawVert> verts(COUNT);
	std::vector<int> remapStart(COUNT);
	for (int i = 0; i < COUNT; i++) {
		verts[i] = RandomVert(rnd, 100.0f);
		// About half of the vertexes start with 0 and the others with -1, so both kinds of remap
		// entry are met in one pass.
		remapStart[i] = (rnd.RandomInt() & 1) ? 0 : -1;
	}
	const zxVec3 light(rnd.CRandomFloat() * 100.0f, rnd.CRandomFloat() * 100.0f, rnd.CRandomFloat() * 100.0f);
	// Two cache entries per source vertex, the room needed if each vertex is written twice.
	// Entries that stay unused are 0 in both arrays.
	std::vector<zxVec4> cache0(COUNT * 2, zxVec4(0.0f, 0.0f, 0.0f, 0.0f)), cache1(cache0);
	std::vector<int> remap0, remap1;
	int n0 = 0;
	int n1 = 0;

	const char *label = "generic->CreateShadowCache()";
	PrintGeneric(label, COUNT, Measure([&] {
					 // The operation changes the remap table, so each repetition needs a fresh
					 // copy; otherwise the second pass would read the entries written by the
					 // first.
					 remap0 = remapStart;
					 n0 = p_generic->CreateShadowCache(cache0.data(), remap0.data(), light, verts.data(), COUNT);
				 }));
	int clocks = Measure([&] {
		remap1 = remapStart;
		n1 = p_simd->CreateShadowCache(cache1.data(), remap1.data(), light, verts.data(), COUNT);
	});
	// The returned counts and the remap tables hold integers and must be equal. Only the
	// coordinates get a tolerance, and the full arrays are compared, including the part behind the
	// returned count.
	PrintTested(label, COUNT, clocks, n0 == n1 && remap0 == remap1 && CloseFloats(cache0, cache1, 0.01f));

	label = "generic->CreateVertexProgramShadowCache()";
	PrintGeneric(label, COUNT,
				 Measure([&] { n0 = p_generic->CreateVertexProgramShadowCache(cache0.data(), verts.data(), COUNT); }));
	clocks = Measure([&] { n1 = p_simd->CreateVertexProgramShadowCache(cache1.data(), verts.data(), COUNT); });
	// No remap table is involved here. The caches still hold the earlier results until they are
	// overwritten, and those have just been compared with the same tolerance.
	PrintTested(label, COUNT, clocks, n0 == n1 && CloseFloats(cache0, cache1, 0.01f));
}

//
// sound
//

void TestUpSampling() {
	static const int rates[3] = { 11025, 22050, 44100 };
	zxRandom rnd(RANDOM_SEED);
	// The largest input occurs with two channels at 44100, where nothing is repeated and input and
	// output are equally long.
	const int maxIn = MIXBUFFER_SAMPLES * 2;
	std::vector<short> pcm(maxIn);
	std::vector<float> oggLeft(maxIn), oggRight(maxIn);
	for (int i = 0; i < maxIn; i++) {
		// Covers the whole range of a 16-bit sample: a draw of 0 gives -32768 and 65535 gives
		// 32767.
		pcm[i] = static_cast<short>(rnd.RandomInt(65536) - 32768);
		oggLeft[i] = rnd.RandomFloat();
		oggRight[i] = rnd.RandomFloat();
	}
	const float *ogg[2] = { oggLeft.data(), oggRight.data() };
	std::vector<float> dst0(MIXBUFFER_SAMPLES * 2), dst1(MIXBUFFER_SAMPLES * 2);

	// Form 0 is PCM, with interleaved shorts in one array, and form 1 is OGG, with one float array
	// per channel. With two channel counts and three rates this makes twelve pairs of lines.
	for (int form = 0; form < 2; form++) {
		for (int channels = 1; channels <= 2; channels++) {
			for (int rate : rates) {
				// Multiplies before it divides, since rate / 44100 alone would be cut to 0 for the
				// lower rates. At 11025 with one channel the input is a quarter of the output; at
				// 22050 with two channels it is half.
				const int numSamples = MIXBUFFER_SAMPLES * channels * rate / 44100;
				const int outCount = MIXBUFFER_SAMPLES * channels;
				char label[128];
				zxStr::snPrintf(label, sizeof(label),
								form == 0 ? "generic->UpSamplePCMTo44kHz( %d, %d )"
										  : "generic->UpSampleOGGTo44kHz( %d, %d )",
								rate, channels);
				RunCompared(label, numSamples, dst0.data(), dst1.data(), outCount, 1.0f,
							[&](zxSIMDProcessor *p, float *dst) {
								if (form == 0) {
									p->UpSamplePCMTo44kHz(dst, pcm.data(), numSamples, rate, channels);
								} else {
									// ogg always holds both channel pointers; for one channel the
									// count passed along tells the operation to use the first
									// only.
									p->UpSampleOGGTo44kHz(dst, ogg, numSamples, rate, channels);
								}
							});
			}
		}
	}
}

typedef void (zxSIMDProcessor::*MixOp)(float *, const float *, const int, const float *, const float *);

void TestMixing() {
	zxRandom rnd(RANDOM_SEED);
	// Room for six speakers, the largest layout. The two-speaker mixers use less of it, but the
	// whole buffer is compared, so a write outside their part would be seen.
	const int mixFloats = MIXBUFFER_SAMPLES * 6;
	std::vector<float> start(mixFloats), mix0(mixFloats), mix1(mixFloats), samples(MIXBUFFER_SAMPLES * 2);
	for (float &f : start) {
		f = rnd.CRandomFloat();
	}
	for (float &f : samples) {
		f = static_cast<float>(rnd.RandomInt(65536) - 32768);
	}
	float lastV[6], currentV[6];
	// Six volumes at the start and six at the end of the block, enough for the largest layout.
	// They differ, so the mixers have to move from one volume to the other within the block.
	for (int k = 0; k < 6; k++) {
		lastV[k] = rnd.CRandomFloat();
		currentV[k] = rnd.CRandomFloat();
	}
	struct MixCase {
		const char *label;
		MixOp op;
	};
	static const MixCase cases[] = {
		{ "generic->MixSoundTwoSpeakerMono()", &zxSIMDProcessor::MixSoundTwoSpeakerMono },
		{ "generic->MixSoundTwoSpeakerStereo()", &zxSIMDProcessor::MixSoundTwoSpeakerStereo },
		{ "generic->MixSoundSixSpeakerMono()", &zxSIMDProcessor::MixSoundSixSpeakerMono },
		{ "generic->MixSoundSixSpeakerStereo()", &zxSIMDProcessor::MixSoundSixSpeakerStereo },
	};
	for (const MixCase &c : cases) {
		// The samples lie in the 16-bit range, so the products are large numbers; the tolerance of
		// 2 is small compared with them.
		RunCompared(c.label, MIXBUFFER_SAMPLES, mix0.data(), mix1.data(), mixFloats, 2.0f,
					[&](zxSIMDProcessor *p, float *mix) {
						// Mixing adds to what is already in the buffer. Restoring the start values
						// keeps the repetitions from summing up and gives both implementations the
						// same base.
						memcpy(mix, start.data(), mixFloats * sizeof(float));
						(p->*c.op)(mix, samples.data(), MIXBUFFER_SAMPLES, lastV, currentV);
					});
	}

	std::vector<float> mixed(MIXBUFFER_SAMPLES);
	for (float &f : mixed) {
		f = static_cast<float>(rnd.RandomInt(32768) - 65536);
	}
	std::vector<short> out0(MIXBUFFER_SAMPLES), out1(MIXBUFFER_SAMPLES);
	const char *label = "generic->MixedSoundToSamples()";
	PrintGeneric(label, MIXBUFFER_SAMPLES,
				 Measure([&] { p_generic->MixedSoundToSamples(out0.data(), mixed.data(), MIXBUFFER_SAMPLES); }));
	const int clocks = Measure([&] { p_simd->MixedSoundToSamples(out1.data(), mixed.data(), MIXBUFFER_SAMPLES); });
	PrintTested(label, MIXBUFFER_SAMPLES, clocks, out0 == out1);
}

void RunAllTests() {
	TestMath();

	// The same name appears twice in a row but stands for two overloads; the type of the field it
	// initialises selects the one meant. Array division has the widest tolerance and is the only
	// row that asks for divisors away from 0.
	static const ElementTest elementTests[] = {
		{ "generic->Add( float + float[] )", &zxSIMDProcessor::Add, 1e-5f, "generic->Add( float[] + float[] )",
		  &zxSIMDProcessor::Add, 1e-5f, false },
		{ "generic->Sub( float + float[] )", &zxSIMDProcessor::Sub, 1e-5f, "generic->Sub( float[] + float[] )",
		  &zxSIMDProcessor::Sub, 1e-5f, false },
		{ "generic->Mul( float * float[] )", &zxSIMDProcessor::Mul, 1e-5f, "generic->Mul( float[] * float[] )",
		  &zxSIMDProcessor::Mul, 1e-5f, false },
		{ "generic->Div( float * float[] )", &zxSIMDProcessor::Div, 1e-5f, "generic->Div( float[] * float[] )",
		  &zxSIMDProcessor::Div, 0.001f, true },
	};
	for (const ElementTest &t : elementTests) {
		TestElementWise(t);
	}
	// These strings are formats for snPrintf, in which %2d receives the element count.
	TestMulAddSub("generic->MulAdd( float * float[%2d] )", &zxSIMDProcessor::MulAdd);
	TestMulAddSub("generic->MulSub( float * float[%2d] )", &zxSIMDProcessor::MulSub);
	TestDot();
	TestCompares();
	TestMinMax();
	TestClamp();
	TestMemcpy();
	TestMemset();
	TestNegate();

	// The two flags must agree with the operation named before them: first whether it adds to the
	// destination, then whether it transposes the matrix.
	TestMatVec("MatX_MultiplyVecX", &zxSIMDProcessor::MatX_MultiplyVecX, false, false);
	TestMatVec("MatX_MultiplyAddVecX", &zxSIMDProcessor::MatX_MultiplyAddVecX, true, false);
	TestMatVec("MatX_TransposeMulVecX", &zxSIMDProcessor::MatX_TransposeMultiplyVecX, false, true);
	TestMatVec("MatX_TransposeMulAddVecX", &zxSIMDProcessor::MatX_TransposeMultiplyAddVecX, true, true);
	TestMatMat("MatX_MultiplyMatX", &zxSIMDProcessor::MatX_MultiplyMatX, false);
	TestMatMat("MatX_TransMultiplyMatX", &zxSIMDProcessor::MatX_TransposeMultiplyMatX, true);
	TestTriangularSolves();
	TestLDLT();

	zxLib::Printf("%s", SEPARATOR);

	TestJoints();
	TestCulls();
	TestTangents();
	TestLightVectors();
	TestShadowCaches();

	zxLib::Printf("%s", SEPARATOR);

	TestUpSampling();
	TestMixing();
}

// The argument without spaces; false when it does not fit.
bool StripSpaces(const char *argument, char *out, int size) {
	// Drops spaces only, so "SS E2" becomes "SSE2" while a tab would stay. On failure out has no
	// terminator, and the caller must not read it before setting one.
	int n = 0;
	for (const char *s = argument; *s != '\0'; s++) {
		if (*s == ' ') {
			continue;
		}
		// Leaves the last byte for the terminator: a buffer of 8 takes at most 7 characters
		// besides the spaces, and an eighth gives false.
		if (n >= size - 1) {
			return false;
		}
		out[n++] = *s;
	}
	out[n] = '\0';
	return true;
}

} // namespace

// The console command passes its whole argument text on and uses a fixed repeat count; other
// callers can choose their own through Test.
void zxSIMD::Test_f(const zxCmdArgs &args) { Test(args.Args(), 2048); }

void zxSIMD::Test(const char *argument, int repeat) {
	// Without the generic implementation there is nothing to compare with, so the call ends before
	// any shared state is touched.
	if (generic == nullptr) {
		return;
	}
	p_generic = generic;
	// May be null at this point; the check after the argument handling covers that case.
	p_simd = processor;
	zxSIMDProcessor *created = nullptr;

	// A null or empty argument tests the processor the engine has chosen. A text of spaces is not
	// empty here, but is empty once stripped, and so ends in the "invalid argument" message.
	if (argument != nullptr && argument[0] != '\0') {
		const int cpuid = zxLib::sys->GetProcessorId();
		char name[zxCmdArgs::MAX_COMMAND_STRING];
		if (!StripSpaces(argument, name, sizeof(name))) {
			// A text that is too long is turned into an empty name, which matches none of the sets
			// and leads to the same message as an unknown one.
			name[0] = '\0';
		}
		// The masks are cumulative, as each class builds on the one before it. The checks compare
		// with the full mask, so a processor that lacks just one of the bits is refused.
		const int sse = CPUID_MMX | CPUID_SSE;
		const int sse2 = sse | CPUID_SSE2;
		const int sse3 = sse2 | CPUID_SSE3;
		const char *missing = nullptr;
		if (zxStr::Icmp(name, "MMX") == 0) {
			if ((cpuid & CPUID_MMX) == 0) {
				missing = "CPU does not support MMX\n";
			} else {
				created = new zxSIMD_MMX;
			}
		} else if (zxStr::Icmp(name, "SSE") == 0) {
			if ((cpuid & sse) != sse) {
				missing = "CPU does not support MMX & SSE\n";
			} else {
				created = new zxSIMD_SSE;
			}
		} else if (zxStr::Icmp(name, "SSE2") == 0) {
			if ((cpuid & sse2) != sse2) {
				missing = "CPU does not support MMX & SSE & SSE2\n";
			} else {
				created = new zxSIMD_SSE2;
			}
		} else if (zxStr::Icmp(name, "SSE3") == 0) {
			if ((cpuid & sse3) != sse3) {
				missing = "CPU does not support MMX & SSE & SSE2 & SSE3\n";
			} else {
				created = new zxSIMD_SSE3;
			}
		} else {
			missing = "invalid argument, use: MMX, SSE, SSE2, SSE3\n";
		}
		// missing and created are never both set, so this return leaves nothing to delete. The
		// pointers are cleared just as at the normal end.
		if (missing != nullptr) {
			zxLib::Printf("%s", missing);
			p_generic = nullptr;
			p_simd = nullptr;
			return;
		}
		// An object made here has not been through the engine's own selection, so the feature bits
		// have to be filled in before it is used.
		created->cpuid = cpuid;
		p_simd = created;
	}

	// with the generic code forced since start-up nothing was chosen: compare it with itself
	if (p_simd == nullptr) {
		p_simd = p_generic;
	}

	// 0 or a negative value becomes 1. If Measure never ran its body, the results would stay unset
	// and the verdicts would compare meaningless data.
	repetitions = repeat > 0 ? repeat : 1;
	// Switched on so that progress shows while the long run is printing, and switched off again
	// after the tests. The pointer is checked both times because the framework may be absent.
	if (zxLib::common != nullptr) {
		zxLib::common->SetRefreshOnPrint(true);
	}
	zxLib::Printf("using %s for SIMD processing\n", p_simd->GetName());
	// Read before the first test, because PrintClocks subtracts this value from each measurement.
	baseClocks = ReadClocks();

	RunAllTests();

	if (zxLib::common != nullptr) {
		zxLib::common->SetRefreshOnPrint(false);
	}
	// Deletes only the object made for a named set; for the engine's own processor created is
	// null, and deleting null does nothing.
	delete created;
	// Cleared because it may point to the object just deleted.
	p_simd = nullptr;
	p_generic = nullptr;
}
