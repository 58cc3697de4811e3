// The window tree's saved-game records: variables, statements, registers, transitions,
// simple windows and full windows. A record holds values only: it is read into a tree
// freshly parsed from the same file, walking the parsed lists, so what a changed file
// would misplace is refused where the record shows it (the registers, counts, lengths).

#include <string>
#include <type_traits>
#include <unordered_map>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/Session.h"
#include "gui/GuiSave.h"
#include "gui/SimpleWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "renderer/Material.h"
#include "zxlib/Lexer.h"
#include "zxlib/Parser.h"

// Writes the state of a window tree to a saved game and reads it back into a tree of the same
// shape. Writer and reader walk the same lists in the same order, and most values carry no tag, so
// a value added on one side alone shifts all that follows; a false result therefore ends the read
// through the callers. Fixed fields travel in packed blocks, variables as their own records, and
// child windows recurse from their parent's record. Transitions are read with their owner's name
// as a placeholder, resolved once the desktop's read has ended. The save version decides which
// later fields are expected.
int GUI_SaveGameVersion() {
	return session != nullptr ? session->GetSaveGameVersion() : GUI_SAVE_VERSION_ANCHORS;
}

// Returns the length read, or -1. Only a short read clears ok: a length that GUI_SavedLengthFits
// refuses gives a warning and -1 with ok untouched, so a caller has to look at both. ok is not set
// to true here, so it must start as true. A length of 0 returns 0 and leaves s as it was.
int GUI_ReadSavedString(zxFile *f, zxStr &s, bool &ok) {
	int len = 0;
	if (!GUI_ReadSaved(f, len)) {
		ok = false;
		return -1;
	}
	if (!GUI_SavedLengthFits(f, len)) {
		common->Warning("zxWindow::ReadSaveGameString: invalid length");
		return -1;
	}
	if (len > 0) {
		// Filling with spaces gives s its length first, so that the read has len bytes to land in.
		s.Fill(' ', len);
		if (f->Read(&s[0], len) != len) {
			ok = false;
		}
	}
	return len;
}

// [SECTION] Variables

namespace {

// The eval byte and a value of fixed size, in one write and one read.
template<class T>
void WriteFixedVar(zxFile *f, bool eval, const T &value) {
	// A byte array has no padding between the eval byte and the value, as a struct would: a float
	// makes 5 bytes, a zxVec4 17. The value's bytes keep their order in memory.
	unsigned char b[1 + sizeof(T)];
	b[0] = eval ? 1 : 0;
	memcpy(b + 1, &value, sizeof(T));
	f->Write(b, sizeof(b));
}

// Both outputs are set only after the whole block has arrived, so a short read leaves eval and
// value unchanged.
template<class T>
bool ReadFixedVar(zxFile *f, bool &eval, T &value) {
	unsigned char b[1 + sizeof(T)];
	if (f->Read(b, sizeof(b)) != static_cast<int>(sizeof(b))) {
		return false;
	}
	eval = b[0] != 0;
	memcpy(&value, b + 1, sizeof(T));
	return true;
}

void WriteTextVar(zxFile *f, bool eval, const zxStr &text) {
	f->WriteUnsignedChar(eval ? 1 : 0);
	GUI_WriteSavedString(f, text.c_str(), text.Length());
}

// The length read; a length of 0 or less (or one refused) leaves the text.
int ReadTextVar(zxFile *f, bool &eval, zxStr &text, bool &ok) {
	unsigned char e = 0;
	if (!GUI_ReadSaved(f, e)) {
		ok = false;
		return -1;
	}
	eval = e != 0;
	return GUI_ReadSavedString(f, text, ok);
}

} // namespace

void zxWinBool::WriteToSaveGame(zxFile *f) const {
	// The flag goes out as an unsigned char, which fixes the record at 2 bytes whatever the size
	// of bool.
	WriteFixedVar(f, eval, static_cast<unsigned char>(data ? 1 : 0));
}

bool zxWinBool::ReadFromSaveGame(zxFile *f) {
	// Starting from 0 means that a failed read leaves data false, where the other fixed kinds keep
	// their earlier value.
	unsigned char b = 0;
	const bool ok = ReadFixedVar(f, eval, b);
	data = b != 0;
	return ok;
}

// The vector kinds' values are their floats in the record's order.
static_assert(sizeof(zxVec2) == 8 && sizeof(zxVec4) == 16 && sizeof(zxRectangle) == 16, "vectors are plain floats");

// The kinds whose value is written as it is held.
#define GUI_FIXED_VAR_RECORD(kind)                                                \
	void kind::WriteToSaveGame(zxFile *f) const { WriteFixedVar(f, eval, data); } \
	bool kind::ReadFromSaveGame(zxFile *f) { return ReadFixedVar(f, eval, data); }

// WriteFixedVar copies data as raw bytes, so a kind fits this macro only while its data is plain
// values without pointers. Kinds holding text go through WriteTextVar instead.
GUI_FIXED_VAR_RECORD(zxWinInt)
GUI_FIXED_VAR_RECORD(zxWinFloat)
GUI_FIXED_VAR_RECORD(zxWinVec2)
GUI_FIXED_VAR_RECORD(zxWinVec4)
GUI_FIXED_VAR_RECORD(zxWinRectangle)

