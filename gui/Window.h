#ifndef NORV_GUI_WINDOW_H
#define NORV_GUI_WINDOW_H

// The window base class that a .gui file's blocks fill: properties, flags, typed variables,
// event scripts, timed and named events, child windows, and the expressions compiled into
// a flat list of operations over a per-window register file. Parsing recurses per child
// block, script block and bracket; a nesting limit stops a hostile file first.

#include <cstdint>
#include <new>

#include "gui/WinVar.h"
#include "zxlib/Parser.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"
#include "zxlib/math/Interpolate.h"

class zxDemoFile;
class zxDeviceContext;
class zxFile;
struct sysEvent_t;
class zxMaterial;
class zxSimpleWindow;
class zxUserInterfaceLocal;
class zxWindow;
class zxWindowNames;

const unsigned int WIN_CHILD = 0x00000001;
const unsigned int WIN_CAPTION = 0x00000002;
const unsigned int WIN_BORDER = 0x00000004;
const unsigned int WIN_SIZABLE = 0x00000008;
const unsigned int WIN_MOVABLE = 0x00000010;
const unsigned int WIN_FOCUS = 0x00000020;
const unsigned int WIN_CAPTURE = 0x00000040;
const unsigned int WIN_HCENTER = 0x00000080;
const unsigned int WIN_VCENTER = 0x00000100;
const unsigned int WIN_MODAL = 0x00000200;
const unsigned int WIN_INTRANSITION = 0x00000400;
const unsigned int WIN_CANFOCUS = 0x00000800;
const unsigned int WIN_SELECTED = 0x00001000;
const unsigned int WIN_TRANSFORM = 0x00002000;
const unsigned int WIN_HOLDCAPTURE = 0x00004000;
const unsigned int WIN_NOWRAP = 0x00008000;
const unsigned int WIN_NOCLIP = 0x00010000;
const unsigned int WIN_INVERTRECT = 0x00020000;
const unsigned int WIN_NATURALMAT = 0x00040000;
const unsigned int WIN_NOCURSOR = 0x00080000;
const unsigned int WIN_MENUGUI = 0x00100000;
const unsigned int WIN_ACTIVE = 0x00200000;
const unsigned int WIN_SHOWCOORDS = 0x00400000;
const unsigned int WIN_SHOWTIME = 0x00800000;
const unsigned int WIN_WANTENTER = 0x01000000;
const unsigned int WIN_DESKTOP = 0x10000000;
const unsigned int WIN_SCALETO43 = 0x20000000;
const unsigned int WIN_NO_SCALETO43 = 0x40000000;

enum {
	ON_MOUSEENTER = 0,
	ON_MOUSEEXIT,
	ON_ACTION,
	ON_ACTIVATE,
	ON_DEACTIVATE,
	ON_ESC,
	ON_FRAME,
	ON_TRIGGER,
	ON_ACTIONRELEASE,
	ON_ENTER,
	ON_ENTERRELEASE,
	ON_TABACTIVATE,
	ON_STARTUP,
	ON_MAXCHARS,
	ON_SLIDERCHANGE,
	SCRIPT_COUNT
};
extern const char *ScriptNames[SCRIPT_COUNT];

// [SECTION] Expressions and registers

enum wexpOpType_t {
	WOP_TYPE_ADD,
	WOP_TYPE_SUBTRACT,
	WOP_TYPE_MULTIPLY,
	WOP_TYPE_DIVIDE,
	WOP_TYPE_MOD,
	WOP_TYPE_TABLE,
	WOP_TYPE_GT,
	WOP_TYPE_GE,
	WOP_TYPE_LT,
	WOP_TYPE_LE,
	WOP_TYPE_EQ,
	WOP_TYPE_NE,
	WOP_TYPE_AND,
	WOP_TYPE_OR,
	WOP_TYPE_VAR,
	WOP_TYPE_VARS,
	WOP_TYPE_VARF,
	WOP_TYPE_VARI,
	WOP_TYPE_VARB,
	WOP_TYPE_COND
};

struct wexpOp_t {
	// A register, a variable, a table's declaration index, or a name copy (b == -2).
	intptr_t a;
	wexpOpType_t opType;
	// Registers; for a variable, b is its component or index register (-1: none, -2: a
	// holds a name for the fix-up). Four bytes each: a parse writes thousands of them.
	int32_t b, c, d;
};

