// Event-script statements: parsing against the command table, the fix-up that points the
// parameters at the variables they name, and the thirteen commands.

#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/Session.h"
#include "gui/SimpleWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "renderer/Material.h"
#include "sound/Sound.h"
#include "zxlib/LangDict.h"

namespace {

// The text of parameter i (from 0); "" past the end.
const char *Parm(const zxList<zxGSWinVar> *parms, int i) {
	// A missing parameter and one with a null variable both read as "", so the handlers below use
	// optional parameters without checking the count, and atoi turns such a gap into 0.
	return i < parms->Num() && (*parms)[i].var != nullptr ? (*parms)[i].var->c_str() : "";
}

// A full window of the GUI's desktop tree by name; null for none or a simple window.
zxWindow *DesktopWindow(zxWindow *win, const char *name) {
	zxWindow *desktop = win->GetGui() != nullptr ? win->GetGui()->GetDesktop() : nullptr;
	drawWin_t *dw = desktop != nullptr ? desktop->FindChildByName(name) : nullptr;
	// A simple window is found by the lookup but has no win, so callers see the same null as for
	// an unknown name.
	return dw != nullptr ? dw->win : nullptr;
}

const char *GuiSource(const zxWindow *win) {
	return win->GetGui() != nullptr ? win->GetGui()->GetSourceFile() : "";
}

void Script_Set(zxWindow *win, zxList<zxGSWinVar> *parms) {
	// Read without a count check: Parse gives a statement this handler only when it has at least
	// one parameter.
	zxWinVar *dest = (*parms)[0].var;
	if (dest == nullptr) {
		return;
	}
	// When FixupParms finds no variable of that name, the first parameter is still the text from
	// the script; that is how the words cmd and print arrive here.
	if (dest->Kind() == WVK_STR) {
		const char *key = dest->c_str();
		if (zxStr::Icmp(key, "cmd") == 0) {
			// The first word goes in bare and the later ones in quotes: the parameters cmd, play,
			// click give the command text play "click".
			zxStr text = Parm(parms, 1);
			for (int i = 2; i < parms->Num(); i++) {
				text += " \"";
				text += Parm(parms, i);
				text += "\"";
			}
			win->AddCommand(text.c_str());
			return;
		}
		if (zxStr::Icmp(key, "print") == 0) {
			zxStr text;
			for (int i = 1; i < parms->Num(); i++) {
				text += Parm(parms, i);
				text += " ";
			}
			common->Printf("GUI debug: %s\n", text.c_str());
			return;
		}
	}
	// The value is copied first: it may be the destination's own text.
	const zxStr value = Parm(parms, 1);
	dest->Set(value.c_str());
	dest->SetEval(false);
}

void Script_SetFocus(zxWindow *win, zxList<zxGSWinVar> *parms) {
	zxWindow *target = DesktopWindow(win, Parm(parms, 0));
	if (target != nullptr) {
		win->SetFocus(target);
	}
}

void Script_EndGame(zxWindow *, zxList<zxGSWinVar> *) {
	// Set only where a game module registered it; a program without one gains no stray variable.
	if (cvarSystem->Find("g_nightmare") != nullptr) {
		cvarSystem->SetCVarBool("g_nightmare", true);
	}
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "disconnect\n");
}

// With two parameters the first is a window name and the second the time; with one it is the time
// for win itself. No parameter gives time 0, and a name that is not found falls back to win.
void Script_ResetTime(zxWindow *win, zxList<zxGSWinVar> *parms) {
	zxWindow *target = win;
	int t = atoi(Parm(parms, 0));
	if (parms->Num() == 2) {
		t = atoi(Parm(parms, 1));
		zxWindow *named = DesktopWindow(win, Parm(parms, 0));
		if (named != nullptr) {
			target = named;
		}
	}
	target->ResetTime(t);
	target->EvalRegs(-1, true);
}

void Script_ShowCursor(zxWindow *win, zxList<zxGSWinVar> *parms) {
	// The flag is kept on the desktop whichever window runs the script, and its sense is inverted:
	// a nonzero parameter clears it.
	zxWindow *desktop = win->GetGui() != nullptr ? win->GetGui()->GetDesktop() : nullptr;
	if (desktop == nullptr) {
		return;
	}
	if (atoi(Parm(parms, 0)) != 0) {
		desktop->ClearFlag(WIN_NOCURSOR);
	} else {
		desktop->SetFlag(WIN_NOCURSOR);
	}
}

void Script_ResetCinematics(zxWindow *win, zxList<zxGSWinVar> *) {
	win->ResetCinematics();
}