void zxWinStr::WriteToSaveGame(zxFile *f) const {
	WriteTextVar(f, eval, data);
}

bool zxWinStr::ReadFromSaveGame(zxFile *f) {
	bool ok = true;
	ReadTextVar(f, eval, data, ok);
	return ok;
}

// Only the material name is saved, not the text a binding set.
void zxWinBackground::WriteToSaveGame(zxFile *f) const {
	WriteTextVar(f, eval, bgName);
}

bool zxWinBackground::ReadFromSaveGame(zxFile *f) {
	bool ok = true;
	const int len = ReadTextVar(f, eval, bgName, ok);
	// mat points to a material pointer held elsewhere, or is null when there is none to update.
	// The length decides the result, not bgName: after a length of 0 bgName still holds its
	// earlier text, yet the material is cleared.
	if (mat != nullptr) {
		*mat = len > 0 && declManager != nullptr ? declManager->FindMaterial(bgName.c_str(), true) : nullptr;
	}
	return ok;
}

// [SECTION] Statements and registers

void zxGuiScript::WriteToSaveGame(zxFile *f) const {
	// Nested branches go first, depth first, ahead of the statement's own values. Nothing records
	// whether a branch exists: the reader learns that from the parsed statement, so both sides
	// must have the same branches.
	if (ifList != nullptr) {
		ifList->WriteToSaveGame(f);
	}
	if (elseList != nullptr) {
		elseList->WriteToSaveGame(f);
	}
	f->WriteInt(conditionReg);
	for (int i = 0; i < parms.Num(); i++) {
		// The reader skips parameters by this same test, so own and var must agree on both sides
		// or the bytes after them shift.
		if (parms[i].own && parms[i].var != nullptr) {
			parms[i].var->WriteToSaveGame(f);
		}
	}
}

bool zxGuiScript::ReadFromSaveGame(zxFile *f) {
	// The if branch is read before the else branch, and the first failure stops the rest. What was
	// read up to then stays in place.
	if ((ifList != nullptr && !ifList->ReadFromSaveGame(f)) || (elseList != nullptr && !elseList->ReadFromSaveGame(f))) {
		return false;
	}
	if (!GUI_ReadSaved(f, conditionReg)) {
		return false;
	}
	for (int i = 0; i < parms.Num(); i++) {
		if (parms[i].own && parms[i].var != nullptr && !parms[i].var->ReadFromSaveGame(f)) {
			return false;
		}
	}
	return true;
}

void zxGuiScriptList::WriteToSaveGame(zxFile *f) const {
	// No count is written, so the reader depends on its parsed list having as many statements as
	// this one.
	for (int i = 0; i < list.Num(); i++) {
		list[i]->WriteToSaveGame(f);
	}
}

bool zxGuiScriptList::ReadFromSaveGame(zxFile *f) {
	for (int i = 0; i < list.Num(); i++) {
		if (!list[i]->ReadFromSaveGame(f)) {
			return false;
		}
	}
	return true;
}

namespace {
// enabled, type, regCount, the four indices, then the name's length.
const int REGISTER_FIXED_BYTES = 1 + 2 + 4 + 4 * 2 + 4;
} // namespace

// After the count, each register takes 19 fixed bytes, then its name without a terminator, then
// its variable's record if it has a variable. The casts set the widths of the record: type is held
// as a signed char but saved as a short, and the reader's Get calls must name the same types.
void zxRegisterList::WriteToSaveGame(zxFile *f) const {
	f->WriteInt(regs.Num());
	for (int i = 0; i < regs.Num(); i++) {
		const zxRegister *reg = regs[i];
		const int len = static_cast<int>(strlen(reg->name));
		zxSaveOut out(f);
		out.Put(static_cast<unsigned char>(reg->enabled ? 1 : 0));
		out.Put(static_cast<short>(reg->type));
		out.Put(reg->regCount);
		for (int j = 0; j < 4; j++) {
			out.Put(reg->regs[j]);
		}
		out.Put(len);
		// The file is taken from out, not from f, because the name has to land behind the fields
		// put so far.
		zxFile *file = out.File();
		file->Write(reg->name, len);
		if (reg->var != nullptr) {
			reg->var->WriteToSaveGame(file);
		}
	}
}

// Checks the saved registers against the parsed ones by count, type, component count and name, the
// name without regard to case. A register is changed only after its own checks have passed, but
// those before a failing one keep the values already read.
bool zxRegisterList::ReadFromSaveGame(zxFile *f) {
	int count = 0;
	if (!GUI_ReadSaved(f, count) || count != regs.Num()) {
		return false;
	}
	for (int i = 0; i < count; i++) {
		zxRegister *reg = regs[i];
		zxSaveIn in(f, REGISTER_FIXED_BYTES);
		const bool enabled = in.Get<unsigned char>() != 0;
		const short type = in.Get<short>();
		const int regCount = in.Get<int>();
		unsigned short indices[4];
		for (int j = 0; j < 4; j++) {
			indices[j] = in.Get<unsigned short>();
		}
		const int len = in.Get<int>();
		// The length has to equal that of the parsed name before it is used to size the buffer
		// below.
		if (!in.ok || type != reg->type || regCount != reg->regCount || len != static_cast<int>(strlen(reg->name)) ||
			!GUI_SavedLengthFits(f, len)) {
			return false;
		}
		zxStr name;
		name.Fill(' ', len);
		if ((len > 0 && f->Read(&name[0], len) != len) || name.Icmp(reg->name) != 0) {
			return false;
		}
		for (int j = 0; j < 4; j++) {
			// The indices address a register buffer of this size in SetToRegs and GetFromRegs,
			// which do not test them. All four are tested because all four are stored, though a
			// FLOAT register uses only the first and has 0 in the others from its constructor.
			if (indices[j] >= MAX_WINDOW_EXPRESSION_REGISTERS) {
				return false;
			}
		}
		reg->enabled = enabled;
		memcpy(reg->regs, indices, sizeof(indices));
		if (reg->var != nullptr && !reg->var->ReadFromSaveGame(f)) {
			return false;
		}
	}
	return true;
}

