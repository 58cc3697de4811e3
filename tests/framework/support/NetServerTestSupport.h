#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_NETSERVERTESTSUPPORT_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_NETSERVERTESTSUPPORT_H

// The running server on the box map over 127.0.0.1, with the test's clock: the server's
// socket wait only polls and moves the clock on by the time it would have waited, so a
// frame lasts exactly until the next game frame is due. Test clients (NetTestClient) play
// against it; the game module records what the server asks of it.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "tests/framework/support/NetServerPeer.h"
#include "tests/framework/support/SessionTestSupport.h"
#include "tests/support/NetTestClient.h"

namespace netServerTest {

inline unsigned int now = 1000;
inline unsigned int Clock() {
	return now;
}
// Each timeout the server waited with, in order.
inline std::vector<int> waits;
// Datagrams handed to the server's wait before anything of its port.
inline std::deque<std::vector<byte>> injected;
inline netadr_t injectedFrom = {};

inline bool Wait(zxPort &port, netadr_t &from, void *data, int &size, int maxSize, int timeout) {
	waits.push_back(timeout);
	if (!injected.empty()) {
		const std::vector<byte> d = injected.front();
		injected.pop_front();
		memcpy(data, d.data(), d.size() < static_cast<size_t>(maxSize) ? d.size() : static_cast<size_t>(maxSize));
		size = static_cast<int>(d.size());
		from = injectedFrom;
		return true;
	}
	if (port.GetPacket(from, data, size, maxSize)) {
		return true;
	}
	// A wait of 0 still lets a millisecond pass; a negative one only polls.
	now += timeout > 0 ? timeout : (timeout == 0 ? 1 : 0);
	return false;
}

// A dedicated server of the box map on a free port of 127.0.0.1, without heartbeats; false
// when no port is free.
inline bool UseBoxOnAFreePort() {
	cvarSystem->SetCVarString("net_ip", "127.0.0.1");
	zxPort probe;
	if (!probe.InitForPort(0)) {
		return false;
	}
	cvarSystem->SetCVarInteger("net_port", probe.GetPort());
	probe.Close();
	cvarSystem->SetCVarString("si_map", "box", CVAR_SERVERINFO);
	// Declared as the game module declares it: a setting of the server, not a cheat.
	cvarSystem->SetCVarString("si_gameType", "deathmatch", CVAR_SERVERINFO);
	// The module's default player limit: an earlier test may have left the variable empty.
	cvarSystem->SetCVarString("si_maxPlayers", "4", CVAR_SERVERINFO);
	// Nothing an earlier test left in the command buffer runs in this one.
	cmdSystem->ExecuteCommandBuffer();
	cvarSystem->SetCVarBool("net_LANServer", true);
	cvarSystem->SetCVarInteger("net_serverDedicated", 1);
	return true;
}

inline void ForgetBox() {
	cvarSystem->SetCVarInteger("net_serverDedicated", 0);
	cvarSystem->SetCVarBool("net_LANServer", false);
	cvarSystem->SetCVarInteger("net_port", 0);
	cvarSystem->SetCVarString("si_map", "");
}

} // namespace netServerTest

// The recording module with the server's calls of the running game noted, a snapshot of
// snapshotBytes bytes and the visibility the test sets.
class zxServerGame : public zxRecordingGame {
public:
	unsigned int visible = 0;
	int snapshotBytes = 4;
	bool applySnapshot = false;
	std::unique_ptr<zxDict> userInfoReply;

	zxServerGame() { recordFrames = false; }
	const zxDict *SetUserInfo(int clientNum, const zxDict &, bool isClient, bool canModify) override {
		Note("SetUserInfo " + std::to_string(clientNum));
		return userInfoReply.get();
	}
	void ServerClientBegin(int clientNum) override { Note("ServerClientBegin " + std::to_string(clientNum)); }
	void ServerWriteInitialReliableMessages(int clientNum) override {
		Note("ServerWriteInitialReliableMessages " + std::to_string(clientNum));
	}
	void ServerWriteSnapshot(int clientNum, int sequence, zxBitMsg &msg, byte *clientInPVS, int num) override {
		for (int i = 0; i < snapshotBytes; i++) {
			// Varied bytes, so that the channel's compression leaves the size as it is.
			msg.WriteByte((i * 37 + sequence) & 255 ? (i * 37 + sequence) & 255 : 1);
		}
		for (int i = 0; i < num / 8; i++) {
			clientInPVS[i] = static_cast<byte>(visible >> (8 * i));
		}
	}
	bool ServerApplySnapshot(int clientNum, int sequence) override {
		Note("ServerApplySnapshot " + std::to_string(clientNum) + " " + std::to_string(sequence));
		return applySnapshot;
	}
	void ServerProcessReliableMessage(int clientNum, const zxBitMsg &msg) override {
		Note("ServerProcessReliableMessage " + std::to_string(clientNum) + " " + std::to_string(msg.GetRemaingData()));
	}
};

