#ifndef NORV_FUZZ_SUPPORT_FUZZRENDERER_H
#define NORV_FUZZ_SUPPORT_FUZZRENDERER_H

// The renderer for the fuzz targets that read demo records: the declaration manager over the
// in-memory file system with one material file, and the render system started without a
// context on a counting OpenGL layer (the start-up's vertex cache makes buffers), once for
// the run and stopped at exit.

#include <cstdlib>

#include "framework/DeclManagerLocal.h"
#include "fuzz/support/FuzzImage.h"
#include "renderer/GuiModel.h"
#include "renderer/RenderLocal.h"
#include "tests/support/CountingQgl.h"
#include "tests/support/HeadlessRenderer.h"

inline zxTestFileSystem &FuzzStartRenderer(const char *materialFile, const char *materialText) {
	static zxTestFileSystem *fs = [materialFile, materialText] {
		zxTestFileSystem *made = &FuzzImageFileSystem();
		made->AddFile(materialFile, materialText);
		declManagerLocal.Init();
		static zxCountingQgl qgl;
		qgl.ReplaceAll();
		qgl.keepLog = false;
		zxStartHeadlessRenderer(0);
		atexit([] {
			tr.Shutdown();
			declManagerLocal.Shutdown();
			globalImages->Shutdown();
		});
		return made;
	}();
	// Surfaces freed by the last input wait for a frame to end, and no frame ends between
	// inputs: they are released here, or a long run grows until it runs out of memory.
	R_FreeDeferredTriSurfs(frameData);
	return *fs;
}

// Ends a frame a demo drew into: the crops it made end with it, its 2D pictures are drawn.
inline void FuzzEndDemoFrame() {
	while (tr.currentRenderCrop > 0) {
		tr.UnCrop();
	}
	tr.demoGuiModel->EmitFullScreen();
	tr.EndFrame(nullptr, nullptr);
}

#endif
