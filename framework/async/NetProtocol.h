#ifndef NORV_FRAMEWORK_ASYNC_NETPROTOCOL_H
#define NORV_FRAMEWORK_ASYNC_NETPROTOCOL_H

// The messages of the network protocol, written and read by both sides through zxBitMsg.
//
// Connectionless datagrams start with the int16 -1 and a command string. Each message's
// Write emits the whole datagram (marker, command, fields); its Read takes the fields after
// the command, which the receiver's dispatch has already read into a
// MAX_CONNECTIONLESS_COMMAND buffer. Sequenced messages are written and read without any
// header: the channel (zxMsgChannel) carries them.
//
// Readers never raise errors on a packet: a short datagram reads as -1 and empty strings,
// strings are cut to the reader's buffer, and counts and lists are bounded; a Read returns
// false where the data breaks a rule the receiver acts on. Writers of text that came from a
// peer cap it to the space left in the message, so a hostile name never overflows one.

#include "framework/FileSystem.h"
#include "framework/MsgChannel.h"
#include "framework/UsercmdGen.h"
#include "zxlib/BitMsg.h"
#include "zxlib/Dict.h"
#include "zxlib/NetAdr.h"
#include "zxlib/Str.h"

class zxLangDict;

const int ASYNC_PROTOCOL_MAJOR = 5;
const int ASYNC_PROTOCOL_MINOR = 43;
const int ASYNC_PROTOCOL_VERSION = (ASYNC_PROTOCOL_MAJOR << 16) | ASYNC_PROTOCOL_MINOR;

const int CONNECTIONLESS_MESSAGE_ID = -1;
const int MAX_CONNECTIONLESS_COMMAND = 2048;
// Text fields of the protocol are read into this many bytes unless noted.
const int NET_STRING_SIZE = 1024;
// guid and password as the server keeps them: 11 and 16 characters.
const int NET_GUID_SIZE = 12;
const int NET_PASSWORD_SIZE = 17;
// A player name in an info response: 31 characters.
const int NET_NAME_SIZE = 32;
// Operating-system code sent by our clients.
const int NET_OS_ID = 2;
const int NET_CLIENT_SLOTS = 32;
// Ends the client records of an info response and the relayed usercmds of a snapshot.
const int NET_LIST_END = 32;
// MAX_PURE_PAKS (128): archive checksums of a pure list or a download table, the game-code
// entry included. The pure checks read at most this many values of a checksum list, its
// ending 0 included.
const int MAX_PURE_LIST_READ = MAX_PURE_PAKS - 1;
const int MAX_USERCMD_RELAY = 10;
const int MAX_USERCMDS_PER_MESSAGE = 255;

enum clientUnreliableMessage_t {
	CLIENT_UNRELIABLE_MESSAGE_EMPTY = 0,
	CLIENT_UNRELIABLE_MESSAGE_PINGRESPONSE = 1,
	CLIENT_UNRELIABLE_MESSAGE_USERCMD = 2
};

enum clientReliableMessage_t {
	CLIENT_RELIABLE_MESSAGE_PURE = 0,
	CLIENT_RELIABLE_MESSAGE_CLIENTINFO = 1,
	CLIENT_RELIABLE_MESSAGE_PRINT = 2,
	CLIENT_RELIABLE_MESSAGE_DISCONNECT = 3,
	CLIENT_RELIABLE_MESSAGE_GAME = 4
};

enum serverPrint_t {
	SERVER_PRINT_MISC = 0,
	SERVER_PRINT_BADPROTOCOL = 1,
	SERVER_PRINT_RCON = 2,
	SERVER_PRINT_GAMEDENY = 3,
	SERVER_PRINT_BADCHALLENGE = 4
};

enum serverDlType_t {
	SERVER_DL_REDIRECT = 1,
	SERVER_DL_LIST = 2,
	SERVER_DL_NONE = 3
};

enum serverPakType_t {
	SERVER_PAK_NO = 0,
	SERVER_PAK_YES = 1,
	SERVER_PAK_END = 2
};

enum dlMime_t {
	DL_FILE_EXEC = 0,
	DL_FILE_OPEN = 1
};

enum serverUnreliableMessage_t {
	SERVER_UNRELIABLE_MESSAGE_EMPTY = 0,
	SERVER_UNRELIABLE_MESSAGE_PING = 1,
	SERVER_UNRELIABLE_MESSAGE_GAMEINIT = 2,
	SERVER_UNRELIABLE_MESSAGE_SNAPSHOT = 3
};

