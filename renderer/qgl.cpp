/*
 * Expands the header's two name lists into pointer definitions, fetch code and reset code, so one
 * list entry drives all three. Core fetching stops at the first missing name, while extensions are
 * looked up one at a time. Both write to the same global pointers, which start null and return to
 * null on a clear.
 */
#include "renderer/qgl.h"

#include <cstring>

#define NORV_QGL_DEFINE_CORE(name) decltype(&::name) q##name = nullptr;
#define NORV_QGL_DEFINE_EXTENSION(name, type) type q##name = nullptr;
NORV_QGL_CORE(NORV_QGL_DEFINE_CORE)
NORV_QGL_EXTENSIONS(NORV_QGL_DEFINE_EXTENSION)
#undef NORV_QGL_DEFINE_CORE
#undef NORV_QGL_DEFINE_EXTENSION

namespace {

#define NORV_QGL_COUNT(name) +1
static_assert(0 NORV_QGL_CORE(NORV_QGL_COUNT) == QGL_NUM_CORE_FUNCTIONS, "the OpenGL 1.1 set and glBlendEquation");
#undef NORV_QGL_COUNT

template<class fn_t>
bool Fetch(qglPointerSource_t source, const char *name, fn_t &pointer) {
	pointer = reinterpret_cast<fn_t>(source(name));
	return pointer != nullptr;
}

} // namespace

const char *QGL_FetchCore(qglPointerSource_t source) {
#define NORV_QGL_FETCH_CORE(name) \
	if (!Fetch(source, #name, q##name)) { \
		return #name; \
	}
	NORV_QGL_CORE(NORV_QGL_FETCH_CORE)
#undef NORV_QGL_FETCH_CORE
	return nullptr;
}

bool QGL_FetchExtension(qglPointerSource_t source, const char *name) {
// True means the name is listed, not that the source supplied it: a null result is stored too, so
// test the pointer before calling.
#define NORV_QGL_FETCH_EXTENSION(fn, type) \
	if (std::strcmp(name, #fn) == 0) { \
		Fetch(source, #fn, q##fn); \
		return true; \
	}
	NORV_QGL_EXTENSIONS(NORV_QGL_FETCH_EXTENSION)
#undef NORV_QGL_FETCH_EXTENSION
	return false;
}

void QGL_Clear() {
#define NORV_QGL_CLEAR_CORE(name) q##name = nullptr;
#define NORV_QGL_CLEAR_EXTENSION(name, type) q##name = nullptr;
	NORV_QGL_CORE(NORV_QGL_CLEAR_CORE)
	NORV_QGL_EXTENSIONS(NORV_QGL_CLEAR_EXTENSION)
#undef NORV_QGL_CLEAR_CORE
#undef NORV_QGL_CLEAR_EXTENSION
}
