// The dedicated server's ImGui hooks: it has no window and no Dear ImGui, so nothing is ever
// open, nothing is drawn and no event is taken.

#include "sys/ImGuiHooks.h"

namespace Q8 {
namespace ImGuiHooks {

bool Init(SDL_Window *, void *) {
	return false;
}

void Shutdown() {}

void NewFrame() {}

void EndFrame() {}

bool ProcessEvent(const SDL_Event *) {
	return false;
}

void SetKeyBindMode(bool) {}

bool ShouldShowCursor() {
	return false;
}

void OpenWindow(Q8ImGuiWindow) {}

void CloseWindow(Q8ImGuiWindow) {}

int GetOpenWindowsMask() {
	return 0;
}

void ShowWarningOverlay(const char *) {}

void ShowInfoOverlay(const char *) {}

} // namespace ImGuiHooks
} // namespace Q8
