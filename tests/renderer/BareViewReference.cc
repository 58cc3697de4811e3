// The view image tests' reference: the picture of a scene file drawn with SDL and
// fixed-function OpenGL alone, with the view, projection and model-view matrices worked out
// here from their formulas. Usage: BareViewReference scene textures-folder out.tga
//
// Each material of tests/renderer/fixtures/view/view.mtr is spelled out below as the OpenGL
// state that draws it: first a black depth pass over the surfaces that fill depth, then each
// surface's stage in the scene's order.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/renderer/BareReferenceSupport.h"
#include "tests/renderer/ViewScene.h"

namespace {

// [SECTION] Matrices

// out[4i + j] = sum over k of a[4i + k] * b[4k + j], summed in that order.
void Multiply(const float a[16], const float b[16], float out[16]) {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			out[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j] +
							 a[i * 4 + 3] * b[3 * 4 + j];
		}
	}
}

// World to OpenGL eye space: the viewer's rows, then forward, left, up turned into -z, -x, +y.
void WorldModelView(const ViewScene &scene, float out[16]) {
	float viewer[16];
	for (int r = 0; r < 3; r++) {
		const float *row = scene.axis[r];
		viewer[0 + r] = row[0];
		viewer[4 + r] = row[1];
		viewer[8 + r] = row[2];
		viewer[12 + r] = -scene.origin[0] * row[0] - scene.origin[1] * row[1] - scene.origin[2] * row[2];
	}
	viewer[3] = viewer[7] = viewer[11] = 0;
	viewer[15] = 1;
	const float flip[16] = { 0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1 };
	Multiply(viewer, flip, out);
}

// Axes in 0-2, 4-6, 8-10, origin in 12-14.
void ModelMatrix(const ViewScene &scene, float out[16]) {
	for (int k = 0; k < 3; k++) {
		for (int j = 0; j < 3; j++) {
			out[k * 4 + j] = scene.entityAxis[k][j];
		}
		out[k * 4 + 3] = 0;
		out[12 + k] = scene.entityOrigin[k];
	}
	out[15] = 1;
}

// An infinite far plane pulled in by an epsilon, the default near plane of 3, no jitter.
void Projection(const ViewScene &scene, float p[16]) {
	const float pi = 3.14159265358979323846f;
	const float zNear = 3.0f;
	const float ymax = zNear * tanf(scene.fovY * pi / 360.0f);
	const float xmax = zNear * tanf(scene.fovX * pi / 360.0f);
	const float width = xmax - -xmax;
	const float height = ymax - -ymax;
	for (int i = 0; i < 16; i++) {
		p[i] = 0;
	}
	p[0] = 2.0f * zNear / width;
	p[5] = 2.0f * zNear / height;
	p[8] = (-xmax + xmax) / width;
	p[9] = (-ymax + ymax) / height;
	p[10] = -0.999f;
	p[11] = -1.0f;
	p[14] = -2.0f * zNear;
}

// The fraction of a scroll beyond 40 either way, truncated towards zero.
float FarScroll(float t) {
	return t > 40.0f || t < -40.0f ? t - std::trunc(t) : t;
}

// [SECTION] The materials

enum DepthPass { NO_DEPTH,
				 SOLID_DEPTH,
				 ALPHA_TESTED_DEPTH };
enum VertexColour { NO_VERTEX_COLOUR,
					MODULATE_VERTEX_COLOUR,
					INVERSE_VERTEX_COLOUR };

struct Recipe {
	const char *material;
	const char *texture;
	DepthPass depth;
	float alphaTest;
	GLenum src, dst;
	bool depthEqual; // opaque and perforated stages draw only on their own depth
	float color[4];
	bool hasMatrix;
	float matrix[2][3]; // the s and t rows of the stage's texture matrix
	bool screen;        // coordinates from the clip-space position
	VertexColour vertexColour;
};

const Recipe recipes[] = {
	{ "view/checker", "checker", SOLID_DEPTH, 0, GL_ONE, GL_ZERO, true, { 1, 1, 1, 1 }, false, {}, false, NO_VERTEX_COLOUR },
	{ "view/holes", "holes", ALPHA_TESTED_DEPTH, 0.5f, GL_ONE, GL_ZERO, true, { 1, 1, 1, 1 }, false, {}, false, NO_VERTEX_COLOUR },
	{ "view/glass", "stripes", NO_DEPTH, 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, { 1, 1, 1, 0.5f }, false, {}, false, NO_VERTEX_COLOUR },
	// scroll 41.25, 0 then scale 2, 2: the scale acts first.
	{ "view/scroll", "gradient", SOLID_DEPTH, 0, GL_ONE, GL_ZERO, true, { 1, 1, 1, 1 }, true, { { 2, 0, 41.25f }, { 0, 2, 0 } }, false, NO_VERTEX_COLOUR },
	{ "view/farScroll", "gradient", SOLID_DEPTH, 0, GL_ONE, GL_ZERO, true, { 1, 1, 1, 1 }, true, { { 1, 0, 0 }, { 0, 1, -1000000.25f } }, false, NO_VERTEX_COLOUR },
	{ "view/screen", "checker", SOLID_DEPTH, 0, GL_ONE, GL_ZERO, true, { 1, 1, 1, 1 }, false, {}, true, NO_VERTEX_COLOUR },
	// No coverage: it fills no depth, and is drawn as it is blended.
	{ "view/bad", "stripes", NO_DEPTH, 0, GL_ONE, GL_ONE, false, { 1, 1, 1, 1 }, false, {}, false, NO_VERTEX_COLOUR },
	{ "view/vertexColor", "gradient", SOLID_DEPTH, 0, GL_ONE, GL_ZERO, true, { 1, 0.75f, 0.5f, 1 }, false, {}, false, MODULATE_VERTEX_COLOUR },
	{ "view/inverseVertexColor", "gradient", SOLID_DEPTH, 0, GL_ONE, GL_ZERO, true, { 0.5f, 1, 0.75f, 1 }, false, {}, false, INVERSE_VERTEX_COLOUR },
};

