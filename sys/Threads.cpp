// Numbered critical sections and trigger events on SDL mutexes and condition variables,
// the registry of named threads, and the millisecond clock.

#include <SDL.h>

#include "framework/Common.h"
#include "sys/Sys.h"
#include "sys/posix/Posix.h"

static const int MAX_THREADS = 10;

static SDL_mutex *mutex[MAX_CRITICAL_SECTIONS];
static SDL_cond *cond[MAX_TRIGGER_EVENTS];
// Guarded by CRITICAL_SECTION_SYS. signaled: a trigger raised while nobody waited, kept for
// the next wait; waiting: threads asleep on the event; wakeups: triggers handed to them and
// not yet taken (each wakes one waiter, whatever wakes first).
static bool signaled[MAX_TRIGGER_EVENTS];
static int waiting[MAX_TRIGGER_EVENTS];
static int wakeups[MAX_TRIGGER_EVENTS];

// Guarded by CRITICAL_SECTION_ZERO.
static xthreadInfo *thread[MAX_THREADS];
static int thread_count;

static bool mainThreadIDset;
static SDL_threadID mainThreadID;

static SDL_mutex *SectionMutex(int index) {
	return index >= 0 && index < MAX_CRITICAL_SECTIONS ? mutex[index] : nullptr;
}

void Sys_InitThreads() {
	mainThreadID = SDL_ThreadID();
	mainThreadIDset = true;

	for (int i = 0; i < MAX_CRITICAL_SECTIONS; i++) {
		mutex[i] = SDL_CreateMutex();
		if (!mutex[i]) {
			Sys_Printf("ERROR: SDL_CreateMutex failed\n");
			return;
		}
	}
	for (int i = 0; i < MAX_TRIGGER_EVENTS; i++) {
		cond[i] = SDL_CreateCond();
		if (!cond[i]) {
			Sys_Printf("ERROR: SDL_CreateCond failed\n");
			return;
		}
		signaled[i] = false;
		waiting[i] = 0;
		wakeups[i] = 0;
	}
	for (int i = 0; i < MAX_THREADS; i++) {
		thread[i] = nullptr;
	}
	thread_count = 0;
}

void Sys_ShutdownThreads() {
	for (int i = 0; i < thread_count; i++) {
		Sys_Printf("WARNING: Thread '%s' still running\n", thread[i]->name);
		thread[i] = nullptr;
	}
	thread_count = 0;
	for (int i = 0; i < MAX_TRIGGER_EVENTS; i++) {
		SDL_DestroyCond(cond[i]);
		cond[i] = nullptr;
		signaled[i] = false;
		waiting[i] = 0;
		wakeups[i] = 0;
	}
	for (int i = 0; i < MAX_CRITICAL_SECTIONS; i++) {
		SDL_DestroyMutex(mutex[i]);
		mutex[i] = nullptr;
	}
}

void Sys_EnterCriticalSection(int index) {
	SDL_mutex *m = SectionMutex(index);
	if (!m || SDL_LockMutex(m) != 0) {
		common->Error("ERROR: SDL_LockMutex failed\n");
	}
}

void Sys_LeaveCriticalSection(int index) {
	SDL_mutex *m = SectionMutex(index);
	if (!m || SDL_UnlockMutex(m) != 0) {
		common->Error("ERROR: SDL_UnlockMutex failed\n");
	}
}

void Sys_WaitForEvent(int index) {
	if (index < 0 || index >= MAX_TRIGGER_EVENTS || !cond[index]) {
		common->Error("ERROR: SDL_CondWait failed\n");
	}
	Sys_EnterCriticalSection(CRITICAL_SECTION_SYS);
	if (signaled[index]) {
		signaled[index] = false;
	} else {
		waiting[index]++;
		// A wake-up without a trigger for it (spurious) waits again.
		while (wakeups[index] == 0) {
			if (SDL_CondWait(cond[index], mutex[CRITICAL_SECTION_SYS]) != 0) {
				waiting[index]--;
				SDL_UnlockMutex(mutex[CRITICAL_SECTION_SYS]);
				common->Error("ERROR: SDL_CondWait failed\n");
			}
		}
		wakeups[index]--;
		waiting[index]--;
	}
	Sys_LeaveCriticalSection(CRITICAL_SECTION_SYS);
}

