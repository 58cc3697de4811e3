// The running server: its frame, user commands, snapshots and reliable messages.

#include "framework/async/AsyncServer.h"

#include "framework/Common.h"
#include "framework/GameInterface.h"
#include "framework/StandIns.h"

void zxAsyncServer::SendReliableGameMessage(int, const zxBitMsg &) {
}

void zxAsyncServer::SendReliableGameMessageExcluding(int, const zxBitMsg &) {
}

void zxAsyncServer::LocalClientSendReliableMessage(const zxBitMsg &) {
}

int zxAsyncServer::GetClientPing(int) const {
	return 99999;
}

int zxAsyncServer::GetClientPrediction(int) const {
	return 99999;
}

int zxAsyncServer::GetClientTimeSinceLastPacket(int) const {
	return 99999;
}

int zxAsyncServer::GetClientTimeSinceLastInput(int) const {
	return 99999;
}

float zxAsyncServer::GetClientIncomingPacketLoss(int) const {
	return 0.0f;
}

void zxAsyncServer::UpdateAsyncStatsAvg() {
}

void zxAsyncServer::GetAsyncStatsAvgMsg(zxStr &msg) const {
	msg.Clear();
}

int zxAsyncServer::GetNumIdleClients() const {
	return 0;
}
