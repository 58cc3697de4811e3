// Dear ImGui over the client's game window: the context and its SDL2 and OpenGL2 back ends,
// the frame gate, the event filter, the cursor rule, the mask of open windows, the styles and
// the user style file, the font scale, the two overlays and the tooltips.
//
// After a failed Init there is no context, and every hook returns at once: the mask stays
// empty, so the platform layer sees no window, no event is taken and the cursor is never asked.

#include "sys/ImGuiHooks.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_sdl.h>

#include <cmath>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/Session.h"
#include "gui/UserInterface.h"
#include "renderer/RenderSystem.h"
#include "sys/ImGuiStyle.h"
#include "sys/Sys.h"
#include "zxlib/LangDict.h"
#include "zxlib/Str.h"

// Runs Dear ImGui on top of the game's own frame and decides who gets input and cursor. OpenWindow
// and CloseWindow keep the bit mask openImguiWindows, and that mask drives the rest: NewFrame
// builds a frame while a bit is set or the info overlay is open, ProcessEvent takes input only
// then, and ShouldShowCursor answers from it. EndFrame renders the built frame after putting
// OpenGL into the state the back end expects. Init must come first; styles live in the ImGui
// context, with a separate user copy that is read from and written to a file.
extern const char ProggyVector_compressed_data_base85[];

// Negative means automatic, worked out in GetScale; 0 and above are taken as given. Its modified
// flag is what makes NewFrame rebuild the font.
zxCVar imgui_scale("imgui_scale", "-1.0", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_NEW,
				   "factor to scale ImGUI menus by (-1: auto)");
zxCVar imgui_style("imgui_style", "0", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_NEW,
				   "Which ImGui style to use. 0: Norv theme, 1: Default ImGui theme, 2: User theme", 0, 2);

