#ifndef NORV_GUI_KEYWORDTABLE_H
#define NORV_GUI_KEYWORDTABLE_H

// A fixed set of names found by hash instead of by comparing against each in turn: every
// item of a .gui file is matched against some hundred property and block names.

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
	int Find(const char *name) const {
		const size_t mask = slots.size() - 1;
		for (size_t s = Hash(name) & mask; slots[s] != -1; s = (s + 1) & mask) {
			const char *entry = entries[static_cast<size_t>(slots[s])];
			if ((ignoreCase ? zxStr::Icmp(entry, name) : zxStr::Cmp(entry, name)) == 0) {
				return slots[s];
			}
		}
		return -1;
	}

private:
	size_t Hash(const char *name) const {
		size_t h = 2166136261u;
		for (const char *p = name; *p != '\0'; p++) {
			int c = static_cast<signed char>(*p);
			if (ignoreCase && c >= 'A' && c <= 'Z') {
				c += 'a' - 'A';
			}
			h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
		}
		return h;
	}

	bool ignoreCase;
	std::vector<int> slots;
	std::vector<const char *> entries;
};

#endif
