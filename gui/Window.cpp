// Window blocks of a .gui file: items, properties, scripts, events, variable lookup, the
// simple-window test and the fix-up once the whole tree exists.

#include "gui/Window.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "gui/KeywordTable.h"
#include "gui/SimpleWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "renderer/DeviceContext.h"

const char *ScriptNames[SCRIPT_COUNT] = { "onMouseEnter", "onMouseExit",	"onAction",		  "onActivate", "onDeactivate",
										  "onESC",		  "onEvent",		"onTrigger",	  "onActionRelease", "onEnter",
										  "onEnterRelease", "onTabActivate", "onStartup",	  "onMaxChars", "onSliderChange" };

bool GUI_EditorKeepsWindowsFull() {
	return (com_editors & EDITOR_GUI) != 0;
}

// [SECTION] Nesting limit

void zxGuiParseDepth::Abort(zxParser *src) {
	aborted = true;
	src->Warning("gui nested deeper than %d levels", MAX_GUI_PARSE_DEPTH);
}

// [SECTION] Construction and clean-up

zxWindow::zxWindow(zxUserInterfaceLocal *gui) : zxWindow(nullptr, gui) {
}

zxWindow::zxWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : dc(dc), gui(gui) {
	actualX = actualY = 0.0f;
	// A rectangle of constants takes six registers; an expression some eight operations.
	expressionRegisters.SetGranularity(8);
	ops.SetGranularity(8);
	if (this == freshFromArena) {
		freshFromArena = nullptr;
		madeIndex = gui != nullptr ? gui->NoteMadeWindow(this) : -1;
	}
	CommonInit();
}

zxWindow::~zxWindow() {
	FreeContents();
	delete rare;
	GUI_ForgetEvaluated(this);
	if (madeIndex >= 0 && !zxGuiTreeRelease::Active()) {
		gui->ForgetMadeWindow(madeIndex);
	}
}

void zxWindow::DeleteOwned(zxWindow *win) {
	if (win != nullptr && !(win->MadeByLoad() && zxGuiTreeRelease::Active())) {
		delete win;
	}
}

zxWindowRare::zxWindowRare() {
	timeLineEvents.SetGranularity(16);
	namedEvents.SetGranularity(16);
	ResetVars();
}

void zxWindowRare::ResetVars() {
	hideCursor.data = false;
	noTime.data = false;
	hoverColor.data.Set(1.0f, 1.0f, 1.0f, 1.0f);
	anchorTo.data = -1;
	anchorFactor.data = 0.0f;
	matColor.data.Set(1.0f, 1.0f, 1.0f, 1.0f);
	borderColor.data.Zero();
	rotate.data = 0.0f;
	if (backGroundName.bgName.Length() > 0 || backGroundName.bgName.Allocated() > 0) {
		backGroundName.bgName.Clear();
	}
}

const zxWindowRare &zxWindow::RareDefaults() {
	static const zxWindowRare defaults;
	return defaults;
}

zxWindowRare::~zxWindowRare() {
	FreeEvents();
}

void zxWindowRare::FreeEvents() {
	for (int i = 0; i < SCRIPT_COUNT; i++) {
		delete scripts[i];
		scripts[i] = nullptr;
	}
	FreeTimedAndNamed();
}

void zxWindowRare::FreeTimedAndNamed() {
	timeLineEvents.DeleteContents(true);
	namedEvents.DeleteContents(true);
}

zxWindowRare &zxWindow::MakeRare() {
	if (rare == nullptr) {
		rare = new zxWindowRare;
		rare->backGroundName.SetMaterialPtr(&background);
	}
	return *rare;
}

void zxWindow::InheritAnchor() {
	if (parent == nullptr || parent->anchor.data == -1) {
		return;
	}
	anchor.CopyFrom(parent->anchor);
	// Both at their defaults: nothing to copy.
	if (parent->rare != nullptr || rare != nullptr) {
		MutableAnchorTo().CopyFrom(parent->AnchorTo());
		MutableAnchorFactor().CopyFrom(parent->AnchorFactor());
	}
}

void zxWindow::CommonInit() {
	translateFontNum = -1;
	childID = 0;
	flags = 0;
	lastTimeRun = 0;
	origin.Zero();
	timeLine = -1;
	xOffset = yOffset = 0.0f;
	forceAspectWidth = 640.0f;
	forceAspectHeight = 480.0f;
	matScalex = matScaley = 1.0f;
	borderSize = 0.0f;
	textAlignx = textAligny = 0.0f;
	shear.Zero();
	textShadow = 0;
	fontNum = 0;
	cursor = 0;
	textAlign = 0;
	visible.data = true;
	noEvents.data = false;
	backColor.data.Zero();
	foreColor.data.Set(1.0f, 1.0f, 1.0f, 1.0f);
	textScale.data = 0.35f;
	background = nullptr;
	parent = nullptr;
	focusedChild = captureChild = overChild = nullptr;
	hover = false;
	childFixups = false;
	if (rare != nullptr) {
		rare->ResetVars();
		rare->backGroundName.SetMaterialPtr(&background);
	}
	anchor.data = -1;
	noClipBackground = false;
}

void zxWindow::FreeOps() {
	// Deferred reads own a copy of their variable's name until the fix-up.
	for (int i = 0; deferredOps > 0 && i < ops.Num(); i++) {
		if (ops[i].b == -2) {
			GUI_Free(reinterpret_cast<char *>(ops[i].a));
		}
	}
	deferredOps = 0;
	ops.Clear();
}