enum serverReliableMessage_t {
	SERVER_RELIABLE_MESSAGE_PURE = 0,
	SERVER_RELIABLE_MESSAGE_RELOAD = 1,
	SERVER_RELIABLE_MESSAGE_CLIENTINFO = 2,
	SERVER_RELIABLE_MESSAGE_SYNCEDCVARS = 3,
	SERVER_RELIABLE_MESSAGE_PRINT = 4,
	SERVER_RELIABLE_MESSAGE_DISCONNECT = 5,
	SERVER_RELIABLE_MESSAGE_APPLYSNAPSHOT = 6,
	SERVER_RELIABLE_MESSAGE_GAME = 7,
	SERVER_RELIABLE_MESSAGE_ENTERGAME = 8
};

// [SECTION] Pieces shared by several messages

// The marker and the command of a connectionless datagram.
void NetWriteCommand(zxBitMsg &msg, const char *command);
// Writes at most maxLength - 1 characters of text, fewer when the message has less room
// than that plus reserve bytes (for the fields that must still follow); seven-bit unless
// make7Bit is false.
void NetWriteCappedString(zxBitMsg &msg, const char *text, int maxLength, int reserve, bool make7Bit = true);
// A delta dict that does not fit leaves the message as it was and returns false.
bool NetWriteDeltaDict(zxBitMsg &msg, const zxDict &dict, const zxDict *base);

// Archive checksums, each non-zero, ended by a 0.
struct netChecksumList_t {
	int checksums[MAX_PURE_PAKS];
	int num = 0;

	// Writes at most MAX_PURE_PAKS values, then the 0.
	void Write(zxBitMsg &msg) const;
	// Reads at most maxValues values, the ending 0 included; false when none of them is
	// the 0 (the list is too long), the rest of the list then left unread.
	bool Read(const zxBitMsg &msg, int maxValues = MAX_PURE_LIST_READ);
};

// A text read into size bytes and passed through the language table (a "#str_" key becomes
// its text), then cut to size - 2 characters. No table keeps the text as read.
void ReadLocalizedServerString(const zxBitMsg &msg, char *out, int size, const zxLangDict *lang);

// [SECTION] Connectionless messages to the server

struct netGetInfo_t {
	static const char *const command; // "getInfo"
	int challenge = 0;
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
};

struct netChallenge_t {
	static const char *const command; // "challenge"
	int clientId = 0;
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
};

struct netConnect_t {
	static const char *const command; // "connect"
	int protocol = ASYNC_PROTOCOL_VERSION;
	int os = NET_OS_ID;
	int dataChecksum = 0;
	int challenge = 0;
	int clientId = 0;
	int rate = 0;
	char guid[NET_GUID_SIZE] = {};
	char password[NET_PASSWORD_SIZE] = {};
	// guid seven-bit, password as is, then the closing int16 0.
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
};

struct netPureClient_t {
	static const char *const command; // "pureClient"
	int challenge = 0;
	int clientId = 0;
	netChecksumList_t list;
	int gameChecksum = 0;
	void Write(zxBitMsg &msg) const;
	// False when the list is longer than the pure check reads (126 checksums and the 0).
	bool Read(const zxBitMsg &msg);
};

struct netDownloadRequest_t {
	static const char *const command; // "downloadRequest"
	int challenge = 0;
	int clientId = 0;
	int requestId = 0;
	int gameChecksum = 0; // 0: the game code is not wanted
	netChecksumList_t list;
	void Write(zxBitMsg &msg) const;
	// The list fills the server's table beside the game-code entry: false when longer.
	bool Read(const zxBitMsg &msg);
};

struct netRcon_t {
	static const char *const command; // "rcon"
	char password[NET_STRING_SIZE] = {};
	char text[NET_STRING_SIZE] = {};
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
};

// [SECTION] Connectionless messages to a master server

// "heartbeat" carries no fields.
void NetWriteHeartbeat(zxBitMsg &msg);

struct netGetServers_t {
	static const char *const command; // "getServers"
	int protocol = ASYNC_PROTOCOL_VERSION;
	char game[NET_STRING_SIZE] = {}; // fs_game
	int filterPassword = 0;          // 2 bits each
	int filterPlayers = 0;
	int filterGameType = 0;
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
};

struct netVersionCheck_t {
	static const char *const command; // "versionCheck"
	int protocol = ASYNC_PROTOCOL_VERSION;
	int os = NET_OS_ID;
	char version[NET_STRING_SIZE] = {};
	char guid[NET_STRING_SIZE] = {};
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
};

