#ifndef NORV_TESTS_TOOLS_AAS_AASBRUSHTESTSUPPORT_H
#define NORV_TESTS_TOOLS_AAS_AASBRUSHTESTSUPPORT_H

// Helpers of the navigation compiler's brush tests: boxes, prisms, plane sets and the
// recording host with a scratch file system whose fs_devpath is its "dev" folder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "tests/support/ScratchFileSystem.h"
#include "tests/support/TestHost.h"
#include "tools/compilers/aas/Brush.h"
#include "zxlib/Lib.h"

inline zxBounds Bounds(float x0, float y0, float z0, float x1, float y1, float z1) {
	return zxBounds(zxVec3(x0, y0, z0), zxVec3(x1, y1, z1));
}

inline zxBrush *Box(const zxBounds &b, int contents = 1) {
	zxBrush *brush = new zxBrush;
	EXPECT_TRUE(brush->FromBounds(b));
	brush->SetContents(contents);
	return brush;
}

// A brush from planes given as (normal, distance), normals normalised here.
inline zxBrush *FromPlanes(const std::vector<zxPlane> &planes, bool *built = nullptr) {
	zxList<zxBrushSide *> sides;
	for (zxPlane p : planes) {
		const float length = p.Normal().Length();
		p = zxPlane(p[0] / length, p[1] / length, p[2] / length, p[3] / length);
		sides.Append(new zxBrushSide(p, -1));
	}
	zxBrush *brush = new zxBrush;
	const bool ok = brush->FromSides(sides);
	if (built) {
		*built = ok;
	}
	return brush;
}

inline zxPlane AxialPlane(int axis, float dir, float dist) {
	zxVec3 n(0.0f, 0.0f, 0.0f);
	n[axis] = dir;
	return zxPlane(n, dist);
}

// x 0..a, y 0..b, z 0..c cut by the slope from (y 0, z c) down to (y b, z 0): volume abc/2.
inline zxBrush *Wedge(float a, float b, float c) {
	return FromPlanes({ AxialPlane(0, -1, 0), AxialPlane(0, 1, a), AxialPlane(1, -1, 0), AxialPlane(2, -1, 0),
						zxPlane(0.0f, c, b, -b * c) });
}

// x, y, z >= 0 and x + y + z <= size.
inline zxBrush *Corner(float size) {
	return FromPlanes({ AxialPlane(0, -1, 0), AxialPlane(1, -1, 0), AxialPlane(2, -1, 0),
						zxPlane(1.0f, 1.0f, 1.0f, -size) });
}

// Brushes of a list in order, as bounds.
inline std::vector<zxBounds> ListBounds(const zxBrushList &list) {
	std::vector<zxBounds> out;
	for (const zxBrush *b = list.Head(); b; b = b->Next()) {
		out.push_back(b->GetBounds());
	}
	return out;
}

inline std::string BoundsText(const zxBounds &b) {
	char text[128];
	snprintf(text, sizeof(text), "(%g %g %g)-(%g %g %g)", b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2]);
	return text;
}

inline std::string BoundsListText(const std::vector<zxBounds> &list) {
	std::string text;
	for (const zxBounds &b : list) {
		text += BoundsText(b) + " ";
	}
	return text;
}

// The recording host as the engine's common (its Error throws zxException), over a scratch
// file system whose fs_devpath is Root()/dev.
class AASBrushTest : public ::testing::Test {
protected:
	void SetUp() override {
		savedCommon = common;
		common = &TestCommon();
		zxLib::common = common;
		TestCommon().Reset();
		fs.reset(new zxScratchFileSystem);
		cvarSystem->SetCVarString("fs_devpath", DevPath().c_str());
	}
	void TearDown() override {
		fs.reset();
		common = savedCommon;
		zxLib::common = savedCommon;
	}
	std::string DevPath() const { return fs->Root() + "/dev"; }
	// A file written below fs_devpath's game folder, "" when missing.
	std::string DevFile(const std::string &relative) const {
		std::ifstream in(DevPath() + "/base/" + relative, std::ios::binary);
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
	static const std::string &Printed() { return TestCommon().printed; }
	// The error the call raised, or "".
	template<typename F>
	static std::string ErrorOf(F &&f) {
		try {
			f();
		} catch (const zxException &e) {
			return e.error;
		}
		return "";
	}

	std::unique_ptr<zxScratchFileSystem> fs;

private:
	zxCommon *savedCommon = nullptr;
};

#endif
