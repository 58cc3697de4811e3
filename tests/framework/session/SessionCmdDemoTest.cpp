// Command demos through the session: the file written from our game module's tics and read
// back here, its replay with the consistency check, its end and its cut last entry, headers
// from elsewhere, a demo that does not open again, leaving a demo and timing one.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/File.h"
#include "tests/framework/support/SessionGameModuleTestSupport.h"

namespace {

using namespace zxSaveBytes;

// The header of a demo of the map: its server info, 64 empty dictionaries, 32 empty commands.
std::string CmdDemoHeader(const std::string &map) {
	std::string bytes = Dict({ { "si_map", map } });
	for (int i = 0; i < 64; i++) {
		bytes += Dict({});
	}
	// 32 commands of 32 zero bytes each make the 1024.
	return bytes + std::string(1024, '\0');
}

// One tic of a demo: a 32-byte command of zeros, then the 4-byte consistency hash, 36 bytes in
// all.
std::string Entry(int hash) {
	return std::string(32, '\0') + Int(hash);
}

// Reads a demo's fields in their order.
class CmdDemoReader {
public:
	// Keeps a reference, so the string has to outlive the reader; pass a named one, not a
	// temporary.
	explicit CmdDemoReader(const std::string &bytes) : bytes(bytes) {}
	std::vector<std::pair<std::string, std::string>> Dictionary() {
		// A dictionary starts with its number of pairs, followed by a key and a value for each,
		// both ending in a zero byte.
		std::vector<std::pair<std::string, std::string>> pairs(static_cast<size_t>(Int32()));
		for (auto &kv : pairs) {
			kv.first = Text();
			kv.second = Text();
		}
		return pairs;
	}
	int Int32() {
		int v = 0;
		// Copied with memcpy because the fields need not be aligned. Past the end the value is 0.
		if (at + 4 <= bytes.size()) {
			memcpy(&v, bytes.data() + at, 4);
		}
		at += 4;
		return v;
	}
	std::string Text() {
		const size_t end = bytes.find('\0', at);
		const std::string t = bytes.substr(at, end - at);
		at = end + 1;
		return t;
	}
	void Skip(size_t n) { at += n; }
	size_t Left() const { return bytes.size() - at; }

private:
	const std::string &bytes;
	size_t at = 0;
};

class SessionCmdDemo : public zxSessionGameModuleTest {
protected:
	void SetUp() override {
		zxSessionGameModuleTest::SetUp();
		// The developer's prints of the file system stay out of the transcripts.
		cvarSystem->SetCVarBool("developer", false);
	}
	void TearDown() override {
		// Set only by a test that called UseRecordingGame. The loaded module goes back first, so
		// the base tears down the game it set up.
		if (loaded) {
			game = loaded;
		}
		zxSessionGameModuleTest::TearDown();
	}
	// The recording module in place of ours, whose hash is its frame count.
	void UseRecordingGame(zxGame *recording = nullptr) {
		loaded = game;
		game = recording ? recording : &module;
		// This reaches only the fixture's own module; a test passing another recording game
		// switches its frames off itself.
		module.recordFrames = false;
	}
	std::string Written(const std::string &name) const { return running->fs.Saved("demos/" + name); }
	void Put(const std::string &name, const std::string &bytes) { running->fs.Add("demos/" + name, bytes); }

