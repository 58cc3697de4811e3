#ifndef NORV_ZXLIB_CONTAINERS_STRLIST_H
#define NORV_ZXLIB_CONTAINERS_STRLIST_H

// zxStrList: a list of strings, sorted case-insensitively by default or in path order.

#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

typedef zxList<zxStr> zxStrList;

// Path order: entries inside folders before plain files at the same level.
template<class type>
int zxListSortComparePaths(const type *a, const type *b);

template<>
inline int zxListSortComparePaths<zxStr>(const zxStr *a, const zxStr *b) {
	return zxStr::IcmpPath(a->c_str(), b->c_str());
}

inline void zxStrListSortPaths(zxStrList &list) {
	list.Sort(&zxListSortComparePaths<zxStr>);
}

#endif
