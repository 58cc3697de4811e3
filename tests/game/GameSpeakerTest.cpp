// Our game module's speakers, loaded as built, over a sound world that records its emitters:
// a map's speakers start their shaders where they stand unless held back, the tools stop and
// restart them, and the player's eyes are the listener. A saved game keeps the entities
// spawned after the map and leaves out those deleted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cm/CollisionModel.h"
#include "framework/File.h"
#include "framework/GameInterface.h"
#include "sound/Sound.h"
#include "tests/game/GameModuleSuite.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/NullRenderWorld.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/Dict.h"

namespace {

// Coordinates are rounded to whole numbers, so the expected lines compare as plain text despite
// small float errors: 63.9998 and 64.0002 both read "64".
std::string At(const zxVec3 &v) {
	return std::to_string(std::lround(v.x)) + " " + std::to_string(std::lround(v.y)) + " " +
		   std::to_string(std::lround(v.z));
}

// Each call as a line "emitter N call ...", in order.
class RecordingEmitter : public zxSoundEmitter {
public:
	// The parameter log hides the member of the same name; the member, a reference, is bound to
	// the world's vector and no copy is made.
	RecordingEmitter(std::vector<std::string> &log, int number) : log(log), number(number) {}
	// Only the call is noted. The object stays with the sound world that owns it, so a freed
	// emitter's number is not given out again.
	void Free(bool immediate) override { Log(immediate ? "free" : "free later"); }
	// The volume is rounded like a coordinate, and the flags are printed as one decimal number,
	// the form OMNI below has. The listener id is not recorded.
	void UpdateEmitter(const zxVec3 &origin, int listenerId, const soundShaderParms_t *parms) override {
		Log("at " + At(origin) + " volume " + std::to_string(std::lround(parms->volume)) + " flags " +
			std::to_string(parms->soundShaderFlags));
	}
	int StartSound(const zxSoundShader *shader, const int channel, float, int, bool) override {
		Log(std::string("start ") + (shader != nullptr ? shader->GetName() : "(none)"));
		return 1;
	}
	void StopSound(const int channel) override { Log("stop"); }
	float CurrentAmplitude() override { return 0.0f; }

private:
	void Log(const std::string &call) { log.push_back("emitter " + std::to_string(number) + " " + call); }
	// Shared by the emitters of one world and its listener lines, which keeps the order of calls
	// across different emitters visible.
	std::vector<std::string> &log;
	int number;
};

// Owns the emitters it hands out and holds the one log they write to. Making an emitter logs
// nothing by itself: it shows up with the first call made on it.
class RecordingSoundWorld : public zxSoundWorld {
public:
	void ClearAllSoundEmitters() override {}
	void StopAllSounds() override {}
	zxSoundEmitter *AllocSoundEmitter() override {
		// The number is the count before the insertion plus one, so the first emitter is 1.
		// Entries are not removed from the list, so numbers follow the order of allocation for the
		// life of the fixture, across map ends and restores.
		emitters.emplace_back(new RecordingEmitter(log, static_cast<int>(emitters.size()) + 1));
		return emitters.back().get();
	}
	void PlaceListener(const zxVec3 &origin, const zxMat3 &, const int, const int, const zxStr &) override {
		log.push_back("listener at " + At(origin));
	}
	void PlayShaderDirectly(const char *, int) override {}
	void Pause() override {}
	void UnPause() override {}
	bool IsPaused() override { return false; }

