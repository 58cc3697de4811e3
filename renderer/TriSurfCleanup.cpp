// Preparing a triangle surface for lighting and shadows: indexes that treat vertices of one
// position as one, silhouette edges, copies of vertices where the texture is mirrored,
// duplicate pairs, dominant triangles and tangent frames.
//
// Scratch arrays live on the heap: counts come from model files and surfaces are prepared
// on threads with small stacks.

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "renderer/RenderLocal.h"

// The first two describe the surface last given to R_IdentifySilEdges, which resets them on entry.
// c_totalSilEdges is not reset there and keeps adding up over surfaces.
int c_duplicatedEdges = 0;
int c_tripledEdges = 0;
int c_totalSilEdges = 0;

namespace {

// Per-vertex notes for R_DuplicateMirroredVertexes. Slot 0 of polarityUsed is set by ordinary
// triangles and slot 1 by mirrored ones; negativeRemap is the number of the vertex's copy, or 0
// when it has none.
struct tangentVert_t {
	bool polarityUsed[2];
	int negativeRemap;
};

// One triangle corner, sorted so that the triangles around a vertex become neighbours.
struct indexSort_t {
	int vertexNum;
	int faceNum;
};

// The smallest power of two at least count, and at least least buckets (the shared edge
// hash keeps the classic 1024, so small surfaces do not resize it back and forth). Chains
// stay short on large meshes; which entry a search finds does not depend on the size.
int HashSizeFor(int count, int least = SILEDGE_HASH_SIZE) {
	int size = least;
	// With the default minimum of 1024, a count of 1500 gives 2048. Doubling stops at 1 << 24,
	// which also keeps the shift from overflowing.
	while (size < count && size < (1 << 24)) {
		size <<= 1;
	}
	return size;
}

uint32_t FloatKey(float f) {
	f += 0.0f; // -0 and +0 are one position
	uint32_t u;
	memcpy(&u, &f, sizeof(u));
	return u;
}

// Positions that SamePosition calls equal must get the same key, or the search would miss them.
// The reverse is not needed, as hits are compared exactly. The final mask keeps the key
// non-negative.
int PositionKey(const zxVec3 &v) {
	uint32_t h = FloatKey(v.x) * 0x9E3779B1u;
	h = (h ^ FloatKey(v.y)) * 0x85EBCA77u;
	h = (h ^ FloatKey(v.z)) * 0xC2B2AE3Du;
	return static_cast<int>((h ^ (h >> 15)) & 0x7fffffff);
}

bool SamePosition(const zxVec3 &a, const zxVec3 &b) {
	return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Removes the triangles for which drop(t) holds from indexes and silIndexes, keeping order.
template<class drop_t>
int RemoveTriangles(srfTriangles_t *tri, drop_t drop) {
	// Compacts in place. The write position does not pass the read position, so drop can still
	// read the original silIndexes of triangle i. The argument of drop is the triangle's first
	// index, a multiple of three, and not the triangle number.
	int out = 0;
	int removed = 0;
	for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
		if (drop(i)) {
			removed++;
			continue;
		}
		for (int k = 0; k < 3; k++) {
			tri->indexes[out + k] = tri->indexes[i + k];
			tri->silIndexes[out + k] = tri->silIndexes[i + k];
		}
		out += 3;
	}
	tri->numIndexes = out;
	return removed;
}

// Records the directed edge v1 to v2 of one triangle, or closes the matching edge of a neighbour.
// p1 is the triangle that runs from v1 to v2, p2 the one that runs back. With triangles (0, 1, 2)
// and (2, 1, 3), the first creates 1 to 2; the second asks for 2 to 1, finds it open and becomes
// its p2.
void DefineEdge(int v1, int v2, int planeNum) {
	// Both ends at one position make an edge without length, which has no silhouette.
	if (v1 == v2) {
		return;
	}
	// The neighbour asks with the two vertices swapped, so the search relies on a key that does
	// not depend on their order.
	const int key = silEdgeHash.GenerateKey(v1, v2);
	for (int j = silEdgeHash.First(key); j >= 0; j = silEdgeHash.Next(j)) {
		silEdge_t &edge = silEdges[j];
		if (edge.v1 == v1 && edge.v2 == v2) {
			// The same direction again is only counted. The search goes on, since an open edge in
			// the opposite direction may still follow in the chain.
			c_duplicatedEdges++;
		} else if (edge.v1 == v2 && edge.v2 == v1) {
			if (edge.p2 == numPlanes) {
				edge.p2 = planeNum;
				return;
			}
			// The opposite edge already has two triangles, so this triangle cannot join it and
			// ends up with an edge of its own unless another open one is found.
			c_tripledEdges++;
		}
	}
	if (numSilEdges >= silEdgesSize) {
		// The scratch is sized to the surface before any edge is defined.
		common->DWarning("MAX_SIL_EDGES");
		return;
	}
	silEdge_t &edge = silEdges[numSilEdges];
	edge.p1 = planeNum;
	// numPlanes is not a valid triangle number, so it marks the second side as open.
	edge.p2 = numPlanes;
	edge.v1 = v1;
	edge.v2 = v2;
	silEdgeHash.Add(key, numSilEdges);
	numSilEdges++;
}

// Texture polarity of triangle i: true when the mapping is mirrored.
bool NegativePolarity(const srfTriangles_t *tri, int i) {
	const zxVec2 &a = tri->verts[tri->indexes[i + 0]].st;
	const zxVec2 &b = tri->verts[tri->indexes[i + 1]].st;
	const zxVec2 &c = tri->verts[tri->indexes[i + 2]].st;
	// Twice the signed area in texture space. Coordinates (0,0), (1,0), (0,1) give 1, which is not
	// mirrored; swapping the last two gives -1, which is. A zero area counts as not mirrored.
	return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0.0f;
}

srfTriangles_t *Surface(const SMikkTSpaceContext *ctx) {
	return static_cast<srfTriangles_t *>(ctx->m_pUserData);
}

zxDrawVert &Corner(const SMikkTSpaceContext *ctx, int face, int vert) {
	srfTriangles_t *tri = Surface(ctx);
	return tri->verts[tri->indexes[face * 3 + vert]];
}

} // namespace

