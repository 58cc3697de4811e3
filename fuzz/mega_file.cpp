// Mega-texture files. Input: the bytes of a .mega file (header and tiles), loaded, mapped
// onto a square surface and bound for a few viewer positions inside and far outside it,
// with the OpenGL calls going to a layer that only counts them.

#include "fuzz/support/FuzzImage.h"
#include "renderer/MegaTexture.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

namespace {

int uploads = 0;

void APIENTRY CountTexSubImage2D(GLenum, GLint, GLint, GLint, GLsizei width, GLsizei height, GLenum, GLenum,
								 const void *pixels) {
	// Every byte handed over is read, so that a short tile shows.
	unsigned sum = 0;
	for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; i++) {
		sum += static_cast<const unsigned char *>(pixels)[i];
	}
	asm volatile("" : : "r"(sum));
	uploads++;
}

void APIENTRY CountProgramLocalParameter4fv(GLenum, GLuint, const GLfloat *) {
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzImageFileSystem();
	qglTexSubImage2D = CountTexSubImage2D;
	qglProgramLocalParameter4fvARB = CountProgramLocalParameter4fv;
	glConfig.maxTextureUnits = 8;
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
			for (const zxVec3 &origin : { zxVec3(500, 500, 10), zxVec3(510, 300, 10), zxVec3(-1e9f, 3e9f, 0),
										  zxVec3(0, 0, 0) }) {
				mega->BindForViewOrigin(origin);
				mega->Unbind();
			}
		}
	} catch (const zxException &) {
	}
	delete mega;
	globalImages->Shutdown();
	if (fs.openFiles != 0) {
		__builtin_trap();
	}
	return 0;
}
