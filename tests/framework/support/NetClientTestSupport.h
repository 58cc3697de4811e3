#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_NETCLIENTTESTSUPPORT_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_NETCLIENTTESTSUPPORT_H

// The network client over a session test, with the servers' test clock (its socket wait
// polls and moves that clock on by the time it would have waited), a session whose boxes,
// stops, menus and GUIs are recorded (a prompt answers what the test set), a command system
// that records what is buffered ("<exec> <text>") and runs what is executed as arguments, a
// game module that records the client's calls, and a "server": a port on 127.0.0.1 whose
// datagrams the test reads, and from whose address (or any other) it hands datagrams to the
// client. InGame puts the client in game with that port and a channel of its own as server;
// Hostile starts the Python server that plays bad servers against the client.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "sys/Net.h"
#include "sys/Sys.h"
#include "tests/framework/support/NetServerTestSupport.h"
#include "tests/framework/support/SessionTestSupport.h"
#include "tests/support/NullCmdSystem.h"
#include "tests/support/PythonPeer.h"

namespace netClientTest {

inline int mapChanges = 0;
inline void MapChange() {
	mapChanges++;
}

class zxBoxSession : public zxSession {
public:
	std::vector<std::string> calls;
	// What a waiting prompt answers; null declines it.
	const char *promptAnswer = nullptr;

	// As the session's, it ends the client's connection.
	void Stop() override {
		calls.push_back("Stop");
		zxAsyncNetwork::client.DisconnectFromServer();
	}
	void StartMenu(bool playIntro) override { calls.push_back(playIntro ? "StartMenu 1" : "StartMenu 0"); }
	void SetGUI(zxUserInterface *gui, HandleGuiCommand_t handle) override {
		calls.push_back(gui ? "SetGUI gui" : "SetGUI none");
	}
	void StopBox() override { calls.push_back("StopBox"); }
	const char *MessageBox(msgBoxType_t type, const char *message, const char *title, bool wait, const char *fire_yes,
						   const char *fire_no, bool network) override {
		calls.push_back("box " + std::to_string(type) + " " + message + " | " + (title ? title : "(none)") +
						(wait ? " wait" : "") + (fire_yes ? std::string(" ") + fire_yes : ""));
		if (type == MSG_YESNO) {
			return answerYes ? fire_yes : nullptr;
		}
		return type == MSG_PROMPT ? promptAnswer : nullptr;
	}
	// What a waiting yes/no box answers: true fires its yes.
	bool answerYes = false;
	// Plays the download thread behind a progress box; the job completes after it.
	std::function<void(backgroundDownload_t *)> download;
	void DownloadProgressBox(backgroundDownload_t *bgl, const char *title, int progress_start,
							 int progress_end) override {
		calls.push_back(std::string("progress ") + title + " " + std::to_string(progress_start) + ".." +
						std::to_string(progress_end));
		if (download) {
			download(bgl);
		}
		bgl->completed = true;
	}
	std::vector<std::string> Take() {
		std::vector<std::string> taken;
		taken.swap(calls);
		return taken;
	}
};

// Buffered text is only recorded; commands and what runs as arguments go to the real system.
class zxBufferCmdSystem : public zxNullCmdSystem {
public:
	zxCmdSystem *real = nullptr;
	std::vector<std::string> buffered;
	void BufferCommandText(cmdExecution_t exec, const char *text) override {
		buffered.push_back(std::to_string(static_cast<int>(exec)) + " " + text);
	}
	void AddCommand(const char *name, cmdFunction_t function, int flags, const char *description,
					argCompletion_t completion) override {
		real->AddCommand(name, function, flags, description, completion);
	}
	void RemoveCommand(const char *name) override { real->RemoveCommand(name); }
	void BufferCommandArgs(cmdExecution_t exec, const zxCmdArgs &args) override { real->BufferCommandArgs(exec, args); }
	std::vector<std::string> Take() {
		std::vector<std::string> taken;
		taken.swap(buffered);
		return taken;
	}
};

} // namespace netClientTest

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

