// Pictures of what the renderer draws: screenshots of any size (tiled when larger than the
// window, averaged over jittered renderings when asked), the six cube faces around the view,
// ambient and specular cube maps sampled from such faces, and the stencil buffer.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/CVarSystem.h"
#include "framework/FileSystem.h"
#include "framework/Session.h"
#include "renderer/Image.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

#include <stb_image_write.h>

// Renders the view, reads the pixels back and writes them out as image files, and also builds
// filtered cube maps from six saved faces. The console commands choose sizes and names and go
// through TakeScreenshot, which has R_ReadTiledPixels draw and collect the picture tile by tile,
// then averages, flips and encodes it. The cube map code works in two stages: R_EnvShot_f writes
// the faces under env/, and R_MakeAmbientMap_f later loads them by the same base name and
// suffixes. Both walk this table, so its order and axes must stay the same between the two. The
// stencil picture takes its own short path and reads the current frame without drawing.
const cubeFace_t cubeFaces[6] = {
	{ "_px.tga", zxMat3(1, 0, 0, 0, 0, 1, 0, 1, 0) },	{ "_nx.tga", zxMat3(-1, 0, 0, 0, 0, -1, 0, 1, 0) },
	{ "_py.tga", zxMat3(0, 1, 0, -1, 0, 0, 0, 0, -1) }, { "_ny.tga", zxMat3(0, -1, 0, -1, 0, 0, 0, 0, 1) },
	{ "_pz.tga", zxMat3(0, 0, 1, -1, 0, 0, 0, 1, 0) },	{ "_nz.tga", zxMat3(0, 0, -1, 1, 0, 0, 0, 1, 0) },
};

// The encoder calls this with successive pieces of the encoded file; context is the open zxFile
// that TakeScreenshot passed along, which still owns it and closes it.
void WriteScreenshotForSTBIW(void *context, void *data, int size) {
	static_cast<zxFile *>(context)->Write(data, size);
}

// [SECTION] Reading the frame

void R_ReadTiledPixels(int width, int height, byte *buffer, renderView_t *ref) {
	// Fills buffer with width * height RGB pixels, bottom row first as OpenGL returns them. The
	// window size is the tile size, kept in locals because the loop steps by it and it is written
	// back to glConfig at the end.
	const int tileWidth = glConfig.vidWidth;
	const int tileHeight = glConfig.vidHeight;
	// Rows come back padded to four bytes.
	byte *temp = static_cast<byte *>(R_StaticAlloc((tileWidth + 3) * tileHeight * 3));

	tr.tiledViewport[0] = width;
	tr.tiledViewport[1] = height;
	r_useScissor.SetBool(false);

	for (int xo = 0; xo < width; xo += tileWidth) {
		for (int yo = 0; yo < height; yo += tileHeight) {
			// The negative offset slides the full picture so that this tile's corner lands on the
			// window's corner. A picture 1000 wide in a 640 window takes tiles at 0 and 640, the
			// second only 360 pixels wide.
			tr.viewportOffset[0] = -xo;
			tr.viewportOffset[1] = -yo;
			// With a view given, the primary world is rendered from it, so the caller must have
			// checked that tr.primaryWorld exists; without one the session redraws its normal
			// screen.
			if (ref != nullptr) {
				tr.BeginFrame(tileWidth, tileHeight);
				tr.primaryWorld->RenderScene(ref);
				tr.EndFrame(nullptr, nullptr);
			} else {
				session->UpdateScreen(false);
			}
			const int w = std::min(tileWidth, width - xo);
			const int h = std::min(tileHeight, height - yo);

			GLint alignment = 4;
			qglGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
			// The row stride below assumes four-byte padding, so the alignment is forced here and
			// the caller's value put back after the read.
			qglPixelStorei(GL_PACK_ALIGNMENT, 4);
			// The frame stays in the back buffer: no swap while a shot is taken (a front
			// buffer cannot be read back on every server; Xvfb gives black).
			GLint previous = GL_BACK;
			qglGetIntegerv(GL_READ_BUFFER, &previous);
			qglReadBuffer(GL_BACK);
			qglReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, temp);
			qglReadBuffer(static_cast<GLenum>(previous));
			qglPixelStorei(GL_PACK_ALIGNMENT, alignment);

			// Rounds the row's bytes up to a multiple of four: 5 pixels are 15 bytes, and (15 + 3)
			// & ~3 gives 16.
			const int rowStride = (w * 3 + 3) & ~3;
			for (int y = 0; y < h; y++) {
				memcpy(buffer + ((yo + y) * width + xo) * 3, temp + y * rowStride, w * 3);
			}
		}
	}

	r_useScissor.SetBool(true);
	tr.viewportOffset[0] = tr.viewportOffset[1] = 0;
	// Zero offsets and a zero tiled size end the tiling; left set, they would carry over into the
	// next ordinary frame.
	tr.tiledViewport[0] = tr.tiledViewport[1] = 0;
	R_StaticFree(temp);
	glConfig.vidWidth = tileWidth;
	glConfig.vidHeight = tileHeight;
}

