/*
 * Turns a model into two images by way of the OpenGL frame buffer. The command parses its line,
 * loads the model, joins its surfaces and fixes an orthographic view from the bounds. Sixteen
 * samples then each draw a normal pass and a colour pass, read the pixels back and add them to
 * integer sums, which are averaged and written at the end. The GL state must be set before the
 * loop, since the samples differ only in the offset added to the vertices.
 */
#include "tools/compilers/renderbumpflat/RenderBumpFlat.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "framework/Common.h"
#include "framework/MatBuildTools.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/qgl.h"
#include "sys/GLimp.h"
#include "tools/compilers/renderbump/RenderBump.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Str.h"

namespace {

const int FLATBUMP_SAMPLES = 16;
const int FLATBUMP_OUTLINE_PASSES = 8;

// Draws every surface as one triangle list, shifted by the sample offset; the normal pass
// colours each vertex by its normal, the colour pass by its colour.
void DrawModel(const zxRenderModel *model, float xOff, float yOff, bool normalPass) {
	qglBegin(GL_TRIANGLES);
	for (int i = 0; i < model->NumSurfaces(); i++) {
		const modelSurface_t *surf = model->Surface(i);
		const srfTriangles_t *tri = surf->geometry;
		const bool nullNormal = surf->shader != nullptr && (surf->shader->GetSurfaceFlags() & SURF_NULLNORMAL) != 0;
		for (int j = 0; j < tri->numIndexes; j++) {
			const zxDrawVert &v = tri->verts[tri->indexes[j]];
			if (!normalPass) {
				qglColor3ubv(v.color);
			} else if (nullNormal) {
				qglColor3f(0.5f, 0.5f, 0.5f);
			} else {
				// Model z goes to green and y to blue, both negated, so a normal of (0, -1, 0),
				// which faces the viewer, becomes (0.5, 0.5, 1).
				qglColor3f(0.5f + 0.5f * v.normal.x, 0.5f - 0.5f * v.normal.z, 0.5f - 0.5f * v.normal.y);
			}
			qglVertex3f(v.xyz.x + xOff, v.xyz.z + yOff, v.xyz.y);
		}
	}
	qglEnd();
}

void SetFlatDrawState(const zxBounds &b, int width, int height) {
	qglViewport(0, 0, width, height);
	qglEnable(GL_CULL_FACE);
	qglCullFace(GL_FRONT);
	qglDisable(GL_STENCIL_TEST);
	qglDisable(GL_SCISSOR_TEST);
	qglDisable(GL_ALPHA_TEST);
	qglDisable(GL_BLEND);
	qglDisable(GL_TEXTURE_2D);
	qglEnable(GL_DEPTH_TEST);
	qglDepthMask(GL_TRUE);
	qglDepthFunc(GL_LEQUAL);
	qglColor3f(1, 1, 1);
	qglMatrixMode(GL_PROJECTION);
	qglLoadIdentity();
	// Near and far are negated because glOrtho measures them along -z, which puts the lowest y
	// nearest to the viewer. The extra unit at each end keeps the depth range open for a model
	// flat in y: with y at 5 throughout, near is -4 and far is -6.
	qglOrtho(b[0].x, b[1].x, b[0].z, b[1].z, -(b[0].y - 1), -(b[1].y + 1));
	qglMatrixMode(GL_MODELVIEW);
	qglLoadIdentity();
}

// Each channel of the sums divided by the sample count, flipped and written below the save
// path.
void WriteAverage(const std::vector<int> &sums, std::vector<byte> &buffer, const char *name, int width, int height) {
	// A sum is at most 16 * 255 = 4080, so the average fits a byte.
	for (size_t i = 0; i < sums.size(); i++) {
		buffer[i] = static_cast<byte>(sums[i] / FLATBUMP_SAMPLES);
	}
	// glReadPixels delivers the bottom row first.
	R_VerticalFlip(buffer.data(), width, height);
	R_WriteTGA(name, buffer.data(), width, height);
}

} // namespace

bool RenderBumpFlat_ParseOptions(const zxCmdArgs &args, int &width, int &height) {
	width = 256;
	height = 256;
	const int count = args.Argc();
	int i;
	// The loop stops before the last token, which is the model name, and success needs i to end
	// exactly there. For "-size 512 256 m" the count is 5, the option moves i to 3 and the loop
	// step makes it 4, the index of "m".
	for (i = 1; i < count - 1; i++) {
		// The console keeps "-size" one token; a lone "-" names the option in the next one.
		const char *option = args.Argv(i);
		if (option[0] == '-' && option[1] == '\0') {
			i++;
			option = args.Argv(i);
		} else if (option[0] == '-') {
			option++;
		}
		if (zxStr::Icmp(option, "size") == 0) {
			if (i + 2 >= count) {
				i = count; // malformed: no model name can follow
				break;
			}
			width = atoi(args.Argv(i + 1));
			height = atoi(args.Argv(i + 2));
			i += 2;
		} else {
			common->Warning("Unknown option \"%s\"\n", option);
			break;
		}
	}
	// A size outside the range would make the buffers below overflow or fail to allocate.
	if (i != count - 1 || width < 1 || height < 1 || width > FLATBUMP_MAX_SIZE || height > FLATBUMP_MAX_SIZE) {
		common->Warning("usage: renderBumpFlat [-size width height] asefile");
		return false;
	}
	return true;
}

