// The implementation's version and extension strings through the extension checks, over a
// fake OpenGL. Input: one byte of limits and switches, then the version string up to the
// first line break, then the extension string. Each flag must come from a whole name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/support/FuzzFileSystem.h"
#include "tests/renderer/FakeOpenGL.h"

namespace {

// The blank-separated names, split the plain way; a "GL_"-less name also matches with it.
bool Listed(const std::string &list, const std::string &name) {
	std::string word;
	for (size_t i = 0; i <= list.size(); i++) {
		const unsigned char c = i < list.size() ? static_cast<unsigned char>(list[i]) : 0;
		if (c > ' ') {
			word += static_cast<char>(c);
			continue;
		}
		if (word == name || (name.compare(0, 3, "GL_") != 0 && word == "GL_" + name)) {
			return true;
		}
		word.clear();
	}
	return false;
}

void Expect(bool condition, const char *what) {
	if (!condition) {
		fprintf(stderr, "flag without its name: %s\n", what);
		abort();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > 65536) {
		return 0;
	}
	FuzzStartFileSystem();
	zxFakeOpenGLScope fake;
	zxFakeOpenGL &gl = zxFakeOpenGL::Get();
	const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
	const size_t eol = text.find('\n');
	// Strings end at their first NUL, as OpenGL's do.
	gl.version = std::string(text.substr(0, eol).c_str());
	gl.extensions = eol == std::string::npos ? "" : std::string(text.substr(eol + 1).c_str());
	gl.maxTextureUnits = data[0] & 15;
	glConfig = glconfig_t();
	glConfig.haveDebugContext = (data[0] & 16) != 0;
	cvarSystem->SetCVarBool("r_glDebugContext", (data[0] & 32) != 0);
	cvarSystem->SetCVarBool("r_inhibitFragmentProgram", (data[0] & 64) != 0);
	QGL_FetchCore(R_GLimp.extensionPointer);
	glConfig.version_string = gl.version.c_str();
	glConfig.extensions_string = gl.extensions.c_str();
	try {
		R_CheckPortableExtensions();
	} catch (const zxException &) {
		// The renderer cannot run on it: a correct answer.
	}
	const std::string &e = gl.extensions;
	Expect(!glConfig.multitextureAvailable || Listed(e, "GL_ARB_multitexture"), "multitexture");
	Expect(!glConfig.textureCompressionAvailable ||
			   (Listed(e, "GL_ARB_texture_compression") && Listed(e, "GL_EXT_texture_compression_s3tc")),
		   "compression");
	Expect(!glConfig.bptcTextureCompressionAvailable || Listed(e, "GL_ARB_texture_compression_bptc"), "bptc");
	Expect(!glConfig.sharedTexturePaletteAvailable || Listed(e, "GL_EXT_shared_texture_palette"), "palette");
	Expect(!glConfig.texture3DAvailable || Listed(e, "GL_EXT_texture3D"), "texture3D");
	Expect(!glConfig.twoSidedStencilAvailable || Listed(e, "GL_EXT_stencil_two_side"), "two-sided stencil");
	Expect(!glConfig.ARBVertexBufferObjectAvailable || Listed(e, "GL_ARB_vertex_buffer_object"), "vbo");
	Expect(!glConfig.ARBFragmentProgramAvailable || Listed(e, "GL_ARB_fragment_program"), "fragment programs");
	Expect(!glConfig.depthBoundsTestAvailable || Listed(e, "EXT_depth_bounds_test"), "depth bounds");
	Expect(!glConfig.glDebugOutputAvailable || Listed(e, "GL_ARB_debug_output"), "debug output");
	Expect(glConfig.maxTextureUnits <= 8, "texture units");
	Expect(qglDepthBoundsEXT == nullptr || glConfig.depthBoundsTestAvailable, "depth bounds pointer");
	Expect(qglColorTableEXT == nullptr || glConfig.sharedTexturePaletteAvailable, "palette pointer");
	return 0;
}
