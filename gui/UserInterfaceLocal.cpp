// The GUI object's loading and state, and the GUI manager: sharing, copies, reloads, level
// loads, listing and precache lines.

#include "gui/UserInterfaceLocal.h"

#include <cmath>
#include <cstdlib>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/KeyInput.h"
#include "framework/UsercmdGen.h"
#include "gui/KeywordTable.h"
#include "gui/ListGUI.h"
#include "gui/Window.h"
#include "renderer/Material.h"
#include "renderer/RenderSystem.h"
#include "sys/Events.h"
#include "zxlib/Lexer.h"
#include "zxlib/Parser.h"

zxCVar g_subtitles("g_subtitles", "0", CVAR_GAME | CVAR_BOOL | CVAR_ARCHIVE, "Display subtitles");
zxCVar gui_debug("gui_debug", "0", CVAR_GUI | CVAR_INTEGER, "");
zxCVar gui_edit("gui_edit", "0", CVAR_GUI | CVAR_BOOL, "");
zxCVar gui_hudAdjustAspect("gui_hudAdjustAspect", "1", CVAR_GUI | CVAR_BOOL | CVAR_ARCHIVE | CVAR_NEW,
						   "adjust the HUD's aspect when the screen aspect ratio isn't 4:3");

zxUserInterfaceManagerLocal uiManagerLocal;

void GUI_InstallServices() {
	uiManager = &uiManagerLocal;
	UI_IsUserInterfaceScaledTo43 = &zxUserInterfaceLocal::IsUserInterfaceScaledTo43;
}

namespace {
const int GUI_PARSER_FLAGS =
	LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWMULTICHARLITERALS | LEXFL_ALLOWBACKSLASHSTRINGCONCAT;
// Pins the combined value, so a change to one of the lexer's constants stops the build instead of
// changing how GUI files are read.
static_assert(GUI_PARSER_FLAGS == 6156, "the GUI files' lexer flags");
} // namespace

// [SECTION] GUI object

zxUserInterfaceLocal::zxUserInterfaceLocal() {
}

zxUserInterfaceLocal::~zxUserInterfaceLocal() {
	uiManagerLocal.Forget(this);
	FreeTree();
}

// Windows live in the arena, so they are destroyed by calling their destructors in place and the
// memory goes back in one step. The destructors still read that memory, so the arena may be reset
// only after the loop; the inner block also ends the release object before that. Pointers to
// windows of this GUI are dead afterwards.
void zxUserInterfaceLocal::FreeTree() {
	{
		const zxGuiTreeRelease release;
		// A desktop made outside a load (a demo's) is deleted as its owner would; the
		// windows a load put below it follow from the list.
		if (desktop != nullptr && !desktop->MadeByLoad()) {
			delete desktop;
		}
		// The windows are cold: the next ones are fetched while one is destroyed, and the
		// lists of a nearer one, whose lines came in meanwhile.
		const int ahead = 6, listsAhead = 2;
		// With ten windows, destroying window 0 fetches window 6 itself and the contents of window
		// 2. Entries may be null and are skipped in all three places.
		const int count = madeWindows.Num();
		for (int i = 0; i < count; i++) {
			if (i + ahead < count && madeWindows[i + ahead] != nullptr) {
				const char *at = reinterpret_cast<const char *>(madeWindows[i + ahead]);
				for (size_t b = 0; b < sizeof(zxWindow); b += 64) {
					__builtin_prefetch(at + b);
				}
			}
			if (i + listsAhead < count && madeWindows[i + listsAhead] != nullptr) {
				madeWindows[i + listsAhead]->PrefetchContents();
			}
			if (madeWindows[i] != nullptr) {
				madeWindows[i]->~zxWindow();
			}
		}
	}
	desktop = nullptr;
	madeWindows.Clear();
	arena.Reset();
}

const char *zxUserInterfaceLocal::Comment() const {
	return desktop != nullptr ? desktop->GetComment() : "";
}

// [SECTION] Input, activation and state changes