const int WEXP_REG_TIME = 0;
const int WEXP_REG_NUM_PREDEFINED = 1;
const int MAX_WINDOW_EXPRESSION_OPS = 4096;
const int MAX_WINDOW_EXPRESSION_REGISTERS = 4096;

class zxRegister {
public:
	NORV_GUI_ARENA_OBJECT
	enum REGTYPE { VEC4 = 0, FLOAT, BOOL, INT, STRING, VEC2, VEC3, RECTANGLE, NUMTYPES };
	static const int REGCOUNT[NUMTYPES];

	// A lasting name (a static text) is kept as it is; any other is copied.
	zxRegister(const char *name, int type, bool lastingName = false);
	~zxRegister() {
		if (ownsName) {
			GUI_Free(const_cast<char *>(name));
		}
	}
	zxRegister(const zxRegister &) = delete;
	zxRegister &operator=(const zxRegister &) = delete;
	void SetToRegs(float *registers) const;
	void GetFromRegs(const float *registers);

	// Lives as long as the register (a copy in the loading GUI's arena while it loads).
	const char *name;
	zxWinVar *var;
	int regCount;
	unsigned short regs[4];
	signed char type;
	bool enabled;
	bool ownsName;

	// A variable of another kind than the register's (an entry first made as a plain
	// variable of that name) is never read or written through the register.
	void SetVar(zxWinVar *v);

private:
	bool Active() const { return fits && enabled && var->GetDict() == nullptr && var->GetEval(); }
	bool fits = false;
};

class zxRegisterList {
public:
	zxRegisterList();
	~zxRegisterList() { Reset(); }
	// lastingName: name is a static text, kept by a new register without a copy. The token
	// read after the value goes back to src, or into after when given: true then.
	bool AddReg(const char *name, int type, zxParser *src, zxWindow *win, zxWinVar *var, bool lastingName = false,
				zxToken *after = nullptr);
	// lastingName: name is one of RegisterVars' texts.
	zxRegister *FindReg(const char *name, bool lastingName = false);
	void SetToRegs(float *registers) const;
	void GetFromRegs(const float *registers);
	void Reset();
	int Num() const { return regs.Num(); }
	zxRegister *operator[](int i) const { return regs[i]; }
	// A register named "rotate" or "shear" (without regard to case) is in the list.
	bool HasTransformRegister() const { return transformRegister; }
	// A count, then each register with its variable's record. Reading refills the
	// registers the parsed window holds; false (stop the load) when the record's count,
	// a register's name or type differs, an index lies outside the register file, or the
	// file ends early.
	void WriteToSaveGame(zxFile *f) const;
	bool ReadFromSaveGame(zxFile *f);

private:
	static const int FEW_REGISTERS = 8;
	zxGuiList<zxRegister *> regs;
	// Made once the list holds more than FEW_REGISTERS.
	zxHashIndex *regHash = nullptr;
	// Registers made outside a load are freed one by one; those of a load go with its arena.
	bool heapRegs = false;
	bool transformRegister = false;

};

// The property names that become registers when the window has a variable of that name.
struct registerVar_t {
	const char *name;
	zxRegister::REGTYPE type;
};
extern const registerVar_t RegisterVars[];
extern const int NumRegisterVars;

// [SECTION] Scripts and events

// One parameter of a statement: read from the file (owned) or a window's or the GUI's
// variable the fix-up found (not owned).
struct zxGSWinVar {
	zxWinVar *var = nullptr;
	bool own = false;
};

class zxGuiScriptList;
typedef void (*guiCommand_t)(zxWindow *win, zxList<zxGSWinVar> *parms);

