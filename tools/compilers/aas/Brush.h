#ifndef NORV_TOOLS_COMPILERS_AAS_BRUSH_H
#define NORV_TOOLS_COMPILERS_AAS_BRUSH_H

// The navigation compiler's convex brushes: the intersection of the back half-spaces of the
// side planes (normals point out), each side carrying the polygon where its plane touches
// the brush. Brushes live in singly linked lists that own them only through Free and
// Delete. Plane numbers come in opposite pairs (n ^ 1 is n reversed), -1 when unassigned.
//
// Input that leaves a compile meaningless raises common->Error; every brush of a list is
// still the list owner's to free, and temporaries made along the way are freed on the way out.
//
// Epsilons are this compiler's own (0.1 on plane tests, 0.12 for the split nudges), not the
// map compiler's.

#include "framework/Common.h"
#include "zxlib/Str.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/PlaneSet.h"
#include "zxlib/geometry/Winding.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

class zxFile;

// side flags
const int SFL_SPLIT = 1 << 0;        // made on the splitting plane
const int SFL_BEVEL = 1 << 1;        // added for a bounding-box expansion
const int SFL_NOT_SPLITTER = 1 << 2; // never a splitter candidate

// brush flags
const int BFL_NO_VALID_SPLITTERS = 1 << 0;
const int BFL_PATCH = 0x1000;

// brush plane-side bits against a splitter candidate
const int BRUSH_PLANESIDE_FRONT = 1;
const int BRUSH_PLANESIDE_BACK = 2;
const int BRUSH_PLANESIDE_FACING = 4;

// Bounds of a brush with valid windings stay inside this on every axis.
const float BRUSH_MAX_COORD = 131072.0f;

class zxBrushList;

class zxBrushSide {
public:
	zxBrushSide();
	zxBrushSide(const zxPlane &plane, int planeNum);
	~zxBrushSide();
	zxBrushSide(const zxBrushSide &) = delete;
	zxBrushSide &operator=(const zxBrushSide &) = delete;

	int GetFlags() const { return flags; }
	void SetFlag(int flag) { flags |= flag; }
	void RemoveFlag(int flag) { flags &= ~flag; }
	const zxPlane &GetPlane() const { return plane; }
	void SetPlaneNum(int num) { planeNum = num; }
	int GetPlaneNum() const { return planeNum; }
	const zxWinding *GetWinding() const { return winding; }

	zxBrushSide *Copy() const;
	// New sides for the winding's parts in front and behind (null for a part that is
	// missing); 3 for both, 0 for the front alone, 1 otherwise.
	int Split(const zxPlane &splitPlane, zxBrushSide **front, zxBrushSide **back) const;

private:
	int flags;
	int planeNum;
	zxPlane plane;
	zxWinding *winding;

	friend class zxBrush;
};

class zxBrush {
public:
	zxBrush();
	~zxBrush();
	zxBrush(const zxBrush &) = delete;
	zxBrush &operator=(const zxBrush &) = delete;

	int GetFlags() const { return flags; }
	void SetFlag(int flag) { flags |= flag; }
	void RemoveFlag(int flag) { flags &= ~flag; }
	void SetEntityNum(int num) { entityNum = num; }
	int GetEntityNum() const { return entityNum; }
	void SetPrimitiveNum(int num) { primitiveNum = num; }
	int GetPrimitiveNum() const { return primitiveNum; }
	void SetContents(int c) { contents = c; }
	int GetContents() const { return contents; }
	bool WindingsValid() const { return windingsValid; }
	const zxBounds &GetBounds() const { return bounds; }
	int GetNumSides() const { return sides.Num(); }
	zxBrushSide *GetSide(int i) const { return sides[i]; }
	void SetPlaneSide(int s) { planeSide = s; }
	void SavePlaneSide() { savedPlaneSide = planeSide; }
	int GetSavedPlaneSide() const { return savedPlaneSide; }
	zxBrush *Next() const { return next; }

