// The OpenGL window on SDL2: creation with pixel-format and multisample fallbacks, mode
// changes, swap, gamma ramps, swap interval, entry points and input grabs.
//
// [SECTION] State and helpers
// [SECTION] Creation and shutdown
// [SECTION] Mode changes and current state
// [SECTION] Gamma, swap and input

#include "sys/GLimp.h"

#include <SDL.h>

#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "renderer/RenderSystem.h"
#include "sys/ImGuiHooks.h"
#include "sys/linux/WindowIcon.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"

// [SECTION] State and helpers

static const char *WINDOW_TITLE = "Norv 1.5.4 - Pre release 2";

// The window and its context are made and destroyed together: GLimp_Init sets both or leaves both
// null, and DestroyWindow clears both. A null window is how the other functions here tell that
// nothing is open.
static SDL_Window *window = nullptr;
static SDL_GLContext context = nullptr;

// Set by the first GLimp_SetGamma and never cleared, so the three ramps below hold what the
// display had before the program changed it. gammaOrigError records that reading them failed, in
// which case their contents must not be written back.
static bool gammaOrigSet = false;
static bool gammaOrigError = false;
static unsigned short gammaOrigRed[256];
static unsigned short gammaOrigGreen[256];
static unsigned short gammaOrigBlue[256];

// The renderer's variables are read by name: they belong to the renderer.
static void ClearCVarModified(const char *name) {
	// A name that no variable is registered under is skipped.
	if (zxCVar *cv = cvarSystem->Find(name)) {
		cv->ClearModified();
	}
}

