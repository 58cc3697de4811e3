#ifndef NORV_TESTS_SUPPORT_TESTGL_H
#define NORV_TESTS_SUPPORT_TESTGL_H

// A real OpenGL context for the programs that run under tests/support/with-xvfb: opens the
// window through the platform layer, fetches the qgl pointers and fills glConfig from what
// the driver reports with the renderer's own extension checks, without the rest of the
// render system's start-up. The variable and command systems must be running.

#include <SDL.h>

#include <cstring>
#include <string>

#include "framework/CVarSystem.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderSystem.h"
#include "renderer/qgl.h"
#include "sys/GLimp.h"
#include "sys/Sys.h"

// False with the reason when no context could be had.
inline bool StartTestGL(int width, int height, std::string &error) {
	if (getenv("DISPLAY") == nullptr) {
		error = "no DISPLAY: run under tests/support/with-xvfb";
		return false;
	}
	SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
		error = SDL_GetError();
		return false;
	}
	cvarSystem->SetCVarInteger("r_swapInterval", 0);
	cvarSystem->SetCVarBool("r_glDebugContext", false);
	glimpParms_t parms;
	memset(&parms, 0, sizeof(parms));
	parms.width = width;
	parms.height = height;
	if (!GLimp_Init(parms)) {
		error = "GLimp_Init failed";
		return false;
	}
	if (const char *missing = QGL_FetchCore(GLimp_ExtensionPointer)) {
		error = std::string("missing ") + missing;
		return false;
	}
	memset(&glConfig, 0, sizeof(glConfig));
	glConfig.vendor_string = reinterpret_cast<const char *>(qglGetString(GL_VENDOR));
	glConfig.renderer_string = reinterpret_cast<const char *>(qglGetString(GL_RENDERER));
	glConfig.version_string = reinterpret_cast<const char *>(qglGetString(GL_VERSION));
	glConfig.extensions_string = reinterpret_cast<const char *>(qglGetString(GL_EXTENSIONS));
	if (glConfig.extensions_string == nullptr) {
		error = "no extension string (a core profile?)";
		return false;
	}
	// The renderer's own reading of the extensions and their entry points.
	R_CheckPortableExtensions();
	qglGetIntegerv(GL_MAX_TEXTURE_SIZE, &glConfig.maxTextureSize);
	glConfig.vidWidth = width;
	glConfig.vidHeight = height;
	glConfig.isInitialized = true;
	return true;
}

inline void StopTestGL() {
	glConfig.isInitialized = false;
	QGL_Clear();
	GLimp_Shutdown();
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
	// The strings were the context's, and its extensions are gone with it.
	glConfig = glconfig_t();
}

#endif
