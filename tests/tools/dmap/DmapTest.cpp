// The static members of the map compiler tests' fixture.

#include "tests/tools/dmap/DmapTest.h"

namespace dmaptest {

zxRemovalsFileSystem *DmapTest::fs = nullptr;
zxGame *DmapTest::module = nullptr;
zxGameEdit *DmapTest::edit = nullptr;
zxRefreshCommon DmapTest::host;

} // namespace dmaptest
