/*
 * Turns the messages between client, server and master server into bytes and back. Nothing in the
 * data names a field, so where a message has both a writer and a reader, the two must keep the
 * same order and widths and be changed together. Connectionless writers begin with a marker and a
 * command name, reliable ones with a type byte; the readers start after these, once the caller has
 * used them to pick the reader. Shared helpers fit strings and dicts into the space left, and they
 * report or shorten what does not fit instead of letting it overrun the message.
 */
#include "framework/async/NetProtocol.h"

#include <cstdio>
#include <cstring>

#include "framework/Common.h"
#include "framework/async/NetUsercmd.h"
#include "sys/Net.h"
#include "zxlib/LangDict.h"
#include "zxlib/Str.h"
#include "zxlib/math/Math.h"

// [SECTION] Shared pieces

void NetWriteCommand(zxBitMsg &msg, const char *command) {
	msg.WriteShort(CONNECTIONLESS_MESSAGE_ID);
	msg.WriteString(command);
}

// maxLength counts the NUL, a negative one means no limit but the room, and reserve keeps bytes
// free for what the caller writes next. With 20 bytes left, a reserve of 5 and a limit of 100, at
// most 14 characters and the NUL go out.
void NetWriteCappedString(zxBitMsg &msg, const char *text, int maxLength, int reserve, bool make7Bit) {
	// the string starts after any partly written byte, which the size already counts, and
	// needs its NUL
	int room = msg.GetRemainingSpace() - reserve;
	// The room does not fall below one byte, that of the NUL.
	if (room < 1) {
		room = 1;
	}
	if (maxLength < 0 || maxLength > room) {
		maxLength = room;
	}
	msg.WriteString(text, maxLength, make7Bit);
}

// False means that the dict did not fit and msg is untouched, so the caller must either write an
// empty dict in its place or take back what it wrote before it. A null base writes the dict in
// full.
bool NetWriteDeltaDict(zxBitMsg &msg, const zxDict &dict, const zxDict *base) {
	// written aside first: a dict that overflowed the message would restart it at byte 0
	static byte scratchData[MAX_MESSAGE_SIZE];
	zxBitMsg scratch;
	scratch.Init(scratchData, sizeof(scratchData));
	scratch.BeginWriting();
	// Overflow is allowed on the scratch so that a dict too large even for a whole message raises
	// a flag that can be tested below.
	scratch.SetAllowOverflow(true);
	scratch.WriteDeltaDict(dict, base);
	// the dict starts after any partly written byte, as written directly
	if (scratch.IsOverflowed() || scratch.GetSize() > msg.GetRemainingSpace()) {
		return false;
	}
	msg.WriteData(scratchData, scratch.GetSize());
	return true;
}

// The closing zero is the only sign of the end, so no length is sent and a checksum of 0 cannot be
// carried. Three checksums take 16 bytes.
void netChecksumList_t::Write(zxBitMsg &msg) const {
	const int n = zxMath::ClampInt(0, MAX_PURE_PAKS, num);
	for (int i = 0; i < n; i++) {
		msg.WriteInt(checksums[i]);
	}
	msg.WriteInt(0);
}

bool netChecksumList_t::Read(const zxBitMsg &msg, int maxValues) {
	num = 0;
	// One value more than the table holds, so that a full list still reaches its closing zero.
	if (maxValues > MAX_PURE_PAKS + 1) {
		maxValues = MAX_PURE_PAKS + 1;
	}
	for (int i = 0; i < maxValues; i++) {
		const int value = msg.ReadInt();
		if (value == 0) {
			return true;
		}
		// In a list without an end the extra value is read but not stored, and the loop then runs
		// out and returns false. Callers must not read on after that, as the position in the
		// message means nothing.
		if (num < MAX_PURE_PAKS) {
			checksums[num++] = value;
		}
	}
	return false;
}