// [SECTION] Shadow indexes and triangle removal

void R_CreateSilIndexes(srfTriangles_t *tri) {
	// Gives vertices at the same position one common number, so that seams in texture or normals
	// do not split the shape. If vertices 2 and 5 coincide, an index of 5 becomes 2 in silIndexes
	// while indexes keeps 5.
	if (tri->silIndexes != nullptr) {
		R_FreeStaticTriSurfSilIndexes(tri);
	}
	std::vector<int> remap(static_cast<size_t>(std::max(tri->numVerts, 0)));
	if (r_useSilRemap.GetBool()) {
		// Only first vertices of a position are entered, so a hit is the lowest-numbered one.
		// A hash of its own, sized to the surface: clearing a thousand buckets for the few
		// vertices of a world quad cost more than the search.
		zxHashIndex hash(HashSizeFor(tri->numVerts, 16), std::max(tri->numVerts, 1));
		for (int i = 0; i < tri->numVerts; i++) {
			const zxVec3 &xyz = tri->verts[i].xyz;
			const int key = PositionKey(xyz);
			// A vertex stands for itself until an earlier one at its position is found.
			remap[i] = i;
			for (int j = hash.First(key); j >= 0; j = hash.Next(j)) {
				if (SamePosition(tri->verts[j].xyz, xyz)) {
					remap[i] = j;
					break;
				}
			}
			if (remap[i] == i) {
				hash.Add(key, i);
			}
		}
	} else {
		for (int i = 0; i < tri->numVerts; i++) {
			remap[i] = i;
		}
	}
	R_AllocStaticTriSurfSilIndexes(tri, tri->numIndexes);
	for (int i = 0; i < tri->numIndexes; i++) {
		tri->silIndexes[i] = remap[tri->indexes[i]];
	}
}

void R_RemoveDegenerateTriangles(srfTriangles_t *tri) {
	// Works on silIndexes, so a triangle whose corners are different vertices at the same position
	// is removed too. R_CreateSilIndexes must have run.
	const glIndex_t *sil = tri->silIndexes;
	const int removed = RemoveTriangles(tri, [sil](int i) {
		return sil[i] == sil[i + 1] || sil[i + 1] == sil[i + 2] || sil[i] == sil[i + 2];
	});
	if (removed > 0) {
		common->Printf("removed %i degenerate triangles\n", removed);
	}
}

