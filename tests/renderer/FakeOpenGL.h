#ifndef NORV_TESTS_RENDERER_FAKEOPENGL_H
#define NORV_TESTS_RENDERER_FAKEOPENGL_H

// An OpenGL implementation made of its answers: strings, limits and queued errors, handed
// out through a pointer source. Every other entry point is a function that does nothing,
// unless its name is listed as missing. The window layer beside it records its calls and
// succeeds or fails on request. Shared by the start-up tests and the fuzz target.

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

struct zxFakeOpenGL {
	std::string vendor = "Mesa/X.org";
	std::string renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
	std::string version = "4.5 (Compatibility Profile) Mesa 22.3.6";
	std::string extensions;
	GLint maxTextureSize = 16384;
	GLint maxTextureUnits = 8;
	GLint maxTextureCoords = 8;
	GLint maxTextureImageUnits = 32;
	GLfloat maxAnisotropy = 16.0f;
	std::deque<GLenum> errors;
	std::set<std::string> missing; // names the source cannot supply
	std::vector<std::string> asked;  // names asked of the source, in order
	std::vector<GLenum> enabled;
	GLDEBUGPROCARB debugCallback = nullptr;
	GLuint nextTexture = 1; // the image code needs real texture names

	// Window layer: each init answers the next entry (true when the list is empty).
	std::deque<bool> initResults;
	std::vector<glimpParms_t> inits;
	std::vector<glimpParms_t> screenParms;
	bool screenParmsResult = true;
	int shutdowns = 0;
	int gammaSets = 0;
	unsigned short gamma[256] = {};

	static zxFakeOpenGL &Get() {
		static zxFakeOpenGL gl;
		return gl;
	}
	void Reset() { Get() = zxFakeOpenGL(); }
};

// Installs the fake window layer and pointer source; the destructor puts the real ones
// back and nulls every entry point.
class zxFakeOpenGLScope {
public:
	zxFakeOpenGLScope() {
		saved = R_GLimp;
		zxFakeOpenGL::Get().Reset();
		R_GLimp.init = [](glimpParms_t parms) {
			zxFakeOpenGL &gl = zxFakeOpenGL::Get();
			gl.inits.push_back(parms);
			bool ok = true;
			if (!gl.initResults.empty()) {
				ok = gl.initResults.front();
				gl.initResults.pop_front();
			}
			if (ok) {
				glConfig.vidWidth = parms.width;
				glConfig.vidHeight = parms.height;
				glConfig.winWidth = static_cast<float>(parms.width);
				glConfig.winHeight = static_cast<float>(parms.height);
				glConfig.colorBits = 24;
				glConfig.depthBits = 24;
				glConfig.stencilBits = 8;
			}
			return ok;
		};
		R_GLimp.shutdown = [] { zxFakeOpenGL::Get().shutdowns++; };
		R_GLimp.setScreenParms = [](glimpParms_t parms, bool) {
			zxFakeOpenGL::Get().screenParms.push_back(parms);
			return zxFakeOpenGL::Get().screenParmsResult;
		};
		R_GLimp.setGamma = [](unsigned short *r, unsigned short *, unsigned short *) {
			zxFakeOpenGL &gl = zxFakeOpenGL::Get();
			gl.gammaSets++;
			std::copy(r, r + 256, gl.gamma);
		};
		R_GLimp.extensionPointer = Source;
		R_GLimp.initInput = [] {};
		R_GLimp.shutdownInput = [] {};
	}
	~zxFakeOpenGLScope() {
		R_GLimp = saved;
		QGL_Clear();
	}
	zxFakeOpenGLScope(const zxFakeOpenGLScope &) = delete;
	zxFakeOpenGLScope &operator=(const zxFakeOpenGLScope &) = delete;

	static qglProc_t Source(const char *name) {
		zxFakeOpenGL &gl = zxFakeOpenGL::Get();
		gl.asked.push_back(name);
		if (gl.missing.count(name) != 0) {
			return nullptr;
		}
		const std::string n = name;
		if (n == "glGetString") {
			return reinterpret_cast<qglProc_t>(GetString);
		}
		if (n == "glGetIntegerv") {
			return reinterpret_cast<qglProc_t>(GetIntegerv);
		}
		if (n == "glGetFloatv") {
			return reinterpret_cast<qglProc_t>(GetFloatv);
		}
		if (n == "glGetError") {
			return reinterpret_cast<qglProc_t>(GetError);
		}
		if (n == "glEnable") {
			return reinterpret_cast<qglProc_t>(Enable);
		}
		if (n == "glGenTextures") {
			return reinterpret_cast<qglProc_t>(GenTextures);
		}
		if (n == "glDebugMessageCallbackARB") {
			return reinterpret_cast<qglProc_t>(DebugMessageCallback);
		}
		return Nothing;
	}

private:
	static void Nothing() {}
	static const GLubyte *GetString(GLenum name) {
		zxFakeOpenGL &gl = zxFakeOpenGL::Get();
		const std::string *s = name == GL_VENDOR	 ? &gl.vendor
							   : name == GL_RENDERER ? &gl.renderer
							   : name == GL_VERSION  ? &gl.version
													 : &gl.extensions;
		return reinterpret_cast<const GLubyte *>(s->c_str());
	}
	static void GetIntegerv(GLenum name, GLint *value) {
		zxFakeOpenGL &gl = zxFakeOpenGL::Get();
		switch (name) {
		case GL_MAX_TEXTURE_SIZE: *value = gl.maxTextureSize; break;
		case GL_MAX_TEXTURE_UNITS_ARB: *value = gl.maxTextureUnits; break;
		case GL_MAX_TEXTURE_COORDS_ARB: *value = gl.maxTextureCoords; break;
		case GL_MAX_TEXTURE_IMAGE_UNITS_ARB: *value = gl.maxTextureImageUnits; break;
		default: *value = 0; break;
		}
	}
	static void GetFloatv(GLenum name, GLfloat *value) {
		*value = name == GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT ? zxFakeOpenGL::Get().maxAnisotropy : 0.0f;
	}
	static GLenum GetError() {
		zxFakeOpenGL &gl = zxFakeOpenGL::Get();
		if (gl.errors.empty()) {
			return GL_NO_ERROR;
		}
		const GLenum e = gl.errors.front();
		gl.errors.pop_front();
		return e;
	}
	static void GenTextures(GLsizei n, GLuint *textures) {
		for (GLsizei i = 0; i < n; i++) {
			textures[i] = zxFakeOpenGL::Get().nextTexture++;
		}
	}
	static void Enable(GLenum cap) { zxFakeOpenGL::Get().enabled.push_back(cap); }
	static void DebugMessageCallback(GLDEBUGPROCARB callback, const void *) {
		zxFakeOpenGL::Get().debugCallback = callback;
	}

	glimpLayer_t saved;
};

#endif
