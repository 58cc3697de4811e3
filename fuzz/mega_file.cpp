// Mega-texture files. Input: the bytes of a .mega file (header and tiles), loaded, mapped
// onto a square surface and bound for a few viewer positions inside and far outside it
// (a file of more than three levels only where the viewer starts), with the OpenGL calls
// going to the counting layer.

#include "fuzz/support/FuzzImage.h"
#include "renderer/MegaTexture.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "tests/support/CountingQgl.h"

namespace {

// The counting layer in place of every OpenGL entry point, and the image manager started
// on it, once for the run. With OpenGL taken as started the level images keep the texture
// their generator made, as they do in the engine, instead of filling 1 MB again at every
// bind.
void StartDriver() {
	static bool started = [] {
		FuzzImageFileSystem();
		static zxCountingQgl qgl;
		qgl.ReplaceAll();
		qgl.keepLog = false;
		glConfig.maxTextureUnits = 8;
		glConfig.maxTextureImageUnits = 8;
		glConfig.isInitialized = true;
		globalImages->Init();
		return true;
	}();
	(void)started;
}

// Levels past these page with the same code again, each at 16 tile uploads with their mip
// chains a viewer position: files with more levels are bound without paging.
const int PAGED_LEVELS = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	StartDriver();
	zxTestFileSystem &fs = FuzzImageFileSystem();
	fs.AddFile("megaTextures/fuzz.mega", std::string(reinterpret_cast<const char *>(data), size));

	zxDrawVert verts[4];
	const float st[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
	for (int i = 0; i < 4; i++) {
		verts[i] = zxDrawVert();
		verts[i].xyz.Set(st[i][0] * 1000.0f, st[i][1] * 1000.0f, 0.0f);
		verts[i].st.Set(st[i][0], st[i][1]);
	}
	srfTriangles_t tri = {};
	tri.numVerts = 4;
	tri.verts = verts;

	zxMegaTexture *mega = new zxMegaTexture;
	try {
		if (mega->InitFromMegaFile("fuzz")) {
			mega->SetMappingForSurface(&tri);
			if (mega->numLevels <= PAGED_LEVELS) {
				for (const zxVec3 &origin : { zxVec3(500, 500, 10), zxVec3(510, 300, 10), zxVec3(-1e9f, 3e9f, 0),
											  zxVec3(0, 0, 0) }) {
					mega->BindForViewOrigin(origin);
					mega->Unbind();
				}
			} else {
				// Where the viewer starts nothing is paged; the levels are still bound, to as
				// many units as there are.
				mega->BindForViewOrigin(mega->currentViewOrigin);
				mega->Unbind();
			}
		}
	} catch (const zxException &) {
	}
	delete mega;
	if (fs.openFiles != 0) {
		__builtin_trap();
	}
	return 0;
}