// [SECTION] Transitions

namespace {

// The interpolator is plain data of the record's 128 bytes, in the record's order.
using zxTransitionInterp = zxInterpolateAccelDecelLinear<zxVec4>;
const int INTERP_BYTES = 128;
// Where the extrapolation type lies within the record, so that the reader can test it in the raw
// bytes before they replace the interpolator. The assertions below cover size and copying but not
// this offset: a change of the interpolator's layout has to be followed here.
const int INTERP_TYPE_OFFSET = 48;
static_assert(sizeof(zxTransitionInterp) == INTERP_BYTES, "a transition's interpolator is its record");
static_assert(std::is_trivially_copyable<zxTransitionInterp>::value, "a transition's interpolator is plain data");

bool KnownExtrapolation(int type) {
	// EXTRAPOLATION_NOSTOP is a flag added to a kind, so it is masked off first: linear with the
	// flag set is accepted as linear.
	switch (type & ~EXTRAPOLATION_NOSTOP) {
	case EXTRAPOLATION_NONE:
	case EXTRAPOLATION_LINEAR:
	case EXTRAPOLATION_ACCELLINEAR:
	case EXTRAPOLATION_DECELLINEAR:
	case EXTRAPOLATION_ACCELSINE:
	case EXTRAPOLATION_DECELSINE:
		return true;
	default:
		return false;
	}
}

} // namespace

namespace {
// Holds the same nine codes as zxWindow::VarOfTransitionCode. The reader asks before the owner is
// known, so it has no window to put the question to. A code added there but not here would have
// its transitions dropped on load.
bool IsTransitionCode(int code) {
	switch (code) {
	case 344:
	case 392:
	case 440:
	case 488:
	case 536:
	case 584:
	case 632:
	case 664:
	case 1656:
		return true;
	default:
		return false;
	}
}
} // namespace

// The codes are stored in saved games, so a code has to keep its variable. The Mutable accessors
// are used because the transition writes through the returned pointer.
zxWinVar *zxWindow::VarOfTransitionCode(int code) {
	switch (code) {
	case 344:
		return &rect;
	case 392:
		return &backColor;
	case 440:
		return &MutableMatColor();
	case 488:
		return &foreColor;
	case 536:
		return &MutableHoverColor();
	case 584:
		return &MutableBorderColor();
	case 632:
		return &textScale;
	case 664:
		return &MutableRotate();
	case 1656:
		return &MutableAnchorFactor();
	default:
		return nullptr;
	}
}

// A simple window has no hover colour.
zxWinVar *zxSimpleWindow::VarOfTransitionCode(int code) {
	// The two arrays are paired by position: code 584 is at index 4 of codes, and index 4 of vars
	// is borderColor. An entry goes into both at the same place, and the loop's bound grows with
	// them. Code 536 is absent, so it gives null and FixupTransitions drops the transition.
	zxWinVar *const vars[] = { &rect, &backColor, &matColor, &foreColor, &borderColor, &textScale, &rotate, &anchorFactor };
	const int codes[] = { 344, 392, 440, 488, 584, 632, 664, 1656 };
	for (int i = 0; i < 8; i++) {
		if (codes[i] == code) {
			return vars[i];
		}
	}
	return nullptr;
}

void zxWindow::WriteSaveGameTransition(zxTransitionData &t, zxFile *f) {
	zxWindow *desktop = gui != nullptr ? gui->GetDesktop() : nullptr;
	drawWin_t owner;
	int code = -1;
	if (t.data != nullptr) {
		// A variable has one owner, so the search may start below this window, where a
		// transition's variable mostly is; the tree's name lookup then finds the owner (or
		// a window of its name before it) always.
		code = GetWinVarOffset(t.data, &owner);
		// The variable may belong to a window outside this one's subtree, so the whole tree is
		// searched next, unless this window is the desktop and the first search covered it
		// already.
		if (code == -1 && desktop != nullptr && desktop != this) {
			code = desktop->GetWinVarOffset(t.data, &owner);
		}
	}
	if (code == -1) {
		// A lone -1 stands for a transition whose variable has no owner. It still has to be
		// written, because the caller has already saved the number of transitions.
		f->WriteInt(-1);
		return;
	}
	f->WriteInt(code);
	WriteSaveGameString(owner.win != nullptr ? owner.win->GetName() : owner.simp->name.c_str(), f);
	f->Write(&t.interp, INTERP_BYTES);
}

