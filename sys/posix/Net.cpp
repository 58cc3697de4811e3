// Addresses, UDP ports and the TCP client on the POSIX sockets.

#include "sys/Net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "sys/posix/Net.h"

// Turns address text into netadr_t values and back, keeps a table of local interfaces, and moves
// data over non-blocking UDP and TCP sockets. Text passes through StringToSockaddr to a
// sockaddr_in and then to a netadr_t; sending takes the opposite way through NetAdrToSockaddr.
// Sys_InitNetworking fills the interface table that Sys_IsLANAddress reads, so it has to run
// before LAN checks mean anything beyond loopback. zxPort and zxTCP each own one descriptor, with
// -1 for closed, and close it in their destructors.
static zxCVar net_ip("net_ip", "localhost", CVAR_SYSTEM | CVAR_STATIC, "local IP address");
static zxCVar net_port("net_port", "", CVAR_SYSTEM | CVAR_INTEGER | CVAR_STATIC, "local IP port number");

// Entries from 0 to num_interfaces - 1 are valid; the rest may hold leftovers of an earlier scan.
net_interface netint[MAX_INTERFACES];
int num_interfaces = 0;

namespace {

const unsigned int LOOPBACK_IP = 0x7f000001u; // 127.0.0.1, host order

// Port split: the text is cut to the buffer; no ':' or no number means no port.
void SplitPort(const char *s, char *host, int hostSize, int &port) {
	snprintf(host, (size_t)hostSize, "%s", s);
	port = 0;
	char *colon = strchr(host, ':');
	if (!colon) {
		return;
	}
	*colon = '\0';
	// strtol reports overflow through errno but does not clear it on success, so a stale ERANGE
	// would reject a good port.
	errno = 0;
	char *end = nullptr;
	const long value = strtol(colon + 1, &end, 10);
	if (end == colon + 1 || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
		return;
	}
	// Larger numbers wrap to 16 bits: "host:70000" gives 70000 & 0xffff = 4464. Text after the
	// digits is ignored.
	port = (int)(value & 0xffff);
}

bool StringToSockaddr(const char *s, sockaddr_in *sadr, bool doDNSResolve) {
	memset(sadr, 0, sizeof(*sadr));
	sadr->sin_family = AF_INET;
	char host[256];
	int port = 0;
	// A leading digit means a numeric address, which never reaches the resolver; a host name that
	// starts with a digit is therefore refused.
	if (s[0] >= '0' && s[0] <= '9') {
		if (inet_aton(s, &sadr->sin_addr)) {
			return true;
		}
		SplitPort(s, host, sizeof(host), port);
		if (!inet_aton(host, &sadr->sin_addr)) {
			return false;
		}
		sadr->sin_port = htons((unsigned short)port);
		return true;
	}
	if (!doDNSResolve) {
		return true;
	}
	SplitPort(s, host, sizeof(host), port);
	const hostent *h = gethostbyname(host);
	if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0]) {
		return false;
	}
	// The resolver's result lives in storage that a later lookup may overwrite, so the address is
	// copied out at once.
	memcpy(&sadr->sin_addr, h->h_addr_list[0], sizeof(sadr->sin_addr));
	sadr->sin_port = htons((unsigned short)port);
	return true;
}

void SockaddrToNetAdr(const sockaddr_in &s, netadr_t &a) {
	const unsigned int ip = ntohl(s.sin_addr.s_addr);
	memcpy(a.ip, &s.sin_addr.s_addr, 4);
	a.port = ntohs(s.sin_port);
	a.type = ip == LOOPBACK_IP ? NA_LOOPBACK : NA_IP;
}

// Types other than broadcast, IP and loopback leave address and port zero.
void NetAdrToSockaddr(const netadr_t &a, sockaddr_in &s) {
	memset(&s, 0, sizeof(s));
	s.sin_family = AF_INET;
	if (a.type == NA_BROADCAST) {
		s.sin_addr.s_addr = INADDR_BROADCAST;
		s.sin_port = htons(a.port);
	} else if (a.type == NA_IP || a.type == NA_LOOPBACK) {
		memcpy(&s.sin_addr.s_addr, a.ip, 4);
		s.sin_port = htons(a.port);
	}
}

unsigned int HostOrder(const netadr_t &a) {
	return ((unsigned int)a.ip[0] << 24) | ((unsigned int)a.ip[1] << 16) | ((unsigned int)a.ip[2] << 8) | a.ip[3];
}

