#ifndef NORV_TESTS_RENDERER_IMAGEUPLOADSUPPORT_H
#define NORV_TESTS_RENDERER_IMAGEUPLOADSUPPORT_H

// What the upload and precompressed-image tests share, with or without an OpenGL context:
// settings put back after each test, the OpenGL configuration of the machine's driver
// (Mesa llvmpipe) or one forced by a test, the texture-unit cache reset, and DDS files
// built by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "framework/CVarSystem.h"
#include "renderer/Image.h"
#include "renderer/ImageDDS.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderSystem.h"
#include "tests/support/CountingQgl.h"

// Sets variables for one test and puts their old values back.
class zxCVarScope {
public:
	~zxCVarScope() { Restore(); }
	void Set(const char *name, const char *value) {
		if (saved.find(name) == saved.end()) {
			saved[name] = cvarSystem->GetCVarString(name);
		}
		cvarSystem->SetCVarString(name, value);
	}
	void Restore() {
		for (const auto &kv : saved) {
			cvarSystem->SetCVarString(kv.first.c_str(), kv.second.c_str());
		}
		saved.clear();
	}

private:
	std::map<std::string, std::string> saved;
};

// The driver the tests run on: S3TC, BPTC, anisotropy 16, LOD bias, cube maps, 8 units,
// 16384 texels a side, no shared texture palette.
inline void SetDriverConfig() {
	memset(&glConfig, 0, sizeof(glConfig));
	glConfig.isInitialized = true;
	glConfig.textureCompressionAvailable = true;
	glConfig.bptcTextureCompressionAvailable = true;
	glConfig.anisotropicAvailable = true;
	glConfig.maxTextureAnisotropy = 16.0f;
	glConfig.textureLODBiasAvailable = true;
	glConfig.cubeMapAvailable = true;
	glConfig.maxTextureSize = 16384;
	glConfig.maxTextureUnits = 8;
	glConfig.maxTextureImageUnits = 8;
}

// Every unit forgets what it had bound, as at OpenGL start-up.
inline void ResetTextureUnits() {
	for (tmu_t &tmu : backEnd.glState.tmu) {
		tmu.current2DMap = -1;
		tmu.current3DMap = -1;
		tmu.currentCubeMap = -1;
		tmu.texEnv = 0;
		tmu.textureType = TT_DISABLED;
	}
	backEnd.glState.currenttmu = 0;
}

// The driver without a context for the length of a test: every qgl pointer counting, the
// configuration of SetDriverConfig (tests change it freely) and fresh texture units; the
// configuration and the units are put back afterwards.
class zxFakeDriver {
public:
	zxFakeDriver() : savedConfig(glConfig) {
		SetDriverConfig();
		ResetTextureUnits();
		qgl.ReplaceAll();
	}
	~zxFakeDriver() {
		glConfig = savedConfig;
		ResetTextureUnits();
	}
	zxCountingQgl qgl;

private:
	glconfig_t savedConfig;
};

// A DDS file: the 128-byte header with the given fields, then the levels' bytes (level i
// filled with the byte i + 1 unless the caller appends its own data).
struct ddsSpec_t {
	uint32_t width = 16;
	uint32_t height = 16;
	uint32_t flags = DDSF_CAPS | DDSF_HEIGHT | DDSF_WIDTH | DDSF_PIXELFORMAT;
	uint32_t mipCount = 0; // with DDSF_MIPMAPCOUNT in flags
	uint32_t pfFlags = DDSF_FOURCC;
	uint32_t fourCC = DDS_FOURCC_DXT1;
	uint32_t bits = 0;
	int blockBytes = 8;    // compressed levels
	int bytesPerTexel = 0; // uncompressed levels
	int levels = 1;        // written
	int dxgiFormat = -1;   // >= 0: a DX10 extension header
	int cut = 0;           // bytes left off the end
};

inline std::string MakeDDS(const ddsSpec_t &spec) {
	ddsFileHeader_t header;
	memset(&header, 0, sizeof(header));
	header.dwSize = 124;
	header.dwFlags = spec.flags;
	header.dwWidth = spec.width;
	header.dwHeight = spec.height;
	header.dwMipMapCount = spec.mipCount;
	header.ddspf.dwSize = 32;
	header.ddspf.dwFlags = spec.pfFlags;
	header.ddspf.dwFourCC = spec.fourCC;
	header.ddspf.dwRGBBitCount = spec.bits;
	header.dwCaps1 = DDSF_TEXTURE;
	std::string file(128, '\0');
	memcpy(&file[0], "DDS ", 4);
	R_WriteDDSHeader(header, reinterpret_cast<byte *>(&file[4]));
	if (spec.dxgiFormat >= 0) {
		std::string ext(20, '\0');
		const uint32_t f = static_cast<uint32_t>(spec.dxgiFormat);
		memcpy(&ext[0], &f, 4);
		file += ext;
	}
	int64_t w = spec.width, h = spec.height;
	for (int i = 0; i < spec.levels; i++) {
		const bool compressed = spec.bytesPerTexel == 0;
		const int64_t bytes = R_DDSLevelBytes(compressed, spec.blockBytes, spec.bytesPerTexel, w, h);
		file += std::string(static_cast<size_t>(bytes), static_cast<char>(i + 1));
		w = w > 1 ? w / 2 : 1;
		h = h > 1 ? h / 2 : 1;
	}
	file.resize(file.size() - static_cast<size_t>(spec.cut));
	return file;
}

inline uint32_t Le32(const std::string &s, size_t at) {
	uint32_t v = 0;
	for (int i = 3; i >= 0; i--) {
		v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
	}
	return v;
}

#endif
