#ifndef NORV_TESTS_SUPPORT_NETTESTCLIENT_H
#define NORV_TESTS_SUPPORT_NETTESTCLIENT_H

// A client that plays against a server of the same process over 127.0.0.1: it asks for a
// challenge, connects, keeps the channel, reads game inits and snapshots (with the relayed
// user commands) and sends user commands, empties and ping answers. The server runs between
// the steps: every wait calls pump, which a test makes run the server's frame or its
// connectionless reader. Times are the caller's clock (ms).

#include <functional>
#include <string>
#include <vector>

#include "framework/MsgChannel.h"
#include "framework/async/NetProtocol.h"
#include "framework/async/NetUsercmd.h"
#include "sys/Net.h"
#include "zxlib/BitMsg.h"
#include "zxlib/Dict.h"

// One player of our game module's snapshot.
struct zxNetTestPlayer {
	int slot = 0;
	float origin[3] = {};
	float velocity[3] = {};
	float angles[3] = {};
};

struct zxNetTestSnapshot {
	netSnapshotHeader_t header;
	std::vector<zxNetTestPlayer> players;
	std::vector<netRelayBlock_t> relays;
	bool badRelay = false;
};

class zxNetTestClient {
public:
	// Runs the server between the client's steps.
	std::function<void()> pump = [] {};
	// Reads the game's part of a snapshot; by default our game module's layout.
	std::function<void(const zxBitMsg &, zxNetTestSnapshot &)> readGameSnapshot = ReadOurGameSnapshot;

	int time = 0;
	int clientNum = -1;
	int gameInitId = 0;
	int gameFrame = 0;
	int gameTime = 0;
	zxDict serverInfo;
	int lastSequence = 0;
	int lastSnapshotSequence = 0;
	int numGameInits = 0;
	int numEmpties = 0;
	int numPings = 0;
	bool answerPings = true;
	std::vector<zxNetTestSnapshot> snapshots;
	// The first byte of each reliable message, in order, and the messages themselves.
	std::vector<int> reliableTypes;
	std::vector<std::vector<byte>> reliables;
	std::vector<std::string> connectionless;
	int bytesReceived = 0;

	zxNetTestClient() = default;
	zxNetTestClient(const zxNetTestClient &) = delete;
	zxNetTestClient &operator=(const zxNetTestClient &) = delete;

	bool Open() { return port.InitForPort(0); }
	zxPort &Port() { return port; }
	zxMsgChannel &Channel() { return channel; }

	// Challenge and connect; false when the server does not let it in.
	bool Connect(const netadr_t &server, int clientId = 1, int rate = 0, int dataChecksum = 0) {
		serverAdr = server;
		this->clientId = clientId;
		byte data[MAX_MESSAGE_SIZE];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		netChallenge_t challenge;
		challenge.clientId = clientId;
		challenge.Write(msg);
		port.SendPacket(server, msg.GetData(), msg.GetSize());
		zxBitMsg reply;
		if (!AwaitConnectionless("challengeResponse", reply)) {
			return false;
		}
		netChallengeResponse_t response;
		response.Read(reply);

		msg.BeginWriting();
		netConnect_t connect;
		connect.challenge = response.challenge;
		connect.clientId = clientId;
		connect.rate = rate;
		connect.dataChecksum = dataChecksum;
		zxStr::Copynz(connect.guid, "testclient0", sizeof(connect.guid));
		connect.Write(msg);
		port.SendPacket(server, msg.GetData(), msg.GetSize());
		if (!AwaitConnectionless("connectResponse", reply)) {
			return false;
		}
		netConnectResponse_t connected;
		connected.Read(reply);
		clientNum = connected.clientNum;
		gameInitId = connected.gameInitId;
		gameFrame = connected.gameFrame;
		gameTime = connected.gameTime;
		serverInfo = connected.serverInfo;
		channel.Init(server, clientId);
		return true;
	}

	// Reads every datagram waiting at the port.
	void Receive() {
		byte data[MAX_MESSAGE_SIZE];
		netadr_t from;
		int size = 0;
		while (port.GetPacket(from, data, size, sizeof(data))) {
			bytesReceived += size;
			zxBitMsg msg;
			msg.Init(data, sizeof(data));
			msg.SetSize(size);
			msg.BeginReading();
			if (msg.ReadShort() == CONNECTIONLESS_MESSAGE_ID) {
				char command[MAX_CONNECTIONLESS_COMMAND];
				msg.ReadString(command, sizeof(command));
				connectionless.push_back(command);
				continue;
			}
			int sequence = 0;
			if (!channel.Process(from, time, msg, sequence)) {
				continue;
			}
			lastSequence = sequence;
			ReadReliables();
			ReadUnreliable(msg);
		}
	}

	// Pumps the server and reads until pred holds, at most rounds times.
	bool PumpUntil(const std::function<bool()> &pred, int rounds = 50) {
		for (int i = 0; i < rounds; i++) {
			Receive();
			if (pred()) {
				return true;
			}
			pump();
		}
		Receive();
		return pred();
	}