namespace {

// The style functions and overlays test this pointer, not imgui_initialized, because Init already
// sets styles before it has finished.
ImGuiContext *imguiCtx = nullptr;
SDL_Window *sdlWindow = nullptr;
bool imgui_initialized = false;
// True from ImGui::NewFrame until EndFrame renders; it keeps the two calls paired when the game
// calls them unevenly.
bool haveNewFrame = false;
// One bit per open window, with the values of Q8ImGuiWindow.
int openImguiWindows = 0;
// The user's saved style, kept apart from the current one so that switching styles does not lose
// it.
ImGuiStyle userStyle;
// What the current and the user style hold beyond the members of this Dear ImGui version.
KP::ImGuiStyleExtra userStyleExtra;
KP::ImGuiStyleExtra currentStyleExtra;
// Set by ProcessEvent and cleared by EndFrame, so it tells the warning overlay of a press since
// the last rendered frame.
bool hadKeyDownEvent = false;
bool keybindModeEnabled = false;
// The right button is held over the game; ShouldShowCursor hides the cursor meanwhile.
bool rmbPressed = false;

zxStr warningOverlayText;
// ImGui's clock starts at 0, so -100 already counts as older than the 4 seconds an overlay lasts:
// nothing shows at start-up.
double warningOverlayStartTime = -100.0;
ImVec2 warningOverlayStartPos;
zxStr infoOverlayText;
double infoOverlayStartTime = -100.0;
ImVec2 infoOverlayStartPos;
bool infoOverlayOpen = false;

const float FONT_PIXELS = 18.0f;
// A font below a few pixels or above what one atlas texture holds makes Dear ImGui assert.
const float MIN_FONT_PIXELS = 4.0f;
const float MAX_FONT_PIXELS = 128.0f;

// The overlays' window: no title, no frame interaction, sized to the text.
const ImGuiWindowFlags OVERLAY_FLAGS = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
									   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
									   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs;

// Files of the hooks live in the configuration folder only; none without one.
zxStr ConfigFile(const char *name) {
	zxStr path = cvarSystem->GetCVarString("fs_configpath");
	// The empty string goes back to the caller, which takes it as having no file; without this
	// test the name would end up in the root folder.
	if (path.IsEmpty()) {
		return path;
	}
	path += "/";
	path += name;
	return path;
}

float Distance(const ImVec2 &a, const ImVec2 &b) {
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}

// The DPI rule: multiples of 0.5 of 96 DPI, 1 when the display does not say.
float ScaleForDPI(float dpi) {
	const float s = dpi / 96.0f;
	// Written as a negated comparison so that a NaN also ends in 1.
	if (!(s > 0.0f)) {
		return 1.0f;
	}
	// Rounds to the nearest half: 120 DPI is 1.25, doubled 2.5, rounded 3, so 1.5; 110 DPI gives
	// 1.
	return std::round(2.0f * s) * 0.5f;
}

void LoadFont() {
	ImGuiIO &io = ImGui::GetIO();
	// Drops the font of the former scale; otherwise each change of scale would add one more to the
	// atlas.
	io.Fonts->Clear();
	ImFontConfig config;
	zxStr::Copynz(config.Name, "ProggyVector", static_cast<int>(sizeof(config.Name)));
	// Scale 1.5 gives 27 pixels; scale 0 is raised to 4 and scale 10, which would be 180, is cut
	// to 128.
	float pixels = std::round(FONT_PIXELS * Q8::ImGuiHooks::GetScale());
	pixels = pixels < MIN_FONT_PIXELS ? MIN_FONT_PIXELS : (pixels > MAX_FONT_PIXELS ? MAX_FONT_PIXELS : pixels);
	io.Fonts->AddFontFromMemoryCompressedBase85TTF(ProggyVector_compressed_data_base85, pixels, &config);
	// The back end uploads the new atlas in its next frame.
	ImGui_ImplOpenGL2_DestroyFontsTexture();
}

// An overlay shows from now and from where the mouse is; false without a context.
bool StartOverlay(const char *text, zxStr &overlayText, double &startTime, ImVec2 &startPos) {
	if (imguiCtx == nullptr) {
		return false;
	}
	overlayText = text;
	startTime = ImGui::GetTime();
	startPos = ImGui::GetIO().MousePos;
	return true;
}

void DrawWarningOverlay() {
	const double now = ImGui::GetTime();
	const float fontSize = ImGui::GetFontSize();
	const ImGuiIO &io = ImGui::GetIO();
	// Any one of three things ends the warning: 4 seconds, a mouse move of more than 4 font
	// heights (72 pixels at size 18), or a press.
	if (now - warningOverlayStartTime > 4.0 || Distance(io.MousePos, warningOverlayStartPos) > 4.0f * fontSize ||
		hadKeyDownEvent) {
		// Set far into the past so that the warning stays gone once the mouse is back or the key
		// flag is cleared.
		warningOverlayStartTime = -100.0;
		return;
	}
	const ImGuiViewport *viewport = ImGui::GetMainViewport();
	ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
	ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1.0f, 0.4f, 0.4f, 0.6f));
	ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2.0f * fontSize, 2.0f * fontSize));
	if (ImGui::Begin("WarningOverlay", nullptr, OVERLAY_FLAGS)) {
		ImDrawList *draw = ImGui::GetWindowDrawList();
		const ImVec2 origin = ImGui::GetWindowPos();
		// Places the sign relative to the window's corner, one font height in, and rounds to whole
		// pixels to keep the lines sharp.
		const auto at = [&](float x, float y) {
			return ImVec2(std::round(origin.x + fontSize + x), std::round(origin.y + fontSize + y));
		};
		const ImU32 colour = ImGui::GetColorU32(ImVec4(0.1f, 0.1f, 0.1f, 1.0f));
		draw->AddTriangle(at(0, 40), at(40, 40), at(20, 0), colour, 4.0f);
		draw->AddLine(at(20, 12), at(20, 28), colour, 3.0f);
		draw->AddCircleFilled(at(20, 33), 2.0f, colour, 6);
		// The sign is 40 units wide and drawn without taking up layout space, so the text is moved
		// aside by hand.
		ImGui::Indent(40.0f);
		ImGui::TextUnformatted(warningOverlayText.c_str());
		ImGui::Unindent(40.0f);
	}
	// ImGui wants End even when Begin returned false, and the two pops must match the pushes
	// above.
	ImGui::End();
	ImGui::PopStyleVar();
	ImGui::PopStyleColor();
}

void DrawInfoOverlay() {
	const double now = ImGui::GetTime();
	const float fontSize = ImGui::GetFontSize();
	if (now - infoOverlayStartTime > 4.0) {
		infoOverlayOpen = false;
		return;
	}
	// More patient than the warning: it bears 10 font heights of mouse movement and does not end
	// on a key press.
	if (Distance(ImGui::GetIO().MousePos, infoOverlayStartPos) > 10.0f * fontSize) {
		infoOverlayOpen = false;
		infoOverlayStartTime = -100.0;
		return;
	}
	const ImGuiViewport *viewport = ImGui::GetMainViewport();
	ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + fontSize, viewport->WorkPos.y + fontSize), ImGuiCond_Always,
							ImVec2(0.0f, 0.0f));
	ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.4f, 0.4f, 0.4f, 0.6f));
	if (ImGui::Begin("InfoOverlay", nullptr, OVERLAY_FLAGS)) {
		ImGui::TextUnformatted(infoOverlayText.c_str());
	}
	ImGui::End();
	ImGui::PopStyleColor();
}