	// Returns the calls since the last Take and leaves the log empty. The swap exchanges contents
	// only, so the references the emitters hold to log stay valid.
	std::vector<std::string> Take() {
		std::vector<std::string> taken;
		taken.swap(log);
		return taken;
	}
	// Held by pointer so that the addresses given to the game stay good when the vector grows.
	std::vector<std::unique_ptr<RecordingEmitter>> emitters;
	std::vector<std::string> log;
};

// One entity as map text: a brace, a quoted key and value on each line, a closing brace. Nothing
// is escaped, so a key or value must hold no quote.
std::string Entity(const std::vector<std::pair<std::string, std::string>> &keys) {
	std::string text = "{\n";
	for (const auto &kv : keys) {
		text += "\"" + kv.first + "\" \"" + kv.second + "\"\n";
	}
	return text + "}\n";
}

class GameSpeaker : public zxGameModuleTest<GameSpeaker> {
public:
	static void AddFiles(zxTestFileSystem &files) {
		files.AddFile("sound/test.sndshd", "hum { sound/hum.wav }\nbuzz { sound/buzz.wav }\n");
	}

protected:
	// The player at the origin and four speakers: playing, held back, of no shader and of an
	// unknown one.
	void Start() {
		// The order of the speakers here fixes their emitter numbers in the tests: hum_1 is 1,
		// held 2, quiet 3 and lost 4. Moving or inserting one shifts the expected lines.
		fs->AddDiskFile(MAP, "Version 2\n" + Entity({ { "classname", "worldspawn" } }) +
								 Entity({ { "classname", "info_player_start" }, { "origin", "0 0 0" } }) +
								 Entity({ { "classname", "speaker" }, { "name", "hum_1" }, { "origin", "100 0 0" },
										  { "s_shader", "hum" }, { "s_volume", "-3" }, { "s_omni", "1" } }) +
								 Entity({ { "classname", "speaker" }, { "name", "held" }, { "origin", "0 100 0" },
										  { "s_shader", "hum" }, { "s_waitfortrigger", "1" } }) +
								 Entity({ { "classname", "speaker" }, { "name", "quiet" }, { "origin", "0 0 100" } }) +
								 Entity({ { "classname", "speaker" }, { "name", "lost" }, { "origin", "0 0 0" },
										  { "s_shader", "nosuch" } }));
		fs->AddFile("maps/speakers.proc", "mapProcFile003\n");
		module->InitFromNewMap(MAP, &world, &sounds, true, false, 0, 0);
		module->SpawnPlayer(0);
	}

	static constexpr const char *MAP = "maps/speakers.map";
	zxNullRenderWorld world;
	RecordingSoundWorld sounds;
};

const std::string OMNI = std::to_string(SSF_OMNIDIRECTIONAL);

} // namespace

TEST_F(GameSpeaker, MapSpeakersPlayTheirShadersWhereTheyStandUnlessHeldBack) {
	Start();
	// A speaker gets an emitter and a place even when it plays nothing; only the first also has a
	// start line. Keys that are not given read as volume 0 and flags 0.
	const std::vector<std::string> expected = {
		"emitter 1 at 100 0 0 volume -3 flags " + OMNI, "emitter 1 start hum",
		"emitter 2 at 0 100 0 volume 0 flags 0",
		"emitter 3 at 0 0 100 volume 0 flags 0",
		"emitter 4 at 0 0 0 volume 0 flags 0",
	};
	EXPECT_EQ(sounds.Take(), expected);
	// The unknown shader is named.
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	// With exactly one warning in the list, the speaker without a shader is shown to raise none.
	EXPECT_NE(TestCommon().warnings[0].find("nosuch"), std::string::npos) << TestCommon().warnings[0];

	// The player's eyes hear them.
	EXPECT_TRUE(module->Draw(0));
	EXPECT_EQ(sounds.Take(), std::vector<std::string>{ "listener at 0 0 64" });

	// The map's end frees every emitter.
	module->MapShutdown();
	EXPECT_EQ(sounds.Take(), (std::vector<std::string>{ "emitter 1 free", "emitter 2 free", "emitter 3 free",
														 "emitter 4 free" }));
}

TEST_F(GameSpeaker, TheToolsStopASpeakerAndStartItAgainWithChangedKeys) {
	Start();
	// Drops the lines of the spawn, so that the next Take holds just what the tools caused.
	sounds.Take();
	zxEntity *hum = edit->FindEntity("hum_1");
	ASSERT_NE(hum, nullptr);
	edit->EntityStopSound(hum);
	EXPECT_EQ(sounds.Take(), std::vector<std::string>{ "emitter 1 stop" });

	// Only the keys to change are given. The volume is not among them, and the line expected after
	// the update still has -3.
	zxDict changed;
	changed.Set("s_shader", "buzz");
	changed.Set("origin", "0 50 0");
	changed.Set("s_omni", "");
	edit->EntityUpdateChangeableSpawnArgs(hum, &changed);
	EXPECT_EQ(sounds.Take(), (std::vector<std::string>{ "emitter 1 stop", "emitter 1 at 0 50 0 volume -3 flags 0",
														 "emitter 1 start buzz" }));
	// Released, the held speaker plays.
	zxDict release;
	release.Set("s_waitfortrigger", "0");
	edit->EntityUpdateChangeableSpawnArgs(edit->FindEntity("held"), &release);
	EXPECT_EQ(sounds.Take().back(), "emitter 2 start hum");

	// A dropped speaker plays at once, and its deletion frees its emitter.
	zxDict dropped;
	dropped.Set("classname", "speaker");
	dropped.Set("name", "speaker_1");
	dropped.Set("origin", "8 8 8");
	dropped.Set("s_shader", "buzz");
	zxEntity *ent = edit->SpawnEntityDef(dropped);
	ASSERT_NE(ent, nullptr);
	// The map's four speakers took 1 to 4, so the dropped one is 5.
	EXPECT_EQ(sounds.Take(), (std::vector<std::string>{ "emitter 5 at 8 8 8 volume 0 flags 0",
														 "emitter 5 start buzz" }));
	edit->EntityDelete(ent);
	EXPECT_EQ(sounds.Take(), std::vector<std::string>{ "emitter 5 free" });
}