void PrintSIGPIPE(int) {
	common->Printf("zxTCP: SIGPIPE\n");
}

} // namespace

// [SECTION] Addresses

void Sys_InitNetworking() {
	num_interfaces = 0;
	ifaddrs *list = nullptr;
	if (getifaddrs(&list) != 0) {
		common->FatalError("InitNetworking: SIOCGIFCONF error - %s\n", strerror(errno));
	}
	for (const ifaddrs *i = list; i && num_interfaces < MAX_INTERFACES; i = i->ifa_next) {
		// An interface may come without an address, so the null test must precede the family test.
		if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) || !i->ifa_netmask) {
			continue;
		}
		const unsigned int ip = ntohl(((const sockaddr_in *)i->ifa_addr)->sin_addr.s_addr);
		const unsigned int mask = ntohl(((const sockaddr_in *)i->ifa_netmask)->sin_addr.s_addr);
		common->Printf("found interface %s - ", i->ifa_name);
		if (ip == LOOPBACK_IP) {
			common->Printf("loopback\n");
		} else {
			common->Printf("%u.%u.%u.%u/%u.%u.%u.%u\n", ip >> 24, (ip >> 16) & 0xff, (ip >> 8) & 0xff, ip & 0xff,
						   mask >> 24, (mask >> 16) & 0xff, (mask >> 8) & 0xff, mask & 0xff);
		}
		netint[num_interfaces].ip = ip;
		netint[num_interfaces].mask = mask;
		num_interfaces++;
	}
	freeifaddrs(list);
}

bool Sys_StringToNetAdr(const char *s, netadr_t *a, bool doDNSResolve) {
	sockaddr_in sadr;
	if (!StringToSockaddr(s, &sadr, doDNSResolve)) {
		return false;
	}
	SockaddrToNetAdr(sadr, *a);
	return true;
}

// The result points to one static buffer that the next call overwrites; copy it before converting
// a second address.
const char *Sys_NetAdrToString(const netadr_t a) {
	static char s[64];
	if (a.type == NA_LOOPBACK) {
		if (a.port) {
			snprintf(s, sizeof(s), "localhost:%i", a.port);
		} else {
			snprintf(s, sizeof(s), "localhost");
		}
	} else if (a.type == NA_IP) {
		snprintf(s, sizeof(s), "%i.%i.%i.%i:%i", a.ip[0], a.ip[1], a.ip[2], a.ip[3], a.port);
	}
	return s;
}

bool Sys_IsLANAddress(const netadr_t a) {
	if (a.type == NA_LOOPBACK) {
		return true;
	}
	if (a.type != NA_IP) {
		return false;
	}
	const unsigned int ip = HostOrder(a);
	for (int i = 0; i < num_interfaces; i++) {
		if (((ip ^ netint[i].ip) & netint[i].mask) == 0) {
			return true;
		}
	}
	return false;
}

// Ports are not compared, so two programs on one host match.
bool Sys_CompareNetAdrBase(const netadr_t a, const netadr_t b) {
	if (a.type != b.type) {
		return false;
	}
	if (a.type == NA_LOOPBACK) {
		return true;
	}
	if (a.type == NA_IP) {
		return memcmp(a.ip, b.ip, 4) == 0;
	}
	common->Printf("Sys_CompareNetAdrBase: bad address type\n");
	return false;
}

// [SECTION] zxPort

zxPort::zxPort() : packetsRead(0), bytesRead(0), packetsWritten(0), bytesWritten(0), bound_to(), netSocket(-1) {
}

zxPort::~zxPort() {
	Close();
}

