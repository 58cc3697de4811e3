#include "framework/async/NetUsercmd.h"

#include <cstring>

// Repeats beyond this many let go of the attack button and halve the moves.
static const int MAX_DUPLICATES_AT_FULL_INPUT = 25;

// The most bits a command takes against a base: the counter's 5 and 32, nine change bits
// and every field.
static const int MAX_DELTA_BITS = 5 + 32 + 9 + 8 + 16 + 16 + 8 + 8 + 8 + 16 * 3;

// Commands against a base go through a local bit accumulator, 32 bits at a time straight
// into the message's bytes (the caller made sure of the room): field by field the change
// bits cost a message call each, which made the delta stream slower to code than the plain
// one. The bytes are the ones the message's writer gives for the same bits, the bits below
// the start in its first byte kept.
class zxUsercmdBitWriter {
public:
	explicit zxUsercmdBitWriter(zxBitMsg &msg) : msg(msg) {
		const int pos = msg.GetNumBitsWritten();
		at = msg.GetData() + (pos >> 3);
		count = pos & 7;
		acc = count ? at[0] : 0;
	}
	void Put(uint32_t value, int bits) {
		acc |= (uint64_t)(bits == 32 ? value : value & ((1u << bits) - 1)) << count;
		count += bits;
		if (count >= 32) {
			const uint32_t low = (uint32_t)acc;
			memcpy(at, &low, sizeof(low));
			at += 4;
			acc >>= 32;
			count -= 32;
		}
	}
	void Delta(int oldValue, int newValue, int bits) {
		if (oldValue == newValue) {
			Put(0, 1);
			return;
		}
		Put(1, 1);
		Put((uint32_t)newValue, bits);
	}
	void Counter(int oldValue, int newValue) {
		const uint32_t x = (uint32_t)oldValue ^ (uint32_t)newValue;
		const int i = x ? 32 - __builtin_clz(x) : 0;
		if (i >= 31) {
			Put(31, 5);
			Put((uint32_t)newValue, 32);
			return;
		}
		Put((uint32_t)i, 5);
		if (i > 0) {
			Put((uint32_t)newValue, i);
		}
	}
	void Flush() {
		for (int k = 0; k < count; k += 8) {
			*at++ = (byte)(acc >> k);
		}
		const int end = (int)(at - msg.GetData());
		msg.RestoreWriteState(end, count & 7);
	}

private:
	zxBitMsg &msg;
	byte *at;
	uint64_t acc;
	int count;
};

// Commands against a base with all their bits in the message: each field's bits are taken
// from a window of the bytes loaded 8 at a time at the bit position (at least 57 bits, more
// than any field takes): a field at a time through the message cost a call per change bit.
class zxUsercmdBitPeeker {
public:
	zxUsercmdBitPeeker(const byte *data, int pos) : pos(pos), data(data) {}
	int Delta(int oldValue, int bits) {
		Need(1 + bits);
		const bool changed = (window & 1) != 0;
		const int value = (int)((uint32_t)(window >> 1) & ((1u << bits) - 1));
		Take(changed ? 1 + bits : 1);
		return changed ? value : oldValue;
	}
	int Counter(int oldValue) {
		Need(5);
		const int i = (int)(window & 31);
		Take(5);
		if (i == 0) {
			return oldValue;
		}
		// 31 stands for the whole 32 bits.
		const int bits = i == 31 ? 32 : i;
		Need(bits);
		const uint32_t mask = i == 31 ? 0xFFFFFFFFu : (1u << i) - 1;
		const uint32_t value = (uint32_t)window & mask;
		Take(bits);
		return i == 31 ? (int)value : (int)(value | ((uint32_t)oldValue & ~mask));
	}
	int pos;

private:
	const byte *data;
	uint64_t window = 0; // the next bits, from pos on
	int inWindow = 0;
	void Need(int bits) {
		if (inWindow < bits) {
			memcpy(&window, data + (pos >> 3), sizeof(window));
			window >>= pos & 7;
			inWindow = 64 - (pos & 7);
		}
	}
	void Take(int bits) {
		window >>= bits;
		inWindow -= bits;
		pos += bits;
	}
};