namespace {

// The renderer's window size, 640 x 480 when unknown.
void WindowSize(float &w, float &h) {
	w = static_cast<float>(glConfig.winWidth);
	h = static_cast<float>(glConfig.winHeight);
	// One unusable dimension replaces both, so the ratio W / H taken from them is valid.
	if (w <= 0.0f || h <= 0.0f) {
		w = 640.0f;
		h = 480.0f;
	}
}

// The key a controller button stands for in menus.
int MenuKeyOfButton(int key) {
	// The attack binding is asked before the table: a button bound to attack clicks even when the
	// table gives it another key. A key found in neither is returned unchanged.
	if (zxKeyInput::GetUsercmdAction(key) == UB_ATTACK) {
		return K_MOUSE1;
	}
	static const int map[][2] = { { K_JOY_BTN_SOUTH, K_MOUSE1 },	  { K_JOY_BTN_EAST, K_MOUSE2 },
								  { K_JOY_DPAD_UP, K_UPARROW },		  { K_JOY_DPAD_DOWN, K_DOWNARROW },
								  { K_JOY_DPAD_LEFT, K_LEFTARROW },	  { K_JOY_DPAD_RIGHT, K_RIGHTARROW },
								  { K_JOY_TRIGGER1, K_ENTER } };
	for (const auto &m : map) {
		if (m[0] == key) {
			return m[1];
		}
	}
	return key;
}

} // namespace

// Moves the cursor, turns controller input into mouse and key events and hands the result to the
// desktop. The caller's event is not changed; the desktop gets a copy.
const char *zxUserInterfaceLocal::HandleEvent(const sysEvent_t *event, int t, bool *updateVisuals) {
	time = t;
	// A window waiting for a key to bind gets the next key press as it came, before controller
	// buttons are mapped, so that a button itself can be bound. The handler is cleared before the
	// call: it serves one press, and the window can register again from inside its own handling.
	if (bindHandler != nullptr && event->evType == SE_KEY && event->evValue2 == 1) {
		zxWindow *handler = bindHandler;
		bindHandler = nullptr;
		return handler->HandleEvent(event, updateVisuals);
	}
	sysEvent_t changed = *event;
	if (event->evType == SE_MOUSE || event->evType == SE_MOUSE_ABS) {
		// Without a desktop the GUI counts as a menu. Menu movement is scaled from window pixels
		// to the 640 x 480 screen, while relative movement over other GUIs is added unscaled.
		const bool menu = desktop == nullptr || (desktop->GetFlags() & WIN_MENUGUI);
		if (!menu && event->evType == SE_MOUSE) {
			cursorX += event->evValue;
			cursorY += event->evValue2;
		} else if (menu) {
			float W, H;
			WindowSize(W, H);
			float w = W, h = H;
			// Finds the 4:3 area inside the window: a wide window loses width, a narrow one
			// height, and ratios from 1.24 to 1.4 are used whole. At 1920 x 1080 the area is 1440
			// wide, so a movement of 9 pixels gives 4 units.
			if (desktop != nullptr && IsUserInterfaceScaledTo43(this)) {
				const float r = W / H;
				if (r > 1.4f) {
					w = W * (4.0f / 3.0f) / r;
				} else if (r < 1.24f) {
					h = H * r / (4.0f / 3.0f);
				}
			}
			if (event->evType == SE_MOUSE) {
				cursorX += event->evValue * 640.0f / w;
				cursorY += event->evValue2 * 480.0f / h;
			} else {
				// Half of the unused width is the bar on the left and is taken off first. At 1920
				// x 1080 in a 4:3 area the bar is 240 wide, so pixel 960 becomes (960 - 240) * 640
				// / 1440 = 320, the middle of the screen.
				cursorX = (event->evValue - (W - w) * 0.5f) * 640.0f / w;
				cursorY = (event->evValue2 - (H - h) * 0.5f) * 480.0f / h;
			}
		} else {
			// An absolute position over a game GUI is taken as it is.
			cursorX = static_cast<float>(event->evValue);
			cursorY = static_cast<float>(event->evValue2);
		}
		// Only the low side is limited here; nothing in this method stops the cursor at 640 or
		// 480.
		cursorX = cursorX < 0.0f ? 0.0f : cursorX;
		cursorY = cursorY < 0.0f ? 0.0f : cursorY;
	} else if (event->evType == SE_JOYSTICK) {
		const int value = event->evValue2;
		if (value != 0 && event->evValue >= 0 && event->evValue <= 3) {
			// The step grows exponentially with the deflection, which gives fine control near the
			// centre: a value of 1 moves about half a unit, a value of 100 about 10.
			float step = expf(fabsf(value * 0.03f)) * 0.5f;
			step = value < 0 ? -step : step;
			float &c = (event->evValue == 0 || event->evValue == 2) ? cursorX : cursorY;
			c += step;
			c = c < 0.0f ? 0.0f : c;
			// The cursor has already moved, so the desktop is told of a mouse event with no
			// movement of its own.
			changed.evType = SE_MOUSE;
			changed.evValue = 0;
			changed.evValue2 = 0;
		}
	} else if (event->evType == SE_KEY && event->evValue >= K_FIRST_JOY && event->evValue <= K_LAST_JOY) {
		changed.evValue = MenuKeyOfButton(event->evValue);
	}
	if (desktop == nullptr) {
		return "";
	}
	return desktop->HandleEvent(&changed, updateVisuals);
}

