// Numbered critical sections, trigger events, the named-thread registry, the clock and
// the processor flags, under real threads.

#include <gtest/gtest.h>

#include <SDL.h>
#include <xmmintrin.h>

#include <atomic>
#include <string>
#include <vector>

#include "sys/Sys.h"
#include "tests/support/TestHost.h"

namespace {

// Runs the engine's thread layer under real threads. The fixture brings up SDL's timer and then
// the thread layer before each test, and takes them down in the reverse order. A test typically
// hands a job on its own stack to a thread function through a void pointer, steers it with atomics
// or trigger events, and calls Sys_DestroyThread, which it relies on to return only after the
// function has ended. Only then does it read the job's plain fields or let the job go out of
// scope. The remaining tests check the processor flags and the floating-point mode.
class ThreadsTest : public ::testing::Test {
protected:
	// The engine starts SDL's timer before any thread reads the clock: SDL sets its clock's
	// base on first use without a lock.
	void SetUp() override {
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
		Sys_InitThreads();
		// Comes after Sys_InitThreads, so that a test looking at errors[0] or counting warnings
		// sees just what it caused itself.
		TestCommon().Reset();
	}
	void TearDown() override {
		Sys_ShutdownThreads();
		SDL_QuitSubSystem(SDL_INIT_TIMER);
	}
};

// Spins (sleeping) until the flag is set; the tests' own hand-shake, apart from the code
// under test.
void AwaitFlag(const std::atomic<bool> &flag) {
	while (!flag.load()) {
		Sys_Sleep(1);
	}
}

// Until that many threads sleep on the event.
void AwaitWaiters(int event, int count) {
	// The count covers threads asleep inside the event, which a "started" flag could not show.
	// There is no time limit: if too few threads ever sleep, the test hangs here.
	while (Sys_EventWaiters(event) < count) {
		Sys_Sleep(1);
	}
}

// One job is shared by all the threads of a test. The section and rounds are only read; the
// counter is a plain long, guarded by nothing but that section.
struct CounterJob {
	int section;
	int rounds;
	long *counter;
};

int CountUnderSection(void *parm) {
	CounterJob *job = static_cast<CounterJob *>(parm);
	for (int i = 0; i < job->rounds; i++) {
		Sys_EnterCriticalSection(job->section);
		// A read, a yield and a write: without the lock the threads lose increments.
		long value = *job->counter;
		// True for i = 0, 64, 128 and so on, which makes 313 yields in 20000 rounds. The yield
		// sits between the read and the write, where another thread could slip in if the lock did
		// not hold.
		if ((i & 63) == 0) {
			Sys_Sleep(0);
		}
		*job->counter = value + 1;
		Sys_LeaveCriticalSection(job->section);
	}
	return 0;
}

} // namespace

TEST_F(ThreadsTest, CriticalSectionsExcludeEachOther) {
	for (int section = CRITICAL_SECTION_ZERO; section <= CRITICAL_SECTION_THREE; section++) {
		long counter = 0;
		CounterJob job = { section, 20000, &counter };
		xthreadInfo infos[4] = {};
		for (xthreadInfo &info : infos) {
			Sys_CreateThread(CountUnderSection, &job, info, "counter");
		}
		// The counter and the job belong to this pass of the loop, so all four threads must be
		// finished before the sum is read and the pass ends.
		for (xthreadInfo &info : infos) {
			Sys_DestroyThread(info);
		}
		EXPECT_EQ(counter, 4 * 20000L) << "section " << section;
	}
}

TEST_F(ThreadsTest, SectionsAreRecursive) {
	// The second enter would block forever on a lock that is not recursive. Each enter needs its
	// own leave; with one missing, the counter thread below could never get in.
	Sys_EnterCriticalSection(CRITICAL_SECTION_ONE);
	Sys_EnterCriticalSection(CRITICAL_SECTION_ONE);
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ONE);
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ONE);
	// Free again: another thread can take it.
	long counter = 0;
	CounterJob job = { CRITICAL_SECTION_ONE, 10, &counter };
	xthreadInfo info = {};
	Sys_CreateThread(CountUnderSection, &job, info, "counter");
	Sys_DestroyThread(info);
	EXPECT_EQ(counter, 10);
}