	// Takes every side of the list (which is left empty), then builds the windings.
	bool FromSides(zxList<zxBrushSide *> &sideList);
	// A thin brush around a polygon whose points run counter-clockwise seen from the front
	// of windingPlane (as a patch mesh gives them); only the first side carries a winding.
	// False, with no sides left, when fewer than four sides come of it.
	bool FromWinding(const zxWinding &w, const zxPlane &windingPlane);
	// Sides in the order -x, +x, -y, +y, -z, +z.
	bool FromBounds(const zxBounds &bounds);
	// Turns the side normals by axis (as row vectors) and moves the planes by origin.
	void Transform(const zxVec3 &origin, const zxMat3 &axis);
	float GetVolume() const;
	// Deep copy; the brush flags and plane sides are not copied.
	zxBrush *Copy() const;
	// Absorbs the other brush when the union is convex; the plane numbers of the sides are
	// what is compared, the plane set is not consulted. The caller deletes the other brush.
	bool TryMerge(const zxBrush *brush, const zxPlaneSet &planeList);
	// The pieces of this brush outside b into list; false when they do not intersect.
	bool Subtract(const zxBrush *b, zxBrushList &list) const;
	// New brushes in front and behind (either output may be null); the plane side code.
	int Split(const zxPlane &plane, int planeNum, zxBrush **front, zxBrush **back) const;
	// The space where an axial box moved by any point of this brush overlaps it.
	void ExpandForAxialBox(const zxBounds &bounds);

	// Helpers the operations above are built from.
	bool CreateWindings();
	// Bounds from the windings; an empty or unbounded result is an error, with source (if
	// any) written to error_brush_original.map first.
	void BoundBrush(const zxBrush *source = nullptr);
	void AddBevelsForAxialBox();
	// True when more than three sides remain.
	bool RemoveSidesWithoutWinding();

private:
	zxBrush *next;
	int entityNum;
	int primitiveNum;
	int flags;
	bool windingsValid;
	int contents;
	int planeSide;
	int savedPlaneSide;
	zxBounds bounds;
	zxList<zxBrushSide *> sides;

	void FreeSides();

	friend class zxBrushList;
};

class zxBrushList {
public:
	typedef bool (*pairTest_t)(const zxBrush *b1, const zxBrush *b2);

	zxBrushList();
	// Leaves the brushes alone: their owner calls Free.
	~zxBrushList() {}

	int Num() const { return numBrushes; }
	int NumSides() const { return numBrushSides; }
	zxBrush *Head() const { return head; }
	zxBrush *Tail() const { return tail; }
	bool IsEmpty() const { return numBrushes == 0; }
	// Forgets the brushes without deleting them.
	void Clear();

	zxBounds GetBounds() const;
	void AddToTail(zxBrush *brush);
	void AddToTail(zxBrushList &list);
	void AddToFront(zxBrush *brush);
	// The brushes of list end up in front in reverse order.
	void AddToFront(zxBrushList &list);
	// Both leave a brush that is not in the list alone.
	void Remove(zxBrush *brush);
	void Delete(zxBrush *brush);
	zxBrushList *Copy() const;
	void Free();
	// Brushes whose saved plane side is neither front nor back go whole to backList when
	// useBrushSavedPlaneSide is set; this list is not changed.
	void Split(const zxPlane &plane, int planeNum, zxBrushList &frontList, zxBrushList &backList,
			   bool useBrushSavedPlaneSide = false) const;
	// Removes the overlaps between brushes; chopAllowed(b1, b2) says whether b1 may cut b2
	// (null: every pair may).
	void Chop(pairTest_t chopAllowed);
	void Merge(pairTest_t mergeAllowed);
	void SetFlagOnFacingBrushSides(const zxPlane &plane, int flag);
	void CreatePlaneList(zxPlaneSet &planeList) const;
	void WriteBrushMap(const zxStr &fileName, const zxStr &ext) const;

private:
	zxBrush *head;
	zxBrush *tail;
	int numBrushes;
	int numBrushSides;
};

// A debug map of brushes: one world entity of brushDef3 blocks. Opened through fs_devpath;
// the world entity is closed only when the object is destroyed.
class zxBrushMap {
public:
	// The name is fileName without its extension, with ext appended, as a .map file.
	zxBrushMap(const zxStr &fileName, const zxStr &ext);
	~zxBrushMap();
	zxBrushMap(const zxBrushMap &) = delete;
	zxBrushMap &operator=(const zxBrushMap &) = delete;

	void SetTexture(const zxStr &textureName) { texture = textureName; }
	void WriteBrush(const zxBrush *brush);
	void WriteBrushList(const zxBrushList &list);

private:
	zxFile *fp;
	zxStr texture;
	int brushCount;
};

// The compiler's progress print: at most one line per 500 ms, cut to 1024 characters.
void DisplayRealTimeString(const char *format, ...) ZX_PRINTF_ATTR(1, 2);
// The clock DisplayRealTimeString reads (Sys_Milliseconds unless a test sets another);
// returns the one it replaces.
typedef unsigned int (*aasClock_t)();
aasClock_t AAS_SetRealTimeClock(aasClock_t clock);

#endif
