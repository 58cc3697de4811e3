#ifndef NORV_TESTS_RENDERER_DRAWVIEWTEST_H
#define NORV_TESTS_RENDERER_DRAWVIEWTEST_H

// A hand-built 3D view over the counting OpenGL: one world space, quads of fixture
// materials with their registers and cached vertices, and the float arrays the drawing
// code hands to OpenGL (colours, texgen planes, program parameters), read during the call.

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "renderer/Material.h"
#include "renderer/VertexCache.h"
#include "tests/renderer/RendererTest.h"
#include "tests/renderer/TestView.h"

// A float array passed to OpenGL: the call's name, its leading integer arguments and
// four floats.
struct floatCall_t {
	std::string name;
	std::vector<double> args;
	float v[4];
};

class zxDrawViewTest : public zxRendererTest {
protected:
	virtual const char *Materials() const = 0;

	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		files["materials/dv.mtr"] = Materials();
		return files;
	}

	void SetUp() override {
		zxRendererTest::SetUp();
		zxInitTestView(view, space);
		backEnd.viewDef = &view;
		backEnd.currentSpace = nullptr;
		backEnd.currentScissor = view.scissor;
		backEnd.overBright = 1.0f;
		backEnd.lightScale = 1.0f;
		backEnd.currentRenderCopied = false;
		backEnd.glState.currenttmu = 0;
		backEnd.glState.forceGlState = true; // the first state reaches OpenGL in full
		memset(&backEnd.pc, 0, sizeof(backEnd.pc));
		qgl.onCall = [this](const qglCall_t &c) {
			const std::string name = c.name;
			if (name == "glColor4fv" || name == "glTexGenfv" || name == "glTexEnvfv" ||
				name == "glProgramLocalParameter4fvARB" || name == "glProgramEnvParameter4fvARB") {
				floatCall_t f;
				f.name = name;
				f.args.assign(c.args.begin(), c.args.end() - 1);
				memcpy(f.v, c.pointers.back(), sizeof(f.v));
				floats.push_back(f);
			}
		};
	}

	void TearDown() override {
		qgl.onCall = nullptr;
		backEnd.viewDef = nullptr;
		zxRendererTest::TearDown();
	}

	static const zxMaterial *M(const char *name) { return declManager->FindMaterial(name, false); }

	// A unit quad of the material in the world space, its registers evaluated for the view.
	drawSurf_t *Quad(const char *material) {
		quads.emplace_back();
		zxTestQuad &q = quads.back();
		drawSurf_t *surf = zxFillTestQuad(q, M(material), view, space, 0, 0, 1, 1);
		// Three floats a vertex, as the sky texgens make them.
		q.surf.dynamicTexCoords = vertexCache.AllocFrameTemp(q.verts, 4 * 3 * sizeof(float));
		return surf;
	}

	std::vector<floatCall_t> Floats(const char *name) const {
		std::vector<floatCall_t> out;
		for (const floatCall_t &f : floats) {
			if (f.name == name) {
				out.push_back(f);
			}
		}
		return out;
	}

	void ClearLogs() {
		qgl.Clear();
		floats.clear();
	}

	// Calls of the name whose leading arguments are these.
	int CountWith(const char *name, const std::vector<double> &lead) const {
		int n = 0;
		for (const qglCall_t &c : qgl.Calls(name)) {
			n += c.args.size() >= lead.size() && std::equal(lead.begin(), lead.end(), c.args.begin());
		}
		return n;
	}

	// Where the last call of the name (with that first argument, when given) is in the log;
	// -1 when there is none.
	int LastOf(const char *name, double first = -1) const {
		const std::vector<qglCall_t> &calls = qgl.Log();
		for (int i = static_cast<int>(calls.size()) - 1; i >= 0; i--) {
			if (strcmp(calls[i].name, name) == 0 && (first == -1 || (!calls[i].args.empty() && calls[i].args[0] == first))) {
				return i;
			}
		}
		return -1;
	}

	viewDef_t view = {};
	viewEntity_t space = {};
	std::deque<zxTestQuad> quads;
	std::vector<floatCall_t> floats;
};

#endif
