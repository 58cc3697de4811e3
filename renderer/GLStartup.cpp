// OpenGL start-up: the window with its fallback mode, the entry points, the implementation's
// strings, limits and extensions into glConfig, debug output, the video-mode table, the
// per-frame error check, and the commands vid_restart, listModes and gfxInfo.
//
// [SECTION] Window layer
// [SECTION] Video modes
// [SECTION] Extensions
// [SECTION] Debug output and errors
// [SECTION] Start-up
// [SECTION] Commands

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/StandIns.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/Events.h"
#include "sys/GLimp.h"
#include "zxlib/LangDict.h"

// [SECTION] Window layer

glimpLayer_t R_GLimp = { GLimp_Init, GLimp_Shutdown, GLimp_SetScreenParms, GLimp_SetGamma, GLimp_ExtensionPointer,
						 Sys_InitInput, Sys_ShutdownInput };

// [SECTION] Video modes

const vidmode_t r_vidModes[NUM_VIDEO_MODES] = {
	{ "Mode  0: 320x240", 320, 240 },	  { "Mode  1: 400x300", 400, 300 },	  { "Mode  2: 512x384", 512, 384 },
	{ "Mode  3: 640x480", 640, 480 },	  { "Mode  4: 800x600", 800, 600 },	  { "Mode  5: 1024x768", 1024, 768 },
	{ "Mode  6: 1152x864", 1152, 864 },	  { "Mode  7: 1280x1024", 1280, 1024 }, { "Mode  8: 1600x1200", 1600, 1200 },
	{ "Mode  9: 1280x720", 1280, 720 },	  { "Mode 10: 1366x768", 1366, 768 },	  { "Mode 11: 1440x900", 1440, 900 },
	{ "Mode 12: 1400x1050", 1400, 1050 }, { "Mode 13: 1600x900", 1600, 900 },	  { "Mode 14: 1680x1050", 1680, 1050 },
	{ "Mode 15: 1920x1080", 1920, 1080 }, { "Mode 16: 1920x1200", 1920, 1200 }, { "Mode 17: 2048x1152", 2048, 1152 },
	{ "Mode 18: 2560x1600", 2560, 1600 }, { "Mode 19: 3200x2400", 3200, 2400 }, { "Mode 20: 3840x2160", 3840, 2160 },
	{ "Mode 21: 4096x2304", 4096, 2304 }, { "Mode 22: 2880x1800", 2880, 1800 }, { "Mode 23: 2560x1440", 2560, 1440 },
	{ "Mode 24: 1440x1080", 1440, 1080 }, { "Mode 25: 1280x800", 1280, 800 },	  { "Mode 26: 2560x1080", 2560, 1080 },
	{ "Mode 27: 3440x1440", 3440, 1440 }, { "Mode 28: 3840x1600", 3840, 1600 }, { "Mode 29: 5120x2160", 5120, 2160 },
	{ "Mode 30: 3840x1080", 3840, 1080 }, { "Mode 31: 5120x1440", 5120, 1440 }, { "Mode 32: 7680x2160", 7680, 2160 },
};

// Static storage starts out zeroed, and SortVidModes takes a null vidMode in the first entry as
// the sign that the table is still to be filled.
vidModePtr sortedVidModes[NUM_VIDEO_MODES];

namespace {

// Orders by width, then height: 1440x900 goes before 1440x1080 because 900 - 1080 is negative. The
// sizes are small positive numbers, so the subtraction can't overflow.
int vidModeCmp(const void *a, const void *b) {
	const vidmode_t *l = static_cast<const vidModePtr *>(a)->vidMode;
	const vidmode_t *r = static_cast<const vidModePtr *>(b)->vidMode;
	return l->width != r->width ? l->width - r->width : l->height - r->height;
}

// Filled and sorted once, at the first OpenGL start.
void SortVidModes() {
	if (sortedVidModes[0].vidMode != nullptr) {
		return;
	}
	for (int i = 0; i < NUM_VIDEO_MODES; i++) {
		sortedVidModes[i].vidMode = &r_vidModes[i];
		// r_mode is a position in r_vidModes, which sorting would lose, so the position travels
		// with the entry.
		sortedVidModes[i].modeIndex = i;
	}
	qsort(sortedVidModes, NUM_VIDEO_MODES, sizeof(sortedVidModes[0]), vidModeCmp);
}

// The choices of a GUI's resolution list: the modes from 640 x 480 up, by size.
zxStr VidModeString(bool addCustom, const char *custom, bool values) {
	// A menu may ask before OpenGL starts.
	SortVidModes();
	zxStr s = addCustom ? custom : "";
	// Labels and values are built by the same walk, so the nth label always belongs to the nth
	// value: 640x480 in one string stands where 3 stands in the other.
	for (const vidModePtr &m : sortedVidModes) {
		// Table positions 0 to 2 are 320x240, 400x300 and 512x384, the sizes below 640x480.
		if (m.vidMode == nullptr || m.modeIndex < 3) {
			continue;
		}
		s += values ? va(";%d", m.modeIndex) : va(";%dx%d", m.vidMode->width, m.vidMode->height);
	}
	return s;
}

} // namespace