void zxWindow::CleanUp() {
	FreeContents();
	CommonInit();
}

namespace {
// The lines of a window about to be freed, with its allocation header just before it.
void PrefetchWindow(const zxWindow *win) {
	const char *at = reinterpret_cast<const char *>(win) - 64;
	for (size_t i = 0; i < sizeof(zxWindow) + 64; i += 64) {
		__builtin_prefetch(at + i);
	}
}
} // namespace

void zxWindow::FreeContents() {
	// A tree's windows are cold when it goes: what is freed next is fetched ahead, the
	// next child while this one's subtree goes.
	if (children.Num() > 0) {
		__builtin_prefetch(&children[0]);
	}
	if (definedVars.Num() > 0) {
		__builtin_prefetch(&definedVars[0]);
	}
	// Both lists hold every child window and only simple windows make drawWindows longer:
	// without them its storage is not read.
	for (int i = 0; drawWindows.Num() > children.Num() && i < drawWindows.Num(); i++) {
		delete drawWindows[i].simp;
	}
	regList.Reset();
	FreeOps();
	expressionRegisters.Clear();
	updateVars.Clear();
	drawWindows.Clear();
	for (int i = 0; i < definedVars.Num(); i++) {
		__builtin_prefetch(definedVars[i]);
	}
	if (!zxGuiTreeRelease::Active()) {
		if (children.Num() > 0) {
			PrefetchWindow(children[0]);
		}
		for (int i = 0; i < children.Num(); i++) {
			if (i + 1 < children.Num()) {
				PrefetchWindow(children[i + 1]);
			}
			delete children[i];
		}
	} else {
		// The GUI destroys the windows its loads made; only the others are read.
		for (int i = 0; unlistedChildren && i < children.Num(); i++) {
			DeleteOwned(children[i]);
		}
	}
	unlistedChildren = false;
	children.Clear();
	definedVars.DeleteContents(true);
	// The rare part's variables keep their values, as the plain members do.
	if (rare != nullptr) {
		rare->transitions.Clear();
		rare->FreeEvents();
	}
}

void zxWindow::SetInitialState(const char *n) {
	name = n;
	if (rare != nullptr) {
		rare->noTime.data = false;
	}
	visible.data = true;
	forceAspectWidth = 640.0f;
	forceAspectHeight = 480.0f;
	matScalex = matScaley = 1.0f;
	flags = 0;
}

void zxWindow::SetDefaults() {
	// An absent rare part holds the defaults and no binding.
	if (rare != nullptr) {
		rare->noTime = false;
		rare->hoverColor = zxVec4(1.0f, 1.0f, 1.0f, 1.0f);
		rare->rotate = 0.0f;
		rare->borderColor = zxVec4(0.0f, 0.0f, 0.0f, 0.0f);
		rare->matColor = zxVec4(1.0f, 1.0f, 1.0f, 1.0f);
	}
	borderSize = 0.0f;
	forceAspectWidth = 640.0f;
	forceAspectHeight = 480.0f;
	matScalex = matScaley = 1.0f;
	visible = true;
	textAlign = 0;
	textAlignx = textAligny = 0.0f;
	noEvents = false;
	shear.Zero();
	textScale = 0.35f;
	backColor = zxVec4(0.0f, 0.0f, 0.0f, 0.0f);
	foreColor = zxVec4(1.0f, 1.0f, 1.0f, 1.0f);
	text = "";
	if (rare != nullptr) {
		rare->backGroundName.SetMaterialPtr(nullptr);
		rare->backGroundName = "";
		rare->backGroundName.SetMaterialPtr(&background);
	}
	background = nullptr;
}

void zxWindow::SetupFromState() {
	background = nullptr;
	SetupBackground();
	if (borderSize != 0.0f) {
		flags |= WIN_BORDER;
	}
	if (regList.HasTransformRegister()) {
		flags |= WIN_TRANSFORM;
	}
	CalcClientRect(0.0f, 0.0f);
	if (Script(ON_ACTION) != nullptr) {
		flags |= WIN_CANFOCUS;
		cursor = zxDeviceContext::CURSOR_HAND;
	}
}

// [SECTION] Window blocks

void zxWindow::ParseChildBlock(zxParser *src, zxWindow *child, bool rebuild, const handedName_t *named) {
	// The temporary marks of this window's registers, kept per nesting level; the child's
	// own parse can only disturb those of the registers this window already has.
	const int count = expressionRegisters.Num();
	bool local[64];
	std::unique_ptr<bool[]> heap(count > 64 ? new bool[count] : nullptr);
	bool *const saved = count > 64 ? heap.get() : local;
	GUI_SaveExpressionParseState(saved, count);
	// A window read again keeps its place in the tree, which its clean-up forgets.
	zxWindow *const keptParent = child->parent;
	const int keptID = child->childID;
	handedName = named;
	child->Parse(src, rebuild);
	if (child->NeedsFixup()) {
		// A window read again may sit deeper than this one: every window between is marked.
		childFixups = true;
		for (zxWindow *w = keptParent; w != nullptr; w = w->parent) {
			w->childFixups = true;
		}
	}
	child->parent = keptParent;
	child->childID = keptID;
	GUI_RestoreExpressionParseState(saved, count);
}

