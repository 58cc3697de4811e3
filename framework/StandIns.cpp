// Null services of subsystems not built yet; see StandIns.h.

#include "framework/StandIns.h"

zxSession *session = nullptr;
zxConsole *console = nullptr;
zxRenderSystem *renderSystem = nullptr;
zxAsyncClient zxAsyncNetwork::client;
zxDeclManager *declManager = nullptr;
zxFileListing *fileListing = nullptr;
dmapGlobals_t dmapGlobals;

void DebuggerServerPrint(const char *text) {
}

// [SECTION] File objects

#include <cctype>

#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

int zxFileStandIn::Printf(const char *fmt, ...) {
	char text[4096];
	va_list args;
	va_start(args, fmt);
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	zxStr out;
	for (const char *c = text; *c; c++) {
		if (*c == '\n') {
			out.Append('\r');
		}
		out.Append(*c);
	}
	return Write(out.c_str(), out.Length());
}

int zxFileStandIn::VPrintf(const char *fmt, va_list arg) {
	char text[4096];
	vsnprintf(text, sizeof(text), fmt, arg);
	return Write(text, static_cast<int>(strlen(text)));
}

int zxFileStandIn::ReadBool(bool &value) {
	unsigned char c = 0;
	int n = ReadUnsignedChar(c);
	value = c != 0;
	return n;
}

int zxFileStandIn::ReadString(zxStr &string) {
	int len = 0;
	ReadInt(len);
	if (len < 0 || len > (1 << 20)) {
		return 0;
	}
	string.Fill(' ', len);
	return Read(&string[0], len);
}

int zxFileStandIn::ReadVec2(zxVec2 &vec) { return Read(vec.ToFloatPtr(), 8); }
int zxFileStandIn::ReadVec3(zxVec3 &vec) { return Read(vec.ToFloatPtr(), 12); }
int zxFileStandIn::ReadVec4(zxVec4 &vec) { return Read(vec.ToFloatPtr(), 16); }
int zxFileStandIn::ReadVec6(zxVec6 &vec) { return Read(vec.ToFloatPtr(), 24); }
int zxFileStandIn::ReadMat3(zxMat3 &mat) { return Read(mat.ToFloatPtr(), 36); }

bool zxFileStandIn::ReadToken(zxStr &token) {
	token.Empty();
	char c;
	while (Read(&c, 1) == 1) {
		if (isspace(static_cast<unsigned char>(c))) {
			if (token.Length()) {
				return true;
			}
		} else {
			token.Append(c);
		}
	}
	return token.Length() != 0;
}

bool zxFileStandIn::ReadLine(zxStr &line) {
	line.Empty();
	char c;
	while (Read(&c, 1) == 1) {
		if (c == '\n') {
			return true;
		}
		if (c != '\r') {
			line.Append(c);
		}
	}
	return line.Length() != 0;
}

int zxFileStandIn::WriteBool(const bool value) { return WriteUnsignedChar(value ? 1 : 0); }

int zxFileStandIn::WriteString(const char *string) {
	int len = static_cast<int>(strlen(string));
	WriteInt(len);
	return Write(string, len);
}

int zxFileStandIn::WriteVec2(const zxVec2 &vec) { return Write(vec.ToFloatPtr(), 8); }
int zxFileStandIn::WriteVec3(const zxVec3 &vec) { return Write(vec.ToFloatPtr(), 12); }
int zxFileStandIn::WriteVec4(const zxVec4 &vec) { return Write(vec.ToFloatPtr(), 16); }
int zxFileStandIn::WriteVec6(const zxVec6 &vec) { return Write(vec.ToFloatPtr(), 24); }
int zxFileStandIn::WriteMat3(const zxMat3 &mat) { return Write(mat.ToFloatPtr(), 36); }
