/*
 * Declares the concrete zxNetworkSystem and its global object; each override checks the hub's
 * server or client and forwards to it.
 */
#ifndef NORV_FRAMEWORK_ASYNC_NETWORKSYSTEMLOCAL_H
#define NORV_FRAMEWORK_ASYNC_NETWORKSYSTEMLOCAL_H

// The engine's network interface for the game module, for the services unit.

#include "framework/async/NetworkSystem.h"

// Holds no data of its own: the state behind the answers lives in zxAsyncNetwork. The slot order
// comes from the base class, so the order of the overrides here does not affect the module
// boundary.
class zxNetworkSystemLocal final : public zxNetworkSystem {
public:
	void ServerSendReliableMessage(int clientNum, const zxBitMsg &msg) override;
	void ServerSendReliableMessageExcluding(int clientNum, const zxBitMsg &msg) override;
	int ServerGetClientPing(int clientNum) override;
	int ServerGetClientPrediction(int clientNum) override;
	int ServerGetClientTimeSinceLastPacket(int clientNum) override;
	int ServerGetClientTimeSinceLastInput(int clientNum) override;
	int ServerGetClientOutgoingRate(int clientNum) override;
	int ServerGetClientIncomingRate(int clientNum) override;
	float ServerGetClientIncomingPacketLoss(int clientNum) override;
	void ClientSendReliableMessage(const zxBitMsg &msg) override;
	int ClientGetPrediction() override;
	int ClientGetTimeSinceLastPacket() override;
	int ClientGetOutgoingRate() override;
	int ClientGetIncomingRate() override;
	float ClientGetIncomingPacketLoss() override;
};

extern zxNetworkSystemLocal networkSystemLocal;

#endif
