#ifndef NORV_GUI_KEYWORDTABLE_H
#define NORV_GUI_KEYWORDTABLE_H

// A fixed set of names found by hash instead of by comparing against each in turn: every
// item of a .gui file is matched against some hundred property and block names. Every
// table hashes with case folded, whatever its comparison, so that one hash of an item's
// name serves all the tables it is looked up in.

#include <cstdint>
#include <cstring>
#include <vector>

#include "zxlib/Str.h"

class zxKeywordTable {
public:
	// names[i * stride] (a byte stride over an array of records whose first member is the
	// name) for i < count; ignoreCase folds A-Z the way zxStr::Icmp does.
	zxKeywordTable(const char *const *names, int count, bool ignoreCase, size_t stride = sizeof(const char *))
		: ignoreCase(ignoreCase) {
		size_t size = 16;
		while (size < static_cast<size_t>(count) * 2) {
			size *= 2;
		}
		slots.assign(size, -1);
		entries.resize(static_cast<size_t>(count));
		for (int i = 0; i < count; i++) {
			const char *name =
				*reinterpret_cast<const char *const *>(reinterpret_cast<const char *>(names) + stride * static_cast<size_t>(i));
			const size_t length = strlen(name);
			entries[static_cast<size_t>(i)] = { name, Hash(name, length), length };
			// Of two equal names the first keeps its slot, as a search in order finds it first.
			if (Find(name) != -1) {
				continue;
			}
			size_t s = entries[static_cast<size_t>(i)].hash & (size - 1);
			while (slots[s] != -1) {
				s = (s + 1) & (size - 1);
			}
			slots[s] = i;
		}
	}

	// The index of name in the list, or -1.
	int Find(const char *name) const { return Find(name, Hash(name)); }
	// With the name's Hash made once for several tables.
	// Equal names hash equally: a slot of another hash is passed without a comparison.
	int Find(const char *name, size_t hash) const {
		const size_t mask = slots.size() - 1;
		for (size_t s = hash & mask; slots[s] != -1; s = (s + 1) & mask) {
			const entry_t &entry = entries[static_cast<size_t>(slots[s])];
			if (entry.hash == hash && (ignoreCase ? zxStr::Icmp(entry.name, name) : zxStr::Cmp(entry.name, name)) == 0) {
				return slots[s];
			}
		}
		return -1;
	}
	// Of a name whose length is known: compared eight bytes a step.
	int Find(const char *name, size_t length, size_t hash) const {
		const size_t mask = slots.size() - 1;
		for (size_t s = hash & mask; slots[s] != -1; s = (s + 1) & mask) {
			const entry_t &entry = entries[static_cast<size_t>(slots[s])];
			if (entry.hash == hash && entry.length == length &&
				(ignoreCase ? EqualFolded(entry.name, name, length) : memcmp(entry.name, name, length) == 0)) {
				return slots[s];
			}
		}
		return -1;
	}

	// Eight bytes a step. Bit 5 of every byte is set: names equal but for the case of A-Z
	// stay equal (a few others may meet, which the comparison sorts out), and so do names
	// lowered the way the window parser lowers them (192-223 as well).
	static size_t Hash(const char *name) { return Hash(name, strlen(name)); }
	// Of a name whose length is known.
	static size_t Hash(const char *name, size_t length) {
		const uint64_t fold = 0x2020202020202020ull;
		uint64_t h = 0x9e3779b97f4a7c15ull ^ length;
		for (; length >= 8; name += 8, length -= 8) {
			uint64_t w;
			memcpy(&w, name, 8);
			h = Mix(h, w | fold);
		}
		if (length > 0) {
			h = Mix(h, Tail(name, length) | (length >= 4 ? fold : 0x202020ull));
		}
		return static_cast<size_t>(h);
	}

	// n bytes of a and b equal once A-Z are lowered, as zxStr::Icmp compares.
	static bool EqualFolded(const char *a, const char *b, size_t n) {
		for (; n >= 8; a += 8, b += 8, n -= 8) {
			uint64_t wa, wb;
			memcpy(&wa, a, 8);
			memcpy(&wb, b, 8);
			if (wa != wb && Lowered(wa) != Lowered(wb)) {
				return false;
			}
		}
		if (n == 0) {
			return true;
		}
		const uint64_t ta = Tail(a, n), tb = Tail(b, n);
		return ta == tb || Lowered(ta) == Lowered(tb);
	}

private:
	static uint64_t Mix(uint64_t h, uint64_t w) {
		h = (h ^ w) * 0xff51afd7ed558ccdull;
		return h ^ (h >> 32);
	}
	// The last 1 to 7 bytes of a name as one word, read in two loads that may overlap (or
	// three bytes for a short tail): every byte is in it, and equal tails give equal words.
	static uint64_t Tail(const char *p, size_t n) {
		if (n >= 4) {
			uint32_t lo, hi;
			memcpy(&lo, p, 4);
			memcpy(&hi, p + n - 4, 4);
			return lo | static_cast<uint64_t>(hi) << 32;
		}
		const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
		return u[0] | static_cast<uint64_t>(u[n >> 1]) << 8 | static_cast<uint64_t>(u[n - 1]) << 16;
	}
	// Every byte from A to Z of w lowered; the others, those from 128 up too, kept.
	static uint64_t Lowered(uint64_t w) {
		const uint64_t high = 0x8080808080808080ull;
		const uint64_t low7 = w & ~high;
		// Bit 7 of a byte set: its low seven bits are from 'A' up, or above 'Z'.
		const uint64_t fromA = low7 + 0x3f3f3f3f3f3f3f3full;
		const uint64_t aboveZ = low7 + 0x2525252525252525ull;
		const uint64_t upper = fromA & ~aboveZ & ~w & high;
		return w | (upper >> 2);
	}
	struct entry_t {
		const char *name;
		size_t hash;
		size_t length;
	};
	bool ignoreCase;
	std::vector<int> slots;
	std::vector<entry_t> entries;
};

// The one-character text c, as text == "c" compares, without the call: the parser tests
// every token after an item or an operand against braces, commas and operators.
inline bool GUI_IsChar(const zxStr &text, char c) {
	return text.Length() == 1 && text[0] == c;
}

#endif
