// Our game module saved and restored through the session: the game continues as it was, and
// the module refuses a record that is not whole.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "cm/CollisionModel.h"
#include "framework/File.h"
#include "tests/framework/support/SessionSaveGameTestSupport.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/TestFileSystem.h"

namespace {

using namespace zxSaveBytes;

std::string Vec(float x, float y, float z) {
	const float v[3] = { x, y, z };
	return std::string(reinterpret_cast<const char *>(v), sizeof(v));
}

class SessionSaveGameModule : public zxSessionSaveGameTest {
protected:
	void SetUp() override {
		zxSessionSaveGameTest::SetUp();
		zxDeclFiles files;
		files["maps/box.map"] = ReadDisk(NORV_BOX_MAPS_DIR "maps/box.map");
		// The module walks the map's brushes; the render world only needs to load.
		files["maps/box.proc"] = MINIMAL_PROC;
		for (const char *m : { "materials/tracemodel.mtr", "materials/box.mtr" }) {
			files[m] = ReadDisk(std::string(NORV_SOURCE_ROOT "base/") + m);
		}
		Restart(files);
		ASSERT_FALSE(files["maps/box.map"].empty());
		// Its entry point takes this test's services each time.
		game = LoadGameModule(NORV_GAME_MODULE);
		ASSERT_NE(game, nullptr);
	}
	void TearDown() override {
		s.Stop();
		if (game) {
			game->Shutdown();
		}
		collisionModelManager->FreeMap();
		game = &module;
		zxSessionSaveGameTest::TearDown();
	}
	// The hashes of that many game tics.
	std::vector<int> Tics(int count) {
		std::vector<int> hashes;
		for (int i = 0; i < count; i++) {
			s.RunGameTic();
			hashes.push_back(s.loggedUsercmds[s.logIndex - 1].consistencyHash);
		}
		return hashes;
	}
	bool Has(const std::string &text) const { return Printed().find(text) != std::string::npos; }
};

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
	EXPECT_EQ(bytes.substr(header, 12), Str("ngsv") + Int(1));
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
		{ "whole", whole, true },
		{ "no entities", Str("ngsv") + Int(1) + Int(160) + Int(10) + player + Int(0), true },
		{ "wrong tag", Str("ngsx") + whole.substr(8), false },
		{ "wrong version", Str("ngsv") + Int(2) + whole.substr(12), false },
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
