#ifndef NORV_TESTS_SUPPORT_TESTGL_H
#define NORV_TESTS_SUPPORT_TESTGL_H

// A real OpenGL context for the programs that run under tests/support/with-xvfb: opens the
// window through the platform layer, fetches the qgl pointers and fills glConfig from what
// the driver reports, as the renderer's start-up does. The variable and command systems
// must be running.

#include <SDL.h>

#include <cstring>
#include <string>

#include "framework/CVarSystem.h"
#include "renderer/RenderSystem.h"
#include "renderer/qgl.h"
#include "sys/GLimp.h"
#include "sys/Sys.h"

inline bool TestGLHasExtension(const char *name) {
	const char *all = glConfig.extensions_string;
	const size_t len = strlen(name);
	for (const char *p = all; p != nullptr && (p = strstr(p, name)) != nullptr; p += len) {
		if ((p == all || p[-1] == ' ') && (p[len] == ' ' || p[len] == '\0')) {
			return true;
		}
	}
	return false;
}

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
	for (const char *name : { "glActiveTextureARB", "glClientActiveTextureARB", "glCompressedTexImage2DARB",
							  "glGetCompressedTexImageARB", "glColorTableEXT", "glTexImage3D" }) {
		QGL_FetchExtension(GLimp_ExtensionPointer, name);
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
	glConfig.textureCompressionAvailable =
		TestGLHasExtension("GL_EXT_texture_compression_s3tc") && qglCompressedTexImage2DARB != nullptr;
	glConfig.bptcTextureCompressionAvailable = TestGLHasExtension("GL_ARB_texture_compression_bptc");
	glConfig.anisotropicAvailable = TestGLHasExtension("GL_EXT_texture_filter_anisotropic");
	glConfig.textureLODBiasAvailable = TestGLHasExtension("GL_EXT_texture_lod_bias");
	glConfig.cubeMapAvailable = TestGLHasExtension("GL_ARB_texture_cube_map");
	glConfig.sharedTexturePaletteAvailable =
		TestGLHasExtension("GL_EXT_shared_texture_palette") && qglColorTableEXT != nullptr;
	glConfig.multitextureAvailable = qglActiveTextureARB != nullptr;
	qglGetIntegerv(GL_MAX_TEXTURE_SIZE, &glConfig.maxTextureSize);
	GLint units = 1;
	qglGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
	glConfig.maxTextureUnits = units > 8 ? 8 : units;
	glConfig.maxTextureImageUnits = glConfig.maxTextureUnits;
	glConfig.maxTextureAnisotropy = 1.0f;
	if (glConfig.anisotropicAvailable) {
		qglGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &glConfig.maxTextureAnisotropy);
	}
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
}

#endif