void ReadLocalizedServerString(const zxBitMsg &msg, char *out, int size, const zxLangDict *lang) {
	msg.ReadString(out, size);
	// The cut at size - 2 below would land before the buffer for a smaller size.
	if (size < 2) {
		return;
	}
	if (lang) {
		const char *text = lang->GetString(out);
		// Compares pointers, not text: getting out itself back means there is no translation, and
		// the copy of a buffer onto itself is skipped.
		if (text != out) {
			zxStr::Copynz(out, text, size);
		}
	}
	// Translated or not, at most size - 2 characters stay: with a size of 16, out[14] is cleared
	// and 14 characters remain.
	out[size - 2] = '\0';
}

// [SECTION] Connectionless messages to the server

const char *const netGetInfo_t::command = "getInfo";
// These names travel in the datagram as they are, so a changed one is unknown to every peer that
// still uses the old.
const char *const netChallenge_t::command = "challenge";
const char *const netConnect_t::command = "connect";
const char *const netPureClient_t::command = "pureClient";
const char *const netDownloadRequest_t::command = "downloadRequest";
const char *const netRcon_t::command = "rcon";
const char *const netGetServers_t::command = "getServers";
const char *const netVersionCheck_t::command = "versionCheck";
const char *const netVersionDL_t::command = "versionDL";
const char *const netInfoResponse_t::command = "infoResponse";
const char *const netServersList_t::command = "servers";
const char *const netNewVersion_t::command = "newVersion";
const char *const netChallengeResponse_t::command = "challengeResponse";
const char *const netConnectResponse_t::command = "connectResponse";
const char *const netPrint_t::command = "print";
const char *const netPureServer_t::command = "pureServer";
const char *const netDownloadInfo_t::command = "downloadInfo";

void netGetInfo_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(challenge);
}

bool netGetInfo_t::Read(const zxBitMsg &msg) {
	challenge = msg.ReadInt();
	return true;
}

void netChallenge_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(clientId);
}

bool netChallenge_t::Read(const zxBitMsg &msg) {
	clientId = msg.ReadInt();
	return true;
}

void netConnect_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(protocol);
	msg.WriteShort(os);
	msg.WriteInt(dataChecksum);
	msg.WriteInt(challenge);
	msg.WriteShort(clientId);
	msg.WriteInt(rate);
	msg.WriteString(guid, sizeof(guid));
	// Written with the 7-bit conversion off, so that characters above 127 reach the server
	// unchanged and can match its password.
	msg.WriteString(password, sizeof(password), false);
	// Read does not take this short. It must stay last, where leaving it unread shifts no other
	// field.
	msg.WriteShort(0);
}

bool netConnect_t::Read(const zxBitMsg &msg) {
	protocol = msg.ReadInt();
	os = msg.ReadShort();
	dataChecksum = msg.ReadInt();
	challenge = msg.ReadInt();
	clientId = msg.ReadShort();
	rate = msg.ReadInt();
	msg.ReadString(guid, sizeof(guid));
	msg.ReadString(password, sizeof(password));
	return true;
}

void netPureClient_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(challenge);
	msg.WriteShort(clientId);
	list.Write(msg);
	msg.WriteInt(gameChecksum);
}

bool netPureClient_t::Read(const zxBitMsg &msg) {
	challenge = msg.ReadInt();
	clientId = msg.ReadShort();
	// A list without its closing zero fails the whole message and leaves gameChecksum as it was,
	// because its place cannot be found.
	if (!list.Read(msg)) {
		return false;
	}
	gameChecksum = msg.ReadInt();
	return true;
}

void netDownloadRequest_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(challenge);
	msg.WriteShort(clientId);
	msg.WriteInt(requestId);
	// Goes ahead of the list, unlike in the pure answer: the server reads both as one table whose
	// entry 0 is the game code's and whose entry 1 is the first archive's.
	msg.WriteInt(gameChecksum);
	list.Write(msg);
}

bool netDownloadRequest_t::Read(const zxBitMsg &msg) {
	challenge = msg.ReadInt();
	clientId = msg.ReadShort();
	requestId = msg.ReadInt();
	gameChecksum = msg.ReadInt();
	// the table's first entry is the game code's
	return list.Read(msg, MAX_PURE_PAKS);
}

