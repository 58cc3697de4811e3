// Our game module saved and restored through the session: the game continues as it was, and
// the module refuses a record that is not whole.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "framework/File.h"
#include "tests/framework/support/SessionGameModuleTestSupport.h"

namespace {

using namespace zxSaveBytes;

std::string Vec(float x, float y, float z) {
	const float v[3] = { x, y, z };
	return std::string(reinterpret_cast<const char *>(v), sizeof(v));
}

class SessionSaveGameModule : public zxSessionGameModuleTest {};

TEST_F(SessionSaveGameModule, ARestoredGameContinuesWithTheSameHashes) {
	StartMap();
	// Saved while the player falls from its start onto the floor.
	ASSERT_TRUE(s.SaveGame("mid"));
	const std::vector<int> after = Tics(40);
	EXPECT_GT(std::set<int>(after.begin(), after.end()).size(), 5u);

	Clear();
	ASSERT_TRUE(s.LoadGame("mid"));
	EXPECT_FALSE(Has("WARNING")) << Printed();
	EXPECT_EQ(Tics(40), after);

	// The module's record follows the header: its tag and version, then the clock.
	const std::string bytes = Saved("mid.save");
	// Client 0 alone has a player, whose health the header keeps.
	const size_t header = Header("Norv", 114, "box", { { "health", "100" } }).size();
	ASSERT_GE(bytes.size(), header + 20);
	EXPECT_EQ(bytes.substr(header, 12), Str("ngsv") + Int(2));
	EXPECT_EQ(bytes.substr(header + 12, 8), Int(10 * 16) + Int(10));
}

TEST_F(SessionSaveGameModule, TheModuleRefusesARecordThatIsNotWhole) {
	const std::string player = Vec(0, 0, 10) + Vec(0, 0, -50) + Vec(0, 90, 0) + Int(100);
	const std::string whole = Str("ngsv") + Int(1) + Int(160) + Int(10) + player + Int(1) + Str("worldspawn") + Vec(0, 0, 0);
	const struct {
		const char *what;
		std::string bytes;
		bool restored;
	} cases[] = {
		// A record of the first version, as older saves hold: still read.
		{ "whole", whole, true },
		{ "no entities", Str("ngsv") + Int(1) + Int(160) + Int(10) + player + Int(0), true },
		{ "wrong tag", Str("ngsx") + whole.substr(8), false },
		{ "wrong version", Str("ngsv") + Int(3) + whole.substr(12), false },
		{ "a tag longer than the file", Int(1 << 30) + "ngsv", false },
		{ "more entities than bytes", Str("ngsv") + Int(1) + Int(160) + Int(10) + player + Int(1000) + Str("a"), false },
		{ "cut", whole.substr(0, whole.size() - 1), false },
		{ "a name longer than the file", Str("ngsv") + Int(1) + Int(160) + Int(10) + player + Int(1) + Int(100000) + "x", false },
		{ "not finite", Str("ngsv") + Int(1) + Int(160) + Int(10) + Vec(NAN, 0, 0) + player.substr(12), false },
		{ "empty", "", false },
	};
	for (const auto &c : cases) {
		zxFile_Memory f("record", c.bytes.data(), static_cast<int>(c.bytes.size()));
		EXPECT_EQ(game->InitFromSaveGame("maps/box.map", s.rw, nullptr, &f, 0), c.restored) << c.what;
		game->MapShutdown();
	}
}

} // namespace
