#include "framework/async/NetUsercmd.h"

#include <cstring>

// Repeats beyond this many let go of the attack button and halve the moves.
static const int MAX_DUPLICATES_AT_FULL_INPUT = 25;

void WriteUserCmdDelta(zxBitMsg &msg, const usercmd_t &cmd, const usercmd_t *base) {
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
	// base may be cmd itself: read against a copy
	const usercmd_t b = base ? *base : usercmd_t{};
	memset(&cmd, 0, sizeof(cmd));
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