void netRcon_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteString(password, sizeof(password));
	// Last in the message, so nothing is reserved behind it; a command too long for the remaining
	// space goes out cut.
	NetWriteCappedString(msg, text, sizeof(text), 0);
}

bool netRcon_t::Read(const zxBitMsg &msg) {
	msg.ReadString(password, sizeof(password));
	msg.ReadString(text, sizeof(text));
	return true;
}

// [SECTION] Connectionless messages to a master server

void NetWriteHeartbeat(zxBitMsg &msg) {
	NetWriteCommand(msg, "heartbeat");
}

void netGetServers_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(protocol);
	msg.WriteString(game, sizeof(game));
	// Each filter has two bits, so values 0 to 3 can be sent. The three take six bits and leave
	// the last byte partly filled.
	msg.WriteBits(filterPassword, 2);
	msg.WriteBits(filterPlayers, 2);
	msg.WriteBits(filterGameType, 2);
}

bool netGetServers_t::Read(const zxBitMsg &msg) {
	protocol = msg.ReadInt();
	msg.ReadString(game, sizeof(game));
	filterPassword = msg.ReadBits(2);
	filterPlayers = msg.ReadBits(2);
	filterGameType = msg.ReadBits(2);
	return true;
}

void netVersionCheck_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(protocol);
	msg.WriteShort(os);
	msg.WriteString(version, sizeof(version));
	msg.WriteString(guid, sizeof(guid));
}

bool netVersionCheck_t::Read(const zxBitMsg &msg) {
	protocol = msg.ReadInt();
	os = msg.ReadShort();
	msg.ReadString(version, sizeof(version));
	msg.ReadString(guid, sizeof(guid));
	return true;
}

void netVersionDL_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(protocol);
	msg.WriteShort(state);
}

bool netVersionDL_t::Read(const zxBitMsg &msg) {
	protocol = msg.ReadInt();
	state = msg.ReadShort();
	return true;
}

// [SECTION] Connectionless messages to the client

void netInfoResponse_t::Write(zxBitMsg &msg, const char *const *names) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(challenge);
	msg.WriteInt(protocol);
	if (!NetWriteDeltaDict(msg, serverInfo, nullptr)) {
		// an empty dict: its two empty keys
		msg.WriteString("");
		msg.WriteString("");
	}
	// every record leaves room for the end marker and the mask
	const int tail = 1 + 4;
	const int n = zxMath::ClampInt(0, NET_CLIENT_SLOTS, numClients);
	for (int i = 0; i < n; i++) {
		// names, if given, is indexed like clients and not by slot. A record named "Player" takes
		// 1 + 2 + 4 + 7 = 14 bytes, and with the 5 of the tail it is written only if at least 19
		// are left.
		const char *name = names ? names[i] : clients[i].name;
		// slot, ping, rate and the whole name with its NUL: no record goes out cut
		if (msg.GetRemainingSpace() < 1 + 2 + 4 + static_cast<int>(strlen(name)) + 1 + tail) {
			break;
		}
		msg.WriteByte(clients[i].slot);
		msg.WriteShort(clients[i].ping);
		msg.WriteInt(clients[i].rate);
		NetWriteCappedString(msg, name, -1, tail);
	}
	// Stands where the next slot number would, so a slot number must stay below NET_LIST_END.
	msg.WriteByte(NET_LIST_END);
	msg.WriteInt(osMask);
}

