#ifndef NORV_TOOLS_IMGUI_EDITORTOOLS_H
#define NORV_TOOLS_IMGUI_EDITORTOOLS_H

// The in-game editors as the framework and the platform's ImGui hooks reach them: the opening
// requests of the console commands and of the game's InitTool, the one drawing entry of each
// ImGui frame, and whether the tools are active and want the mouse. editorTools is defined in
// framework/Services.cpp; the client's composition root points it at the editors with
// Editors_InstallServices. It stays null in norvded and in programs without the editors, where
// the requests open nothing.

class zxDict;

class zxEditorTools {
public:
	virtual ~zxEditorTools() {}
	virtual void LightEditorInit(const zxDict *spawnArgs) = 0;
	virtual void SoundEditorInit(const zxDict *spawnArgs) = 0;
	virtual void AfEditorInit() = 0;
	virtual void ParticleEditorInit(const zxDict *spawnArgs) = 0;
	virtual void ScriptEditorInit(const zxDict *spawnArgs) = 0;
	virtual void DeclBrowserInit(const zxDict *spawnArgs) = 0;
	virtual void MaterialEditorInit() = 0;
	// Console output while com_editors has EDITOR_MATERIAL.
	virtual void MaterialEditorPrintConsole(const char *text) = 0;
	// The tools' own renderings into images, made at the start of a frame before the game
	// draws: the tools' windows are drawn at its end, too late to render anything in it.
	virtual void RenderToolViews() = 0;
	// Once per ImGui frame while an editor's window bit is set.
	virtual void DrawToolWindows() = 0;
	virtual bool AreEditorsActive() = 0;
	virtual bool ReleaseMouseForTools() = 0;
};

extern zxEditorTools *editorTools;

// Points editorTools at the editors (client only).
void Editors_InstallServices();

#endif
