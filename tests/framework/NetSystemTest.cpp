// The game module's network interface: its table as the module compiles it, the answers
// while neither side runs, and the forwards to a running server, its own player's reliable
// messages included.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetworkSystem.h"
#include "tests/framework/support/SessionTestSupport.h"
#include "tests/support/NetTestClient.h"
#include "tests/support/VirtualSlot.h"

namespace {

unsigned int fakeNow = 1000;
unsigned int FakeClock() {
	return fakeNow;
}
// The frame's socket wait polls; the time it would have waited passes at once.
bool PollingWait(zxPort &port, netadr_t &from, void *data, int &size, int maxSize, int timeout) {
	if (port.GetPacket(from, data, size, maxSize)) {
		return true;
	}
	fakeNow += timeout > 0 ? timeout : 1;
	return false;
}

// The reliable messages the server hands the game, with the bytes they held.
class zxReliableRecordingGame : public zxRecordingGame {
public:
	struct Received {
		int clientNum;
		std::vector<byte> bytes;
	};
	std::vector<Received> received;
	void ServerProcessReliableMessage(int clientNum, const zxBitMsg &msg) override {
		received.push_back({ clientNum, std::vector<byte>(msg.GetData(), msg.GetData() + msg.GetSize()) });
	}
};

class NetSystem : public zxSessionTest {
protected:
	zxAsyncServer &server = zxAsyncNetwork::server;
	zxReliableRecordingGame recording;
	byte chatData[16] = { 7, 'h', 'i', 0 };
	zxBitMsg chat;

	void SetUp() override {
		zxSessionTest::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			zxAsyncNetwork::Init();
		}
		game = &recording;
		Start({ { "maps/box.map", "{ \"classname\" \"worldspawn\" }\n" }, { "maps/box.proc", MINIMAL_PROC } });
		cvarSystem->SetCVarString("net_ip", "127.0.0.1");
		zxPort probe;
		ASSERT_TRUE(probe.InitForPort(0));
		cvarSystem->SetCVarInteger("net_port", probe.GetPort());
		probe.Close();
		cvarSystem->SetCVarString("si_map", "box", CVAR_SERVERINFO);
		cvarSystem->SetCVarBool("net_LANServer", true);
		server.milliseconds = FakeClock;
		server.waitForPacket = PollingWait;
		chat.Init(chatData, sizeof(chatData));
		chat.SetSize(4);
		Clear();
	}
	void TearDown() override {
		server.Kill();
		server.ClosePort();
		server.milliseconds = nullptr;
		server.waitForPacket = nullptr;
		cvarSystem->SetCVarInteger("net_serverDedicated", 0);
		cvarSystem->SetCVarBool("net_LANServer", false);
		cvarSystem->SetCVarInteger("net_port", 0);
		cvarSystem->SetCVarString("si_map", "");
		game = &module;
		zxSessionTest::TearDown();
	}

	// A listen server (its own player in slot 0) or a dedicated one.
	void Spawn(bool dedicated) {
		cvarSystem->SetCVarInteger("net_serverDedicated", dedicated ? 1 : 0);
		server.Spawn();
		ASSERT_TRUE(server.IsActive()) << Printed();
		Clear();
	}

	// A remote player in game on the running server, served by the server's frame.
	void Join(zxNetTestClient &client) {
		ASSERT_TRUE(client.Open());
		client.pump = [this] { server.RunFrame(); };
		netadr_t adr = {};
		Sys_StringToNetAdr("127.0.0.1", &adr, false);
		adr.port = static_cast<unsigned short>(server.GetPort());
		ASSERT_TRUE(client.Connect(adr, 1, 0, declManager->GetChecksum())) << Printed();
		client.SendEmpty();
		ASSERT_TRUE(client.PumpUntil([&] { return server.IsClientInGame(client.clientNum); })) << Printed();
	}
	// How many game messages carrying the chat bytes the client has read so far.
	int GameMessages(zxNetTestClient &client) {
		client.SendEmpty();
		client.PumpUntil([] { return false; }, 3);
		const std::vector<byte> expected = { SERVER_RELIABLE_MESSAGE_GAME, 7, 'h', 'i', 0 };
		int n = 0;
		for (const std::vector<byte> &m : client.reliables) {
			n += m == expected ? 1 : 0;
		}
		return n;
	}

	// Every statistic of the slot in slot order, then the client's.
	static std::string Read(int clientNum) {
		zxNetworkSystem &n = *networkSystem;
		return zxStr::Format("%d %d %d %d %d %d %g | %d %d %d %d %g", n.ServerGetClientPing(clientNum),
							 n.ServerGetClientPrediction(clientNum), n.ServerGetClientTimeSinceLastPacket(clientNum),
							 n.ServerGetClientTimeSinceLastInput(clientNum), n.ServerGetClientOutgoingRate(clientNum),
							 n.ServerGetClientIncomingRate(clientNum), n.ServerGetClientIncomingPacketLoss(clientNum),
							 n.ClientGetPrediction(), n.ClientGetTimeSinceLastPacket(), n.ClientGetOutgoingRate(),
							 n.ClientGetIncomingRate(), n.ClientGetIncomingPacketLoss())
			.c_str();
	}
};

} // namespace

