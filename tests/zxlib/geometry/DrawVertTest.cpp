// The draw vertex: its fixed layout, interpolation of every field, the tangent frame and
// the colour word.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "zxlib/geometry/DrawVert.h"

namespace {

zxDrawVert Make(float base, const byte c[4]) {
	zxDrawVert v;
	v.xyz.Set(base, base + 0.5f, base - 2.25f);
	v.st.Set(base * 0.25f, -base);
	v.normal.Set(0.0f, base, 1.0f);
	v.tangents[0].Set(1.0f, base, 0.0f);
	v.tangents[1].Set(base, 0.0f, -1.0f);
	memcpy(v.color, c, 4);
	return v;
}

TEST(DrawVert, Layout) {
	// the vertex buffers' stride and attribute offsets
	EXPECT_EQ(sizeof(zxDrawVert), 60u);
	EXPECT_EQ(offsetof(zxDrawVert, st), 12u);
	EXPECT_EQ(offsetof(zxDrawVert, normal), 20u);
	EXPECT_EQ(offsetof(zxDrawVert, color), 56u);
	zxDrawVert v;
	v.Clear();
	EXPECT_EQ(v.GetColor(), 0u);
	const zxDrawVert zero = v;
	for (size_t i = 0; i < sizeof(v); i++) {
		EXPECT_EQ(reinterpret_cast<const unsigned char *>(&zero)[i], 0) << i;
	}
	v[0] = 1.0f;
	v[4] = 2.0f;
	EXPECT_EQ(v.xyz.x, 1.0f);
	EXPECT_EQ(v.st.y, 2.0f);
}

TEST(DrawVert, ColorWord) {
	zxDrawVert v;
	v.SetColor(0xAABBCCDDu);
	// red in the low byte, alpha in the high byte
	EXPECT_EQ(v.color[0], 0xDD);
	EXPECT_EQ(v.color[1], 0xCC);
	EXPECT_EQ(v.color[2], 0xBB);
	EXPECT_EQ(v.color[3], 0xAA);
	EXPECT_EQ(v.GetColor(), 0xAABBCCDDu);
}

TEST(DrawVert, LerpAll) {
	const byte ca[4] = { 0, 10, 255, 200 };
	const byte cb[4] = { 255, 20, 0, 100 };
	const zxDrawVert a = Make(1.5f, ca);
	const zxDrawVert b = Make(-3.0f, cb);
	zxDrawVert v;
	v.LerpAll(a, b, 0.0f);
	EXPECT_EQ(memcmp(&v, &a, sizeof(v)), 0);
	v.LerpAll(a, b, 1.0f);
	EXPECT_EQ(memcmp(&v, &b, sizeof(v)), 0);

	v.LerpAll(a, b, 0.5f);
	EXPECT_EQ(v.color[0], 127); // 127.5 truncated
	EXPECT_EQ(v.color[1], 15);
	EXPECT_EQ(v.color[2], 127); // 127.5 truncated toward zero from above
	EXPECT_EQ(v.color[3], 150);
	EXPECT_EQ(v.xyz, zxVec3(-0.75f, -0.25f, -3.0f));
	EXPECT_EQ(v.st, zxVec2(-0.1875f, 0.75f));
	EXPECT_EQ(v.normal, zxVec3(0.0f, -0.75f, 1.0f));
	EXPECT_EQ(v.tangents[0], zxVec3(1.0f, -0.75f, 0.0f));
	EXPECT_EQ(v.tangents[1], zxVec3(-0.75f, 0.0f, -1.0f));

	// beyond the ends the colour is cut toward zero and keeps its low 8 bits
	const struct {
		byte a, b;
		float f;
		byte expected;
	} beyond[] = {
		{ 0, 255, -0.5f, 129 }, // -127.5 -> -127 -> 0x81 (not -128 -> 0x80)
		{ 10, 200, 2.0f, 134 }, // 390 -> 0x86
		{ 200, 100, 1.5f, 50 }, // the difference is -100, not a wrapped byte
	};
	for (const auto &c : beyond) {
		zxDrawVert ea, eb, e;
		ea.Clear();
		eb.Clear();
		ea.color[0] = c.a;
		eb.color[0] = c.b;
		e.LerpAll(ea, eb, c.f);
		EXPECT_EQ(e.color[0], c.expected) << int(c.a) << " to " << int(c.b) << " at " << c.f;
	}

	// Lerp touches only position and texture coordinate
	zxDrawVert w = a;
	w.Lerp(a, b, 0.5f);
	EXPECT_EQ(w.xyz, v.xyz);
	EXPECT_EQ(w.st, v.st);
	EXPECT_EQ(w.normal, a.normal);
	EXPECT_EQ(w.GetColor(), a.GetColor());
}

TEST(DrawVert, SetTangent) {
	zxDrawVert v;
	v.Clear();
	v.normal.Set(0.0f, 0.0f, 2.0f);
	v.SetTangent(zxVec3(3.0f, 0.0f, 1.0f), 1.0f);
	EXPECT_TRUE(v.normal.Compare(zxVec3(0.0f, 0.0f, 1.0f), 1e-6f));
	EXPECT_TRUE(v.tangents[0].Compare(zxVec3(1.0f, 0.0f, 0.0f), 1e-6f));
	EXPECT_TRUE(v.tangents[1].Compare(zxVec3(0.0f, 1.0f, 0.0f), 1e-6f));

	// the handedness flips only the second tangent
	zxDrawVert m = v;
	m.SetTangent(zxVec3(3.0f, 0.0f, 1.0f), -1.0f);
	EXPECT_TRUE(m.tangents[0].Compare(v.tangents[0], 1e-6f));
	EXPECT_TRUE(m.tangents[1].Compare(-v.tangents[1], 1e-6f));
	EXPECT_LT(m.tangents[1] * v.normal.Cross(v.tangents[0]), 0.0f);

	// a tangent along the normal leaves no frame
	zxDrawVert p;
	p.Clear();
	p.normal.Set(0.0f, 0.0f, 1.0f);
	p.SetTangent(zxVec3(0.0f, 0.0f, 5.0f), 1.0f);
	EXPECT_EQ(p.tangents[0], zxVec3(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(p.tangents[1], zxVec3(0.0f, 0.0f, 0.0f));

	// Normalize rebuilds the same frame from a skewed one
	zxDrawVert n = v;
	n.normal *= 3.0f;
	n.tangents[0].Set(2.0f, 0.0f, 0.5f);
	n.Normalize();
	EXPECT_TRUE(n.tangents[0].Compare(v.tangents[0], 1e-6f));
	EXPECT_TRUE(n.tangents[1].Compare(v.tangents[1], 1e-6f));
}

} // namespace
