// The protocol's messages: each written by the engine and compared byte for byte with an
// encoder written apart from the message tables (net_protocol_encoder.py), then read back;
// and the readers' limits (long names, foreign protocols, long checksum lists, short or
// hostile datagrams).

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/GameInterface.h"
#include "framework/async/NetProtocol.h"
#include "framework/async/NetUsercmd.h"
#include "sys/Net.h"
#include "tests/framework/support/FrameworkTest.h"
#include "zxlib/LangDict.h"

namespace {

// The bit count is kept beside the bytes because the last byte of a message may be only partly
// used, which the hex text cannot show.
struct Encoded {
	std::string hex;
	int bits = 0;
};

// Every case of the encoder, by name.
const std::map<std::string, Encoded> &Reference() {
	static std::map<std::string, Encoded> cases;
	// The script runs once and its cases are kept for the later tests. If it gave nothing, the map
	// is still empty and the next call runs it again.
	if (!cases.empty()) {
		return cases;
	}
	// NORV_SOURCE_ROOT is joined to the path as it stands, so it has to end in a slash.
	const std::string command = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/framework/net_protocol_encoder.py";
	FILE *p = popen(command.c_str(), "r");
	if (!p) {
		// An empty map is the failure result; ExpectReference then reports the case it looked for
		// as absent.
		return cases;
	}
	char name[128];
	// The widths in the fscanf format are one less than the two buffers, which leaves room for the
	// closing null. A change of either size has to be made in both places.
	static char hex[65536];
	int bits = 0;
	// Each case is three fields parted by blanks: name, hex bytes, number of bits. The loop ends
	// at the end of the output or at the first record that does not give all three, so an encoder
	// error shows up as absent cases.
	while (fscanf(p, "%127s %65535s %d", name, hex, &bits) == 3) {
		cases[name] = Encoded{ hex, bits };
	}
	pclose(p);
	return cases;
}

// Turns the written bytes into lower-case hex, high half first, so 0xAB becomes "ab". A partly
// used last byte is included whole, so its unused bits are compared too.
std::string Hex(const zxBitMsg &msg) {
	static const char digits[] = "0123456789abcdef";
	std::string out;
	const byte *data = msg.GetData();
	for (int i = 0; i < msg.GetSize(); i++) {
		out += digits[data[i] >> 4];
		out += digits[data[i] & 15];
	}
	return out;
}

usercmd_t Cmd(int time, int buttons, int mx, int my, int forward, int right, int up, int a0, int a1, int a2) {
	// Fields that are not parameters stay zero, gameFrame among them; a test that expects a frame
	// has to get it from the reader.
	usercmd_t c = {};
	c.gameTime = time;
	c.buttons = (uint8_t)buttons;
	c.mx = (int16_t)mx;
	c.my = (int16_t)my;
	c.forwardmove = (int8_t)forward;
	c.rightmove = (int8_t)right;
	c.upmove = (int8_t)up;
	c.angles[0] = (int16_t)a0;
	c.angles[1] = (int16_t)a1;
	c.angles[2] = (int16_t)a2;
	return c;
}

// The encoder's CMDS.
const usercmd_t kCmds[3] = { Cmd(1000, 1, 5, -7, 127, -128, 0, 100, -200, 300),
							 Cmd(1016, 1, 5, -6, 127, -128, 0, 100, -190, 300),
							 Cmd(1032, 0, 5, -6, 64, 0, 0, 100, -190, 300) };

// The tests share one pattern: write a message, compare its bytes with the encoder's, then rewind
// and read it into a second struct. They work on a single buffer, so a block that writes another
// message first calls BeginWriting to drop the one before.
class NetProtocol : public zxFrameworkTest {
protected:
	void SetUp() override {
		zxFrameworkTest::SetUp();
		msg.Init(buffer, sizeof(buffer));
		msg.BeginWriting();
	}
	// Starts reading what was written; connectionless datagrams are read up to their
	// command, as a receiver's dispatch does, and the command returned.
	std::string StartReading(bool connectionless) {
		msg.BeginReading();
		if (!connectionless) {
			// Sequenced messages have no id and no command string, so the caller reads them from
			// the first byte.
			return "";
		}
		// EXPECT and not ASSERT, since this method returns a value; the callers compare the
		// returned command and stop there if it is wrong.
		EXPECT_EQ(msg.ReadShort(), CONNECTIONLESS_MESSAGE_ID);
		char command[MAX_CONNECTIONLESS_COMMAND];
		msg.ReadString(command, sizeof(command));
		return command;
	}
	// Reads the given bytes as a received datagram.
	void Receive(const std::vector<byte> &bytes) {
		// An empty vector may give a null pointer, which memcpy must not be given even for zero
		// bytes. The shortest cut in ShortDatagramsReadWithoutHarm is such a vector. The bytes
		// must not be more than the buffer holds.
		if (!bytes.empty()) {
			memcpy(buffer, bytes.data(), bytes.size());
		}
		msg.Init(buffer, sizeof(buffer));
		msg.BeginWriting();
		// The size is set after BeginWriting, which starts an empty message; in the other order
		// the received length would be lost.
		msg.SetSize((int)bytes.size());
		msg.BeginReading();
	}
	void ExpectReference(const char *name) {
		const auto &ref = Reference();
		const auto it = ref.find(name);
		// Guards the use of the iterator below. It leaves only this helper, so the calling test
		// carries on with its read-back.
		ASSERT_NE(it, ref.end()) << "the encoder has no case " << name;
		EXPECT_EQ(Hex(msg), it->second.hex) << name;
	}
	// Bytes are sent whole, so the unused bits of the last one remain after a complete read. If 3
	// bits of it were written, 5 are left over; if it was filled exactly, none are.
	void ExpectAllRead() { EXPECT_EQ(msg.GetRemainingReadBits(), msg.GetWriteBit() ? 8 - msg.GetWriteBit() : 0); }