TEST(NetSystemTable, TheGameModulesSlotOrder) {
	typedef zxNetworkSystem N;
	// The virtual destructor takes slots 0 and 1.
	const long slots[] = { VirtualSlot(&N::ServerSendReliableMessage),
						   VirtualSlot(&N::ServerSendReliableMessageExcluding),
						   VirtualSlot(&N::ServerGetClientPing),
						   VirtualSlot(&N::ServerGetClientPrediction),
						   VirtualSlot(&N::ServerGetClientTimeSinceLastPacket),
						   VirtualSlot(&N::ServerGetClientTimeSinceLastInput),
						   VirtualSlot(&N::ServerGetClientOutgoingRate),
						   VirtualSlot(&N::ServerGetClientIncomingRate),
						   VirtualSlot(&N::ServerGetClientIncomingPacketLoss),
						   VirtualSlot(&N::ClientSendReliableMessage),
						   VirtualSlot(&N::ClientGetPrediction),
						   VirtualSlot(&N::ClientGetTimeSinceLastPacket),
						   VirtualSlot(&N::ClientGetOutgoingRate),
						   VirtualSlot(&N::ClientGetIncomingRate),
						   VirtualSlot(&N::ClientGetIncomingPacketLoss) };
	for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); i++) {
		EXPECT_EQ(slots[i], static_cast<long>(i) + 2) << "operation " << i + 1;
	}
}

TEST_F(NetSystem, WithNeitherSideActiveEverythingAnswersZeroAndNothingIsSent) {
	ASSERT_NE(networkSystem, nullptr);
	ASSERT_FALSE(server.IsActive());
	ASSERT_FALSE(zxAsyncNetwork::client.IsActive());
	// Slot numbers in and out of range alike.
	for (int clientNum : { 0, 5, 31, -1, 32 }) {
		EXPECT_EQ(Read(clientNum), "0 0 0 0 0 0 0 | 0 0 0 0 0") << clientNum;
	}
	networkSystem->ServerSendReliableMessage(0, chat);
	networkSystem->ServerSendReliableMessage(-1, chat);
	networkSystem->ServerSendReliableMessageExcluding(0, chat);
	networkSystem->ClientSendReliableMessage(chat);
	// Not even the server's complaint that it has no local client.
	EXPECT_TRUE(recording.received.empty());
	EXPECT_EQ(Printed(), "");
}

TEST_F(NetSystem, ARunningServerAnswersForItsSlotsWhileTheClientSideStaysZero) {
	Spawn(true);
	// Empty slots and numbers out of range get the server's "not connected" answers, which
	// no inactive side gives.
	for (int clientNum : { 0, 7, 31, -1, 32 }) {
		EXPECT_EQ(Read(clientNum), "99999 99999 99999 99999 -1 -1 0 | 0 0 0 0 0") << clientNum;
	}
}

TEST_F(NetSystem, OnAListenServerTheClientsReliableMessageReachesTheGameAsItsOwnPlayers) {
	Spawn(false);
	ASSERT_EQ(server.GetLocalClientNum(), 0);
	networkSystem->ClientSendReliableMessage(chat);
	ASSERT_EQ(recording.received.size(), 1u);
	EXPECT_EQ(recording.received[0].clientNum, 0);
	EXPECT_EQ(recording.received[0].bytes, std::vector<byte>(chatData, chatData + 4));
	EXPECT_EQ(Printed(), "");

	// Once the game stops, nothing reaches it.
	server.Kill();
	networkSystem->ClientSendReliableMessage(chat);
	EXPECT_EQ(recording.received.size(), 1u);
}

TEST_F(NetSystem, ADedicatedServerHasNoPlayerOfItsOwnToSendFor) {
	Spawn(true);
	networkSystem->ClientSendReliableMessage(chat);
	EXPECT_TRUE(recording.received.empty());
	EXPECT_EQ(Printed(), "LocalClientSendReliableMessage: no local client\n");
}

TEST_F(NetSystem, TheServersGameMessagesReachItsRemotePlayersOnlyWhileItRuns) {
	Spawn(true);
	zxNetTestClient client;
	Join(client);
	const int slot = client.clientNum;
	// The slot's own figures, which neither an idle side nor an empty slot gives.
	EXPECT_GT(networkSystem->ServerGetClientOutgoingRate(slot), 0);
	EXPECT_GT(networkSystem->ServerGetClientIncomingRate(slot), 0);
	EXPECT_LT(networkSystem->ServerGetClientTimeSinceLastPacket(slot), 1000);

	struct Case {
		const char *what;
		std::function<void()> send;
		int reaches;
	};
	const Case cases[] = {
		{ "to the slot", [&] { networkSystem->ServerSendReliableMessage(slot, chat); }, 1 },
		{ "to everyone", [&] { networkSystem->ServerSendReliableMessage(-1, chat); }, 1 },
		{ "to another slot", [&] { networkSystem->ServerSendReliableMessage(slot + 1, chat); }, 0 },
		{ "to all but the slot", [&] { networkSystem->ServerSendReliableMessageExcluding(slot, chat); }, 0 },
		{ "to all but another", [&] { networkSystem->ServerSendReliableMessageExcluding(slot + 1, chat); }, 1 },
	};
	for (const Case &c : cases) {
		const int before = GameMessages(client);
		c.send();
		EXPECT_EQ(GameMessages(client) - before, c.reaches) << c.what;
	}

	// With the server marked as stopped, nothing leaves and the figures are zero.
	const int before = GameMessages(client);
	server.active = false;
	networkSystem->ServerSendReliableMessage(slot, chat);
	networkSystem->ServerSendReliableMessageExcluding(slot + 1, chat);
	EXPECT_EQ(Read(slot), "0 0 0 0 0 0 0 | 0 0 0 0 0");
	server.active = true;
	EXPECT_EQ(GameMessages(client), before);
}
