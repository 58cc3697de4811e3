#ifndef NORV_TESTS_EDITORS_SUPPORT_HEADLESSIMGUI_H
#define NORV_TESTS_EDITORS_SUPPORT_HEADLESSIMGUI_H

// A Dear ImGui context of the test's own with no back end: frames are NewFrame, the caller's
// drawing and Render, with the mouse and the typed characters injected through io. Items are
// found by moving the mouse over a window's rectangle and noting what ImGui reports hovered,
// so tests click the real layout instead of guessing coordinates.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

class zxHeadlessImGui {
public:
	using DrawFn = std::function<void()>;

	zxHeadlessImGui() {
		previous = ImGui::GetCurrentContext();
		context = ImGui::CreateContext();
		ImGui::SetCurrentContext(context);
		ImGuiIO &io = ImGui::GetIO();
		io.DisplaySize = ImVec2(1280.0f, 800.0f);
		io.IniFilename = nullptr;
		io.LogFilename = nullptr;
		unsigned char *pixels = nullptr;
		int width = 0, height = 0;
		io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
		io.MousePos = ImVec2(-1.0f, -1.0f);
	}
	~zxHeadlessImGui() {
		ImGui::DestroyContext(context);
		ImGui::SetCurrentContext(previous);
	}
	zxHeadlessImGui(const zxHeadlessImGui &) = delete;
	zxHeadlessImGui &operator=(const zxHeadlessImGui &) = delete;

	void Frame(const DrawFn &draw) {
		ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
		ImGui::NewFrame();
		draw();
		ImGui::Render();
		frames++;
	}
	void Frames(int n, const DrawFn &draw) {
		for (int i = 0; i < n; i++) {
			Frame(draw);
		}
	}
	void MouseTo(const ImVec2 &pos, bool down) {
		ImGui::GetIO().MousePos = pos;
		ImGui::GetIO().MouseDown[0] = down;
	}
	// Hover, press and release at pos: the release frame is the last one drawn.
	void Click(const ImVec2 &pos, const DrawFn &draw) {
		MouseTo(pos, false);
		Frame(draw);
		MouseTo(pos, true);
		Frame(draw);
		MouseTo(pos, false);
		Frame(draw);
	}
	void Type(const char *text, const DrawFn &draw) {
		for (const char *c = text; *c; c++) {
			ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*c));
		}
		Frame(draw);
	}

	// A window by its name, or the first child window whose name holds the text (child
	// windows are named "Parent/Child_XXXXXXXX").
	static ImGuiWindow *Window(const char *name) {
		ImGuiWindow *w = ImGui::FindWindowByName(name);
		if (w != nullptr) {
			return w;
		}
		for (ImGuiWindow *window : ImGui::GetCurrentContext()->Windows) {
			if (strstr(window->Name, name) != nullptr && window->Active) {
				return window;
			}
		}
		return nullptr;
	}
	// The identifier of a label in the window, as its items compute it.
	static ImGuiID Id(ImGuiWindow *window, const char *label) { return window->GetID(label); }

	// Every item hovered somewhere in the window's rectangle, with the centre of the points
	// where it was.
	std::map<ImGuiID, ImVec2> Scan(ImGuiWindow *window, const DrawFn &draw, float step = 5.0f) {
		struct Extent {
			ImVec2 min{ 1e9f, 1e9f };
			ImVec2 max{ -1e9f, -1e9f };
		};
		std::map<ImGuiID, Extent> seen;
		const ImRect r = window->Rect();
		for (float y = r.Min.y + 1.0f; y < r.Max.y; y += step) {
			for (float x = r.Min.x + 1.0f; x < r.Max.x; x += step) {
				MouseTo(ImVec2(x, y), false);
				Frame(draw);
				const ImGuiID id = ImGui::GetCurrentContext()->HoveredId;
				if (id != 0) {
					Extent &e = seen[id];
					e.min = ImVec2(ImMin(e.min.x, x), ImMin(e.min.y, y));
					e.max = ImVec2(ImMax(e.max.x, x), ImMax(e.max.y, y));
				}
			}
		}
		MouseTo(ImVec2(-1.0f, -1.0f), false);
		std::map<ImGuiID, ImVec2> centres;
		for (const auto &s : seen) {
			centres[s.first] = ImVec2((s.second.min.x + s.second.max.x) * 0.5f, (s.second.min.y + s.second.max.y) * 0.5f);
		}
		return centres;
	}

	int frames = 0;

private:
	ImGuiContext *context;
	ImGuiContext *previous;
};

#endif
