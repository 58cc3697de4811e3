// The OpenGL window on a real X server (a private Xvfb with Mesa, see
// tests/support/with-xvfb): pixel formats and multisample fallbacks, the bits obtained,
// mode changes, swap, gamma, swap interval, input grabs and the compiled-in icon. Where
// Xvfb lacks a feature the test says so in its output and checks the warning instead.

// gtest and the standard headers before Xlib: Xlib's macros (None, Bool) break them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "framework/CVarSystem.h"
#include "framework/StandIns.h"
#include "renderer/RenderSystem.h"
#include "sys/GLimp.h"
#include "sys/Sys.h"
#include "sys/linux/WindowIcon.h"
#include "tests/support/TestHost.h"
#include "tests/window/WindowTestSupport.h"

namespace {

// Opens the engine's window through GLimp_Init() and checks it from three sides: the text and
// warnings TestCommon() records, the values left in glConfig and GLimp_GetCurState(), and what
// SDL, Xlib or OpenGL itself reports. The fixture starts the host before a test and closes window
// and SDL after it, so a test body begins with no window and calls GLimp_Init() when it wants one.
// TestCommon().Reset() marks where a new stretch of output begins; counts and indexes into the
// warnings refer to what came after it. Where the server may or may not offer a feature, the
// call's result or glConfig picks the branch, and both branches have checks. These function types
// are for the GL entry points fetched at run time.
typedef const unsigned char *(*glGetString_t)(unsigned int);
typedef void (*glGetIntegerv_t)(unsigned int, int *);
typedef void (*glClearColor_t)(float, float, float, float);
typedef void (*glClear_t)(unsigned int);
typedef void (*glReadPixels_t)(int, int, int, int, unsigned int, unsigned int, void *);
typedef void (*glFinish_t)();

// GL headers define these names without the trailing underscore as macros, so the constants cannot
// clash with them.
const unsigned int GL_VERSION_ = 0x1F02;
const unsigned int GL_RENDERER_ = 0x1F01;
const unsigned int GL_CONTEXT_PROFILE_MASK_ = 0x9126;
const unsigned int GL_CONTEXT_CORE_PROFILE_BIT_ = 0x1;
const unsigned int GL_COLOR_BUFFER_BIT_ = 0x4000;
const unsigned int GL_RGBA_ = 0x1908;
const unsigned int GL_UNSIGNED_BYTE_ = 0x1401;

// Zeroes the whole struct first, so fullScreen and fullScreenDesktop start false and a test sets
// just the fields it is about. The result is a plain value: changing it does nothing until it is
// passed to GLimp_Init() or GLimp_SetScreenParms().
glimpParms_t Windowed(int w, int h, int samples = 0) {
	glimpParms_t p;
	memset(&p, 0, sizeof(p));
	p.width = w;
	p.height = h;
	p.multiSamples = samples;
	return p;
}

// Counts the strings that begin with the prefix; a match further in does not count. A short prefix
// thus gathers a family of messages: "Couldn't set GL mode " takes in all colour, depth and sample
// variants.
int Count(const std::vector<std::string> &v, const std::string &prefix) {
	int n = 0;
	for (const std::string &s : v) {
		// rfind() with position 0 can match at the start alone, and the comparison adds 1 or 0.
		n += s.rfind(prefix, 0) == 0;
	}
	return n;
}

// Brackets each GLimp test with a running host and a full shutdown, so no window or context
// carries over to the next one.
class GLimpTest : public ::testing::Test {
protected:
	void SetUp() override {
		StartWindowTest();
		// Set before the test opens its window: the first test expects the resizable flag on a new
		// window, and SwapIntervalAndResizable needs it on to see it go off.
		cvarSystem->SetCVarBool("r_windowResizable", true);
		// Comes last, so what the start-up itself printed is not taken for GLimp's output.
		TestCommon().Reset();
	}

	// Runs after a failed ASSERT too, and after tests that shut the window down themselves or
	// never got one, so GLimp_Shutdown() has to stand a call with nothing open. It goes before
	// SDL_Quit() because the window and context belong to SDL.
	void TearDown() override {
		GLimp_Shutdown();
		SDL_Quit();
	}

	// Finds the window through the GL context current on this thread, so it works only after a
	// successful GLimp_Init(). A null result fails the test but does not stop it; the caller still
	// gets the null.
	SDL_Window *Window() {
		SDL_Window *w = SDL_GL_GetCurrentWindow();
		EXPECT_NE(w, nullptr);
		return w;
	}

