// Curved patches: control-grid sizing, the expanded layout that lets columns and rows be
// inserted in place, normals of the control grid, and the adaptive and fixed
// tessellations.
//
// Index:
//   [SECTION] construction and sizing
//   [SECTION] expanded layout
//   [SECTION] normals and indexes
//   [SECTION] sampling
//   [SECTION] tessellation

#include "zxlib/geometry/Surface_Patch.h"

#include "zxlib/Lib.h"
#include "zxlib/math/Math.h"

//
// [SECTION] construction and sizing
//

zxSurface_Patch::zxSurface_Patch() : width(0), height(0), maxWidth(0), maxHeight(0), expanded(false) {}

// Negative maxima are clamped to 0, after which every SetSize is fatal because no size fits. width
// and height stay 0 until SetSize, although verts already has room for the largest grid.
zxSurface_Patch::zxSurface_Patch(int maxPatchWidth, int maxPatchHeight)
	: width(0), height(0), maxWidth(maxPatchWidth > 0 ? maxPatchWidth : 0),
	  maxHeight(maxPatchHeight > 0 ? maxPatchHeight : 0), expanded(false) {
	verts.SetNum(maxWidth * maxHeight);
}

zxSurface_Patch::zxSurface_Patch(const zxSurface_Patch &patch)
	: zxSurface(patch), width(patch.width), height(patch.height), maxWidth(patch.maxWidth),
	  maxHeight(patch.maxHeight), expanded(patch.expanded) {}

zxSurface_Patch::~zxSurface_Patch() {}

zxSurface_Patch &zxSurface_Patch::operator=(const zxSurface_Patch &patch) {
	if (this != &patch) {
		zxSurface::operator=(patch);
		width = patch.width;
		height = patch.height;
		maxWidth = patch.maxWidth;
		maxHeight = patch.maxHeight;
		expanded = patch.expanded;
	}
	return *this;
}

// Returns the reason as text instead of raising a fatal error, so the caller can reject one bad
// patch and carry on. A size of 1 is odd and passes.
const char *zxSurface_Patch::CheckSize(int patchWidth, int patchHeight, int maxPatchWidth, int maxPatchHeight) {
	if (patchWidth < 1 || patchWidth > maxPatchWidth) {
		return "patch width out of range";
	}
	if (patchHeight < 1 || patchHeight > maxPatchHeight) {
		return "patch height out of range";
	}
	// the tessellation works on 3 x 3 blocks that share their borders
	if ((patchWidth & 1) == 0) {
		return "patch width is even";
	}
	if ((patchHeight & 1) == 0) {
		return "patch height is even";
	}
	return nullptr;
}

const char *zxSurface_Patch::CheckSize(int patchWidth, int patchHeight) const {
	return CheckSize(patchWidth, patchHeight, maxWidth, maxHeight);
}

// Checks the range but not the parity; callers that need odd sizes ask CheckSize first. Points
// already in verts are not rearranged for the new width, so the grid is to be filled after this
// call.
void zxSurface_Patch::SetSize(int patchWidth, int patchHeight) {
	if (patchWidth < 1 || patchWidth > maxWidth) {
		zxLib::FatalError("zxSurface_Patch::SetSize: invalid patchWidth");
	}
	if (patchHeight < 1 || patchHeight > maxHeight) {
		zxLib::FatalError("zxSurface_Patch::SetSize: invalid patchHeight");
	}
	width = patchWidth;
	height = patchHeight;
	verts.SetNum(width * height);
}

//
// [SECTION] expanded layout
//

void zxSurface_Patch::Expand() {
	// A second Expand would read rows at the packed stride although they already sit maxWidth
	// apart, and scramble the grid.
	if (expanded) {
		zxLib::FatalError("zxSurface_Patch::Expand: patch alread expanded");
	}
	expanded = true;
	verts.SetNum(maxWidth * maxHeight);
	if (width != maxWidth) {
		// Walks from the last point back because the rows spread out within the same array. With
		// width 3 and maxWidth 5, row 1 column 0 moves from index 3 to 5, which still holds row 1
		// column 2 until that point has moved on to 7.
		for (int j = height - 1; j >= 0; j--) {
			for (int i = width - 1; i >= 0; i--) {
				verts[j * maxWidth + i] = verts[j * width + i];
			}
		}
	}
}