bool zxWindow::Parse(zxParser *src, bool rebuild) {
	const handedName_t *const named = handedName;
	handedName = nullptr;
	zxGuiParseDepth depth(src);
	if (zxGuiParseDepth::Aborted()) {
		if (named != nullptr) {
			src->UnreadToken(named->text);
		}
		return false;
	}
	// A window made for this block has nothing to clean up.
	if (rebuild && !IsEmpty()) {
		CleanUp();
	}
	if (rare != nullptr) {
		rare->FreeTimedAndNamed();
	}

	zxToken token;
	if (named != nullptr) {
		SetInitialState(named->text->c_str());
		if (gui != nullptr) {
			gui->NoteWindowName(named->hash);
		}
	} else {
		src->ExpectTokenType(TOKEN_NAME, 0, &token);
		SetInitialState(token.c_str());
		if (gui != nullptr) {
			gui->NoteWindowName(name.c_str());
		}
	}
	src->ExpectTokenString("{");
	if (!src->ExpectAnyToken(&token)) {
		token = "";
	}
	bool ret = true;
	while (!GUI_IsChar(token, '}')) {
		src->SetMarker();
		const int item = ParseItem(src, token, rebuild);
		if (item == 2) {
			CheckOperands();
			return false;
		}
		if (item == 1 || zxGuiParseDepth::Aborted()) {
			ret = false;
			break;
		}
		if (item != 3 && !src->ReadToken(&token)) {
			src->Error("Unexpected end of file");
			ret = false;
			break;
		}
	}
	CheckOperands();
	if (ret && expressionRegisters.Num() > 0) {
		EvalRegs(-1, true);
	}
	SetupFromState();
	PostParse();
	return ret;
}

