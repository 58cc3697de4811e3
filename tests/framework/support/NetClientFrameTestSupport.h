#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_NETCLIENTFRAMETESTSUPPORT_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_NETCLIENTFRAMETESTSUPPORT_H

// The network client in game with a scripted server on 127.0.0.1: the test's own channel
// and port play the server, the client's clock is the test's, and its socket wait polls and
// moves that clock on by the time it would have waited. The game module records the
// client's calls.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "sys/Net.h"
#include "sys/Sys.h"
#include "tests/framework/support/SessionTestSupport.h"

namespace netClientFrameTest {

inline unsigned int now = 5000;
inline unsigned int Clock() {
	return now;
}
inline bool Wait(zxPort &port, netadr_t &from, void *data, int &size, int maxSize, int timeout) {
	if (port.GetPacket(from, data, size, maxSize)) {
		return true;
	}
	now += timeout > 0 ? timeout : (timeout == 0 ? 1 : 0);
	return false;
}

} // namespace netClientFrameTest

// Notes the client's calls of the game; ClientReadSnapshot reads snapshotBytes bytes.
class zxClientGame : public zxRecordingGame {
public:
	int snapshotBytes = 0;
	bool applySnapshot = true;
	int predictions = 0;

	zxClientGame() { recordFrames = false; }
	void ClientReadSnapshot(int clientNum, int sequence, int gameFrame, int gameTime, int dupes, int ahead,
							const zxBitMsg &msg) override {
		for (int i = 0; i < snapshotBytes; i++) {
			msg.ReadByte();
		}
		Note("ClientReadSnapshot " + std::to_string(sequence) + " " + std::to_string(gameFrame));
	}
	bool ClientApplySnapshot(int clientNum, int sequence) override { return applySnapshot; }
	void ClientProcessReliableMessage(int clientNum, const zxBitMsg &msg) override {
		Note("ClientProcessReliableMessage " + std::to_string(clientNum) + " " + std::to_string(msg.ReadByte()));
	}
	gameReturn_t ClientPrediction(int clientNum, const usercmd_t *cmds, bool last) override {
		predictions++;
		gameReturn_t ret;
		memset(&ret, 0, sizeof(ret));
		return ret;
	}
};

class zxNetClientFrameTest : public zxSessionTest {
protected:
	static const int CLIENT_ID = 4321;
	static const int GAME_INIT = 7;
	zxAsyncClient &client = zxAsyncNetwork::client;
	zxClientGame clientGame;
	zxPort serverPort;
	zxMsgChannel serverChannel;
	netadr_t serverAdr = {};
	netadr_t clientAdr = {};
	int serverTime = 0;