const Recipe *RecipeFor(const std::string &material) {
	for (const Recipe &r : recipes) {
		if (material == r.material) {
			return &r;
		}
	}
	return nullptr;
}

// [SECTION] Drawing

PFNGLACTIVETEXTUREARBPROC activeTexture;

void Quad(const ViewSceneQuad &q, bool vertexColours) {
	glBegin(GL_TRIANGLES);
	for (int index : viewSceneIndexes) {
		const ViewSceneVert &v = q.corners[index];
		if (vertexColours) {
			glColor4ubv(v.rgba);
		}
		glTexCoord2fv(v.st);
		glVertex3fv(v.xyz);
	}
	glEnd();
}

void LoadTextureMatrix(const Recipe &r) {
	// Rows s and t: scale and rotation in x and y, translation last.
	float m[16] = { r.matrix[0][0], r.matrix[1][0], 0, 0, r.matrix[0][1], r.matrix[1][1], 0, 0, 0, 0, 1, 0,
					FarScroll(r.matrix[0][2]), FarScroll(r.matrix[1][2]), 0, 1 };
	glMatrixMode(GL_TEXTURE);
	glLoadMatrixf(m);
	glMatrixMode(GL_MODELVIEW);
}

void IdentityTextureMatrix() {
	glMatrixMode(GL_TEXTURE);
	glLoadIdentity();
	glMatrixMode(GL_MODELVIEW);
}

// Depth only, in black; a perforated surface keeps the texels that pass its alpha test.
void DepthPass(const ViewSceneQuad &q, const Recipe &r, GLuint texture) {
	if (r.depth == NO_DEPTH) {
		return;
	}
	glDepthFunc(GL_LEQUAL);
	glDepthMask(GL_TRUE);
	glBlendFunc(GL_ONE, GL_ZERO);
	glColor4f(0, 0, 0, 1);
	if (r.depth == ALPHA_TESTED_DEPTH) {
		glEnable(GL_TEXTURE_2D);
		glBindTexture(GL_TEXTURE_2D, texture);
		glEnable(GL_ALPHA_TEST);
		glAlphaFunc(GL_GREATER, r.alphaTest);
	} else {
		glDisable(GL_TEXTURE_2D);
	}
	Quad(q, false);
	glDisable(GL_ALPHA_TEST);
}

// A combiner of the current unit: source 0 times source 1, scale 1, for RGB or for alpha.
void Modulate(bool alpha, GLenum source0, GLenum operand0, GLenum source1, GLenum operand1) {
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
	glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA_ARB : GL_COMBINE_RGB_ARB, GL_MODULATE);
	glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SOURCE0_ALPHA_ARB : GL_SOURCE0_RGB_ARB, source0);
	glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND0_ALPHA_ARB : GL_OPERAND0_RGB_ARB, operand0);
	glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SOURCE1_ALPHA_ARB : GL_SOURCE1_RGB_ARB, source1);
	glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND1_ALPHA_ARB : GL_OPERAND1_RGB_ARB, operand1);
	glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE_ARB, 1);
}

// Texture x vertex colour (or its inverse) x stage colour: the second unit multiplies by the
// stage colour through a white texture.
void BeginVertexColour(const Recipe &r, GLuint white) {
	if (r.vertexColour == INVERSE_VERTEX_COLOUR) {
		Modulate(false, GL_TEXTURE, GL_SRC_COLOR, GL_PRIMARY_COLOR_ARB, GL_ONE_MINUS_SRC_COLOR);
	}
	activeTexture(GL_TEXTURE1_ARB);
	glEnable(GL_TEXTURE_2D);
	glBindTexture(GL_TEXTURE_2D, white);
	glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, r.color);
	Modulate(false, GL_PREVIOUS_ARB, GL_SRC_COLOR, GL_CONSTANT_ARB, GL_SRC_COLOR);
	Modulate(true, GL_PREVIOUS_ARB, GL_SRC_ALPHA, GL_CONSTANT_ARB, GL_SRC_ALPHA);
	activeTexture(GL_TEXTURE0_ARB);
}