// One statement of an event script: a command with its parameters, or a conditional
// holding its condition register and its two lists.
class zxGuiScript {
public:
	zxGuiScript() { parms.SetGranularity(2); }
	~zxGuiScript();
	zxGuiScript(const zxGuiScript &) = delete;
	zxGuiScript &operator=(const zxGuiScript &) = delete;
	// Reads one statement up to its ";" (or the block's "}", which is put back).
	bool Parse(zxParser *src);
	// Points the parameters at the variables they name, once the whole GUI is parsed.
	void FixupParms(zxWindow *win);
	void Execute(zxWindow *win) {
		if (handler != nullptr) {
			handler(win, &parms);
		}
	}
	size_t Size() const;
	// Saved games: the values of the statement's own parameters, its lists' first (the
	// statements come from the file). False on a short read.
	void WriteToSaveGame(zxFile *f) const;
	bool ReadFromSaveGame(zxFile *f);
	// The command word as written; an unknown one has no handler.
	zxStr word;
	int conditionReg = -1;
	zxGuiScriptList *ifList = nullptr;
	zxGuiScriptList *elseList = nullptr;
	zxList<zxGSWinVar> parms;
	guiCommand_t handler = nullptr;
};

class zxGuiScriptList {
public:
	~zxGuiScriptList() { list.DeleteContents(true); }
	void Append(zxGuiScript *s) { list.Append(s); }
	int Num() const { return list.Num(); }
	zxGuiScript *operator[](int i) const { return list[i]; }
	void Execute(zxWindow *win);
	void FixupParms(zxWindow *win);
	size_t Size() const;
	// Each statement's record in list order; no count is stored.
	void WriteToSaveGame(zxFile *f) const;
	bool ReadFromSaveGame(zxFile *f);
	zxList<zxGuiScript *> list;
};

struct zxTimeLineEvent {
	~zxTimeLineEvent() { delete event; }
	int time = 0;
	zxGuiScriptList *event = nullptr;
	bool pending = false;
};

struct kqNamedEvent {
	~kqNamedEvent() { delete mEvent; }
	zxStr mName;
	zxGuiScriptList *mEvent = nullptr;
};

struct zxTransitionData {
	// While a saved game is read: a string holding the owner's name (offset the code),
	// until FixupTransitions points it at the variable.
	zxWinVar *data = nullptr;
	int offset = 0;
	zxInterpolateAccelDecelLinear<zxVec4> interp;
};

// What few windows have: event scripts, timed and named events, running transitions, the
// collected commands and the rarely set variables. Made on first use, from the loading
// GUI's arena while it loads, so that a plain window stays small and its construction,
// fix-up and clean-up skip all of it. A window without one reads the defaults below.
struct zxWindowRare {
	NORV_GUI_ARENA_OBJECT
	zxWindowRare();
	~zxWindowRare();
	zxWindowRare(const zxWindowRare &) = delete;
	zxWindowRare &operator=(const zxWindowRare &) = delete;
	// Scripts and events go; the variables keep their values.
	void FreeEvents();
	// The timed and named events only (a block read again makes its own).
	void FreeTimedAndNamed();
	zxGuiScriptList *scripts[SCRIPT_COUNT] = {};
	zxList<zxTimeLineEvent *> timeLineEvents;
	zxList<kqNamedEvent *> namedEvents;
	// Back to the values a new window has (bindings stay).
	void ResetVars();
	zxWinVec4 hoverMatColor, focusColor;
	zxWinFloat trailOffset;
	zxWinInt splineIn;
	zxWinBool hideCursor;
	zxWinBool noTime;
	zxWinVec4 hoverColor;
	zxWinInt anchorTo;
	zxWinFloat anchorFactor;
	zxWinVec4 matColor, borderColor;
	zxWinFloat rotate;
	// Points at its window's material slot once the window made the part.
	zxWinBackground backGroundName;
	zxList<zxTransitionData> transitions;
	// The commands the window's scripts gave since the last event.
	zxStr cmd;
	zxStr comment;
};

struct drawWin_t {
	zxWindow *win = nullptr;
	zxSimpleWindow *simp = nullptr;
};

// [SECTION] Windows

