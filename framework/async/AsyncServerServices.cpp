// The network server's connectionless services: information, the remote console, the pure
// archive check and the answer to download requests.
//
// Each reads a datagram anyone may send: a malformed or out-of-state one gets at most a
// "print"; only the reliable pure check of a connected slot may drop it.

#include "framework/async/AsyncServer.h"

#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "framework/GameInterface.h"
#include "framework/SessionLocal.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "zxlib/Str.h"

namespace {

// A remote-console print holds one redirect buffer.
const int RCON_BUFFER_SIZE = 952;
// Counted in the units of Now(): an address that got an information reply gets no other until this
// much has passed.
const int INFO_REPLY_INTERVAL = 100;
// Three wrong passwords from one address silence it; the window below both expires an unfinished
// count and sets the length of the silence.
const int RCON_FAILURES = 3;
const int RCON_FAILURE_WINDOW = 10000;
const int DOWNLOAD_REPLY_SIZE = 1024;

// The same text, case counted, in a time that depends on the secret's length only.
bool SamePassword(const char *given, const char *secret) {
	const size_t givenLength = strlen(given);
	const size_t secretLength = strlen(secret);
	// Unequal lengths set the result from the start, so a text that merely begins with the secret
	// still fails: for the secret "abc" and the given "abcd" the loop finds no difference, yet
	// diff stays 1.
	volatile unsigned int diff = givenLength != secretLength ? 1u : 0u;
	for (size_t i = 0; i < secretLength; i++) {
		// Past the end of the given text a zero stands in: the loop runs the secret's full length
		// without reading beyond the shorter string.
		const unsigned char g = i < givenLength ? static_cast<unsigned char>(given[i]) : 0;
		diff = diff | (g ^ static_cast<unsigned char>(secret[i]));
	}
	return diff == 0;
}

// A null from means the message came over a slot's reliable channel, so the slot number names the
// client. With an address, clientNum is not looked at; ProcessPureMessage passes -1 there.
const char *ClientName(int clientNum, const netadr_t *from) {
	return from ? Sys_NetAdrToString(*from) : va("%d", clientNum);
}

// The ";"-separated fields of text, empty ones included, at most max of them.
int SplitFields(const char *text, zxStr *fields, int max) {
	// "a;;b" gives three fields with the middle one empty, and an empty text gives one empty
	// field, so the result is at least 1 for a positive max. Text after the last field that fits
	// is dropped.
	int n = 0;
	const char *start = text;
	while (n < max) {
		const char *end = strchr(start, ';');
		const int length = end ? static_cast<int>(end - start) : static_cast<int>(strlen(start));
		fields[n].Clear();
		fields[n].Append(start, length);
		n++;
		if (!end) {
			break;
		}
		start = end + 1;
	}
	return n;
}

} // namespace

// [SECTION] Records per address

zxAsyncServer::addressRecord_t &zxAsyncServer::AddressRecord(addressRecord_t *records, const netadr_t from) {
	int oldest = 0;
	for (int i = 0; i < ADDRESS_RECORDS; i++) {
		if (records[i].address.type != NA_BAD && Sys_CompareNetAdrBase(records[i].address, from)) {
			return records[i];
		}
		// A free record wins over a used one: once oldest points to a free record, the second
		// condition can no longer hold. The search still runs to the end, since a later record may
		// match the address.
		if (records[i].address.type == NA_BAD ||
			(records[oldest].address.type != NA_BAD && records[i].time < records[oldest].time)) {
			oldest = i;
		}
	}
	addressRecord_t &r = records[oldest];
	// A record taken over starts with count 0. InfoReplyAllowed and RconFailed both read that as
	// "no history" before they look at the time, so the zero time is not taken for a real one.
	r.address = from;
	r.time = 0;
	r.count = 0;
	return r;
}

