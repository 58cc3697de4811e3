#ifndef NORV_TESTS_GUI_GUIDRAWTEST_H
#define NORV_TESTS_GUI_GUIDRAWTEST_H

// Drawing tests of the GUI system: the render system's CPU side started without OpenGL, so
// the manager's device context draws into the real GUI model, over the made-up font of the
// renderer's tests (every glyph 6 x 12 in texture cell (c % 16, c / 16), so a quad's texture
// corner tells its character). The model's batches then show what a window drew, where and
// in which colour.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "framework/CVarSystem.h"
#include "renderer/GuiModel.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "tests/gui/GuiTest.h"
#include "tests/renderer/FontTestSupport.h"
#include "zxlib/math/Rotation.h"

// One drawn quad: corners 0 and 2 of its vertices, its batch's material and colour, and all
// its vertices.
struct drawnQuad_t {
	float x, y, w, h;
	float s, t, s2, t2;
	zxVec4 color;
	std::string material;
	std::vector<zxVec3> corner;
	// The character of a glyph quad of the test font.
	char Glyph() const { return static_cast<char>(static_cast<int>(s * 16.0f + 0.5f) + 16 * static_cast<int>(t * 16.0f + 0.5f)); }
};

class zxGuiDrawTest : public zxGuiTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files;
		files["materials/default.mtr"] = zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/materials/default.mtr");
		for (int size : { 12, 24, 48 }) {
			files["fonts/english/fontImage_" + std::to_string(size) + ".dat"] = zxTestFontFile(size);
			files["alien/fontImage_" + std::to_string(size) + ".dat"] = zxTestFontFile(size);
		}
		files["materials/gui.mtr"] = "gui/pic { { blend blend map _white } }\n"
									 "gui/other { { blend blend map _white } }\n";
		return files;
	}
	void SetUp() override {
		zxGuiTest::SetUp();
		savedConfig = glConfig;
		glConfig.vidWidth = 640;
		glConfig.vidHeight = 480;
		cvarSystem->SetCVarString("sys_lang", "english");
		for (const char *name : { "r_skipGuiShaders", "gui_debug", "gui_edit", "r_scaleMenusTo43",
								  "gui_hudAdjustAspect" }) {
			zxCVar *cvar = cvarSystem->Find(name);
			savedCVars.emplace_back(cvar, cvar->GetString());
		}
		tr.Init();
		uiManagerLocal.Init();
		// The model takes pictures only while OpenGL "runs"; without it pictures stay unloaded.
		savedPreload = zxImageManager::image_preload.GetBool();
		zxImageManager::image_preload.SetBool(false);
		glConfig.isInitialized = true;
		model = tr.guiModel;
		model->Clear();
	}
	void TearDown() override {
		for (auto &c : savedCVars) {
			c.first->SetString(c.second.c_str());
		}
		uiManagerLocal.Shutdown();
		glConfig.isInitialized = false;
		zxImageManager::image_preload.SetBool(savedPreload);
		tr.Shutdown();
		glConfig = savedConfig;
		zxGuiTest::TearDown();
	}

	zxDeviceContext *DC() { return uiManagerLocal.GetDC(); }

	// Loads the text and draws one frame at the time into an emptied model.
	zxUserInterfaceLocal *Draw(const std::string &text, int time = 0) {
		zxUserInterfaceLocal *gui = LoadText(text);
		EXPECT_NE(gui, nullptr);
		if (gui != nullptr) {
			Redraw(gui, time);
		}
		return gui;
	}
	void Redraw(zxUserInterfaceLocal *gui, int time = 0) {
		model->Clear();
		gui->Redraw(time);
	}

	// Every quad of the model in drawing order.
	std::vector<drawnQuad_t> Quads() const {
		std::vector<drawnQuad_t> out;
		const zxList<zxDrawVert> &v = model->Verts();
		for (int i = 0; i < model->Surfaces().Num(); i++) {
			const guiModelSurface_t &s = model->Surfaces()[i];
			// A turned quad passes the model's clipping as two triangles of their own.
			const int count = s.numIndexes / 6;
			const int per = count > 0 ? s.numVerts / count : 4;
			for (int k = s.firstVert; per >= 4 && k + per - 1 < s.firstVert + s.numVerts; k += per) {
				drawnQuad_t q;
				q.x = v[k].xyz.x;
				q.y = v[k].xyz.y;
				q.w = v[k + 2].xyz.x - v[k].xyz.x;
				q.h = v[k + 2].xyz.y - v[k].xyz.y;
				q.s = v[k].st.x;
				q.t = v[k].st.y;
				q.s2 = v[k + 2].st.x;
				q.t2 = v[k + 2].st.y;
				q.color = zxVec4(s.color[0], s.color[1], s.color[2], s.color[3]);
				q.material = s.material != nullptr ? s.material->GetName() : "";
				for (int c = 0; c < per; c++) {
					q.corner.push_back(v[k + c].xyz);
				}
				out.push_back(q);
			}
		}
		return out;
	}
	// The quads of one colour.
	std::vector<drawnQuad_t> Quads(const zxVec4 &color) const {
		std::vector<drawnQuad_t> out;
		for (const drawnQuad_t &q : Quads()) {
			if (q.color.Compare(color, 0.001f) && !IsCursor(q)) {
				out.push_back(q);
			}
		}
		return out;
	}
	// The characters of the glyph quads of one colour in drawing order, blanks left out.
	std::string Text(const zxVec4 &color) const {
		std::string s;
		for (const drawnQuad_t &q : Quads(color)) {
			if (q.material.find("page") != std::string::npos && q.Glyph() != ' ') {
				s += q.Glyph();
			}
		}
		return s;
	}
	static bool IsCursor(const drawnQuad_t &q) { return q.material.find("guicursor") != std::string::npos; }
	std::vector<drawnQuad_t> Cursors() const {
		std::vector<drawnQuad_t> out;
		for (const drawnQuad_t &q : Quads()) {
			if (IsCursor(q)) {
				out.push_back(q);
			}
		}
		return out;
	}

	zxGuiModel *model = nullptr;

