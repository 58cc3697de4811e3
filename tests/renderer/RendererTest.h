#ifndef NORV_TESTS_RENDERER_RENDERERTEST_H
#define NORV_TESTS_RENDERER_RENDERERTEST_H

// Headless renderer tests: the fixture starts the declarations with the built-in "_default"
// material (and any files a fixture adds), the render system's CPU side, frame memory and
// the vertex cache on a 640 x 480 drawable over the counting OpenGL layer `qgl`, and marks
// OpenGL as running, so frames open and close without a window.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/CmdSystem.h"
#include "renderer/RenderLocal.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/support/CountingQgl.h"
#include "tests/support/HeadlessRenderer.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestView.h"

// The built-in material file as the game data has it.
inline zxDeclFiles zxDefaultMaterialFiles() {
	return { { "materials/default.mtr", zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/materials/default.mtr") } };
}

// What the render system's 2D operations were asked, in order: its character drawing
// reaches them through the virtual operations.
struct guiCall_t {
	enum kind_t { SET_COLOR, STRETCH_PIC } kind;
	float x, y, w, h, s1, t1, s2, t2;
	zxVec4 color;
};

class zxRecordingRenderSystem : public zxRenderSystemLocal {
public:
	std::vector<guiCall_t> calls;
	void SetColor(const zxVec4 &rgba) override {
		calls.push_back(guiCall_t{ guiCall_t::SET_COLOR, 0, 0, 0, 0, 0, 0, 0, 0, rgba });
	}
	void SetColor4(float r, float g, float b, float a) override { SetColor(zxVec4(r, g, b, a)); }
	void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
						const zxMaterial *material) override {
		calls.push_back(guiCall_t{ guiCall_t::STRETCH_PIC, x, y, w, h, s1, t1, s2, t2, zxVec4(0, 0, 0, 0) });
	}
	std::vector<guiCall_t> Of(guiCall_t::kind_t kind) const {
		std::vector<guiCall_t> out;
		for (const guiCall_t &c : calls) {
			if (c.kind == kind) {
				out.push_back(c);
			}
		}
		return out;
	}
};

class zxRendererTest : public ::testing::Test {
protected:
	// The declaration files of the fixture: the built-in material file, and more in fixtures
	// that draw.
	virtual zxDeclFiles Files() { return zxDefaultMaterialFiles(); }

	void SetUp() override {
		TestCommon().Reset();
		// OpenGL "runs" without a context: every entry point, extensions too, is recorded;
		// the extension flags stay off.
		qgl.ReplaceAll();
		decls.reset(new zxRunningDecls(Files()));
		zxStartHeadlessRenderer(8);
		qgl.Clear();
		renderSeamTrace.clear();
		renderSeamHook = nullptr;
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
		vertexCache.Shutdown();
		cmdSystem->RemoveCommand("listVertexCache");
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


	std::unique_ptr<zxRunningDecls> decls;

private:
	std::vector<std::pair<zxCVar *, std::string>> saved;
};

#endif