void zxRenderSystemLocal::TakeScreenshot(int width, int height, const char *fileName, int blends, renderView_t *ref,
										 SShotFormat_t format) {
	if (width <= 0 || height <= 0) {
		common->Warning("TakeScreenshot: %i x %i is no picture for '%s'", width, height, fileName);
		return;
	}
	if (ref != nullptr && tr.primaryWorld == nullptr) {
		common->Warning("TakeScreenshot: no world has been drawn for '%s'", fileName);
		return;
	}
	// The sums are 16 bits a byte.
	blends = std::max(1, std::min(blends, 256));
	// Raised only after the early returns above, since the flag is cleared at the very end and no
	// return lies in between.
	takingScreenshot = true;

	const int pix = width * height;
	byte *buffer = static_cast<byte *>(R_StaticAlloc(pix * 3));
	byte *flipRow = static_cast<byte *>(R_StaticAlloc(width * 3));

	if (blends < 2) {
		R_ReadTiledPixels(width, height, buffer, ref);
	} else {
		// Each pass adds a whole picture into the sums, and 256 passes of 255 make 65280, which
		// still fits in 16 bits. The division afterwards drops the remainder: 10 and 11 average to
		// 10.
		std::vector<unsigned short> sums(static_cast<size_t>(pix) * 3, 0);
		r_jitter.SetBool(true);
		for (int i = 0; i < blends; i++) {
			R_ReadTiledPixels(width, height, buffer, ref);
			for (int j = 0; j < pix * 3; j++) {
				sums[j] = static_cast<unsigned short>(sums[j] + buffer[j]);
			}
		}
		for (int j = 0; j < pix * 3; j++) {
			buffer[j] = static_cast<byte>(sums[j] / blends);
		}
		r_jitter.SetBool(false);
	}

	// OpenGL's first row is the bottom one while the encoders take the top row first, so rows are
	// swapped in pairs. With an odd height the middle row stays where it is.
	for (int y = 0; y < height / 2; y++) {
		byte *top = buffer + y * width * 3;
		byte *bottom = buffer + (height - 1 - y) * width * 3;
		memcpy(flipRow, top, width * 3);
		memcpy(top, bottom, width * 3);
		memcpy(bottom, flipRow, width * 3);
	}

	zxFile *f = fileSystem->OpenFileWrite(fileName, strstr(fileName, "viewnote") ? "fs_cdpath" : "fs_savepath");
	if (f == nullptr) {
		common->Warning("TakeScreenshot: could not open '%s' for writing", fileName);
	} else {
		// FORMAT_NONE leaves the choice to the cvar. The file name's extension is not consulted,
		// so callers have to keep name and format in step.
		if (format == FORMAT_NONE) {
			format = static_cast<SShotFormat_t>(r_screenshotFormat.GetInteger());
		}
		switch (format) {
		case FORMAT_PNG:
			stbi_write_png_compression_level = std::max(0, std::min(r_screenshotPngCompression.GetInteger(), 9));
			stbi_write_png_to_func(WriteScreenshotForSTBIW, f, width, height, 3, buffer, width * 3);
			break;
		case FORMAT_JPEG:
			stbi_write_jpg_to_func(WriteScreenshotForSTBIW, f, width, height, 3, buffer,
								   std::max(1, std::min(r_screenshotJpgQuality.GetInteger(), 100)));
			break;
		case FORMAT_BMP:
			stbi_write_bmp_to_func(WriteScreenshotForSTBIW, f, width, height, 3, buffer);
			break;
		default:
			stbi_write_tga_to_func(WriteScreenshotForSTBIW, f, width, height, 3, buffer);
			break;
		}
		fileSystem->CloseFile(f);
	}

	R_StaticFree(buffer);
	R_StaticFree(flipRow);
	takingScreenshot = false;
}

