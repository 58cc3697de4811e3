// Game portals. Input: the bytes of a ".map" file's entity text, read by zxMapFile from the
// in-memory file system and handed to RegisterGamePortals of a world of two areas joined by
// one door, with entity classes of the portal spawn class; a reported error of the reader is
// a correct answer. Afterwards every handle past the map's portal is a game portal whose
// source and destination answer, floods skip them and freeing the world releases them: a
// crash, a read outside an array or a leak is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/RenderLocal.h"
#include "zxlib/MapFile.h"

namespace {

const char *const ROOMS = "mapProcFile003\ninterAreaPortals { 2 1\n"
						  "4 0 1 ( 100 -50 -50 ) ( 100 50 -50 ) ( 100 50 50 ) ( 100 -50 50 )\n}\n"
						  "nodes { 2\n( 0 0 -1 200 ) 1 0\n( -1 0 0 100 ) -1 -2\n}\n"
						  "model { \"_area0\" 0 }\nmodel { \"_area1\" 0 }\n";
const char *const DEFS = "entityDef portal { \"spawnclass\" \"qvPortal\" \"size\" \"64 32 128\" }\n"
						 "entityDef box { \"spawnclass\" \"QVPORTAL\" \"mins\" \"-8 -8 0\" \"maxs\" \"8 8 16\" }\n"
						 "entityDef bare { \"spawnclass\" \"qvPortal\" }\n"
						 "entityDef target { }\n";

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzStartRenderer("materials/fuzz.mtr", "_default { { map _default } }\n");
	static bool defsRegistered = false;
	if (!defsRegistered) {
		defsRegistered = true;
		fs.AddFile("def/fuzz.def", DEFS);
		fs.AddFile("maps/rooms.proc", ROOMS);
		declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
	}
	fs.AddFile("maps/fuzz.map", std::string(reinterpret_cast<const char *>(data), size));
	zxMapFile map;
	try {
		if (!map.Parse("maps/fuzz.map", true)) {
			return 0;
		}
	} catch (const zxException &) {
		return 0; // a reported error is a correct answer
	}
	zxRenderWorldLocal *world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
	Check(world->InitFromMap("maps/rooms"));
	for (int pass = 0; pass < 2; pass++) {
		world->RegisterGamePortals(&map);
		const int all = world->NumPortals();
		Check(all >= 1 && all == 1 + world->gamePortalInfos.Num());
		for (int h = 2; h <= all; h++) {
			Check(world->IsGamePortal(h));
			world->GetGamePortalSrc(h);
			world->GetGamePortalDst(h);
		}
		Check(!world->IsGamePortal(1) && !world->IsGamePortal(all + 1));
		world->SetPortalState(1, PS_BLOCK_ALL);
		Check(!world->AreasAreConnected(0, 1, PS_BLOCK_VIEW));
		world->SetPortalState(1, PS_BLOCK_NONE);
	}
	tr.FreeRenderWorld(world);
	return 0;
}
