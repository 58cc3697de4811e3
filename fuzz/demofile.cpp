// The demo-file reader over untrusted files: the header, string references and
// dictionaries, read through every codec, with and without preloading. A reported error
// (a bad string index, a huge dictionary) is a correct answer; a crash or a store outside
// a buffer is not.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/DemoFile.h"
#include "framework/FileSystem.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/Dict.h"
#include "zxlib/Lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool started = false;
	static zxTestFileSystem *fs = nullptr;
	FuzzInitHosts();
	if (!started) {
		started = true;
		FuzzStartCommandLayer(false, [] {
			fileSystem = nullptr;
			delete fs;
		});
		fs = new zxTestFileSystem;
		fileSystem = fs;
	}
	if (size < 1) {
		return 0;
	}
	// The first byte steers the reader: preloading, then the order of the reads.
	const int steer = data[0];
	fs->AddFile("demos/fuzz.demo", std::string(reinterpret_cast<const char *>(data + 1), size - 1));
	zxDemoFile::com_preloadDemos.SetBool((steer & 1) != 0);

	zxDemoFile demo;
	if (!demo.OpenForReading("demos/fuzz.demo")) {
		abort();
	}
	try {
		zxDict dict;
		for (int i = 0; i < 64; i++) {
			switch ((steer >> 1) + i & 3) {
			case 0:
				demo.ReadHashString();
				break;
			case 1:
				demo.ReadDict(dict);
				break;
			case 2: {
				int n;
				demo.ReadInt(n);
				break;
			}
			default: {
				zxStr s;
				demo.ReadString(s);
				break;
			}
			}
		}
	} catch (const zxException &) {
	}
	demo.Close();
	if (fs->openFiles != 0) {
		abort();
	}
	return 0;
}
