// The services object handed to the game module, and the saved-game date format.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>

#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "sys/SysLocal.h"
#include "tests/support/VirtualSlot.h"

// Checks the services object against what its callers rely on: the position of each virtual
// method, library names, generated input events, the answers given without an LCD display, and
// date text by language. The slot test matters most when the interface changes, since a separately
// built module calls these methods by position and not by name.
TEST(SysLocal, SlotOrderIsTheGameModules) {
	const long slots[] = {
		VirtualSlot(&zxSys::DebugPrintf), VirtualSlot(&zxSys::DebugVPrintf), VirtualSlot(&zxSys::GetMilliseconds),
		VirtualSlot(&zxSys::GetProcessorId), VirtualSlot(&zxSys::FPU_SetFTZ), VirtualSlot(&zxSys::FPU_SetDAZ),
		VirtualSlot(&zxSys::LockMemory), VirtualSlot(&zxSys::UnlockMemory), VirtualSlot(&zxSys::LGLCD_Init),
		VirtualSlot(&zxSys::LGLCD_Shutdown), VirtualSlot(&zxSys::LGLCD_Valid), VirtualSlot(&zxSys::LGLCD_UploadImage),
		VirtualSlot(&zxSys::LGLCD_ReadSoftButtons), VirtualSlot(&zxSys::LGLCD_DrawBegin), VirtualSlot(&zxSys::LGLCD_DrawFinish),
		VirtualSlot(&zxSys::LGLCD_DrawRaw), VirtualSlot(&zxSys::LGLCD_DrawText), VirtualSlot(&zxSys::LGLCD_DrawShape),
		VirtualSlot(&zxSys::DLL_Load), VirtualSlot(&zxSys::DLL_GetProcAddress), VirtualSlot(&zxSys::DLL_Unload),
		VirtualSlot(&zxSys::DLL_GetFileName), VirtualSlot(&zxSys::GenerateMouseButtonEvent),
		VirtualSlot(&zxSys::GenerateMouseMoveEvent), VirtualSlot(&zxSys::OpenURL), VirtualSlot(&zxSys::StartProcess),
	};
	// DebugPrintf must be slot 0 and StartProcess slot 25. A virtual method added ahead of any of
	// these shifts all that follow.
	for (long i = 0; i < (long)(sizeof(slots) / sizeof(slots[0])); i++) {
		EXPECT_EQ(slots[i], i);
	}
}

TEST(SysLocal, DLLFileName) {
	char name[64];
	sysLocal.DLL_GetFileName("gamex86_64", name, sizeof(name));
	EXPECT_STREQ(name, "gamex86_64.so");
	// Cut to the room given, terminator included.
	char small[6];
	// Six bytes hold five characters and the terminator, so "gamex86_64.so" becomes "gamex".
	sysLocal.DLL_GetFileName("gamex86_64", small, sizeof(small));
	EXPECT_STREQ(small, "gamex");
}

TEST(SysLocal, GeneratedEventsAreNotQueued) {
	// Buttons count from 1, so 2 gives K_MOUSE2, and evValue2 is 1 for a press and 0 for a
	// release.
	const sysEvent_t button = sysLocal.GenerateMouseButtonEvent(2, true);
	EXPECT_EQ(button.evType, SE_KEY);
	EXPECT_EQ(button.evValue, K_MOUSE2);
	EXPECT_EQ(button.evValue2, 1);
	EXPECT_EQ(button.evPtrLength, 0);
	EXPECT_EQ(button.evPtr, nullptr);
	EXPECT_EQ(sysLocal.GenerateMouseButtonEvent(1, false).evValue2, 0);

	const sysEvent_t move = sysLocal.GenerateMouseMoveEvent(-3, 7);
	EXPECT_EQ(move.evType, SE_MOUSE);
	EXPECT_EQ(move.evValue, -3);
	EXPECT_EQ(move.evValue2, 7);
	EXPECT_EQ(move.evPtr, nullptr);
}

TEST(SysLocal, NoLCDDisplay) {
	zxSys *s = &sysLocal;
	EXPECT_FALSE(s->LGLCD_Init());
	EXPECT_FALSE(s->LGLCD_Valid());
	DWORD buttons = 0x1234;
	EXPECT_FALSE(s->LGLCD_ReadSoftButtons(&buttons));
	// A failed read leaves the caller's value as it was. The memory locking calls, by contrast,
	// report success.
	EXPECT_EQ(buttons, 0x1234u);
	EXPECT_TRUE(s->LockMemory(&buttons, 4));
	EXPECT_TRUE(s->UnlockMemory(&buttons, 4));
}

// Takes a calendar year and a month from 1, while struct tm counts years from 1900 and months from
// 0. With tm_isdst at -1, mktime works out daylight saving itself, so the expected hours hold in
// any time zone.
static time_t LocalTime(int year, int month, int day, int hour, int minute) {
	struct tm t = {};
	t.tm_year = year - 1900;
	t.tm_mon = month - 1;
	t.tm_mday = day;
	t.tm_hour = hour;
	t.tm_min = minute;
	t.tm_isdst = -1;
	return mktime(&t);
}

TEST(SysLocal, TimeStampToStr) {
	struct Case {
		const char *lang;
		int hour, minute;
		const char *expected;
	};
	// English puts the month first and uses a 12-hour clock, where 0:30 becomes 12:30am and 12:00
	// is pm. German puts the day first and keeps 24 hours. The capitalised "English" shows that
	// case does not matter in the name.
	const Case cases[] = {
		{ "english", 14, 7, "03/05/2024\t02:07pm" },
		{ "english", 0, 30, "03/05/2024\t12:30am" },
		{ "english", 12, 0, "03/05/2024\t12:00pm" },
		{ "English", 11, 59, "03/05/2024\t11:59am" },
		{ "german", 14, 7, "05/03/2024\t14:07" },
		{ "german", 0, 30, "05/03/2024\t00:30" },
	};
	for (const Case &c : cases) {
		cvarSystem->SetCVarString("sys_lang", c.lang);
		EXPECT_STREQ(Sys_TimeStampToStr(LocalTime(2024, 3, 5, c.hour, c.minute)), c.expected) << c.lang << " " << c.hour;
	}
	// The language is a global setting, so later tests get English back.
	cvarSystem->SetCVarString("sys_lang", "english");
}
