// Reachabilities: steps, barrier jumps and crouch costs between hand-made floor boxes, and
// walks, barrier jumps and walks off ledges of compiled rooms with their travel times.

#include <cmath>
#include <limits>
#include <string>

#include "tests/aas/support/AASTestFile.h"
#include "tests/tools/aas/AASCompiled.h"
#include "tools/compilers/aas/AASReach.h"

namespace {

using namespace aastest;

// Reachabilities are made by zxAASReach, either within a full compile or directly on a file put
// together or reloaded by the test, and then read from the lists each area heads. Hand-made boxes
// pin the limits of steps and gaps; compiled maps show the same rules on real floors, ledges and
// water. Compile gives up ownership of its file, so callers hold it in a unique_ptr and check it
// before use. Tests that reload a .aas48 file depend on an earlier Compile of that map having
// written it. Area 0 is a dummy, so real areas count from 1.
class AASReach : public AASBuildTest {
protected:
	// Compiles base/maps/NAME (or the text given) and hands over its file.
	zxAASFileLocal *Compile(const std::string &name, const zxAASSettings &settings, const std::string &text = "") {
		AddMap(name, text.empty() ? ReadDisk(std::string(NORV_SOURCE_ROOT "base/maps/") + name + ".map") : text);
		zxAASBuild build;
		// Cleared so that a failure shows this build's output alone, and so that the percentages
		// can be searched for in it afterwards.
		host.printed.clear();
		EXPECT_TRUE(build.Build(zxStr(("maps/" + name).c_str()), &settings)) << host.printed;
		// The build is destroyed on return, so the file has to be taken out of it first.
		return build.TakeFile();
	}
};

TEST(AASReachTime, TravelTimesFitTheirSixteenBitsWithoutWrapping) {
	// Fractions are cut off, not rounded: 65534.9 gives 65534. A bare conversion of 70000 to
	// sixteen bits could wrap to 4464 and make a very long way look short, so it stops at 65535.
	// Not-a-number also becomes the longest time, and a negative one becomes 0.
	const struct {
		float time;
		unsigned short stored;
	} cases[] = {
		{ 102.25f, 102 },
		{ 65534.9f, 65534 },
		{ 70000.0f, 65535 },
		{ std::numeric_limits<float>::infinity(), 65535 },
		{ std::numeric_limits<float>::quiet_NaN(), 65535 },
		{ -5.0f, 0 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(zxAASReach::TravelTime(c.time), c.stored) << c.time;
	}
}

TEST_F(AASReach, AFileOfOnlyTheDummyAreaGetsNoLinks) {
	zxAASTestFile file;
	zxAASReach reach;
	// There is no map to pass when the file is made by hand, and the links come from the file's
	// own geometry.
	ASSERT_TRUE(reach.Build(nullptr, &file));
	EXPECT_EQ(host.printed, "[Reachability]\n     0 reachable areas\n\r     0 reachabilities\n");
	EXPECT_EQ(file.NumReachabilities(), 0);
}

// Two floor boxes side by side, the second raised by rise; its flags given.
struct steppedFile_t : public zxAASTestFile {
	// The boxes become areas 1 and 2 and meet at x = 64. The rise lifts the ceiling along with the
	// floor, so both keep a height of 72 and only the step differs. FinishAreas comes after the
	// last box.
	steppedFile_t(float rise, int flags2) {
		AddBoxArea(zxBounds(zxVec3(0, 0, 0), zxVec3(64, 64, 72)), AREA_FLOOR);
		AddBoxArea(zxBounds(zxVec3(64, 0, rise), zxVec3(128, 64, rise + 72)), AREA_FLOOR | flags2);
		FinishAreas();
	}
};

// A rise below 14 is walked, from 14 to below 32 it is a barrier jump, and at 32 there is no way
// up. Crouch space adds 100 to the walk into it and rules out the jump, while the walk back down
// still costs 1.
TEST_F(AASReach, TheHeightOfAStepDecidesBetweenWalkAndBarrierJump) {
	const struct {
		float rise;
		int flags2;
		int travelType; // 0: no link up
		int time;
		int downType; // the way back down; 0: none (a drop of a step or more needs a clear landing)
		int downTime;
	} cases[] = {
		{ 0, 0, TFL_WALK, 0, TFL_WALK, 0 },
		{ 8, 0, TFL_WALK, 0, TFL_WALK, 1 },
		{ 13.9f, 0, TFL_WALK, 0, TFL_WALK, 1 },
		{ 14, 0, TFL_BARRIERJUMP, 100, 0, 0 },
		{ 31, 0, TFL_BARRIERJUMP, 100, 0, 0 },
		{ 32, 0, 0, 0, 0, 0 },
		{ 8, AREA_CROUCH, TFL_WALK, 100, TFL_WALK, 1 },
		{ 14, AREA_CROUCH, 0, 0, 0, 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.rise << " crouch " << (c.flags2 != 0));
		steppedFile_t file(c.rise, c.flags2);
		zxAASReach reach;
		reach.Build(nullptr, &file);
		const zxReachability *up = file.GetArea(1).reach;
		const zxReachability *down = file.GetArea(2).reach;
		// The way down is checked first, because a case without a way up leaves the loop early.
		if (c.downType == 0) {
			EXPECT_EQ(down, nullptr);
		} else if (down != nullptr) {
			EXPECT_EQ(down->travelType, c.downType);
			EXPECT_EQ(down->toAreaNum, 1);
			EXPECT_EQ(down->travelTime, c.downTime);
		} else {
			// Recorded without stopping, so the way up is still checked for this case.
			ADD_FAILURE() << "no way down";
		}
		if (c.travelType == 0) {
			EXPECT_EQ(up, nullptr);
			continue;
		}
		ASSERT_NE(up, nullptr);
		EXPECT_EQ(up->next, nullptr);
		EXPECT_EQ(up->travelType, c.travelType);
		EXPECT_EQ(up->toAreaNum, 2);
		EXPECT_EQ(up->travelTime, c.time);
		EXPECT_GT(up->edgeNum, 0);
		EXPECT_NEAR(up->start.x, 64, 0.6f);
		EXPECT_NEAR(up->end.z, c.rise, 0.01f);
		// reversed lists are threaded
		ASSERT_NE(file.GetArea(2).rev_reach, nullptr);
		// The reversed list holds the same record as the forward one, not a copy, so the pointers
		// themselves must be equal.
		EXPECT_EQ(file.GetArea(2).rev_reach, up);
	}
}

TEST_F(AASReach, EdgesOffTheOtherEdgesLineOrBesideItGiveNoLink) {
	// The gap between the facing edges decides: 0.1 is bridged and 0.5 is not. Boxes that share
	// just a corner have no stretch of edge in common to cross.
	const struct {
		zxBounds second;
		bool linked;
	} cases[] = {
		{ zxBounds(zxVec3(64.1f, 0, 0), zxVec3(128, 64, 72)), true },   // within 0.2 of the line
		{ zxBounds(zxVec3(64.5f, 0, 0), zxVec3(128, 64, 72)), false },  // off the line, still within 2
		{ zxBounds(zxVec3(64, 64, 0), zxVec3(128, 128, 72)), false },   // touching at a corner only
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(BoxText(c.second));
		zxAASTestFile file;
		file.AddBoxArea(zxBounds(zxVec3(0, 0, 0), zxVec3(64, 64, 72)), AREA_FLOOR);
		file.AddBoxArea(c.second, AREA_FLOOR);
		file.FinishAreas();
		zxAASReach reach;
		reach.Build(nullptr, &file);
		EXPECT_EQ(file.GetArea(1).reach != nullptr, c.linked);
	}
}

TEST_F(AASReach, FloorsSharingAnEdgeWalkBothWaysAtTimeOne) {
	Dmap("tworooms");
	std::unique_ptr<zxAASFileLocal> file(Compile("tworooms", PlayerSettings()));
	ASSERT_TRUE(file);
	int pairs = 0;
	for (const zxReachability *r : AllReaches(*file)) {
		// Floors that share an edge are linked at time 1, unlike the level boxes above, which only
		// lie side by side and take 0.
		if (r->travelType != TFL_WALK || r->travelTime != 1) {
			continue;
		}
		// Counts the links to the same area, the walk itself among them, so exactly 1 means there
		// is no second one.
		int same = 0;
		for (const zxReachability *o = file->GetArea(r->fromAreaNum).reach; o; o = o->next) {
			same += o->toAreaNum == r->toAreaNum;
		}
		EXPECT_EQ(same, 1) << "the edge pass adds nothing beside the walk";
		for (const zxReachability *back = file->GetArea(r->toAreaNum).reach; back; back = back->next) {
			if (back->toAreaNum == r->fromAreaNum) {
				EXPECT_EQ(back->travelType, TFL_WALK);
				EXPECT_EQ(back->edgeNum, r->edgeNum);
				// Each pair is met once from either end and so counts twice, which does no harm as
				// only zero would fail.
				pairs++;
			}
		}
	}
	EXPECT_GT(pairs, 0);
	// every floor area is walk-reachable and linked
	for (const int a : AreasWithFlag(*file, AREA_FLOOR)) {
		EXPECT_TRUE(file->GetArea(a).flags & AREA_REACHABLE_WALK);
		EXPECT_NE(file->GetArea(a).reach, nullptr) << a;
	}
	// the percentages of the pair loop grow
	const size_t from = host.printed.find("[Reachability]");
	const size_t to = host.printed.find("reachabilities\n", from);
	ASSERT_NE(to, std::string::npos);
	const std::string loop = host.printed.substr(from, to - from);
	int last = -1;
	int shown = 0;
	for (size_t at = loop.find('%'); at != std::string::npos; at = loop.find('%', at + 1)) {
		// Progress is written over itself, so each number starts after the last carriage return
		// before its percent sign. atoi skips the padding.
		const int percent = atoi(loop.c_str() + loop.rfind('\r', at) + 1);
		EXPECT_GT(percent, last);
		last = percent;
		shown++;
	}
	// With a single percentage, the check that they grow would have compared nothing but the
	// starting -1.
	EXPECT_GT(shown, 1);
}

TEST_F(AASReach, ABlockIsABarrierJumpAndAPlatformAWalkOffItsLedge) {
	std::unique_ptr<zxAASFileLocal> barrier(Compile("barrier", PlayerSettings()));
	ASSERT_TRUE(barrier);
	const auto jumps = ReachesOfType(*barrier, TFL_BARRIERJUMP);
	ASSERT_FALSE(jumps.empty());
	EXPECT_EQ(jumps[0]->travelTime, 100);

	// The ledge is 48 high. A limit of 64 allows the drop, a limit equal to the drop already
	// forbids it, and 0 means no limit.
	const struct {
		float maxFallHeight;
		bool walkOff;
	} cases[] = { { 64, true }, { 48, false }, { 0, true } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.maxFallHeight);
		zxAASSettings settings = PlayerSettings();
		settings.maxFallHeight = c.maxFallHeight;
		std::unique_ptr<zxAASFileLocal> file(Compile("ledge", settings));
		ASSERT_TRUE(file);
		const auto falls = ReachesOfType(*file, TFL_WALKOFFLEDGE);
		EXPECT_EQ(!falls.empty(), c.walkOff);
		for (const zxReachability *r : falls) {
			// 48 * 50 / 1066 is about 2.25, so the time is 102.25 and is stored as 102.
			EXPECT_EQ(r->travelTime, 102) << "100 + 48 * 50 / 1066";
			EXPECT_NEAR(r->start.z - r->end.z, 48, 0.5f);
		}
	}
}

TEST_F(AASReach, AWalkOffALedgeWhoseLandingPassesAClusterPortalIsNotMade) {
	std::unique_ptr<zxAASFileLocal> compiled(Compile("ledge", PlayerSettings()));
	ASSERT_TRUE(compiled);
	const auto falls = ReachesOfType(*compiled, TFL_WALKOFFLEDGE);
	ASSERT_FALSE(falls.empty());
	const int from = falls[0]->fromAreaNum, to = falls[0]->toAreaNum;
	const int links = compiled->NumReachabilities();
	// The unchanged file goes first as the control: it shows that the fall is found again after a
	// reload, so its absence in the second round is due to the portal.
	for (const bool portal : { false, true }) {
		SCOPED_TRACE(portal);
		zxAASTestFile file;
		// Loaded anew for each round, so the change to the contents can't leak from one to the
		// other.
		ASSERT_TRUE(file.Load("maps/ledge.aas48", 0)) << host.printed;
		if (portal) {
			file.Areas()[to].contents |= AREACONTENTS_CLUSTERPORTAL;
		}
		zxAASReach reach;
		reach.Build(nullptr, &file);
		bool fallsThere = false;
		for (const zxReachability *r = file.GetArea(from).reach; r; r = r->next) {
			fallsThere |= r->travelType == TFL_WALKOFFLEDGE && r->toAreaNum == to;
		}
		EXPECT_EQ(fallsThere, !portal);
		if (!portal) {
			// An equal count also shows that linking a loaded file doesn't add a second set of
			// links to it.
			EXPECT_EQ(file.NumReachabilities(), links) << "the reloaded file links as compiled";
		}
	}
}

TEST_F(AASReach, ATinyGravityClampsTheFallTime) {
	zxAASSettings settings = PlayerSettings();
	// The fall's share of the time is divided by gravity, so 2400 / 1e-30 gives about 2.4e33, far
	// beyond sixteen bits.
	settings.gravityValue = 1e-30f;
	std::unique_ptr<zxAASFileLocal> file(Compile("ledge", settings));
	ASSERT_TRUE(file);
	const auto falls = ReachesOfType(*file, TFL_WALKOFFLEDGE);
	ASSERT_FALSE(falls.empty());
	for (const zxReachability *r : falls) {
		EXPECT_EQ(r->travelTime, 65535);
	}
}

TEST_F(AASReach, FlyingLinksEveryFaceBetweenTwoAreas) {
	zxAASSettings settings = PlayerSettings();
	settings.allowFlyReachabilities = true;
	// the hole of the gap room is no floor: only flights link it
	std::unique_ptr<zxAASFileLocal> file(Compile("gap", settings));
	ASSERT_TRUE(file);
	for (int i = 1; i < file->GetNumAreas(); i++) {
		EXPECT_TRUE(file->GetArea(i).flags & AREA_REACHABLE_FLY);
	}
	const auto flights = ReachesOfType(*file, TFL_FLY);
	EXPECT_FALSE(flights.empty());
	for (const zxReachability *r : flights) {
		EXPECT_EQ(r->travelTime, 1);
		// A flight goes through a face, so it names no edge, whereas a step's link has an edge
		// number above 0.
		EXPECT_EQ(r->edgeNum, 0);
	}
	for (int f = 1; f < file->GetNumFaces(); f++) {
		const aasFace_t &face = file->GetFace(f);
		// Area 0 on either side means there is nothing to fly to behind the face.
		if (face.areas[0] == 0 || face.areas[1] == 0) {
			continue;
		}
		for (int side = 0; side < 2; side++) {
			bool linked = false;
			for (const zxReachability *r = file->GetArea(face.areas[side]).reach; r; r = r->next) {
				// Any kind of link will do here, since floor areas may also be joined by walks.
				linked |= r->toAreaNum == face.areas[1 - side];
			}
			EXPECT_TRUE(linked) << "face " << f;
		}
	}
}

TEST_F(AASReach, WaterFromALoadedFileGivesWaterJumpsOutAndSwimsWithin) {
	std::unique_ptr<zxAASFileLocal> compiled(Compile("pool", PlayerSettings()));
	ASSERT_TRUE(compiled);
	const struct {
		bool liquid;
		bool swim;
	} cases[] = { { true, true }, { false, false } };
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "liquid " << c.liquid << " swim " << c.swim);
		// a reloaded file may carry the liquid flag the compiler never sets
		zxAASTestFile file;
		ASSERT_TRUE(file.Load("maps/pool.aas48", 0)) << host.printed;
		int water = 0;
		for (int i = 1; i < file.Areas().Num(); i++) {
			if (file.Areas()[i].contents & AREACONTENTS_WATER) {
				water++;
				if (c.liquid) {
					// Contents say that the area is water, but the water jumps depend on this
					// flag: without it the second case must find none.
					file.Areas()[i].flags |= AREA_LIQUID;
				}
			}
		}
		ASSERT_GT(water, 0);
		// Set on the file before the links are built, as that is where the reachability pass gets
		// its settings when run alone.
		file.Settings().allowSwimReachabilities = c.swim;
		zxAASReach reach;
		reach.Build(nullptr, &file);
		const auto jumps = ReachesOfType(file, TFL_WATERJUMP);
		EXPECT_EQ(!jumps.empty(), c.liquid);
		for (const zxReachability *r : jumps) {
			EXPECT_TRUE(file.GetArea(r->fromAreaNum).contents & AREACONTENTS_WATER);
			EXPECT_FALSE(file.GetArea(r->toAreaNum).contents & AREACONTENTS_WATER);
			EXPECT_EQ(r->travelTime, 100);
		}
		const auto swims = ReachesOfType(file, TFL_SWIM);
		// Swimming needs a second water area to go to, so a pool of just one gives no swims even
		// when they are allowed.
		EXPECT_EQ(!swims.empty(), c.swim && water > 1);
		for (const zxReachability *r : swims) {
			EXPECT_TRUE(file.GetArea(r->fromAreaNum).contents & AREACONTENTS_WATER);
			EXPECT_TRUE(file.GetArea(r->toAreaNum).contents & AREACONTENTS_WATER);
		}
	}
}

} // namespace
