// Player commands on the wire: what travels and in how many bits, the delta against a base,
// the repeat rule for missing commands and the input comparison.

#include <gtest/gtest.h>

#include <cstring>

#include "framework/async/NetUsercmd.h"

namespace {

// Checks how player commands are packed and unpacked with and without a base, how a missing
// command is filled by repeating the previous one, and which fields count as a change of input.
// Each test starts from the same sample command. The coding tests pass it through the fixture's
// message, which serves both directions and so has to be switched with BeginWriting or
// BeginReading before each use. The repeat and comparison rules are tried directly on commands,
// without the message.
usercmd_t Walking() {
	usercmd_t c = {};
	c.gameTime = 123456;
	c.buttons = BUTTON_ATTACK | BUTTON_RUN;
	// Limits and negative values need the whole width of their field: 32767 fills a signed 16-bit
	// value and -128 a signed 8-bit one, so a field sent in fewer bits would come back changed.
	c.mx = -300;
	c.my = 32767;
	c.forwardmove = 127;
	c.rightmove = -128;
	c.upmove = -3;
	c.angles[0] = -32768;
	c.angles[1] = 1200;
	c.angles[2] = 7;
	return c;
}

// The ten coded fields.
void ExpectSameCoded(const usercmd_t &a, const usercmd_t &b) {
	// gameFrame, duplicateCount, impulse, flags and sequence are left out because they do not
	// travel and read back as 0.
	EXPECT_EQ(a.gameTime, b.gameTime);
	EXPECT_EQ(a.buttons, b.buttons);
	EXPECT_EQ(a.mx, b.mx);
	EXPECT_EQ(a.my, b.my);
	EXPECT_EQ(a.forwardmove, b.forwardmove);
	EXPECT_EQ(a.rightmove, b.rightmove);
	EXPECT_EQ(a.upmove, b.upmove);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(a.angles[i], b.angles[i]) << i;
	}
}

// Gives each test an empty message over its own buffer. A full command takes 144 / 8 = 18 bytes,
// so 1024 leave ample room.
class NetUsercmd : public ::testing::Test {
protected:
	void SetUp() override {
		msg.Init(buffer, sizeof(buffer));
		msg.BeginWriting();
	}
	byte buffer[1024];
	zxBitMsg msg;
};

// Without a base each coded field goes out at full width: gameTime 32 bits, buttons 8, mx and my
// 16 each, the three moves 8 each and the three angles 16 each, so 32 + 8 + 32 + 24 + 48 = 144.
TEST_F(NetUsercmd, PlainRoundTripCarriesTenFieldsIn144Bits) {
	usercmd_t sent = Walking();
	// These five fields are set to something other than 0 so that one which did travel would show
	// in the result.
	sent.gameFrame = 99;
	sent.duplicateCount = 4;
	sent.impulse = 12;
	sent.flags = 0xff;
	sent.sequence = 777;
	WriteUserCmdDelta(msg, sent, nullptr);
	EXPECT_EQ(msg.GetNumBitsWritten(), 144);
	msg.BeginReading();
	usercmd_t got;
	memset(&got, 0x5a, sizeof(got));
	ReadUserCmdDelta(msg, got, nullptr);
	ExpectSameCoded(got, sent);
	// what never travels reads as 0, whatever the reader's command held before
	EXPECT_EQ(got.gameFrame, 0);
	EXPECT_EQ(got.duplicateCount, 0);
	EXPECT_EQ(got.impulse, 0);
	EXPECT_EQ(got.flags, 0);
	EXPECT_EQ(got.sequence, 0);
}

// A delta has a fixed cost of 14 bits even when nothing changed, and they are all 0 then. They
// round up to 2 bytes.
TEST_F(NetUsercmd, AgainstAnEqualBaseTakes14Bits) {
	const usercmd_t cmd = Walking();
	WriteUserCmdDelta(msg, cmd, &cmd);
	EXPECT_EQ(msg.GetNumBitsWritten(), 14);
	EXPECT_EQ(msg.GetSize(), 2);
	EXPECT_EQ(buffer[0], 0);
	EXPECT_EQ(buffer[1], 0);
	msg.BeginReading();
	usercmd_t got = {};
	ReadUserCmdDelta(msg, got, &cmd);
	ExpectSameCoded(got, cmd);
}