// Mode -1 takes the size from r_customWidth and r_customHeight. For a mode outside the table it
// returns false and leaves the outputs untouched; either pointer may be null when that value isn't
// wanted.
bool R_GetModeInfo(int *width, int *height, int mode) {
	if (mode < -1 || mode >= NUM_VIDEO_MODES) {
		return false;
	}
	const int w = mode == -1 ? r_customWidth.GetInteger() : r_vidModes[mode].width;
	const int h = mode == -1 ? r_customHeight.GetInteger() : r_vidModes[mode].height;
	if (width != nullptr) {
		*width = w;
	}
	if (height != nullptr) {
		*height = h;
	}
	return true;
}

zxStr R_GetVidModeListString(bool addCustom) {
	// The label for mode -1; R_GetVidModeValsString puts "-1" in the same place, so both must be
	// asked with the same addCustom.
	return VidModeString(addCustom, "r_custom*", false);
}

zxStr R_GetVidModeValsString(bool addCustom) {
	return VidModeString(addCustom, "-1", true);
}

// [SECTION] Extensions

bool R_HasExtensionName(const char *list, const char *name) {
	// An empty name is refused because strstr finds it at every position, which would make it look
	// present.
	if (list == nullptr || name == nullptr || name[0] == '\0') {
		return false;
	}
	const size_t length = strlen(name);
	// A name given without its "GL_" also stands for the name with it.
	const bool bare = strncmp(name, "GL_", 3) != 0;
	// A hit inside a longer name doesn't end the search. Looking for GL_EXT_texture in
	// "GL_EXT_texture3D GL_EXT_texture", the first hit is followed by '3' and passed over, and the
	// second is accepted.
	for (const char *at = strstr(list, name); at != nullptr; at = strstr(at + 1, name)) {
		// Read as unsigned, so bytes above 127 count as part of a name, while the space and the
		// closing NUL both end one.
		const unsigned char after = static_cast<unsigned char>(at[length]);
		if (after > ' ') {
			continue;
		}
		const char *start = at;
		// The distance check comes first, so the comparison never reads in front of the list.
		if (bare && start - list >= 3 && strncmp(start - 3, "GL_", 3) == 0) {
			start -= 3;
		}
		// The hit must also begin a word, or the tail of some longer name would pass for the
		// extension.
		if (start == list || static_cast<unsigned char>(start[-1]) <= ' ') {
			return true;
		}
	}
	return false;
}

// Looks in glConfig.extensions_string, so R_InitOpenGL has to store that string first. Each call
// prints its outcome, which makes the start-up log a record of what was found.
bool R_CheckExtension(const char *name) {
	if (!R_HasExtensionName(glConfig.extensions_string, name)) {
		common->Printf("X..%s not found\n", name);
		return false;
	}
	common->Printf("...using %s\n", name);
	return true;
}