// The module gets a null sound world, and stopping or updating a speaker, here even with null
// arguments, must still work. The fixture's own world is never passed in, so its list stays empty.
TEST_F(GameSpeaker, WithoutASoundWorldSpeakersStaySilent) {
	fs->AddFile("maps/speakers.proc", "mapProcFile003\n");
	fs->AddDiskFile(MAP, "Version 2\n" + Entity({ { "classname", "worldspawn" } }) +
							 Entity({ { "classname", "speaker" }, { "name", "hum_1" }, { "s_shader", "hum" } }));
	module->InitFromNewMap(MAP, &world, nullptr, true, false, 0, 0);
	zxEntity *hum = edit->FindEntity("hum_1");
	ASSERT_NE(hum, nullptr);
	edit->EntityStopSound(hum);
	edit->EntityUpdateChangeableSpawnArgs(hum, nullptr);
	EXPECT_TRUE(sounds.emitters.empty());
}

namespace {

class GameSaved : public GameSpeaker {
protected:
	// The record the module writes, ready to be read.
	std::string Saved() {
		zxFile_Memory f("save");
		module->SaveGame(&f);
		// Built with an explicit length because the record holds binary integers, whose zero bytes
		// would end a C string early.
		return std::string(f.GetDataPtr(), static_cast<size_t>(f.Length()));
	}
	// The running map is shut down first, then the record is read over the same map and worlds.
	// The sound world is not cleared, so emitters made by the restore are numbered after the
	// earlier ones.
	bool Restore(const std::string &bytes) {
		module->MapShutdown();
		zxFile_Memory f("save", bytes.data(), static_cast<int>(bytes.size()));
		return module->InitFromSaveGame(MAP, &world, &sounds, &f, 0);
	}
};

// The raw bytes of the int in the machine's own order, zeros included.
std::string Int(int v) {
	return std::string(reinterpret_cast<const char *>(&v), sizeof(v));
}
// A length and then the characters, with no terminator: Str("ngsv") is 4 + 4 = 8 bytes.
std::string Str(const std::string &s) {
	return Int(static_cast<int>(s.size())) + s;
}
std::string Vec(float x, float y, float z) {
	const float v[3] = { x, y, z };
	return std::string(reinterpret_cast<const char *>(v), sizeof(v));
}

} // namespace

TEST_F(GameSaved, ADroppedSpeakerComesBackPlayingAndADeletedOneStaysGone) {
	Start();
	zxDict dropped;
	dropped.Set("classname", "speaker");
	dropped.Set("name", "speaker_1");
	dropped.Set("origin", "8 8 8");
	dropped.Set("s_shader", "buzz");
	ASSERT_NE(edit->SpawnEntityDef(dropped), nullptr);
	edit->EntityDelete(edit->FindEntity("quiet"));
	// Taken while the dropped speaker exists and quiet is gone; the last check compares a second
	// save with these bytes.
	const std::string bytes = Saved();

	sounds.Take();
	ASSERT_TRUE(Restore(bytes));
	EXPECT_EQ(edit->FindEntity("quiet"), nullptr);
	ASSERT_NE(edit->FindEntity("hum_1"), nullptr);
	zxEntity *back = edit->FindEntity("speaker_1");
	ASSERT_NE(back, nullptr);
	const zxDict *args = edit->EntityGetSpawnArgs(back);
	EXPECT_STREQ(args->GetString("s_shader"), "buzz");
	EXPECT_STREQ(args->GetString("spawnclass"), "zxSound");
	zxVec3 origin;
	edit->EntityGetOrigin(back, origin);
	EXPECT_EQ(At(origin), "8 8 8");
	// The dropped speaker's number is not written out: it is the count of all emitters so far,
	// those from before the restore included, so the check holds only if its emitter was made
	// last.
	const std::vector<std::string> log = sounds.Take();
	// The dropped one after the map's.
	EXPECT_NE(std::find(log.begin(), log.end(), "emitter " + std::to_string(sounds.emitters.size()) + " start buzz"),
			  log.end());
	// The restored game saves as it was saved.
	EXPECT_EQ(Saved(), bytes);
}