namespace {
// The item names matched with regard to case, in ranges: plain child blocks, the window
// kinds' own blocks (GUI_NewWindowOfKind makes their windows), events and
// defined variables.
enum itemKeyword_t {
	ITEM_WINDOWDEF,
	ITEM_ANIMATIONDEF,
	ITEM_CREDITDEF,
	ITEM_SPLINEDEF,
	ITEM_FIRST_TYPED,
	ITEM_LAST_TYPED = ITEM_FIRST_TYPED + 11,
	ITEM_ONNAMEDEVENT,
	ITEM_ONTIME,
	ITEM_DEFINEFLOAT,
	ITEM_FLOAT,
	ITEM_DEFINEVEC4,
	ITEM_COUNT
};

const char *const itemKeywords[ITEM_COUNT] = {
	"windowDef", "animationDef", "creditDef",	 "splineDef",	"editDef", "choiceDef",	"sliderDef",
	"markerDef", "bindDef",		 "listDef",		 "fieldDef",	"renderDef", "tabContainerDef", "tabDef",
	"buttonDef", "superWindowDef", "onNamedEvent", "onTime",	"definefloat", "float",	"definevec4"
};

struct flagKeyword_t {
	const char *keyword;
	unsigned int flag;
};
const flagKeyword_t flagKeywords[] = { { "showtime", WIN_SHOWTIME }, { "showcoords", WIN_SHOWCOORDS },
									   { "nowrap", WIN_NOWRAP },	 { "wantenter", WIN_WANTENTER },
									   { "naturalmatscale", WIN_NATURALMAT }, { "noclip", WIN_NOCLIP },
									   { "nocursor", WIN_NOCURSOR }, { "menugui", WIN_MENUGUI },
									   { "modal", WIN_MODAL },		 { "invertrect", WIN_INVERTRECT } };
struct floatKeyword_t {
	const char *keyword;
	float zxWindow::*member;
};
const floatKeyword_t floatKeywords[] = { { "forceaspectwidth", &zxWindow::forceAspectWidth },
										 { "forceaspectheight", &zxWindow::forceAspectHeight },
										 { "matscalex", &zxWindow::matScalex },
										 { "matscaley", &zxWindow::matScaley },
										 { "bordersize", &zxWindow::borderSize },
										 { "textalignx", &zxWindow::textAlignx },
										 { "textaligny", &zxWindow::textAligny } };
enum { SCALETO43, SHADOW, TEXTALIGN, SHEAR, NAME, PLAY, COMMENT, FONT, NOCLIPBACKGROUND, OTHER_COUNT };
const char *const otherKeywords[OTHER_COUNT] = { "scaleto43", "shadow",  "textalign", "shear",		"name",
												 "play",	  "comment", "font",	  "noClipBackground" };
// The built-in variables' names; BuiltInVar picks the member by index.
const char *const builtInNames[] = { "notime",		"background",	 "visible",		"rect",
									 "backColor",	"matColor",		 "foreColor",	"hoverColor",
									 "borderColor", "textScale",	 "rotate",		"noEvents",
									 "text",		"backGroundName", "hidecursor", "hoverMatColor",
									 "focusColor",	"trailOffset",	 "splineIn",	"anchor",
									 "anchorTo",	"anchorFactor" };

// Each list an item's name is matched against, as a column of one table: the name is
// hashed and found once, and every test reads its list's index from the entry.
enum itemList_t { LIST_KEYWORD, LIST_SCRIPT, LIST_FLAG, LIST_FLOAT, LIST_OTHER, LIST_BUILTIN, LIST_REGISTER, LIST_COUNT };

class zxItemNames {
public:
	zxItemNames() {
		const size_t ptr = sizeof(const char *);
		AddList(LIST_KEYWORD, itemKeywords, ITEM_COUNT, ptr);
		AddList(LIST_SCRIPT, ScriptNames, SCRIPT_COUNT, ptr);
		AddList(LIST_FLAG, &flagKeywords[0].keyword, sizeof(flagKeywords) / sizeof(flagKeywords[0]), sizeof(flagKeywords[0]));
		AddList(LIST_FLOAT, &floatKeywords[0].keyword, sizeof(floatKeywords) / sizeof(floatKeywords[0]),
				sizeof(floatKeywords[0]));
		AddList(LIST_OTHER, otherKeywords, OTHER_COUNT, ptr);
		AddList(LIST_BUILTIN, builtInNames, sizeof(builtInNames) / sizeof(builtInNames[0]), ptr);
		AddList(LIST_REGISTER, &RegisterVars[0].name, NumRegisterVars, sizeof(RegisterVars[0]));
		// Lowered, as most files write them: a name compares without folding a byte.
		lowered.reserve(names.size());
		std::vector<const char *> texts;
		for (const char *n : names) {
			std::string l(n);
			for (char &c : l) {
				c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
			}
			lowered.push_back(std::move(l));
			texts.push_back(lowered.back().c_str());
		}
		table = std::make_unique<zxKeywordTable>(texts.data(), static_cast<int>(texts.size()), true);
	}
	// The entry of a name of length bytes and that hash; -1 when no list holds it.
	int Entry(const char *n, size_t length, size_t hash) const { return table->Find(n, length, hash); }
	// The name's index in the list (without regard to case, as the lists but the
	// keywords' are matched); -1 when absent.
	int Index(itemList_t list, int entry) const { return entry < 0 ? -1 : index[static_cast<size_t>(entry)][list]; }

private:
	void AddList(itemList_t list, const char *const *first, int count, size_t stride) {
		for (int i = 0; i < count; i++) {
			const char *n =
				*reinterpret_cast<const char *const *>(reinterpret_cast<const char *>(first) + stride * static_cast<size_t>(i));
			size_t at = 0;
			while (at < names.size() && zxStr::Icmp(names[at], n) != 0) {
				at++;
			}
			if (at == names.size()) {
				names.push_back(n);
				index.emplace_back();
				index.back().fill(-1);
			}
			// Of two equal names the first is found, as a search in order finds it.
			if (index[at][list] == -1) {
				index[at][list] = i;
			}
		}
	}
	std::vector<const char *> names;
	std::vector<std::string> lowered;
	std::vector<std::array<int, LIST_COUNT>> index;
	std::unique_ptr<zxKeywordTable> table;
};

const zxItemNames &ItemNames() {
	static const zxItemNames names;
	return names;
}

// The entry of the item name being read, found once for every list it is tested against
// (main thread only, as the parse is); a lookup of any other text finds its own.
struct itemEntry_t {
	const char *name;
	int entry;
};
itemEntry_t itemEntry = { nullptr, -1 };

int ItemEntry(const char *n, size_t length) {
	return ItemNames().Entry(n, length, zxKeywordTable::Hash(n, length));
}

int ItemIndex(itemList_t list, const char *n) {
	return ItemNames().Index(list, n == itemEntry.name ? itemEntry.entry : ItemEntry(n, strlen(n)));
}

// Sets the item's entry while its name's text stays as it is; a nested item's goes with it.
class zxItemEntryScope {
public:
	zxItemEntryScope(const char *n, int entry) : saved(itemEntry) { itemEntry = { n, entry }; }
	~zxItemEntryScope() { itemEntry = saved; }
	zxItemEntryScope(const zxItemEntryScope &) = delete;
	zxItemEntryScope &operator=(const zxItemEntryScope &) = delete;

private:
	itemEntry_t saved;
};

int ItemKeyword(const char *t) {
	const int i = ItemIndex(LIST_KEYWORD, t);
	return i >= 0 && strcmp(itemKeywords[i], t) == 0 ? i : -1;
}

// The bytes a name is lowered at: A-Z and 192-223, each 32 up.
struct loweredBytes_t {
	bool lowered[256];
	constexpr loweredBytes_t() : lowered() {
		for (int c = 0; c < 256; c++) {
			lowered[c] = (c >= 'A' && c <= 'Z') || (c >= 192 && c <= 223);
		}
	}
};
constexpr loweredBytes_t loweredBytes;

bool NeedsLowering(const char *s) {
	for (const unsigned char *u = reinterpret_cast<const unsigned char *>(s); *u != '\0'; u++) {
		if (loweredBytes.lowered[*u]) {
			return true;
		}
	}
	return false;
}

void LowerName(zxStr &s) {
	for (int i = 0; i < s.Length(); i++) {
		const unsigned char c = static_cast<unsigned char>(s[i]);
		if (loweredBytes.lowered[c]) {
			s[i] = static_cast<char>(c + 32);
		}
	}
}
} // namespace

void zxWindow::ParseNewChild(zxParser *src, bool rebuild, bool mayBeSimple, const char *kind,
							 const handedName_t *named) {
	// A plain window that became simple leaves its memory to the next plain one: most
	// leaves do, and the reused lines are still in the cache.
	zxGuiArena *const arena = guiLoadingArena;
	void *const spare = kind == nullptr && arena != nullptr ? arena->TakeForReuse(sizeof(zxWindow)) : nullptr;
	zxWindow *win = kind != nullptr	 ? GUI_NewWindowOfKind(kind, dc, gui)
					: spare != nullptr ? NewInArenaMemory(spare, dc, gui)
									   : new zxWindow(dc, gui);
	ParseChildBlock(src, win, rebuild, named);
	win->parent = this;
	drawWin_t entry;
	if (mayBeSimple && win->IsSimple()) {
		entry.simp = new zxSimpleWindow(win);
		drawWindows.Append(entry);
		if (kind == nullptr && arena != nullptr && arena == guiLoadingArena) {
			win->~zxWindow();
			arena->KeepForReuse(win, sizeof(zxWindow));
		} else {
			delete win;
		}
		return;
	}
	win->childID = children.Append(win);
	NoteChildAppended(win);
	entry.win = win;
	drawWindows.Append(entry);
}

