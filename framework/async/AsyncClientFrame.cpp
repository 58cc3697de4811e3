// The network client's frame: clock, usercmds, prediction, the server's snapshots and
// reliable messages, and the statistics of the connection.

#include "framework/async/AsyncClient.h"


int zxAsyncClient::GetPrediction() const {
	return clientState < CS_CONNECTED ? -1 : clientPrediction;
}

int zxAsyncClient::GetTimeSinceLastPacket() const {
	return clientState < CS_CONNECTED ? -1 : clientTime - lastPacketTime;
}

int zxAsyncClient::GetOutgoingRate() const {
	return clientState < CS_CONNECTED ? -1 : channel.GetOutgoingRate();
}

int zxAsyncClient::GetIncomingRate() const {
	return clientState < CS_CONNECTED ? -1 : channel.GetIncomingRate();
}

float zxAsyncClient::GetOutgoingCompression() const {
	return clientState < CS_CONNECTED ? 0.0f : channel.GetOutgoingCompression();
}

float zxAsyncClient::GetIncomingCompression() const {
	return clientState < CS_CONNECTED ? 0.0f : channel.GetIncomingCompression();
}

float zxAsyncClient::GetIncomingPacketLoss() const {
	return clientState < CS_CONNECTED ? 0.0f : channel.GetIncomingPacketLoss();
}

int zxAsyncClient::UpdateTime(int clamp) {
	const int now = Milliseconds();
	int msec = now - realTime;
	if (msec < 0) {
		msec = 0;
	} else if (msec > clamp) {
		msec = clamp;
	}
	realTime = now;
	clientTime += msec;
	return msec;
}

void zxAsyncClient::RunFrame() {
	UpdateTime(CLIENT_TIME_CLAMP);
}

void zxAsyncClient::Idle() {
}

void zxAsyncClient::PacifierUpdate() {
}

bool zxAsyncClient::CheckTimeout() {
	return false;
}

void zxAsyncClient::SendEmptyToServer(bool force, bool mapLoad) {
}

void zxAsyncClient::SendPingResponseToServer(int time) {
}

void zxAsyncClient::SendUsercmdsToServer() {
}

void zxAsyncClient::SendUserInfoToServer() {
}

void zxAsyncClient::SendReliableGameMessage(const zxBitMsg &msg) {
}

void zxAsyncClient::DuplicateUsercmds(int frame, int time) {
}

void zxAsyncClient::InitGame(int serverGameInitId, int serverGameFrame, int serverGameTime, const zxDict &serverSI) {
	gameInitId = serverGameInitId;
	gameFrame = snapshotGameFrame = serverGameFrame;
	gameTime = snapshotGameTime = serverGameTime;
	gameTimeResidual = 0;
}

void zxAsyncClient::ProcessMessage(const netadr_t from, zxBitMsg &msg) {
}

void zxAsyncClient::ProcessUnreliableServerMessage(const zxBitMsg &msg) {
}

void zxAsyncClient::ProcessReliableServerMessages() {
}
