// Brush lists (linking, split, chop, merge, plane numbers), debug brush maps and the
// compiler's throttled progress print.

#include <cstdarg>
#include <cstdio>

#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "sys/Sys.h"
#include "tools/compilers/aas/Brush.h"

//
// zxBrushList
//

zxBrushList::zxBrushList() : head(nullptr), tail(nullptr), numBrushes(0), numBrushSides(0) {}

// Forgets the brushes without deleting them, which suits a list whose brushes have passed to
// another. Free is the call that deletes them.
void zxBrushList::Clear() {
	head = tail = nullptr;
	numBrushes = 0;
	numBrushSides = 0;
}

zxBounds zxBrushList::GetBounds() const {
	zxBounds bounds;
	// An empty list returns these cleared bounds, so callers should check for brushes first.
	bounds.Clear();
	for (const zxBrush *b = head; b; b = b->next) {
		bounds.AddBounds(b->GetBounds());
	}
	return bounds;
}

// Overwrites the brush's next pointer, so the brush must not still be linked in another list.
void zxBrushList::AddToTail(zxBrush *brush) {
	brush->next = nullptr;
	if (tail) {
		tail->next = brush;
	} else {
		head = brush;
	}
	tail = brush;
	numBrushes++;
	numBrushSides += brush->GetNumSides();
}

void zxBrushList::AddToTail(zxBrushList &list) {
	zxBrush *next;
	for (zxBrush *b = list.head; b; b = next) {
		// Read beforehand because AddToTail resets the brush's own next pointer.
		next = b->next;
		AddToTail(b);
	}
	list.Clear();
}

void zxBrushList::AddToFront(zxBrush *brush) {
	brush->next = head;
	head = brush;
	if (!tail) {
		tail = brush;
	}
	numBrushes++;
	numBrushSides += brush->GetNumSides();
}

// Brushes go in one at a time, so their order is reversed: adding A, B in front of C gives B, A,
// C.
void zxBrushList::AddToFront(zxBrushList &list) {
	zxBrush *next;
	for (zxBrush *b = list.head; b; b = next) {
		next = b->next;
		AddToFront(b);
	}
	list.Clear();
}

// Unlinks the brush and leaves it to the caller. A brush that is not in the list changes nothing.
void zxBrushList::Remove(zxBrush *brush) {
	zxBrush *last = nullptr;
	for (zxBrush *b = head; b; last = b, b = b->next) {
		if (b != brush) {
			continue;
		}
		if (last) {
			last->next = b->next;
		} else {
			head = b->next;
		}
		if (b == tail) {
			tail = last;
		}
		b->next = nullptr;
		numBrushes--;
		numBrushSides -= brush->GetNumSides();
		return;
	}
}

// Looks the brush up first, so a brush outside this list is not deleted.
void zxBrushList::Delete(zxBrush *brush) {
	for (const zxBrush *b = head; b; b = b->next) {
		if (b == brush) {
			Remove(brush);
			delete brush;
			return;
		}
	}
}

zxBrushList *zxBrushList::Copy() const {
	zxBrushList *list = new zxBrushList;
	for (const zxBrush *b = head; b; b = b->next) {
		list->AddToTail(b->Copy());
	}
	return list;
}

void zxBrushList::Free() {
	zxBrush *next;
	for (zxBrush *b = head; b; b = next) {
		next = b->next;
		delete b;
	}
	Clear();
}

// Fills both lists with new brushes and keeps this list as it is. The output lists are cleared,
// not freed, so they must not own brushes on entry.
void zxBrushList::Split(const zxPlane &plane, int planeNum, zxBrushList &frontList, zxBrushList &backList,
						bool useBrushSavedPlaneSide) const {
	frontList.Clear();
	backList.Clear();
	for (const zxBrush *b = head; b; b = b->next) {
		// A brush whose saved side has neither bit set is copied whole to the back list without
		// being cut.
		if (useBrushSavedPlaneSide && !(b->savedPlaneSide & (BRUSH_PLANESIDE_FRONT | BRUSH_PLANESIDE_BACK))) {
			backList.AddToTail(b->Copy());
			continue;
		}
		zxBrush *front, *back;
		b->Split(plane, planeNum, &front, &back);
		if (front) {
			frontList.AddToTail(front);
		}
		if (back) {
			backList.AddToTail(back);
		}
	}
}

