#ifndef NORV_TESTS_RENDERER_IMAGETESTSUPPORT_H
#define NORV_TESTS_RENDERER_IMAGETESTSUPPORT_H

// The image tests' fixture and peers: a test file system installed as the engine's, the
// recording host, ImageMagick's convert as the independent writer and decoder, and the
// Python reference of the pixel arithmetic (image_reference.py beside this file).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#include "framework/CVarSystem.h"
#include "framework/FileSystem.h"
#include "renderer/Image.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

// Runs a shell command; its standard output, binary.
inline std::string RunCommand(const std::string &command, int *status = nullptr) {
	std::string out;
	FILE *p = popen(command.c_str(), "r");
	if (!p) {
		return out;
	}
	char buffer[65536];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) {
		out.append(buffer, n);
	}
	const int s = pclose(p);
	if (status) {
		*status = s;
	}
	return out;
}

// Deterministic noise: every format keeps full colour on it (few-colour pictures make
// ImageMagick choose colour-mapped types).
inline std::string NoisePixels(int width, int height, unsigned seed, bool opaque) {
	std::mt19937 rng(seed);
	std::string pixels(static_cast<size_t>(width) * height * 4, '\0');
	for (size_t i = 0; i < pixels.size(); i++) {
		pixels[i] = static_cast<char>((opaque && i % 4 == 3) ? 255 : rng() & 255);
	}
	return pixels;
}

class zxImageTest : public ::testing::Test {
protected:
	void SetUp() override {
		saved = fileSystem;
		fileSystem = &fs;
		TestCommon().Reset();
		cvarSystem->SetCVarString("image_roundDown", "1");
	}
	void TearDown() override {
		EXPECT_EQ(fs.openBuffers, 0) << "a reader kept its file buffer";
		EXPECT_EQ(fs.openFiles, 0) << "a reader kept its file open";
		fileSystem = saved;
	}

	// The OS path of a scratch file of the test's own.
	std::string Scratch(const std::string &name) { return fs.Folder() + "/" + name; }
	std::string Write(const std::string &name, const std::string &contents) { return fs.AddDiskFile(name, contents); }

	// Writes raw RGBA pixels through ImageMagick with the given options into the game file
	// relativePath (below the scratch folder). False when convert failed.
	bool Magick(const std::string &pixels, int width, int height, const std::string &options,
				const std::string &relativePath) {
		const std::string raw = Write("magick-in.rgba", pixels);
		// A trailing "FORMAT:" prefixes the output file.
		std::string opts = options;
		std::string prefix;
		if (!opts.empty() && opts.back() == ':') {
			const size_t space = opts.find_last_of(' ');
			prefix = opts.substr(space == std::string::npos ? 0 : space + 1);
			opts.resize(space == std::string::npos ? 0 : space);
		}
		std::filesystem::create_directories(std::filesystem::path(fs.Folder() + "/" + relativePath).parent_path());
		const std::string out = prefix + fs.Folder() + "/" + relativePath;
		int status = 0;
		RunCommand("convert -size " + std::to_string(width) + "x" + std::to_string(height) + " -depth 8 rgba:" + raw +
					   " " + opts + " " + out + " 2>&1",
				   &status);
		return status == 0;
	}
	// ImageMagick's own decode of a file, as 8-bit RGBA with the top row first (it keeps a
	// Targa file's rows in file order and only notes the orientation).
	std::string MagickPixels(const std::string &osPath) {
		return RunCommand("convert " + osPath + " -auto-orient -depth 8 rgba:- 2>/dev/null");
	}
	// The Python reference of an operation over the given pictures (in, in2).
	std::string Reference(const std::string &op, const std::string &args, const std::string &in,
						  const std::string &in2 = std::string()) {
		std::string command = "python3 " NORV_SOURCE_ROOT "tests/renderer/image_reference.py " + op + " " + args +
							  " in=" + Write("ref-in.rgba", in);
		if (!in2.empty()) {
			command += " in2=" + Write("ref-in2.rgba", in2);
		}
		return RunCommand(command);
	}

	// Loads through the engine's entry; the pixels as a string, empty when none.
	std::string Load(const char *name, int *width = nullptr, int *height = nullptr, bool makePowerOf2 = false,
					 time_t *timestamp = nullptr) {
		byte *pic = nullptr;
		int w = 0, h = 0;
		R_LoadImage(name, &pic, &w, &h, timestamp, makePowerOf2);
		if (width) {
			*width = w;
		}
		if (height) {
			*height = h;
		}
		if (!pic) {
			return std::string();
		}
		std::string out(reinterpret_cast<const char *>(pic), static_cast<size_t>(w) * h * 4);
		R_StaticFree(pic);
		return out;
	}

	zxTestFileSystem fs;
	zxFileSystem *saved = nullptr;
};

// A picture in the renderer's allocator from a string, for the routines that take one.
inline byte *StaticCopy(const std::string &pixels) {
	byte *p = static_cast<byte *>(R_StaticAlloc(static_cast<int>(pixels.size())));
	memcpy(p, pixels.data(), pixels.size());
	return p;
}

inline std::string Take(byte *pic, size_t bytes) {
	std::string out(reinterpret_cast<const char *>(pic), bytes);
	R_StaticFree(pic);
	return out;
}

inline void PutLe(std::string &s, size_t at, uint32_t v, int bytes) {
	for (int i = 0; i < bytes; i++) {
		s[at + i] = static_cast<char>((v >> (8 * i)) & 255);
	}
}

// A Targa file of type 2 from RGBA pixels, rows from the top: 32 bits, bit 5 set.
inline std::string MakeTarga(const std::string &pixels, int width, int height) {
	std::string file(18, '\0');
	file[2] = 2;
	PutLe(file, 12, static_cast<uint32_t>(width), 2);
	PutLe(file, 14, static_cast<uint32_t>(height), 2);
	file[16] = 32;
	file[17] = 0x20;
	for (size_t i = 0; i < pixels.size(); i += 4) {
		file += pixels[i + 2];
		file += pixels[i + 1];
		file += pixels[i + 0];
		file += pixels[i + 3];
	}
	return file;
}

// Where two pictures first differ, for a readable failure.
inline std::string FirstDifference(const std::string &a, const std::string &b) {
	if (a.size() != b.size()) {
		return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
	}
	for (size_t i = 0; i < a.size(); i++) {
		if (a[i] != b[i]) {
			return "byte " + std::to_string(i) + " (pixel " + std::to_string(i / 4) + " channel " +
				   std::to_string(i % 4) + "): " + std::to_string(static_cast<unsigned char>(a[i])) + " vs " +
				   std::to_string(static_cast<unsigned char>(b[i]));
		}
	}
	return "equal";
}

#endif