// Each row pays the fixed 14 bits plus the field it changes. The others travel at full width, but
// gameTime sends its low bits up to the highest one that differs: 123456 + 16 flips bit 4 alone,
// so 5 bits go out, while -1 differs at the sign bit and takes 32.
TEST_F(NetUsercmd, EachChangedFieldTravelsAgainstItsBase) {
	// field changed, bits written against the base
	struct Row {
		const char *field;
		void (*change)(usercmd_t &);
		int bits;
	} rows[] = {
		{ "gameTime +16", [](usercmd_t &c) { c.gameTime += 16; }, 14 + 5 },
		{ "gameTime sign", [](usercmd_t &c) { c.gameTime = -1; }, 14 + 32 },
		{ "buttons", [](usercmd_t &c) { c.buttons = 0; }, 14 + 8 },
		{ "mx", [](usercmd_t &c) { c.mx = 1; }, 14 + 16 },
		{ "my", [](usercmd_t &c) { c.my = -32768; }, 14 + 16 },
		{ "forwardmove", [](usercmd_t &c) { c.forwardmove = -128; }, 14 + 8 },
		{ "rightmove", [](usercmd_t &c) { c.rightmove = 0; }, 14 + 8 },
		{ "upmove", [](usercmd_t &c) { c.upmove = 127; }, 14 + 8 },
		{ "angles 0", [](usercmd_t &c) { c.angles[0] = 32767; }, 14 + 16 },
		{ "angles 1", [](usercmd_t &c) { c.angles[1] = -1; }, 14 + 16 },
		{ "angles 2", [](usercmd_t &c) { c.angles[2] = 0; }, 14 + 16 },
		{ "impulse only", [](usercmd_t &c) { c.impulse = 3; }, 14 },
	};
	const usercmd_t base = Walking();
	for (const Row &row : rows) {
		SCOPED_TRACE(row.field);
		usercmd_t cmd = base;
		row.change(cmd);
		// Restarts the shared message, so that the bit count is this row's alone.
		msg.BeginWriting();
		WriteUserCmdDelta(msg, cmd, &base);
		EXPECT_EQ(msg.GetNumBitsWritten(), row.bits);
		msg.BeginReading();
		usercmd_t got;
		ReadUserCmdDelta(msg, got, &base);
		ExpectSameCoded(got, cmd);
		EXPECT_EQ(got.impulse, 0);
		// reading over the base itself, as a stream of commands does
		msg.BeginReading();
		// Base and result are one object here, so the reader must use each base value before
		// overwriting it. Clearing the command first would lose the unchanged fields.
		usercmd_t inPlace = base;
		ReadUserCmdDelta(msg, inPlace, &inPlace);
		ExpectSameCoded(inPlace, cmd);
	}
}

// The 18 written bytes are offered again with 0 to 17 of them marked as present. The buffer still
// holds the rest, so the size alone tells the reader where to stop. The read count is checked, not
// the values.
TEST_F(NetUsercmd, ShortDataReadsWithoutHarm) {
	const usercmd_t cmd = Walking();
	WriteUserCmdDelta(msg, cmd, nullptr);
	const int size = msg.GetSize();
	for (int cut = 0; cut < size; cut++) {
		zxBitMsg in;
		in.Init((const byte *)buffer, sizeof(buffer));
		in.SetSize(cut);
		in.BeginReading();
		usercmd_t got;
		ReadUserCmdDelta(in, got, nullptr);
		// The first read has already run out of data, so this one covers reading on past the end
		// with a base.
		ReadUserCmdDelta(in, got, &cmd);
		EXPECT_LE(in.GetReadCount(), cut);
	}
}

// A gameTime later than the previous command's marks a real new command, which is refused with
// false. An equal time counts as missing: the previous command is copied over it with the given
// frame and time, and the repeat count goes up by one.
TEST_F(NetUsercmd, DuplicateRepeatsOnlyACommandThatIsNotLater) {
	usercmd_t previous = Walking();
	previous.gameFrame = 10;
	previous.duplicateCount = 0;
	usercmd_t later = previous;
	later.gameTime += 16;
	later.forwardmove = 5;
	const usercmd_t keep = later;
	EXPECT_FALSE(DuplicateUsercmd(previous, later, 11, 999));
	// Compares the whole struct, so the fields that are not coded must be untouched too.
	EXPECT_EQ(memcmp(&later, &keep, sizeof(later)), 0);

	usercmd_t same = previous;
	same.forwardmove = 0;
	ASSERT_TRUE(DuplicateUsercmd(previous, same, 11, 999));
	EXPECT_EQ(same.gameFrame, 11);
	EXPECT_EQ(same.gameTime, 999);
	EXPECT_EQ(same.duplicateCount, 1);
	EXPECT_EQ(same.forwardmove, previous.forwardmove);
	EXPECT_EQ(same.buttons, previous.buttons);
}

