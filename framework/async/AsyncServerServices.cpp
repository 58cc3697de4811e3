// The network server's connectionless services: information, the remote console,
// heartbeats, the pure archive check and the answer to download requests.

#include "framework/async/AsyncServer.h"

void zxAsyncServer::ProcessGetInfoMessage(const netadr_t, const zxBitMsg &) {
}

void zxAsyncServer::PrintLocalServerInfo() {
}

void zxAsyncServer::ProcessRemoteConsoleMessage(const netadr_t, const zxBitMsg &) {
}

void zxAsyncServer::RemoteConsoleOutput(const char *) {
}

void zxAsyncServer::ProcessPureMessage(const netadr_t, const zxBitMsg &) {
}

void zxAsyncServer::ProcessReliablePure(int, const zxBitMsg &) {
}

bool zxAsyncServer::VerifyChecksumMessage(int, const netadr_t *, const zxBitMsg &, zxStr &, int) {
	return false;
}

void zxAsyncServer::ProcessDownloadRequestMessage(const netadr_t, const zxBitMsg &) {
}

// A free function: the console's redirect calls it with each full buffer.
void RConRedirect(const char *) {
}
