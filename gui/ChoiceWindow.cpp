// The choice window: the entry lists built from their texts, the binding to a configuration
// variable and a state key, stepping and letter jumps, and the one-line drawing.

#include "gui/ChoiceWindow.h"

#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "gui/KeywordTable.h"
#include "gui/SliderWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "renderer/DeviceContext.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "zxlib/LangDict.h"
#include "zxlib/Lexer.h"

namespace {
// Variables a menu may name before the subsystem that registers them runs.
const char *const ExemptCVars[] = { "s_driver",			  "net_serverAllowServerMod", "com_profanity",
									"r_shaderlevel",	  "r_correctspecular",		  "gui_filter_pb",
									"r_normalizebumpmap", "r_lowParticleDetail",	  "r_useFastSkinning",
									"s_musicvolume_dB",	  "s_useOpenAL",			  "r_skipGlowOverlay",
									"s_deviceName" };

// A match only silences the warning in InitVars; the window still gets no binding from a variable
// that is not found.
bool IsExempt(const char *name) {
	for (const char *e : ExemptCVars) {
		if (strcmp(name, e) == 0) {
			return true;
		}
	}
	return false;
}

// Splits text at ";" tokens; a "-" token joins the token after it when joinMinus is set.
void SplitEntries(const zxStr &text, const char *source, bool joinMinus, bool translate, zxStrList &out) {
	// Texts come from files and from servers: a malformed one warns and never stops the program.
	zxLexer src(LEXFL_NOFATALERRORS | LEXFL_ALLOWPATHNAMES | LEXFL_ALLOWMULTICHARLITERALS |
				LEXFL_ALLOWBACKSLASHSTRINGCONCAT);
	src.LoadMemory(text.c_str(), text.Length(), source, 1);
	zxStr acc;
	bool negative = false;
	auto finish = [&]() {
		// Empty entries are dropped, so "a;;b" gives two entries, not three, and later indexes
		// move down.
		if (acc.Length() == 0) {
			return;
		}
		// The space added after the last token has to go first, or the language lookup would
		// search for a key with a trailing blank.
		acc.StripTrailingWhitespace();
		const zxLangDict *lang = translate && common != nullptr ? common->GetLanguageDict() : nullptr;
		out.Append(lang != nullptr ? zxStr(lang->GetString(acc.c_str())) : acc);
		acc.Clear();
	};
	zxToken token;
	while (src.ReadToken(&token)) {
		if (token == ";") {
			finish();
			continue;
		}
		if (joinMinus && token == "-") {
			negative = true;
			continue;
		}
		if (negative) {
			acc += "-";
			negative = false;
		}
		acc += token;
		acc += " ";
	}
	// The last entry usually has no ";" after it, so it is closed here.
	finish();
}
} // namespace

zxChoiceWindow::zxChoiceWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	currentChoice = 0;
	choiceType = 0;
	cvar = nullptr;
	liveUpdate.data = true;
	choices.SetGranularity(16);
	values.SetGranularity(16);
}

zxWinVar *zxChoiceWindow::GetWinVarByName(const char *n, bool fixup, drawWin_t **owner) {
	// The position in names selects the pointer in vars, so both lists must keep the same order
	// and the count passed to the table must follow them. The table is shared by all instances;
	// vars is built per call because it points into this one.
	static const char *const names[] = { "choices", "values", "cvar", "gui", "liveUpdate", "updateGroup" };
	static const zxKeywordTable table(names, 6, true);
	zxWinVar *const vars[] = { &choicesStr, &choiceVals, &cvarStr, &guiStr, &liveUpdate, &updateGroup };
	zxWinVar *own = GUI_OwnWinVar(n, table, vars, owner);
	return own != nullptr ? own : zxWindow::GetWinVarByName(n, fixup, owner);
}

bool zxChoiceWindow::ParseInternalVar(const char *n, zxParser *src) {
	if (zxStr::Icmp(n, "choicetype") == 0) {
		choiceType = src->ParseInt();
		return true;
	}
	if (zxStr::Icmp(n, "currentchoice") == 0) {
		currentChoice = src->ParseInt();
		return true;
	}
	return zxWindow::ParseInternalVar(n, src);
}

void zxChoiceWindow::RunNamedEvent(const char *eventName) {
	// 0 means the event is not for this group, 1 asks for a read, and another value asks for a
	// write. The update is forced, so a group event works even with liveUpdate off.
	const int which = GUI_CvarGroupEvent(eventName, updateGroup.c_str());
	if (which != 0) {
		UpdateVars(which == 1, true);
	}
}

void zxChoiceWindow::Activate(bool activate, zxStr &act) {
	zxWindow::Activate(activate, act);
	if (activate && updateStr.Num() > 0) {
		UpdateChoice();
	}
}

// [SECTION] Entries and binding

