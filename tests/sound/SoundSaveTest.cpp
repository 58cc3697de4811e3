// A sound world's save record (checked by the engine's reader and by
// tests/sound/read_sound_save.py), its demo commands, and audio capture to raw and wave files.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/DemoFile.h"
#include "tests/sound/SoundWorldFixture.h"
#include "tests/support/SessionDouble.h"

namespace {

// The length comes from the file, not from a terminator: save records are binary and hold zero
// bytes, at which a plain C string would end.
std::string Bytes(zxFile_Memory &f) {
	return std::string(f.GetDataPtr(), static_cast<size_t>(f.Length()));
}

// Copies the value out with memcpy because fields in a record need not be aligned for T. Nothing
// checks the range, so offset + sizeof(T) must lie within the string.
template<typename T>
T At(const std::string &bytes, size_t offset) {
	T v;
	memcpy(&v, bytes.data() + offset, sizeof(v));
	return v;
}
// Overwrites bytes in place and never changes the string's length, so the offsets of all later
// fields stay valid after a value is spoiled. The caller keeps offset + sizeof(T) within the
// string.
template<typename T>
void Put(std::string &bytes, size_t offset, T v) {
	memcpy(&bytes[offset], &v, sizeof(v));
}

// Offsets in a record: the emitter count after the listener and the times, then the first
// emitter's index; an emitter's record up to its list of channel names.
const size_t COUNT_AT = 64;
// The count at 64 takes 4 bytes, so records start at 68. Emitter 0, the placeholder, is counted
// but has no record, which makes the first index found here 1.
const size_t FIRST_EMITTER_AT = 68;
// Counted from the emitter's index, which is included: 52 bytes of index and timing fields, 8 ×
// 100 for the channels, then 34 more. The list of channel names follows at once, so in the first
// emitter it starts at 68 + 886 = 954.
const size_t EMITTER_FIXED = 886;
const int CHANNEL_RECORD = 100;

// Base of the save, demo and capture tests. Worlds go to a string through Save and come back
// through Load, so a test can compare records, alter their bytes, or hand them to the Python
// reader.
class zxSaveTest : public zxSoundWorldTest {
protected:
	std::unique_ptr<zxSessionDouble> sessionDouble;
	// Owned here and deleted in TearDown, so a test that stops early at a failed assertion leaks
	// no world.
	std::vector<zxSoundWorldLocal *> others;

	void SetUp() override {
		zxSoundWorldTest::SetUp();
		sessionDouble = std::make_unique<zxSessionDouble>();
	}
	void TearDown() override {
		// The extra worlds go before the base fixture is torn down, since they were allocated from
		// the sound system. The session double goes last, so it is still there during both steps.
		for (zxSoundWorldLocal *w : others) {
			delete w;
		}
		others.clear();
		zxSoundWorldTest::TearDown();
		sessionDouble.reset();
	}

