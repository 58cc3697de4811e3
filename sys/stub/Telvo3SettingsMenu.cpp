// The dedicated server's settings menu: it has no Dear ImGui, so the command only says so.

#include "framework/Common.h"
#include "sys/Telvo3SettingsMenu.h"

void Com_Telvo3Settings_f(const zxCmdArgs &) {
	common->Warning("Dear ImGui is disabled in this build, so the advance settings menu is not available!");
}

void Com_OpenCloseTelvo3SettingsMenu(bool) {}

void Com_DrawTelvo3SettingsMenu() {}