void zxChoiceWindow::UpdateChoicesAndVals() {
	if (latchedChoices.Icmp(choicesStr.c_str()) != 0) {
		choices.Clear();
		choicesStr.Update();
		SplitEntries(choicesStr.data, "<ChoiceList>", false, true, choices);
		latchedChoices = choicesStr.data;
	}
	choiceVals.Update();
	if (choiceVals.data.Length() > 0 && latchedVals.Icmp(choiceVals.c_str()) != 0) {
		values.Clear();
		SplitEntries(choiceVals.data, "<ChoiceVals>", true, false, values);
		// Entries pair with values by index. Unequal counts only warn, so code that indexes values
		// must check the range itself, as ChoiceValue does.
		if (values.Num() != choices.Num()) {
			common->Warning("zxChoiceWindow:: gui '%s' window '%s' has value count unequal to choices count",
							gui != nullptr ? gui->GetSourceFile() : "", GetName());
		}
		latchedVals = choiceVals.data;
	}
}

// Until this runs, cvarStr and guiStr hold names: a configuration variable and a state key.
// Afterwards they hold the bound values, so the variable must be looked up before the binding
// loop.
void zxChoiceWindow::InitVars() {
	cvarStr.Update();
	if (cvarStr.data.Length() > 0) {
		cvar = cvarSystem->Find(cvarStr.c_str());
		if (cvar == nullptr) {
			if (!IsExempt(cvarStr.c_str())) {
				common->Warning("zxChoiceWindow::InitVars: gui '%s' window '%s' references undefined cvar '%s'",
								gui != nullptr ? gui->GetSourceFile() : "", GetName(), cvarStr.c_str());
			}
			return;
		}
		// cvarStr goes in first, so updateStr[0], which UpdateChoice reads as the index, is the
		// configuration variable's text when both bindings exist.
		updateStr.Append(&cvarStr);
	}
	guiStr.Update();
	if (guiStr.data.Length() > 0) {
		updateStr.Append(&guiStr);
	}
	for (int i = 0; gui != nullptr && i < updateStr.Num(); i++) {
		// The name is copied out first, because the same variable receives the key's value from
		// here on.
		const zxStr key = updateStr[i]->data;
		updateStr[i]->SetGuiInfo(gui->GetStateDict(), key.c_str());
		updateStr[i]->Update();
	}
}

void zxChoiceWindow::UpdateStrs() {
	for (int i = 0; i < updateStr.Num(); i++) {
		updateStr[i]->Update();
	}
}

// Reading copies the configuration variable into cvarStr; writing sends cvarStr back and puts the
// index into guiStr. With liveUpdate off, nothing moves unless force is set.
void zxChoiceWindow::UpdateVars(bool read, bool force) {
	if (!force && !liveUpdate.data) {
		return;
	}
	if (cvar != nullptr && cvarStr.GetDict() != nullptr) {
		if (read) {
			cvarStr = cvar->GetString();
			return;
		}
		cvar->SetString(cvarStr.c_str());
	} else if (read) {
		return;
	}
	if (guiStr.GetDict() != nullptr) {
		guiStr = va("%i", currentChoice);
	}
}

// An index out of range falls back to 0, and an empty list gets a placeholder label so that index
// 0 has something to show.
void zxChoiceWindow::ValidateChoice() {
	if (currentChoice < 0 || currentChoice >= choices.Num()) {
		currentChoice = 0;
	}
	if (choices.Num() == 0) {
		choices.Append("No Choices Defined");
	}
}

// Derives currentChoice from the bound variables, so a choice that was not written to them is lost
// at the next call. An unbound window returns at once and keeps its own index.
void zxChoiceWindow::UpdateChoice() {
	if (updateStr.Num() == 0) {
		return;
	}
	UpdateVars(true);
	UpdateStrs();
	if (choiceType == 0) {
		if (updateStr[0]->GetDict() != nullptr) {
			currentChoice = atoi(updateStr[0]->c_str());
		}
	} else {
		// Other types match the text, ignoring case, against the values, or against the labels
		// when there are no values. With values "low;high" and the variable at "HIGH" the choice
		// becomes 1; with no match it is 0.
		const zxStrList &list = values.Num() > 0 ? values : choices;
		currentChoice = 0;
		for (int i = 0; i < list.Num(); i++) {
			if (list[i].Icmp(cvarStr.c_str()) == 0) {
				currentChoice = i;
				break;
			}
		}
	}
	ValidateChoice();
}

const char *zxChoiceWindow::ChoiceValue() const {
	if (choiceType == 0) {
		// The text lives in va's reused buffer, so the caller must take it over at once, as
		// HandleEvent does by assigning it to cvarStr.
		return va("%i", currentChoice);
	}
	const zxStrList &list = values.Num() > 0 ? values : choices;
	return currentChoice >= 0 && currentChoice < list.Num() ? list[currentChoice].c_str() : "";
}

