// Every processor-specific implementation against the portable one: one sweep over the
// operations of the element-wise, dot, compare, bounds, clamp, memory and skinning
// families, every count from 0 to 67 and every start offset of the inputs, outputs
// compared with guards; and the sound mixers over their whole block.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "zxlib/geometry/DrawVert.h"
#include "zxlib/geometry/JointTransform.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Simd_Generic.h"
#include "zxlib/math/Simd_MMX.h"
#include "zxlib/math/Simd_SSE.h"
#include "zxlib/math/Simd_SSE2.h"
#include "zxlib/math/Simd_SSE3.h"
#include "zxlib/math/Vector.h"

namespace {

const int MAX_COUNT = 67;
const int OUT_FLOATS = 256;
const int OUT_BYTES = 256;
const int IN_FLOATS = 2048;

// Inputs start on a 16-byte boundary; a case reads them from an offset.
struct alignas(16) Inputs {
	float a[IN_FLOATS];
	float b[IN_FLOATS];
	float divisors[IN_FLOATS];
	float verts[IN_FLOATS]; // viewed as zxDrawVert records
	int indexes[IN_FLOATS];
	byte bytes[OUT_BYTES];
};

struct alignas(16) Outputs {
	float f[OUT_FLOATS];
	byte b[OUT_BYTES];
	float dot;