void RenderBumpFlat_NormaliseTexels(byte *rgba, int width, int height) {
	const int texels = width * height;
	for (int i = 0; i < texels; i++) {
		byte *c = rgba + i * 4;
		const int d[3] = { c[0] - 128, c[1] - 128, c[2] - 128 };
		// Uncovered texels and grey ones have no direction to normalise: a tiny difference
		// would come out as a full-length wrong normal, a zero one as NaN.
		if (c[3] == 0 || d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= 3) {
			c[0] = c[1] = c[2] = 128;
			continue;
		}
		// A read-back of (128, 128, 191) has the difference (0, 0, 63), which normalises to (0, 0,
		// 1) and lifts blue to about 255.
		zxVec3 n(d[0] / 127.0f, d[1] / 127.0f, d[2] / 127.0f);
		n.Normalize();
		for (int k = 0; k < 3; k++) {
			c[k] = static_cast<byte>(128 + 127 * n[k]);
		}
	}
}

void RenderBumpFlat_f(const zxCmdArgs &args) {
	common->SetRefreshOnPrint(true);
	int width, height;
	if (!RenderBumpFlat_ParseOptions(args, width, height)) {
		common->SetRefreshOnPrint(false);
		return;
	}
	common->Printf("Final image size: %i, %i\n", width, height);

	const zxStr modelName = args.Argv(args.Argc() - 1);
	zxRenderModel *model = renderModelManager->AllocModel();
	model->PartialInitFromFile(modelName.c_str());
	if (model->IsDefaultModel() || model->NumSurfaces() == 0) {
		// Error ends the command, so the model is freed and the refresh switched off beforehand.
		renderModelManager->FreeModel(model);
		common->SetRefreshOnPrint(false);
		common->Error("failed to load %s", modelName.c_str());
	}
	if (model->NumSurfaces() > 1) {
		// The model passed in is freed by this call, so the pointer has to be replaced. One
		// surface is needed because the view is built from the bounds of surface 0 alone.
		model = CombineModelSurfaces(model);
	}
	srfTriangles_t *first = model->Surface(0)->geometry;
	R_BoundTriSurf(first);
	const zxBounds b = first->bounds;

	SetFlatDrawState(b, width, height);

	const size_t channels = static_cast<size_t>(width) * height * 4;
	std::vector<int> normalSums(channels, 0);
	std::vector<int> colorSums(channels, 0);
	std::vector<byte> buffer(channels);

	for (int s = 0; s < FLATBUMP_SAMPLES; s++) {
		// The low two bits of s step x and the next two step y, in quarter texels: s = 6 shifts by
		// 0.5 texel in x and 0.25 in y.
		const float xOff = (s & 3) * 0.25f * (b[1].x - b[0].x) / width;
		const float yOff = (s >> 2) * 0.25f * (b[1].z - b[0].z) / height;
		for (int pass = 0; pass < 2; pass++) {
			const bool normalPass = pass == 0;
			// The zero alpha marks uncovered texels, because glColor3 calls draw with alpha 1.
			qglClearColor(0.5f, 0.5f, 0.5f, 0);
			qglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
			DrawModel(model, xOff, yOff, normalPass);
			qglFlush();
			GLimp_SwapBuffers();
			qglReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
			std::vector<int> &sums = normalPass ? normalSums : colorSums;
			if (normalPass) {
				RenderBumpFlat_NormaliseTexels(buffer.data(), width, height);
				// Growing the normals outwards before summing keeps texels beside the silhouette
				// from being pulled towards grey by samples that missed them.
				for (int k = 0; k < FLATBUMP_OUTLINE_PASSES; k++) {
					OutlineNormalMap(buffer.data(), width, height);
				}
			}
			for (size_t i = 0; i < channels; i++) {
				sums[i] += buffer[i];
			}
		}
	}

	zxStr name = modelName;
	name.StripFileExtension();
	name += "_color.tga";
	WriteAverage(colorSums, buffer, name.c_str(), width, height);

	name = modelName;
	name.StripFileExtension();
	name += "_local.tga";
	common->Printf("writing %s (%i,%i)\n", name.c_str(), width, height);
	WriteAverage(normalSums, buffer, name.c_str(), width, height);

	renderModelManager->FreeModel(model);
	common->SetRefreshOnPrint(false);
	common->Printf("Completed.");
}

namespace {

class zxFlatBumpBakerLocal : public zxFlatBumpBaker {
public:
	// The leading :: selects the free function; without it the method would call itself.
	void RenderBumpFlat_f(const zxCmdArgs &args) override { ::RenderBumpFlat_f(args); }
};

zxFlatBumpBakerLocal flatBumpBakerLocal;

} // namespace

void RenderBumpFlat_InstallServices() {
	flatBumpBaker = &flatBumpBakerLocal;
}
