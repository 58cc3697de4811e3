// Texture uploads on the real driver; run under tests/support/with-xvfb.
//   BM_GenerateImage: 100 pictures of 256 x 256 through zxImage::GenerateImage, uncompressed,
//   the whole mip chain made and uploaded; against BM_BareTexImage, the same levels computed
//   beforehand and uploaded with plain glTexImage2D calls.
//   BM_UploadDDS: a 1024 x 1024 DXT5 file of 11 levels through UploadPrecompressedImage;
//   against BM_CompressedTexImage, a plain glCompressedTexImage2D loop over the same levels.
// Each texture replaces the previous one, as reloads do.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "renderer/Image.h"
#include "renderer/ImageDDS.h"
#include "renderer/RenderLocal.h"
#include "tests/support/TestGL.h"

namespace {

const int SIDE = 256;
const int PICTURES = 100;
const int DDS_SIDE = 1024;
// 1024 halves to 1 in ten steps, which makes 11 levels. Change it together with DDS_SIDE, or the
// chain stops early or runs on to a side of 0.
const int DDS_LEVELS = 11;

// One mip level as tightly packed RGBA, width * height * 4 bytes.
struct level_t {
	int width, height;
	std::vector<byte> pixels;
};

struct Data {
	std::vector<std::vector<byte>> pictures;
	std::vector<std::vector<level_t>> chains; // the baseline's levels, made beforehand
	std::vector<byte> dds;

	Data() {
		Sys_InitThreads();
		cmdSystem->Init();
		cvarSystem->Init();
		zxCVar::RegisterStaticVars();
		std::string error;
		if (!StartTestGL(640, 480, error)) {
			fprintf(stderr, "no OpenGL: %s (run under tests/support/with-xvfb)\n", error.c_str());
			exit(1);
		}
		// The baseline uploads as GL_RGB8, so compressing here would compare different work.
		cvarSystem->SetCVarString("image_useCompression", "0");
		// The same filters that the baselines set on their textures by hand.
		globalImages->textureMinFilter = GL_LINEAR_MIPMAP_LINEAR;
		globalImages->textureMaxFilter = GL_LINEAR;
		globalImages->textureAnisotropy = 1.0f;

		std::mt19937 rng(1);
		for (int p = 0; p < PICTURES; p++) {
			std::vector<byte> pic(static_cast<size_t>(SIDE) * SIDE * 4);
			for (size_t i = 0; i < pic.size(); i++) {
				// Each fourth byte is alpha and stays 255, so the pictures are opaque and the
				// baseline's GL_RGB8 loses no varying data.
				pic[i] = static_cast<byte>(i % 4 == 3 ? 255 : rng() & 255);
			}
			std::vector<level_t> chain;
			chain.push_back({ SIDE, SIDE, pic });
			// Runs until both sides are 1: 256 takes eight halvings, giving nine levels with the
			// full picture.
			while (chain.back().width > 1 || chain.back().height > 1) {
				// This reference dies when push_back below reallocates the chain, so w and h are
				// worked out first and each pass takes it anew.
				const level_t &last = chain.back();
				byte *next = R_MipMap(last.pixels.data(), last.width, last.height, false);
				const int w = last.width > 1 ? last.width / 2 : 1, h = last.height > 1 ? last.height / 2 : 1;
				chain.push_back({ w, h, std::vector<byte>(next, next + static_cast<size_t>(w) * h * 4) });
				// The level was copied into its vector above, so R_MipMap's buffer can go back.
				R_StaticFree(next);
			}
			pictures.push_back(pic);
			chains.push_back(chain);
		}

		// Any bytes are valid DXT5 blocks.
		ddsFileHeader_t header = {};
		header.dwSize = 124;
		header.dwFlags = DDSF_CAPS | DDSF_HEIGHT | DDSF_WIDTH | DDSF_PIXELFORMAT | DDSF_MIPMAPCOUNT | DDSF_LINEARSIZE;
		header.dwWidth = header.dwHeight = DDS_SIDE;
		header.dwMipMapCount = DDS_LEVELS;
		header.ddspf.dwSize = 32;
		header.ddspf.dwFlags = DDSF_FOURCC;
		header.ddspf.dwFourCC = DDS_FOURCC_DXT5;
		// Makes room for the four magic bytes and the header after them; the level data is then
		// appended behind.
		dds.assign(DDS_HEADER_BYTES, 0);
		memcpy(dds.data(), "DDS ", 4);
		R_WriteDDSHeader(header, dds.data() + 4);
		for (int level = 0, side = DDS_SIDE; level < DDS_LEVELS; level++, side /= 2) {
			// DXT5 packs 4 x 4 pixels into 16 bytes: the 1024 level takes 256 * 256 * 16 = 1048576
			// bytes, and the 2 x 2 and 1 x 1 levels still take a whole block each.
			const int64_t bytes = R_DDSLevelBytes(true, 16, 0, side, side);
			for (int64_t i = 0; i < bytes; i++) {
				dds.push_back(static_cast<byte>(rng()));
			}
		}
	}
};

Data &Shared() {
	// Built on the first call, which each benchmark makes ahead of its timed loop, so neither the
	// GL start nor the picture making is measured.
	static Data data;
	return data;
}

void BM_GenerateImage(benchmark::State &state) {
	Data &data = Shared();
	zxImage image;
	image.imgName = "bench/generate";
	for (auto _ : state) {
		for (const std::vector<byte> &pic : data.pictures) {
			image.GenerateImage(pic.data(), SIDE, SIDE, TF_DEFAULT, false, TR_REPEAT, TD_HIGH_QUALITY);
		}
		// GL calls may return with work still queued; waiting here charges the uploads to the
		// iteration that issued them.
		qglFinish();
	}
	image.PurgeImage();
	state.SetItemsProcessed(state.iterations() * PICTURES);
}

void BM_BareTexImage(benchmark::State &state) {
	Data &data = Shared();
	GLuint texnum = 0;
	for (auto _ : state) {
		for (const std::vector<level_t> &chain : data.chains) {
			// Zero means no texture has been made yet, as on the very first picture. Later the
			// previous one is deleted within the timing, and the last one after the loop.
			if (texnum != 0) {
				qglDeleteTextures(1, &texnum);
			}
			qglGenTextures(1, &texnum);
			qglBindTexture(GL_TEXTURE_2D, texnum);
			for (size_t level = 0; level < chain.size(); level++) {
				qglTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGB8, chain[level].width, chain[level].height,
							  0, GL_RGBA, GL_UNSIGNED_BYTE, chain[level].pixels.data());
			}
			qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
			qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		}
		qglFinish();
	}
	qglDeleteTextures(1, &texnum);
	state.SetItemsProcessed(state.iterations() * PICTURES);
}