void zxUserInterfaceLocal::AddPendingCommand(const char *c) {
	if (pendingCmd.Length() > 0) {
		pendingCmd += " ; ";
	}
	pendingCmd += c;
}

// Joins the event's command with those queued by AddPendingCommand and empties the queue. With "a"
// and the queue "b ; c" the result is "a ; b ; c". The text belongs to the GUI and holds until the
// next call overwrites it.
const char *zxUserInterfaceLocal::FinishEvent(const char *c) {
	returnCmd = c;
	if (pendingCmd.Length() > 0) {
		returnCmd += " ; ";
		returnCmd += pendingCmd;
		pendingCmd.Clear();
	}
	return returnCmd.c_str();
}

void zxUserInterfaceLocal::HandleNamedEvent(const char *eventName) {
	if (desktop != nullptr) {
		desktop->RunNamedEvent(eventName);
	}
}

void zxUserInterfaceLocal::Redraw(int t) {
	// Nothing is drawn while a load is running, since the window tree is then incomplete.
	if (loading || desktop == nullptr || cvarSystem->GetCVarInteger("r_skipGuiShaders") > 5) {
		return;
	}
	// A menu's size values are renewed only when the render size has changed, and before the event
	// runs, so that its scripts read the new ones.
	if ((desktop->GetFlags() & WIN_MENUGUI) && MaybeSetAnchorWinRegs(false)) {
		HandleNamedEvent("ScreenSizeChange");
	}
	time = t;
	// The font asked for through Translate holds for a single redraw: it is applied, drawn with
	// and taken back, so a caller that wants it to stay must ask again before each redraw.
	const bool translated = translateFont >= 0;
	if (translated) {
		desktop->Translate(translateFont);
	}
	zxDeviceContext *dc = uiManagerLocal.GetDC();
	dc->PushClipRect(uiManagerLocal.ScreenRect());
	desktop->Redraw(0.0f, 0.0f);
	dc->PopClipRect();
	if (translated) {
		translateFont = -1;
		desktop->Translate(-1);
	}
}

void zxUserInterfaceLocal::DrawCursor() {
	const bool menu = desktop == nullptr || (desktop->GetFlags() & WIN_MENUGUI) != 0;
	// The cursor position is passed by address, so the device context is able to change it.
	uiManagerLocal.GetDC()->DrawCursor(&cursorX, &cursorY, menu ? 15.0f : 64.0f);
}

void zxUserInterfaceLocal::StateChanged(int t, bool redraw) {
	time = t;
	if (desktop != nullptr) {
		// The state key overrides the window flags in both directions: 1 or more forces 4:3, 0
		// forbids it. A missing key or a negative value leaves the flags as they are. This comes
		// before the desktop's own update, which then sees the new flags.
		if (state.FindKey("scaleto43") != nullptr) {
			const int scale = state.GetInt("scaleto43");
			if (scale >= 1) {
				desktop->SetFlag(WIN_SCALETO43);
				desktop->ClearFlag(WIN_NO_SCALETO43);
			} else if (scale == 0) {
				desktop->ClearFlag(WIN_SCALETO43);
				desktop->SetFlag(WIN_NO_SCALETO43);
			}
		}
		desktop->StateChanged(redraw);
	}
	// A nonzero "noninteractive" wins over whatever the windows say; otherwise the answer is taken
	// after the desktop has handled the new state.
	interactive = state.GetInt("noninteractive") != 0 ? false : desktop != nullptr && desktop->Interactive();
}