namespace {

void FetchExtensions(std::initializer_list<const char *> names) {
	for (const char *name : names) {
		QGL_FetchExtension(R_GLimp.extensionPointer, name);
	}
}

GLint GetInteger(GLenum name) {
	// Stays 0 if the query raises an error and writes nothing; R_InitOpenGL relies on this for its
	// texture size fallback.
	GLint value = 0;
	qglGetIntegerv(name, &value);
	return value;
}

// Debug output takes three things: a debug context, the extension and r_glDebugContext. Each
// combination that falls short prints its own reason, and the callback is installed when the three
// come together.
void CheckDebugOutput() {
	glConfig.glDebugOutputAvailable = false;
	const bool present = R_HasExtensionName(glConfig.extensions_string, "GL_ARB_debug_output");
	const bool wanted = r_glDebugContext.GetBool();
	if (!glConfig.haveDebugContext) {
		if (!present) {
			common->Printf("X..GL_ARB_debug_output not found\n");
		} else if (wanted) {
			common->Printf("...found GL_ARB_debug_output, but not using it (no debug context)\n");
		} else {
			common->Printf("...found GL_ARB_debug_output, but not using it (r_glDebugContext is not set)\n");
		}
		return;
	}
	if (!present) {
		common->Printf("X..GL_ARB_debug_output not found\n");
		// Drops a pointer that an earlier start may have fetched, so a later null test tells the
		// truth about this context.
		qglDebugMessageCallbackARB = nullptr;
		if (wanted) {
			common->Warning("r_glDebugContext is set, but can't be used because GL_ARB_debug_output is not supported");
		}
		return;
	}
	// Records that debug output could be used, and stays true even when r_glDebugContext is off
	// and no callback is installed.
	glConfig.glDebugOutputAvailable = true;
	FetchExtensions({ "glDebugMessageCallbackARB" });
	if (!wanted) {
		common->Printf("...found GL_ARB_debug_output, but not using it (r_glDebugContext is not set)\n");
		return;
	}
	common->Printf("...using GL_ARB_debug_output (r_glDebugContext is set)\n");
	if (qglDebugMessageCallbackARB != nullptr) {
		qglDebugMessageCallbackARB(DebugCallback, nullptr);
		// In synchronous mode the callback runs inside the GL call that caused the message, on the
		// same thread, so a breakpoint in DebugCallback shows the guilty caller on the stack.
		qglEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_ARB);
	}
}

} // namespace