int zxWindow::ParseItem(zxParser *src, zxToken &token, bool rebuild) {
	const zxItemEntryScope entryScope(token.c_str(), ItemEntry(token.c_str(), static_cast<size_t>(token.Length())));
	const int keyword = ItemKeyword(token.c_str());
	if (keyword >= ITEM_WINDOWDEF && keyword <= ITEM_SPLINEDEF) {
		if (keyword == ITEM_ANIMATIONDEF) {
			visible = false;
			rect = zxRectangle(0.0f, 0.0f, 0.0f, 0.0f);
		}
		zxToken childName;
		childName.type = 0;
		// A name read here is handed to the child's parse; anything else is put back, for
		// the child's parse to read again (and to complain of).
		const bool isName = src->ExpectTokenType(TOKEN_NAME, 0, &childName) != 0;
		if (childName.type != 0 && !isName) {
			src->UnreadToken(&childName);
		}
		const handedName_t named = { &childName, isName ? zxUserInterfaceLocal::WindowNameHash(
													   childName.c_str(), static_cast<size_t>(childName.Length()))
												 : 0 };
		// Most blocks name a new window: the tree is searched only for a name seen before.
		drawWin_t *dw = gui == nullptr || (isName ? gui->MayHaveWindowName(named.hash)
												  : gui->MayHaveWindowName(childName.c_str()))
							? FindChildByName(childName.c_str())
							: nullptr;
		if (dw != nullptr && dw->win != nullptr) {
			ParseChildBlock(src, dw->win, rebuild, isName ? &named : nullptr);
			return 0;
		}
		ParseNewChild(src, rebuild, true, nullptr, isName ? &named : nullptr);
		return 0;
	}
	if (keyword >= ITEM_FIRST_TYPED && keyword <= ITEM_LAST_TYPED) {
		ParseNewChild(src, rebuild, false, token.c_str());
		return 0;
	}
	if (keyword == ITEM_ONNAMEDEVENT) {
		zxToken eventName;
		if (!src->ReadToken(&eventName)) {
			src->Error("Expected event name");
			return 2;
		}
		kqNamedEvent *ev = new kqNamedEvent;
		ev->mName = eventName;
		ev->mEvent = new zxGuiScriptList;
		src->SetMarker();
		if (!ParseScript(src, *ev->mEvent)) {
			delete ev;
			return 1;
		}
		MakeRare().namedEvents.Append(ev);
		return 0;
	}
	if (keyword == ITEM_ONTIME) {
		zxToken timeToken;
		if (!src->ReadToken(&timeToken)) {
			src->Error("Unexpected end of file");
			return 2;
		}
		zxTimeLineEvent *ev = new zxTimeLineEvent;
		ev->time = atoi(timeToken.c_str());
		ev->event = new zxGuiScriptList;
		src->SetMarker();
		if (!ParseScript(src, *ev->event)) {
			delete ev;
			return 1;
		}
		ev->pending = true;
		MakeRare().timeLineEvents.Append(ev);
		return 0;
	}
	if (keyword == ITEM_DEFINEFLOAT || keyword == ITEM_FLOAT) {
		zxToken varName;
		src->ReadToken(&varName);
		LowerName(varName);
		zxWinFloat *var = new zxWinFloat;
		var->SetName(varName.c_str());
		definedVars.Append(var);
		src->SetMarker();
		return regList.AddReg(varName.c_str(), zxRegister::FLOAT, src, this, var, false, &token) ? 3 : 0;
	}
	if (keyword == ITEM_DEFINEVEC4) {
		zxToken varName;
		src->ReadToken(&varName);
		LowerName(varName);
		zxWindow *desktop = gui != nullptr && gui->GetDesktop() != nullptr ? gui->GetDesktop() : this;
		zxWinVec4 *var = new zxWinVec4;
		var->SetName(varName.c_str());
		desktop->definedVars.Append(var);
		return desktop->regList.AddReg(varName.c_str(), zxRegister::VEC4, src, desktop, var, false, &token) ? 3 : 0;
	}
	if (ParseScriptEntry(token.c_str(), src)) {
		return 0;
	}
	if (ParseInternalVar(token.c_str(), src)) {
		return 0;
	}
	// The entry hands over the token that ended its value: the loop's next item.
	return ParseRegEntry(token.c_str(), src, &token) ? 3 : 0;
}

bool zxWindow::ParseScriptEntry(const char *n, zxParser *src) {
	const int i = ItemIndex(LIST_SCRIPT, n);
	if (i < 0) {
		return false;
	}
	zxGuiScriptList *&script = MakeRare().scripts[i];
	delete script;
	script = new zxGuiScriptList;
	script->list.SetGranularity(4);
	return ParseScript(src, *script);
}