class zxNetClientTest : public zxSessionTest {
protected:
	static constexpr int CLIENT_ID = 4321;
	static constexpr int GAME_INIT = 7;
	zxAsyncClient &client = zxAsyncNetwork::client;
	netClientTest::zxBoxSession boxes;
	netClientTest::zxBufferCmdSystem commands;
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
		savedCmd = cmdSystem;
		commands.real = cmdSystem;
		cmdSystem = &commands;
		session = &boxes;
		game = &clientGame;
		cvarSystem->SetCVarBool("developer", true);
		netServerTest::now = 1000;
		netServerTest::waits.clear();
		netServerTest::injected.clear();
		client.Clear();
		client.milliseconds = netServerTest::Clock;
		client.waitForPacket = netServerTest::Wait;
		client.executeMapChange = netClientTest::MapChange;
		netClientTest::mapChanges = 0;
		cvarSystem->SetCVarString("net_ip", "127.0.0.1");
		ASSERT_TRUE(serverPort.InitForPort(0));
		serverAdr = Address("127.0.0.1");
		serverAdr.port = static_cast<unsigned short>(serverPort.GetPort());
		Clear();
	}
	void TearDown() override {
		hostile.reset();
		client.DisconnectFromServer();
		client.ClosePort();
		client.channel.Shutdown();
		client.serverList.Clear();
		client.serverAddress = netadr_t();
		client.lastRconAddress = netadr_t();
		client.updateState = UPDATE_NONE;
		client.Clear();
		client.milliseconds = nullptr;
		client.waitForPacket = nullptr;
		client.executeMapChange = nullptr;
		serverPort.Close();
		const std::pair<const char *, int> defaults[] = { { "net_verbose", 0 },
														  { "net_clientUsercmdBackup", 5 },
														  { "net_clientPrediction", 16 },
														  { "net_clientMaxPrediction", 1000 },
														  { "net_clientServerTimeout", 40 } };
		for (const auto &d : defaults) {
			cvarSystem->SetCVarInteger(d.first, d.second);
		}
		cvarSystem->SetCVarBool("developer", false);
		cvarSystem->SetCVarString("password", "");
		cvarSystem->SetCVarString("net_ip", "");
		cmdSystem = savedCmd;
		game = &module;
		zxSessionTest::TearDown();
	}

	// The client in game, its channel to our port and ours to it; the test's clock at 5000.
	void InGame() {
		netServerTest::now = 5000;
		ASSERT_TRUE(client.InitPort());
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
		client.realTime = static_cast<int>(netServerTest::now);
		client.clientPrediction = 16;
		Clear();
	}

	// The commands of the connectionless datagrams that reached the server's port, with what
	// follows each command left in bodies.
	std::vector<std::string> Received() {
		std::vector<std::string> names;
		bodies.clear();
		byte data[CLIENT_MAX_PACKET];
		netadr_t from;
		int size;
		while (serverPort.GetPacket(from, data, size, sizeof(data))) {
			zxBitMsg msg;
			msg.Init(data, size);
			msg.SetSize(size);
			msg.BeginReading();
			char command[MAX_CONNECTIONLESS_COMMAND];
			if (msg.ReadShort() != CONNECTIONLESS_MESSAGE_ID) {
				names.push_back("(sequenced)");
				continue;
			}
			msg.ReadString(command, sizeof(command));
			names.push_back(command);
			bodies.emplace_back(data + msg.GetReadCount(), data + size);
		}
		return names;
	}
	// A connectionless datagram that Write builds, handed to the client as from sent it.
	template <class Message>
	void Deliver(const netadr_t &from, const Message &message) {
		byte data[CLIENT_MAX_PACKET];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		message.Write(msg);
		DeliverBytes(from, msg);
	}
	void DeliverBytes(const netadr_t &from, const zxBitMsg &written) {
		zxBitMsg msg;
		msg.Init(written.GetData(), written.GetSize());
		msg.SetSize(written.GetSize());
		msg.BeginReading();
		ASSERT_EQ(msg.ReadShort(), CONNECTIONLESS_MESSAGE_ID);
		client.ConnectionlessMessage(from, msg);
	}

	// The server's datagram in game: the reliable messages queued, then the unreliable part;
	// the client reads it as its frame would.
	void DeliverSequenced(const std::vector<std::vector<byte>> &reliables, const std::vector<byte> &unreliable) {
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
		ASSERT_TRUE(ClientReads());
	}
	// The next datagram on the client's port through the client's dispatch, as its frame
	// reads it; before sees the sender first. False when none came within the wait.
	bool ClientReads(const std::function<void(const netadr_t &)> &before = nullptr, int waitMs = 2000) {
		static byte data[CLIENT_MAX_PACKET];
		netadr_t from;
		int size = 0;
		for (int tries = 0; tries < waitMs && !client.clientPort.GetPacket(from, data, size, sizeof(data)); tries++) {
			Sys_Sleep(1);
		}
		if (size <= 0) {
			return false;
		}
		if (before) {
			before(from);
		}
		zxBitMsg in;
		in.Init(data, sizeof(data));
		in.SetSize(size);
		in.BeginReading();
		client.ProcessMessage(from, in);
		return true;
	}
	// The unreliable parts of what the client sent over its channel since the last call.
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
	// The first reliable message the client queued, carried by the next message it sends.
	bool SentReliable(zxBitMsg &m) {
		client.SendEmptyToServer(true, false);
		Sent();
		static byte data[CLIENT_MAX_PACKET];
		m.Init(data, sizeof(data));
		return serverChannel.GetReliableMessage(m);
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

	// The Python server of hostile cases on a free port of 127.0.0.1 (hostileAdr); false when
	// it did not start.
	bool Hostile() {
		hostile = std::make_unique<zxPythonPeer>("tests/support/net_hostile_server.py", std::vector<std::string>{});
		const std::string first = Hear();
		int port = 0;
		if (sscanf(first.c_str(), "port %d", &port) != 1 || port <= 0) {
			ADD_FAILURE() << "the hostile server said: " << first;
			return false;
		}
		hostileAdr = Address("127.0.0.1");
		hostileAdr.port = static_cast<unsigned short>(port);
		return true;
	}
	// The client challenging the hostile server, its challenge received there.
	void ChallengingHostile() {
		ASSERT_TRUE(hostile || Hostile());
		client.ConnectToServer(hostileAdr);
		ASSERT_EQ(client.clientState, CS_CHALLENGING);
		client.SetupConnection();
		ASSERT_EQ(Tell("recv challenge"), "got challenge " + std::to_string(client.clientId));
	}
	// The client connected to the hostile server as client 0 of game GAME_INIT, in game after
	// a first snapshot; the server's identifier is CLIENT_ID.
	void InGameWithHostile() {
		ChallengingHostile();
		const std::string base = cvarSystem->GetCVarString("fs_game_base");
		const std::string folder = cvarSystem->GetCVarString("fs_game");
		ASSERT_EQ(Tell("challengeResponse 4660 " + std::to_string(CLIENT_ID) + " " + (base.empty() ? "-" : base) + " " +
					   (folder.empty() ? "-" : folder)),
				  "sent");
		ASSERT_EQ(Pump(), 1);
		ASSERT_EQ(client.clientState, CS_CONNECTING);
		client.SetupConnection();
		ASSERT_EQ(Tell("recv connect").rfind("got connect", 0), 0u);
		ASSERT_EQ(Tell("connectResponse 0 " + std::to_string(GAME_INIT) + " 100 1600"), "sent");
		ASSERT_EQ(Pump(), 1);
		ASSERT_EQ(client.clientState, CS_CONNECTED);
		ASSERT_EQ(Tell("snapshot " + std::to_string(GAME_INIT) + " 1 100 1600 1 1"), "sent");
		ASSERT_EQ(Pump(), 1);
		ASSERT_EQ(client.clientState, CS_INGAME) << Printed();
		boxes.Take();
		commands.Take();
		StandInCalls_Clear();
		Clear();
	}
	// One command to the hostile server and its one-line answer.
	std::string Tell(const std::string &line) {
		EXPECT_TRUE(hostile->Say(line)) << line;
		return Hear();
	}
	std::string Hear() {
		char line[4096];
		if (!hostile || !hostile->out || !fgets(line, sizeof(line), hostile->out)) {
			return "(silent)";
		}
		std::string text = line;
		while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
			text.pop_back();
		}
		return text;
	}
	// The hostile server's datagrams of the last commands through the client's dispatch; how
	// many came.
	int Pump(int datagrams = 1) {
		int read = 0;
		while (read < datagrams && ClientReads()) {
			read++;
		}
		return read;
	}

	static netadr_t Address(const char *text) {
		netadr_t adr;
		Sys_StringToNetAdr(text, &adr, false);
		return adr;
	}
	bool Has(const std::string &text) const { return Printed().find(text) != std::string::npos; }

	std::vector<std::vector<byte>> bodies;
	std::unique_ptr<zxPythonPeer> hostile;
	netadr_t hostileAdr = {};

private:
	zxCmdSystem *savedCmd = nullptr;
};

// The client in game from the start.
class zxNetClientInGameTest : public zxNetClientTest {
protected:
	void SetUp() override {
		zxNetClientTest::SetUp();
		InGame();
	}
};

#endif