void R_CheckPortableExtensions() {
	// strtod stops at the first character that doesn't fit a number: "4.6.0 Mesa" gives 4.6 and an
	// empty string gives 0. The cast to float makes a version of 1.4 compare equal to 1.4f below.
	glConfig.glVersion = static_cast<float>(strtod(glConfig.version_string != nullptr ? glConfig.version_string : "",
												   nullptr));

	glConfig.multitextureAvailable = R_CheckExtension("GL_ARB_multitexture");
	if (glConfig.multitextureAvailable) {
		FetchExtensions({ "glMultiTexCoord2fARB", "glMultiTexCoord2fvARB", "glActiveTextureARB",
						  "glClientActiveTextureARB" });
		glConfig.maxTextureUnits = GetInteger(GL_MAX_TEXTURE_UNITS_ARB);
		if (glConfig.maxTextureUnits > MAX_MULTITEXTURE_UNITS) {
			glConfig.maxTextureUnits = MAX_MULTITEXTURE_UNITS;
		}
		// A single unit counts as no multitexturing, which then trips the check for required
		// features further down.
		if (glConfig.maxTextureUnits < 2) {
			glConfig.multitextureAvailable = false;
		}
		glConfig.maxTextureCoords = GetInteger(GL_MAX_TEXTURE_COORDS_ARB);
		glConfig.maxTextureImageUnits = GetInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB);
	}

	glConfig.textureEnvCombineAvailable = R_CheckExtension("GL_ARB_texture_env_combine");
	glConfig.cubeMapAvailable = R_CheckExtension("GL_ARB_texture_cube_map");
	glConfig.envDot3Available = R_CheckExtension("GL_ARB_texture_env_dot3");
	glConfig.textureEnvAddAvailable = R_CheckExtension("GL_ARB_texture_env_add");
	glConfig.textureNonPowerOfTwoAvailable = R_CheckExtension("GL_ARB_texture_non_power_of_two");

	glConfig.textureCompressionAvailable = false;
	glConfig.bptcTextureCompressionAvailable = false;
	// Both extensions are needed before compressed textures are used. BPTC is asked about inside
	// this branch, so it is never reported available without them.
	if (R_CheckExtension("GL_ARB_texture_compression") && R_CheckExtension("GL_EXT_texture_compression_s3tc")) {
		glConfig.textureCompressionAvailable = true;
		FetchExtensions({ "glCompressedTexImage2DARB", "glGetCompressedTexImageARB" });
		glConfig.bptcTextureCompressionAvailable = R_CheckExtension("GL_ARB_texture_compression_bptc");
	}

	glConfig.anisotropicAvailable = R_CheckExtension("GL_EXT_texture_filter_anisotropic");
	if (glConfig.anisotropicAvailable) {
		qglGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &glConfig.maxTextureAnisotropy);
		common->Printf("   maxTextureAnisotropy: %g\n", glConfig.maxTextureAnisotropy);
	} else {
		// 1 is the ratio of ordinary isotropic filtering, so the value can still be used as a
		// limit without the extension.
		glConfig.maxTextureAnisotropy = 1.0f;
	}

	// Part of the core from 1.4 on.
	glConfig.textureLODBiasAvailable = glConfig.glVersion >= 1.4f || R_CheckExtension("GL_EXT_texture_lod");
	// From version 1.4 on the extension test above is skipped, and this is the line that reports
	// the feature. Both format strings take exactly one %s.
	common->Printf(glConfig.textureLODBiasAvailable ? "...using %s\n" : "X..%s not found\n", "GL_1.4_texture_lod_bias");

	glConfig.sharedTexturePaletteAvailable = R_CheckExtension("GL_EXT_shared_texture_palette");
	if (glConfig.sharedTexturePaletteAvailable) {
		FetchExtensions({ "glColorTableEXT" });
	}
	glConfig.texture3DAvailable = R_CheckExtension("GL_EXT_texture3D");
	if (glConfig.texture3DAvailable) {
		FetchExtensions({ "glTexImage3D" });
	}

	// Wrapping keeps stencil counts balanced in whatever order faces are drawn. In 8 bits, a
	// decrement from 0 gives 255 and the next increment returns to 0; the clamping operations
	// would stay at 0 and then end at 1.
	if (R_CheckExtension("GL_EXT_stencil_wrap")) {
		tr.stencilIncr = GL_INCR_WRAP_EXT;
		tr.stencilDecr = GL_DECR_WRAP_EXT;
	} else {
		tr.stencilIncr = GL_INCR;
		tr.stencilDecr = GL_DECR;
	}

	glConfig.twoSidedStencilAvailable = R_CheckExtension("GL_EXT_stencil_two_side");
	if (glConfig.twoSidedStencilAvailable) {
		FetchExtensions({ "glActiveStencilFaceEXT" });
	}

	// The ATI function takes the same arguments as the core one and shares its pointer.
	qglStencilOpSeparate = nullptr;
	// The pointer was just cleared, so with neither version 2.0 nor the ATI extension it stays
	// null, even if an earlier start had set it.
	if (glConfig.glVersion >= 2.0f) {
		FetchExtensions({ "glStencilOpSeparate" });
		common->Printf("...got GL2.0+ glStencilOpSeparate()\n");
	} else if (R_CheckExtension("GL_ATI_separate_stencil")) {
		qglStencilOpSeparate =
			reinterpret_cast<PFNGLSTENCILOPSEPARATEPROC>(R_GLimp.extensionPointer("glStencilOpSeparateATI"));
		common->Printf("...got glStencilOpSeparateATI() (GL_ATI_separate_stencil)\n");
	} else {
		common->Printf("X..don't have glStencilOpSeparateATI() or (GL2.0+) glStencilOpSeparate()\n");
	}

	glConfig.ARBVertexBufferObjectAvailable = R_CheckExtension("GL_ARB_vertex_buffer_object");
	if (glConfig.ARBVertexBufferObjectAvailable) {
		FetchExtensions({ "glBindBufferARB", "glDeleteBuffersARB", "glGenBuffersARB", "glIsBufferARB",
						  "glBufferDataARB", "glBufferSubDataARB", "glGetBufferSubDataARB", "glMapBufferARB",
						  "glUnmapBufferARB", "glGetBufferParameterivARB", "glGetBufferPointervARB" });
	}

	glConfig.ARBVertexProgramAvailable = R_CheckExtension("GL_ARB_vertex_program");
	if (glConfig.ARBVertexProgramAvailable) {
		FetchExtensions({ "glVertexAttribPointerARB", "glEnableVertexAttribArrayARB", "glDisableVertexAttribArrayARB",
						  "glProgramStringARB", "glBindProgramARB", "glGenProgramsARB", "glProgramEnvParameter4fvARB",
						  "glProgramLocalParameter4fvARB" });
	}

	// r_inhibitFragmentProgram is tested first, so when it is set the extension is not looked up
	// and no line about it is printed.
	glConfig.ARBFragmentProgramAvailable = !r_inhibitFragmentProgram.GetBool() &&
										   R_CheckExtension("GL_ARB_fragment_program");
	if (glConfig.ARBFragmentProgramAvailable) {
		// These entry points are also in the vertex program list; naming them again makes this
		// branch independent of whether that extension was found.
		FetchExtensions({ "glProgramStringARB", "glBindProgramARB", "glProgramEnvParameter4fvARB",
						  "glProgramLocalParameter4fvARB" });
	}

	// These four features are the renderer's minimum and have no fallback here. If no language
	// dictionary is loaded, the message shows the string's key instead of its text.
	if (!glConfig.multitextureAvailable || !glConfig.textureEnvCombineAvailable || !glConfig.cubeMapAvailable ||
		!glConfig.envDot3Available) {
		const zxLangDict *dict = common->GetLanguageDict();
		common->Error("%s", dict != nullptr ? dict->GetString("#str_06780") : "#str_06780");
	}

	// Written without "GL_": R_HasExtensionName accepts the listed GL_EXT_depth_bounds_test for
	// it.
	glConfig.depthBoundsTestAvailable = R_CheckExtension("EXT_depth_bounds_test");
	if (glConfig.depthBoundsTestAvailable) {
		FetchExtensions({ "glDepthBoundsEXT" });
	}

	CheckDebugOutput();
}