const char *zxUserInterfaceLocal::Activate(bool activate, int t) {
	time = t;
	active = activate;
	activateStr.Clear();
	if (desktop == nullptr) {
		return activateStr.c_str();
	}
	// Deactivation is reported even when the GUI is not interactive, because StateChanged may have
	// cleared that flag since the activation was reported.
	if (interactive || !activate) {
		Sys_SetInteractiveIngameGuiActive(activate, this);
	}
	if (desktop->GetFlags() & WIN_MENUGUI) {
		// Forced, so the size values are written even when the render size is the same as last
		// time, and they are in the state before the activation runs.
		MaybeSetAnchorWinRegs(true);
	}
	desktop->Activate(activate, activateStr);
	return activateStr.c_str();
}

void zxUserInterfaceLocal::Trigger(int t) {
	time = t;
	if (desktop != nullptr) {
		desktop->Trigger();
	}
}

void zxUserInterfaceLocal::CallStartup() {
	if (desktop != nullptr) {
		desktop->RunScript(ON_STARTUP);
	}
}

namespace {

void RecurseSetKeyBindingNames(zxDict &state, zxWindow *win) {
	zxWinVar *v = win->GetWinVarByName("bind");
	if (v != nullptr) {
		// The name of the window's "bind" variable serves twice: as the binding whose keys are
		// looked up and as the state key that receives their text.
		state.Set(v->GetName(), zxKeyInput::KeysFromBinding(v->GetName()));
	}
	for (int i = 0; i < win->GetChildCount(); i++) {
		zxWindow *child = win->GetChild(i);
		if (child != nullptr) {
			RecurseSetKeyBindingNames(state, child);
		}
	}
}

} // namespace

void zxUserInterfaceLocal::SetKeyBindingNames() {
	if (desktop != nullptr) {
		RecurseSetKeyBindingNames(state, desktop);
	}
}

// A menu follows r_scaleMenusTo43 when that is on, unless it carries the flag that forbids it. In
// the other cases only an explicit WIN_SCALETO43 counts. The cast requires that the interface
// passed in is a zxUserInterfaceLocal.
bool zxUserInterfaceLocal::IsUserInterfaceScaledTo43(const zxUserInterface *ui) {
	const zxUserInterfaceLocal *gui = static_cast<const zxUserInterfaceLocal *>(ui);
	if (gui == nullptr || gui->desktop == nullptr) {
		return false;
	}
	const unsigned int f = gui->desktop->GetFlags();
	if ((f & WIN_MENUGUI) && cvarSystem->GetCVarBool("r_scaleMenusTo43")) {
		return (f & WIN_NO_SCALETO43) == 0;
	}
	return (f & WIN_SCALETO43) != 0;
}

// Writes the size of the virtual screen and its padding into the state; true only when the values
// were written. Unless forced, an unchanged render size is skipped, so Redraw can call this each
// frame at little cost.
bool zxUserInterfaceLocal::MaybeSetAnchorWinRegs(bool force) {
	if (desktop == nullptr || renderSystem == nullptr) {
		return false;
	}
	int w = 0, h = 0;
	renderSystem->GetGLSettings(w, h);
	if (w <= 0 || h <= 0 || (!force && w == lastGlWidth && h == lastGlHeight)) {
		return false;
	}
	lastGlWidth = w;
	lastGlHeight = h;
	const float A = desktop->forceAspectWidth, B = desktop->forceAspectHeight;
	const float r = static_cast<float>(w) / static_cast<float>(h);
	float width, height, horPad = 0.0f, vertPad = 0.0f;
	// The side that has room to spare grows and the other keeps its size. With 640 x 480 as the
	// forced aspect, 1920 x 1080 gives a width of 853.3 and a horPad of 106.7; 1280 x 1024 gives a
	// height of 512 and a vertPad of 16.
	if (r >= 4.0f / 3.0f) {
		width = B * r;
		height = B;
		horPad = (width - A) * 0.5f;
	} else {
		width = A;
		height = A / r;
		vertPad = (height - B) * 0.5f;
	}
	SetStateFloat("aspectRatio", r);
	SetStateFloat("width", width);
	SetStateFloat("height", height);
	SetStateFloat("horPad", horPad);
	SetStateFloat("vertPad", vertPad);
	return true;
}

void zxUserInterfaceLocal::Translate(const char *fontName) {
	if (desktop == nullptr) {
		return;
	}
	// Only notes the font for the next Redraw. A null or empty name withdraws the request.
	translateFont = fontName != nullptr && fontName[0] != '\0' ? uiManagerLocal.GetDC()->FindFont(fontName) : -1;
}