void R_RemoveDuplicatedTriangles(srfTriangles_t *tri) {
	// Equal up to rotation is an equivalence, so marking against kept triangles only
	// removes what repeated passes would.
	const glIndex_t *sil = tri->silIndexes;
	std::vector<char> drop(static_cast<size_t>(tri->numIndexes / 3), 0);
	// Compares each kept triangle with the later ones, so the first of a set survives and the cost
	// grows with the square of the triangle count.
	for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
		if (drop[i / 3]) {
			continue;
		}
		for (int j = i + 3; j + 2 < tri->numIndexes; j += 3) {
			for (int r = 0; r < 3 && !drop[j / 3]; r++) {
				// Tries the three rotations: (2, 3, 1) and (3, 1, 2) repeat (1, 2, 3), but (1, 3,
				// 2) faces the other way and is kept.
				drop[j / 3] = sil[j] == sil[i + r] && sil[j + 1] == sil[i + (r + 1) % 3] && sil[j + 2] == sil[i + (r + 2) % 3];
			}
		}
	}
	const int removed = RemoveTriangles(tri, [&drop](int i) { return drop[i / 3] != 0; });
	if (removed > 0) {
		common->Printf("removed %i duplicated triangles\n", removed);
	}
}

void R_RemoveUnusedVerts(srfTriangles_t *tri) {
	std::vector<int> mark(static_cast<size_t>(std::max(tri->numVerts, 0)), 0);
	for (int i = 0; i < tri->numIndexes; i++) {
		const glIndex_t index = tri->indexes[i];
		const glIndex_t sil = tri->silIndexes != nullptr ? tri->silIndexes[i] : index;
		if (index < 0 || index >= tri->numVerts || sil < 0 || sil >= tri->numVerts) {
			common->Error("R_RemoveUnusedVerts: bad index");
		}
		mark[index] = 1;
		// The vertex named by silIndexes is kept even when no triangle uses it directly, since
		// silIndexes must stay valid after the renumbering.
		mark[sil] = 1;
	}
	int used = 0;
	for (int i = 0; i < tri->numVerts; i++) {
		if (mark[i]) {
			// Stores the new number plus one, leaving 0 to mean unused. If 0, 2 and 4 of five
			// vertices are used, mark becomes 1, 0, 2, 0, 3.
			mark[i] = used + 1;
			used++;
		}
	}
	if (used == tri->numVerts) {
		return;
	}
	for (int i = 0; i < tri->numIndexes; i++) {
		tri->indexes[i] = mark[tri->indexes[i]] - 1;
		if (tri->silIndexes != nullptr) {
			tri->silIndexes[i] = mark[tri->silIndexes[i]] - 1;
		}
	}
	for (int i = 0; i < tri->numVerts; i++) {
		if (mark[i]) {
			// A vertex moves to the same or a lower slot, so going upwards does not overwrite one
			// that is still to be moved. The array keeps its allocated size.
			tri->verts[mark[i] - 1] = tri->verts[i];
		}
	}
	tri->numVerts = used;
}

// [SECTION] Silhouette edges

