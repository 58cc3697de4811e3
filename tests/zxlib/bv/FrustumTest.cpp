// Frustums: corners, plane classification, culling, intersection, construction,
// constraints and projection bounds. Besides the exact cases, every cull and intersection
// test is checked against a brute-force oracle (dense samples inside both volumes, fixed
// seed): a volume that shares a sample with the frustum must never be culled or reported
// disjoint. Projection bounds must hold the projection of every sampled visible point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "zxlib/bv/Frustum.h"
#include "tests/support/DoubleVector.h"
#include "zxlib/geometry/Winding.h"

// Reaches the private steps of a frustum.
class zxFrustumInspector {
public:
	static bool CullLocalWinding(const zxFrustum &f, const zxVec3 *points, int n, int *cull) {
		return f.CullLocalWinding(points, n, cull);
	}
	static bool LocalLineIntersection(const zxFrustum &f, const zxVec3 &a, const zxVec3 &b) {
		return f.LocalLineIntersection(a, b);
	}
	static void ToIndexPoints(const zxFrustum &f, zxVec3 points[8]) { f.ToIndexPoints(points); }
	static void ToIndexPointsAndCornerVecs(const zxFrustum &f, zxVec3 points[8], zxVec3 vecs[4]) {
		f.ToIndexPointsAndCornerVecs(points, vecs);
	}
	static void SetCull(const zxFrustum &f, const zxVec3 &a, const zxVec3 &b, int &ca, int &cb, zxBounds &bounds) {
		f.AddLocalLineToProjectionBoundsSetCull(a, b, ca, cb, bounds);
	}
	static void UseCull(const zxFrustum &f, const zxVec3 &a, const zxVec3 &b, int ca, int cb, zxBounds &bounds) {
		f.AddLocalLineToProjectionBoundsUseCull(a, b, ca, cb, bounds);
	}
	static float InvFar(const zxFrustum &f) { return f.invFar; }
	static void ToClippedPoints(const zxFrustum &f, const float fractions[4], zxVec3 points[8]) {
		f.ToClippedPoints(fractions, points);
	}
	static void ClipFrustumToBox(const zxFrustum &f, const zxBox &b, float fractions[4], int planes[4]) {
		f.ClipFrustumToBox(b, fractions, planes);
	}
	static bool ClipLine(const zxFrustum &f, const zxVec3 local[8], const zxVec3 points[8], int i, int j,
						 zxVec3 &start, zxVec3 &end, int &startClip, int &endClip) {
		return f.ClipLine(local, points, i, j, start, end, startClip, endClip);
	}
	static bool AddCaps(const zxFrustum &f, const zxVec3 ends[4], const int endCull[4], const zxVec3 &p, int cull,
						int clip, zxBounds &bounds) {
		return f.AddLocalCapsToProjectionBounds(ends, endCull, p, cull, clip, bounds);
	}
	static bool FromEdges(const zxFrustum &f, const zxFrustum &g, const zxBox &b, zxBounds &pb) {
		return f.ClippedProjectionBoundsFromEdges(g, b, pb);
	}
};

