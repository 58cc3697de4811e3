#ifndef NORV_SYS_IMGUIHOOKS_H
#define NORV_SYS_IMGUIHOOKS_H

// The seam between the platform layer and the Dear ImGui menus and editors. Until those
// exist the hooks are inert: no ImGui window is ever open, so no event is taken and the
// cursor is never wanted. The dedicated server never calls them.

union SDL_Event;
struct SDL_Window;

namespace Q8 {
namespace ImGuiHooks {

// Starts the integration on a freshly created window and its OpenGL context.
bool Init(SDL_Window *window, void *glContext);
// Before the context and the window are destroyed.
void Shutdown();
// Begins a frame (and draws the open menus and editors).
void NewFrame();
void ShowInfoOverlay(const char *text);
// True when an open ImGui window takes the event; the platform layer then drops it.
bool ProcessEvent(const SDL_Event *ev);
// True when an open ImGui window needs the mouse cursor.
bool ShouldShowCursor();
// At each buffer swap: renders the frame's ImGui windows over the picture (none while
// nothing is open).
void EndFrame();

} // namespace ImGuiHooks
} // namespace Q8

#endif
