#ifndef NORV_TESTS_EDITORS_SUPPORT_KEYVALDICT_H
#define NORV_TESTS_EDITORS_SUPPORT_KEYVALDICT_H

// Spawn arguments written inline in the editors' tests.

#include <initializer_list>
#include <utility>

#include "zxlib/Dict.h"

using KeyVals = std::initializer_list<std::pair<const char *, const char *>>;

inline zxDict Dict(KeyVals keyVals) {
	zxDict d;
	for (const auto &kv : keyVals) {
		d.Set(kv.first, kv.second);
	}
	return d;
}

#endif
