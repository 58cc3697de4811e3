#ifndef NORV_FRAMEWORK_MSGCHANNEL_H
#define NORV_FRAMEWORK_MSGCHANNEL_H

// A sequenced connection to one peer over a zxPort. Every datagram carries one unreliable
// message and all reliable messages the peer has not acknowledged yet, so nothing needs a
// retransmission timer. Duplicates and late datagrams are dropped, lost ones counted,
// messages of 1300 bytes or more go as fragments, payloads are run-length compressed.
// Rate limiting is advisory: the owner asks ReadyToSend. Times are the owner's clock (ms).

#include "sys/Net.h"
#include "zxlib/BitMsg.h"

class zxCompressor;

static const int MAX_MESSAGE_SIZE = 16384;
static const int FRAGMENT_SIZE = 1300;
static const int MAX_PACKETLEN = 1400;

class zxMsgChannel {
public:
	zxMsgChannel();
	~zxMsgChannel();
	zxMsgChannel(const zxMsgChannel &) = delete;
	zxMsgChannel &operator=(const zxMsgChannel &) = delete;

	void Init(const netadr_t adr, const int id);
	void Shutdown();
	void ResetRate();

	void SetMaxOutgoingRate(int rate) { maxRate = rate; }
	int GetMaxOutgoingRate() const { return maxRate; }
	netadr_t GetRemoteAddress() const { return remoteAddress; }
	int GetOutgoingRate() const { return outgoingRateBytes; }
	int GetIncomingRate() const { return incomingRateBytes; }
	float GetOutgoingCompression() const { return outgoingCompression; }
	float GetIncomingCompression() const { return incomingCompression; }
	// Percent of the datagrams lost in the last five seconds.
	float GetIncomingPacketLoss() const;
	bool UnsentFragmentsLeft() const { return unsentFragments; }

	bool ReadyToSend(const int time) const;
	// The sequence number used, or -1 when nothing was sent.
	int SendMessage(zxPort &port, const int time, const zxBitMsg &msg);
	void SendNextFragment(zxPort &port, const int time);
	// msg holds the datagram after its channel identifier; true when a whole message came,
	// msg then holding its unreliable part.
	bool Process(const netadr_t from, int time, zxBitMsg &msg, int &sequence);

	bool SendReliableMessage(const zxBitMsg &msg);
	bool GetReliableMessage(zxBitMsg &msg);
	void ClearReliableMessages();

private:
	netadr_t remoteAddress;
	int identifier;
	int maxRate;
	zxCompressor *compressor;

	int lastSendTime;
	int lastDataBytes;
	int outgoingRateTime;
	int outgoingRateBytes;
	int incomingRateTime;
	int incomingRateBytes;
	float outgoingCompression;
	float incomingCompression;
	float incomingReceivedPackets;
	float incomingDroppedPackets;
	int incomingPacketLossTime;

	int outgoingSequence;
	int incomingSequence;

	bool unsentFragments;
	int unsentFragmentStart;
	byte unsentBuffer[MAX_MESSAGE_SIZE];
	zxBitMsg unsentMsg;

	int fragmentSequence;
	int fragmentLength;
	byte fragmentBuffer[MAX_MESSAGE_SIZE];

	zxMsgQueue reliableSend;
	zxMsgQueue reliableReceive;

	// Everything of a new connection but the peer, the identifier and the compressor.
	void Reset();
	bool WriteMessageData(zxBitMsg &out, const zxBitMsg &msg);
	bool ReadMessageData(zxBitMsg &out, const zxBitMsg &msg);
	void UpdateOutgoingRate(const int time, const int size);
	void UpdateIncomingRate(const int time, const int size);
	void UpdatePacketLoss(const int time, const int numReceived, const int numDropped);
};

#endif
