#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_NETSERVERPEER_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_NETSERVERPEER_H

// A peer port's side of the connectionless messages with a server of the same process over
// 127.0.0.1: one datagram to the server, which then reads what waits for it, and the
// server's next datagram read up to its fields.

#include <functional>
#include <string>

#include "framework/async/AsyncServer.h"
#include "framework/async/NetProtocol.h"
#include "sys/Net.h"
#include "zxlib/BitMsg.h"

// No slot keeps a test's addresses: a later test's newcomer would take it as its own, and a
// slot a killed server left to its zombie would be taken.
inline void NetFreeEverySlot(zxAsyncServer &server) {
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		server.ClientForTest(i).channel.Init(netadr_t(), 0);
		server.ClearClient(i);
	}
}

inline void NetSendToServer(zxAsyncServer &server, zxPort &from, const netadr_t &to,
							const std::function<void(zxBitMsg &)> &write) {
	static byte data[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	write(msg);
	from.SendPacket(to, msg.GetData(), msg.GetSize());
	server.ProcessConnectionLessMessages();
}

// The server's next datagram within wait milliseconds: its command, with msg (over data)
// read past the command; "" when none came.
inline std::string NetReceiveFromServer(zxPort &at, byte (&data)[MAX_MESSAGE_SIZE], zxBitMsg &msg, int wait,
										netadr_t *sender = nullptr, int *received = nullptr) {
	netadr_t from;
	int size = 0;
	if (!at.GetPacketBlocking(from, data, size, sizeof(data), wait)) {
		return "";
	}
	if (sender) {
		*sender = from;
	}
	if (received) {
		*received = size;
	}
	msg.Init(data, sizeof(data));
	msg.SetSize(size);
	msg.BeginReading();
	msg.ReadShort();
	char command[MAX_CONNECTIONLESS_COMMAND];
	msg.ReadString(command, sizeof(command));
	return command;
}

#endif