namespace {

// A frustum at the world origin looking down +x: depth 2..10, half-size 5 by 2.5 at the far
// plane.
zxFrustum Standard(float dNear = 2.0f, float dFar = 10.0f, float dLeft = 5.0f, float dUp = 2.5f) {
	zxFrustum f;
	f.SetOrigin(zxVec3(0.0f, 0.0f, 0.0f));
	f.SetAxis(mat3_identity);
	f.SetSize(dNear, dFar, dLeft, dUp);
	return f;
}

zxVec3 Local(const zxFrustum &f, const zxVec3 &p) { return (p - f.GetOrigin()) * f.GetAxis().Transpose(); }

//
// random configurations
//

class Random {
public:
	explicit Random(unsigned seed) : rng(seed) {}
	float U(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
	int I(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
	zxVec3 V(float a, float b) { return zxVec3(U(a, b), U(a, b), U(a, b)); }
	zxVec3 Unit() {
		for (;;) {
			zxVec3 v = V(-1.0f, 1.0f);
			const float l = v.LengthSqr();
			if (l > 0.01f && l <= 1.0f) {
				v.Normalize();
				return v;
			}
		}
	}
	zxMat3 Axis() {
		const zxVec3 fwd = Unit();
		const zxMat3 m = fwd.ToMat3();
		const float roll = U(0.0f, zxMath::TWO_PI);
		zxVec3 left = m[1] * cosf(roll) + m[2] * sinf(roll);
		left.Normalize();
		zxVec3 up = fwd.Cross(left);
		up.Normalize();
		return zxMat3(fwd, left, up);
	}
	zxFrustum Frustum() {
		zxFrustum f;
		f.SetOrigin(V(-20.0f, 20.0f));
		f.SetAxis(Axis());
		const float dNear = I(4) == 0 ? 0.0f : U(0.1f, 8.0f);
		const float dFar = dNear + U(2.0f, 60.0f);
		// half-angles from narrow to very wide
		const float left = dFar * tanf(U(0.1f, 1.3f));
		const float up = dFar * tanf(U(0.1f, 1.3f));
		f.SetSize(dNear, dFar, left, up);
		return f;
	}
	// A point of the frustum, strictly inside its closed set.
	zxVec3 InFrustum(const zxFrustum &f) {
		const float x = U(f.GetNearDistance(), f.GetFarDistance());
		const float s = x / f.GetFarDistance();
		const zxVec3 local(x, U(-0.999f, 0.999f) * f.GetLeft() * s, U(-0.999f, 0.999f) * f.GetUp() * s);
		return f.GetOrigin() + local * f.GetAxis();
	}
	// A position near the frustum: around some point of it, up to spread away.
	zxVec3 Near(const zxFrustum &f, float spread) { return InFrustum(f) + Unit() * U(0.0f, spread); }

private:
	std::mt19937 rng;
};

zxVec3 InBox(Random &r, const zxBox &b, float margin = 0.999f) {
	const zxVec3 &e = b.GetExtents();
	const zxMat3 &a = b.GetAxis();
	return b.GetCenter() + a[0] * (e.x * r.U(-margin, margin)) + a[1] * (e.y * r.U(-margin, margin)) +
		   a[2] * (e.z * r.U(-margin, margin));
}

// A point on the box's surface (one coordinate at its extreme).
zxVec3 OnBox(Random &r, const zxBox &b) {
	zxVec3 u(r.U(-1.0f, 1.0f), r.U(-1.0f, 1.0f), r.U(-1.0f, 1.0f));
	u[r.I(3)] = r.I(2) ? 1.0f : -1.0f;
	const zxVec3 &e = b.GetExtents();
	const zxMat3 &a = b.GetAxis();
	return b.GetCenter() + a[0] * (e.x * u.x) + a[1] * (e.y * u.y) + a[2] * (e.z * u.z);
}

zxVec3 InSphere(Random &r, const zxSphere &s) {
	for (;;) {
		const zxVec3 v = r.V(-1.0f, 1.0f);
		if (v.LengthSqr() <= 0.998f) {
			return s.GetOrigin() + v * s.GetRadius();
		}
	}
}

zxVec3 OnWinding(Random &r, const zxWinding &w) {
	const int t = 1 + r.I(w.GetNumPoints() - 2);
	float a = r.U(0.0f, 1.0f), b = r.U(0.0f, 1.0f);
	if (a + b > 1.0f) {
		a = 1.0f - a;
		b = 1.0f - b;
	}
	const zxVec3 &p0 = w[0].ToVec3();
	return p0 + (w[t].ToVec3() - p0) * a + (w[t + 1].ToVec3() - p0) * b;
}

zxBox RandomBox(Random &r, const zxFrustum &f) {
	return zxBox(r.Near(f, 25.0f), zxVec3(r.U(0.05f, 15.0f), r.U(0.05f, 15.0f), r.U(0.05f, 15.0f)), r.Axis());
}

zxWinding RandomWinding(Random &r, const zxFrustum &f) {
	// a convex polygon in a random plane near the frustum
	const zxVec3 c = r.Near(f, 20.0f);
	const zxMat3 ax = r.Axis();
	const int n = 3 + r.I(8);
	const float radius = r.U(0.5f, 25.0f);
	zxWinding w;
	for (int i = 0; i < n; i++) {
		const float a = -zxMath::TWO_PI * (i + r.U(0.1f, 0.9f)) / n;
		w.AddPoint(c + ax[1] * (radius * cosf(a)) + ax[2] * (radius * sinf(a)));
		// now and then a repeated point, as clipping leaves them
		if (r.I(8) == 0) {
			w.AddPoint(w[w.GetNumPoints() - 1]);
		}
	}
	return w;
}

struct Stats {
	int configs = 0;
	int shared = 0;
	int cullConservative = 0;      // not culled, though no sample was shared
	int intersectConservative = 0; // intersecting, though no sample was shared
	int disjoint = 0;

	void Print(const char *name) const {
		printf("[ oracle   ] %-8s %d configurations, %d sharing samples; of the %d without, %.1f%% not culled, "
			   "%.1f%% reported intersecting\n",
			   name, configs, shared, disjoint, disjoint ? 100.0 * cullConservative / disjoint : 0.0,
			   disjoint ? 100.0 * intersectConservative / disjoint : 0.0);
	}
	void Add(bool sharedSample, bool culled, bool intersects) {
		configs++;
		if (sharedSample) {
			shared++;
		} else {
			disjoint++;
			cullConservative += !culled;
			intersectConservative += intersects;
		}
	}
};

const int CONFIGS = 2500;
const int SAMPLES = 300;

//
// representation, corners and culling
//

TEST(Frustum, StateAndCorners) {
	zxFrustum f = Standard();
	EXPECT_TRUE(f.IsValid());
	EXPECT_FALSE(zxFrustum().IsValid());
	f.MoveFarDistance(20.0f);
	EXPECT_EQ(f.GetFarDistance(), 20.0f);
	EXPECT_EQ(f.GetLeft(), 10.0f);
	EXPECT_EQ(f.GetUp(), 5.0f);
	EXPECT_EQ(zxFrustumInspector::InvFar(f), 0.05f);

	const zxFrustum g = Standard();
	zxVec3 points[8];
	g.ToPoints(points);
	EXPECT_EQ(points[0], zxVec3(2.0f, 1.0f, 0.5f));
	EXPECT_EQ(points[2], zxVec3(2.0f, -1.0f, -0.5f));
	EXPECT_EQ(points[4], zxVec3(10.0f, 5.0f, 2.5f));
	EXPECT_EQ(points[7], zxVec3(10.0f, 5.0f, -2.5f));

	zxVec3 index[8], vecs[4];
	zxFrustumInspector::ToIndexPointsAndCornerVecs(g, index, vecs);
	EXPECT_EQ(index[0], zxVec3(2.0f, -1.0f, -0.5f));
	EXPECT_EQ(index[3], zxVec3(2.0f, 1.0f, 0.5f));
	EXPECT_EQ(index[5], zxVec3(10.0f, -5.0f, 2.5f));
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(index[4 + i], g.GetOrigin() + vecs[i]);
	}
	zxVec3 plain[8];
	zxFrustumInspector::ToIndexPoints(g, plain);
	for (int i = 0; i < 8; i++) {
		EXPECT_TRUE(plain[i].Compare(index[i], 1e-5f)) << i;
	}
	// with 2 <-> 3 and 6 <-> 7 exchanged, consecutive corners share a side of the face
	std::swap(index[2], index[3]);
	std::swap(index[6], index[7]);
	for (int face = 0; face < 2; face++) {
		for (int i = 0; i < 4; i++) {
			const zxVec3 d = index[face * 4 + ((i + 1) & 3)] - index[face * 4 + i];
			const int changed = (d.y != 0.0f) + (d.z != 0.0f);
			EXPECT_EQ(changed, 1) << face << " " << i;
		}
	}
}

TEST(Frustum, PointsOnTheBoundaryAreInside) {
	const zxFrustum f = Standard();
	EXPECT_FALSE(f.CullPoint(zxVec3(10.0f, 5.0f, 0.0f)));
	EXPECT_FALSE(f.CullPoint(zxVec3(10.0f, -5.0f, 2.5f)));
	EXPECT_FALSE(f.CullPoint(zxVec3(2.0f, 0.0f, 0.0f)));
	EXPECT_FALSE(f.CullPoint(zxVec3(6.0f, 3.0f, 0.0f)));
	EXPECT_TRUE(f.CullPoint(zxVec3(10.001f, 0.0f, 0.0f)));
	EXPECT_TRUE(f.CullPoint(zxVec3(1.999f, 0.0f, 0.0f)));
	EXPECT_TRUE(f.CullPoint(zxVec3(6.0f, 3.01f, 0.0f)));
	EXPECT_TRUE(f.ContainsPoint(zxVec3(5.0f, 1.0f, 1.0f)));
	EXPECT_TRUE(Standard(0.0f).ContainsPoint(vec3_origin));
	EXPECT_FALSE(f.ContainsPoint(vec3_origin));
}

TEST(Frustum, PlaneDistanceAndSide) {
	const zxFrustum f = Standard();
	// the frustum spans depth 2 .. 10 along x
	EXPECT_EQ(f.PlaneDistance(zxPlane(1.0f, 0.0f, 0.0f, 0.0f)), 2.0f);
	EXPECT_EQ(f.PlaneDistance(zxPlane(-1.0f, 0.0f, 0.0f, 1.0f)), -1.0f);
	EXPECT_EQ(f.PlaneDistance(zxPlane(1.0f, 0.0f, 0.0f, -5.0f)), 0.0f);
	// touching with one corner is cross, not back or front, at epsilon 0
	EXPECT_EQ(f.PlaneSide(zxPlane(1.0f, 0.0f, 0.0f, -10.0f), 0.0f), PLANESIDE_CROSS);
	EXPECT_EQ(f.PlaneSide(zxPlane(1.0f, 0.0f, 0.0f, -2.0f), 0.0f), PLANESIDE_CROSS);
	EXPECT_EQ(f.PlaneSide(zxPlane(1.0f, 0.0f, 0.0f, -1.0f), 0.0f), PLANESIDE_FRONT);
	// the largest projection 0.25 in front, with epsilon 0.5: back
	EXPECT_EQ(f.PlaneSide(zxPlane(1.0f, 0.0f, 0.0f, -9.75f), 0.5f), PLANESIDE_BACK);
	float min, max;
	f.AxisProjection(zxVec3(0.0f, 1.0f, 0.0f), min, max);
	EXPECT_EQ(min, -5.0f);
	EXPECT_EQ(max, 5.0f);
	zxBounds b;
	f.AxisProjection(mat3_identity, b);
	EXPECT_EQ(b[0], zxVec3(2.0f, -5.0f, -2.5f));
	EXPECT_EQ(b[1], zxVec3(10.0f, 5.0f, 2.5f));
}

TEST(Frustum, SphereCulling) {
	// however wide, a sphere on the axis halfway is kept
	for (const float left : { 1.0f, 100.0f, 10000.0f }) {
		EXPECT_FALSE(Standard(2.0f, 10.0f, left, left).CullSphere(zxSphere(zxVec3(6.0f, 0.0f, 0.0f), 0.1f)));
	}
	// the left plane y = x / 2 has unit normal (-1, 2, 0) / sqrt(5)
	const zxFrustum f = Standard();
	zxVec3 n(-1.0f, 2.0f, 0.0f);
	n.Normalize();
	const zxVec3 onPlane(6.0f, 3.0f, 0.0f);
	EXPECT_TRUE(f.CullSphere(zxSphere(onPlane + n * 1.01f, 1.0f)));
	EXPECT_FALSE(f.CullSphere(zxSphere(onPlane + n * 0.99f, 1.0f)));
	EXPECT_TRUE(f.CullSphere(zxSphere(zxVec3(0.5f, 0.0f, 0.0f), 1.0f)));
	EXPECT_FALSE(f.CullSphere(zxSphere(zxVec3(1.5f, 0.0f, 0.0f), 1.0f)));
}

TEST(Frustum, WindingCullBits) {
	const zxFrustum f = Standard();
	int cull[4] = { -1, -1, -1, -1 };
	EXPECT_TRUE(zxFrustumInspector::CullLocalWinding(f, nullptr, 0, cull));
	const zxVec3 inside(5.0f, 0.0f, 0.0f);
	EXPECT_FALSE(zxFrustumInspector::CullLocalWinding(f, &inside, 1, cull));
	EXPECT_EQ(cull[0], 0);
	// behind the apex: near, and one side bit per axis by the sign, zero included
	const zxVec3 behind[2] = { zxVec3(-1.0f, 0.0f, 0.0f), zxVec3(-1.0f, -0.0f, -0.0f) };
	EXPECT_TRUE(zxFrustumInspector::CullLocalWinding(f, behind, 2, cull));
	EXPECT_EQ(cull[0], 1 | 4 | 16);
	EXPECT_EQ(cull[1], 1 | 8 | 32);
	const zxVec3 far[2] = { zxVec3(11.0f, 6.0f, -3.0f), zxVec3(11.0f, -6.0f, 0.0f) };
	EXPECT_TRUE(zxFrustumInspector::CullLocalWinding(f, far, 2, cull));
	EXPECT_EQ(cull[0], 2 | 4 | 32);
	EXPECT_EQ(cull[1], 2 | 8);
}

// Runs the cull and intersection tests of one volume type against the oracle.
template<class Make, class SampleIn, class Contains, class Cull, class Intersects>
Stats RunOracle(unsigned seed, Make make, SampleIn sampleIn, Contains contains, Cull cull, Intersects intersects,
				bool sampleFrustum = true) {
	Random r(seed);
	Stats stats;
	for (int k = 0; k < CONFIGS; k++) {
		const zxFrustum f = r.Frustum();
		const auto volume = make(r, f);
		bool shared = false;
		for (int s = 0; s < SAMPLES && !shared; s++) {
			if (f.ContainsPoint(sampleIn(r, volume))) {
				shared = true;
			}
			if (sampleFrustum && contains(volume, r.InFrustum(f))) {
				shared = true;
			}
		}
		const bool culled = cull(f, volume);
		const bool hit = intersects(f, volume);
		if (shared) {
			EXPECT_FALSE(culled) << "configuration " << k;
			EXPECT_TRUE(hit) << "configuration " << k;
		}
		if (culled) {
			EXPECT_FALSE(hit) << "configuration " << k;
		}
		stats.Add(shared, culled, hit);
	}
	EXPECT_GT(stats.shared, CONFIGS / 10);
	EXPECT_GT(stats.disjoint, CONFIGS / 10);
	return stats;
}

TEST(Frustum, OracleBounds) {
	RunOracle(
		101,
		[](Random &r, const zxFrustum &f) {
			const zxVec3 c = r.Near(f, 25.0f);
			const zxVec3 e(r.U(0.05f, 15.0f), r.U(0.05f, 15.0f), r.U(0.05f, 15.0f));
			return zxBounds(c - e, c + e);
		},
		[](Random &r, const zxBounds &b) {
			return zxVec3(r.U(b[0].x, b[1].x), r.U(b[0].y, b[1].y), r.U(b[0].z, b[1].z));
		},
		[](const zxBounds &b, const zxVec3 &p) { return b.ContainsPoint(p); },
		[](const zxFrustum &f, const zxBounds &b) { return f.CullBounds(b); },
		[](const zxFrustum &f, const zxBounds &b) { return f.IntersectsBounds(b); })
		.Print("bounds");
}

TEST(Frustum, OracleBox) {
	RunOracle(
		202, [](Random &r, const zxFrustum &f) { return RandomBox(r, f); },
		[](Random &r, const zxBox &b) { return InBox(r, b); },
		[](const zxBox &b, const zxVec3 &p) { return b.ContainsPoint(p); },
		[](const zxFrustum &f, const zxBox &b) { return f.CullBox(b); },
		[](const zxFrustum &f, const zxBox &b) { return f.IntersectsBox(b); })
		.Print("box");
}

TEST(Frustum, OracleSphere) {
	RunOracle(
		303, [](Random &r, const zxFrustum &f) { return zxSphere(r.Near(f, 25.0f), r.U(0.05f, 15.0f)); },
		[](Random &r, const zxSphere &s) { return InSphere(r, s); },
		[](const zxSphere &s, const zxVec3 &p) { return s.ContainsPoint(p); },
		[](const zxFrustum &f, const zxSphere &s) { return f.CullSphere(s); },
		[](const zxFrustum &f, const zxSphere &s) { return f.IntersectsSphere(s); })
		.Print("sphere");
}

TEST(Frustum, OracleFrustum) {
	RunOracle(
		404,
		[](Random &r, const zxFrustum &f) {
			zxFrustum g = r.Frustum();
			g.SetOrigin(r.Near(f, 30.0f) - g.GetAxis()[0] * r.U(0.0f, g.GetFarDistance()));
			return g;
		},
		[](Random &r, const zxFrustum &g) { return r.InFrustum(g); },
		[](const zxFrustum &g, const zxVec3 &p) { return g.ContainsPoint(p); },
		[](const zxFrustum &f, const zxFrustum &g) { return f.CullFrustum(g); },
		[](const zxFrustum &f, const zxFrustum &g) { return f.IntersectsFrustum(g); })
		.Print("frustum");
}

TEST(Frustum, OracleWinding) {
	RunOracle(
		505, [](Random &r, const zxFrustum &f) { return RandomWinding(r, f); },
		[](Random &r, const zxWinding &w) { return OnWinding(r, w); },
		[](const zxWinding &, const zxVec3 &) { return false; },
		[](const zxFrustum &f, const zxWinding &w) { return f.CullWinding(w); },
		[](const zxFrustum &f, const zxWinding &w) { return f.IntersectsWinding(w); }, false)
		.Print("winding");
}

TEST(Frustum, LargeWindings) {
	// more points than the on-stack scratch holds
	const zxFrustum f = Standard();
	zxWinding w;
	for (int i = 0; i < 500; i++) {
		const float a = -zxMath::TWO_PI * i / 500;
		w.AddPoint(zxVec3(6.0f, 20.0f * cosf(a), 20.0f * sinf(a)));
	}
	EXPECT_FALSE(f.CullWinding(w));
	EXPECT_TRUE(f.IntersectsWinding(w));
	zxBounds pb;
	EXPECT_TRUE(f.ProjectionBounds(w, pb));
	EXPECT_EQ(pb[0].y, -1.0f);
	EXPECT_EQ(pb[1].z, 1.0f);
	w.Clear();
	for (int i = 0; i < 500; i++) {
		const float a = -zxMath::TWO_PI * i / 500;
		w.AddPoint(zxVec3(6.0f, 40.0f + cosf(a), sinf(a)));
	}
	EXPECT_TRUE(f.CullWinding(w));
	EXPECT_FALSE(f.IntersectsWinding(w));
	EXPECT_FALSE(f.ProjectionBounds(w, pb));
}

//
// intersection, construction and planes
//

TEST(Frustum, SegmentsAndRays) {
	const zxFrustum f = Standard();
	EXPECT_TRUE(f.LineIntersection(zxVec3(4.0f, 0.0f, 0.0f), zxVec3(8.0f, 1.0f, 0.5f)));
	// beside the near-left corner (2, 1, 0.5), outside
	EXPECT_FALSE(f.LineIntersection(zxVec3(1.0f, 2.0f, 0.6f), zxVec3(3.0f, 2.0f, 0.6f)));
	EXPECT_TRUE(f.LineIntersection(zxVec3(6.0f, -10.0f, 0.0f), zxVec3(6.0f, 10.0f, 0.0f)));

	float s1, s2;
	// the line through the frustum lies entirely behind the start
	EXPECT_TRUE(f.RayIntersection(zxVec3(20.0f, 0.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), s1, s2));
	EXPECT_FLOAT_EQ(s1, -18.0f);
	EXPECT_FLOAT_EQ(s2, -10.0f);
	EXPECT_FALSE(f.RayIntersection(zxVec3(20.0f, 30.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), s1, s2));
	EXPECT_GT(s1, s2);

	// a segment lying in the left face's plane (y = x for dLeft = dFar) crosses no face and does
	// not start strictly inside
	const zxFrustum square = Standard(2.0f, 10.0f, 10.0f, 10.0f);
	EXPECT_FALSE(zxFrustumInspector::LocalLineIntersection(square, zxVec3(4.0f, 4.0f, 0.0f), zxVec3(8.0f, 8.0f, 0.0f)));

	// with dNear 0 the near face takes no part
	const zxFrustum apex = Standard(0.0f);
	EXPECT_TRUE(apex.LineIntersection(zxVec3(1.0f, 0.0f, 0.0f), zxVec3(0.5f, 0.0f, 0.0f)));
	EXPECT_TRUE(apex.LineIntersection(zxVec3(-1.0f, 0.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f)));
}

TEST(Frustum, IntersectionCases) {
	const zxFrustum f = Standard();
	// another frustum whose near corner lies inside this one
	zxFrustum g = Standard(1.0f, 5.0f, 1.0f, 1.0f);
	g.SetOrigin(zxVec3(4.0f, 0.0f, 0.0f));
	EXPECT_TRUE(f.IntersectsFrustum(g));
	// a copy moved forward by more than dFar
	zxFrustum moved = f;
	moved.SetOrigin(zxVec3(10.5f, 0.0f, 0.0f));
	EXPECT_FALSE(f.IntersectsFrustum(moved));
	EXPECT_TRUE(f.CullFrustum(moved));

	EXPECT_TRUE(f.IntersectsBounds(zxBounds(zxVec3(-100.0f, -100.0f, -100.0f), zxVec3(100.0f, 100.0f, 100.0f))));
	EXPECT_TRUE(f.IntersectsBounds(zxBounds(zxVec3(5.0f, -0.1f, -0.1f), zxVec3(5.2f, 0.1f, 0.1f))));
	EXPECT_TRUE(f.IntersectsBox(zxBox(zxVec3(5.0f, 0.0f, 0.0f), zxVec3(0.1f, 0.1f, 0.1f), mat3_identity)));

	// a small sphere near the far (+left, +up) corner, outside all six planes
	const zxVec3 corner(10.0f, 5.0f, 2.5f);
	zxVec3 out = zxVec3(1.0f, 1.0f, 1.0f);
	out.Normalize();
	EXPECT_TRUE(f.IntersectsSphere(zxSphere(corner + out * 0.3f, 0.31f)));
	EXPECT_FALSE(f.IntersectsSphere(zxSphere(corner + out * 0.3f, 0.29f)));
	EXPECT_TRUE(f.IntersectsSphere(zxSphere(zxVec3(6.0f, 0.0f, 0.0f), 0.01f)));
}

TEST(Frustum, FromProjection) {
	zxFrustum f;
	// the nearest corner 0.5 in front of the projection origin
	EXPECT_FALSE(f.FromProjection(zxBox(zxVec3(1.5f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f), mat3_identity),
								  vec3_origin, 100.0f));
	EXPECT_FALSE(f.IsValid());
	EXPECT_FALSE(f.FromProjection(zxSphere(zxVec3(1.5f, 0.0f, 0.0f), 1.0f), vec3_origin, 100.0f));
	EXPECT_FALSE(f.IsValid());
	EXPECT_FALSE(f.FromProjection(zxBox(vec3_origin, zxVec3(1, 1, 1), mat3_identity), vec3_origin, 100.0f));
	ASSERT_TRUE(f.FromProjection(zxSphere(zxVec3(3.0f, 0.0f, 0.0f), 1.0f), vec3_origin, 100.0f));
	EXPECT_FLOAT_EQ(f.GetNearDistance(), 2.0f);
	EXPECT_TRUE(f.IsValid());
	// the sides touch the sphere: tan of the half-angle is 1 / sqrt(8)
	EXPECT_NEAR(f.GetLeft() / f.GetFarDistance(), 1.0f / sqrtf(8.0f), 1e-4f);

	// the result encloses the volume
	Random r(77);
	int made = 0;
	for (int k = 0; k < 1000; k++) {
		const zxBox box(r.V(-50.0f, 50.0f), r.V(0.5f, 10.0f), r.Axis());
		const zxVec3 from = r.V(-60.0f, 60.0f);
		if (!f.FromProjection(box, from, 500.0f)) {
			EXPECT_FALSE(f.IsValid());
			continue;
		}
		made++;
		zxVec3 corners[8];
		box.ToPoints(corners);
		for (const zxVec3 &c : corners) {
			const zxVec3 l = Local(f, c);
			const float s = l.x / f.GetFarDistance();
			const float tol = 1e-4f * (1.0f + l.x);
			EXPECT_GE(l.x, f.GetNearDistance() - tol);
			EXPECT_LE(zxMath::Fabs(l.y), f.GetLeft() * s + tol);
			EXPECT_LE(zxMath::Fabs(l.z), f.GetUp() * s + tol);
		}
		const zxSphere sphere(box.GetCenter(), box.GetExtents().x);
		if (f.FromProjection(sphere, from, 500.0f)) {
			for (int i = 0; i < 20; i++) {
				const zxVec3 l = Local(f, InSphere(r, sphere));
				EXPECT_GE(l.x, f.GetNearDistance() - 1e-3f);
				EXPECT_LE(zxMath::Fabs(l.y), f.GetLeft() * l.x / f.GetFarDistance() + 1e-3f);
			}
		}
	}
	EXPECT_GT(made, 500);
}

TEST(Frustum, FarConstraints) {
	zxFrustum f = Standard();
	EXPECT_TRUE(f.ConstrainToSphere(zxSphere(zxVec3(20.0f, 0.0f, 0.0f), 2.0f)));
	EXPECT_FLOAT_EQ(f.GetFarDistance(), 22.0f);
	EXPECT_FLOAT_EQ(f.GetLeft(), 11.0f); // the side planes keep their slope
	f = Standard();
	// far side closer than the near plane
	EXPECT_FALSE(f.ConstrainToSphere(zxSphere(zxVec3(0.0f, 0.0f, 0.0f), 1.0f)));
	EXPECT_FLOAT_EQ(f.GetFarDistance(), 3.0f);
	EXPECT_FLOAT_EQ(f.GetLeft(), 5.0f * 3.0f / 10.0f);
	EXPECT_FLOAT_EQ(f.GetUp(), 2.5f * 3.0f / 10.0f);

	f = Standard();
	EXPECT_TRUE(f.ConstrainToBounds(zxBounds(zxVec3(3.0f, -1.0f, -1.0f), zxVec3(5.0f, 1.0f, 1.0f))));
	EXPECT_FLOAT_EQ(f.GetFarDistance(), 5.0f);
	f = Standard();
	EXPECT_TRUE(f.ConstrainToBox(zxBox(zxVec3(30.0f, 0.0f, 0.0f), zxVec3(2.0f, 1.0f, 1.0f), mat3_identity)));
	EXPECT_FLOAT_EQ(f.GetFarDistance(), 32.0f);
	f = Standard();
	zxFrustum g = Standard(1.0f, 4.0f, 1.0f, 1.0f);
	g.SetOrigin(zxVec3(3.0f, 0.0f, 0.0f));
	EXPECT_TRUE(f.ConstrainToFrustum(g));
	EXPECT_FLOAT_EQ(f.GetFarDistance(), 7.0f);
}

TEST(Frustum, ToPlanes) {
	Random r(9);
	for (int k = 0; k < 200; k++) {
		const zxFrustum f = r.Frustum();
		zxPlane planes[6];
		f.ToPlanes(planes);
		for (int s = 0; s < 50; s++) {
			const zxVec3 p = r.InFrustum(f);
			for (int i = 0; i < 6; i++) {
				EXPECT_LE(planes[i].Distance(p), 0.05f) << k << " plane " << i;
			}
		}
		zxVec3 corners[8];
		f.ToPoints(corners);
		// near and far through their corners, the sides through the apex
		EXPECT_NEAR(planes[0].Distance(corners[1]), 0.0f, 0.05f);
		EXPECT_NEAR(planes[1].Distance(corners[6]), 0.0f, 0.05f);
		EXPECT_NEAR(planes[2].Distance(corners[4]), 0.0f, 0.05f); // up
		EXPECT_NEAR(planes[3].Distance(corners[6]), 0.0f, 0.05f); // right
		for (int i = 2; i < 6; i++) {
			EXPECT_NEAR(planes[i].Distance(f.GetOrigin()), 0.0f, 0.05f);
		}
	}
}

//
// projection bounds
//

TEST(Frustum, ProjectionBoundsCases) {
	const zxFrustum f = Standard();
	zxBounds pb;

	// around the apex: the whole cross-section and the box's depth relative to the apex
	ASSERT_TRUE(f.ProjectionBounds(zxBox(zxVec3(1.0f, 0.0f, 0.0f), zxVec3(3.0f, 1.0f, 1.0f), mat3_identity), pb));
	EXPECT_EQ(pb[0], zxVec3(-2.0f, -1.0f, -1.0f));
	EXPECT_EQ(pb[1], zxVec3(4.0f, 1.0f, 1.0f));

	// wholly inside: the projections of the corners
	ASSERT_TRUE(f.ProjectionBounds(zxBounds(zxVec3(4.0f, -1.0f, -0.5f), zxVec3(8.0f, 2.0f, 1.0f)), pb));
	EXPECT_FLOAT_EQ(pb[0].x, 4.0f);
	EXPECT_FLOAT_EQ(pb[1].x, 8.0f);
	EXPECT_FLOAT_EQ(pb[0].y, -1.0f * 10.0f / (5.0f * 4.0f));
	EXPECT_FLOAT_EQ(pb[1].y, 2.0f * 10.0f / (5.0f * 4.0f));
	EXPECT_FLOAT_EQ(pb[1].z, 1.0f * 10.0f / (2.5f * 4.0f));

	// wholly beyond the left plane
	EXPECT_FALSE(f.ProjectionBounds(zxBounds(zxVec3(4.0f, 4.5f, -0.5f), zxVec3(8.0f, 9.0f, 1.0f)), pb));

	// a long thin box across from left to right, below the up plane: y spans -1 .. +1
	ASSERT_TRUE(f.ProjectionBounds(zxBounds(zxVec3(5.9f, -30.0f, -0.1f), zxVec3(6.1f, 30.0f, 0.1f)), pb));
	EXPECT_FLOAT_EQ(pb[0].y, -1.0f);
	EXPECT_FLOAT_EQ(pb[1].y, 1.0f);
	EXPECT_LT(pb[1].z, 0.1f);

	// a box beyond the left and up planes swallowing the (+1, +1) corner edge
	ASSERT_TRUE(f.ProjectionBounds(zxBounds(zxVec3(4.0f, 1.0f, 0.6f), zxVec3(6.0f, 4.0f, 2.0f)), pb));
	EXPECT_FLOAT_EQ(pb[1].y, 1.0f);
	EXPECT_FLOAT_EQ(pb[1].z, 1.0f);
	// the corner edge (x, x / 2, x / 4) runs through the box from x = 4 to x = 6
	EXPECT_FLOAT_EQ(pb[0].x, 4.0f);
	EXPECT_FLOAT_EQ(pb[1].x, 6.0f);

	// a sphere on the axis gets the whole frustum whatever its radius
	for (const float radius : { 0.1f, 3.0f, 100.0f }) {
		ASSERT_TRUE(f.ProjectionBounds(zxSphere(zxVec3(5.0f, 0.0f, 0.0f), radius), pb));
		EXPECT_EQ(pb[0], zxVec3(0.0f, -1.0f, -1.0f));
		EXPECT_EQ(pb[1], zxVec3(10.0f, 1.0f, 1.0f));
	}
	EXPECT_FALSE(f.ProjectionBounds(zxSphere(zxVec3(5.0f, 20.0f, 0.0f), 1.0f), pb));

	// a segment from behind the apex lowers the nearest depth to 0, not below
	pb.Clear();
	int c0, c1;
	zxFrustumInspector::SetCull(f, zxVec3(-3.0f, 0.0f, 0.0f), zxVec3(5.0f, 0.0f, 0.0f), c0, c1, pb);
	EXPECT_EQ(pb[0].x, 0.0f);
	EXPECT_NE(c0, 0);
	EXPECT_EQ(c1, 0);
	// equal codes add nothing
	zxBounds empty;
	empty.Clear();
	zxFrustumInspector::UseCull(f, zxVec3(5.0f, 20.0f, 0.0f), zxVec3(6.0f, 20.0f, 0.0f), 1, 1, empty);
	EXPECT_TRUE(empty.IsCleared());
}

TEST(Frustum, WindingProjectionOrder) {
	const zxFrustum f = Standard();
	// three points, the first edge crossing the left plane and the last beyond it
	const zxVec3 tri[3] = { zxVec3(5.0f, 0.0f, 0.0f), zxVec3(5.0f, 6.0f, 0.0f), zxVec3(6.0f, 6.0f, 0.5f) };
	zxBounds pb;
	ASSERT_TRUE(f.ProjectionBounds(zxWinding(tri, 3), pb));
	EXPECT_FLOAT_EQ(pb[1].y, 1.0f);
	EXPECT_FLOAT_EQ(pb[0].y, 0.0f);
	EXPECT_FLOAT_EQ(pb[0].x, 5.0f);
}

// Projection of a local point; false outside the infinite pyramid of the side planes.
bool Project(const zxFrustum &f, const zxVec3 &world, zxVec3 &out) {
	const zxVec3 l = Local(f, world);
	if (l.x <= 0.0f) {
		return false;
	}
	const float s = l.x / f.GetFarDistance();
	if (zxMath::Fabs(l.y) > f.GetLeft() * s || zxMath::Fabs(l.z) > f.GetUp() * s) {
		return false;
	}
	out.Set(l.x, l.y * f.GetFarDistance() / (f.GetLeft() * l.x), l.z * f.GetFarDistance() / (f.GetUp() * l.x));
	return true;
}

//
// An exact oracle in double precision, independent of the winding code: the vertices of an
// intersection of half-spaces n . p <= d, found by clipping a large square in each plane by
// all the others. Projected extremes of a convex polytope lie at its vertices.
//


struct HalfSpace {
	DVec n;
	double d;
};

void AddBox(std::vector<HalfSpace> &hs, const zxBox &b) {
	for (int k = 0; k < 3; k++) {
		const DVec a = D(b.GetAxis()[k]);
		const double c = a.Dot(D(b.GetCenter()));
		hs.push_back({ a, c + b.GetExtents()[k] });
		hs.push_back({ a * -1.0, -c + b.GetExtents()[k] });
	}
}

void AddSides(std::vector<HalfSpace> &hs, const zxFrustum &f) {
	const DVec o = D(f.GetOrigin());
	const DVec a0 = D(f.GetAxis()[0]), a1 = D(f.GetAxis()[1]), a2 = D(f.GetAxis()[2]);
	const double fa = f.GetFarDistance(), l = f.GetLeft(), u = f.GetUp();
	const DVec n[4] = { a1 * fa - a0 * l, a1 * -fa - a0 * l, a2 * fa - a0 * u, a2 * -fa - a0 * u };
	for (const DVec &v : n) {
		hs.push_back({ v, v.Dot(o) });
	}
}

void AddFrustum(std::vector<HalfSpace> &hs, const zxFrustum &f) {
	AddSides(hs, f);
	const DVec o = D(f.GetOrigin());
	const DVec a0 = D(f.GetAxis()[0]);
	hs.push_back({ a0 * -1.0, -a0.Dot(o) - f.GetNearDistance() });
	hs.push_back({ a0, a0.Dot(o) + f.GetFarDistance() });
}

std::vector<DVec> Clip(std::vector<DVec> poly, const HalfSpace &h) {
	std::vector<DVec> out;
	for (size_t i = 0; i < poly.size(); i++) {
		const DVec &a = poly[i];
		const DVec &b = poly[(i + 1) % poly.size()];
		const double da = a.Dot(h.n) - h.d, db = b.Dot(h.n) - h.d;
		if (da <= 0.0) {
			out.push_back(a);
		}
		if ((da < 0.0 && db > 0.0) || (da > 0.0 && db < 0.0)) {
			out.push_back(a + (b - a) * (da / (da - db)));
		}
	}
	return out;
}

std::vector<DVec> Vertices(const std::vector<HalfSpace> &hs) {
	std::vector<DVec> verts;
	for (size_t i = 0; i < hs.size(); i++) {
		const double len = std::sqrt(hs[i].n.Dot(hs[i].n));
		const DVec n = hs[i].n * (1.0 / len);
		const DVec p = n * (hs[i].d / len);
		const DVec t = std::fabs(n.x) < 0.6 ? DVec{ 1, 0, 0 } : DVec{ 0, 1, 0 };
		DVec u = n.Cross(t);
		u = u * (1e4 / std::sqrt(u.Dot(u)));
		DVec v = n.Cross(u);
		std::vector<DVec> poly = { p + u + v, p - u + v, p - u - v, p + u - v };
		for (size_t j = 0; j < hs.size() && !poly.empty(); j++) {
			if (j != i) {
				poly = Clip(poly, hs[j]);
			}
		}
		verts.insert(verts.end(), poly.begin(), poly.end());
	}
	return verts;
}

// The vertices of a convex polygon cut to the half-spaces.
std::vector<DVec> PolygonVertices(const zxWinding &w, const std::vector<HalfSpace> &hs) {
	std::vector<DVec> poly;
	for (int i = 0; i < w.GetNumPoints(); i++) {
		poly.push_back(D(w[i].ToVec3()));
	}
	for (const HalfSpace &h : hs) {
		poly = Clip(poly, h);
	}
	return poly;
}

struct ProjectionCheck {
	zxBounds seen;      // projections of the sampled points
	double exact[2][3]; // projections of the exact vertices
	bool haveExact = false;
	int configs = 0, visible = 0, tightChecked = 0;
	double worstSlack = 0.0, worstDepthSlack = 0.0;

