// Bytes as a stream of player commands, read with ReadUserCmdDelta against nothing and
// against the command before, as the server and the client read them. Every command read
// must code again to what it is: written and read back plain and against its base.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/async/NetUsercmd.h"
#include "fuzz/support/FuzzHost.h"

namespace {

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

bool SameCoded(const usercmd_t &a, const usercmd_t &b) {
	return a.gameTime == b.gameTime && a == b && a.mx == b.mx && a.my == b.my;
}

void ReadsBack(const usercmd_t &cmd, const usercmd_t *base) {
	byte buffer[64];
	zxBitMsg msg;
	msg.Init(buffer, sizeof(buffer));
	msg.BeginWriting();
	WriteUserCmdDelta(msg, cmd, base);
	msg.BeginReading();
	usercmd_t back;
	ReadUserCmdDelta(msg, back, base);
	Check(SameCoded(back, cmd));
	Check(back.impulse == 0 && back.flags == 0 && back.sequence == 0 && back.gameFrame == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 16384) {
		return 0;
	}
	zxBitMsg msg;
	msg.Init(static_cast<const byte *>(data), (int)size);
	msg.SetSize((int)size);
	// the first byte picks which commands have a base
	msg.BeginReading();
	const int pattern = msg.ReadByte();
	usercmd_t previous = {};
	bool havePrevious = false;
	for (int i = 0; i < 1024 && msg.GetRemainingReadBits() > 0; i++) {
		const bool withBase = havePrevious && ((pattern >> (i & 7)) & 1) == 0;
		usercmd_t cmd;
		const int before = msg.GetNumBitsRead();
		ReadUserCmdDelta(msg, cmd, withBase ? &previous : nullptr);
		Check(msg.GetReadCount() <= (int)size);
		ReadsBack(cmd, nullptr);
		ReadsBack(cmd, havePrevious ? &previous : nullptr);
		previous = cmd;
		havePrevious = true;
		if (msg.GetNumBitsRead() == before) {
			break;
		}
	}
	return 0;
}
