// Curved patches: sizing and its checks, the expanded layout, normals of the control grid,
// sampling, adaptive subdivision by error and length, fixed subdivision, and the caps that
// keep bad sizes and limits from files harmless.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/TestHost.h"
#include "zxlib/geometry/Surface_Patch.h"

// Reaches the internal steps of a patch.
class zxPatchInspector {
public:
	static void Expand(zxSurface_Patch &p) { p.Expand(); }
	static void Collapse(zxSurface_Patch &p) { p.Collapse(); }
	static void GenerateNormals(zxSurface_Patch &p) { p.GenerateNormals(); }
	static void GenerateIndexes(zxSurface_Patch &p) { p.GenerateIndexes(); }
	static void Sample(const zxSurface_Patch &p, const zxDrawVert ctrl[3][3], float u, float v, zxDrawVert *out) {
		p.SampleSinglePatchPoint(ctrl, u, v, out);
	}
	static int MaxWidth(const zxSurface_Patch &p) { return p.maxWidth; }
	static bool Expanded(const zxSurface_Patch &p) { return p.expanded; }
};

namespace {

class PatchTest : public ::testing::Test {
protected:
	// Both ends reset the shared recorder, since several tests compare the complete error list by
	// count and position; one entry left behind by an earlier test would shift them.
	void SetUp() override { TestCommon().Reset(); }
	void TearDown() override { TestCommon().Reset(); }
};

// Clear runs before the two fields are set, so the rest of the vertex holds defined values. The
// texture coordinate copies x and y and therefore varies over the grid like the position does.
zxDrawVert Vert(const zxVec3 &p) {
	zxDrawVert v;
	v.Clear();
	v.xyz = p;
	v.st.Set(p.x, p.y);
	return v;
}

// A control grid of width x height points from a function of column and row.
template<class F>
zxSurface_Patch Grid(int width, int height, F f) {
	// The constructor only sets the largest size; until SetSize runs, the width and height in use
	// are 0. Here both sizes are equal, so the patch has no spare columns and a row starts every
	// width points whether it is expanded or not.
	zxSurface_Patch p(width, height);
	p.SetSize(width, height);
	for (int j = 0; j < height; j++) {
		for (int i = 0; i < width; i++) {
			p[j * width + i] = Vert(f(i, j));
		}
	}
	return p;
}

// Checks both ends of the range, as a negative index is as wrong as one past the last vertex. A
// surface without indexes passes, so tests that expect triangles also check a count or a size.
bool IndexesInRange(const zxSurface &s) {
	for (int i = 0; i < s.GetNumIndexes(); i++) {
		if (s.GetIndexes()[i] < 0 || s.GetIndexes()[i] >= s.GetNumVertices()) {
			return false;
		}
	}
	return true;
}

TEST_F(PatchTest, Sizing) {
	zxSurface_Patch p(5, 7);
	// Before a size is set the vertex count is the full capacity, 5 * 7 = 35, although width and
	// height are 0. After SetSize(3, 5) it is the 15 points in use.
	EXPECT_EQ(p.GetNumVertices(), 35);
	EXPECT_EQ(p.GetWidth(), 0);
	EXPECT_EQ(p.GetHeight(), 0);
	p.SetSize(3, 5);
	EXPECT_EQ(p.GetNumVertices(), 15);
	EXPECT_EQ(p.GetWidth(), 3);
	EXPECT_EQ(p.GetHeight(), 5);

	// Width 6 is refused for exceeding the maximum of 5, not for being even; SetSize takes even
	// sizes, as EvenSizesStayInBounds shows. Each refusal records one error and throws, hence the
	// three entries in call order.
	EXPECT_THROW(p.SetSize(0, 3), zxTestFatalError);
	EXPECT_THROW(p.SetSize(6, 3), zxTestFatalError);
	EXPECT_THROW(p.SetSize(3, 8), zxTestFatalError);
	ASSERT_EQ(TestCommon().errors.size(), 3u);
	EXPECT_EQ(TestCommon().errors[0], "zxSurface_Patch::SetSize: invalid patchWidth");
	EXPECT_EQ(TestCommon().errors[1], "zxSurface_Patch::SetSize: invalid patchWidth");
	EXPECT_EQ(TestCommon().errors[2], "zxSurface_Patch::SetSize: invalid patchHeight");
	// The refused calls leave the last accepted size in force. The height of 5 is confirmed
	// further down, through the assigned copy.
	EXPECT_EQ(p.GetWidth(), 3);

	// what the map reader checks first
	const struct {
		int w, h;
		const char *why;
	} cases[] = {
		{ 3, 5, nullptr },
		{ 5, 7, nullptr },
		{ 1, 1, nullptr },
		{ 0, 3, "patch width out of range" },
		{ 7, 3, "patch width out of range" },
		{ 3, -1, "patch height out of range" },
		{ 3, 9, "patch height out of range" },
		{ 4, 3, "patch width is even" },
		{ 3, 6, "patch height is even" },
	};
	for (const auto &c : cases) {
		// A null result means the size is usable. Range is tested before parity: 0 is even too,
		// yet it is reported as out of range, while 4 fits under the maximum of 5 and so reaches
		// the parity test.
		const char *why = p.CheckSize(c.w, c.h);
		if (c.why) {
			ASSERT_NE(why, nullptr) << c.w << " " << c.h;
			EXPECT_STREQ(why, c.why);
		} else {
			EXPECT_EQ(why, nullptr) << c.w << " " << c.h;
		}
	}
	// The static form takes the maxima as arguments. Both dimensions are too large here and the
	// width is the one reported. Wrapping the expected text in a std::string makes this a
	// comparison of characters and not of pointers.
	EXPECT_EQ(zxSurface_Patch::CheckSize(3, 3, 2, 2), std::string("patch width out of range"));

	zxSurface_Patch copy(p);
	EXPECT_EQ(copy.GetWidth(), 3);
	EXPECT_EQ(copy.GetNumVertices(), 15);
	zxSurface_Patch assigned;
	assigned = p;
	EXPECT_EQ(assigned.GetHeight(), 5);
}

TEST_F(PatchTest, ExpandedLayout) {
	// This compact grid is the reference for the points. The second patch gets the same six points
	// but a capacity of 7 x 4, because only with spare columns do the packed and the expanded
	// layout differ.
	zxSurface_Patch p = Grid(3, 2, [](int i, int j) { return zxVec3((float)i, (float)j, 0.0f); });
	zxSurface_Patch big(7, 4);
	big.SetSize(3, 2);
	for (int i = 0; i < 6; i++) {
		big[i] = p[i];
	}
	zxPatchInspector::Expand(big);
	EXPECT_TRUE(zxPatchInspector::Expanded(big));
	// Expanding makes the whole capacity addressable, 7 * 4 = 28 points. Column 2 of row 1 moves
	// from packed index 1 * 3 + 2 = 5 to 1 * 7 + 2 = 9.
	EXPECT_EQ(big.GetNumVertices(), 28);
	// rows now start every seven points
	EXPECT_EQ(big[7 + 2].xyz, zxVec3(2.0f, 1.0f, 0.0f));
	// Expand and Collapse must alternate. Moving rows that have already been moved would scramble
	// the grid, so a repeated call is a fatal error in either direction.
	EXPECT_THROW(zxPatchInspector::Expand(big), zxTestFatalError);
	zxPatchInspector::Collapse(big);
	EXPECT_FALSE(zxPatchInspector::Expanded(big));
	EXPECT_EQ(big.GetNumVertices(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(big[i].xyz, p[i].xyz);
	}
	EXPECT_THROW(zxPatchInspector::Collapse(big), zxTestFatalError);
	ASSERT_EQ(TestCommon().errors.size(), 2u);
	EXPECT_EQ(TestCommon().errors[0], "zxSurface_Patch::Expand: patch alread expanded");
	EXPECT_EQ(TestCommon().errors[1], "zxSurface_Patch::Collapse: patch not expanded");
}

TEST_F(PatchTest, IndexesOfATwoByTwoGrid) {
	zxSurface_Patch p = Grid(2, 2, [](int i, int j) { return zxVec3((float)i, (float)j, 0.0f); });
	zxPatchInspector::GenerateIndexes(p);
	ASSERT_EQ(p.GetNumIndexes(), 6);
	// Points 0 and 1 are the first row, 2 and 3 the second. The quad is cut along the diagonal
	// from 0 to 3, and that shared side is what makes the two triangles connected.
	const int expected[6] = { 0, 3, 1, 0, 2, 3 };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(p.GetIndexes()[i], expected[i]) << i;
	}
	EXPECT_TRUE(p.IsConnected());
}

TEST_F(PatchTest, FlatPatch) {
	// a tilted plane; the middle control points halfway between their neighbours
	const zxVec3 u(1.0f, 0.0f, 0.5f), v(0.0f, 2.0f, -0.25f);
	// The components of u and v and their small multiples are exact in binary floating point,
	// which lets the far corner be compared with == after the subdivision.
	zxSurface_Patch p = Grid(3, 3, [&](int i, int j) { return u * (float)i + v * (float)j; });
	zxVec3 n = v.Cross(u);
	n.Normalize();
	zxSurface_Patch withNormals = p;
	zxPatchInspector::GenerateNormals(withNormals);
	for (int i = 0; i < 9; i++) {
		// Either side of the plane is accepted as the normal's direction, but the next check
		// requires all nine points to agree on it.
		EXPECT_TRUE(withNormals[i].normal.Compare(n, 1e-6f) || withNormals[i].normal.Compare(-n, 1e-6f)) << i;
		EXPECT_EQ(withNormals[i].normal, withNormals[0].normal);
	}

	// With limits this loose nothing is cut, and the length limit of 0 is switched off. The
	// straight middle row and column are then dropped, which leaves the four corners: one quad,
	// two triangles, six indexes. The last argument asks for normals.
	p.Subdivide(100.0f, 100.0f, 0.0f, true);
	EXPECT_EQ(p.GetWidth(), 2);
	EXPECT_EQ(p.GetHeight(), 2);
	EXPECT_EQ(p.GetNumVertices(), 4);
	EXPECT_EQ(p.GetNumIndexes(), 6);
	EXPECT_EQ(p[3].xyz, u * 2.0f + v * 2.0f);
	EXPECT_FLOAT_EQ(p[0].normal.Length(), 1.0f);
}

TEST_F(PatchTest, SubdivisionByError) {
	// the middle row raised 2: each middle point lies 1 from its span's mid value
	auto raised = [](int i, int j) { return zxVec3((float)i, 10.0f * j, j == 1 ? 2.0f : 0.0f); };
	zxSurface_Patch fine = Grid(3, 3, raised);
	// The second argument limits the error down the columns. The rows have z 0, 2, 0 with a mid
	// value of (0 + 2 * 2 + 0) / 4 = 1, so the middle row is off by 1. That exceeds 0.5, and one
	// cut turns three rows into five.
	fine.Subdivide(100.0f, 0.5f, 0.0f);
	EXPECT_EQ(fine.GetHeight(), 5);
	EXPECT_EQ(fine.GetWidth(), 2); // the straight middle column goes
	EXPECT_EQ(fine.GetNumIndexes(), 4 * 1 * 6);
	zxSurface_Patch coarse = Grid(3, 3, raised);
	// The same error of 1 is within a limit of 2, so no row is added; the middle row is bent and
	// therefore is not dropped as straight either.
	coarse.Subdivide(100.0f, 2.0f, 0.0f);
	EXPECT_EQ(coarse.GetHeight(), 3);

	// a long span is cut whatever its error (a flat one is then merged back as linear)
	auto arch = [](int i, int j) { return zxVec3(5.0f * i, 5.0f * j, i == 1 ? 10.0f : 0.0f); };
	zxSurface_Patch loose = Grid(3, 3, arch);
	loose.Subdivide(100.0f, 100.0f, 0.0f);
	EXPECT_EQ(loose.GetWidth(), 3);
	zxSurface_Patch tight = Grid(3, 3, arch);
	// Neighbouring control points of the arch are sqrt(25 + 100), about 11.2, apart, so a length
	// limit of 2 forces cuts even though the error limits of 100 would allow the coarse shape.
	tight.Subdivide(100.0f, 100.0f, 2.0f);
	EXPECT_GT(tight.GetWidth(), 3);
	EXPECT_TRUE(IndexesInRange(tight));

	// every vertex of an adaptively subdivided parabola lies on it
	zxSurface_Patch curve = Grid(3, 3, arch);
	curve.Subdivide(0.05f, 100.0f, 0.0f);
	EXPECT_GT(curve.GetWidth(), 3);
	for (int k = 0; k < curve.GetNumVertices(); k++) {
		const zxVec3 &xyz = curve[k].xyz;
		// The control x values 0, 5, 10 are evenly spaced, so x = 10t along the curve and t can be
		// read back from it. The control heights 0, 10, 0 give z = 2t(1 - t) * 10, which peaks at
		// 5 and not at the control height.
		const float t = xyz.x / 10.0f;
		EXPECT_NEAR(xyz.z, 20.0f * t * (1.0f - t), 1e-3f) << k;
	}
	EXPECT_TRUE(IndexesInRange(curve));
	EXPECT_TRUE(curve.IsConnected());
}

TEST_F(PatchTest, ExplicitSubdivision) {
	zxSurface_Patch p = Grid(5, 3, [](int i, int j) { return zxVec3((float)i, (float)j, (float)((i * 7 + j * 3) % 4)); });
	// Five columns form two spans and three rows one span. Four steps per span give 2 * 4 + 1 = 9
	// columns and 1 * 4 + 1 = 5 rows, thus 8 * 4 quads.
	p.SubdivideExplicit(4, 4, false, false);
	EXPECT_EQ(p.GetWidth(), 9);
	EXPECT_EQ(p.GetHeight(), 5);
	EXPECT_EQ(p.GetNumVertices(), 45);
	EXPECT_EQ(p.GetNumIndexes(), 8 * 4 * 2 * 3);
	EXPECT_TRUE(IndexesInRange(p));
	// the samples' tangents and colours are zero
	EXPECT_EQ(p[10].GetColor(), 0u);
	EXPECT_EQ(p[10].tangents[0], zxVec3(0.0f, 0.0f, 0.0f));

	// a flat grid loses its straight rows and columns
	zxSurface_Patch flat = Grid(5, 3, [](int i, int j) { return zxVec3((float)i, (float)j, 0.0f); });
	flat.SubdivideExplicit(4, 4, true, true);
	EXPECT_EQ(flat.GetWidth(), 2);
	EXPECT_EQ(flat.GetHeight(), 2);
	EXPECT_FLOAT_EQ(flat[0].normal.Length(), 1.0f);
}

TEST_F(PatchTest, SampleSinglePatchPoint) {
	std::mt19937 rng(5);
	std::uniform_real_distribution<float> r(-10.0f, 10.0f);
	zxDrawVert ctrl[3][3];
	for (int k = 0; k < 3; k++) {
		for (int l = 0; l < 3; l++) {
			ctrl[k][l] = Vert(zxVec3(r(rng), r(rng), r(rng)));
			// These normals are deliberately not of unit length: the exact match at (0, 0) below
			// then also shows that sampling blends normals without normalizing them.
			ctrl[k][l].normal.Set(r(rng), r(rng), r(rng));
		}
	}
	const zxSurface_Patch p;
	zxDrawVert out;
	out.Clear();
	zxPatchInspector::Sample(p, ctrl, 0.0f, 0.0f, &out);
	EXPECT_EQ(out.xyz, ctrl[0][0].xyz);
	EXPECT_EQ(out.normal, ctrl[0][0].normal);
	EXPECT_EQ(out.st, ctrl[0][0].st);
	zxPatchInspector::Sample(p, ctrl, 1.0f, 1.0f, &out);
	EXPECT_TRUE(out.xyz.Compare(ctrl[2][2].xyz, 1e-4f));
	zxPatchInspector::Sample(p, ctrl, 0.5f, 0.5f, &out);
	// The quadratic weights (1 - t)^2, 2t(1 - t) and t^2 at t = 0.5. Their products sum to 1, with
	// 1/4 for the centre point and 1/16 for each corner.
	const float w[3] = { 0.25f, 0.5f, 0.25f };
	zxVec3 expected(0.0f, 0.0f, 0.0f);
	for (int k = 0; k < 3; k++) {
		for (int l = 0; l < 3; l++) {
			expected += ctrl[k][l].xyz * (w[k] * w[l]);
		}
	}
	EXPECT_TRUE(out.xyz.Compare(expected, 1e-4f));
	// along u only: a/4 + b/2 + c/4 of the first row
	zxPatchInspector::Sample(p, ctrl, 0.5f, 0.0f, &out);
	// Moving along u changes the first index of the control array, so swapping u and v in the
	// sampler would show up here.
	const zxVec3 row = ctrl[0][0].xyz * 0.25f + ctrl[1][0].xyz * 0.5f + ctrl[2][0].xyz * 0.25f;
	EXPECT_TRUE(out.xyz.Compare(row, 1e-4f));
}

TEST_F(PatchTest, NormalsAcrossAWrappedSeam) {
	// a cylinder: the first and last columns coincide
	auto cyl = [](int i, int j) {
		const float a = zxMath::TWO_PI * (float)i / 8.0f;
		return zxVec3(10.0f * cosf(a), 10.0f * sinf(a), 5.0f * j);
	};
	zxSurface_Patch p = Grid(9, 3, cyl);
	// The cosine and sine of a full turn differ slightly from those of 0 through rounding. Copying
	// the first column over the last, in rows starting at 0, 9 and 18, makes the seam coincide
	// exactly.
	p[8 + 0].xyz = p[0].xyz;
	p[9 + 8].xyz = p[9].xyz;
	p[18 + 8].xyz = p[18].xyz;
	zxPatchInspector::GenerateNormals(p);
	for (int j = 0; j < 3; j++) {
		const zxVec3 &first = p[j * 9].normal;
		const zxVec3 &last = p[j * 9 + 8].normal;
		EXPECT_TRUE(first.Compare(last, 1e-5f)) << j;
		// radial, as everywhere else on the cylinder
		EXPECT_NEAR(zxMath::Fabs(first.x), 1.0f, 1e-4f) << j;
		EXPECT_NEAR(first.z, 0.0f, 1e-4f);
	}
	// an open half cylinder keeps one-sided normals at its borders
	zxSurface_Patch half = Grid(5, 3, cyl);
	zxPatchInspector::GenerateNormals(half);
	// Column 0 has a neighbour on one side only. A normal square to the chord towards column 1 has
	// a y of about 0.38, whereas treating the border as wrapped would give 0.
	EXPECT_GT(zxMath::Fabs(half[0].normal.y), 0.1f);
}

TEST_F(PatchTest, EvenSizesStayInBounds) {
	// SetSize accepts even sizes; the tessellation must not read past the grid
	for (const int w : { 2, 4, 6 }) {
		for (const int h : { 2, 3, 4 }) {
			auto f = [](int i, int j) { return zxVec3(3.0f * i, 3.0f * j, (float)((i * j) % 3)); };
			zxSurface_Patch a = Grid(w, h, f);
			a.Subdivide(0.1f, 0.1f, 1.0f, true);
			EXPECT_TRUE(IndexesInRange(a)) << w << "x" << h;
			EXPECT_EQ(a.GetNumVertices(), a.GetWidth() * a.GetHeight());
			zxSurface_Patch b = Grid(w, h, f);
			b.SubdivideExplicit(3, 3, true, true);
			EXPECT_TRUE(IndexesInRange(b)) << w << "x" << h;
			EXPECT_EQ(b.GetNumVertices(), b.GetWidth() * b.GetHeight());
		}
	}
	// No size was ever set, so width and height are 0 while nine points are allocated. Subdividing
	// must cope with a grid that has no spans.
	zxSurface_Patch unset(3, 3);
	unset.SubdivideExplicit(2, 2, false, false);
	EXPECT_TRUE(IndexesInRange(unset));
}

TEST_F(PatchTest, GrowthIsCapped) {
	auto bulge = [](int i, int j) { return zxVec3(100.0f * i, 100.0f * j, (i == 1 && j == 1) ? 80.0f : 0.0f); };
	// uncapped, these limits would ask for about 10^16 points
	zxSurface_Patch p = Grid(3, 3, bulge);
	// Zero error limits call for a cut at the slightest bend, and the tiny length limit asks for
	// some 2 * 10^8 pieces along each 200 unit side. Only the caps end the growth.
	p.Subdivide(0.0f, 0.0f, 1e-6f);
	EXPECT_LE(p.GetWidth(), MAX_PATCH_SUBDIVIDED_SIZE);
	EXPECT_LE(p.GetHeight(), MAX_PATCH_SUBDIVIDED_SIZE);
	EXPECT_LE(p.GetNumVertices(), MAX_PATCH_SUBDIVIDED_VERTS);
	EXPECT_TRUE(IndexesInRange(p));

	const struct {
		int h, v;
	} steps[] = { { 1 << 30, 1 << 30 }, { 1 << 30, 2 }, { -5, 0 }, { 0, 1 << 20 } };
	for (const auto &s : steps) {
		zxSurface_Patch q = Grid(5, 5, bulge);
		// Two spans of 1 << 30 steps would already overflow an int. Zero and negative counts must
		// act as at least one step, which is why a size of 2 * 1 + 1 = 3 is the minimum expected.
		// Removal of straight rows is off, so nothing reduces that.
		q.SubdivideExplicit(s.h, s.v, false, false);
		EXPECT_GE(q.GetWidth(), 3);
		EXPECT_GE(q.GetHeight(), 3);
		EXPECT_LE(q.GetWidth(), MAX_PATCH_SUBDIVIDED_SIZE);
		EXPECT_LE(q.GetHeight(), MAX_PATCH_SUBDIVIDED_SIZE);
		EXPECT_LE(q.GetNumVertices(), MAX_PATCH_SUBDIVIDED_VERTS);
		EXPECT_TRUE(IndexesInRange(q));
	}
}

} // namespace