void zxBrushList::SetFlagOnFacingBrushSides(const zxPlane &plane, int flag) {
	for (zxBrush *b = head; b; b = b->next) {
		// A cheap rejection: when the bounds are more than 0.1 from the plane, no side can lie in
		// it.
		if (zxMath::Fabs(b->GetBounds().PlaneDistance(plane)) > 0.1f) {
			continue;
		}
		for (int i = 0; i < b->GetNumSides(); i++) {
			zxBrushSide *side = b->GetSide(i);
			bool facing;
			if (side->GetWinding()) {
				facing = side->GetWinding()->PlaneSide(plane, 0.1f) == PLANESIDE_ON;
			} else {
				// Without a winding the plane equations are compared instead, to within 0.01 in
				// distance and 0.00001 in each normal component.
				const zxPlane &p = side->GetPlane();
				facing = zxMath::Fabs(p[3] - plane[3]) <= 0.01f && zxMath::Fabs(p[0] - plane[0]) <= 0.00001f &&
						 zxMath::Fabs(p[1] - plane[1]) <= 0.00001f && zxMath::Fabs(p[2] - plane[2]) <= 0.00001f;
			}
			if (facing) {
				side->SetFlag(flag);
			}
		}
	}
}

void zxBrushList::CreatePlaneList(zxPlaneSet &planeList) const {
	// reserve without ever cutting planes already numbered
	planeList.Resize(planeList.Num() > 512 ? planeList.Num() : 512, 128);
	for (const zxBrush *b = head; b; b = b->next) {
		for (int i = 0; i < b->GetNumSides(); i++) {
			zxBrushSide *side = b->GetSide(i);
			// Sides in the same plane get the same number and opposite ones differ in the lowest
			// bit, which OppositeSides relies on.
			side->SetPlaneNum(planeList.FindPlane(side->GetPlane(), 0.00001f, 0.01f));
		}
	}
}

namespace {

// Positive-volume overlap of the bounds: touching counts as apart.
bool BoundsOverlap(const zxBrush *b1, const zxBrush *b2) {
	const zxBounds &a = b1->GetBounds();
	const zxBounds &b = b2->GetBounds();
	for (int i = 0; i < 3; i++) {
		if (!(a[0][i] < b[1][i] && b[0][i] < a[1][i])) {
			return false;
		}
	}
	return true;
}

// The brushes touch along an opposite plane pair.
bool OppositeSides(const zxBrush *b1, const zxBrush *b2) {
	for (int i = 0; i < b1->GetNumSides(); i++) {
		for (int j = 0; j < b2->GetNumSides(); j++) {
			// If one brush has plane 6 and the other plane 7, they lie on opposite sides of one
			// plane and cannot share volume, even when their bounds overlap.
			if (b1->GetSide(i)->GetPlaneNum() == (b2->GetSide(j)->GetPlaneNum() ^ 1)) {
				return true;
			}
		}
	}
	return false;
}

// Stands for a direction that was not tried, so that the other direction wins the comparison of
// counts.
const int NO_PIECES = 999999;

} // namespace

// Removes overlaps by replacing one brush of a pair with the pieces outside the other. The head is
// compared with all brushes after it, then moves to keep, or is replaced by pieces at the tail
// that get their own turn. The test's first argument is the brush that cuts, the second the one
// being cut.
void zxBrushList::Chop(pairTest_t chopAllowed) {
	zxPlaneSet planeList;
	CreatePlaneList(planeList);

	zxBrushList keep, sub1, sub2;
	try {
		while (head) {
			zxBrush *b1 = head;
			bool replaced = false;
			zxBrush *next;
			for (zxBrush *b2 = b1->next; b2; b2 = next) {
				// Read before b2 can be deleted. Pieces of b2 added at the tail may be missed by
				// this pass, which is harmless since they already exclude b1.
				next = b2->next;
				if (!BoundsOverlap(b1, b2) || OppositeSides(b1, b2)) {
					continue;
				}
				int c1 = NO_PIECES, c2 = NO_PIECES;
				sub1.Clear();
				sub2.Clear();
				if (!chopAllowed || chopAllowed(b2, b1)) {
					if (!b1->Subtract(b2, sub1)) {
						continue;
					}
					if (sub1.IsEmpty()) {
						// b1 lies inside b2
						Delete(b1);
						replaced = true;
						break;
					}
					c1 = sub1.Num();
				}
				if (!chopAllowed || chopAllowed(b1, b2)) {
					if (!b2->Subtract(b1, sub2)) {
						// The pair is left alone, so pieces already made from b1 must be deleted.
						sub1.Free();
						continue;
					}
					if (sub2.IsEmpty()) {
						// b2 lies inside b1
						sub1.Free();
						Delete(b2);
						continue;
					}
					c2 = sub2.Num();
				}
				if (sub1.IsEmpty() && sub2.IsEmpty()) {
					continue;
				}
				// too many pieces either way: leave the overlap
				if (c1 > 2 && c2 > 2) {
					sub1.Free();
					sub2.Free();
					continue;
				}
				if (c1 < c2) {
					sub2.Free();
					AddToTail(sub1);
					Delete(b1);
					replaced = true;
					break;
				}
				// Equal counts also end up here, so a tie cuts b2 and b1 carries on with the next
				// brush.
				sub1.Free();
				AddToTail(sub2);
				Delete(b2);
			}
			if (!replaced) {
				Remove(b1);
				keep.AddToTail(b1);
			}
		}
	} catch (...) {
		// On an error the loose pieces are deleted and the finished brushes return to this list,
		// so the caller again owns everything that is left.
		sub1.Free();
		sub2.Free();
		AddToTail(keep);
		throw;
	}
	*this = keep;
}

