// Lookups through a hash index over a parallel list, against std::unordered_map, for
// integer keys and for case-insensitive names (the engine's usual pairing).

#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchSupport.h"
#include "zxlib/Str.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/StrList.h"

namespace {

// Scattered integer keys, none repeated.
std::vector<int> IntKeys(int n) {
	std::vector<int> keys;
	unsigned x = 12345u;
	for (int i = 0; i < n; i++) {
		// Unsigned arithmetic wraps at 2^32 and the seed is fixed, so both integer benchmarks look
		// up the same keys in every run.
		x = x * 1664525u + 1013904223u;
		// The low four bits are dropped because they repeat after few steps in a generator that
		// wraps at a power of two.
		keys.push_back(static_cast<int>((x >> 4) ^ static_cast<unsigned>(i)));
	}
	return keys;
}

std::vector<std::string> Names(int n) {
	std::vector<std::string> names;
	for (int i = 0; i < n; i++) {
		// 7919 and 100003 share no factor, so the names differ for n up to 100003; i = 13 gives
		// 102947 % 100003 = 2944.
		names.push_back("models/mapobjects/props/item_" + std::to_string(i * 7919 % 100003) + ".lwo");
	}
	return names;
}

void BM_HashIndexIntLookup(benchmark::State &state) {
	const int n = static_cast<int>(state.range(0));
	const std::vector<int> keys = IntKeys(n);
	zxList<int> values;
	zxHashIndex index(1024, n);
	for (int k : keys) {
		// The position Append returns is what the index stores under the key, so a hit leads
		// straight back to the list entry.
		index.Add(k, values.Append(k));
	}
	int i = 0;
	for (auto _ : state) {
		const int k = keys[i];
		int found = -1;
		// A chain may also hold positions of other keys, so the stored value is compared before a
		// hit counts; -1 ends the chain.
		for (int j = index.First(k); j != -1; j = index.Next(j)) {
			if (values[j] == k) {
				found = j;
				break;
			}
		}
		benchmark::DoNotOptimize(found);
		// Wraps with a compare, which keeps a division out of the timed loop. n must be at least
		// 1, as keys[0] is read first.
		i = i + 1 < n ? i + 1 : 0;
	}
}

void BM_UnorderedMapIntLookup(benchmark::State &state) {
	const int n = static_cast<int>(state.range(0));
	const std::vector<int> keys = IntKeys(n);
	std::unordered_map<int, int> map;
	for (int k : keys) {
		map.emplace(k, static_cast<int>(map.size()));
	}
	int i = 0;
	for (auto _ : state) {
		auto it = map.find(keys[i]);
		benchmark::DoNotOptimize(it);
		i = i + 1 < n ? i + 1 : 0;
	}
}

void BM_HashIndexNameLookup(benchmark::State &state) {
	const int n = static_cast<int>(state.range(0));
	const std::vector<std::string> names = Names(n);
	zxStrList list;
	zxHashIndex index(1024, n);
	for (const std::string &name : names) {
		// The flag must be the same here and in the lookup below, or a name would be sought under
		// another key.
		index.Add(index.GenerateKey(name.c_str(), false), list.Append(name.c_str()));
	}
	int i = 0;
	for (auto _ : state) {
		const char *name = names[i].c_str();
		int found = -1;
		// The key is made inside the timed loop because find() in the map's version hashes its
		// string there too.
		for (int j = index.First(index.GenerateKey(name, false)); j != -1; j = index.Next(j)) {
			if (list[j].Icmp(name) == 0) {
				found = j;
				break;
			}
		}
		benchmark::DoNotOptimize(found);
		i = i + 1 < n ? i + 1 : 0;
	}
}

// The baseline folds case the way the engine's names are compared.
struct LowerHash {
	size_t operator()(const std::string &s) const {
		size_t h = 0;
		for (char c : s) {
			// Strings that LowerEqual calls equal must hash alike: "Ab" and "aB" both give 97 * 31
			// + 98 = 3105.
			h = h * 31 + static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
		}
		return h;
	}
};
struct LowerEqual {
	bool operator()(const std::string &a, const std::string &b) const {
		return zxStr::Icmp(a.c_str(), b.c_str()) == 0;
	}
};

void BM_UnorderedMapNameLookup(benchmark::State &state) {
	const int n = static_cast<int>(state.range(0));
	const std::vector<std::string> names = Names(n);
	std::unordered_map<std::string, int, LowerHash, LowerEqual> map;
	for (const std::string &name : names) {
		map.emplace(name, static_cast<int>(map.size()));
	}
	int i = 0;
	for (auto _ : state) {
		auto it = map.find(names[i]);
		benchmark::DoNotOptimize(it);
		i = i + 1 < n ? i + 1 : 0;
	}
}

} // namespace

BENCHMARK(BM_HashIndexIntLookup)->Arg(256)->Arg(4096);
BENCHMARK(BM_UnorderedMapIntLookup)->Arg(256)->Arg(4096);
BENCHMARK(BM_HashIndexNameLookup)->Arg(256)->Arg(4096);
BENCHMARK(BM_UnorderedMapNameLookup)->Arg(256)->Arg(4096);
NORV_BENCH_RATIO(BM_HashIndexIntLookup, BM_UnorderedMapIntLookup);
NORV_BENCH_RATIO(BM_HashIndexNameLookup, BM_UnorderedMapNameLookup);
