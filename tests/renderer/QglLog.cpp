/*
 * Points the qgl function pointers at stubs that append their name and arguments to one shared
 * list, which the query functions then count, filter or join. Install comes first: it fills the
 * pointers, swaps in the two name generators, restarts both counters at 1 and empties the list.
 * Clear empties the list alone, so generated names keep rising across it.
 */
#include "tests/renderer/QglLog.h"

#include <cstring>
#include <type_traits>

#include "renderer/qgl.h"

namespace {

std::vector<qglLogCall_t> calls;
unsigned int nextBuffer = 1;
unsigned int nextTexture = 1;

template<class T>
double AsNumber(T value) {
	if constexpr (std::is_arithmetic<T>::value) {
		return static_cast<double>(value);
	} else {
		return 0.0;
	}
}

template<int N, class F>
struct Stub;

template<int N, class R, class... A>
struct Stub<N, R (*)(A...)> {
	static const char *name;
	static R Call(A... a) {
		calls.push_back(qglLogCall_t{ name, { AsNumber(a)... } });
		if constexpr (!std::is_void<R>::value) {
			return R{};
		}
	}
};
template<int N, class R, class... A>
const char *Stub<N, R (*)(A...)>::name = nullptr;

void GenBuffers(GLsizei n, GLuint *names) {
	calls.push_back(qglLogCall_t{ "glGenBuffersARB", { static_cast<double>(n) } });
	for (GLsizei i = 0; i < n; i++) {
		names[i] = nextBuffer++;
	}
}

void GenTextures(GLsizei n, GLuint *names) {
	calls.push_back(qglLogCall_t{ "glGenTextures", { static_cast<double>(n) } });
	for (GLsizei i = 0; i < n; i++) {
		names[i] = nextTexture++;
	}
}

} // namespace

namespace QglLog {

void Install() {
// Two functions of the same type would share one Stub, and so one name, without the counter as a
// template argument. The first __COUNTER__ gives, say, 8 and the second 9, so the subtraction
// brings the second statement back to Stub 8, whose name was just set.
#define NORV_QGL_STUB_CORE(fn) \
	Stub<__COUNTER__, decltype(&::fn)>::name = #fn; \
	q##fn = &Stub<__COUNTER__ - 1, decltype(&::fn)>::Call;
#define NORV_QGL_STUB_EXTENSION(fn, type) \
	Stub<__COUNTER__, type>::name = #fn; \
	q##fn = &Stub<__COUNTER__ - 1, type>::Call;
	NORV_QGL_CORE(NORV_QGL_STUB_CORE)
	NORV_QGL_EXTENSIONS(NORV_QGL_STUB_EXTENSION)
#undef NORV_QGL_STUB_CORE
#undef NORV_QGL_STUB_EXTENSION
	qglGenBuffersARB = GenBuffers;
	qglGenTextures = GenTextures;
	nextBuffer = 1;
	nextTexture = 1;
	Clear();
}

void Clear() {
	calls.clear();
}

const std::vector<qglLogCall_t> &Calls() {
	return calls;
}

int Count(const char *name) {
	int n = 0;
	for (const qglLogCall_t &c : calls) {
		n += c.name == name;
	}
	return n;
}

std::vector<qglLogCall_t> Of(const char *name) {
	std::vector<qglLogCall_t> out;
	for (const qglLogCall_t &c : calls) {
		if (c.name == name) {
			out.push_back(c);
		}
	}
	return out;
}

unsigned int BuffersGenerated() {
	// The counter holds the next name to give: after three buffers it is 4, and 3 is returned.
	return nextBuffer - 1;
}

std::string Names() {
	std::string out;
	for (const qglLogCall_t &c : calls) {
		if (!out.empty()) {
			out += ' ';
		}
		out += c.name;
	}
	return out;
}

} // namespace QglLog