// The server's ground over a session test: Base is the session test with the recording
// module (its map files made here) or one that loaded our game module with the box room.
template <class Base>
class zxNetServerTestOf : public Base {
protected:
	zxAsyncServer &server = zxAsyncNetwork::server;
	zxServerGame serverGame;
	netadr_t serverAdr = {};
	std::vector<std::unique_ptr<zxNetTestClient>> clients;
	// False when Base brought its own game module and map.
	bool recordingGame = true;

	void SetUp() override {
		Base::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			zxAsyncNetwork::Init();
		}
		if (recordingGame) {
			game = &serverGame;
			this->Start({ { "maps/box.map", "{ \"classname\" \"worldspawn\" }\n" }, { "maps/box.proc", MINIMAL_PROC } });
		}
		ASSERT_TRUE(netServerTest::UseBoxOnAFreePort());
		NetFreeEverySlot(server);
		netServerTest::now = 1000;
		netServerTest::waits.clear();
		netServerTest::injected.clear();
		server.milliseconds = netServerTest::Clock;
		server.waitForPacket = netServerTest::Wait;
		this->Clear();
	}
	void TearDown() override {
		clients.clear();
		server.Kill();
		NetFreeEverySlot(server);
		server.ClosePort();
		server.milliseconds = nullptr;
		server.waitForPacket = nullptr;
		netServerTest::ForgetBox();
		const std::pair<const char *, int> defaults[] = { { "net_verbose", 0 },
														  { "net_serverSnapshotDelay", 50 },
														  { "net_serverMaxClientRate", 16000 },
														  { "net_serverMaxUsercmdRelay", 5 },
														  { "net_serverZombieTimeout", 5 },
														  { "net_serverClientTimeout", 40 } };
		for (const auto &d : defaults) {
			cvarSystem->SetCVarInteger(d.first, d.second);
		}
		zxAsyncNetwork::idleServer.SetBool(false);
		if (recordingGame) {
			game = &this->module;
		}
		Base::TearDown();
	}

	void SpawnBox() {
		server.Spawn();
		ASSERT_TRUE(server.IsActive()) << this->Printed();
		Sys_StringToNetAdr("127.0.0.1", &serverAdr, false);
		serverAdr.port = static_cast<unsigned short>(server.GetPort());
		netServerTest::injectedFrom = serverAdr;
	}
	// One frame of the server: it ends when the next game frame has run.
	void Frame() {
		server.RunFrame();
		for (auto &c : clients) {
			c->time = server.ServerTime();
		}
	}
	// Frames until the server's clock has moved on by msec.
	void RunFor(int msec) {
		const int until = server.ServerTime() + msec;
		while (server.ServerTime() < until) {
			Frame();
		}
	}
	// A client connected in a slot, not yet in game.
	zxNetTestClient &Join(int clientId, int rate = 0) {
		clients.push_back(std::make_unique<zxNetTestClient>());
		zxNetTestClient &c = *clients.back();
		EXPECT_TRUE(c.Open());
		c.pump = [this] { server.ProcessConnectionLessMessages(); };
		c.time = server.ServerTime();
		EXPECT_TRUE(c.Connect(serverAdr, clientId, rate, declManager->GetChecksum())) << this->Printed();
		c.pump = [this] { Frame(); };
		return c;
	}
	// A client in game: its first message of the current game enters it.
	zxNetTestClient &Enter(int clientId, int rate = 0) {
		zxNetTestClient &c = Join(clientId, rate);
		c.SendEmpty();
		Frame();
		EXPECT_EQ(server.Client(c.clientNum).clientState, SCS_INGAME);
		return c;
	}
	bool Has(const std::string &text) const { return this->Printed().find(text) != std::string::npos; }
};

using zxNetServerTest = zxNetServerTestOf<zxSessionTest>;

#endif
