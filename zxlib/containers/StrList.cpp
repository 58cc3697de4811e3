/*
 * Supplies the default order for string lists through zxStr::Icmp.
 */
#include "zxlib/containers/StrList.h"

template<>
int zxListSortCompare<zxStr>(const zxStr *a, const zxStr *b) {
	return zxStr::Icmp(a->c_str(), b->c_str());
}
