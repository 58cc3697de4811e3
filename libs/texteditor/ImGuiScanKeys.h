#ifndef NORV_LIBS_TEXTEDITOR_IMGUISCANKEYS_H
#define NORV_LIBS_TEXTEDITOR_IMGUISCANKEYS_H

// 1.86's key table has no entries of its own for most keys (F2, letters, Page Up, ...): the SDL
// back end fills io.KeysDown by scan code, so the widgets read those keys by scan code.

#include <SDL_scancode.h>
#include <imgui.h>

inline bool ImGuiScanKeyDown(SDL_Scancode key) {
	return ImGui::IsKeyDown(static_cast<int>(key));
}

// Pressed this frame, key repeat included.
inline bool ImGuiScanKeyPressed(SDL_Scancode key, bool repeat = true) {
	return ImGui::IsKeyPressed(static_cast<int>(key), repeat);
}

#endif