void Script_Transition(zxWindow *win, zxList<zxGSWinVar> *parms) {
	// FixupParms only warns about a short transition and leaves its handler in place, so the count
	// is tested again before the four parameters are indexed.
	if (parms->Num() < 4) {
		return;
	}
	zxWinVar *dest = (*parms)[0].var;
	const bool destOk = dest != nullptr && (dest->Kind() == WVK_VEC4 || dest->Kind() == WVK_RECTANGLE ||
											dest->Kind() == WVK_FLOAT);
	zxWinVar *from = (*parms)[1].var;
	zxWinVar *to = (*parms)[2].var;
	zxWinVar *timeVar = (*parms)[3].var;
	// The kinds must be settled before the casts to zxWinVec4 below. FixupParms replaces from and
	// to with zxWinVec4 values, while the time stays a string that is read on each run.
	if (!destOk || from == nullptr || from->Kind() != WVK_VEC4 || to == nullptr || to->Kind() != WVK_VEC4 ||
		timeVar == nullptr || timeVar->Kind() != WVK_STR) {
		common->Warning("Bad transition in gui %s in window %s\n", GuiSource(win), win->GetName());
		return;
	}
	const int time = atoi(timeVar->c_str());
	float accel = 0.0f, decel = 0.0f;
	// Acceleration and deceleration count only as a pair: with four or five parameters both stay
	// 0.
	if (parms->Num() == 6) {
		accel = static_cast<float>(atof(Parm(parms, 4)));
		decel = static_cast<float>(atof(Parm(parms, 5)));
	}
	dest->SetEval(false);
	win->AddTransition(dest, static_cast<zxWinVec4 *>(from)->data, static_cast<zxWinVec4 *>(to)->data, time, accel,
					   decel);
	win->StartTransition();
}

void Script_LocalSound(zxWindow *, zxList<zxGSWinVar> *parms) {
	if (session != nullptr && session->sw != nullptr) {
		session->sw->PlayShaderDirectly(Parm(parms, 0), -1);
	}
}

void Script_RunScript(zxWindow *win, zxList<zxGSWinVar> *parms) {
	// Nothing runs here. The call is appended to the window's pending command text, behind a
	// semicolon that separates it from what is already there: the parameter foo adds " ; runScript
	// foo".
	zxStr &cmd = win->MutableCmd();
	cmd += " ; runScript ";
	cmd += Parm(parms, 0);
}

void Script_EvalRegs(zxWindow *win, zxList<zxGSWinVar> *) {
	win->EvalRegs(-1, true);
}

// Named events raised from named-event blocks, nested; a block that raises its own event
// stops here instead of exhausting the stack.
int namedEventDepth = 0;
// Sixteen nested events run; a seventeenth inside them returns at once without an error.
const int MAX_NAMED_EVENT_DEPTH = 16;

void Script_NamedEvent(zxWindow *win, zxList<zxGSWinVar> *parms) {
	if (namedEventDepth >= MAX_NAMED_EVENT_DEPTH) {
		return;
	}
	// The destructor lowers the depth on every way out, early returns included. It is declared
	// after the limit test, so a refused call leaves the count alone.
	struct Nesting {
		Nesting() { namedEventDepth++; }
		~Nesting() { namedEventDepth--; }
	} nesting;
	// This copy must outlive sep, which points into it.
	const zxStr event = Parm(parms, 0);
	const char *sep = strstr(event.c_str(), "::");
	zxUserInterfaceLocal *gui = win->GetGui();
	// "Main::Open" splits into window Main and event Open. A text that starts with "::" names no
	// window and goes whole to the unqualified case below.
	if (sep != nullptr && sep != event.c_str()) {
		const zxStr windowName(event.c_str(), 0, static_cast<int>(sep - event.c_str()));
		const zxStr eventName = sep + 2;
		zxWindow *root = gui != nullptr && gui->GetDesktop() != nullptr ? gui->GetDesktop() : win;
		drawWin_t *dw = root->FindChildByName(windowName.c_str());
		// A simple window cannot take the event and is handled like an unknown one; the warning
		// appears only with gui_debug on.
		if (dw != nullptr && dw->win != nullptr) {
			dw->win->RunNamedEvent(eventName.c_str());
		} else if (gui_debug.GetBool()) {
			common->Warning("GUI: %s: unknown window %s for named event %s\n", win->GetName(), windowName.c_str(),
							eventName.c_str());
		}
		return;
	}
	// Without a window name the event goes to the GUI as a whole, or to this window alone when it
	// has no GUI.
	if (gui != nullptr) {
		gui->HandleNamedEvent(event.c_str());
	} else {
		win->RunNamedEvent(event.c_str());
	}
}