// [SECTION] Debug output and errors

void DebugCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar *message,
				   const void *userParam) {
	// Notifications are the chatty, harmless class of message; dropping them first keeps the
	// warnings readable.
	if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) {
		return;
	}
	// Both word tables follow the consecutive order of the GL enums, so subtracting the first enum
	// gives the index: the shader compiler source is two past the API source and picks sources[2].
	// Reordering the entries would mislabel messages.
	static const char *const sources[] = { "Source: API",		  "Source: WINDOW_SYSTEM", "Source: SHADER_COMPILER",
										   "Source: THIRD_PARTY", "Source: APPLICATION",   "Source: OTHER" };
	static const char *const types[] = { "Type: ERROR",		  "Type: DEPRECATED_BEHAVIOR", "Type: UNDEFINED_BEHAVIOR",
										 "Type: PORTABILITY", "Type: PERFORMANCE",		   "Type: OTHER" };
	const char *sourceWord = source >= GL_DEBUG_SOURCE_API_ARB && source <= GL_DEBUG_SOURCE_OTHER_ARB
								 ? sources[source - GL_DEBUG_SOURCE_API_ARB]
								 : "Source: Unknown";
	const char *typeWord = type >= GL_DEBUG_TYPE_ERROR_ARB && type <= GL_DEBUG_TYPE_OTHER_ARB
							   ? types[type - GL_DEBUG_TYPE_ERROR_ARB]
							   : "Type: Unknown";
	const char *severityWord = "Severity: Unknown";
	switch (severity) {
	case GL_DEBUG_SEVERITY_HIGH_ARB: severityWord = "Severity: High"; break;
	case GL_DEBUG_SEVERITY_MEDIUM_ARB: severityWord = "Severity: Medium"; break;
	case GL_DEBUG_SEVERITY_LOW_ARB: severityWord = "Severity: Low"; break;
	default: break;
	}
	// The driver's text goes in as an argument, so a percent sign in it is printed rather than
	// taken for a format.
	common->Warning("GLDBG %s %s %s: %s\n", sourceWord, typeWord, severityWord, message != nullptr ? message : "");
}

void GL_CheckErrors() {
	if (qglGetError == nullptr) {
		return; // no OpenGL
	}
	// GL may hold several error flags and hands back one per call, so reading goes on until
	// GL_NO_ERROR. The limit of 10 stops an endless loop where the error never clears, as can
	// happen without a current context.
	for (int i = 0; i < 10; i++) {
		const GLenum err = qglGetError();
		if (err == GL_NO_ERROR) {
			return;
		}
		// Ignored errors are still read off, so they don't turn up later at an unrelated check.
		if (r_ignoreGLErrors.GetBool()) {
			continue;
		}
		char number[16];
		// Codes without a case below are printed as a decimal number, for which 16 characters are
		// ample.
		const char *name = number;
		switch (err) {
		case GL_INVALID_ENUM: name = "GL_INVALID_ENUM"; break;
		case GL_INVALID_VALUE: name = "GL_INVALID_VALUE"; break;
		case GL_INVALID_OPERATION: name = "GL_INVALID_OPERATION"; break;
		case GL_STACK_OVERFLOW: name = "GL_STACK_OVERFLOW"; break;
		case GL_STACK_UNDERFLOW: name = "GL_STACK_UNDERFLOW"; break;
		case GL_OUT_OF_MEMORY: name = "GL_OUT_OF_MEMORY"; break;
		default: zxStr::snPrintf(number, sizeof(number), "%i", static_cast<int>(err)); break;
		}
		common->Printf("GL_CheckErrors: %s\n", name);
	}
}