	void SetUp() override {
		zxSessionTest::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			zxAsyncNetwork::Init();
		}
		game = &clientGame;
		cvarSystem->SetCVarString("net_ip", "127.0.0.1");
		netClientFrameTest::now = 5000;
		client.Clear();
		client.milliseconds = netClientFrameTest::Clock;
		client.waitForPacket = netClientFrameTest::Wait;
		ASSERT_TRUE(client.InitPort());
		ASSERT_TRUE(serverPort.InitForPort(0));
		Sys_StringToNetAdr("127.0.0.1", &serverAdr, false);
		serverAdr.port = static_cast<unsigned short>(serverPort.GetPort());
		clientAdr = serverAdr;
		clientAdr.port = static_cast<unsigned short>(client.clientPort.GetPort());
		client.channel.Init(serverAdr, CLIENT_ID);
		serverChannel.Init(clientAdr, CLIENT_ID);
		client.serverAddress = serverAdr;
		client.serverId = CLIENT_ID;
		client.clientId = CLIENT_ID;
		client.clientState = CS_INGAME;
		client.active = true;
		client.gameInitId = GAME_INIT;
		client.realTime = static_cast<int>(netClientFrameTest::now);
		client.clientPrediction = 16;
		Clear();
	}
	void TearDown() override {
		client.ClosePort();
		client.channel.Shutdown();
		client.Clear();
		client.milliseconds = nullptr;
		client.waitForPacket = nullptr;
		serverPort.Close();
		const std::pair<const char *, int> defaults[] = { { "net_verbose", 0 },
														  { "net_clientUsercmdBackup", 5 },
														  { "net_clientPrediction", 16 },
														  { "net_clientMaxPrediction", 1000 },
														  { "net_clientServerTimeout", 40 } };
		for (const auto &d : defaults) {
			cvarSystem->SetCVarInteger(d.first, d.second);
		}
		cvarSystem->SetCVarString("net_ip", "");
		game = &module;
		zxSessionTest::TearDown();
	}

	// The server's datagram: the reliable messages queued, then the unreliable part; the
	// client reads it as its frame would.
	void Deliver(const std::vector<std::vector<byte>> &reliables, const std::vector<byte> &unreliable) {
		for (const auto &r : reliables) {
			zxBitMsg m;
			m.Init(r.data(), static_cast<int>(r.size()));
			m.SetSize(static_cast<int>(r.size()));
			ASSERT_TRUE(serverChannel.SendReliableMessage(m));
		}
		zxBitMsg m;
		m.Init(unreliable.data(), static_cast<int>(unreliable.size()));
		m.SetSize(static_cast<int>(unreliable.size()));
		serverTime += 100;
		serverChannel.SendMessage(serverPort, serverTime, m);
		static byte data[CLIENT_MAX_PACKET];
		netadr_t from;
		int size = 0;
		for (int tries = 0; tries < 200 && !client.clientPort.GetPacket(from, data, size, sizeof(data)); tries++) {
			Sys_Sleep(1);
		}
		ASSERT_GT(size, 0);
		zxBitMsg in;
		in.Init(data, sizeof(data));
		in.SetSize(size);
		in.BeginReading();
		client.ProcessMessage(from, in);
	}
	// The unreliable parts of what the client sent since the last call.
	std::vector<std::vector<byte>> Sent() {
		std::vector<std::vector<byte>> out;
		static byte data[CLIENT_MAX_PACKET];
		netadr_t from;
		int size = 0;
		for (int idle = 0; idle < 20;) {
			if (!serverPort.GetPacket(from, data, size, sizeof(data))) {
				Sys_Sleep(1);
				idle++;
				continue;
			}
			zxBitMsg in;
			in.Init(data, sizeof(data));
			in.SetSize(size);
			in.BeginReading();
			in.ReadShort();
			int sequence = 0;
			if (serverChannel.Process(from, serverTime, in, sequence)) {
				std::vector<byte> rest(static_cast<size_t>(in.GetRemaingData()));
				in.ReadData(rest.data(), static_cast<int>(rest.size()));
				out.push_back(rest);
			}
		}
		return out;
	}
	// An unreliable server message: game-init identifier, type, then body.
	static std::vector<byte> Unreliable(int id, int type, const std::function<void(zxBitMsg &)> &body = nullptr) {
		static byte data[CLIENT_MAX_PACKET];
		zxBitMsg m;
		m.Init(data, sizeof(data));
		m.WriteInt(id);
		m.WriteByte(type);
		if (body) {
			body(m);
		}
		return std::vector<byte>(data, data + m.GetSize());
	}
	static std::vector<byte> Bytes(const std::function<void(zxBitMsg &)> &body) {
		static byte data[CLIENT_MAX_PACKET];
		zxBitMsg m;
		m.Init(data, sizeof(data));
		body(m);
		return std::vector<byte>(data, data + m.GetSize());
	}
	// A snapshot of the current game: header, no game bytes, then the relay blocks.
	static std::vector<byte> Snapshot(const netSnapshotHeader_t &h, const std::vector<netRelayBlock_t> &blocks = {}) {
		return Unreliable(GAME_INIT, SERVER_UNRELIABLE_MESSAGE_SNAPSHOT, [&](zxBitMsg &m) {
			h.Write(m);
			zxRelayWriter w(m);
			for (const auto &b : blocks) {
				w.WriteBlock(b);
			}
			w.End();
		});
	}
	// The text of the error the call raised, "" for none; the common object takes the next
	// error 100 ms later at the soonest.
	static std::string ErrorOf(const std::function<void()> &f) {
		try {
			f();
		} catch (const zxException &e) {
			Sys_Sleep(100);
			return e.error;
		}
		return "";
	}
	bool Has(const std::string &text) const { return Printed().find(text) != std::string::npos; }
};

#endif