	void Guard() {
		for (int i = 0; i < OUT_FLOATS; i++) {
			f[i] = -777.0f;
		}
		memset(b, 0x5A, sizeof(b));
		dot = -777.0f;
	}
};

// One run: the implementation, inputs, count and offset; offset is in floats, or in bytes
// for the cases marked byteOffsets.
typedef std::function<void(zxSIMDProcessor *, const Inputs &, Outputs &, int count, int offset)> CaseRun;

struct Case {
	const char *name;
	float tolerance; // absolute, relative above a magnitude of 10; 0 is bit for bit
	int offsets;     // offsets swept: 1 for storage that must be 16-byte aligned
	bool byteOffsets;
	CaseRun run;
};

const float *F(const float *base, int offset) { return base + offset; }
const zxVec3 *V3(const float *base, int offset) { return reinterpret_cast<const zxVec3 *>(base + offset); }
const zxVec2 *V2(const float *base, int offset) { return reinterpret_cast<const zxVec2 *>(base + offset); }
const zxPlane *P(const float *base, int offset) { return reinterpret_cast<const zxPlane *>(base + offset); }
const zxDrawVert *DV(const Inputs &in, int offset) { return reinterpret_cast<const zxDrawVert *>(in.verts + offset); }
// a float array not on a float boundary
const float *Unaligned(const float *base, int byteOffset) {
	return reinterpret_cast<const float *>(reinterpret_cast<const char *>(base) + byteOffset);
}

const zxVec3 kVec(1.0f, 2.0f, 3.0f);
const zxPlane kPlane(1.0f, 2.0f, 3.0f, 4.0f);

std::vector<Case> Cases() {
	typedef zxSIMDProcessor S;
	std::vector<Case> cases;
	auto add = [&](const char *name, float tolerance, int offsets, CaseRun run) {
		cases.push_back({ name, tolerance, offsets, false, std::move(run) });
	};

	// element-wise arithmetic: dst follows the input offset
	add("Add constant", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Add(o.f + k, 4.0f, F(in.a, k), n); });
	add("Add arrays", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Add(o.f + k, F(in.a, k), F(in.b, k), n); });
	add("Sub constant", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Sub(o.f + k, 4.0f, F(in.a, k), n); });
	add("Sub arrays", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Sub(o.f + k, F(in.a, k), F(in.b, k), n); });
	add("Mul constant", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Mul(o.f + k, 4.0f, F(in.a, k), n); });
	add("Mul arrays", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Mul(o.f + k, F(in.a, k), F(in.b, k), n); });
	add("Div constant", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Div(o.f + k, 4.0f, F(in.divisors, k), n); });
	add("Div arrays", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Div(o.f + k, F(in.a, k), F(in.divisors, k), n); });
	// the accumulating forms start from the input array
	auto accumulate = [](S *p, const Inputs &in, Outputs &o, int n, int k,
						 void (*op)(S *, float *, const float *, const float *, int)) {
		memcpy(o.f + k, in.b + k, sizeof(float) * static_cast<size_t>(n));
		op(p, o.f + k, in.a + k, in.divisors + k, n);
	};
	add("MulAdd constant", 0, 4, [=](S *p, const Inputs &in, Outputs &o, int n, int k) {
		accumulate(p, in, o, n, k,
				   [](S *q, float *d, const float *s, const float *, int c) { q->MulAdd(d, 0.123f, s, c); });
	});
	add("MulAdd arrays", 0, 4, [=](S *p, const Inputs &in, Outputs &o, int n, int k) {
		accumulate(p, in, o, n, k,
				   [](S *q, float *d, const float *s, const float *t, int c) { q->MulAdd(d, s, t, c); });
	});
	add("MulSub constant", 0, 4, [=](S *p, const Inputs &in, Outputs &o, int n, int k) {
		accumulate(p, in, o, n, k,
				   [](S *q, float *d, const float *s, const float *, int c) { q->MulSub(d, 0.123f, s, c); });
	});
	add("MulSub arrays", 0, 4, [=](S *p, const Inputs &in, Outputs &o, int n, int k) {
		accumulate(p, in, o, n, k,
				   [](S *q, float *d, const float *s, const float *t, int c) { q->MulSub(d, s, t, c); });
	});

	// dot products: the plane against draw vertexes adds in another order; the others keep
	// the portable order and must match bit for bit
	const zxVec3 randomVec(-3.75f, 0.3f, 7.1f);
	const zxPlane randomPlane(0.6f, -2.2f, 1.3f, -5.5f);
	add("Dot vec3 * vec3[]", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Dot(o.f, kVec, V3(in.a, k), n); });
	add("Dot vec3 * vec3[], inexact products", 0, 4,
		[=](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Dot(o.f, randomVec, V3(in.a, k), n); });
	add("Dot vec3 * plane[]", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Dot(o.f, kVec, P(in.a, k), n); });
	add("Dot vec3 * drawVert[]", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Dot(o.f, kVec, DV(in, k), n); });
	add("Dot vec3 * drawVert[], inexact products", 0, 4,
		[=](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Dot(o.f, randomVec, DV(in, k), n); });
	add("Dot plane * vec3[]", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Dot(o.f, kPlane, V3(in.a, k), n); });
	add("Dot plane * vec3[], inexact products", 0, 4,
		[=](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Dot(o.f, randomPlane, V3(in.a, k), n); });
	add("Dot plane * plane[]", 1e-5f, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Dot(o.f, kPlane, P(in.a, k), n); });
	add("Dot plane * drawVert[]", 1e-5f, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Dot(o.f, kPlane, DV(in, k), n); });
	add("Dot vec3[] * vec3[]", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Dot(o.f, V3(in.a, k), V3(in.b, k), n); });
	add("Dot float[] * float[]", 1e-4f, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Dot(o.dot, F(in.a, k), F(in.b, k), n); });

	// compares: the bit forms OR into bytes that already hold other bits
	typedef void (S::*Cmp)(byte *, const float *, const float, const int);
	typedef void (S::*CmpBit)(byte *, const byte, const float *, const float, const int);
	struct CmpForm {
		const char *name;
		const char *bitName;
		Cmp cmp;
		CmpBit bit;
	};
	static const CmpForm forms[] = {
		{ "CmpGT", "CmpGT bits", &S::CmpGT, &S::CmpGT },
		{ "CmpGE", "CmpGE bits", &S::CmpGE, &S::CmpGE },
		{ "CmpLT", "CmpLT bits", &S::CmpLT, &S::CmpLT },
		{ "CmpLE", "CmpLE bits", &S::CmpLE, &S::CmpLE },
	};
	for (const CmpForm &f : forms) {
		add(f.name, 0, 4,
			[f](S *p, const Inputs &in, Outputs &o, int n, int k) { (p->*f.cmp)(o.b, F(in.a, k), 0.5f, n); });
		add(f.bitName, 0, 4, [f](S *p, const Inputs &in, Outputs &o, int n, int k) {
			memcpy(o.b, in.bytes, OUT_BYTES);
			for (int bit = 0; bit < 8; bit++) {
				(p->*f.bit)(o.b, static_cast<byte>(bit), F(in.a + bit, k), 0.5f * bit - 2.0f, n);
			}
		});
	}
	// the vector compare also takes arrays without float alignment
	cases.push_back({ "CmpLT bits, byte offsets", 0, 16, true, [](S *p, const Inputs &in, Outputs &o, int n, int k) {
						 memcpy(o.b, in.bytes, OUT_BYTES);
						 p->CmpLT(o.b + 3, static_cast<byte>(k & 7), Unaligned(in.a, k), 0.25f, n);
					 } });

	// bounds: exact, the indexed form with repeated indexes
	add("MinMax float[]", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->MinMax(o.f[0], o.f[1], F(in.a, k), n); });
	add("MinMax vec2[]", 0, 4, [](S *p, const Inputs &in, Outputs &o, int n, int k) {
		zxVec2 mn, mx;
		p->MinMax(mn, mx, V2(in.a, k), n);
		memcpy(o.f, &mn, sizeof(mn));
		memcpy(o.f + 2, &mx, sizeof(mx));
	});
	add("MinMax vec3[]", 0, 4, [](S *p, const Inputs &in, Outputs &o, int n, int k) {
		zxVec3 mn, mx;
		p->MinMax(mn, mx, V3(in.a, k), n);
		memcpy(o.f, &mn, sizeof(mn));
		memcpy(o.f + 3, &mx, sizeof(mx));
	});
	add("MinMax drawVert[]", 0, 4, [](S *p, const Inputs &in, Outputs &o, int n, int k) {
		zxVec3 mn, mx;
		p->MinMax(mn, mx, DV(in, k), n);
		memcpy(o.f, &mn, sizeof(mn));
		memcpy(o.f + 3, &mx, sizeof(mx));
	});
	add("MinMax drawVert[] indexes[]", 0, 4, [](S *p, const Inputs &in, Outputs &o, int n, int k) {
		zxVec3 mn, mx;
		p->MinMax(mn, mx, DV(in, k), in.indexes + k, n);
		memcpy(o.f, &mn, sizeof(mn));
		memcpy(o.f + 3, &mx, sizeof(mx));
	});

	add("Clamp", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->Clamp(o.f + k, F(in.a, k), -1.0f, 1.0f, n); });
	add("ClampMin", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->ClampMin(o.f + k, F(in.a, k), -1.0f, n); });
	add("ClampMax", 0, 4,
		[](S *p, const Inputs &in, Outputs &o, int n, int k) { p->ClampMax(o.f + k, F(in.a, k), 1.0f, n); });

	// skinning: one to three weights per vertex over four joint matrices taken from the
	// input floats; only the positions may change
	add("TransformVerts", 0, 4, [](S *p, const Inputs &in, Outputs &o, int n, int k) {
		const int maxWeights = MAX_COUNT * 3;
		std::vector<int> index(maxWeights * 2);
		int numWeights = 0;
		for (int v = 0; v < n; v++) {
			const int perVert = 1 + in.indexes[v] % 3;
			for (int w = 0; w < perVert; w++, numWeights++) {
				index[numWeights * 2 + 0] = (in.indexes[numWeights + 1] % 4) * static_cast<int>(sizeof(zxJointMat));
				index[numWeights * 2 + 1] = w == perVert - 1;
			}
		}
		const int vertFloats = static_cast<int>(sizeof(zxDrawVert) / sizeof(float));
		std::vector<float> storage(static_cast<size_t>(MAX_COUNT * vertFloats + 4), -555.0f);
		zxDrawVert *verts = reinterpret_cast<zxDrawVert *>(storage.data() + k);
		const zxJointMat *joints = reinterpret_cast<const zxJointMat *>(in.verts + k);
		const zxVec4 *weights = reinterpret_cast<const zxVec4 *>(in.a + k);
		p->TransformVerts(verts, n, joints, weights, index.data(), numWeights);
		for (int v = 0; v < n; v++) {
			memcpy(o.f + v * 3, &verts[v].xyz, sizeof(zxVec3));
		}
		// anything written besides the positions shows as a changed guard
		for (size_t f = 0; f < storage.size(); f++) {
			const int inRecord = (static_cast<int>(f) - k) % vertFloats;
			const bool position = static_cast<int>(f) >= k && static_cast<int>(f) < k + n * vertFloats && inRecord < 3;
			if (!position && storage[f] != -555.0f) {
				o.f[OUT_FLOATS - 1] = 1.0f;
			}
		}
	});

	// memory: counts are bytes here
	cases.push_back({ "Memcpy", 0, 16, true, [](S *p, const Inputs &in, Outputs &o, int n, int k) {
						 p->Memcpy(o.b + (k & 3), reinterpret_cast<const byte *>(in.a) + k, n);
					 } });
	cases.push_back({ "Memset", 0, 16, true,
					  [](S *p, const Inputs &, Outputs &o, int n, int k) { p->Memset(o.b + k, 0x100 + k * 17, n); } });

	// the "16" family: aligned storage only
	add("Zero16", 0, 1, [](S *p, const Inputs &, Outputs &o, int n, int) { p->Zero16(o.f, n); });
	add("Negate16", 0, 1, [](S *p, const Inputs &in, Outputs &o, int n, int) {
		memcpy(o.f, in.a, sizeof(float) * static_cast<size_t>(n));
		p->Negate16(o.f, n);
	});
	add("Copy16", 0, 1, [](S *p, const Inputs &in, Outputs &o, int n, int) { p->Copy16(o.f, in.a, n); });
	add("Add16", 0, 1, [](S *p, const Inputs &in, Outputs &o, int n, int) { p->Add16(o.f, in.a, in.b, n); });
	add("Sub16", 0, 1, [](S *p, const Inputs &in, Outputs &o, int n, int) { p->Sub16(o.f, in.a, in.b, n); });
	add("Mul16", 0, 1, [](S *p, const Inputs &in, Outputs &o, int n, int) { p->Mul16(o.f, in.a, 0.7f, n); });
	add("AddAssign16", 0, 1, [](S *p, const Inputs &in, Outputs &o, int n, int) {
		memcpy(o.f, in.b, sizeof(float) * static_cast<size_t>(n));
		p->AddAssign16(o.f, in.a, n);
	});
	add("SubAssign16", 0, 1, [](S *p, const Inputs &in, Outputs &o, int n, int) {
		memcpy(o.f, in.b, sizeof(float) * static_cast<size_t>(n));
		p->SubAssign16(o.f, in.a, n);
	});
	add("MulAssign16", 0, 1, [](S *p, const Inputs &in, Outputs &o, int n, int) {
		memcpy(o.f, in.b, sizeof(float) * static_cast<size_t>(n));
		p->MulAssign16(o.f, -1.5f, n);
	});
	return cases;
}