	byte buffer[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
};

// [SECTION] Connectionless messages to the server and to masters

TEST_F(NetProtocol, MessagesToTheServerMatchTheEncoderAndReadBack) {
	{
		netGetInfo_t m;
		m.challenge = 0x12345678;
		m.Write(msg);
		ExpectReference("getInfo");
		ASSERT_EQ(StartReading(true), "getInfo");
		// Reading goes into a fresh struct, so that a value left in the written one cannot pass
		// for a value read.
		netGetInfo_t r;
		r.Read(msg);
		EXPECT_EQ(r.challenge, 0x12345678);
	}
	{
		msg.BeginWriting();
		netChallenge_t m;
		m.clientId = 0x4321;
		m.Write(msg);
		ExpectReference("challenge");
		ASSERT_EQ(StartReading(true), "challenge");
		netChallenge_t r;
		r.Read(msg);
		EXPECT_EQ(r.clientId, 0x4321);
	}
	{
		msg.BeginWriting();
		netConnect_t m;
		m.dataChecksum = 0x0badf00d;
		m.challenge = (int)0xdeadbeef;
		m.clientId = 0x4321;
		m.rate = 16000;
		// A hex escape takes in each hex digit that follows it. The letters after \xe9 here and in
		// the password, u and s, are not hex digits and so end it; an a to f in that place would
		// change the byte.
		strcpy(m.guid, "g\xe9uid");
		strcpy(m.password, "p\xe9ss");
		m.Write(msg);
		ExpectReference("connect");
		ASSERT_EQ(StartReading(true), "connect");
		netConnect_t r;
		r.Read(msg);
		// The protocol and the system were not set above, so this also checks what the struct
		// fills in by itself.
		EXPECT_EQ(r.protocol, ASYNC_PROTOCOL_VERSION);
		EXPECT_EQ(r.os, NET_OS_ID);
		EXPECT_EQ(r.dataChecksum, 0x0badf00d);
		EXPECT_EQ(r.challenge, (int)0xdeadbeef);
		EXPECT_EQ(r.clientId, 0x4321);
		EXPECT_EQ(r.rate, 16000);
		// The two strings are read by different rules: in the guid the byte above 127 becomes a
		// dot, while the password keeps it, so a password with such letters still matches.
		EXPECT_STREQ(r.guid, "g.uid");
		EXPECT_STREQ(r.password, "p\xe9ss");
		// the closing int16 stays unread
		EXPECT_EQ(msg.GetRemainingReadBits(), 16);
	}
	{
		msg.BeginWriting();
		netPureClient_t m;
		m.challenge = 77;
		m.clientId = 0x4321;
		m.list.num = 3;
		m.list.checksums[0] = 1;
		// A negative checksum and the largest int show that all 32 bits pass in both directions.
		// Zero cannot be used as a checksum, because it ends the list.
		m.list.checksums[1] = -2;
		m.list.checksums[2] = 0x7fffffff;
		m.gameChecksum = 0x55;
		m.Write(msg);
		ExpectReference("pureClient");
		ASSERT_EQ(StartReading(true), "pureClient");
		netPureClient_t r;
		ASSERT_TRUE(r.Read(msg));
		EXPECT_EQ(r.challenge, 77);
		ASSERT_EQ(r.list.num, 3);
		EXPECT_EQ(r.list.checksums[1], -2);
		// The game checksum follows the list, so it is right only if the reader also took the zero
		// that closes the list.
		EXPECT_EQ(r.gameChecksum, 0x55);
		ExpectAllRead();
	}
	{
		msg.BeginWriting();
		netDownloadRequest_t m;
		m.challenge = 77;
		m.clientId = 0x4321;
		m.requestId = 9;
		m.gameChecksum = 0x55;
		m.list.num = 2;
		m.list.checksums[0] = 11;
		m.list.checksums[1] = 12;
		m.Write(msg);
		ExpectReference("downloadRequest");
		ASSERT_EQ(StartReading(true), "downloadRequest");
		netDownloadRequest_t r;
		ASSERT_TRUE(r.Read(msg));
		EXPECT_EQ(r.requestId, 9);
		EXPECT_EQ(r.gameChecksum, 0x55);
		ASSERT_EQ(r.list.num, 2);
		EXPECT_EQ(r.list.checksums[1], 12);
		ExpectAllRead();
	}
	{
		msg.BeginWriting();
		netRcon_t m;
		strcpy(m.password, "secret");
		strcpy(m.text, "status");
		m.Write(msg);
		ExpectReference("rcon");
		ASSERT_EQ(StartReading(true), "rcon");
		netRcon_t r;
		r.Read(msg);
		EXPECT_STREQ(r.password, "secret");
		EXPECT_STREQ(r.text, "status");
	}
	{
		msg.BeginWriting();
		NetWriteHeartbeat(msg);
		ExpectReference("heartbeat");
	}
	{
		msg.BeginWriting();
		netGetServers_t m;
		strcpy(m.game, "base");
		m.filterPassword = 1;
		m.filterPlayers = 2;
		m.filterGameType = 3;
		m.Write(msg);
		ExpectReference("getServers");
		ASSERT_EQ(StartReading(true), "getServers");
		netGetServers_t r;
		r.Read(msg);
		EXPECT_EQ(r.protocol, ASYNC_PROTOCOL_VERSION);
		EXPECT_STREQ(r.game, "base");
		EXPECT_EQ(r.filterPassword, 1);
		EXPECT_EQ(r.filterPlayers, 2);
		EXPECT_EQ(r.filterGameType, 3);
	}
	{
		msg.BeginWriting();
		netVersionCheck_t m;
		strcpy(m.version, "norv 1.0");
		strcpy(m.guid, "guid");
		m.Write(msg);
		ExpectReference("versionCheck");
		ASSERT_EQ(StartReading(true), "versionCheck");
		netVersionCheck_t r;
		r.Read(msg);
		EXPECT_EQ(r.os, NET_OS_ID);
		EXPECT_STREQ(r.version, "norv 1.0");
		EXPECT_STREQ(r.guid, "guid");
	}
	{
		msg.BeginWriting();
		netVersionDL_t m;
		m.state = 2;
		m.Write(msg);
		ExpectReference("versionDL");
		ASSERT_EQ(StartReading(true), "versionDL");
		netVersionDL_t r;
		r.Read(msg);
		EXPECT_EQ(r.state, 2);
	}
}

// [SECTION] Connectionless messages to the client

TEST_F(NetProtocol, MessagesToTheClientMatchTheEncoderAndReadBack) {
	// Read takes the sender for the line it prints when it ignores a response. Nothing is ignored
	// here, so an address of zeros will do.
	netadr_t from = {};
	from.type = NA_IP;
	{
		netInfoResponse_t m;
		m.challenge = 99;
		m.serverInfo.Set("si_name", "box");
		m.serverInfo.Set("si_map", "maps/box");
		m.numClients = 2;
		m.clients[0].slot = 0;
		m.clients[0].ping = 50;
		m.clients[0].rate = 16000;
		m.clients[1].slot = 3;
		m.clients[1].ping = -1;
		m.clients[1].rate = 8000;
		const std::string longName(40, 'N');
		// The names are handed to Write apart from the records, names[0] for clients[0] and so on.
		// The first points into longName, which therefore has to live until Write is done.
		const char *names[2] = { longName.c_str(), "Player" };
		m.osMask = 4;
		m.Write(msg, names);
		ExpectReference("infoResponse");
		ASSERT_EQ(StartReading(true), "infoResponse");
		netInfoResponse_t r;
		ASSERT_TRUE(r.Read(msg, from));
		EXPECT_EQ(r.challenge, 99);
		EXPECT_STREQ(r.serverInfo.GetString("si_map"), "maps/box");
		ASSERT_EQ(r.numClients, 2);
		// a 40-character name keeps 31, and the next record is still found
		EXPECT_EQ(std::string(r.clients[0].name), std::string(31, 'N'));
		EXPECT_EQ(r.clients[0].rate, 16000);
		EXPECT_EQ(r.clients[1].slot, 3);
		// A ping of -1 has to come back as -1, so the short is read with its sign.
		EXPECT_EQ(r.clients[1].ping, -1);
		EXPECT_STREQ(r.clients[1].name, "Player");
		EXPECT_EQ(r.osMask, 4);
		ExpectAllRead();
	}
	{
		msg.BeginWriting();
		static netServersList_t m;
		m.num = 2;
		m.servers[0] = netadr_t{ NA_IP, { 127, 0, 0, 1 }, 27719 };
		m.servers[1] = netadr_t{ NA_IP, { 10, 0, 0, 2 }, 40000 };
		m.Write(msg);
		ExpectReference("servers");
		ASSERT_EQ(StartReading(true), "servers");
		static netServersList_t r;
		r.Read(msg);
		ASSERT_EQ(r.num, 2);
		char text[64];
		netServersList_t::AddressText(r.servers[0], text, sizeof(text));
		EXPECT_STREQ(text, "127.0.0.1:27719");
		netServersList_t::AddressText(r.servers[1], text, sizeof(text));
		// 40000 does not fit a signed 16-bit number, where it would turn into -25536. The text
		// shows that the port is treated as unsigned on the whole way.
		EXPECT_STREQ(text, "10.0.0.2:40000");
	}
	{
		msg.BeginWriting();
		netNewVersion_t m;
		strcpy(m.message, "update");
		m.directDownload = true;
		strcpy(m.url, "http://u/a");
		m.fileAction = DL_FILE_OPEN;
		strcpy(m.fallbackUrl, "http://u/b");
		m.Write(msg);
		ExpectReference("newVersion");
		ASSERT_EQ(StartReading(true), "newVersion");
		netNewVersion_t r;
		r.Read(msg);
		EXPECT_STREQ(r.message, "update");
		EXPECT_TRUE(r.directDownload);
		EXPECT_STREQ(r.url, "http://u/a");
		EXPECT_EQ(r.fileAction, DL_FILE_OPEN);
		EXPECT_STREQ(r.fallbackUrl, "http://u/b");
	}
	{
		msg.BeginWriting();
		netChallengeResponse_t m;
		m.challenge = -5;
		m.serverId = 7;
		strcpy(m.gameBase, "base");
		strcpy(m.game, "mod");
		m.Write(msg);
		ExpectReference("challengeResponse");
		ASSERT_EQ(StartReading(true), "challengeResponse");
		netChallengeResponse_t r;
		r.Read(msg);
		EXPECT_EQ(r.challenge, -5);
		EXPECT_EQ(r.serverId, 7);
		EXPECT_STREQ(r.gameBase, "base");
		EXPECT_STREQ(r.game, "mod");
	}
	{
		msg.BeginWriting();
		netConnectResponse_t m;
		m.clientNum = 2;
		m.gameInitId = 1234;
		m.gameFrame = 60;
		m.gameTime = 1000;
		m.serverInfo.Set("si_gameType", "deathmatch");
		m.Write(msg);
		ExpectReference("connectResponse");
		ASSERT_EQ(StartReading(true), "connectResponse");
		netConnectResponse_t r;
		r.Read(msg);
		EXPECT_EQ(r.clientNum, 2);
		EXPECT_EQ(r.gameInitId, 1234);
		EXPECT_EQ(r.gameFrame, 60);
		EXPECT_EQ(r.gameTime, 1000);
		EXPECT_STREQ(r.serverInfo.GetString("si_gameType"), "deathmatch");
	}
	{
		msg.BeginWriting();
		NetWriteDisconnect(msg);
		ExpectReference("disconnect");
	}
	{
		msg.BeginWriting();
		netPureServer_t m;
		m.list.num = 2;
		m.list.checksums[0] = 5;
		m.list.checksums[1] = 6;
		m.Write(msg);
		ExpectReference("pureServer");
		ASSERT_EQ(StartReading(true), "pureServer");
		netPureServer_t r;
		ASSERT_TRUE(r.Read(msg));
		EXPECT_EQ(r.list.num, 2);
		// The written message never set a game checksum, and the reader gives 0 for it.
		EXPECT_EQ(r.gameChecksum, 0);
	}
}

// The answer is an extra field between code and text, sent only with SERVER_PRINT_GAMEDENY. Writer
// and reader must decide by the same code: if one of them took the field and the other did not,
// the text would start at the wrong byte.
TEST_F(NetProtocol, PrintCarriesTheGameAnswerOnlyForAGameRefusal) {
	// code, answer, text, encoder case
	struct Row {
		int code;
		int answer;
		const char *text;
		const char *reference;
	} rows[] = {
		{ SERVER_PRINT_MISC, 0, "#str_04849", "print" },
		{ SERVER_PRINT_GAMEDENY, ALLOW_BADPASS, "password", "printGameDeny" },
	};
	for (const Row &row : rows) {
		msg.BeginWriting();
		netPrint_t m;
		m.code = row.code;
		m.allowReply = row.answer;
		strcpy(m.text, row.text);
		m.Write(msg);
		ExpectReference(row.reference);
		ASSERT_EQ(StartReading(true), "print");
		netPrint_t r;
		// Without a language table the text stays as sent, so "#str_04849" comes back unchanged.
		r.Read(msg, nullptr);
		EXPECT_EQ(r.code, row.code);
		EXPECT_EQ(r.allowReply, row.answer);
		EXPECT_STREQ(r.text, row.text);
		ExpectAllRead();
	}
	// the text goes through the language table and is cut to its buffer less two
	zxLangDict lang;
	lang.AddKeyVal("#str_04849", "Server is not running a game");
	msg.BeginWriting();
	netPrint_t m;
	strcpy(m.text, "#str_04849");
	m.Write(msg);
	StartReading(true);
	netPrint_t r;
	r.Read(msg, &lang);
	EXPECT_STREQ(r.text, "Server is not running a game");
	// Reads the same message a second time, now by hand: the id, the command and the code are
	// passed over to reach the text. This works because the print's default code carries no answer
	// field.
	msg.BeginReading();
	msg.ReadShort();
	char command[16];
	msg.ReadString(command, sizeof(command));
	msg.ReadInt();
	char shortText[12];
	ReadLocalizedServerString(msg, shortText, sizeof(shortText), &lang);
	// A buffer of 12 less two leaves 10 characters, which is "Server is " with its closing blank.
	EXPECT_STREQ(shortText, "Server is ");
}

TEST_F(NetProtocol, PeerTextInAPrintIsCappedToTheMessage) {
	// a reason from a peer that would not fit any more: cut, never an overflow
	static byte small[64];
	zxBitMsg out;
	out.Init(small, sizeof(small));
	out.BeginWriting();
	netPrint_t m;
	m.code = SERVER_PRINT_GAMEDENY;
	// The last character is left out, since it has to stay null to end the text.
	memset(m.text, 'x', sizeof(m.text) - 1);
	m.Write(out);
	// The cut text fills the message to its last byte, and that byte is the closing null, so a
	// receiver still finds a complete string.
	EXPECT_EQ(out.GetSize(), (int)sizeof(small));
	EXPECT_EQ(small[sizeof(small) - 1], 0);
	// after a partly written byte the text still fills the message, and a reserve is kept
	for (int reserve : { 0, 5 }) {
		out.BeginWriting();
		// A single bit leaves the message in the middle of a byte; the string then starts at the
		// next whole byte.
		out.WriteBits(1, 1);
		NetWriteCappedString(out, m.text, -1, reserve);
		EXPECT_EQ(out.GetSize(), (int)sizeof(small) - reserve) << reserve;
		out.BeginReading();
		out.ReadBits(1);
		char text[NET_STRING_SIZE];
		// Of the 64 bytes one goes to the single bit and one to the closing null. That leaves 62
		// characters without a reserve and 57 with a reserve of 5.
		EXPECT_EQ(out.ReadString(text, sizeof(text)), (int)sizeof(small) - reserve - 2) << reserve;
	}
}

// The type decides which fields follow: a redirect carries a url, a list carries entries closed by
// an end byte. The blocks run from plain messages to a list too long for one message and a list
// with an entry of unknown type.
TEST_F(NetProtocol, DownloadInfoOfEachTypeAndTheListCutShort) {
	{
		netDownloadInfo_t m;
		m.requestId = 9;
		m.type = SERVER_DL_REDIRECT;
		strcpy(m.url, "http://pages");
		m.Write(msg);
		ExpectReference("downloadInfoRedirect");
		StartReading(true);
		netDownloadInfo_t r;
		r.Read(msg);
		EXPECT_EQ(r.type, SERVER_DL_REDIRECT);
		EXPECT_STREQ(r.url, "http://pages");
	}
	{
		msg.BeginWriting();
		netDownloadInfo_t m;
		m.requestId = 9;
		m.type = SERVER_DL_LIST;
		m.numEntries = 2;
		m.entries[0].type = SERVER_PAK_NO;
		m.entries[1].type = SERVER_PAK_YES;
		m.entries[1].name = "pak.pk4";
		m.entries[1].url = "http://p/pak.pk4";
		m.entries[1].size = 4096;
		m.Write(msg);
		ExpectReference("downloadInfoList");
		StartReading(true);
		netDownloadInfo_t r;
		r.Read(msg);
		ASSERT_EQ(r.numEntries, 2);
		EXPECT_EQ(r.entries[0].type, SERVER_PAK_NO);
		// An entry of SERVER_PAK_NO has a name on the wire but no url or size; the name left unset
		// here arrives as an empty string.
		EXPECT_STREQ(r.entries[0].name.c_str(), "");
		EXPECT_STREQ(r.entries[1].url.c_str(), "http://p/pak.pk4");
		EXPECT_EQ(r.entries[1].size, 4096);
		ExpectAllRead();
	}
	{
		msg.BeginWriting();
		netDownloadInfo_t m;
		m.requestId = 9;
		m.type = SERVER_DL_NONE;
		m.Write(msg);
		ExpectReference("downloadInfoNone");
	}
	{
		// 128 entries of long names do not fit 16384 bytes: the list ends early, the end
		// byte always written
		msg.BeginWriting();
		netDownloadInfo_t m;
		m.type = SERVER_DL_LIST;
		m.numEntries = MAX_PURE_PAKS;
		// The two strings alone take 201 bytes each with their nulls, 402 for an entry and 51456
		// for all 128, so no more than 40 entries can go into 16384 bytes.
		for (int i = 0; i < MAX_PURE_PAKS; i++) {
			m.entries[i].type = SERVER_PAK_YES;
			m.entries[i].name = std::string(200, 'n').c_str();
			m.entries[i].url = std::string(200, 'u').c_str();
		}
		m.Write(msg);
		EXPECT_LE(msg.GetSize(), MAX_MESSAGE_SIZE);
		// The writer stops early enough to leave at least 5 bytes free, even after the end byte.
		EXPECT_GE(MAX_MESSAGE_SIZE - msg.GetSize(), 5);
		StartReading(true);
		netDownloadInfo_t r;
		r.Read(msg);
		EXPECT_GT(r.numEntries, 0);
		EXPECT_LT(r.numEntries, MAX_PURE_PAKS);
		// Reading to the very end shows that the last entry is whole and is followed by the end
		// byte, not cut in the middle.
		ExpectAllRead();
	}
	{
		// an unknown entry type counts as an entry without fields
		Receive({ 9, 0, 0, 0, SERVER_DL_LIST, 7, SERVER_PAK_NO, 'a', 0, SERVER_PAK_END });
		netDownloadInfo_t r;
		r.Read(msg);
		// Type 7 takes its own byte and nothing more, so the next byte is again an entry type,
		// here SERVER_PAK_NO with the name "a". If the reader looked for fields after the 7, it
		// would lose its place in the list.
		ASSERT_EQ(r.numEntries, 2);
		EXPECT_EQ(r.entries[0].type, 7);
		EXPECT_STREQ(r.entries[1].name.c_str(), "a");
	}
}

// [SECTION] Player commands

// The encoder's stream_cmd.
usercmd_t StreamCmd(int i) {
	// The fields change at different paces, so from one command to the next some stay equal and
	// others differ, by little or by much. The time also jumps back: i = 8 gives 1128, i = 9 gives
	// -45000 and i = 10 gives 1160. Forward 127, right -128 and an angle of 32767 touch the ends
	// of their types. The formulas have to stay equal to the encoder's.
	return Cmd(i % 9 ? 1000 + 16 * i : -5000 * i, i % 3 == 0 ? (i * 37) & 255 : 0,
			   i % 2 ? ((i * 1237) & 0xffff) - 32768 : 5, i % 4 ? -i : 7, i % 5 ? ((i * 11) & 255) - 128 : 127,
			   i % 7 == 0 ? -128 : i, i % 3 - 1, i % 6 ? ((i * 3001) & 0xffff) - 32768 : 0, i * 100,
			   i % 8 ? 0 : 32767);
}

// Each command is written as a difference from the one before it, and the first, without a base,
// on its own.
TEST_F(NetProtocol, UsercmdStreamMatchesTheEncoderInsideAMessageAndAtItsEnd) {
	for (int i = 0; i < 64; i++) {
		// For i = 0 this computes StreamCmd(-1), which is not used: the null base below takes its
		// place.
		const usercmd_t base = StreamCmd(i - 1);
		WriteUserCmdDelta(msg, StreamCmd(i), i ? &base : nullptr);
	}
	ExpectReference("usercmdStream");
	// read back from a message that ends with the stream: the last commands are read
	// where fewer bits are left than a command can take
	msg.BeginReading();
	usercmd_t previous = {};
	for (int i = 0; i < 64; i++) {
		usercmd_t got;
		// The base is the command decoded last, not the expected one, as a receiver has nothing
		// else. An error in one command would therefore spread to those after it.
		ReadUserCmdDelta(msg, got, i ? &previous : nullptr);
		const usercmd_t want = StreamCmd(i);
		EXPECT_EQ(got, want) << i;
		// These fields are also compared one by one, so the check does not depend on which of them
		// the comparison operator covers.
		EXPECT_EQ(got.gameTime, want.gameTime) << i;
		EXPECT_EQ(got.mx, want.mx) << i;
		EXPECT_EQ(got.my, want.my) << i;
		previous = got;
	}
	ExpectAllRead();
	// one command into a message with just its room
	const auto &ref = Reference();
	const auto pair = ref.find("usercmdPair");
	ASSERT_NE(pair, ref.end());
	byte tight[16];
	zxBitMsg out;
	// The message is given exactly the bytes the encoder needed for this command, so a writer that
	// asked for spare room would fail here. The array of 16 has to be at least that long.
	out.Init(tight, (int)pair->second.hex.size() / 2);
	out.BeginWriting();
	const usercmd_t base = StreamCmd(1);
	WriteUserCmdDelta(out, StreamCmd(2), &base);
	EXPECT_EQ(Hex(out), pair->second.hex);
	// Equal bytes could still hide a different number of used bits in the last one.
	EXPECT_EQ(out.GetNumBitsWritten(), pair->second.bits);
}

// [SECTION] Readers' limits

TEST_F(NetProtocol, InfoResponseOfAnotherProtocolIsIgnoredWithAPrint) {
	netInfoResponse_t m;
	// The major number is in the upper 16 bits and the minor in the lower, so this is printed as
	// 5.42. The 5.43 in the expected line is written out and has to follow a change of
	// ASYNC_PROTOCOL_VERSION.
	m.protocol = (5 << 16) | 42;
	m.serverInfo.Set("si_name", "old");
	m.Write(msg);
	StartReading(true);
	netadr_t from;
	ASSERT_TRUE(Sys_StringToNetAdr("127.0.0.1:27719", &from, false));
	Clear();
	netInfoResponse_t r;
	EXPECT_FALSE(r.Read(msg, from));
	const std::string expected =
		std::string("server ") + Sys_NetAdrToString(from) + " ignored - protocol 5.42, expected 5.43\n";
	EXPECT_NE(Printed().find(expected), std::string::npos) << Printed();
	// nothing after the protocol was read
	EXPECT_EQ(r.serverInfo.GetNumKeyVals(), 0);
	// The count is 2 for the id, 12 and a null for the command, and 8 for challenge and protocol:
	// 23 bytes.
	EXPECT_EQ(msg.GetReadCount(), 2 + (int)strlen("infoResponse") + 1 + 8);
}

TEST_F(NetProtocol, InfoResponseKeepsThirtyTwoRecordsAndReadsTheMaskAfterTheRest) {
	// A hostile server's 40 records: the table keeps 32, the mask is still the sent one.
	NetWriteCommand(msg, netInfoResponse_t::command);
	msg.WriteInt(7);
	msg.WriteInt(ASYNC_PROTOCOL_VERSION);
	zxDict info;
	info.Set("si_name", "many");
	ASSERT_TRUE(NetWriteDeltaDict(msg, info, nullptr));
	for (int i = 0; i < 40; i++) {
		// The slots stay within 0 to 31, so what is tested is the number of records and not a slot
		// out of range.
		msg.WriteByte(i % 32);
		msg.WriteShort(i);
		msg.WriteInt(1000 + i);
		msg.WriteString("p");
	}
	msg.WriteByte(NET_LIST_END);
	msg.WriteInt(0x15);
	StartReading(true);
	netadr_t from;
	ASSERT_TRUE(Sys_StringToNetAdr("127.0.0.1:27719", &from, false));
	netInfoResponse_t r;
	ASSERT_TRUE(r.Read(msg, from));
	EXPECT_EQ(r.numClients, 32);
	// Record 31 has the rate 1000 + 31, so the first 32 records are kept and the later ones do not
	// overwrite them.
	EXPECT_EQ(r.clients[31].rate, 1031);
	// The 8 records without a place still have to be read through to the end byte; if the reader
	// stopped at the 32nd, the mask would be taken from the bytes of the next record.
	EXPECT_EQ(r.osMask, 0x15);
}

// A list has no count on the wire: its checksums are followed by a zero. The reader's limit has to
// be above the number of checksums, so with MAX_PURE_PAKS, which is 128, a list of 127 passes and
// one of 128 is refused.
TEST_F(NetProtocol, ChecksumListsOfThePureCheckHoldAtMost126) {
	// checksums, reader's limit, passes
	struct Row {
		int n;
		int maxValues;
		bool passes;
	} rows[] = {
		{ 0, MAX_PURE_LIST_READ, true },
		{ 126, MAX_PURE_LIST_READ, true },
		{ 127, MAX_PURE_LIST_READ, false },
		{ 127, MAX_PURE_PAKS, true },
		{ 128, MAX_PURE_PAKS, false },
		{ 300, MAX_PURE_LIST_READ, false },
	};
	for (const Row &row : rows) {
		msg.BeginWriting();
		for (int i = 0; i < row.n; i++) {
			// Counting starts from 1, because a checksum of 0 would end the list at once.
			msg.WriteInt(i + 1);
		}
		msg.WriteInt(0);
		msg.WriteInt(0x55);
		msg.BeginReading();
		netChecksumList_t list;
		EXPECT_EQ(list.Read(msg, row.maxValues), row.passes) << row.n;
		if (row.passes) {
			EXPECT_EQ(list.num, row.n);
			// The value behind the list is found only if the closing zero was read as well.
			EXPECT_EQ(msg.ReadInt(), 0x55);
		}
	}
	// so do both pure lists of the server, connectionless and reliable
	for (int n : { 126, 127 }) {
		netPureServer_t m;
		m.list.num = n;
		for (int i = 0; i < n; i++) {
			m.list.checksums[i] = i + 1;
		}
		msg.BeginWriting();
		m.Write(msg);
		StartReading(true);
		netPureServer_t r;
		EXPECT_EQ(r.Read(msg), n == 126) << n;
		msg.BeginWriting();
		NetWriteServerReliablePure(msg, 7, m.list, 0);
		StartReading(false);
		// The type byte is taken first, as a receiver does to choose the reader;
		// NetReadServerReliablePure starts behind it.
		msg.ReadByte();
		int id = 0, game = 0;
		EXPECT_EQ(NetReadServerReliablePure(msg, id, r.list, game), n == 126) << n;
	}
	// the pure client message applies the 126 limit
	for (int n : { 126, 127 }) {
		netPureClient_t m;
		m.challenge = 1;
		m.clientId = 2;
		m.gameChecksum = 0x55;
		m.list.num = n;
		for (int i = 0; i < n; i++) {
			m.list.checksums[i] = i + 1;
		}
		msg.BeginWriting();
		m.Write(msg);
		// Both lengths match the encoder, so the writer sends 127 checksums in full and it is the
		// reader that refuses them.
		ExpectReference(n == 126 ? "pureClient126" : "pureClient127");
		StartReading(true);
		netPureClient_t r;
		EXPECT_EQ(r.Read(msg), n == 126) << n;
		if (n == 126) {
			EXPECT_EQ(r.list.num, 126);
			EXPECT_EQ(r.gameChecksum, 0x55);
		}
	}
}

// The message is put together by hand because the struct's own buffers could not hold 300
// characters. The numbers before the strings are arbitrary; only their widths matter, so that the
// reader reaches the strings at the right byte.
TEST_F(NetProtocol, GuidAndPasswordAreKeptToTheirBuffers) {
	msg.BeginWriting();
	NetWriteCommand(msg, "connect");
	msg.WriteInt(ASYNC_PROTOCOL_VERSION);
	msg.WriteShort(2);
	msg.WriteInt(1);
	msg.WriteInt(2);
	msg.WriteShort(3);
	msg.WriteInt(4);
	msg.WriteString(std::string(300, 'g').c_str());
	msg.WriteString(std::string(300, 'p').c_str());
	msg.WriteShort(0);
	StartReading(true);
	netConnect_t r;
	r.Read(msg);
	EXPECT_EQ(std::string(r.guid), std::string(11, 'g'));
	EXPECT_EQ(std::string(r.password), std::string(16, 'p'));
	// Only the closing short is left, so both long strings were read to their nulls and just the
	// surplus was dropped. A reader that stopped at its buffer's size would take the rest of the
	// guid for the password.
	EXPECT_EQ(msg.GetRemainingReadBits(), 16);
}

TEST_F(NetProtocol, ShortDatagramsReadWithoutHarm) {
	// every message read from every cut of its own datagram: no crash, no read past it
	std::vector<std::function<void(zxBitMsg &)>> writers = {
		[](zxBitMsg &m) { netConnect_t c; strcpy(c.guid, "abc"); c.Write(m); },
		[](zxBitMsg &m) { netInfoResponse_t c; c.numClients = 1; c.serverInfo.Set("a", "b"); c.Write(m); },
		[](zxBitMsg &m) { netDownloadInfo_t c; c.type = SERVER_DL_LIST; c.numEntries = 1; c.Write(m); },
		[](zxBitMsg &m) { netPureClient_t c; c.list.num = 1; c.list.checksums[0] = 3; c.Write(m); },
	};
	for (size_t w = 0; w < writers.size(); w++) {
		msg.BeginWriting();
		writers[w](msg);
		// A copy is needed because Receive writes each cut into the same buffer.
		const std::vector<byte> whole(buffer, buffer + msg.GetSize());
		// Runs from no bytes at all up to and including the whole datagram.
		for (size_t cut = 0; cut <= whole.size(); cut++) {
			Receive(std::vector<byte>(whole.begin(), whole.begin() + cut));
			msg.ReadShort();
			char command[MAX_CONNECTIONLESS_COMMAND];
			msg.ReadString(command, sizeof(command));
			netConnect_t c;
			// The four readers follow one another without a rewind, so each after the first starts
			// where the one before it stopped. They also meet the datagrams of the other kinds,
			// and Read's results are ignored because a refusal is as good as a success here.
			c.Read(msg);
			// Being static, this struct still holds what earlier cuts left in it, so Read also
			// runs on a table that is already filled.
			static netInfoResponse_t i;
			i.Read(msg, netadr_t{});
			netDownloadInfo_t d;
			d.Read(msg);
			netPureClient_t p;
			p.Read(msg);
			EXPECT_LE(msg.GetReadCount(), (int)cut);
		}
	}
}

// [SECTION] Sequenced messages

TEST_F(NetProtocol, SequencedMessagesMatchTheEncoderAndReadBack) {
	{
		netClientUnreliableHeader_t h;
		h.messageAck = 40;
		h.gameInitId = 1234;
		h.snapshotAck = 39;
		h.type = CLIENT_UNRELIABLE_MESSAGE_USERCMD;
		h.Write(msg);
		netClientUsercmds_t u;
		u.prediction = 16;
		// Only the newest command's frame is sent. With 62 and three commands the reader gives
		// them the frames 60, 61 and 62, while the written commands have none set.
		u.gameFrame = 62;
		u.count = 3;
		for (int i = 0; i < 3; i++) {
			u.cmds[i] = kCmds[i];
		}
		u.Write(msg);
		ExpectReference("clientUsercmds");
		StartReading(false);
		netClientUnreliableHeader_t rh;
		// The header is read in two steps that must keep this order: first the message
		// acknowledgement and the game id, then the snapshot acknowledgement and the type.
		rh.ReadIds(msg);
		EXPECT_EQ(rh.messageAck, 40);
		EXPECT_EQ(rh.gameInitId, 1234);
		rh.ReadRest(msg, true);
		EXPECT_EQ(rh.snapshotAck, 39);
		EXPECT_EQ(rh.type, CLIENT_UNRELIABLE_MESSAGE_USERCMD);
		static netClientUsercmds_t ru;
		ASSERT_TRUE(ru.Read(msg));
		EXPECT_EQ(ru.prediction, 16);
		ASSERT_EQ(ru.count, 3);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(ru.cmds[i], kCmds[i]) << i;
			EXPECT_EQ(ru.cmds[i].gameTime, kCmds[i].gameTime) << i;
			EXPECT_EQ(ru.cmds[i].gameFrame, 60 + i) << i;
		}
	}
	netChecksumList_t list;
	list.num = 2;
	list.checksums[0] = 5;
	list.checksums[1] = 6;
	{
		msg.BeginWriting();
		NetWriteClientReliablePure(msg, 1234, list, 0x55);
		ExpectReference("clientReliablePure");
		StartReading(false);
		EXPECT_EQ(msg.ReadByte(), CLIENT_RELIABLE_MESSAGE_PURE);
		int id = 0, game = 0;
		netChecksumList_t r;
		ASSERT_TRUE(NetReadClientReliablePure(msg, id, r, game));
		EXPECT_EQ(id, 1234);
		EXPECT_EQ(r.num, 2);
		EXPECT_EQ(game, 0x55);
	}
	{
		msg.BeginWriting();
		zxDict info;
		info.Set("ui_name", "x");
		// Without a base the whole dictionary is sent.
		ASSERT_TRUE(NetWriteClientReliableInfo(msg, info, nullptr));
		ExpectReference("clientReliableInfo");
		msg.BeginWriting();
		NetWriteClientReliablePrint(msg, "hello");
		ExpectReference("clientReliablePrint");
	}
	{
		msg.BeginWriting();
		netSnapshotHeader_t s;
		s.sequence = 12;
		s.gameFrame = 600;
		s.gameTime = 10000;
		s.numDuplicatedUsercmds = 2;
		s.aheadOfServer = -40;
		s.Write(msg);
		// The relay blocks follow straight after the snapshot header in the same message. End()
		// has to be called after the last block, as it writes the byte by which the reader knows
		// that no block follows.
		zxRelayWriter relay(msg);
		netRelayBlock_t b1;
		b1.clientNum = 1;
		b1.count = 2;
		b1.cmds[0] = kCmds[0];
		b1.cmds[1] = kCmds[1];
		relay.WriteBlock(b1);
		netRelayBlock_t b2;
		b2.clientNum = 5;
		b2.count = 1;
		b2.cmds[0] = kCmds[2];
		relay.WriteBlock(b2);
		relay.End();
		ExpectReference("snapshotRelay");
		StartReading(false);
		netSnapshotHeader_t rs;
		rs.Read(msg);
		EXPECT_EQ(rs.sequence, 12);
		EXPECT_EQ(rs.numDuplicatedUsercmds, 2);
		EXPECT_EQ(rs.aheadOfServer, -40);
		zxRelayReader reader(msg);
		netRelayBlock_t rb;
		// ReadBlock returns false both at the end of the blocks and for a block it refuses; this
		// flag tells the two apart.
		bool bad = false;
		ASSERT_TRUE(reader.ReadBlock(rb, bad));
		EXPECT_EQ(rb.clientNum, 1);
		ASSERT_EQ(rb.count, 2);
		EXPECT_EQ(rb.cmds[1], kCmds[1]);
		ASSERT_TRUE(reader.ReadBlock(rb, bad));
		EXPECT_EQ(rb.clientNum, 5);
		EXPECT_EQ(rb.cmds[0], kCmds[2]);
		EXPECT_FALSE(reader.ReadBlock(rb, bad));
		EXPECT_FALSE(bad);
		ExpectAllRead();
	}
	{
		msg.BeginWriting();
		netChecksumList_t one;
		one.num = 1;
		one.checksums[0] = 5;
		NetWriteServerReliablePure(msg, 1234, one, 0);
		ExpectReference("serverReliablePure");
		msg.BeginWriting();
		zxDict info;
		info.Set("ui_name", "y");
		ASSERT_TRUE(NetWriteServerReliableClientInfo(msg, 4, false, info, nullptr));
		ExpectReference("serverReliableClientInfo");
		StartReading(false);
		EXPECT_EQ(msg.ReadByte(), SERVER_RELIABLE_MESSAGE_CLIENTINFO);
		// Both start with values other than those sent, so the checks below prove that the reader
		// set them.
		int clientNum = -1;
		bool current = true;
		NetReadServerReliableClientInfo(msg, clientNum, current);
		EXPECT_EQ(clientNum, 4);
		EXPECT_FALSE(current);
		zxDict r;
		// NetReadServerReliableClientInfo stops before the dictionary. The caller reads it,
		// because only the caller knows the base it was written against.
		msg.ReadDeltaDict(r, nullptr);
		EXPECT_STREQ(r.GetString("ui_name"), "y");
		msg.BeginWriting();
		NetWriteServerReliablePrint(msg, "hi");
		ExpectReference("serverReliablePrint");
		msg.BeginWriting();
		NetWriteServerReliableDisconnect(msg, 3, "#str_07134");
		ExpectReference("serverReliableDisconnect");
		StartReading(false);
		EXPECT_EQ(msg.ReadByte(), SERVER_RELIABLE_MESSAGE_DISCONNECT);
		zxLangDict lang;
		lang.AddKeyVal("#str_07134", "Kicked by the server");
		char reason[NET_STRING_SIZE];
		// The server sends the key "#str_07134" and the text is looked up on the reading side, so
		// each client could show it in its own language.
		NetReadServerReliableDisconnect(msg, clientNum, reason, sizeof(reason), &lang);
		EXPECT_EQ(clientNum, 3);
		EXPECT_STREQ(reason, "Kicked by the server");
	}
	{
		msg.BeginWriting();
		netGameInit_t g;
		g.gameFrame = 600;
		g.gameTime = 10000;
		g.serverInfo.Set("si_map", "box");
		g.Write(msg);
		ExpectReference("gameInit");
		StartReading(false);
		netGameInit_t r;
		// No type byte is taken first here, unlike with the reliable messages above: the struct
		// reads from the first byte.
		r.Read(msg);
		EXPECT_EQ(r.gameFrame, 600);
		EXPECT_EQ(r.gameTime, 10000);
		EXPECT_STREQ(r.serverInfo.GetString("si_map"), "box");
	}
	{
		msg.BeginWriting();
		zxDict base, now;
		base.Set("a", "1");
		base.Set("b", "2");
		now.Set("b", "3");
		// Against this base b is changed and a is gone, so the message has to carry a removal too.
		// The reader needs the same base: from a=1, b=2 it arrives at b=3 alone.
		ASSERT_TRUE(NetWriteServerReliableSyncedCVars(msg, now, &base));
		ExpectReference("serverReliableSyncedCVars");
		StartReading(false);
		EXPECT_EQ(msg.ReadByte(), SERVER_RELIABLE_MESSAGE_SYNCEDCVARS);
		zxDict r;
		msg.ReadDeltaDict(r, &base);
		EXPECT_STREQ(r.GetString("b"), "3");
		EXPECT_EQ(r.FindKey("a"), nullptr);
	}
}

TEST_F(NetProtocol, UsercmdFramesOfAPeerAtTheEdgeOfTheRangeWrap) {
	// the newest command's frame comes from the peer; the older ones count back from it
	msg.WriteShort(0);
	// The smallest int makes counting back leave the range; the short before it is the prediction
	// and the byte after it the number of commands.
	msg.WriteInt(INT_MIN);
	msg.WriteByte(3);
	for (int i = 0; i < 3; i++) {
		WriteUserCmdDelta(msg, kCmds[i], i ? &kCmds[i - 1] : nullptr);
	}
	StartReading(false);
	static netClientUsercmds_t u;
	ASSERT_TRUE(u.Read(msg));
	// Two frames before INT_MIN wraps to INT_MAX - 1, and one before it to INT_MAX. Plain signed
	// subtraction would be undefined here, so the reader has to count in a way that wraps.
	EXPECT_EQ(u.cmds[0].gameFrame, INT_MAX - 1);
	EXPECT_EQ(u.cmds[2].gameFrame, INT_MIN);
}

// The blocks are written by hand, client number and count first, to get a count the reader must
// refuse. A count of 0 is not an error: it gives an empty block, and the end byte is then found as
// usual.
TEST_F(NetProtocol, RelayBlocksOfUpToTenPassAndElevenAreRefused) {
	for (int count : { 10, 11, 0 }) {
		msg.BeginWriting();
		msg.WriteByte(2);
		msg.WriteByte(count);
		for (int i = 0; i < count; i++) {
			WriteUserCmdDelta(msg, kCmds[0], i ? &kCmds[0] : nullptr);
		}
		msg.WriteByte(NET_LIST_END);
		StartReading(false);
		zxRelayReader reader(msg);
		netRelayBlock_t b;
		bool bad = false;
		EXPECT_EQ(reader.ReadBlock(b, bad), count != 11) << count;
		EXPECT_EQ(bad, count == 11) << count;
		// After a refused block the place in the message is of no use, so reading goes on only for
		// the counts that pass.
		if (count != 11) {
			EXPECT_EQ(b.count, count);
			EXPECT_FALSE(reader.ReadBlock(b, bad));
			EXPECT_FALSE(bad);
		}
	}
}

TEST_F(NetProtocol, ADictThatDoesNotFitLeavesTheMessageAsItWas) {
	static byte small[64];
	zxBitMsg out;
	out.Init(small, sizeof(small));
	out.BeginWriting();
	// One byte is there beforehand, so that the test can tell a return to the earlier state from
	// an emptied message.
	out.WriteByte(0xAB);
	zxDict info;
	// With its null the value alone takes 101 bytes, more than the 64 of the message.
	info.Set("ui_name", std::string(100, 'z').c_str());
	EXPECT_FALSE(NetWriteServerReliableClientInfo(out, 1, false, info, nullptr));
	// The type and client number written before the dictionary are taken back as well, so no half
	// message remains for the receiver.
	EXPECT_EQ(out.GetSize(), 1);
	EXPECT_EQ(small[0], 0xAB);
	// The overflow mark must not stay set either, so that the caller can go on and send what the
	// message already held.
	EXPECT_FALSE(out.IsOverflowed());
}

} // namespace