	// The unreliable part: header, then the body the caller writes.
	void Send(int type, const std::function<void(zxBitMsg &)> &body = nullptr, int gameInit = 0x7fffffff) {
		byte data[MAX_MESSAGE_SIZE];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		netClientUnreliableHeader_t header;
		header.messageAck = lastSequence;
		header.gameInitId = gameInit == 0x7fffffff ? gameInitId : gameInit;
		header.snapshotAck = lastSnapshotSequence;
		header.type = type;
		header.Write(msg);
		if (body) {
			body(msg);
		}
		channel.SendMessage(port, time, msg);
		// A long message goes in pieces, all at once: the test client keeps no rate.
		while (channel.UnsentFragmentsLeft()) {
			channel.SendNextFragment(port, time);
		}
	}
	void SendEmpty() { Send(CLIENT_UNRELIABLE_MESSAGE_EMPTY); }
	// count commands for the frames newest - count + 1 .. newest.
	void SendUsercmds(const usercmd_t *cmds, int count, int newest, int prediction = 0) {
		Send(CLIENT_UNRELIABLE_MESSAGE_USERCMD, [&](zxBitMsg &m) {
			static netClientUsercmds_t batch;
			batch.prediction = prediction;
			batch.gameFrame = newest;
			batch.count = count;
			for (int i = 0; i < count && i < MAX_USERCMDS_PER_MESSAGE; i++) {
				batch.cmds[i] = cmds[i];
			}
			batch.Write(m);
		});
	}
	// Goes with the next unreliable message.
	bool SendReliable(const zxBitMsg &msg) { return channel.SendReliableMessage(msg); }

	// Our game module's snapshot: uint8 player count; per player uint8 slot and nine floats
	// (origin, velocity, angles).
	static void ReadOurGameSnapshot(const zxBitMsg &msg, zxNetTestSnapshot &snap) {
		const int count = msg.ReadByte();
		if (count > 0) {
			snap.players.reserve(snap.players.size() + (size_t)count);
		}
		for (int i = 0; i < count && msg.GetRemaingData() > 0; i++) {
			zxNetTestPlayer p;
			p.slot = msg.ReadByte();
			for (float &v : p.origin) {
				v = msg.ReadFloat();
			}
			for (float &v : p.velocity) {
				v = msg.ReadFloat();
			}
			for (float &v : p.angles) {
				v = msg.ReadFloat();
			}
			snap.players.push_back(p);
		}
	}

private:
	zxPort port;
	zxMsgChannel channel;
	netadr_t serverAdr = {};
	int clientId = 0;

	bool AwaitConnectionless(const char *command, zxBitMsg &reply) {
		static byte data[MAX_MESSAGE_SIZE];
		for (int i = 0; i < 50; i++) {
			pump();
			netadr_t from;
			int size = 0;
			while (port.GetPacket(from, data, size, sizeof(data))) {
				reply.Init(data, sizeof(data));
				reply.SetSize(size);
				reply.BeginReading();
				if (reply.ReadShort() != CONNECTIONLESS_MESSAGE_ID) {
					continue;
				}
				char text[MAX_CONNECTIONLESS_COMMAND];
				reply.ReadString(text, sizeof(text));
				connectionless.push_back(text);
				if (zxStr::Icmp(text, command) == 0) {
					return true;
				}
			}
		}
		return false;
	}

	void ReadReliables() {
		static byte data[MAX_MESSAGE_SIZE];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		while (channel.GetReliableMessage(msg)) {
			reliables.emplace_back(msg.GetData(), msg.GetData() + msg.GetSize());
			reliableTypes.push_back(msg.ReadByte());
		}
	}

	void ReadUnreliable(const zxBitMsg &msg) {
		const int id = msg.ReadInt();
		const int type = msg.ReadByte();
		switch (type) {
		case SERVER_UNRELIABLE_MESSAGE_EMPTY:
			numEmpties++;
			break;
		case SERVER_UNRELIABLE_MESSAGE_PING: {
			numPings++;
			const int echo = msg.ReadInt();
			if (answerPings) {
				Send(CLIENT_UNRELIABLE_MESSAGE_PINGRESPONSE, [&](zxBitMsg &m) { m.WriteInt(echo); });
			}
			break;
		}
		case SERVER_UNRELIABLE_MESSAGE_GAMEINIT: {
			netGameInit_t init;
			init.Read(msg);
			gameInitId = id;
			gameFrame = init.gameFrame;
			gameTime = init.gameTime;
			serverInfo = init.serverInfo;
			numGameInits++;
			break;
		}
		case SERVER_UNRELIABLE_MESSAGE_SNAPSHOT: {
			// Read in place: copying a snapshot with its relay blocks cost more than reading it.
			snapshots.emplace_back();
			zxNetTestSnapshot &snap = snapshots.back();
			snap.header.Read(msg);
			if (readGameSnapshot) {
				readGameSnapshot(msg, snap);
			}
			zxRelayReader relay(msg);
			// One block a client at most, as the server writes them.
			snap.relays.reserve(NET_CLIENT_SLOTS);
			for (;;) {
				snap.relays.emplace_back();
				if (!relay.ReadBlock(snap.relays.back(), snap.badRelay)) {
					snap.relays.pop_back();
					break;
				}
			}
			lastSnapshotSequence = snap.header.sequence;
			gameFrame = snap.header.gameFrame;
			gameTime = snap.header.gameTime;
			break;
		}
		default:
			break;
		}
	}
};

#endif