	// Tells which branch ran on this server, on stdout and in the test report. The report holds
	// one value per key, so after several notes in one test, as in ModeChanges, it keeps the last,
	// while stdout has them all.
	void Note(const std::string &text) {
		printf("NOTE: %s\n", text.c_str());
		RecordProperty("note", text);
	}
};

} // namespace

TEST_F(GLimpTest, OpensCompatibilityContextAndReportsBits) {
	ASSERT_TRUE(GLimp_Init(Windowed(640, 480))) << TestCommon().printed;
	// A reference, not a copy: text printed later in the test appears in it too.
	const std::string &out = TestCommon().printed;
	EXPECT_NE(out.find("Initializing OpenGL subsystem\n"), std::string::npos);
	// The r_mode number is printed beside the size but does not follow it: the 1280x1024 start
	// further down expects the same 3.
	EXPECT_NE(out.find("Will create a window with resolution 640x480 (r_mode = 3)\n"), std::string::npos);
	EXPECT_NE(out.find("SDL detected 1 displays: \n 0: 1280x1024 at (0, 0) to (1280, 1024)\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Will use display 0 because mouse cursor is at ("), std::string::npos);
	EXPECT_NE(out.find("Got a window with resolution 640 x 480\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Requested 8 color bits per chan, 8 alpha 24 depth, 8 stencil\n"), std::string::npos) << out;

	// The bits read back from the context, as printed.
	char line[128];
	// colorBits is the sum of the three channels, so 24 prints as r8 g8 b8; alpha is counted
	// apart.
	snprintf(line, sizeof(line), "Got %d stencil bits, %d depth bits, color bits: r%d g%d b%d a%d\n",
			 glConfig.stencilBits, glConfig.depthBits, glConfig.colorBits / 3, glConfig.colorBits / 3,
			 glConfig.colorBits / 3, glConfig.alphabits);
	EXPECT_NE(out.find(line), std::string::npos) << out;
	printf("NOTE: got %d colour, %d alpha, %d depth, %d stencil bits\n", glConfig.colorBits, glConfig.alphabits,
		   glConfig.depthBits, glConfig.stencilBits);
	EXPECT_EQ(glConfig.colorBits, 24);
	// Depth may come out below the 24 requested, down to 16, while colour has to be exactly 24.
	EXPECT_GE(glConfig.depthBits, 16);
	EXPECT_EQ(glConfig.vidWidth, 640);
	EXPECT_EQ(glConfig.vidHeight, 480);
	EXPECT_EQ(glConfig.winWidth, 640.0f);
	EXPECT_FALSE(glConfig.isFullscreen);
	EXPECT_FALSE(glConfig.isWayland);
	EXPECT_FALSE(glConfig.haveDebugContext);
	EXPECT_EQ(cvarSystem->GetCVarInteger("r_multiSamples"), 0);
	EXPECT_TRUE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_RESIZABLE);

	// A legacy (compatibility) context, current on this thread, that draws.
	auto getString = (glGetString_t)GLimp_ExtensionPointer("glGetString");
	auto getIntegerv = (glGetIntegerv_t)GLimp_ExtensionPointer("glGetIntegerv");
	auto clearColor = (glClearColor_t)GLimp_ExtensionPointer("glClearColor");
	auto clear = (glClear_t)GLimp_ExtensionPointer("glClear");
	auto readPixels = (glReadPixels_t)GLimp_ExtensionPointer("glReadPixels");
	ASSERT_TRUE(getString && getIntegerv && clearColor && clear && readPixels);
	ASSERT_NE(GLimp_ExtensionPointer("glBegin"), nullptr);
	printf("NOTE: GL %s on %s\n", getString(GL_VERSION_), getString(GL_RENDERER_));
	// Starts at 0 because a GL too old to know this query leaves the value alone; such a context
	// has no core profile, and the check holds.
	int profile = 0;
	getIntegerv(GL_CONTEXT_PROFILE_MASK_, &profile);
	EXPECT_EQ(profile & GL_CONTEXT_CORE_PROFILE_BIT_, 0);
	clearColor(1.0f, 0.0f, 0.0f, 1.0f);
	clear(GL_COLOR_BUFFER_BIT_);
	unsigned char pixel[4] = {};
	// Read before the swap: drawing goes to the back buffer, whose contents are undefined once it
	// has been swapped.
	readPixels(10, 10, 1, 1, GL_RGBA_, GL_UNSIGNED_BYTE_, pixel);
	EXPECT_EQ(pixel[0], 255);
	EXPECT_EQ(pixel[1], 0);
	GLimp_SwapBuffers();

	GLimp_Shutdown();
	EXPECT_NE(TestCommon().printed.find("Shutting down OpenGL subsystem\n"), std::string::npos);
	// SDL no longer has a current window, so the context was released along with it.
	EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr);
}