TEST_F(ThreadsTest, BadSectionRaisesError) {
	// The two indices just outside the valid range, 0 to MAX_CRITICAL_SECTIONS - 1.
	for (int index : { -1, MAX_CRITICAL_SECTIONS }) {
		EXPECT_THROW(Sys_EnterCriticalSection(index), zxException);
		EXPECT_THROW(Sys_LeaveCriticalSection(index), zxException);
	}
	ASSERT_FALSE(TestCommon().errors.empty());
	EXPECT_EQ(TestCommon().errors[0], "ERROR: SDL_LockMutex failed\n");
	EXPECT_THROW(Sys_WaitForEvent(MAX_TRIGGER_EVENTS), zxException);
	EXPECT_THROW(Sys_TriggerEvent(-1), zxException);
}

namespace {

struct WaitJob {
	std::atomic<int> passed{ 0 };
};

// The value of passed tells how far the thread is: 0 before the first wait is over, 1 up to the
// end of the second, 2 when done.
int WaitTwice(void *parm) {
	WaitJob *job = static_cast<WaitJob *>(parm);
	Sys_WaitForEvent(TRIGGER_EVENT_ONE);
	job->passed++;
	Sys_WaitForEvent(TRIGGER_EVENT_ONE);
	job->passed++;
	return 0;
}

} // namespace

TEST_F(ThreadsTest, TriggerWithoutWaiterIsRemembered) {
	// Two triggers with nobody waiting collapse into one.
	Sys_TriggerEvent(TRIGGER_EVENT_ONE);
	Sys_TriggerEvent(TRIGGER_EVENT_ONE);
	WaitJob job;
	xthreadInfo info = {};
	Sys_CreateThread(WaitTwice, &job, info, "waiter");
	// The first wait takes the remembered trigger; the second one sleeps.
	AwaitWaiters(TRIGGER_EVENT_ONE, 1);
	// Had both triggers been kept, the thread would have run through both waits, and AwaitWaiters
	// would never have seen it sleep.
	EXPECT_EQ(job.passed.load(), 1);
	Sys_TriggerEvent(TRIGGER_EVENT_ONE);
	Sys_DestroyThread(info);
	EXPECT_EQ(job.passed.load(), 2);
}

namespace {

const int PING_PONG_ROUNDS = 20000;

// The count is a plain int. It is changed only between the wait for one event and the trigger of
// the other, so the hand-over itself orders the two threads' accesses.
int Pong(void *parm) {
	int *count = static_cast<int *>(parm);
	for (int i = 0; i < PING_PONG_ROUNDS; i++) {
		Sys_WaitForEvent(TRIGGER_EVENT_TWO);
		(*count)++;
		Sys_TriggerEvent(TRIGGER_EVENT_THREE);
	}
	return 0;
}

} // namespace

TEST_F(ThreadsTest, TriggersAreNeverLost) {
	// Each side waits for the other's trigger: one lost trigger stalls the test.
	int count = 0;
	xthreadInfo info = {};
	Sys_CreateThread(Pong, &count, info, "pong");
	for (int i = 0; i < PING_PONG_ROUNDS; i++) {
		Sys_TriggerEvent(TRIGGER_EVENT_TWO);
		Sys_WaitForEvent(TRIGGER_EVENT_THREE);
		ASSERT_EQ(count, i + 1);
	}
	Sys_DestroyThread(info);
}

namespace {

int WaitOnce(void *parm) {
	Sys_WaitForEvent(TRIGGER_EVENT_TWO);
	++*static_cast<std::atomic<int> *>(parm);
	return 0;
}

} // namespace

TEST_F(ThreadsTest, EachTriggerWakesOneOfSeveralWaiters) {
	std::atomic<int> woken{ 0 };
	xthreadInfo infos[2] = {};
	for (xthreadInfo &info : infos) {
		Sys_CreateThread(WaitOnce, &woken, info, "waiter");
	}
	// Both must be asleep before the first trigger. Triggers sent earlier could collapse into one,
	// and the counts below would not hold.
	AwaitWaiters(TRIGGER_EVENT_TWO, 2);
	EXPECT_EQ(woken.load(), 0);
	Sys_TriggerEvent(TRIGGER_EVENT_TWO);
	// Read straight after the trigger, with no pause: the trigger itself has to take the waiter
	// off the count, not the woken thread some time later.
	EXPECT_EQ(Sys_EventWaiters(TRIGGER_EVENT_TWO), 1);
	Sys_TriggerEvent(TRIGGER_EVENT_TWO);
	EXPECT_EQ(Sys_EventWaiters(TRIGGER_EVENT_TWO), 0);
	// Release a waiter a lost trigger left asleep, so that the test ends either way.
	while (woken.load() < 2) {
		// Also reached when nothing was lost but a woken thread has not yet counted itself.
		Sys_TriggerEvent(TRIGGER_EVENT_TWO);
		Sys_Sleep(1);
	}
	for (xthreadInfo &info : infos) {
		Sys_DestroyThread(info);
	}
}

