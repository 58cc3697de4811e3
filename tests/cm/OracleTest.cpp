// The collision queries against two oracles: the reference of CollisionReference.h on the
// script-made maps (patches included), and an exact swept separating-axis test against the
// raw brushes of the brush-only maps. Random queries from fixed seeds; a disagreement
// prints its seed and query.

#include "tests/cm/CollisionReference.h"
#include "tests/cm/CollisionTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "zxlib/math/Angles.h"
#include "zxlib/math/Random.h"

namespace cmtest {
namespace {

// Fires seeded random translations, rotations, contact and position queries at the collision
// manager and checks each answer by independent means. Shapes and brushes are turned into Convex
// polytopes, on which Depth measures overlap at one place and SweepTimes finds when a straight
// move makes contact. A test loads a map, draws a shape and a start clear of the brushes, runs the
// query and hands disagreements to a local Failures, which reports them when the test ends. The
// map is freed only after the last query on it, since the reference and the queries work on the
// loaded model. Each test also demands a minimum share of hits, so that it cannot pass by testing
// empty space.
std::string Text(const zxVec3 &v) {
	char buffer[96];
	snprintf(buffer, sizeof(buffer), "(%.3f %.3f %.3f)", v.x, v.y, v.z);
	return buffer;
}

std::string Text(const zxMat3 &m) { return Text(m[0]) + Text(m[1]) + Text(m[2]); }

// [SECTION] convex shapes and the separating-axis test

struct Convex {
	// For a brush, a corner is stored once for each face that meets there. The repeats do no harm,
	// because the vertices serve only to find extremes along an axis.
	std::vector<zxVec3> verts;
	// Empty for a point, which then depends on the other convex and the fixed axes of ForEachAxis
	// for its tests.
	std::vector<zxVec3> normals;  // unit face normals
	std::vector<zxVec3> edgeDirs; // unit edge directions, each once (up to sign)
	zxBounds bounds;
	int contents = 0;
};

// Keeps one of each set of parallel directions, opposite ones included, since an axis and its
// negative separate the same shapes. The limit 0.99999 merges directions within about a quarter of
// a degree. Merging matters because the edge pairs in ForEachAxis grow with the product of both
// lists.
void AddDirection(std::vector<zxVec3> &dirs, zxVec3 d) {
	if (d.Normalize() < 1e-6f) {
		return;
	}
	for (const zxVec3 &e : dirs) {
		if (fabsf(e * d) > 0.99999f) {
			return;
		}
	}
	dirs.push_back(d);
}

// The polytope of planes whose normals point out of it.
Convex ConvexFromPlanes(const std::vector<zxPlane> &planes) {
	Convex c;
	c.bounds.Clear();
	for (size_t s = 0; s < planes.size(); s++) {
		zxWinding w;
		// Starts from a huge polygon on the plane and cuts it with the other planes. They are
		// negated because clipping keeps the front side, while the inside of the polytope lies
		// behind its outward normals.
		w.BaseForPlane(-planes[s]);
		for (size_t j = 0; j < planes.size() && w.GetNumPoints(); j++) {
			if (j != s) {
				w.ClipInPlace(-planes[j], 0.0f);
			}
		}
		// A plane that touches the polytope at most along an edge or at a corner leaves no face,
		// so its normal is not kept as an axis.
		if (w.GetNumPoints() < 3) {
			continue;
		}
		c.normals.push_back(planes[s].Normal());
		for (int k = 0; k < w.GetNumPoints(); k++) {
			c.verts.push_back(w[k].ToVec3());
			c.bounds.AddPoint(w[k].ToVec3());
			// An edge is met again from the neighbouring face, running the other way; AddDirection
			// drops the second one.
			AddDirection(c.edgeDirs, w[(k + 1) % w.GetNumPoints()].ToVec3() - w[k].ToVec3());
		}
	}
	return c;
}

// A trace model (or a point) placed at origin with axis.
Convex ConvexFromTrm(const zxTraceModel *trm, const zxMat3 &axis, const zxVec3 &origin) {
	Convex c;
	c.bounds.Clear();
	// A null trace model means a point: one vertex, no normals and no edges.
	if (!trm) {
		c.verts.push_back(origin);
		c.bounds.AddPoint(origin);
		return c;
	}
	for (int i = 0; i < trm->numVerts; i++) {
		c.verts.push_back(trm->verts[i] * axis + origin);
		c.bounds.AddPoint(c.verts.back());
	}
	for (int i = 0; i < trm->numPolys; i++) {
		AddDirection(c.normals, trm->polys[i].normal * axis);
	}
	// Trace model edges are numbered from 1, so the loop includes numEdges and skips entry 0.
	for (int i = 1; i <= trm->numEdges; i++) {
		AddDirection(c.edgeDirs, (trm->verts[trm->edges[i].v[1]] - trm->verts[trm->edges[i].v[0]]) * axis);
	}
	return c;
}

// A convex turned by a rotation.
Convex Rotated(const Convex &c, const zxRotation &rotation) {
	Convex out = c;
	const zxMat3 &m = rotation.ToMat3();
	out.bounds.Clear();
	for (zxVec3 &v : out.verts) {
		// Vertices turn about the origin of the rotation, whereas normals and edge directions
		// below take only the matrix, as they have no position. The bounds are built anew from the
		// turned vertices, because a turned box is no longer aligned with the axes.
		v = v * rotation;
		out.bounds.AddPoint(v);
	}
	for (zxVec3 &n : out.normals) {
		n = n * m;
	}
	for (zxVec3 &e : out.edgeDirs) {
		e = e * m;
	}
	return out;
}

// The farthest a vertex of the convex lies from the axis of the rotation.
float RadiusAbout(const Convex &c, const zxRotation &rotation) {
	float radius = 0.0f;
	for (const zxVec3 &v : c.verts) {
		const zxVec3 d = v - rotation.GetOrigin();
		// Taking away the part of d along the axis leaves the distance from the axis, which relies
		// on GetVec() being of unit length. Radius times angle in radians is then the path of the
		// farthest vertex: radius 10 turned by 90 degrees travels about 15.7 units.
		radius = std::max(radius, (d - rotation.GetVec() * (d * rotation.GetVec())).Length());
	}
	return radius;
}

// Gives the interval the convex covers along u. It is in map units only when u has unit length,
// which the axes from ForEachAxis have.
void Project(const Convex &c, const zxVec3 &u, float &lo, float &hi) {
	lo = std::numeric_limits<float>::infinity();
	hi = -lo;
	for (const zxVec3 &v : c.verts) {
		const float d = v * u;
		lo = std::min(lo, d);
		hi = std::max(hi, d);
	}
}

// Two convex shapes are apart exactly when their projections are apart on a face normal of either
// one or on the cross product of an edge of each, so visiting these axes decides the matter. The
// visitor cannot end the walk; one that is done has to ignore the remaining calls.
template<typename Visit>
void ForEachAxis(const Convex &a, const Convex &b, Visit visit) {
	for (const zxVec3 &n : a.normals) {
		visit(n);
	}
	for (const zxVec3 &n : b.normals) {
		visit(n);
	}
	for (const zxVec3 &ea : a.edgeDirs) {
		for (const zxVec3 &eb : b.edgeDirs) {
			zxVec3 u = ea.Cross(eb);
			// Almost parallel edges have a cross product too short to give a reliable direction,
			// and they need no axis of their own.
			if (u.Normalize() > 1e-4f) {
				visit(u);
			}
		}
	}
	// a point or a flat shape against a box-like brush still needs the brush's axes
	static const zxVec3 axial[3] = { zxVec3(1, 0, 0), zxVec3(0, 1, 0), zxVec3(0, 0, 1) };
	for (const zxVec3 &u : axial) {
		visit(u);
	}
}

// How deep a overlaps b (negative: how far apart they are along the best axis).
float Depth(const Convex &a, const Convex &b) {
	float depth = std::numeric_limits<float>::infinity();
	ForEachAxis(a, b, [&](const zxVec3 &u) {
		float alo, ahi, blo, bhi;
		Project(a, u, alo, ahi);
		Project(b, u, blo, bhi);
		// The smaller of the two ways to push the intervals apart. With a at 0 to 4 and b at 3 to
		// 10 the values are 1 and 10, so the depth is 1; with b at 6 to 10 it is -2. The minimum
		// over the axes is the least overlap or, when negative, the widest gap, which is never
		// more than the true distance.
		depth = std::min(depth, std::min(ahi - blo, bhi - alo));
	});
	return depth;
}

// The times t in [0, 1] at which a moved by t * move comes closer to b than margin along
// every axis (b's projections widened by margin); false when never.
bool SweepTimes(const Convex &a, const zxVec3 &move, const Convex &b, float margin, float &enter, float &exit) {
	// The range begins as the whole move and each axis narrows it. The outputs are meaningful only
	// when the result is true, since a miss leaves them half narrowed.
	enter = 0.0f;
	exit = 1.0f;
	bool hit = true;
	ForEachAxis(a, b, [&](const zxVec3 &u) {
		if (!hit) {
			return;
		}
		float alo, ahi, blo, bhi;
		Project(a, u, alo, ahi);
		Project(b, u, blo, bhi);
		blo -= margin;
		bhi += margin;
		const float s = move * u;
		// With no movement along the axis the intervals overlap during the whole move or not at
		// all, and dividing by s would be meaningless.
		if (fabsf(s) < 1e-9f) {
			hit = alo < bhi && ahi > blo;
			return;
		}
		// With a at 0 to 2, b at 10 to 14 and s = 20, contact lasts from (10 - 2) / 20 = 0.4 to
		// (14 - 0) / 20 = 0.7. A margin of 1 makes that 0.35 to 0.75. Moving backwards yields the
		// two times in reverse, hence the swap.
		float t0 = (blo - ahi) / s, t1 = (bhi - alo) / s;
		if (t0 > t1) {
			std::swap(t0, t1);
		}
		enter = std::max(enter, t0);
		exit = std::min(exit, t1);
		// Strictly less, so shapes that merely touch for an instant do not count as meeting.
		hit = enter < exit;
	});
	return hit;
}

// [SECTION] random queries

struct Shape {
	std::string name;
	zxTraceModel trm;
	bool point = false;
	// Null makes the queries trace a point. Otherwise the pointer leads into this Shape, which has
	// to outlive its use.
	const zxTraceModel *Trm() const { return point ? nullptr : &trm; }
};

// Each component lies within range of zero on its own, so the vectors fill a cube; callers that
// want a direction normalize the result.
zxVec3 RandomVec(zxRandom &r, float range) {
	return zxVec3(r.CRandomFloat() * range, r.CRandomFloat() * range, r.CRandomFloat() * range);
}

zxMat3 RandomAxis(zxRandom &r) {
	return zxAngles(r.CRandomFloat() * 180.0f, r.CRandomFloat() * 180.0f, r.CRandomFloat() * 180.0f).ToMat3();
}

// A box, an octahedron, an 8-sided cylinder, a polygon or a point, of a random size.
Shape RandomShape(zxRandom &r) {
	Shape s;
	// From 4 to 32. The bounds are deliberately uneven about the origin: a size of 10 gives (-10
	// -7 -5) to (8 10 15), so mistakes in handling an off-centre shape can show.
	const float size = 4.0f + r.RandomFloat() * 28.0f;
	const zxBounds bounds(zxVec3(-size, -size * 0.7f, -size * 0.5f), zxVec3(size * 0.8f, size, size * 1.5f));
	switch (r.RandomInt(5)) {
	case 0:
		s.name = "box";
		s.trm.SetupBox(bounds);
		break;
	case 1:
		s.name = "octahedron";
		s.trm.SetupOctahedron(bounds);
		break;
	case 2:
		s.name = "cylinder";
		s.trm.SetupCylinder(bounds, 8);
		break;
	case 3: {
		s.name = "polygon";
		// 3 to 6 corners, which fit in the 8 points, evenly spaced on a circle in the plane z = 0.
		// The shape has no thickness.
		const int n = 3 + r.RandomInt(4);
		zxVec3 points[8];
		for (int i = 0; i < n; i++) {
			const float a = 2.0f * zxMath::PI * i / n;
			points[i].Set(cosf(a) * size, sinf(a) * size, 0.0f);
		}
		s.trm.SetupPolygon(points, n);
		break;
	}
	default:
		s.name = "point";
		// The trace model stays without a setup here, so code has to go through Trm() or test
		// point before reading trm.
		s.point = true;
		break;
	}
	return s;
}

std::string ShapeText(const Shape &s) {
	if (s.point) {
		return "point";
	}
	return s.name + " " + Text(s.trm.bounds[0]) + "-" + Text(s.trm.bounds[1]);
}

// A point within reach of the bounds of a random one of the brushes.
zxVec3 NearBrush(zxRandom &r, const std::vector<Convex> &brushes, float reach) {
	// The list must not be empty, as an entry is picked from it. A brush from 0 to 8 with a reach
	// of 24 has half = 4 + 24 = 28 around the centre 4, so each coordinate falls between -24 and
	// 32.
	const zxBounds &b = brushes[r.RandomInt(static_cast<int>(brushes.size()))].bounds;
	const zxVec3 half = b[1] - b.GetCenter() + zxVec3(reach, reach, reach);
	const zxVec3 offset = RandomVec(r, 1.0f);
	return b.GetCenter() + zxVec3(offset.x * half.x, offset.y * half.y, offset.z * half.z);
}

// Disagreements: each is printed; more than allowed of them fail the test.
struct Failures {
	// Counts each disagreement, though only the first 12 texts are kept to hold the output down.
	int count = 0;
	// With the default of 0 a single disagreement fails the test; up to a higher number they would
	// just be printed as known.
	int allowed = 0;
	std::vector<std::string> messages;
	void Add(const std::string &what) {
		count++;
		if (messages.size() < 12) {
			messages.push_back(what);
		}
	}
	// Reporting happens when the object goes out of scope, thus after the summary line of the test
	// and also when an ASSERT leaves the test early.
	~Failures() {
		for (const std::string &m : messages) {
			if (count > allowed) {
				ADD_FAILURE() << m;
			} else {
				printf("[ known    ] %s\n", m.c_str());
			}
		}
		EXPECT_LE(count, allowed);
	}
};

// [SECTION] the fixture

class CollisionOracle : public CollisionTest {
protected:
	// Loads a script-made map (with its .proc when there is one).
	std::unique_ptr<zxMapFile> LoadScriptMap(const std::string &name) {
		fs.AddFile("maps/" + name + ".map", ReadDisk(NORV_CM_MAPS_DIR "maps/" + name + ".map"), 5);
		const std::string proc = ReadDisk(NORV_CM_MAPS_DIR "maps/" + name + ".proc");
		// The .proc is optional: without text for it no file is registered, and the map is loaded
		// alone.
		if (!proc.empty()) {
			fs.AddFile("maps/" + name + ".proc", proc);
		}
		// The caller owns the parsed map. The geometry tests read the raw brushes from it,
		// independently of the model that LoadMap builds.
		std::unique_ptr<zxMapFile> map = MapFromFile("maps/" + name + ".map");
		cm.LoadMap(map.get());
		return map;
	}