// [SECTION] Screenshot names and commands

void R_ScreenshotFilename(int &lastNumber, const char *base, zxStr &fileName) {
	// The old setting is kept and put back on the way out; file lookups in between run with the
	// restriction off.
	const bool wasRestricted = cvarSystem->GetCVarBool("fs_restrict");
	cvarSystem->SetCVarBool("fs_restrict", false);
	const char *extension;
	// These numbers must agree with the SShotFormat_t values, because TakeScreenshot casts the
	// same cvar to pick the encoder.
	switch (r_screenshotFormat.GetInteger()) {
	case 1:
		extension = "bmp";
		break;
	case 2:
		extension = "png";
		break;
	case 3:
		extension = "jpg";
		break;
	default:
		extension = "tga";
		break;
	}

	// Stepping first means the search resumes after the last name given out instead of rescanning
	// from the start; a counter of 0 first tries 00001.
	lastNumber++;
	if (lastNumber > 99999) {
		lastNumber = 99999;
	}
	for (; lastNumber < 99999; lastNumber++) {
		// Peels off the decimal digits to get a zero-padded number: 1234 becomes 0, 1, 2, 3, 4 and
		// so the name ends in 01234.
		int frac = lastNumber;
		const int a = frac / 10000;
		frac -= a * 10000;
		const int b = frac / 1000;
		frac -= b * 1000;
		const int c = frac / 100;
		frac -= c * 100;
		const int d = frac / 10;
		frac -= d * 10;
		const int e = frac;
		sprintf(fileName, "%s%i%i%i%i%i.%s", base, a, b, c, d, e, extension);
		// With no buffer this only asks for the length. A missing file ends the search, and so
		// does an empty one, whose name is then reused.
		if (fileSystem->ReadFile(fileName.c_str(), nullptr, nullptr) <= 0) {
			break;
		}
	}
	// Once the numbers run out, 99999 is handed out every time, and later shots overwrite that
	// file.
	if (lastNumber == 99999) {
		sprintf(fileName, "%s99999.%s", base, extension);
	}
	cvarSystem->SetCVarBool("fs_restrict", wasRestricted);
}

void R_ScreenShot_f(const zxCmdArgs &args) {
	static int lastNumber = 0;
	zxStr checkname;
	int width = glConfig.vidWidth;
	int height = glConfig.vidHeight;
	int blends = 1;

	switch (args.Argc()) {
	case 1:
		R_ScreenshotFilename(lastNumber, "screenshots/shot", checkname);
		break;
	case 2:
		// The name is used exactly as typed: no folder, number or extension is added.
		checkname = args.Argv(1);
		break;
	case 3:
		width = atoi(args.Argv(1));
		height = atoi(args.Argv(2));
		R_ScreenshotFilename(lastNumber, "screenshots/shot", checkname);
		break;
	case 4:
		width = atoi(args.Argv(1));
		height = atoi(args.Argv(2));
		blends = std::max(1, std::min(atoi(args.Argv(3)), 256));
		R_ScreenshotFilename(lastNumber, "screenshots/shot", checkname);
		break;
	default:
		common->Printf("usage: screenshot\n       screenshot <filename>\n       screenshot <width> <height>\n"
					   "       screenshot <width> <height> <blends>\n");
		return;
	}

	console->Close();
	tr.TakeScreenshot(width, height, checkname.c_str(), blends, nullptr, FORMAT_NONE);
	common->Printf("Wrote %s\n", checkname.c_str());
}

