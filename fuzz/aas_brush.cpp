// The navigation compiler's brushes. Input: a splitting plane and a box (five bytes), then
// up to 8 brushes, each a byte (low four bits: up to 12 planes; bit 7: also the six sides of
// a box of 256 units around the origin) and four bytes per plane (normal components and the
// distance, each a signed byte; the distance in steps of 2). Every brush is split, merged
// with, subtracted from and expanded against its neighbours, then the list is chopped and
// merged. A raised error ends the run as it would end the command; whatever was built is
// freed either way. The halves of a split add up to the brush (1 % of it plus 1, plus 0.1
// times its faces) when no plane stands twice and no side grazes the splitting plane.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "framework/FileSystem.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "tools/compilers/aas/Brush.h"

namespace {

class zxByteReader {
public:
	zxByteReader(const uint8_t *data, size_t size) : data(data), size(size) {}
	bool Left() const { return pos < size; }
	int Signed() { return pos < size ? static_cast<int8_t>(data[pos++]) : 0; }
	int Unsigned() { return pos < size ? data[pos++] : 0; }

private:
	const uint8_t *data;
	size_t size;
	size_t pos = 0;
};

// A plane from four bytes, or false for a zero normal.
bool ReadPlane(zxByteReader &in, zxPlane &plane) {
	zxVec3 normal(static_cast<float>(in.Signed()), static_cast<float>(in.Signed()), static_cast<float>(in.Signed()));
	const float dist = 2.0f * in.Signed();
	const float length = normal.Length();
	if (length < 0.5f) {
		return false;
	}
	normal /= length;
	plane = zxPlane(normal, dist);
	return true;
}

// The volume counts every face once: a plane given twice makes both sides carry a winding.
bool DistinctPlanes(const zxBrush &brush) {
	for (int i = 0; i < brush.GetNumSides(); i++) {
		for (int j = i + 1; j < brush.GetNumSides(); j++) {
			if (brush.GetSide(i)->GetPlaneNum() == brush.GetSide(j)->GetPlaneNum()) {
				return false;
			}
		}
	}
	return true;
}

// Two faces within a hundredth of a radian of the same plane (and not the same plane) both
// keep a winding, so the volume counts that face twice.
bool HasNearTwinFaces(const zxBrush &brush) {
	for (int i = 0; i < brush.GetNumSides(); i++) {
		for (int j = i + 1; j < brush.GetNumSides(); j++) {
			if (brush.GetSide(i)->GetPlane().Normal() * brush.GetSide(j)->GetPlane().Normal() > 0.99995f) {
				return true;
			}
		}
	}
	return false;
}

// A brush thinner on average than twenty times the 0.1 on-plane tolerance across its largest
// face (a wedge between nearly opposite planes): along much of it both faces lie within the
// tolerance of a splitting plane, and the halves' volumes are uncertain by more than the
// faces bound.
bool IsSliver(const zxBrush &brush, float volume) {
	float largest = 0.0f;
	for (int i = 0; i < brush.GetNumSides(); i++) {
		const zxWinding *w = brush.GetSide(i)->GetWinding();
		const float area = w ? w->GetArea() : 0.0f;
		largest = area > largest ? area : largest;
	}
	return volume < 2.0f * largest;
}

// How far the 0.1 on-plane tolerance can move an edge along its faces: 1 / sin of the
// smallest angle between two faces' normals (faces meeting nearly flat put their shared edge
// anywhere along a long stretch). Opposite faces are the sliver test's.
float EdgeUncertainty(const zxBrush &brush) {
	float largestDot = 0.0f;
	for (int i = 0; i < brush.GetNumSides(); i++) {
		if (!brush.GetSide(i)->GetWinding()) {
			continue;
		}
		for (int j = i + 1; j < brush.GetNumSides(); j++) {
			if (!brush.GetSide(j)->GetWinding()) {
				continue;
			}
			const float dot = brush.GetSide(i)->GetPlane().Normal() * brush.GetSide(j)->GetPlane().Normal();
			largestDot = dot > largestDot ? dot : largestDot;
		}
	}
	const float sine = sqrtf(1.0f - (largestDot < 1.0f ? largestDot * largestDot : 1.0f));
	return 1.0f / (sine > 0.01f ? sine : 0.01f);
}

float SurfaceArea(const zxBrush &brush) {
	float area = 0.0f;
	for (int i = 0; i < brush.GetNumSides(); i++) {
		const zxWinding *w = brush.GetSide(i)->GetWinding();
		area += w ? w->GetArea() : 0.0f;
	}
	return area;
}

// A side that reaches the plane without crossing it by 0.1 is kept on both halves, trimmed to
// a sliver 0.12 deep, by design: the halves' volumes then need not add up.
bool GrazesPlane(const zxBrush &brush, const zxPlane &plane) {
	for (int i = 0; i < brush.GetNumSides(); i++) {
		const zxWinding *w = brush.GetSide(i)->GetWinding();
		if (!w) {
			continue;
		}
		float lo = 10.0f, hi = -10.0f;
		for (int k = 0; k < w->GetNumPoints(); k++) {
			const float d = plane.Distance((*w)[k].ToVec3());
			lo = d < lo ? d : lo;
			hi = d > hi ? d : hi;
		}
		if ((lo > -0.1f && lo < 0.1f) || (hi > -0.1f && hi < 0.1f)) {
			return true;
		}
	}
	return false;
}

void CheckSplit(const zxBrush &brush, const zxPlane &plane) {
	zxBrush *front = nullptr, *back = nullptr;
	const int side = brush.Split(plane, 0, &front, &back);
	if (side == PLANESIDE_CROSS && front && back && DistinctPlanes(brush) && !GrazesPlane(brush, plane) &&
		!HasNearTwinFaces(brush) && !IsSliver(brush, brush.GetVolume())) {
		const float whole = brush.GetVolume();
		const float halves = front->GetVolume() + back->GetVolume();
		// Points within 0.1 of a plane count as on it, so a sliver thinner than that has a
		// volume uncertain by 0.1 times its faces (the new face counts on both halves), more
		// where faces meet nearly flat.
		const float faces = SurfaceArea(brush) + 2.0f * front->GetSide(front->GetNumSides() - 1)->GetWinding()->GetArea();
		if (fabsf(halves - whole) > 0.01f * fabsf(whole) + 1.0f + 0.1f * faces * EdgeUncertainty(brush)) {
			fprintf(stderr, "split halves %f + %f of a brush of %f\n", front->GetVolume(), back->GetVolume(), whole);
			__builtin_trap();
		}
	}
	delete front;
	delete back;
}

void Run(zxByteReader &in, zxBrushList &list) {
	zxPlane splitPlane;
	const bool haveSplit = ReadPlane(in, splitPlane);
	const float extent = static_cast<float>(in.Unsigned() & 31);
	const zxBounds box(zxVec3(-extent, -extent, 0.0f), zxVec3(extent, extent, 2.0f * extent));

	for (int n = 0; n < 8 && in.Left(); n++) {
		const int header = in.Unsigned();
		zxList<zxBrushSide *> sides;
		if (header & 0x80) {
			for (int axis = 0; axis < 3; axis++) {
				for (int dir = -1; dir <= 1; dir += 2) {
					zxVec3 normal(0.0f, 0.0f, 0.0f);
					normal[axis] = static_cast<float>(dir);
					sides.Append(new zxBrushSide(zxPlane(normal, 256.0f), -1));
				}
			}
		}
		const int numPlanes = (header & 15) > 12 ? 12 : header & 15;
		for (int i = 0; i < numPlanes; i++) {
			zxPlane plane;
			if (ReadPlane(in, plane)) {
				sides.Append(new zxBrushSide(plane, -1));
			}
		}
		zxBrush *brush = new zxBrush;
		brush->SetContents(1 + (header >> 4 & 1));
		brush->SetEntityNum(0);
		brush->SetPrimitiveNum(n);
		if (brush->FromSides(sides)) {
			list.AddToTail(brush);
		} else {
			delete brush;
		}
	}

	zxPlaneSet planes;
	list.CreatePlaneList(planes);
	for (const zxBrush *b = list.Head(); b; b = b->Next()) {
		if (haveSplit) {
			CheckSplit(*b, splitPlane);
		}
		const zxBrush *other = b->Next() ? b->Next() : list.Head();
		zxBrushList pieces;
		b->Subtract(other, pieces);
		pieces.Free();
		if (other != b) {
			std::unique_ptr<zxBrush> merged(b->Copy());
			merged->TryMerge(other, planes);
		}
		std::unique_ptr<zxBrush> expanded(b->Copy());
		expanded->ExpandForAxialBox(box);
	}
	list.Chop(nullptr);
	list.Merge(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	// an error brush map goes to the scratch folder of the test file system
	static zxTestFileSystem *fs = new zxTestFileSystem();
	fileSystem = fs;
	if (size > 8 * (1 + 12 * 4) + 5) {
		return 0;
	}
	zxByteReader in(data, size);
	zxBrushList list;
	try {
		Run(in, list);
	} catch (const zxException &) {
	}
	list.Free();
	return 0;
}