struct netVersionDL_t {
	static const char *const command; // "versionDL"
	int protocol = ASYNC_PROTOCOL_VERSION;
	int state = 0; // 0 started, 1 done, 2 failed
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
};

// [SECTION] Connectionless messages to the client

// The server information of "infoResponse", "connectResponse" and the game-init message is
// the server's own; one too large for the message goes out as an empty dict rather than
// ending the process.

struct netInfoClient_t {
	int slot = 0;
	int ping = 0;
	int rate = 0;
	char name[NET_NAME_SIZE] = {};
};

struct netInfoResponse_t {
	static const char *const command; // "infoResponse"
	int challenge = 0;
	int protocol = ASYNC_PROTOCOL_VERSION;
	zxDict serverInfo;
	netInfoClient_t clients[NET_CLIENT_SLOTS];
	int numClients = 0;
	int osMask = 0;

	// names hold the full "ui_name" texts (clients[].name is the reader's copy); a record
	// that does not fit whole before the end marker and the mask ends the list.
	void Write(zxBitMsg &msg, const char *const *names = nullptr) const;
	// A protocol other than ours reads nothing further: prints "server %s ignored ..."
	// naming from and returns false.
	bool Read(const zxBitMsg &msg, const netadr_t &from);
};

// "servers": address records up to the end of the datagram.
// About 32 KB: keep one static or on the heap.
struct netServersList_t {
	static const char *const command; // "servers"
	static const int MAX_RECORDS = 16384 / 6;
	netadr_t servers[MAX_RECORDS];
	int num = 0;
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
	// "%i.%i.%i.%i:%i" of record i.
	static void AddressText(const netadr_t &adr, char *out, int size);
};

struct netNewVersion_t {
	static const char *const command; // "newVersion"
	char message[NET_STRING_SIZE] = {};
	bool directDownload = false;
	char url[NET_STRING_SIZE] = {};
	int fileAction = DL_FILE_EXEC; // dlMime_t
	char fallbackUrl[NET_STRING_SIZE] = {};
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
};

struct netChallengeResponse_t {
	static const char *const command; // "challengeResponse"
	int challenge = 0;
	int serverId = 0;
	char gameBase[NET_STRING_SIZE] = {}; // fs_game_base
	char game[NET_STRING_SIZE] = {};     // fs_game
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
};

struct netConnectResponse_t {
	static const char *const command; // "connectResponse"
	int clientNum = 0;
	int gameInitId = 0;
	int gameFrame = 0;
	int gameTime = 0;
	zxDict serverInfo;
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
};

// "disconnect" carries no fields.
void NetWriteDisconnect(zxBitMsg &msg);

struct netPrint_t {
	static const char *const command; // "print"
	int code = SERVER_PRINT_MISC;     // serverPrint_t
	int allowReply = 0;               // allowReply_t, only with SERVER_PRINT_GAMEDENY
	char text[NET_STRING_SIZE] = {};
	// The text is capped to the room left in the message.
	void Write(zxBitMsg &msg) const;
	// The text goes through the language table (ReadLocalizedServerString).
	bool Read(const zxBitMsg &msg, const zxLangDict *lang);
};

struct netPureServer_t {
	static const char *const command; // "pureServer"
	netChecksumList_t list;
	int gameChecksum = 0;
	void Write(zxBitMsg &msg) const;
	// False when the list is longer than the client's pure check reads (126 and the 0).
	bool Read(const zxBitMsg &msg);
};

// Names and addresses are read into NET_STRING_SIZE bytes; kept as strings so that a list
// of 128 entries stays small.
struct netDownloadEntry_t {
	int type = SERVER_PAK_NO; // serverPakType_t
	zxStr name;
	zxStr url;
	int size = 0;
};

struct netDownloadInfo_t {
	static const char *const command; // "downloadInfo"
	int requestId = 0;
	int type = SERVER_DL_NONE; // serverDlType_t
	char url[NET_STRING_SIZE] = {};
	netDownloadEntry_t entries[MAX_PURE_PAKS];
	int numEntries = 0;
	// SERVER_DL_LIST ends early when fewer than 6 bytes would remain after an entry; the
	// number of entries written.
	int Write(zxBitMsg &msg) const;
	// Entries up to SERVER_PAK_END, the end of the data, or MAX_PURE_PAKS; an unknown
	// entry type counts as an entry without fields.
	bool Read(const zxBitMsg &msg);
};

// [SECTION] Sequenced messages from client to server

