// Subtitles from the shaders' lines to the session, the subtitle list command and the level
// image of the last mix.

#include <cstring>
#include <string>
#include <vector>

#include "tests/sound/SoundWorldFixture.h"
#include "tests/support/SessionDouble.h"

namespace {

// Runs the sound world with subtitles switched on and a session double to receive them. The tests
// play both sides by hand: MixingSideAt expires and queues lines for a given sound time, and Frame
// passes the queue on to the session.
class zxSubtitleTest : public zxSoundWorldTest {
protected:
	// Held by pointer so that it can be made after the base fixture is up and dropped after the
	// base fixture is down.
	std::unique_ptr<zxSessionDouble> sessionDouble;

	void SetUp() override {
		zxSoundWorldTest::SetUp();
		sessionDouble = std::make_unique<zxSessionDouble>();
		// soundSystemLocal is shared by the tests, so lines left from an earlier one would shift
		// the indices and counts checked here.
		soundSystemLocal.FreeSubtitles();
		Set("g_subtitles", "1");
	}
	void TearDown() override {
		Set("g_subtitles", "0");
		// Queue entries point at lines of the subtitle table, so the queues are emptied before
		// FreeSubtitles clears that table.
		soundSystemLocal.ClearSubtitleQueues();
		zxSoundWorldTest::TearDown();
		soundSystemLocal.FreeSubtitles();
		sessionDouble.reset();
	}

