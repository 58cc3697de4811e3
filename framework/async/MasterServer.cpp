#include "framework/async/MasterServer.h"

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"

zxCVar net_debugMasterservers("net_debugMasterservers", "0", CVAR_BOOL | CVAR_SOUND | CVAR_NOCHEAT | CVAR_STATIC,
							  "Enable/Disable Console Debug for master server list system",
							  zxCmdSystem::ArgCompletion_Boolean);

// Dotted addresses are read as such: as numbers they would stop the lexer ("more than one
// dot in number") and lose the block.
static const int MASTER_LIST_LEXER_FLAGS = LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_NOSTRINGESCAPECHARS |
										   LEXFL_ALLOWPATHNAMES | LEXFL_ALLOWMULTICHARLITERALS |
										   LEXFL_ALLOWBACKSLASHSTRINGCONCAT | LEXFL_ALLOWIPADDRESSES;

// The remaining tokens of the current line, joined by single blanks where white space
// parted them: the lexer splits a dotted address ("127.0" ".0.1") and "a-b" into several
// tokens with nothing between them, and those must come back whole.
static zxStr RestOfLine(zxLexer &src) {
	zxStr value;
	zxToken token;
	while (src.ReadTokenOnLine(&token)) {
		if (value.Length() && token.whiteSpaceEnd_p != token.whiteSpaceStart_p) {
			value += " ";
		}
		value += token;
	}
	return value;
}

bool zxMasterServerDecl::LoadFile(const char *fileName, bool OSPath) {
	zxLexer src(MASTER_LIST_LEXER_FLAGS);
	if (!src.LoadFile(fileName, OSPath)) {
		return false;
	}
	while (!src.EndOfFile()) {
		zxMasterServer *entry = new zxMasterServer;
		if (!ReadList(src, entry)) {
			// the text ran out inside the block
			delete entry;
			break;
		}
		masterservers.Append(entry);
	}
	return true;
}

bool zxMasterServerDecl::ReadList(zxLexer &src, zxMasterServer *entry) {
	zxToken token;
	do {
		if (!src.ReadToken(&token)) {
			return false;
		}
	} while (token != "{");
	while (src.ReadToken(&token)) {
		if (token == "}") {
			return true;
		}
		if (token.Icmp("name") == 0) {
			entry->SetName(RestOfLine(src).c_str());
		} else if (token.Icmp("address") == 0) {
			entry->SetAddress(RestOfLine(src).c_str());
		} else if (token.Icmp("port") == 0) {
			entry->SetPorts(RestOfLine(src).c_str());
		}
	}
	return false;
}

bool zxMasterServerDecl::FindServer(const char *name, zxMasterServer **server) {
	for (int i = 0; i < masterservers.Num(); i++) {
		if (masterservers[i]->GetName().Icmp(name) == 0) {
			*server = masterservers[i];
			return true;
		}
	}
	return false;
}

zxMasterServer *zxMasterServerDecl::GetServerByIndex(int index) {
	if (index < 0 || index >= masterservers.Num()) {
		return nullptr;
	}
	return masterservers[index];
}

int zxMasterServerDecl::GetServerCount() {
	return masterservers.Num();
}

void zxMasterServerDecl::Clear() {
	masterservers.DeleteContents(true);
}