	void Start() {
		seen.Clear();
		haveExact = false;
	}
	void Sample(const zxFrustum &f, const zxVec3 &p) {
		zxVec3 q;
		if (Project(f, p, q)) {
			seen.AddPoint(q);
		}
	}
	void Exact(const zxFrustum &f, const std::vector<DVec> &verts) {
		const DVec o = D(f.GetOrigin());
		const DVec a[3] = { D(f.GetAxis()[0]), D(f.GetAxis()[1]), D(f.GetAxis()[2]) };
		for (const DVec &v : verts) {
			const DVec l = v - o;
			const double x = l.Dot(a[0]);
			if (x < 1e-4) {
				continue;
			}
			const double q[3] = { x, l.Dot(a[1]) * f.GetFarDistance() / (f.GetLeft() * x),
								  l.Dot(a[2]) * f.GetFarDistance() / (f.GetUp() * x) };
			for (int k = 0; k < 3; k++) {
				if (!haveExact || q[k] < exact[0][k]) {
					exact[0][k] = q[k];
				}
				if (!haveExact || q[k] > exact[1][k]) {
					exact[1][k] = q[k];
				}
			}
			haveExact = true;
		}
	}
	// Every seen point and exact vertex inside the result; where tight, the result no
	// larger than the exact extent in y, z and far depth.
	void Check(bool result, const zxBounds &pb, bool tight, int k) {
		configs++;
		if (seen.IsCleared() && !haveExact) {
			return;
		}
		visible++;
		ASSERT_TRUE(result) << "configuration " << k;
		if (!seen.IsCleared()) {
			const float depthTol = 1e-3f * (1.0f + zxMath::Fabs(seen[1].x));
			EXPECT_LE(pb[0].x, seen[0].x + depthTol) << k;
			EXPECT_GE(pb[1].x, seen[1].x - depthTol) << k;
			for (int a = 1; a < 3; a++) {
				EXPECT_LE(pb[0][a], seen[0][a] + 1e-3f) << k << " axis " << a;
				EXPECT_GE(pb[1][a], seen[1][a] - 1e-3f) << k << " axis " << a;
			}
		}
		if (!haveExact) {
			return;
		}
		const double depthTol = 1e-3 * (1.0 + std::fabs(exact[1][0]));
		EXPECT_LE(pb[0].x, exact[0][0] + depthTol) << k;
		EXPECT_GE(pb[1].x, exact[1][0] - depthTol) << k;
		for (int a = 1; a < 3; a++) {
			EXPECT_LE(pb[0][a], exact[0][a] + 2e-3) << k << " axis " << a;
			EXPECT_GE(pb[1][a], exact[1][a] - 2e-3) << k << " axis " << a;
		}
		if (tight) {
			tightChecked++;
			for (int a = 1; a < 3; a++) {
				worstSlack = std::max(worstSlack, exact[0][a] - pb[0][a]);
				worstSlack = std::max(worstSlack, pb[1][a] - exact[1][a]);
			}
			worstDepthSlack = std::max(worstDepthSlack, (pb[1].x - exact[1][0]) / (1.0 + exact[1][0]));
		}
	}
	void Print(const char *name) const {
		printf("[ oracle   ] %-8s %d configurations, %d visible; over %d tight checks the bounds exceed the "
			   "exact extent by at most %.2g across and %.2g of the depth\n",
			   name, configs, visible, tightChecked, worstSlack, worstDepthSlack);
	}
};

TEST(Frustum, OracleProjectionBoundsOfBoxes) {
	Random r(606);
	ProjectionCheck check;
	int apexInside = 0;
	for (int k = 0; k < CONFIGS; k++) {
		const zxFrustum f = r.Frustum();
		zxBox box = RandomBox(r, f);
		if (k % 10 == 0) {
			// boxes around the apex
			box = zxBox(f.GetOrigin() + r.V(-1.0f, 1.0f), r.V(1.5f, 10.0f), r.Axis());
			apexInside++;
		}
		check.Start();
		for (int s = 0; s < 1500; s++) {
			check.Sample(f, s & 1 ? InBox(r, box, 1.0f) : OnBox(r, box));
		}
		std::vector<HalfSpace> hs;
		AddBox(hs, box);
		AddSides(hs, f);
		check.Exact(f, Vertices(hs));
		zxBounds pb;
		const bool result = f.ProjectionBounds(box, pb);
		check.Check(result, pb, !box.ContainsPoint(f.GetOrigin()), k);
		if (HasFatalFailure()) {
			return;
		}
		// bounds and boxes with the identity axis agree
		if (k % 7 == 0) {
			const zxBounds b(box.GetCenter() - box.GetExtents(), box.GetCenter() + box.GetExtents());
			zxBounds pb1, pb2;
			EXPECT_EQ(f.ProjectionBounds(b, pb1), f.ProjectionBounds(zxBox(b), pb2));
			EXPECT_TRUE(pb1.Compare(pb2));
		}
	}
	EXPECT_GT(check.visible, CONFIGS / 4);
	EXPECT_LT(check.worstSlack, 1e-3);
	EXPECT_LT(check.worstDepthSlack, 1e-3);
	check.Print("box");
	(void)apexInside;
}

TEST(Frustum, OracleProjectionBoundsOfOtherVolumes) {
	Random r(707);
	ProjectionCheck frustums, windings, spheres;
	for (int k = 0; k < CONFIGS; k++) {
		const zxFrustum f = r.Frustum();
		zxBounds pb;

		zxFrustum g = r.Frustum();
		g.SetOrigin(r.Near(f, 30.0f) - g.GetAxis()[0] * r.U(0.0f, g.GetFarDistance()));
		frustums.Start();
		for (int s = 0; s < 1500; s++) {
			frustums.Sample(f, r.InFrustum(g));
		}
		std::vector<HalfSpace> hs;
		AddFrustum(hs, g);
		AddSides(hs, f);
		frustums.Exact(f, Vertices(hs));
		frustums.Check(f.ProjectionBounds(g, pb), pb, g.CullPoint(f.GetOrigin()), k);

		const zxWinding w = RandomWinding(r, f);
		windings.Start();
		for (int s = 0; s < 1500; s++) {
			windings.Sample(f, OnWinding(r, w));
		}
		for (int i = 0; i < w.GetNumPoints(); i++) {
			windings.Sample(f, w[i].ToVec3());
		}
		std::vector<HalfSpace> sides;
		AddSides(sides, f);
		windings.Exact(f, PolygonVertices(w, sides));
		windings.Check(f.ProjectionBounds(w, pb), pb, true, k);

		// spheres are given the whole depth of the frustum: check the part inside it
		const zxSphere sphere(r.Near(f, 25.0f), r.U(0.05f, 15.0f));
		spheres.Start();
		for (int s = 0; s < 500; s++) {
			const zxVec3 p = InSphere(r, sphere);
			if (f.ContainsPoint(p)) {
				spheres.Sample(f, p);
			}
		}
		spheres.Check(f.ProjectionBounds(sphere, pb), pb, false, k);
		if (HasFatalFailure()) {
			return;
		}
	}
	EXPECT_LT(frustums.worstSlack, 1e-3);
	EXPECT_LT(windings.worstSlack, 1e-3);
	frustums.Print("frustum");
	windings.Print("winding");
	spheres.Print("sphere");
}

TEST(Frustum, OracleClippedProjectionBounds) {
	Random r(808);
	ProjectionCheck check;
	for (int k = 0; k < CONFIGS; k++) {
		const zxFrustum f = r.Frustum();
		// an interaction: a frustum from a light's origin inside its box
		zxFrustum g = r.Frustum();
		const zxVec3 light = r.Near(f, 30.0f);
		g.SetOrigin(light);
		const zxBox clip(light + r.V(-2.0f, 2.0f), r.V(3.0f, 40.0f), k % 3 ? mat3_identity : r.Axis());
		if (k % 5 == 0) {
			// now and then the view's apex inside the other frustum
			g.SetOrigin(f.GetOrigin() - g.GetAxis()[0] * (g.GetNearDistance() + 1.0f));
		}
		check.Start();
		for (int s = 0; s < 1500; s++) {
			const zxVec3 p = s & 1 ? r.InFrustum(g) : InBox(r, clip, 1.0f);
			if (g.ContainsPoint(p) && clip.ContainsPoint(p)) {
				check.Sample(f, p);
			}
		}
		std::vector<HalfSpace> hs;
		AddFrustum(hs, g);
		AddBox(hs, clip);
		AddSides(hs, f);
		check.Exact(f, Vertices(hs));
		zxBounds pb;
		EXPECT_TRUE(f.ClippedProjectionBounds(g, clip, pb));
		check.Check(true, pb, g.CullPoint(f.GetOrigin()), k);
		if (HasFatalFailure()) {
			return;
		}
	}
	EXPECT_GT(check.visible, CONFIGS / 10);
	check.Print("clipped");
}

TEST(Frustum, ClippingSteps) {
	const zxFrustum g = Standard();
	float fractions[4];
	int planes[4];

	// corner edges leaving a box around the apex: table of box, expected fractions and faces
	struct {
		zxBox box;
		float fraction[4];
		int plane[4];
	} const cases[] = {
		// all through +x, at depth 5 of 10
		{ zxBox(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(5.0f, 100.0f, 100.0f), mat3_identity),
		  { 0.5f, 0.5f, 0.5f, 0.5f },
		  { 2, 2, 2, 2 } },
		// a narrow box: the left corner edges leave through +y, the right ones through -y
		// (|y| = x / 2 reaches 2 at x = 4)
		{ zxBox(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(5.0f, 2.0f, 100.0f), mat3_identity),
		  { 0.4f, 0.4f, 0.4f, 0.4f },
		  { 8, 4, 4, 8 } },
		// off centre: the upper corner edges leave through +z first (z = x / 4 reaches 1 at x = 4)
		{ zxBox(zxVec3(1.0f, 0.0f, -1.0f), zxVec3(5.0f, 100.0f, 2.0f), mat3_identity),
		  { 0.4f, 0.4f, 0.6f, 0.6f },
		  { 32, 32, 2, 2 } },
		// leaving before one unit beyond the near plane: held at (dNear + 1) / dFar
		{ zxBox(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 100.0f, 100.0f), mat3_identity),
		  { 0.3f, 0.3f, 0.3f, 0.3f },
		  { 2, 2, 2, 2 } },
	};
	for (const auto &c : cases) {
		zxFrustumInspector::ClipFrustumToBox(g, c.box, fractions, planes);
		for (int i = 0; i < 4; i++) {
			EXPECT_FLOAT_EQ(fractions[i], c.fraction[i]) << "corner " << i;
			EXPECT_EQ(planes[i], c.plane[i]) << "corner " << i;
		}
	}