void R_IdentifySilEdges(srfTriangles_t *tri, bool omitCoplanarEdges) {
	(void)omitCoplanarEdges; // coplanar edges are kept
	// Three edges a triangle at most: the scratch grows so no surface loses an edge.
	if (tri->numIndexes > silEdgesSize) {
		R_StaticFree(silEdges);
		silEdges = static_cast<silEdge_t *>(R_StaticAlloc(tri->numIndexes * static_cast<int>(sizeof(silEdge_t))));
		silEdgesSize = tri->numIndexes;
	}
	// On a closed mesh two triangles share each edge, so there are half as many edges as indexes:
	// a cube of 12 triangles has 36 indexes and 18 edges.
	const int hashSize = HashSizeFor(tri->numIndexes / 2);
	if (silEdgeHash.GetHashSize() != hashSize) {
		// The hash must be emptied in either branch, because its old entries refer to edges of the
		// previous surface.
		silEdgeHash.Clear(hashSize, std::max(silEdgesSize, MAX_SIL_EDGES));
	} else {
		silEdgeHash.Clear();
	}
	numSilEdges = 0;
	c_duplicatedEdges = 0;
	c_tripledEdges = 0;
	// Must be set before the first DefineEdge, which uses it as the mark of an open edge.
	numPlanes = tri->numIndexes / 3;

	for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
		const glIndex_t v1 = tri->silIndexes[i + 0];
		const glIndex_t v2 = tri->silIndexes[i + 1];
		const glIndex_t v3 = tri->silIndexes[i + 2];
		DefineEdge(v1, v2, i / 3);
		DefineEdge(v2, v3, i / 3);
		DefineEdge(v3, v1, i / 3);
	}
	if (c_duplicatedEdges != 0 || c_tripledEdges != 0) {
		common->DWarning("%i duplicated edge directions, %i tripled edges", c_duplicatedEdges, c_tripledEdges);
	}
	c_totalSilEdges += numSilEdges;
	// Orders by first triangle, then by second. An open edge has the highest p2 and so comes last
	// among the edges of its triangle.
	const auto before = [](const silEdge_t &a, const silEdge_t &b) {
		return a.p1 != b.p1 ? a.p1 < b.p1 : a.p2 < b.p2;
	};
	// Edges are made in triangle order, so p1 never falls and only the few edges of one
	// triangle may stand out of order: a stable insertion pass orders them in linear time.
	bool madeInOrder = true;
	for (int i = 1; i < numSilEdges && madeInOrder; i++) {
		madeInOrder = silEdges[i - 1].p1 <= silEdges[i].p1;
	}
	if (madeInOrder) {
		for (int i = 1; i < numSilEdges; i++) {
			const silEdge_t edge = silEdges[i];
			int j = i;
			for (; j > 0 && before(edge, silEdges[j - 1]); j--) {
				silEdges[j] = silEdges[j - 1];
			}
			silEdges[j] = edge;
		}
	} else {
		std::stable_sort(silEdges, silEdges + numSilEdges, before);
	}

	// The hull is perfect when no edge is left open, meaning that each one found a triangle on its
	// other side. A surface without edges also counts as perfect.
	tri->perfectHull = true;
	for (int i = 0; i < numSilEdges; i++) {
		if (silEdges[i].p2 == numPlanes) {
			tri->perfectHull = false;
			break;
		}
	}
	if (tri->silEdges != nullptr) {
		R_FreeStaticTriSurfSilEdges(tri);
	}
	tri->numSilEdges = numSilEdges;
	if (numSilEdges == 0) {
		tri->silEdges = nullptr;
		return;
	}
	// The scratch will be reused for the next surface, so the result is copied into an array of
	// exact size that the surface owns.
	R_AllocStaticTriSurfSilEdges(tri, numSilEdges);
	memcpy(tri->silEdges, silEdges, static_cast<size_t>(numSilEdges) * sizeof(silEdge_t));
}

// [SECTION] Mirrored and duplicate vertices

void R_DuplicateMirroredVertexes(srfTriangles_t *tri) {
	// A vertex shared by ordinary and mirrored triangles would need two opposing tangent frames.
	// Such vertices get a copy at the end of the array, and the mirrored triangles are pointed at
	// it. With 4 vertices of which 1 and 2 are shared, the copies are 4 and 5 and mirroredVerts
	// holds 1, 2.
	const int numTris = tri->numIndexes / 3;
	std::vector<tangentVert_t> tverts(static_cast<size_t>(std::max(tri->numVerts, 0)), tangentVert_t{ { false, false }, 0 });
	std::vector<char> negative(static_cast<size_t>(numTris));
	for (int t = 0; t < numTris; t++) {
		// The polarity is stored now because the last loop changes indexes while it still needs to
		// know which triangles were mirrored.
		negative[t] = NegativePolarity(tri, t * 3);
		for (int k = 0; k < 3; k++) {
			tverts[tri->indexes[t * 3 + k]].polarityUsed[negative[t] ? 1 : 0] = true;
		}
	}
	int numMirror = 0;
	for (int i = 0; i < tri->numVerts; i++) {
		if (tverts[i].polarityUsed[0] && tverts[i].polarityUsed[1]) {
			// The number is at least numVerts, which is not zero when a vertex exists, so 0 is
			// free to mean no copy.
			tverts[i].negativeRemap = tri->numVerts + numMirror;
			numMirror++;
		}
	}
	tri->numMirroredVerts = numMirror;
	if (numMirror == 0) {
		tri->mirroredVerts = nullptr;
		return;
	}
	R_AllocStaticTriSurfMirroredVerts(tri, numMirror);
	R_ResizeStaticTriSurfVerts(tri, tri->numVerts + numMirror);
	// Visits the vertices in the same order as the numbering loop, so j matches negativeRemap.
	// numVerts has to keep its old value until this is done.
	for (int i = 0, j = tri->numVerts; i < tri->numVerts; i++) {
		if (tverts[i].negativeRemap != 0) {
			tri->mirroredVerts[j - tri->numVerts] = i;
			tri->verts[j] = tri->verts[i];
			j++;
		}
	}
	tri->numVerts += numMirror;
	for (int t = 0; t < numTris; t++) {
		if (!negative[t]) {
			continue;
		}
		for (int k = 0; k < 3; k++) {
			// silIndexes is left alone: it still names the original position, which keeps the
			// silhouette edges valid and lets R_CreateDupVerts find the copies.
			glIndex_t &index = tri->indexes[t * 3 + k];
			if (index < static_cast<int>(tverts.size()) && tverts[index].negativeRemap != 0) {
				index = tverts[index].negativeRemap;
			}
		}
	}
}

