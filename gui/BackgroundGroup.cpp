// Three-part background images: looking the parts up, laying them out along one axis, and
// drawing them (mirrored where one end stands in for the missing other).

#include "gui/BackgroundGroup.h"

#include "framework/DeclManager.h"
#include "gui/Window.h"
#include "renderer/DeviceContext.h"
#include "renderer/Material.h"

// [SECTION] One part

void qvBackground::Reset() {
	name.SetMaterialPtr(nullptr);
	name = "";
	material = nullptr;
}

void qvBackground::Setup() {
	name.Update();
	// The slot even for an empty name: a part bound to a state key that is still empty
	// shows once the key is set.
	name.SetMaterialPtr(&material);
	if (name.bgName.Length() == 0 || declManager == nullptr) {
		return;
	}
	material = declManager->FindMaterial(name.bgName.c_str(), true);
	if (material != nullptr) {
		material->SetImageClassifications(1);
		if (material->GetState() != DS_DEFAULTED) {
			material->SetSort(SS_GUI);
		}
	}
}

void qvBackground::Draw(zxDeviceContext *dc, const zxRectangle &rect, float matScalex, float matScaley,
						unsigned int flags, const zxVec4 &color) const {
	if (material == nullptr) {
		return;
	}
	float scalex = matScalex;
	float scaley = matScaley;
	if (flags & WIN_NATURALMAT) {
		// An image without a size yet keeps the given scale.
		const int iw = material->GetImageWidth();
		const int ih = material->GetImageHeight();
		scalex = iw > 0 ? rect.w / iw : matScalex;
		scaley = ih > 0 ? rect.h / ih : matScaley;
	}
	dc->DrawMaterial(rect.x, rect.y, rect.w, rect.h, material, color, scalex, scaley);
}

// [SECTION] The group

void qvBackgroundGroup::Reset() {
	left.Reset();
	middle.Reset();
	right.Reset();
	edge = -1.0f;
}

void qvBackgroundGroup::Setup(float edgeWidth) {
	left.Setup();
	middle.Setup();
	right.Setup();
	edge = edgeWidth;
}

int qvBackgroundGroup::CalcRects(const zxRectangle &total, const zxVec2 sizes[PARTS], const bool parts[PARTS],
								 zxRectangle rects[PARTS], bool vertical, float edge) {
	int result = (parts[LEFT] ? BGGROUP_LEFT : 0) | (parts[MIDDLE] ? BGGROUP_MIDDLE : 0) |
				 (parts[RIGHT] ? BGGROUP_RIGHT : 0);
	zxVec2 size[PARTS] = { sizes[LEFT], sizes[MIDDLE], sizes[RIGHT] };
	switch (result) {
	case 0:
		return 0;
	case BGGROUP_LEFT:
	case BGGROUP_MIDDLE:
	case BGGROUP_RIGHT:
		for (int i = 0; i < PARTS; i++) {
			rects[i] = total;
		}
		return result;
	case BGGROUP_LEFT | BGGROUP_MIDDLE:
		result |= BGGROUP_RIGHT_IS_LEFT;
		size[RIGHT] = size[LEFT];
		break;
	case BGGROUP_MIDDLE | BGGROUP_RIGHT:
		result |= BGGROUP_LEFT_IS_RIGHT;
		size[LEFT] = size[RIGHT];
		break;
	default:
		break;
	}
	// Along the main axis: x and width, or y and height.
	float aspect[PARTS];
	for (int i = 0; i < PARTS; i++) {
		const float along = vertical ? size[i].y : size[i].x;
		const float across = vertical ? size[i].x : size[i].y;
		// An absent middle, or an image without a size, takes no share.
		aspect[i] = (i == MIDDLE && !parts[MIDDLE]) || across <= 0.0f ? 0.0f : along / across;
	}
	const float length = vertical ? total.h : total.w;
	float leftEnd, rightEnd;
	if (edge > 0.0f) {
		leftEnd = rightEnd = edge;
	} else {
		const float sum = aspect[LEFT] + aspect[MIDDLE] + aspect[RIGHT];
		leftEnd = sum > 0.0f ? aspect[LEFT] / sum * length : 0.0f;
		rightEnd = sum > 0.0f ? aspect[RIGHT] / sum * length : 0.0f;
	}
	const float start = vertical ? total.y : total.x;
	const float starts[PARTS] = { start, start + leftEnd, start + length - rightEnd };
	const float lengths[PARTS] = { leftEnd, length - leftEnd - rightEnd, rightEnd };
	for (int i = 0; i < PARTS; i++) {
		rects[i] = total;
		float &pos = vertical ? rects[i].y : rects[i].x;
		float &len = vertical ? rects[i].h : rects[i].w;
		pos = starts[i];
		len = lengths[i];
	}
	if (result & BGGROUP_RIGHT_IS_LEFT) {
		(vertical ? rects[RIGHT].h : rects[RIGHT].w) *= -1.0f;
	}
	if (result & BGGROUP_LEFT_IS_RIGHT) {
		(vertical ? rects[LEFT].h : rects[LEFT].w) *= -1.0f;
	}
	return result;
}

void qvBackgroundGroup::Draw(zxDeviceContext *dc, const zxRectangle &total, bool vertical, float matScalex,
							 float matScaley, unsigned int flags, const zxVec4 &color) const {
	zxVec2 sizes[PARTS];
	bool parts[PARTS];
	for (int i = 0; i < PARTS; i++) {
		const zxMaterial *mat = Part(i).material;
		parts[i] = mat != nullptr;
		// A set end width needs no image sizes.
		sizes[i] = mat != nullptr && edge <= 0.0f ? zxVec2(static_cast<float>(mat->GetImageWidth()),
														   static_cast<float>(mat->GetImageHeight()))
												  : zxVec2(0.0f, 0.0f);
	}
	zxRectangle rects[PARTS];
	const int result = CalcRects(total, sizes, parts, rects, vertical, edge);
	if (result == 0) {
		return;
	}
	// A mirrored end draws the part it stands in for.
	const qvBackground &leftPart = result & BGGROUP_LEFT_IS_RIGHT ? right : left;
	const qvBackground &rightPart = result & BGGROUP_RIGHT_IS_LEFT ? left : right;
	if (result == BGGROUP_LEFT || result == BGGROUP_MIDDLE || result == BGGROUP_RIGHT) {
		// One part covers the whole.
		const qvBackground &only = result == BGGROUP_LEFT ? left : (result == BGGROUP_MIDDLE ? middle : right);
		only.Draw(dc, rects[0], matScalex, matScaley, flags, color);
		return;
	}
	leftPart.Draw(dc, rects[LEFT], matScalex, matScaley, flags, color);
	middle.Draw(dc, rects[MIDDLE], matScalex, matScaley, flags, color);
	rightPart.Draw(dc, rects[RIGHT], matScalex, matScaley, flags, color);
}