	// Starts the shader on a new emitter and makes its channel audible; the start time.
	zxSoundChannel &Play(const char *shader, zxSoundEmitterLocal *e = nullptr) {
		e = e ? e : Emitter();
		e->StartSound(Shader(shader), 1);
		// Looks for a channel that is both triggered and playing this shader, because an emitter
		// may have other channels in use.
		for (zxSoundChannel &c : e->channels) {
			if (c.triggerState && c.soundShader == Shader(shader)) {
				// A channel with a last volume of 0 queues no subtitles. No mix runs here to set
				// the volume, so it is set by hand.
				c.lastVolume = 1.0f;
				return c;
			}
		}
		// Marks the test as failed but still returns a channel, since a reference has to refer to
		// something.
		ADD_FAILURE() << shader << " did not start";
		return e->channels[0];
	}
	// The mixing side's work at sound time t: expiry, then queueing.
	void MixingSideAt(int t) {
		SetTime(t);
		// A null entry asks only for expiry, while a non-null one is added to the queue. Expiring
		// first means that a line that has ended is gone before the next one is queued.
		soundSystemLocal.SFB_HandleSubtitle(true, nullptr);
		soundSystemLocal.SB_SetupSubtitle();
	}
	// The texts in queue order, read through the entries' pointers into the subtitle table.
	std::vector<std::string> Queue() const {
		std::vector<std::string> texts;
		for (const auto &q : soundSystemLocal.sb_subtitleQueue) {
			texts.push_back(q.subtitle->subText.c_str());
		}
		return texts;
	}
	// One game frame: lets the sound system report to the session, then takes the calls recorded
	// so far, so that the next Frame sees new ones only.
	std::vector<std::string> Frame() {
		soundSystemLocal.SF_ShowSubtitle();
		return sessionDouble->TakeCalls();
	}
};

class SoundSubtitles : public zxSubtitleTest {};

// [SECTION] The table

TEST_F(SoundSubtitles, ShaderLinesFillTheTableAndRedefiningALineKeepsItsPlace) {
	StartWorld();
	const zxSoundShader *sub = Shader("test/sub");
	const int index = sub->parms.subIndex;
	ASSERT_GE(index, 0);
	// Names are looked up without regard to letter case, so this finds the shader's list instead
	// of making a second one.
	EXPECT_EQ(soundSystemLocal.GetSubtitleIndex("TEST/SUB"), index);
	const soundSubtitleList_s *list = soundSystemLocal.GetSubtitleList(index);
	ASSERT_NE(list, nullptr);
	ASSERT_EQ(list->subList.Num(), 2);
	EXPECT_STREQ(list->subList[1]->subText.c_str(), "second");
	EXPECT_FLOAT_EQ(list->subList[1]->subTime, 2.5f);

	const soundSubtitle_s *first = list->subList[0];
	soundSystemLocal.SetSubtitleData(index, 0, "first again", 0.5f, 0);
	ASSERT_EQ(list->subList.Num(), 2);
	// The line is rewritten in place and stays the same object. Queue entries keep a pointer to
	// it, so replacing the object would leave them pointing at a dead line.
	EXPECT_EQ(list->subList[0], first);
	EXPECT_STREQ(first->subText.c_str(), "first again");
	EXPECT_FLOAT_EQ(first->subTime, 0.5f);

	// Outside the table nothing is found and nothing is written.
	EXPECT_EQ(soundSystemLocal.GetSubtitleList(-1), nullptr);
	// An index equal to the number of lists is the first one past the end.
	EXPECT_EQ(soundSystemLocal.GetSubtitleList(soundSystemLocal.soundSubtitleList.Num()), nullptr);
	EXPECT_EQ(soundSystemLocal.GetSubtitle(index, 7), nullptr);
	soundSystemLocal.SetSubtitleData(99, 0, "lost", 0.0f, 0);
	EXPECT_EQ(soundSystemLocal.GetSubtitle(99, 0), nullptr);
	// A new name gets an empty list of its own.
	const int fresh = soundSystemLocal.GetSubtitleIndex("test/none");
	// Looking up an unknown name adds a list, so GetSubtitleIndex does not tell whether a name
	// existed; an empty list does.
	EXPECT_EQ(soundSystemLocal.GetSubtitleList(fresh)->subList.Num(), 0);
}

TEST_F(SoundSubtitles, ProfanityTagsGoOnlyWhenALineIsFirstDefined) {
	StartWorld();
	const int index = Shader("test/subswear")->parms.subIndex;
	EXPECT_STREQ(soundSystemLocal.GetSubtitle(index, 0)->subText.c_str(), "oh no");
	soundSystemLocal.SetSubtitleData(index, 0, "oh <PROFANITY>dear</PROFANITY>", 0.0f, 0);
	EXPECT_STREQ(soundSystemLocal.GetSubtitle(index, 0)->subText.c_str(), "oh <PROFANITY>dear</PROFANITY>");
}

// [SECTION] Queueing and showing

TEST_F(SoundSubtitles, DueLinesAreQueuedOnceWithTheirEndTimes) {
	StartWorld();
	const zxSoundChannel &chan = Play("test/sub");
	const int start = chan.trigger44kHzTime;
	// Sound times count samples, and the queue's end times count milliseconds at 44 samples each.
	const int startMs = start / 44;
	// The length is converted at the true rate of 44100 samples a second, unlike the start time,
	// so the two conversions must not be swapped.
	const int lengthMs = static_cast<int>(chan.leadinSample->LengthIn44kHzSamples() / 44100.0f * 1000.0f);

	// 44 samples are one millisecond, so this is just before the trigger time.
	MixingSideAt(start - 44);
	EXPECT_TRUE(Queue().empty()) << "nothing before the sound starts";
	MixingSideAt(start + 44100);
	// One mixing block of 4096 samples later the first line is still due; it must not be queued a
	// second time.
	MixingSideAt(start + 44100 + 4096);
	ASSERT_EQ(Queue(), std::vector<std::string>{ "first" });
	// A line lasts until the next one begins: the second line's time is 2.5 seconds, hence 2500 ms
	// after the start.
	EXPECT_EQ(soundSystemLocal.sb_subtitleQueue[0].endTime, startMs + 2500);
	EXPECT_EQ(soundSystemLocal.sb_subtitleQueue[0].subNum, 0);

	MixingSideAt(start + 3 * 44100);
	ASSERT_EQ(Queue(), std::vector<std::string>{ "second" }) << "the first expired at 2.5 s";
	// The last line has no successor, so it ends with the sample itself.
	EXPECT_EQ(soundSystemLocal.sb_subtitleQueue[0].endTime, startMs + lengthMs);
}

TEST_F(SoundSubtitles, TheEdgesOfQueueingAndShowing) {
	StartWorld();
	{
		SCOPED_TRACE("two emitters on one shader queue its line once");
		const zxSoundChannel &a = Play("test/sub");
		Play("test/sub");
		// 441 samples are 10 ms, enough to be inside the line that starts with the sound.
		MixingSideAt(a.trigger44kHzTime + 441);
		EXPECT_EQ(Queue(), std::vector<std::string>{ "first" });
		// Removing the emitters stops them from queueing again, and emptying the queue removes
		// what they already added; the next block needs both.
		world->ClearAllSoundEmitters();
		soundSystemLocal.ClearSubtitleQueues();
	}
	{
		SCOPED_TRACE("a stereo sample of 88200 values lasts one second");
		const zxSoundChannel &c = Play("test/substereo");
		// The length counts the values of both channels, so 88200 values are 44100 per channel and
		// the line ends 1000 ms after the start, not 2000.
		ASSERT_EQ(c.leadinSample->LengthIn44kHzSamples(), 88200);
		MixingSideAt(c.trigger44kHzTime + 441);
		ASSERT_EQ(Queue(), std::vector<std::string>{ "only" });
		EXPECT_EQ(soundSystemLocal.sb_subtitleQueue[0].endTime, c.trigger44kHzTime / 44 + 1000);
		world->ClearAllSoundEmitters();
		soundSystemLocal.ClearSubtitleQueues();
	}
	{
		SCOPED_TRACE("with g_subtitles 0 nothing is queued or shown");
		Set("g_subtitles", "0");
		const zxSoundChannel &c = Play("test/sub");
		MixingSideAt(c.trigger44kHzTime + 441);
		EXPECT_TRUE(Queue().empty());
		EXPECT_TRUE(Frame().empty());
		Set("g_subtitles", "1");
		world->ClearAllSoundEmitters();
	}
	{
		SCOPED_TRACE("a silent channel queues nothing");
		zxSoundChannel &c = Play("test/sub");
		// Undoes the volume of 1 that Play has set, which is the only difference from the cases
		// that do queue a line.
		c.lastVolume = 0.0f;
		MixingSideAt(c.trigger44kHzTime + 441);
		EXPECT_TRUE(Queue().empty());
		world->ClearAllSoundEmitters();
	}
}

TEST_F(SoundSubtitles, TheSessionIsShownTheQueueAndHidesItWhenTheLastLineExpires) {
	StartWorld();
	const zxSoundChannel &c = Play("test/substereo");
	const int start = c.trigger44kHzTime;
	EXPECT_TRUE(Frame().empty()) << "nothing changed yet";
	MixingSideAt(start + 441);
	EXPECT_EQ(Frame(), std::vector<std::string>{ "show subtitles: only" });
	EXPECT_TRUE(Frame().empty()) << "shown once per change";
	// The line lasts 1000 ms and this is 1010 ms after the start, so it expires, and the now empty
	// queue makes the session hide its subtitles.
	MixingSideAt(start + 44100 + 441);
	EXPECT_EQ(Frame(), std::vector<std::string>{ "hide subtitles" });

	// Every queued line reaches the session in queue order: the session keeps the last three.
	const soundSubtitleList_s *list = soundSystemLocal.GetSubtitleList(Shader("test/sub")->parms.subIndex);
	for (int i = 0; i < 4; i++) {
		// An end time of INT_MAX keeps the entry from expiring. The entry is a local that is gone
		// after each turn, so the Frame below relies on the queue holding its values and not its
		// address.
		zxSoundSystemLocal::sb_soundSubtitle_s entry = { 0, i, list->subList[i % 2], INT_MAX };
		soundSystemLocal.SFB_HandleSubtitle(true, &entry);
	}
	EXPECT_EQ(Frame(), std::vector<std::string>{ "show subtitles: first | second | first | second" });
}

// [SECTION] Reports: listSubtitles and the level image

class SoundReports : public zxSubtitleTest {
protected:
	// The pixel at x and row y counted from the top, as RGBA.
	static std::vector<int> Pixel(const cinData_t &c, int x, int y) {
		// Rows are 256 pixels of four bytes with the top row first: x 5, y 95 starts at byte (95 *
		// 256 + 5) * 4 = 97300.
		const unsigned char *p = c.image + (y * 256 + x) * 4;
		return { p[0], p[1], p[2], p[3] };
	}
	// The level bars grow upwards, so row 0 here is image row 127.
	static std::vector<int> FromBottom(const cinData_t &c, int x, int row) { return Pixel(c, x, 127 - row); }
	// Both speakers of the last block at v.
	static void Fill(float left, float right) {
		// The buffer interleaves the speakers, left on even and right on odd indices. This stride
		// of two fits the two-speaker setting only.
		for (int i = 0; i < MIXBUFFER_SAMPLES; i++) {
			soundSystemLocal.finalMixBuffer[2 * i] = left;
			soundSystemLocal.finalMixBuffer[2 * i + 1] = right;
		}
	}
};

TEST_F(SoundReports, ListSubtitlesPrintsEveryListOrTheNamedOne) {
	soundSystemLocal.Init();
	EXPECT_EQ(Run("listSubtitles"), "No subtitle yet.\n");
	const int a = soundSystemLocal.GetSubtitleIndex("test/talk");
	soundSystemLocal.SetSubtitleData(a, 0, "hello", 0.0f, 0);
	soundSystemLocal.SetSubtitleData(a, 3, "there", 1.25f, 3);
	const int b = soundSystemLocal.GetSubtitleIndex("test/other");
	soundSystemLocal.SetSubtitleData(b, 1, "bye", 2.0f, 1);
	// The first number counts from 1 in the order the lists were made, and the lines are counted
	// from 1 within each list. The next column keeps the line's own number, so the gap between 0
	// and 3 stays visible.
	EXPECT_EQ(Run("listSubtitles"), "    1: test/talk\n"
									"\t  1:   0 0.000 hello\n"
									"\t  2:   3 1.250 there\n"
									"    2: test/other\n"
									"\t  1:   1 2.000 bye\n"
									"    2 current total sounds with subtitle\n"
									"    3 current total subtitles\n");
	// The named list keeps its place number, 2, while the totals count just what was printed.
	EXPECT_EQ(Run("listSubtitles TEST/OTHER"), "    2: test/other\n"
											   "\t  1:   1 2.000 bye\n"
											   "    1 current total sounds with subtitle\n"
											   "    1 current total subtitles\n");
}

// Black has alpha 0 and the drawn colours have 255, so comparing with it tells an untouched pixel
// from a painted one.
const std::vector<int> green = { 0, 255, 0, 255 }, dark = { 0, 127, 0, 255 }, black = { 0, 0, 0, 0 };

TEST_F(SoundReports, BeforeTheHardwareStartsTheFrameIsEmpty) {
	// Init without Start sets up the system but not the hardware, which is the state this test
	// needs.
	soundSystemLocal.Init();
	const cinData_t c = soundSystemLocal.ImageForTime(0, false);
	EXPECT_EQ(c.imageWidth, 0);
	EXPECT_EQ(c.imageHeight, 0);
	EXPECT_EQ(c.image, nullptr);
	EXPECT_EQ(soundSystemLocal.graph, nullptr) << "no image was made";
}

TEST_F(SoundReports, LevelBarsAndTheirHeldPeaks) {
	UseFakeClock(1000);
	Start();
	Set("s_meterTopTime", "2000");
	// Peaks are held in the shared sound system, so old ones would otherwise show up in this
	// image.
	soundSystemLocal.meterTops[0] = soundSystemLocal.meterTops[1] = 0;
	// Left at full scale, right silent.
	Fill(32767.0f, 0.0f);
	cinData_t c = soundSystemLocal.ImageForTime(0, false);
	ASSERT_EQ(c.imageWidth, 256);
	ASSERT_EQ(c.imageHeight, 128);
	// The levels checked here match one step for each 256 of sample value: 32767 gives 127 and
	// 16384 gives 64.
	EXPECT_EQ(soundSystemLocal.meterTops[0], 127);
	EXPECT_EQ(FromBottom(c, 0, 0), green);
	EXPECT_EQ(FromBottom(c, 62, 126), green);
	EXPECT_EQ(FromBottom(c, 63, 0), black) << "the bar is 63 wide";
	EXPECT_EQ(FromBottom(c, 10, 127), (std::vector<int>{ 127, 0, 0, 255 })) << "the held peak's marker";
	// Silence still colours the two bottom rows.
	EXPECT_EQ(FromBottom(c, 128, 0), green);
	EXPECT_EQ(FromBottom(c, 128, 1), green);
	EXPECT_EQ(FromBottom(c, 128, 2), black);

	// Quieter now: the peak holds for s_meterTopTime, then falls by 2 a call.
	Fill(16384.0f, 0.0f);
	// The peak was taken at 1000 and holds for 2000 ms, so at 2500 it has not begun to fall.
	SetClock(2500);
	c = soundSystemLocal.ImageForTime(0, false);
	EXPECT_EQ(soundSystemLocal.meterTops[0], 127);
	// One millisecond past 1000 + 2000. Two calls follow, and each lowers the peak by 2: 127, 125,
	// 123.
	SetClock(3001);
	soundSystemLocal.ImageForTime(0, false);
	c = soundSystemLocal.ImageForTime(0, false);
	EXPECT_EQ(soundSystemLocal.meterTops[0], 123);
	EXPECT_EQ(FromBottom(c, 0, 123), (std::vector<int>{ 127, 0, 0, 255 }));
	EXPECT_EQ(FromBottom(c, 0, 65), green) << "level 64 fills rows 0 to 65";
	EXPECT_EQ(FromBottom(c, 0, 66), black);

	// Above 33023 the bar is full and has no marker.
	Fill(40000.0f, 0.0f);
	c = soundSystemLocal.ImageForTime(0, false);
	EXPECT_EQ(soundSystemLocal.meterTops[0], 128);
	EXPECT_EQ(FromBottom(c, 0, 127), green);
}

TEST_F(SoundReports, WaveformColumnsAndHeldBands) {
	UseFakeClock(1000);
	Start();
	// The waveform view keeps one held swing per column in the same array the bars use for their
	// peaks, so all of it is cleared.
	for (int &t : soundSystemLocal.meterTops) {
		t = 0;
	}
	// Each column of 16 frames at 4096 on the left: v = 0.25 × 16 × 4096 / 32768 = 0.5, row
	// 64 + 31; the silent right is on row 64.
	Fill(4096.0f, 0.0f);
	// The second argument selects the waveform instead of the level bars.
	cinData_t c = soundSystemLocal.ImageForTime(0, true);
	ASSERT_EQ(c.imageWidth, 256);
	EXPECT_EQ(Pixel(c, 5, 95), dark) << "the left speaker's colour";
	// Half of the 63 rows on one side of the middle is 31.5, cut down to 31.
	EXPECT_EQ(soundSystemLocal.meterTops[5], 31);
	// The held swing of 31 fills rows 33 to 94 in the colour after the right speaker's.
	const std::vector<int> band = { 127, 0, 0, 255 };
	EXPECT_EQ(Pixel(c, 5, 64), band);
	EXPECT_EQ(Pixel(c, 5, 33), band);
	EXPECT_EQ(Pixel(c, 5, 94), band);
	EXPECT_EQ(Pixel(c, 5, 32), black);

	// A clipped column: row 1 and the most a swing holds.
	Fill(-65536.0f, 0.0f);
	c = soundSystemLocal.ImageForTime(0, true);
	EXPECT_EQ(soundSystemLocal.meterTops[5], 63);
	EXPECT_EQ(Pixel(c, 5, 1), band) << "the band of 63 covers rows 1 to 126";
	// Even the widest band stops at rows 1 and 126, so the image's top and bottom rows stay
	// unpainted.
	EXPECT_EQ(Pixel(c, 5, 127), black);
	EXPECT_EQ(Pixel(c, 5, 0), black);

	// Six speakers have no colour after the last one's: their bands take the first.
	Set("s_numberOfSpeakers", "6");
	for (int &t : soundSystemLocal.meterTops) {
		t = 0;
	}
	// Six interleaved speakers now, so index 5 of each group is the sixth. It gets the 4096 used
	// above and so lands on row 95 again.
	for (int i = 0; i < 6 * MIXBUFFER_SAMPLES; i++) {
		soundSystemLocal.finalMixBuffer[i] = i % 6 == 5 ? 4096.0f : 0.0f;
	}
	c = soundSystemLocal.ImageForTime(0, true);
	EXPECT_EQ(Pixel(c, 5, 95), (std::vector<int>{ 255, 0, 0, 255 })) << "the sixth speaker's colour";
	EXPECT_EQ(Pixel(c, 5, 64), dark);
	EXPECT_EQ(Pixel(c, 5, 33), dark);
	// Back to two speakers, the layout that Fill writes.
	Set("s_numberOfSpeakers", "2");
}

} // namespace