bool zxAsyncServer::InfoReplyAllowed(const netadr_t from) {
	const unsigned int now = Now();
	addressRecord_t &r = AddressRecord(infoReplies, from);
	// The unsigned subtraction survives a wrap of the clock: with r.time 4294967280 and now 16 the
	// difference is 32, still within the interval. A refusal leaves r.time as it was, so a steady
	// flood gets one reply per interval rather than none.
	if (r.count && static_cast<int>(now - r.time) < INFO_REPLY_INTERVAL) {
		return false;
	}
	r.time = now;
	r.count = 1;
	return true;
}

// Searches without AddressRecord, because merely asking about an unknown address must not push out
// the record of another one.
bool zxAsyncServer::RconLockedOut(const netadr_t from) {
	for (const addressRecord_t &r : rconFailures) {
		if (r.address.type != NA_BAD && Sys_CompareNetAdrBase(r.address, from)) {
			return r.count >= RCON_FAILURES && static_cast<int>(Now() - r.time) < RCON_FAILURE_WINDOW;
		}
	}
	return false;
}

void zxAsyncServer::RconFailed(const netadr_t from) {
	const unsigned int now = Now();
	addressRecord_t &r = AddressRecord(rconFailures, from);
	// Failures at 0, 4000 and 9000 fall into one window, and the third silences the address until
	// 19000. Had the third come at 10000, the window would be over and the count would start again
	// at 1.
	if (!r.count || static_cast<int>(now - r.time) >= RCON_FAILURE_WINDOW) {
		r.count = 0;
		r.time = now;
	}
	r.count++;
	// The silence lasts from the last failure that completed the count.
	if (r.count >= RCON_FAILURES) {
		r.time = now;
	}
}

// [SECTION] Information

void zxAsyncServer::ProcessGetInfoMessage(const netadr_t from, const zxBitMsg &msg) {
	if (!active) {
		return;
	}
	// The answer is many times the question: a spoofed sender is not answered at flood rate.
	if (!InfoReplyAllowed(from)) {
		return;
	}
	common->DPrintf("Sending info response to %s\n", Sys_NetAdrToString(from));
	netGetInfo_t request;
	request.Read(msg);

	netInfoResponse_t response;
	response.challenge = request.challenge;
	response.serverInfo = sessLocal.mapSpawnData.serverInfo;
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		// Relies on the order of the state enumeration: slots in a state below SCS_CONNECTED are
		// not reported.
		if (clients[i].clientState < SCS_CONNECTED) {
			continue;
		}
		// The records are packed, so each carries its slot number: with only slots 0 and 3
		// connected, clients[1].slot is 3.
		netInfoClient_t &c = response.clients[response.numClients++];
		c.slot = i;
		c.ping = clients[i].clientPing;
		c.rate = clients[i].channel.GetMaxOutgoingRate();
		// Cut to what the reader keeps: a long name cannot push the records out.
		zxStr::Copynz(c.name, sessLocal.mapSpawnData.userInfo[i].GetString("ui_name", "Player"), sizeof(c.name));
	}
	response.osMask = fileSystem->GetOSMask();
	byte data[MAX_MESSAGE_SIZE];
	zxBitMsg out;
	out.Init(data, sizeof(data));
	response.Write(out);
	SendOOB(from, out);
}

// Uses the same state threshold and the same "Player" fallback as the information reply, so both
// list the same clients under the same names.
void zxAsyncServer::PrintLocalServerInfo() {
	const zxDict &info = sessLocal.mapSpawnData.serverInfo;
	common->Printf("server '%s' IP = %s\nprotocol %d.%d OS mask 0x%x\n", info.GetString("si_name"),
				   Sys_NetAdrToString(serverPort.GetAdr()), ASYNC_PROTOCOL_MAJOR, ASYNC_PROTOCOL_MINOR,
				   static_cast<unsigned int>(fileSystem->GetOSMask()));
	info.Print();
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		if (clients[i].clientState < SCS_CONNECTED) {
			continue;
		}
		common->Printf("client %2d: %s, ping = %d, rate = %d\n", i,
					   sessLocal.mapSpawnData.userInfo[i].GetString("ui_name", "Player"), clients[i].clientPing,
					   clients[i].channel.GetMaxOutgoingRate());
	}
}

