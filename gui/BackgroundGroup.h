#ifndef NORV_GUI_BACKGROUNDGROUP_H
#define NORV_GUI_BACKGROUNDGROUP_H

// A scalable image of up to three parts (left cap, middle, right cap) for buttons, tabs and
// framed windows. Each part is a material named by a window variable, so scripts and the
// GUI state can swap it; the group lays the parts out along one axis.

#include "gui/WinVar.h"
#include "zxlib/math/Rectangle.h"
#include "zxlib/math/Vector.h"

class zxDeviceContext;
class zxMaterial;

// One part: its material name variable and the material it names (null: not set).
class qvBackground {
public:
	void Reset();
	// Looks the (possibly bound) name up; the variable then keeps the material in step.
	void Setup();
	// Nothing without a material; a negative width or height draws it mirrored.
	void Draw(zxDeviceContext *dc, const zxRectangle &rect, float matScalex, float matScaley, unsigned int flags,
			  const zxVec4 &color) const;
	zxWinBackground name;
	const zxMaterial *material = nullptr;
};

// Result bits of qvBackgroundGroup::CalcRects.
const int BGGROUP_LEFT = 1;
const int BGGROUP_MIDDLE = 2;
const int BGGROUP_RIGHT = 4;
const int BGGROUP_RIGHT_IS_LEFT = 8;
const int BGGROUP_LEFT_IS_RIGHT = 16;

class qvBackgroundGroup {
public:
	enum { LEFT, MIDDLE, RIGHT, PARTS };
	void Reset();
	void Setup(float edgeWidth);
	// The three part rectangles for total from the parts present (parts[i]) and their image
	// sizes (width, height); the result bits above, 0 when nothing is drawn.
	static int CalcRects(const zxRectangle &total, const zxVec2 sizes[PARTS], const bool parts[PARTS],
						 zxRectangle rects[PARTS], bool vertical, float edge);
	void Draw(zxDeviceContext *dc, const zxRectangle &total, bool vertical, float matScalex, float matScaley,
			  unsigned int flags, const zxVec4 &color) const;
	qvBackground &Part(int i) { return i == LEFT ? left : (i == MIDDLE ? middle : right); }
	const qvBackground &Part(int i) const { return i == LEFT ? left : (i == MIDDLE ? middle : right); }

	qvBackground left, middle, right;
	// End width in GUI units; 0 or less follows the images' proportions.
	float edge = -1.0f;
};

#endif
