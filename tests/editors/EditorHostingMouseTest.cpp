// The editors' host without a window: whether the tools are active and want the mouse.

#include <gtest/gtest.h>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "tools/imgui/ImGuiTools.h"

// The first case sets only the release flag, with no mode and no editor bit, so neither question
// may be answered yes by the flag alone.
TEST(EditorHosting, ToolsWantTheMouseOnlyWhileEditorsAreActive) {
	struct {
		int editMode;
		int editors;
		bool release;
		bool active;
		bool wanted;
	} cases[] = {
		{ 0, 0, true, false, false },
		{ 0, 0, false, false, false },
		{ 1, 0, true, true, true },
		{ 0, EDITOR_LIGHT, true, true, true },
		{ 2, EDITOR_SOUND, false, true, false },
	};
	const int savedEditors = com_editors;
	for (const auto &c : cases) {
		cvarSystem->SetCVarInteger("g_editEntityMode", c.editMode);
		com_editors = c.editors;
		// AreEditorsActive() follows the mode and the editor bits, while ReleaseMouseForTools()
		// needs this flag as well: mode 2 with EDITOR_SOUND and false is active but not wanted.
		ImGuiTools::impl::SetReleaseToolMouse(c.release);
		EXPECT_EQ(ImGuiTools::AreEditorsActive(), c.active) << c.editMode << " " << c.editors;
		EXPECT_EQ(ImGuiTools::ReleaseMouseForTools(), c.wanted) << c.editMode << " " << c.editors;
	}
	com_editors = savedEditors;
	cvarSystem->SetCVarInteger("g_editEntityMode", 0);
	ImGuiTools::impl::SetReleaseToolMouse(false);
}