// Gives two answers: the return value says whether t is worth keeping, ok whether the file can be
// read further. A transition with an empty owner name, an unknown code or an unknown extrapolation
// is read to its end and then dropped with ok still true, so the next record starts where it
// should.
bool zxWindow::ReadSaveGameTransition(zxTransitionData &t, zxFile *f, bool &ok) {
	int code = -1;
	if (!GUI_ReadSaved(f, code)) {
		ok = false;
		return false;
	}
	if (code == -1) {
		return false;
	}
	zxStr ownerName;
	ok = ReadSaveGameString(ownerName, f) && ok;
	unsigned char interp[INTERP_BYTES];
	if (!ok || f->Read(interp, INTERP_BYTES) != INTERP_BYTES) {
		ok = false;
		return false;
	}
	int type = 0;
	memcpy(&type, interp + INTERP_TYPE_OFFSET, sizeof(type));
	if (ownerName.Length() == 0 || !IsTransitionCode(code) || !KnownExtrapolation(type)) {
		return false;
	}
	memcpy(static_cast<void *>(&t.interp), interp, INTERP_BYTES);
	// The owner may not have been read yet, so t.data holds its name in a string made here and
	// t.offset the code. FixupTransitions deletes the string and puts the real variable in its
	// place; until then t.data must not be animated.
	zxWinStr *held = new zxWinStr;
	held->data = ownerName;
	t.data = held;
	t.offset = code;
	return true;
}

// The first window or simple window of each name (without regard to case) in the order
// the desktop's FindChildByName searches, gathered once for all the transitions of a load.
class zxWindowNames {
public:
	explicit zxWindowNames(zxWindow *desktop) : desktop(desktop) {}
	const drawWin_t *Find(const char *name) {
		if (desktop == nullptr) {
			return nullptr;
		}
		// The tree is walked at the first lookup, so a load without transitions is spared it. The
		// map does not change afterwards, which keeps the returned pointers valid while this
		// object lives.
		if (!gathered) {
			gathered = true;
			drawWin_t self;
			self.win = desktop;
			Add(desktop->GetName(), self);
			Walk(desktop);
		}
		const auto it = first.find(Key(name));
		return it != first.end() ? &it->second : nullptr;
	}

private:
	static std::string Key(const char *name) {
		std::string key(name);
		for (char &c : key) {
			// Only A to Z are folded: "Main" and "MAIN" share a key, while bytes outside ASCII
			// must match exactly.
			c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
		}
		return key;
	}
	// emplace leaves an existing entry alone, which is what makes the first window of a name win.
	void Add(const char *name, const drawWin_t &dw) { first.emplace(Key(name), dw); }
	// Goes depth first: a window is added, then everything below it, then its next sibling. The
	// order decides which of two equal names is found.
	void Walk(zxWindow *win) {
		for (int i = 0; i < win->drawWindows.Num(); i++) {
			const drawWin_t &dw = win->drawWindows[i];
			if (dw.win != nullptr) {
				Add(dw.win->GetName(), dw);
				Walk(dw.win);
			} else if (dw.simp != nullptr) {
				Add(dw.simp->name.c_str(), dw);
			}
		}
	}
	zxWindow *desktop;
	bool gathered = false;
	std::unordered_map<std::string, drawWin_t> first;
};

void zxWindow::FixupTransitions() {
	// One table serves the whole recursion below, so the tree is not searched again for each
	// transition.
	zxWindowNames names(gui != nullptr ? gui->GetDesktop() : nullptr);
	FixupTransitions(names);
}

void zxWindow::FixupTransitions(zxWindowNames &names) {
	// Without the rare block this window has no transitions, but its children still may.
	if (rare == nullptr) {
		for (int i = 0; i < children.Num(); i++) {
			children[i]->FixupTransitions(names);
		}
		return;
	}
	zxList<zxTransitionData> &list = rare->transitions;
	for (int i = 0; i < list.Num(); i++) {
		zxTransitionData &t = list[i];
		// Running transitions (of windows the read did not reach) move numbers, never texts.
		if (t.data == nullptr || t.data->Kind() != WVK_STR) {
			continue;
		}
		zxWinStr *held = static_cast<zxWinStr *>(t.data);
		const drawWin_t *dw = names.Find(held->data.c_str());
		// The lookup is done with the text, and dw points into the name table, so the placeholder
		// can be deleted before the result is used.
		delete held;
		t.data = nullptr;
		if (dw != nullptr) {
			t.data = dw->win != nullptr    ? dw->win->VarOfTransitionCode(t.offset)
					 : dw->simp != nullptr ? dw->simp->VarOfTransitionCode(t.offset)
										   : nullptr;
		}
		// Either no window has the name or its owner has no variable for the code. Removal moves
		// the next entry into this place, so i steps back: with entry 1 of three removed, the old
		// entry 2 is visited as the new 1.
		if (t.data == nullptr) {
			list.RemoveIndex(i);
			i--;
		}
	}
	for (int i = 0; i < children.Num(); i++) {
		children[i]->FixupTransitions(names);
	}
}

// [SECTION] Simple windows