class zxWindow {
public:
	// From the loading GUI's arena, on a cache line's start (see the hit-test members). The
	// constructor then knows its memory is the arena's and joins its GUI's list.
	static void *operator new(size_t size) {
		void *p = GUI_Alloc(size, 64);
		freshFromArena = static_cast<guiAllocHeader_t *>(p)[-1].fromArena ? p : nullptr;
		return p;
	}
	static void operator delete(void *p) { GUI_Free(p); }
	// A plain window in arena memory another window left (see zxGuiArena::KeepForReuse).
	static zxWindow *NewInArenaMemory(void *memory, zxDeviceContext *dc, zxUserInterfaceLocal *gui) {
		freshFromArena = memory;
		return ::new (memory) zxWindow(dc, gui);
	}
	// Starts fetching the lists the destructor reads, for a GUI freeing its whole tree.
	void PrefetchContents() const {
		definedVars.PrefetchStorage();
		drawWindows.PrefetchStorage();
	}
	// Deletes a window its owner holds, unless the GUI destroys it from its list now.
	static void DeleteOwned(zxWindow *win);
	// Made in its GUI's arena by a load, and listed by the GUI for freeing the whole tree.
	bool MadeByLoad() const { return madeIndex >= 0; }
	// A child was appended: one not made by a load is deleted by this window even when the
	// whole tree goes.
	void NoteChildAppended(const zxWindow *child) {
		if (!child->MadeByLoad()) {
			unlistedChildren = true;
		}
	}
	explicit zxWindow(zxUserInterfaceLocal *gui);
	zxWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);
	virtual ~zxWindow();
	zxWindow(const zxWindow &) = delete;
	zxWindow &operator=(const zxWindow &) = delete;

	// This window or any window below it of that name (without regard to case); null when none.
	virtual drawWin_t *FindChildByName(const char *name);
	virtual size_t Allocated();
	virtual zxWinVar *GetWinVarByName(const char *name, bool fixup = false, drawWin_t **owner = nullptr);
	// Reads one window block; true when its closing brace was reached.
	virtual bool Parse(zxParser *src, bool rebuild = true);
	virtual void PostParse() {}
	virtual int ParseExpression(zxParser *src, zxWinVar *var = nullptr, intptr_t component = 0);
	virtual void AddUpdateVar(zxWinVar *var) { updateVars.AddUnique(var); }
	// The entry's value, or a defined variable; with after, as AddReg takes it (the result
	// then says whether after holds the next token).
	virtual bool ParseRegEntry(const char *name, zxParser *src, zxToken *after = nullptr);
	virtual bool ParseInternalVar(const char *name, zxParser *src);

	bool ParseScriptEntry(const char *name, zxParser *src);
	bool ParseScript(zxParser *src, zxGuiScriptList &list, int *timeParm = nullptr, bool elseBlock = false);
	void ParseString(zxParser *src, zxStr &out);
	void ParseVec4(zxParser *src, zxVec4 &out);
	void SetInitialState(const char *name);
	void FixupParms();
	void AddCommand(const char *cmd);
	bool IsSimple() const;
	// Nothing parsed into it yet.
	bool IsEmpty() const;
	bool Interactive() const;
	bool ContainsStateVars() const;
	int GetWinVarOffset(zxWinVar *var, drawWin_t *owner);
	zxSimpleWindow *FindSimpleWinByName(const char *name);
	void SetDefaults();
	void CleanUp();

	// Expressions.
	int ExpressionTemporary();
	int ExpressionConstant(float f);
	wexpOp_t *ExpressionOp();
	int EmitOp(intptr_t a, intptr_t b, wexpOpType_t opType, wexpOp_t **opp = nullptr);
	int ParseEmitOp(zxParser *src, intptr_t a, wexpOpType_t opType, int priority, wexpOp_t **opp = nullptr);
	int ParseTerm(zxParser *src, zxWinVar *var = nullptr, intptr_t component = 0);
	// The term whose first token is read already (the token may be overwritten).
	int ParseTermFrom(zxParser *src, zxToken &token, zxWinVar *var, intptr_t component);
	// A bracketed group after its "(", up to and with its ")". Out of line: its token
	// would widen the frame of every term.
	__attribute__((noinline)) int ParseGroup(zxParser *src, zxWinVar *var, intptr_t component);
	int ParseExpressionPriority(zxParser *src, int priority, zxWinVar *var = nullptr, intptr_t component = 0);
	// One priority level; token is the one that ended the operand when hasToken is set.
	int ParseLevel(zxParser *src, int priority, zxWinVar *var, intptr_t component, zxToken &token, bool &hasToken);
	void DisableRegister(const char *name);
	void EvaluateRegisters(float *registers);
	float EvalRegs(int test = -1, bool force = false);

	zxUserInterfaceLocal *GetGui() const { return gui; }
	zxWindow *GetParent() const { return parent; }
	const char *GetName() const { return name.c_str(); }
	const char *GetComment() const { return Comment().c_str(); }
	unsigned int GetFlags() const { return flags; }
	void SetFlag(unsigned int f) { flags |= f; }
	void ClearFlag(unsigned int f) { flags &= ~f; }
	// The state set-up after a block: border and focus flags, the background material.
	void SetupFromState();

	// Layout.
	void CalcClientRect(float xofs, float yofs);
	void CalcRects(float x, float y);
	void ScreenToClient(zxRectangle *r) const;
	void ClientToScreen(zxRectangle *r) const;
	virtual void SetVisible(bool on);
	void UpdateWinVars();

	// Events, focus and capture.
	virtual const char *HandleEvent(const sysEvent_t *event, bool *updateVisuals);
	virtual const char *RouteMouseCoords(float xd, float yd);
	virtual void MouseEnter();
	virtual void MouseExit();
	virtual void GainFocus() {}
	virtual void LoseFocus() {}
	virtual void GainCapture() {}
	virtual void LoseCapture() { flags &= ~WIN_CAPTURE; }
	// A scroll bar and the window it scrolls: the bar tells its buddy of every move.
	virtual void SetBuddy(zxWindow *) {}
	virtual void HandleBuddyUpdate(zxWindow *) {}
	virtual int GetChildCount() const { return drawWindows.Num(); }
	virtual zxWindow *GetChild(int index) const { return drawWindows[index].win; }
	virtual int GetChildIndex(const zxWindow *win) const;
	zxWindow *SetFocus(zxWindow *win, bool scripts = true);
	zxWindow *SetCapture(zxWindow *win);
	// Moves the desktop's focus within its top-level child, never wrapping round.
	void CycleFocus(int direction);
	zxWindow *GetFocusedChild() const { return (flags & WIN_DESKTOP) ? focusedChild : nullptr; }
	zxWindow *GetCaptureChild() const { return (flags & WIN_DESKTOP) ? captureChild : nullptr; }
	void BringToTop(zxWindow *win);
	// Sets variable var of the window or simple window name below this one from the text,
	// out of reach of expressions from then on; nothing when either is missing.
	void SetChildWinVarVal(const char *name, const char *var, const char *value);
	// Inline: routing tests every child; an anchored window's test is out of line.
	bool Contains(const zxRectangle &sr, float x, float y) const {
		zxRectangle r = sr;
		r.x += actualX - drawRect.x;
		r.y += actualY - drawRect.y;
		if (anchor.data != -1 && dc != nullptr) {
			return AnchoredContains(r, x, y);
		}
		return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h && (r.w != 0.0f || r.h != 0.0f);
	}
	bool Contains(float x, float y) const;

	// Drawing: once a frame the desktop lays itself out, draws and asks each child to redraw
	// at its client origin (WindowDraw.cpp).
	virtual void Redraw(float x, float y);
	virtual void Draw(int time, float x, float y);
	virtual void DrawBackground(const zxRectangle &drawRect);
	void SetupTransforms(float x, float y);
	void DrawBorderAndCaption(const zxRectangle &drawRect);
	void DebugDraw(int time, float x, float y);
	void SetupBackground();
	// Gives the context to the whole subtree.
	void SetDC(zxDeviceContext *d);
	void SetFont();
	float GetMaxCharHeight();
	float GetMaxCharWidth();
	// The language font for the subtree; -1 goes back to the parsed one.
	void Translate(int fontNum);
	void Move(float x, float y);
	void Size(float x, float y, float w, float h);

	// Time line, transitions and named events.
	virtual void Activate(bool activate, zxStr &act);
	virtual void Trigger();
	virtual void StateChanged(bool redraw);
	virtual void RunNamedEvent(const char *eventName);
	bool RunTimeEvents(int time);
	void Time();
	void Transition();
	void ResetTime(int t);
	void AddTransition(zxWinVar *dest, const zxVec4 &from, const zxVec4 &to, int time, float accelTime,
					   float decelTime);
	void StartTransition() { flags |= WIN_INTRANSITION; }
	// The rarely used part: null until something is parsed or looked up in it.
	zxWindowRare *Rare() const { return rare; }
	zxWindowRare &MakeRare();
	zxGuiScriptList *Script(int n) const { return rare != nullptr ? rare->scripts[n] : nullptr; }
	bool HidesCursor() const { return rare != nullptr && rare->hideCursor.data; }
	// The rare members: the const accessors answer the defaults when the part is absent,
	// the mutable ones make it.
	const zxWindowRare &RareOrDefaults() const { return rare != nullptr ? *rare : RareDefaults(); }
	const zxWinBool &NoTime() const { return RareOrDefaults().noTime; }
	zxWinBool &MutableNoTime() { return MakeRare().noTime; }
	const zxWinVec4 &HoverColor() const { return RareOrDefaults().hoverColor; }
	zxWinVec4 &MutableHoverColor() { return MakeRare().hoverColor; }
	const zxWinInt &AnchorTo() const { return RareOrDefaults().anchorTo; }
	zxWinInt &MutableAnchorTo() { return MakeRare().anchorTo; }
	const zxWinFloat &AnchorFactor() const { return RareOrDefaults().anchorFactor; }
	zxWinFloat &MutableAnchorFactor() { return MakeRare().anchorFactor; }
	const zxList<zxTransitionData> &Transitions() const { return RareOrDefaults().transitions; }
	zxList<zxTransitionData> &MutableTransitions() { return MakeRare().transitions; }
	const zxStr &Cmd() const { return RareOrDefaults().cmd; }
	zxStr &MutableCmd() { return MakeRare().cmd; }
	void ClearCmd() {
		if (rare != nullptr) {
			rare->cmd.Clear();
		}
	}
	const zxWinVec4 &MatColor() const { return RareOrDefaults().matColor; }
	zxWinVec4 &MutableMatColor() { return MakeRare().matColor; }
	const zxWinVec4 &BorderColor() const { return RareOrDefaults().borderColor; }
	zxWinVec4 &MutableBorderColor() { return MakeRare().borderColor; }
	const zxWinFloat &Rotate() const { return RareOrDefaults().rotate; }
	zxWinFloat &MutableRotate() { return MakeRare().rotate; }
	const zxWinBackground &BackGroundName() const { return RareOrDefaults().backGroundName; }
	zxWinBackground &MutableBackGroundName() { return MakeRare().backGroundName; }
	const zxStr &Comment() const { return RareOrDefaults().comment; }
	zxStr &MutableComment() { return MakeRare().comment; }
	// Takes the parent's anchoring when the parent is anchored.
	void InheritAnchor();
	int NumTransitions() const;
	void ResetCinematics();
	bool RunScript(int n);
	bool RunScriptList(zxGuiScriptList *list);

	// Saved games (WindowSave.cpp). The record refills a tree freshly parsed from the same
	// file; reading is false when the record does not fit that tree or ends early (the
	// caller then parses the GUI again).
	virtual void WriteToSaveGame(zxFile *f);
	virtual bool ReadFromSaveGame(zxFile *f);
	void WriteSaveGameString(const char *s, zxFile *f);
	// A length below 0, beyond the bytes left or above FS_MAX_READ_STRING warns and reads
	// the empty text; false only when the file ends early.
	bool ReadSaveGameString(zxStr &s, zxFile *f);
	void WriteSaveGameTransition(zxTransitionData &t, zxFile *f);
	// True when the record names a variable to look for (code and window name); ok is
	// cleared when the file ends early.
	bool ReadSaveGameTransition(zxTransitionData &t, zxFile *f, bool &ok);
	// Points the transitions read from a saved game at their variables; drops the rest.
	void FixupTransitions();
	// The variable of a transition code; null for a code outside the table.
	zxWinVar *VarOfTransitionCode(int code);
	// Windows add nothing to demos: the GUI object records its state.
	virtual void WriteToDemoFile(zxDemoFile *) {}
	virtual void ReadFromDemoFile(zxDemoFile *, bool) {}
	// Dictionary hooks: the first two only pass the call to every child.
	virtual void ArchiveToDictionary(zxDict *dict, bool useNames = true);
	virtual void InitFromDictionary(zxDict *dict, bool byName = true);
	// Rebuilds the window's properties from key/value pairs, each value read as the
	// property's text in a file: built-in keywords first, then register entries.
	virtual bool UpdateFromDictionary(zxDict &dict);

	const zxWinBool &HideCursor() const { return RareOrDefaults().hideCursor; }
	zxWinBool &MutableHideCursor() { return MakeRare().hideCursor; }

	// Members the parser fills; public so the window kinds and their tests reach them.
	// What a hit test reads comes first: with the window 64-byte aligned the rectangle
	// test reads only the first cache line, the visibility flags the second.
	float actualX, actualY;
	zxRectangle drawRect;
	zxWinInt anchor;
	zxWinBool visible, noEvents;
	int translateFontNum;
	int childID;
	unsigned int flags;
	int lastTimeRun;
	zxRectangle clientRect;
	zxVec2 origin;
	int timeLine;
	float xOffset, yOffset;
	float forceAspectWidth, forceAspectHeight;
	float matScalex, matScaley;
	float borderSize;
	float textAlignx, textAligny;
	zxStr name;
	zxVec2 shear;
	signed char textShadow;
	unsigned char fontNum;
	unsigned char cursor;
	signed char textAlign;
	bool hover;
	bool noClipBackground;
	zxWinRectangle rect;
	zxWinVec4 backColor, foreColor;
	zxWinFloat textScale;
	zxWinStr text;
	zxGuiList<zxWinVar *> definedVars;
	zxGuiList<zxWinVar *> updateVars;
	zxRectangle textRect;
	const zxMaterial *background;
	zxWindow *parent;
	zxGuiList<zxWindow *> children;
	zxGuiList<drawWin_t> drawWindows;
	zxWindow *focusedChild, *captureChild, *overChild;
	zxDeviceContext *dc;
	zxUserInterfaceLocal *gui;
	zxGuiList<wexpOp_t> ops;
	zxGuiList<float> expressionRegisters;
	zxRegisterList regList;