std::unique_ptr<Inputs> MakeInputs() {
	std::unique_ptr<Inputs> in(new Inputs);
	uint32_t seed = 12345;
	auto next = [&seed]() {
		seed = seed * 69069u + 1u;
		return static_cast<int>(seed & 0x7FFF);
	};
	auto crandom = [&]() { return 2.0f * (next() / 32768.0f - 0.5f); };
	for (int i = 0; i < IN_FLOATS; i++) {
		// magnitudes up to 10, some exact zeros and repeats to exercise ties
		in->a[i] = (i % 37 == 0) ? 0.0f : crandom() * 10.0f;
		in->b[i] = (i % 41 == 0) ? in->a[i] : crandom() * 10.0f;
		float d;
		do {
			d = crandom() * 10.0f;
		} while (std::fabs(d) < 0.1f);
		in->divisors[i] = d;
		in->verts[i] = crandom() * 10.0f;
		in->indexes[i] = next() % MAX_COUNT;
	}
	for (int i = 0; i < OUT_BYTES; i++) {
		in->bytes[i] = static_cast<byte>(next());
	}
	return in;
}

bool Matches(float expected, float actual, float tolerance) {
	if (memcmp(&expected, &actual, sizeof(float)) == 0) {
		return true;
	}
	if (tolerance == 0.0f) {
		return false;
	}
	// absolute up to magnitude 10, relative above: the same single-precision rounding
	const float scale = std::fabs(expected) > 10.0f ? std::fabs(expected) / 10.0f : 1.0f;
	return std::fabs(expected - actual) <= tolerance * scale;
}

