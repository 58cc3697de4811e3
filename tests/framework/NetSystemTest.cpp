// The game module's network interface: its table as the module compiles it, the answers
// while neither side runs, and the forwards to a running server, its own player's reliable
// messages included.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/async/AsyncClient.h"
#include "framework/async/NetworkSystem.h"
#include "tests/framework/support/NetServerTestSupport.h"
#include "tests/support/VirtualSlot.h"

namespace {

// The reliable messages the server hands the game, with the bytes they held.
class zxReliableRecordingGame : public zxServerGame {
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

class NetSystem : public zxNetServerTest {
protected:
	zxReliableRecordingGame recording;
	byte chatData[16] = { 7, 'h', 'i', 0 };
	zxBitMsg chat;

	void SetUp() override {
		zxNetServerTest::SetUp();
		game = &recording;
		chat.Init(chatData, sizeof(chatData));
		chat.SetSize(4);
	}

	// A listen server (its own player in slot 0) or a dedicated one.
	void Spawn(bool dedicated) {
		cvarSystem->SetCVarInteger("net_serverDedicated", dedicated ? 1 : 0);
		SpawnBox();
		Clear();
	}

	// How many game messages carrying the chat bytes the client has read, after 400 ms of
	// the server's frames in which it answers every one (a rate-limited channel may hold a
	// message back for a few frames).
	int GameMessages(zxNetTestClient &client) {
		for (int i = 0; i < 25; i++) {
			client.SendEmpty();
			Frame();
			client.Receive();
		}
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
	zxNetTestClient &client = Enter(1);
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
