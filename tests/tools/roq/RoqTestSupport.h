#ifndef NORV_TESTS_TOOLS_ROQ_ROQTESTSUPPORT_H
#define NORV_TESTS_TOOLS_ROQ_ROQTESTSUPPORT_H

// What the RoQ encoder's tests share: Targa files made here, a walk over the chunks of a
// written file, and a fixture with a scratch file system installed as the engine's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "framework/FileSystem.h"
#include "renderer/Cinematic.h"
#include "renderer/RenderLocal.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/Lib.h"

namespace roqtest {

// An uncompressed 32-bit Targa of w x h pixels, rows from the top; pixel(x, y) gives R, G, B.
inline std::string Tga(int w, int h, const std::function<uint32_t(int, int)> &pixel) {
	std::string f(18, '\0');
	f[2] = 2;
	f[12] = static_cast<char>(w & 0xff);
	f[13] = static_cast<char>(w >> 8);
	f[14] = static_cast<char>(h & 0xff);
	f[15] = static_cast<char>(h >> 8);
	f[16] = 32;
	f[17] = 0x20;
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			const uint32_t rgb = pixel(x, y);
			f += static_cast<char>(rgb & 0xff);         // B
			f += static_cast<char>((rgb >> 8) & 0xff);  // G
			f += static_cast<char>((rgb >> 16) & 0xff); // R
			f += static_cast<char>(255);
		}
	}
	return f;
}

inline std::string FlatTga(int w, int h, uint32_t rgb) {
	return Tga(w, h, [rgb](int, int) { return rgb; });
}

struct Chunk {
	int id;
	uint32_t size;
	int argument;
	std::vector<uint8_t> body;
};

// Every chunk of the file in order; a chunk running past the end stops the walk with a
// failure.
inline std::vector<Chunk> Chunks(const std::string &file) {
	std::vector<Chunk> out;
	size_t at = 0;
	const auto u8 = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(file[i])); };
	while (at + 8 <= file.size()) {
		Chunk c;
		c.id = static_cast<int>(u8(at) | u8(at + 1) << 8);
		c.size = u8(at + 2) | u8(at + 3) << 8 | u8(at + 4) << 16 | u8(at + 5) << 24;
		c.argument = static_cast<int>(u8(at + 6) | u8(at + 7) << 8);
		at += 8;
		// The file header's size stands for "the rest".
		const uint32_t size = c.id == 0x1084 ? 0 : c.size;
		if (at + size > file.size()) {
			ADD_FAILURE() << "chunk " << std::hex << c.id << " runs past the end";
			break;
		}
		c.body.assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + size));
		at += size;
		out.push_back(c);
	}
	EXPECT_EQ(at, file.size()) << "bytes after the last chunk";
	return out;
}

inline std::vector<int> Ids(const std::vector<Chunk> &chunks) {
	std::vector<int> ids;
	for (const auto &c : chunks) {
		ids.push_back(c.id);
	}
	return ids;
}

inline int Word(const std::vector<uint8_t> &body, size_t at) {
	return body[at] | body[at + 1] << 8;
}

// Every frame our cinematic decoder shows for the file, as R, G, B, 0 pixels.
inline std::vector<std::string> Decode(const char *path, int *width = nullptr, int *height = nullptr) {
	std::vector<std::string> frames;
	std::unique_ptr<zxCinematic> cin(zxCinematic::Alloc());
	if (!cin->InitFromFile(path, false)) {
		ADD_FAILURE() << path << " does not open as a RoQ stream";
		return frames;
	}
	backEnd.viewDef = nullptr;
	cin->ResetTime(0);
	const int start = 1000;
	cin->ImageForTime(start);
	for (int k = 1; k <= 1000; k++) {
		const cinData_t d = cin->ImageForTime(start + static_cast<int>(std::ceil(k * 1000.0 / 30.0)));
		if (d.image == nullptr || d.status == FMV_IDLE) {
			break;
		}
		if (width != nullptr) {
			*width = d.imageWidth;
			*height = d.imageHeight;
		}
		frames.emplace_back(reinterpret_cast<const char *>(d.image), static_cast<size_t>(d.imageWidth) * d.imageHeight * 4);
	}
	return frames;
}

class RoqFixture : public ::testing::Test {
protected:
	static void SetUpTestSuite() { zxCinematic::InitCinematic(); }
	void SetUp() override {
		fileSystem = &fs;
		zxLib::fileSystem = &fs;
		TestCommon().Reset();
	}
	void TearDown() override {
		fileSystem = &TestFileSystem();
		zxLib::fileSystem = &TestFileSystem();
	}
	zxTestFileSystem fs;
};

} // namespace roqtest

#endif