// The desktop flag contains the plain fullscreen bit plus one more, so testing the plain bit alone
// would match both kinds. Masking with the wider value and comparing leaves only a real mode
// switch: 0x1 passes, 0x1001 does not.
static bool IsExclusiveFullscreen(Uint32 windowFlags) {
	return (windowFlags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN;
}

// The display whose bounds hold the mouse, else 0.
static int ChooseDisplay() {
	int numDisplays = SDL_GetNumVideoDisplays();
	int mouseX = 0, mouseY = 0;
	SDL_GetGlobalMouseState(&mouseX, &mouseY);
	common->Printf("SDL detected %d displays: \n", numDisplays);
	// -1 means no match yet. It keeps the first match when displays overlap or mirror each other,
	// while the loop still runs on to print the rest.
	int chosen = -1;
	for (int i = 0; i < numDisplays; i++) {
		SDL_Rect r;
		if (SDL_GetDisplayBounds(i, &r) != 0) {
			continue;
		}
		common->Printf(" %d: %dx%d at (%d, %d) to (%d, %d)\n", i, r.w, r.h, r.x, r.y, r.x + r.w, r.y + r.h);
		// The right and bottom edges are exclusive, so neighbouring displays never both claim the
		// mouse. With two 1920 wide displays side by side, x = 1919 is on the first and x = 1920
		// on the second.
		if (chosen < 0 && mouseX >= r.x && mouseX < r.x + r.w && mouseY >= r.y && mouseY < r.y + r.h) {
			chosen = i;
		}
	}
	// Also reached when SDL reports no displays at all, or when none of their bounds could be
	// read.
	if (chosen < 0) {
		chosen = 0;
	}
	common->Printf("Will use display %u because mouse cursor is at (%d, %d).\n", (unsigned)chosen, mouseX, mouseY);
	return chosen;
}

static void SetWindowIcon() {
	// The surface only borrows the pixels, so freeing it below leaves windowIcon untouched. The
	// masks put red in the lowest byte of each pixel, which on a little-endian machine means bytes
	// in the order R, G, B, A.
	SDL_Surface *icon = SDL_CreateRGBSurfaceFrom((void *)windowIcon.pixels, windowIcon.width, windowIcon.height,
												 windowIcon.bytesPerPixel * 8, windowIcon.width * windowIcon.bytesPerPixel,
												 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000);
	if (icon) {
		// SDL keeps its own copy of the icon, so the surface can be freed straight away.
		SDL_SetWindowIcon(window, icon);
		SDL_FreeSurface(icon);
	}
}

// The context goes first because it was made for this window. Nulling both pointers makes a
// repeated call do nothing, and lets the retry loop in GLimp_Init see a failed context as a
// missing window.
static void DestroyWindow() {
	if (context) {
		SDL_GL_DeleteContext(context);
		context = nullptr;
	}
	if (window) {
		SDL_DestroyWindow(window);
		window = nullptr;
	}
}

// [SECTION] Creation and shutdown

// With no display SDL falls back to a driver that shows nothing, and the program would run
// on unseen until killed: unless that driver was asked for, it ends with what to do.
static void RefuseInvisibleWindow() {
	// The environment variable, or the hint of the same name.
	const char *asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
	const char *driver = SDL_GetCurrentVideoDriver();
	// Returns, letting start-up go on, if a driver was named explicitly, if SDL reports no current
	// driver, or if the driver is one that can show a window. An empty hint counts as not asked
	// for.
	if ((asked && asked[0]) || !driver || (strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0)) {
		return;
	}
	common->FatalError("No display to open the window on: SDL found none through DISPLAY or WAYLAND_DISPLAY and "
					   "offers only its \"%s\" video driver, which shows nothing. Start norv on a desktop, or set "
					   "SDL_VIDEODRIVER=offscreen to run it without a display (norvded is the dedicated server).",
					   driver);
}

// Tries pixel formats from best to worst, and for each one lowers the sample count until a window
// with a context comes up. On success the window is open, glConfig describes it and the ImGui
// hooks are running; on false no window is left behind.
bool GLimp_Init(glimpParms_t parms) {
	common->Printf("Initializing OpenGL subsystem\n");
	RefuseInvisibleWindow();

	Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
	if (parms.fullScreen) {
		flags |= parms.fullScreenDesktop ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
	}
	if (cvarSystem->GetCVarBool("r_windowResizable")) {
		flags |= SDL_WINDOW_RESIZABLE;
	}
	// The flag above has just taken up the current value, so the variable no longer counts as
	// changed.
	ClearCVarModified("r_windowResizable");

	// Has to be set before the window is created, since it affects how its pixel format is picked.
	SDL_SetHint("SDL_VIDEO_EGL_ALLOW_TRANSPARENCY", "1");

	const bool wantDebugContext = cvarSystem->GetCVarBool("r_glDebugContext");
	int channelColorBits = 8;

	// For example, i = 0 asks for 8/24/8 (colour, depth, stencil), i = 1 for 8/24/0, i = 2 for
	// 8/16/8, i = 3 for 4/24/8 and i = 6 for 8/8/8. Some combinations come up twice, such as
	// 8/16/8 at i = 2 and i = 4, which only costs a repeated attempt.
	for (int i = 0; i < 16; i++) {
		// From a base of 8 bits per channel, 24 depth and 8 stencil: i >= 4 lowers the depth
		// base to 16, i >= 8 the colour to 4 per channel; within each four, 1 drops the
		// stencil, 2 lowers the depth a step, 3 drops to 4 bits per channel.
		channelColorBits = i < 8 ? 8 : 4;
		int depthBits = i < 4 ? 24 : 16;
		int stencilBits = 8;
		switch (i % 4) {
		case 1:
			stencilBits = 0;
			break;
		case 2:
			depthBits = depthBits == 24 ? 16 : 8;
			break;
		case 3:
			channelColorBits = 4;
			break;
		default:
			break;
		}

		int samples = parms.multiSamples;
		int displayIndex = 0;
		while (true) {
			// SDL reads these attributes when it creates the window and context, so they are all
			// set before that, and again on every attempt because samples changes.
			SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channelColorBits);
			SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channelColorBits);
			SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channelColorBits);
			SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, channelColorBits);
			SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
			SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
			SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencilBits);
			SDL_GL_SetAttribute(SDL_GL_STEREO, parms.stereo ? 1 : 0);
			SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
			SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
			if (wantDebugContext) {
				common->Printf("Requesting an OpenGL Debug Context (r_glDebugContext is enabled)\n");
				SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
			} else {
				// Attributes outlive a window: drop a debug request of an earlier start.
				SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
			}

			if (parms.fullScreen && parms.fullScreenDesktop) {
				common->Printf("Will create a pseudo-fullscreen window at the current desktop resolution\n");
			} else {
				common->Printf("Will create a %swindow with resolution %dx%d (r_mode = %d)\n",
							   parms.fullScreen ? "fullscreen-" : "", parms.width, parms.height,
							   cvarSystem->GetCVarInteger("r_mode"));
			}

			// Kept after the loop as well: the exclusive fullscreen check below compares it with
			// the display the window really landed on.
			displayIndex = ChooseDisplay();
			int pos = (int)SDL_WINDOWPOS_UNDEFINED_DISPLAY(displayIndex);
			window = SDL_CreateWindow(WINDOW_TITLE, pos, pos, parms.width, parms.height, flags);
			if (window) {
				// A window whose context cannot be made is no usable mode either.
				context = SDL_GL_CreateContext(window);
				if (!context) {
					common->Warning("Couldn't create an OpenGL context for GL mode %d/%d/%d with %dx MSAA: %s",
									channelColorBits, depthBits, stencilBits, samples, SDL_GetError());
					DestroyWindow();
				}
			} else {
				common->Warning("Couldn't set GL mode %d/%d/%d with %dx MSAA: %s",
								channelColorBits, depthBits, stencilBits, samples, SDL_GetError());
			}
			// Covers both failures, since DestroyWindow has nulled the pointer if only the context
			// was refused.
			if (window) {
				break;
			}
			if (samples <= 1) {
				break;
			}
			// A request for 8 goes 8, 4, 2, 0. From 2 it steps to 0 rather than 1, so the last
			// attempt asks for no multisampling at all.
			samples = samples == 2 ? 0 : samples / 2;
		}
		// The next pixel format starts again from the full sample count in parms.
		if (!window) {
			continue;
		}

		// Stores the count that worked, so a request for 8 that only succeeded at 2 leaves the
		// variable at 2.
		cvarSystem->SetCVarInteger("r_multiSamples", samples);

		// Only exclusive fullscreen changes the display mode, so only there can the size or
		// refresh rate differ from the request. Desktop fullscreen takes whatever the desktop has.
		if (parms.fullScreen && !parms.fullScreenDesktop) {
			SDL_DisplayMode mode;
			if (SDL_GetWindowDisplayMode(window, &mode) != 0) {
				DestroyWindow();
				common->Warning("Can't get display mode: %s\n", SDL_GetError());
				return false;
			}
			bool needFix = false;
			if (mode.w != parms.width || mode.h != parms.height) {
				common->Warning("Current display mode isn't requested display mode\n");
				common->Warning("Likely SDL bug #4700, trying to work around it..\n");
				needFix = true;
			}
			// A displayHz of 0 means no preference.
			if (parms.displayHz != 0 && parms.displayHz != mode.refresh_rate) {
				common->Printf("Requested a different display refreshrate than the default one, need to set it..\n");
				needFix = true;
			}
			if (needFix) {
				int windowDisplay = SDL_GetWindowDisplayIndex(window);
				if (windowDisplay != displayIndex) {
					common->Warning("Window's display index is %d, but we wanted %d!\n", windowDisplay, displayIndex);
				}
				glimpParms_t fix = parms;
				// -1 turns off the multisample comparison in GLimp_SetScreenParms. The loop above
				// may have settled for fewer samples than parms asks for, and the comparison would
				// then reject the mode change.
				fix.multiSamples = -1;
				if (!GLimp_SetScreenParms(fix, true)) {
					DestroyWindow();
					return false;
				}
				if (SDL_GetWindowDisplayMode(window, &mode) != 0) {
					common->Warning("GLimp_SetScreenParms(): Can't get display mode: %s\n", SDL_GetError());
					DestroyWindow();
					return false;
				}
				common->Warning("Now we have %d x %d @ %d Hz\n", mode.w, mode.h, mode.refresh_rate);
			}
		}

		int swapInterval = cvarSystem->GetCVarInteger("r_swapInterval");
		// Acts on the current context, so it has to come after SDL_GL_CreateContext, which makes
		// the new context current. A refusal is only warned about, and the window stays usable.
		if (SDL_GL_SetSwapInterval(swapInterval) < 0) {
			common->Warning("SDL_GL_SetSwapInterval( %d ) not supported", swapInterval);
		}
		ClearCVarModified("r_swapInterval");

		// Fills the sizes in glConfig that the messages below print, and runs after any mode
		// correction so that they describe the final window.
		GLimp_UpdateWindowSize();
		SetWindowIcon();
		glConfig.isFullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;

		// vidWidth is in pixels and winWidth in window units. At a desktop scale of 2, a window
		// 1920 units wide can have 3840 pixels, and the HighDPI message is printed.
		if (glConfig.vidWidth == (int)glConfig.winWidth) {
			common->Printf("Got a %swindow with resolution %g x %g\n", glConfig.isFullscreen ? "fullscreen " : "",
						   glConfig.winWidth, glConfig.winHeight);
		} else {
			common->Printf("Got a HighDPI %swindow with physical resolution %d x %d and virtual resolution %g x %g\n",
						   glConfig.isFullscreen ? "fullscreen " : "", glConfig.vidWidth, glConfig.vidHeight,
						   glConfig.winWidth, glConfig.winHeight);
		}

		common->Printf("Requested %d color bits per chan, %d alpha %d depth, %d stencil\n",
					   channelColorBits, channelColorBits, depthBits, stencilBits);
		// The requested sizes are only wishes, so glConfig gets what the context reports.
		int r = 0, g = 0, b = 0, a = 0, depth = 0, stencil = 0;
		SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
		SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
		SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
		SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &a);
		SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
		SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
		common->Printf("Got %d stencil bits, %d depth bits, color bits: r%d g%d b%d a%d\n", stencil, depth, r, g, b, a);
		glConfig.colorBits = r + g + b;
		glConfig.alphabits = a;
		glConfig.depthBits = depth;
		glConfig.stencilBits = stencil;
		glConfig.displayFrequency = 0;

		const char *driver = SDL_GetCurrentVideoDriver();
		glConfig.isWayland = driver && zxStr::Icmp(driver, "wayland") == 0;
		// A Wayland compositor may blend the window with what lies behind it by its framebuffer's
		// alpha, so the flag is tied to that driver.
		glConfig.shouldFillWindowAlpha = glConfig.isWayland;

		int contextFlags = 0;
		SDL_GL_GetAttribute(SDL_GL_CONTEXT_FLAGS, &contextFlags);
		glConfig.haveDebugContext = (contextFlags & SDL_GL_CONTEXT_DEBUG_FLAG) != 0;
		if (glConfig.haveDebugContext) {
			common->Printf("Got a debug context!\n");
		} else if (wantDebugContext) {
			common->Warning("Requested a debug context, but didn't get one!\n");
		}

		// Comes last because it needs the finished window and context.
		Q8::ImGuiHooks::Init(window, context);
		return true;
	}

	common->Warning("No usable GL mode found: %s", SDL_GetError());
	return false;
}