// Does nothing when run; its table entry lets a script that names it parse.
void Script_ResetCapture(zxWindow *, zxList<zxGSWinVar> *) {}

void Script_Inc(zxWindow *, zxList<zxGSWinVar> *parms) {
	zxWinVar *dest = (*parms)[0].var;
	if (dest == nullptr) {
		return;
	}
	// The sum is made in whole numbers and stored as text: "12" and "5" give "17", while "1.9"
	// counts as 1.
	dest->Set(va("%d", atoi(dest->c_str()) + atoi(Parm(parms, 1))));
	dest->SetEval(false);
}

// The limits count parameters after the command word, and both ends are allowed.
struct guiCommandDef_t {
	const char *name;
	guiCommand_t handler;
	int mMinParms;
	int mMaxParms;
};

// Names match without regard to case. Parse and FixupParms also compare the handler pointers to
// recognise set, inc and transition, so a handler exchanged here must be exchanged there too.
const guiCommandDef_t commandList[] = {
	{ "set", Script_Set, 2, 999 },
	{ "setFocus", Script_SetFocus, 1, 1 },
	{ "endGame", Script_EndGame, 0, 0 },
	{ "resetTime", Script_ResetTime, 0, 2 },
	{ "showCursor", Script_ShowCursor, 1, 1 },
	{ "resetCinematics", Script_ResetCinematics, 0, 2 },
	{ "transition", Script_Transition, 4, 6 },
	{ "localSound", Script_LocalSound, 1, 1 },
	{ "runScript", Script_RunScript, 1, 1 },
	{ "evalRegs", Script_EvalRegs, 0, 0 },
	{ "namedevent", Script_NamedEvent, 1, 1 },
	{ "resetCapture", Script_ResetCapture, 1, 1 },
	{ "inc", Script_Inc, 2, 2 },
};

// The variable a window's lookup found, or null; the string parameter is replaced by it.
void Reference(zxGSWinVar &parm, zxWinVar *found) {
	// Frees only a text the statement owns. Pointers to the old variable are dead afterwards, so
	// callers finish with them first; the new one belongs to a window, and own is cleared to keep
	// the destructor off it.
	if (parm.own) {
		delete parm.var;
	}
	parm.var = found;
	parm.own = false;
}

zxWindow *OwnerParent(const drawWin_t *owner) {
	if (owner == nullptr) {
		return nullptr;
	}
	return owner->simp != nullptr ? owner->simp->GetParent() : owner->win != nullptr ? owner->win->GetParent() : nullptr;
}

// Compares addresses, so it holds only for the window's own rect member and not for another
// rectangle with equal values. The cast to zxWinRectangle in FixupParms relies on this.
bool OwnsRect(const drawWin_t *owner, const zxWinVar *var) {
	if (owner == nullptr) {
		return false;
	}
	return owner->simp != nullptr ? var == &owner->simp->rect : owner->win != nullptr && var == &owner->win->rect;
}

}  // namespace

// [SECTION] Statements

zxGuiScript::~zxGuiScript() {
	delete ifList;
	delete elseList;
	for (int i = 0; i < parms.Num(); i++) {
		if (parms[i].own) {
			delete parms[i].var;
		}
	}
}

// False means only that the file ended inside the statement. An unknown command or a wrong count
// is reported through src and still returns true.
bool zxGuiScript::Parse(zxParser *src) {
	zxToken token;
	if (!src->ReadToken(&token)) {
		src->Error("Unexpected end of file");
		return false;
	}
	// The block's own braces are left to it.
	if (token == "}" || token == "{") {
		src->UnreadToken(&token);
		return true;
	}
	word = token;
	const guiCommandDef_t *def = nullptr;
	for (const guiCommandDef_t &c : commandList) {
		if (token.Icmp(c.name) == 0) {
			def = &c;
			break;
		}
	}
	// The parameters of an unknown command are still read up to its end, so the next statement
	// starts at the right token; handler is not set.
	if (def == nullptr) {
		src->Error("Unknown script call %s", token.c_str());
	}
	if (token == ";") {
		return true;
	}
	for (;;) {
		if (!src->ReadToken(&token)) {
			src->Error("Unexpected end of file");
			return false;
		}
		if (token == ";") {
			break;
		}
		// A brace also ends a statement that has no semicolon, and is put back for the enclosing
		// block.
		if (token == "}" || token == "{") {
			src->UnreadToken(&token);
			break;
		}
		// Each parameter starts as an owned zxWinStr. FixupParms takes exactly that combination as
		// the sign of a text not yet resolved.
		zxWinStr *str = new zxWinStr;
		str->data = token;
		zxGSWinVar parm;
		parm.var = str;
		parm.own = true;
		parms.Append(parm);
	}
	if (def != nullptr) {
		if (parms.Num() < def->mMinParms || parms.Num() > def->mMaxParms) {
			src->Error("incorrect number of parameters for script %s", def->name);
		}
		// A statement short of what its command reads keeps no command.
		const bool readsFirst = def->handler == Script_Set || def->handler == Script_Inc;
		// Only set and inc index their first parameter unchecked, so only they need one here.
		// Others keep their handler even after a count error: setFocus without a parameter runs
		// and looks up "".
		handler = parms.Num() >= (readsFirst ? 1 : 0) ? def->handler : nullptr;
	}
	return true;
}