// The bytes a command against a base may reach from its first, and the 8-byte load beyond.
static const int PEEK_BYTES = (MAX_DELTA_BITS + 7) / 8 + 8 + 1;

void WriteUserCmdDelta(zxBitMsg &msg, const usercmd_t &cmd, const usercmd_t *base) {
	if (base && msg.GetData() && msg.GetRemainingWriteBits() >= MAX_DELTA_BITS) {
		zxUsercmdBitWriter w(msg);
		w.Counter(base->gameTime, cmd.gameTime);
		w.Delta(base->buttons, cmd.buttons, 8);
		w.Delta(base->mx, cmd.mx, 16);
		w.Delta(base->my, cmd.my, 16);
		w.Delta(base->forwardmove, cmd.forwardmove, 8);
		w.Delta(base->rightmove, cmd.rightmove, 8);
		w.Delta(base->upmove, cmd.upmove, 8);
		w.Delta(base->angles[0], cmd.angles[0], 16);
		w.Delta(base->angles[1], cmd.angles[1], 16);
		w.Delta(base->angles[2], cmd.angles[2], 16);
		w.Flush();
		return;
	}
	// near the end of the message: field by field, so that an overflow is the message's
	if (base) {
		msg.WriteDeltaIntCounter(base->gameTime, cmd.gameTime);
		msg.WriteDeltaByte(base->buttons, cmd.buttons);
		msg.WriteDeltaShort(base->mx, cmd.mx);
		msg.WriteDeltaShort(base->my, cmd.my);
		msg.WriteDeltaChar(base->forwardmove, cmd.forwardmove);
		msg.WriteDeltaChar(base->rightmove, cmd.rightmove);
		msg.WriteDeltaChar(base->upmove, cmd.upmove);
		msg.WriteDeltaShort(base->angles[0], cmd.angles[0]);
		msg.WriteDeltaShort(base->angles[1], cmd.angles[1]);
		msg.WriteDeltaShort(base->angles[2], cmd.angles[2]);
		return;
	}
	msg.WriteInt(cmd.gameTime);
	msg.WriteByte(cmd.buttons);
	msg.WriteShort(cmd.mx);
	msg.WriteShort(cmd.my);
	msg.WriteChar(cmd.forwardmove);
	msg.WriteChar(cmd.rightmove);
	msg.WriteChar(cmd.upmove);
	msg.WriteShort(cmd.angles[0]);
	msg.WriteShort(cmd.angles[1]);
	msg.WriteShort(cmd.angles[2]);
}