// Any socket already held is closed first, and netSocket is set only once every step has
// succeeded, so a failed call leaves the port closed.
bool zxPort::InitForPort(int portNumber, const char *bindAddress) {
	const char *ip = bindAddress != nullptr ? bindAddress : net_ip.GetString();
	common->Printf("Opening IP socket: %s:%i\n", ip[0] ? ip : "localhost", portNumber);
	Close();
	const int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
	if (s < 0) {
		common->Printf("ERROR: IPSocket: socket: %s", strerror(errno));
		return false;
	}
	int on = 1;
	sockaddr_in address;
	socklen_t length = sizeof(address);
	// GetPacket relies on this: without it recvfrom would stall the caller until a datagram came.
	if (ioctl(s, FIONBIO, &on) < 0) {
		common->Printf("ERROR: IPSocket: ioctl FIONBIO:%s\n", strerror(errno));
	} else if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) < 0) {
		common->Printf("ERROR: IPSocket: setsockopt SO_BROADCAST:%s\n", strerror(errno));
	} else {
		// An empty name, "localhost" and a name that does not resolve all bind to every interface,
		// not to 127.0.0.1.
		if (!ip[0] || !strcasecmp(ip, "localhost") || !StringToSockaddr(ip, &address, true)) {
			memset(&address, 0, sizeof(address));
			address.sin_family = AF_INET;
			address.sin_addr.s_addr = INADDR_ANY;
		}
		// The argument replaces a port given in the address text. -1 becomes 0, which lets the
		// system choose; getsockname then reads the chosen port for bound_to.
		address.sin_port = htons((unsigned short)(portNumber == -1 ? 0 : portNumber));
		if (bind(s, (const sockaddr *)&address, sizeof(address)) < 0) {
			common->Printf("ERROR: IPSocket: bind: %s\n", strerror(errno));
		} else if (getsockname(s, (sockaddr *)&address, &length) < 0) {
			common->Printf("ERROR: IPSocket: getsockname: %s\n", strerror(errno));
		} else {
			netSocket = s;
			SockaddrToNetAdr(address, bound_to);
			return true;
		}
	}
	// Each failed step above ends here; the socket was not stored in the object yet, so it must be
	// closed by its local descriptor.
	close(s);
	return false;
}

void zxPort::Close() {
	if (netSocket >= 0) {
		close(netSocket);
	}
	netSocket = -1;
	bound_to = netadr_t();
}

// On false, from and size are untouched. An empty datagram is still a packet: true with size 0.
// One longer than maxSize loses its tail.
bool zxPort::GetPacket(netadr_t &from, void *data, int &size, int maxSize) {
	if (netSocket < 0) {
		return false;
	}
	sockaddr_in address;
	socklen_t length = sizeof(address);
	const ssize_t got = recvfrom(netSocket, data, (size_t)(maxSize > 0 ? maxSize : 0), 0, (sockaddr *)&address, &length);
	if (got < 0) {
		if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNREFUSED) {
			common->DPrintf("zxPort::GetPacket recvfrom(): %s\n", strerror(errno));
		}
		return false;
	}
	SockaddrToNetAdr(address, from);
	size = (int)got;
	return true;
}

// Timeout is in milliseconds; a negative one polls once through GetPacket, and 0 makes select
// return immediately.
bool zxPort::GetPacketBlocking(netadr_t &from, void *data, int &size, int maxSize, int timeout) {
	if (netSocket < 0) {
		return false;
	}
	if (timeout < 0) {
		return GetPacket(from, data, size, maxSize);
	}
	fd_set set;
	FD_ZERO(&set);
	FD_SET(netSocket, &set);
	timeval tv;
	// 1500 ms splits into 1 second and 500000 microseconds.
	tv.tv_sec = timeout / 1000;
	tv.tv_usec = (timeout % 1000) * 1000;
	const int ready = select(netSocket + 1, &set, nullptr, nullptr, &tv);
	if (ready < 0) {
		// A signal ends the wait early and the remaining time is not waited out; the caller sees
		// the same false as for a timeout.
		if (errno == EINTR) {
			common->DPrintf("zxPort::GetPacketBlocking: select EINTR\n");
			return false;
		}
		common->Error("zxPort::GetPacketBlocking: select failed: %s\n", strerror(errno));
	}
	if (ready == 0) {
		return false;
	}
	sockaddr_in address;
	socklen_t length = sizeof(address);
	const ssize_t got = recvfrom(netSocket, data, (size_t)(maxSize > 0 ? maxSize : 0), 0, (sockaddr *)&address, &length);
	if (got < 0) {
		common->DPrintf("zxPort::GetPacketBlocking: %s\n", strerror(errno));
		return false;
	}
	SockaddrToNetAdr(address, from);
	size = (int)got;
	return true;
}

// Nothing is returned: a failed send is printed, and a closed port drops the packet silently.
void zxPort::SendPacket(const netadr_t to, const void *data, int size) {
	if (to.type == NA_BAD) {
		common->Warning("zxPort::SendPacket: bad address type NA_BAD - ignored");
		return;
	}
	if (netSocket < 0) {
		return;
	}
	sockaddr_in address;
	NetAdrToSockaddr(to, address);
	if (sendto(netSocket, data, (size_t)(size > 0 ? size : 0), 0, (const sockaddr *)&address, sizeof(address)) < 0) {
		common->Printf("zxPort::SendPacket ERROR: to %s: %s\n", Sys_NetAdrToString(to), strerror(errno));
	}
}