void DrawWindows() {
	if ((openImguiWindows & Q8_ImGuiWin_Settings) != 0 && imguiWindows != nullptr) {
		imguiWindows->DrawSettingsMenu();
	}
	if ((openImguiWindows & Q8_ImGuiWin_Demo) != 0) {
		// ImGui clears this when the user clicks the demo window's close box; the bit is then
		// dropped from the mask.
		bool open = true;
		ImGui::ShowDemoWindow(&open);
		if (!open && (openImguiWindows & Q8_ImGuiWin_Demo) != 0) {
			openImguiWindows &= ~Q8_ImGuiWin_Demo;
		}
	}
	if ((openImguiWindows & Q8_ImGuiWin_AnyEditor) != 0 && imguiWindows != nullptr) {
		imguiWindows->DrawToolWindows();
	}
	if ((openImguiWindows & Q8_ImGuiWin_ServerBrowser) != 0 && imguiWindows != nullptr) {
		imguiWindows->DrawServerBrowser();
		imguiWindows->DrawCreateServer();
		imguiWindows->DrawPlayerSetup();
	}
}

// The ARB vertex-buffer binding, looked up once.
PFNGLBINDBUFFERARBPROC BindBuffer() {
	static const auto bind = reinterpret_cast<PFNGLBINDBUFFERARBPROC>(SDL_GL_GetProcAddress("glBindBufferARB"));
	return bind;
}

// The fixed-function state Dear ImGui's OpenGL2 back end draws with: no vertex or fragment
// programs, no bound vertex buffer, no texture target enabled on any unit, unit 0 selected.
// Returns the array buffer to bind again afterwards.
GLint PrepareGLState() {
	if (glConfig.ARBVertexProgramAvailable) {
		glDisable(GL_VERTEX_PROGRAM_ARB);
	}
	if (glConfig.ARBFragmentProgramAvailable) {
		glDisable(GL_FRAGMENT_PROGRAM_ARB);
	}
	GLint arrayBuffer = 0;
	// The old binding is read before 0 is bound: with a buffer bound, the back end's vertex
	// pointers would be taken as offsets into it.
	if (glConfig.ARBVertexBufferObjectAvailable && BindBuffer() != nullptr) {
		glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &arrayBuffer);
		BindBuffer()(GL_ARRAY_BUFFER_ARB, 0);
	}
	// Counts down so that unit 0 is selected last and stays selected: with 4 units the order is 3,
	// 2, 1, 0.
	for (int unit = glConfig.maxTextureUnits - 1; unit >= 0; unit--) {
		if (imguiSelectTexture != nullptr) {
			imguiSelectTexture(unit);
		} else if (unit != 0) {
			// Without a way to select units only one pass is made, and it acts on whichever unit
			// is current.
			continue;
		}
		glDisable(GL_TEXTURE_2D);
		if (glConfig.texture3DAvailable) {
			glDisable(GL_TEXTURE_3D);
		}
		if (glConfig.cubeMapAvailable) {
			glDisable(GL_TEXTURE_CUBE_MAP);
		}
	}
	return arrayBuffer;
}

void RestoreGLState(GLint arrayBuffer) {
	// A nonzero value can only come from PrepareGLState having used BindBuffer, so the function
	// pointer is not null here.
	if (arrayBuffer != 0) {
		BindBuffer()(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(arrayBuffer));
	}
}

bool IsFunctionKey(SDL_Keycode key) {
	return key >= SDLK_F1 && key <= SDLK_F12;
}

// The cursor shows over the empty bars beside a menu drawn in a 4:3 area.
bool MouseOverMenuBars() {
	const float width = glConfig.winWidth;
	const float height = glConfig.winHeight;
	if (!(width > 0.0f) || !(height > 0.0f)) {
		return false;
	}
	const ImVec2 mouse = ImGui::GetIO().MousePos;
	const float aspect = width / height;
	const float ratio = 4.0f / 3.0f;
	// 1920x1080 has aspect 1.78, so each side bar is (1 - 0.75) * 1920 / 2 = 240 wide. Aspects
	// from 1.24 to 1.4, such as 1280x1024, count as having no bars.
	if (aspect > 1.4f) {
		const float bar = (1.0f - ratio / aspect) * width * 0.5f;
		return mouse.x <= bar || mouse.x >= width - bar;
	}
	// Taller than 4:3: the bars lie above and below, so the same sum is done on the height.
	if (aspect < 1.24f) {
		const float bar = (1.0f - aspect / ratio) * height * 0.5f;
		return mouse.y <= bar || mouse.y >= height - bar;
	}
	return false;
}

} // namespace