// [SECTION] Start-up

namespace {

// One window attempt with the current settings; a size below one pixel is no attempt.
bool TryWindow() {
	// The size goes into glConfig before the window is tried. An r_mode that is neither -1 nor in
	// the table changes nothing there, and the size already stored is used.
	const int mode = r_mode.GetInteger();
	if (mode == -1) {
		glConfig.vidWidth = r_customWidth.GetInteger();
		glConfig.vidHeight = r_customHeight.GetInteger();
	} else if (mode >= 0 && mode < NUM_VIDEO_MODES) {
		glConfig.vidWidth = r_vidModes[mode].width;
		glConfig.vidHeight = r_vidModes[mode].height;
	}
	glimpParms_t parms = {};
	parms.width = glConfig.vidWidth;
	parms.height = glConfig.vidHeight;
	parms.fullScreen = r_fullscreen.GetBool();
	parms.fullScreenDesktop = r_fullscreenDesktop.GetBool();
	parms.stereo = false;
	parms.displayHz = r_displayRefresh.GetInteger();
	parms.multiSamples = r_multiSamples.GetInteger();
	if (parms.width < 1 || parms.height < 1) {
		common->Warning("R_InitOpenGL: no window of %d x %d (r_mode %d)", parms.width, parms.height, mode);
		return false;
	}
	return R_GLimp.init(parms);
}

} // namespace

void R_InitOpenGL() {
	common->Printf("----- Initializing OpenGL -----\n");
	// One start per shutdown: R_VidRestart_f has to clear isInitialized before it calls this
	// again.
	if (glConfig.isInitialized) {
		common->FatalError("R_InitOpenGL called while active");
	}
	tr.viewportOffset[0] = 0;
	tr.viewportOffset[1] = 0;
	SortVidModes();

	// Two attempts at most: number 0 uses the settings as they are, number 1 the fallback set at
	// the end of the loop body. TryWindow reads the variables afresh, which is how the fallback
	// reaches it.
	for (int attempt = 0;; attempt++) {
		if (TryWindow()) {
			break;
		}
		if (attempt == 1) {
			common->FatalError("Unable to initialize OpenGL");
		}
		// Through the variable system, so the safe mode is what the configuration keeps.
		common->Warning("R_InitOpenGL: falling back to r_mode 3, r_fullscreen 0, r_displayRefresh 0 and "
						"r_multiSamples 0, which the configuration keeps");
		// Mode 3 is 640x480 in r_vidModes.
		cvarSystem->SetCVarInteger("r_mode", 3);
		cvarSystem->SetCVarInteger("r_fullscreen", 0);
		cvarSystem->SetCVarInteger("r_displayRefresh", 0);
		cvarSystem->SetCVarInteger("r_multiSamples", 0);
	}
	backEndWindowOpen = true;

	// Must follow the window and precede the first qgl call, since those calls go through the
	// pointers fetched here. A non-null result names what is missing.
	if (const char *missing = QGL_FetchCore(R_GLimp.extensionPointer)) {
		common->FatalError("Unable to initialize OpenGL (%s)", missing);
	}

	R_GLimp.initInput();
	if (soundSystem != nullptr) {
		soundSystem->InitHW();
	}

	// An implementation that answers no string is given an empty one.
	auto glString = [](GLenum name) {
		const GLubyte *s = qglGetString(name);
		return s != nullptr ? reinterpret_cast<const char *>(s) : "";
	};
	glConfig.vendor_string = glString(GL_VENDOR);
	glConfig.renderer_string = glString(GL_RENDERER);
	glConfig.version_string = glString(GL_VERSION);
	glConfig.extensions_string = glString(GL_EXTENSIONS);

	glConfig.maxTextureSize = GetInteger(GL_MAX_TEXTURE_SIZE);
	// A query that fails leaves 0, and 256 stands in so that later code has a positive limit.
	if (glConfig.maxTextureSize <= 0) {
		glConfig.maxTextureSize = 256;
	}

	// From here on vid_restart will act, and a second R_InitOpenGL ends in a fatal error.
	glConfig.isInitialized = true;
	common->Printf("OpenGL vendor: %s\n", glConfig.vendor_string);
	common->Printf("OpenGL renderer: %s\n", glConfig.renderer_string);
	common->Printf("OpenGL version: %s\n", glConfig.version_string);

	// Needs the version and extension strings stored above, and settles the program flags and
	// entry points before the ARB2 set-up runs.
	R_CheckPortableExtensions();

	R_ARB2_Init();
	cmdSystem->AddCommand("reloadARBprograms", R_ReloadARBPrograms_f, CMD_FL_RENDERER, "reloads ARB programs");
	// Called directly with empty arguments, so the programs are loaded at start-up by the same
	// code as the console command.
	R_ReloadARBPrograms_f(zxCmdArgs());

	vertexCache.Init();
	// R_InitFrameData first releases any frame memory from an earlier start, so pointers into the
	// old blocks are dead after this.
	R_InitFrameData();

	// The present value is being acted on here, so the modified mark is cleared and a later mark
	// means a new change.
	r_gammaInShader.ClearModified();
	if (r_gammaInShader.GetBool()) {
		common->Printf("Will apply r_gamma and r_brightness in shaders (r_gammaInShader 1)\n");
	} else {
		common->Printf("Will apply r_gamma and r_brightness in hardware (possibly on all screens; r_gammaInShader "
					   "0)\n");
		// The hardware tables are set when the shaders don't apply gamma; doing both would apply
		// it twice.
		R_SetColorMappings();
	}
}