	zxGame *loaded = nullptr;
};

TEST_F(SessionCmdDemo, TheFileHoldsTheSpawnDataTheSpawnCommandsAndEveryTic) {
	StartMap();
	const std::vector<int> hashes = Tics(50);
	EXPECT_EQ(Command("writeCmdDemo d1"), "writing save data to demos/d1.cdemo\n");
	const std::string bytes = Written("d1.cdemo");
	CmdDemoReader r(bytes);
	bool box = false;
	for (const auto &kv : r.Dictionary()) {
		box = box || (kv.first == "si_map" && kv.second == "box");
	}
	EXPECT_TRUE(box);
	for (int i = 0; i < 64; i++) {
		// Read only to get past them: dictionaries vary in length, so the position of what follows
		// is known only by walking through all 64.
		r.Dictionary();
	}
	r.Skip(1024);
	// 50 tics of 36 bytes, 1800 in all, and nothing after them.
	ASSERT_EQ(r.Left(), 50u * 36u);
	std::vector<int> stored;
	for (int i = 0; i < 50; i++) {
		r.Skip(32);
		stored.push_back(r.Int32());
	}
	EXPECT_EQ(stored, hashes);

	EXPECT_EQ(Command("writeCmdDemo a b"), "usage: writeCmdDemo [demoName]\n");
	// Without a name the command picks a numbered one, here the first. The equal bytes below show
	// that writing a demo leaves the log as it was.
	EXPECT_EQ(Command("writeCmdDemo"), "writing save data to demos/cmdDemo000.cdemo\n");
	EXPECT_EQ(Written("cmdDemo000.cdemo"), bytes);
}

TEST_F(SessionCmdDemo, PlaybackReplaysEachTicChecksItsHashAndEndsInLiveInput) {
	StartMap();
	const std::vector<int> hashes = Tics(60);
	s.WriteCmdDemo("demos/d2.cdemo");
	const std::string bytes = Written("d2.cdemo");

	Clear();
	Command("playCmdDemo d2");
	EXPECT_TRUE(Has("Map: box\n"));
	ASSERT_NE(s.cmdDemoFile, nullptr);
	// The first tic ran at once.
	EXPECT_EQ(s.logIndex, 1);
	// The command itself already ran entry 0, so its hash comes from the log; the 59 tics that
	// follow supply the rest of the 60.
	std::vector<int> replayed = { s.loggedUsercmds[0].consistencyHash };
	for (int hash : Tics(59)) {
		replayed.push_back(hash);
	}
	EXPECT_EQ(replayed, hashes);
	EXPECT_FALSE(Has("Consistency failure"));
	Clear();
	// The 61st tic finds no entry left. The demo is closed and the tic still runs, on live input,
	// so logIndex goes to 61 and the map stays up.
	s.RunGameTic();
	EXPECT_EQ(Printed(), "Command demo completed at logIndex 60\n");
	EXPECT_EQ(s.cmdDemoFile, nullptr);
	EXPECT_EQ(s.logIndex, 61);
	EXPECT_TRUE(s.mapSpawned);

	// A changed hash stops the game at its tic.
	std::string changed = bytes;
	// Counted from the end, 40 entries back is the start of entry 20 of 60, and 32 bytes further
	// is its hash. Flipping one bit there spoils that tic alone.
	changed[changed.size() - 40 * 36 + 32] ^= 1;
	Put("changed.cdemo", changed);
	Command("playCmdDemo changed");
	// Entry 0 ran with the command, so 19 more tics cover entries 1 to 19, and the next one meets
	// the changed hash.
	Tics(19);
	EXPECT_TRUE(s.mapSpawned);
	Clear();
	s.RunGameTic();
	EXPECT_EQ(Printed(), "Consistency failure on logIndex 20\n");
	EXPECT_FALSE(s.mapSpawned);
	EXPECT_EQ(s.cmdDemoFile, nullptr);

	// An entry cut short is the end, not a command.
	Put("cut.cdemo", bytes.substr(0, bytes.size() - 10));
	Command("playCmdDemo cut.cdemo");
	Tics(58);
	EXPECT_FALSE(Has("Consistency failure"));
	Clear();
	s.RunGameTic();
	EXPECT_EQ(Printed(), "Command demo completed at logIndex 59\n");
}

TEST_F(SessionCmdDemo, AHeaderFromElsewhereIsBoundedAndAShortOneIsRefused) {
	const std::string whole = CmdDemoHeader("elsewhere");
	// The header without its 1024 bytes of commands. Taking two more bytes off cuts into the pair
	// count of the last dictionary.
	const std::string dicts = whole.substr(0, whole.size() - 1024);
	const struct {
		const char *what;
		std::string bytes;
		bool read;
	} cases[] = {
		{ "whole", whole, true },
		{ "empty", "", false },
		{ "a count above the bytes", Int(1 << 30) + whole.substr(4), false },
		{ "a text past the end", Int(1) + "si_map", false },
		{ "cut inside the dictionaries", dicts.substr(0, dicts.size() - 2), false },
		{ "cut inside the commands", whole.substr(0, whole.size() - 1), false },
	};
	for (const auto &c : cases) {
		// A marker from before the read: a refused header must leave the server info as it was, so
		// "kept" has to survive each failed case.
		s.mapSpawnData.serverInfo.Set("si_map", "kept");
		zxFile_Memory f("demo", c.bytes.data(), static_cast<int>(c.bytes.size()));
		EXPECT_EQ(s.LoadCmdDemoFromFile(&f), c.read) << c.what;
		EXPECT_STREQ(s.mapSpawnData.serverInfo.GetString("si_map"), c.read ? "elsewhere" : "kept") << c.what;
		// Whatever count or text length the header claims, reading must not run past the bytes
		// that are there.
		EXPECT_LE(f.Tell(), static_cast<int>(c.bytes.size())) << c.what;
	}

	UseRecordingGame();
	Put("short.cdemo", whole.substr(0, 100));
	// This header is complete, but its map name climbs out of the maps directory. It is refused
	// with the same message as a cut file or a missing one, and no map is started.
	Put("up.cdemo", CmdDemoHeader("../../up") + Entry(1));
	for (const char *name : { "short", "up", "none" }) {
		Calls();
		EXPECT_EQ(Command(std::string("playCmdDemo ") + name), std::string("Couldn't open demos/") + name + ".cdemo\n");
		EXPECT_EQ(s.cmdDemoFile, nullptr) << name;
		EXPECT_FALSE(s.mapSpawned) << name;
		EXPECT_EQ(Calls({ "game InitFromNewMap" }), std::vector<std::string>{}) << name;
	}
}

// Takes the demo away while the map it names starts.
class zxRemovingGame : public zxRecordingGame {
public:
	std::string path;
	void InitFromNewMap(const char *mapName, zxRenderWorld *rw, zxSoundWorld *sw, bool isServer, bool isClient,
						int seed, int editors) override {
		std::filesystem::remove(path);
		// Without this, a remembered directory listing could still name the removed file.
		fileSystem->ClearDirCache();
		zxRecordingGame::InitFromNewMap(mapName, rw, sw, isServer, isClient, seed, editors);
	}
};

// Playing a demo opens its file twice: once for the header, then again for the entries once the
// map is up. Here the file vanishes in between, so the map runs but entries 11 and 12 are not
// played.
TEST_F(SessionCmdDemo, ADemoThatDoesNotOpenAgainIsNotRead) {
	zxRemovingGame removing;
	removing.recordFrames = false;
	UseRecordingGame(&removing);
	Put("gone.cdemo", CmdDemoHeader("box") + Entry(11) + Entry(12));
	removing.path = running->fs.Root() + "/base/demos/gone.cdemo";
	Command("playCmdDemo gone");
	EXPECT_TRUE(Has("Map: box\n"));
	EXPECT_TRUE(Has("Couldn't open demos/gone.cdemo\n"));
	EXPECT_EQ(s.cmdDemoFile, nullptr);
	// The settling frames of the map start alone.
	EXPECT_EQ(removing.frames, 10);
}

TEST_F(SessionCmdDemo, ExitCmdDemoLeavesThePlaybackOnce) {
	UseRecordingGame();
	// The recording game's hash is its frame count, so it has to start from 0. Ten settling frames
	// then make the first demo tic frame 11, matching Entry(11).
	module.frames = 0;
	Put("e.cdemo", CmdDemoHeader("box") + Entry(11) + Entry(12) + Entry(13));
	Command("playCmdDemo e");
	ASSERT_NE(s.cmdDemoFile, nullptr);
	s.RunGameTic();
	// The command played one entry and RunGameTic another, so the index is 2, and the third entry
	// stays unread.
	EXPECT_EQ(Command("exitCmdDemo"), "Command demo exited at logIndex 2\n");
	EXPECT_EQ(s.cmdDemoFile, nullptr);
	EXPECT_EQ(Command("exitCmdDemo"), "not reading from a cmdDemo\n");
	EXPECT_TRUE(s.mapSpawned);
}

TEST_F(SessionCmdDemo, TimingMarksAMinuteEvery3750TicsOf16Milliseconds) {
	UseRecordingGame();
	// 3750 tics of 16 ms are 60000 ms, so marks fall at 3750 and 7500, and a third would need
	// 11250. 7600 tics are 121.6 seconds, reported as 121.
	const int ENTRIES = 7600;
	std::string bytes = CmdDemoHeader("box");
	// Ten settling frames come before the first tic.
	for (int i = 0; i < ENTRIES; i++) {
		bytes += Entry(11 + i);
	}
	Put("t.cdemo", bytes);
	module.frames = 0;
	const std::string out = Command("timeCmdDemo t");
	EXPECT_FALSE(Has("Consistency failure")) << out;
	EXPECT_TRUE(Has("Command demo completed at logIndex 7600\n"));
	// Each once, in their order, with one decimal.
	float first = 0.0f, second = 0.0f, total = 0.0f;
	const std::string m1 = LineStarting(out, "minute 1 took ");
	const std::string m2 = LineStarting(out, "minute 2 took ");
	const std::string end = LineStarting(out, "121 seconds of game");
	ASSERT_EQ(sscanf(m1.c_str(), "minute 1 took %f", &first), 1) << out;
	ASSERT_EQ(sscanf(m2.c_str(), "minute 2 took %f", &second), 1) << out;
	ASSERT_EQ(sscanf(end.c_str(), "121 seconds of game, replayed in %f", &total), 1) << out;
	// Printing the parsed number again and comparing the whole line checks the format, which
	// sscanf alone would not: extra decimals or trailing text would make the two differ.
	EXPECT_EQ(m1, va("minute 1 took %3.1f seconds", first));
	EXPECT_EQ(m2, va("minute 2 took %3.1f seconds", second));
	EXPECT_EQ(end, va("121 seconds of game, replayed in %5.1f seconds", total));
	EXPECT_LT(out.find(m1), out.find(m2));
	EXPECT_LT(out.find(m2), out.find(end));
	EXPECT_FALSE(Has("minute 3"));
}

} // namespace
