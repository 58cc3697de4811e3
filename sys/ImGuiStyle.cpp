// TEMPORARY stand-in until the style file lands.
#include "sys/ImGuiStyle.h"
#include <cstdio>
namespace KP {
const ImGuiStyleExtra &DefaultStyleExtra() { static ImGuiStyleExtra e; return e; }
void CopyStyleExtraColors(ImGuiStyleExtra &, const ImGuiStyleExtra &) {}
bool WriteImGuiStyle(const ImGuiStyle &, const ImGuiStyleExtra &, const char *filename) {
	FILE *f = fopen(filename, "w"); if (!f) { fprintf(stderr, "Warning: Couldn't open '%s' for writing\n", filename); return false; } fclose(f); return true; }
bool ReadImGuiStyle(ImGuiStyle &, ImGuiStyleExtra &, const char *filename) { FILE *f = fopen(filename, "r"); if (!f) return false; fclose(f); return true; }
ImGuiTextBuffer WriteImGuiStyleToCode(const ImGuiStyle &, const ImGuiStyleExtra &, const ImGuiStyle *, const ImGuiStyleExtra *) { ImGuiTextBuffer b; b.append("ImGuiStyle& style = ImGui::GetStyle();\n"); return b; }
}