// [SECTION] Commands

void R_VidRestart_f(const zxCmdArgs &args) {
	if (!glConfig.isInitialized) {
		return;
	}
	bool partial = false;
	bool windowed = false;
	// Starts at 1 because argument 0 is the command's own name. Letter case doesn't matter, the
	// words may come in either order, and unknown ones are ignored.
	for (int i = 1; i < args.Argc(); i++) {
		if (zxStr::Icmp(args.Argv(i), "partial") == 0) {
			partial = true;
		} else if (zxStr::Icmp(args.Argv(i), "windowed") == 0) {
			windowed = true;
		}
	}

	// A partial restart tries to change the existing window and keep the loaded resources. If the
	// mode is invalid or the window layer refuses, control drops through to the full restart
	// below.
	if (partial && !r_vidRestartAlwaysFull.GetBool()) {
		glimpParms_t parms = {};
		if (!R_GetModeInfo(&parms.width, &parms.height, r_mode.GetInteger())) {
			common->Warning("vid_restart: R_GetModeInfo() failed?!\n");
		} else {
			parms.fullScreenDesktop = r_fullscreenDesktop.GetBool();
			parms.displayHz = r_displayRefresh.GetInteger();
			parms.stereo = false;
			if (windowed) {
				parms.fullScreen = false;
				parms.multiSamples = -1;
			} else {
				parms.fullScreen = r_fullscreen.GetBool();
				parms.multiSamples = r_multiSamples.GetInteger();
			}
			if (R_GLimp.setScreenParms(parms, false)) {
				common->Printf("'vid_restart partial' succeeded in changing resolution and/or fullscreen mode\n");
				// Returns before the teardown, so images, vertex caches and programs stay loaded.
				return;
			}
		}
	}

	Sys_GrabMouseCursor(false);
	// Teardown runs from the users of OpenGL down to the window: model caches and derived data,
	// then the vertex cache, then images. They have to go while the context still exists, so
	// R_GLimp.shutdown comes after them.
	renderModelManager->FreeModelVertexCaches();
	R_FreeDerivedData();
	// Frees the deferred triangle surfaces and rewinds frame memory, so it has to follow the
	// release of derived data and precede the vertex cache purge.
	R_ToggleSmpFrame();
	R_ToggleSmpFrame();
	vertexCache.PurgeAll();
	if (soundSystem != nullptr) {
		soundSystem->ShutdownHW();
	}
	R_GLimp.shutdownInput();
	globalImages->PurgeAllImages();
	R_GLimp.shutdown();
	backEndWindowOpen = false;
	glConfig.isInitialized = false;

	// "windowed" holds for this start only.
	const bool fullscreen = cvarSystem->GetCVarBool("r_fullscreen");
	// TryWindow takes the screen mode from r_fullscreen, so the override has to go through the
	// variable itself.
	if (windowed) {
		r_fullscreen.SetBool(false);
	}
	R_InitOpenGL();
	r_fullscreen.SetBool(fullscreen);

	// The purge emptied the images along with the old context, so they are loaded again once the
	// new one is running.
	globalImages->ReloadAllImages();
	tr.viewCount++;
	// R_InitOpenGL has replaced the frame memory, so a view built before the restart must not be
	// reached through this pointer.
	tr.viewDef = nullptr;
	R_RegenerateWorld_f(zxCmdArgs());
	// Reads one error flag and reports it in hexadecimal; unlike GL_CheckErrors it doesn't loop or
	// heed r_ignoreGLErrors.
	const GLenum err = qglGetError();
	if (err != GL_NO_ERROR) {
		common->Printf("glGetError() = 0x%x\n", err);
	}
	if (soundSystem != nullptr) {
		soundSystem->SetMute(false);
	}
}