protected:
	// Operations still holding a variable's name for the fix-up: most windows have none,
	// and their fix-up and clean-up skip the walk over the operations.
	int deferredOps = 0;
	// Some window below has scripts, events or deferred reads: the fix-up and the
	// interactive test walk only such subtrees.
	bool childFixups = false;
	// Some child is not in the GUI's list of windows its loads made.
	bool unlistedChildren = false;
	// The place in the GUI's list of windows its loads made; -1 for any other window.
	int madeIndex = -1;
	zxWindowRare *rare = nullptr;
	bool NeedsFixup() const { return childFixups || deferredOps > 0 || HasEvents(); }
	static const zxWindowRare &RareDefaults();
	void CommonInit();
	// Everything the window owns goes; the plain members keep their values.
	void FreeContents();
	// Any event script, timed or named event.
	bool HasEvents() const;
	// The variable of the built-in name at index in the lookup's table.
	zxWinVar *BuiltInVar(int index);
	// The rest of Contains for a window anchored to the screen's edges.
	bool AnchoredContains(zxRectangle r, float x, float y) const;
	// 0: go on; 1: the block ends false after its set-up; 2: it ends false at once; 3: go on
	// with token, which holds the next item's name already.
	int ParseItem(zxParser *src, zxToken &token, bool rebuild);
	// A block's name the item loop read already, with its window-name hash.
	struct handedName_t {
		zxToken *text;
		uint64_t hash;
	};
	// named: the block's name, read already (null: the child's parse reads it).
	void ParseChildBlock(zxParser *src, zxWindow *child, bool rebuild, const handedName_t *named = nullptr);
	// A new child window of the block's kind read from the block; a plain one that
	// qualifies becomes simple.
	void ParseNewChild(zxParser *src, bool rebuild, bool mayBeSimple, const char *kind = nullptr,
					   const handedName_t *named = nullptr);
	bool ParseShear(zxParser *src);
	// Operands naming registers outside the file are cut to register 0.
	void CheckOperands();
	// Below the limit: a new register holding value, marked as given.
	int AppendRegister(float value, bool temporary);
	void FreeOps();
	// The record of ReadFromSaveGame, without the top window's fix-up.
	bool ReadRecord(zxFile *f);
	// FixupTransitions with the tree's names, gathered at the first lookup.
	void FixupTransitions(zxWindowNames &names);
	// A rare member's record: read into the rare part when the window has one; otherwise
	// the part is made only for a value other than the default (WindowSave.cpp).
	template<class V>
	bool ReadRareVar(zxFile *f, const V &current, V &(zxWindow::*mutableOf)());