	// clipped points: the near corners, and the far corners pulled in towards the apex
	const float pull[4] = { 0.5f, 0.25f, 1.0f, 2.0f };
	zxVec3 corners[8], clipped[8];
	const zxFrustum moved = g.Translate(zxVec3(1.0f, 2.0f, 3.0f));
	moved.ToPoints(corners);
	zxFrustumInspector::ToClippedPoints(moved, pull, clipped);
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(clipped[i].Compare(corners[i], 1e-5f)) << i;
		const zxVec3 expected = moved.GetOrigin() + (corners[4 + i] - moved.GetOrigin()) * pull[i];
		EXPECT_TRUE(clipped[4 + i].Compare(expected, 1e-5f)) << i;
	}

	// an edge wholly inside the side planes comes back unchanged, in the second point set
	const zxVec3 local[8] = { zxVec3(4.0f, 0.0f, 0.0f), zxVec3(8.0f, 1.0f, -1.0f), zxVec3(5.0f, 20.0f, 0.0f),
							  zxVec3(5.0f, -20.0f, 0.0f) };
	zxVec3 world[8];
	for (int i = 0; i < 4; i++) {
		world[i] = local[i] + zxVec3(100.0f, 0.0f, 0.0f);
	}
	zxVec3 start, end;
	int startClip, endClip;
	ASSERT_TRUE(zxFrustumInspector::ClipLine(g, local, world, 0, 1, start, end, startClip, endClip));
	EXPECT_EQ(start, world[0]);
	EXPECT_EQ(end, world[1]);
	EXPECT_EQ(startClip, -1);
	EXPECT_EQ(endClip, -1);
	// from beyond the left plane to inside: the start moves onto the left plane (y = x / 2)
	ASSERT_TRUE(zxFrustumInspector::ClipLine(g, local, world, 2, 0, start, end, startClip, endClip));
	EXPECT_EQ(startClip, 0);
	EXPECT_EQ(endClip, -1);
	EXPECT_EQ(end, world[0]);
	const zxVec3 onPlane = start - zxVec3(100.0f, 0.0f, 0.0f);
	EXPECT_NEAR(onPlane.y, onPlane.x * 0.5f, 1e-4f);
	// across the whole frustum: enters through the left plane, leaves through the right
	ASSERT_TRUE(zxFrustumInspector::ClipLine(g, local, world, 2, 3, start, end, startClip, endClip));
	EXPECT_EQ(startClip, 0);
	EXPECT_EQ(endClip, 1);
	EXPECT_NEAR(start.y, 2.5f, 1e-4f);
	EXPECT_NEAR(end.y, -2.5f, 1e-4f);

