#ifndef NORV_TESTS_RENDERER_BAREREFERENCESUPPORT_H
#define NORV_TESTS_RENDERER_BAREREFERENCESUPPORT_H

// What the bare OpenGL reference programs of the image tests share: TGA files in and out and
// a 640 x 480 window with the buffers the engine asks for (8 bits per channel, 24 of depth,
// 8 of stencil). SDL and OpenGL only: the references use no engine code.

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <vector>

// An uncompressed 32-bit TGA as RGBA rows, the first row at the top; empty when unreadable.
inline std::vector<unsigned char> ReadTga(const char *path, int &width, int &height) {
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

// Rows bottom first, as OpenGL reads them; alpha written opaque, as the engine's captures.
inline bool WriteTga(const char *path, const std::vector<unsigned char> &rgba, int width, int height) {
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
	for (size_t i = 0; i < rgba.size(); i += 4) {
		const unsigned char bgra[4] = { rgba[i + 2], rgba[i + 1], rgba[i], 255 };
		fwrite(bgra, 1, 4, f);
	}
	return fclose(f) == 0;
}

class BareWindow {
public:
	// False with SDL's reason printed.
	bool Open() {
		if (SDL_Init(SDL_INIT_VIDEO) != 0) {
			fprintf(stderr, "%s\n", SDL_GetError());
			return false;
		}
		SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
		SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
		window = SDL_CreateWindow("reference", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL);
		context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
		if (context == nullptr) {
			fprintf(stderr, "%s\n", SDL_GetError());
			return false;
		}
		return true;
	}

	// The back buffer into a TGA.
	bool Capture(const char *path) const {
		std::vector<unsigned char> pixels(WIDTH * HEIGHT * 4);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadBuffer(GL_BACK);
		glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		return WriteTga(path, pixels, WIDTH, HEIGHT);
	}

	~BareWindow() {
		if (context != nullptr) {
			SDL_GL_DeleteContext(context);
		}
		if (window != nullptr) {
			SDL_DestroyWindow(window);
		}
		SDL_Quit();
	}

	static const int WIDTH = 640;
	static const int HEIGHT = 480;

private:
	SDL_Window *window = nullptr;
	SDL_GLContext context = nullptr;
};

// A texture of the given texels, sampled nearest and repeated, as the materials' are.
inline GLuint NearestTexture(const std::vector<unsigned char> &rgba, int width, int height) {
	GLuint texture = 0;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
	return texture;
}

#endif