namespace Q8 {
namespace ImGuiHooks {

// EndFrame draws through this pointer, so another function can be put in place of the OpenGL2 back
// end's.
void (*renderDrawData)(ImDrawData *drawData) = ImGui_ImplOpenGL2_RenderDrawData;

bool Init(SDL_Window *window, void *glContext) {
	common->Printf("Initializing ImGui\n");
	sdlWindow = window;
	IMGUI_CHECKVERSION();
	imguiCtx = ImGui::CreateContext();
	if (imguiCtx == nullptr) {
		common->Warning("Failed to create ImGui Context!\n");
		return false;
	}
	ImGuiIO &io = ImGui::GetIO();
	io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
	// Dear ImGui keeps the pointer for the context's life.
	static zxStr iniPath;
	iniPath = ConfigFile("imgui.ini");
	io.IniFilename = iniPath.IsEmpty() ? nullptr : iniPath.c_str();

	SetImGuiStyle(Norv);
	// The user style starts as a copy of the Norv style, so it holds usable values even when no
	// file can be read.
	userStyle = ImGui::GetStyle();
	userStyleExtra = currentStyleExtra;
	const bool haveUserStyle = KP::ReadImGuiStyle(userStyle, userStyleExtra, GetUserStyleFilename());
	// With style 2 chosen but no file read, neither branch applies and the Norv style set above
	// stays.
	if (haveUserStyle && imgui_style.GetInteger() == 2) {
		ImGui::GetStyle() = userStyle;
		currentStyleExtra = userStyleExtra;
	} else if (imgui_style.GetInteger() == 1) {
		SetImGuiStyle(ImGui_Default);
	}
	// Marks the scale as changed so that the first NewFrame loads the font; nothing else in Init
	// does.
	imgui_scale.SetModified();

	if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext)) {
		ImGui::DestroyContext(imguiCtx);
		imguiCtx = nullptr;
		common->Warning("Failed to initialize ImGui SDL platform backend!\n");
		return false;
	}
	if (!ImGui_ImplOpenGL2_Init()) {
		// Undone in reverse order: the platform back end was set up inside the context, so it goes
		// before the context does.
		ImGui_ImplSDL2_Shutdown();
		ImGui::DestroyContext(imguiCtx);
		imguiCtx = nullptr;
		common->Warning("Failed to initialize ImGui OpenGL renderer backend!\n");
		return false;
	}

	const char *binding = zxKeyInput::GetBinding(K_F10);
	// F10 is bound only when it is free; a binding the user made is left alone and merely
	// reported.
	if (binding == nullptr || binding[0] == '\0') {
		zxKeyInput::SetBinding(K_F10, "telvo3Settings");
	} else if (zxStr::Icmp(binding, "telvo3Settings") != 0) {
		common->Printf("... the F10 key is already bound to '%s', otherwise it could be used to open the telvo3 Settings "
					   "Menu\n",
					   binding);
	}
	imgui_initialized = true;
	return true;
}

void Shutdown() {
	if (!imgui_initialized) {
		return;
	}
	common->Printf("Shutting down ImGui\n");
	ImGui_ImplOpenGL2_Shutdown();
	ImGui_ImplSDL2_Shutdown();
	ImGui::DestroyContext(imguiCtx);
	imguiCtx = nullptr;
	imgui_initialized = false;
	haveNewFrame = false;
}

void NewFrame() {
	if (!imgui_initialized) {
		return;
	}
	// The last frame was never ended. It is rendered now, since ImGui does not allow a second
	// NewFrame before Render.
	if (haveNewFrame) {
		EndFrame();
	}
	static int framesAfterAllWindowsClosed = 0;
	if (openImguiWindows != 0 || infoOverlayOpen) {
		framesAfterAllWindowsClosed = 0;
	} else if (framesAfterAllWindowsClosed > 1) {
		return;
	} else {
		framesAfterAllWindowsClosed++;
	}
	// Done before the frame starts, because the font atlas must not change between ImGui::NewFrame
	// and Render.
	if (imgui_scale.IsModified()) {
		imgui_scale.ClearModified();
		LoadFont();
	}
	ImGui_ImplOpenGL2_NewFrame();
	ImGuiIO &io = ImGui::GetIO();
	// The SDL back end sets the cursor again in every frame it may, and each time the window
	// system is called: it may only when the cursor is to show and its shape or visibility
	// changed since it last did.
	static bool cursorWasShown = false;
	static ImGuiMouseCursor cursorShape = ImGuiMouseCursor_None;
	const bool showCursor = ShouldShowCursor();
	// A cursor that was hidden, or whose shape changed, gets one frame in which the back end may
	// set it; later frames forbid it again.
	if (showCursor && (!cursorWasShown || ImGui::GetMouseCursor() != cursorShape)) {
		io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
		cursorShape = ImGui::GetMouseCursor();
	} else {
		io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
	}
	cursorWasShown = showCursor;
	ImGui_ImplSDL2_NewFrame();
	// The back ends go first: they supply the display size, time and input this call works from.
	ImGui::NewFrame();
	haveNewFrame = true;

	DrawWarningOverlay();
	if (infoOverlayOpen) {
		DrawInfoOverlay();
	}
	DrawWindows();
}

