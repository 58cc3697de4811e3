#ifndef NORV_TESTS_RENDERER_LWOTESTSUPPORT_H
#define NORV_TESTS_RENDERER_LWOTESTSUPPORT_H

// LightWave object tests: the fixtures of scripts/make-test-lwo.py (made once per run in a
// scratch folder), its read-back oracle, and a builder of IFF bytes for small hand-made
// records. The fixture installs an in-memory file system as fileSystem.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/File.h"
#include "renderer/ModelLWO.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/Heap.h"

namespace lwotest {

inline const std::string &Script() {
	static const std::string s = "python3 " NORV_SOURCE_ROOT "scripts/make-test-lwo.py ";
	return s;
}

// The folder the script wrote its objects and every broken variant into.
inline const std::string &FixtureDir() {
	// Kept to the end of the run: the folder is removed at exit.
	static const std::string &dir = *new std::string([] {
		std::string d = (std::filesystem::temp_directory_path() / ("norv-lwo-" + std::to_string(getpid()))).string();
		RunCommand(Script() + d);
		for (const char *kind : { "short", "notlwo", "overrun", "formsize", "point-index", "tag-index", "ptag-polygon",
								  "vmap-point", "vmad-polygon", "span-first", "sdat-first", "odd-vx",
								  "subchunk-overrun" }) {
			RunCommand(Script() + d + " --bad " + kind);
		}
		std::atexit([] { std::filesystem::remove_all(FixtureDir()); });
		return d;
	}());
	return dir;
}

inline std::string FixturePath(const std::string &name) {
	return FixtureDir() + "/models/test/" + name;
}

inline std::string Fixture(const std::string &name) {
	return ReadDisk(FixturePath(name));
}

// The oracle's lines for a fixture, split into words.
inline std::vector<std::vector<std::string>> Oracle(const std::string &name) {
	std::istringstream in(RunCommand(Script() + FixturePath(name) + " --oracle"));
	std::vector<std::vector<std::string>> lines;
	std::string line;
	while (std::getline(in, line)) {
		std::istringstream words(line);
		std::vector<std::string> w;
		std::string word;
		while (words >> word) {
			w.push_back(word);
		}
		lines.push_back(w);
	}
	return lines;
}

// Big-endian pieces of LightWave files.
inline std::string U1(int v) {
	return std::string(1, static_cast<char>(v & 0xFF));
}
inline std::string U2(int v) {
	return U1(v >> 8) + U1(v);
}
inline std::string U4(uint32_t v) {
	return U2(static_cast<int>(v >> 16)) + U2(static_cast<int>(v & 0xFFFF));
}
inline std::string F4(float f) {
	uint32_t bits;
	memcpy(&bits, &f, 4);
	return U4(bits);
}
inline std::string F4s(std::initializer_list<float> fs) {
	std::string s;
	for (float f : fs) {
		s += F4(f);
	}
	return s;
}
inline std::string VX(int i) {
	return i < 0xFF00 ? U2(i) : U4(0xFF000000u | static_cast<uint32_t>(i));
}
inline std::string S0(const std::string &text) {
	std::string s = text + std::string(1, '\0');
	return (s.size() & 1) ? s + std::string(1, '\0') : s;
}
inline std::string Pad(const std::string &data) {
	return (data.size() & 1) ? data + std::string(1, '\0') : data;
}
inline std::string Chunk(const char *id, const std::string &data) {
	return std::string(id, 4) + U4(static_cast<uint32_t>(data.size())) + Pad(data);
}
inline std::string Sub(const char *id, const std::string &data) {
	return std::string(id, 4) + U2(static_cast<int>(data.size())) + Pad(data);
}
inline std::string Form(const char *type, const std::string &chunks) {
	return "FORM" + U4(static_cast<uint32_t>(4 + chunks.size())) + std::string(type, 4) + chunks;
}
inline unsigned int Id(const char *id) {
	return LWID_(static_cast<unsigned char>(id[0]), static_cast<unsigned char>(id[1]),
				 static_cast<unsigned char>(id[2]), static_cast<unsigned char>(id[3]));
}

// A memory file over bytes the test keeps.
struct memFile_t {
	explicit memFile_t(const std::string &b) : bytes(b), file("mem", static_cast<const char *>(bytes.data()), static_cast<int>(bytes.size())) {}
	std::string bytes;
	zxFile_Memory file;
};

// The fixture: an in-memory file system as fileSystem, every file closed at the end.
class zxLWOTest : public ::testing::Test {
protected:
	void SetUp() override {
		saved = fileSystem;
		fileSystem = &fs;
		TestCommon().Reset();
	}
	void TearDown() override {
		EXPECT_EQ(fs.openFiles, 0) << "the reader kept its file open";
		fileSystem = saved;
	}
	// Loads bytes as the file models/test/t.lwo.
	lwObject *Load(const std::string &bytes, unsigned int *failID = nullptr, int *failpos = nullptr,
				   time_t timestamp = 0) {
		fs.AddFile("models/test/t.lwo", bytes, timestamp);
		return lwGetObject("models/test/t.lwo", failID, failpos);
	}

	zxTestFileSystem fs;
	zxFileSystem *saved = nullptr;
};

} // namespace lwotest

#endif
