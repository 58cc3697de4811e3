#ifndef NORV_FUZZ_SUPPORT_FUZZIMGUI_H
#define NORV_FUZZ_SUPPORT_FUZZIMGUI_H

// A headless Dear ImGui context for the fuzz hosts that draw: no layout or log files, a
// display of the given size, one frame's time and the font atlas built.

#include <imgui.h>

inline void FuzzStartImGui(float width, float height) {
	ImGui::CreateContext();
	ImGuiIO &io = ImGui::GetIO();
	io.IniFilename = nullptr;
	io.LogFilename = nullptr;
	io.DisplaySize = ImVec2(width, height);
	io.DeltaTime = 1.0f / 60.0f;
	unsigned char *pixels;
	int w, h;
	io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

#endif