void R_EnvShot_f(const zxCmdArgs &args) {
	int size = 256;
	int blends = 1;
	if (args.Argc() != 2 && args.Argc() != 3 && args.Argc() != 4) {
		common->Printf("USAGE: envshot <basename> [size] [blends]\n");
		return;
	}
	if (args.Argc() >= 3) {
		size = atoi(args.Argv(2));
	}
	if (args.Argc() == 4) {
		blends = atoi(args.Argv(3));
	}
	if (tr.primaryView == nullptr) {
		common->Printf("No primary view.\n");
		return;
	}
	const char *baseName = args.Argv(1);
	// Copied by value, so the six faces share one starting view even though rendering them draws
	// new frames.
	const renderView_t primary = tr.primaryView->renderView;
	zxStr fullname;
	for (int i = 0; i < 6; i++) {
		renderView_t ref = primary;
		ref.x = ref.y = 0;
		// Six square views of 90 degrees meet at their edges and cover every direction once.
		ref.fov_x = ref.fov_y = 90;
		ref.width = glConfig.vidWidth;
		ref.height = glConfig.vidHeight;
		ref.viewaxis = cubeFaces[i].axis;
		sprintf(fullname, "env/%s%s", baseName, cubeFaces[i].suffix);
		// TGA is asked for outright to match the table's suffixes, whatever the screenshot format
		// cvar says. A size of zero or less is turned away inside TakeScreenshot.
		tr.TakeScreenshot(size, size, fullname.c_str(), blends, &ref, FORMAT_TGA);
	}
	common->Printf("Wrote %s, etc\n", fullname.c_str());
}

// [SECTION] Cube maps

