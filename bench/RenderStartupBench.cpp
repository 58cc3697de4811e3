// The extension checks of the OpenGL start-up: the 20 names it asks for, matched as whole
// blank-separated names against Mesa's extension string, against a plain substring search
// of the same names (which would also find a name inside a longer one).

#include <cstring>
#include <fstream>
#include <string>

#include "bench/BenchSupport.h"
#include "renderer/RenderLocal.h"

namespace {

const char *const NAMES[] = { "GL_ARB_multitexture",
							  "GL_ARB_texture_env_combine",
							  "GL_ARB_texture_cube_map",
							  "GL_ARB_texture_env_dot3",
							  "GL_ARB_texture_env_add",
							  "GL_ARB_texture_non_power_of_two",
							  "GL_ARB_texture_compression",
							  "GL_EXT_texture_compression_s3tc",
							  "GL_ARB_texture_compression_bptc",
							  "GL_EXT_texture_filter_anisotropic",
							  "GL_EXT_texture_lod",
							  "GL_EXT_shared_texture_palette",
							  "GL_EXT_texture3D",
							  "GL_EXT_stencil_wrap",
							  "GL_EXT_stencil_two_side",
							  "GL_ATI_separate_stencil",
							  "GL_ARB_vertex_buffer_object",
							  "GL_ARB_vertex_program",
							  "GL_ARB_fragment_program",
							  "EXT_depth_bounds_test" };

const std::string &MesaExtensions() {
	static const std::string list = [] {
		std::ifstream in(std::string(NORV_SOURCE_ROOT) + "tests/renderer/fixtures/mesa_extensions.txt");
		std::string s;
		std::getline(in, s);
		return s;
	}();
	return list;
}

void BM_CheckExtensionTokens(benchmark::State &state) {
	const char *list = MesaExtensions().c_str();
	for (auto _ : state) {
		int found = 0;
		for (const char *name : NAMES) {
			found += R_HasExtensionName(list, name) ? 1 : 0;
		}
		benchmark::DoNotOptimize(found);
	}
}

void BM_PlainStrstr(benchmark::State &state) {
	const char *list = MesaExtensions().c_str();
	for (auto _ : state) {
		int found = 0;
		for (const char *name : NAMES) {
			found += strstr(list, name) != nullptr ? 1 : 0;
		}
		benchmark::DoNotOptimize(found);
	}
}

} // namespace

BENCHMARK(BM_CheckExtensionTokens);
BENCHMARK(BM_PlainStrstr);

NORV_BENCH_RATIO(BM_CheckExtensionTokens, BM_PlainStrstr);
