// The tangent-space generator through a fake mesh of its callbacks: the order of the calls,
// refusals that write nothing, frames against mikk_oracle.py beside this file (planar grids
// with affine texture coordinates, a cube of per-face frames, a fan averaged at its centre),
// a mirrored seam, and frames that stay finite and unit on bad data.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "renderer/MikkTSpace.h"
#include "tests/renderer/ImageTestSupport.h"

namespace {

struct Vec3 {
	double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
Vec3 operator*(Vec3 a, double k) { return { a.x * k, a.y * k, a.z * k }; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
Vec3 Unit(Vec3 a) { return a * (1 / std::sqrt(Dot(a, a))); }
Vec3 V(const float *f) { return { f[0], f[1], f[2] }; }

struct Corner {
	Vec3 xyz, normal;
	double s, t;
};

// What the generator wrote for one corner.
struct Output {
	int basicCalls = 0, fullCalls = 0;
	Vec3 tangent{}, bitangent{};
	float sign = 0, magS = 0, magT = 0;
};

// A mesh as a list of faces of corners, answering the callbacks; failAlloc makes the n-th
// allocation (from 0) fail.
struct FakeMesh {
	std::vector<std::vector<Corner>> faces;
	int numFacesOverride = -2;	   // reported instead of faces.size() unless -2
	int cornersOverride = 0;	   // reported for every face instead of its size unless 0
	int failAlloc = -1;
	bool logCalls = false;
	std::vector<std::string> log;
	int allocs = 0, outstanding = 0;
	std::map<std::pair<int, int>, Output> out;

	static FakeMesh &Of(const SMikkTSpaceContext *ctx) { return *static_cast<FakeMesh *>(ctx->m_pUserData); }
	void Log(const std::string &line) {
		if (logCalls) {
			log.push_back(line);
		}
	}
	static std::string At(const char *what, int f, int v) { return std::string(what) + " " + std::to_string(f) + " " + std::to_string(v); }

	static void *Alloc(const SMikkTSpaceContext *ctx, int bytes) {
		FakeMesh &m = Of(ctx);
		if (m.allocs++ == m.failAlloc) {
			return nullptr;
		}
		m.outstanding++;
		return malloc(bytes);
	}
	static void Free(const SMikkTSpaceContext *ctx, void *p) {
		Of(ctx).outstanding--;
		free(p);
	}
	static int NumFaces(const SMikkTSpaceContext *ctx) {
		FakeMesh &m = Of(ctx);
		m.Log("faces");
		return m.numFacesOverride != -2 ? m.numFacesOverride : static_cast<int>(m.faces.size());
	}
	static int NumVerts(const SMikkTSpaceContext *ctx, int f) {
		FakeMesh &m = Of(ctx);
		m.Log("verts " + std::to_string(f));
		return m.cornersOverride != 0 ? m.cornersOverride : static_cast<int>(m.faces[f].size());
	}
	static void Position(const SMikkTSpaceContext *ctx, float o[3], int f, int v) {
		FakeMesh &m = Of(ctx);
		m.Log(At("pos", f, v));
		const Vec3 &p = m.faces[f][v].xyz;
		o[0] = float(p.x), o[1] = float(p.y), o[2] = float(p.z);
	}
	static void Normal(const SMikkTSpaceContext *ctx, float o[3], int f, int v) {
		FakeMesh &m = Of(ctx);
		m.Log(At("normal", f, v));
		const Vec3 &n = m.faces[f][v].normal;
		o[0] = float(n.x), o[1] = float(n.y), o[2] = float(n.z);
	}
	static void TexCoord(const SMikkTSpaceContext *ctx, float o[2], int f, int v) {
		FakeMesh &m = Of(ctx);
		m.Log(At("st", f, v));
		o[0] = float(m.faces[f][v].s), o[1] = float(m.faces[f][v].t);
	}
	static void Basic(const SMikkTSpaceContext *ctx, const float t[3], float sign, int f, int v) {
		FakeMesh &m = Of(ctx);
		m.Log(At("basic", f, v));
		Output &o = m.out[{ f, v }];
		o.basicCalls++;
		o.tangent = V(t);
		o.sign = sign;
	}
	static void Full(const SMikkTSpaceContext *ctx, const float t[3], const float b[3], float magS, float magT, bool, int f, int v) {
		FakeMesh &m = Of(ctx);
		m.Log(At("full", f, v));
		Output &o = m.out[{ f, v }];
		o.fullCalls++;
		o.tangent = V(t);
		o.bitangent = V(b);
		o.magS = magS;
		o.magT = magT;
	}

	SMikkTSpaceInterface callbacks = { Alloc, Free, NumFaces, NumVerts, Position, Normal, TexCoord, Basic, Full };

	bool Run() {
		SMikkTSpaceContext ctx = { &callbacks, this };
		const bool ok = genTangSpaceDefault(&ctx);
		EXPECT_EQ(outstanding, 0) << "scratch not freed";
		return ok;
	}
};

// An n x n grid of quads over P = x u + y v, x, y in [x0, x0 + n], normal u x v, each quad
// two triangles (or one quad face); st from the function.
template<class st_t>
FakeMesh Grid(int n, Vec3 u, Vec3 v, st_t st, bool quads = false, double x0 = 0) {
	FakeMesh m;
	const Vec3 normal = Unit(Cross(u, v));
	auto corner = [&](double x, double y) {
		const std::pair<double, double> c = st(x, y);
		return Corner{ u * x + v * y, normal, c.first, c.second };
	};
	for (int j = 0; j < n; j++) {
		for (int i = 0; i < n; i++) {
			const double x = x0 + i, y = j;
			const Corner a = corner(x, y), b = corner(x + 1, y), c = corner(x + 1, y + 1), d = corner(x, y + 1);
			if (quads) {
				m.faces.push_back({ a, b, c, d });
			} else {
				m.faces.push_back({ a, b, c });
				m.faces.push_back({ a, c, d });
			}
		}
	}
	return m;
}

void ExpectNear(Vec3 got, Vec3 want, double tolerance, const std::string &what) {
	EXPECT_NEAR(got.x, want.x, tolerance) << what;
	EXPECT_NEAR(got.y, want.y, tolerance) << what;
	EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// The oracle's lines for the cases: T, B, O, sign, |dP/ds|, |dP/dt|.
struct Expected {
	Vec3 t, b, o;
	double sign, magS, magT;
};
std::vector<Expected> Oracle(const std::vector<std::string> &cases) {
	std::string cmd = "python3 " NORV_SOURCE_ROOT "tests/renderer/mikk_oracle.py";
	for (const std::string &c : cases) {
		cmd += " " + c;
	}
	int status = -1;
	const std::string text = RunCommand(cmd, &status);
	EXPECT_EQ(status, 0) << text;
	std::istringstream in(text);
	std::vector<Expected> rows(cases.size());
	for (Expected &e : rows) {
		in >> e.t.x >> e.t.y >> e.t.z >> e.b.x >> e.b.y >> e.b.z >> e.o.x >> e.o.y >> e.o.z >> e.sign >> e.magS >> e.magT;
	}
	EXPECT_TRUE(in) << text;
	return rows;
}

std::string Numbers(const char *kind, const std::vector<double> &values) {
	std::ostringstream s;
	s.precision(17);
	s << kind;
	for (double v : values) {
		s << "," << v;
	}
	return s.str();
}

// [SECTION] Calls and refusals

TEST(MikkTSpaceCalls, ReadsEveryCornerOnceThenWritesEveryCornerOnceWithTheFullCallbackNull) {
	FakeMesh m = Grid(1, { 1, 0, 0 }, { 0, 1, 0 }, [](double x, double y) { return std::make_pair(x, y); });
	m.faces.push_back({ { { 0, 0, 1 }, { 0, 0, 1 }, 0, 0 }, { { 1, 0, 1 }, { 0, 0, 1 }, 1, 0 }, { { 1, 1, 1 }, { 0, 0, 1 }, 1, 1 }, { { 0, 1, 1 }, { 0, 0, 1 }, 0, 1 } });
	m.callbacks.m_setTSpace = nullptr;
	m.logCalls = true;
	ASSERT_TRUE(m.Run());

	std::vector<std::string> expected = { "faces" };
	for (size_t f = 0; f < m.faces.size(); f++) {
		expected.push_back("verts " + std::to_string(f));
	}
	for (size_t f = 0; f < m.faces.size(); f++) {
		for (size_t v = 0; v < m.faces[f].size(); v++) {
			for (const char *what : { "pos", "normal", "st" }) {
				expected.push_back(FakeMesh::At(what, int(f), int(v)));
			}
		}
	}
	for (size_t f = 0; f < m.faces.size(); f++) {
		for (size_t v = 0; v < m.faces[f].size(); v++) {
			expected.push_back(FakeMesh::At("basic", int(f), int(v)));
		}
	}
	EXPECT_EQ(m.log, expected);
	EXPECT_EQ(m.out.size(), 10u);
	for (const auto &o : m.out) {
		EXPECT_EQ(o.second.basicCalls, 1);
		EXPECT_EQ(o.second.fullCalls, 0);
	}
}

TEST(MikkTSpaceCalls, RefusalsReturnFalseAndWriteNothing) {
	const FakeMesh grid = Grid(2, { 1, 0, 0 }, { 0, 1, 0 }, [](double x, double y) { return std::make_pair(x, y); }, true);
	int allocsOfASuccess = 0;
	{
		FakeMesh m = grid;
		ASSERT_TRUE(m.Run());
		allocsOfASuccess = m.allocs;
		ASSERT_GT(allocsOfASuccess, 0);
	}
	struct Case {
		const char *name;
		void (*spoil)(FakeMesh &, int);
		int variants;
	};
	const Case cases[] = {
		{ "allocation n fails", [](FakeMesh &m, int n) { m.failAlloc = n; }, allocsOfASuccess },
		{ "negative face count", [](FakeMesh &m, int) { m.numFacesOverride = -1; }, 1 },
		{ "face of two corners", [](FakeMesh &m, int) { m.faces[3].pop_back(), m.faces[3].pop_back(); }, 1 },
		{ "face of five corners", [](FakeMesh &m, int) { m.faces[1].push_back(m.faces[1][0]); }, 1 },
		{ "corners of INT_MAX faces", [](FakeMesh &m, int) { m.numFacesOverride = INT_MAX; }, 1 },
		{ "corners of 2^29 quads", [](FakeMesh &m, int) { m.numFacesOverride = 1 << 29; m.cornersOverride = 4; }, 1 },
		// Passes a first check of three corners a face; found out while counting.
		{ "corners of 9M quads", [](FakeMesh &m, int) { m.numFacesOverride = 9000000; m.cornersOverride = 4; }, 1 },
		{ "no position callback", [](FakeMesh &m, int) { m.callbacks.m_getPosition = nullptr; }, 1 },
		{ "no allocator", [](FakeMesh &m, int) { m.callbacks.m_alloc = nullptr; }, 1 },
	};
	for (const Case &c : cases) {
		for (int n = 0; n < c.variants; n++) {
			SCOPED_TRACE(testing::Message() << c.name << " " << n);
			FakeMesh m = grid;
			c.spoil(m, n);
			EXPECT_FALSE(m.Run());
			EXPECT_TRUE(m.out.empty());
		}
	}
	FakeMesh none;
	EXPECT_TRUE(none.Run());
	EXPECT_TRUE(none.out.empty());
}

// [SECTION] Frames

TEST(MikkTSpaceFrames, AffineGridsGiveTheDerivativesOfPositionAlongSAndT) {
	struct Case {
		const char *name;
		Vec3 u, v;
		double a, b, c, d;
		bool quads;
	};
	const double r = std::sqrt(0.5);
	const Case cases[] = {
		{ "plain", { 1, 0, 0 }, { 0, 1, 0 }, 0.25, 0, 0, 0.25, false },
		{ "rotated and scaled", { 1, 0, 0 }, { 0, 1, 0 }, 0.3 * r, -0.3 * r, 0.1 * r, 0.1 * r, false },
		{ "sheared", { 1, 0, 0 }, { 0, 1, 0 }, 0.2, 0.15, 0, 0.5, false },
		{ "mirrored", { 1, 0, 0 }, { 0, 1, 0 }, -0.2, 0, 0.05, 0.3, false },
		{ "tilted plane, sheared", { 0.6, 0, 0.8 }, { 0, 1, 0 }, 0.4, 0.1, -0.2, 0.3, false },
		{ "tilted plane, mirrored quads", { 0, 0.8, 0.6 }, { 1, 0, 0 }, 0.1, 0.2, 0.3, -0.1, true },
	};
	std::vector<std::string> args;
	for (const Case &c : cases) {
		args.push_back(Numbers("affine", { c.u.x, c.u.y, c.u.z, c.v.x, c.v.y, c.v.z, c.a, c.b, c.c, c.d }));
	}
	const std::vector<Expected> want = Oracle(args);
	for (size_t i = 0; i < std::size(cases); i++) {
		const Case &c = cases[i];
		SCOPED_TRACE(c.name);
		FakeMesh m = Grid(6, c.u, c.v, [&](double x, double y) { return std::make_pair(c.a * x + c.b * y + 0.5, c.c * x + c.d * y - 2); }, c.quads);
		ASSERT_TRUE(m.Run());
		ASSERT_EQ(m.out.size(), m.faces.size() * (c.quads ? 4 : 3));
		const Vec3 n = Unit(Cross(c.u, c.v));
		for (const auto &o : m.out) {
			const std::string at = "corner " + std::to_string(o.first.first) + " " + std::to_string(o.first.second);
			ExpectNear(o.second.tangent, want[i].t, 1e-4, at + " tangent");
			ExpectNear(o.second.bitangent, want[i].b, 1e-4, at + " bitangent");
			ExpectNear(Cross(n, o.second.tangent) * o.second.sign, want[i].o, 1e-4, at + " sign x (N x T)");
			EXPECT_EQ(o.second.sign, want[i].sign) << at;
			EXPECT_NEAR(o.second.magS, want[i].magS, 1e-4 * want[i].magS) << at;
			EXPECT_NEAR(o.second.magT, want[i].magT, 1e-4 * want[i].magT) << at;
		}
	}
}

// 24 vertices, 12 triangles, a normal per face; the faces' texture axes differ, one mirrored.
FakeMesh Cube(bool quads) {
	struct Side {
		Vec3 n, u, v; // u x v = n
		bool mirrored;
	};
	const Side sides[] = {
		{ { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, false }, { { -1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, false },
		{ { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 0 }, true }, { { 0, -1, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, false },
		{ { 0, 0, 1 }, { 1, 0, 0 }, { 0, 1, 0 }, false }, { { 0, 0, -1 }, { 0, 1, 0 }, { 1, 0, 0 }, false },
	};
	FakeMesh m;
	for (const Side &s : sides) {
		const double su = s.mirrored ? -1 : 1;
		Corner c[4];
		const double corners[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
		for (int k = 0; k < 4; k++) {
			const double a = corners[k][0], b = corners[k][1];
			// texture axes turned against the face's, so the frame is not just u, v
			c[k] = { s.n * 8 + s.u * (8 * a) + s.v * (8 * b), s.n, 0.5 + su * 0.3 * (a + b), 0.5 + 0.2 * (b - a) };
		}
		if (quads) {
			m.faces.push_back({ c[0], c[1], c[2], c[3] });
		} else {
			m.faces.push_back({ c[0], c[1], c[2] });
			m.faces.push_back({ c[0], c[2], c[3] });
		}
	}
	return m;
}

TEST(MikkTSpaceFrames, CubeFramesAreOrthonormalAndEachFacesOwn) {
	const FakeMesh tris = Cube(false);
	std::vector<std::string> args;
	for (const std::vector<Corner> &f : tris.faces) {
		std::vector<double> v;
		for (const Corner &c : f) {
			v.insert(v.end(), { c.xyz.x, c.xyz.y, c.xyz.z, c.s, c.t });
		}
		v.insert(v.end(), { f[0].normal.x, f[0].normal.y, f[0].normal.z });
		args.push_back(Numbers("tri", v));
	}
	const std::vector<Expected> want = Oracle(args);
	for (bool quads : { false, true }) {
		SCOPED_TRACE(quads ? "quads" : "triangles");
		FakeMesh m = Cube(quads);
		ASSERT_TRUE(m.Run());
		ASSERT_EQ(m.out.size(), quads ? 24u : 36u);
		for (const auto &o : m.out) {
			const int face = o.first.first, side = quads ? face : face / 2;
			const Expected &e = want[2 * side]; // both triangles of a side have its frame
			const Vec3 n = m.faces[face][0].normal, t = o.second.tangent, b = o.second.bitangent;
			const std::string at = "corner " + std::to_string(face) + " " + std::to_string(o.first.second);
			EXPECT_NEAR(Dot(t, t), 1, 1e-3) << at;
			EXPECT_NEAR(Dot(t, n), 0, 1e-3) << at;
			EXPECT_NEAR(Dot(b, n), 0, 1e-3) << at;
			EXPECT_NEAR(Dot(b, t), 0, 1e-3) << at; // this cube's texture axes are perpendicular
			ExpectNear(t, e.t, 1e-3, at + " tangent");
			ExpectNear(b, e.b, 1e-3, at + " bitangent");
			EXPECT_EQ(o.second.sign, e.sign) << at;
		}
	}
	EXPECT_EQ(want[4].sign, -1); // the mirrored side
}

TEST(MikkTSpaceFrames, AVertexAveragesItsTrianglesWeightedByTheirAngles) {
	// A raised centre in a ring of unequal angles, st curved so that each triangle has its
	// own derivatives; the centre is one vertex of five corners.
	const double pi = std::acos(-1.0);
	const Corner centre = { { 0, 0, 0.6 }, Unit({ 0.1, 0.2, 1 }), 0, 0 };
	const double degrees[] = { 0, 50, 130, 200, 290 }, radii[] = { 1, 1.3, 0.8, 1.1, 0.9 };
	std::vector<Corner> ring;
	std::vector<double> args = { centre.xyz.x, centre.xyz.y, centre.xyz.z, centre.s, centre.t, centre.normal.x, centre.normal.y, centre.normal.z };
	for (int i = 0; i < 5; i++) {
		const double x = radii[i] * std::cos(degrees[i] * pi / 180), y = radii[i] * std::sin(degrees[i] * pi / 180);
		ring.push_back({ { x, y, 0 }, { 0, 0, 1 }, x + 0.3 * y * y, y + 0.2 * x * x });
		args.insert(args.end(), { x, y, 0.0, ring.back().s, ring.back().t });
	}
	const Expected want = Oracle({ Numbers("fan", args) })[0];
	FakeMesh m;
	for (int i = 0; i < 5; i++) {
		m.faces.push_back({ centre, ring[i], ring[(i + 1) % 5] });
	}
	ASSERT_TRUE(m.Run());
	for (int f = 0; f < 5; f++) {
		SCOPED_TRACE(testing::Message() << "face " << f);
		const Output &o = m.out[{ f, 0 }];
		ExpectNear(o.tangent, want.t, 1e-4, "tangent");
		ExpectNear(o.bitangent, want.b, 1e-4, "bitangent");
		EXPECT_EQ(o.sign, want.sign);
		EXPECT_NEAR(o.magS, want.magS, 1e-4);
		EXPECT_NEAR(o.magT, want.magT, 1e-4);
	}
}

TEST(MikkTSpaceFrames, AMirroredSeamFlipsTheSignAcrossIt) {
	// s = |x| over x in [-3, 3]: the seam's vertices are shared by both sides, bit for bit.
	FakeMesh m = Grid(6, { 1, 0, 0 }, { 0, 1, 0 }, [](double x, double y) { return std::make_pair(std::fabs(x) * 0.25, y * 0.25); }, false, -3);
	ASSERT_TRUE(m.Run());
	int left = 0, right = 0;
	for (const auto &o : m.out) {
		const std::vector<Corner> &f = m.faces[o.first.first];
		const bool isLeft = f[0].xyz.x + f[1].xyz.x + f[2].xyz.x < 0;
		(isLeft ? left : right)++;
		const std::string at = "corner " + std::to_string(o.first.first) + " " + std::to_string(o.first.second);
		EXPECT_EQ(o.second.sign, isLeft ? -1 : 1) << at;
		ExpectNear(o.second.tangent, { isLeft ? -1.0 : 1.0, 0, 0 }, 1e-4, at + " tangent");
		ExpectNear(o.second.bitangent, { 0, 1, 0 }, 1e-4, at + " bitangent");
	}
	EXPECT_EQ(left, 108);
	EXPECT_EQ(right, 108);
}

// [SECTION] Bad data

TEST(MikkTSpaceBadData, EveryCornerGetsAFiniteUnitTangentInItsNormalsPlane) {
	const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
	const Vec3 up = { 0, 0, 1 };
	struct Case {
		const char *name;
		std::vector<std::vector<Corner>> faces;
		bool normalsUsable;
	};
	const Case cases[] = {
		{ "NaN and infinite positions", { { { { nan, 0, 0 }, up, 0, 0 }, { { 1, inf, 0 }, up, 1, 0 }, { { 0, 1, -inf }, up, 0, 1 } } }, true },
		{ "zero-area triangle", { { { { 1, 1, 0 }, up, 0, 0 }, { { 1, 1, 0 }, up, 1, 0 }, { { 1, 1, 0 }, up, 0, 1 } } }, true },
		{ "zero texture area", { { { { 0, 0, 0 }, up, 0.5, 0.5 }, { { 1, 0, 0 }, up, 0.5, 0.5 }, { { 0, 1, 0 }, up, 0.5, 0.5 } } }, true },
		{ "texture on a line", { { { { 0, 0, 0 }, up, 0, 0 }, { { 1, 0, 0 }, up, 1, 1 }, { { 0, 1, 0 }, up, 2, 2 } } }, true },
		{ "huge values", { { { { 3e38, 0, 0 }, up, -3e38, 0 }, { { -3e38, 3e38, 0 }, up, 3e38, 1 }, { { 0, -3e38, 0 }, up, 0, 3e38 } } }, true },
		{ "texture coordinates NaN", { { { { 0, 0, 0 }, up, nan, 0 }, { { 1, 0, 0 }, up, 1, nan }, { { 0, 1, 0 }, up, 0, 1 } } }, true },
		{ "degenerate quad half", { { { { 0, 0, 0 }, up, 0, 0 }, { { 1, 0, 0 }, up, 1, 0 }, { { 1, 0, 0 }, up, 1, 0 }, { { 0, 1, 0 }, up, 0, 1 } } }, true },
		{ "zero and NaN normals", { { { { 0, 0, 0 }, { 0, 0, 0 }, 0, 0 }, { { 1, 0, 0 }, { nan, 0, 0 }, 1, 0 }, { { 0, 1, 0 }, { inf, 0, 0 }, 0, 1 } } }, false },
		{ "tangent along the normal", { { { { 0, 0, 0 }, { 1, 0, 0 }, 0, 0 }, { { 1, 0, 0 }, { 1, 0, 0 }, 1, 0 }, { { 0, 1, 0 }, { 1, 0, 0 }, 0, 1 } } }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		FakeMesh m;
		m.faces = c.faces;
		ASSERT_TRUE(m.Run());
		size_t corners = 0;
		for (const std::vector<Corner> &f : c.faces) {
			corners += f.size();
		}
		ASSERT_EQ(m.out.size(), corners);
		for (const auto &o : m.out) {
			const Output &out = o.second;
			const std::string at = "corner " + std::to_string(o.first.first) + " " + std::to_string(o.first.second);
			EXPECT_EQ(out.basicCalls, 1) << at;
			EXPECT_NEAR(Dot(out.tangent, out.tangent), 1, 1e-5) << at;
			EXPECT_NEAR(Dot(out.bitangent, out.bitangent), 1, 1e-5) << at;
			EXPECT_TRUE(out.sign == 1 || out.sign == -1) << at;
			EXPECT_TRUE(std::isfinite(out.magS) && std::isfinite(out.magT)) << at;
			if (c.normalsUsable) {
				EXPECT_NEAR(Dot(out.tangent, Unit(c.faces[o.first.first][o.first.second].normal)), 0, 1e-5) << at;
			}
		}
	}
}

} // namespace