// [SECTION] Remote console

void RConRedirect(const char *text) {
	zxAsyncNetwork::server.RemoteConsoleOutput(text);
}

// Called through RConRedirect while ProcessRemoteConsoleMessage runs the command. Clearing the
// flag tells that method that the console has had some output.
void zxAsyncServer::RemoteConsoleOutput(const char *text) {
	noRconOutput = false;
	PrintOOB(rconAddress, SERVER_PRINT_RCON, text);
}

void zxAsyncServer::ProcessRemoteConsoleMessage(const netadr_t from, const zxBitMsg &msg) {
	// A guesser that failed its tries hears nothing until the window has passed.
	if (RconLockedOut(from)) {
		return;
	}
	const char *password = cvarSystem->GetCVarString("net_serverRemoteConsolePassword");
	// An empty password turns the remote console off: the request is refused before it is read, so
	// an empty given password cannot match.
	if (!password[0]) {
		PrintOOB(from, SERVER_PRINT_MISC, "#str_04846");
		return;
	}
	static netRcon_t request;
	request.Read(msg);
	if (!SamePassword(request.password, password)) {
		// The lockout is tested at the top of the next request, so the third wrong password still
		// gets its refusal and the fourth gets silence. During the silence the right password is
		// not answered either.
		RconFailed(from);
		PrintOOB(from, SERVER_PRINT_MISC, "#str_04847");
		return;
	}
	common->Printf("rcon from %s: %s\n", Sys_NetAdrToString(from), request.text);

	// The flag and the address must be set before the redirect begins: the callback clears the one
	// and sends to the other while the command is still running.
	noRconOutput = true;
	rconAddress = from;
	char buffer[RCON_BUFFER_SIZE];
	common->BeginRedirect(buffer, sizeof(buffer), RConRedirect);
	// The command has to run at once; merely queued, it would print after EndRedirect and its
	// output would miss the remote console.
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, request.text);
	common->EndRedirect();
	// Still set only if the callback did not run, so a command that prints nothing gets a notice
	// in place of silence.
	if (noRconOutput) {
		PrintOOB(rconAddress, SERVER_PRINT_RCON, "#str_04848");
	}
}

// [SECTION] Pure check

bool zxAsyncServer::VerifyChecksumMessage(int clientNum, const netadr_t *from, const zxBitMsg &msg, zxStr &reply,
										  int OS) {
	static netChecksumList_t list;
	// The game code's checksum follows the list's closing zero. Without that zero its place in the
	// message is unknown, so nothing further is read.
	if (!list.Read(msg)) {
		common->Warning("MAX_PURE_PAKS ( %d ) exceeded in zxAsyncServer::ProcessPureMessage\n", MAX_PURE_PAKS);
		reply = "#str_07144";
		return false;
	}
	const int gameChecksum = msg.ReadInt();

	int serverChecksums[MAX_PURE_PAKS];
	int serverGameChecksum = 0;
	fileSystem->GetPureServerChecksums(serverChecksums, OS, &serverGameChecksum);
	if (gameChecksum != serverGameChecksum) {
		common->Printf("client %s: invalid game code pak ( 0x%x )\n", ClientName(clientNum, from),
					   static_cast<unsigned int>(gameChecksum));
		reply = "#str_07145";
		return false;
	}
	int i = 0;
	// The lists are compared position by position, so order counts. Against the server's 11, 22 a
	// client sending 22, 11 is told that 11 is missing, one sending 11 alone that 22 is, and one
	// sending 11, 22, 33 passes this loop but has 33 refused as extra below.
	for (; i < MAX_PURE_PAKS && serverChecksums[i]; i++) {
		if (i >= list.num || list.checksums[i] != serverChecksums[i]) {
			const unsigned int missing = static_cast<unsigned int>(serverChecksums[i]);
			common->DPrintf("client %s: pak missing ( 0x%x )\n", ClientName(clientNum, from), missing);
			reply = va("pak missing ( 0x%x )\n", missing);
			return false;
		}
	}
	if (i < list.num) {
		const unsigned int extra = static_cast<unsigned int>(list.checksums[i]);
		common->DPrintf("client %s: extra pak file referenced ( 0x%x )\n", ClientName(clientNum, from), extra);
		reply = va("extra pak file referenced ( 0x%x )\n", extra);
		return false;
	}
	return true;
}

