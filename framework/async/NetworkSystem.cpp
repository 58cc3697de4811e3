// The game module's network interface: guarded forwards to the hub's server and client.

#include "framework/async/NetworkSystemLocal.h"

#include "framework/StandIns.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"

namespace {

// Asked anew on each call and never cached, so the forwards below follow the server as it starts
// and stops.
bool ServerActive() {
	return zxAsyncNetwork::server.IsActive();
}

// The client's counterpart of ServerActive; the two are independent tests, and
// ClientSendReliableMessage depends on the order in which it asks them.
bool ClientActive() {
	return zxAsyncNetwork::client.IsActive();
}

} // namespace

// Without an active server the message is dropped and the caller gets no sign of it. clientNum is
// passed on as it came, with no range check here.
void zxNetworkSystemLocal::ServerSendReliableMessage(int clientNum, const zxBitMsg &msg) {
	if (ServerActive()) {
		zxAsyncNetwork::server.SendReliableGameMessage(clientNum, msg);
	}
}

void zxNetworkSystemLocal::ServerSendReliableMessageExcluding(int clientNum, const zxBitMsg &msg) {
	if (ServerActive()) {
		zxAsyncNetwork::server.SendReliableGameMessageExcluding(clientNum, msg);
	}
}

// The 0 given without an active server looks the same as a measured 0, so a caller that must tell
// them apart has to know the server's state itself.
int zxNetworkSystemLocal::ServerGetClientPing(int clientNum) {
	return ServerActive() ? zxAsyncNetwork::server.GetClientPing(clientNum) : 0;
}

int zxNetworkSystemLocal::ServerGetClientPrediction(int clientNum) {
	return ServerActive() ? zxAsyncNetwork::server.GetClientPrediction(clientNum) : 0;
}

int zxNetworkSystemLocal::ServerGetClientTimeSinceLastPacket(int clientNum) {
	return ServerActive() ? zxAsyncNetwork::server.GetClientTimeSinceLastPacket(clientNum) : 0;
}

int zxNetworkSystemLocal::ServerGetClientTimeSinceLastInput(int clientNum) {
	return ServerActive() ? zxAsyncNetwork::server.GetClientTimeSinceLastInput(clientNum) : 0;
}

int zxNetworkSystemLocal::ServerGetClientOutgoingRate(int clientNum) {
	return ServerActive() ? zxAsyncNetwork::server.GetClientOutgoingRate(clientNum) : 0;
}

int zxNetworkSystemLocal::ServerGetClientIncomingRate(int clientNum) {
	return ServerActive() ? zxAsyncNetwork::server.GetClientIncomingRate(clientNum) : 0;
}

// The fallback is 0.0f, so an inactive server reads as a connection without loss.
float zxNetworkSystemLocal::ServerGetClientIncomingPacketLoss(int clientNum) {
	return ServerActive() ? zxAsyncNetwork::server.GetClientIncomingPacketLoss(clientNum) : 0.0f;
}

void zxNetworkSystemLocal::ClientSendReliableMessage(const zxBitMsg &msg) {
	// The client is asked first and the branches exclude each other: with both sides active the
	// message goes out once, through the client, and the server's local path is not taken.
	if (ClientActive()) {
		zxAsyncNetwork::client.SendReliableGameMessage(msg);
	} else if (ServerActive()) {
		zxAsyncNetwork::server.LocalClientSendReliableMessage(msg);
	}
}

// Guarded by the client alone: on a server without a running client this is 0, with no fallback to
// the server as in ClientSendReliableMessage.
int zxNetworkSystemLocal::ClientGetPrediction() {
	return ClientActive() ? zxAsyncNetwork::client.GetPrediction() : 0;
}

int zxNetworkSystemLocal::ClientGetTimeSinceLastPacket() {
	return ClientActive() ? zxAsyncNetwork::client.GetTimeSinceLastPacket() : 0;
}

int zxNetworkSystemLocal::ClientGetOutgoingRate() {
	return ClientActive() ? zxAsyncNetwork::client.GetOutgoingRate() : 0;
}

int zxNetworkSystemLocal::ClientGetIncomingRate() {
	return ClientActive() ? zxAsyncNetwork::client.GetIncomingRate() : 0;
}

float zxNetworkSystemLocal::ClientGetIncomingPacketLoss() {
	return ClientActive() ? zxAsyncNetwork::client.GetIncomingPacketLoss() : 0.0f;
}

// Constant-initialised, so the pointer is good before any constructor runs.
zxNetworkSystemLocal networkSystemLocal;
