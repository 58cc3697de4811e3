#ifndef NORV_TESTS_SUPPORT_COUNTINGQGL_H
#define NORV_TESTS_SUPPORT_COUNTINGQGL_H

// A recording layer over the qgl pointers: chosen pointers are replaced by functions that
// log each call with its arguments and then call what the pointer held before, when it held
// anything. With no OpenGL context (every pointer null) the calls are only logged, so code
// that talks to OpenGL runs in plain tests and fuzz targets; glGenTextures and
// glGenBuffersARB then hand out names 1, 2, 3, ... (each its own count) and every other
// function returns zero. Under a real context the calls reach the driver as well, so a test
// can count them and read the result back.
//
// One layer is active at a time; the destructor puts every replaced pointer back.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "renderer/qgl.h"

struct qglCall_t {
	const char *name; // the OpenGL name, without the prefix
	// Every argument in order as a number: integers and enums exactly, floats as doubles,
	// pointers as their address.
	std::vector<double> args;
	// The pointer arguments again, in order, valid only during the call (see onCall).
	std::vector<const void *> pointers;

	double Arg(size_t i) const { return i < args.size() ? args[i] : -1.0; }
	int64_t Int(size_t i) const { return static_cast<int64_t>(Arg(i)); }
};

class zxCountingQgl {
public:
	zxCountingQgl();
	~zxCountingQgl();
	zxCountingQgl(const zxCountingQgl &) = delete;
	zxCountingQgl &operator=(const zxCountingQgl &) = delete;

	// Replaces the pointers of these OpenGL names (without the prefix, e.g. "glBindTexture");
	// false when a name is not a qgl pointer. Replacing one twice changes nothing.
	bool Replace(std::initializer_list<const char *> names);
	bool Replace(const char *name);
	// Replaces every qgl pointer, core and extension.
	void ReplaceAll();
	// Replaces the OpenGL 1.1 pointers only: extension pointers keep their values (null
	// without a context, as for a driver that offers none).
	void ReplaceCore();

	// Calls of one function since the last Clear.
	int Count(const char *name) const;
	std::vector<qglCall_t> Calls(const char *name) const;
	const std::vector<qglCall_t> &Log() const { return log; }
	// The names of the logged calls in order, joined by spaces.
	std::string Names() const;
	void Clear();
	// Buffer names handed out without a context (Clear keeps counting).
	unsigned int BuffersGenerated() const { return nextBufferName - 1; }

	// Called during each logged call, while the pointer arguments are valid.
	std::function<void(const qglCall_t &)> onCall;
	// Off: calls are passed through (and onCall is still called) but not kept; for long runs.
	bool keepLog = true;

	// The layer in use (null when none); the replacement functions log into it.
	static zxCountingQgl *active;
	std::vector<qglCall_t> log;
	unsigned int nextTextureName = 1;
	unsigned int nextBufferName = 1;

private:
	std::vector<std::function<void()>> restore;
	std::vector<std::string> replaced;
};

#endif
