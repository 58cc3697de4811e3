#ifndef NORV_BENCH_BENCHWINDOW_H
#define NORV_BENCH_BENCHWINDOW_H

// The start of the benchmarks that run the renderer, most of them on a window (run under
// tests/support/with-xvfb): a scratch base folder under the system's temporary one, holding "default.cfg" and the given
// material text as "materials/bench.mtr", with the file system started over it and the
// declarations read (the caller removes the folder it returns); then, once the window's
// context is current, the renderer over it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "renderer/RenderLocal.h"

namespace zxBench {

inline std::string StartBase(const char *name, const char *materials) {
	std::string tmpl = (std::filesystem::temp_directory_path() / (std::string("norv-") + name + "-XXXXXX")).string();
	const std::string root = mkdtemp(&tmpl[0]);
	std::filesystem::create_directories(root + "/base/materials");
	std::ofstream(root + "/base/default.cfg") << "// defaults\n";
	std::ofstream(root + "/base/materials/bench.mtr") << materials;
	StartFileSystem(root);
	declManagerLocal.Init();
	return root;
}

// StartBase once for the run, the folder removed and the declarations stopped at shutdown;
// then the render system's CPU side and frame memory, for each benchmark run.
inline void StartRendererOnce(const char *name, const char *materials) {
	static const bool based = [name, materials] {
		const std::string root = StartBase(name, materials);
		AtShutdown([root] {
			declManagerLocal.Shutdown();
			std::filesystem::remove_all(root);
		});
		return true;
	}();
	(void)based;
	tr.Init();
	R_InitFrameData();
}

inline std::string StartWindowBase(const char *name, const char *materials) {
	if (getenv("DISPLAY") == nullptr) {
		fprintf(stderr, "run under tests/support/with-xvfb\n");
		exit(1);
	}
	return StartBase(name, materials);
}

inline void StartRendererOnWindow() {
	glConfig.maxTextureUnits = 4;
	glConfig.maxTextureImageUnits = 4;
	tr.Init();
	R_InitFrameData();
	glConfig.isInitialized = true;
	vertexCache.Init();
}

} // namespace zxBench

#endif
