// Liquid definitions. Input: the bytes of a ".liquid" file. It is loaded, then instantiated
// 20 times at view times that step, stand still, jump far ahead and go back, and pressed
// down once. A refused file gives the default model, which is a correct answer; a crash, a
// read outside an array or a fatal error is not. Unless the file scales the waves itself
// (density, drop_height), every height stays finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/ModelProcedural.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzStartRenderer("materials/fuzz.mtr", "_default { { map _default } }\n");
	const std::string text(reinterpret_cast<const char *>(data), size);
	fs.AddFile("models/fuzz.liquid", text);
	zxRenderModelLiquid model;
	try {
		model.InitFromFile("models/fuzz.liquid");
	} catch (const zxException &) {
		return 0;
	}
	static viewDef_t view{};
	const bool scaled = text.find("density") != std::string::npos || text.find("drop_height") != std::string::npos;
	static const int times[20] = { 0,   16,  33,  33,   50,   100, 101, 500, 2000, 1999,
								   100, 400, 800, 5000, 5033, 5066, 40,  60,  70000, 70033 };
	for (int t : times) {
		view.renderView.time = t;
		zxRenderModel *snap = model.InstantiateDynamicModel(nullptr, &view, nullptr);
		if (snap == nullptr) {
			continue;
		}
		const srfTriangles_t *tri = snap->Surface(0)->geometry;
		for (int i = 0; !scaled && i < tri->numVerts; i++) {
			if (!std::isfinite(tri->verts[i].xyz.z)) {
				abort();
			}
		}
		delete snap;
	}
	model.IntersectBounds(zxBounds(zxVec3(-5, -5, -1), zxVec3(1e6f, 1e6f, 1)), 0);
	return 0;
}