void zxGuiScript::FixupParms(zxWindow *win) {
	// Only texts read from the file are resolved: a second fix-up leaves the found ones.
	auto fromFile = [this](int i) { return parms[i].own && parms[i].var->Kind() == WVK_STR; };
	if (handler == Script_Set) {
		if (!fromFile(0)) {
			return;
		}
		bool precacheBackground = false;
		bool precacheSounds = false;
		zxWinStr *str = static_cast<zxWinStr *>(parms[0].var);
		// A destination that is not found is no error here: the text stays, and Script_Set tests
		// it for cmd and print.
		zxWinVar *dest = win->GetWinVarByName(str->c_str(), true);
		if (dest != nullptr) {
			Reference(parms[0], dest);
			precacheBackground = dest->Kind() == WVK_BACKGROUND;
		} else {
			precacheSounds = str->data.Icmp("cmd") == 0;
		}
		for (int i = 1; i < parms.Num(); i++) {
			if (!fromFile(i)) {
				continue;
			}
			zxWinStr *p = static_cast<zxWinStr *>(parms[i].var);
			// The order of these tests matters: a value with the GUI prefix, a $ or #str_ is
			// resolved as such and never taken for a material name or a command text.
			if (p->data.Icmpn(VAR_GUIPREFIX, VAR_GUIPREFIX_LEN) == 0) {
				zxWinStr *bound = new zxWinStr;
				bound->Init(p->c_str(), win);
				// The window's list keeps the new variable, so the statement must only refer to
				// it. Init comes before Reference because Reference deletes p.
				win->definedVars.Append(bound);
				Reference(parms[i], bound);
			} else if (p->c_str()[0] == '$') {
				// Names after $ are looked up from the desktop here, while a transition looks them
				// up from its own window. One that is not found stays as text, with its $.
				zxWindow *desktop = win->GetGui() != nullptr ? win->GetGui()->GetDesktop() : nullptr;
				zxWinVar *found = desktop != nullptr ? desktop->GetWinVarByName(p->c_str() + 1, true) : nullptr;
				if (found != nullptr) {
					Reference(parms[i], found);
				}
			} else if (strncmp(p->c_str(), "#str_", 5) == 0) {
				const zxLangDict *dict = common->GetLanguageDict();
				if (dict != nullptr) {
					const zxStr local = dict->GetString(p->c_str());
					p->Set(local.c_str());
				}
			} else if (precacheBackground) {
				if (declManager != nullptr) {
					const zxMaterial *mat = declManager->FindMaterial(p->c_str());
					if (mat != nullptr) {
						mat->SetSort(SS_GUI);
					}
				}
			} else if (precacheSounds && declManager != nullptr) {
				// A stray character in a command text is a warning, never an error that ends the load.
				zxParser parser(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWMULTICHARLITERALS |
								LEXFL_ALLOWBACKSLASHSTRINGCONCAT);
				parser.LoadMemory(p->c_str(), static_cast<int>(strlen(p->c_str())), "command");
				zxToken token;
				// The word after each play or play2 is looked up as a sound and other words are
				// skipped: play a ; play2 b looks up a and b.
				while (parser.ReadToken(&token)) {
					if (token.Icmp("play") != 0 && token.Icmp("play2") != 0) {
						continue;
					}
					if (parser.ReadToken(&token) && token.Length() > 0) {
						declManager->FindSound(token.c_str());
					}
				}
			}
		}
		return;
	}
	if (handler == Script_Transition) {
		// After a first fix-up this parameter is a zxWinVec4, no longer a text, so a second call
		// stops here and keeps the converted values.
		if (parms.Num() >= 3 && !fromFile(1)) {
			return;
		}
		if (parms.Num() < 4) {
			common->Warning("Window %s in gui %s has a bad transition definition", win->GetName(), GuiSource(win));
		}
		// The loop below reads parameters 1 and 2, so at least three must exist.
		if (parms.Num() < 3) {
			return;
		}
		// The lookup answers a window itself in one reused record: the destination's owner
		// is copied before the source lookups.
		if (!fromFile(0)) {
			return;
		}
		drawWin_t *found = nullptr;
		zxStr destName = parms[0].var->c_str();
		zxWinVar *dest = win->GetWinVarByName(destName.c_str(), true, &found);
		drawWin_t destOwner;
		const bool haveDestOwner = found != nullptr;
		if (found != nullptr) {
			destOwner = *found;
		}
		if (dest != nullptr) {
			Reference(parms[0], dest);
		} else {
			common->Warning("Window %s in gui %s: a transition does not have a valid destination var %s",
							win->GetName(), GuiSource(win), destName.c_str());
		}
		// From and to become fixed values now: a later change of the variable named after $ does
		// not reach the transition.
		for (int i = 1; i < 3; i++) {
			const zxStr text = parms[i].var->c_str();
			zxWinVec4 *v4 = new zxWinVec4;
			drawWin_t *owner = nullptr;
			zxWinVar *src = text.c_str()[0] == '$' ? win->GetWinVarByName(text.c_str() + 1, true, &owner) : nullptr;
			if (src != nullptr) {
				zxWindow *srcParent = OwnerParent(owner);
				zxWindow *destParent = haveDestOwner ? OwnerParent(&destOwner) : nullptr;
				// A window's rect is relative to its parent, so it is carried through screen
				// coordinates into the space of the destination's parent. Other sources, or a
				// missing parent on either side, take the value as it stands.
				if (srcParent != nullptr && destParent != nullptr && OwnsRect(owner, src)) {
					zxRectangle r = static_cast<zxWinRectangle *>(src)->data;
					srcParent->ClientToScreen(&r);
					destParent->ScreenToClient(&r);
					v4->data.Set(r.x, r.y, r.w, r.h);
				} else {
					v4->Set(src->c_str());
				}
			} else {
				v4->Set(text.c_str());
			}
			// The old text can go now, since only its copy was used above; the statement owns the
			// vector in its place.
			if (parms[i].own) {
				delete parms[i].var;
			}
			parms[i].var = v4;
			parms[i].own = true;
		}
		return;
	}
	// The remaining commands keep their own variables, and Init gets the chance to bind each text
	// to the window. One that already has a dictionary is left alone, so a repeated fix-up does
	// not bind it again.
	for (int i = 0; i < parms.Num(); i++) {
		if (parms[i].var->GetDict() != nullptr) {
			continue;
		}
		// Init reads its text before setting: copied, since Set replaces it.
		const zxStr text = parms[i].var->c_str();
		parms[i].var->Init(text.c_str(), win);
	}
}

