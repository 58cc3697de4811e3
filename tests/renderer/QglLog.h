#ifndef NORV_TESTS_RENDERER_QGLLOG_H
#define NORV_TESTS_RENDERER_QGLLOG_H

// A counting OpenGL for headless renderer tests: every qgl pointer, core and extension,
// becomes a function that records its name and numeric arguments and returns zero.
// glGenBuffersARB and glGenTextures hand out increasing names. Tests may replace single
// pointers after Install.

#include <string>
#include <vector>

struct qglLogCall_t {
	std::string name;
	std::vector<double> args; // arithmetic arguments as numbers, pointers as 0
};

namespace QglLog {
void Install();
void Clear();
const std::vector<qglLogCall_t> &Calls();
int Count(const char *name);
// The calls of that name, in order.
std::vector<qglLogCall_t> Of(const char *name);
// Names given out by glGenBuffersARB so far.
unsigned int BuffersGenerated();
// Every call name in order, joined by spaces.
std::string Names();
} // namespace QglLog

#endif