	// no cap without a clipped side plane
	zxBounds pb;
	pb.Clear();
	const int cull[4] = { 0, 0, 0, 0 };
	EXPECT_FALSE(zxFrustumInspector::AddCaps(g, corners + 4, cull, zxVec3(5.0f, 0.0f, 0.0f), 0, -1, pb));
	EXPECT_TRUE(pb.IsCleared());
}

// The edge where the +x face of the box meets the left face of the light's frustum (x = y = 4,
// z from -2 to 2) runs between two box edges; a view aimed at its middle from outside sees
// lit points right up to it, in the middle of the view. The bounds from edges only start
// 0.97 further in: nearly half of the view's width (the cross-section spans 2).
TEST(Frustum, ClippedProjectionBoundsReachesBoxFaceEdge) {
	zxFrustum light;
	light.SetOrigin(zxVec3(0.0f, 0.0f, 0.0f));
	light.SetAxis(mat3_identity);
	light.SetSize(1.0f, 10.0f, 10.0f, 10.0f);
	const zxBox lightBox(zxBounds(zxVec3(-1.0f, -1.0f, -2.0f), zxVec3(4.0f, 5.0f, 2.0f)));

	zxFrustum view;
	view.SetOrigin(zxVec3(11.0f, 0.0f, 0.0f));
	zxVec3 dir = zxVec3(4.0f, 4.0f, 0.0f) - view.GetOrigin();
	dir.Normalize();
	view.SetAxis(dir.ToMat3());
	view.SetSize(0.0f, 20.0f, 2.0f, 2.0f);
	ASSERT_TRUE(view.CullPoint(light.GetOrigin()));

	// a lit point just inside both volumes, next to the edge
	const zxVec3 lit(3.999f, 3.998f, 0.0f);
	ASSERT_TRUE(light.ContainsPoint(lit));
	ASSERT_TRUE(lightBox.ContainsPoint(lit));
	zxVec3 seen;
	ASSERT_TRUE(Project(view, lit, seen));
	EXPECT_NEAR(seen.y, 0.0f, 0.01f);

	zxBounds pb;
	ASSERT_TRUE(view.ClippedProjectionBounds(light, lightBox, pb));
	EXPECT_TRUE(pb.ContainsPoint(seen));
	EXPECT_LE(pb[0].y, 1e-3f);
	EXPECT_FLOAT_EQ(pb[1].y, 1.0f);

	zxBounds edges;
	ASSERT_TRUE(zxFrustumInspector::FromEdges(view, light, lightBox, edges));
	EXPECT_FALSE(edges.ContainsPoint(seen));
	EXPECT_GT(edges[0].y, 0.96f);
}

} // namespace