void R_CreateDupVerts(srfTriangles_t *tri) {
	// Lists vertices that share a position with a lower-numbered one, as pairs of the vertex and
	// its representative. Run it after R_DuplicateMirroredVertexes: a copy 4 of vertex 1 has index
	// 4 and silhouette index 1, which yields the pair (4, 1).
	std::vector<int> remap(static_cast<size_t>(std::max(tri->numVerts, 0)));
	for (int i = 0; i < tri->numVerts; i++) {
		remap[i] = i;
	}
	for (int i = 0; i < tri->numIndexes; i++) {
		remap[tri->indexes[i]] = tri->silIndexes[i];
	}
	std::vector<int> pairs;
	for (int i = 0; i < tri->numVerts; i++) {
		if (remap[i] != i) {
			pairs.push_back(i);
			pairs.push_back(remap[i]);
		}
	}
	tri->numDupVerts = static_cast<int>(pairs.size() / 2);
	if (tri->numDupVerts == 0) {
		tri->dupVerts = nullptr;
		return;
	}
	R_AllocStaticTriSurfDupVerts(tri, tri->numDupVerts);
	memcpy(tri->dupVerts, pairs.data(), pairs.size() * sizeof(int));
}

// [SECTION] Dominant triangles

void R_BuildDominantTris(srfTriangles_t *tri) {
	// Finds the largest triangle around each vertex and stores its other two corners with the
	// scales for the normal and tangents. Tangents can then be derived per vertex from one
	// triangle without smoothing.
	std::vector<indexSort_t> ind(static_cast<size_t>(tri->numIndexes));
	for (int i = 0; i < tri->numIndexes; i++) {
		ind[i].vertexNum = tri->indexes[i];
		ind[i].faceNum = i / 3;
	}
	std::sort(ind.begin(), ind.end(), [](const indexSort_t &a, const indexSort_t &b) {
		// The triangle number breaks ties, which gives the same order, and so the same choice
		// between equal areas, on each run.
		return a.vertexNum != b.vertexNum ? a.vertexNum < b.vertexNum : a.faceNum < b.faceNum;
	});
	// Sized by numVerts, so mirrored copies must have been added before.
	R_AllocStaticTriSurfDominantTris(tri, tri->numVerts);
	if (tri->dominantTris == nullptr) {
		return;
	}
	// Vertices that no triangle uses are not visited below and keep zeros.
	memset(tri->dominantTris, 0, static_cast<size_t>(tri->numVerts) * sizeof(dominantTri_t));

	for (size_t i = 0; i < ind.size();) {
		const int vertNum = ind[i].vertexNum;
		float maxArea = 0.0f;
		// The inner loop advances i over one vertex's corners, which is why the outer loop has no
		// step of its own.
		for (bool first = true; i < ind.size() && ind[i].vertexNum == vertNum; i++, first = false) {
			const glIndex_t *face = tri->indexes + ind[i].faceNum * 3;
			int corner = 0;
			while (corner < 2 && face[corner] != vertNum) {
				corner++;
			}
			// Taking the other corners in winding order keeps the facing of the triangle,
			// whichever corner the vertex is.
			const glIndex_t i2 = face[(corner + 1) % 3];
			const glIndex_t i3 = face[(corner + 2) % 3];
			const zxDrawVert &a = tri->verts[vertNum];
			const zxDrawVert &b = tri->verts[i2];
			const zxDrawVert &c = tri->verts[i3];
			const zxVec3 d0 = b.xyz - a.xyz;
			const zxVec3 d1 = c.xyz - a.xyz;
			const float area = d0.Cross(d1).Length();
			// The first triangle is accepted even without area, so each used vertex gets an entry.
			// On equal areas the later triangle replaces the earlier one.
			if (!first && area < maxArea) {
				continue;
			}
			maxArea = area;
			dominantTri_t &dt = tri->dominantTris[vertNum];
			dt.v2 = i2;
			dt.v3 = i3;
			// area is the length of the cross product, twice the triangle's area. Legs of length 2
			// at a right angle give 4 and a scale of 0.25. Values below 0.001 are held at a scale
			// of about 1000 to avoid dividing by zero.
			dt.normalizationScale[2] = area < 0.001f ? 1.0f / 0.001f : 1.0f / area;
			const float s0 = b.st.x - a.st.x, t0 = b.st.y - a.st.y;
			const float s1 = c.st.x - a.st.x, t1 = c.st.y - a.st.y;
			const zxVec3 tangent = d0 * t1 - d1 * t0;
			// The sign carries the mirroring of the texture into both tangents. Zero texture area
			// counts as negative here.
			const float sign = s0 * t1 - s1 * t0 > 0.0f ? 1.0f : -1.0f;
			dt.normalizationScale[0] = sign / std::max(tangent.Length(), 0.001f);
			dt.normalizationScale[1] = sign;
		}
	}
}