namespace {

void PutRect(zxSaveOut &out, const zxRectangle &r) {
	out.Put(r.x);
	out.Put(r.y);
	out.Put(r.w);
	out.Put(r.h);
}

zxRectangle GetRect(zxSaveIn &in) {
	// The reads are separate statements because the order in which a call's arguments are
	// evaluated is not fixed; inside the constructor call x and h could change places.
	const float x = in.Get<float>();
	const float y = in.Get<float>();
	const float w = in.Get<float>();
	const float h = in.Get<float>();
	return zxRectangle(x, y, w, h);
}

// flags, three rectangles, origin, fontNum, three floats, textAlign, two floats, textShadow.
const int SIMPLE_FIXED_BYTES = 4 + 3 * 16 + 8 + 4 + 12 + 4 + 8 + 4;

} // namespace

void zxSimpleWindow::WriteToSaveGame(zxFile *f) {
	{
		// The inner scope ends out before f is written to directly, which keeps the packed fields
		// ahead of the variables.
		zxSaveOut out(f);
		out.Put(flags);
		PutRect(out, drawRect);
		PutRect(out, clientRect);
		PutRect(out, textRect);
		out.Put(origin.x);
		out.Put(origin.y);
		out.Put(fontNum);
		out.Put(matScalex);
		out.Put(matScaley);
		out.Put(borderSize);
		out.Put(textAlign);
		out.Put(textAlignx);
		out.Put(textAligny);
		out.Put(textShadow);
	}
	const zxWinVar *vars[] = { &text, &visible, &rect, &backColor, &matColor, &foreColor, &borderColor,
							   &textScale, &rotate, &shear, &backGroundName, &anchor, &anchorTo, &anchorFactor };
	for (const zxWinVar *v : vars) {
		v->WriteToSaveGame(f);
	}
	f->WriteUnsignedChar(noClipBackground ? 1 : 0);
	// A missing background is saved as an empty name, which the reader turns back into null.
	const char *mat = background != nullptr ? background->GetName() : "";
	GUI_WriteSavedString(f, mat, static_cast<int>(strlen(mat)));
}

bool zxSimpleWindow::ReadFromSaveGame(zxFile *f) {
	// The 92 fixed bytes are asked for at once and tested once, so no Get below needs its own test
	// and a short record changes no field.
	zxSaveIn in(f, SIMPLE_FIXED_BYTES);
	if (!in.ok) {
		return false;
	}
	flags = in.Get<int>();
	drawRect = GetRect(in);
	clientRect = GetRect(in);
	textRect = GetRect(in);
	origin.x = in.Get<float>();
	origin.y = in.Get<float>();
	fontNum = in.Get<int>();
	matScalex = in.Get<float>();
	matScaley = in.Get<float>();
	borderSize = in.Get<float>();
	textAlign = in.Get<int>();
	textAlignx = in.Get<float>();
	textAligny = in.Get<float>();
	textShadow = in.Get<int>();
	const bool anchors = GUI_SaveGameVersion() >= GUI_SAVE_VERSION_ANCHORS;
	zxWinVar *vars[] = { &text, &visible, &rect, &backColor, &matColor, &foreColor, &borderColor,
						 &textScale, &rotate, &shear, &backGroundName, &anchor, &anchorTo, &anchorFactor };
	// Older records end their variables at backGroundName, the eleventh entry; the last three then
	// keep what they held before the read. The anchors must therefore stay at the end of the
	// array, in the writer too.
	const int numVars = anchors ? 14 : 11;
	for (int i = 0; i < numVars; i++) {
		if (!vars[i]->ReadFromSaveGame(f)) {
			return false;
		}
	}
	if (anchors) {
		unsigned char noClip = 0;
		if (!GUI_ReadSaved(f, noClip)) {
			return false;
		}
		noClipBackground = noClip != 0;
	}
	bool ok = true;
	zxStr mat;
	// An empty, refused or unreadable name all mean no background, but only a short read also
	// makes the result false.
	if (GUI_ReadSavedString(f, mat, ok) <= 0 || declManager == nullptr) {
		background = nullptr;
	} else {
		background = declManager->FindMaterial(mat.c_str(), true);
		if (background != nullptr) {
			// The record holds only the material's name, so the gui sort is applied again to what
			// the lookup returns.
			background->SetSort(SS_GUI);
		}
	}
	return ok;
}

// [SECTION] Windows

void zxWindow::WriteSaveGameString(const char *s, zxFile *f) {
	GUI_WriteSavedString(f, s, static_cast<int>(strlen(s)));
}

bool zxWindow::ReadSaveGameString(zxStr &s, zxFile *f) {
	return GUI_ReadSavedText(f, s);
}

namespace {

// Fields 2 to 16 of the record: from actualX to shear.
const int WINDOW_FIXED_BYTES = 8 + 4 + 4 + 4 + 32 + 8 + 1 + 4 + 8 + 1 + 20 + 1 + 8 + 1 + 8;

// The childID of a child pointer, -1 for none.
int ChildNumber(const zxWindow *child) {
	// Pointers mean nothing in a later run, so a child is saved by its number.
	return child != nullptr ? child->childID : -1;
}

// The last child with that number; the pointer is kept when none has it.
void FindChildNumber(const zxGuiList<zxWindow *> &children, int number, zxWindow *&child) {
	for (int i = 0; i < children.Num(); i++) {
		if (children[i]->childID == number) {
			child = children[i];
		}
	}
}

} // namespace