struct Variant {
	const char *name;
	std::function<zxSIMDProcessor *()> make;
};

class SIMDVariants : public ::testing::TestWithParam<int> {};

const Variant kVariants[] = {
	{ "MMX", [] { return new zxSIMD_MMX; } },
	{ "MMX & SSE", [] { return new zxSIMD_SSE; } },
	{ "MMX & SSE & SSE2", [] { return new zxSIMD_SSE2; } },
	{ "MMX & SSE & SSE2 (SSE3)", [] { return new zxSIMD_SSE3; } },
};

TEST_P(SIMDVariants, MatchThePortableResultsForEveryCountAndOffset) {
	const Variant &variant = kVariants[GetParam()];
	std::unique_ptr<zxSIMDProcessor> tested(variant.make());
	zxSIMD_Generic generic;
	const std::unique_ptr<Inputs> in = MakeInputs();
	Outputs expected, actual;

	for (const Case &c : Cases()) {
		int failures = 0;
		for (int offset = 0; offset < c.offsets; offset++) {
			for (int count = 0; count <= MAX_COUNT && failures < 3; count++) {
				expected.Guard();
				actual.Guard();
				c.run(&generic, *in, expected, count, offset);
				c.run(tested.get(), *in, actual, count, offset);
				bool same =
					Matches(expected.dot, actual.dot, c.tolerance) && memcmp(expected.b, actual.b, OUT_BYTES) == 0;
				for (int i = 0; i < OUT_FLOATS && same; i++) {
					same = Matches(expected.f[i], actual.f[i], c.tolerance);
				}
				if (!same) {
					failures++;
					ADD_FAILURE() << variant.name << ": " << c.name << " count " << count << " offset " << offset;
				}
			}
		}
	}
}

