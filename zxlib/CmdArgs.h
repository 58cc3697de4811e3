#ifndef NORV_ZXLIB_CMDARGS_H
#define NORV_ZXLIB_CMDARGS_H

// One command line split into arguments. The arguments live in a fixed buffer inside the
// object, so a list is a plain value: copying it never allocates.
//
// The object layout is shared with the separately built game module: do not reorder or
// resize the data members (checked by zxCmdArgsLayout below).

#include <cstddef>

struct zxCmdArgsLayout;

class zxCmdArgs {
public:
	static const int MAX_COMMAND_ARGS = 256;
	static const int MAX_COMMAND_STRING = 2048;

	zxCmdArgs() { argc = 0; }
	zxCmdArgs(const char *text, bool keepAsStrings) {
		argc = 0;
		TokenizeString(text, keepAsStrings);
	}
	zxCmdArgs(const zxCmdArgs &args) {
		argc = 0;
		*this = args;
	}

	zxCmdArgs &operator=(const zxCmdArgs &args);

	int Argc() const { return argc; }
	// The empty text outside 0..argc-1.
	const char *Argv(int arg) const { return (arg >= 0 && arg < argc) ? argv[arg] : ""; }
	// Arguments start..end (end < 0: to the last) joined by blanks, or each in quotes with
	// backslashes doubled when escapeArgs. One static buffer for all lists: the result
	// lasts until the next call. Text that does not fit is cut.
	const char *Args(int start = 1, int end = -1, bool escapeArgs = false) const;

	// Replaces the arguments with those of the text. substituteCVars false leaves "$name"
	// as two plain arguments: text from another machine must never be expanded with the
	// values of local configuration variables.
	void TokenizeString(const char *text, bool keepAsStrings, bool substituteCVars = true);
	// Ignored when the list is full (256 arguments or no byte left in the buffer).
	void AppendArg(const char *text);
	void Clear() { argc = 0; }
	const char **GetArgs(int *argc);

private:
	int argc;
	char *argv[MAX_COMMAND_ARGS];
	char tokenized[MAX_COMMAND_STRING];

	friend struct zxCmdArgsLayout;
};

// Binary layout seen by the game module.
struct zxCmdArgsLayout {
	static_assert(sizeof(zxCmdArgs) == 4104, "zxCmdArgs size is part of the module boundary");
	static_assert(offsetof(zxCmdArgs, argc) == 0, "zxCmdArgs::argc offset");
	static_assert(offsetof(zxCmdArgs, argv) == 8, "zxCmdArgs::argv offset");
	static_assert(offsetof(zxCmdArgs, tokenized) == 2056, "zxCmdArgs::tokenized offset");
};

#endif
