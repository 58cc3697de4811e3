// Map source files: the input is read as a map; what reads is written back, and the written
// file must read again to the same entities, keys, primitives, materials and sizes. A
// written file may fail to read only where it holds a number with no finite form.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/MapFile.h"

namespace {

// A trap stops the process at once and is not a C++ exception, so a check that fails inside the
// try blocks below cannot be swallowed by their handlers.
void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

// Pairs are matched by index, so order counts: "a" then "b" against "b" then "a" fails at i = 0.
// Equal counts are required first, which keeps i in range for both dictionaries.
void CheckSameDict(const zxDict &a, const zxDict &b) {
	Check(a.GetNumKeyVals() == b.GetNumKeyVals());
	for (int i = 0; i < a.GetNumKeyVals(); i++) {
		Check(a.GetKeyVal(i)->GetKey() == b.GetKeyVal(i)->GetKey());
		Check(a.GetKeyVal(i)->GetValue() == b.GetKeyVal(i)->GetValue());
	}
}

void CheckSameMap(const zxMapFile &a, const zxMapFile &b) {
	Check(a.GetNumEntities() == b.GetNumEntities());
	for (int e = 0; e < a.GetNumEntities(); e++) {
		const zxMapEntity *ea = a.GetEntity(e), *eb = b.GetEntity(e);
		CheckSameDict(ea->epairs, eb->epairs);
		Check(ea->GetNumPrimitives() == eb->GetNumPrimitives());
		for (int p = 0; p < ea->GetNumPrimitives(); p++) {
			const zxMapPrimitive *pa = ea->GetPrimitive(p), *pb = eb->GetPrimitive(p);
			// This must hold before the static_casts below, which check nothing at run time: the
			// type of pa alone decides how pb is cast, and whatever is not a brush is taken as a
			// patch.
			Check(pa->GetType() == pb->GetType());
			CheckSameDict(pa->epairs, pb->epairs);
			if (pa->GetType() == zxMapPrimitive::TYPE_BRUSH) {
				const zxMapBrush *ba = static_cast<const zxMapBrush *>(pa);
				const zxMapBrush *bb = static_cast<const zxMapBrush *>(pb);
				Check(ba->GetNumSides() == bb->GetNumSides());
				for (int s = 0; s < ba->GetNumSides(); s++) {
					Check(strcmp(ba->GetSide(s)->GetMaterial(), bb->GetSide(s)->GetMaterial()) == 0);
					zxVec4 v[2];
					ba->GetSide(s)->GetTextureVectors(v);
				}
			} else {
				const zxMapPatch *ma = static_cast<const zxMapPatch *>(pa);
				const zxMapPatch *mb = static_cast<const zxMapPatch *>(pb);
				Check(strcmp(ma->GetMaterial(), mb->GetMaterial()) == 0);
				Check(ma->GetWidth() == mb->GetWidth() && ma->GetHeight() == mb->GetHeight());
				Check(ma->GetHorzSubdivisions() == mb->GetHorzSubdivisions());
				Check(ma->GetVertSubdivisions() == mb->GetVertSubdivisions());
				Check(ma->GetExplicitlySubdivided() == mb->GetExplicitlySubdivided());
			}
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	zxTestFileSystem *fs = &FuzzInputAsFile("in/fuzz.map", data, size);

	zxMapFile map;
	try {
		// A refusal that throws ends the run quietly, but a Parse that returns false traps.
		Check(map.Parse("in/fuzz.map", true));
	} catch (const zxException &) {
		return 0;
	}
	map.FindEntity("x");
	map.GetGeometryCRC();

	// Name and extension are passed apart here; the file is read back as "out/fuzz.map".
	Check(map.Write("out/fuzz", "map"));
	zxMapFile back;
	try {
		Check(back.Parse("out/fuzz.map", true));
	} catch (const zxException &) {
		const std::string written = fs->DiskFile("out/fuzz.map");
		Check(written.find("inf") != std::string::npos || written.find("nan") != std::string::npos);
		return 0;
	}
	// Must come before the removals below, which change the map being compared.
	CheckSameMap(map, back);

	map.RemovePrimitiveData();
	map.RemoveEntities("worldspawn");
	return 0;
}
