// The client's connection: the server-list index and address forms of connect, challenge
// and connect requests and their pacing, the server's answers and refusals, and leaving.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/async/AsyncClient.h"
#include "framework/async/NetProtocol.h"
#include "tests/framework/support/NetClientTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Takes the client through the connection one state at a time: challenging, then connecting, then
// connected. The plain helpers hand messages straight to the client; the ones named Hostile work
// with a separate server that is told by text commands what to send, and Pump lets the client read
// the result.
class NetClientConnect : public zxNetClientTest {
protected:
	// The client challenging our server port, the first challenge already read.
	void Challenging() {
		client.ConnectToServer(serverAdr);
		ASSERT_EQ(client.clientState, CS_CHALLENGING);
		// ConnectToServer only changes the state; the challenge goes out here.
		client.SetupConnection();
		ASSERT_EQ(Received(), Lines{ "challenge" });
		// Takes the box calls made by connecting, so that a test sees just those it causes itself.
		// Clear does the same for the printed text.
		boxes.Take();
		Clear();
	}
	netChallengeResponse_t Response(const char *gameBase, const char *game) {
		netChallengeResponse_t response;
		// 0x1234 is 4660, the number the hostile server's commands use in decimal, so both kinds
		// of test expect the same challenge.
		response.challenge = 0x1234;
		response.serverId = 77;
		zxStr::Copynz(response.gameBase, gameBase, sizeof(response.gameBase));
		zxStr::Copynz(response.game, game, sizeof(response.game));
		return response;
	}
	// A game folder setting as one word of the hostile server's commands.
	static std::string Word(const char *name) {
		const std::string value = cvarSystem->GetCVarString(name);
		// The command is split at spaces, so an empty setting would vanish and shift the words
		// after it. A dash holds its place.
		return value.empty() ? "-" : value;
	}
	// The hostile server's challenge 0x1234 and identifier 77 taken: the client connecting.
	void ConnectingHostile() {
		ChallengingHostile();
		ASSERT_EQ(Tell("challengeResponse 4660 77 " + Word("fs_game_base") + " " + Word("fs_game")), "sent");
		ASSERT_EQ(Pump(), 1);
		ASSERT_EQ(client.clientState, CS_CONNECTING);
	}
	void Connecting() {
		Challenging();
		// The response repeats the client's own folder settings; with others the client would try
		// to change its game instead of connecting.
		Deliver(serverAdr, Response(cvarSystem->GetCVarString("fs_game_base"), cvarSystem->GetCVarString("fs_game")));
		ASSERT_EQ(client.clientState, CS_CONNECTING);
		Clear();
	}
};

TEST_F(NetClientConnect, AServerListIndexOutOfRangeShowsTheBoxAndSendsNothing) {
	for (int i = 0; i < 3; i++) {
		networkServer_t server;
		server.adr = serverAdr;
		client.serverList.Append(server);
	}
	// A bare number is an index into the server list, which has three entries here, and is not
	// looked up as a host name.
	client.ConnectToServer("5");
	const Lines calls = boxes.Take();
	ASSERT_EQ(calls.size(), 1u);
	// Searching backwards from position 0 tests just the start of the string.
	EXPECT_EQ(calls[0].rfind("box 0 ", 0), 0u) << calls[0];
	EXPECT_NE(calls[0].find("#str_06733"), std::string::npos) << calls[0];
	EXPECT_EQ(client.clientState, CS_DISCONNECTED);
	// In the disconnected state the setup step has nothing to send, so the failed index leaves no
	// half-begun attempt.
	client.SetupConnection();
	EXPECT_EQ(Received(), Lines{});

	// A listed index connects to its server.
	client.ConnectToServer("2");
	EXPECT_EQ(client.clientState, CS_CHALLENGING);
	client.SetupConnection();
	EXPECT_EQ(Received(), Lines{ "challenge" });
}