private:
	// Set by operator new for the constructor that follows (main thread only).
	static inline void *freshFromArena = nullptr;
	// The name ParseChildBlock hands to the Parse it calls, taken at its start (main thread
	// only).
	static inline const handedName_t *handedName = nullptr;
};

// While a GUI frees its whole tree: each window its loads made is destroyed from the
// GUI's list, in the order made, so that no owner deletes it and the walk over the tree's
// cold memory goes in address order rather than from pointer to pointer (main thread only).
class zxGuiTreeRelease {
public:
	zxGuiTreeRelease() : previous(active) { active = true; }
	~zxGuiTreeRelease() { active = previous; }
	zxGuiTreeRelease(const zxGuiTreeRelease &) = delete;
	zxGuiTreeRelease &operator=(const zxGuiTreeRelease &) = delete;
	static bool Active() { return active; }

private:
	bool previous;
	static inline bool active = false;
};

// Limit of nested blocks, scripts, brackets and chained operators per parse; past it the
// whole parse unwinds after one parser warning.
const int MAX_GUI_PARSE_DEPTH = 256;

// One level of parse nesting, held while a block, a script or a bracket is read.
// Inline: every operator level of every expression term takes one.
class zxGuiParseDepth {
public:
	// levels: this one and the levels below it taken at once (an expression's descent
	// through its operator levels), each below given back by its Adopted as it ends.
	explicit zxGuiParseDepth(zxParser *src, int levels = 1) {
		if (depth == 0) {
			aborted = false;
		}
		depth += levels;
		if (depth > MAX_GUI_PARSE_DEPTH && !aborted) {
			Abort(src);
		}
	}
	~zxGuiParseDepth() { depth--; }
	// Levels taken at once that are not entered after all.
	static void GiveBack(int levels) { depth -= levels; }
	// A level taken by the one above.
	class Adopted {
	public:
		Adopted() = default;
		~Adopted() { depth--; }
		Adopted(const Adopted &) = delete;
	};
	zxGuiParseDepth(const zxGuiParseDepth &) = delete;
	static bool Aborted() { return aborted; }

private:
	static void Abort(zxParser *src);
	// Main thread only, as the parse is.
	static inline int depth = 0;
	static inline bool aborted = false;
};