void BM_UploadDDS(benchmark::State &state) {
	Data &data = Shared();
	zxImage image;
	image.imgName = "bench/dds";
	// UploadPrecompressedImage takes no filter argument, so it is set on the image beforehand.
	image.filter = TF_DEFAULT;
	for (auto _ : state) {
		// Purging is timed on purpose, as the counterpart of the baseline's qglDeleteTextures.
		image.PurgeImage();
		image.UploadPrecompressedImage(data.dds.data(), static_cast<int>(data.dds.size()));
		qglFinish();
	}
	image.PurgeImage();
}

void BM_CompressedTexImage(benchmark::State &state) {
	Data &data = Shared();
	GLuint texnum = 0;
	for (auto _ : state) {
		if (texnum != 0) {
			qglDeleteTextures(1, &texnum);
		}
		qglGenTextures(1, &texnum);
		qglBindTexture(GL_TEXTURE_2D, texnum);
		// The levels lie back to back after the header, largest first, so p moves on by each
		// level's size.
		const byte *p = data.dds.data() + DDS_HEADER_BYTES;
		for (int level = 0, side = DDS_SIDE; level < DDS_LEVELS; level++, side /= 2) {
			// Must use the same arguments as the loop that built the file, or p would drift off
			// the level starts.
			const int bytes = static_cast<int>(R_DDSLevelBytes(true, 16, 0, side, side));
			qglCompressedTexImage2DARB(GL_TEXTURE_2D, level, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, side, side, 0, bytes, p);
			p += bytes;
		}
		qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		qglFinish();
	}
	qglDeleteTextures(1, &texnum);
}

} // namespace

// One iteration here covers all 100 pictures, while the DDS pair uploads a single file, hence the
// different units.
BENCHMARK(BM_GenerateImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTexImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadDDS)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompressedTexImage)->Unit(benchmark::kMicrosecond);

NORV_BENCH_RATIO(BM_GenerateImage, BM_BareTexImage);
NORV_BENCH_RATIO(BM_UploadDDS, BM_CompressedTexImage);
