#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_FINDDIALOG_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_FINDDIALOG_H

// The material editor's find dialog, drawn over the upper row; its last search is kept in
// the option file "MaterialEditor_Find".

#include <imgui.h>

#include "tools/imgui/materialeditor/MaterialDocManager.h"
#include "tools/imgui/util/RegistryOptions.h"

namespace ImGuiTools {

class MEMainFrame;

class FindDialog {
public:
	explicit FindDialog(MEMainFrame *parent);
	virtual ~FindDialog();

	void Start();
	void Draw(const ImVec2 &pos, const ImVec2 &size);
	void UnableToFind() { message = 1; }

	bool IsVisible() const { return visible; }
	bool ShowsUnableToFind() const { return message != 0; }
	MaterialSearchData_t &SearchData() { return searchData; }

protected:
	void LoadFindSettings();
	void SaveFindSettings();

	bool visible;
	bool focus;
	int message;
	MEMainFrame *parent;
	MaterialSearchData_t searchData;
	kqRegistryOptions registry;
};

} // namespace ImGuiTools

#endif