bool zxWindow::ParseScript(zxParser *src, zxGuiScriptList &list, int *timeParm, bool elseBlock) {
	zxGuiParseDepth depth(src);
	if (zxGuiParseDepth::Aborted()) {
		return false;
	}
	zxToken token;
	bool singleIf = false;
	if (elseBlock && src->ReadToken(&token)) {
		src->UnreadToken(&token);
		singleIf = token.Icmp("if") == 0;
	}
	if (!singleIf && !src->ExpectTokenString("{")) {
		return false;
	}
	for (;;) {
		if (zxGuiParseDepth::Aborted()) {
			return false;
		}
		if (!src->ReadToken(&token)) {
			src->Error("Unexpected end of file");
			return false;
		}
		if (token == "}") {
			return true;
		}
		if (token == "{") {
			src->Error("Unexpected {");
			return false;
		}
		if (token.Icmp("if") == 0) {
			zxGuiScript *cond = new zxGuiScript;
			cond->conditionReg = ParseExpression(src);
			cond->ifList = new zxGuiScriptList;
			cond->ifList->list.SetGranularity(4);
			ParseScript(src, *cond->ifList);
			if (src->ReadToken(&token)) {
				if (token == "else") {
					cond->elseList = new zxGuiScriptList;
					cond->elseList->list.SetGranularity(4);
					ParseScript(src, *cond->elseList, nullptr, true);
				} else {
					src->UnreadToken(&token);
				}
			}
			list.Append(cond);
			// An "else if" block is that one conditional; a braced else block goes on.
			if (singleIf) {
				return true;
			}
			continue;
		}
		src->UnreadToken(&token);
		zxGuiScript *statement = new zxGuiScript;
		statement->Parse(src);
		list.Append(statement);
	}
}

// [SECTION] Properties

bool zxWindow::ParseShear(zxParser *src) {
	auto component = [src](float &out) {
		zxToken token;
		if (!src->ReadToken(&token)) {
			out = 0.0f;
			return;
		}
		if (token == "(") {
			while (src->ReadToken(&token) && token != ")") {
			}
			out = 0.0f;
		} else if (token == "-") {
			out = -src->ParseFloat();
		} else if (token.type == TOKEN_NUMBER) {
			out = token.GetFloatValue();
		} else {
			out = 0.0f;
		}
	};
	component(shear.x);
	zxToken token;
	if (!src->ReadToken(&token) || token != ",") {
		src->Error("Expected comma in shear definiation");
		return false;
	}
	component(shear.y);
	return true;
}

bool zxWindow::ParseInternalVar(const char *n, zxParser *src) {
	const int entry = n == itemEntry.name ? itemEntry.entry : ItemEntry(n, strlen(n));
	if (entry < 0) {
		return false;
	}
	const zxItemNames &names = ItemNames();
	const int flagIndex = names.Index(LIST_FLAG, entry);
	if (flagIndex >= 0) {
		if (src->ParseBool()) {
			flags |= flagKeywords[flagIndex].flag;
		}
		return true;
	}
	const int floatIndex = names.Index(LIST_FLOAT, entry);
	if (floatIndex >= 0) {
		this->*floatKeywords[floatIndex].member = src->ParseFloat();
		return true;
	}
	const int other = names.Index(LIST_OTHER, entry);
	if (other == SCALETO43) {
		const int v = src->ParseInt();
		if (v >= 1) {
			flags |= WIN_SCALETO43;
		} else if (v == 0) {
			flags |= WIN_NO_SCALETO43;
		}
		return true;
	}
	if (other == SHADOW) {
		textShadow = static_cast<signed char>(src->ParseInt());
		return true;
	}
	if (other == TEXTALIGN) {
		textAlign = static_cast<signed char>(src->ParseInt());
		return true;
	}
	if (other == SHEAR) {
		return ParseShear(src);
	}
	if (other == NAME) {
		ParseString(src, name);
		if (gui != nullptr) {
			gui->NoteWindowName(name.c_str());
		}
		return true;
	}
	if (other == PLAY) {
		zxStr ignored;
		ParseString(src, ignored);
		return true;
	}
	if (other == COMMENT) {
		ParseString(src, MutableComment());
		return true;
	}
	if (other == FONT) {
		zxStr fontName;
		ParseString(src, fontName);
		fontNum = static_cast<unsigned char>(dc != nullptr ? dc->FindFont(fontName.c_str()) : 0);
		return true;
	}
	if (other == NOCLIPBACKGROUND) {
		noClipBackground = src->ParseBool();
		return true;
	}
	return false;
}

bool zxWindow::ParseRegEntry(const char *n, zxParser *src, zxToken *after) {
	// Most names are lowercase already: only the others are copied to be lowered.
	std::optional<zxStr> copy;
	const char *work = n;
	if (NeedsLowering(n)) {
		LowerName(copy.emplace(n));
		work = copy->c_str();
	}
	// Lowering keeps the entry: every listed name is plain ASCII.
	const zxItemEntryScope entryScope(work, n == itemEntry.name ? itemEntry.entry : ItemEntry(n, strlen(n)));
	zxWinVar *var = GetWinVarByName(work, false);
	if (var != nullptr) {
		const int i = ItemIndex(LIST_REGISTER, work);
		if (i >= 0) {
			// The table's name matches without regard to case, as register lookups do.
			const bool handed = regList.AddReg(RegisterVars[i].name, RegisterVars[i].type, src, this, var, true, after);
			return after == nullptr || handed;
		}
	}
	zxToken token;
	if (!src->ReadToken(&token)) {
		return after == nullptr;
	}
	if (var != nullptr) {
		var->Set(token.c_str());
		return after == nullptr;
	}
	zxWinVar *made;
	if (token.type == TOKEN_NUMBER && (token.subtype & NUMBER_INTEGER)) {
		zxWinInt *v = new zxWinInt;
		v->data = atoi(token.c_str());
		made = v;
	} else if (token.type == TOKEN_NUMBER && (token.subtype & NUMBER_FLOAT)) {
		zxWinFloat *v = new zxWinFloat;
		v->data = static_cast<float>(atof(token.c_str()));
		made = v;
	} else {
		zxWinStr *v = new zxWinStr;
		v->data = token;
		made = v;
	}
	made->SetName(work);
	definedVars.Append(made);
	return after == nullptr;
}

