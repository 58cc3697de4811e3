// The ImGui user style file: the input is read as "user.imstyle" over a default style, which
// then draws one headless Dear ImGui frame (a window with a button, a slider, a tab bar, a
// table, a colour editor and a tooltip). Debian's libimgui.a keeps its IM_ASSERTs, so a style
// Dear ImGui cannot draw with aborts and the fuzzer reports it.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "fuzz/support/FuzzImGui.h"
#include "sys/ImGuiStyle.h"

namespace {

// The input as a file in memory, named by its descriptor.
const char *InputFile(const uint8_t *data, size_t size) {
	static int fd = memfd_create("user.imstyle", 0);
	static char name[64];
	if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) {
		__builtin_trap();
	}
	snprintf(name, sizeof(name), "/proc/self/fd/%d", fd);
	return name;
}

// The reader's warnings would fill the run's log: they go nowhere while it reads.
class QuietStderr {
public:
	QuietStderr() : saved(dup(2)) {
		static const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
		fflush(stderr);
		dup2(null, 2);
	}
	~QuietStderr() {
		fflush(stderr);
		dup2(saved, 2);
		close(saved);
	}

private:
	int saved;
};


void DrawFrame() {
	ImGuiIO &io = ImGui::GetIO();
	io.MousePos = ImVec2(60, 70); // over the window's first widgets
	ImGui::NewFrame();
	ImGui::SetNextWindowPos(ImVec2(20, 20), ImGuiCond_Always);
	ImGui::SetNextWindowSize(ImVec2(400, 300), ImGuiCond_Always);
	if (ImGui::Begin("Style")) {
		ImGui::Button("Button");
		if (ImGui::IsItemHovered()) {
			ImGui::SetTooltip("A tooltip");
		}
		static float value = 0.5f;
		ImGui::SliderFloat("Slider", &value, 0.0f, 1.0f);
		static float color[4] = { 0.2f, 0.4f, 0.6f, 1.0f };
		ImGui::ColorEdit4("Colour", color);
		if (ImGui::BeginTabBar("Tabs")) {
			for (const char *tab : { "One", "Two" }) {
				bool open = true;
				if (ImGui::BeginTabItem(tab, &open)) {
					ImGui::Text("%s", tab);
					ImGui::EndTabItem();
				}
			}
			ImGui::EndTabBar();
		}
		if (ImGui::BeginTable("Table", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_Resizable)) {
			ImGui::TableSetupColumn("A");
			ImGui::TableSetupColumn("B");
			ImGui::TableSetupColumn("C");
			ImGui::TableHeadersRow();
			for (int row = 0; row < 3; row++) {
				ImGui::TableNextRow();
				for (int column = 0; column < 3; column++) {
					ImGui::TableSetColumnIndex(column);
					ImGui::Text("%d", row * 3 + column);
				}
			}
			ImGui::EndTable();
		}
	}
	ImGui::End();
	ImGui::Render();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool started = (FuzzStartImGui(800, 600), true);
	(void)started;
	if (size > 65536) {
		return 0;
	}
	ImGuiStyle style;
	KP::ImGuiStyleExtra extra;
	{
		QuietStderr quiet;
		if (!KP::ReadImGuiStyle(style, extra, InputFile(data, size))) {
			__builtin_trap(); // the file is there
		}
	}
	ImGui::GetStyle() = style;
	DrawFrame();
	return 0;
}