bool netInfoResponse_t::Read(const zxBitMsg &msg, const netadr_t &from) {
	challenge = msg.ReadInt();
	protocol = msg.ReadInt();
	numClients = 0;
	// Checked before the rest is read, since another protocol may lay it out differently. On false
	// only the challenge, the protocol and an empty client count have been set.
	if (protocol != ASYNC_PROTOCOL_VERSION) {
		// The high 16 bits are the major number and the low 16 the minor: 65577 prints as 1.41.
		common->Printf("server %s ignored - protocol %d.%d, expected %d.%d\n", Sys_NetAdrToString(from),
					   (protocol >> 16) & 0xffff, protocol & 0xffff, ASYNC_PROTOCOL_MAJOR, ASYNC_PROTOCOL_MINOR);
		return false;
	}
	msg.ReadDeltaDict(serverInfo, nullptr);
	// Records past the table are read and dropped, so that the mask is read after the end
	// marker; each takes at least a byte, and -1 is the end of the data.
	netInfoClient_t dropped;
	for (;;) {
		const int slot = msg.ReadByte();
		if (slot < 0 || slot >= NET_LIST_END) {
			break;
		}
		netInfoClient_t &c = numClients < NET_CLIENT_SLOTS ? clients[numClients++] : dropped;
		c.slot = slot;
		c.ping = msg.ReadShort();
		c.rate = msg.ReadInt();
		msg.ReadString(c.name, sizeof(c.name));
	}
	osMask = msg.ReadInt();
	return true;
}

void netServersList_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	// A record takes six bytes, and neither a count nor an end marker is sent: the reader goes by
	// the length of the data. With 20 bytes left, three records fit and the others are left out.
	for (int i = 0; i < num && msg.GetRemainingSpace() >= 6; i++) {
		for (int j = 0; j < 4; j++) {
			msg.WriteByte(servers[i].ip[j]);
		}
		msg.WriteUShort(servers[i].port);
	}
}

bool netServersList_t::Read(const zxBitMsg &msg) {
	num = 0;
	// a partial record at the end is dropped
	while (num < MAX_RECORDS && msg.GetRemainingReadBits() >= 6 * 8) {
		netadr_t &adr = servers[num++];
		adr.type = NA_IP;
		for (int j = 0; j < 4; j++) {
			adr.ip[j] = (unsigned char)msg.ReadByte();
		}
		adr.port = (unsigned short)msg.ReadUShort();
	}
	return true;
}

void netServersList_t::AddressText(const netadr_t &adr, char *out, int size) {
	snprintf(out, (size_t)size, "%i.%i.%i.%i:%i", adr.ip[0], adr.ip[1], adr.ip[2], adr.ip[3], (int)adr.port);
}

void netNewVersion_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteString(message, sizeof(message));
	msg.WriteByte(directDownload ? 1 : 0);
	msg.WriteString(url, sizeof(url));
	msg.WriteByte(fileAction);
	msg.WriteString(fallbackUrl, sizeof(fallbackUrl));
}

bool netNewVersion_t::Read(const zxBitMsg &msg) {
	msg.ReadString(message, sizeof(message));
	// ReadByte gives -1 at the end of the data, and the comparison takes that for false as well.
	directDownload = msg.ReadByte() > 0;
	msg.ReadString(url, sizeof(url));
	fileAction = msg.ReadByte();
	msg.ReadString(fallbackUrl, sizeof(fallbackUrl));
	return true;
}

void netChallengeResponse_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(challenge);
	msg.WriteShort(serverId);
	msg.WriteString(gameBase, sizeof(gameBase));
	msg.WriteString(game, sizeof(game));
}

bool netChallengeResponse_t::Read(const zxBitMsg &msg) {
	challenge = msg.ReadInt();
	serverId = msg.ReadShort();
	msg.ReadString(gameBase, sizeof(gameBase));
	msg.ReadString(game, sizeof(game));
	return true;
}

void netConnectResponse_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(clientNum);
	msg.WriteInt(gameInitId);
	msg.WriteInt(gameFrame);
	msg.WriteInt(gameTime);
	// If the dict does not fit, two empty strings stand in for it, so that Read finds a
	// well-formed empty dict after the four numbers.
	if (!NetWriteDeltaDict(msg, serverInfo, nullptr)) {
		msg.WriteString("");
		msg.WriteString("");
	}
}

bool netConnectResponse_t::Read(const zxBitMsg &msg) {
	clientNum = msg.ReadInt();
	gameInitId = msg.ReadInt();
	gameFrame = msg.ReadInt();
	gameTime = msg.ReadInt();
	msg.ReadDeltaDict(serverInfo, nullptr);
	return true;
}

