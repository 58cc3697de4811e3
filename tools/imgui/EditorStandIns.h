#ifndef NORV_TOOLS_IMGUI_EDITORSTANDINS_H
#define NORV_TOOLS_IMGUI_EDITORSTANDINS_H

// The editors still to be written: each is shown, drawn and closed as its editor will be, with
// an empty window of its own title. A class goes when its editor lands.

#include "sys/ImGuiHooks.h"

namespace ImGuiTools {

class StandInEditor {
public:
	bool IsShown() const { return isShown; }
	void ShowIt(bool show);
	void Reset() {}
	// The empty window; closing it closes the editor.
	void Draw();
	void Exit();

protected:
	StandInEditor(const char *title, Q8ImGuiWindow bit, int toolFlag, bool endsEntityEditing, bool wantsMouse);

private:
	const char *title;
	Q8ImGuiWindow bit;
	int toolFlag;           // cleared from com_editors on exit; 0 for none
	bool endsEntityEditing; // exit sets g_editEntityMode back to 0
	bool wantsMouse;        // each drawn frame asks for the cursor
	bool isShown = false;
	bool showTool = false;
};

class ParticleEditor : public StandInEditor {
public:
	static ParticleEditor &Instance();
	void SelectParticle(const char *) {}
	void SetParticleVisualization(int) {}

private:
	ParticleEditor();
};

} // namespace ImGuiTools

#endif