void zxSurface_Patch::Collapse() {
	if (!expanded) {
		zxLib::FatalError("zxSurface_Patch::Collapse: patch not expanded");
	}
	expanded = false;
	if (width != maxWidth) {
		// Packing moves points towards the start of the array, so the walk runs forward: no target
		// lies beyond its source, and no unread point is overwritten.
		for (int j = 0; j < height; j++) {
			for (int i = 0; i < width; i++) {
				verts[j * width + i] = verts[j * maxWidth + i];
			}
		}
	}
	verts.SetNum(width * height, false);
}

// Works on the expanded layout. It changes the stride, and growing verts may move its storage, so
// callers have to compute row pointers and indexes again afterwards.
void zxSurface_Patch::ResizeExpanded(int newHeight, int newWidth) {
	if (newHeight <= maxHeight && newWidth <= maxWidth) {
		return;
	}
	// only ever grows
	if (newHeight < maxHeight) {
		newHeight = maxHeight;
	}
	if (newWidth < maxWidth) {
		newWidth = maxWidth;
	}
	if (newHeight * newWidth > maxHeight * maxWidth) {
		verts.SetNum(newHeight * newWidth);
	}
	// Respaces the rows for the wider stride, last point first for the same reason as in Expand.
	// The loops cover the old maximum extent, so the current width and height do not matter here.
	for (int j = maxHeight - 1; j >= 0; j--) {
		for (int i = maxWidth - 1; i >= 0; i--) {
			verts[j * newWidth + i] = verts[j * maxWidth + i];
		}
	}
	maxHeight = newHeight;
	maxWidth = newWidth;
}

// Writes position, normal and texture coordinate; anything else in out keeps its earlier value, so
// callers clear their temporaries before copying them into the grid.
void zxSurface_Patch::LerpVert(const zxDrawVert &a, const zxDrawVert &b, zxDrawVert &out) const {
	out.xyz = (a.xyz + b.xyz) * 0.5f;
	out.normal = (a.normal + b.normal) * 0.5f;
	out.st = (a.st + b.st) * 0.5f;
}

void zxSurface_Patch::ProjectPointOntoVector(const zxVec3 &point, const zxVec3 &vStart, const zxVec3 &vEnd,
											 zxVec3 &vProj) const {
	const zxVec3 pVec = point - vStart;
	zxVec3 vec = vEnd - vStart;
	vec.Normalize();
	vProj = vStart + (pVec * vec) * vec;
}

// Moves the odd rows, then the odd columns, from control points onto the curve: two levels of
// halving give (previous + 2 * point + next) / 4, so heights 0, 10, 0 turn the 10 into 5. Even
// points already lie on the curve. Needs the expanded layout, and running it twice would flatten
// the surface further.
void zxSurface_Patch::PutOnCurve() {
	zxDrawVert prev, next;
	// j + 1 < height: an even size has no span after its last odd row or column
	for (int i = 0; i < width; i++) {
		for (int j = 1; j + 1 < height; j += 2) {
			LerpVert(verts[j * maxWidth + i], verts[(j + 1) * maxWidth + i], prev);
			LerpVert(verts[j * maxWidth + i], verts[(j - 1) * maxWidth + i], next);
			LerpVert(prev, next, verts[j * maxWidth + i]);
		}
	}
	for (int j = 0; j < height; j++) {
		for (int i = 1; i + 1 < width; i += 2) {
			LerpVert(verts[j * maxWidth + i], verts[j * maxWidth + i + 1], prev);
			LerpVert(verts[j * maxWidth + i], verts[j * maxWidth + i - 1], next);
			LerpVert(prev, next, verts[j * maxWidth + i]);
		}
	}
}