void NetWriteDisconnect(zxBitMsg &msg) {
	NetWriteCommand(msg, "disconnect");
}

void netPrint_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(code);
	// Only this code carries allowReply. Read tests the code in the same way, or the text would
	// start four bytes off.
	if (code == SERVER_PRINT_GAMEDENY) {
		msg.WriteInt(allowReply);
	}
	NetWriteCappedString(msg, text, sizeof(text), 0);
}

bool netPrint_t::Read(const zxBitMsg &msg, const zxLangDict *lang) {
	code = msg.ReadInt();
	// Cleared first, so that a struct used again does not keep the reply of an earlier denial.
	allowReply = 0;
	if (code == SERVER_PRINT_GAMEDENY) {
		allowReply = msg.ReadInt();
	}
	ReadLocalizedServerString(msg, text, sizeof(text), lang);
	return true;
}

void netPureServer_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	list.Write(msg);
	msg.WriteInt(gameChecksum);
}

bool netPureServer_t::Read(const zxBitMsg &msg) {
	if (!list.Read(msg)) {
		return false;
	}
	gameChecksum = msg.ReadInt();
	return true;
}

// The bytes an entry takes on the wire.
static int DownloadEntrySize(const netDownloadEntry_t &e) {
	// Mirrors what Write puts out for an entry, including its cut at NET_STRING_SIZE - 1
	// characters; change both together. A five-letter name without a download takes 1 + 5 + 1 = 7
	// bytes, and with a URL of 20 characters 7 + 21 + 4 = 32.
	int size = 1 + zxMath::ClampInt(0, NET_STRING_SIZE - 1, e.name.Length()) + 1;
	if (e.type == SERVER_PAK_YES) {
		size += zxMath::ClampInt(0, NET_STRING_SIZE - 1, e.url.Length()) + 1 + 4;
	}
	return size;
}

// Returns how many list entries went out, which may be fewer than numEntries; for a redirect or a
// refusal it is 0. ProcessDownloadRequestMessage adds up its totals from this count.
int netDownloadInfo_t::Write(zxBitMsg &msg) const {
	NetWriteCommand(msg, command);
	msg.WriteInt(requestId);
	msg.WriteByte(type);
	int written = 0;
	if (type == SERVER_DL_REDIRECT) {
		NetWriteCappedString(msg, url, sizeof(url), 0);
	} else if (type == SERVER_DL_LIST) {
		const int n = zxMath::ClampInt(0, MAX_PURE_PAKS, numEntries);
		for (int i = 0; i < n; i++, written++) {
			const netDownloadEntry_t &e = entries[i];
			// the end byte must always fit
			if (msg.GetRemainingSpace() - DownloadEntrySize(e) < 6) {
				// With 40 bytes left an entry of 32 is written, as 8 remain; one of 35 ends the
				// list here, even if a shorter one follows, so the entries sent are the first ones
				// without a gap.
				break;
			}
			msg.WriteByte(e.type);
			// An entry of any other type is its type byte alone, and Read makes the same
			// distinction.
			if (e.type == SERVER_PAK_NO || e.type == SERVER_PAK_YES) {
				msg.WriteString(e.name.c_str(), NET_STRING_SIZE);
			}
			if (e.type == SERVER_PAK_YES) {
				msg.WriteString(e.url.c_str(), NET_STRING_SIZE);
				msg.WriteInt(e.size);
			}
		}
		msg.WriteByte(SERVER_PAK_END);
	}
	return written;
}

