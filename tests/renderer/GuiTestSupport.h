#ifndef NORV_TESTS_RENDERER_GUITESTSUPPORT_H
#define NORV_TESTS_RENDERER_GUITESTSUPPORT_H

// The headless renderer fixture with running declarations: the materials below are real
// materials over the declaration manager, and the frame's 2D drawing runs through the
// whole road to counted OpenGL calls.

#include <functional>
#include <memory>

#include "framework/DeclManager.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "renderer/qgl.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/renderer/RendererTest.h"

inline const char *GuiTestMaterials() {
	return "gui/a { { blend blend map _white } }\n"
		   "gui/b { { blend blend map _white } }\n"
		   "gui/colored { { blend blend map _white colored } }\n"
		   "gui/distance { { blend blend map _white red distance } }\n"
		   "gui/sorted { sort 5 { blend blend map _white } }\n"
		   "gui/post { sort postProcess { blend blend map _white } }\n"
		   "pass/skips {\n"
		   "  { if 0 blend blend map _white }\n"
		   "  { blend GL_ZERO, GL_ONE map _white }\n"
		   "  { blend add map _white rgb 0 }\n"
		   "  { blend blend map _white alpha 0 }\n"
		   "  { blend blend map _white }\n"
		   "}\n"
		   "pass/two { { blend blend map _white } { blend add map _white } }\n";
}

class zxGuiTest : public zxRendererTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		files["materials/gui.mtr"] = GuiTestMaterials();
		return files;
	}
	void SetUp() override {
		zxRendererTest::SetUp();
		model = tr.guiModel;
	}
	void TearDown() override {
		tr.viewDef = nullptr;
		zxRendererTest::TearDown();
	}
	static const zxMaterial *M(const char *name) { return declManager->FindMaterial(name, false); }

	// One frame with the drawing; the OpenGL log then holds only the end of the frame.
	void Frame(const std::function<void()> &draw) {
		tr.BeginFrame(640, 480);
		draw();
		qgl.Clear();
		tr.EndFrame(nullptr, nullptr);
	}

	// The index counts of the frame's glDrawElements calls.
	std::vector<int> Draws() const {
		std::vector<int> counts;
		for (const qglCall_t &c : qgl.Calls("glDrawElements")) {
			counts.push_back(static_cast<int>(c.args[1]));
		}
		return counts;
	}

	// count indexes of the model from first.
	std::vector<glIndex_t> Idx(int first, int count) const {
		std::vector<glIndex_t> out;
		for (int i = first; i < first + count; i++) {
			out.push_back(model->Indexes()[i]);
		}
		return out;
	}

	zxGuiModel *model = nullptr;
};

#endif