void GLimp_Shutdown() {
	// The hooks were given the window and context, so they are shut down while both still exist.
	Q8::ImGuiHooks::Shutdown();
	common->Printf("Shutting down OpenGL subsystem\n");
	DestroyWindow();
}

// [SECTION] Mode changes and current state

// Leaves exclusive or desktop fullscreen; false (with SDL's error) when SDL refuses.
static bool LeaveFullscreen() {
	// This bit is part of both fullscreen flags, so one test covers either kind.
	if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0) {
		return true;
	}
	return SDL_SetWindowFullscreen(window, 0) == 0;
}

// Changes the existing window in place, without a new context. False means the request was not
// fully met, though the window may already have been altered by then.
bool GLimp_SetScreenParms(glimpParms_t parms, bool fromInit) {
	glimpParms_t cur = GLimp_GetCurState();
	// The sample count is part of the pixel format fixed at creation, so a different one needs a
	// new window. With 4 samples now and 8 wanted the call is refused before anything changes; -1
	// means keep what there is.
	if (parms.multiSamples != -1 && parms.multiSamples != cur.multiSamples) {
		common->Printf(" (GLimp_SetScreenParms() not possible because multiSample settings have changed: Have %d, want %d)\n",
					   cur.multiSamples, parms.multiSamples);
		return false;
	}

	if (!parms.fullScreen) {
		if (cur.fullScreen && SDL_SetWindowFullscreen(window, 0) != 0) {
			common->Warning("GLimp_SetScreenParms(): Couldn't switch to windowed mode, SDL error: %s\n", SDL_GetError());
			return false;
		}
		// A maximised or minimised window is first brought back to its normal state, so that the
		// new size applies to it.
		SDL_RestoreWindow(window);
		SDL_SetWindowSize(window, parms.width, parms.height);
	} else if (parms.fullScreenDesktop) {
		if (cur.fullScreenDesktop) {
			return true;
		}
		// Goes through windowed mode first, so a switch from exclusive fullscreen is done in two
		// steps. If the first fails the second is not tried, and the error printed belongs to the
		// step that failed.
		if (!LeaveFullscreen() || SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
			common->Warning("GLimp_SetScreenParms(): Couldn't switch to fullscreen desktop mode, SDL error: %s\n", SDL_GetError());
			return false;
		}
	} else {
		LeaveFullscreen();
		int displayIndex = SDL_GetWindowDisplayIndex(window);
		SDL_DisplayMode wanted;
		memset(&wanted, 0, sizeof(wanted));
		wanted.w = parms.width;
		wanted.h = parms.height;
		wanted.refresh_rate = parms.displayHz;
		SDL_DisplayMode closest;
		// SDL looks for a mode at least as large as the one wanted, so null means that none on
		// this display is big enough.
		if (SDL_GetClosestDisplayMode(displayIndex, &wanted, &closest) == nullptr) {
			const char *displayName = SDL_GetDisplayName(displayIndex);
			common->Warning("GLimp_SetScreenParms(): Couldn't get a matching fullscreen display mode for %d x %d on display %d (%s): %s\n",
							parms.width, parms.height, displayIndex, displayName ? displayName : "", SDL_GetError());
			return false;
		}
		// A different refresh rate is only worth a warning, unlike a wrong size, which fails
		// further down. A rate of 0 on either side means unspecified and is not compared.
		if (parms.displayHz != 0 && closest.refresh_rate != 0 && closest.refresh_rate != parms.displayHz) {
			common->Warning("GLimp_SetScreenParms(): Couldn't find a fullscreen display mode with requested refresh rate %d, getting %d instead\n",
							parms.displayHz, closest.refresh_rate);
		}
		// Starting from the match keeps its pixel format and driver data; size and rate are then
		// set back to the requested values.
		SDL_DisplayMode mode = closest;
		mode.w = parms.width;
		mode.h = parms.height;
		mode.refresh_rate = parms.displayHz;
		if (SDL_SetWindowDisplayMode(window, &mode) != 0) {
			common->Warning("GLimp_SetScreenParms(): Can't set fullscreen resolution to %ix%i: %s\n",
							parms.width, parms.height, SDL_GetError());
			return false;
		}
		SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
		SDL_SetWindowSize(window, parms.width, parms.height);

		// The mode is read back because the calls above can succeed and still leave another
		// resolution in place.
		SDL_DisplayMode got;
		if (SDL_GetWindowDisplayMode(window, &got) != 0) {
			common->Warning("GLimp_SetScreenParms(): Can't get display mode: %s\n", SDL_GetError());
			return false;
		}
		if (parms.displayHz != 0 && got.refresh_rate != 0 && got.refresh_rate != parms.displayHz) {
			common->Warning("GLimp_SetScreenParms(): Couldn't get the requested refresh rate %d, got %d instead\n",
							parms.displayHz, got.refresh_rate);
		}
		if (got.w != parms.width || got.h != parms.height) {
			common->Warning("GLimp_SetScreenParms(): Still in wrong display mode: %ix%i instead of %ix%i\n",
							got.w, got.h, parms.width, parms.height);
			return false;
		}
	}

	// Only the fullscreen state is refreshed here. The sizes in glConfig keep their old values
	// until GLimp_UpdateWindowSize runs, as GLimp_Init does after its correction.
	glConfig.isFullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
	return true;
}