// The process-wide temporary-register marks of the window being parsed, the first count
// copied out and back around a child block.
void GUI_SaveExpressionParseState(bool *saved, int count);
void GUI_RestoreExpressionParseState(const bool *saved, int count);
// A destroyed window must not answer from the shared evaluation buffer.
void GUI_ForgetEvaluated(const zxWindow *win);

// The window a block of that kind ("sliderDef", ...) makes; a plain window for the kinds
// without a class of their own (WindowKinds.cpp).
zxWindow *GUI_NewWindowOfKind(const char *kind, zxDeviceContext *dc, zxUserInterfaceLocal *gui);

// [SECTION] Layout and drawing shared with simple windows

// Truncation toward zero that stays defined for any float (NaN gives 0).
int GUI_TruncToInt(float v);

// The outer, inner and text rectangles and the pivot of a window's rect. centreIn is the
// parent's rect for the centring flags (null: no centring).
void GUI_LayoutRects(const zxRectangle &rect, unsigned int flags, const zxRectangle *centreIn, float borderSize,
					 float textAlignx, float textAligny, float xofs, float yofs, zxRectangle &drawRect,
					 zxRectangle &clientRect, zxRectangle &textRect, zxVec2 &origin);
// Rotation about the pivot, then shear; handed to the context only when not the identity.
void GUI_SetupTransforms(zxDeviceContext *dc, const zxVec2 &pivot, float rotate, const zxVec2 &shear);
// A background material over the rectangle, scaled by its image size with WIN_NATURALMAT.
void GUI_DrawBackgroundMaterial(zxDeviceContext *dc, const zxRectangle &r, const zxMaterial *mat, const zxVec4 &color,
								unsigned int flags, float matScalex, float matScaley);
// A window's text: an optional black, colour-stripped shadow, then the text itself.
void GUI_DrawWindowText(zxDeviceContext *dc, const char *text, int textShadow, const zxRectangle &textRect,
						float textScale, int textAlign, const zxVec4 &color, bool wrap);

// The editor bit of com_editors keeps every window full; parsing tests set it off.
bool GUI_EditorKeepsWindowsFull();

#endif
