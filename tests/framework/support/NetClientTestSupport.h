#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_NETCLIENTTESTSUPPORT_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_NETCLIENTTESTSUPPORT_H

// The network client over a session test, with the test's clock, a session whose boxes,
// stops, menus and GUIs are recorded (a prompt answers what the test set), a command system
// that records what is buffered ("<exec> <text>"), and a "server": a port on 127.0.0.1 whose
// datagrams the test reads, and from whose address (or any other) it hands datagrams to the
// client's connectionless dispatch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "tests/framework/support/SessionTestSupport.h"
#include "tests/support/NullCmdSystem.h"

namespace netClientTest {

inline unsigned int now = 1000;
inline unsigned int Clock() {
	return now;
}
inline int mapChanges = 0;
inline void MapChange() {
	mapChanges++;
}

class zxBoxSession : public zxSession {
public:
	std::vector<std::string> calls;
	// What a waiting prompt answers; null declines it.
	const char *promptAnswer = nullptr;

	void Stop() override { calls.push_back("Stop"); }
	void StartMenu(bool playIntro) override { calls.push_back(playIntro ? "StartMenu 1" : "StartMenu 0"); }
	void SetGUI(zxUserInterface *gui, HandleGuiCommand_t handle) override {
		calls.push_back(gui ? "SetGUI gui" : "SetGUI none");
	}
	const char *MessageBox(msgBoxType_t type, const char *message, const char *title, bool wait, const char *fire_yes,
						   const char *fire_no, bool network) override {
		calls.push_back("box " + std::to_string(type) + " " + message + " | " + (title ? title : "(none)") +
						(wait ? " wait" : "") + (fire_yes ? std::string(" ") + fire_yes : ""));
		return type == MSG_PROMPT ? promptAnswer : nullptr;
	}
	std::vector<std::string> Take() {
		std::vector<std::string> taken;
		taken.swap(calls);
		return taken;
	}
};

class zxBufferCmdSystem : public zxNullCmdSystem {
public:
	std::vector<std::string> buffered;
	void BufferCommandText(cmdExecution_t exec, const char *text) override {
		buffered.push_back(std::to_string(static_cast<int>(exec)) + " " + text);
	}
	std::vector<std::string> Take() {
		std::vector<std::string> taken;
		taken.swap(buffered);
		return taken;
	}
};

} // namespace netClientTest

class zxNetClientTest : public zxSessionTest {
protected:
	zxAsyncClient &client = zxAsyncNetwork::client;
	netClientTest::zxBoxSession boxes;
	netClientTest::zxBufferCmdSystem commands;
	zxPort serverPort;
	netadr_t serverAdr = {};

	void SetUp() override {
		zxSessionTest::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			zxAsyncNetwork::Init();
		}
		savedCmd = cmdSystem;
		cmdSystem = &commands;
		session = &boxes;
		cvarSystem->SetCVarBool("developer", true);
		netClientTest::now = 1000;
		client.milliseconds = netClientTest::Clock;
		client.executeMapChange = netClientTest::MapChange;
		netClientTest::mapChanges = 0;
		cvarSystem->SetCVarString("net_ip", "127.0.0.1");
		ASSERT_TRUE(serverPort.InitForPort(0));
		Sys_StringToNetAdr("127.0.0.1", &serverAdr, false);
		serverAdr.port = static_cast<unsigned short>(serverPort.GetPort());
		Clear();
	}
	void TearDown() override {
		client.DisconnectFromServer();
		client.serverList.Clear();
		client.serverAddress = netadr_t();
		client.lastRconAddress = netadr_t();
		client.updateState = UPDATE_NONE;
		client.Clear();
		client.ClosePort();
		client.milliseconds = nullptr;
		client.executeMapChange = nullptr;
		serverPort.Close();
		cvarSystem->SetCVarBool("developer", false);
		cvarSystem->SetCVarString("password", "");
		cmdSystem = savedCmd;
		zxSessionTest::TearDown();
	}

	// The commands of the datagrams that reached the server's port, with what follows each
	// command left in bodies.
	std::vector<std::string> Received() {
		std::vector<std::string> commands;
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
				commands.push_back("(sequenced)");
				continue;
			}
			msg.ReadString(command, sizeof(command));
			commands.push_back(command);
			bodies.emplace_back(data + msg.GetReadCount(), data + size);
		}
		return commands;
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
	static netadr_t Address(const char *text) {
		netadr_t adr;
		Sys_StringToNetAdr(text, &adr, false);
		return adr;
	}
	bool PrintedHas(const std::string &text) const { return Printed().find(text) != std::string::npos; }

	std::vector<std::vector<byte>> bodies;

private:
	zxCmdSystem *savedCmd = nullptr;
};

#endif
