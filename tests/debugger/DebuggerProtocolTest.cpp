// The script-debugger server's datagrams bit by bit: field positions, the string rules, the
// numbers it ignores and the senders it drops. Datagrams here are made by hand from the bit
// positions, not by the peer's packer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/debugger/support/DebuggerTest.h"

namespace {

class DebuggerProtocol : public zxDebuggerTest {};

// Bits set one by one at their positions, least significant first.
struct BitField {
	int first;
	int count;
	long long value;
};

std::string Pack(const std::vector<BitField> &fields, int bytes, const std::string &tail = "") {
	std::string out(static_cast<size_t>(bytes), '\0');
	for (const BitField &f : fields) {
		for (int i = 0; i < f.count; i++) {
			if ((f.value >> i) & 1) {
				const int bit = f.first + i;
				out[static_cast<size_t>(bit >> 3)] = static_cast<char>(out[static_cast<size_t>(bit >> 3)] | (1 << (bit & 7)));
			}
		}
	}
	return out + tail;
}

std::string AddBreakpoint(bool onceOnly, int line, int id, const std::string &file) {
	// number 0-15, flag 16, line 17-48, identifier 49-80, the file from byte 11.
	return Pack({ { 0, 16, 4 }, { 16, 1, onceOnly ? 1 : 0 }, { 17, 32, static_cast<unsigned int>(line) },
				  { 49, 32, static_cast<unsigned int>(id) } },
				11, file + '\0');
}

TEST_F(DebuggerProtocol, AddBreakpointFieldsSitWhereTheLayoutSays) {
	Connect();
	edit.codeLines.insert({ "maps/x.script", 70000 });
	edit.statements.push_back({ "maps/x.script", 70000, false });
	// Not code: the echo has the line in bytes 2-5 and the file from byte 6.
	peer.Command("raw " + Hex(AddBreakpoint(false, 0x12345678, 7, "maps/y.script")));
	EXPECT_EQ(peer.NextBytes(), "0500" "78563412" + Hex(std::string("maps/y.script") + '\0'));
	EXPECT_TRUE(edit.Called("IsLineCode maps/y.script 305419896"));
	// Code, once only: it triggers once and is removed.
	peer.Command("raw " + Hex(AddBreakpoint(true, 70000, 7, "maps/x.script")));
	Sync();
	RunGame({ 6, 0, 6 });
	EXPECT_EQ(peer.NextBytes(), "0500" "70110100" + Hex(std::string("maps/x.script") + '\0'));
	EXPECT_EQ(peer.Next(), ScriptList());
	// The break: line from byte 2, file from byte 6.
	EXPECT_EQ(peer.NextBytes(), "0900" "70110100" + Hex(std::string("maps/x.script") + '\0'));
	peer.Send("RESUME");
	EXPECT_EQ(peer.NextBytes(), "0800");
	EXPECT_TRUE(GameFinished());
	// Identifier 7 names the next one.
	peer.Command("raw " + Hex(AddBreakpoint(false, 70000, 7, "maps/x.script")));
	peer.Send("REMOVEBREAKPOINT 7");
	Sync();
	RunGame({ 0, 6 });
	EXPECT_TRUE(GameFinished());
	Sync();
}

TEST_F(DebuggerProtocol, StringsAreSevenBitOutAndPercentFreeIn) {
	struct Case {
		std::string sent;	  // file name bytes as sent
		std::string read;	  // as the server reads it
		std::string written; // as it writes it back
	};
	const std::vector<Case> cases = {
		{ "a%b.script", "a.b.script", "a.b.script" },
		{ "caf\xe9.script", "caf\xe9.script", "caf..script" },
		{ "ab\xff" "cd", "ab", "ab" },
		{ "", "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.read);
		edit.ClearCalls();
		peer.Command("raw " + Hex(AddBreakpoint(false, 9, -1, c.sent)));
		EXPECT_EQ(peer.NextBytes(), "0500" "09000000" + Hex(c.written + '\0'));
		EXPECT_EQ(edit.Calls(), std::vector<std::string>{ "IsLineCode " + c.read + " 9" });
	}
	// A string cut by the end of the datagram ends there.
	peer.Command("raw " + Hex(AddBreakpoint(false, 9, -1, "abc").substr(0, 13)));
	EXPECT_EQ(peer.NextBytes(), "0500" "09000000" + Hex(std::string("ab") + '\0'));
}

TEST_F(DebuggerProtocol, NumbersTheServerDoesNotTakeAreIgnored) {
	Connect();
	const std::vector<std::string> datagrams = {
		Pack({ { 0, 16, 18 } }, 2),		 Pack({ { 0, 16, 0xffff } }, 2), // 18 and -1
		Pack({ { 0, 16, 0x7fff } }, 2),	 Pack({ { 0, 16, 0 } }, 2),		 // DBMSG_UNKNOWN
		Pack({ { 0, 16, 6 } }, 2),		 Pack({ { 0, 16, 8 } }, 2),		 // HITBREAKPOINT, RESUMED
		Pack({ { 0, 16, 10 } }, 6, "x"), // PRINT
		Pack({ { 0, 8, 1 } }, 1),		 // one byte of a number
		Pack({ { 0, 16, 4 } }, 2),		 // a breakpoint without fields
		Pack({ { 0, 16, 5 } }, 3),		 // a removal with a short identifier
		Pack({ { 0, 16, 11 } }, 2),		 // a variable without its fields, not suspended
	};
	for (const std::string &d : datagrams) {
		peer.Command("raw " + Hex(d));
	}
	// The only answer is the echo of the empty breakpoint.
	const std::string echo = peer.Next();
	EXPECT_EQ(echo.rfind("recv REMOVEBREAKPOINT -1", 0), 0u) << echo;
	Sync();
	EXPECT_TRUE(gDebuggerServer->IsConnected());
	EXPECT_FALSE(gDebuggerServer->GameSuspended());
}

TEST_F(DebuggerProtocol, SendersFromOtherAddressesAreDropped) {
	// 127.0.0.2 is neither the loopback address nor the client's.
	peer.Command("sendfrom 127.0.0.2 CONNECT");
	Sync();
	EXPECT_FALSE(gDebuggerServer->IsConnected());
	Connect();
	peer.Command("sendfrom 127.0.0.2 DISCONNECT");
	Sync();
	EXPECT_TRUE(gDebuggerServer->IsConnected());
	// A loopback sender's port does not matter.
	peer.Command("sendfrom 127.0.0.1 DISCONNECT");
	Sync();
	EXPECT_FALSE(gDebuggerServer->IsConnected());
}

} // namespace