TEST_F(NetClientConnect, AnAddressWithoutAPortGoesToTheServerPort) {
	client.ConnectToServer("127.0.0.1");
	// The port is filled in as soon as the address is resolved, before a first datagram is sent.
	EXPECT_EQ(client.serverAddress.port, CLIENT_PORT_SERVER);
	client.SetupConnection();
	EXPECT_TRUE(Has("\"127.0.0.1\" resolved to localhost:27719\n")) << Printed();
	EXPECT_TRUE(Has("sending challenge to localhost:27719\n")) << Printed();
	EXPECT_EQ(boxes.Take(), (Lines{ "Stop", "SetGUI gui" }));
}

TEST_F(NetClientConnect, ChallengesPaceAtOneSecondAndTheConnectFollowsTheResponseAtOnce) {
	Challenging();
	const int start = client.clientTime;
	const struct {
		int at;
		// The wait is measured from the last challenge: after the one at 1000 the next is due at
		// 2000, and 1 ms earlier sends nothing.
		Lines sent;
	} steps[] = { { 999, {} }, { 1000, { "challenge" } }, { 1999, {} }, { 2000, { "challenge" } } };
	for (const auto &step : steps) {
		client.clientTime = start + step.at;
		client.SetupConnection();
		EXPECT_EQ(Received(), step.sent) << step.at;
	}
	// The challenge carries this attempt's identity.
	ASSERT_EQ(client.clientTime, start + 2000);
	Deliver(serverAdr, Response(cvarSystem->GetCVarString("fs_game_base"), cvarSystem->GetCVarString("fs_game")));
	EXPECT_EQ(client.clientState, CS_CONNECTING);
	EXPECT_EQ(client.serverChallenge, 0x1234);
	EXPECT_EQ(client.serverId, 77);
	EXPECT_TRUE(Has("received challenge response 0x1234 from localhost:")) << Printed();

	cvarSystem->SetCVarString("password", "pw");
	// The clock has not moved since the challenge at 2000, so the connect is not held back by the
	// one-second pacing; the response lifts it.
	client.SetupConnection();
	ASSERT_EQ(Received(), Lines{ "connect" });
	zxBitMsg body;
	body.Init(bodies[0].data(), static_cast<int>(bodies[0].size()));
	// Init only sets the capacity. The size has to be given as well, or there would be nothing to
	// read.
	body.SetSize(static_cast<int>(bodies[0].size()));
	body.BeginReading();
	netConnect_t connect;
	ASSERT_TRUE(connect.Read(body));
	EXPECT_EQ(connect.challenge, 0x1234);
	EXPECT_EQ(connect.clientId, client.clientId);
	EXPECT_STREQ(connect.password, "pw");
	EXPECT_EQ(connect.protocol, ASYNC_PROTOCOL_VERSION);
}

TEST_F(NetClientConnect, TheServersGameFolders) {
	const std::string base = cvarSystem->GetCVarString("fs_game_base");
	const std::string game = cvarSystem->GetCVarString("fs_game");
	std::string upper = game.empty() ? "" : game;
	// Changes only the case of the current folder name, for the first row.
	for (char &c : upper) {
		c = static_cast<char>(toupper(c));
	}
	auto word = [](const std::string &text) { return text.empty() ? std::string("-") : text; };
	// A row gives the two folders the server names, the commands the client then queues, the state
	// it stays in and what it prints. A different but bare name reloads the engine and reconnects;
	// a name with a separator, ".." or more than 64 characters ends the attempt.
	const struct {
		std::string gameBase, game;
		Lines commands;
		clientState_t state;
		const char *printed;
	} rows[] = {
		// Differing only in case is the same game.
		{ base, upper, {}, CS_CONNECTING, "received challenge response" },
		{ base, "othermod", { "0 reloadEngine", "2 reconnect\n" }, CS_CHALLENGING, "running a different mod" },
		{ base, "..", { "0 disconnect" }, CS_CHALLENGING, "refusing game folder '..' from the server\n" },
		{ base, "../../etc", { "0 disconnect" }, CS_CHALLENGING, "refusing game folder '../../etc' from the server\n" },
		{ "/abs", game, { "0 disconnect" }, CS_CHALLENGING, "refusing game folder '/abs' from the server\n" },
		{ base, "a/b", { "0 disconnect" }, CS_CHALLENGING, "refusing game folder 'a/b' from the server\n" },
		{ base, "a\\b", { "0 disconnect" }, CS_CHALLENGING, "refusing game folder 'a\\b' from the server\n" },
		{ base, std::string(65, 'm'), { "0 disconnect" }, CS_CHALLENGING,
		  "refusing game folder 'mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm' from the server\n" },
		// 64 characters are still a bare name.
		{ base, std::string(64, 'm'), { "0 reloadEngine", "2 reconnect\n" }, CS_CHALLENGING, "running a different mod" },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.game + " " + row.gameBase);
		// Every row starts a new attempt, since the one before may have left the client connecting
		// or about to disconnect.
		ChallengingHostile();
		commands.Take();
		Clear();
		ASSERT_EQ(Tell("challengeResponse 4660 77 " + word(row.gameBase) + " " + word(row.game)), "sent");
		EXPECT_EQ(Pump(), 1);
		EXPECT_EQ(commands.Take(), row.commands);
		EXPECT_EQ(client.clientState, row.state);
		EXPECT_TRUE(Has(row.printed)) << Printed();
		// The client compares the server's folders with these settings, so they are put back for
		// the next row, whatever this one did to them.
		cvarSystem->SetCVarString("fs_game_base", base.c_str());
		cvarSystem->SetCVarString("fs_game", game.c_str());
	}
}