bool zxUserInterfaceLocal::InitFromFile(const char *qpath, bool rebuild, bool cache) {
	if (qpath == nullptr || qpath[0] == '\0') {
		return false;
	}
	// Read through the file system and parsed from memory: the parser's messages then name
	// the file as the game data does.
	void *buffer = nullptr;
	timeStamp = 0;
	// A file that cannot be read still goes on to Load, whose parser then has no source, and Load
	// builds the "Invalid GUI" desktop.
	const int length = fileSystem != nullptr ? fileSystem->ReadFile(qpath, &buffer, &timeStamp) : -1;
	zxParser parser(GUI_PARSER_FLAGS);
	if (length >= 0 && buffer != nullptr) {
		parser.LoadMemory(static_cast<const char *>(buffer), length, qpath);
	}
	const bool loaded = Load(qpath, parser, rebuild);
	// The parser reads straight from the buffer, so it has to let go of the text before the buffer
	// is freed.
	parser.FreeSource();
	if (buffer != nullptr) {
		fileSystem->FreeFile(buffer);
	}
	return loaded;
}

bool zxUserInterfaceLocal::InitFromMemory(const char *qpath, const char *text, int length, bool rebuild) {
	if (qpath == nullptr || qpath[0] == '\0') {
		return false;
	}
	zxParser parser(GUI_PARSER_FLAGS);
	// There is no file time for text from memory, so Reload treats a file of that name with any
	// later time as changed.
	timeStamp = 0;
	parser.LoadMemory(text, length, qpath);
	return Load(qpath, parser, rebuild);
}

// Builds the window tree from the parser's source. True means that the source could be read, not
// that each windowDef in it was parsed. Only then does the GUI join the manager's list, which is
// why Touch and FindGui delete a GUI that failed. With rebuild false the present desktop and
// window names are kept and parsed into.
bool zxUserInterfaceLocal::Load(const char *qpath, zxParser &parser, bool rebuild) {
	loading = true;
	if (rebuild) {
		// The old tree goes before the arena is put in use for the new one, because FreeTree
		// resets that same arena.
		FreeTree();
		windowNames.clear();
		numWindowNames = 0;
	}
	// Everything the parse makes lives in the arena until the tree is rebuilt.
	zxGuiArenaScope scope(&arena);
	if (desktop == nullptr) {
		desktop = new zxWindow(this);
	}
	source = qpath;
	state.Set("text", "Test Text!");

	bool loaded = false;
	if (parser.IsLoaded()) {
		zxToken token;
		while (parser.ReadToken(&token)) {
			// Tokens outside a windowDef are skipped, and each windowDef at the top level is
			// parsed into the same desktop.
			if (token.Icmp("windowDef") != 0) {
				continue;
			}
			desktop->SetDC(uiManagerLocal.GetDC());
			if (desktop->Parse(&parser, rebuild)) {
				desktop->SetFlag(WIN_DESKTOP);
				desktop->FixupParms();
			}
			// A file nested past the limit is not read further.
			if (zxGuiParseDepth::Aborted()) {
				break;
			}
		}
		state.Set("name", qpath);
		interactive = desktop->Interactive();
		uiManagerLocal.AddGui(this);
		translateFont = -1;
		loaded = true;
	} else {
		desktop->SetDC(uiManagerLocal.GetDC());
		desktop->SetFlag(WIN_DESKTOP);
		desktop->name = "Desktop";
		desktop->text = va("Invalid GUI: %s", qpath);
		desktop->rect = zxRectangle(0.0f, 0.0f, 640.0f, 480.0f);
		desktop->drawRect = desktop->rect.data;
		desktop->foreColor = zxVec4(1.0f, 1.0f, 1.0f, 1.0f);
		desktop->backColor = zxVec4(0.0f, 0.0f, 0.0f, 1.0f);
		desktop->SetupFromState();
		common->Warning("Couldn't load gui: '%s'", qpath);
	}
	loading = false;
	return loaded;
}

uint64_t zxUserInterfaceLocal::WindowNameHash(const char *name, size_t length) {
	// Names equal without regard to case hash equally (a few others may meet: the filter
	// then searches the tree for nothing); never 0, the empty slot.
	const uint64_t h = zxKeywordTable::Hash(name, length);
	return h != 0 ? h : 1;
}