// The check for an address known only by its challenge. Success moves pureState on to PURE_DONE;
// failure sends the reason and leaves PURE_WAITING, so the client may answer again.
void zxAsyncServer::ProcessPureMessage(const netadr_t from, const zxBitMsg &msg) {
	const int challenge = msg.ReadInt();
	const int clientId = msg.ReadShort();
	const int i = ValidateChallenge(from, challenge, clientId);
	if (i == -1) {
		return;
	}
	if (challenges[i].pureState != PURE_WAITING) {
		common->DPrintf("client %s: got a pure message while the challenge waits for none\n",
						Sys_NetAdrToString(from));
		return;
	}
	zxStr reply;
	if (VerifyChecksumMessage(-1, &from, msg, reply, challenges[i].OS)) {
		common->DPrintf("client %s: passed pure checks\n", Sys_NetAdrToString(from));
		challenges[i].pureState = PURE_DONE;
	} else {
		PrintOOB(from, SERVER_PRINT_MISC, reply.c_str());
	}
}

void zxAsyncServer::ProcessReliablePure(int clientNum, const zxBitMsg &msg) {
	if (clientNum < 0 || clientNum >= MAX_ASYNC_SERVER_CLIENTS) {
		return;
	}
	const int clientGameInitId = msg.ReadInt();
	// An answer to an earlier game init is ignored rather than compared, because a mismatch would
	// drop the slot.
	if (clientGameInitId != gameInitId) {
		common->DPrintf("client %d: ignoring reliable pure from an old gameInit (%d)\n", clientNum, clientGameInitId);
		return;
	}
	serverClient_t &c = clients[clientNum];
	if (c.clientState == SCS_PUREWAIT) {
		zxStr reply;
		if (VerifyChecksumMessage(clientNum, nullptr, msg, reply, c.OS)) {
			common->DPrintf("client %d: passed pure checks (reliable channel)\n", clientNum);
			c.clientState = SCS_CONNECTED;
		} else {
			DropClient(clientNum, reply.c_str());
		}
		return;
	}
	common->DPrintf("client %d: got reliable pure while != SCS_PUREWAIT, sending a reload\n", clientNum);
	byte data[8];
	zxBitMsg reload;
	reload.Init(data, sizeof(data));
	reload.WriteByte(SERVER_RELIABLE_MESSAGE_RELOAD);
	SendReliableMessage(clientNum, reload);
	// A full reliable queue has dropped the slot meanwhile: it stays dropped.
	if (c.clientState > SCS_ZOMBIE) {
		c.clientState = SCS_CONNECTED;
	}
}

// [SECTION] Download requests

