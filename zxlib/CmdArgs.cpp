/*
 * Splits a command line into NUL-terminated arguments packed one after another in the object's own
 * tokenized buffer, with argv pointing at their starts. TokenizeString fills both from lexer
 * tokens, AppendArg adds one argument behind the last, and Args joins a range back into one text.
 * Because argv points into the object itself, a copy has to rebuild the pointers.
 */
#include "zxlib/CmdArgs.h"

#include <cstring>

#include "framework/CVarSystem.h"
#include "zxlib/Lexer.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"

zxCmdArgs &zxCmdArgs::operator=(const zxCmdArgs &args) {
	if (this == &args) {
		return *this;
	}
	argc = args.argc;
	memcpy(tokenized, args.tokenized, MAX_COMMAND_STRING);
	for (int i = 0; i < argc; i++) {
		// Rebased by offset: an argument 5 bytes into the source's buffer lies 5 bytes into this
		// one. Taken over unchanged, the pointer would still lead into the other object.
		argv[i] = tokenized + (args.argv[i] - args.tokenized);
	}
	return *this;
}

const char *zxCmdArgs::Args(int start, int end, bool escapeArgs) const {
	static char cmd_args[MAX_COMMAND_STRING];
	const int size = MAX_COMMAND_STRING;
	int pos = 0;

	// Appends one character while a byte for the terminator remains.
	auto put = [&](char c) {
		if (pos < size - 1) {
			cmd_args[pos++] = c;
		}
	};

	// An end beyond the list is cut to the last argument too. With a lone command word, end
	// becomes 0, below the default start of 1, and the range is empty.
	if (end < 0 || end >= argc) {
		end = argc - 1;
	}
	if (escapeArgs) {
		put('"');
	}
	if (end < start) {
		if (escapeArgs) {
			put('"');
		}
		cmd_args[pos] = '\0';
		return cmd_args;
	}
	for (int i = start; i <= end; i++) {
		if (i > start) {
			if (escapeArgs) {
				put('"');
				put(' ');
				put('"');
			} else {
				put(' ');
			}
		}
		// start may be negative; only real arguments are joined
		const char *a = Argv(i);
		for (; *a; a++) {
			if (escapeArgs && *a == '\\') {
				put('\\');
			}
			put(*a);
		}
	}
	if (escapeArgs) {
		put('"');
	}
	cmd_args[pos] = '\0';
	return cmd_args;
}

void zxCmdArgs::TokenizeString(const char *text, bool keepAsStrings, bool substituteCVars) {
	argc = 0;
	if (!text) {
		return;
	}

	zxLexer lex;
	zxToken token, number;
	lex.LoadMemory(text, static_cast<int>(strlen(text)), "zxCmdSystemLocal::TokenizeString");
	lex.SetFlags(LEXFL_NOERRORS | LEXFL_NOWARNINGS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWPATHNAMES |
				 LEXFL_NOSTRINGESCAPECHARS | LEXFL_ALLOWIPADDRESSES | (keepAsStrings ? LEXFL_ONLYSTRINGS : 0));

	int used = 0;
	while (lex.ReadToken(&token)) {
		// "-" directly before a number is the number's sign
		if (!keepAsStrings && token == "-") {
			if (lex.CheckTokenType(TOKEN_NUMBER, 0, &number)) {
				token = zxStr("-") + number;
			}
		}

		// Only a bare "$": a quoted one is the text itself (the "$" key's binding written
		// to a configuration as bind "$" "...").
		if (substituteCVars && token == "$" && token.type != TOKEN_STRING && token.type != TOKEN_LITERAL) {
			// A "$" with no name after it ends the list and adds no argument.
			if (!lex.ReadToken(&token)) {
				return;
			}
			if (zxLib::cvarSystem) {
				token = zxLib::cvarSystem->GetCVarString(token.c_str());
			} else {
				token = "<unknown>";
			}
		}

		const int len = token.Length();
		// Counts the terminator: with 2040 bytes used, 7 characters still fit and 8 do not. A
		// token is stored whole or the list ends before it.
		if (used + len + 1 > MAX_COMMAND_STRING) {
			return;
		}

		argv[argc] = tokenized + used;
		zxStr::Copynz(tokenized + used, token.c_str(), MAX_COMMAND_STRING - used);
		argc++;
		if (argc >= MAX_COMMAND_ARGS) {
			return;
		}
		used += len + 1;
	}
}

void zxCmdArgs::AppendArg(const char *text) {
	if (!text) {
		text = "";
	}
	if (!argc) {
		argc = 1;
		argv[0] = tokenized;
		zxStr::Copynz(tokenized, text, MAX_COMMAND_STRING);
		return;
	}
	if (argc >= MAX_COMMAND_ARGS) {
		return;
	}
	// The free space begins right behind the last argument's terminator, as arguments are stored
	// in argv order.
	char *start = argv[argc - 1] + strlen(argv[argc - 1]) + 1;
	const int room = MAX_COMMAND_STRING - static_cast<int>(start - tokenized);
	if (room < 1) {
		return;
	}
	argv[argc] = start;
	zxStr::Copynz(start, text, room);
	argc++;
}

const char **zxCmdArgs::GetArgs(int *_argc) {
	*_argc = argc;
	// This is the object's own array, so later changes to the list show through it.
	return const_cast<const char **>(argv);
}
