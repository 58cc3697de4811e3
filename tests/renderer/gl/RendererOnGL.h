#ifndef NORV_TESTS_RENDERER_GL_RENDERERONGL_H
#define NORV_TESTS_RENDERER_GL_RENDERERONGL_H

// The render system on a private window's real OpenGL, over the given declaration files and
// the built-in default material: what the GL test programs' fixtures start and stop.

#include <memory>
#include <string>

#include "framework/CmdSystem.h"
#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"
#include "sys/Sys.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/support/TestGL.h"
#include "tests/support/TestHost.h"

class zxRendererOnGL {
public:
	// False with the reason when the window, the context or the declarations failed.
	bool Start(zxDeclFiles all, std::string &error) {
		static bool threads = false;
		if (!threads) {
			threads = true;
			Sys_InitThreads();
		}
		TestCommon().Reset();
		if (!StartTestGL(640, 480, error)) {
			error += TestCommon().printed;
			return false;
		}
		glConfig.maxTextureUnits = 4;
		glConfig.maxTextureImageUnits = 4;
		all["materials/default.mtr"] = zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/materials/default.mtr");
		try {
			files.reset(new zxRunningDecls(all));
		} catch (const zxException &e) {
			error = e.error + TestCommon().printed;
			return false;
		}
		tr.Init();
		R_InitFrameData();
		glConfig.isInitialized = true;
		vertexCache.Init();
		return true;
	}

	void Stop() {
		cmdSystem->RemoveCommand("listVertexCache");
		// The render system frees the frame's deferred surfaces into the vertex cache, then stops it.
		tr.Shutdown();
		files.reset();
		StopTestGL();
	}

	std::unique_ptr<zxRunningDecls> files; // the scratch base folder behind the declarations
};

#endif