void zxAsyncServer::ProcessDownloadRequestMessage(const netadr_t from, const zxBitMsg &msg) {
	const int challenge = msg.ReadInt();
	const int clientId = msg.ReadShort();
	const int requestId = msg.ReadInt();
	const int ichallenge = ValidateChallenge(from, challenge, clientId);
	if (ichallenge == -1) {
		return;
	}
	if (challenges[ichallenge].pureState != PURE_WAITING) {
		common->DPrintf("client %s: got a download request while the challenge waits for no pure list\n",
						Sys_NetAdrToString(from));
		return;
	}

	// Entry 0 is the game code's; the rest of the table's 128 entries the archives'. What
	// follows the table, or the end of the data, is not read.
	netDownloadInfo_t answer;
	answer.requestId = requestId;
	answer.numEntries = 0;
	char path[MAX_OSPATH];
	int numKnown = 0;
	zxStr paks;
	for (int n = 0; n < MAX_PURE_PAKS; n++) {
		if (n > 0 && msg.GetRemaingData() < 4) {
			break;
		}
		const int checksum = msg.ReadInt();
		// Zero ends the table only after entry 0. In entry 0 it means that no game code is asked
		// for, and the entry is kept so that later positions do not shift.
		if (n > 0 && checksum == 0) {
			break;
		}
		netDownloadEntry_t &e = answer.entries[answer.numEntries++];
		e.type = SERVER_PAK_NO;
		e.name.Clear();
		e.url.Clear();
		e.size = 0;
		if (checksum) {
			path[0] = '\0';
			e.size = fileSystem->ValidateDownloadPakForChecksum(checksum, path, n == 0);
			path[sizeof(path) - 1] = '\0';
			if (e.size > 0) {
				e.name = path;
				numKnown++;
			} else {
				// Any result that is not positive becomes 0, the mark of an unknown pak: it keeps
				// the entry at SERVER_PAK_NO even if the game supplies a URL for it.
				e.size = 0;
				if (n == 0) {
					common->Warning("client requested unknown game pak 0x%x", static_cast<unsigned int>(checksum));
				} else {
					common->Warning("client requested an unknown pak 0x%x", static_cast<unsigned int>(checksum));
				}
			}
		}
		if (n > 0) {
			// The separator is added even around an empty name, so positions hold: with the second
			// of three paks unknown, the game gets "a;;c" and can answer entry by entry.
			paks += ";";
		}
		paks += e.name;
	}
	common->DPrintf("got download request for %d paks - %s\n", numKnown, paks.c_str());

	byte data[MAX_MESSAGE_SIZE];
	zxBitMsg out;
	out.Init(data, sizeof(data));
	char urls[DOWNLOAD_REPLY_SIZE];
	urls[0] = '\0';
	if (!game || !game->DownloadRequest(Sys_NetAdrToString(from), challenges[ichallenge].guid, paks.c_str(), urls)) {
		common->DPrintf("game: no downloads\n");
		answer.type = SERVER_DL_NONE;
		answer.Write(out);
		SendOOB(from, out);
		return;
	}
	urls[sizeof(urls) - 1] = '\0';

	// The operation and one URL per entry.
	zxStr fields[1 + MAX_PURE_PAKS];
	// fields[0] is the operation and fields[1 + j] belongs to entries[j], which is why the array
	// has one element more than the table.
	const int numFields = SplitFields(urls, fields, 1 + MAX_PURE_PAKS);
	const int op = atoi(fields[0].c_str());
	if (op == SERVER_DL_REDIRECT) {
		const char *url = numFields > 1 ? fields[1].c_str() : "";
		common->DPrintf("download request: redirect to URL %s\n", url);
		answer.type = SERVER_DL_REDIRECT;
		zxStr::Copynz(answer.url, url, sizeof(answer.url));
		answer.Write(out);
		SendOOB(from, out);
	} else if (op == SERVER_DL_LIST) {
		answer.type = SERVER_DL_LIST;
		// SplitFields returns at least 1 here, so the count cannot be negative. With five entries
		// and three URLs only the first three entries are sent.
		const int numUrls = numFields - 1 < answer.numEntries ? numFields - 1 : answer.numEntries;
		for (int j = 0; j < numUrls; j++) {
			netDownloadEntry_t &e = answer.entries[j];
			if (e.size > 0 && fields[1 + j].Length()) {
				e.type = SERVER_PAK_YES;
				e.url = fields[1 + j];
			}
		}
		answer.numEntries = numUrls;
		// Write may stop early when the message is full, so the totals below cover only the
		// entries that went out.
		const int written = answer.Write(out);
		int numPaks = 0;
		int totalSize = 0;
		for (int j = 0; j < written; j++) {
			if (answer.entries[j].type == SERVER_PAK_YES) {
				numPaks++;
				totalSize += answer.entries[j].size;
			}
		}
		common->DPrintf("download request: download %d paks, %d bytes\n", numPaks, totalSize);
		SendOOB(from, out);
	} else {
		common->DPrintf("wrong op type %d\n", op);
	}
}
