#ifndef NORV_ZXLIB_CONTAINERS_PLANESET_H
#define NORV_ZXLIB_CONTAINERS_PLANESET_H

// zxPlaneSet: planes numbered without near-duplicates. Every plane is stored together with
// its opposite, so plane n ^ 1 is the opposite of plane n; buckets are eight units of
// distance wide.

#include <cmath>

#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Plane.h"

class zxPlaneSet : public zxList<zxPlane> {
public:
	void Clear() {
		zxList<zxPlane>::Clear();
		hash.Free();
	}

	int FindPlane(const zxPlane &plane, const float normalEps, const float distEps);

private:
	zxHashIndex hash;

	// Distance bucket; distances beyond any map are held to a range that cannot overflow.
	static int DistKey(float d) {
		const float f = fabsf(d) * 0.125f;
		if (!(f == f)) {
			return 0;
		}
		return f < 1048576.0f ? static_cast<int>(f) : 1048576;
	}
};

inline int zxPlaneSet::FindPlane(const zxPlane &plane, const float normalEps, const float distEps) {
	const int hashKey = DistKey(plane[3]);
	for (int border = -1; border <= 1; border++) {
		for (int i = hash.First(hashKey + border); i >= 0; i = hash.Next(i)) {
			const zxPlane &p = (*this)[i];
			if (fabsf(p[3] - plane[3]) <= distEps && fabsf(p[0] - plane[0]) <= normalEps &&
				fabsf(p[1] - plane[1]) <= normalEps && fabsf(p[2] - plane[2]) <= normalEps) {
				return i;
			}
		}
	}

	// A negative axial plane goes after its positive opposite.
	const int type = plane.Type();
	if (type >= 3 && type <= 5) {
		hash.Add(hashKey, Append(-plane));
		hash.Add(hashKey, Append(plane));
		return Num() - 1;
	}
	hash.Add(hashKey, Append(plane));
	hash.Add(hashKey, Append(-plane));
	return Num() - 2;
}

#endif