// Adds a hash to an open-addressed set that is kept at most half full, so a probe always meets an
// empty slot and ends. With 64 slots the 32nd name still fits, and the next one doubles the table
// to 128. The size stays a power of two, which the mask needs. A hash already present is not
// counted again.
void zxUserInterfaceLocal::NoteWindowName(uint64_t h) {
	if (static_cast<size_t>(numWindowNames + 1) * 2 > windowNames.size()) {
		std::vector<uint64_t> old;
		old.swap(windowNames);
		windowNames.assign(old.empty() ? 64 : old.size() * 2, 0);
		const size_t mask = windowNames.size() - 1;
		// Slots depend on the mask, so each hash is placed anew; they are all different, so
		// looking for an empty slot is enough.
		for (const uint64_t k : old) {
			if (k != 0) {
				size_t i = static_cast<size_t>(k) & mask;
				while (windowNames[i] != 0) {
					i = (i + 1) & mask;
				}
				windowNames[i] = k;
			}
		}
	}
	const size_t mask = windowNames.size() - 1;
	for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
		if (windowNames[i] == h) {
			return;
		}
		if (windowNames[i] == 0) {
			windowNames[i] = h;
			numWindowNames++;
			return;
		}
	}
}

// False is certain: no window of that name was noted. True may come from another name with the
// same hash, so the caller still has to search.
bool zxUserInterfaceLocal::MayHaveWindowName(uint64_t h) const {
	// With no slots the mask would have all bits set and the first probe would read outside the
	// table.
	if (windowNames.empty()) {
		return false;
	}
	const size_t mask = windowNames.size() - 1;
	for (size_t i = static_cast<size_t>(h) & mask; windowNames[i] != 0; i = (i + 1) & mask) {
		if (windowNames[i] == h) {
			return true;
		}
	}
	return false;
}

size_t zxUserInterfaceLocal::Size() {
	size_t sz = sizeof(*this) + state.Allocated() + source.Allocated();
	if (desktop != nullptr) {
		sz += desktop->Allocated();
	}
	return sz;
}

// [SECTION] List GUIs

zxListGUI *zxUserInterfaceManagerLocal::AllocListGUI() const {
	return new zxListGUILocal;
}

// [SECTION] Manager

void zxUserInterfaceManagerLocal::Init() {
	screenRect = zxRectangle(0.0f, 0.0f, 640.0f, 480.0f);
	dc.Init();
}

void zxUserInterfaceManagerLocal::Shutdown() {
	// Each GUI's destructor calls back into Forget, so the GUIs are deleted from a copy, with the
	// manager's own lists already empty. The device context is shut down last, after the windows
	// that refer to it are gone.
	zxList<zxUserInterfaceLocal *> all = guis;
	all.Append(demoGuis);
	guis.Clear();
	demoGuis.Clear();
	all.DeleteContents(true);
	dc.Shutdown();
}

void zxUserInterfaceManagerLocal::Touch(const char *name) {
	// A successful load has already put the GUI in the manager's list, so the pointer can be
	// dropped here.
	zxUserInterface *gui = Alloc();
	if (!gui->InitFromFile(name, true, true)) {
		delete gui;
	}
}

void zxUserInterfaceManagerLocal::WritePrecacheCommands(zxFile *f) {
	for (int i = 0; i < guis.Num(); i++) {
		char line[1024];
		zxStr::snPrintf(line, sizeof(line), "touchGui %s\n", guis[i]->Name());
		// The line is passed as an argument, not as the format, so a percent sign in a file name
		// is printed as it stands.
		common->Printf("%s", line);
		if (f != nullptr) {
			f->Printf("%s", line);
		}
	}
}

// First half of a level change: GUIs other than menus lose their references, and those that
// FindGui hands out again during the load regain theirs. EndLevelLoad then deletes what is still
// at zero.
void zxUserInterfaceManagerLocal::BeginLevelLoad() {
	for (int i = 0; i < guis.Num(); i++) {
		zxWindow *desktop = guis[i]->GetDesktop();
		if (desktop == nullptr || (desktop->GetFlags() & WIN_MENUGUI) == 0) {
			guis[i]->ClearRefs();
		}
	}
}

