// Map reverb tables. Input: the text of a ".reverb" file, loaded as a map's table and then
// queried and extended as the game would.

#include "fuzz/support/FuzzSound.h"
#include "sound/Reverb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	FuzzStartSound();
	FuzzSoundFile("maps/fuzz.reverb", data, size);
	zxMapReverb table;
	const int n = table.LoadMap("fuzz");
	if (n != (n < 0 ? -1 : table.Num())) {
		__builtin_trap();
	}
	for (int i = 0; i < table.Num(); i++) {
		table.GetAreaIndex(table[i].areaNum);
		table.Append(table[i].areaNum, table[i].efxName.c_str(), i % 2 == 0);
	}
	return 0;
}