size_t zxGuiScript::Size() const {
	size_t sz = sizeof(*this) + word.Size();
	for (int i = 0; i < parms.Num(); i++) {
		if (parms[i].var != nullptr) {
			sz += parms[i].var->Size();
		}
	}
	return sz + (ifList ? ifList->Size() : 0) + (elseList ? elseList->Size() : 0);
}

// [SECTION] Lists

void zxGuiScriptList::Execute(zxWindow *win) {
	for (int i = 0; i < list.Num(); i++) {
		zxGuiScript *s = list[i];
		// A negative register means the statement has no condition. A window without ops runs
		// neither branch.
		if (s->conditionReg >= 0 && win->ops.Num() > 0) {
			// The registers are brought up to date when the statement is reached, so the condition
			// sees what earlier statements of this list have set. 0 picks elseList, and anything
			// else, negative values too, picks ifList.
			win->EvalRegs(-1, true);
			const float value = win->EvalRegs(s->conditionReg);
			win->RunScriptList(value != 0.0f ? s->ifList : s->elseList);
		}
		s->Execute(win);
	}
}

void zxGuiScriptList::FixupParms(zxWindow *win) {
	for (int i = 0; i < list.Num(); i++) {
		zxGuiScript *s = list[i];
		s->FixupParms(win);
		// Both branches are resolved against the same window, whichever one will run later; nested
		// conditions are reached through this recursion.
		if (s->ifList != nullptr) {
			s->ifList->FixupParms(win);
		}
		if (s->elseList != nullptr) {
			s->elseList->FixupParms(win);
		}
	}
}

size_t zxGuiScriptList::Size() const {
	size_t sz = sizeof(*this);
	for (int i = 0; i < list.Num(); i++) {
		sz += list[i]->Size();
	}
	return sz;
}