TEST_F(GLimpTest, MultisampleFallsBackAndVariableTellsWhatWorked) {
	// More samples than any X server offers: each refusal halves the request.
	ASSERT_TRUE(GLimp_Init(Windowed(320, 240, 64))) << TestCommon().printed;
	const int refused = Count(TestCommon().warnings, "Couldn't set GL mode 8/24/8 with ");
	int expected = 64;
	for (int i = 0; i < refused; i++) {
		// Follows the halving: with 3 refusals the loop expects one warning each for 64x, 32x and
		// 16x and ends at 8. After 2 comes 0, no multisampling, not 1.
		EXPECT_EQ(Count(TestCommon().warnings, "Couldn't set GL mode 8/24/8 with " + std::to_string(expected) + "x MSAA"), 1)
			<< expected;
		expected = expected == 2 ? 0 : expected / 2;
	}
	EXPECT_GE(refused, 1);
	EXPECT_EQ(cvarSystem->GetCVarInteger("r_multiSamples"), expected);
	EXPECT_EQ(GLimp_GetCurState().multiSamples, expected > 1 ? expected : 0);
	Note("64 samples refused " + std::to_string(refused) + " times; got " + std::to_string(expected));

	// A mode switch cannot change multisampling.
	TestCommon().Reset();
	// Has to differ from what was obtained: 4 samples are asked for unless 4 is what the window
	// has, then 0. With 8 obtained, the request is 4.
	glimpParms_t other = Windowed(320, 240, expected == 4 ? 0 : 4);
	EXPECT_FALSE(GLimp_SetScreenParms(other));
	EXPECT_NE(TestCommon().printed.find(" (GLimp_SetScreenParms() not possible because multiSample settings have changed: Have "),
			  std::string::npos);
}

TEST_F(GLimpTest, DebugContextRequest) {
	// Set before GLimp_Init(), since a context's debug flag is fixed when it is created.
	cvarSystem->SetCVarBool("r_glDebugContext", true);
	ASSERT_TRUE(GLimp_Init(Windowed(320, 240)));
	EXPECT_NE(TestCommon().printed.find("Requesting an OpenGL Debug Context (r_glDebugContext is enabled)\n"), std::string::npos);
	if (glConfig.haveDebugContext) {
		EXPECT_NE(TestCommon().printed.find("Got a debug context!\n"), std::string::npos);
		Note("debug context granted");
	} else {
		EXPECT_EQ(Count(TestCommon().warnings, "Requested a debug context, but didn't get one!\n"), 1);
		Note("no debug context on this GL");
	}
}

