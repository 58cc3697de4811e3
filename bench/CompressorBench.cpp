// Decoding a 16 MB demo-like stream (typed records, repeated strings) with the three demo
// codecs that compress, against zlib inflating the same stream deflated at level 1. The
// formats differ, so inflate is a reference point; every decoder hands out 64 KB reads.

#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/Compressor.h"
#include "tests/support/StringFile.h"

namespace {

const size_t STREAM_SIZE = 16 << 20;
const int READ_SIZE = 65536;

// Records as a render demo holds them: a type, a time, then either a string reference
// (new strings now and then, known indices mostly) or a few floats and flags.
std::string MakeStream() {
	std::mt19937 rng(1);
	std::string s;
	s.reserve(STREAM_SIZE + 64);
	int strings = 0;
	int time = 0;
	auto put = [&s](const void *p, size_t n) { s.append(static_cast<const char *>(p), n); };
	while (s.size() < STREAM_SIZE) {
		const int type = static_cast<int>(rng() % 5);
		put(&type, 4);
		time += 16;
		put(&time, 4);
		if (type == 0) {
			if (strings < 200 && rng() % 8 == 0) {
				const int marker = -1;
				const std::string name = "models/mapobjects/item_" + std::to_string(strings++) + ".lwo";
				const int len = static_cast<int>(name.size());
				put(&marker, 4);
				put(&len, 4);
				put(name.data(), name.size());
			} else {
				const int index = strings ? static_cast<int>(rng() % strings) : 0;
				put(&index, 4);
			}
		} else {
			const float v[4] = { static_cast<float>(rng() % 512), static_cast<float>(time % 97), 1.0f, 0.0f };
			put(v, sizeof(v));
			const int flags = type == 1 ? 0 : 1 << (rng() % 4);
			put(&flags, 4);
		}
	}
	s.resize(STREAM_SIZE);
	return s;
}

const std::string &Stream() {
	static const std::string stream = MakeStream();
	return stream;
}

std::string Encode(zxCompressor *c) {
	zxStringFile sink;
	c->Init(&sink, true, 8);
	const std::string &s = Stream();
	for (size_t pos = 0; pos < s.size(); pos += READ_SIZE) {
		c->Write(s.data() + pos, static_cast<int>(std::min<size_t>(READ_SIZE, s.size() - pos)));
	}
	c->FinishCompress();
	delete c;
	return sink.data;
}

void Decode(benchmark::State &state, zxCompressor *(*alloc)()) {
	static std::string encoded[3];
	std::string &e = encoded[state.range(0)];
	if (e.empty()) {
		e = Encode(alloc());
	}
	zxCompressor *c = alloc();
	std::vector<char> out(READ_SIZE);
	zxStringFile in(e);
	for (auto _ : state) {
		in.position = 0;
		c->Init(&in, false, 8);
		size_t total = 0;
		while (total < STREAM_SIZE) {
			const int n = c->Read(out.data(), READ_SIZE);
			if (n <= 0) {
				break;
			}
			total += static_cast<size_t>(n);
		}
		benchmark::DoNotOptimize(out.data());
		if (total != STREAM_SIZE) {
			state.SkipWithError("short decode");
		}
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * STREAM_SIZE);
	state.counters["ratio%"] = 100.0 * static_cast<double>(e.size()) / STREAM_SIZE;
	delete c;
}

void BM_DecodeLZW(benchmark::State &state) { Decode(state, zxCompressor::AllocLZW); }
void BM_DecodeLZSS(benchmark::State &state) { Decode(state, zxCompressor::AllocLZSS); }
void BM_DecodeHuffman(benchmark::State &state) { Decode(state, zxCompressor::AllocHuffman); }

void BM_Inflate(benchmark::State &state) {
	static std::string deflated;
	if (deflated.empty()) {
		const std::string &s = Stream();
		uLongf size = compressBound(static_cast<uLong>(s.size()));
		deflated.resize(size);
		compress2(reinterpret_cast<Bytef *>(&deflated[0]), &size, reinterpret_cast<const Bytef *>(s.data()),
				  static_cast<uLong>(s.size()), 1);
		deflated.resize(size);
	}
	std::vector<char> out(READ_SIZE);
	for (auto _ : state) {
		z_stream z;
		memset(&z, 0, sizeof(z));
		inflateInit(&z);
		z.next_in = reinterpret_cast<Bytef *>(&deflated[0]);
		z.avail_in = static_cast<uInt>(deflated.size());
		size_t total = 0;
		int rc = Z_OK;
		while (rc == Z_OK) {
			z.next_out = reinterpret_cast<Bytef *>(out.data());
			z.avail_out = READ_SIZE;
			rc = inflate(&z, Z_NO_FLUSH);
			total += READ_SIZE - z.avail_out;
		}
		inflateEnd(&z);
		benchmark::DoNotOptimize(out.data());
		if (total != STREAM_SIZE) {
			state.SkipWithError("short inflate");
		}
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * STREAM_SIZE);
	state.counters["ratio%"] = 100.0 * static_cast<double>(deflated.size()) / STREAM_SIZE;
}

} // namespace

// The argument picks the cache slot of the encoded stream; inflate runs with the same
// arguments so that every pair gets its ratio.
BENCHMARK(BM_DecodeLZW)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLZSS)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeHuffman)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

NORV_BENCH_RATIO(BM_DecodeLZW, BM_Inflate);
NORV_BENCH_RATIO(BM_DecodeLZSS, BM_Inflate);
NORV_BENCH_RATIO(BM_DecodeHuffman, BM_Inflate);
