#ifndef NORV_SYS_IMGUIHOOKS_H
#define NORV_SYS_IMGUIHOOKS_H

// The seam between the platform layer and the Dear ImGui menus and editors of the client: the
// one ImGui context, its frames, the events it takes, the cursor it wants and the mask of open
// ImGui windows. The dedicated server links inert hooks (sys/stub): nothing is ever open there.

union SDL_Event;
struct SDL_Window;
struct ImGuiStyle;
struct ImDrawData;

// One bit per ImGui window; the open set is a mask of them.
enum Q8ImGuiWindow {
	Q8_ImGuiWin_None = 0,
	Q8_ImGuiWin_Settings = 1,
	Q8_ImGuiWin_Demo = 2,
	Q8_ImGuiWin_ServerBrowser = 4,
	Q8_ImGuiWin_Unused = 8,
	Q8_ImGuiWin_LightEditor = 16,
	Q8_ImGuiWin_SoundEditor = 32,
	Q8_ImGuiWin_AfEditor = 64,
	Q8_ImGuiWin_ParticleEditor = 128,
	Q8_ImGuiWin_ScriptEditor = 256,
	Q8_ImGuiWin_DeclBrowser = 512,
	Q8_ImGuiWin_MaterialEditor = 1024,
	Q8_ImGuiWin_PDAEditor = 2048,
	Q8_ImGuiWin_AnyEditor = 4080
};

// The windows the hooks draw and open, owned by the framework's menus and the editors above
// the platform; the framework points imguiWindows at them (null: nothing to draw).
class zxImGuiWindows {
public:
	virtual ~zxImGuiWindows() {}
	virtual void DrawSettingsMenu() = 0;
	virtual void OpenCloseSettingsMenu(bool open) = 0;
	virtual void DrawServerBrowser() = 0;
	virtual void DrawCreateServer() = 0;
	virtual void DrawPlayerSetup() = 0;
	virtual void OpenCloseServerBrowser(bool open) = 0;
	virtual void DrawToolWindows() = 0;
};
extern zxImGuiWindows *imguiWindows;

// The render back end's texture-unit selection, which keeps its cached state right when the
// hooks hand the OpenGL state to Dear ImGui; set by the renderer, null without one.
extern void (*imguiSelectTexture)(int unit);

namespace Q8 {
namespace ImGuiHooks {

// Draws a finished frame: Dear ImGui's OpenGL2 back end, unless a benchmark counts instead.
extern void (*renderDrawData)(ImDrawData *drawData);

enum Style { Norv = 0, ImGui_Default = 1, User = 2 };

// Starts the integration on a freshly created window and its OpenGL context; false (with a
// warning) when Dear ImGui could not start, after which every hook does nothing.
bool Init(SDL_Window *window, void *glContext);
// Before the context and the window are destroyed.
void Shutdown();
// Begins a frame and draws the open windows.
void NewFrame();
// At each buffer swap: renders the frame's ImGui windows over the picture.
void EndFrame();
// True when ImGui takes the event; the platform layer then drops it.
bool ProcessEvent(const SDL_Event *ev);
// Key-binding capture: every event goes to ImGui and on to the engine.
void SetKeyBindMode(bool enable);
// True when the system cursor must be visible and the mouse released.
bool ShouldShowCursor();

void OpenWindow(Q8ImGuiWindow win);
void CloseWindow(Q8ImGuiWindow win);
// What the menus' commands do: open the window, close it while an ImGui window has the
// focus, and otherwise bring it to the front.
void ToggleWindow(Q8ImGuiWindow win);
int GetOpenWindowsMask();

// The factor ImGui's font is scaled by (imgui_scale, or from the display's DPI when negative).
float GetScale();
void SetScale(float scale);

ImGuiStyle GetImGuiStyle(Style style);
void SetImGuiStyle(Style style);
void SetNorvStyleColors(ImGuiStyle *dst = nullptr);
void SetUserStyleColors();
bool WriteUserStyle();
void CopyCurrentStyle(bool onlyChanges);
const char *GetUserStyleFilename();

// Short texts over the game: a warning in the middle that goes at the next key press or
// mouse travel, and a note in the corner.
void ShowWarningOverlay(const char *text);
void ShowInfoOverlay(const char *text);
void AddTooltip(const char *text);
void AddDescrTooltip(const char *text);
const char *GetLocalizedString(const char *key, const char *fallback);

} // namespace ImGuiHooks
} // namespace Q8

#endif
