// Reverb definition files and map reverb tables, read into real OpenAL Soft effects on the
// wave device; the effects' values are read back from OpenAL.

#include <cmath>
#include <set>

#include "sound/Reverb.h"
#include "tests/sound/SoundTest.h"

namespace {
// The effect last put into an effect slot.
ALint slotEffect = -1;
LPALAUXILIARYEFFECTSLOTI realSloti = nullptr;
void RecordingSloti(ALuint slot, ALenum param, ALint value) {
	if (param == AL_EFFECTSLOT_EFFECT) {
		slotEffect = value;
	}
	realSloti(slot, param, value);
}

// Every effect the sound system generates, so a test can see that none outlives its file.
std::set<ALuint> madeEffects;
LPALGENEFFECTS realGenEffects = nullptr;
void RecordingGenEffects(ALsizei n, ALuint *effects) {
	realGenEffects(n, effects);
	for (ALsizei i = 0; i < n; i++) {
		madeEffects.insert(effects[i]);
	}
}
} // namespace

class SoundReverb : public zxSoundTest {
protected:
	LPALGETEFFECTF getEffectf = nullptr;
	LPALGETEFFECTI getEffecti = nullptr;
	LPALGETEFFECTFV getEffectfv = nullptr;

	void SetUp() override {
		zxSoundTest::SetUp();
		Start();
		ASSERT_EQ(soundSystemLocal.IsEFXAvailable(), 1);
		getEffectf = reinterpret_cast<LPALGETEFFECTF>(openal.alGetProcAddress("alGetEffectf"));
		getEffecti = reinterpret_cast<LPALGETEFFECTI>(openal.alGetProcAddress("alGetEffecti"));
		getEffectfv = reinterpret_cast<LPALGETEFFECTFV>(openal.alGetProcAddress("alGetEffectfv"));
		realGenEffects = soundSystemLocal.alGenEffects;
		soundSystemLocal.alGenEffects = RecordingGenEffects;
		madeEffects.clear();
	}
	void TearDown() override {
		file.Clear();
		soundSystemLocal.alGenEffects = realGenEffects;
		zxSoundTest::TearDown();
	}

	// The effects that OpenAL still holds.
	int LiveEffects() const {
		int n = 0;
		for (ALuint e : madeEffects) {
			n += soundSystemLocal.alIsEffect(e) ? 1 : 0;
		}
		return n;
	}

	// Loads a file of one effect "r" with the given property line: its effect, 0 when it fails.
	ALuint LoadOne(const std::string &line) {
		file.Clear();
		fs.AddFile("efxs/t.efx", "Version 1\nreverb r {\n\t" + line + "\n}\n");
		ALuint effect = 0;
		return file.LoadFile("efxs/t.efx") && file.FindEffect("r", &effect) ? effect : 0;
	}

	zxEFXFile file;
};

TEST_F(SoundReverb, PropertiesReachTheEffectConverted) {
	const struct {
		const char *line;
		ALenum param;
		float want;
	} cases[] = {
		{ "\"environment size\" 2.0", AL_EAXREVERB_DENSITY, 0.5f },
		{ "\"environment size\" 3.0", AL_EAXREVERB_DENSITY, 1.0f },
		{ "\"environment size\" -1", AL_EAXREVERB_DENSITY, 0.0f },
		{ "\"environment diffusion\" 0.25", AL_EAXREVERB_DIFFUSION, 0.25f },
		{ "room -10000", AL_EAXREVERB_GAIN, 1e-5f },
		{ "room 500", AL_EAXREVERB_GAIN, 1.0f },
		{ "\"room hf\" -2000", AL_EAXREVERB_GAINHF, 0.1f },
		{ "\"room lf\" -1000", AL_EAXREVERB_GAINLF, 0.316228f },
		{ "reverb 2000", AL_EAXREVERB_LATE_REVERB_GAIN, 10.0f },
		{ "reflections 1000", AL_EAXREVERB_REFLECTIONS_GAIN, 3.16f },
		{ "\"air absorption hf\" -100", AL_EAXREVERB_AIR_ABSORPTION_GAINHF, 0.892f },
		{ "\"air absorption hf\" 0", AL_EAXREVERB_AIR_ABSORPTION_GAINHF, 1.0f },
		{ "\"decay time\" 2.5", AL_EAXREVERB_DECAY_TIME, 2.5f },
		{ "\"reflections delay\" 0.05", AL_EAXREVERB_REFLECTIONS_DELAY, 0.05f },
		{ "\"hf reference\" 4000", AL_EAXREVERB_HFREFERENCE, 4000.0f },
		// Ignored, so the effect keeps OpenAL's own density.
		{ "environment 5", AL_EAXREVERB_DENSITY, AL_EAXREVERB_DEFAULT_DENSITY },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.line);
		const ALuint effect = LoadOne(c.line);
		ASSERT_NE(effect, 0u);
		float got = -1.0f;
		getEffectf(effect, c.param, &got);
		EXPECT_NEAR(got, c.want, c.want * 1e-3f + 1e-7f);
	}

	const struct {
		const char *token;
		int limit;
	} flags[] = { { "0x20", 1 }, { "32", 1 }, { "31", 0 }, { "63", 1 }, { "none", 0 } };
	for (const auto &f : flags) {
		SCOPED_TRACE(f.token);
		// The HF limit starts on in OpenAL; the file switches it.
		const ALuint effect = LoadOne(std::string("flags ") + f.token);
		ASSERT_NE(effect, 0u);
		ALint got = -1;
		getEffecti(effect, AL_EAXREVERB_DECAY_HFLIMIT, &got);
		EXPECT_EQ(got, f.limit);
	}

	const ALuint effect = LoadOne("\"reverb pan\" 0.5 -0.25 0");
	ASSERT_NE(effect, 0u);
	float pan[3] = {};
	getEffectfv(effect, AL_EAXREVERB_LATE_REVERB_PAN, pan);
	EXPECT_FLOAT_EQ(pan[0], 0.5f);
	EXPECT_FLOAT_EQ(pan[1], -0.25f);
	EXPECT_FLOAT_EQ(pan[2], 0.0f);
}

