// Bytes as a datagram or channel message for every reader of the protocol's messages, as
// the client and the server would hand it over: connectionless ones after their command,
// sequenced ones from their first byte. No reader may read outside the data or raise an
// error, and strings always end inside their buffers.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/async/NetProtocol.h"
#include "fuzz/support/FuzzHost.h"
#include "zxlib/LangDict.h"

namespace {

// A broken rule traps at once, which ends the process on the offending input instead of letting
// later readers run.
void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

// N is deduced from the array, so the search covers exactly the whole buffer; a plain pointer
// would not compile here.
template<size_t N>
void Terminated(const char (&text)[N]) {
	Check(memchr(text, 0, N) != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	// Past this test the size is at most MAX_MESSAGE_SIZE, which keeps the casts to int below from
	// losing anything.
	if (size > MAX_MESSAGE_SIZE) {
		return 0;
	}
	zxBitMsg msg;
	msg.Init(static_cast<const byte *>(data), (int)size);
	msg.SetSize((int)size);
	netadr_t from = {};
	from.type = NA_IP;
	static zxLangDict lang;
	// The dictionary is static and outlives the input, so the entry is added only while it is
	// still empty.
	if (lang.GetNumKeyVals() == 0) {
		lang.AddKeyVal("#str_04849", "no game");
	}

	// each reader in turn over the same bytes
	for (int reader = 0; reader < 20; reader++) {
		// Rewinds for each case; without it a reader would start where the one before it stopped.
		msg.BeginReading();
		switch (reader) {
		case 0: {
			netGetInfo_t m;
			m.Read(msg);
			break;
		}
		case 1: {
			netChallenge_t m;
			m.Read(msg);
			break;
		}
		case 2: {
			netConnect_t m;
			m.Read(msg);
			Terminated(m.guid);
			Terminated(m.password);
			break;
		}
		case 3: {
			netPureClient_t m;
			m.Read(msg);
			Check(m.list.num <= MAX_PURE_PAKS);
			break;
		}
		case 4: {
			netDownloadRequest_t m;
			m.Read(msg);
			Check(m.list.num <= MAX_PURE_PAKS);
			break;
		}
		case 5: {
			static netRcon_t m;
			m.Read(msg);
			Terminated(m.password);
			Terminated(m.text);
			break;
		}
		case 6: {
			static netInfoResponse_t m;
			m.Read(msg, from);
			// Checked before the loop, because this count bounds the index into clients.
			Check(m.numClients <= NET_CLIENT_SLOTS);
			for (int i = 0; i < m.numClients; i++) {
				Terminated(m.clients[i].name);
			}
			break;
		}
		case 7: {
			static netServersList_t m;
			m.Read(msg);
			// Each entry must be covered by six bytes of input: 20 bytes allow at most 3 entries,
			// as 4 * 6 = 24 is more than 20.
			Check(m.num * 6 <= (int)size);
			break;
		}
		case 8: {
			static netNewVersion_t m;
			m.Read(msg);
			Terminated(m.url);
			break;
		}
		case 9: {
			static netChallengeResponse_t m;
			m.Read(msg);
			Terminated(m.game);
			break;
		}
		case 10: {
			netConnectResponse_t m;
			m.Read(msg);
			break;
		}
		case 11: {
			static netPrint_t m;
			m.Read(msg, &lang);
			Terminated(m.text);
			break;
		}
		case 12: {
			netPureServer_t m;
			m.Read(msg);
			break;
		}
		case 13: {
			netDownloadInfo_t m;
			m.Read(msg);
			Check(m.numEntries <= MAX_PURE_PAKS);
			break;
		}
		case 14: {
			netClientUnreliableHeader_t h;
			h.ReadIds(msg);
			// Order matters: the rest of the header follows the ids, and the user commands are
			// read from where the header ends.
			h.ReadRest(msg, true);
			static netClientUsercmds_t u;
			u.Read(msg);
			Check(u.count <= MAX_USERCMDS_PER_MESSAGE);
			break;
		}
		case 15: {
			netSnapshotHeader_t h;
			h.Read(msg);
			zxRelayReader r(msg);
			netRelayBlock_t b;
			bool bad = false;
			// Stops at the first block refused or after 64, so the work stays bounded; bad is not
			// checked, since malformed data is an allowed outcome.
			for (int i = 0; i < 64 && r.ReadBlock(b, bad); i++) {
				Check(b.count >= 0 && b.count <= MAX_USERCMD_RELAY);
			}
			break;
		}
		case 16: {
			int id, game;
			netChecksumList_t l;
			NetReadClientReliablePure(msg, id, l, game);
			// Continues from the position the client reader left, overwriting the same id, list
			// and game.
			NetReadServerReliablePure(msg, id, l, game);
			break;
		}
		case 17: {
			int clientNum;
			bool current;
			NetReadServerReliableClientInfo(msg, clientNum, current);
			zxDict d;
			msg.ReadDeltaDict(d, nullptr);
			break;
		}
		case 18: {
			netGetServers_t g;
			g.Read(msg);
			netVersionCheck_t v;
			v.Read(msg);
			netVersionDL_t d;
			d.Read(msg);
			break;
		}
		case 19: {
			char text[NET_STRING_SIZE];
			ReadLocalizedServerString(msg, text, sizeof(text), &lang);
			Terminated(text);
			break;
		}
		}
		// Holds after every case: a reader may consume all the bytes but not count past them.
		Check(msg.GetReadCount() <= (int)size);
	}
	return 0;
}