// Drops an inner column or row when all its points lie within 0.2 units of the line between their
// two neighbours. The outer borders stay. The odd sizes that the 3 x 3 blocks rely on may be lost,
// so this has to come after all curve work.
void zxSurface_Patch::RemoveLinearColumnsRows() {
	const float maxDistSqr = 0.2f * 0.2f;
	zxVec3 proj;

	for (int j = 1; j < width - 1; j++) {
		float maxLength = 0.0f;
		for (int k = 0; k < height; k++) {
			const zxDrawVert *row = &verts[k * maxWidth];
			ProjectPointOntoVector(row[j].xyz, row[j - 1].xyz, row[j + 1].xyz, proj);
			const float len = (row[j].xyz - proj).LengthSqr();
			if (len > maxLength) {
				maxLength = len;
			}
		}
		if (maxLength < maxDistSqr) {
			// width is lowered first so that the shift below, which reads i + 1, ends exactly at
			// the old last column.
			width--;
			for (int k = 0; k < height; k++) {
				for (int i = j; i < width; i++) {
					verts[k * maxWidth + i] = verts[k * maxWidth + i + 1];
				}
			}
			// A new column has moved into position j and has a new right neighbour, so the same
			// position is tested again.
			j--;
		}
	}
	for (int j = 1; j < height - 1; j++) {
		float maxLength = 0.0f;
		for (int k = 0; k < width; k++) {
			ProjectPointOntoVector(verts[j * maxWidth + k].xyz, verts[(j - 1) * maxWidth + k].xyz,
								   verts[(j + 1) * maxWidth + k].xyz, proj);
			const float len = (verts[j * maxWidth + k].xyz - proj).LengthSqr();
			if (len > maxLength) {
				maxLength = len;
			}
		}
		if (maxLength < maxDistSqr) {
			height--;
			for (int k = 0; k < width; k++) {
				for (int i = j; i < height; i++) {
					verts[i * maxWidth + k] = verts[(i + 1) * maxWidth + k];
				}
			}
			j--;
		}
	}
}

//
// [SECTION] normals and indexes
//

