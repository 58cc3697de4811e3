// Addresses and their texts, the local-network test, UDP ports and the TCP client, against
// Python peers on 127.0.0.1 (net_peer.py).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/CVarSystem.h"
#include "sys/Net.h"
#include "sys/posix/Net.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/PythonPeer.h"

namespace {

// Drives the network layer through its public calls: text is parsed into addresses and printed
// back, subnet membership is tested against a substituted interface table, and real sockets are
// opened on 127.0.0.1. The address tests build their values with this helper, which narrows the
// four numbers to bytes and the port to 16 bits. The port tests set net_ip to loopback first, so
// the address one zxPort reports can serve as the destination for another. Where an independent
// sender or listener is needed, a Python peer prints its port number, and the test reads that
// number before going on.
netadr_t Adr(netadrtype_t type, int a, int b, int c, int d, int port) {
	netadr_t n;
	n.type = type;
	n.ip[0] = (unsigned char)a;
	n.ip[1] = (unsigned char)b;
	n.ip[2] = (unsigned char)c;
	n.ip[3] = (unsigned char)d;
	n.port = (unsigned short)port;
	return n;
}

class NetAddress : public zxFrameworkTest {};

TEST_F(NetAddress, TextToAddress) {
	// The prefix takes 8 characters and the zeros 244, so "123" ends at character 255 and the
	// terminator fills the buffer's last byte. The nines fall after the cut. A cut one character
	// later would give 1239.
	const std::string longPort = "1.2.3.4:" + std::string(244, '0') + "123" + std::string(45, '9');
	struct Case {
		std::string text;
		bool dns;
		bool ok;
		netadrtype_t type;
		int ip[4];
		int port;
	} cases[] = {
		{ "192.168.1.5:27733", false, true, NA_IP, { 192, 168, 1, 5 }, 27733 },
		{ "192.168.1.5", false, true, NA_IP, { 192, 168, 1, 5 }, 0 },
		{ "127.0.0.1:5", false, true, NA_LOOPBACK, { 127, 0, 0, 1 }, 5 },
		{ "somehost:27719", false, true, NA_IP, { 0, 0, 0, 0 }, 0 },
		{ "localhost:27719", true, true, NA_LOOPBACK, { 127, 0, 0, 1 }, 27719 },
		{ "no-such-host.invalid", true, false, NA_BAD, {}, 0 },
		{ "192.168.1.5:70000", false, true, NA_IP, { 192, 168, 1, 5 }, 70000 & 0xffff },
		{ "192.168.1.5:port", false, true, NA_IP, { 192, 168, 1, 5 }, 0 },
		{ "192.168.1.500:5", false, false, NA_BAD, {}, 0 },
		// Cut to the 256-byte buffer: the port's digits after the cut are gone.
		{ longPort, false, true, NA_IP, { 1, 2, 3, 4 }, 123 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text.substr(0, 40));
		// Junk values go in first, so a field that the parser leaves unset on success shows up as
		// a mismatch.
		netadr_t a = Adr(NA_BAD, 9, 9, 9, 9, 9);
		ASSERT_EQ(c.ok, Sys_StringToNetAdr(c.text.c_str(), &a, c.dns));
		if (!c.ok) {
			continue;
		}
		EXPECT_EQ(c.type, a.type);
		EXPECT_EQ(0, memcmp(Adr(c.type, c.ip[0], c.ip[1], c.ip[2], c.ip[3], 0).ip, a.ip, 4));
		EXPECT_EQ(c.port, a.port);
	}
}

TEST_F(NetAddress, AddressToTextAndComparison) {
	// A loopback address drops a zero port from its text, while an NA_IP address keeps ":0".
	EXPECT_STREQ("localhost", Sys_NetAdrToString(Adr(NA_LOOPBACK, 127, 0, 0, 1, 0)));
	EXPECT_STREQ("localhost:27719", Sys_NetAdrToString(Adr(NA_LOOPBACK, 127, 0, 0, 1, 27719)));
	EXPECT_STREQ("10.0.0.1:0", Sys_NetAdrToString(Adr(NA_IP, 10, 0, 0, 1, 0)));

	EXPECT_TRUE(Sys_CompareNetAdrBase(Adr(NA_IP, 10, 0, 0, 1, 5), Adr(NA_IP, 10, 0, 0, 1, 6)));
	EXPECT_FALSE(Sys_CompareNetAdrBase(Adr(NA_IP, 10, 0, 0, 1, 5), Adr(NA_IP, 10, 0, 0, 2, 5)));
	EXPECT_TRUE(Sys_CompareNetAdrBase(Adr(NA_LOOPBACK, 127, 0, 0, 1, 1), Adr(NA_LOOPBACK, 127, 0, 0, 1, 2)));
	EXPECT_FALSE(Sys_CompareNetAdrBase(Adr(NA_LOOPBACK, 127, 0, 0, 1, 1), Adr(NA_IP, 127, 0, 0, 1, 1)));
	// The four comparisons above must print nothing. Two identical NA_BAD addresses then compare
	// as unequal, with a message.
	EXPECT_EQ("", Printed());
	EXPECT_FALSE(Sys_CompareNetAdrBase(Adr(NA_BAD, 0, 0, 0, 0, 0), Adr(NA_BAD, 0, 0, 0, 0, 0)));
	EXPECT_EQ("Sys_CompareNetAdrBase: bad address type\n", Printed());
}

TEST_F(NetAddress, LocalNetworksComeFromTheInterfaceTable) {
	// The interface table is global, so it is put back at the end. The checks between are EXPECT
	// rather than ASSERT, because an ASSERT would return early and leave the fake table to later
	// tests.
	const net_interface saved[2] = { netint[0], netint[1] };
	const int savedCount = num_interfaces;
	netint[0] = { 0xC0A8010Au, 0xFFFFFF00u }; // 192.168.1.10/255.255.255.0
	netint[1] = { 0x7F000001u, 0xFF000000u };
	num_interfaces = 2;
	EXPECT_TRUE(Sys_IsLANAddress(Adr(NA_IP, 192, 168, 1, 77, 0)));
	EXPECT_FALSE(Sys_IsLANAddress(Adr(NA_IP, 192, 168, 2, 1, 0)));
	EXPECT_TRUE(Sys_IsLANAddress(Adr(NA_LOOPBACK, 127, 0, 0, 1, 0)));
	EXPECT_FALSE(Sys_IsLANAddress(Adr(NA_BROADCAST, 255, 255, 255, 255, 0)));
	// With no interfaces listed, loopback still counts as local, so that answer does not depend on
	// the table.
	num_interfaces = 0;
	EXPECT_FALSE(Sys_IsLANAddress(Adr(NA_IP, 192, 168, 1, 77, 0)));
	EXPECT_TRUE(Sys_IsLANAddress(Adr(NA_LOOPBACK, 127, 0, 0, 1, 0)));
	netint[0] = saved[0];
	netint[1] = saved[1];
	num_interfaces = savedCount;
}

TEST_F(NetAddress, StartUpListsTheInterfaces) {
	Sys_InitNetworking();
	EXPECT_NE(std::string::npos, Printed().find("found interface lo - loopback\n"));
	EXPECT_GE(num_interfaces, 1);
}

// [SECTION] Ports

class NetPort : public zxFrameworkTest {
protected:
	void SetUp() override {
		zxFrameworkTest::SetUp();
		cvarSystem->SetCVarString("net_ip", "127.0.0.1");
	}
};

TEST_F(NetPort, OpensASystemChosenPort) {
	// Both -1 and 0 leave the choice of port to the system. The message shows the number asked
	// for, not the port obtained.
	for (int number : { -1, 0 }) {
		SCOPED_TRACE(number);
		Clear();
		zxPort p;
		ASSERT_TRUE(p.InitForPort(number));
		EXPECT_EQ("Opening IP socket: 127.0.0.1:" + std::to_string(number) + "\n", Printed());
		EXPECT_GT(p.GetPort(), 0);
		EXPECT_EQ(NA_LOOPBACK, p.GetAdr().type);
		p.Close();
		EXPECT_EQ(0, p.GetPort());
	}
}

TEST_F(NetPort, ATakenPortFailsAndStaysClosed) {
	zxPort first;
	ASSERT_TRUE(first.InitForPort(0));
	zxPort second;
	Clear();
	// The first port is still open here, so its number is taken. The failed object must then act
	// as closed: port 0, and both receive calls returning false.
	EXPECT_FALSE(second.InitForPort(first.GetPort()));
	EXPECT_NE(std::string::npos, Printed().find("ERROR: IPSocket: bind: Address already in use\n"));
	EXPECT_EQ(0, second.GetPort());
	netadr_t from;
	byte data[16];
	int size = 0;
	EXPECT_FALSE(second.GetPacket(from, data, size, sizeof(data)));
	EXPECT_FALSE(second.GetPacketBlocking(from, data, size, sizeof(data), 10));
}

TEST_F(NetPort, DescriptorZeroIsAnOpenSocket) {
	// A server started with standard input closed gets descriptor 0 for its socket.
	const zxChildResult r = RunInChild([] {
		cvarSystem->SetCVarString("net_ip", "127.0.0.1");
		// POSIX hands out the lowest free descriptor, so closing 0 makes it available to the
		// socket. Code that took 0 to mean "no socket" would fail here.
		close(0);
		zxPort p;
		if (!p.InitForPort(0)) {
			// Each failing step has its own status: 1 for the first port, 2 for the second, 3 for
			// the datagram. _exit ends the child without running exit handlers.
			_exit(1);
		}
		zxPort q;
		if (!q.InitForPort(0)) {
			_exit(2);
		}
		const char hello[] = "hi";
		q.SendPacket(p.GetAdr(), hello, 2);
		netadr_t from;
		char got[8];
		int size = 0;
		_exit(p.GetPacketBlocking(from, got, size, sizeof(got), 2000) && size == 2 ? 0 : 3);
	});
	EXPECT_TRUE(r.exited);
	EXPECT_EQ(0, r.exitCode) << r.output;
}

TEST_F(NetPort, ReceivesAPeersDatagramWithItsSender) {
	zxPort p;
	ASSERT_TRUE(p.InitForPort(0));
	// The port is open before the peer starts, so a datagram that comes early waits in the
	// socket's queue. The payload is given in hex, and its leading zero byte would expose any
	// handling of the data as a C string.
	zxPythonPeer peer("tests/sys/net_peer.py", { "udp", std::to_string(p.GetPort()), "00ff10" });
	int peerPort = 0;
	ASSERT_TRUE(peer.out);
	ASSERT_EQ(1, fscanf(peer.out, "%d", &peerPort));
	netadr_t from;
	byte data[64];
	int size = 0;
	ASSERT_TRUE(p.GetPacketBlocking(from, data, size, sizeof(data), 2000));
	EXPECT_EQ(3, size);
	EXPECT_EQ(0x00, data[0]);
	EXPECT_EQ(0xff, data[1]);
	EXPECT_EQ(0x10, data[2]);
	EXPECT_EQ(NA_LOOPBACK, from.type);
	EXPECT_EQ(peerPort, from.port);
	EXPECT_FALSE(p.GetPacket(from, data, size, sizeof(data)));
}

TEST_F(NetPort, BlockingWaitEndsAtItsTimeoutOrAtOnceWhenADatagramComes) {
	zxPort p, q;
	ASSERT_TRUE(p.InitForPort(0));
	ASSERT_TRUE(q.InitForPort(0));
	netadr_t from;
	byte data[64];
	int size = 0;
	auto start = std::chrono::steady_clock::now();
	EXPECT_FALSE(p.GetPacketBlocking(from, data, size, sizeof(data), 150));
	const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	// The limit sits 1 ms under the requested 150 to allow for timer rounding.
	EXPECT_GE(waited, 149.0);
	q.SendPacket(p.GetAdr(), "x", 1);
	start = std::chrono::steady_clock::now();
	// A wait that missed the datagram would last 30 seconds and break the 10-second limit, which
	// still leaves a slow machine plenty of room.
	EXPECT_TRUE(p.GetPacketBlocking(from, data, size, sizeof(data), 30000));
	const double quick = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	EXPECT_LT(quick, 10000.0);
	EXPECT_EQ(q.GetPort(), from.port);
}

TEST_F(NetPort, SendingToNoAddressOnlyWarnsAndARefusalEchoIsSilent) {
	zxPort p;
	ASSERT_TRUE(p.InitForPort(0));
	Clear();
	p.SendPacket(netadr_t(), "x", 1);
	EXPECT_NE(std::string::npos, Printed().find("zxPort::SendPacket: bad address type NA_BAD - ignored"));
	// A port nobody listens on: the system answers with a refusal that the next receive sees.
	zxPort gone;
	ASSERT_TRUE(gone.InitForPort(0));
	// The address is copied before Close, which resets the port to 0.
	const netadr_t closed = gone.GetAdr();
	gone.Close();
	Clear();
	p.SendPacket(closed, "x", 1);
	netadr_t from;
	byte data[8];
	int size = 0;
	EXPECT_FALSE(p.GetPacketBlocking(from, data, size, sizeof(data), 100));
	EXPECT_FALSE(p.GetPacket(from, data, size, sizeof(data)));
	EXPECT_EQ("", Printed());
}

TEST_F(NetPort, TCPClientAgainstAListener) {
	zxPythonPeer peer("tests/sys/net_peer.py", { "tcp" });
	int port = 0;
	ASSERT_TRUE(peer.out);
	ASSERT_EQ(1, fscanf(peer.out, "%d", &port));

	zxTCP tcp;
	char data[64] = "hello";
	// Besides returning -1, this early Read must leave the buffer alone, since its "hello" is what
	// gets written below.
	EXPECT_EQ(-1, tcp.Read(data, sizeof(data)));
	EXPECT_NE(std::string::npos, Printed().find("zxTCP::Read: not initialized\n"));
	// A port above 32767 turns negative in the cast: 40000 becomes -25536. The message expected
	// below has the positive number, so Init must treat the value as 16 unsigned bits.
	ASSERT_TRUE(tcp.Init("127.0.0.1", (short)port));
	EXPECT_NE(std::string::npos, Printed().find("\"127.0.0.1\" resolved to 127.0.0.1:" + std::to_string(port) + "\n"));
	EXPECT_EQ(5, tcp.Write(data, 5));
	// Zero means the connection is open but has no data yet; -1 reports its end.
	EXPECT_EQ(0, tcp.Read(data, sizeof(data)));
	ASSERT_TRUE(peer.Say(""));
	char line[64] = {};
	ASSERT_EQ(1, fscanf(peer.out, "%63s", line));
	EXPECT_STREQ("hello", line);
	// The peer closes: the next read sees the end.
	int got = 0;
	// Polls up to 200 times at 10 ms, about two seconds, for as long as Read returns 0.
	for (int i = 0; i < 200 && (got = tcp.Read(data, sizeof(data))) == 0; i++) {
		usleep(10000);
	}
	EXPECT_EQ(-1, got);

	zxTCP nobody;
	// The .invalid domain is reserved and does not resolve, so the lookup fails whatever the
	// network.
	EXPECT_FALSE(nobody.Init("no-such-host.invalid", 80));
	EXPECT_NE(std::string::npos, Printed().find("Couldn't resolve server name \"no-such-host.invalid\"\n"));
}

} // namespace