bool netDownloadInfo_t::Read(const zxBitMsg &msg) {
	requestId = msg.ReadInt();
	type = msg.ReadByte();
	numEntries = 0;
	url[0] = '\0';
	if (type == SERVER_DL_REDIRECT) {
		msg.ReadString(url, sizeof(url));
	} else if (type == SERVER_DL_LIST) {
		while (numEntries < MAX_PURE_PAKS) {
			const int t = msg.ReadByte();
			// A negative type means that the data ran out: the entries read so far are kept and
			// the message still counts as read.
			if (t < 0 || t == SERVER_PAK_END) {
				break;
			}
			netDownloadEntry_t &e = entries[numEntries++];
			e.type = t;
			e.name.Clear();
			e.url.Clear();
			e.size = 0;
			char text[NET_STRING_SIZE];
			if (t == SERVER_PAK_NO || t == SERVER_PAK_YES) {
				msg.ReadString(text, sizeof(text));
				e.name = text;
			}
			if (t == SERVER_PAK_YES) {
				msg.ReadString(text, sizeof(text));
				e.url = text;
				e.size = msg.ReadInt();
			}
		}
	}
	return true;
}

// [SECTION] Sequenced messages from client to server

void netClientUnreliableHeader_t::Write(zxBitMsg &msg) const {
	msg.WriteInt(messageAck);
	msg.WriteInt(gameInitId);
	msg.WriteInt(snapshotAck);
	msg.WriteByte(type);
}

// The first half of the header, to be followed by ReadRest: in between, the caller can look at the
// ids and decide whether the snapshot acknowledgement is to be taken over.
void netClientUnreliableHeader_t::ReadIds(const zxBitMsg &msg) {
	messageAck = msg.ReadInt();
	gameInitId = msg.ReadInt();
}

void netClientUnreliableHeader_t::ReadRest(const zxBitMsg &msg, bool readSnapshotAck) {
	if (readSnapshotAck) {
		snapshotAck = msg.ReadInt();
	} else {
		// The number is read even when it is not wanted, because the type comes after it;
		// snapshotAck keeps its old value.
		msg.ReadInt();
	}
	type = msg.ReadByte();
}

void netClientUsercmds_t::Write(zxBitMsg &msg) const {
	const int n = zxMath::ClampInt(0, MAX_USERCMDS_PER_MESSAGE, count);
	msg.WriteShort(prediction);
	msg.WriteInt(gameFrame);
	msg.WriteByte(n);
	for (int i = 0; i < n; i++) {
		// The first command is written against no base and each later one against its predecessor,
		// so a reader has to take them in order from the first.
		WriteUserCmdDelta(msg, cmds[i], i ? &cmds[i - 1] : nullptr);
	}
}

bool netClientUsercmds_t::Read(const zxBitMsg &msg) {
	prediction = msg.ReadShort();
	gameFrame = msg.ReadInt();
	count = msg.ReadByte();
	if (count < 0) {
		count = 0;
		return false;
	}
	// The commands' frames are not sent one by one: gameFrame is that of the last command, and the
	// others count back from it. With gameFrame 100 and a count of 3 they get 98, 99 and 100.
	for (int i = 0; i < count; i++) {
		ReadUserCmdDelta(msg, cmds[i], i ? &cmds[i - 1] : nullptr);
		// a peer's frame may sit at the edge of the range: wrap rather than overflow
		cmds[i].gameFrame = (int)((unsigned)gameFrame - (unsigned)count + 1u + (unsigned)i);
	}
	return true;
}

// On the server ProcessReliablePure reads these fields itself, after the type byte, so the order
// here must also match that method.
void NetWriteClientReliablePure(zxBitMsg &msg, int gameInitId, const netChecksumList_t &list, int gameChecksum) {
	msg.WriteByte(CLIENT_RELIABLE_MESSAGE_PURE);
	msg.WriteInt(gameInitId);
	list.Write(msg);
	msg.WriteInt(gameChecksum);
}

bool NetReadClientReliablePure(const zxBitMsg &msg, int &gameInitId, netChecksumList_t &list, int &gameChecksum) {
	gameInitId = msg.ReadInt();
	if (!list.Read(msg)) {
		return false;
	}
	gameChecksum = msg.ReadInt();
	return true;
}

