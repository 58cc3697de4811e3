// Our game module's navigation files: each map start loads the file of every type the
// "aas_types" definition names, for the map's geometry, and the map's end frees it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "aas/AASFile.h"
#include "aas/AASFileManager.h"
#include "tests/framework/support/SessionGameModuleTestSupport.h"
#include "zxlib/MapFile.h"

namespace {

// The real manager, with a record of what passes through it.
class RecordingAASFileManager : public zxAASFileManager {
public:
	zxAASFile *LoadAAS(const char *fileName, unsigned int mapFileCRC) override {
		// Noted before the real call, so an attempt that fails is in loads as well, while live
		// takes only files that were really returned.
		loads.push_back(std::string(fileName) + " " + std::to_string(mapFileCRC));
		zxAASFile *file = real->LoadAAS(fileName, mapFileCRC);
		if (file != nullptr) {
			live.insert(file);
		}
		return file;
	}
	void FreeAAS(zxAASFile *file) override {
		if (file != nullptr) {
			// erase gives 1 only for a file that is still live, so a second free, or one of a
			// foreign pointer, fails here.
			EXPECT_EQ(live.erase(file), 1u) << "freed a file it did not load";
			freed++;
		}
		real->FreeAAS(file);
	}

	zxAASFileManager *real = nullptr;
	std::vector<std::string> loads;
	std::set<zxAASFile *> live;
	int freed = 0;
};

class SessionAASModule : public zxSessionGameModuleTest {
protected:
	void SetUp() override {
		recording.real = AASFileManager;
		ASSERT_NE(recording.real, nullptr);
		// Put in place before the base SetUp, so whatever that starts already goes through the
		// recorder.
		AASFileManager = &recording;
		zxSessionGameModuleTest::SetUp();
		zxMapFile map;
		ASSERT_TRUE(map.Parse("maps/box.map"));
		crc = map.GetGeometryCRC();
	}
	void TearDown() override {
		// The base goes first, so files freed while the game ends still pass through the recorder.
		// Only then must live be empty and the real manager come back.
		zxSessionGameModuleTest::TearDown();
		EXPECT_TRUE(recording.live.empty());
		AASFileManager = recording.real;
	}
	void AddFiles(zxDeclFiles &files) override { files["def/aas.def"] = ReadDisk(NORV_SOURCE_ROOT "base/def/aas.def"); }
	void WriteAAS(unsigned int fileCRC) {
		// The number after the version is the geometry checksum the loader compares with the
		// map's.
		running->fs.Add("maps/box.aas48", "VeskAAS \"1.07\"\n\n" + std::to_string(fileCRC) + "\n\nareas 1 {\n\t0 ( 0 0 0 0 0 0 ) 0 {\n\t}\n}\n");
	}

	RecordingAASFileManager recording;
	unsigned int crc = 0;
};

TEST_F(SessionAASModule, EachMapStartLoadsTheMapsFileAndItsEndFreesIt) {
	WriteAAS(crc);
	const std::string load = "maps/box.aas48 " + std::to_string(crc);
	for (int start = 1; start <= 2; start++) {
		SCOPED_TRACE(start);
		Clear();
		StartMap();
		EXPECT_TRUE(Has("[Load AAS]\nloading maps/box.aas48\ndone.\n")) << Printed();
		EXPECT_EQ(recording.loads, std::vector<std::string>(start, load));
		EXPECT_EQ(recording.live.size(), 1u);
		// The second StartMap ends the first map itself: freed is 0 after the first round and 1
		// after the second.
		EXPECT_EQ(recording.freed, start - 1);
		Tics(3);
	}
	s.Stop();
	EXPECT_TRUE(recording.live.empty());
	EXPECT_EQ(recording.freed, 2);
}

TEST_F(SessionAASModule, AMapWithoutAUsableFilePlaysOn) {
	// One off the map's checksum is enough to have the file refused.
	WriteAAS(crc + 1);
	StartMap();
	EXPECT_TRUE(Has("AAS file 'maps/box.aas48' is out of date")) << Printed();
	EXPECT_TRUE(recording.live.empty());
	const std::vector<int> hashes = Tics(20);
	// Differing hashes show the game still advancing without navigation.
	EXPECT_NE(hashes.front(), hashes.back());
}

} // namespace