void zxSurface_Patch::GenerateNormals() {
	// The corner reads below need at least one point. The whole method indexes with stride width,
	// so it has to run while the patch is packed.
	if (width < 1 || height < 1) {
		return;
	}
	const int numVerts = width * height;

	// a flat patch gets its plane's normal everywhere
	const zxVec3 extent0 = verts[width - 1].xyz - verts[0].xyz;
	const zxVec3 extent1 = verts[(height - 1) * width + width - 1].xyz - verts[0].xyz;
	const zxVec3 extent2 = verts[(height - 1) * width].xyz - verts[0].xyz;
	// Three corner pairs are tried because a patch may have coinciding corners or collinear ones,
	// which make a single cross product zero.
	zxVec3 norm = extent0.Cross(extent1);
	if (norm.LengthSqr() == 0.0f) {
		norm = extent0.Cross(extent2);
		if (norm.LengthSqr() == 0.0f) {
			norm = extent1.Cross(extent2);
		}
	}
	// Normalize returns the former length. Zero means the corners span no plane, so the patch goes
	// on to the smoothing below. Otherwise all points have to lie within 0.1 of the plane through
	// the first corner to count as flat.
	if (norm.Normalize() != 0.0f) {
		const float offset = verts[0].xyz * norm;
		int i;
		for (i = 0; i < numVerts; i++) {
			if (zxMath::Fabs(verts[i].xyz * norm - offset) > 0.1f) {
				break;
			}
		}
		if (i == numVerts) {
			for (i = 0; i < numVerts; i++) {
				verts[i].normal = norm;
			}
			return;
		}
	}

	// a patch whose opposite borders coincide is smoothed across the seam
	bool wrapWidth = true;
	for (int i = 0; i < height; i++) {
		if ((verts[i * width].xyz - verts[i * width + width - 1].xyz).LengthSqr() > 1.0f) {
			wrapWidth = false;
			break;
		}
	}
	bool wrapHeight = true;
	for (int i = 0; i < width; i++) {
		if ((verts[i].xyz - verts[(height - 1) * width + i].xyz).LengthSqr() > 1.0f) {
			wrapHeight = false;
			break;
		}
	}

	static const int neighbors[8][2] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 1, -1 }, { 0, -1 }, { -1, -1 }, { -1, 0 }, { -1, 1 } };
	for (int i = 0; i < width; i++) {
		for (int j = 0; j < height; j++) {
			// Looks along eight directions for the nearest point at a different position, at most
			// three steps out, and keeps the unit vector to it. Repeated points, as where a border
			// shrinks to a tip, would otherwise give no direction.
			const zxVec3 base = verts[j * width + i].xyz;
			zxVec3 around[8];
			bool good[8];
			for (int k = 0; k < 8; k++) {
				around[k].Zero();
				good[k] = false;
				for (int dist = 1; dist <= 3; dist++) {
					int x = i + neighbors[k][0] * dist;
					int y = j + neighbors[k][1] * dist;
					if (wrapWidth) {
						// The first and last columns share a position, so wrapping skips the
						// duplicate. With width 5, column -1 becomes 3 and column 5 becomes 1.
						if (x < 0) {
							x = width - 1 + x;
						} else if (x >= width) {
							x = 1 + x - width;
						}
					}
					if (wrapHeight) {
						if (y < 0) {
							y = height - 1 + y;
						} else if (y >= height) {
							y = 1 + y - height;
						}
					}
					if (x < 0 || x >= width || y < 0 || y >= height) {
						break;
					}
					zxVec3 temp = verts[y * width + x].xyz - base;
					if (temp.Normalize() == 0.0f) {
						// the same position: look further out
						continue;
					}
					good[k] = true;
					around[k] = temp;
					break;
				}
			}
			zxVec3 sum;
			sum.Zero();
			for (int k = 0; k < 8; k++) {
				// Two adjacent directions span one sector, and & 7 pairs the last direction with
				// the first. On an unwrapped border the sectors that reach outside the grid are
				// left out.
				if (!good[k] || !good[(k + 1) & 7]) {
					continue;
				}
				zxVec3 normal = around[(k + 1) & 7].Cross(around[k]);
				if (normal.Normalize() == 0.0f) {
					continue;
				}
				// Each sector adds a unit normal, so large or wide sectors weigh no more than
				// small ones.
				sum += normal;
			}
			sum.Normalize();
			verts[j * width + i].normal = sum;
		}
	}
}

void zxSurface_Patch::GenerateIndexes() {
	// Without two columns and two rows there is no quad; the edge table is still rebuilt so that
	// no edges of an earlier tessellation remain.
	if (width < 2 || height < 2) {
		indexes.SetNum(0);
		GenerateEdgeIndexes();
		return;
	}
	int index = 0;
	indexes.SetNum((width - 1) * (height - 1) * 6);
	for (int i = 0; i < width - 1; i++) {
		for (int j = 0; j < height - 1; j++) {
			// Each quad is cut along the diagonal a-c. In a packed grid of width 3, column 1 of
			// row 0 gives a = 1, b = 2, c = 5, d = 4 and the triangles 1, 5, 2 and 1, 4, 5.
			const int a = j * width + i;
			const int b = a + 1;
			const int c = a + width + 1;
			const int d = a + width;
			indexes[index++] = a;
			indexes[index++] = c;
			indexes[index++] = b;
			indexes[index++] = a;
			indexes[index++] = d;
			indexes[index++] = c;
		}
	}
	GenerateEdgeIndexes();
}

//
// [SECTION] sampling
//

