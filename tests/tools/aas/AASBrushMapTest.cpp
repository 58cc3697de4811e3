// Debug brush maps as the map reader sees them, and the compiler's throttled progress print.

#include <fstream>
#include <sstream>

#include "tests/support/TestFileSystem.h"
#include "tests/tools/aas/AASBrushTestSupport.h"
#include "zxlib/MapFile.h"

namespace {

using AASBrushMap = AASBrushTest;

// A file that cannot be opened gives an empty string. Binary mode keeps the line ends as they are
// for the exact comparison.
std::string SourceFile(const std::string &relative) {
	std::ifstream in(relative, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

TEST_F(AASBrushMap, TheBoxIsWrittenAsTheGoldenMapAndReadBack) {
	zxBrushList list;
	list.AddToTail(Box(Bounds(0, 0, 0, 64, 64, 64)));
	list.WriteBrushMap("maps/box64.map", "_aas48");
	EXPECT_NE(Printed().find("writing maps/box64_aas48.map...\n"), std::string::npos) << Printed();

	const std::string golden = SourceFile("tools/aas/fixtures/box64_aas48.map");
	// Were the golden file not found, an empty text could match an equally empty result, so the
	// test ends here.
	ASSERT_NE(golden, "");
	const std::string written = DevFile("maps/box64_aas48.map");
	EXPECT_EQ(written, golden);
	EXPECT_NE(written.find(
				  "\n ( 0 0 -1 0 ) ( ( 0.031250 0 0 ) ( 0 0.031250 0 ) ) textures/washroom/btile01 0 0 0\n"),
			  std::string::npos);

	zxMapFile map;
	ASSERT_TRUE(map.Parse((DevPath() + "/base/maps/box64_aas48.map").c_str(), true, true));
	ASSERT_EQ(map.GetNumEntities(), 1);
	const zxMapEntity *world = map.GetEntity(0);
	EXPECT_STREQ(world->epairs.GetString("classname"), "worldspawn");
	ASSERT_EQ(world->GetNumPrimitives(), 1);
	ASSERT_EQ(world->GetPrimitive(0)->GetType(), zxMapPrimitive::TYPE_BRUSH);
	const zxMapBrush *brush = static_cast<const zxMapBrush *>(world->GetPrimitive(0));
	ASSERT_EQ(brush->GetNumSides(), 6);
	for (int i = 0; i < 6; i++) {
		// The sides must come back in the order they were written, since they are compared index
		// by index.
		EXPECT_TRUE(brush->GetSide(i)->GetPlane().Compare(list.Head()->GetSide(i)->GetPlane())) << i;
		EXPECT_STREQ(brush->GetSide(i)->GetMaterial(), "textures/washroom/btile01");
	}
	list.Free();
}

// The test file system, remembering the base path asked for and the file open for writing.
class zxRecordingFileSystem : public zxTestFileSystem {
public:
	std::string basePath;
	zxTestMemoryFile *open = nullptr;

	zxFile *OpenFileWrite(const char *relativePath, const char *base) override {
		basePath = base ? base : "";
		zxFile *f = zxTestFileSystem::OpenFileWrite(relativePath, base);
		// The pointer is borrowed for reading the contents; the cast relies on the base class
		// making memory files.
		open = static_cast<zxTestMemoryFile *>(f);
		return f;
	}
	void CloseFile(zxFile *f) override {
		// Forgotten before the base class closes the file, so the pointer does not outlive what it
		// points to.
		if (f == open) {
			open = nullptr;
		}
		zxTestFileSystem::CloseFile(f);
	}
};

TEST_F(AASBrushMap, TheWorldIsClosedOnlyWhenTheMapIsDestroyed) {
	zxRecordingFileSystem recording;
	zxFileSystem *saved = fileSystem;
	fileSystem = &recording;
	std::unique_ptr<zxBrush> box(Box(Bounds(0, 0, 0, 64, 64, 64)));
	std::unique_ptr<zxBrushMap> map(new zxBrushMap("maps/level.map", "_test"));
	map->SetTexture("textures/other");
	map->WriteBrush(box.get());
	map->WriteBrush(box.get());
	ASSERT_NE(recording.open, nullptr);
	const std::string open = recording.open->Contents();
	EXPECT_EQ(recording.basePath, "fs_devpath");
	// While the map is open its text ends with the two braces that close the brush; the brace of
	// the world is still to come.
	EXPECT_EQ(open.substr(open.size() - 4), "}\n}\n");
	EXPECT_NE(open.find("// primitive 1\n{\nbrushDef3\n{\n ( -1 0 0 0 ) ( ( 0.031250 0 0 ) ( 0 0.031250 0 ) ) "
						"textures/other 0 0 0\n"),
			  std::string::npos)
		<< open;
	// Destroying the map writes the last brace through the global file system, so this must happen
	// before the saved one is put back.
	map.reset();
	fileSystem = saved;
	EXPECT_EQ(recording.DiskFile("maps/level_test.map"), open + "}\n");
}

TEST_F(AASBrushMap, AFolderThatCannotBeWrittenEndsTheCompile) {
	// a file where the folder should be
	std::ofstream(fs->Root() + "/plain") << "x";
	cvarSystem->SetCVarString("fs_devpath", (fs->Root() + "/plain").c_str());
	zxBrushList list;
	list.AddToTail(Box(Bounds(0, 0, 0, 64, 64, 64)));
	// A name without an extension gets the suffix and then .map.
	EXPECT_EQ(ErrorOf([&] { list.WriteBrushMap("maps/box64", "_aas48"); }), "Couldn't open maps/box64_aas48.map\n");
	list.Free();
}

// The clock is a plain function without arguments, so its time has to live outside the test.
unsigned int fakeNow = 0;
unsigned int FakeClock() { return fakeNow; }

TEST_F(AASBrushMap, ProgressPrintsAtMostEveryHalfSecond) {
	const aasClock_t saved = AAS_SetRealTimeClock(FakeClock);
	struct progressCase_t {
		unsigned int gap;
		const char *printed;
	};
	// A second print 100 later is dropped and one 501 later appears. At exactly 500 it is still
	// dropped: the gap must be larger than that.
	const progressCase_t cases[] = { { 100, "\r     1" }, { 600, "\r     1\r     2" }, { 501, "\r     1\r     2" },
									 { 500, "\r     1" } };
	unsigned int start = 100000000;
	for (const progressCase_t &c : cases) {
		SCOPED_TRACE(c.gap);
		TestCommon().Reset();
		fakeNow = start;
		DisplayRealTimeString("\r%6d", 1);
		fakeNow = start + c.gap;
		DisplayRealTimeString("\r%6d", 2);
		EXPECT_EQ(Printed(), c.printed);
		// The time of the last print carries over from case to case. Moving on by 10000 keeps the
		// first print of the next case from being held back.
		start += 10000;
	}

	// a longer text is cut to the buffer
	TestCommon().Reset();
	fakeNow = start;
	const std::string text(2000, 'x');
	DisplayRealTimeString("%s", text.c_str());
	// 1023 characters and the closing zero fill a buffer of 1024.
	EXPECT_EQ(Printed(), text.substr(0, 1023));
	AAS_SetRealTimeClock(saved);
}

} // namespace