TEST_F(GameSaved, RecordsOfBothVersionsAreReadAndBrokenOnesRefused) {
	Start();
	const std::string player = Vec(0, 0, 10) + Vec(0, 0, 0) + Vec(0, 90, 0) + Int(100);
	const std::string head2 = Str("ngsv") + Int(2) + Int(160) + Int(10) + player;
	// In a second version's record the integer after the position is the entity's place in the
	// map, here 0 for the first.
	const std::string worldspawn = Str("worldspawn") + Vec(0, 0, 0) + Int(0);
	// A place of -1 marks an entity spawned after the map; the number of its key and value pairs
	// follows, here 3, and then the pairs.
	const std::string speaker = Str("speaker") + Vec(1, 2, 3) + Int(-1) + Int(3) + Str("classname") + Str("speaker") +
								Str("name") + Str("dropped") + Str("origin") + Str("1 2 3");
	// The broken rows claim more than they hold. Cutting one byte leaves the last string, "1 2 3",
	// with length 5 and 4 characters; two others announce 1 << 28 pairs or characters with almost
	// nothing behind them. In the last row substr(12) skips the 8 byte tag and the 4 byte version,
	// so that only the version differs.
	const struct {
		const char *what;
		std::string bytes;
		bool restored;
		const char *dropped; // the entity of the record spawned after the map, when restored
		bool speakersKept;   // the map's speakers, which a second version's record must name
	} cases[] = {
		// Older saves name no entity spawned later and delete none.
		{ "a record of the first version", Str("ngsv") + Int(1) + Int(160) + Int(10) + player + Int(1) + Str("worldspawn") + Vec(0, 0, 0), true, nullptr, true },
		{ "a dropped speaker", head2 + Int(2) + worldspawn + speaker, true, "dropped", false },
		{ "cut in the spawn arguments", head2 + Int(2) + worldspawn + speaker.substr(0, speaker.size() - 1), false, nullptr, false },
		{ "more keys than bytes", head2 + Int(1) + Str("speaker") + Vec(1, 2, 3) + Int(-1) + Int(1 << 28) + Str("k"), false, nullptr, false },
		{ "a key longer than the file", head2 + Int(1) + Str("speaker") + Vec(1, 2, 3) + Int(-1) + Int(1) + Int(1 << 28), false, nullptr, false },
		{ "a place below -1", head2 + Int(1) + Str("worldspawn") + Vec(0, 0, 0) + Int(-2), false, nullptr, false },
		{ "a later version", Str("ngsv") + Int(3) + head2.substr(12) + Int(0), false, nullptr, false },
	};
	for (const auto &c : cases) {
		TestCommon().Reset();
		// Each case starts from what the one before left, so a restore must also work after a
		// refused one.
		EXPECT_EQ(Restore(c.bytes), c.restored) << c.what;
		if (c.dropped != nullptr) {
			EXPECT_NE(edit->FindEntity(c.dropped), nullptr) << c.what;
		}
		if (c.restored) {
			// hum_1 stands for the map's speakers. The second version's record that restores names
			// only worldspawn and the dropped speaker, so hum_1 must be gone there, while the
			// first version's keeps it.
			EXPECT_EQ(edit->FindEntity("hum_1") != nullptr, c.speakersKept) << c.what;
		}
	}
	// A later version is named, not passed over in silence.
	const std::vector<std::string> &warnings = TestCommon().warnings;
	EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
							[](const std::string &w) { return w.find("version 3") != std::string::npos; }),
			  1);
}