void zxSurface_Patch::SampleSinglePatchPoint(const zxDrawVert ctrl[3][3], float u, float v, zxDrawVert *out) const {
	// position, normal and texture coordinate as eight quantities
	auto quantity = [](const zxDrawVert &dv, const int axis) {
		if (axis < 3) {
			return dv.xyz[axis];
		}
		if (axis < 6) {
			return dv.normal[axis - 3];
		}
		return dv.st[axis - 6];
	};
	// Evaluates the patch in two stages: u runs across the columns of ctrl, which is indexed
	// [column][row], and leaves one point per row; v then runs through those three points.
	const float u2 = u * u;
	const float v2 = v * v;
	float vCtrl[3][8];
	for (int vPoint = 0; vPoint < 3; vPoint++) {
		for (int axis = 0; axis < 8; axis++) {
			const float a = quantity(ctrl[0][vPoint], axis);
			const float b = quantity(ctrl[1][vPoint], axis);
			const float c = quantity(ctrl[2][vPoint], axis);
			// The quadratic Bezier curve as a polynomial in u: (a - 2b + c) * u2 + (2b - 2a) * u +
			// a. For a = 0, b = 1, c = 0 and u = 0.5 this gives -0.5 + 1 + 0 = 0.5.
			const float qA = a - 2.0f * b + c;
			const float qB = 2.0f * b - 2.0f * a;
			const float qC = a;
			vCtrl[vPoint][axis] = qA * u2 + qB * u + qC;
		}
	}
	for (int axis = 0; axis < 8; axis++) {
		const float a = vCtrl[0][axis];
		const float b = vCtrl[1][axis];
		const float c = vCtrl[2][axis];
		const float qA = a - 2.0f * b + c;
		const float qB = 2.0f * b - 2.0f * a;
		const float qC = a;
		const float value = qA * v2 + qB * v + qC;
		if (axis < 3) {
			out->xyz[axis] = value;
		} else if (axis < 6) {
			out->normal[axis - 3] = value;
		} else {
			out->st[axis - 6] = value;
		}
	}
}

void zxSurface_Patch::SampleSinglePatch(const zxDrawVert ctrl[3][3], int baseCol, int baseRow, int width,
										int horzSub, int vertSub, zxDrawVert *outVerts) const {
	// Both ends are included, so neighbouring blocks write their shared border twice, from the
	// same control points. Step counts must be at least 1 for the divisions, which
	// SubdivideExplicit ensures.
	for (int i = 0; i <= horzSub; i++) {
		for (int j = 0; j <= vertSub; j++) {
			const float u = (float)i / (float)horzSub;
			const float v = (float)j / (float)vertSub;
			SampleSinglePatchPoint(ctrl, u, v, &outVerts[(baseRow + j) * width + baseCol + i]);
		}
	}
}

//
// [SECTION] tessellation
//