void zxWindow::ParseString(zxParser *src, zxStr &out) {
	zxToken token;
	if (src->ReadToken(&token)) {
		out = token;
	}
}

void zxWindow::ParseVec4(zxParser *src, zxVec4 &out) {
	out.x = src->ParseFloat();
	src->ExpectTokenString(",");
	out.y = src->ParseFloat();
	src->ExpectTokenString(",");
	out.z = src->ParseFloat();
	src->ExpectTokenString(",");
	out.w = src->ParseFloat();
}

// [SECTION] Lookups

drawWin_t *zxWindow::FindChildByName(const char *n) {
	static drawWin_t self;
	if (name.Icmp(n) == 0) {
		self.win = this;
		self.simp = nullptr;
		return &self;
	}
	for (int i = 0; i < drawWindows.Num(); i++) {
		drawWin_t &dw = drawWindows[i];
		if (dw.win != nullptr) {
			if (dw.win->name.Icmp(n) == 0) {
				return &dw;
			}
			drawWin_t *below = dw.win->FindChildByName(n);
			if (below != nullptr) {
				return below;
			}
		} else if (dw.simp != nullptr && dw.simp->name.Icmp(n) == 0) {
			return &dw;
		}
	}
	return nullptr;
}

zxSimpleWindow *zxWindow::FindSimpleWinByName(const char *n) {
	for (int i = 0; i < drawWindows.Num(); i++) {
		if (drawWindows[i].simp != nullptr && drawWindows[i].simp->name.Icmp(n) == 0) {
			return drawWindows[i].simp;
		}
	}
	return nullptr;
}

zxWinVar *zxWindow::GetWinVarByName(const char *n, bool fixup, drawWin_t **owner) {
	if (owner != nullptr) {
		*owner = nullptr;
	}
	// A bound variable is found again by the "gui::" name it was made from; no built-in
	// name starts so.
	const bool guiName = n[0] == 'g' && n[1] == 'u' && n[2] == 'i' && n[3] == ':' && n[4] == ':';
	const int builtIn = guiName ? -1 : ItemIndex(LIST_BUILTIN, n);
	zxWinVar *ret = builtIn >= 0 ? BuiltInVar(builtIn) : nullptr;
	for (int i = 0; i < definedVars.Num(); i++) {
		zxWinVar *v = definedVars[i];
		if (zxStr::Icmp(n, v->GetName()) == 0 ||
			(guiName && v->GetDict() != nullptr && zxStr::Icmp(n + VAR_GUIPREFIX_LEN, v->GetName()) == 0)) {
			ret = v;
			break;
		}
	}
	if (ret != nullptr) {
		if (fixup && n[0] != '$') {
			DisableRegister(n);
		}
		if (owner != nullptr && parent != nullptr) {
			*owner = parent->FindChildByName(name.c_str());
		}
		return ret;
	}
	// A "gui::" name longer than the prefix holds it at its start: no search is needed.
	if (guiName ? n[VAR_GUIPREFIX_LEN] != '\0'
				: strlen(n) > static_cast<size_t>(VAR_GUIPREFIX_LEN) && strstr(n, VAR_GUIPREFIX) != nullptr) {
		zxWinStr *var = new zxWinStr;
		var->Init(n, this);
		definedVars.Append(var);
		return var;
	}
	if (!fixup) {
		return nullptr;
	}
	const char *sep = strstr(n, "::");
	if (sep == nullptr || sep == n) {
		return nullptr;
	}
	const zxStr winName(n, 0, static_cast<int>(sep - n));
	const char *varName = sep + 2;
	zxWindow *desktop = gui != nullptr && gui->GetDesktop() != nullptr ? gui->GetDesktop() : this;
	drawWin_t *dw = desktop->FindChildByName(winName.c_str());
	if (dw == nullptr) {
		return nullptr;
	}
	if (dw->win != nullptr) {
		return dw->win->GetWinVarByName(varName, false, owner);
	}
	if (owner != nullptr) {
		*owner = dw;
	}
	return dw->simp != nullptr ? dw->simp->GetWinVarByName(varName) : nullptr;
}

zxWinVar *zxWindow::BuiltInVar(int index) {
	// In the order of the built-in names; those past the plain members are in the rare part.
	switch (index) {
	case 0:
		return &MutableNoTime();
	case 1:
	case 13:
		return &MutableBackGroundName();
	case 5:
		return &MutableMatColor();
	case 7:
		return &MutableHoverColor();
	case 8:
		return &MutableBorderColor();
	case 10:
		return &MutableRotate();
	default:
		break;
	}
	// Null: in the rare part.
	zxWinVar *const plain[] = { nullptr, nullptr,	 &visible, &rect,	  &backColor, nullptr, &foreColor,
								nullptr, nullptr,	 &textScale, nullptr, &noEvents,  &text,	nullptr };
	const int numPlain = static_cast<int>(sizeof(plain) / sizeof(plain[0]));
	if (index < numPlain) {
		return plain[index];
	}
	switch (index - numPlain) {
	case 0:
		return &MakeRare().hideCursor;
	case 1:
		return &MakeRare().hoverMatColor;
	case 2:
		return &MakeRare().focusColor;
	case 3:
		return &MakeRare().trailOffset;
	case 4:
		return &MakeRare().splineIn;
	case 5:
		return &anchor;
	case 6:
		return &MutableAnchorTo();
	default:
		return &MutableAnchorFactor();
	}
}