// The order is: command text, packed fields, name and comment, variables, defined variables, text
// rectangle and child numbers, scripts, time line events, transitions, named events, registers,
// and last the windows below. ReadRecord takes exactly this order, so a change here needs its
// counterpart there.
void zxWindow::WriteToSaveGame(zxFile *f) {
	WriteSaveGameString(Cmd().c_str(), f);
	{
		// Each value is written at the width of its type, so the members' types are part of the
		// format: widening fontNum, one byte here, would shift every field after it.
		zxSaveOut out(f);
		out.Put(actualX);
		out.Put(actualY);
		out.Put(childID);
		out.Put(flags);
		out.Put(lastTimeRun);
		PutRect(out, drawRect);
		PutRect(out, clientRect);
		out.Put(origin.x);
		out.Put(origin.y);
		out.Put(fontNum);
		out.Put(timeLine);
		out.Put(xOffset);
		out.Put(yOffset);
		out.Put(cursor);
		const float aspect[5] = { forceAspectWidth, forceAspectHeight, matScalex, matScaley, borderSize };
		out.Floats(aspect, 5);
		out.Put(textAlign);
		out.Put(textAlignx);
		out.Put(textAligny);
		out.Put(textShadow);
		out.Put(shear.x);
		out.Put(shear.y);
	}
	WriteSaveGameString(name.c_str(), f);
	WriteSaveGameString(Comment().c_str(), f);
	// The accessors called here give a value with or without the rare block, so the record has the
	// same shape either way. HideCursor stands last because the reader expects it only from a
	// certain version on.
	const zxWinVar *vars[] = { &NoTime(), &visible, &rect, &backColor, &MatColor(),
							   &foreColor, &HoverColor(), &BorderColor(), &textScale, &noEvents,
							   &Rotate(), &text, &BackGroundName(), &HideCursor() };
	for (const zxWinVar *v : vars) {
		v->WriteToSaveGame(f);
	}
	anchor.WriteToSaveGame(f);
	AnchorTo().WriteToSaveGame(f);
	AnchorFactor().WriteToSaveGame(f);
	f->WriteUnsignedChar(noClipBackground ? 1 : 0);
	for (int i = 0; i < definedVars.Num(); i++) {
		definedVars[i]->WriteToSaveGame(f);
	}
	{
		zxSaveOut out(f);
		PutRect(out, textRect);
		out.Put(ChildNumber(focusedChild));
		out.Put(ChildNumber(captureChild));
		out.Put(ChildNumber(overChild));
	}
	for (int i = 0; i < SCRIPT_COUNT; i++) {
		// An empty slot writes nothing, not even a mark; the reader skips the same slots by its
		// parsed scripts.
		if (Script(i) != nullptr) {
			Script(i)->WriteToSaveGame(f);
		}
	}
	if (rare != nullptr) {
		for (int i = 0; i < rare->timeLineEvents.Num(); i++) {
			const zxTimeLineEvent *e = rare->timeLineEvents[i];
			f->WriteUnsignedChar(e->pending ? 1 : 0);
			f->WriteInt(e->time);
			if (e->event != nullptr) {
				e->event->WriteToSaveGame(f);
			}
		}
	}
	// Transitions are counted, unlike the event lists, because the reader builds their list anew
	// instead of walking a parsed one.
	f->WriteInt(Transitions().Num());
	for (int i = 0; i < Transitions().Num(); i++) {
		WriteSaveGameTransition(rare->transitions[i], f);
	}
	if (rare != nullptr) {
		for (int i = 0; i < rare->namedEvents.Num(); i++) {
			const kqNamedEvent *e = rare->namedEvents[i];
			WriteSaveGameString(e->mName.c_str(), f);
			if (e->mEvent != nullptr) {
				e->mEvent->WriteToSaveGame(f);
			}
		}
	}
	regList.WriteToSaveGame(f);
	for (int i = 0; i < drawWindows.Num(); i++) {
		if (drawWindows[i].win != nullptr) {
			drawWindows[i].win->WriteToSaveGame(f);
		} else if (drawWindows[i].simp != nullptr) {
			drawWindows[i].simp->WriteToSaveGame(f);
		}
	}
}

bool zxWindow::ReadFromSaveGame(zxFile *f) {
	// The record's flags may say otherwise; the tree's top is the window that began the read.
	const bool top = gui != nullptr && gui->GetDesktop() == this;
	const bool ok = ReadRecord(f);
	// Child windows come through here as well, but only the desktop resolves the names, once the
	// whole tree is read, since a transition may name a window whose record comes later. This
	// happens after a failed read too, so that no placeholder string is left in a transition.
	if (top) {
		FixupTransitions();
	}
	return ok;
}

namespace {

template<class V>
bool SameVar(const V &a, const V &b) {
	return a.GetEval() == b.GetEval() && a.data == b.data;
}

// A background's record carries bgName rather than data, so bgName is what has to be compared.
// This overload is preferred to the template for that kind.
bool SameVar(const zxWinBackground &a, const zxWinBackground &b) {
	return a.GetEval() == b.GetEval() && a.bgName == b.bgName;
}

} // namespace

