// The GUI image test's reference: the same picture as the engine's, drawn with SDL and
// OpenGL 1.1 alone. Usage: BareGuiReference checker.tga out.tga
// The texture is an uncompressed 32-bit TGA with its first row at the top.

#include <cstdio>
#include <vector>

#include "tests/renderer/BareReferenceSupport.h"

namespace {

struct Vert {
	float x, y, s, t;
};

void Triangle(const Vert &a, const Vert &b, const Vert &c) {
	for (const Vert *v : { &a, &b, &c }) {
		glTexCoord2f(v->s, v->t);
		glVertex3f(v->x, v->y, 0);
	}
}

// Two triangles in the order the GUI model makes them, already cut to the screen.
void Picture(float x, float y, float w, float h, float s1, float t1, float s2, float t2) {
	const Vert v[4] = { { x, y, s1, t1 }, { x + w, y, s2, t1 }, { x + w, y + h, s2, t2 }, { x, y + h, s1, t2 } };
	Triangle(v[3], v[0], v[2]);
	Triangle(v[2], v[0], v[1]);
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 3) {
		fprintf(stderr, "usage: %s checker.tga out.tga\n", argv[0]);
		return 2;
	}
	int tw = 0, th = 0;
	const std::vector<unsigned char> texels = ReadTga(argv[1], tw, th);
	if (texels.empty()) {
		fprintf(stderr, "cannot read %s\n", argv[1]);
		return 1;
	}
	BareWindow window;
	if (!window.Open()) {
		return 1;
	}

	glViewport(0, 0, 640, 480);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glOrtho(0, 640, 480, 0, 0, 1);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);

	NearestTexture(texels, tw, th);
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
	glEnable(GL_TEXTURE_2D);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

	glBegin(GL_TRIANGLES);
	// (-100, 40, 400, 300) with s 0..2 cut at x = 0: s starts at 2 * 100 / 400.
	glColor4f(1, 1, 1, 1);
	Picture(0, 40, 300, 300, 0.5f, 0, 2, 2);
	glColor4f(1, 0.5f, 0.25f, 0.75f);
	Picture(250, 200, 300, 200, 0, 0, 1, 1);
	const Vert tri[3] = { { 400, 20, 0, 0 }, { 450, 300, 0, 3 }, { 620, 100, 3, 0 } };
	Triangle(tri[1], tri[0], tri[2]);
	glEnd();

	const bool written = window.Capture(argv[2]);
	return written ? 0 : 1;
}
