// The asynchronous tic on a clock the test moves: tic lengths at each time scale, stalls,
// the sound work of each mode, the statistics ring and the timer's re-arm delay; the real
// timer's rate and its stop, which waits for a callback in progress; and the frame that an
// error drops.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/CVarSystem.h"
#include "framework/StandIns.h"
#include "sys/Sys.h"
#include "tests/framework/support/FrameworkTest.h"
#include "zxlib/Lib.h"

namespace {

unsigned int fakeNow;

unsigned int FakeClock() {
	return fakeNow;
}

class zxCountingSound : public zxSoundSystem {
public:
	int AsyncUpdate(int time) override {
		updates++;
		return 0;
	}
	int AsyncUpdateWrite(int time) override {
		writes++;
		return 0;
	}
	int updates = 0;
	int writes = 0;
};

class AsyncTicTest : public zxFrameworkTest {
protected:
	void SetUp() override {
		zxFrameworkTest::SetUp();
		// The tic's lock.
		Sys_InitThreads();
		savedClock = zxCommonLocalTestAccess::AsyncClock();
		savedSound = soundSystem;
		zxCommonLocalTestAccess::AsyncClock() = FakeClock;
		zxCommonLocalTestAccess::LastTicMsec() = 0;
		soundSystem = &sound;
		fakeNow = 100000;
	}
	void TearDown() override {
		zxCommonLocalTestAccess::AsyncClock() = savedClock;
		soundSystem = savedSound;
		Sys_ShutdownThreads();
		// All three default to 1.
		for (const char *name : { "timescale", "com_preciseTic", "com_asyncSound" }) {
			cvarSystem->SetCVarString(name, "1");
		}
		zxFrameworkTest::TearDown();
	}
	// Tics run by one timer callback at the current fake time.
	int Callback() {
		const int before = com_ticNumber;
		commonLocal.Async();
		return com_ticNumber - before;
	}

	zxCountingSound sound;

private:
	unsigned int (*savedClock)() = nullptr;
	zxSoundSystem *savedSound = nullptr;
};

} // namespace

TEST_F(AsyncTicTest, FirstCallbackRunsOneTic) {
	EXPECT_EQ(Callback(), 1);
	EXPECT_EQ(Callback(), 0);
	EXPECT_EQ(commonLocal.NextTicDelay(), 16u);
}

TEST_F(AsyncTicTest, TicLengthFollowsTheTimeScale) {
	const struct {
		const char *timescale;
		int length;
	} cases[] = { { "1", 16 }, { "0.5", 32 }, { "10", 1 }, { "0.1", 160 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.timescale);
		cvarSystem->SetCVarString("timescale", c.timescale);
		zxCommonLocalTestAccess::LastTicMsec() = static_cast<int>(fakeNow);
		EXPECT_EQ(commonLocal.NextTicDelay(), static_cast<unsigned int>(c.length));
		fakeNow += c.length - 1;
		EXPECT_EQ(Callback(), 0);
		EXPECT_EQ(commonLocal.NextTicDelay(), 1u);
		fakeNow += 1;
		EXPECT_EQ(Callback(), 1);
		// Due again one tic length after the last, not sooner and not in a burst.
		EXPECT_EQ(commonLocal.NextTicDelay(), static_cast<unsigned int>(c.length));
		const asyncStats_t &last = com_asyncStats[(com_ticNumber - 1) & (MAX_ASYNC_STATS - 1)];
		EXPECT_EQ(last.milliseconds, static_cast<int>(fakeNow));
		EXPECT_EQ(last.timeConsumed, 0);
	}
}

TEST_F(AsyncTicTest, AStallIsCaughtUpByTenTicsOnlyAtNormalTimeScale) {
	const struct {
		const char *timescale;
		const char *precise;
		int tics;
		unsigned int delay; // to the next tic, after the catch-up
	} cases[] = { { "1", "1", 10, 16 }, { "1", "0", 1, 16 }, { "10", "1", 1000, 1 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.timescale) + " precise " + c.precise);
		cvarSystem->SetCVarString("timescale", c.timescale);
		cvarSystem->SetCVarString("com_preciseTic", c.precise);
		zxCommonLocalTestAccess::LastTicMsec() = static_cast<int>(fakeNow);
		fakeNow += 1000;
		EXPECT_EQ(Callback(), c.tics);
		EXPECT_EQ(Callback(), c.precise[0] == '1' ? 0 : 1);
		EXPECT_EQ(commonLocal.NextTicDelay(), c.delay);
	}
}

TEST_F(AsyncTicTest, SoundWorkOfEachMode) {
	const struct {
		const char *mode;
		int updates;
		int writes;
	} cases[] = { { "0", 0, 0 }, { "1", 0, 1 }, { "2", 1, 0 }, { "3", 0, 1 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.mode);
		cvarSystem->SetCVarString("com_asyncSound", c.mode);
		sound.updates = sound.writes = 0;
		commonLocal.SingleAsyncTic();
		EXPECT_EQ(sound.updates, c.updates);
		EXPECT_EQ(sound.writes, c.writes);
	}
}

