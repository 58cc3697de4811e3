#ifndef NORV_TESTS_EDITORS_SUPPORT_GAMEDECLTYPES_H
#define NORV_TESTS_EDITORS_SUPPORT_GAMEDECLTYPES_H

// The declaration types the game module adds, so a test's manager numbers its types without
// gaps as the running client does (the browser walks every type number).

#include "framework/DeclManager.h"
#include "framework/DeclTable.h"

inline void zxRegisterGameDeclTypes() {
	const struct {
		const char *name;
		declType_t type;
	} types[] = { { "model", DECL_MODELDEF }, { "export", DECL_MODELEXPORT } };
	for (const auto &t : types) {
		if (declManager->GetDeclTypeFromName(t.name) == DECL_MAX_TYPES) {
			declManager->RegisterDeclType(t.name, t.type, zxDeclAllocator<zxDeclTable>);
		}
	}
}

#endif
