#ifndef NORV_SYS_POSIX_NET_H
#define NORV_SYS_POSIX_NET_H

// The local interface table behind Sys_IsLANAddress; tests fill it by hand.

struct net_interface {
	unsigned int ip;   // host order
	unsigned int mask; // host order
};

static const int MAX_INTERFACES = 32;
extern net_interface netint[MAX_INTERFACES];
extern int num_interfaces;

#endif
