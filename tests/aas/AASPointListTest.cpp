// Area numbers of listed points in navigation files written elsewhere (the compiler's program
// test): with NORV_AAS_POINTS naming a folder, every NAME.aas48 there that has a NAME.points
// ("X Y Z" lines) is loaded and NAME.areas gets the point's area number, one a line, for the
// program test to compare with its own descent of the file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "aas/AASFileLocal.h"
#include "tests/aas/support/AASFileTest.h"

namespace {

class AASPointList : public zxAASFileTest {};

TEST_F(AASPointList, AreasOfTheListedPoints) {
	const char *folder = getenv("NORV_AAS_POINTS");
	if (!folder) {
		GTEST_SKIP() << "NORV_AAS_POINTS names no folder";
	}
	int files = 0;
	for (const auto &entry : std::filesystem::directory_iterator(folder)) {
		const std::filesystem::path path = entry.path();
		std::filesystem::path points = path;
		points.replace_extension(".points");
		if (path.extension() != ".aas48" || !std::filesystem::exists(points)) {
			continue;
		}
		SCOPED_TRACE(path.string());
		std::ifstream in(path, std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		const std::string name = "maps/" + path.filename().string();
		TestFileSystem().AddFile(name, text.str());
		zxAASFileLocal file;
		// a CRC of 0 takes the file whatever map it was made for
		ASSERT_TRUE(file.Load(name.c_str(), 0));
		std::ifstream list(points);
		std::filesystem::path areasPath = path;
		areasPath.replace_extension(".areas");
		std::ofstream areas(areasPath);
		float x, y, z;
		while (list >> x >> y >> z) {
			areas << file.PointAreaNum(zxVec3(x, y, z)) << "\n";
		}
		files++;
	}
	EXPECT_GT(files, 0);
}

} // namespace