// Builds the answer from SDL's live state rather than from what was last requested. Without a
// window every field is zero.
glimpParms_t GLimp_GetCurState(bool checkConsistency) {
	glimpParms_t ret;
	memset(&ret, 0, sizeof(ret));
	if (!window) {
		return ret;
	}
	Uint32 winFlags = SDL_GetWindowFlags(window);
	ret.fullScreen = (winFlags & SDL_WINDOW_FULLSCREEN) != 0;
	ret.fullScreenDesktop = (winFlags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;

	int buffers = 0;
	// Without multisample buffers multiSamples stays 0, the same value the fallback in GLimp_Init
	// ends on.
	if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) == 0 && buffers > 0) {
		int samples = 0;
		if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples) == 0) {
			ret.multiSamples = samples;
		}
	}

	if (IsExclusiveFullscreen(winFlags)) {
		SDL_DisplayMode mode;
		if (SDL_GetWindowDisplayMode(window, &mode) == 0) {
			ret.width = mode.w;
			ret.height = mode.h;
			ret.displayHz = mode.refresh_rate;
		} else {
			common->Warning("GLimp_GetCurState(): Can't get display mode: %s\n", SDL_GetError());
		}
	} else {
		SDL_DisplayMode mode;
		int displayIndex = SDL_GetWindowDisplayIndex(window);
		// Outside exclusive fullscreen the window runs at the desktop's refresh rate; it stays 0
		// if the display cannot be found.
		if (displayIndex >= 0 && SDL_GetDesktopDisplayMode(displayIndex, &mode) == 0) {
			ret.displayHz = mode.refresh_rate;
		}
	}
	// Zero means not filled in yet: that is the case for windowed and desktop fullscreen, and for
	// exclusive fullscreen when its mode could not be read.
	if (ret.width == 0 && ret.height == 0) {
		SDL_GetWindowSize(window, &ret.width, &ret.height);
	}
	return ret;
}