bool NetWriteClientReliableInfo(zxBitMsg &msg, const zxDict &info, const zxDict *base) {
	int size, bit;
	// Saved before the type byte, so that a dict that does not fit takes the byte back with it;
	// otherwise the receiver would meet a type with no body.
	msg.SaveWriteState(size, bit);
	msg.WriteByte(CLIENT_RELIABLE_MESSAGE_CLIENTINFO);
	if (!NetWriteDeltaDict(msg, info, base)) {
		msg.RestoreWriteState(size, bit);
		return false;
	}
	return true;
}

void NetWriteClientReliablePrint(zxBitMsg &msg, const char *text) {
	msg.WriteByte(CLIENT_RELIABLE_MESSAGE_PRINT);
	NetWriteCappedString(msg, text, NET_STRING_SIZE, 0);
}

// [SECTION] Sequenced messages from server to client

void netGameInit_t::Write(zxBitMsg &msg) const {
	msg.WriteInt(gameFrame);
	msg.WriteInt(gameTime);
	if (!NetWriteDeltaDict(msg, serverInfo, nullptr)) {
		msg.WriteString("");
		msg.WriteString("");
	}
}

void netGameInit_t::Read(const zxBitMsg &msg) {
	gameFrame = msg.ReadInt();
	gameTime = msg.ReadInt();
	msg.ReadDeltaDict(serverInfo, nullptr);
}

void netSnapshotHeader_t::Write(zxBitMsg &msg) const {
	msg.WriteInt(sequence);
	msg.WriteInt(gameFrame);
	msg.WriteInt(gameTime);
	// 8 bits of a value clamped to -128..127; counts are never negative
	msg.WriteChar(zxMath::ClampInt(-128, 127, numDuplicatedUsercmds));
	// Values outside 16 bits are held at the limits rather than wrapped, so 40000 arrives as 32767
	// and not as a negative number.
	msg.WriteShort(zxMath::ClampInt(-32768, 32767, aheadOfServer));
}

void netSnapshotHeader_t::Read(const zxBitMsg &msg) {
	sequence = msg.ReadInt();
	gameFrame = msg.ReadInt();
	gameTime = msg.ReadInt();
	numDuplicatedUsercmds = msg.ReadByte();
	aheadOfServer = msg.ReadShort();
}

void zxRelayWriter::WriteBlock(const netRelayBlock_t &block) {
	const int n = zxMath::ClampInt(0, MAX_USERCMD_RELAY, block.count);
	// An empty block is left out altogether and does not disturb the chain of deltas.
	if (n == 0) {
		return;
	}
	msg.WriteByte(block.clientNum);
	msg.WriteByte(n);
	for (int i = 0; i < n; i++) {
		// The chain runs on across blocks: the first command of one client is written against the
		// last one of the client before it. The reader must therefore take the blocks in the same
		// order and skip none.
		WriteUserCmdDelta(msg, block.cmds[i], haveLast ? &last : nullptr);
		last = block.cmds[i];
		haveLast = true;
	}
}

void zxRelayWriter::End() {
	msg.WriteByte(NET_LIST_END);
}

// False with bad unset means the end marker or the end of the data; false with bad set means a
// count above the limit. In both cases reading has to stop, as the next block's start is not known
// or there is none.
bool zxRelayReader::ReadBlock(netRelayBlock_t &block, bool &bad) {
	bad = false;
	const int clientNum = msg.ReadByte();
	if (clientNum < 0 || clientNum >= NET_LIST_END) {
		return false;
	}
	const int count = msg.ReadByte();
	if (count < 0) {
		return false;
	}
	// The client's number names the offender when the count is refused.
	block.clientNum = clientNum;
	// Tested before any command is read, because block.cmds is filled up to the count.
	if (count > MAX_USERCMD_RELAY) {
		bad = true;
		return false;
	}
	block.count = count;
	for (int i = 0; i < count; i++) {
		// Picks the base the writer used: the command before it in this block, else the last one
		// of the block before, else none.
		ReadUserCmdDelta(msg, block.cmds[i], i > 0 ? &block.cmds[i - 1] : haveLast ? &last : nullptr);
	}
	if (count > 0) {
		// Field by field, as the reader stored them: a whole copy would wait on every store.
		const usercmd_t &c = block.cmds[count - 1];
		// A field that takes part in the delta must be copied here too, or the next block would be
		// read against an old value of it.
		last.gameTime = c.gameTime;
		last.buttons = c.buttons;
		last.mx = c.mx;
		last.my = c.my;
		last.forwardmove = c.forwardmove;
		last.rightmove = c.rightmove;
		last.upmove = c.upmove;
		for (int k = 0; k < 3; k++) {
			last.angles[k] = c.angles[k];
		}
		haveLast = true;
	}
	return true;
}