void EndFrame() {
	if (!imgui_initialized) {
		return;
	}
	// A window opened since the last NewFrame still gets drawn in this frame. NewFrame can call
	// back here only with haveNewFrame set, so the two do not chase each other.
	if (openImguiWindows != 0 && !haveNewFrame) {
		NewFrame();
	}
	if (!haveNewFrame) {
		return;
	}
	// Cleared before rendering, so the next NewFrame starts afresh and does not end this frame
	// again.
	haveNewFrame = false;
	ImGui::Render();
	const GLint arrayBuffer = PrepareGLState();
	renderDrawData(ImGui::GetDrawData());
	RestoreGLState(arrayBuffer);
	hadKeyDownEvent = false;
}

// True means ImGui keeps the event and the game must not see it; false passes it on, though ImGui
// may have seen it as well.
bool ProcessEvent(const SDL_Event *ev) {
	if (!imgui_initialized || openImguiWindows == 0) {
		return false;
	}
	ImGuiIO &io = ImGui::GetIO();
	if (!io.WantCaptureMouse && (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0) {
		// Held over the game: the mouse turns the view and ImGui sees none of it.
		io.ConfigFlags |= ImGuiConfigFlags_NoMouse;
		rmbPressed = true;
		return false;
	}
	io.ConfigFlags &= ~ImGuiConfigFlags_NoMouse;
	rmbPressed = false;

	const bool used = ImGui_ImplSDL2_ProcessEvent(ev);
	// While a key is being bound, ImGui still gets the event, but the game side gets it too,
	// whatever ImGui wants to capture.
	if (keybindModeEnabled) {
		return false;
	}
	const bool anyFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_AnyWindow);
	// With an ImGui window focused, the controller navigates menus; stick movement and button
	// presses must not move the player too.
	if (anyFocused && (ev->type == SDL_CONTROLLERAXISMOTION || ev->type == SDL_CONTROLLERBUTTONDOWN)) {
		return true;
	}
	switch (ev->type) {
	case SDL_KEYDOWN:
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEWHEEL:
		hadKeyDownEvent = true;
		break;
	case SDL_CONTROLLERBUTTONDOWN:
		hadKeyDownEvent = !anyFocused || hadKeyDownEvent;
		break;
	default:
		break;
	}
	switch (ev->type) {
	case SDL_KEYDOWN:
		// Function keys reach the game even while ImGui has the keyboard, so that a bound key such
		// as F10 still works inside a menu.
		return used && io.WantCaptureKeyboard && !IsFunctionKey(ev->key.keysym.sym);
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEWHEEL:
	case SDL_MOUSEMOTION:
		return used && io.WantCaptureMouse;
	case SDL_TEXTINPUT:
		return used && io.WantCaptureKeyboard;
	// Releases fall through to here and reach the game, so a key pressed before a window opened
	// does not stay stuck down.
	default:
		return false;
	}
}

void SetKeyBindMode(bool enable) {
	keybindModeEnabled = enable;
	// Forgets held keys on both entering and leaving, so none stays down across the change.
	zxKeyInput::ClearStates();
}

bool ShouldShowCursor() {
	if (!imgui_initialized || openImguiWindows == 0) {
		return false;
	}
	zxUserInterface *menu = session != nullptr ? session->GetActiveMenu() : nullptr;
	// In the game proper there is no other cursor, so ImGui's shows unless the right button is
	// turning the view.
	if (menu == nullptr) {
		return !rmbPressed;
	}
	// A game menu is active: ImGui's cursor shows while the mouse is over an ImGui window, and
	// otherwise only over the bars beside the menu.
	if (ImGui::GetIO().WantCaptureMouse) {
		return true;
	}
	if (UI_IsUserInterfaceScaledTo43 == nullptr || !UI_IsUserInterfaceScaledTo43(menu)) {
		return false;
	}
	return MouseOverMenuBars();
}

void OpenWindow(Q8ImGuiWindow win) {
	// A window already open is left as it is, so imguiWindows is told of the opening only once.
	if (!imgui_initialized || (openImguiWindows & win) != 0) {
		return;
	}
	ImGui::SetNextWindowFocus();
	if (win == Q8_ImGuiWin_Settings && imguiWindows != nullptr) {
		imguiWindows->OpenCloseSettingsMenu(true);
	} else if (win == Q8_ImGuiWin_ServerBrowser && imguiWindows != nullptr) {
		imguiWindows->OpenCloseServerBrowser(true);
	}
	openImguiWindows |= win;
}

