#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/BitMsg.h"
#include "zxlib/Dict.h"

namespace {

class DeltaTest : public ::testing::Test {
protected:
	void SetUp() override { TestCommon().Reset(); }
	void TearDown() override { TestCommon().Reset(); }
};

// A message over its own buffer.
struct Msg {
	byte buf[4096];
	zxBitMsg msg;
	Msg() {
		msg.Init(buf, sizeof(buf));
		msg.BeginWriting();
	}
	std::string Bytes() const { return std::string((const char *)buf, msg.GetSize()); }
};

// One record of every field kind the coder handles.
struct Record {
	int bits = 5;
	int ch = -3;
	int by = 200;
	int sh = -1234;
	int us = 54321;
	int in = 0x12345678;
	std::string str = "name";
	std::string data = std::string("\x01\x02\x03", 3);
	std::vector<std::pair<std::string, std::string>> dict = { { "a", "1" } };
	int dChar = 1, dByte = 2, dShort = 3;
	int cByte = 10, cShort = 1000, cInt = 100000;
};

// old is what the Write*Delta* forms code against, as the caller keeps it.
void WriteRecord(zxBitMsgDelta &d, const Record &r, const Record &old) {
	zxDict dict;
	for (const auto &p : r.dict) {
		dict.Set(p.first.c_str(), p.second.c_str());
	}
	d.WriteBits(r.bits, 4);
	d.WriteChar(r.ch);
	d.WriteByte(r.by);
	d.WriteShort(r.sh);
	d.WriteUShort(r.us);
	d.WriteInt(r.in);
	d.WriteString(r.str.c_str());
	d.WriteData(r.data.data(), (int)r.data.size());
	d.WriteDict(dict);
	d.WriteDeltaChar(old.dChar, r.dChar);
	d.WriteDeltaByte(old.dByte, r.dByte);
	d.WriteDeltaShort(old.dShort, r.dShort);
	d.WriteDeltaByteCounter(old.cByte, r.cByte);
	d.WriteDeltaShortCounter(old.cShort, r.cShort);
	d.WriteDeltaIntCounter(old.cInt, r.cInt);
}

Record ReadRecord(const zxBitMsgDelta &d, const Record &old) {
	Record r;
	r.bits = d.ReadBits(4);
	r.ch = d.ReadChar();
	r.by = d.ReadByte();
	r.sh = d.ReadShort();
	r.us = d.ReadUShort();
	r.in = d.ReadInt();
	char text[64];
	d.ReadString(text, sizeof(text));
	r.str = text;
	char block[3];
	d.ReadData(block, 3);
	r.data = std::string(block, 3);
	zxDict dict;
	d.ReadDict(dict);
	r.dict.clear();
	for (int i = 0; i < dict.GetNumKeyVals(); i++) {
		r.dict.push_back({ dict.GetKeyVal(i)->GetKey().c_str(), dict.GetKeyVal(i)->GetValue().c_str() });
	}
	r.dChar = d.ReadDeltaChar(old.dChar);
	r.dByte = d.ReadDeltaByte(old.dByte);
	r.dShort = d.ReadDeltaShort(old.dShort);
	r.cByte = d.ReadDeltaByteCounter(old.cByte);
	r.cShort = d.ReadDeltaShortCounter(old.cShort);
	r.cInt = d.ReadDeltaIntCounter(old.cInt);
	return r;
}

void ExpectSame(const Record &a, const Record &b) {
	EXPECT_EQ(a.bits, b.bits);
	EXPECT_EQ(a.ch, b.ch);
	EXPECT_EQ(a.by, b.by);
	EXPECT_EQ(a.sh, b.sh);
	EXPECT_EQ(a.us, b.us);
	EXPECT_EQ(a.in, b.in);
	EXPECT_EQ(a.str, b.str);
	EXPECT_EQ(a.data, b.data);
	EXPECT_EQ(a.dict, b.dict);
	EXPECT_EQ(a.dChar, b.dChar);
	EXPECT_EQ(a.dByte, b.dByte);
	EXPECT_EQ(a.dShort, b.dShort);
	EXPECT_EQ(a.cByte, b.cByte);
	EXPECT_EQ(a.cShort, b.cShort);
	EXPECT_EQ(a.cInt, b.cInt);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Delta coder
// ---------------------------------------------------------------------------------------

TEST_F(DeltaTest, OnlyChangedValuesGoOutBehindAFlag) {
	Msg base, newBase, delta;
	base.msg.WriteBits(1, 8);
	base.msg.WriteBits(5, 8);
	base.msg.WriteBits(3, 8);

	zxBitMsgDelta w;
	w.Init(&base.msg, &newBase.msg, &delta.msg);
	base.msg.BeginReading();
	w.WriteBits(1, 8);
	w.WriteBits(2, 8);
	w.WriteBits(3, 8);
	EXPECT_TRUE(w.HasChanged());
	// 0, then 1 and the eight bits of 2, then 0
	EXPECT_EQ(delta.msg.GetNumBitsWritten(), 11);
	EXPECT_EQ(delta.Bytes(), std::string("\x0a\x00", 2));
	EXPECT_EQ(newBase.Bytes(), std::string("\x01\x02\x03", 3));

	Msg readBase;
	zxBitMsgDelta r;
	base.msg.BeginReading();
	delta.msg.BeginReading();
	r.Init(&base.msg, &readBase.msg, (const zxBitMsg *)&delta.msg);
	EXPECT_EQ(r.ReadBits(8), 1);
	EXPECT_EQ(r.ReadBits(8), 2);
	EXPECT_EQ(r.ReadBits(8), 3);
	EXPECT_TRUE(r.HasChanged());
	EXPECT_EQ(readBase.Bytes(), newBase.Bytes());

	// the same values again cost one bit each and change nothing
	Msg delta2;
	base.msg.BeginReading();
	w.Init(&newBase.msg, nullptr, &delta2.msg);
	newBase.msg.BeginReading();
	w.WriteBits(1, 8);
	w.WriteBits(2, 8);
	w.WriteBits(3, 8);
	EXPECT_FALSE(w.HasChanged());
	EXPECT_EQ(delta2.msg.GetNumBitsWritten(), 3);
}

TEST_F(DeltaTest, RecordsRoundTripWithoutBaseAgainstABaseAndUnchanged) {
	const Record first;
	Record second = first;
	second.by = 7;
	second.str = "other";
	second.data[1] = 'x';
	second.dict = { { "a", "1" }, { "b", "2" } };
	second.dShort = 300;
	second.cByte = 0x80 | first.cByte; // a counter whose top bit flips
	second.cInt = (int)0x80000000u;

	// first record: no base, everything goes out in full
	Msg base1, delta1;
	zxBitMsgDelta w;
	w.Init(nullptr, &base1.msg, &delta1.msg);
	WriteRecord(w, first, Record());
	EXPECT_TRUE(w.HasChanged());

	Msg readBase1;
	zxBitMsgDelta r;
	delta1.msg.BeginReading();
	r.Init(nullptr, &readBase1.msg, (const zxBitMsg *)&delta1.msg);
	ExpectSame(ReadRecord(r, Record()), first);
	EXPECT_EQ(readBase1.Bytes(), base1.Bytes());

	// second record against the first
	Msg base2, delta2;
	base1.msg.BeginReading();
	w.Init(&base1.msg, &base2.msg, &delta2.msg);
	WriteRecord(w, second, first);
	EXPECT_TRUE(w.HasChanged());

	Msg readBase2;
	base1.msg.BeginReading();
	delta2.msg.BeginReading();
	r.Init(&base1.msg, &readBase2.msg, (const zxBitMsg *)&delta2.msg);
	ExpectSame(ReadRecord(r, first), second);
	EXPECT_TRUE(r.HasChanged());
	EXPECT_EQ(readBase2.Bytes(), base2.Bytes());

	// the second again: one bit per field, the dictionary's two end markers
	Msg delta3;
	base2.msg.BeginReading();
	w.Init(&base2.msg, nullptr, &delta3.msg);
	WriteRecord(w, second, second);
	EXPECT_FALSE(w.HasChanged());

	base2.msg.BeginReading();
	delta3.msg.BeginReading();
	r.Init(&base2.msg, nullptr, (const zxBitMsg *)&delta3.msg);
	ExpectSame(ReadRecord(r, second), second);
	EXPECT_FALSE(r.HasChanged());

	// with no delta at all the base is what is read
	base2.msg.BeginReading();
	r.Init(&base2.msg, nullptr, (const zxBitMsg *)nullptr);
	ExpectSame(ReadRecord(r, second), second);
}

TEST_F(DeltaTest, BlocksBeyondTheWorkBufferAreRefusedAgainstABase) {
	static byte big[4096];
	Msg base, delta;
	zxBitMsgDelta w;
	// without a base nothing is compared and any size goes
	w.Init(nullptr, nullptr, &delta.msg);
	w.WriteData(big, 2000);
	EXPECT_EQ(delta.msg.GetSize(), 2000);

	base.msg.WriteData(big, 1024);
	base.msg.BeginReading();
	delta.msg.BeginWriting();
	w.Init(&base.msg, nullptr, &delta.msg);
	w.WriteData(big, 1024);
	EXPECT_FALSE(w.HasChanged());
	EXPECT_THROW(w.WriteData(big, 1025), zxException);
	EXPECT_EQ(delta.msg.GetNumBitsWritten(), 1);

	base.msg.BeginReading();
	zxBitMsgDelta r;
	r.Init(&base.msg, nullptr, (const zxBitMsg *)&delta.msg);
	static byte out[4096];
	EXPECT_THROW(r.ReadData(out, 1025), zxException);
	EXPECT_EQ(base.msg.GetReadCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Message queue
// ---------------------------------------------------------------------------------------

namespace {

std::vector<byte> Payload(int size, int seed) {
	std::vector<byte> p((size_t)size);
	for (int i = 0; i < size; i++) {
		p[(size_t)i] = (byte)(seed * 31 + i * 7);
	}
	return p;
}

} // namespace

TEST(zxMsgQueue, MessagesComeOutOldestFirstWithTheirLayout) {
	static zxMsgQueue q;
	q.Init(100);
	EXPECT_EQ(q.GetSpaceLeft(), 16383);
	const byte a[3] = { 'a', 'b', 'c' };
	ASSERT_TRUE(q.Add(a, 3));
	ASSERT_TRUE(q.Add(nullptr, 0));
	EXPECT_EQ(q.GetFirst(), 100);
	EXPECT_EQ(q.GetLast(), 102);
	EXPECT_EQ(q.GetTotalSize(), 9 + 6);

	byte flat[16384];
	q.CopyToBuffer(flat);
	EXPECT_EQ(std::string((const char *)flat, 15), std::string("\x03\x00" "d\x00\x00\x00" "abc" "\x00\x00" "e\x00\x00\x00", 15));

	byte out[16];
	int size = -1;
	ASSERT_TRUE(q.Get(out, sizeof(out), size));
	EXPECT_EQ(size, 3);
	EXPECT_EQ(memcmp(out, a, 3), 0);
	ASSERT_TRUE(q.Get(out, sizeof(out), size));
	EXPECT_EQ(size, 0);
	EXPECT_EQ(q.GetFirst(), 102);
	EXPECT_FALSE(q.Get(out, sizeof(out), size));
	EXPECT_EQ(size, 0);
	EXPECT_EQ(q.GetTotalSize(), 0);
}

TEST(zxMsgQueue, AnAddMustLeaveTwoBytesSpare) {
	static zxMsgQueue q;
	q.Init(0);
	// 16383 free: a message of n bytes needs n + 8
	const std::vector<byte> p = Payload(16383 - 7, 1);
	EXPECT_FALSE(q.Add(p.data(), 16383 - 7));
	EXPECT_EQ(q.GetTotalSize(), 0);
	EXPECT_EQ(q.GetLast(), 0);
	ASSERT_TRUE(q.Add(p.data(), 16383 - 8));
	EXPECT_EQ(q.GetSpaceLeft(), 2);
	EXPECT_FALSE(q.Add(p.data(), 0));
	EXPECT_FALSE(q.Add(p.data(), -1));

	static byte out[16384];
	int size = 0;
	ASSERT_TRUE(q.Get(out, sizeof(out), size));
	EXPECT_EQ(size, 16383 - 8);
	EXPECT_EQ(memcmp(out, p.data(), (size_t)size), 0);
}

TEST(zxMsgQueue, MessagesAcrossTheEndComeOutIntact) {
	static zxMsgQueue q;
	q.Init(7);
	static byte out[16384];
	static byte flat[16384];
	int seq = 0;
	int taken = 0;
	// sizes chosen so that headers and bodies fall across the end of the buffer many times
	for (int round = 0; round < 200; round++) {
		const int size = 1 + (round * 977) % 3000;
		const std::vector<byte> p = Payload(size, seq);
		if (!q.Add(p.data(), size)) {
			int got = 0;
			ASSERT_TRUE(q.Get(out, sizeof(out), got));
			const std::vector<byte> expected = Payload(1 + (taken * 977) % 3000, taken);
			ASSERT_EQ(got, (int)expected.size());
			ASSERT_EQ(memcmp(out, expected.data(), expected.size()), 0) << "message " << taken;
			taken++;
			round--;
			continue;
		}
		seq++;
		// the linear copy starts with the oldest message's header
		q.CopyToBuffer(flat);
		const int oldest = 1 + (taken * 977) % 3000;
		ASSERT_EQ(flat[0] | (flat[1] << 8), oldest);
		ASSERT_EQ(flat[2] | (flat[3] << 8) | (flat[4] << 16) | (flat[5] << 24), 7 + taken);
	}
	EXPECT_EQ(q.GetLast() - q.GetFirst(), seq - taken);
}

TEST(zxMsgQueue, GetRespectsTheCallersCapacity) {
	static zxMsgQueue q;
	q.Init(0);
	const std::vector<byte> big = Payload(100, 1), small = Payload(10, 2);
	q.Add(big.data(), 100);
	q.Add(small.data(), 10);
	q.Add(small.data(), 10);
	byte out[64];
	memset(out, 0xEE, sizeof(out));
	int size = -1;
	// too long for the buffer: dropped, nothing written
	EXPECT_FALSE(q.Get(out, 16, size));
	EXPECT_EQ(size, 0);
	EXPECT_EQ(out[0], 0xEE);
	EXPECT_EQ(q.GetFirst(), 1);
	// skipped without a buffer
	EXPECT_TRUE(q.Get(nullptr, 0, size));
	EXPECT_EQ(size, 10);
	EXPECT_TRUE(q.Get(out, 10, size));
	EXPECT_EQ(memcmp(out, small.data(), 10), 0);
	EXPECT_EQ(q.GetTotalSize(), 0);
}

TEST(zxMsgQueue, TravelsInAMessageAndIsReadDirectly) {
	static zxMsgQueue q, back;
	q.Init(3);
	const std::vector<byte> p = Payload(5000, 9);
	// push the positions near the end so the held bytes wrap
	for (int i = 0; i < 3; i++) {
		int size;
		q.Add(p.data(), 5000);
		q.Get(nullptr, 0, size);
	}
	q.Add(p.data(), 5000);
	q.Add(p.data(), 20);

	static byte buf[20000];
	zxBitMsg msg;
	msg.Init(buf, sizeof(buf));
	msg.BeginWriting();
	q.WriteToMsg(msg);
	EXPECT_EQ(msg.GetSize(), 2 + q.GetTotalSize());

	msg.BeginReading();
	back.ReadFromMsg(msg);
	EXPECT_EQ(back.GetTotalSize(), q.GetTotalSize());
	static byte out[16384];
	int size = -1;
	// the sequence numbers do not travel: only the direct read takes messages out
	EXPECT_FALSE(back.Get(out, sizeof(out), size));
	ASSERT_TRUE(back.GetDirect(out, sizeof(out), size));
	EXPECT_EQ(size, 5000);
	EXPECT_EQ(memcmp(out, p.data(), 5000), 0);
	ASSERT_TRUE(back.GetDirect(out, sizeof(out), size));
	EXPECT_EQ(size, 20);
	EXPECT_FALSE(back.GetDirect(out, sizeof(out), size));
}

TEST(zxMsgQueue, PeerLengthsAreBounded) {
	static zxMsgQueue q;
	static byte buf[20000];
	static byte filler[16384];
	static byte out[16384];
	int size;

	// lengths outside 0..16383 leave the queue empty
	for (int length : { -1, -32768, 16384, 32767 }) {
		zxBitMsg msg;
		msg.Init(buf, sizeof(buf));
		msg.BeginWriting();
		msg.WriteBits(length, -16);
		msg.WriteData(filler, 16384);
		msg.BeginReading();
		q.Init(0);
		q.Add(filler, 1);
		q.ReadFromMsg(msg);
		EXPECT_EQ(q.GetTotalSize(), 0) << length;
		EXPECT_FALSE(q.GetDirect(out, sizeof(out), size)) << length;
	}

	// a length beyond the message's data gives only the bytes it holds
	zxBitMsg msg;
	msg.Init(buf, sizeof(buf));
	msg.BeginWriting();
	msg.WriteBits(1000, -16);
	const byte header[6] = { 200, 0, 0, 0, 0, 0 };
	msg.WriteData(header, 6);
	msg.WriteData(filler, 10);
	msg.BeginReading();
	q.ReadFromMsg(msg);
	EXPECT_EQ(q.GetTotalSize(), 16);
	// and a header claiming more than is held is not read around the ring
	EXPECT_FALSE(q.GetDirect(out, sizeof(out), size));
	EXPECT_EQ(size, 0);
	EXPECT_EQ(q.GetTotalSize(), 0);
}
