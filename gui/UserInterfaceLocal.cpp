// The GUI object's loading and state, and the GUI manager: sharing, copies, reloads, level
// loads, listing and precache lines.

#include "gui/UserInterfaceLocal.h"

#include <cstdlib>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "gui/ListGUIRows.h"
#include "gui/Window.h"
#include "renderer/Material.h"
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
}

namespace {
const int GUI_PARSER_FLAGS =
	LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWMULTICHARLITERALS | LEXFL_ALLOWBACKSLASHSTRINGCONCAT;
static_assert(GUI_PARSER_FLAGS == 6156, "the GUI files' lexer flags");
} // namespace

// [SECTION] GUI object

zxUserInterfaceLocal::zxUserInterfaceLocal() {
}

zxUserInterfaceLocal::~zxUserInterfaceLocal() {
	uiManagerLocal.Forget(this);
	delete desktop;
}

const char *zxUserInterfaceLocal::Comment() const {
	return desktop != nullptr ? desktop->GetComment() : "";
}

const char *zxUserInterfaceLocal::HandleEvent(const sysEvent_t *event, int t, bool *updateVisuals) {
	time = t;
	return "";
}

const char *zxUserInterfaceLocal::Activate(bool activate, int t) {
	time = t;
	active = activate;
	activateStr.Clear();
	return activateStr.c_str();
}

void zxUserInterfaceLocal::Translate(const char *fontName) {
	if (desktop == nullptr) {
		return;
	}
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
	const int length = fileSystem != nullptr ? fileSystem->ReadFile(qpath, &buffer, &timeStamp) : -1;
	zxParser parser(GUI_PARSER_FLAGS);
	if (length >= 0 && buffer != nullptr) {
		parser.LoadMemory(static_cast<const char *>(buffer), length, qpath);
	}
	const bool loaded = Load(qpath, parser, rebuild);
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
	timeStamp = 0;
	parser.LoadMemory(text, length, qpath);
	return Load(qpath, parser, rebuild);
}

bool zxUserInterfaceLocal::Load(const char *qpath, zxParser &parser, bool rebuild) {
	loading = true;
	if (rebuild) {
		delete desktop;
		windowNames.clear();
		desktop = new zxWindow(this);
	} else if (desktop == nullptr) {
		desktop = new zxWindow(this);
	}
	source = qpath;
	state.Set("text", "Test Text!");

	bool loaded = false;
	if (parser.IsLoaded()) {
		zxToken token;
		while (parser.ReadToken(&token)) {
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

namespace {
std::string LowerKey(const char *name) {
	std::string key(name);
	for (char &c : key) {
		if (c >= 'A' && c <= 'Z') {
			c = static_cast<char>(c + 32);
		}
	}
	return key;
}
} // namespace

void zxUserInterfaceLocal::NoteWindowName(const char *name) {
	windowNames.insert(LowerKey(name));
}

bool zxUserInterfaceLocal::MayHaveWindowName(const char *name) const {
	return windowNames.count(LowerKey(name)) != 0;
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
	return new zxListGUIRows;
}

// [SECTION] Manager

void zxUserInterfaceManagerLocal::Init() {
	screenRect = zxRectangle(0.0f, 0.0f, 640.0f, 480.0f);
	dc.Init();
}

void zxUserInterfaceManagerLocal::Shutdown() {
	zxList<zxUserInterfaceLocal *> all = guis;
	guis.Clear();
	all.DeleteContents(true);
	dc.Shutdown();
}

void zxUserInterfaceManagerLocal::Touch(const char *name) {
	zxUserInterface *gui = Alloc();
	if (!gui->InitFromFile(name, true, true)) {
		delete gui;
	}
}

void zxUserInterfaceManagerLocal::WritePrecacheCommands(zxFile *f) {
	for (int i = 0; i < guis.Num(); i++) {
		char line[1024];
		zxStr::snPrintf(line, sizeof(line), "touchGui %s\n", guis[i]->Name());
		common->Printf("%s", line);
		if (f != nullptr) {
			f->Printf("%s", line);
		}
	}
}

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
			used = mat != nullptr && mat->GlobalGui() == guis[i];
		}
		if (!used) {
			zxUserInterfaceLocal *gui = guis[i];
			guis.RemoveIndex(i);
			delete gui;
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
			fileSystem->ReadFile(gui->GetSourceFile(), nullptr, &ts);
			if (ts <= gui->GetTimeStamp()) {
				continue;
			}
		}
		// The name is the GUI's own source, which the reload replaces.
		const zxStr name = gui->GetSourceFile();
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

bool zxUserInterfaceManagerLocal::CheckGui(const char *qpath) const {
	zxFile *file = fileSystem->OpenFileRead(qpath, true, nullptr);
	if (file == nullptr) {
		return false;
	}
	fileSystem->CloseFile(file);
	return true;
}

void zxUserInterfaceManagerLocal::DeAlloc(zxUserInterface *gui) {
	for (int i = 0; i < guis.Num(); i++) {
		if (guis[i] == gui) {
			guis.RemoveIndex(i);
			delete static_cast<zxUserInterfaceLocal *>(gui);
			return;
		}
	}
}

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