void CloseWindow(Q8ImGuiWindow win) {
	if ((openImguiWindows & win) == 0) {
		return;
	}
	if (win == Q8_ImGuiWin_Settings && imguiWindows != nullptr) {
		imguiWindows->OpenCloseSettingsMenu(false);
	} else if (win == Q8_ImGuiWin_ServerBrowser && imguiWindows != nullptr) {
		imguiWindows->OpenCloseServerBrowser(false);
	}
	openImguiWindows &= ~win;
}

void ToggleWindow(Q8ImGuiWindow win) {
	if ((openImguiWindows & win) == 0) {
		OpenWindow(win);
	} else if (imguiCtx != nullptr) {
		// An open window that lacks focus is brought to the front first; a second toggle then
		// closes it. Focus on any ImGui window counts, not just on this one.
		if (ImGui::IsWindowFocused(ImGuiFocusedFlags_AnyWindow)) {
			CloseWindow(win);
		} else {
			ImGui::SetNextWindowFocus();
		}
	}
}

int GetOpenWindowsMask() {
	return openImguiWindows;
}

float GetScale() {
	const float scale = imgui_scale.GetFloat();
	// 0 is returned as it is, and LoadFont raises the resulting size to its minimum.
	if (scale >= 0.0f) {
		return scale;
	}
	// A desktop that scales windows itself: ImGui's sizes are already in its units.
	if (glConfig.winWidth != static_cast<float>(glConfig.vidWidth)) {
		return 1.0f;
	}
	int display = sdlWindow != nullptr ? SDL_GetWindowDisplayIndex(sdlWindow) : 0;
	// SDL reports an error as a negative index; the first display stands in for it.
	if (display < 0) {
		display = 0;
	}
	float dpi = 0.0f;
	if (SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) != 0) {
		// ScaleForDPI turns 0 into a scale of 1.
		dpi = 0.0f;
	}
	return ScaleForDPI(dpi);
}

void SetScale(float scale) {
	imgui_scale.SetFloat(scale);
}

ImGuiStyle GetImGuiStyle(Style style) {
	if (style == User) {
		return userStyle;
	}
	// Built from ImGui's defaults, so members the chosen style does not set keep those defaults.
	ImGuiStyle result;
	if (style == Norv) {
		SetNorvStyleColors(&result);
	} else {
		ImGui::StyleColorsDark(&result);
	}
	return result;
}

void SetImGuiStyle(Style style) {
	if (imguiCtx == nullptr) {
		return;
	}
	ImGui::GetStyle() = GetImGuiStyle(style);
	// Both halves of a style are replaced together; extras left over from the former style would
	// otherwise mix with the new one.
	currentStyleExtra = style == User ? userStyleExtra : KP::DefaultStyleExtra();
}

