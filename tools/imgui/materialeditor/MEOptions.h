/*
 * Holds six pane and heading sizes in memory as whole numbers and moves them to and from an option
 * file that stores them as floats. The setters change memory only, so a new size reaches the file
 * when Save runs, and a successful Load replaces all six.
 */
#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MEOPTIONS_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MEOPTIONS_H

// The material editor's pane sizes, kept in the option file "MaterialEditor".

#include "tools/imgui/util/RegistryOptions.h"

namespace ImGuiTools {

class MEOptions {
public:
	MEOptions();

	// A failed read returns false before any field is written, so the sizes keep what they had,
	// which is 0 right after construction.
	bool Load();
	bool Save();

	void SetMaterialTreeWidth(int width) { materialTreeWidth = width; modified = true; }
	int GetMaterialTreeWidth() const { return materialTreeWidth; }
	void SetStageWidth(int width) { stageWidth = width; modified = true; }
	int GetStageWidth() const { return stageWidth; }
	void SetPreviewPropertiesWidth(int width) { previewPropertiesWidth = width; modified = true; }
	int GetPreviewPropertiesWidth() const { return previewPropertiesWidth; }
	void SetMaterialEditHeight(int height) { materialEditHeight = height; modified = true; }
	int GetMaterialEditHeight() const { return materialEditHeight; }
	void SetMaterialPropHeadingWidth(int width) { materialPropHeadingWidth = width; modified = true; }
	int GetMaterialPropHeadingWidth() const { return materialPropHeadingWidth; }
	void SetPreviewPropHeadingWidth(int width) { previewPropHeadingWidth = width; modified = true; }
	int GetPreviewPropHeadingWidth() const { return previewPropHeadingWidth; }

protected:
	kqRegistryOptions registry;
	bool modified;
	int materialTreeWidth;
	int stageWidth;
	int previewPropertiesWidth;
	int materialEditHeight;
	int materialPropHeadingWidth;
	int previewPropHeadingWidth;
};

} // namespace ImGuiTools

#endif
