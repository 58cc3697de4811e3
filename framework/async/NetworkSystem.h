#ifndef NORV_FRAMEWORK_ASYNC_NETWORKSYSTEM_H
#define NORV_FRAMEWORK_ASYNC_NETWORKSYSTEM_H

// The game module's view of the network layer: its own reliable messages and the
// connection statistics. Every operation forwards to the hub's server or client while that
// side is active and otherwise sends nothing and answers 0. The module calls it through
// its virtual table, so the slot order below is part of the module boundary; add nothing in
// between existing slots. Abstract like the engine's other shared tables, so that the
// module needs none of the engine's type information.

#include "zxlib/BitMsg.h"

class zxNetworkSystem {
public:
	virtual ~zxNetworkSystem() {}

	// A client number outside 0..31 sends to every slot in game.
	virtual void ServerSendReliableMessage(int clientNum, const zxBitMsg &msg) = 0;
	// To every slot in game except clientNum.
	virtual void ServerSendReliableMessageExcluding(int clientNum, const zxBitMsg &msg) = 0;
	virtual int ServerGetClientPing(int clientNum) = 0;
	virtual int ServerGetClientPrediction(int clientNum) = 0;
	virtual int ServerGetClientTimeSinceLastPacket(int clientNum) = 0;
	virtual int ServerGetClientTimeSinceLastInput(int clientNum) = 0;
	// Bytes per second.
	virtual int ServerGetClientOutgoingRate(int clientNum) = 0;
	virtual int ServerGetClientIncomingRate(int clientNum) = 0;
	// A percentage.
	virtual float ServerGetClientIncomingPacketLoss(int clientNum) = 0;

	// To the remote server while the client runs, else to a listen server's own game as
	// the message of its local player.
	virtual void ClientSendReliableMessage(const zxBitMsg &msg) = 0;
	virtual int ClientGetPrediction() = 0;
	virtual int ClientGetTimeSinceLastPacket() = 0;
	virtual int ClientGetOutgoingRate() = 0;
	virtual int ClientGetIncomingRate() = 0;
	virtual float ClientGetIncomingPacketLoss() = 0;
};

static_assert(sizeof(zxNetworkSystem) == sizeof(void *),
			  "zxNetworkSystem is shared with the game module: a virtual table and no data");

// The engine's one instance from program start; the module has its own copy of the pointer,
// taken from the game import.
extern zxNetworkSystem *networkSystem;

#endif