void SetNorvStyleColors(ImGuiStyle *dst) {
	// Null means the current style, which exists only with a context. An own ImGuiStyle can be
	// filled without one.
	if (dst == nullptr) {
		if (imguiCtx == nullptr) {
			return;
		}
		dst = &ImGui::GetStyle();
	}
	ImGuiStyle &s = *dst;
	// Despite the function's name, sizes, padding and rounding are set here too, not just colours.
	s.WindowPadding = ImVec2(8, 8);
	s.WindowRounding = 7;
	s.WindowBorderSize = 1;
	s.ChildRounding = 4;
	s.ChildBorderSize = 1;
	s.PopupRounding = 4;
	s.PopupBorderSize = 1;
	s.FramePadding = ImVec2(5, 2);
	s.FrameRounding = 3;
	s.FrameBorderSize = 1;
	s.ItemSpacing = ImVec2(6, 6);
	s.ItemInnerSpacing = ImVec2(6, 6);
	s.CellPadding = ImVec2(6, 6);
	s.TouchExtraPadding = ImVec2(0, 0);
	s.IndentSpacing = 25;
	s.ScrollbarSize = 11;
	s.ScrollbarRounding = 9;
	s.GrabMinSize = 10;
	s.GrabRounding = 3;
	s.LogSliderDeadzone = 4;
	s.TabRounding = 4;
	s.TabBorderSize = 1;

	// The slots by this Dear ImGui's names: TabActive, TabUnfocused, TabUnfocusedActive and
	// NavHighlight are the selected, dimmed, dimmed-selected tab and the navigation cursor.
	static const struct {
		ImGuiCol slot;
		float r, g, b, a;
	} colours[] = {
		{ ImGuiCol_Text, 0.92f, 0.93f, 0.94f, 1.0f },
		{ ImGuiCol_TextDisabled, 0.50f, 0.52f, 0.54f, 1.0f },
		{ ImGuiCol_WindowBg, 0.14f, 0.14f, 0.16f, 1.0f },
		{ ImGuiCol_ChildBg, 0.16f, 0.16f, 0.18f, 1.0f },
		{ ImGuiCol_PopupBg, 0.18f, 0.18f, 0.20f, 1.0f },
		{ ImGuiCol_Border, 0.28f, 0.29f, 0.30f, 0.60f },
		{ ImGuiCol_BorderShadow, 0.0f, 0.0f, 0.0f, 0.0f },
		{ ImGuiCol_FrameBg, 0.20f, 0.22f, 0.24f, 1.0f },
		{ ImGuiCol_FrameBgHovered, 0.22f, 0.24f, 0.26f, 1.0f },
		{ ImGuiCol_FrameBgActive, 0.24f, 0.26f, 0.28f, 1.0f },
		{ ImGuiCol_TitleBg, 0.14f, 0.14f, 0.16f, 1.0f },
		{ ImGuiCol_TitleBgActive, 0.16f, 0.16f, 0.18f, 1.0f },
		{ ImGuiCol_TitleBgCollapsed, 0.14f, 0.14f, 0.16f, 1.0f },
		{ ImGuiCol_MenuBarBg, 0.20f, 0.20f, 0.22f, 1.0f },
		{ ImGuiCol_ScrollbarBg, 0.16f, 0.16f, 0.18f, 1.0f },
		{ ImGuiCol_ScrollbarGrab, 0.24f, 0.26f, 0.28f, 1.0f },
		{ ImGuiCol_ScrollbarGrabHovered, 0.28f, 0.30f, 0.32f, 1.0f },
		{ ImGuiCol_ScrollbarGrabActive, 0.32f, 0.34f, 0.36f, 1.0f },
		{ ImGuiCol_CheckMark, 0.46f, 0.56f, 0.66f, 1.0f },
		{ ImGuiCol_SliderGrab, 0.36f, 0.46f, 0.56f, 1.0f },
		{ ImGuiCol_SliderGrabActive, 0.40f, 0.50f, 0.60f, 1.0f },
		{ ImGuiCol_Button, 0.24f, 0.34f, 0.44f, 1.0f },
		{ ImGuiCol_ButtonHovered, 0.28f, 0.38f, 0.48f, 1.0f },
		{ ImGuiCol_ButtonActive, 0.32f, 0.42f, 0.52f, 1.0f },
		{ ImGuiCol_Header, 0.24f, 0.34f, 0.44f, 1.0f },
		{ ImGuiCol_HeaderHovered, 0.28f, 0.38f, 0.48f, 1.0f },
		{ ImGuiCol_HeaderActive, 0.32f, 0.42f, 0.52f, 1.0f },
		{ ImGuiCol_Separator, 0.28f, 0.29f, 0.30f, 1.0f },
		{ ImGuiCol_SeparatorHovered, 0.46f, 0.56f, 0.66f, 1.0f },
		{ ImGuiCol_SeparatorActive, 0.46f, 0.56f, 0.66f, 1.0f },
		{ ImGuiCol_ResizeGrip, 0.36f, 0.46f, 0.56f, 1.0f },
		{ ImGuiCol_ResizeGripHovered, 0.40f, 0.50f, 0.60f, 1.0f },
		{ ImGuiCol_ResizeGripActive, 0.44f, 0.54f, 0.64f, 1.0f },
		{ ImGuiCol_TabHovered, 0.28f, 0.38f, 0.48f, 1.0f },
		{ ImGuiCol_Tab, 0.20f, 0.22f, 0.24f, 1.0f },
		{ ImGuiCol_TabActive, 0.24f, 0.34f, 0.44f, 1.0f },
		{ ImGuiCol_TabUnfocused, 0.20f, 0.22f, 0.24f, 1.0f },
		{ ImGuiCol_TabUnfocusedActive, 0.24f, 0.34f, 0.44f, 1.0f },
		{ ImGuiCol_PlotLines, 0.46f, 0.56f, 0.66f, 1.0f },
		{ ImGuiCol_PlotLinesHovered, 0.46f, 0.56f, 0.66f, 1.0f },
		{ ImGuiCol_PlotHistogram, 0.36f, 0.46f, 0.56f, 1.0f },
		{ ImGuiCol_PlotHistogramHovered, 0.40f, 0.50f, 0.60f, 1.0f },
		{ ImGuiCol_TableHeaderBg, 0.20f, 0.22f, 0.24f, 1.0f },
		{ ImGuiCol_TableBorderStrong, 0.28f, 0.29f, 0.30f, 1.0f },
		{ ImGuiCol_TableBorderLight, 0.24f, 0.25f, 0.26f, 1.0f },
		{ ImGuiCol_TableRowBg, 0.20f, 0.22f, 0.24f, 1.0f },
		{ ImGuiCol_TableRowBgAlt, 0.22f, 0.24f, 0.26f, 1.0f },
		{ ImGuiCol_TextSelectedBg, 0.24f, 0.34f, 0.44f, 0.35f },
		{ ImGuiCol_DragDropTarget, 0.46f, 0.56f, 0.66f, 0.90f },
		{ ImGuiCol_NavHighlight, 0.46f, 0.56f, 0.66f, 1.0f },
		{ ImGuiCol_NavWindowingHighlight, 1.0f, 1.0f, 1.0f, 0.70f },
		{ ImGuiCol_NavWindowingDimBg, 0.80f, 0.80f, 0.80f, 0.20f },
		{ ImGuiCol_ModalWindowDimBg, 0.80f, 0.80f, 0.80f, 0.35f },
	};
	for (const auto &c : colours) {
		s.Colors[c.slot] = ImVec4(c.r, c.g, c.b, c.a);
	}
}

