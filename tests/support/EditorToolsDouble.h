#ifndef NORV_TESTS_SUPPORT_EDITORTOOLSDOUBLE_H
#define NORV_TESTS_SUPPORT_EDITORTOOLSDOUBLE_H

// The editors as a recording: each request leaves its name and "null" or "dict" in the
// stand-ins' call record (framework/StandIns.h), and the last dictionary is kept.

#include "framework/StandIns.h"
#include "tools/imgui/EditorTools.h"
#include "zxlib/Str.h"

class zxEditorToolsDouble : public zxEditorTools {
public:
	void LightEditorInit(const zxDict *d) override { Record("LightEditorInit", d); }
	void SoundEditorInit(const zxDict *d) override { Record("SoundEditorInit", d); }
	void AfEditorInit() override { StandInCalls_Record("AfEditorInit"); }
	void ParticleEditorInit(const zxDict *d) override { Record("ParticleEditorInit", d); }
	void ScriptEditorInit(const zxDict *d) override { Record("ScriptEditorInit", d); }
	void DeclBrowserInit(const zxDict *d) override { Record("DeclBrowserInit", d); }
	void MaterialEditorInit() override { StandInCalls_Record("MaterialEditorInit"); }
	void MaterialEditorPrintConsole(const char *) override {}
	void RenderToolViews() override {}
	void DrawToolWindows() override { StandInCalls_Record("DrawToolWindows"); }
	bool AreEditorsActive() override { return false; }
	bool ReleaseMouseForTools() override { return false; }

	const zxDict *lastDict = nullptr;

private:
	void Record(const char *name, const zxDict *d) {
		lastDict = d;
		StandInCalls_Record(va("%s %s", name, d ? "dict" : "null"));
	}
};

#endif
