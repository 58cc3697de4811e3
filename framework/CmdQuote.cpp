// The quoting of configuration values, apart from the command system so that the game
// module, which links its own copy of the core library, reads quoted arguments the same way.

#include "framework/CmdSystem.h"

#include "zxlib/Str.h"

void zxCmdSystem::QuoteText(const char *text, zxStr &quoted) {
	quoted = "\"";
	if (!text) {
		text = "";
	}
	if (zxStr::Cmp(text, "$") == 0) {
		quoted += "\\$";
	} else {
		for (const char *p = text; *p; p++) {
			switch (*p) {
			case '\\':
				quoted += "\\\\";
				break;
			case '"':
				quoted += "\\q";
				break;
			case '\n':
				quoted += "\\n";
				break;
			case '\r':
				quoted += "\\r";
				break;
			default:
				quoted += *p;
				break;
			}
		}
	}
	quoted += "\"";
}

void zxCmdSystem::UnquoteText(const char *text, zxStr &value) {
	value.Clear();
	if (!text) {
		return;
	}
	for (const char *p = text; *p; p++) {
		if (*p == '\\') {
			char c = 0;
			switch (p[1]) {
			case '\\':
				c = '\\';
				break;
			case 'q':
				c = '"';
				break;
			case 'n':
				c = '\n';
				break;
			case 'r':
				c = '\r';
				break;
			case '$':
				c = '$';
				break;
			default:
				break;
			}
			if (c) {
				value += c;
				p++;
				continue;
			}
		}
		value += *p;
	}
}