namespace {

// A registered thread that reports its name and slot each time it is asked.
struct NamedThread {
	xthreadInfo info = {};
	std::atomic<int> asked{ 0 };
	std::atomic<int> answered{ 0 };
	std::atomic<bool> quit{ false };
	std::atomic<bool> isMain{ true };
	const char *name = nullptr;
	// Neither a registry slot nor the -1 of an unregistered thread, so a slot that was never
	// filled in shows up. In the same way isMain starts as true and name as null.
	int slot = -2;

	static int Run(void *parm) {
		NamedThread *t = static_cast<NamedThread *>(parm);
		t->isMain = Sys_IsMainThread();
		while (!t->quit.load()) {
			if (t->asked.load() != t->answered.load()) {
				t->name = Sys_GetThreadName(&t->slot);
				// Written last: once the asker sees the new number, the plain fields name and slot
				// are already filled in.
				t->answered = t->asked.load();
			}
			Sys_Sleep(1);
		}
		return 0;
	}

	// Each call raises asked by one and waits for answered to catch up, for example from 0 to 1.
	// It is meant for one asker at a time, since the wait is for exactly that number.
	void Ask() {
		int n = ++asked;
		while (answered.load() != n) {
			Sys_Sleep(1);
		}
	}
};

} // namespace

TEST_F(ThreadsTest, RegistryNamesThreads) {
	NamedThread threads[3];
	const char *names[3] = { "first", "second", "third" };
	for (int i = 0; i < 3; i++) {
		Sys_CreateThread(NamedThread::Run, &threads[i], threads[i].info, names[i]);
	}
	for (int i = 0; i < 3; i++) {
		threads[i].Ask();
		EXPECT_STREQ(threads[i].name, names[i]);
		EXPECT_EQ(threads[i].slot, i);
		EXPECT_FALSE(threads[i].isMain.load());
	}
	// Any value but -1 will do, to show that the call really writes the slot.
	int slot = 7;
	EXPECT_STREQ(Sys_GetThreadName(&slot), "main");
	EXPECT_EQ(slot, -1);
	EXPECT_TRUE(Sys_IsMainThread());

	// Must come before Sys_DestroyThread: Run loops until it sees quit, so waiting for it first
	// would never end.
	threads[0].quit = true;
	Sys_DestroyThread(threads[0].info);
	EXPECT_EQ(threads[0].info.threadHandle, nullptr);
	EXPECT_EQ(threads[0].info.name, nullptr);
	EXPECT_EQ(threads[0].info.threadId, 0u);
	for (int i = 1; i < 3; i++) {
		threads[i].Ask();
		// Removing the first entry closes the gap: "second" moves from slot 1 to 0 and "third"
		// from 2 to 1.
		EXPECT_EQ(threads[i].slot, i - 1) << names[i];
	}
	for (int i = 1; i < 3; i++) {
		threads[i].quit = true;
		Sys_DestroyThread(threads[i].info);
	}
	// A record never started is ignored.
	xthreadInfo never = {};
	Sys_DestroyThread(never);
}

TEST_F(ThreadsTest, AtMostTenThreadsAreRegistered) {
	NamedThread threads[11];
	for (NamedThread &t : threads) {
		Sys_CreateThread(NamedThread::Run, &t, t.info, "worker");
	}
	ASSERT_EQ(TestCommon().dwarnings.size(), 1u);
	EXPECT_EQ(TestCommon().dwarnings[0], "MAX_THREADS reached\n");
	// The eleventh runs all the same, unnamed.
	threads[10].Ask();
	EXPECT_STREQ(threads[10].name, "main");
	EXPECT_EQ(threads[10].slot, -1);
	threads[9].Ask();
	EXPECT_EQ(threads[9].slot, 9);
	for (NamedThread &t : threads) {
		t.quit = true;
		Sys_DestroyThread(t.info);
	}
}

TEST_F(ThreadsTest, ShutdownReportsThreadsStillRegistered) {
	NamedThread t;
	Sys_CreateThread(NamedThread::Run, &t, t.info, "lingering");
	testing::internal::CaptureStdout();
	Sys_ShutdownThreads();
	fflush(stdout);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("WARNING: Thread 'lingering' still running\n"), std::string::npos) << out;
	t.quit = true;
	// The registry is already shut down, so the thread is joined through its SDL handle. It still
	// uses t and has to end before t does.
	SDL_WaitThread(t.info.threadHandle, nullptr);
	// TearDown shuts the layer down once more and needs it running.
	Sys_InitThreads();
}