TEST_F(SoundReverb, EffectsAreFoundByExactNameFirstWins) {
	fs.AddFile("efxs/a.efx", "Version 1\n"
							 "reverb Hall {\n room -100\n}\n"
							 "reverb Hall {\n room -200\n}\n"
							 "reverb \"2\" {\n}\n");
	ASSERT_TRUE(file.LoadFile("efxs/a.efx"));
	ASSERT_EQ(file.Num(), 3);
	ALuint effect = 0;
	ASSERT_TRUE(file.FindEffect("Hall", &effect));
	EXPECT_EQ(effect, file[0]->effect);
	EXPECT_FALSE(file.FindEffect("hall", &effect));
	EXPECT_TRUE(file.FindEffect("2", &effect));
	EXPECT_EQ(effect, file[2]->effect);
	// A second file adds to the first.
	fs.AddFile("efxs/b.efx", "Version 1\nreverb Cave {\n}\n");
	ASSERT_TRUE(file.LoadFile("efxs/b.efx"));
	EXPECT_EQ(file.Num(), 4);

	// The text ends at a zero byte, whatever follows it.
	fs.AddFile("efxs/z.efx", std::string("Version 1\nreverb Zero {\n}\n\0\0chorus x {", 38));
	ASSERT_TRUE(file.LoadFile("efxs/z.efx"));
	EXPECT_EQ(file.Num(), 5);

	const std::string before = Printed();
	EXPECT_FALSE(file.LoadFile("efxs/none.efx"));
	EXPECT_EQ(Printed(), before);
	EXPECT_EQ(file.Num(), 5);
	file.Clear();
	EXPECT_EQ(LiveEffects(), 0);
}