TEST_F(NetClientConnect, TheConnectResponseMustComeFromTheServersAddress) {
	ConnectingHostile();
	client.SetupConnection();
	// The server reports the request it received, so the challenge it had handed out, 4660, is
	// seen coming back.
	EXPECT_EQ(Tell("recv connect"), "got connect protocol=327723 challenge=4660 clientId=" +
										std::to_string(client.clientId) + " password=-");
	const std::string response = "connectResponse 3 5 100 1600";
	const std::string server = Sys_NetAdrToString(hostileAdr);
	// Another address is no source at all; as the console's address it is refused, naming both.
	Clear();
	ASSERT_EQ(Tell(response + " from=address"), "sent");
	EXPECT_EQ(Pump(), 1);
	EXPECT_TRUE(Has("got message 'connectResponse' from bad source: 127.0.0.2:")) << Printed();
	// A recent console address gets past the general source check, so the message reaches the
	// connect response's own check, which has a different text. Both checks are needed to cover
	// the refusal.
	client.lastRconAddress = Address("127.0.0.2");
	client.lastRconTime = client.realTime;
	Clear();
	ASSERT_EQ(Tell(response + " from=address"), "sent");
	// The sender's port is not known beforehand, so the address is noted while the client reads
	// the datagram, and the printed text is compared with it.
	netadr_t stranger = {};
	ASSERT_TRUE(ClientReads([&](const netadr_t &from) { stranger = from; }));
	EXPECT_TRUE(Has("Connect response from a different server.\n")) << Printed();
	EXPECT_TRUE(Has(std::string(Sys_NetAdrToString(stranger)) + " should have been " + server + "\n")) << Printed();
	EXPECT_EQ(client.clientState, CS_CONNECTING);

	// Another port of the same address is the server.
	boxes.Take();
	Clear();
	ASSERT_EQ(Tell(response + " from=port"), "sent");
	EXPECT_EQ(Pump(), 1);
	EXPECT_EQ(client.clientState, CS_CONNECTED);
	// The command's numbers in order: client 3, game 5, frame 100.
	EXPECT_EQ(client.clientNum, 3);
	EXPECT_EQ(client.gameInitId, 5);
	EXPECT_EQ(client.gameFrame, 100);
	EXPECT_EQ(boxes.Take(), Lines{ "SetGUI none" });
	// Exactly one map change is started by the accepted response.
	EXPECT_EQ(netClientTest::mapChanges, 1);
	EXPECT_TRUE(Has("received connect response from localhost:")) << Printed();
	// A second answer changes nothing.
	Clear();
	ASSERT_EQ(Tell(response), "sent");
	EXPECT_EQ(Pump(), 1);
	EXPECT_TRUE(Has("Duplicate connect received.\n")) << Printed();
}

