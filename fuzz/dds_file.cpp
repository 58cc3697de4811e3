// DDS files: the checks that decide whether a file is used and its upload, over the counting
// OpenGL layer without a context. Input: the bytes of a .dds file; the last byte also picks
// which features the driver offers. Every level handed to OpenGL is read in full, so a level
// announced past the end of the file shows under AddressSanitizer.

#include <cstring>
#include <vector>

#include "fuzz/support/FuzzImage.h"
#include "renderer/Image.h"
#include "renderer/ImageDDS.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderSystem.h"
#include "tests/support/CountingQgl.h"

namespace {

unsigned ReadAll(const void *data, int64_t bytes) {
	unsigned sum = 0;
	const byte *p = static_cast<const byte *>(data);
	for (int64_t i = 0; i < bytes; i++) {
		sum += p[i];
	}
	return sum;
}

int TexelBytes(int64_t format) {
	switch (format) {
	case GL_BGRA: return 4;
	case GL_BGR: return 3;
	default: return 1;
	}
}

zxCountingQgl &Layer() {
	static zxCountingQgl *layer = [] {
		zxCountingQgl *made = new zxCountingQgl;
		made->ReplaceAll();
		made->keepLog = false;
		made->onCall = [](const qglCall_t &c) {
			unsigned sum = 0;
			if (strcmp(c.name, "glCompressedTexImage2DARB") == 0) {
				sum = ReadAll(c.pointers[0], c.Int(6));
			} else if (strcmp(c.name, "glTexImage2D") == 0 && c.pointers[0] != nullptr) {
				// Uncompressed DDS levels are uploaded with rows packed.
				sum = ReadAll(c.pointers[0], c.Int(3) * c.Int(4) * TexelBytes(c.Int(6)));
			}
			asm volatile(""
						 :
						 : "r"(sum));
		};
		return made;
	}();
	return *layer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzImageFileSystem();
	Layer();
	const uint8_t features = size > 0 ? data[size - 1] : 0;
	memset(&glConfig, 0, sizeof(glConfig));
	glConfig.isInitialized = true;
	glConfig.textureCompressionAvailable = true;
	glConfig.bptcTextureCompressionAvailable = (features & 1) != 0;
	glConfig.sharedTexturePaletteAvailable = (features & 2) != 0;
	glConfig.maxTextureSize = 16384;
	glConfig.maxTextureUnits = 8;
	cvarSystem->SetCVarString("image_downSize", (features & 4) ? "1" : "0");
	cvarSystem->SetCVarString("image_usePrecompressedTextures", (features & 8) ? "2" : "1");

	fs.AddFile("dds/fuzz/input.dds", std::string(reinterpret_cast<const char *>(data), size), 1);
	static zxImage image;
	image.imgName = "fuzz/input";
	image.allowDownSize = true;
	image.timestamp = 0;
	image.filter = TF_DEFAULT;
	image.repeat = TR_REPEAT;
	try {
		image.CheckPrecompressedImage(true);
	} catch (const zxException &) {
	}
	image.PurgeImage();

	// The upload on its own, over a buffer of exactly the input's size.
	std::vector<byte> copy(data, data + size);
	try {
		image.UploadPrecompressedImage(copy.data(), static_cast<int>(copy.size()));
	} catch (const zxException &) {
	}
	image.PurgeImage();
	if (fs.openFiles != 0 || fs.openBuffers != 0) {
		__builtin_trap();
	}
	return 0;
}