	// The brushes of a model as polytopes (model space).
	static std::vector<Convex> ModelBrushes(const cmref::Reference &ref) {
		std::vector<Convex> out;
		for (const cm_brush_t *b : ref.Brushes()) {
			std::vector<zxPlane> planes(b->planes, b->planes + b->numPlanes);
			out.push_back(ConvexFromPlanes(planes));
			out.back().contents = b->contents;
		}
		return out;
	}

	// A start whose shape lies at least clearance from every brush, inside bounds.
	static bool ClearStart(zxRandom &r, const zxBounds &bounds, const Shape &shape, const zxMat3 &axis,
						   const std::vector<Convex> &brushes, float clearance, zxVec3 &start) {
		// Gives up after 50 tries, for instance when the shape is too large for the gaps; the
		// callers then skip the query. On failure start holds the last place tried.
		for (int attempt = 0; attempt < 50; attempt++) {
			for (int i = 0; i < 3; i++) {
				start[i] = bounds[0][i] + r.RandomFloat() * (bounds[1][i] - bounds[0][i]);
			}
			const Convex c = ConvexFromTrm(shape.Trm(), axis, start);
			bool clear = true;
			for (const Convex &b : brushes) {
				// Depth is negative for a gap, so with a clearance of 1 a depth of -0.4 is refused
				// and -1.5 passes. Brushes of all contents count here, even those that the mask of
				// the later query leaves out.
				if (Depth(c, b) > -clearance) {
					clear = false;
					break;
				}
			}
			if (clear) {
				return true;
			}
		}
		return false;
	}
};

// The contents the queries stop at, except for those in GeometryTranslations that pick a narrower
// mask.
const int MASK = CONTENTS_SOLID | CONTENTS_PLAYERCLIP | CONTENTS_WATER;

bool FeaturesAgree(const contactInfo_t &a, const contactInfo_t &b) {
	if (a.type != b.type || a.trmFeature != b.trmFeature) {
		return false;
	}
	// Edge numbers carry a sign, and the same edge may be reported with either one, so only the
	// magnitude is compared.
	if (a.type == CONTACT_EDGE) {
		return abs(a.modelFeature) == abs(b.modelFeature);
	}
	return a.modelFeature == b.modelFeature;
}

std::string ContactText(const contactInfo_t &c) {
	return "type " + std::to_string(c.type) + " model " + std::to_string(c.modelFeature) + " trm " +
		   std::to_string(c.trmFeature) + " normal " + Text(c.normal) + " point " + Text(c.point);
}

// Compares one query with the reference (travel: the units of movement of the farthest
// point per unit of fraction) and with the same query moved with the model by a rigid
// transform; false when the fractions disagree.
bool CompareWithReference(const std::string &query, const trace_t &tr, const trace_t &moved,
						  const cmref::Result &expected, float travel, const zxVec3 &modelOrigin,
						  const zxMat3 &modelAxis, Failures &failures, int &compared) {
	// Fractions are compared as distances, so the tolerance is the same for short and long moves:
	// 0.50002 against 0.5 is 0.02 units over 1000 and fails, but 0.002 units over 100 and passes.
	if (fabsf(tr.fraction - expected.fraction) * travel > 0.01f) {
		failures.Add(query + "\n  fraction " + std::to_string(tr.fraction) + ", reference " +
					 std::to_string(expected.fraction) + " (" + ContactText(expected.c) + "), got " +
					 ContactText(tr.c));
		// With different stops the contacts have no reason to match, so neither they nor the moved
		// query are looked at.
		return false;
	}
	// When the next contact of the reference lies within 0.01 units of the first, either may
	// rightly be reported. Contact details are compared only when one clearly comes first.
	const bool distinct = expected.fraction < 1.0f && (expected.second - expected.fraction) * travel > 0.01f;
	if (distinct) {
		compared++;
		if (!FeaturesAgree(tr.c, expected.c) || tr.c.normal * expected.c.normal < 0.999f) {
			failures.Add(query + "\n  contact " + ContactText(tr.c) + ", reference " + ContactText(expected.c));
		}
	}
	const std::string placement = "\n  moved by " + Text(modelOrigin) + Text(modelAxis) + ": ";
	// A rigid transform keeps the fraction, turns the normal, carries the point along and shifts
	// the plane distance by modelOrigin * normal. A plane at x = 10 facing +x, moved 5 along x,
	// must come back with a distance of 15.
	if (fabsf(moved.fraction - tr.fraction) * travel > 0.01f) {
		failures.Add(query + placement + "fraction " + std::to_string(moved.fraction) + ", unmoved " +
					 std::to_string(tr.fraction));
	} else if (distinct && (moved.c.normal * (tr.c.normal * modelAxis) < 0.999f ||
							(moved.c.point - (tr.c.point * modelAxis + modelOrigin)).Length() > 0.05f ||
							fabsf(moved.c.dist - tr.c.dist - modelOrigin * moved.c.normal) > 0.05f)) {
		failures.Add(query + placement + "contact " + ContactText(moved.c) + ", unmoved " + ContactText(tr.c));
	}
	// True says only that the fractions agreed with the reference; a contact or placement mismatch
	// may still have been recorded.
	return true;
}

// [SECTION] against the reference

// The script-made maps with patches, inline models and a .proc.
const char *const MIXED_MAPS[] = { "script_mixed0", "script_mixed1", "script_mixed2", "script_mixed3", "script_room" };

TEST_F(CollisionOracle, ReferenceTranslations) {
	const char *const *maps = MIXED_MAPS;
	Failures failures;
	int queries = 0, hits = 0, compared = 0;
	for (int m = 0; m < 5; m++) {
		std::unique_ptr<zxMapFile> map = LoadScriptMap(maps[m]);
		cm_model_t *world = cm.GetModel(0);
		ASSERT_NE(world, nullptr);
		const cmref::Reference ref(world);
		const std::vector<Convex> brushes = ModelBrushes(ref);
		for (int q = 0; q < 320; q++) {
			// Each query has its own generator, so it can be repeated alone. The seed tells where
			// it belongs: 200017 is map index 2, query 17. The tests start from different bases,
			// so no seed is used by two of them.
			const int seed = m * 100000 + q;
			zxRandom r(seed);
			const Shape shape = RandomShape(r);
			// One in three shapes stays aligned with the axes, where faces and edges run parallel
			// to those of box brushes, a case random axes would hardly produce.
			const zxMat3 trmAxis = r.RandomInt(3) == 0 ? mat3_identity : RandomAxis(r);
			zxVec3 start;
			// Starting at least 1 unit clear of the brushes keeps the trace from beginning inside
			// one.
			if (!ClearStart(r, world->bounds, shape, trmAxis, brushes, 1.0f, start)) {
				continue;
			}
			zxVec3 dir = RandomVec(r, 1.0f);
			dir.Normalize();
			const float length = 1.0f + r.RandomFloat() * 1023.0f;
			const zxVec3 end = start + dir * length;
			// the same query with the model and the query moved by one rigid transform
			const bool placed = r.RandomInt(2) == 0;
			const zxMat3 modelAxis = placed ? RandomAxis(r) : mat3_identity;
			const zxVec3 modelOrigin = placed ? RandomVec(r, 512.0f) : vec3_origin;
			const std::string query = std::string(maps[m]) + " seed " + std::to_string(seed) + ": " +
									  ShapeText(shape) + " axis " + Text(trmAxis) + " from " + Text(start) + " to " +
									  Text(end);
			queries++;

			trace_t tr, moved;
			cm.Translation(&tr, start, end, shape.Trm(), trmAxis, MASK, 0, vec3_origin, mat3_identity);
			// Start, end, shape axis and model are all placed by the same transform, so relative
			// to the model nothing changes. For the shape its own axis applies first and the
			// model's second.
			cm.Translation(&moved, start * modelAxis + modelOrigin, end * modelAxis + modelOrigin, shape.Trm(),
						   trmAxis * modelAxis, MASK, 0, modelOrigin, modelAxis);
			cmref::Result expected;
			ref.Translation(expected, start, end, shape.Trm(), trmAxis, MASK, vec3_origin, mat3_identity);
			hits += expected.fraction < 1.0f;
			CompareWithReference(query, tr, moved, expected, length, modelOrigin, modelAxis, failures, compared);
		}
		cm.FreeMap();
	}
	printf("[ oracle   ] %d translations, %d hit, %d contacts compared\n", queries, hits, compared);
	// Guards against a test that compares only misses, as it would if the maps had no geometry in
	// reach.
	EXPECT_GT(hits, queries / 10);
}

TEST_F(CollisionOracle, ReferenceContactsAndPositions) {
	const char *maps[] = { "script_mixed0", "script_mixed2", "script_room" };
	Failures failures;
	int contacts = 0, inside = 0, positions = 0;
	for (int m = 0; m < 3; m++) {
		std::unique_ptr<zxMapFile> map = LoadScriptMap(maps[m]);
		cm_model_t *world = cm.GetModel(0);
		const cmref::Reference ref(world);
		const std::vector<Convex> brushes = ModelBrushes(ref);
		for (int q = 0; q < 300; q++) {
			const int seed = 500000 + m * 100000 + q;
			zxRandom r(seed);
			const Shape shape = RandomShape(r);
			const zxMat3 trmAxis = r.RandomInt(3) == 0 ? mat3_identity : RandomAxis(r);

			// a position near a brush: in solid or not, as the reference finds
			const zxVec3 p = NearBrush(r, brushes, 24.0f);
			const std::string where = std::string(maps[m]) + " seed " + std::to_string(seed) + ": " +
									  ShapeText(shape) + " axis " + Text(trmAxis) + " at " + Text(p);
			int found = 0;
			const int expected = ref.Contents(p, shape.Trm(), trmAxis, MASK, vec3_origin, mat3_identity, &found);
			const int got = cm.Contents(p, shape.Trm(), trmAxis, MASK, 0, vec3_origin, mat3_identity);
			positions++;
			inside += expected != 0;
			// Both must agree on whether the place is occupied, and no bit may be reported that
			// the reference did not find. Fewer bits are accepted: if it found solid and water,
			// water alone passes, while playerclip fails.
			if ((got != 0) != (expected != 0) || (got & ~found) != 0) {
				failures.Add(where + "\n  contents " + std::to_string(got) + ", reference " + std::to_string(found));
			}

			// contacts pushing a shape 0.5 units from a clear start: each is one the reference finds
			if (shape.point) {
				continue;
			}
			const Convex &target = brushes[r.RandomInt(static_cast<int>(brushes.size()))];
			zxBounds around = target.bounds;
			// Keeps the start close enough to the target for contacts within the short depth,
			// while the shape's radius leaves room to stand clear of it.
			around.ExpandSelf(shape.trm.bounds.GetRadius() + 4.0f);
			zxVec3 start;
			if (!ClearStart(r, around, shape, trmAxis, brushes, 0.3f, start)) {
				continue;
			}
			zxVec3 dir = target.bounds.GetCenter() - start;
			dir.Normalize();
			const float depth = 0.3f + r.RandomFloat() * 8.0f;
			contactInfo_t list[16];
			// The first three components push the shape and the last three, a turn, are zero. At
			// most 16 contacts are returned, as many as the list holds.
			const int n = cm.Contacts(list, 16, start, zxVec6(dir.x, dir.y, dir.z, 0, 0, 0), depth, shape.Trm(),
									  trmAxis, MASK, 0, vec3_origin, mat3_identity);
			cmref::Result all;
			// The same push as a plain translation, from which the reference gathers all
			// candidates. The check goes one way: a returned contact must be among them, but
			// candidates missing from the list are no failure.
			ref.Translation(all, start, start + dir * depth, shape.Trm(), trmAxis, MASK, vec3_origin, mat3_identity);
			contacts += n;
			for (int i = 0; i < n; i++) {
				bool known = false;
				for (const cmref::Contact &c : all.contacts) {
					if (FeaturesAgree(list[i], c.c) && (list[i].point - c.c.point).Length() < 0.05f &&
						list[i].normal * c.c.normal > 0.999f) {
						known = true;
						break;
					}
				}
				if (!known) {
					failures.Add(std::string(maps[m]) + " seed " + std::to_string(seed) + ": contacts of " +
								 ShapeText(shape) + " axis " + Text(trmAxis) + " from " + Text(start) + " along " +
								 Text(dir) + " by " + std::to_string(depth) + "\n  unknown " + ContactText(list[i]));
				}
			}
		}
		cm.FreeMap();
	}
	printf("[ oracle   ] %d positions (%d in solid), %d contacts\n", positions, inside, contacts);
	EXPECT_GT(inside, positions / 10);
	EXPECT_GT(contacts, 0);
}

// A rotation about an axis near the start: of 5 to 180 degrees mostly, up to 720 at times,
// either way.
zxRotation RandomRotation(zxRandom &r, const zxVec3 &start, float maxAngle) {
	zxVec3 vec = RandomVec(r, 1.0f);
	// A vector too short to give a direction is replaced by the z axis.
	if (vec.Normalize() < 1e-3f) {
		vec.Set(0, 0, 1);
	}
	// For a maxAngle of 720, three in four turns are between 5 and 180 degrees and one in four
	// between 5 and 720, so turns of more than a full circle come up too.
	const float magnitude = r.RandomInt(4) == 0 ? 5.0f + r.RandomFloat() * (maxAngle - 5.0f)
											   : 5.0f + r.RandomFloat() * (std::min(maxAngle, 180.0f) - 5.0f);
	return zxRotation(start + RandomVec(r, 48.0f), vec, r.RandomInt(2) ? magnitude : -magnitude);
}

std::string RotationText(const zxRotation &rotation) {
	return "about " + Text(rotation.GetOrigin()) + " along " + Text(rotation.GetVec()) + " by " +
		   std::to_string(rotation.GetAngle());
}

// The deepest the shape overlaps a brush while it turns to the fraction, in steps of at
// most 0.1 units of vertex travel.
float DeepestAlongTurn(const Shape &shape, const zxMat3 &trmAxis, const zxVec3 &start, const zxRotation &rotation,
					   float fraction, const std::vector<Convex> &brushes) {
	const Convex at = ConvexFromTrm(shape.Trm(), trmAxis, start);
	// At least 1, so that a shape lying on the axis is still sampled along the turn.
	const float radius = std::max(RadiusAbout(at, rotation), 1.0f);
	const float stop = fraction * rotation.GetAngle();
	// A stop at 90 degrees with a radius of 20 is a path of 31.4 units, which makes 315 steps. The
	// lower limit of 1 keeps the division by count valid when the stop is at 0.
	const int count = std::max(1, static_cast<int>(ceilf(fabsf(DEG2RAD(stop)) * radius / 0.1f)));
	float deepest = -std::numeric_limits<float>::infinity();
	for (int k = 1; k <= count; k++) {
		// Each pose is made from the start pose and not from the previous step, so rounding does
		// not add up over hundreds of steps.
		const Convex turned = Rotated(at, zxRotation(rotation.GetOrigin(), rotation.GetVec(), stop * k / count));
		for (const Convex &b : brushes) {
			// Shapes whose bounds are apart cannot overlap, which spares the costly axis test. If
			// no brush ever comes near, the result stays at minus infinity.
			if (turned.bounds.IntersectsBounds(b.bounds)) {
				deepest = std::max(deepest, Depth(turned, b));
			}
		}
	}
	return deepest;
}

TEST_F(CollisionOracle, ReferenceRotations) {
	const char *const *maps = MIXED_MAPS;
	Failures failures;
	int queries = 0, hits = 0, compared = 0;
	for (int m = 0; m < 5; m++) {
		std::unique_ptr<zxMapFile> map = LoadScriptMap(maps[m]);
		cm_model_t *world = cm.GetModel(0);
		const cmref::Reference ref(world);
		const std::vector<Convex> brushes = ModelBrushes(ref);
		for (int q = 0; q < 200; q++) {
			const int seed = 2000000 + m * 100000 + q;
			zxRandom r(seed);
			const Shape shape = RandomShape(r);
			const zxMat3 trmAxis = r.RandomInt(3) == 0 ? mat3_identity : RandomAxis(r);
			zxBounds around = brushes[r.RandomInt(static_cast<int>(brushes.size()))].bounds;
			around.ExpandSelf(48.0f);
			zxVec3 start;
			if (!ClearStart(r, around, shape, trmAxis, brushes, 1.0f, start)) {
				continue;
			}
			const zxRotation rotation = RandomRotation(r, start, 720.0f);
			const bool placed = r.RandomInt(2) == 0;
			const zxMat3 modelAxis = placed ? RandomAxis(r) : mat3_identity;
			const zxVec3 modelOrigin = placed ? RandomVec(r, 512.0f) : vec3_origin;
			// The path of the farthest vertex over the whole turn, which lets CompareWithReference
			// treat a fraction of a rotation like one of a translation.
			const float travel = fabsf(DEG2RAD(rotation.GetAngle())) *
								 RadiusAbout(ConvexFromTrm(shape.Trm(), trmAxis, start), rotation);
			const std::string query = std::string(maps[m]) + " seed " + std::to_string(seed) + ": " +
									  ShapeText(shape) + " axis " + Text(trmAxis) + " at " + Text(start) + " " +
									  RotationText(rotation);
			queries++;

			trace_t tr, moved;
			cm.Rotation(&tr, start, rotation, shape.Trm(), trmAxis, MASK, 0, vec3_origin, mat3_identity);
			// The pivot is placed like a point, the axis is only turned, and the angle stays the
			// same.
			const zxRotation movedRotation(rotation.GetOrigin() * modelAxis + modelOrigin,
										   rotation.GetVec() * modelAxis, rotation.GetAngle());
			cm.Rotation(&moved, start * modelAxis + modelOrigin, movedRotation, shape.Trm(), trmAxis * modelAxis, MASK,
						0, modelOrigin, modelAxis);
			cmref::Result expected;
			ref.Rotation(expected, start, rotation, shape.Trm(), trmAxis, MASK, vec3_origin, mat3_identity);
			hits += expected.fraction < 1.0f;
			if (!CompareWithReference(query, tr, moved, expected, travel, modelOrigin, modelAxis, failures,
									  compared)) {
				// Helps to judge a disagreement: a clearly positive depth means the turn went into
				// a brush before stopping. Patches are not measured, as only brushes are given.
				printf("[ note     ] seed %d: deepest overlap with a brush along the turn made %f\n", seed,
					   DeepestAlongTurn(shape, trmAxis, start, rotation, tr.fraction, brushes));
			}
		}
		cm.FreeMap();
	}
	printf("[ oracle   ] %d rotations, %d hit, %d contacts compared, %d disagree\n", queries, hits, compared,
		   failures.count);
	EXPECT_GT(hits, queries / 10);
}

// [SECTION] against the raw brushes

struct RawBrushes {
	std::vector<Convex> all;
	std::vector<zxVec3> faceNormals;
};

RawBrushes RawMapBrushes(const zxMapFile &map) {
	RawBrushes raw;
	// Only the first entity is read, the world, which is what the queries on model 0 meet.
	const zxMapEntity *world = map.GetEntity(0);
	for (int i = 0; i < world->GetNumPrimitives(); i++) {
		// The cast holds only for maps whose world consists of brushes; a patch among the
		// primitives would be read as the wrong type.
		const zxMapBrush *b = static_cast<const zxMapBrush *>(world->GetPrimitive(i));
		std::vector<zxPlane> planes;
		int contents = 0;
		for (int s = 0; s < b->GetNumSides(); s++) {
			planes.push_back(b->GetSide(s)->GetPlane());
			// A brush has the contents of all its sides together, so one water side is enough to
			// make it match a water mask.
			contents |= declManager->FindMaterial(b->GetSide(s)->GetMaterial())->GetContentFlags();
		}
		raw.all.push_back(ConvexFromPlanes(planes));
		raw.all.back().contents = contents;
	}
	return raw;
}

TEST_F(CollisionOracle, GeometryTranslations) {
	Failures failures;
	int queries = 0, stopped = 0, clearMoves = 0, grazing = 0;
	for (int m = 0; m < 3; m++) {
		const std::string name = "script_brushes" + std::to_string(m);
		std::unique_ptr<zxMapFile> map = LoadScriptMap(name);
		const RawBrushes raw = RawMapBrushes(*map);
		ASSERT_FALSE(raw.all.empty());
		const zxBounds bounds = cm.GetModel(0)->bounds;
		for (int q = 0; q < 400; q++) {
			const int seed = 900000 + m * 100000 + q;
			zxRandom r(seed);
			const Shape shape = RandomShape(r);
			const zxMat3 trmAxis = r.RandomInt(3) == 0 ? mat3_identity : RandomAxis(r);
			// One query in four looks for water and playerclip only, and has to pass through
			// brushes that are just solid.
			const int mask = r.RandomInt(4) == 0 ? CONTENTS_WATER | CONTENTS_PLAYERCLIP : MASK;
			// half of the starts near a brush, half anywhere
			zxBounds around = raw.all[r.RandomInt(static_cast<int>(raw.all.size()))].bounds;
			around.ExpandSelf(64.0f);
			zxVec3 start;
			if (!ClearStart(r, q % 2 ? around : bounds, shape, trmAxis, raw.all, 1.0f, start)) {
				continue;
			}
			zxVec3 dir = RandomVec(r, 1.0f);
			dir.Normalize();
			const float length = 1.0f + r.RandomFloat() * 1023.0f;
			const zxVec3 move = dir * length;
			const std::string query = name + " seed " + std::to_string(seed) + ": " + ShapeText(shape) + " axis " +
									  Text(trmAxis) + " mask " + std::to_string(mask) + " from " + Text(start) +
									  " to " + Text(start + move);
			queries++;
			trace_t tr;
			cm.Translation(&tr, start, start + move, shape.Trm(), trmAxis, mask, 0, vec3_origin, mat3_identity);
			stopped += tr.fraction < 1.0f;

			const Convex at = ConvexFromTrm(shape.Trm(), trmAxis, start);
			// The shape where the query says it stopped, for the overlap check against each brush.
			const Convex atEnd = ConvexFromTrm(shape.Trm(), trmAxis, start + move * tr.fraction);
			float firstContact = 1.0f;
			bool clear = true, nearFace = false;
			for (const Convex &b : raw.all) {
				if (!(b.contents & mask)) {
					continue;
				}
				float enter, exit;
				// With no margin this is the exact time of touching; firstContact stays 1 when no
				// brush is in the way.
				if (SweepTimes(at, move, b, 0.0f, enter, exit)) {
					firstContact = std::min(firstContact, enter);
				}
				// Within 1 unit of a brush at some time of the move, the query is no longer held
				// to go all the way.
				if (SweepTimes(at, move, b, 1.0f, enter, exit)) {
					clear = false;
				}
				if (SweepTimes(at, move, b, 16.0f, enter, exit)) {
					for (const zxVec3 &n : b.normals) {
						// True when the move makes less than about 15 degrees with the plane of a
						// face. It is tested for brushes that come within 16 units, and after the
						// loop for the faces of the shape itself.
						nearFace |= fabsf(n * dir) < 0.2588f;
					}
				}
				const float depth = Depth(atEnd, b);
				if (depth > 0.01f) {
					failures.Add(query + "\n  overlaps a brush by " + std::to_string(depth) + " at fraction " +
								 std::to_string(tr.fraction));
				}
			}
			// Only going too far is an error here. At a length of 100, a fraction of 0.6 with the
			// first contact at 0.5 is 10 units past it. Stopping early is judged below, for moves
			// that were clear.
			if ((tr.fraction - firstContact) * length > 0.01f) {
				failures.Add(query + "\n  moves " + std::to_string(tr.fraction * length) + " past the first contact at " +
							 std::to_string(firstContact * length));
			}
			for (const zxVec3 &n : at.normals) {
				nearFace |= fabsf(n * dir) < 0.2588f;
			}
			if (clear) {
				clearMoves++;
				// A stop on a clear move is a failure unless the move runs nearly along a face;
				// those cases are counted and printed in the summary.
				if (tr.fraction < 1.0f) {
					if (nearFace) {
						grazing++;
					} else {
						failures.Add(query + "\n  stopped at " + std::to_string(tr.fraction) +
									 " though 1 unit clear: " + ContactText(tr.c));
					}
				}
			}
		}
		cm.FreeMap();
	}
	printf("[ oracle   ] %d translations, %d stopped, %d clear by 1 unit, %d of those stopped grazing a face\n",
		   queries, stopped, clearMoves, grazing);
	EXPECT_GT(stopped, queries / 10);
	EXPECT_GT(clearMoves, queries / 10);
}

TEST_F(CollisionOracle, GeometryPositionsAndPoints) {
	Failures failures;
	int tested = 0, solid = 0, points = 0, pointsInside = 0;
	for (int m = 0; m < 3; m++) {
		const std::string name = "script_brushes" + std::to_string(m);
		std::unique_ptr<zxMapFile> map = LoadScriptMap(name);
		const RawBrushes raw = RawMapBrushes(*map);
		for (int q = 0; q < 500; q++) {
			const int seed = 1300000 + m * 100000 + q;
			zxRandom r(seed);
			const Shape shape = RandomShape(r);
			const zxMat3 trmAxis = r.RandomInt(3) == 0 ? mat3_identity : RandomAxis(r);
			// near a brush, so that both answers come up
			const zxVec3 p = NearBrush(r, raw.all, 24.0f);
			const std::string where = name + " seed " + std::to_string(seed) + ": " + ShapeText(shape) + " axis " +
									  Text(trmAxis) + " at " + Text(p);

			if (shape.point) {
				// against a scan of the raw brushes; points within 0.01 of a face are left out
				int inside = 0;
				bool onFace = false;
				std::vector<int> containing;
				for (const Convex &b : raw.all) {
					float worst = -std::numeric_limits<float>::infinity();
					for (size_t i = 0; i < b.normals.size(); i++) {
						float lo, hi;
						Project(b, b.normals[i], lo, hi);
						// How far the point lies in front of the face, where hi is the position of
						// the face plane. The largest value decides: for a box from 0 to 8 on each
						// axis the point (3 4 4) gives -3 and is inside, (9 4 4) gives 1 and is
						// outside.
						worst = std::max(worst, p * b.normals[i] - hi);
					}
					onFace |= fabsf(worst) < 0.01f;
					if (worst < 0.0f) {
						containing.push_back(b.contents);
						inside = b.contents;
					}
				}
				if (onFace) {
					continue;
				}
				points++;
				pointsInside += inside != 0;
				const int got = cm.Contents(p, nullptr, mat3_identity, MASK, 0, vec3_origin, mat3_identity);
				// Brushes may overlap, so the contents of any brush holding the point are a right
				// answer, and zero is right only when none does. The variable inside keeps just
				// the last one, for the counter and the message.
				if ((got == 0) != containing.empty() ||
					(got != 0 && std::find(containing.begin(), containing.end(), got) == containing.end())) {
					// A further opinion for the message, built only on failure: it shows whether
					// the loaded brushes themselves agree with the raw ones.
					const cmref::Reference ref(cm.GetModel(0));
					failures.Add(where + "\n  point contents " + std::to_string(got) + ", raw brushes say " +
								 std::to_string(inside) + ", a scan of the model's brushes " +
								 std::to_string(ref.PointContents(p)));
				}
				continue;
			}

			const Convex c = ConvexFromTrm(shape.Trm(), trmAxis, p);
			float deepest = -std::numeric_limits<float>::infinity();
			for (const Convex &b : raw.all) {
				if (b.contents & MASK) {
					deepest = std::max(deepest, Depth(c, b));
				}
			}
			// Within 0.01 units of touching, rounding decides the answer, so such places prove
			// nothing.
			if (fabsf(deepest) <= 0.01f) {
				continue;
			}
			tested++;
			solid += deepest > 0.0f;
			const int got = cm.Contents(p, shape.Trm(), trmAxis, MASK, 0, vec3_origin, mat3_identity);
			// Compares only occupied against free, not which contents bits came back.
			if ((got != 0) != (deepest > 0.0f)) {
				failures.Add(where + "\n  contents " + std::to_string(got) + ", deepest overlap " +
							 std::to_string(deepest));
			}
		}
		cm.FreeMap();
	}
	printf("[ oracle   ] %d position tests (%d in solid), %d points (%d inside)\n", tested, solid, points,
		   pointsInside);
	EXPECT_GT(solid, tested / 10);
	EXPECT_GT(pointsInside, 0);
}

} // namespace
} // namespace cmtest

