// Our game module behind the server: a test client that walks forward sees its player move
// in the snapshots it reads, and "listPlayers" tells where the player is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ServicesLocal.h"
#include "tests/framework/support/NetServerTestSupport.h"
#include "tests/framework/support/SessionGameModuleTestSupport.h"
#include "zxlib/CmdArgs.h"

namespace {

class NetSnapshot : public zxNetServerTestOf<zxSessionGameModuleTest> {
protected:
	NetSnapshot() { recordingGame = false; }
	void SetUp() override {
		zxNetServerTestOf<zxSessionGameModuleTest>::SetUp();
		// The buffered commands run here: the ones the session and the module registered.
		buffer.onBuffer = [this](const char *text) { RunBuffered(text); };
	}
	void RunBuffered(const char *text) {
		zxCmdArgs args;
		args.TokenizeString(text, false);
		for (const auto &e : buffer.added) {
			if (args.Argc() > 0 && zxStr::Icmp(e.name.c_str(), args.Argv(0)) == 0) {
				e.function(args);
				return;
			}
		}
		// The session's own were registered before the fixture took the command system over.
		CmdSystem_Local()->BufferCommandText(CMD_EXEC_NOW, text);
	}
};

TEST_F(NetSnapshot, TheTestClientsPlayerMovesInItsSnapshotsWhileItWalksForward) {
	SpawnBox();
	zxNetTestClient &c = Enter(1);
	const int slot = c.clientNum;
	// Half a second at a full forward move: the room faces the player 256 units of floor.
	for (int i = 0; i < 32; i++) {
		usercmd_t cmd;
		memset(&cmd, 0, sizeof(cmd));
		cmd.gameTime = server.GameTime() + USERCMD_MSEC;
		cmd.forwardmove = 127;
		c.SendUsercmds(&cmd, 1, server.GameFrame());
		Frame();
		c.Receive();
	}
	ASSERT_GE(c.snapshots.size(), 2u);
	auto playerOf = [slot](const zxNetTestSnapshot &s) {
		for (const zxNetTestPlayer &p : s.players) {
			if (p.slot == slot) {
				return p;
			}
		}
		ADD_FAILURE() << "no player " << slot << " in snapshot " << s.header.sequence;
		return zxNetTestPlayer();
	};
	const zxNetTestPlayer first = playerOf(c.snapshots.front());
	const zxNetTestPlayer last = playerOf(c.snapshots.back());
	EXPECT_EQ(c.snapshots.back().players.size(), 1u);
	// It faces +y: it walks that way and no other.
	EXPECT_GT(last.origin[1] - first.origin[1], 100.0f);
	EXPECT_NEAR(last.origin[0], first.origin[0], 1.0f);
	EXPECT_GT(last.velocity[1], 100.0f);
	EXPECT_NEAR(last.angles[1], 90.0f, 0.5f);

	Clear();
	RunBuffered("listPlayers");
	EXPECT_TRUE(Has(va("client %d: origin ", slot))) << Printed();
}

} // namespace