void zxUserInterfaceManagerLocal::EndLevelLoad() {
	for (int i = 0; i < guis.Num(); i++) {
		if (guis[i]->GetRefs() != 0) {
			continue;
		}
		bool used = false;
		const int numMaterials = declManager != nullptr ? declManager->GetNumDecls(DECL_MATERIAL) : 0;
		for (int j = 0; j < numMaterials && !used; j++) {
			const zxMaterial *mat = static_cast<const zxMaterial *>(declManager->DeclByIndex(DECL_MATERIAL, j, false));
			// A material can hold a GUI without a reference being counted, so GUIs found in one
			// are kept.
			used = mat != nullptr && mat->GlobalGui() == guis[i];
		}
		if (!used) {
			zxUserInterfaceLocal *gui = guis[i];
			guis.RemoveIndex(i);
			delete gui;
			// The next GUI has moved into the freed index. Without the step back, removing index 2
			// would leave the one that was at 3 unchecked.
			i--;
		}
	}
	Sys_SetInteractiveIngameGuiActive(false, nullptr);
}

void zxUserInterfaceManagerLocal::Reload(bool all) {
	for (int i = 0; i < guis.Num(); i++) {
		zxUserInterfaceLocal *gui = guis[i];
		if (!all) {
			time_t ts = 0;
			// No buffer is passed, so only the file's time is asked for. The time starts at 0, so
			// if none is filled in the GUI is left as it is.
			fileSystem->ReadFile(gui->GetSourceFile(), nullptr, &ts);
			if (ts <= gui->GetTimeStamp()) {
				continue;
			}
		}
		// The name is the GUI's own source, which the reload replaces.
		const zxStr name = gui->GetSourceFile();
		// The GUI object stays the same, so pointers to it remain valid, but its windows are made
		// anew.
		gui->InitFromFile(name.c_str(), true, true);
		common->Printf("reloading %s.\n", name.c_str());
	}
}

void zxUserInterfaceManagerLocal::ListGuis() const {
	common->Printf("\n   size   refs   name\n");
	size_t total = 0;
	int copies = 0;
	int unique = 0;
	for (int i = 0; i < guis.Num(); i++) {
		zxUserInterfaceLocal *gui = guis[i];
		const size_t sz = gui->Size();
		total += sz;
		if (gui->IsInteractive()) {
			unique++;
		} else {
			copies++;
		}
		common->Printf("%6.1fk %4i (%s) %s ( %i transitions )\n", sz / 1024.0f, gui->GetRefs(),
					   gui->IsInteractive() ? "unique" : "copy", gui->GetSourceFile(), 0);
	}
	common->Printf("===========\n  %i total Guis ( %i copies, %i unique ), %.2f total Mbytes", guis.Num(), copies,
				   unique, total / (1024.0f * 1024.0f));
}

// Tells only that the file opens; its contents are not parsed.
bool zxUserInterfaceManagerLocal::CheckGui(const char *qpath) const {
	zxFile *file = fileSystem->OpenFileRead(qpath, true, nullptr);
	if (file == nullptr) {
		return false;
	}
	fileSystem->CloseFile(file);
	return true;
}

// The reference count is not looked at: a shared GUI is destroyed for its other holders too.
void zxUserInterfaceManagerLocal::DeAlloc(zxUserInterface *gui) {
	for (int i = 0; i < guis.Num(); i++) {
		if (guis[i] == gui) {
			guis.RemoveIndex(i);
			delete static_cast<zxUserInterfaceLocal *>(gui);
			return;
		}
	}
}

// Only the first GUI of that file name is considered for sharing. If it takes input, a plain
// request gets a newly loaded one, or null without autoLoad; forceNOTUnique shares it all the same
// and also overrules needUnique.
zxUserInterface *zxUserInterfaceManagerLocal::FindGui(const char *qpath, bool autoLoad, bool needUnique,
													  bool forceNOTUnique) {
	if (qpath == nullptr) {
		return nullptr;
	}
	for (int i = 0; i < guis.Num(); i++) {
		zxUserInterfaceLocal *gui = guis[i];
		if (zxStr::Icmp(gui->GetSourceFile(), qpath) != 0) {
			continue;
		}
		if (forceNOTUnique || (!needUnique && !gui->IsInteractive())) {
			gui->AddRef();
			return gui;
		}
		// A private copy was asked for, or the first of that name takes input.
		break;
	}
	if (!autoLoad) {
		return nullptr;
	}
	zxUserInterfaceLocal *gui = new zxUserInterfaceLocal;
	if (!gui->InitFromFile(qpath, true, true)) {
		delete gui;
		return nullptr;
	}
	gui->SetUniqued(forceNOTUnique ? false : needUnique);
	return gui;
}
