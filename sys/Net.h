#ifndef NORV_SYS_NET_H
#define NORV_SYS_NET_H

// IPv4 addresses, non-blocking UDP ports and a small TCP client over the POSIX sockets.
// Everything runs on the main loop; only GetPacketBlocking ever waits.

#include "zxlib/NetAdr.h"

// Fills the table of local interfaces that Sys_IsLANAddress consults. Once, at start-up.
void Sys_InitNetworking();
// A text without a port gives port 0. Without doDNSResolve a host name "succeeds" as
// 0.0.0.0 port 0.
bool Sys_StringToNetAdr(const char *s, netadr_t *a, bool doDNSResolve);
// One shared buffer: the text lasts until the next call.
const char *Sys_NetAdrToString(const netadr_t a);
bool Sys_IsLANAddress(const netadr_t a);
// Ports are never compared.
bool Sys_CompareNetAdrBase(const netadr_t a, const netadr_t b);

class zxPort {
public:
	zxPort();
	virtual ~zxPort();

	// -1 or 0: a port of the system's choosing. A failure leaves the port closed. The socket
	// binds bindAddress when given (a dotted address; empty or "localhost" for every
	// interface), net_ip otherwise.
	bool InitForPort(int portNumber, const char *bindAddress = nullptr);
	void Close();
	int GetPort() const { return bound_to.port; }
	netadr_t GetAdr() const { return bound_to; }

	bool GetPacket(netadr_t &from, void *data, int &size, int maxSize);
	// timeout in milliseconds; negative: as GetPacket.
	bool GetPacketBlocking(netadr_t &from, void *data, int &size, int maxSize, int timeout);
	void SendPacket(const netadr_t to, const void *data, int size);

	int packetsRead;
	int bytesRead;
	int packetsWritten;
	int bytesWritten;

private:
	netadr_t bound_to;
	// -1 when closed: descriptor 0 is a valid socket when standard input was closed.
	int netSocket;
};

class zxTCP {
public:
	zxTCP();
	virtual ~zxTCP();

	// Resolves host ("name" or "name:port"; the text's port wins over port) and connects.
	bool Init(const char *host, short port);
	void Close();
	// Bytes read, 0 when nothing waits, -1 on an error or a closed connection.
	int Read(void *data, int size);
	int Write(void *data, int size);

private:
	netadr_t address;
	int fd; // -1 when not connected
};

#endif
