// The material editor's pane sizes in the option file "MaterialEditor".

#include "tools/imgui/materialeditor/MEOptions.h"

namespace ImGuiTools {

namespace {

// A number from the file as a size: out of the int range would not convert.
int SizeFromFloat(float value) {
	if (!(value > -2147483520.0f)) {
		return value != value ? 0 : -2147483647;
	}
	if (value > 2147483520.0f) {
		return 2147483647;
	}
	return static_cast<int>(value);
}

const char *const SIZE_KEYS[] = { "materialTreeWidth", "stageWidth",
								  "previewPropertiesWidth", "materialEditHeight",
								  "materialPropHeadingWidth", "previewPropHeadingWidth" };

} // namespace

MEOptions::MEOptions()
	: modified(false), materialTreeWidth(0), stageWidth(0), previewPropertiesWidth(0), materialEditHeight(0),
	  materialPropHeadingWidth(0), previewPropHeadingWidth(0) {
	registry.Init("MaterialEditor");
}

bool MEOptions::Load() {
	if (!registry.Load()) {
		return false;
	}
	int *fields[] = { &materialTreeWidth, &stageWidth,
					  &previewPropertiesWidth, &materialEditHeight,
					  &materialPropHeadingWidth, &previewPropHeadingWidth };
	for (int i = 0; i < 6; i++) {
		*fields[i] = SizeFromFloat(registry.GetFloat(SIZE_KEYS[i]));
	}
	return true;
}

bool MEOptions::Save() {
	const int values[] = { materialTreeWidth, stageWidth,
						   previewPropertiesWidth, materialEditHeight,
						   materialPropHeadingWidth, previewPropHeadingWidth };
	for (int i = 0; i < 6; i++) {
		registry.SetFloat(SIZE_KEYS[i], static_cast<float>(values[i]));
	}
	return registry.Save();
}

} // namespace ImGuiTools