void SetUserStyleColors() {
	if (imguiCtx == nullptr) {
		return;
	}
	ImGuiStyle &style = ImGui::GetStyle();
	// Takes over only the colours; the sizes and rounding of the current style remain.
	for (int i = 0; i < ImGuiCol_COUNT; i++) {
		style.Colors[i] = userStyle.Colors[i];
	}
	for (int i = 0; i < KP::ImGuiColExtra_COUNT; i++) {
		currentStyleExtra.Colors[i] = userStyleExtra.Colors[i];
	}
}

bool WriteUserStyle() {
	if (imguiCtx == nullptr) {
		return false;
	}
	// The current style becomes the user style in memory even when writing the file fails.
	userStyle = ImGui::GetStyle();
	userStyleExtra = currentStyleExtra;
	const bool ok = KP::WriteImGuiStyle(userStyle, userStyleExtra, GetUserStyleFilename());
	if (!ok) {
		common->Warning("Couldn't write ImGui userstyle!\n");
	}
	return ok;
}

void CopyCurrentStyle(bool onlyChanges) {
	if (imguiCtx == nullptr) {
		return;
	}
	// The reference is ImGui's dark style on default sizes, the same as ImGui_Default in
	// GetImGuiStyle. Null references are passed when the whole style is wanted.
	ImGuiStyle reference;
	ImGui::StyleColorsDark(&reference);
	const KP::ImGuiStyleExtra referenceExtra = KP::DefaultStyleExtra();
	const ImGuiTextBuffer code = KP::WriteImGuiStyleToCode(ImGui::GetStyle(), currentStyleExtra,
															onlyChanges ? &reference : nullptr,
															onlyChanges ? &referenceExtra : nullptr);
	Sys_SetClipboardData(code.size() > 0 ? code.c_str() : "");
}

const char *GetUserStyleFilename() {
	// The returned pointer refers to this string, so it holds only until the next call; the name
	// is empty without a configuration folder.
	static zxStr name;
	name = ConfigFile("user.imstyle");
	return name.c_str();
}

void ShowWarningOverlay(const char *text) {
	StartOverlay(text, warningOverlayText, warningOverlayStartTime, warningOverlayStartPos);
}

void ShowInfoOverlay(const char *text) {
	// A failed start leaves the flag as it was; a successful one also makes NewFrame run frames
	// with no window open.
	infoOverlayOpen = StartOverlay(text, infoOverlayText, infoOverlayStartTime, infoOverlayStartPos) || infoOverlayOpen;
}

void AddTooltip(const char *text) {
	// Dear ImGui of this version has no item tooltip call; hovering the last item opens one.
	if (ImGui::IsItemHovered()) {
		ImGui::BeginTooltip();
		// Wraps at 35 font heights, which is 630 pixels at size 18.
		ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
		ImGui::TextUnformatted(text);
		ImGui::PopTextWrapPos();
		ImGui::EndTooltip();
	}
}

void AddDescrTooltip(const char *text) {
	if (text == nullptr) {
		return;
	}
	// Puts the marker on the line of the item just drawn; the tooltip then belongs to the marker,
	// not to that item.
	ImGui::SameLine();
	ImGui::TextDisabled("(?)");
	AddTooltip(text);
}

const char *GetLocalizedString(const char *key, const char *fallback) {
	if (key == nullptr || key[0] == '\0') {
		return fallback;
	}
	const zxLangDict *dict = common != nullptr ? common->GetLanguageDict() : nullptr;
	const char *text = dict != nullptr ? dict->GetString(key) : nullptr;
	// A text that still starts with "#str_" is a key rather than a translation, so the fallback is
	// used, as for an empty text.
	if (text == nullptr || text[0] == '\0' || zxStr::Cmpn(text, "#str_", 5) == 0) {
		return fallback;
	}
	return text;
}

} // namespace ImGuiHooks
} // namespace Q8
