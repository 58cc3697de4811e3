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
			entries[static_cast<size_t>(i)] = name;
			// Of two equal names the first keeps its slot, as a search in order finds it first.
			if (Find(name) != -1) {
				continue;
			}
			size_t s = Hash(name) & (size - 1);
			while (slots[s] != -1) {
				s = (s + 1) & (size - 1);
			}
			slots[s] = i;
		}
	}

	// The index of name in the list, or -1.
	int Find(const char *name) const { return Find(name, Hash(name)); }
	// With the name's Hash made once for several tables.
	int Find(const char *name, size_t hash) const {
		const size_t mask = slots.size() - 1;
		for (size_t s = hash & mask; slots[s] != -1; s = (s + 1) & mask) {
			const char *entry = entries[static_cast<size_t>(slots[s])];
			if ((ignoreCase ? zxStr::Icmp(entry, name) : zxStr::Cmp(entry, name)) == 0) {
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
		size_t left = length;
		uint64_t h = 0x9e3779b97f4a7c15ull ^ left;
		while (left > 0) {
			const size_t step = left < 8 ? left : 8;
			uint64_t w = 0;
			memcpy(&w, name, step);
			// Only the bytes of the name take the fold, not the zeros after its end.
			const uint64_t bytes = step == 8 ? ~0ull : (1ull << (step * 8)) - 1;
			h = (h ^ (w | (fold & bytes))) * 0xff51afd7ed558ccdull;
			h ^= h >> 32;
			name += step;
			left -= step;
		}
		return static_cast<size_t>(h);
	}

private:
	bool ignoreCase;
	std::vector<int> slots;
	std::vector<const char *> entries;
};

// The one-character text c, as text == "c" compares, without the call: the parser tests
// every token after an item or an operand against braces, commas and operators.
inline bool GUI_IsChar(const zxStr &text, char c) {
	return text.Length() == 1 && text[0] == c;
}

#endif
