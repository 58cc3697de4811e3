// Null services of subsystems not built yet; see StandIns.h.

#include "framework/StandIns.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/FileSystem.h"
#include "framework/KeyInput.h"
#include "zxlib/Str.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

// [SECTION] Session

zxSession *session = nullptr;

// [SECTION] Console and edit field

zxConsole *console = nullptr;

void zxEditField::Clear() {
	cursor = 0;
	buffer[0] = '\0';
}

void zxEditField::SetCursor(int c) {
	int len = (int)strlen(buffer);
	cursor = c < 0 ? 0 : (c > len ? len : c);
}

void zxEditField::SetBuffer(const char *text) {
	Clear();
	zxStr::Copynz(buffer, text, sizeof(buffer));
	cursor = (int)strlen(buffer);
}

void zxEditField::CharEvent(int ch) {
	int len = (int)strlen(buffer);
	if (ch == 8 || ch == 127) {
		if (cursor > 0) {
			memmove(buffer + cursor - 1, buffer + cursor, len + 1 - cursor);
			cursor--;
		}
		return;
	}
	if (ch == 1) {
		cursor = 0;
		return;
	}
	if (ch == 5) {
		cursor = len;
		return;
	}
	if (ch < 32 || len >= MAX_EDIT_LINE - 1) {
		return;
	}
	memmove(buffer + cursor + 1, buffer + cursor, len + 1 - cursor);
	buffer[cursor++] = (char)ch;
}

void zxEditField::KeyDownEvent(int key) {
	int len = (int)strlen(buffer);
	switch (key) {
	case K_DEL:
		if (cursor < len) {
			memmove(buffer + cursor, buffer + cursor + 1, len - cursor);
		}
		break;
	case K_RIGHTARROW:
		if (cursor < len) {
			cursor++;
		}
		break;
	case K_LEFTARROW:
		if (cursor > 0) {
			cursor--;
		}
		break;
	case K_HOME:
		cursor = 0;
		break;
	case K_END:
		cursor = len;
		break;
	default:
		break;
	}
}

// [SECTION] Renderer

zxRenderSystem *renderSystem = nullptr;
glconfig_t glConfig;

// [SECTION] Networking

zxAsyncClient zxAsyncNetwork::client;

// [SECTION] Declarations

zxDeclManager *declManager = nullptr;

// [SECTION] File system

zxFileSystem *fileSystem = nullptr;
zxFileListing *fileListing = nullptr;

// The platform reads these two by name.
static zxCVar fs_basepath("fs_basepath", "", CVAR_SYSTEM | CVAR_INIT, "");
static zxCVar fs_debug("fs_debug", "0", CVAR_SYSTEM | CVAR_INTEGER, "");

const char *FS_BuildOSPath(const char *base, const char *game, const char *relativePath) {
	static char path[4096];
	if (game && game[0]) {
		snprintf(path, sizeof(path), "%s/%s/%s", base, game, relativePath);
	} else {
		snprintf(path, sizeof(path), "%s/%s", base, relativePath);
	}
	return path;
}

// [SECTION] Script debugger

void DebuggerServerPrint(const char *text) {
}

// [SECTION] Map compiler

dmapGlobals_t dmapGlobals;

// [SECTION] File objects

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

zxFileStandIn_Memory::zxFileStandIn_Memory(const char *name, const char *data, int length)
	: name(name), data(data), length(length), position(0) {
}

int zxFileStandIn_Memory::Read(void *buffer, int len) {
	const int n = len < length - position ? len : length - position;
	if (n <= 0) {
		return 0;
	}
	memcpy(buffer, data + position, n);
	position += n;
	return n;
}

int zxFileStandIn_Memory::Seek(long offset, fsOrigin_t origin) {
	long p = origin == FS_SEEK_CUR ? position + offset : origin == FS_SEEK_END ? length - offset : offset;
	if (p < 0 || p > length) {
		position = p < 0 ? 0 : length;
		return -1;
	}
	position = static_cast<int>(p);
	return 0;
}
