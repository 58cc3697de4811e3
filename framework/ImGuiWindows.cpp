// The ImGui windows the platform's hooks draw and open: the settings and server-browser menus
// and the editors.

#include "framework/ServicesLocal.h"
#include "framework/Telvo3ServerBrowser.h"
#include "sys/ImGuiHooks.h"
#include "sys/Telvo3SettingsMenu.h"
#include "tools/imgui/EditorTools.h"

namespace {

// Hands window calls made through the zxImGuiWindows interface to free Com_ functions and to the
// editor tools, keeping no state of its own.
class zxImGuiWindowsLocal : public zxImGuiWindows {
public:
	void DrawSettingsMenu() override { Com_DrawTelvo3SettingsMenu(); }
	void OpenCloseSettingsMenu(bool open) override { Com_OpenCloseTelvo3SettingsMenu(open); }
	void DrawServerBrowser() override { Com_DrawTelvo3ServerBrowser(); }
	void DrawCreateServer() override { Com_DrawTelvo3CreateServer(); }
	void DrawPlayerSetup() override { Com_DrawTelvo3PlayerSetup(); }
	void OpenCloseServerBrowser(bool open) override { Com_OpenCloseTelvo3ServerBrowser(open); }
	void DrawToolWindows() override {
		// The editor tools pointer may be null, in which case no tool window is drawn.
		if (editorTools) {
			editorTools->DrawToolWindows();
		}
	}
};

zxImGuiWindowsLocal imguiWindowsLocal;

} // namespace

// Gives out the one static instance, so a caller must not delete it.
zxImGuiWindows *ImGuiWindows_Local() {
	return &imguiWindowsLocal;
}