int zxWindow::GetWinVarOffset(zxWinVar *var, drawWin_t *owner) {
	// The rare ones only when present: a variable asked for is never a default's.
	const std::pair<const zxWinVar *, int> codes[] = { { &rect, 344 },
													   { &backColor, 392 },
													   { rare != nullptr ? &rare->matColor : nullptr, 440 },
													   { &foreColor, 488 },
													   { rare != nullptr ? &rare->hoverColor : nullptr, 536 },
													   { rare != nullptr ? &rare->borderColor : nullptr, 584 },
													   { &textScale, 632 },
													   { rare != nullptr ? &rare->rotate : nullptr, 664 },
													   { rare != nullptr ? &rare->anchorFactor : nullptr, 1656 } };
	for (const auto &c : codes) {
		if (c.first != nullptr && c.first == var) {
			owner->win = this;
			return c.second;
		}
	}
	for (int i = 0; i < drawWindows.Num(); i++) {
		const int code = drawWindows[i].win != nullptr ? drawWindows[i].win->GetWinVarOffset(var, owner)
													   : drawWindows[i].simp->GetWinVarOffset(var, owner);
		if (code != -1) {
			return code;
		}
	}
	return -1;
}

// [SECTION] Tree facts

bool zxWindow::IsEmpty() const {
	return drawWindows.Num() == 0 && children.Num() == 0 && definedVars.Num() == 0 && updateVars.Num() == 0 &&
		   ops.Num() == 0 && expressionRegisters.Num() == 0 && regList.Num() == 0 && !HasEvents() &&
		   name.Length() == 0;
}

bool zxWindow::HasEvents() const {
	if (rare == nullptr) {
		return false;
	}
	for (int i = 0; i < SCRIPT_COUNT; i++) {
		if (rare->scripts[i] != nullptr) {
			return true;
		}
	}
	return rare->timeLineEvents.Num() > 0 || rare->namedEvents.Num() > 0;
}

bool zxWindow::IsSimple() const {
	if (GUI_EditorKeepsWindowsFull()) {
		return false;
	}
	if (ops.Num() > 0 || (flags & (WIN_HCENTER | WIN_VCENTER)) != 0) {
		return false;
	}
	return children.Num() == 0 && drawWindows.Num() == 0 && !HasEvents();
}

bool zxWindow::Interactive() const {
	if (Script(ON_ACTION) != nullptr || Script(ON_ACTIONRELEASE) != nullptr) {
		return true;
	}
	for (int i = 0; childFixups && i < children.Num(); i++) {
		if (children[i]->Interactive()) {
			return true;
		}
	}
	return false;
}

bool zxWindow::ContainsStateVars() const {
	if (updateVars.Num() > 0) {
		return true;
	}
	for (int i = 0; i < children.Num(); i++) {
		if (children[i]->ContainsStateVars()) {
			return true;
		}
	}
	return false;
}

void zxWindow::AddCommand(const char *c) {
	zxStr &cmd = MutableCmd();
	if (cmd.Length() > 0) {
		cmd += " ; ";
	}
	cmd += c;
}

void zxWindow::FixupParms() {
	for (int i = 0; childFixups && i < children.Num(); i++) {
		children[i]->FixupParms();
	}
	if (rare != nullptr) {
		for (int i = 0; i < SCRIPT_COUNT; i++) {
			if (rare->scripts[i] != nullptr) {
				rare->scripts[i]->FixupParms(this);
			}
		}
		for (int i = 0; i < rare->timeLineEvents.Num(); i++) {
			rare->timeLineEvents[i]->event->FixupParms(this);
		}
		for (int i = 0; i < rare->namedEvents.Num(); i++) {
			rare->namedEvents[i]->mEvent->FixupParms(this);
		}
	}
	for (int i = 0; deferredOps > 0 && i < ops.Num(); i++) {
		if (ops[i].b == -2) {
			char *copy = reinterpret_cast<char *>(ops[i].a);
			zxWinVar *var = GetWinVarByName(copy, true);
			GUI_Free(copy);
			ops[i].a = reinterpret_cast<intptr_t>(var);
			ops[i].b = -1;
		}
	}
	deferredOps = 0;
	if (flags & WIN_DESKTOP) {
		drawRect = rect.data;
		clientRect = drawRect;
	}
}

size_t zxWindow::Allocated() {
	size_t sz = name.Allocated();
	sz += sizeof(zxWinStr) + strlen(text.GetName()) + text.data.Allocated();
	sz += sizeof(zxWinBackground) + strlen(BackGroundName().GetName()) + BackGroundName().bgName.Allocated();
	for (int i = 0; i < definedVars.Num(); i++) {
		sz += definedVars[i]->Size();
	}
	if (rare != nullptr) {
		for (int i = 0; i < SCRIPT_COUNT; i++) {
			if (rare->scripts[i] != nullptr) {
				sz += rare->scripts[i]->Size();
			}
		}
		for (int i = 0; i < rare->timeLineEvents.Num(); i++) {
			sz += sizeof(zxTimeLineEvent) + rare->timeLineEvents[i]->event->Size();
		}
		for (int i = 0; i < rare->namedEvents.Num(); i++) {
			sz += sizeof(kqNamedEvent) + rare->namedEvents[i]->mEvent->Size();
		}
	}
	for (int i = 0; i < drawWindows.Num(); i++) {
		sz += drawWindows[i].simp != nullptr ? drawWindows[i].simp->Size() : drawWindows[i].win->Allocated();
	}
	return sz;
}