// [SECTION] Planes, normals and tangents

void R_DeriveFacePlanes(srfTriangles_t *tri) {
	if (tri->facePlanes == nullptr) {
		R_AllocStaticTriSurfPlanes(tri, tri->numIndexes);
	}
	if (tri->facePlanes != nullptr) {
		SIMDProcessor->DeriveTriPlanes(tri->facePlanes, tri->verts, tri->numVerts, tri->indexes, tri->numIndexes);
	}
	tri->facePlanesCalculated = true;
}

// Replaces the normals with the average over all triangles that meet at a position, adding plane
// normals without weighting them by area. Vertices no triangle uses are left with a zero normal.
void R_CreateVertexNormals(srfTriangles_t *tri) {
	for (int i = 0; i < tri->numVerts; i++) {
		tri->verts[i].normal.Zero();
	}
	if (tri->facePlanes == nullptr || !tri->facePlanesCalculated) {
		R_DeriveFacePlanes(tri);
	}
	if (tri->silIndexes == nullptr) {
		R_CreateSilIndexes(tri);
	}
	for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
		const zxVec3 normal = tri->facePlanes[i / 3].Normal();
		for (int k = 0; k < 3; k++) {
			// Sums go to the representative vertex, so triangles on both sides of a texture seam
			// contribute to the same normal.
			tri->verts[tri->silIndexes[i + k]].normal += normal;
		}
	}
	for (int i = 0; i < tri->numIndexes; i++) {
		zxDrawVert &v = tri->verts[tri->indexes[i]];
		// The representative may already have been normalized by an earlier pass of this loop.
		// That changes its length but not its direction, so the copy still comes out right.
		v.normal = tri->verts[tri->silIndexes[i]].normal;
		v.normal.Normalize();
	}
}

void R_DeriveTangents(srfTriangles_t *tri, bool allocFacePlanes) {
	if (tri->tangentsCalculated) {
		return;
	}
	// Dominant triangles, where present, take precedence over smoothing, and allocFacePlanes then
	// has no effect.
	if (tri->dominantTris != nullptr) {
		R_DeriveUnsmoothedTangents(tri);
		return;
	}
	tr.pc.c_tangentIndexes += tri->numIndexes;
	if (tri->facePlanes == nullptr && allocFacePlanes) {
		R_AllocStaticTriSurfPlanes(tri, tri->numIndexes);
	}
	std::vector<zxPlane> scratch;
	zxPlane *planes = tri->facePlanes;
	// The derivation writes planes in any case. When the surface has none and the caller did not
	// ask for them, they go to a temporary array; the extra element keeps data() usable for a
	// surface without triangles.
	if (planes == nullptr) {
		scratch.resize(static_cast<size_t>(tri->numIndexes / 3 + 1));
		planes = scratch.data();
	}
	SIMDProcessor->DeriveTangents(planes, tri->verts, tri->numVerts, tri->indexes, tri->numIndexes);

	// Duplicates share the normal, never the tangents: the texture may differ across them.
	for (int i = 0; i < tri->numDupVerts; i++) {
		// For a pair (5, 2) whose vertices are in no other pair, both end with the sum of the two
		// normals. The sum is not of unit length, so the normalizing has to follow.
		tri->verts[tri->dupVerts[i * 2 + 0]].normal += tri->verts[tri->dupVerts[i * 2 + 1]].normal;
	}
	for (int i = 0; i < tri->numDupVerts; i++) {
		tri->verts[tri->dupVerts[i * 2 + 1]].normal = tri->verts[tri->dupVerts[i * 2 + 0]].normal;
	}
	SIMDProcessor->NormalizeTangents(tri->verts, tri->numVerts);
	tri->tangentsCalculated = true;
	tri->facePlanesCalculated = true;
}