void zxSurface_Patch::SubdivideExplicit(int horzSubdivisions, int vertSubdivisions, bool genNormals,
										bool removeLinear) {
	// step counts come from map files: at least one, and no more than the caps allow
	const int horzSpans = (width - 1) / 2;
	const int vertSpans = (height - 1) / 2;
	if (horzSubdivisions < 1) {
		horzSubdivisions = 1;
	}
	if (vertSubdivisions < 1) {
		vertSubdivisions = 1;
	}
	// Solves spans * steps + 1 <= cap for the steps: 4 spans allow 1023 / 4 = 255 steps, or 1021
	// columns. With more than 1023 spans the quotient is 0, hence the second clamp to 1.
	if (horzSpans > 0 && horzSubdivisions > (MAX_PATCH_SUBDIVIDED_SIZE - 1) / horzSpans) {
		horzSubdivisions = (MAX_PATCH_SUBDIVIDED_SIZE - 1) / horzSpans;
		if (horzSubdivisions < 1) {
			horzSubdivisions = 1;
		}
	}
	if (vertSpans > 0 && vertSubdivisions > (MAX_PATCH_SUBDIVIDED_SIZE - 1) / vertSpans) {
		vertSubdivisions = (MAX_PATCH_SUBDIVIDED_SIZE - 1) / vertSpans;
		if (vertSubdivisions < 1) {
			vertSubdivisions = 1;
		}
	}
	// both dimensions now fit in an int product
	while ((horzSpans * horzSubdivisions + 1) * (vertSpans * vertSubdivisions + 1) > MAX_PATCH_SUBDIVIDED_VERTS &&
		   (horzSubdivisions > 1 || vertSubdivisions > 1)) {
		// Takes a step from the longer side, which keeps the grid balanced. With 4 spans and 255
		// steps each way, the loop ends at 63 by 64 steps: 253 * 257 = 65021 points, where 257 *
		// 257 = 66049 was still too many.
		if (horzSubdivisions > 1 && (horzSpans * horzSubdivisions >= vertSpans * vertSubdivisions ||
									 vertSubdivisions == 1)) {
			horzSubdivisions--;
		} else {
			vertSubdivisions--;
		}
	}

	const int outWidth = horzSpans * horzSubdivisions + 1;
	const int outHeight = vertSpans * vertSubdivisions + 1;
	zxList<zxDrawVert> dv;
	dv.SetNum(outWidth * outHeight);
	// sampling writes position, normal and texture coordinate; the rest stays zero
	for (int i = 0; i < dv.Num(); i++) {
		dv[i].Clear();
	}

	// Normals have to exist on the control grid before sampling, since they are interpolated along
	// with the positions.
	if (genNormals) {
		GenerateNormals();
	}

	zxDrawVert sample[3][3];
	for (int i = 0; i + 2 < width; i += 2) {
		for (int j = 0; j + 2 < height; j += 2) {
			for (int k = 0; k < 3; k++) {
				for (int l = 0; l < 3; l++) {
					sample[k][l] = verts[(j + l) * width + i + k];
				}
			}
			SampleSinglePatch(sample, (i / 2) * horzSubdivisions, (j / 2) * vertSubdivisions, outWidth,
							  horzSubdivisions, vertSubdivisions, dv.Ptr());
		}
	}

	verts = dv;
	// The maxima now equal the new size, so Expand moves nothing and RemoveLinearColumnsRows can
	// work with maxWidth as the stride.
	width = maxWidth = outWidth;
	height = maxHeight = outHeight;
	expanded = false;

	if (removeLinear) {
		Expand();
		RemoveLinearColumnsRows();
		Collapse();
	}
	if (genNormals) {
		// Blending unit normals shortens them, so their length is restored here.
		for (int i = 0; i < verts.Num(); i++) {
			verts[i].normal.Normalize();
		}
	}
	GenerateIndexes();
}

