// Inert ImGui hooks: nothing is open, nothing is drawn, no event is taken.

#include "sys/ImGuiHooks.h"

namespace Q8 {
namespace ImGuiHooks {

bool Init(SDL_Window *, void *) {
	return true;
}

void Shutdown() {}

void NewFrame() {}

void ShowInfoOverlay(const char *) {}

bool ProcessEvent(const SDL_Event *) {
	return false;
}

bool ShouldShowCursor() {
	return false;
}

void EndFrame() {}

} // namespace ImGuiHooks
} // namespace Q8