TEST_F(NetClientConnect, ASecondChallengeIsUnwantedAndTheServersRefusalReconnects) {
	ConnectingHostile();
	commands.Take();
	Clear();
	// Another challenge, from the server or another of its ports, changes nothing.
	for (const char *from : { "", " from=port" }) {
		ASSERT_EQ(Tell("challengeResponse 999 78 " + Word("fs_game_base") + " " + Word("fs_game") + from), "sent");
		EXPECT_EQ(Pump(), 1);
	}
	EXPECT_TRUE(Has("Unwanted challenge response received.\n")) << Printed();
	// The values of the first response stay; had 999 and 78 been taken, the connect below would
	// carry a challenge the server did not give for this attempt.
	EXPECT_EQ(client.serverChallenge, 4660);
	EXPECT_EQ(client.serverId, 77);
	client.SetupConnection();
	EXPECT_EQ(Tell("recv connect"), "got connect protocol=327723 challenge=4660 clientId=" +
										std::to_string(client.clientId) + " password=-");
	// The server holds no such challenge: the client starts again.
	ASSERT_EQ(Tell("print 4 no challenge for you"), "sent");
	EXPECT_EQ(Pump(), 1);
	EXPECT_TRUE(Has("no challenge for you\n")) << Printed();
	EXPECT_EQ(commands.Take(), Lines{ "0 reconnect" });
}

TEST_F(NetClientConnect, ABadChallengeReconnectsOnlyOnceConnecting) {
	// The same refusal in both states: while challenging it is only printed, and once connecting
	// it queues a reconnect.
	const struct {
		bool connecting;
		Lines commands;
	} rows[] = { { false, {} }, { true, { "0 reconnect" } } };
	for (const auto &row : rows) {
		if (row.connecting) {
			Connecting();
		} else {
			Challenging();
		}
		commands.Take();
		netPrint_t print;
		print.code = SERVER_PRINT_BADCHALLENGE;
		zxStr::Copynz(print.text, "bad challenge", sizeof(print.text));
		Deliver(serverAdr, print);
		EXPECT_TRUE(Has("bad challenge\n")) << Printed();
		EXPECT_EQ(commands.Take(), row.commands) << row.connecting;
	}
}

TEST_F(NetClientConnect, AWrongPasswordPromptsForTheNextOne) {
	// The answer stands for what the player types, and null for closing the prompt. Typing stores
	// the password and queues no command; closing leaves it empty and disconnects.
	const struct {
		const char *answer;
		Lines commands;
		const char *password;
	} rows[] = { { "secret", {}, "secret" }, { nullptr, { "0 disconnect" }, "" } };
	for (const auto &row : rows) {
		Connecting();
		commands.Take();
		boxes.Take();
		// Emptied for each row, so that the value found afterwards comes from this prompt.
		cvarSystem->SetCVarString("password", "");
		boxes.promptAnswer = row.answer;
		netPrint_t print;
		print.code = SERVER_PRINT_GAMEDENY;
		// This field decides between the two forms of a denial: ALLOW_BADPASS opens the password
		// prompt, and ALLOW_NO below shows just the reason.
		print.allowReply = ALLOW_BADPASS;
		zxStr::Copynz(print.text, "password please", sizeof(print.text));
		Deliver(serverAdr, print);
		const Lines calls = boxes.Take();
		ASSERT_EQ(calls.size(), 1u);
		EXPECT_EQ(calls[0], "box 4 #str_04321 | password please wait passprompt_ok");
		EXPECT_EQ(commands.Take(), row.commands);
		EXPECT_STREQ(cvarSystem->GetCVarString("password"), row.password);
	}
	// A refusal shows the reason and leaves.
	Connecting();
	commands.Take();
	boxes.Take();
	netPrint_t print;
	print.code = SERVER_PRINT_GAMEDENY;
	print.allowReply = ALLOW_NO;
	zxStr::Copynz(print.text, "banned", sizeof(print.text));
	Deliver(serverAdr, print);
	EXPECT_EQ(boxes.Take(), Lines{ "box 0 banned | #str_04323 wait" });
	EXPECT_EQ(commands.Take(), Lines{ "0 disconnect" });
}

