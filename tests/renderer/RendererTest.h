#ifndef NORV_TESTS_RENDERER_RENDERERTEST_H
#define NORV_TESTS_RENDERER_RENDERERTEST_H

// Headless renderer tests: the fixture starts the declarations with the built-in "_default"
// material, the render system's CPU side and frame memory on a 640 x 480 drawable and marks
// OpenGL as running, so frames open and close without a window; the back end's stand-in
// keeps what each run was handed and the counting OpenGL layer what the image code calls.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "renderer/RenderLocal.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/support/CountingQgl.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

// The built-in material file as the game data has it.
inline zxDeclFiles zxDefaultMaterialFiles() {
	return { { "materials/default.mtr", zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/materials/default.mtr") } };
}

class zxRendererTest : public ::testing::Test {
protected:
	void SetUp() override {
		TestCommon().Reset();
		decls.reset(new zxRunningDecls(zxDefaultMaterialFiles()));
		tr.Init();
		glConfig.vidWidth = 640;
		glConfig.vidHeight = 480;
		R_InitFrameData();
		// OpenGL "runs": its calls are recorded, without a context. Images load from an
		// empty file system.
		qgl.ReplaceAll();
		savedFileSystem = fileSystem;
		fileSystem = &files;
		glConfig.isInitialized = true;
		backEndRuns.clear();
		renderSeamTrace.clear();
		renderSeamHook = nullptr;
		generatedSubviewsStandIn = false;
		// Settings start out modified; their once-a-frame effects are tested on purpose.
		for (zxCVar *cvar : { &r_gamma, &r_brightness, &r_gammaInShader, &r_swapInterval, &r_windowResizable,
							  &r_lockSurfaces }) {
			cvar->ClearModified();
		}
		// What the start-up printed is not the test's.
		TestCommon().Reset();
	}

	void TearDown() override {
		for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
			it->first->SetString(it->second.c_str());
			it->first->ClearModified();
		}
		saved.clear();
		glConfig.isInitialized = false;
		tr.Shutdown();
		fileSystem = savedFileSystem;
		decls.reset();
		renderSeamHook = nullptr;
	}

	// For this test only.
	void Set(zxCVar &cvar, const char *value) {
		saved.emplace_back(&cvar, cvar.GetString());
		cvar.SetString(value);
	}

	static std::string Printed() { return TestCommon().printed; }

	zxCountingQgl qgl;
	zxTestFileSystem files;
	zxFileSystem *savedFileSystem = nullptr;

	// The message of the Error or FatalError the call raised; empty when none.
	static std::string ErrorOf(const std::function<void()> &f) {
		try {
			f();
		} catch (const zxTestFatalError &e) {
			return "fatal: " + e.message;
		} catch (const zxException &e) {
			return e.error;
		}
		return "";
	}

	// The GUI model calls of one kind, in order.
	static std::vector<zxGuiModel::call_t> GuiCalls(zxGuiModel::call_t::kind_t kind) {
		std::vector<zxGuiModel::call_t> out;
		for (const zxGuiModel::call_t &c : tr.guiModel->calls) {
			if (c.kind == kind) {
				out.push_back(c);
			}
		}
		return out;
	}

	std::unique_ptr<zxRunningDecls> decls;

private:
	std::vector<std::pair<zxCVar *, std::string>> saved;
};

#endif