void NetWriteServerReliablePure(zxBitMsg &msg, int gameInitId, const netChecksumList_t &list, int gameChecksum) {
	msg.WriteByte(SERVER_RELIABLE_MESSAGE_PURE);
	msg.WriteInt(gameInitId);
	list.Write(msg);
	msg.WriteInt(gameChecksum);
}

bool NetReadServerReliablePure(const zxBitMsg &msg, int &gameInitId, netChecksumList_t &list, int &gameChecksum) {
	gameInitId = msg.ReadInt();
	if (!list.Read(msg)) {
		return false;
	}
	gameChecksum = msg.ReadInt();
	return true;
}

bool NetWriteServerReliableClientInfo(zxBitMsg &msg, int clientNum, bool againstCurrent, const zxDict &info,
									  const zxDict *base) {
	int size, bit;
	msg.SaveWriteState(size, bit);
	msg.WriteByte(SERVER_RELIABLE_MESSAGE_CLIENTINFO);
	msg.WriteByte(clientNum);
	// Tells the receiver which base to use: the info it holds, or none. The dict below is written
	// to match, and base is ignored when the bit is 0.
	msg.WriteBits(againstCurrent ? 1 : 0, 1);
	if (!NetWriteDeltaDict(msg, info, againstCurrent ? base : nullptr)) {
		// Puts back the size and the bit position together, since the single bit above has left a
		// byte partly written.
		msg.RestoreWriteState(size, bit);
		return false;
	}
	return true;
}

// Stops right before the dict. The caller reads that itself, because it depends on againstCurrent
// whether its current info for clientNum is the base.
void NetReadServerReliableClientInfo(const zxBitMsg &msg, int &clientNum, bool &againstCurrent) {
	clientNum = msg.ReadByte();
	againstCurrent = msg.ReadBits(1) == 1;
}

void NetWriteServerReliablePrint(zxBitMsg &msg, const char *text) {
	msg.WriteByte(SERVER_RELIABLE_MESSAGE_PRINT);
	NetWriteCappedString(msg, text, NET_STRING_SIZE, 0);
}

void NetWriteServerReliableDisconnect(zxBitMsg &msg, int clientNum, const char *reason) {
	// The client number is a full int here, while the client info message uses a byte for it; the
	// reader below follows suit.
	msg.WriteByte(SERVER_RELIABLE_MESSAGE_DISCONNECT);
	msg.WriteInt(clientNum);
	NetWriteCappedString(msg, reason, NET_STRING_SIZE, 0);
}

void NetReadServerReliableDisconnect(const zxBitMsg &msg, int &clientNum, char *reason, int size,
									 const zxLangDict *lang) {
	clientNum = msg.ReadInt();
	// Translates the reason if it is a key in lang and shortens it to size - 2 characters, as for
	// a connectionless print.
	ReadLocalizedServerString(msg, reason, size, lang);
}

// base must be the set the receiver already holds, since only the differences from it are sent. On
// false msg is as it was before the call, so the caller must not send it as an update.
bool NetWriteServerReliableSyncedCVars(zxBitMsg &msg, const zxDict &cvars, const zxDict *base) {
	int size, bit;
	msg.SaveWriteState(size, bit);
	msg.WriteByte(SERVER_RELIABLE_MESSAGE_SYNCEDCVARS);
	if (!NetWriteDeltaDict(msg, cvars, base)) {
		msg.RestoreWriteState(size, bit);
		return false;
	}
	return true;
}