void R_MakeAmbientMap_f(const zxCmdArgs &args) {
	if (args.Argc() != 2 && args.Argc() != 3) {
		common->Printf("USAGE: ambientshot <basename> [size]\n");
		return;
	}
	const int outSize = args.Argc() == 3 ? atoi(args.Argv(2)) : 32;
	// One pixel has no direction across the face.
	if (outSize < 2) {
		common->Printf("USAGE: ambientshot <basename> [size]\n");
		return;
	}
	const char *baseName = args.Argv(1);

	// Starting from null lets the failure path free just the faces that were loaded.
	byte *buffers[6] = {};
	int width = 0;
	int height = 0;
	int size = 0;
	bool failed = false;
	zxStr fullname;
	for (int i = 0; i < 6 && !failed; i++) {
		sprintf(fullname, "env/%s%s", baseName, cubeFaces[i].suffix);
		common->Printf("loading %s\n", fullname.c_str());
		session->UpdateScreen(true);
		R_LoadImage(fullname.c_str(), &buffers[i], &width, &height, nullptr, true);
		if (buffers[i] == nullptr) {
			failed = true;
		} else if (width != height || (i > 0 && width != size)) {
			// Faces of one square size only: the sampler indexes them all as one.
			failed = true;
		}
		size = width;
	}
	if (failed) {
		common->Printf("failed.\n");
		for (byte *b : buffers) {
			if (b != nullptr) {
				R_StaticFree(b);
			}
		}
		return;
	}

	byte *outBuffer = static_cast<byte *>(R_StaticAlloc(outSize * outSize * 4));
	for (int map = 0; map < 2; map++) {
		// The limit is the cosine of the cone a sample may lie in around the pixel's direction:
		// 0.25 reaches about 75 degrees for the ambient map, 0.95 about 18 degrees for the
		// specular one.
		const float limit = map == 0 ? 0.25f : 0.95f;
		for (int i = 0; i < 6; i++) {
			const zxMat3 &faceAxis = cubeFaces[i].axis;
			for (int x = 0; x < outSize; x++) {
				for (int y = 0; y < outSize; y++) {
					// Maps the first pixel to 1 and the last to -1, so edge pixels lie exactly on
					// the cube's edges. For 32 pixels, x = 31 gives -(62 / 31 - 1) = -1.
					const double s = -(2.0 * x / (outSize - 1) - 1.0);
					const double t = -(2.0 * y / (outSize - 1) - 1.0);
					zxVec3 dir = faceAxis[0] + static_cast<float>(s) * faceAxis[1] + static_cast<float>(t) * faceAxis[2];
					dir *= zxMath::InvSqrt(dir.LengthSqr());
					float total[3] = { 0, 0, 0 };
					const int samples = 1000;
					for (int j = 0; j < samples; j++) {
						zxVec3 test;
						// Draws points in a cube and keeps those inside the unit ball, so that
						// directions come out evenly spread rather than bunched towards the cube's
						// corners. Zero length is rejected because it cannot be normalized. Only
						// directions inside the cone leave the loop; at 0.95 roughly one draw in
						// 76 does, which makes the specular pass much the slower.
						for (;;) {
							for (int k = 0; k < 3; k++) {
								test[k] = 2.0f * static_cast<float>(rand() & 0x7fff) / 32767.0f - 1.0f;
							}
							const float lengthSqr = test.LengthSqr();
							if (lengthSqr > 1.0f || lengthSqr == 0.0f) {
								continue;
							}
							test *= zxMath::InvSqrt(lengthSqr);
							if (test * dir > limit) {
								break;
							}
						}
						byte result[4];
						R_SampleCubeMap(test, size, buffers, result);
						total[0] += result[0];
						total[1] += result[1];
						total[2] += result[2];
					}
					byte *pixel = outBuffer + (y * outSize + x) * 4;
					// Every sample weighs the same, so this is a plain mean over the cone, with
					// the fraction dropped.
					pixel[0] = static_cast<byte>(total[0] / samples);
					pixel[1] = static_cast<byte>(total[1] / samples);
					pixel[2] = static_cast<byte>(total[2] / samples);
					pixel[3] = 255;
				}
			}
			sprintf(fullname, map == 0 ? "env/%s_amb%s" : "env/%s_spec%s", baseName, cubeFaces[i].suffix);
			common->Printf("writing %s\n", fullname.c_str());
			session->UpdateScreen(true);
			R_WriteTGA(fullname.c_str(), outBuffer, outSize, outSize, true, "fs_savepath");
		}
	}
	R_StaticFree(outBuffer);
	// All six are loaded by now, since any failure returned earlier.
	for (byte *b : buffers) {
		R_StaticFree(b);
	}
}

// [SECTION] Stencil buffer

void R_StencilShot() {
	const int width = glConfig.vidWidth;
	const int height = glConfig.vidHeight;
	const int pix = width * height;
	std::vector<byte> stencil(static_cast<size_t>(pix) + 4 * static_cast<size_t>(height));
	GLint alignment = 4;
	qglGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	// Rows must arrive without padding, because the copy below treats the stencil bytes as one
	// continuous run of pixels.
	qglPixelStorei(GL_PACK_ALIGNMENT, 1);
	qglReadPixels(0, 0, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
	qglPixelStorei(GL_PACK_ALIGNMENT, alignment);

	std::vector<byte> file(18 + static_cast<size_t>(pix) * 3, 0);
	// An 18-byte TGA header filled by hand: type 2 is uncompressed true colour, sizes are stored
	// low byte first (1280 becomes 0, 5), and pixels have 24 bits. The zero descriptor byte means
	// bottom row first, which is OpenGL's order, so no flip is needed.
	file[2] = 2;
	file[12] = static_cast<byte>(width & 255);
	file[13] = static_cast<byte>(width >> 8);
	file[14] = static_cast<byte>(height & 255);
	file[15] = static_cast<byte>(height >> 8);
	file[16] = 24;
	for (int i = 0; i < pix; i++) {
		// The same value in all three channels gives grey, with the raw stencil count as
		// brightness; low counts therefore look almost black.
		file[18 + i * 3 + 0] = file[18 + i * 3 + 1] = file[18 + i * 3 + 2] = stencil[i];
	}
	fileSystem->WriteFile("screenshots/stencilShot.tga", file.data(), static_cast<int>(file.size()), "fs_savepath");
}