TEST_F(NetClientConnect, LeavingWhileChallengingSendsNothing) {
	Challenging();
	client.DisconnectFromServer();
	EXPECT_EQ(client.clientState, CS_DISCONNECTED);
	EXPECT_FALSE(client.IsActive());
	// No disconnect message goes out, because at this stage there is no connected channel to send
	// it on.
	EXPECT_EQ(Received(), Lines{});
}

TEST_F(NetClientConnect, LeavingWithAFullReliableQueueIsTheOverflowErrorNotAnEnd) {
	// The connected state is set by hand, with a channel that gets no acknowledgements, so
	// whatever is queued stays queued.
	client.clientState = CS_CONNECTED;
	client.channel.Init(serverAdr, client.clientId);
	byte big[4000] = {};
	zxBitMsg filler;
	filler.Init(big, sizeof(big));
	filler.SetSize(sizeof(big));
	int queued = 0;
	// Large messages first, then single bytes until not even one fits.
	while (client.channel.SendReliableMessage(filler) && queued < 100) {
		queued++;
	}
	// The large messages leave a gap of less than one of them. Single bytes close it, so that even
	// the short disconnect message cannot fit. The upper limits end the loops if nothing is ever
	// refused.
	filler.SetSize(1);
	while (client.channel.SendReliableMessage(filler) && queued < 20000) {
		queued++;
	}
	ASSERT_LT(queued, 20000);
	try {
		client.DisconnectFromServer();
		ADD_FAILURE() << "no error";
	} catch (const zxException &e) {
		EXPECT_STREQ(e.error, "client->server reliable messages overflow\n");
	}
	// The session the error stopped found the connection already over.
	EXPECT_EQ(client.clientState, CS_DISCONNECTED);
	EXPECT_FALSE(client.IsActive());
}

TEST_F(NetClientConnect, TheServersDisconnectEndsTheGameOnlyFromTheServer) {
	byte data[64];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	NetWriteDisconnect(msg);
	// Set by hand so that the datagram passes the source check and reaches the handler, which then
	// reports that there is no connection to end.
	client.serverAddress = serverAdr;
	DeliverBytes(serverAdr, msg);
	EXPECT_TRUE(Has("Disconnect packet while not connected.\n")) << Printed();

	Challenging();
	// A stranger is no source at all; another port of the server's address is the server.
	DeliverBytes(Address("127.0.0.2:5"), msg);
	EXPECT_TRUE(Has("got message 'disconnect' from bad source: 127.0.0.2:5\n")) << Printed();
	EXPECT_EQ(boxes.Take(), Lines{});
	// Calls the handler directly, behind the source check that stopped the datagram above, to
	// reach the handler's own test of the address.
	client.ProcessDisconnectMessage(Address("127.0.0.2:5"), msg);
	EXPECT_TRUE(Has("Disconnect packet from unknown server.\n")) << Printed();
	EXPECT_EQ(boxes.Take(), Lines{});

	DeliverBytes(serverAdr, msg);
	// The order counts: the current session is stopped, the reason is shown and waited for, and
	// the menu opens last.
	EXPECT_EQ(boxes.Take(), (Lines{ "Stop", "box 0 #str_04320 | (none) wait", "StartMenu 0" }));
}

TEST_F(NetClientConnect, TheStatusGuiAbortLeaves) {
	const struct {
		const char *command;
		Lines commands;
		bool answered;
	} rows[] = { { "abort", { "0 disconnect" }, true }, { "pure_abort", { "0 disconnect" }, true },
				 { "Abort", {}, false } };
	for (const auto &row : rows) {
		// A null answer means the command is not known. Names are compared with exact case, so
		// "Abort" is reported and queues nothing.
		const char *answer = zxAsyncClient::HandleGuiCommand(row.command);
		EXPECT_EQ(answer != nullptr, row.answered) << row.command;
		EXPECT_EQ(commands.Take(), row.commands) << row.command;
	}
	EXPECT_TRUE(Has("zxAsyncClient::HandleGuiCommand: unknown cmd Abort")) << Printed();
}

} // namespace