namespace {

struct ClockJob {
	std::atomic<bool> go{ false };
	bool monotonic = true;
};

int ReadClock(void *parm) {
	ClockJob *job = static_cast<ClockJob *>(parm);
	AwaitFlag(job->go);
	unsigned int last = Sys_Milliseconds();
	for (int i = 0; i < 20000; i++) {
		unsigned int now = Sys_Milliseconds();
		// Equal readings are fine, as many reads fall within one millisecond; only a step back
		// counts.
		if (now < last) {
			job->monotonic = false;
		}
		last = now;
	}
	return 0;
}

} // namespace

TEST_F(ThreadsTest, MillisecondClock) {
	ClockJob jobs[3];
	xthreadInfo infos[3] = {};
	for (int i = 0; i < 3; i++) {
		Sys_CreateThread(ReadClock, &jobs[i], infos[i], "clock");
	}
	for (ClockJob &job : jobs) {
		job.go = true;
	}
	const unsigned int before = Sys_Milliseconds();
	Sys_Sleep(30);
	const unsigned int after = Sys_Milliseconds();
	EXPECT_GT(after, before);
	for (int i = 0; i < 3; i++) {
		Sys_DestroyThread(infos[i]);
		EXPECT_TRUE(jobs[i].monotonic);
	}
}

TEST(ProcessorFlags, ReportsTheProcessorsSIMD) {
	const int id = Sys_GetProcessorId();
	// Every x86-64 processor has MMX, SSE and SSE2.
	EXPECT_EQ(id & 0xD2, 0xD2);
	// Either side may be any non-zero value for "yes", so both are reduced to a bool before they
	// are compared.
	EXPECT_EQ((id & CPUID_SSE3) != 0, __builtin_cpu_supports("sse3") != 0);
	EXPECT_EQ(id & ~(CPUID_GENERIC | CPUID_MMX | CPUID_SSE | CPUID_SSE2 | CPUID_SSE3), 0);
}

namespace {

// The product is about 1e-41, below the smallest normal float (about 1.18e-38) but still a
// denormal. The volatile variables force the multiplication to happen at run time, under the
// calling thread's current mode.
float Denormal() {
	volatile float tiny = 1e-38f;
	volatile float scale = 1e-3f;
	return tiny * scale;
}

struct ModeJob {
	std::atomic<bool> started{ false };
	std::atomic<bool> go{ false };
	unsigned int csr = 0;
	float product = 0.0f;
};

int ReadModes(void *parm) {
	ModeJob *job = static_cast<ModeJob *>(parm);
	job->started = true;
	AwaitFlag(job->go);
	job->csr = _mm_getcsr();
	job->product = Denormal();
	return 0;
}

} // namespace

TEST_F(ThreadsTest, FlushToZeroIsPerThread) {
	const unsigned int saved = _mm_getcsr();
	// Clears flush-to-zero (0x8000) and denormals-are-zero (0x40) in MXCSR, since either one would
	// turn the product into zero.
	_mm_setcsr(saved & ~0x8040u);
	ASSERT_NE(Denormal(), 0.0f);

	ModeJob job;
	xthreadInfo info = {};
	Sys_CreateThread(ReadModes, &job, info, "modes");
	// The thread has to be running before the mode changes here; otherwise the test would not show
	// that a running thread is left alone.
	AwaitFlag(job.started);

	Sys_FPU_SetFTZ(true);
	Sys_FPU_SetFTZ(true);
	EXPECT_EQ(TestCommon().printed, "enabling Flush-To-Zero mode\nFlush-To-Zero mode is already enabled\n");
	EXPECT_EQ(Denormal(), 0.0f);

	// The thread that was already running keeps its own mode.
	job.go = true;
	Sys_DestroyThread(info);
	EXPECT_EQ(job.csr & 0x8000u, 0u);
	EXPECT_NE(job.product, 0.0f);

	TestCommon().Reset();
	Sys_FPU_SetFTZ(false);
	Sys_FPU_SetFTZ(false);
	EXPECT_EQ(TestCommon().printed, "disabling Flush-To-Zero mode\nFlush-To-Zero mode is already disabled\n");
	EXPECT_NE(Denormal(), 0.0f);

	TestCommon().Reset();
	Sys_FPU_SetDAZ(true);
	EXPECT_EQ(TestCommon().printed, "enabling Denormals-Are-Zero mode\n");
	EXPECT_NE(_mm_getcsr() & 0x40u, 0u);
	Sys_FPU_SetDAZ(false);
	EXPECT_EQ(_mm_getcsr() & 0x40u, 0u);
	// The mode belongs to this thread, which goes on to run other tests.
	_mm_setcsr(saved);
}
