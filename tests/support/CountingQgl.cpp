/*
 * Swaps OpenGL function pointers for typed recorders and puts them back later. Replace looks a
 * name up in the entries table, whose Install instance saves the old pointer in that recorder's
 * statics and queues an undo step. A call through the pointer then lands in Recorder::Call, which
 * reports to the active layer and goes on to the saved pointer, or makes up a result when that was
 * null. The destructor runs the undo steps before it clears active.
 */
#include "tests/support/CountingQgl.h"

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

zxCountingQgl *zxCountingQgl::active = nullptr;

namespace {

template<typename T>
void AddArg(qglCall_t &call, T value) {
	if constexpr (std::is_pointer_v<T>) {
		// A function pointer does not convert to const void *, so only whether it was set is
		// logged, as 1 or 0. The null keeps later entries of pointers in step with the pointer
		// arguments.
		if constexpr (std::is_function_v<std::remove_pointer_t<T>>) {
			call.args.push_back(value != nullptr ? 1.0 : 0.0);
			call.pointers.push_back(nullptr);
		} else {
			const void *p = value;
			call.args.push_back(static_cast<double>(reinterpret_cast<uintptr_t>(p)));
			call.pointers.push_back(p);
		}
	} else {
		call.args.push_back(static_cast<double>(value));
	}
}

// Without a context a texture or buffer name still has to be a name.
void FakeGenNames(unsigned int zxCountingQgl::*next, GLsizei n, GLuint *names) {
	// With the counter at 1 and n = 3 this writes 1, 2, 3 and leaves 4 for the next call. A null
	// array or an n of zero or less uses up no names.
	for (GLsizei i = 0; i < n && names != nullptr; i++) {
		names[i] = zxCountingQgl::active != nullptr ? (zxCountingQgl::active->*next)++ : 0;
	}
}

// Slot is the address of the qgl pointer itself, so two functions of the same signature still get
// separate statics.
template<auto *Slot, typename Fn>
struct Recorder;

template<auto *Slot, typename R, typename... A>
struct Recorder<Slot, R (*)(A...)> {
	static inline R (*original)(A...) = nullptr;
	static inline const char *name = "";
	// The layer's count of names, for glGenTextures and glGenBuffersARB.
	static inline unsigned int zxCountingQgl::*makesNames = nullptr;

	static R Call(A... a) {
		zxCountingQgl *layer = zxCountingQgl::active;
		if (layer != nullptr) {
			qglCall_t call{ name, {}, {} };
			call.args.reserve(sizeof...(A));
			(AddArg(call, a), ...);
			// Has to come before the move below, which empties the record. The real function has
			// not run yet, so output arrays still hold their old contents.
			if (layer->onCall) {
				layer->onCall(call);
			}
			if (layer->keepLog) {
				layer->log.push_back(std::move(call));
			}
		}
		if (original != nullptr) {
			return original(a...);
		}
		// Decided at compile time, because FakeGenNames would not compile with other argument
		// lists. Functions that merely share this signature are kept out by a null makesNames.
		if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<GLsizei, GLuint *>>) {
			if (makesNames != nullptr) {
				FakeGenNames(makesNames, a...);
			}
		}
		if constexpr (!std::is_void_v<R>) {
			return R();
		}
	}
};

typedef std::vector<std::function<void()>> restoreList_t;

template<auto *Slot>
void Install(const char *name, restoreList_t &restore) {
	typedef Recorder<Slot, std::remove_reference_t<decltype(*Slot)>> recorder_t;
	const auto saved = *Slot;
	// Installing a slot twice would save Call as its own original and recurse without end; the
	// replaced list in Replace prevents that.
	recorder_t::original = saved;
	recorder_t::name = name;
	recorder_t::makesNames = strcmp(name, "glGenTextures") == 0	  ? &zxCountingQgl::nextTextureName
							 : strcmp(name, "glGenBuffersARB") == 0 ? &zxCountingQgl::nextBufferName
																	: nullptr;
	*Slot = &recorder_t::Call;
	restore.push_back([saved] {
		*Slot = saved;
		recorder_t::original = nullptr;
	});
}

struct entry_t {
	const char *name;
	void (*install)(const char *name, restoreList_t &restore);
};

// For glBindTexture this yields the name "glBindTexture" and the slot &qglBindTexture.
#define NORV_COUNTING_CORE(fn) { #fn, &Install<&q##fn> },
#define NORV_COUNTING_EXTENSION(fn, type) { #fn, &Install<&q##fn> },
// The core functions must come first: ReplaceCore takes the leading QGL_NUM_CORE_FUNCTIONS entries
// by index.
const entry_t entries[] = { NORV_QGL_CORE(NORV_COUNTING_CORE) NORV_QGL_EXTENSIONS(NORV_COUNTING_EXTENSION) };
#undef NORV_COUNTING_CORE
#undef NORV_COUNTING_EXTENSION

} // namespace

zxCountingQgl::zxCountingQgl() {
	if (active != nullptr) {
		// Two layers would restore each other's pointers in the wrong order.
		abort();
	}
	active = this;
}

zxCountingQgl::~zxCountingQgl() {
	for (auto it = restore.rbegin(); it != restore.rend(); ++it) {
		(*it)();
	}
	active = nullptr;
}

bool zxCountingQgl::Replace(const char *name) {
	for (const std::string &done : replaced) {
		if (done == name) {
			return true;
		}
	}
	for (const entry_t &e : entries) {
		if (strcmp(e.name, name) == 0) {
			e.install(e.name, restore);
			replaced.push_back(name);
			return true;
		}
	}
	return false;
}

bool zxCountingQgl::Replace(std::initializer_list<const char *> names) {
	bool all = true;
	for (const char *name : names) {
		// Replace stands before && so that an unknown name does not stop the ones after it from
		// being replaced.
		all = Replace(name) && all;
	}
	return all;
}

void zxCountingQgl::ReplaceAll() {
	for (const entry_t &e : entries) {
		Replace(e.name);
	}
}

void zxCountingQgl::ReplaceCore() {
	for (int i = 0; i < QGL_NUM_CORE_FUNCTIONS; i++) {
		Replace(entries[i].name);
	}
}

// Reads only the log, so calls made while keepLog was off are not counted.
int zxCountingQgl::Count(const char *name) const {
	int n = 0;
	for (const qglCall_t &c : log) {
		n += strcmp(c.name, name) == 0;
	}
	return n;
}

std::vector<qglCall_t> zxCountingQgl::Calls(const char *name) const {
	std::vector<qglCall_t> out;
	for (const qglCall_t &c : log) {
		if (strcmp(c.name, name) == 0) {
			out.push_back(c);
		}
	}
	return out;
}

std::string zxCountingQgl::Names() const {
	std::string out;
	for (const qglCall_t &c : log) {
		if (!out.empty()) {
			out += ' ';
		}
		out += c.name;
	}
	return out;
}

void zxCountingQgl::Clear() {
	log.clear();
}