void zxSurface_Patch::Subdivide(float maxHorizontalError, float maxVerticalError, float maxLength, bool genNormals) {
	zxDrawVert prev, next, mid;
	prev.Clear();
	next.Clear();
	mid.Clear();

	// Must come before Expand, because GenerateNormals reads the packed layout.
	if (genNormals) {
		GenerateNormals();
	}
	const float maxHorizontalErrorSqr = maxHorizontalError * maxHorizontalError;
	const float maxVerticalErrorSqr = maxVerticalError * maxVerticalError;
	const float maxLengthSqr = maxLength * maxLength;

	Expand();

	// horizontal spans of columns j, j + 1, j + 2
	for (int j = 0; j + 2 < width; j += 2) {
		int i;
		// A span counts as good when no row breaks out of this loop; a single bad row splits the
		// column span in all rows, since the grid has to stay rectangular.
		for (i = 0; i < height; i++) {
			const zxDrawVert *row = &verts[i * maxWidth];
			const zxVec3 prevxyz = row[j + 1].xyz - row[j].xyz;
			const zxVec3 nextxyz = row[j + 2].xyz - row[j + 1].xyz;
			// The curve's midpoint, compared with the middle control point. For heights 0, 10, 0
			// it is 5, an error of 5; after a split the left half is 0, 5, 5 with midpoint 3.75
			// and error 1.25, so each split quarters the error.
			const zxVec3 midxyz = (row[j].xyz + row[j + 1].xyz * 2.0f + row[j + 2].xyz) * 0.25f;
			if (maxLength > 0.0f && (prevxyz.LengthSqr() > maxLengthSqr || nextxyz.LengthSqr() > maxLengthSqr)) {
				break;
			}
			if ((row[j + 1].xyz - midxyz).LengthSqr() > maxHorizontalErrorSqr) {
				break;
			}
		}
		if (i == height) {
			continue;
		}
		// bad limits must not grow the patch without bound
		if (width + 2 > MAX_PATCH_SUBDIVIDED_SIZE || (width + 2) * height > MAX_PATCH_SUBDIVIDED_VERTS) {
			continue;
		}
		if (width + 2 >= maxWidth) {
			ResizeExpanded(maxHeight, maxWidth + 4);
		}
		width += 2;
		for (i = 0; i < height; i++) {
			zxDrawVert *row = &verts[i * maxWidth];
			// Halves the curve without changing its shape: columns j to j + 4 become old j, prev,
			// mid, next, old j + 2. The three points are computed before the shift overwrites the
			// old columns.
			LerpVert(row[j], row[j + 1], prev);
			LerpVert(row[j + 1], row[j + 2], next);
			LerpVert(prev, next, mid);
			for (int k = width - 1; k > j + 3; k--) {
				row[k] = row[k - 2];
			}
			row[j + 1] = prev;
			row[j + 2] = mid;
			row[j + 3] = next;
		}
		// the left half may need more
		j -= 2;
	}

	// vertical spans of rows j, j + 1, j + 2
	for (int j = 0; j + 2 < height; j += 2) {
		int i;
		// Runs over the widened grid, so the columns inserted above are tested as well.
		for (i = 0; i < width; i++) {
			const zxVec3 &v0 = verts[j * maxWidth + i].xyz;
			const zxVec3 &v1 = verts[(j + 1) * maxWidth + i].xyz;
			const zxVec3 &v2 = verts[(j + 2) * maxWidth + i].xyz;
			const zxVec3 prevxyz = v1 - v0;
			const zxVec3 nextxyz = v2 - v1;
			const zxVec3 midxyz = (v0 + v1 * 2.0f + v2) * 0.25f;
			if (maxLength > 0.0f && (prevxyz.LengthSqr() > maxLengthSqr || nextxyz.LengthSqr() > maxLengthSqr)) {
				break;
			}
			if ((v1 - midxyz).LengthSqr() > maxVerticalErrorSqr) {
				break;
			}
		}
		if (i == width) {
			continue;
		}
		if (height + 2 > MAX_PATCH_SUBDIVIDED_SIZE || width * (height + 2) > MAX_PATCH_SUBDIVIDED_VERTS) {
			continue;
		}
		if (height + 2 >= maxHeight) {
			ResizeExpanded(maxHeight + 4, maxWidth);
		}
		height += 2;
		for (i = 0; i < width; i++) {
			LerpVert(verts[j * maxWidth + i], verts[(j + 1) * maxWidth + i], prev);
			LerpVert(verts[(j + 1) * maxWidth + i], verts[(j + 2) * maxWidth + i], next);
			LerpVert(prev, next, mid);
			for (int k = height - 1; k > j + 3; k--) {
				verts[k * maxWidth + i] = verts[(k - 2) * maxWidth + i];
			}
			verts[(j + 1) * maxWidth + i] = prev;
			verts[(j + 2) * maxWidth + i] = mid;
			verts[(j + 3) * maxWidth + i] = next;
		}
		// Cancels the loop's step, so the upper half of the split span is tested next, and the
		// lower half once the upper one passes or meets a cap.
		j -= 2;
	}

	// The order matters: splitting needs control points, so they move onto the curve after it;
	// removal then compares true surface points, and Collapse packs the grid for GenerateIndexes,
	// which uses width as the stride.
	PutOnCurve();
	RemoveLinearColumnsRows();
	Collapse();

	if (genNormals) {
		for (int i = 0; i < verts.Num(); i++) {
			verts[i].normal.Normalize();
		}
	}
	GenerateIndexes();
}