TEST_F(GLimpTest, ModeChanges) {
	ASSERT_TRUE(GLimp_Init(Windowed(640, 480)));
	glimpParms_t cur = GLimp_GetCurState();
	EXPECT_EQ(cur.width, 640);
	EXPECT_EQ(cur.height, 480);
	EXPECT_FALSE(cur.fullScreen);

	// Windowed to windowed: a new size.
	EXPECT_TRUE(GLimp_SetScreenParms(Windowed(800, 600)));
	cur = GLimp_GetCurState();
	EXPECT_EQ(cur.width, 800);
	EXPECT_EQ(cur.height, 600);

	// Desktop fullscreen, then again: the second call leaves the window alone.
	glimpParms_t desktop = Windowed(800, 600);
	desktop.fullScreen = true;
	desktop.fullScreenDesktop = true;
	// The window was opened with 0 samples, and -1 is not taken for a change of multisampling: the
	// switch is expected to succeed.
	desktop.multiSamples = -1;
	EXPECT_TRUE(GLimp_SetScreenParms(desktop)) << TestCommon().printed;
	cur = GLimp_GetCurState();
	EXPECT_TRUE(cur.fullScreen);
	EXPECT_TRUE(cur.fullScreenDesktop);
	EXPECT_TRUE(glConfig.isFullscreen);
	EXPECT_TRUE(GLimp_SetScreenParms(desktop));

	// Exclusive fullscreen at the one mode Xvfb has.
	glimpParms_t exclusive = Windowed(1280, 1024);
	exclusive.fullScreen = true;
	exclusive.multiSamples = -1;
	// Cleared so that warnings[0] below comes from this switch.
	TestCommon().Reset();
	if (GLimp_SetScreenParms(exclusive)) {
		cur = GLimp_GetCurState();
		EXPECT_TRUE(cur.fullScreen);
		EXPECT_FALSE(cur.fullScreenDesktop);
		EXPECT_EQ(cur.width, 1280);
		// Refreshes the window size in glConfig before winWidth is compared.
		GLimp_UpdateWindowSize();
		EXPECT_EQ(glConfig.winWidth, 1280.0f);
		Note("exclusive fullscreen 1280x1024 switched to");
	} else {
		ASSERT_FALSE(TestCommon().warnings.empty());
		Note("exclusive fullscreen refused: " + TestCommon().warnings[0]);
	}

	// A mode Xvfb cannot switch to is refused with a warning, not reported as done.
	glimpParms_t odd = Windowed(700, 500);
	odd.fullScreen = true;
	odd.multiSamples = -1;
	TestCommon().Reset();
	if (!GLimp_SetScreenParms(odd)) {
		ASSERT_EQ(TestCommon().warnings.size(), 1u);
		EXPECT_EQ(TestCommon().warnings[0].rfind("GLimp_SetScreenParms(): ", 0), 0u) << TestCommon().warnings[0];
		Note("700x500 fullscreen refused: " + TestCommon().warnings[0]);
	} else {
		EXPECT_EQ(GLimp_GetCurState().width, 700);
	}

	// And back to a window.
	EXPECT_TRUE(GLimp_SetScreenParms(Windowed(640, 480)));
	EXPECT_FALSE(GLimp_GetCurState().fullScreen);
	EXPECT_FALSE(glConfig.isFullscreen);
}

TEST_F(GLimpTest, GammaRamps) {
	// Before any window, and before any ramp was set, nothing happens.
	GLimp_ResetGamma();
	ASSERT_TRUE(GLimp_Init(Windowed(320, 240)));
	// From here to the check after GLimp_SetGamma() the list must stay empty, so a warning found
	// there comes from setting the ramp.
	TestCommon().Reset();
	GLimp_ResetGamma();
	EXPECT_TRUE(TestCommon().warnings.empty());

	unsigned short ramp[256];
	for (int i = 0; i < 256; i++) {
		// A half-bright ramp: i * 257 spreads 0..255 over 0..65535, and half of that ends at
		// 32767. That is far enough from the 65535 of a normal ramp for the read-backs to tell set
		// from restored, even with a tolerance of 256, one step of an 8-bit ramp.
		ramp[i] = (unsigned short)(i * 257 / 2);
	}
	GLimp_SetGamma(ramp, ramp, ramp);
	if (TestCommon().warnings.empty()) {
		unsigned short r[256], g[256], b[256];
		ASSERT_EQ(SDL_GetWindowGammaRamp(Window(), r, g, b), 0);
		EXPECT_NEAR(r[255], ramp[255], 256);
		GLimp_ResetGamma();
		ASSERT_EQ(SDL_GetWindowGammaRamp(Window(), r, g, b), 0);
		EXPECT_NEAR(r[255], 65535, 256);
		Note("gamma ramps set and restored");
	} else {
		// Xvfb without gamma support: both failures are warned, and so is the reset.
		Note("gamma ramps unsupported: " + TestCommon().warnings[0]);
		EXPECT_EQ(TestCommon().warnings[0].rfind("Failed to get Gamma Ramp: ", 0), 0u) << TestCommon().warnings[0];
		TestCommon().Reset();
		GLimp_ResetGamma();
		// One reset call gives two warnings; the size is asserted before the first is read.
		ASSERT_EQ(TestCommon().warnings.size(), 2u);
		EXPECT_EQ(TestCommon().warnings[0], "Can't reset hardware gamma because getting the Gamma Ramp at startup failed!\n");
	}
}