TEST_F(AsyncTicTest, StatisticsRingHoldsEachTicsTimes) {
	cvarSystem->SetCVarString("com_preciseTic", "0");
	Callback();
	for (int i = 0; i < 3; i++) {
		fakeNow += 20;
		Callback();
		const asyncStats_t &stat = com_asyncStats[(com_ticNumber - 1) & (MAX_ASYNC_STATS - 1)];
		EXPECT_EQ(stat.milliseconds, static_cast<int>(fakeNow));
		EXPECT_EQ(stat.deltaMsec, 20);
	}
}

TEST_F(AsyncTicTest, TheRealTimerRunsSixtyTwoAndAHalfTicsASecond) {
	zxCommonLocalTestAccess::AsyncClock() = Sys_Milliseconds;
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
	const int firstTic = com_ticNumber;
	const unsigned int start = Sys_Milliseconds();
	ASSERT_TRUE(zxCommonLocalTestAccess::StartTicTimer());
	SDL_Delay(2500);
	zxCommonLocalTestAccess::StopTicTimer();
	const unsigned int elapsed = Sys_Milliseconds() - start;
	SDL_QuitSubSystem(SDL_INIT_TIMER);
	// Counted, not timed: the tics over the clock's own elapsed time, 62.5 a second; a busy
	// machine may lose some to the catch-up limit, never gain any.
	const double rate = (com_ticNumber - firstTic) * 1000.0 / elapsed;
	EXPECT_GT(rate, 50.0);
	EXPECT_LT(rate, 64.0);
	EXPECT_EQ(sound.writes, com_ticNumber - firstTic);
}

namespace {
// A clock that holds the timer's first callback inside its first reading, outside the tic's
// lock, until the test lets it go; it counts every reading.
std::atomic<bool> holding;
std::atomic<bool> released;
std::atomic<bool> readingReturned;
std::atomic<int> readings;

unsigned int HoldingClock() {
	readings++;
	if (holding.exchange(false)) {
		while (!released) {
			SDL_Delay(1);
		}
		readingReturned = true;
	}
	return Sys_Milliseconds();
}
} // namespace

TEST_F(AsyncTicTest, NothingOfTheCallbackRunsOnceTheStopReturns) {
	zxCommonLocalTestAccess::AsyncClock() = HoldingClock;
	holding = true;
	released = false;
	readingReturned = false;
	readings = 0;
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
	ASSERT_TRUE(zxCommonLocalTestAccess::StartTicTimer());
	for (int i = 0; i < 10000 && holding; i++) {
		SDL_Delay(1);
	}
	ASSERT_FALSE(holding) << "the timer never called back";
	bool returnedBeforeTheCallbackEnded = true;
	int readingsAtStop = 0;
	std::thread stopper([&] {
		zxCommonLocalTestAccess::StopTicTimer();
		returnedBeforeTheCallbackEnded = !readingReturned;
		readingsAtStop = readings;
	});
	// Long enough for a stop that does not wait to have returned.
	SDL_Delay(100);
	released = true;
	stopper.join();
	EXPECT_FALSE(returnedBeforeTheCallbackEnded);
	SDL_Delay(50);
	EXPECT_EQ(readings, readingsAtStop);
	SDL_QuitSubSystem(SDL_INIT_TIMER);
}

namespace {
void DropTheFrame(const zxCmdArgs &) {
	throw zxException("dropped");
}
} // namespace

TEST_F(AsyncTicTest, ADroppedFrameIsNotCounted) {
	cmdSystem->AddCommand("test_dropFrame", DropTheFrame, CMD_FL_SYSTEM, "");
	const int frame = com_frameNumber;
	commonLocal.Frame();
	EXPECT_EQ(com_frameNumber, frame + 1);
	EXPECT_EQ(zxLib::frameNumber, frame + 1);
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "test_dropFrame\n");
	commonLocal.Frame();
	EXPECT_EQ(com_frameNumber, frame + 1);
	commonLocal.Frame();
	EXPECT_EQ(com_frameNumber, frame + 2);
	EXPECT_EQ(com_frameTime, com_ticNumber * 16);
	cmdSystem->RemoveCommand("test_dropFrame");
}

namespace {
// A session whose game frame fails once: the error drops that frame only.
class zxFailingSession : public zxSession {
public:
	void Frame() override {
		if (fail) {
			fail = false;
			throw zxException("dropped in the game frame");
		}
	}
	void UpdateScreen(bool) override { screens++; }
	bool fail = false;
	int screens = 0;
};
} // namespace

TEST_F(AsyncTicTest, AnErrorInTheSessionFrameKeepsTheFrameNumber) {
	zxFailingSession failing;
	session = &failing;
	const int frame = com_frameNumber;
	failing.fail = true;
	commonLocal.Frame();
	EXPECT_EQ(com_frameNumber, frame);
	EXPECT_EQ(failing.screens, 0); // the rest of the frame is left undone
	commonLocal.Frame();
	EXPECT_EQ(com_frameNumber, frame + 1);
	EXPECT_EQ(failing.screens, 1);
	session = nullptr;
}
