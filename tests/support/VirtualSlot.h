#ifndef NORV_TESTS_SUPPORT_VIRTUALSLOT_H
#define NORV_TESTS_SUPPORT_VIRTUALSLOT_H

// The virtual-table slot of a member function, for the tests of the tables the game module
// shares: a pointer to a virtual member holds the byte offset of its slot plus one (the
// Itanium C++ ABI of GCC and clang); -1 for a function that is not virtual.

#include <cstddef>
#include <cstdint>
#include <cstring>

template<class Member>
long VirtualSlot(Member member) {
	struct {
		uintptr_t ptr;
		ptrdiff_t adjust;
	} rep;
	static_assert(sizeof(member) == sizeof(rep), "a member function pointer of the Itanium ABI is two words");
	memcpy(&rep, &member, sizeof(rep));
	return rep.ptr & 1 ? static_cast<long>((rep.ptr - 1) / sizeof(void *)) : -1;
}

#endif