// Reads a variable of the rare block without creating the block for a value that equals the
// default. With the block present it reads in place; otherwise it reads into a local and calls
// mutableOf only if the value differs from current. The bytes are consumed in both cases: a
// matcolor equal to the default takes its 17 bytes and leaves rare null.
template<class V>
bool zxWindow::ReadRareVar(zxFile *f, const V &current, V &(zxWindow::*mutableOf)()) {
	if (rare != nullptr) {
		return (this->*mutableOf)().ReadFromSaveGame(f);
	}
	V read;
	if (!read.ReadFromSaveGame(f)) {
		return false;
	}
	if (SameVar(read, current)) {
		return true;
	}
	// Handed on as its record, so that each kind takes it as its own read does.
	zxFile_Memory record("rare");
	read.WriteToSaveGame(&record);
	record.MakeReadOnly();
	return (this->*mutableOf)().ReadFromSaveGame(&record);
}

bool zxWindow::ReadRecord(zxFile *f) {
	// The transitions are appended further down, so those already in the list have to go first or
	// they would be joined by the saved ones.
	if (rare != nullptr) {
		rare->transitions.Clear();
	}
	// This local hides the member variable text, which is why the chain of variables below has to
	// say this->text.
	zxStr text;
	if (!ReadSaveGameString(text, f)) {
		return false;
	}
	// An empty command in a window without the rare block is the default already, so the block is
	// not created for it.
	if (rare != nullptr || text.Length() > 0) {
		MutableCmd() = text;
	}
	// The block is 112 bytes. Each Get names the width that was written, so fontNum, cursor,
	// textAlign and textShadow are taken as single bytes here, whereas a simple window's record
	// holds its fontNum, textAlign and textShadow as ints.
	zxSaveIn in(f, WINDOW_FIXED_BYTES);
	if (!in.ok) {
		return false;
	}
	actualX = in.Get<float>();
	actualY = in.Get<float>();
	childID = in.Get<int>();
	flags = in.Get<unsigned int>();
	lastTimeRun = in.Get<int>();
	drawRect = GetRect(in);
	clientRect = GetRect(in);
	origin.x = in.Get<float>();
	origin.y = in.Get<float>();
	fontNum = in.Get<unsigned char>();
	timeLine = in.Get<int>();
	xOffset = in.Get<float>();
	yOffset = in.Get<float>();
	cursor = in.Get<unsigned char>();
	forceAspectWidth = in.Get<float>();
	forceAspectHeight = in.Get<float>();
	matScalex = in.Get<float>();
	matScaley = in.Get<float>();
	borderSize = in.Get<float>();
	textAlign = in.Get<signed char>();
	textAlignx = in.Get<float>();
	textAligny = in.Get<float>();
	textShadow = in.Get<signed char>();
	shear.x = in.Get<float>();
	shear.y = in.Get<float>();
	if (!ReadSaveGameString(name, f) || !ReadSaveGameString(text, f)) {
		return false;
	}
	if (rare != nullptr || text.Length() > 0) {
		MutableComment() = text;
	}
	// The operands of && run from left to right, so this chain is the order of the record,
	// matching the array in WriteToSaveGame, and it stops at the first failure. Variables of the
	// rare block go through ReadRareVar, the others read in place.
	const bool varsRead =
		ReadRareVar(f, NoTime(), &zxWindow::MutableNoTime) && visible.ReadFromSaveGame(f) && rect.ReadFromSaveGame(f) &&
		backColor.ReadFromSaveGame(f) && ReadRareVar(f, MatColor(), &zxWindow::MutableMatColor) &&
		foreColor.ReadFromSaveGame(f) && ReadRareVar(f, HoverColor(), &zxWindow::MutableHoverColor) &&
		ReadRareVar(f, BorderColor(), &zxWindow::MutableBorderColor) && textScale.ReadFromSaveGame(f) &&
		noEvents.ReadFromSaveGame(f) && ReadRareVar(f, Rotate(), &zxWindow::MutableRotate) &&
		this->text.ReadFromSaveGame(f) && ReadRareVar(f, BackGroundName(), &zxWindow::MutableBackGroundName);
	if (!varsRead) {
		return false;
	}
	if (rare == nullptr) {
		// The default background name is empty: no material, as the variable's read leaves it.
		background = nullptr;
	}
	const int version = GUI_SaveGameVersion();
	if (version >= GUI_SAVE_VERSION_HIDECURSOR) {
		if (!ReadRareVar(f, HideCursor(), &zxWindow::MutableHideCursor)) {
			return false;
		}
	} else if (rare != nullptr) {
		// An older record has no such value: a window with the rare block is set to false, and one
		// without it keeps the default.
		rare->hideCursor = false;
	}
	if (version >= GUI_SAVE_VERSION_ANCHORS) {
		unsigned char noClip = 0;
		if (!anchor.ReadFromSaveGame(f) || !ReadRareVar(f, AnchorTo(), &zxWindow::MutableAnchorTo) ||
			!ReadRareVar(f, AnchorFactor(), &zxWindow::MutableAnchorFactor) || !GUI_ReadSaved(f, noClip)) {
			return false;
		}
		noClipBackground = noClip != 0;
	}
	for (int i = 0; i < definedVars.Num(); i++) {
		if (!definedVars[i]->ReadFromSaveGame(f)) {
			return false;
		}
	}
	// 16 bytes for the text rectangle and 12 for the three child numbers.
	zxSaveIn tail(f, 16 + 12);
	if (!tail.ok) {
		return false;
	}
	textRect = GetRect(tail);
	// The children still have the numbers they had before this read, because their own records
	// come at the end of this one. The three numbers must be taken in the order written: focused,
	// capture, over.
	FindChildNumber(children, tail.Get<int>(), focusedChild);
	FindChildNumber(children, tail.Get<int>(), captureChild);
	FindChildNumber(children, tail.Get<int>(), overChild);
	for (int i = 0; i < SCRIPT_COUNT; i++) {
		if (Script(i) != nullptr && !Script(i)->ReadFromSaveGame(f)) {
			return false;
		}
	}
	// The block may have been created by ReadRareVar during this read. Its event lists are then
	// empty and take no bytes, which agrees with a writer that had no events.
	if (rare != nullptr) {
		for (int i = 0; i < rare->timeLineEvents.Num(); i++) {
			zxTimeLineEvent *e = rare->timeLineEvents[i];
			zxSaveIn event(f, 1 + 4);
			if (!event.ok) {
				return false;
			}
			e->pending = event.Get<unsigned char>() != 0;
			e->time = event.Get<int>();
			if (e->event != nullptr && !e->event->ReadFromSaveGame(f)) {
				return false;
			}
		}
	}
	int numTransitions = 0;
	// A transition takes at least 4 bytes, the lone -1, so a count that could not fit in the file
	// at that size is refused before the loop.
	if (!GUI_ReadSaved(f, numTransitions) || !GUI_SavedCountFits(f, numTransitions, 4)) {
		return false;
	}
	for (int i = 0; i < numTransitions; i++) {
		zxTransitionData t;
		bool ok = true;
		// False with ok still true means that the transition was read and dropped, and the loop
		// goes on to the next.
		if (ReadSaveGameTransition(t, f, ok)) {
			MutableTransitions().Append(t);
		}
		if (!ok) {
			return false;
		}
	}
	if (rare != nullptr) {
		for (int i = 0; i < rare->namedEvents.Num(); i++) {
			kqNamedEvent *e = rare->namedEvents[i];
			if (!ReadSaveGameString(e->mName, f) || (e->mEvent != nullptr && !e->mEvent->ReadFromSaveGame(f))) {
				return false;
			}
		}
	}
	if (!regList.ReadFromSaveGame(f)) {
		common->Warning("zxWindow::ReadFromSaveGame: the registers of window '%s' in %s do not match the file",
						name.c_str(), gui != nullptr ? gui->GetSourceFile() : "");
		return false;
	}
	// The recursion follows drawWindows, which holds full and simple windows in one sequence; an
	// entry with neither takes no bytes, as in the writer.
	for (int i = 0; i < drawWindows.Num(); i++) {
		const bool read = drawWindows[i].win != nullptr    ? drawWindows[i].win->ReadFromSaveGame(f)
						  : drawWindows[i].simp != nullptr ? drawWindows[i].simp->ReadFromSaveGame(f)
														   : true;
		if (!read) {
			return false;
		}
	}
	return true;
}

