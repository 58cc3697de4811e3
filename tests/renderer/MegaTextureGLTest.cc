// Mega-textures on the real driver (Mesa under a private Xvfb, see tests/support/with-xvfb):
// the level images start in their fill colours, and after a bind every window slot of
// every level reads back (glGetTexImage) as the tile of the file it holds, on the first and
// the last mip level.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/FileSystem.h"
#include "renderer/Image.h"
#include "renderer/MegaTexture.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestGL.h"
#include "tests/support/TestHost.h"

namespace {

// A header, then level 0's tiles, each pixel (tile number, x, y, 255).
std::string MegaFile(int wide, int high) {
	std::string s(65536, '\0');
	const int h[3] = { 128, wide, high };
	memcpy(&s[0], h, sizeof(h));
	for (int n = 1; n <= wide * high; n++) {
		std::string tile(65536, '\0');
		for (int y = 0; y < 128; y++) {
			for (int x = 0; x < 128; x++) {
				char *p = &tile[(y * 128 + x) * 4];
				p[0] = static_cast<char>(n * 7);
				p[1] = static_cast<char>(x * 2);
				p[2] = static_cast<char>(y * 2);
				p[3] = static_cast<char>(255);
			}
		}
		s += tile;
	}
	return s;
}

std::string ReadLevel(zxImage *image, int mip) {
	GL_SelectTexture(0);
	image->Bind();
	GLint w = 0, h = 0;
	qglGetTexLevelParameteriv(GL_TEXTURE_2D, mip, GL_TEXTURE_WIDTH, &w);
	qglGetTexLevelParameteriv(GL_TEXTURE_2D, mip, GL_TEXTURE_HEIGHT, &h);
	std::string out(static_cast<size_t>(w) * h * 4, '\0');
	qglPixelStorei(GL_PACK_ALIGNMENT, 1);
	qglGetTexImage(GL_TEXTURE_2D, mip, GL_RGBA, GL_UNSIGNED_BYTE, &out[0]);
	return out;
}

void ReadBack();

TEST(MegaTextureGL, UploadedTilesReadBackFromTheLevelImages) {
	try {
		ReadBack();
	} catch (const zxTestFatalError &e) {
		FAIL() << "fatal: " << e.message;
	} catch (const zxException &e) {
		FAIL() << e.error;
	}
}

void ReadBack() {
	std::string error;
	ASSERT_TRUE(StartTestGL(640, 480, error)) << error;
	zxTestFileSystem fs;
	zxFileSystem *saved = fileSystem;
	fileSystem = &fs;
	globalImages->Init();
	globalImages->ReloadAllImages();

	fs.AddFile("megaTextures/gl.mega", MegaFile(8, 8));
	// Gone, with its file, before the file system is put back.
	std::unique_ptr<zxMegaTexture> owned(new zxMegaTexture);
	zxMegaTexture &mega = *owned;
	struct restore_t {
		zxFileSystem *saved;
		std::unique_ptr<zxMegaTexture> &mega;
		~restore_t() {
			mega.reset();
			fileSystem = saved;
		}
	} restore{ saved, owned };
	ASSERT_TRUE(mega.InitFromMegaFile("gl"));
	ASSERT_EQ(mega.numLevels, 2);
	// Before any tile: the fill colours, entry level + 1 of the table (green, yellow).
	const unsigned char fill[2][3] = { { 0, 255, 0 }, { 255, 255, 0 } };
	for (int l = 0; l < 2; l++) {
		const std::string pixels = ReadLevel(mega.levels[l].image, 0);
		ASSERT_EQ(pixels.size(), 512u * 512u * 4u);
		for (int c = 0; c < 3; c++) {
			EXPECT_EQ(static_cast<unsigned char>(pixels[c]), fill[l][c]) << l;
		}
	}

	zxDrawVert verts[4];
	const float st[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
	for (int i = 0; i < 4; i++) {
		verts[i] = zxDrawVert();
		verts[i].xyz.Set(st[i][0] * 800.0f, st[i][1] * 800.0f, 0.0f);
		verts[i].st.Set(st[i][0], st[i][1]);
	}
	srfTriangles_t tri = {};
	tri.numVerts = 4;
	tri.verts = verts;
	mega.SetMappingForSurface(&tri);
	mega.BindForViewOrigin(zxVec3(500, 300, 0));
	mega.Unbind();

	const std::string file = MegaFile(8, 8);
	for (int l = 0; l < 2; l++) {
		const zxTextureLevel &level = mega.levels[l];
		const std::string top = ReadLevel(level.image, 0);
		const std::string last = ReadLevel(level.image, 7); // 4 x 4: one texel a slot
		for (int sy = 0; sy < 4; sy++) {
			for (int sx = 0; sx < 4; sx++) {
				const zxTextureTile &t = level.tileMap[sx][sy];
				SCOPED_TRACE(std::to_string(l) + ": slot " + std::to_string(sx) + "," + std::to_string(sy));
				const bool inside = t.x >= 0 && t.y >= 0 && t.x < level.tilesWide && t.y < level.tilesHigh;
				const int64_t n = level.tileOffset + static_cast<int64_t>(t.y) * level.tilesWide + t.x;
				// Tiles of level 1 are not in the file: gray.
				const bool inFile = inside && n * 65536 < static_cast<int64_t>(file.size());
				for (int y = 0; y < 128; y += 37) {
					for (int x = 0; x < 128; x += 29) {
						const char *got = &top[((sy * 128 + y) * 512 + sx * 128 + x) * 4];
						for (int c = 0; c < 3; c++) {
							const unsigned char want =
								inFile ? static_cast<unsigned char>(file[n * 65536 + (y * 128 + x) * 4 + c])
									   : (inside ? 128 : 0);
							ASSERT_EQ(static_cast<unsigned char>(got[c]), want) << x << " " << y << " " << c;
						}
					}
				}
				if (inFile) {
					// The 1 x 1 mip of the tile: channel 0 is the tile's constant.
					EXPECT_EQ(static_cast<unsigned char>(last[(sy * 4 + sx) * 4]),
							  static_cast<unsigned char>(file[n * 65536]));
				}
			}
		}
	}
}

} // namespace