void EndVertexColour() {
	activeTexture(GL_TEXTURE1_ARB);
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
	glDisable(GL_TEXTURE_2D);
	activeTexture(GL_TEXTURE0_ARB);
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// The clip-space position as s, t and q: each plane is a column of model-view x projection.
void BeginScreenTexGen(const float modelView[16], const float projection[16]) {
	float mvp[16];
	Multiply(modelView, projection, mvp);
	const float s[4] = { mvp[0], mvp[4], mvp[8], mvp[12] };
	const float t[4] = { mvp[1], mvp[5], mvp[9], mvp[13] };
	const float q[4] = { mvp[3], mvp[7], mvp[11], mvp[15] };
	const GLenum coords[3] = { GL_S, GL_T, GL_Q };
	const GLenum gens[3] = { GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_Q };
	const float *planes[3] = { s, t, q };
	for (int i = 0; i < 3; i++) {
		glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
		glTexGenfv(coords[i], GL_OBJECT_PLANE, planes[i]);
		glEnable(gens[i]);
	}
}

void EndScreenTexGen() {
	glDisable(GL_TEXTURE_GEN_S);
	glDisable(GL_TEXTURE_GEN_T);
	glDisable(GL_TEXTURE_GEN_Q);
}

void StagePass(const ViewSceneQuad &q, const Recipe &r, GLuint texture, GLuint white, const float modelView[16],
			   const float projection[16]) {
	glDepthFunc(r.depthEqual ? GL_EQUAL : GL_LEQUAL);
	glDepthMask(GL_FALSE);
	glBlendFunc(r.src, r.dst);
	glEnable(GL_TEXTURE_2D);
	glBindTexture(GL_TEXTURE_2D, texture);
	const bool vertexColours = r.vertexColour != NO_VERTEX_COLOUR;
	if (vertexColours) {
		BeginVertexColour(r, white);
	} else {
		glColor4fv(r.color);
	}
	if (r.hasMatrix) {
		LoadTextureMatrix(r);
	}
	if (r.screen) {
		BeginScreenTexGen(modelView, projection);
	}
	Quad(q, vertexColours);
	if (r.screen) {
		EndScreenTexGen();
	}
	if (r.hasMatrix) {
		IdentityTextureMatrix();
	}
	if (vertexColours) {
		EndVertexColour();
	}
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 4) {
		fprintf(stderr, "usage: %s scene textures-folder out.tga\n", argv[0]);
		return 2;
	}
	ViewScene scene;
	std::string error;
	if (!ReadViewScene(argv[1], scene, error)) {
		fprintf(stderr, "%s\n", error.c_str());
		return 1;
	}
	BareWindow window;
	if (!window.Open()) {
		return 1;
	}
	activeTexture = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(SDL_GL_GetProcAddress("glActiveTextureARB"));
	if (activeTexture == nullptr) {
		fprintf(stderr, "no glActiveTextureARB\n");
		return 1;
	}

	std::vector<const Recipe *> quadRecipes;
	std::vector<GLuint> textures;
	for (const ViewSceneQuad &q : scene.quads) {
		const Recipe *r = RecipeFor(q.material);
		if (r == nullptr) {
			fprintf(stderr, "no recipe for %s\n", q.material.c_str());
			return 1;
		}
		const std::string path = std::string(argv[2]) + "/" + r->texture + ".tga";
		int w = 0, h = 0;
		const std::vector<unsigned char> texels = ReadTga(path.c_str(), w, h);
		if (texels.empty()) {
			fprintf(stderr, "cannot read %s\n", path.c_str());
			return 1;
		}
		quadRecipes.push_back(r);
		textures.push_back(NearestTexture(texels, w, h));
	}
	const std::vector<unsigned char> whiteTexel(4, 255);
	const GLuint white = NearestTexture(whiteTexel, 1, 1);

	float worldModelView[16], model[16], modelView[16], projection[16];
	WorldModelView(scene, worldModelView);
	ModelMatrix(scene, model);
	Multiply(model, worldModelView, modelView);
	Projection(scene, projection);

	glViewport(0, 0, BareWindow::WIDTH, BareWindow::HEIGHT);
	glClearColor(0, 0, 0, 1);
	glClearDepth(1);
	glDepthMask(GL_TRUE);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
	glMatrixMode(GL_PROJECTION);
	glLoadMatrixf(projection);
	glMatrixMode(GL_MODELVIEW);
	glLoadMatrixf(modelView);
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
	glCullFace(GL_FRONT); // the engine's front faces are clockwise
	glEnable(GL_BLEND);
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

	for (size_t i = 0; i < scene.quads.size(); i++) {
		DepthPass(scene.quads[i], *quadRecipes[i], textures[i]);
	}
	for (size_t i = 0; i < scene.quads.size(); i++) {
		StagePass(scene.quads[i], *quadRecipes[i], textures[i], white, modelView, projection);
	}
	return window.Capture(argv[3]) ? 0 : 1;
}