void R_DeriveUnsmoothedTangents(srfTriangles_t *tri) {
	if (tri->tangentsCalculated) {
		return;
	}
	// Needs dominantTris from R_BuildDominantTris, with an entry for each vertex.
	SIMDProcessor->DeriveUnsmoothedTangents(tri->verts, tri->dominantTris, tri->numVerts);
	tri->tangentsCalculated = true;
}

// [SECTION] The tangent-space generator's callbacks

void *mkAlloc(const SMikkTSpaceContext *ctx, int bytes) {
	return R_StaticAlloc(bytes);
}

void mkFree(const SMikkTSpaceContext *ctx, void *p) {
	R_StaticFree(p);
}

int mkGetNumFaces(const SMikkTSpaceContext *ctx) {
	return Surface(ctx)->numIndexes / 3;
}

int mkGetNumVerticesOfFace(const SMikkTSpaceContext *ctx, int face) {
	return 3;
}

void mkGetPosition(const SMikkTSpaceContext *ctx, float out[3], int face, int vert) {
	const zxVec3 &xyz = Corner(ctx, face, vert).xyz;
	out[0] = xyz.x;
	out[1] = xyz.y;
	out[2] = xyz.z;
}

void mkGetNormal(const SMikkTSpaceContext *ctx, float out[3], int face, int vert) {
	zxVec3 n = Corner(ctx, face, vert).normal;
	// The stored normal may not have unit length, so a normalized copy is handed out and the
	// vertex itself stays unchanged.
	n.Normalize();
	out[0] = n.x;
	out[1] = n.y;
	out[2] = n.z;
}

void mkGetTexCoord(const SMikkTSpaceContext *ctx, float out[2], int face, int vert) {
	const zxVec2 &st = Corner(ctx, face, vert).st;
	out[0] = st.x;
	out[1] = st.y;
}

// Writes the frame straight into the indexed vertex. Where several corners share a vertex, the
// last one written stays.
void mkSetTSpaceBasic(const SMikkTSpaceContext *ctx, const float tangent[3], float sign, int face, int vert) {
	zxDrawVert &v = Corner(ctx, face, vert);
	zxVec3 n = v.normal;
	n.Normalize();
	zxVec3 t(tangent[0], tangent[1], tangent[2]);
	t.Normalize();
	zxVec3 b = n.Cross(t);
	b.Normalize();
	// Crossing back with the normal leaves the part of the tangent that is perpendicular to it, so
	// the stored frame is orthogonal even if the given tangent was not.
	zxVec3 first = b.Cross(n);
	first.Normalize();
	v.normal = n;
	v.tangents[0] = first;
	// The sign flips only the second tangent, which is how a mirrored mapping shows in the frame.
	v.tangents[1] = b * sign;
}

zxMikkTSpaceInterface::zxMikkTSpaceInterface() {
	mkInterface.m_alloc = mkAlloc;
	mkInterface.m_free = mkFree;
	mkInterface.m_getNumFaces = mkGetNumFaces;
	mkInterface.m_getNumVerticesOfFace = mkGetNumVerticesOfFace;
	mkInterface.m_getPosition = mkGetPosition;
	mkInterface.m_getNormal = mkGetNormal;
	mkInterface.m_getTexCoord = mkGetTexCoord;
	mkInterface.m_setTSpaceBasic = mkSetTSpaceBasic;
	mkInterface.m_setTSpace = nullptr;
}

zxMikkTSpaceInterface mikkTSpaceInterface;

bool R_DeriveMikktspaceTangents(srfTriangles_t *tri) {
	SMikkTSpaceContext context;
	context.m_pInterface = &mikkTSpaceInterface.mkInterface;
	context.m_pUserData = tri;
	return genTangSpaceDefault(&context);
}

