#ifndef NORV_ZXLIB_NETADR_H
#define NORV_ZXLIB_NETADR_H

// A network address as bit messages carry it: IPv4 bytes in the order they go on the wire
// and a host-order port. It sits in the core library because bit messages read and write
// it; the network layer uses the same record.

enum netadrtype_t {
	NA_BAD = 0,
	NA_LOOPBACK = 1,
	NA_BROADCAST = 2,
	NA_IP = 3
};

struct netadr_t {
	netadrtype_t type;
	unsigned char ip[4];
	unsigned short port;
};

#endif