void Sys_TriggerEvent(int index) {
	if (index < 0 || index >= MAX_TRIGGER_EVENTS || !cond[index]) {
		common->Error("ERROR: SDL_CondSignal failed\n");
	}
	Sys_EnterCriticalSection(CRITICAL_SECTION_SYS);
	if (waiting[index] > wakeups[index]) {
		wakeups[index]++;
		if (SDL_CondSignal(cond[index]) != 0) {
			SDL_UnlockMutex(mutex[CRITICAL_SECTION_SYS]);
			common->Error("ERROR: SDL_CondSignal failed\n");
		}
	} else {
		// Nobody left to wake: kept until the next wait; several collapse into one.
		signaled[index] = true;
	}
	Sys_LeaveCriticalSection(CRITICAL_SECTION_SYS);
}

int Sys_EventWaiters(int index) {
	if (index < 0 || index >= MAX_TRIGGER_EVENTS || !cond[index]) {
		return 0;
	}
	Sys_EnterCriticalSection(CRITICAL_SECTION_SYS);
	const int asleep = waiting[index] - wakeups[index];
	Sys_LeaveCriticalSection(CRITICAL_SECTION_SYS);
	return asleep;
}

namespace {

// SDL learns a new thread's identifier only once that thread runs, so the creator waits
// for the thread to report it.
struct threadStart_t {
	xthread_t function;
	void *parms;
	SDL_sem *started;
	SDL_threadID id;
};

int ThreadStart(void *parm) {
	threadStart_t *start = static_cast<threadStart_t *>(parm);
	const xthread_t function = start->function;
	void *const parms = start->parms;
	start->id = SDL_ThreadID();
	// The creator's record is gone once this is posted.
	SDL_SemPost(start->started);
	Posix_InitThreadCrashStack();
	const int result = function(parms);
	Posix_ShutdownThreadCrashStack();
	return result;
}

} // namespace

void Sys_CreateThread(xthread_t function, void *parms, xthreadInfo &info, const char *name) {
	Sys_EnterCriticalSection();
	threadStart_t start = { function, parms, SDL_CreateSemaphore(0), 0 };
	SDL_Thread *t = start.started ? SDL_CreateThread(ThreadStart, name, &start) : nullptr;
	if (!t) {
		SDL_DestroySemaphore(start.started);
		Sys_LeaveCriticalSection();
		common->Error("ERROR: SDL_thread for '%s' failed\n", name);
	}
	SDL_SemWait(start.started);
	SDL_DestroySemaphore(start.started);
	info.name = name;
	info.threadHandle = t;
	info.threadId = start.id;
	if (thread_count < MAX_THREADS) {
		thread[thread_count++] = &info;
	} else {
		// The thread runs all the same; only its name is not known.
		common->DWarning("MAX_THREADS reached\n");
	}
	Sys_LeaveCriticalSection();
}

void Sys_DestroyThread(xthreadInfo &info) {
	if (!info.threadHandle) {
		return;
	}
	// Outside section 0: the ending thread may still need it.
	SDL_WaitThread(info.threadHandle, nullptr);

	Sys_EnterCriticalSection();
	for (int i = 0; i < thread_count; i++) {
		if (thread[i] == &info) {
			for (int j = i + 1; j < thread_count; j++) {
				thread[j - 1] = thread[j];
			}
			thread[--thread_count] = nullptr;
			break;
		}
	}
	Sys_LeaveCriticalSection();

	info.name = nullptr;
	info.threadHandle = nullptr;
	info.threadId = 0;
}

const char *Sys_GetThreadName(int *index) {
	const char *name = "main";
	int slot = -1;
	Sys_EnterCriticalSection();
	const SDL_threadID id = SDL_ThreadID();
	for (int i = 0; i < thread_count; i++) {
		if (thread[i]->threadId == id) {
			name = thread[i]->name;
			slot = i;
			break;
		}
	}
	Sys_LeaveCriticalSection();
	if (index) {
		*index = slot;
	}
	return name;
}

bool Sys_IsMainThread() {
	return !mainThreadIDset || SDL_ThreadID() == mainThreadID;
}

void Sys_Sleep(int msec) {
	SDL_Delay(msec > 0 ? (Uint32)msec : 0);
}

unsigned int Sys_Milliseconds() {
	return SDL_GetTicks();
}
