// The rule files of the map localisation: the first byte chooses the reader of
// "map_localize.cfg", of "guiparm_exclude.cfg" or of a map data file, the rest is its text.
// Each must end on any input; what it read must be what the text holds.

#include <cstddef>
#include <cstdint>

#include "framework/Localize.h"
#include "fuzz/support/FuzzHost.h"

namespace {

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size < 1 || size > 65536) {
		return 0;
	}
	const char *text = reinterpret_cast<const char *>(data + 1);
	const int length = static_cast<int>(size - 1);
	try {
		switch (data[0] % 3) {
		case 0: {
			zxMapLocalizeRules rules;
			ParseMapLocalizeData(text, length, "map_localize.cfg", rules);
			for (int i = 0; i < rules.Num(); i++) {
				const zxStr *key = nullptr;
				const zxStrList *keys = rules.GetIndex(i, &key);
				Check(keys && key);
				for (int k = 0; k < keys->Num(); k++) {
					Check((*keys)[k] != "}");
				}
			}
			break;
		}
		case 1: {
			zxStrList list;
			ParseGuiParmExcludeList(text, length, "guiparm_exclude.cfg", list);
			Check(list.Num() <= length);
			break;
		}
		default: {
			int entries = 0;
			ReadMapDataEntries(text, length, "map_data.txt", [&](const char *mapName, const zxLangDict &replaceArgs) {
				Check(mapName != nullptr);
				for (int i = 0; i < replaceArgs.GetNumKeyVals(); i++) {
					Check(replaceArgs.GetKeyVal(i)->key != "}" && replaceArgs.GetKeyVal(i)->value != "}");
				}
				entries++;
			});
			Check(entries <= length);
			break;
		}
		}
	} catch (const zxException &) {
	}
	return 0;
}