// A malformed file warns with its name and line, drops everything the database held and
// leaves no OpenAL effect behind (the half-read one included).
TEST_F(SoundReverb, MalformedFilesEmptyTheDatabase) {
	const struct {
		const char *text;
		const char *message;
	} cases[] = {
		{ "Version 2\nreverb r {\n}\n", "line 1: zxEFXFile::LoadFile: Unknown file version" },
		{ "reverb r {\n}\n", "expected 'Version'" },
		{ "Version\n", "" },
		{ "Version 1\nchorus r {\n}\n", "line 2: zxEFXFile::ReadEffect: Unknown effect definition" },
		{ "Version 1\nreverb r\nroom 0\n}\n", "line 3: zxEFXFile::ReadEffect: { not found, found room" },
		{ "Version 1\nreverb r {\n room -100\n", "zxEFXFile::ReadEffect: EOF without closing brace" },
		{ "Version 1\nreverb r {\n loudness 3 4\n}\n",
		  "line 3: zxEFXFile::ReadEffect: Invalid parameter in reverb definition" },
		{ "Version 1\nreverb r {\n Room 0\n}\n", "Invalid parameter in reverb definition" },
		{ "Version 1\nreverb r {\n room loud\n}\n", "" },
		{ "Version 1\nreverb r {\n \"reverb pan\" 1 2\n}\n", "" },
		{ "Version 1\nreverb r {\n}\nreverb s {\n \"decay time\" 1 \"unclosed\n}\n", "" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		fs.AddFile("efxs/good.efx", "Version 1\nreverb kept {\n room -100\n}\n");
		ASSERT_TRUE(file.LoadFile("efxs/good.efx"));
		fs.AddFile("efxs/bad.efx", c.text);
		const size_t from = Printed().size();
		EXPECT_FALSE(file.LoadFile("efxs/bad.efx"));
		const std::string said = Printed().substr(from);
		EXPECT_NE(said.find("efxs/bad.efx"), std::string::npos) << said;
		EXPECT_NE(said.find(c.message), std::string::npos) << said;
		EXPECT_EQ(file.Num(), 0);
		EXPECT_EQ(LiveEffects(), 0);
	}
}

TEST_F(SoundReverb, MapTablesKeepDuplicatesAndRefuseStrayWords) {
	zxMapReverb table;
	EXPECT_EQ(zxMapReverb::GetMapFileName("game/arena"), "maps/game/arena.reverb");
	fs.AddFile("maps/game/arena.reverb", "reverb_table arena\n{\n { 1 hall }\n { 1 cave }\n { 7 \"big room\" }\n}\n"
										 "{ 9 after }\n");
	EXPECT_EQ(table.LoadMap("game/arena"), 3);
	EXPECT_STREQ(table.GetName(), "maps/game/arena.reverb");
	EXPECT_EQ(table.GetAreaIndex(1), 0);
	EXPECT_EQ(table.GetAreaIndex(7), 2);
	EXPECT_EQ(table[2].efxName, "big room");
	EXPECT_EQ(table.GetAreaIndex(9), -1);

	// The end of the file ends a table as its brace does.
	fs.AddFile("maps/open.reverb", "{ { 3 x }");
	EXPECT_EQ(table.LoadMap("open"), 1);

	const char *const broken[] = { "{ { 1 hall } stray { 2 cave } }", "{ { one hall } }", "{ { 1 hall { 2 cave } }",
								   "{ { 1 hall" };
	for (const char *text : broken) {
		SCOPED_TRACE(text);
		fs.AddFile("maps/bad.reverb", text);
		EXPECT_EQ(table.LoadMap("bad"), -1);
		EXPECT_EQ(table.Num(), 0);
	}
	EXPECT_EQ(table.LoadMap("absent"), -1);
	EXPECT_STREQ(table.GetName(), "");

	EXPECT_TRUE(table.Append(4, "a", false));
	EXPECT_FALSE(table.Append(4, "b", false));
	EXPECT_NE(Printed().find("Area 4 has exists with efx name a"), std::string::npos) << Printed();
	EXPECT_TRUE(table.Append(4, "c", true));
	EXPECT_EQ(table[0].efxName, "c");
	EXPECT_EQ(table.Num(), 1);
}

// The level load: the map's file, else the default one, then the map's table, offered to
// the game through the sound system.
TEST_F(SoundReverb, LevelLoadFindsTheMapsReverb) {
	fs.AddFile("efxs/room.efx", "Version 1\nreverb hall {\n}\n");
	fs.AddFile("maps/test/room.reverb", "{\n { 1 hall }\n { 2 cave }\n}\n");
	soundSystemLocal.BeginLevelLoad();
	size_t from = Printed().size();
	soundSystemLocal.EndLevelLoad("test/room");
	std::string said = Printed().substr(from);
	EXPECT_NE(said.find("sound: found efxs/room.efx\n"), std::string::npos) << said;
	EXPECT_NE(said.find("Loaded reverb file 'maps/test/room.reverb', total 2\n"), std::string::npos) << said;
	EXPECT_EQ(soundSystemLocal.GetNumAreas(), 2);
	EXPECT_EQ(soundSystemLocal.GetReverb(2), 1);
	EXPECT_EQ(soundSystemLocal.GetReverb(3), -1);
	EXPECT_STREQ(soundSystemLocal.GetReverbName(1), "cave");
	EXPECT_STREQ(soundSystemLocal.GetReverbName(2), "");
	EXPECT_STREQ(soundSystemLocal.GetReverbName(-1), "");
	EXPECT_FALSE(soundSystemLocal.SetReverb(5, "x", "maps/other.reverb"));
	EXPECT_TRUE(soundSystemLocal.SetReverb(5, "x", "MAPS/test/Room.reverb"));
	EXPECT_FALSE(soundSystemLocal.SetReverb(5, "y", "maps/test/room.reverb"));
	EXPECT_NE(Printed().find("Area 5 has exists with efx name x"), std::string::npos);
	EXPECT_EQ(soundSystemLocal.GetReverb(5), 2);

	// A malformed map file falls back to the default one; the level load goes on.
	fs.AddFile("efxs/room.efx", "Version 1\nreverb hall {\n}\nreverb broken {\n");
	fs.AddFile("efxs/default.efx", "Version 1\nreverb default {\n}\n");
	fs.AddFile("maps/test/room.reverb", "{ { 1 hall } stray }");
	soundSystemLocal.BeginLevelLoad();
	EXPECT_EQ(soundSystemLocal.GetNumAreas(), 0);
	from = Printed().size();
	soundSystemLocal.EndLevelLoad("test/room");
	said = Printed().substr(from);
	EXPECT_NE(said.find("EOF without closing brace"), std::string::npos) << said;
	EXPECT_NE(said.find("sound: found efxs/default.efx\n"), std::string::npos) << said;
	EXPECT_NE(said.find("Unable load reverb file 'maps/test/room.reverb'!"), std::string::npos) << said;
	ALuint effect = 0;
	EXPECT_TRUE(soundSystemLocal.EFXDatabase.FindEffect("default", &effect));
	EXPECT_FALSE(soundSystemLocal.EFXDatabase.FindEffect("hall", &effect));

	// Neither file: nothing loaded, no table read.
	fs.AddFile("efxs/default.efx", "Version 7\n");
	soundSystemLocal.BeginLevelLoad();
	from = Printed().size();
	soundSystemLocal.EndLevelLoad("test/room");
	said = Printed().substr(from);
	EXPECT_NE(said.find("sound: missing efxs/room.efx\n"), std::string::npos) << said;
	EXPECT_EQ(said.find("reverb file"), std::string::npos) << said;
	EXPECT_FALSE(soundSystemLocal.efxloaded);
	EXPECT_EQ(soundSystemLocal.EFXDatabase.Num(), 0);
}

// The listener's effect at each mix: the effect named by its area's number, else by its
// location, else the map's "default", else the one the map's table gives the area; none of
// them keeps the effect it had.
TEST_F(SoundReverb, TheMixPutsTheListenersAreaEffectIntoItsSlot) {
	zxSoundWorldLocal *world = static_cast<zxSoundWorldLocal *>(soundSystemLocal.AllocSoundWorld(nullptr));
	soundSystemLocal.SetPlayingSoundWorld(world);
	realSloti = soundSystemLocal.alAuxiliaryEffectSloti;
	soundSystemLocal.alAuxiliaryEffectSloti = RecordingSloti;
	const auto effect = [](const char *name) {
		ALuint e = 0;
		EXPECT_TRUE(soundSystemLocal.EFXDatabase.FindEffect(name, &e)) << name;
		return static_cast<ALint>(e);
	};
	const auto place = [world](int area, const char *location) {
		world->PlaceListener(zxVec3(0, 0, 0), mat3_identity, 1, 0, location);
		world->listenerArea = area;
		world->SetListenerReverb();
		return slotEffect;
	};
	fs.AddFile("efxs/lookup.efx", "Version 1\nreverb 3 {\n}\nreverb kitchen {\n}\nreverb cave {\n}\n");
	fs.AddFile("maps/lookup.reverb", "{\n { 1 cave }\n { 2 missing }\n { 3 cave }\n}\n");
	soundSystemLocal.BeginLevelLoad();
	soundSystemLocal.EndLevelLoad("lookup");
	ASSERT_TRUE(soundSystemLocal.efxloaded);
	const struct {
		int area;
		const char *location, *effect;
	} steps[] = {
		{ 3, "kitchen", "3" },	  // the area's number before its location and its table entry
		{ 1, "Kitchen", "kitchen" }, // the location, lower-cased, before the table
		{ 1, "hall", "cave" },	  // the table
		{ 3, "hall", "3" },
		{ 2, "hall", "3" },		  // the table names an effect the file lacks: the last one kept
		{ 9, "", "3" },			  // nothing for the area at all
	};
	for (const auto &step : steps) {
		SCOPED_TRACE(std::to_string(step.area) + " " + step.location);
		EXPECT_EQ(place(step.area, step.location), effect(step.effect));
	}

	// The map's default comes before its table; the next level's effects reach the slot also
	// when they reuse the names of the last one's.
	fs.AddFile("efxs/lookup.efx", "Version 1\nreverb default {\n}\nreverb cave {\n}\n");
	soundSystemLocal.BeginLevelLoad();
	soundSystemLocal.EndLevelLoad("lookup");
	slotEffect = -1;
	EXPECT_EQ(place(1, "hall"), effect("default"));
	EXPECT_EQ(place(2, "cave"), effect("cave"));
	soundSystemLocal.alAuxiliaryEffectSloti = realSloti;
	soundSystemLocal.SetPlayingSoundWorld(nullptr);
	delete world;
}