void zxChoiceWindow::PostParse() {
	zxWindow::PostParse();
	bool inject = false;
	bool custom = true;
	// When the variable exists it decides alone: empty or "0" means no injection. The match on
	// window name and menu file below is tried only when it is absent.
	zxWinVar *injectVar = GetWinVarByName("injectResolutions");
	if (injectVar != nullptr) {
		const char *t = injectVar->c_str();
		if (t[0] != '\0' && strcmp(t, "0") != 0) {
			inject = true;
			zxWinVar *customVar = GetWinVarByName("injectCustomResolutionMode");
			if (customVar != nullptr && customVar->c_str()[0] != '\0') {
				custom = strcmp(customVar->c_str(), "0") != 0;
			}
		}
	} else if (name == "OVN_ResolutionChoice" && cvarStr.data == "r_mode" && gui != nullptr &&
			   (zxStr::Icmp(gui->GetSourceFile(), "guis/demo_mainmenu.gui") == 0 ||
				zxStr::Icmp(gui->GetSourceFile(), "guis/mainmenu.gui") == 0)) {
		inject = true;
	}
	if (inject) {
		choicesStr = R_GetVidModeListString(custom).c_str();
		choiceVals = R_GetVidModeValsString(custom).c_str();
	}
	// The lists must exist before UpdateChoice can match a value or check the index, and InitVars
	// must bind the variables before UpdateChoice reads them. The final write puts the checked
	// index into guiStr.
	UpdateChoicesAndVals();
	InitVars();
	UpdateChoice();
	UpdateVars(false);
	flags |= WIN_CANFOCUS;
}

// [SECTION] Input and drawing

const char *zxChoiceWindow::HandleEvent(const sysEvent_t *event, bool *) {
	// The answer holds what this event's scripts add, not what earlier ones did.
	ClearCmd();
	const int num = choices.Num();
	if (event->evType == SE_KEY) {
		const int key = event->evValue;
		const bool down = event->evValue2 != 0;
		const bool next = key == K_RIGHTARROW || key == K_KP_RIGHTARROW || key == K_MOUSE1;
		const bool previous = key == K_LEFTARROW || key == K_KP_LEFTARROW || key == K_MOUSE2;
		if (!down) {
			if (!next && !previous) {
				return "";
			}
			RunScript(ON_ACTIONRELEASE);
			return Cmd().c_str();
		}
		if (next || previous) {
			if (num > 0) {
				// Steps wrap at both ends: with three entries, next from 2 gives 0 and previous
				// from 0 gives 2.
				currentChoice = next ? (currentChoice + 1 >= num ? 0 : currentChoice + 1)
									 : (currentChoice - 1 < 0 ? num - 1 : currentChoice - 1);
			}
			RunScript(ON_ACTION);
		}
	} else if (event->evType == SE_CHAR) {
		const int typed = zxStr::ToUpper(static_cast<char>(event->evValue));
		int after = -1, before = -1;
		// Finds the first match after the current entry and the first one before it. With "Apple",
		// "Bat", "Axe" and the choice at 0, typing "a" goes to 2 and typing it again returns to 0.
		// The current entry counts as neither, so a sole match stays selected.
		for (int i = 0; i < num; i++) {
			if (zxStr::ToUpper(choices[i][0]) != typed) {
				continue;
			}
			if (i > currentChoice && after < 0) {
				after = i;
			} else if (i < currentChoice && before < 0) {
				before = i;
			}
		}
		if (after >= 0) {
			currentChoice = after;
		} else if (before >= 0) {
			currentChoice = before;
		}
		RunScript(ON_ACTION);
	} else {
		return "";
	}
	// The action script has already run by now, so it runs before the new choice reaches the
	// variables.
	cvarStr = ChoiceValue();
	UpdateVars(false);
	// A typed character brings no release event of its own, so the release script runs here, after
	// the write.
	if (event->evType == SE_CHAR) {
		RunScript(ON_ACTIONRELEASE);
	}
	return Cmd().c_str();
}

void zxChoiceWindow::Draw(int, float, float) {
	// Lists and choice are refreshed each frame, so changes made elsewhere to the variable or the
	// state show up without an event.
	UpdateChoicesAndVals();
	UpdateChoice();
	textAlign = 0;
	// An unbound window skips ValidateChoice, so the index and the list are checked again before
	// use.
	const bool any = choices.Num() > 0 && currentChoice >= 0 && currentChoice < choices.Num();
	zxVec4 color = GUI_HoverColor(this);
	if (flags & WIN_FOCUS) {
		color = HoverColor().data;
	}
	if (any) {
		// The shadow comes with the window's text drawing.
		GUI_DrawWindowText(dc, choices[currentChoice].c_str(), textShadow, textRect, textScale.data, 0, color, false);
	}
}