void R_DeriveTangentsWithoutNormals(srfTriangles_t *tri) {
	// The flag is set only on success, so after a failure a later R_DeriveTangents still does its
	// work.
	if (R_DeriveMikktspaceTangents(tri)) {
		tri->tangentsCalculated = true;
	}
}

// [SECTION] The whole preparation

void R_CleanupTriangles(srfTriangles_t *tri, bool createNormals, bool identifySilEdges, bool useUnsmoothedTangents) {
	// The order matters: indexes are checked before they address anything, silIndexes exist before
	// triangles are compared by position, and vertices are split before the per-vertex data is
	// sized.
	R_RangeCheckIndexes(tri);
	R_CreateSilIndexes(tri);
	// Runs before the silhouette edges so that triangle numbers in p1 and p2 refer to the final
	// index list.
	R_RemoveDegenerateTriangles(tri);
	if (identifySilEdges) {
		R_IdentifySilEdges(tri, true);
	}
	R_DuplicateMirroredVertexes(tri);
	R_CreateDupVerts(tri);
	R_BoundTriSurf(tri);
	// Unsmoothed tangents win over createNormals when both are requested.
	if (useUnsmoothedTangents) {
		R_BuildDominantTris(tri);
		R_DeriveUnsmoothedTangents(tri);
	} else if (createNormals) {
		R_DeriveTangents(tri, true);
	} else {
		// This branch keeps the direction of the normals that came with the vertices and derives
		// only planes and tangents.
		R_DeriveFacePlanes(tri);
		R_DeriveTangentsWithoutNormals(tri);
	}
}

deformInfo_t *R_BuildDeformInfo(int numVerts, const zxDrawVert *verts, int numIndexes, const glIndex_t *indexes,
								bool useUnsmoothedTangents) {
	// Checked before anything is taken, so a bad file loses nothing.
	srfTriangles_t probe = {};
	probe.numVerts = numVerts;
	probe.numIndexes = numIndexes;
	// The cast is only there to fit the field type; the range check takes a const surface and just
	// reads the indexes.
	probe.indexes = const_cast<glIndex_t *>(indexes);
	R_RangeCheckIndexes(&probe);

	// A temporary surface lets the ordinary preparation steps build the topology; its arrays are
	// then handed over. Degenerate triangles are not removed here, so numIndexes stays what the
	// caller passed.
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	tri->numVerts = numVerts;
	R_AllocStaticTriSurfVerts(tri, numVerts);
	if (numVerts > 0) {
		memcpy(tri->verts, verts, static_cast<size_t>(numVerts) * sizeof(zxDrawVert));
	}
	tri->numIndexes = numIndexes;
	R_AllocStaticTriSurfIndexes(tri, numIndexes);
	if (numIndexes > 0) {
		memcpy(tri->indexes, indexes, static_cast<size_t>(numIndexes) * sizeof(glIndex_t));
	}
	R_CreateSilIndexes(tri);
	R_IdentifySilEdges(tri, false);
	R_DuplicateMirroredVertexes(tri);
	R_CreateDupVerts(tri);
	if (useUnsmoothedTangents) {
		R_BuildDominantTris(tri);
	}

	deformInfo_t *deform = static_cast<deformInfo_t *>(R_ClearedStaticAlloc(static_cast<int>(sizeof(deformInfo_t))));
	deform->numSourceVerts = numVerts;
	// Includes the mirrored copies: 100 source vertices with 4 of them split give 104.
	// mirroredVerts tells which source vertex each of the extra 4 repeats.
	deform->numOutputVerts = tri->numVerts;
	deform->numIndexes = numIndexes;
	deform->indexes = tri->indexes;
	deform->silIndexes = tri->silIndexes;
	deform->numMirroredVerts = tri->numMirroredVerts;
	deform->mirroredVerts = tri->mirroredVerts;
	deform->numDupVerts = tri->numDupVerts;
	deform->dupVerts = tri->dupVerts;
	deform->numSilEdges = tri->numSilEdges;
	deform->silEdges = tri->silEdges;
	deform->dominantTris = tri->dominantTris;
	// The deform info owns the topology now; the vertex copy goes with the surface.
	tri->deformedSurface = true;
	R_ReallyFreeStaticTriSurf(tri);
	return deform;
}