// Sets the drawable size in pixels and the window size in its own units, which differ on a scaled
// desktop. If the exclusive mode cannot be read, the previous window size is kept.
void GLimp_UpdateWindowSize() {
	if (!window) {
		return;
	}
	SDL_GL_GetDrawableSize(window, &glConfig.vidWidth, &glConfig.vidHeight);
	if (IsExclusiveFullscreen(SDL_GetWindowFlags(window))) {
		SDL_DisplayMode mode;
		if (SDL_GetWindowDisplayMode(window, &mode) == 0) {
			glConfig.winWidth = (float)mode.w;
			glConfig.winHeight = (float)mode.h;
		} else {
			common->Warning("GLimp_UpdateWindowSize(): SDL_GetWindowDisplayMode() failed: %s\n", SDL_GetError());
		}
	} else {
		int w = 0, h = 0;
		SDL_GetWindowSize(window, &w, &h);
		glConfig.winWidth = (float)w;
		glConfig.winHeight = (float)h;
	}
}

// [SECTION] Gamma, swap and input

void GLimp_SwapBuffers() {
	SDL_GL_SwapWindow(window);
}

void GLimp_SetGamma(unsigned short *red, unsigned short *green, unsigned short *blue) {
	if (!window) {
		return;
	}
	// The original ramp must be read before the first write below replaces it. The flag is set
	// even if reading fails, so it is tried only once; the new ramp is applied either way.
	if (!gammaOrigSet) {
		gammaOrigSet = true;
		if (SDL_GetWindowGammaRamp(window, gammaOrigRed, gammaOrigGreen, gammaOrigBlue) != 0) {
			gammaOrigError = true;
			common->Warning("Failed to get Gamma Ramp: %s\n", SDL_GetError());
		}
	}
	if (SDL_SetWindowGammaRamp(window, red, green, blue) != 0) {
		common->Warning("Couldn't set gamma ramp: %s", SDL_GetError());
	}
}