	zxSoundWorldLocal *OtherWorld() {
		others.push_back(static_cast<zxSoundWorldLocal *>(soundSystemLocal.AllocSoundWorld(nullptr)));
		return others.back();
	}
	// The file's name matters: the reader's error messages quote it, as in "sound.save holds a bad
	// emitter count -4".
	static std::string Save(zxSoundWorldLocal *w) {
		zxFile_Memory f("sound.save");
		w->WriteToSaveGame(&f);
		return Bytes(f);
	}
	static void Load(zxSoundWorldLocal *w, const std::string &bytes) {
		zxFile_Memory f("sound.save", bytes.data(), static_cast<int>(bytes.size()));
		w->ReadFromSaveGame(&f);
	}
	// What the independent reader makes of a record.
	std::string Reader(const std::string &bytes, int version = 18) const {
		const std::string path = decls->fs.Root() + "/record.bin";
		// The stream is a temporary, destroyed at the end of this statement. That flushes and
		// closes the file before the Python process opens it; a named stream would still be
		// holding the bytes back.
		std::ofstream(path, std::ios::binary) << bytes;
		return CommandOutput(std::string("python3 ") + NORV_SOURCE_ROOT + "tests/sound/read_sound_save.py " + path + " " + std::to_string(version));
	}
	// A world of three emitters: 1 plays the tone, 2 is freed, 3 plays the stereo sound on
	// channel 2 with a fade.
	void ThreeEmitters() {
		SetTime(8192);
		// Creation order fixes the numbers the tests expect: slot 0 is the placeholder, so these
		// become 1, 2 and 3.
		zxSoundEmitterLocal *a = Emitter(zxVec3(10, 0, 0));
		zxSoundEmitterLocal *b = Emitter();
		zxSoundEmitterLocal *c = Emitter(zxVec3(0, 20, 0));
		a->StartSound(Shader("test/tone"), 1);
		c->StartSound(Shader("test/stereo"), 2);
		c->FadeSound(2, -12.0f, 1.0f);
		// An immediate free leaves a hole in the middle of the list, so the record has to carry a
		// freed emitter between two live ones.
		b->Free(true);
	}
};

class SoundSave : public zxSaveTest {};
class SoundDemo : public zxSaveTest {};
class SoundCapture : public zxSaveTest {
protected:
	std::string Saved(const std::string &relative) const { return decls->fs.Saved(relative); }
	bool SavedExists(const std::string &relative) const {
		return std::filesystem::exists(decls->fs.Root() + "/save/base/" + relative);
	}
	// Game time one block further, and the world's step that writes capture blocks.
	void Block() {
		// Moves the world's game clock alone. The system's 44 kHz time is passed on as it stands,
		// so the number of blocks captured follows game time and not how fast the test runs.
		world->game44kHz += MIXBUFFER_SAMPLES;
		world->ForegroundUpdate(soundSystemLocal.GetCurrent44kHzTime());
	}
};

// [SECTION] Save records

TEST_F(SoundSave, RecordsReadBackByteForByteAndByAnIndependentReader) {
	StartWorld();
	const std::string empty = Save(world);
	// 68 bytes up to the end of the emitter count, then 6 for the slow-motion flag (1), its speed
	// (4) and the suit flag (1).
	EXPECT_EQ(empty.size(), 74u);
	EXPECT_EQ(At<int>(empty, COUNT_AT), 1) << "the placeholder alone";
	EXPECT_EQ(Reader(empty), "listener 0 0 0\ntime 0\nemitters 1\nslowmo 0 0 suit 0\n");

	ThreeEmitters();
	world->SetSlowmoSpeed(0.5f);
	world->SetSlowmo(true);
	const std::string bytes = Save(world);
	// A start is set one mix block ahead: 8192 + 4096 = 12288. The sound on channel 2 still stands
	// in the first slot, because slots are filled in order of use and not by channel number.
	EXPECT_EQ(Reader(bytes), "listener 0 0 0\n"
							 "time 8192\n"
							 "emitters 4\n"
							 "emitter 1 status 0 playing 1 channels 1@12288,0@0,0@0,0@0,0@0,0@0,0@0,0@0 names "
							 "0:test/tone:sound/tone.wav\n"
							 "free 2\n"
							 "emitter 3 status 0 playing 1 channels 1@12288,0@0,0@0,0@0,0@0,0@0,0@0,0@0 names "
							 "0:test/stereo:sound/stereo.wav\n"
							 "slowmo 1 0.5 suit 0\n");

	zxSoundWorldLocal *other = OtherWorld();
	Load(other, bytes);
	EXPECT_TRUE(other->IsPaused());
	ASSERT_EQ(other->emitters.Num(), 4);
	EXPECT_EQ(other->emitters[2]->removeStatus, REMOVE_STATUS_SAMPLEFINISHED) << "nothing read for it";
	const zxSoundChannel &chan = other->emitters[3]->channels[0];
	EXPECT_EQ(chan.soundShader, Shader("test/stereo"));
	EXPECT_NE(chan.leadinSample, nullptr);
	EXPECT_NE(chan.decoder, nullptr);
	EXPECT_EQ(chan.channelFade.fadeEndVolume, -12.0f);
	EXPECT_TRUE(other->slowmoActive);
	// Loading moves trigger times to the current clock. The time is still 8192 here, so the shift
	// is zero and the second record can match the first exactly.
	EXPECT_EQ(Save(other), bytes);
}

TEST_F(SoundSave, APausedWorldResumesWhereItStopped) {
	StartWorld();
	SetTime(0);
	zxSoundEmitterLocal *e = Emitter();
	e->StartSound(Shader("test/twopart"), 1);
	const int start = e->channels[0].trigger44kHzTime;
	// 22050 samples are half a second at 44100 Hz. The save below is taken 77950 samples after the
	// pause, and that waiting time must not count as played.
	SetTime(start + 22050);
	world->Pause();
	SetTime(start + 100000);
	const std::string bytes = Save(world);

	zxSoundWorldLocal *other = OtherWorld();
	SetTime(400000);
	Load(other, bytes);
	zxSoundChannel &chan = other->emitters[1]->channels[0];
	// The trigger time is rebased to 400000 - 22050 = 377950. The streaming offset checked next is
	// 22056, the next multiple of 8 from 22050.
	EXPECT_EQ(400000 - chan.trigger44kHzTime, 22050) << "half a second played";
	EXPECT_EQ(chan.openalStreamingOffset, 22056u);
	EXPECT_TRUE(chan.triggered);
	SetTime(500000);
	other->UnPause();
	// The loaded world stays paused from 400000 to 500000, so unpausing moves the trigger time by
	// another 100000, to 477950.
	EXPECT_EQ(500000 - chan.trigger44kHzTime, 22050);

	// The restarted static buffer goes on from half a second in, not from its start.
	ASSERT_TRUE(chan.leadinSample->hardwareBuffer);
	soundSystemLocal.SetPlayingSoundWorld(other);
	other->MixLoop(500000, 2, soundSystemLocal.finalMixBuffer);
	ASSERT_NE(chan.openalSource, 0u);
	const ALint offset = SourceInt(chan.openalSource, AL_SAMPLE_OFFSET);
	EXPECT_GE(offset, 22050);
	// The source is already playing when its offset is read, so up to one second of progress is
	// allowed.
	EXPECT_LT(offset, 22050 + 44100);
	// The other world is deleted in TearDown, so it must stop being the playing world first.
	soundSystemLocal.SetPlayingSoundWorld(world);
}

// Only a sound that was already playing seeks: a fresh start the mixer reaches late (a
// long first frame) still plays its static buffer from the beginning.
TEST_F(SoundSave, AFreshStartReachedLatePlaysFromItsBeginning) {
	StartWorld();
	SetTime(0);
	zxSoundEmitterLocal *e = Emitter();
	e->StartSound(Shader("test/twopart"), 1);
	zxSoundChannel &chan = e->channels[0];
	ASSERT_TRUE(chan.leadinSample->hardwareBuffer);
	// Half a second late, the same distance as in the resume test. Seeking by elapsed time would
	// put the source near sample 22050, far above the limit of 4096 checked below.
	const int late = chan.trigger44kHzTime + 22050;
	SetTime(late);
	soundSystemLocal.SetPlayingSoundWorld(world);
	world->MixLoop(late, 2, soundSystemLocal.finalMixBuffer);
	ASSERT_NE(chan.openalSource, 0u);
	EXPECT_LT(SourceInt(chan.openalSource, AL_SAMPLE_OFFSET), 4096);
}

TEST_F(SoundSave, OlderSavesHaveNoSlowMotionFields) {
	StartWorld();
	ThreeEmitters();
	std::string bytes = Save(world);
	// Cuts off the 6 trailing bytes of slow-motion and suit fields, which gives the shape of a
	// version 16 record.
	bytes.resize(bytes.size() - 6);
	EXPECT_EQ(Reader(bytes, 16).find("cut short"), std::string::npos) << Reader(bytes, 16);
	sessionDouble->saveGameVersion = 16;
	zxSoundWorldLocal *other = OtherWorld();
	// Values other than the defaults are set first, so the checks after the load show that the
	// missing fields are reset and not just left alone.
	other->SetSlowmo(true);
	other->SetSlowmoSpeed(2.0f);
	other->SetEnviroSuit(true);
	Load(other, bytes);
	EXPECT_FALSE(other->slowmoActive);
	EXPECT_EQ(other->slowmoSpeed, 0.0f);
	EXPECT_FALSE(other->enviroSuitActive);
}

TEST_F(SoundSave, BadRecordsEndTheLoadWithAnError) {
	StartWorld();
	ThreeEmitters();
	const std::string good = Save(world);
	// The cases below write at fixed offsets. If the layout moved, they would spoil some other
	// field, so both anchors are checked on the good record first.
	ASSERT_EQ(At<int>(good, FIRST_EMITTER_AT), 1);
	ASSERT_EQ(At<int>(good, FIRST_EMITTER_AT + EMITTER_FIXED), 0) << "the first channel name entry";
	const struct {
		const char *what;
		// Edits a fresh copy of the good record. The name's length follows its 4-byte slot number,
		// hence + 4, and 1 << 19 is the 524288 in the message. The remove status lies 16 bytes
		// before the name list. A cut at 500 falls inside the first emitter, which runs from 68
		// past 954.
		std::function<void(std::string &)> spoil;
		const char *error;
	} cases[] = {
		{ "an emitter under another number", [](std::string &b) { Put(b, FIRST_EMITTER_AT, 5); },
		  "zxSoundWorldLocal::ReadFromSaveGame: index mismatch" },
		{ "channel slot 8", [](std::string &b) { Put(b, FIRST_EMITTER_AT + EMITTER_FIXED, 8); },
		  "zxSoundWorldLocal::ReadFromSaveGame: channel > SOUND_MAX_CHANNELS" },
		{ "more emitters than bytes", [](std::string &b) { Put(b, COUNT_AT, 200000); },
		  "zxSoundWorldLocal::ReadFromSaveGame: sound.save holds a bad emitter count 200000" },
		{ "no emitters at all", [](std::string &b) { Put(b, COUNT_AT, -4); },
		  "zxSoundWorldLocal::ReadFromSaveGame: sound.save holds a bad emitter count -4" },
		{ "a cut record", [](std::string &b) { b.resize(500); },
		  "zxSoundWorldLocal::ReadFromSaveGame: sound.save ends inside the sound world" },
		{ "a name longer than the file",
		  [](std::string &b) { Put(b, FIRST_EMITTER_AT + EMITTER_FIXED + 4, 1 << 19); },
		  "zxSoundWorldLocal::ReadFromSaveGame: sound.save holds a bad string length 524288" },
		{ "a remove status of 7", [](std::string &b) { Put(b, FIRST_EMITTER_AT + EMITTER_FIXED - 16, 7); },
		  "zxSoundWorldLocal::ReadFromSaveGame: sound.save holds a bad remove status 7" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::string bytes = good;
		c.spoil(bytes);
		zxSoundWorldLocal *other = OtherWorld();
		EXPECT_EQ(ErrorOf([&] { Load(other, bytes); }), c.error);
	}
	// The record's channel records are 100 bytes each: eight of them lie between the
	// emitter's timing fields and its distances.
	EXPECT_EQ(EMITTER_FIXED, 4u + 12 + 4 + 24 + 4 + 4 + 8 * CHANNEL_RECORD + 4 + 1 + 4 + 4 + 1 + 4 + 4 + 12);
}

// [SECTION] Demos

namespace {
// The command codes of a recorded stream, each payload skipped by its known size (the
// state through a scratch world).
std::vector<int> Codes(const char *name, zxSoundWorldLocal *scratch) {
	// A wrong payload size would make the next integer read something other than DS_SOUND and end
	// the list early, so a comparison with the full list also checks the sizes. A file that does
	// not open gives an empty list.
	zxDemoFile in;
	std::vector<int> codes;
	if (!in.OpenForReading(name)) {
		return codes;
	}
	int tag = 0;
	while (in.ReadInt(tag) == 4 && tag == DS_SOUND) {
		int code = -1;
		in.ReadInt(code);
		codes.push_back(code);
		std::vector<char> skip(64);
		// Indexed by command code, so the order must follow the SCMD values. The largest entry,
		// 56, has to fit the 64-byte scratch buffer.
		const int sizes[] = { 0, 56, 4, 8, 44, 0, 32, 8, 16 };
		if (code == SCMD_STATE) {
			scratch->ReadFromSaveGame(&in);
		} else if (code == SCMD_START) {
			// A start carries a string of varying length between its fixed parts, so it cannot be
			// skipped by the size table.
			in.Read(skip.data(), 4);
			in.ReadHashString();
			in.Read(skip.data(), 12);
		} else if (code >= 0 && code <= SCMD_FADE) {
			in.Read(skip.data(), sizes[code]);
		}
	}
	return codes;
}
} // namespace

TEST_F(SoundDemo, EmitterCallsAreRecordedAndReplayed) {
	StartWorld();
	// Started before recording begins, so the replay can learn of this emitter from the opening
	// state alone. The one allocated below becomes number 2.
	Emitter()->StartSound(Shader("test/loop"), 1);
	zxDemoFile demo;
	ASSERT_TRUE(demo.OpenForWriting("demos/sound.demo"));
	world->StartWritingDemo(&demo);
	zxSoundEmitter *e = world->AllocSoundEmitter();
	soundShaderParms_t parms = {};
	parms.volume = -3.0f;
	e->UpdateEmitter(zxVec3(64, 32, 0), 3, &parms);
	e->StartSound(Shader("test/tone"), 1, 0.25f);
	e->StartSound(Shader("test/once"), 2);
	// Refused, yet still recorded: the stream holds three starts, and the replay has to refuse
	// this one again by itself.
	EXPECT_EQ(e->StartSound(Shader("test/once"), 3), 0) << "play-once refuses the second";
	e->ModifySound(1, &parms);
	e->FadeSound(1, -10.0f, 1.0f);
	e->StopSound(2);
	world->PlaceListener(zxVec3(0, 0, 0), mat3_identity, 1, 16, "");
	e->Free(false);
	world->StopWritingDemo();
	// Comes after recording has stopped, so it must not reach the demo; the replayed tone is
	// expected to be still triggered.
	e->StopSound(1);
	demo.Close();

	// Reading the stream's codes loads its state into a world, so a separate one is used and the
	// replay world starts untouched.
	zxSoundWorldLocal *scratch = OtherWorld();
	EXPECT_EQ(Codes("demos/sound.demo", scratch),
			  (std::vector<int>{ SCMD_STATE, SCMD_ALLOC_EMITTER, SCMD_UPDATE, SCMD_START, SCMD_START, SCMD_START,
								 SCMD_MODIFY, SCMD_FADE, SCMD_STOP, SCMD_PLACE_LISTENER, SCMD_FREE }));

	zxSoundWorldLocal *replay = OtherWorld();
	zxDemoFile in;
	ASSERT_TRUE(in.OpenForReading("demos/sound.demo"));
	int tag = 0;
	while (in.ReadInt(tag) == 4 && tag == DS_SOUND) {
		replay->ProcessDemoCommand(&in);
	}
	EXPECT_FALSE(replay->IsPaused()) << "the state's world runs on";
	ASSERT_EQ(replay->emitters.Num(), 3);
	EXPECT_EQ(replay->emitters[1]->channels[0].soundShader, Shader("test/loop")) << "from the state";
	const zxSoundEmitterLocal *r = replay->emitters[2];
	EXPECT_EQ(r->origin, zxVec3(64, 32, 0));
	EXPECT_EQ(r->listenerId, 3);
	EXPECT_EQ(r->removeStatus, REMOVE_STATUS_WAITSAMPLEFINISHED);
	const zxSoundChannel &tone = r->channels[0];
	EXPECT_TRUE(tone.triggerState);
	EXPECT_EQ(tone.soundShader, Shader("test/tone"));
	EXPECT_FLOAT_EQ(tone.diversity, 0.25f);
	EXPECT_EQ(tone.channelFade.fadeEndVolume, -10.0f);
	EXPECT_FALSE(r->channels[1].triggerState) << "stopped";
	EXPECT_EQ(TriggeredSlots(r), 1);
}

TEST_F(SoundDemo, UnknownCodesAreSkippedAndBadEmittersAreErrors) {
	StartWorld();
	// Writes bare codes and payloads with no DS_SOUND tag, because ProcessDemoCommand is called
	// after the tag has been read.
	const auto write = [](const std::vector<int> &ints) {
		zxDemoFile out;
		EXPECT_TRUE(out.OpenForWriting("demos/made.demo"));
		for (const int v : ints) {
			out.WriteInt(v);
		}
		out.Close();
	};
	const auto process = [this](int commands) {
		zxDemoFile in;
		EXPECT_TRUE(in.OpenForReading("demos/made.demo"));
		for (int i = 0; i < commands; i++) {
			world->ProcessDemoCommand(&in);
		}
	};
	// 9 and -1 read no payload: the allocation after them is carried out.
	write({ 9, -1, SCMD_ALLOC_EMITTER, 1 });
	process(3);
	ASSERT_EQ(world->emitters.Num(), 2);
	EXPECT_EQ(world->emitters[1]->removeStatus, REMOVE_STATUS_ALIVE);
	world->ProcessDemoCommand(nullptr);

	// The world holds the placeholder and emitter 1 here, so 2 is the next number to allocate: 0
	// is the placeholder's and 3 would leave a gap. The number 9 passes the sign check but lies
	// beyond the list, hence the different message.
	const struct {
		std::vector<int> ints;
		const char *error;
	} cases[] = {
		{ { SCMD_ALLOC_EMITTER, 0 }, "zxSoundWorldLocal::ProcessDemoCommand: bad emitter number" },
		{ { SCMD_ALLOC_EMITTER, 3 }, "zxSoundWorldLocal::ProcessDemoCommand: bad emitter number" },
		{ { SCMD_STOP, 0, 1 }, "zxSoundWorldLocal::ProcessDemoCommand: bad emitter number" },
		{ { SCMD_FADE, -7, 1 }, "zxSoundWorldLocal::ProcessDemoCommand: bad emitter number" },
		{ { SCMD_FREE, 9, 1 }, "zxSoundWorldLocal::EmitterForIndex: 9 > 2" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.ints[0]);
		write(c.ints);
		EXPECT_EQ(ErrorOf([&] { process(1); }), c.error);
	}

	// A state naming 65536 emitters in a stream of unknown length that holds none of them:
	// the list grows only with the records read.
	std::string state = Save(world);
	Put(state, COUNT_AT, 65536);
	// Keeps the 68 bytes up to and including the count, so the stream ends just where the first
	// emitter's index should be.
	state.resize(COUNT_AT + 4);
	{
		zxDemoFile out;
		ASSERT_TRUE(out.OpenForWriting("demos/made.demo"));
		out.WriteInt(SCMD_STATE);
		out.Write(state.data(), static_cast<int>(state.size()));
		out.Close();
	}
	EXPECT_EQ(ErrorOf([&] { process(1); }),
			  "zxSoundWorldLocal::ReadFromSaveGame: demos/made.demo ends inside the sound world");
	EXPECT_LE(world->emitters.Num(), 2);
}

// [SECTION] Capture

TEST_F(SoundCapture, TenStereoBlocksMakeAWaveFileOfTheSoftwareMix) {
	StartWorld();
	world->game44kHz = 0;
	world->AVIOpen("cap/", "shot");
	EXPECT_TRUE(world->IsCapturing());
	EXPECT_TRUE(soundSystemLocal.muted);
	// The listener's own emitter: heard everywhere at the global fraction.
	Emitter(zxVec3(0, 0, 0), world->listenerPrivateId)->StartSound(Shader("test/tone"), 1);
	// Nine steps give ten blocks in the closed file: 10 × 4096 frames × 4 bytes a frame = 163840
	// bytes after the 44-byte header.
	for (int i = 0; i < 9; i++) {
		Block();
	}
	world->AVIClose();
	EXPECT_FALSE(world->IsCapturing());
	EXPECT_FALSE(soundSystemLocal.muted);

	const std::string wave = Saved("cap/shot.wav");
	ASSERT_EQ(wave.size(), 44u + 163840u);
	EXPECT_EQ(wave.substr(0, 4), "RIFF");
	// The RIFF size leaves out the first 8 bytes of the file: 44 + 163840 - 8.
	EXPECT_EQ(At<int>(wave, 4), 163840 + 36);
	EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
	EXPECT_EQ(At<int>(wave, 16), 16);
	EXPECT_EQ(At<short>(wave, 20), 1);
	EXPECT_EQ(At<short>(wave, 22), 2);
	EXPECT_EQ(At<int>(wave, 24), 44100);
	EXPECT_EQ(At<int>(wave, 28), 176400);
	EXPECT_EQ(At<short>(wave, 32), 4);
	EXPECT_EQ(At<short>(wave, 34), 16);
	EXPECT_EQ(wave.substr(36, 4), "data");
	EXPECT_EQ(At<int>(wave, 40), 163840);
	// The two raw files are merged into the wave when capture closes and must be gone afterwards.
	EXPECT_FALSE(SavedExists("cap/channel_left.raw"));
	EXPECT_FALSE(SavedExists("cap/channel_right.raw"));

	// The tone starts a block in; both channels hold its peak × 0.333 (the scale-down) × 0.8
	// (the global fraction).
	const std::string tone = ReadFixture("tone440.wav");
	int tonePeak = 0;
	for (size_t at = 44; at + 2 <= tone.size(); at += 2) {
		tonePeak = std::max(tonePeak, std::abs(At<short>(tone, at)));
	}
	int quietPeak = 0, peakLeft = 0, peakRight = 0;
	for (int frame = 0; frame < 40960; frame++) {
		// Samples alternate left and right, 2 bytes each, so a frame is 4 bytes and the right one
		// starts at 46. The short is widened to int before abs, so -32768 gives 32768 without
		// overflow.
		const int l = std::abs(At<short>(wave, 44 + 4 * frame));
		const int r = std::abs(At<short>(wave, 46 + 4 * frame));
		if (frame < MIXBUFFER_SAMPLES) {
			quietPeak = std::max(quietPeak, std::max(l, r));
		} else {
			peakLeft = std::max(peakLeft, l);
			peakRight = std::max(peakRight, r);
		}
	}
	// For example, a peak of 10000 in the fixture would come out as 10000 × 0.333 × 0.8 = 2664.
	const double expected = tonePeak * 0.333 * 0.8;
	EXPECT_EQ(quietPeak, 0);
	EXPECT_NEAR(peakLeft, expected, expected * 0.02);
	EXPECT_NEAR(peakRight, expected, expected * 0.02);
}

TEST_F(SoundCapture, SixSpeakersKeepTheirRawFilesFromTheFirstWholeBlock) {
	StartWorld();
	Set("s_numberOfSpeakers", "6");
	world->game44kHz = 10000;
	world->AVIOpen("cap6/", "shot");
	// The start is rounded down to a whole block: 10000 lies between 2 × 4096 = 8192 and 12288.
	EXPECT_EQ(world->lastAVI44kHz, 8192);
	// The files were opened for six: the setting changing meanwhile does not matter.
	Set("s_numberOfSpeakers", "2");
	// Takes the clock to 14096. With the close, two blocks from 8192 to 16384 are written, which
	// makes 8192 samples of 2 bytes in each file.
	Block();
	world->AVIClose();
	for (const char *name : { "channel_51_left.raw", "channel_51_right.raw", "channel_51_center.raw",
							  "channel_51_lfe.raw", "channel_51_backleft.raw", "channel_51_backright.raw" }) {
		SCOPED_TRACE(name);
		EXPECT_EQ(Saved(std::string("cap6/") + name).size(), 2u * 8192u);
	}
	EXPECT_FALSE(SavedExists("cap6/shot.wav"));
}

TEST_F(SoundCapture, AWaveThatCannotBeWrittenOrRawFilesThatAreGoneAreErrors) {
	StartWorld();
	world->AVIOpen("bad/", "shot");
	// A directory standing under the wave's name makes opening it for writing fail, while the raw
	// files are still readable.
	std::filesystem::create_directories(decls->fs.Root() + "/save/base/bad/shot.wav");
	EXPECT_EQ(ErrorOf([&] { world->AVIClose(); }), "Couldn't write bad/shot.wav");
	EXPECT_FALSE(world->IsCapturing());
	EXPECT_FALSE(soundSystemLocal.muted) << "unmuted also after the error";

	// Opens a second capture on the same world, which also needs the failed close above to have
	// ended the first one.
	world->AVIOpen("gone/", "shot");
	std::filesystem::remove(decls->fs.Root() + "/save/base/gone/channel_right.raw");
	EXPECT_EQ(ErrorOf([&] { world->AVIClose(); }), "Couldn't open gone/channel_right.raw");
}

} // namespace