void ReadUserCmdDelta(const zxBitMsg &msg, usercmd_t &cmd, const usercmd_t *base) {
	// base may be cmd itself: read against a copy then. Otherwise its fields are read where
	// they are: a whole copy of a command just stored field by field waits for every store.
	usercmd_t copy;
	const usercmd_t zero = {};
	if (base == &cmd) {
		copy = cmd;
	}
	const usercmd_t &b = base == &cmd ? copy : base ? *base : zero;
	memset(&cmd, 0, sizeof(cmd));
	if (base && msg.GetRemainingReadBits() >= MAX_DELTA_BITS) {
		const int pos = msg.GetNumBitsRead();
		const int first = pos >> 3;
		const byte *bytes = msg.GetData() + first;
		byte tail[PEEK_BYTES];
		if (first + PEEK_BYTES > msg.GetSize()) {
			// Near the end: the same bits from a copy padded with zeros, none of which the
			// command reaches.
			memset(tail, 0, sizeof(tail));
			memcpy(tail, bytes, (size_t)(msg.GetSize() - first));
			bytes = tail;
		}
		zxUsercmdBitPeeker r(bytes, pos & 7);
		cmd.gameTime = r.Counter(b.gameTime);
		cmd.buttons = (uint8_t)r.Delta(b.buttons, 8);
		cmd.mx = (int16_t)r.Delta((uint16_t)b.mx, 16);
		cmd.my = (int16_t)r.Delta((uint16_t)b.my, 16);
		cmd.forwardmove = (int8_t)r.Delta((uint8_t)b.forwardmove, 8);
		cmd.rightmove = (int8_t)r.Delta((uint8_t)b.rightmove, 8);
		cmd.upmove = (int8_t)r.Delta((uint8_t)b.upmove, 8);
		cmd.angles[0] = (int16_t)r.Delta((uint16_t)b.angles[0], 16);
		cmd.angles[1] = (int16_t)r.Delta((uint16_t)b.angles[1], 16);
		cmd.angles[2] = (int16_t)r.Delta((uint16_t)b.angles[2], 16);
		const int end = first * 8 + r.pos;
		msg.RestoreReadState((end + 7) >> 3, end & 7);
		return;
	}
	// the last bits of the data: field by field, so that a short command reads as the
	// message reads past its end
	if (base) {
		cmd.gameTime = msg.ReadDeltaIntCounter(b.gameTime);
		cmd.buttons = (uint8_t)msg.ReadDeltaByte(b.buttons);
		cmd.mx = (int16_t)msg.ReadDeltaShort(b.mx);
		cmd.my = (int16_t)msg.ReadDeltaShort(b.my);
		cmd.forwardmove = (int8_t)msg.ReadDeltaChar(b.forwardmove);
		cmd.rightmove = (int8_t)msg.ReadDeltaChar(b.rightmove);
		cmd.upmove = (int8_t)msg.ReadDeltaChar(b.upmove);
		cmd.angles[0] = (int16_t)msg.ReadDeltaShort(b.angles[0]);
		cmd.angles[1] = (int16_t)msg.ReadDeltaShort(b.angles[1]);
		cmd.angles[2] = (int16_t)msg.ReadDeltaShort(b.angles[2]);
		return;
	}
	cmd.gameTime = msg.ReadInt();
	cmd.buttons = (uint8_t)msg.ReadByte();
	cmd.mx = (int16_t)msg.ReadShort();
	cmd.my = (int16_t)msg.ReadShort();
	cmd.forwardmove = (int8_t)msg.ReadChar();
	cmd.rightmove = (int8_t)msg.ReadChar();
	cmd.upmove = (int8_t)msg.ReadChar();
	cmd.angles[0] = (int16_t)msg.ReadShort();
	cmd.angles[1] = (int16_t)msg.ReadShort();
	cmd.angles[2] = (int16_t)msg.ReadShort();
}

// Halves a move of magnitude 3 or more, rounding towards minus infinity as a shift does.
static int8_t SlowMove(int8_t move) {
	if (move > 2 || move < -2) {
		return (int8_t)(move >> 1);
	}
	return move;
}

bool DuplicateUsercmd(const usercmd_t &previousUserCmd, usercmd_t &currentUserCmd, int frame, int time) {
	if (currentUserCmd.gameTime > previousUserCmd.gameTime) {
		return false;
	}
	currentUserCmd = previousUserCmd;
	currentUserCmd.gameFrame = frame;
	currentUserCmd.gameTime = time;
	currentUserCmd.duplicateCount = previousUserCmd.duplicateCount + 1;
	if (currentUserCmd.duplicateCount > MAX_DUPLICATES_AT_FULL_INPUT) {
		currentUserCmd.buttons &= (uint8_t)~BUTTON_ATTACK;
		currentUserCmd.forwardmove = SlowMove(currentUserCmd.forwardmove);
		currentUserCmd.rightmove = SlowMove(currentUserCmd.rightmove);
		currentUserCmd.upmove = SlowMove(currentUserCmd.upmove);
	}
	return true;
}

bool UsercmdInputChanged(const usercmd_t &previousUserCmd, const usercmd_t &currentUserCmd) {
	return previousUserCmd.buttons != currentUserCmd.buttons ||
		   previousUserCmd.forwardmove != currentUserCmd.forwardmove ||
		   previousUserCmd.rightmove != currentUserCmd.rightmove ||
		   previousUserCmd.upmove != currentUserCmd.upmove ||
		   previousUserCmd.angles[0] != currentUserCmd.angles[0] ||
		   previousUserCmd.angles[1] != currentUserCmd.angles[1] ||
		   previousUserCmd.angles[2] != currentUserCmd.angles[2];
}
