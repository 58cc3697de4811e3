#ifndef NORV_FRAMEWORK_ASYNC_NETUSERCMD_H
#define NORV_FRAMEWORK_ASYNC_NETUSERCMD_H

// Player commands on the wire, and the rules for filling in a missing one. The coding
// carries gameTime, buttons, mx, my, the three moves and the three angles; gameFrame,
// duplicateCount, impulse, flags and sequence never travel and read as 0.

#include "framework/UsercmdGen.h"
#include "zxlib/BitMsg.h"

// 144 bits without base; against a base a change bit per field and gameTime as an integer
// counter (14 bits for a command equal to its base).
void WriteUserCmdDelta(zxBitMsg &msg, const usercmd_t &cmd, const usercmd_t *base);
void ReadUserCmdDelta(const zxBitMsg &msg, usercmd_t &cmd, const usercmd_t *base);

// When currentUserCmd is not later than previousUserCmd it becomes a repeat of it for the
// given frame and time and true is returned; a long run of repeats lets go of the attack
// button and slows the moves down.
bool DuplicateUsercmd(const usercmd_t &previousUserCmd, usercmd_t &currentUserCmd, int frame, int time);

// Buttons, moves or angles differ; mouse, impulse, flags, sequence and times do not count.
bool UsercmdInputChanged(const usercmd_t &previousUserCmd, const usercmd_t &currentUserCmd);

#endif
