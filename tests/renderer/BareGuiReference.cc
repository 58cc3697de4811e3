// The GUI image test's reference: the same picture as the engine's, drawn with SDL and
// OpenGL 1.1 alone. Usage: BareGuiReference checker.tga out.tga
// The texture is an uncompressed 32-bit TGA with its first row at the top.

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<unsigned char> ReadTga(const char *path, int &width, int &height) {
	FILE *f = fopen(path, "rb");
	if (f == nullptr) {
		return {};
	}
	unsigned char header[18];
	std::vector<unsigned char> rgba;
	if (fread(header, 1, 18, f) == 18 && header[2] == 2 && header[16] == 32) {
		width = header[12] | header[13] << 8;
		height = header[14] | header[15] << 8;
		fseek(f, header[0], SEEK_CUR);
		std::vector<unsigned char> bgra(static_cast<size_t>(width) * height * 4);
		if (fread(bgra.data(), 1, bgra.size(), f) == bgra.size()) {
			const bool topFirst = (header[17] & 0x20) != 0;
			rgba.resize(bgra.size());
			for (int y = 0; y < height; y++) {
				const int srcRow = topFirst ? y : height - 1 - y;
				for (int x = 0; x < width; x++) {
					const unsigned char *s = &bgra[(static_cast<size_t>(srcRow) * width + x) * 4];
					unsigned char *d = &rgba[(static_cast<size_t>(y) * width + x) * 4];
					d[0] = s[2];
					d[1] = s[1];
					d[2] = s[0];
					d[3] = s[3];
				}
			}
		}
	}
	fclose(f);
	return rgba;
}

bool WriteTga(const char *path, const std::vector<unsigned char> &rgba, int width, int height) {
	FILE *f = fopen(path, "wb");
	if (f == nullptr) {
		return false;
	}
	unsigned char header[18] = {};
	header[2] = 2;
	header[12] = width & 255;
	header[13] = width >> 8;
	header[14] = height & 255;
	header[15] = height >> 8;
	header[16] = 32;
	fwrite(header, 1, 18, f);
	// OpenGL's rows are bottom first, as the header says.
	for (size_t i = 0; i < rgba.size(); i += 4) {
		const unsigned char bgra[4] = { rgba[i + 2], rgba[i + 1], rgba[i], 255 };
		fwrite(bgra, 1, 4, f);
	}
	return fclose(f) == 0;
}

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
	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		fprintf(stderr, "%s\n", SDL_GetError());
		return 1;
	}
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_Window *window = SDL_CreateWindow("reference", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
	SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
	if (context == nullptr) {
		fprintf(stderr, "%s\n", SDL_GetError());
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

	GLuint texture = 0;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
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

	std::vector<unsigned char> pixels(640 * 480 * 4);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadBuffer(GL_BACK);
	glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	const bool written = WriteTga(argv[2], pixels, 640, 480);
	SDL_GL_DeleteContext(context);
	SDL_DestroyWindow(window);
	SDL_Quit();
	return written ? 0 : 1;
}