namespace cmtest {
namespace {

TEST_F(CollisionOracle, GeometryRotations) {
	Failures failures;
	int queries = 0, stopped = 0, testsOverlap = 0;
	long steps = 0;
	for (int m = 0; m < 3; m++) {
		const std::string name = "script_brushes" + std::to_string(m);
		std::unique_ptr<zxMapFile> map = LoadScriptMap(name);
		const RawBrushes raw = RawMapBrushes(*map);
		// Consulted only when an overlap is found, to see whether the reference stops at the same
		// angle.
		const cmref::Reference ref(cm.GetModel(0));
		for (int q = 0; q < 80; q++) {
			const int seed = 3000000 + m * 100000 + q;
			zxRandom r(seed);
			const Shape shape = RandomShape(r);
			const zxMat3 trmAxis = r.RandomInt(3) == 0 ? mat3_identity : RandomAxis(r);
			zxBounds around = raw.all[r.RandomInt(static_cast<int>(raw.all.size()))].bounds;
			around.ExpandSelf(48.0f);
			zxVec3 start;
			if (!ClearStart(r, around, shape, trmAxis, raw.all, 1.0f, start)) {
				continue;
			}
			const zxRotation rotation = RandomRotation(r, start, 360.0f);
			const std::string query = name + " seed " + std::to_string(seed) + ": " + ShapeText(shape) + " axis " +
									  Text(trmAxis) + " at " + Text(start) + " " + RotationText(rotation);
			queries++;
			trace_t tr;
			cm.Rotation(&tr, start, rotation, shape.Trm(), trmAxis, MASK, 0, vec3_origin, mat3_identity);
			stopped += tr.fraction < 1.0f;

			// every step of at most 0.1 units of vertex travel up to the stop, and the stop
			const Convex at = ConvexFromTrm(shape.Trm(), trmAxis, start);
			const float radius = std::max(RadiusAbout(at, rotation), 1.0f);
			// Samples stop where the query stopped, so overlaps that would follow later in the
			// full turn do not count.
			const float stop = tr.fraction * rotation.GetAngle();
			const int count = std::max(1, static_cast<int>(ceilf(fabsf(DEG2RAD(stop)) * radius / 0.1f)));
			for (int k = 1; k <= count; k++) {
				const zxRotation part(rotation.GetOrigin(), rotation.GetVec(), stop * k / count);
				const Convex turned = Rotated(at, part);
				steps++;
				for (const Convex &b : raw.all) {
					if (!(b.contents & MASK) || !turned.bounds.IntersectsBounds(b.bounds)) {
						continue;
					}
					const float depth = Depth(turned, b);
					if (depth > 0.01f) {
						cmref::Result expected;
						ref.Rotation(expected, start, rotation, shape.Trm(), trmAxis, MASK, vec3_origin,
									 mat3_identity);
						// Brought to degrees to be compared with stop; the difference times the
						// radius is then a distance. At a radius of 20, stops 0.02 degrees apart
						// differ by 0.007 units and count as equal, 0.05 degrees apart by 0.017
						// and fail.
						const float referenceStop = expected.fraction * rotation.GetAngle();
						const std::string what = query + "\n  overlaps a brush by " + std::to_string(depth) + " at " +
												 std::to_string(stop * k / count) + " degrees, stopped at " +
												 std::to_string(stop) + " (the reference stops at " +
												 std::to_string(referenceStop) + ")";
						// where the reference stops there too, the exact tests themselves let the
						// shape in: counted and printed
						if (fabsf(DEG2RAD(referenceStop - stop)) * radius <= 0.01f) {
							testsOverlap++;
							printf("[ overlap  ] %s\n", what.c_str());
						} else {
							failures.Add(what);
						}
						// The break leaves only the loop over the brushes; setting k to count ends
						// the steps as well, so a query is reported once, at its first overlap.
						k = count;
						break;
					}
				}
			}
		}
		cm.FreeMap();
	}
	printf("[ oracle   ] %d rotations, %d stopped, %ld steps tested, %d overlaps where the reference agrees\n",
		   queries, stopped, steps, testsOverlap);
	EXPECT_GT(stopped, queries / 10);
}

} // namespace
} // namespace cmtest