// [SECTION] Dictionaries

void zxWindow::ArchiveToDictionary(zxDict *dict, bool) {
	// This class stores nothing of its own: it hands the dictionary on to each child, with the
	// flag set to true whatever it was given.
	for (int i = 0; i < children.Num(); i++) {
		children[i]->ArchiveToDictionary(dict, true);
	}
}

void zxWindow::InitFromDictionary(zxDict *dict, bool) {
	for (int i = 0; i < children.Num(); i++) {
		children[i]->InitFromDictionary(dict, true);
	}
}

// Rebuilds the window's properties from pairs of key and text as though they stood in a .gui file:
// defaults first, then the old expressions are dropped, each pair is parsed, the results are
// evaluated, and SetupFromState and PostParse finish. The result is true even when a key was not
// recognised.
bool zxWindow::UpdateFromDictionary(zxDict &dict) {
	const int flagsOfFiles =
		LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWMULTICHARLITERALS | LEXFL_ALLOWBACKSLASHSTRINGCONCAT;
	SetDefaults();
	// Registers, their stored values and the operations refer to each other by index, so the three
	// are emptied together before new expressions are parsed.
	regList.Reset();
	expressionRegisters.Clear();
	FreeOps();
	for (int i = 0; i < dict.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = dict.GetKeyVal(i);
		if (kv->GetKey().Icmp("name") == 0) {
			name = kv->GetValue();
			continue;
		}
		// A parser for each pair keeps an expression from reading on into the next value.
		zxParser src(flagsOfFiles);
		src.LoadMemory(kv->GetValue().c_str(), kv->GetValue().Length(), "UpdateFromDictionary");
		// Internal variables are tried first, and only a key refused there is parsed as a register
		// entry.
		if (!ParseInternalVar(kv->GetKey().c_str(), &src)) {
			ParseRegEntry(kv->GetKey().c_str(), &src);
		}
	}
	// Called for its effect: -1 names no register, so the returned 0 is ignored, but with
	// registers present the evaluation stores the results in the variables before SetupFromState
	// runs.
	EvalRegs(-1, expressionRegisters.Num() > 0);
	SetupFromState();
	PostParse();
	return true;
}
