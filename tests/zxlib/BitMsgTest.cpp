/*
 * Checks the bit-packed message class against three yardsticks: a Python packer run as a separate
 * process, plain models written in the test, and pinned bytes. Cases are lines of a small text
 * language whose operations are separated by ';'. RandomCases produces such lines, RunReference
 * feeds them to the packer, and RunCase writes the same operations into a message, reads them back
 * and returns the bytes as hex for comparison. Fields in the stream carry no names or types, so
 * whatever is written must be read with the same calls, widths and base values in the same order.
 * The remaining tests call the message class directly for cursors, overflow, fatal errors,
 * strings, counters, dictionary deltas, directions and addresses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/TestHost.h"
#include "zxlib/BitMsg.h"
#include "zxlib/Dict.h"

namespace {

// Resetting before and after each test keeps text recorded by one test from reaching the next. The
// overflow test depends on this, since it expects the printed text to be empty at a certain point.
class BitMsgTest : public ::testing::Test {
protected:
	void SetUp() override { TestCommon().Reset(); }
	void TearDown() override { TestCommon().Reset(); }
};

// Two lower-case digits per byte with no separator, the form in which the results of RunCase are
// compared with the packer's lines.
std::string Hex(const byte *data, int size) {
	std::string out;
	char h[3];
	for (int i = 0; i < size; i++) {
		snprintf(h, sizeof(h), "%02x", data[i]);
		out += h;
	}
	return out;
}

std::string Hex(const std::string &s) {
	return Hex(reinterpret_cast<const byte *>(s.data()), (int)s.size());
}

// Reverses Hex, with "-" standing for no bytes: Words splits on white space, so an empty argument
// would vanish and shift the ones after it. A trailing odd digit is ignored, so "616" gives the
// single byte 0x61.
std::string Unhex(const std::string &h) {
	std::string out;
	if (h == "-") {
		return out;
	}
	for (size_t i = 0; i + 1 < h.size(); i += 2) {
		out += (char)std::stoi(h.substr(i, 2), nullptr, 16);
	}
	return out;
}

// Floats travel as their bit pattern in hex, so no decimal rounding comes between the two packers
// and -0 stays distinct from 0. For example 3fc00000 is 1.5.
float FloatOf(const std::string &hex) {
	const uint32_t u = (uint32_t)std::stoul(hex, nullptr, 16);
	float f;
	memcpy(&f, &u, 4);
	return f;
}

uint32_t BitsOf(float f) {
	uint32_t u;
	memcpy(&u, &f, 4);
	return u;
}

// Empty pieces between two separators are kept, but nothing follows a final separator and an empty
// text gives no pieces at all. RunCase skips an operation that turns out blank.
std::vector<std::string> Split(const std::string &s, char sep) {
	std::vector<std::string> out;
	std::string cur;
	std::istringstream in(s);
	while (std::getline(in, cur, sep)) {
		out.push_back(cur);
	}
	return out;
}

std::vector<std::string> Words(const std::string &s) {
	std::vector<std::string> out;
	std::istringstream in(s);
	std::string w;
	while (in >> w) {
		out.push_back(w);
	}
	return out;
}

// '-' or hexkey=hexvalue,... as the reference packer reads it.
void FillDict(zxDict &d, const std::string &text) {
	// Both "-" and "none" leave the dictionary empty here. The difference between an empty base
	// and no base is made by RunCase, which passes a null pointer for "none".
	d.Clear();
	if (text == "-" || text == "none") {
		return;
	}
	for (const std::string &item : Split(text, ',')) {
		// Keys and values are hex, so a ',' or '=' inside the real text cannot be mistaken for a
		// separator. Each item must contain its '='.
		const size_t eq = item.find('=');
		d.Set(Unhex(item.substr(0, eq)).c_str(), Unhex(item.substr(eq + 1)).c_str());
	}
}

// The low bits of a value as a field of numBits reads them back.
int FieldValue(int value, int numBits) {
	// A negative width means a signed field of that many bits. FieldValue(300, 8) keeps 300 & 255
	// = 44, while FieldValue(171, -8) has bit 7 set and becomes 171 - 256 = -85.
	const int n = numBits < 0 ? -numBits : numBits;
	uint32_t u = (uint32_t)value;
	// Shifting a 32-bit value by 32 is undefined in C++, so a full-width field skips the masking
	// and passes through unchanged.
	if (n < 32) {
		u &= (1u << n) - 1;
		if (numBits < 0 && (u & (1u << (n - 1)))) {
			u |= ~0u << n;
		}
	}
	return (int)u;
}

// Predicts what ReadString returns for a string given to WriteString, joining the cut and 7-bit
// cleaning with the changes seen on reading. The limit must be -1 or at least 1, which is what the
// cases supply.
std::string ReadText(const std::string &s, int maxLength, bool make7Bit) {
	size_t l = s.size();
	// The unsigned comparison turns -1 into the largest limit, so nothing is cut. A limit counts
	// the terminator: six letters with limit 4 leave three.
	if ((unsigned)l >= (unsigned)maxLength) {
		l = maxLength - 1;
	}
	std::string out;
	for (size_t i = 0; i < l; i++) {
		unsigned char c = (unsigned char)s[i];
		// This replacement has to come before the test for 255: with make7Bit a byte 255 has
		// already become '.', and without it the same byte ends the text. The bytes e9 25 3f give
		// "..?" with the flag, and keep the e9 without it.
		if (make7Bit && c > 127) {
			c = '.';
		}
		if (c == 255) {
			break;
		}
		out += c == '%' ? '.' : (char)c;
	}
	return out;
}

// Runs one case of the reference language on a message, then reads every value back and
// checks it. Returns the message bytes as hex.
std::string RunCase(const std::string &line) {
	// The buffer is shared by successive cases. That is harmless because the text returned is a
	// copy and BeginWriting starts each case from the beginning.
	static byte buffer[65536];
	zxBitMsg msg;
	msg.Init(buffer, sizeof(buffer));
	msg.BeginWriting();
	// One reading step is queued for each write and run after the whole message is complete. The
	// steps hold the message by reference, so they must run before this function returns, and
	// operands are captured by value because the loop variables are gone by then.
	std::vector<std::function<void()>> checks;
	zxDict dicts[2];

	for (const std::string &op : Split(line, ';')) {
		const std::vector<std::string> a = Words(op);
		if (a.empty()) {
			continue;
		}
		const std::string &name = a[0];
		const std::string where = "in '" + op + "'";
		if (name == "bits") {
			const int v = std::stoi(a[1]), n = std::stoi(a[2]);
			msg.WriteBits(v, n);
			checks.push_back([&msg, v, n, where] { EXPECT_EQ(msg.ReadBits(n), FieldValue(v, n)) << where; });
		} else if (name == "bool") {
			const bool b = a[1] == "1";
			msg.WriteBool(b);
			checks.push_back([&msg, b, where] { EXPECT_EQ(msg.ReadBool(), b) << where; });
		} else if (name == "align") {
			msg.WriteByteAlign();
			// There is no value to compare, but the step is still needed: without it the reader
			// would take the padding bits for the next field.
			checks.push_back([&msg] { msg.ReadByteAlign(); });
		} else if (name == "float") {
			const float f = FloatOf(a[1]);
			msg.WriteFloat(f);
			// Comparing bit patterns rather than floats makes a lost sign on zero show up as a
			// failure.
			checks.push_back([&msg, f, where] { EXPECT_EQ(BitsOf(msg.ReadFloat()), BitsOf(f)) << where; });
		} else if (name == "rfloat") {
			const float f = FloatOf(a[1]);
			const int e = std::stoi(a[2]), m = std::stoi(a[3]);
			msg.WriteFloat(f, e, m);
			// A float with fewer bits loses precision, so the expected value goes through the same
			// conversion. This step checks the transport; the bits the conversion yields are
			// checked by the comparison with the reference packer.
			const float expected = zxMath::BitsToFloat(zxMath::FloatToBits(f, e, m), e, m);
			checks.push_back([&msg, e, m, expected, where] { EXPECT_EQ(msg.ReadFloat(e, m), expected) << where; });
		} else if (name == "angle8") {
			const float f = FloatOf(a[1]);
			msg.WriteAngle8(f);
			checks.push_back([&msg, f, where] { EXPECT_EQ(msg.ReadAngle8(), BYTE2ANGLE(ANGLE2BYTE(f))) << where; });
		} else if (name == "angle16") {
			const float f = FloatOf(a[1]);
			msg.WriteAngle16(f);
			// The cast narrows the expected angle to a signed 16-bit value before it is turned
			// back into degrees, matching the range that the reader returns.
			checks.push_back(
				[&msg, f, where] { EXPECT_EQ(msg.ReadAngle16(), SHORT2ANGLE((short)ANGLE2SHORT(f))) << where; });
		} else if (name == "dir") {
			const zxVec3 v(FloatOf(a[1]), FloatOf(a[2]), FloatOf(a[3]));
			const int n = std::stoi(a[4]);
			msg.WriteDir(v, n);
			const zxVec3 expected = zxBitMsg::BitsToDir(zxBitMsg::DirToBits(v, n), n);
			checks.push_back([&msg, n, expected, where] { EXPECT_EQ(msg.ReadDir(n), expected) << where; });
		} else if (name == "str") {
			const std::string s = Unhex(a[1]);
			const int maxLength = std::stoi(a[2]);
			const bool make7 = a[3] == "1";
			msg.WriteString(s.c_str(), maxLength, make7);
			const std::string expected = ReadText(s, maxLength, make7);
			checks.push_back([&msg, expected, where] {
				char text[2048];
				EXPECT_EQ(msg.ReadString(text, sizeof(text)), (int)expected.size()) << where;
				EXPECT_EQ(std::string(text), expected) << where;
			});
		} else if (name == "nullstr") {
			// A null string must arrive as an empty one that still takes its place in the stream,
			// otherwise the fields after it would be read out of step.
			msg.WriteString(nullptr);
			checks.push_back([&msg, where] {
				char text[8];
				EXPECT_EQ(msg.ReadString(text, sizeof(text)), 0) << where;
			});
		} else if (name == "data") {
			const std::string d = Unhex(a[1]);
			msg.WriteData(d.data(), (int)d.size());
			checks.push_back([&msg, d, where] {
				// The string is sized beforehand so that ReadData has room to write into. For an
				// empty block &got[0] refers to the string's terminator, which is a valid address,
				// and zero bytes are requested.
				std::string got(d.size(), '\0');
				EXPECT_EQ(msg.ReadData(&got[0], (int)d.size()), (int)d.size()) << where;
				EXPECT_EQ(got, d) << where;
			});
		} else if (name == "netadr") {
			netadr_t adr;
			adr.type = NA_IP;
			for (int i = 0; i < 4; i++) {
				adr.ip[i] = (unsigned char)std::stoi(a[1 + i]);
			}
			adr.port = (unsigned short)std::stoi(a[5]);
			msg.WriteNetadr(adr);
			checks.push_back([&msg, adr, where] {
				netadr_t got;
				msg.ReadNetadr(&got);
				EXPECT_EQ(got.type, NA_IP);
				EXPECT_EQ(memcmp(got.ip, adr.ip, 4), 0) << where;
				EXPECT_EQ(got.port, adr.port) << where;
			});
		} else if (name == "delta") {
			const int o = std::stoi(a[1]), v = std::stoi(a[2]), n = std::stoi(a[3]);
			// The width selects the call: -8 and -16 are the signed char and short, 8 is the
			// unsigned byte, and any other width takes the full int.
			switch (n) {
			case -8: msg.WriteDeltaChar(o, v); break;
			case 8: msg.WriteDeltaByte(o, v); break;
			case -16: msg.WriteDeltaShort(o, v); break;
			default: msg.WriteDeltaInt(o, v); break;
			}
			checks.push_back([&msg, o, v, n, where] {
				int got;
				switch (n) {
				case -8: got = msg.ReadDeltaChar(o); break;
				case 8: got = msg.ReadDeltaByte(o); break;
				case -16: got = msg.ReadDeltaShort(o); break;
				default: got = msg.ReadDeltaInt(o); break;
				}
				// An unchanged value comes back as the caller's own old value; a changed one comes
				// back as the field holds it. The reader must therefore be given the same old
				// value as the writer.
				EXPECT_EQ(got, o == v ? o : FieldValue(v, n)) << where;
			});
		} else if (name == "dfloat") {
			const float o = FloatOf(a[1]), v = FloatOf(a[2]);
			msg.WriteDeltaFloat(o, v);
			checks.push_back([&msg, o, v, where] { EXPECT_EQ(BitsOf(msg.ReadDeltaFloat(o)), BitsOf(v)) << where; });
		} else if (name == "counter") {
			// The operands are parsed as unsigned because values such as 4294967295 are beyond
			// what stoi accepts. The cast then hands the same 32 bits to the int parameters.
			const int w = std::stoi(a[1]), o = (int)std::stoul(a[2]), v = (int)std::stoul(a[3]);
			switch (w) {
			case 8: msg.WriteDeltaByteCounter(o, v); break;
			case 16: msg.WriteDeltaShortCounter(o, v); break;
			default: msg.WriteDeltaIntCounter(o, v); break;
			}
			checks.push_back([&msg, w, o, v, where] {
				int got;
				switch (w) {
				case 8: got = msg.ReadDeltaByteCounter(o); break;
				case 16: got = msg.ReadDeltaShortCounter(o); break;
				default: got = msg.ReadDeltaIntCounter(o); break;
				}
				EXPECT_EQ(got, v) << where;
			});
		} else if (name == "ddict") {
			// The dictionaries live on the heap because the queued step needs them after this
			// block has ended. That step deletes both, so it has to run exactly once.
			zxDict *dict = new zxDict;
			zxDict *base = a[2] == "none" ? nullptr : new zxDict;
			FillDict(*dict, a[1]);
			if (base) {
				FillDict(*base, a[2]);
			}
			msg.WriteDeltaDict(*dict, base);
			checks.push_back([&msg, dict, base, where] {
				zxDict got;
				msg.ReadDeltaDict(got, base);
				EXPECT_EQ(got.GetNumKeyVals(), dict->GetNumKeyVals()) << where;
				for (int i = 0; i < dict->GetNumKeyVals(); i++) {
					const zxKeyValue *kv = dict->GetKeyVal(i);
					// The comparison ignores letter case because a change of case alone is not
					// sent: with base "abc" and new value "ABC" the reader ends up with "abc". The
					// "<absent>" default makes a missing key fail, and the equal counts above rule
					// out extra keys.
					EXPECT_EQ(zxStr::Icmp(got.GetString(kv->GetKey().c_str(), "<absent>"), kv->GetValue().c_str()), 0)
						<< where << " key " << kv->GetKey().c_str();
				}
				delete dict;
				delete base;
			});
		} else {
			ADD_FAILURE() << "unknown operation " << name;
		}
	}
	EXPECT_FALSE(msg.IsOverflowed());
	const std::string hex = Hex(msg.GetData(), msg.GetSize());
	msg.BeginReading();
	for (auto &check : checks) {
		check();
	}
	// Reading must end exactly at the last byte. This catches a reader that consumes too little or
	// too much even when the individual values happened to match.
	EXPECT_EQ(msg.GetReadCount(), msg.GetSize()) << line;
	return hex;
}

// Runs the reference packer over the cases, one output line per case.
std::vector<std::string> RunReference(const std::vector<std::string> &cases) {
	// Named by process: the suite also runs a second time, at once, on the other SIMD code.
	const std::string stem = ::testing::TempDir() + "bitmsg_" + std::to_string(getpid());
	const std::string input = stem + "_cases.txt";
	const std::string output = stem + "_ref_out.txt";
	{
		// The inner scope closes the file, and so flushes it, before the packer is started on it.
		std::ofstream f(input);
		for (const std::string &c : cases) {
			f << c << "\n";
		}
	}
	// The source root is joined directly to "tests/", so its definition has to end with a slash.
	// The quotes keep paths with spaces whole in the shell.
	const std::string cmd = std::string("python3 \"") + NORV_SOURCE_ROOT + "tests/zxlib/bitmsg_ref.py\" < \"" + input +
	                        "\" > \"" + output + "\"";
	// A failed run is recorded but does not stop here. The caller's check on the number of lines
	// is what prevents missing output from being indexed.
	EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
	std::vector<std::string> lines;
	std::ifstream in(output);
	std::string line;
	while (std::getline(in, line)) {
		lines.push_back(line);
	}
	return lines;
}

std::string HexOf(const std::string &s) {
	return s.empty() ? "-" : Hex(s);
}

std::string FloatHex(float f) {
	char h[9];
	snprintf(h, sizeof(h), "%08x", BitsOf(f));
	return h;
}

// Random cases over every operation, widths and values chosen to reach the edges.
std::vector<std::string> RandomCases(int count, uint32_t seed) {
	// All draws come from this one generator, so adding, removing or reordering a draw changes the
	// cases that follow it for the same seed.
	std::mt19937 rng(seed);
	auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
	auto any32 = [&]() { return (int)rng(); };
	// Draws again while the exponent bits are all ones, which leaves out infinities and NaNs.
	// Zeros and denormals can still occur.
	auto finite = [&]() {
		uint32_t u;
		do {
			u = rng();
		} while (((u >> 23) & 0xFF) == 0xFF);
		return u;
	};
	auto unitf = [&]() { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng); };
	// Zero is left out of the byte range as well, because RunCase passes the text to WriteString
	// as a C string and a zero would cut it there.
	auto text = [&]() {
		std::string s;
		const int n = pick(0, 12);
		for (int i = 0; i < n; i++) {
			// 255 would end the string early when read back
			s += (char)pick(1, 254);
		}
		return s;
	};
	// Drops about one key in three and draws values from a tiny set, so two dictionaries over the
	// same keys often differ by an added key, a removed key, a changed value or letter case alone,
	// as with "va" and "VA".
	auto dictText = [&](const std::vector<std::string> &keys) {
		std::string out;
		for (const std::string &k : keys) {
			if (pick(0, 2) == 0) {
				continue;
			}
			std::string v = pick(0, 1) ? std::string("v") + (char)pick('a', 'c') : std::string("V") + (char)pick('A', 'C');
			out += (out.empty() ? "" : ",") + HexOf(k) + "=" + HexOf(v);
		}
		return out.empty() ? std::string("-") : out;
	};

	std::vector<std::string> cases;
	for (int c = 0; c < count; c++) {
		std::string line;
		const int ops = pick(1, 12);
		for (int o = 0; o < ops; o++) {
			std::ostringstream op;
			switch (pick(0, 13)) {
			case 0:
			case 1: {
				int n = pick(1, 32);
				// Width 32 stays positive because WriteBits rejects -32 as a bad width.
				if (n < 32 && pick(0, 1)) {
					n = -n;
				}
				// About one value in four is a raw 32-bit number that may not fit the field, which
				// makes both packers show that they drop the high bits.
				const int v = pick(0, 3) ? FieldValue(any32(), n) : any32();
				op << "bits " << v << " " << n;
				break;
			}
			case 2: op << "float " << FloatHex([&] { uint32_t u = finite(); float f; memcpy(&f, &u, 4); return f; }()); break;
			case 3: {
				const int e = pick(2, 8), m = pick(0, 23);
				uint32_t u = finite();
				float f;
				memcpy(&f, &u, 4);
				op << "rfloat " << FloatHex(f) << " " << e << " " << m;
				break;
			}
			case 4: op << (pick(0, 1) ? "angle8 " : "angle16 ") << FloatHex(std::uniform_real_distribution<float>(-1000, 1000)(rng)); break;
			case 5: op << "dir " << FloatHex(unitf()) << " " << FloatHex(unitf()) << " " << FloatHex(unitf()) << " " << pick(6, 32); break;
			case 6: {
				const std::string s = text();
				// The limit runs from 1, which leaves room for just the terminator, to two more
				// than the length, where nothing is cut. A third of the draws use such a limit and
				// the rest use -1.
				const int maxLength = pick(0, 2) ? -1 : pick(1, (int)s.size() + 2);
				op << "str " << HexOf(s) << " " << maxLength << " " << pick(0, 1);
				break;
			}
			case 7: op << "data " << HexOf(text()); break;
			case 8: op << "netadr " << pick(0, 255) << " " << pick(0, 255) << " " << pick(0, 255) << " " << pick(0, 255) << " " << pick(0, 65535); break;
			case 9: {
				const int widths[] = { -8, 8, -16, 32 };
				const int n = widths[pick(0, 3)];
				const int o = FieldValue(any32(), n);
				// About a third of the deltas repeat the old value, so the unchanged path is
				// covered; two independent 32-bit draws would hardly ever be equal.
				const int v = pick(0, 2) ? FieldValue(any32(), n) : o;
				op << "delta " << o << " " << v << " " << n;
				break;
			}
			case 10: {
				const float of = unitf() * 100;
				const float vf = pick(0, 1) ? of : unitf() * 100;
				op << "dfloat " << FloatHex(of) << " " << FloatHex(vf);
				break;
			}
			case 11:
			case 12: {
				const int widths[] = { 8, 16, 32 };
				const int w = widths[pick(0, 2)];
				// The full-width mask is written out because shifting by 32 is undefined; the same
				// guard appears again for the flip mask below.
				const uint32_t mask = w == 32 ? 0xFFFFFFFFu : (1u << w) - 1;
				const uint32_t o = rng() & mask;
				// flip a random run of low bits, often including the top one
				const int flip = pick(0, w);
				// With width 8, old value 5, flip 2 and random bits 11, the new value is 5 ^ 3 =
				// 6, and flipping the top bit as well makes it 134. Since flip is at most the
				// width, the result stays within the counter's range.
				const uint32_t v = flip == 0 ? o : o ^ (rng() & (flip == 32 ? 0xFFFFFFFFu : (1u << flip) - 1)) ^ (pick(0, 1) ? (1u << (w - 1)) : 0);
				op << "counter " << w << " " << o << " " << v;
				break;
			}
			default: {
				const std::vector<std::string> keys = { "classname", "name", "model", "origin", "k", "skin" };
				const std::string dict = dictText(keys);
				// One base in four is "none", a null pointer, as distinct from "-", an empty
				// dictionary.
				op << "ddict " << dict << " " << (pick(0, 3) ? dictText(keys) : std::string("none"));
				break;
			}
			}
			line += (line.empty() ? "" : "; ") + op.str();
		}
		cases.push_back(line);
	}
	return cases;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Agreement with the reference packer
// ---------------------------------------------------------------------------------------

TEST_F(BitMsgTest, EngineAndReferencePackerAgreeByteForByte) {
	// The checks at the end of this test refer to entries 0, 1, 13 and 14 by position, so a new
	// fixed case belongs after the existing ones.
	std::vector<std::string> cases = {
		"bits 5 3; bits 171 8",
		"bits -1 -8",
		"bits 1 1; bits -2 -2; bits 4660 16; bits -1 32; bits 300 8; bits 70000 -16",
		"bits 1 1; float 3fc00000; float bf800000; bool 1; bool 0",
		"bits 3 2; rfloat 3f800000 5 10; rfloat 00000000 5 10; rfloat 7149f2ca 5 10; rfloat f149f2ca 5 10",
		"angle8 42b40000; angle8 c2340000; angle16 43b3c000; angle16 c1200000",
		"dir 00000000 00000000 bf800000 24; dir 3f3504f3 bf3504f3 00000000 30; dir 80000000 00000000 3f800000 9",
		"bits 1 1; str 68656c6c6f -1 1; str 616263646566 4 1; str e9253f -1 1; str e9253f -1 0; str - -1 1; nullstr",
		"bits 7 3; data 0001ff; data -; netadr 192 168 1 20 27719; bits 1 1; netadr 10 0 0 1 65535",
		"delta 5 5 8; delta 5 6 8; delta -3 4 -8; delta 0 -1 -16; delta 1 2 32",
		"dfloat 3f800000 3f800000; dfloat 3f800000 40000000",
		"counter 8 5 6; counter 8 4 5; counter 8 7 7; counter 8 0 128; counter 8 255 0; counter 8 64 0",
		"counter 16 0 32768; counter 16 1 16385; counter 16 65535 65534; counter 32 0 2147483648; counter 32 1 4294967295",
		"ddict 61=31,63=33 61=31,62=32",
		"ddict 61=414243 61=616263",
		"ddict 61=31,62=32 none; ddict - none; ddict - 61=31",
	};
	const std::vector<std::string> random = RandomCases(400, 20261231u);
	cases.insert(cases.end(), random.begin(), random.end());

	const std::vector<std::string> reference = RunReference(cases);
	// This must stop the test rather than just record a failure, because the loop below indexes
	// the reference lines by case number.
	ASSERT_EQ(reference.size(), cases.size());
	for (size_t i = 0; i < cases.size(); i++) {
		EXPECT_EQ(RunCase(cases[i]), reference[i]) << "case " << i << ": " << cases[i];
	}
	// the fixed cases also pin the bytes the wire format gives
	EXPECT_EQ(reference[0], "5d05");
	EXPECT_EQ(reference[1], "ff");
	// The bytes read "c", "3", an empty string that ends the changes, then "b" and an empty string
	// that ends the removals. The pair a=1 is equal on both sides and is not sent.
	EXPECT_EQ(reference[13], "6300330000620000");
	// "ABC" against "abc" counts as no change, which leaves just the two empty strings that end
	// the lists.
	EXPECT_EQ(reference[14], "0000");
}

// ---------------------------------------------------------------------------------------
// Bits and cursors
// ---------------------------------------------------------------------------------------

TEST_F(BitMsgTest, BitsFillEachByteFromTheBottom) {
	byte buf[8];
	zxBitMsg msg;
	msg.Init(buf, sizeof(buf));
	msg.BeginWriting();
	msg.WriteBits(5, 3);
	// The eight bits go in above the first three: 0xAB << 3 | 5 = 0x55D, stored low byte first as
	// 5D 05.
	msg.WriteBits(0xAB, 8);
	EXPECT_EQ(msg.GetSize(), 2);
	EXPECT_EQ(buf[0], 0x5D);
	EXPECT_EQ(buf[1], 0x05);
	EXPECT_EQ(msg.GetNumBitsWritten(), 11);
	EXPECT_EQ(msg.GetRemainingWriteBits(), 64 - 11);
	msg.BeginReading();
	EXPECT_EQ(msg.ReadBits(3), 5);
	EXPECT_EQ(msg.ReadBits(8), 0xAB);
	// The count covers the whole bytes held: two bytes are 16 bits, less the 11 read, so the five
	// padding bits are still counted as readable.
	EXPECT_EQ(msg.GetRemainingReadBits(), 5);

	msg.BeginWriting();
	msg.WriteBits(-1, -8);
	msg.BeginReading();
	EXPECT_EQ(msg.ReadBits(-8), -1);
	msg.BeginReading();
	EXPECT_EQ(msg.ReadBits(8), 255);
	// nine bits asked, eight held: -1 and the cursor stays
	msg.BeginReading();
	EXPECT_EQ(msg.ReadBits(9), -1);
	EXPECT_EQ(msg.GetReadCount(), 0);
	EXPECT_EQ(msg.GetReadBit(), 0);
	EXPECT_EQ(msg.ReadByte(), 255);
	// A byte is read as unsigned, so 255 is data and -1 can stand for the end of the message.
	EXPECT_EQ(msg.ReadByte(), -1);

	// a received packet is sized into the buffer, never past it
	const byte packet[3] = { 1, 2, 3 };
	zxBitMsg in;
	in.Init(packet, sizeof(packet));
	in.SetSize(100);
	EXPECT_EQ(in.GetSize(), 3);
	in.SetSize(-4);
	EXPECT_EQ(in.GetSize(), 0);
	EXPECT_EQ(in.ReadByte(), -1);
}

// The writer puts a whole field in at once where the buffer has room and bit by bit near
// its end: both must leave every byte as a plain bit loop does, also over older bytes after
// a rewind (the bytes past the field kept) and across an allowed overflow.
TEST_F(BitMsgTest, WritesMatchAPlainBitLoopAtAnyPositionAfterRewindsAndOverflows) {
	// A deliberately simple model of the writer. size counts the bytes begun and bit is the next
	// free position in the last of them, with 0 meaning that the next bit opens a new byte.
	struct PlainWriter {
		byte *data;
		int maxSize;
		int size = 0;
		int bit = 0;
		void Write(uint32_t value, int n) {
			// The bits used are the bytes begun less the free bits in the last: size 2 and bit 3
			// give 16 - 5 = 11. A field that does not fit resets the cursor and is itself dropped.
			if (n > maxSize * 8 - (size * 8 - ((8 - bit) & 7))) {
				size = 0;
				bit = 0;
				return;
			}
			for (int i = 0; i < n; i++) {
				// A byte is cleared when it is opened, because bits are then merged in with OR.
				// Older contents beyond the cursor stay untouched until that moment.
				if (bit == 0) {
					data[size++] = 0;
				}
				data[size - 1] |= (byte)(((value >> i) & 1) << bit);
				bit = (bit + 1) & 7;
			}
		}
		void Restore(int s, int b) {
			size = s;
			bit = b & 7;
			// Going back into a partly filled byte must clear the bits above the cursor, or later
			// ORs would mix with the old ones. With bit 3 the mask 7 keeps the low three.
			if (bit && size > 0) {
				data[size - 1] &= (byte)((1 << bit) - 1);
			}
		}
	};
	std::mt19937 rng(7781u);
	for (int maxSize = 1; maxSize <= 24; maxSize++) {
		for (int round = 0; round < 20; round++) {
			std::vector<byte> got(maxSize), want(maxSize);
			for (int i = 0; i < maxSize; i++) {
				// Both buffers start with the same random bytes, so the comparison also covers
				// bytes that neither writer should have touched.
				got[i] = want[i] = (byte)rng();
			}
			zxBitMsg msg;
			msg.Init(got.data(), maxSize);
			msg.SetAllowOverflow(true);
			msg.BeginWriting();
			PlainWriter plain{ want.data(), maxSize };
			// A restore drawn before any save goes back to the start. One drawn after an overflow
			// may move the cursor forward instead, over bytes from before the restart.
			int savedSize = 0, savedBit = 0;
			for (int op = 0; op < 40; op++) {
				const int kind = (int)(rng() % 8);
				if (kind == 0) {
					msg.SaveWriteState(savedSize, savedBit);
				} else if (kind == 1) {
					msg.RestoreWriteState(savedSize, savedBit);
					plain.Restore(savedSize, savedBit);
				} else {
					// a field larger than the whole buffer is a fatal error, not an overflow
					int numBits = 1 + (int)(rng() % (uint32_t)std::min(32, maxSize * 8));
					if (numBits < 32 && rng() % 2) {
						numBits = -numBits;
					}
					const uint32_t value = rng();
					msg.WriteBits((int)value, numBits);
					plain.Write(value, numBits < 0 ? -numBits : numBits);
				}
				// The whole buffer is compared after each operation and the test stops at the
				// first difference, so the message names the step that caused it rather than a
				// later consequence.
				ASSERT_EQ(Hex(got.data(), maxSize), Hex(want.data(), maxSize))
					<< "size " << maxSize << " round " << round << " op " << op;
				ASSERT_EQ(msg.GetSize(), plain.size);
				ASSERT_EQ(msg.GetWriteBit(), plain.bit);
			}
		}
	}
}

TEST_F(BitMsgTest, MisuseEndsWithTheFatalMessages) {
	struct Case {
		std::function<void()> run;
		const char *message;
	};
	byte buf[4];
	const byte cbuf[4] = {};
	// Three states are needed: one message over a writable buffer, one over a const buffer that
	// can be read but not written, and one that is not given a buffer at all.
	zxBitMsg rw, ro, none;
	rw.Init(buf, sizeof(buf));
	ro.Init(cbuf, sizeof(cbuf));
	const Case cases[] = {
		{ [&] { ro.WriteBits(1, 1); }, "zxBitMsg::WriteBits: cannot write to message" },
		{ [&] { ro.WriteString("x"); }, "zxBitMsg::GetByteSpace: cannot write to message" },
		{ [&] { ro.WriteData("x", 1); }, "zxBitMsg::GetByteSpace: cannot write to message" },
		{ [&] { rw.WriteBits(1, 0); }, "zxBitMsg::WriteBits: bad numBits 0" },
		{ [&] { rw.WriteBits(1, 33); }, "zxBitMsg::WriteBits: bad numBits 33" },
		{ [&] { rw.WriteBits(1, -32); }, "zxBitMsg::WriteBits: bad numBits -32" },
		{ [&] { rw.ReadBits(0); }, "zxBitMsg::ReadBits: bad numBits 0" },
		{ [&] { none.ReadBits(1); }, "zxBitMsg::ReadBits: cannot read from message" },
	};
	for (const Case &c : cases) {
		// The test host reports a fatal error as an exception, so the line after the call is
		// reached just when the misuse went unnoticed.
		try {
			c.run();
			ADD_FAILURE() << "no fatal error for " << c.message;
		} catch (const zxTestFatalError &e) {
			EXPECT_EQ(e.message, c.message);
		}
	}
}

TEST_F(BitMsgTest, OverflowRestartsOnlyWhenAllowed) {
	byte buf[4];
	zxBitMsg msg;
	msg.Init(buf, sizeof(buf));
	msg.SetAllowOverflow(true);
	msg.BeginWriting();
	// Four bytes fill the buffer exactly. That is not yet an overflow, as the empty printed text
	// below confirms; the next write is the one that does not fit.
	for (int i = 0; i < 4; i++) {
		msg.WriteBits(i + 1, 8);
	}
	EXPECT_TRUE(TestCommon().printed.empty());
	msg.WriteBits(9, 8);
	EXPECT_EQ(TestCommon().printed, "zxBitMsg: overflow\n");
	EXPECT_TRUE(msg.IsOverflowed());
	EXPECT_EQ(msg.GetSize(), 0);
	// the message holds only what comes after the restart
	msg.WriteBits(7, 8);
	EXPECT_EQ(msg.GetSize(), 1);
	EXPECT_EQ(buf[0], 7);
	EXPECT_TRUE(msg.IsOverflowed());
	msg.BeginWriting();
	EXPECT_FALSE(msg.IsOverflowed());

	// a block that fits after a restart lands at the buffer's start
	msg.WriteBits(1, 8);
	msg.WriteBits(2, 8);
	msg.WriteData("abc", 3);
	EXPECT_TRUE(msg.IsOverflowed());
	EXPECT_EQ(msg.GetSize(), 3);
	EXPECT_EQ(memcmp(buf, "abc", 3), 0);

	msg.BeginWriting();
	try {
		// Five bytes are 40 bits against a buffer of 32. Restarting could not make room, so this
		// is fatal even though overflow is allowed.
		msg.WriteData("abcde", 5);
		ADD_FAILURE() << "a block larger than the buffer must end the process";
	} catch (const zxTestFatalError &e) {
		EXPECT_EQ(e.message, "zxBitMsg: 40 bits is > full message size");
	}

	zxBitMsg strict;
	strict.Init(buf, sizeof(buf));
	strict.BeginWriting();
	for (int i = 0; i < 4; i++) {
		strict.WriteBits(i, 8);
	}
	try {
		strict.WriteBits(4, 8);
		ADD_FAILURE() << "overflow without allowOverflow must end the process";
	} catch (const zxTestFatalError &e) {
		EXPECT_EQ(e.message, "zxBitMsg: overflow without allowOverflow set");
	}
	// a string that does not fit is no different: callers cap peer text first
	strict.BeginWriting();
	EXPECT_THROW(strict.WriteString("toolong"), zxTestFatalError);
	strict.BeginWriting();
	// The remaining space is 4 and the limit includes the terminator, so "too" and its zero fill
	// the buffer without overflowing.
	strict.WriteString("toolong", strict.GetRemainingSpace());
	EXPECT_EQ(strict.GetSize(), 4);
	EXPECT_EQ(memcmp(buf, "too", 4), 0);
}

// ---------------------------------------------------------------------------------------
// Strings and blocks
// ---------------------------------------------------------------------------------------

TEST_F(BitMsgTest, StringsAreCutCleanedAndKeepFollowingFieldsInStep) {
	byte buf[256];
	zxBitMsg msg;
	msg.Init(buf, sizeof(buf));
	msg.BeginWriting();
	msg.WriteString("abcdef", 4);
	msg.WriteString("\xe9t\xe9", -1, true);
	msg.WriteString("100%", -1, false);
	msg.WriteString("a long text for a small buffer");
	msg.WriteByte(0x42);
	// The literal is split because "\0" followed directly by "10" would be read as one octal
	// escape. The '%' is still present in the bytes; it becomes '.' on reading.
	EXPECT_EQ(memcmp(buf, "abc\0.t.\0" "100%\0", 13), 0);

	char text[8];
	msg.BeginReading();
	EXPECT_EQ(msg.ReadString(text, sizeof(text)), 3);
	EXPECT_STREQ(text, "abc");
	EXPECT_EQ(msg.ReadString(text, sizeof(text)), 3);
	EXPECT_STREQ(text, ".t.");
	EXPECT_EQ(msg.ReadString(text, sizeof(text)), 4);
	EXPECT_STREQ(text, "100.");
	// Seven characters and a terminator fit the small buffer, but the reader still consumes the
	// rest of the string. Otherwise the byte 0x42 would not be the next field.
	EXPECT_EQ(msg.ReadString(text, sizeof(text)), 7);
	EXPECT_STREQ(text, "a long ");
	EXPECT_EQ(msg.ReadByte(), 0x42);
	// the end of the data ends a string
	EXPECT_EQ(msg.ReadString(text, sizeof(text)), 0);
	EXPECT_STREQ(text, "");

	// a string without its terminator stops at the last byte
	const byte raw[3] = { 'x', 'y', 'z' };
	zxBitMsg in;
	in.Init(raw, sizeof(raw));
	in.SetSize(3);
	EXPECT_EQ(in.ReadString(text, sizeof(text)), 3);
	EXPECT_STREQ(text, "xyz");
}

TEST_F(BitMsgTest, ReadDataGivesWhatIsHeld) {
	byte buf[16];
	zxBitMsg msg;
	msg.Init(buf, sizeof(buf));
	msg.BeginWriting();
	msg.WriteBits(1, 1);
	msg.WriteData("abcd", 4);
	// The block starts on a new byte, so the single bit before it costs a whole one: 1 + 4 = 5.
	EXPECT_EQ(msg.GetSize(), 5);
	msg.BeginReading();
	EXPECT_EQ(msg.ReadBits(1), 1);
	char out[8] = {};
	EXPECT_EQ(msg.ReadData(out, 2), 2);
	EXPECT_EQ(std::string(out), "ab");
	// A null destination skips the byte 'c' and still counts it, which is why the next read
	// delivers 'd'.
	EXPECT_EQ(msg.ReadData(nullptr, 1), 1);
	EXPECT_EQ(msg.ReadData(out, 6), 1);
	EXPECT_EQ(out[0], 'd');
	EXPECT_EQ(msg.GetRemaingData(), 0);
	EXPECT_EQ(msg.ReadData(out, 4), 0);

	// a read cursor placed beyond the data copies nothing and comes back to its end
	msg.SetReadCount(9);
	EXPECT_EQ(msg.ReadData(out, 2), 0);
	EXPECT_EQ(msg.GetReadCount(), 5);
	EXPECT_EQ(msg.ReadByte(), -1);
}

// ---------------------------------------------------------------------------------------
// Counters and dictionary deltas
// ---------------------------------------------------------------------------------------

TEST_F(BitMsgTest, CountersRoundTripEveryChangeIncludingTheTopBit) {
	// The buffer is static to keep a megabyte off the stack. It has to hold all 65536 deltas,
	// since overflow is not allowed for this message.
	static byte buf[1 << 20];
	zxBitMsg msg;
	msg.Init(buf, sizeof(buf));
	msg.BeginWriting();
	for (int o = 0; o < 256; o++) {
		for (int v = 0; v < 256; v++) {
			msg.WriteDeltaByteCounter(o, v);
		}
	}
	msg.BeginReading();
	int wrong = 0;
	for (int o = 0; o < 256; o++) {
		for (int v = 0; v < 256; v++) {
			// A delta carries no old value, so the reader has to go through the pairs in the
			// writer's order and supply the same one. Mismatches are summed to give one result
			// instead of thousands of reports.
			wrong += msg.ReadDeltaByteCounter(o) != v;
		}
	}
	EXPECT_EQ(wrong, 0);

	const uint32_t pairs[][2] = {
		{ 0, 0x8000 }, { 0x8000, 0 }, { 0x7fff, 0x8000 }, { 0xffff, 0x7ffe }, { 0x1234, 0x1235 },
		{ 0, 0x80000000u }, { 0x7fffffffu, 0x80000000u }, { 0xffffffffu, 0 }, { 5, 5 }, { 0x40000000u, 0 },
	};
	msg.BeginWriting();
	for (const auto &p : pairs) {
		if (p[0] <= 0xffff && p[1] <= 0xffff) {
			msg.WriteDeltaShortCounter((int)p[0], (int)p[1]);
		}
		msg.WriteDeltaIntCounter((int)p[0], (int)p[1]);
	}
	msg.BeginReading();
	for (const auto &p : pairs) {
		// The same condition as in the writing loop; if the two differed, the following int
		// counters would be read from the wrong position.
		if (p[0] <= 0xffff && p[1] <= 0xffff) {
			EXPECT_EQ(msg.ReadDeltaShortCounter((int)p[0]), (int)p[1]) << p[0] << " -> " << p[1];
		}
		EXPECT_EQ(msg.ReadDeltaIntCounter((int)p[0]), (int)p[1]) << p[0] << " -> " << p[1];
	}

	// the counts of the ordinary changes are as they always were
	msg.BeginWriting();
	msg.WriteDeltaByteCounter(5, 6);
	msg.WriteDeltaByteCounter(4, 5);
	msg.WriteDeltaByteCounter(9, 9);
	EXPECT_EQ(msg.GetNumBitsWritten(), 3 + 2 + 3 + 1 + 3);
	// Going from 5 to 6 changes the low two bits, so the count 2 takes three bits and the new low
	// bits 10 follow. Going from 4 to 5 sends count 1 and the bit 1, and the equal pair sends
	// count 0. Packed from the bottom up, these 12 bits are 32 01.
	EXPECT_EQ(buf[0], 0x32);
	EXPECT_EQ(buf[1], 0x01);
}

TEST_F(BitMsgTest, DictionaryDeltaSendsChangesAndRemovals) {
	zxDict base, dict;
	base.Set("a", "1");
	base.Set("b", "2");
	dict.Set("a", "1");
	dict.Set("c", "3");
	byte buf[64];
	zxBitMsg msg;
	msg.Init(buf, sizeof(buf));
	msg.BeginWriting();
	EXPECT_TRUE(msg.WriteDeltaDict(dict, &base));
	// The length is given because the text contains zero bytes, and the literal is split so that
	// "\0" and "3" do not merge into one octal escape.
	EXPECT_EQ(std::string((const char *)buf, msg.GetSize()), std::string("c\0" "3\0\0b\0\0", 8));

	zxDict back;
	// The leftover key shows that reading replaces what the target held: it must be gone when the
	// pairs are counted.
	back.Set("junk", "x");
	msg.BeginReading();
	EXPECT_TRUE(msg.ReadDeltaDict(back, &base));
	EXPECT_STREQ(back.GetString("a"), "1");
	EXPECT_STREQ(back.GetString("c"), "3");
	EXPECT_EQ(back.FindKey("b"), nullptr);
	EXPECT_EQ(back.GetNumKeyVals(), 2);

	// a change of letter case only is not sent; nothing to send reports false
	zxDict upper;
	upper.Set("a", "1");
	upper.Set("b", "2");
	msg.BeginWriting();
	EXPECT_FALSE(msg.WriteDeltaDict(upper, &base));
	// With nothing to send, the two empty strings that close the lists are still written, one byte
	// each.
	EXPECT_EQ(msg.GetSize(), 2);
	msg.BeginReading();
	EXPECT_FALSE(msg.ReadDeltaDict(back, &base));
	EXPECT_EQ(back.GetNumKeyVals(), 2);

	// keys and values longer than the read buffers are cut, the rest stays in step
	zxDict longDict;
	longDict.Set(std::string(1500, 'k').c_str(), std::string(1500, 'v').c_str());
	longDict.Set("after", "%s");
	static byte big[8192];
	zxBitMsg bigMsg;
	bigMsg.Init(big, sizeof(big));
	bigMsg.BeginWriting();
	bigMsg.WriteDeltaDict(longDict, nullptr);
	bigMsg.BeginReading();
	EXPECT_TRUE(bigMsg.ReadDeltaDict(back, nullptr));
	// Key and value are both cut to 1023 characters, so the entry is looked up by the shortened
	// key. Finding "after" as well shows that the cut remainders were consumed.
	EXPECT_EQ(strlen(back.GetString(std::string(1023, 'k').c_str())), 1023u);
	EXPECT_STREQ(back.GetString("after"), ".s");
}

// ---------------------------------------------------------------------------------------
// Directions and addresses
// ---------------------------------------------------------------------------------------

TEST_F(BitMsgTest, DirectionsPackSignAndMagnitudePerAxis) {
	// With 24 bits each axis has eight, a sign above a seven-bit magnitude, with x at the top and
	// z at the bottom. A z of -1 therefore gives 0x80 | 127 with the other axes zero.
	const int bits = zxBitMsg::DirToBits(zxVec3(0, 0, -1), 24);
	EXPECT_EQ(bits, 0x80 | 127);
	const zxVec3 dir = zxBitMsg::BitsToDir(bits, 24);
	EXPECT_EQ(dir.x, 0.0f);
	EXPECT_EQ(dir.y, 0.0f);
	// Full magnitude does not come back as exactly 1, so the value is checked against its rounded
	// result within a tolerance.
	EXPECT_NEAR(dir.z, -0.998307f, 1e-6f);
	EXPECT_EQ(zxBitMsg::BitsToDir(0, 24), zxVec3(0, 0, 0));
	// -0 keeps its sign bit
	EXPECT_EQ(zxBitMsg::DirToBits(zxVec3(-0.0f, 0, 0), 24), 1 << 23);
	// out-of-range components cannot spill into the neighbouring axis
	EXPECT_EQ(zxBitMsg::DirToBits(zxVec3(0, 5, 0), 24), 127 << 8);
}

TEST_F(BitMsgTest, AddressesStartAtAFreshByteOnBothSides) {
	byte buf[16];
	zxBitMsg msg;
	msg.Init(buf, sizeof(buf));
	msg.BeginWriting();
	msg.WriteBits(1, 3);
	// The address goes in as loopback but is expected back as NA_IP, so the kind of address does
	// not survive the trip.
	netadr_t adr = { NA_LOOPBACK, { 127, 0, 0, 1 }, 27719 };
	msg.WriteNetadr(adr);
	// The three bits take one byte, then the address starts on the next with four bytes and the
	// port adds two: 1 + 4 + 2 = 7.
	EXPECT_EQ(msg.GetSize(), 7);
	msg.BeginReading();
	EXPECT_EQ(msg.ReadBits(3), 1);
	netadr_t got = {};
	msg.ReadNetadr(&got);
	EXPECT_EQ(got.type, NA_IP);
	EXPECT_EQ(memcmp(got.ip, adr.ip, 4), 0);
	EXPECT_EQ(got.port, 27719);
}
