#ifndef NORV_SYS_IMGUISTYLE_H
#define NORV_SYS_IMGUISTYLE_H
// TEMPORARY stand-in until the style file lands.
#include <imgui.h>
namespace KP {
struct ImGuiStyleExtra { float pad = 0; };
const ImGuiStyleExtra &DefaultStyleExtra();
void CopyStyleExtraColors(ImGuiStyleExtra &dst, const ImGuiStyleExtra &src);
bool WriteImGuiStyle(const ImGuiStyle &style, const ImGuiStyleExtra &extra, const char *filename);
bool ReadImGuiStyle(ImGuiStyle &style, ImGuiStyleExtra &extra, const char *filename);
ImGuiTextBuffer WriteImGuiStyleToCode(const ImGuiStyle &style, const ImGuiStyleExtra &extra, const ImGuiStyle *refStyle, const ImGuiStyleExtra *refExtra);
}
#endif
