// Tangent frames from positions, normals and texture coordinates. Each triangle gives the
// derivatives of position along s and t; corners that share position, normal and texture
// coordinate (bit for bit) are one vertex, and a vertex's corners are split by the texture
// orientation of their triangle, so a mirrored seam keeps one frame per side. Within each
// group the per-corner directions, projected onto the corner's normal plane, are averaged
// weighted by the corner's angle. Quads are split along their shorter diagonal. Triangles of
// zero area or zero texture area contribute nothing; their corners take a frame of the same
// vertex from elsewhere, or any frame perpendicular to the normal.
//
// Grouping is one hash over the corners, so the cost is linear in the corner count.

#include "renderer/MikkTSpace.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

struct vec_t {
	double x, y, z;
};

vec_t operator+(const vec_t &a, const vec_t &b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
vec_t operator-(const vec_t &a, const vec_t &b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
vec_t operator*(const vec_t &a, double s) { return { a.x * s, a.y * s, a.z * s }; }
double Dot(const vec_t &a, const vec_t &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec_t Cross(const vec_t &a, const vec_t &b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
bool Finite(const vec_t &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
vec_t Vec(const float v[3]) { return { v[0], v[1], v[2] }; }

// Below this a length or an area counts as zero; float input squared stays far above it.
const double TINY = 1e-30;

// Scales v to unit length and returns its former length, or 0 (v unchanged) when it has none.
double Normalize(vec_t &v) {
	if (!Finite(v)) {
		return 0;
	}
	const double len = std::sqrt(Dot(v, v));
	if (!(len > TINY) || !std::isfinite(len)) {
		return 0;
	}
	v = v * (1.0 / len);
	return len;
}

// v without its component along the unit (or zero) normal n.
vec_t Project(const vec_t &v, const vec_t &n) { return v - n * Dot(n, v); }

// Any unit vector perpendicular to the unit (or zero) normal n.
vec_t AnyPerpendicular(const vec_t &n) {
	vec_t axis = { 1, 0, 0 };
	if (std::fabs(n.y) < std::fabs(n.x) && std::fabs(n.y) <= std::fabs(n.z)) {
		axis = { 0, 1, 0 };
	} else if (std::fabs(n.z) < std::fabs(n.x) && std::fabs(n.z) < std::fabs(n.y)) {
		axis = { 0, 0, 1 };
	}
	vec_t t = Project(axis, n);
	if (Normalize(t) == 0) {
		t = { 1, 0, 0 };
	}
	return t;
}

// One face corner as read. Negative zeros are stored as zeros so that welding by bits
// matches equal values; NaNs weld only with the same NaN.
struct corner_t {
	float xyz[3];
	float normal[3];
	float st[2];
};

// Sums over the corners of one vertex and orientation.
struct group_t {
	float s[3];
	float t[3];
	float magS, magT;
	float weight;
};

// Every scratch array is one allocation of at most INT_MAX bytes; the largest per corner is
// the two groups a corner's vertex may own.
const int MAX_CORNERS = INT_MAX / (2 * static_cast<int>(sizeof(group_t)));

class scratch_t {
public:
	explicit scratch_t(const SMikkTSpaceContext *ctx) : ctx(ctx) {}
	~scratch_t() {
		while (count > 0) {
			ctx->m_pInterface->m_free(ctx, blocks[--count]);
		}
	}
	// The bytes an array of n takes, kept aligned for any of the arrays after it.
	template<class type_t>
	static int64_t Bytes(int64_t n) {
		const int64_t bytes = (n > 0 ? n : 1) * static_cast<int64_t>(sizeof(type_t));
		return (bytes + ALIGN - 1) & ~static_cast<int64_t>(ALIGN - 1);
	}
	// Takes one block that the next arrays are carved from, one allocation in place of one
	// each; false when it cannot be had. Too large a total leaves each array its own block.
	bool Pool(int64_t bytes) {
		if (bytes > INT_MAX) {
			return true;
		}
		pool = static_cast<char *>(Allocate(bytes));
		poolLeft = pool != nullptr ? bytes : 0;
		return pool != nullptr;
	}
	template<class type_t>
	type_t *Get(int64_t n) {
		const int64_t bytes = Bytes<type_t>(n);
		if (bytes <= poolLeft) {
			type_t *p = reinterpret_cast<type_t *>(pool);
			pool += bytes;
			poolLeft -= bytes;
			return p;
		}
		return static_cast<type_t *>(Allocate(bytes));
	}

private:
	static const int MAX_BLOCKS = 9;
	static const int ALIGN = 16;
	void *Allocate(int64_t bytes) {
		if (bytes > INT_MAX || count == MAX_BLOCKS) {
			return nullptr;
		}
		void *p = ctx->m_pInterface->m_alloc(ctx, static_cast<int>(bytes));
		if (p != nullptr) {
			blocks[count++] = p;
		}
		return p;
	}
	const SMikkTSpaceContext *ctx;
	void *blocks[MAX_BLOCKS];
	int count = 0;
	char *pool = nullptr;
	int64_t poolLeft = 0;
};

void ClearNegativeZeros(float *v, int n) {
	for (int i = 0; i < n; i++) {
		if (v[i] == 0.0f) {
			v[i] = 0.0f;
		}
	}
}

uint32_t HashCorner(const corner_t &c) {
	uint32_t words[sizeof(corner_t) / 4];
	memcpy(words, &c, sizeof(words));
	uint32_t h = 0x9e3779b9u;
	for (uint32_t w : words) {
		h = (h ^ w) * 0x01000193u;
		h ^= h >> 15;
	}
	h ^= h >> 16;
	h *= 0x85ebca6bu;
	h ^= h >> 13;
	h *= 0xc2b2ae35u;
	h ^= h >> 16;
	return h;
}

// The unit normal of a corner, or zero when it has none (then nothing is projected).
vec_t UnitNormal(const corner_t &c) {
	vec_t n = Vec(c.normal);
	if (Normalize(n) == 0) {
		n = { 0, 0, 0 };
	}
	return n;
}

// Adds one non-degenerate triangle's corners to their groups.
void AddTriangle(const corner_t *corners, const int tri[3], const int *vertexOf, group_t *groups, int *groupOf) {
	const corner_t &c0 = corners[tri[0]], &c1 = corners[tri[1]], &c2 = corners[tri[2]];
	const vec_t e1 = Vec(c1.xyz) - Vec(c0.xyz);
	const vec_t e2 = Vec(c2.xyz) - Vec(c0.xyz);
	const double d1s = static_cast<double>(c1.st[0]) - c0.st[0], d1t = static_cast<double>(c1.st[1]) - c0.st[1];
	const double d2s = static_cast<double>(c2.st[0]) - c0.st[0], d2t = static_cast<double>(c2.st[1]) - c0.st[1];
	const double det = d1s * d2t - d2s * d1t;
	vec_t area = Cross(e1, e2);
	if (!std::isfinite(det) || !(std::fabs(det) > TINY) || Normalize(area) == 0) {
		return;
	}
	// e1 = dPds d1s + dPdt d1t and e2 = dPds d2s + dPdt d2t, solved for the derivatives.
	const vec_t dPds = (e1 * d2t - e2 * d1t) * (1.0 / det);
	const vec_t dPdt = (e2 * d1s - e1 * d2s) * (1.0 / det);
	if (!Finite(dPds) || !Finite(dPdt)) {
		return;
	}
	// The orientation is the frame's handedness against the normals; with no usable normals,
	// against the triangle's winding.
	const vec_t normalSum = Vec(c0.normal) + Vec(c1.normal) + Vec(c2.normal);
	double handed = Dot(Cross(dPds, dPdt), normalSum);
	if (!std::isfinite(handed) || handed == 0) {
		handed = det;
	}
	const int mirrored = handed > 0 ? 0 : 1;

	for (int k = 0; k < 3; k++) {
		const corner_t &c = corners[tri[k]];
		vec_t ea = Vec(corners[tri[(k + 1) % 3]].xyz) - Vec(c.xyz);
		vec_t eb = Vec(corners[tri[(k + 2) % 3]].xyz) - Vec(c.xyz);
		if (Normalize(ea) == 0 || Normalize(eb) == 0) {
			continue;
		}
		const double cosine = Dot(ea, eb);
		const double angle = std::acos(cosine < -1 ? -1 : (cosine > 1 ? 1 : cosine));
		const vec_t n = UnitNormal(c);
		vec_t ts = Project(dPds, n);
		vec_t tt = Project(dPdt, n);
		const double magS = Normalize(ts);
		const double magT = Normalize(tt);
		const int g = 2 * vertexOf[tri[k]] + mirrored;
		group_t &group = groups[g];
		group.s[0] += static_cast<float>(ts.x * angle);
		group.s[1] += static_cast<float>(ts.y * angle);
		group.s[2] += static_cast<float>(ts.z * angle);
		group.t[0] += static_cast<float>(tt.x * angle);
		group.t[1] += static_cast<float>(tt.y * angle);
		group.t[2] += static_cast<float>(tt.z * angle);
		group.magS += static_cast<float>(magS * angle);
		group.magT += static_cast<float>(magT * angle);
		group.weight += static_cast<float>(angle);
		if (groupOf[tri[k]] < 0) {
			groupOf[tri[k]] = g;
		}
	}
}

struct frame_t {
	float tangent[3];
	float bitangent[3];
	float sign;
	float magS, magT;
};

void Store(float out[3], const vec_t &v) {
	out[0] = static_cast<float>(v.x);
	out[1] = static_cast<float>(v.y);
	out[2] = static_cast<float>(v.z);
}

// The frame of a corner from its group's sums (group null: none contributed).
frame_t Frame(const corner_t &c, const group_t *group, bool mirrored) {
	const vec_t n = UnitNormal(c);
	frame_t f;
	f.sign = mirrored ? -1.0f : 1.0f;
	f.magS = f.magT = 1.0f;
	vec_t t = { 0, 0, 0 }, b = { 0, 0, 0 };
	if (group != nullptr) {
		t = Project(Vec(group->s), n);
		b = Project(Vec(group->t), n);
		f.magS = group->magS / group->weight;
		f.magT = group->magT / group->weight;
	}
	if (Normalize(t) == 0) {
		t = AnyPerpendicular(n);
	}
	if (Normalize(b) == 0) {
		b = Cross(n, t) * f.sign;
		if (Normalize(b) == 0) {
			b = AnyPerpendicular(t);
		}
	}
	if (!std::isfinite(f.magS) || !std::isfinite(f.magT)) {
		f.magS = f.magT = 1.0f;
	}
	Store(f.tangent, t);
	Store(f.bitangent, b);
	return f;
}

} // namespace

bool genTangSpaceDefault(const SMikkTSpaceContext *ctx) {
	if (ctx == nullptr || ctx->m_pInterface == nullptr) {
		return false;
	}
	const SMikkTSpaceInterface &in = *ctx->m_pInterface;
	if (in.m_alloc == nullptr || in.m_free == nullptr || in.m_getNumFaces == nullptr ||
		in.m_getNumVerticesOfFace == nullptr || in.m_getPosition == nullptr || in.m_getNormal == nullptr ||
		in.m_getTexCoord == nullptr) {
		return false;
	}
	const int numFaces = in.m_getNumFaces(ctx);
	if (numFaces < 0 || numFaces > MAX_CORNERS / 3) {
		return false;
	}
	if (numFaces == 0) {
		return true;
	}
	scratch_t scratch(ctx);
	int *first = scratch.Get<int>(static_cast<int64_t>(numFaces) + 1);
	if (first == nullptr) {
		return false;
	}
	int numCorners = 0, numTris = 0;
	for (int f = 0; f < numFaces; f++) {
		const int n = in.m_getNumVerticesOfFace(ctx, f);
		if ((n != 3 && n != 4) || numCorners > MAX_CORNERS - n) {
			return false;
		}
		first[f] = numCorners;
		numCorners += n;
		numTris += n - 2;
	}
	first[numFaces] = numCorners;

	int numBuckets = 1;
	while (numBuckets < numCorners) {
		numBuckets <<= 1;
	}
	// Every vertex may own two groups: at most two per corner.
	const int64_t poolBytes = scratch_t::Bytes<corner_t>(numCorners) + 3 * scratch_t::Bytes<int>(numCorners) +
							  scratch_t::Bytes<int>(numBuckets) + scratch_t::Bytes<int>(3 * static_cast<int64_t>(numTris)) +
							  scratch_t::Bytes<group_t>(2 * static_cast<int64_t>(numCorners));
	if (!scratch.Pool(poolBytes)) {
		return false;
	}
	corner_t *corners = scratch.Get<corner_t>(numCorners);
	int *vertexOf = scratch.Get<int>(numCorners);
	int *chain = scratch.Get<int>(numCorners);
	int *groupOf = scratch.Get<int>(numCorners);
	int *buckets = scratch.Get<int>(numBuckets);
	int *tris = scratch.Get<int>(3 * static_cast<int64_t>(numTris));
	if (corners == nullptr || vertexOf == nullptr || chain == nullptr || groupOf == nullptr || buckets == nullptr || tris == nullptr) {
		return false;
	}

	for (int f = 0; f < numFaces; f++) {
		for (int v = 0; v < first[f + 1] - first[f]; v++) {
			corner_t &c = corners[first[f] + v];
			memset(&c, 0, sizeof(c));
			in.m_getPosition(ctx, c.xyz, f, v);
			in.m_getNormal(ctx, c.normal, f, v);
			in.m_getTexCoord(ctx, c.st, f, v);
			ClearNegativeZeros(c.xyz, 3);
			ClearNegativeZeros(c.normal, 3);
			ClearNegativeZeros(c.st, 2);
		}
	}

	// Weld: the first corner of each distinct value stands in the bucket chains.
	for (int i = 0; i < numBuckets; i++) {
		buckets[i] = -1;
	}
	int numVerts = 0;
	for (int i = 0; i < numCorners; i++) {
		const uint32_t b = HashCorner(corners[i]) & static_cast<uint32_t>(numBuckets - 1);
		int j = buckets[b];
		while (j >= 0 && memcmp(&corners[i], &corners[j], sizeof(corner_t)) != 0) {
			j = chain[j];
		}
		if (j >= 0) {
			vertexOf[i] = vertexOf[j];
		} else {
			vertexOf[i] = numVerts++;
			chain[i] = buckets[b];
			buckets[b] = i;
		}
		groupOf[i] = -1;
	}
	group_t *groups = scratch.Get<group_t>(2 * static_cast<int64_t>(numVerts));
	if (groups == nullptr) {
		return false;
	}
	memset(groups, 0, sizeof(group_t) * 2 * static_cast<size_t>(numVerts));

	int *tri = tris;
	for (int f = 0; f < numFaces; f++) {
		const int c = first[f];
		if (first[f + 1] - c == 3) {
			tri[0] = c, tri[1] = c + 1, tri[2] = c + 2;
			tri += 3;
			continue;
		}
		const vec_t d02 = Vec(corners[c + 2].xyz) - Vec(corners[c].xyz);
		const vec_t d13 = Vec(corners[c + 3].xyz) - Vec(corners[c + 1].xyz);
		if (Dot(d13, d13) < Dot(d02, d02)) {
			const int split[6] = { c, c + 1, c + 3, c + 1, c + 2, c + 3 };
			memcpy(tri, split, sizeof(split));
		} else {
			const int split[6] = { c, c + 1, c + 2, c, c + 2, c + 3 };
			memcpy(tri, split, sizeof(split));
		}
		tri += 6;
	}
	for (int t = 0; t < numTris; t++) {
		AddTriangle(corners, tris + 3 * t, vertexOf, groups, groupOf);
	}

	for (int f = 0; f < numFaces; f++) {
		for (int v = 0; v < first[f + 1] - first[f]; v++) {
			const int i = first[f] + v;
			int g = groupOf[i];
			if (g < 0 || !(groups[g].weight > 0)) {
				// A corner only of degenerate triangles: the vertex's frame from elsewhere.
				g = 2 * vertexOf[i];
				if (!(groups[g].weight > 0)) {
					g++;
				}
				if (!(groups[g].weight > 0)) {
					g = -1;
				}
			}
			const frame_t fr = Frame(corners[i], g >= 0 ? &groups[g] : nullptr, g >= 0 && (g & 1) != 0);
			if (in.m_setTSpaceBasic != nullptr) {
				in.m_setTSpaceBasic(ctx, fr.tangent, fr.sign, f, v);
			}
			if (in.m_setTSpace != nullptr) {
				in.m_setTSpace(ctx, fr.tangent, fr.bitangent, fr.magS, fr.magT, false, f, v);
			}
		}
	}
	return true;
}