void GLimp_ResetGamma() {
	if (gammaOrigError) {
		common->Warning("Can't reset hardware gamma because getting the Gamma Ramp at startup failed!\n");
		common->Warning("You might have to restart the game for gamma/brightness in shaders to work properly.\n");
		return;
	}
	// If GLimp_SetGamma never ran there is nothing saved, and the display was not changed.
	if (gammaOrigSet && window) {
		SDL_SetWindowGammaRamp(window, gammaOrigRed, gammaOrigGreen, gammaOrigBlue);
	}
}

void GLimp_ActivateContext() {
	common->DPrintf("TODO: GLimp_ActivateContext\n");
}

void GLimp_DeactivateContext() {
	common->DPrintf("TODO: GLimp_DeactivateContext\n");
}

// Entry points depend on the OpenGL library loaded for the window, so look them up after
// GLimp_Init. A non-null pointer does not prove that the driver supports the function; the
// extension itself has to be checked.
GLExtension_t GLimp_ExtensionPointer(const char *name) {
	return (GLExtension_t)SDL_GL_GetProcAddress(name);
}

// Sets cursor, relative mouse, grab and text input on every call, so flags is the complete wanted
// state and not a change to it. Passing 0 shows the cursor, releases the mouse and stops text
// input.
void GLimp_GrabInput(int flags) {
	if (!window) {
		return;
	}
	SDL_ShowCursor((flags & GRAB_HIDECURSOR) ? SDL_DISABLE : SDL_ENABLE);
	SDL_SetRelativeMouseMode((flags & GRAB_RELATIVEMOUSE) ? SDL_TRUE : SDL_FALSE);
	SDL_SetWindowGrab(window, (flags & GRAB_GRABMOUSE) ? SDL_TRUE : SDL_FALSE);
	if (flags & GRAB_ENABLETEXTINPUT) {
		SDL_StartTextInput();
	} else {
		SDL_StopTextInput();
	}
}

// Applies the interval to the current context only; r_swapInterval is neither read nor written
// here.
bool GLimp_SetSwapInterval(int swapInterval) {
	if (SDL_GL_SetSwapInterval(swapInterval) < 0) {
		common->Warning("SDL_GL_SetSwapInterval( %d ) not supported", swapInterval);
		return false;
	}
	return true;
}

bool GLimp_SetWindowResizable(bool enableResizable) {
	SDL_SetWindowResizable(window, enableResizable ? SDL_TRUE : SDL_FALSE);
	// SDL's call returns no result, so there is no failure to report.
	return true;
}
