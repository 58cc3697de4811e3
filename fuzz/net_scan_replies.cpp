// Datagrams into a running internet scan. The input is a run of records: one byte choosing
// the datagram and its sender (bit 0 clear: a "servers" list from the master; set: an
// "infoResponse" from 127.0.0.N:27719, N the byte / 4, whose first four body bytes become
// the scan's challenge when bit 1 is set), one byte of 8-millisecond steps the clock moves on
// after it, a 16-bit little-endian length and that many bytes of the body after the
// command. The scan runs a frame after each. Its client port is bound to 127.0.0.1, so the
// requests the scan sends never leave the machine. Nothing may raise an error, and the scan
// keeps its bounds.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Session.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/MasterServer.h"
#include "framework/async/NetProtocol.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "fuzz/support/FuzzNetClient.h"
#include "tests/support/NullCmdSystem.h"

namespace {

zxSession inertSession;
zxNullCmdSystem inertCommands;
zxMasterServer masterEntry;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	static bool started = false;
	zxAsyncClient &client = zxAsyncNetwork::client;
	if (!started) {
		started = true;
		FuzzStartLoopbackClient(&inertSession);
		masterEntry.SetAddress("127.0.0.9:27650");
		zxAsyncNetwork::masters[0].masterServer = &masterEntry;
	}
	if (size > 64 * 1024) {
		return 0;
	}
	zxCmdSystem *const commands = cmdSystem;
	cmdSystem = &inertCommands;

	zxServerScan &scan = client.serverList;
	scan.Clear();
	scan.NetScan();
	scan.StartServers(true);
	netadr_t master;
	FuzzClientCheck(zxAsyncNetwork::GetMasterAddress(0, master));

	static byte buffer[CLIENT_MAX_PACKET];
	size_t at = 0;
	while (at + 4 <= size) {
		const int kind = data[at];
		const int step = data[at + 1];
		const size_t length = data[at + 2] | (data[at + 3] << 8);
		at += 4;
		const size_t body = length < size - at ? length : size - at;
		zxBitMsg msg;
		msg.Init(buffer, sizeof(buffer));
		const bool fromMaster = (kind & 1) == 0;
		msg.WriteString(fromMaster ? "servers" : "infoResponse");
		if (body > static_cast<size_t>(msg.GetRemainingSpace())) {
			break;
		}
		const int start = msg.GetSize();
		msg.WriteData(data + at, static_cast<int>(body));
		at += body;
		netadr_t from = master;
		if (!fromMaster) {
			if ((kind & 2) != 0 && body >= 4) {
				const int challenge = scan.GetChallenge();
				memcpy(buffer + start, &challenge, 4);
			}
			from.ip[3] = static_cast<unsigned char>(kind >> 2);
			from.type = from.ip[3] == 1 ? NA_LOOPBACK : NA_IP;
			from.port = 27719;
		}
		msg.BeginReading();
		client.ConnectionlessMessage(from, msg);
		fuzzClientNow += static_cast<unsigned int>(step) * 8;
		scan.RunFrame();
	}

	for (int i = 0; i < scan.Num(); i++) {
		const networkServer_t &server = scan[i];
		FuzzClientCheck(server.clients >= 0 && server.clients <= NET_CLIENT_SLOTS);
		for (int j = 0; j < server.clients; j++) {
			FuzzClientCheck(memchr(server.nickname[j], 0, sizeof(server.nickname[j])) != nullptr);
		}
	}
	for (int i = 0; i < scan.SortedServers().Num(); i++) {
		FuzzClientCheck(scan.SortedServers()[i] >= 0 && scan.SortedServers()[i] < scan.Num());
	}
	scan.SetSorting(static_cast<serverSort_t>(size % 6));
	scan.ApplyFilter();
	networkServer_t best;
	scan.GetBestPing(best);
	scan.SetState(IDLE);
	// The dictionaries must not outlive the string pool at exit.
	scan.Clear();
	cmdSystem = commands;
	return 0;
}
