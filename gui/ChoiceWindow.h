#ifndef NORV_GUI_CHOICEWINDOW_H
#define NORV_GUI_CHOICEWINDOW_H

// One entry of a list of labels at a time, stepped through by arrows, mouse buttons or a
// typed first letter; the entry (its index or its value) goes to a configuration variable
// and/or a GUI state key and is read back from them.

#include "gui/Window.h"

class zxCVar;

class zxChoiceWindow : public zxWindow {
public:
	zxChoiceWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);

	zxWinVar *GetWinVarByName(const char *name, bool fixup = false, drawWin_t **owner = nullptr) override;
	const char *HandleEvent(const sysEvent_t *event, bool *updateVisuals) override;
	void PostParse() override;
	void Activate(bool activate, zxStr &act) override;
	void Draw(int time, float x, float y) override;
	void RunNamedEvent(const char *eventName) override;
	bool ParseInternalVar(const char *name, zxParser *src) override;

	void UpdateChoicesAndVals();

	int currentChoice;
	int choiceType;
	zxStr latchedChoices;
	zxWinStr choicesStr;
	zxStr latchedVals;
	zxWinStr choiceVals;
	zxStrList choices;
	zxStrList values;
	zxWinStr guiStr;
	zxWinStr cvarStr;
	zxCVar *cvar;
	// The variables re-read from the state: cvarStr and/or guiStr.
	zxList<zxWinStr *> updateStr;
	zxWinBool liveUpdate;
	zxWinStr updateGroup;

private:
	void UpdateChoice();
	void ValidateChoice();
	void InitVars();
	void UpdateVars(bool read, bool force = false);
	void UpdateStrs();
	// The shown entry's value text for the binding.
	const char *ChoiceValue() const;
};

#endif
