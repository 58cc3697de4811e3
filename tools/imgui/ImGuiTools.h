#ifndef NORV_TOOLS_IMGUI_IMGUITOOLS_H
#define NORV_TOOLS_IMGUI_IMGUITOOLS_H

// Editor hosting: one opening function per in-game editor, the drawing entry of the ImGui
// frame and the queries of the platform side. The framework reaches these through
// editorTools (EditorTools.h); the editors call them directly.

class zxDict;

namespace ImGuiTools {

void LightEditorInit(const zxDict *spawnArgs);
void SoundEditorInit(const zxDict *spawnArgs);
void AfEditorInit();
void ParticleEditorInit(const zxDict *spawnArgs);
void ScriptEditorInit(const zxDict *spawnArgs);
void DeclBrowserInit(const zxDict *spawnArgs);

// Every shown editor in a fixed order, then the material editor.
void DrawToolWindows();
// g_editEntityMode above 0 or com_editors not 0.
bool AreEditorsActive();
// The open tools want the mouse released from the game view (only while editors are active).
bool ReleaseMouseForTools();

namespace impl {
void SetReleaseToolMouse(bool release);
} // namespace impl

} // namespace ImGuiTools

#endif