// Input stays whole while the new count is at most 25. From 26 on attack is released and moves are
// halved, rounding down: 127 gives 63 and -3 gives -2, while 2 and -2 stay as they are.
TEST_F(NetUsercmd, LongRunsOfRepeatsReleaseAttackAndHalveMoves) {
	// previous duplicate count, moves before, moves after, attack still held
	struct Row {
		int previousCount;
		int move;
		int after;
		bool attack;
	} rows[] = {
		{ 24, -128, -128, true }, // the 25th repeat is still at full input
		{ 25, -128, -64, false }, // the 26th
		{ 25, -3, -2, false },
		{ 25, 3, 1, false },
		{ 25, 127, 63, false },
		{ 25, 2, 2, false },
		{ 25, -2, -2, false },
		{ 40, 64, 32, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.previousCount << " " << row.move);
		usercmd_t previous = Walking();
		previous.duplicateCount = row.previousCount;
		// The second button shows that attack alone is released.
		previous.buttons = BUTTON_ATTACK | BUTTON_ZOOM;
		previous.forwardmove = previous.rightmove = previous.upmove = (int8_t)row.move;
		usercmd_t cmd = previous;
		ASSERT_TRUE(DuplicateUsercmd(previous, cmd, 1, previous.gameTime));
		EXPECT_EQ(cmd.duplicateCount, row.previousCount + 1);
		EXPECT_EQ(cmd.forwardmove, row.after);
		EXPECT_EQ(cmd.rightmove, row.after);
		EXPECT_EQ(cmd.upmove, row.after);
		EXPECT_EQ((cmd.buttons & BUTTON_ATTACK) != 0, row.attack);
		EXPECT_TRUE(cmd.buttons & BUTTON_ZOOM);
	}
	// each repeat of a run halves again
	usercmd_t cmd = Walking();
	// The count is carried from repeat to repeat, 26 up to 32, so every pass of the loop is past
	// the limit and halves the move until it rests at -2.
	cmd.duplicateCount = 25;
	cmd.forwardmove = -128;
	for (int expected : { -64, -32, -16, -8, -4, -2, -2 }) {
		usercmd_t next = cmd;
		ASSERT_TRUE(DuplicateUsercmd(cmd, next, 0, cmd.gameTime));
		EXPECT_EQ(next.forwardmove, expected);
		cmd = next;
	}
}

// mx and my travel on the wire yet do not count as input here, and neither do times, counters,
// impulse or flags.
TEST_F(NetUsercmd, InputChangedLooksAtButtonsMovesAndAnglesOnly) {
	struct Row {
		const char *field;
		void (*change)(usercmd_t &);
		bool changed;
	} rows[] = {
		{ "buttons", [](usercmd_t &c) { c.buttons ^= BUTTON_ZOOM; }, true },
		{ "forwardmove", [](usercmd_t &c) { c.forwardmove = 1; }, true },
		{ "rightmove", [](usercmd_t &c) { c.rightmove = 1; }, true },
		{ "upmove", [](usercmd_t &c) { c.upmove = 1; }, true },
		{ "angles 0", [](usercmd_t &c) { c.angles[0]++; }, true },
		{ "angles 1", [](usercmd_t &c) { c.angles[1]++; }, true },
		{ "angles 2", [](usercmd_t &c) { c.angles[2]++; }, true },
		{ "mx", [](usercmd_t &c) { c.mx++; }, false },
		{ "my", [](usercmd_t &c) { c.my++; }, false },
		{ "impulse", [](usercmd_t &c) { c.impulse++; }, false },
		{ "flags", [](usercmd_t &c) { c.flags ^= 1; }, false },
		{ "sequence", [](usercmd_t &c) { c.sequence++; }, false },
		{ "gameTime", [](usercmd_t &c) { c.gameTime += 16; }, false },
		{ "gameFrame", [](usercmd_t &c) { c.gameFrame++; }, false },
		{ "duplicateCount", [](usercmd_t &c) { c.duplicateCount++; }, false },
	};
	const usercmd_t base = Walking();
	for (const Row &row : rows) {
		usercmd_t cmd = base;
		row.change(cmd);
		EXPECT_EQ(UsercmdInputChanged(base, cmd), row.changed) << row.field;
	}
}

} // namespace