// [SECTION] zxTCP

zxTCP::zxTCP() : address(), fd(-1) {
}

zxTCP::~zxTCP() {
	Close();
}

bool zxTCP::Init(const char *host, short port) {
	sockaddr_in sadr;
	if (!StringToSockaddr(host, &sadr, true)) {
		common->Printf("Couldn't resolve server name \"%s\"\n", host);
		return false;
	}
	address.type = NA_IP;
	memcpy(address.ip, &sadr.sin_addr.s_addr, 4);
	// A port in the host text wins over the argument: "host:80" connects to 80. The cast restores
	// ports above 32767, which a short holds as negatives: -25536 becomes 40000.
	address.port = sadr.sin_port ? ntohs(sadr.sin_port) : (unsigned short)port;
	common->Printf("\"%s\" resolved to %i.%i.%i.%i:%i\n", host, address.ip[0], address.ip[1], address.ip[2],
				   address.ip[3], address.port);
	if (fd >= 0) {
		common->Warning("zxTCP::Init: already initialized?\n");
	}
	fd = socket(AF_INET, SOCK_STREAM, 0);
	if (fd < 0) {
		fd = -1;
		common->Printf("ERROR: zxTCP::Init: socket: %s\n", strerror(errno));
		return false;
	}
	// sadr is rebuilt because the port may have come from the argument.
	NetAdrToSockaddr(address, sadr);
	if (connect(fd, (const sockaddr *)&sadr, sizeof(sadr)) < 0) {
		common->Printf("ERROR: zxTCP::Init: connect: %s\n", strerror(errno));
		Close();
		return false;
	}
	// Non-blocking mode comes after connect; set earlier, connect would return before the
	// connection was decided and be taken for a failure.
	const int flags = fcntl(fd, F_GETFL, 0);
	if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
		common->Printf("ERROR: zxTCP::Init: fcntl / O_NONBLOCK: %s\n", strerror(errno));
		Close();
		return false;
	}
	common->DPrintf("Opened TCP connection\n");
	return true;
}

void zxTCP::Close() {
	if (fd >= 0) {
		close(fd);
	}
	fd = -1;
}

// A positive result is the byte count, 0 means nothing has arrived yet, and -1 means closed or
// failed.
int zxTCP::Read(void *data, int size) {
	if (fd < 0) {
		common->Printf("zxTCP::Read: not initialized\n");
		return -1;
	}
	ssize_t got;
	do {
		got = read(fd, data, (size_t)(size > 0 ? size : 0));
	} while (got < 0 && errno == EINTR);
	// For a stream, 0 bytes is the peer's orderly end, so it must not be passed on as "nothing
	// yet".
	if (got == 0) {
		common->DPrintf("zxTCP::Read: read 0 bytes - assume connection closed\n");
		return -1;
	}
	if (got < 0) {
		if (errno == EAGAIN || errno == EWOULDBLOCK) {
			return 0;
		}
		common->Printf("ERROR: zxTCP::Read: %s\n", strerror(errno));
		Close();
		return -1;
	}
	return (int)got;
}

// May return fewer bytes than size; the caller has to send the rest.
int zxTCP::Write(void *data, int size) {
	if (fd < 0) {
		common->Printf("zxTCP::Write: not initialized\n");
		return -1;
	}
	// By default SIGPIPE ends the process when the peer is gone. With a handler in place write
	// fails with EPIPE instead. The handler is process-wide, so the previous one is put back after
	// success and failure alike.
	struct sigaction handler, previous;
	memset(&handler, 0, sizeof(handler));
	handler.sa_handler = PrintSIGPIPE;
	if (sigaction(SIGPIPE, &handler, &previous) != 0) {
		common->Printf("ERROR: zxTCP::Write: failed to set temporary SIGPIPE handler\n");
		Close();
		return -1;
	}
	ssize_t put;
	do {
		put = write(fd, data, (size_t)(size > 0 ? size : 0));
	} while (put < 0 && errno == EINTR);
	if (put < 0) {
		common->Printf("ERROR: zxTCP::Write: %s\n", strerror(errno));
		sigaction(SIGPIPE, &previous, nullptr);
		Close();
		return -1;
	}
	if (sigaction(SIGPIPE, &previous, nullptr) != 0) {
		common->Printf("ERROR: zxTCP::Write: failed to reset SIGPIPE handler\n");
		Close();
		return -1;
	}
	return (int)put;
}