private:
	glconfig_t savedConfig;
	bool savedPreload = true;
	std::vector<std::pair<zxCVar *, std::string>> savedCVars;
};

const zxVec4 RED(1, 0, 0, 1);
const zxVec4 GREEN(0, 1, 0, 1);
const zxVec4 BLUE(0, 0, 1, 1);
const zxVec4 WHITE(1, 1, 1, 1);
const zxVec4 BLACK(0, 0, 0, 1);

inline testing::AssertionResult RectIs(const zxRectangle &r, const zxRectangle &e) {
	if (std::fabs(r.x - e.x) < 0.001f && std::fabs(r.y - e.y) < 0.001f && std::fabs(r.w - e.w) < 0.001f &&
		std::fabs(r.h - e.h) < 0.001f) {
		return testing::AssertionSuccess();
	}
	return testing::AssertionFailure() << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ") is not ("
									   << e.x << ", " << e.y << ", " << e.w << ", " << e.h << ")";
}

// Whether the quad has a corner at (x, y): the model may start a clipped quad at any corner.
inline testing::AssertionResult HasCorner(const drawnQuad_t &q, float x, float y) {
	for (const zxVec3 &c : q.corner) {
		if (std::fabs(c.x - x) < 0.01f && std::fabs(c.y - y) < 0.01f) {
			return testing::AssertionSuccess();
		}
	}
	testing::AssertionResult failure = testing::AssertionFailure();
	failure << "no corner at (" << x << ", " << y << "); corners";
	for (const zxVec3 &c : q.corner) {
		failure << " (" << c.x << ", " << c.y << ")";
	}
	return failure;
}

#define EXPECT_QUAD(q, ex, ey, ew, eh)                                                                                 \
	do {                                                                                                               \
		EXPECT_NEAR((q).x, (ex), 0.01f);                                                                               \
		EXPECT_NEAR((q).y, (ey), 0.01f);                                                                               \
		EXPECT_NEAR((q).w, (ew), 0.01f);                                                                               \
		EXPECT_NEAR((q).h, (eh), 0.01f);                                                                               \
	} while (0)

#endif