void zxBrushList::Merge(pairTest_t mergeAllowed) {
	common->Printf("[Brush Merge]\n");
	common->Printf("%6d original brushes\n", numBrushes);

	zxPlaneSet planeList;
	CreatePlaneList(planeList);

	int numMerges = 0;
	for (zxBrush *b1 = head; b1; b1 = b1->next) {
		// Starts at the head rather than after b1, so brushes earlier in the list can be absorbed
		// too. b1 itself is never deleted, which keeps the outer loop valid.
		for (zxBrush *b2 = head; b2;) {
			if (b2 == b1 || (mergeAllowed && !mergeAllowed(b1, b2))) {
				b2 = b2->next;
				continue;
			}
			if (b1->TryMerge(b2, planeList)) {
				Delete(b2);
				numMerges++;
				DisplayRealTimeString("\r%6d", numMerges);
				// b1 has grown, so brushes that did not fit before may fit now and the search
				// starts over.
				b2 = head;
				continue;
			}
			b2 = b2->next;
		}
	}
	common->Printf("\r%6d brushes merged\n", numMerges);
}

void zxBrushList::WriteBrushMap(const zxStr &fileName, const zxStr &ext) const {
	// The map object writes the header when built and the closing brace when it goes out of scope,
	// so the file is complete on return.
	zxBrushMap map(fileName, ext);
	map.WriteBrushList(*this);
}

//
// zxBrushMap
//

zxBrushMap::zxBrushMap(const zxStr &fileName, const zxStr &ext) : fp(nullptr), brushCount(0) {
	zxStr name = fileName;
	name.StripFileExtension();
	name += ext;
	name.SetFileExtension("map");

	common->Printf("writing %s...\n", name.c_str());
	fp = fileSystem->OpenFileWrite(name.c_str(), "fs_devpath");
	if (!fp) {
		common->Error("Couldn't open %s\n", name.c_str());
	}
	texture = "textures/washroom/btile01";
	fp->WriteFloatString("Version %1.2f\n", 2.0f);
	fp->WriteFloatString("{\n");
	fp->WriteFloatString("\"classname\" \"worldspawn\"\n");
}

zxBrushMap::~zxBrushMap() {
	if (!fp) {
		return;
	}
	// Closes the worldspawn entity opened by the constructor, so brushes must be written while the
	// object lives.
	fp->WriteFloatString("}\n");
	fileSystem->CloseFile(fp);
}

void zxBrushMap::WriteBrush(const zxBrush *brush) {
	if (!fp) {
		return;
	}
	fp->WriteFloatString("// primitive %d\n{\nbrushDef3\n{\n", brushCount++);
	for (int i = 0; i < brush->GetNumSides(); i++) {
		const zxPlane &plane = brush->GetSide(i)->GetPlane();
		fp->WriteFloatString(" ( %f %f %f %f ) ", plane[0], plane[1], plane[2], plane[3]);
		fp->WriteFloatString("( ( 0.031250 0 0 ) ( 0 0.031250 0 ) ) %s 0 0 0\n", texture.c_str());
	}
	fp->WriteFloatString("}\n}\n");
}

void zxBrushMap::WriteBrushList(const zxBrushList &list) {
	if (!fp) {
		return;
	}
	for (const zxBrush *b = list.Head(); b; b = b->Next()) {
		WriteBrush(b);
	}
}

//
// progress print
//

namespace {

unsigned int lastUpdateTime = 0;
aasClock_t realTimeClock = Sys_Milliseconds;

} // namespace

aasClock_t AAS_SetRealTimeClock(aasClock_t clock) {
	const aasClock_t previous = realTimeClock;
	// Null restores the system clock. The previous clock is returned so that a caller can put it
	// back.
	realTimeClock = clock ? clock : Sys_Milliseconds;
	return previous;
}

void DisplayRealTimeString(const char *format, ...) {
	const unsigned int now = realTimeClock();
	// All callers share one timestamp, so a call within 500 ms of the last print is dropped, not
	// delayed. After a print at 1000 the next can come at 1501. Final totals therefore go through
	// Printf directly.
	if (lastUpdateTime + 500 >= now) {
		return;
	}
	char buffer[1024];
	va_list argPtr;
	va_start(argPtr, format);
	vsnprintf(buffer, sizeof(buffer), format, argPtr);
	va_end(argPtr);
	common->Printf("%s", buffer);
	lastUpdateTime = now;
}