void R_ListModes_f(const zxCmdArgs &args) {
	common->Printf("\n");
	// Lists r_vidModes in table order rather than by size, so the numbers run upward and match
	// what r_mode expects.
	for (const vidmode_t &m : r_vidModes) {
		common->Printf("%s\n", m.description);
	}
	common->Printf("\n");
}

void GfxInfo_f(const zxCmdArgs &args) {
	// Passing null to %s is undefined, and the strings may be unset if the command runs before
	// OpenGL has started.
	auto text = [](const char *s) { return s != nullptr ? s : ""; };
	common->Printf("\nGL_VENDOR: %s\n", text(glConfig.vendor_string));
	common->Printf("GL_RENDERER: %s\n", text(glConfig.renderer_string));
	common->Printf("GL_VERSION: %s\n", text(glConfig.version_string));
	// The list outgrows one console print (Mesa's is over 7000 characters): in pieces.
	const char *extensions = text(glConfig.extensions_string);
	common->Printf("GL_EXTENSIONS: ");
	// A list of 7000 characters goes out as six pieces of 1024 and a last one of 856; an empty
	// list prints nothing. Pieces may split a name, but with no newline between them the text
	// joins up again.
	for (size_t left = strlen(extensions); left > 0;) {
		const int piece = static_cast<int>(std::min<size_t>(left, 1024));
		// The precision stops the print after piece characters, so the text needs no terminator
		// there; it must be an int, hence the cast above.
		common->Printf("%.*s", piece, extensions);
		extensions += piece;
		left -= static_cast<size_t>(piece);
	}
	common->Printf("\n");
	common->Printf("GL_MAX_TEXTURE_SIZE: %d\n", glConfig.maxTextureSize);
	common->Printf("GL_MAX_TEXTURE_UNITS_ARB: %d\n", glConfig.maxTextureUnits);
	common->Printf("GL_MAX_TEXTURE_COORDS_ARB: %d\n", glConfig.maxTextureCoords);
	common->Printf("GL_MAX_TEXTURE_IMAGE_UNITS_ARB: %d\n", glConfig.maxTextureImageUnits);
	common->Printf("\nPIXELFORMAT: color(%d-bits) Z(%d-bit) stencil(%d-bits)\n", glConfig.colorBits,
				   glConfig.depthBits, glConfig.stencilBits);
	// r_fullscreenDesktop matters only while r_fullscreen is set, so windowed is tested first.
	const char *modeWord = !r_fullscreen.GetBool()			? "windowed"
						   : r_fullscreenDesktop.GetBool() ? "desktop-fullscreen"
														   : "fullscreen";
	// Left without a newline: the frequency, or N/A when it is 0, finishes the line.
	common->Printf("MODE: %d, %d x %d %s hz:", r_mode.GetInteger(), glConfig.vidWidth, glConfig.vidHeight, modeWord);
	if (glConfig.displayFrequency != 0) {
		common->Printf("%d\n", glConfig.displayFrequency);
	} else {
		common->Printf("N/A\n");
	}
	common->Printf("Logical Window size: %g x %g\n", glConfig.winWidth, glConfig.winHeight);
	common->Printf(r_finish.GetBool() ? "Forcing glFinish\n" : "glFinish not forced\n");
	// Tells apart a missing extension, one in use and one switched off by r_useTwoSidedStencil.
	if (!glConfig.twoSidedStencilAvailable) {
		common->Printf("Two sided stencil not available\n");
	} else if (r_useTwoSidedStencil.GetBool()) {
		common->Printf("Using two sided stencil\n");
	} else {
		common->Printf("Two sided stencil available but disabled\n");
	}
}