// The start of every unreliable client message: the snapshot acknowledgement is read only
// when the game-init identifier is current, so it is read apart.
struct netClientUnreliableHeader_t {
	int messageAck = 0;
	int gameInitId = 0;
	int snapshotAck = 0;
	int type = CLIENT_UNRELIABLE_MESSAGE_EMPTY;
	void Write(zxBitMsg &msg) const;
	// Reads the acknowledgement and the game-init identifier.
	void ReadIds(const zxBitMsg &msg);
	// Reads the snapshot acknowledgement (when wanted) and the type.
	void ReadRest(const zxBitMsg &msg, bool readSnapshotAck);
};

struct netClientUsercmds_t {
	int prediction = 0;
	int gameFrame = 0; // of the newest command
	int count = 0;     // 0..255
	usercmd_t cmds[MAX_USERCMDS_PER_MESSAGE];
	// cmds oldest first, each against the one before, the first against nothing.
	void Write(zxBitMsg &msg) const;
	bool Read(const zxBitMsg &msg);
};

void NetWriteClientReliablePure(zxBitMsg &msg, int gameInitId, const netChecksumList_t &list, int gameChecksum);
// After the type byte; false when the list is longer than the pure check reads.
bool NetReadClientReliablePure(const zxBitMsg &msg, int &gameInitId, netChecksumList_t &list, int &gameChecksum);
// User information against the server's stored copy; false (nothing written) when it
// does not fit.
bool NetWriteClientReliableInfo(zxBitMsg &msg, const zxDict &info, const zxDict *base);
void NetWriteClientReliablePrint(zxBitMsg &msg, const char *text);

// [SECTION] Sequenced messages from server to client

// The body of SERVER_UNRELIABLE_MESSAGE_GAMEINIT.
struct netGameInit_t {
	int gameFrame = 0;
	int gameTime = 0;
	zxDict serverInfo;
	void Write(zxBitMsg &msg) const;
	void Read(const zxBitMsg &msg);
};

struct netSnapshotHeader_t {
	int sequence = 0;
	int gameFrame = 0;
	int gameTime = 0;
	int numDuplicatedUsercmds = 0; // clamped to -128..127 on writing, read as 0..255
	int aheadOfServer = 0;         // clamped to -32768..32767 on writing
	void Write(zxBitMsg &msg) const;
	void Read(const zxBitMsg &msg);
};

// The relayed usercmds after the game's snapshot: blocks of one client's commands, each
// command coded against the one written before it across the blocks.
struct netRelayBlock_t {
	int clientNum = 0;
	int count = 0; // 1..MAX_USERCMD_RELAY when written
	usercmd_t cmds[MAX_USERCMD_RELAY];
};

class zxRelayWriter {
public:
	explicit zxRelayWriter(zxBitMsg &msg) : msg(msg) {}
	void WriteBlock(const netRelayBlock_t &block);
	// The end marker.
	void End();

private:
	zxBitMsg &msg;
	usercmd_t last;
	bool haveLast = false;
};

class zxRelayReader {
public:
	explicit zxRelayReader(const zxBitMsg &msg) : msg(msg) {}
	// The next block; false at the end marker (or the end of the data), or with bad set
	// when the block's count is above MAX_USERCMD_RELAY (only its client number read). A count of 0
	// (never written) is a block without commands.
	bool ReadBlock(netRelayBlock_t &block, bool &bad);

private:
	const zxBitMsg &msg;
	usercmd_t last;
	bool haveLast = false;
};

void NetWriteServerReliablePure(zxBitMsg &msg, int gameInitId, const netChecksumList_t &list, int gameChecksum);
bool NetReadServerReliablePure(const zxBitMsg &msg, int &gameInitId, netChecksumList_t &list, int &gameChecksum);
// againstCurrent: the delta is against the receiver's copy (bit 1), else against empty.
bool NetWriteServerReliableClientInfo(zxBitMsg &msg, int clientNum, bool againstCurrent, const zxDict &info,
									  const zxDict *base);
void NetReadServerReliableClientInfo(const zxBitMsg &msg, int &clientNum, bool &againstCurrent);
void NetWriteServerReliablePrint(zxBitMsg &msg, const char *text);
void NetWriteServerReliableDisconnect(zxBitMsg &msg, int clientNum, const char *reason);
// After the type byte: the leaving client and its reason through the language table.
void NetReadServerReliableDisconnect(const zxBitMsg &msg, int &clientNum, char *reason, int size,
									 const zxLangDict *lang);
// The synchronised variables against the receiver's copy; false (nothing written) when
// they do not fit.
bool NetWriteServerReliableSyncedCVars(zxBitMsg &msg, const zxDict &cvars, const zxDict *base);

#endif
