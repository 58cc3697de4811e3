#ifndef NORV_TESTS_SUPPORT_SHADOWSSWITCH_H
#define NORV_TESTS_SUPPORT_SHADOWSSWITCH_H

// The renderer's switch of shadows, registered (once a process) and on, as the client has it,
// for tools that build shadow volumes without the renderer started.

#include "framework/CVarSystem.h"
#include "renderer/RenderLocal.h"

namespace testsupport {

inline void EnableShadows() {
	static bool registered = false;
	if (!registered) {
		registered = true;
		if (!cvarSystem->IsInitialized()) {
			cvarSystem->Init();
		}
		cvarSystem->Register(&r_shadows);
	}
	r_shadows.SetInteger(1);
}

} // namespace testsupport

#endif