std::string VariantName(const ::testing::TestParamInfo<int> &info) {
	static const char *const names[] = { "MMX", "SSE", "SSE2", "SSE3" };
	return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(AllProcessors, SIMDVariants, ::testing::Range(0, 4), VariantName);

TEST(SIMDVariants, NamesFollowTheClassTable) {
	const struct {
		zxSIMDProcessor *p;
		const char *name;
	} cases[] = { { new zxSIMD_Generic, "generic code" },
				  { new zxSIMD_MMX, "MMX" },
				  { new zxSIMD_SSE, "MMX & SSE" },
				  { new zxSIMD_SSE2, "MMX & SSE & SSE2" },
				  { new zxSIMD_SSE3, "MMX & SSE & SSE2" } };
	for (const auto &c : cases) {
		EXPECT_STREQ(c.p->GetName(), c.name);
		EXPECT_EQ(c.p->cpuid, 0);
		delete c.p;
	}
}

uint32_t Bits(float f) {
	uint32_t u;
	memcpy(&u, &f, sizeof(u));
	return u;
}

// The vector distances of draw vertexes add the offset right after the first product, in
// groups of four and in the remainder alike; a point against planes keeps the portable sum.
TEST(SIMDVariants, PlaneDistancesOfTheVectorCodeAddTheOffsetSecond) {
	zxSIMD_Generic generic;
	zxSIMD_SSE sse;
	zxSIMD_SSE3 sse3;
	zxSIMDProcessor *const tested[2] = { &sse, &sse3 };
	const int maxCount = 9;

	// 1e8 + 1 is 1e8 in float: ((1e8 - 1e8) + 1) + 0 is 1, the portable order gives 0
	const zxVec3 point(1.0f, 1.0f, 0.0f);
	const zxPlane cancelling(1e8f, 1.0f, 0.0f, -1e8f);
	zxPlane planes[maxCount];
	zxDrawVert verts[maxCount];
	for (int i = 0; i < maxCount; i++) {
		planes[i] = cancelling;
		verts[i].Clear();
		verts[i].xyz = point;
	}
	float portable[maxCount + 1];
	generic.Dot(portable, point, planes, maxCount);
	EXPECT_EQ(portable[0], 0.0f);
	for (zxSIMDProcessor *p : tested) {
		for (int count = 0; count <= maxCount; count++) {
			float dst[maxCount + 1];
			float dstVerts[maxCount + 1];
			for (int i = 0; i <= maxCount; i++) {
				dst[i] = dstVerts[i] = -777.0f;
			}
			p->Dot(dst, point, planes, count);
			p->Dot(dstVerts, cancelling, verts, count);
			for (int i = 0; i < count; i++) {
				EXPECT_EQ(Bits(dst[i]), Bits(portable[i])) << p->GetName() << " count " << count << " at " << i;
				EXPECT_EQ(dstVerts[i], 1.0f) << p->GetName() << " count " << count << " at " << i;
			}
			EXPECT_EQ(dst[count], -777.0f) << "written past count " << count;
			EXPECT_EQ(dstVerts[count], -777.0f) << "written past count " << count;
		}
	}

	// random values: bit for bit the portable sum for planes, ((a*x + d) + b*y) + c*z for
	// vertexes
	const std::unique_ptr<Inputs> in = MakeInputs();
	const zxPlane *randomPlanes = P(in->a, 0);
	const zxDrawVert *randomVerts = DV(*in, 0);
	const zxVec3 q(in->b[0], in->b[1], in->b[2]);
	const zxPlane c(in->b[3], in->b[4], in->b[5], in->b[6]);
	for (zxSIMDProcessor *p : tested) {
		float dst[maxCount];
		float dstVerts[maxCount];
		p->Dot(dst, q, randomPlanes, maxCount);
		p->Dot(dstVerts, c, randomVerts, maxCount);
		for (int i = 0; i < maxCount; i++) {
			const zxPlane &pl = randomPlanes[i];
			const zxVec3 &v = randomVerts[i].xyz;
			EXPECT_EQ(Bits(dst[i]), Bits(q.x * pl.a + q.y * pl.b + q.z * pl.c + pl.d)) << p->GetName() << " " << i;
			EXPECT_EQ(Bits(dstVerts[i]), Bits(((c.a * v.x + c.d) + c.b * v.y) + c.c * v.z)) << p->GetName() << " " << i;
		}
	}
}

// The packed-vector replacements on arrays that end exactly where their allocation ends,
// so that a read past the last vector shows under the address sanitizer; results are the
// portable ones bit for bit, and a zero keeps the sign the portable bounds give it.
TEST(SIMDVariants, PackedVectorReplacementsReadNothingPastTheirArrays) {
	zxSIMD_Generic generic;
	zxSIMD_SSE3 sse3;
	const std::unique_ptr<Inputs> in = MakeInputs();
	const zxVec3 c(in->b[0], in->b[1], in->b[2]);
	const zxPlane pl(in->b[3], in->b[4], in->b[5], in->b[6]);
	for (int count = 0; count <= 13; count++) {
		std::unique_ptr<zxVec3[]> a(new zxVec3[static_cast<size_t>(count)]);
		std::unique_ptr<zxVec3[]> b(new zxVec3[static_cast<size_t>(count)]);
		for (int i = 0; i < count; i++) {
			a[i].Set(in->a[i * 3], in->a[i * 3 + 1], in->a[i * 3 + 2]);
			b[i].Set(in->b[i * 3], in->b[i * 3 + 1], in->b[i * 3 + 2]);
		}
		float expected[16];
		float actual[16];
		const struct {
			const char *name;
			std::function<void(zxSIMDProcessor &, float *)> run;
		} ops[] = {
			{ "vec3 * vec3[]", [&](zxSIMDProcessor &p, float *d) { p.Dot(d, c, a.get(), count); } },
			{ "plane * vec3[]", [&](zxSIMDProcessor &p, float *d) { p.Dot(d, pl, a.get(), count); } },
			{ "vec3[] * vec3[]", [&](zxSIMDProcessor &p, float *d) { p.Dot(d, a.get(), b.get(), count); } },
			{ "MinMax vec3[]",
			  [&](zxSIMDProcessor &p, float *d) {
				  zxVec3 mn, mx;
				  p.MinMax(mn, mx, a.get(), count);
				  memcpy(d, &mn, sizeof(mn));
				  memcpy(d + 3, &mx, sizeof(mx));
			  } },
		};
		for (const auto &op : ops) {
			for (int i = 0; i < 16; i++) {
				expected[i] = actual[i] = -777.0f;
			}
			op.run(generic, expected);
			op.run(sse3, actual);
			EXPECT_EQ(memcmp(expected, actual, sizeof(expected)), 0) << op.name << " count " << count;
		}
	}

	// zeros of both signs in either order, the first one seen at an even or an odd place:
	// the first one seen stays, also in the indexed form
	for (const float first : { 0.0f, -0.0f }) {
		for (int lead = 0; lead < 2; lead++) {
			zxVec3 points[4] = { zxVec3(first, first, first), zxVec3(-first, -first, -first),
								 zxVec3(first, 1.0f, -1.0f), zxVec3(-first, 2.0f, -2.0f) };
			if (lead) {
				points[0].Set(5.0f, 5.0f, 5.0f);
			}
			zxDrawVert verts[4];
			for (int i = 0; i < 4; i++) {
				verts[i].Clear();
				verts[i].xyz = points[i];
			}
			const int indexes[6] = { 0, 1, 2, 3, 1, 0 };
			zxVec3 bounds[6][2];
			generic.MinMax(bounds[0][0], bounds[0][1], points, 4);
			sse3.MinMax(bounds[1][0], bounds[1][1], points, 4);
			generic.MinMax(bounds[2][0], bounds[2][1], verts, 4);
			sse3.MinMax(bounds[3][0], bounds[3][1], verts, 4);
			generic.MinMax(bounds[4][0], bounds[4][1], verts, indexes, 5);
			sse3.MinMax(bounds[5][0], bounds[5][1], verts, indexes, 5);
			EXPECT_EQ(Bits(bounds[1][0].x), Bits(lead ? -first : first));
			EXPECT_EQ(memcmp(bounds[0], bounds[1], sizeof(bounds[0])), 0) << first << " " << lead;
			EXPECT_EQ(memcmp(bounds[2], bounds[3], sizeof(bounds[2])), 0) << first << " " << lead;
			EXPECT_EQ(memcmp(bounds[4], bounds[5], sizeof(bounds[4])), 0) << first << " " << lead;
		}
	}
}

// Skinning keeps the portable products and sums bit for bit, also with many weights on
// one vertex and with weights whose products cancel.
TEST(SIMDVariants, SkinningMatchesThePortableSumsBitForBit) {
	zxSIMD_Generic generic;
	zxSIMD_SSE3 sse3;
	zxJointMat joints[2];
	for (int i = 0; i < 12; i++) {
		joints[0].ToFloatPtr()[i] = 1e8f * ((i & 1) ? 1.0f : -1.0f) + static_cast<float>(i);
		joints[1].ToFloatPtr()[i] = 0.1f * static_cast<float>(i) - 0.35f;
	}
	const int stride = static_cast<int>(sizeof(zxJointMat));
	const int numWeights = 9;
	zxVec4 weights[numWeights];
	int index[numWeights * 2];
	for (int w = 0; w < numWeights; w++) {
		weights[w].Set(1.0f + 0.3f * w, 1.0f - 0.7f * w, 0.25f * w, 1.0f / (w + 1.0f));
		index[w * 2 + 0] = (w % 2) * stride;
		// vertex 0: weights 0..5, vertex 1: 6, vertex 2: 7..8
		index[w * 2 + 1] = (w == 5 || w == 6 || w == 8) ? 1 : 0;
	}
	zxDrawVert expected[3];
	zxDrawVert actual[3];
	for (int i = 0; i < 3; i++) {
		expected[i].Clear();
		actual[i].Clear();
	}
	generic.TransformVerts(expected, 3, joints, weights, index, numWeights);
	sse3.TransformVerts(actual, 3, joints, weights, index, numWeights);
	EXPECT_EQ(memcmp(expected, actual, sizeof(expected)), 0);
}

// The vector replacements on the edge values of their contract.
TEST(SIMDVariants, ReplacementsKeepTheEdgeCasesOfThePortableCode) {
	zxSIMD_Generic generic;
	zxSIMD_SSE2 sse2;

	// bounds with one index, repeated indexes and no index at all
	zxDrawVert verts[3];
	for (int i = 0; i < 3; i++) {
		verts[i].Clear();
		verts[i].xyz.Set(i - 1.0f, 2.0f * i, -3.0f * i);
	}
	const int single[1] = { 2 };
	const int repeated[6] = { 1, 1, 1, 1, 1, 1 };
	zxVec3 mn, mx;
	sse2.MinMax(mn, mx, verts, single, 1);
	EXPECT_EQ(mn, verts[2].xyz);
	EXPECT_EQ(mx, verts[2].xyz);
	sse2.MinMax(mn, mx, verts, repeated, 6);
	EXPECT_EQ(mn, verts[1].xyz);
	EXPECT_EQ(mx, verts[1].xyz);
	sse2.MinMax(mn, mx, verts, repeated, 0);
	EXPECT_EQ(mn, zxVec3(1e30f, 1e30f, 1e30f));
	EXPECT_EQ(mx, zxVec3(-1e30f, -1e30f, -1e30f));

	// the bit compare leaves every other bit alone and NaN compares false
	alignas(16) float values[8] = {
		-1.0f, 0.0f, -0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
		2.0f, -2.0f
	};
	byte bits[8];
	memset(bits, 0x01, sizeof(bits));
	sse2.CmpLT(bits, 3, values, 0.0f, 8);
	const byte expected[8] = { 0x09, 0x01, 0x01, 0x01, 0x01, 0x09, 0x01, 0x09 };
	EXPECT_EQ(memcmp(bits, expected, 8), 0);
	byte genericBits[8];
	memset(genericBits, 0x01, sizeof(genericBits));
	generic.CmpLT(genericBits, 3, values, 0.0f, 8);
	EXPECT_EQ(memcmp(bits, genericBits, 8), 0);
}

typedef void (zxSIMDProcessor::*MixOp)(float *, const float *, const int, const float *, const float *);

struct Mixer {
	const char *name;
	MixOp op;
	int speakers;
};

const Mixer kMixers[] = {
	{ "two speakers, mono", &zxSIMDProcessor::MixSoundTwoSpeakerMono, 2 },
	{ "two speakers, stereo", &zxSIMDProcessor::MixSoundTwoSpeakerStereo, 2 },
	{ "six speakers, mono", &zxSIMDProcessor::MixSoundSixSpeakerMono, 6 },
	{ "six speakers, stereo", &zxSIMDProcessor::MixSoundSixSpeakerStereo, 6 },
};

// The mixers of every processor class against the portable ones, bit for bit over the whole
// block: ramps with exact and inexact steps, through zero and above 1, with the samples and
// the mix off every 16-byte boundary, and counts that say nothing of the block's length
// (the mixers always take a whole block).
TEST(SIMDVariants, MixersMatchThePortableMixOverTheWholeBlock) {
	const struct {
		const char *name;
		float lastV[6], currentV[6];
	} ramps[] = {
		{ "steady", { 0.5f, -2.0f, 1.0f, 0.3f, 0.0f, 0.7f }, { 0.5f, -2.0f, 1.0f, 0.3f, 0.0f, 0.7f } },
		{ "0 to 1", { 0, 0, 0, 0, 0, 0 }, { 1, 1, 1, 1, 1, 1 } },
		{ "the benchmark's", { 0.2f, 0.1f, 0.3f, 0.4f, 0.5f, 0.6f }, { 0.25f, 0.05f, 0.4f, 0.3f, 0.2f, 0.1f } },
		{ "through zero", { -0.3f, 0.7f, -1.0f, 0.9f, 0.01f, -0.01f }, { 0.7f, -0.3f, 1.0f, -0.9f, -0.01f, 0.01f } },
		{ "unclamped", { 0.0f, 7.5f, 3.1f, 0.6f, 12.0f, 0.1f }, { 8.25f, 0.2f, 3.3f, 11.0f, 0.0f, 9.9f } },
	};
	// floats past a 16-byte boundary for the samples and the mix, and the count passed
	const struct {
		int samplesAt, mixAt, numSamples;
	} layouts[] = {
		{ 0, 0, MIXBUFFER_SAMPLES },
		{ 1, 0, 0 },
		{ 0, 3, 1 },
		{ 2, 1, 7 },
		{ 3, 2, MIXBUFFER_SAMPLES - 1 },
		{ 1, 1, 3 * MIXBUFFER_SAMPLES + 1 },
	};
	const int guard = 4;

	uint32_t seed = 777;
	auto next = [&seed]() {
		seed = seed * 69069u + 1u;
		return static_cast<int>(seed >> 16);
	};
	std::vector<float> samplesStore(MIXBUFFER_SAMPLES * 2 + 4), startStore(MIXBUFFER_SAMPLES * 6 + 2 * guard + 4);
	for (float &f : samplesStore) {
		f = static_cast<float>(next() % 65536 - 32768);
	}
	for (float &f : startStore) {
		f = static_cast<float>(next() % 2001 - 1000) / 8.0f;
	}

	zxSIMD_Generic generic;
	for (const Variant &variant : kVariants) {
		std::unique_ptr<zxSIMDProcessor> tested(variant.make());
		for (const Mixer &m : kMixers) {
			const size_t values = static_cast<size_t>(MIXBUFFER_SAMPLES * m.speakers);
			for (const auto &r : ramps) {
				for (const auto &l : layouts) {
					SCOPED_TRACE(std::string(variant.name) + ", " + m.name + ", " + r.name + ", samples at " +
								 std::to_string(l.samplesAt) + ", mix at " + std::to_string(l.mixAt) + ", count " +
								 std::to_string(l.numSamples));
					const float *samples = samplesStore.data() + l.samplesAt;
					const size_t at = static_cast<size_t>(guard + l.mixAt);
					std::vector<float> expected(startStore), actual(startStore);
					(generic.*m.op)(expected.data() + at, samples, l.numSamples, r.lastV, r.currentV);
					(tested.get()->*m.op)(actual.data() + at, samples, l.numSamples, r.lastV, r.currentV);
					int failures = 0;
					for (size_t i = 0; i < startStore.size() && failures < 3; i++) {
						const bool inBlock = i >= at && i < at + values;
						if (!inBlock && Bits(expected[i]) != Bits(startStore[i])) {
							failures++;
							ADD_FAILURE() << "the portable mix wrote outside the block at " << i;
						}
						if (Bits(actual[i]) != Bits(expected[i])) {
							failures++;
							ADD_FAILURE() << (inBlock ? "frame " : "outside the block, value ")
										  << (inBlock ? (i - at) / static_cast<size_t>(m.speakers) : i) << ": "
										  << actual[i] << ", portable " << expected[i];
						}
					}
				}
			}
		}
	}
}

} // namespace
