// Bytes as "masterservers.lst", loaded as the network hub loads it; every entry and the
// look-ups by index and name must stay within the list.

#include <cstddef>
#include <cstdint>

#include "framework/async/MasterServer.h"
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
	if (size > 65536) {
		return 0;
	}
	FuzzInputAsFile("masterservers.lst", data, size);
	// a thrown error would end the run: reading the list never raises one
	{
		zxMasterServerDecl list;
		Check(list.LoadFile("masterservers.lst"));
		const int n = list.GetServerCount();
		Check(list.GetServerByIndex(-1) == nullptr && list.GetServerByIndex(n) == nullptr);
		for (int i = 0; i < n; i++) {
			zxMasterServer *entry = list.GetServerByIndex(i);
			Check(entry != nullptr);
			zxMasterServer *found = nullptr;
			Check(list.FindServer(entry->GetName().c_str(), &found) && found != nullptr);
			Check(found->GetName().Icmp(entry->GetName().c_str()) == 0);
			entry->GetAddress();
			entry->GetPorts();
		}
		list.Clear();
		Check(list.GetServerCount() == 0);
	}
	return 0;
}