TEST_F(GLimpTest, SwapIntervalAndResizable) {
	ASSERT_TRUE(GLimp_Init(Windowed(320, 240)));
	if (GLimp_SetSwapInterval(1)) {
		EXPECT_EQ(SDL_GL_GetSwapInterval(), 1);
		Note("swap interval 1 set");
	} else {
		EXPECT_EQ(Count(TestCommon().warnings, "SDL_GL_SetSwapInterval( 1 ) not supported"), 1);
		Note("swap interval 1 unsupported");
	}
	EXPECT_TRUE(GLimp_SetWindowResizable(false));
	EXPECT_FALSE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_RESIZABLE);
}

TEST_F(GLimpTest, InputGrab) {
	// Without a window nothing happens.
	GLimp_GrabInput(GRAB_HIDECURSOR);
	// SDL_QUERY returns the cursor's state without changing it.
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

	ASSERT_TRUE(GLimp_Init(Windowed(320, 240)));
	SDL_Window *w = Window();
	// Grabs depend on input focus, so the window is raised and the pending events handled before
	// asking for them.
	SDL_RaiseWindow(w);
	SDL_PumpEvents();
	GLimp_GrabInput(GRAB_GRABMOUSE | GRAB_HIDECURSOR | GRAB_RELATIVEMOUSE | GRAB_ENABLETEXTINPUT);
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
	EXPECT_TRUE(SDL_IsTextInputActive());
	if (SDL_GetRelativeMouseMode()) {
		EXPECT_TRUE(SDL_GetWindowGrab(w));
		Note("relative mouse mode and window grab available");
	} else {
		Note("relative mouse mode unavailable on this X server");
	}
	// No flags means everything is released: cursor, relative mode, window grab and text input,
	// all requested above.
	GLimp_GrabInput(0);
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
	EXPECT_FALSE(SDL_GetRelativeMouseMode());
	EXPECT_FALSE(SDL_GetWindowGrab(w));
	EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(GLimpTest, WindowIconAndTitle) {
	ASSERT_TRUE(GLimp_Init(Windowed(320, 240)));
	SDL_Window *w = Window();
	EXPECT_STREQ(SDL_GetWindowTitle(w), "Norv 1.5.4 - Pre release 2");

	SDL_SysWMinfo info;
	// SDL reads the version to learn which layout of the struct the caller has, so it must be
	// filled in before the query.
	SDL_VERSION(&info.version);
	ASSERT_TRUE(SDL_GetWindowWMInfo(w, &info));
	// info.info is a union; its x11 member may be read only when the subsystem is X11.
	ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
	Display *dpy = info.info.x11.display;
	Atom iconAtom = XInternAtom(dpy, "_NET_WM_ICON", False);
	Atom type;
	int format;
	unsigned long items, after;
	unsigned char *prop = nullptr;
	// The length is in 32-bit units, so up to 4 MiB are fetched in one call, and False leaves the
	// property on the window.
	ASSERT_EQ(XGetWindowProperty(dpy, info.info.x11.window, iconAtom, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
								 &items, &after, &prop),
			  Success);
	ASSERT_NE(prop, nullptr) << "no icon on the window";
	// Width, height, then one ARGB value per pixel (X hands 32-bit items out as longs).
	const unsigned long *v = reinterpret_cast<const unsigned long *>(prop);
	// Asserted before v is indexed: two size values plus one per pixel.
	ASSERT_EQ(items, 2u + WINDOW_ICON_WIDTH * WINDOW_ICON_HEIGHT);
	EXPECT_EQ(v[0], (unsigned long)WINDOW_ICON_WIDTH);
	EXPECT_EQ(v[1], (unsigned long)WINDOW_ICON_HEIGHT);
	// The centre pixel of the compiled-in picture, red in its lowest byte.
	const int cx = WINDOW_ICON_WIDTH / 2, cy = WINDOW_ICON_HEIGHT / 2;
	const unsigned char *px = &windowIcon.pixels[(cy * WINDOW_ICON_WIDTH + cx) * 4];
	// Reorders the picture's R, G, B, A bytes to the property's ARGB: an opaque red pixel, 255 0 0
	// 255, becomes 0xffff0000.
	const unsigned long argb = ((unsigned long)px[3] << 24) | ((unsigned long)px[0] << 16) | ((unsigned long)px[1] << 8) | px[2];
	// A long has 64 bits on 64-bit Linux, and an opaque alpha sets bit 31, which may be
	// sign-extended into the upper half; the mask compares the 32 bits that count.
	EXPECT_EQ(v[2 + cy * WINDOW_ICON_WIDTH + cx] & 0xffffffffUL, argb);
	EXPECT_EQ(px[3], 255);              // opaque inside the badge
	EXPECT_EQ(windowIcon.pixels[3], 0); // transparent corner
	XFree(prop);
}

// Needs python3 on the path but no window, hence no fixture. NORV_SOURCE_ROOT must end in a slash,
// as the relative paths are joined straight to it.
TEST(WindowIcon, SourceIsTheScriptsOutput) {
	// The compiled-in picture is what the script in the repo draws, byte for byte.
	char tmpl[] = "/tmp/norv-icon-XXXXXX";
	// Creates the file and writes its name over the X's, so tmpl has to be a writable array. The
	// descriptor is not needed: the script gets the name.
	const int fd = mkstemp(tmpl);
	ASSERT_GE(fd, 0);
	close(fd);
	const std::string cmd = std::string("python3 \"") + NORV_SOURCE_ROOT + "scripts/make-icon.py\" \"" + tmpl + "\"";
	ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
	// A file that cannot be opened reads as an empty string, which is why the committed text is
	// checked for being non-empty before the two are compared.
	auto slurp = [](const std::string &path) {
		std::ifstream in(path, std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	};
	const std::string generated = slurp(tmpl);
	unlink(tmpl);
	const std::string committed = slurp(std::string(NORV_SOURCE_ROOT) + "sys/linux/WindowIcon.cpp");
	ASSERT_FALSE(committed.empty());
	// Compared inside EXPECT_TRUE, so a mismatch prints this message and not both files in full.
	EXPECT_TRUE(generated == committed) << "sys/linux/WindowIcon.cpp differs from what scripts/make-icon.py writes";
}

TEST_F(GLimpTest, ExclusiveFullscreenAtStart) {
	// At the desktop's own size the mode needs no change.
	glimpParms_t full = Windowed(1280, 1024);
	full.fullScreen = true;
	ASSERT_TRUE(GLimp_Init(full)) << TestCommon().printed;
	EXPECT_TRUE(glConfig.isFullscreen);
	EXPECT_NE(TestCommon().printed.find("Will create a fullscreen-window with resolution 1280x1024 (r_mode = 3)\n"),
			  std::string::npos);
	EXPECT_NE(TestCommon().printed.find("Got a fullscreen window with resolution 1280 x 1024\n"), std::string::npos)
		<< TestCommon().printed;
	EXPECT_EQ(Count(TestCommon().warnings, "Current display mode isn't requested display mode\n"), 0);
	glimpParms_t cur = GLimp_GetCurState();
	EXPECT_TRUE(cur.fullScreen);
	EXPECT_FALSE(cur.fullScreenDesktop);
	EXPECT_EQ(cur.width, 1280);
	// The second start below must begin without a window, as the first did.
	GLimp_Shutdown();

	// A size Xvfb has no mode for: the start repairs the mode or gives up with warnings,
	// never reporting a window it does not have.
	TestCommon().Reset();
	full = Windowed(640, 480);
	full.fullScreen = true;
	if (GLimp_Init(full)) {
		EXPECT_TRUE(glConfig.isFullscreen);
		EXPECT_EQ(GLimp_GetCurState().width, 640);
		// A warning about the wrong mode must be followed up by exactly one that tells the mode in
		// use after the repair.
		if (Count(TestCommon().warnings, "Current display mode isn't requested display mode\n") == 1) {
			EXPECT_EQ(Count(TestCommon().warnings, "Now we have "), 1);
		}
		Note("640x480 exclusive fullscreen at start: " +
			 (TestCommon().warnings.empty() ? std::string("no repair needed") : TestCommon().warnings.back()));
	} else {
		EXPECT_FALSE(TestCommon().warnings.empty());
		EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr);
		Note("640x480 exclusive fullscreen at start refused: " + TestCommon().warnings.back());
	}
}

TEST_F(GLimpTest, NoUsableModeReportsFalse) {
	// The dummy video driver has no OpenGL: all 16 tries fail.
	SDL_Quit();
	SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
	ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
	EXPECT_FALSE(GLimp_Init(Windowed(320, 240)));
	EXPECT_EQ(Count(TestCommon().warnings, "Couldn't set GL mode "), 16);
	EXPECT_EQ(Count(TestCommon().warnings, "No usable GL mode found: "), 1);
}
