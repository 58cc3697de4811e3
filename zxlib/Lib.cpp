/*
 * Passes printf-style messages to the host behind common and supplies small conversions for byte
 * order, colours and six-bit groups. The warning and error forwarders expand their arguments into
 * a local buffer before calling the host, while Printf and PrintfIf hand over the argument list
 * itself. Every use of common or sys is preceded by a null test, so these calls work before the
 * hosts are set. The conversions keep no state and depend only on their arguments.
 */
#include "zxlib/Lib.h"

#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/Common.h"
#include "sys/Sys.h"
#include "zxlib/Str.h"
#include "zxlib/math/Vector.h"

// Null until assigned from outside this file; the forwarders below read common afresh on each
// call, so a change takes effect at the next message.
zxSys *zxLib::sys = nullptr;
zxCommon *zxLib::common = nullptr;
zxCVarSystem *zxLib::cvarSystem = nullptr;
zxFileSystem *zxLib::fileSystem = nullptr;
int zxLib::frameNumber = 0;

// constexpr constructors: these are constant-initialised, before any code runs.
const zxVec4 colorBlack(0.00f, 0.00f, 0.00f, 1.00f);
const zxVec4 colorWhite(1.00f, 1.00f, 1.00f, 1.00f);
const zxVec4 colorRed(1.00f, 0.00f, 0.00f, 1.00f);
const zxVec4 colorGreen(0.00f, 1.00f, 0.00f, 1.00f);
const zxVec4 colorBlue(0.00f, 0.00f, 1.00f, 1.00f);
const zxVec4 colorYellow(1.00f, 1.00f, 0.00f, 1.00f);
const zxVec4 colorMagenta(1.00f, 0.00f, 1.00f, 1.00f);
const zxVec4 colorCyan(0.00f, 1.00f, 1.00f, 1.00f);
const zxVec4 colorOrange(1.00f, 0.50f, 0.00f, 1.00f);
const zxVec4 colorPurple(0.60f, 0.00f, 0.60f, 1.00f);
const zxVec4 colorPink(0.73f, 0.40f, 0.48f, 1.00f);
const zxVec4 colorBrown(0.40f, 0.35f, 0.08f, 1.00f);
const zxVec4 colorLtGrey(0.75f, 0.75f, 0.75f, 1.00f);
const zxVec4 colorMdGrey(0.50f, 0.50f, 0.50f, 1.00f);
const zxVec4 colorDkGrey(0.25f, 0.25f, 0.25f, 1.00f);

// Indexed by a float's sign bit: negative channels (-0 included) pack to 0.
static const uint32_t colorMask[2] = { 255, 0 };

// Null text becomes an empty message. At most 1023 characters are copied, and since strncpy leaves
// no terminator on a longer text, the last byte is set by hand.
zxException::zxException(const char *text) {
	strncpy(error, text ? text : "", sizeof(error) - 1);
	error[sizeof(error) - 1] = '\0';
}

//
// Print and error forwarders
//

void zxLib::Printf(const char *fmt, ...) {
	if (!common) {
		return;
	}
	va_list argptr;
	va_start(argptr, fmt);
	common->VPrintf(fmt, argptr);
	va_end(argptr);
}

// The test only suppresses the output: the caller's arguments are evaluated even when it is false.
void zxLib::PrintfIf(const bool test, const char *fmt, ...) {
	if (!test || !common) {
		return;
	}
	va_list argptr;
	va_start(argptr, fmt);
	common->VPrintf(fmt, argptr);
	va_end(argptr);
}

// The finished text goes on under "%s" so a percent sign in it is not read again.
#define ZX_LIB_FORMAT(buffer)                                  \
	char buffer[1024];                                         \
	{                                                          \
		va_list argptr;                                        \
		va_start(argptr, fmt);                                 \
		zxStr::vsnPrintf(buffer, sizeof(buffer), fmt, argptr); \
		va_end(argptr);                                        \
	}

void zxLib::Error(const char *fmt, ...) {
	ZX_LIB_FORMAT(text);
	if (common) {
		common->Error("%s", text);
	}
	// Reached when there is no host or when its Error returns; a throw from it leaves before this
	// line. The function is declared noreturn, so control must not fall off the end.
	exit(1);
}

void zxLib::FatalError(const char *fmt, ...) {
	ZX_LIB_FORMAT(text);
	if (common) {
		common->FatalError("%s", text);
	}
	exit(1);
}

void zxLib::Warning(const char *fmt, ...) {
	if (!common) {
		return;
	}
	ZX_LIB_FORMAT(text);
	common->Warning("%s", text);
}

void zxLib::WarningIf(const bool test, const char *fmt, ...) {
	if (!test || !common) {
		return;
	}
	ZX_LIB_FORMAT(text);
	common->Warning("%s", text);
}

void zxLib::DWarning(const char *fmt, ...) {
	if (!common) {
		return;
	}
	ZX_LIB_FORMAT(text);
	common->DWarning("%s", text);
}

void zxLib::DWarningIf(const bool test, const char *fmt, ...) {
	if (!test || !common) {
		return;
	}
	ZX_LIB_FORMAT(text);
	common->DWarning("%s", text);
}

#undef ZX_LIB_FORMAT

void AssertFailed(const char *file, int line, const char *expression) {
	if (zxLib::sys) {
		zxLib::sys->DebugPrintf("\n\nASSERTION FAILED!\n%s(%d): '%s'\n", file, line, expression);
	}
	// Stops in an attached debugger and by default ends the process. If execution is resumed,
	// control returns to the code after the failed check.
	raise(SIGTRAP);
}

//
// Byte order
//

bool Swap_IsBigEndian() {
	return false;
}

short BigShort(short l) {
	// Unsigned, so the right shift brings in zeros and not copies of the sign. 0x1234 gives 0x12 |
	// 0x123400, and the 16-bit cast leaves 0x3412.
	const uint16_t u = (uint16_t)l;
	return (short)(uint16_t)((u >> 8) | (u << 8));
}

short LittleShort(short l) {
	return l;
}

int BigInt(int l) {
	const uint32_t u = (uint32_t)l;
	// 0x11223344 becomes 0x11 | 0x2200 | 0x330000 | 0x44000000 = 0x44332211.
	return (int)((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

int LittleInt(int l) {
	return l;
}

float BigFloat(float l) {
	int bits;
	// Copying the bytes reads the representation without breaking the aliasing rules a pointer
	// cast would.
	memcpy(&bits, &l, sizeof(bits));
	bits = BigInt(bits);
	float out;
	memcpy(&out, &bits, sizeof(out));
	return out;
}

float LittleFloat(float l) {
	return l;
}

// Reverses the bytes of each element in place, leaving the elements in order. Two-byte elements
// take a direct swap; other sizes swap from both ends inward, so an odd size keeps its middle
// byte. A count of zero or less changes nothing.
void BigRevBytes(void *bp, int elsize, int elcount) {
	unsigned char *p = (unsigned char *)bp;
	if (elsize == 2) {
		for (int i = 0; i < elcount; i++, p += 2) {
			const unsigned char c = p[0];
			p[0] = p[1];
			p[1] = c;
		}
		return;
	}
	for (int i = 0; i < elcount; i++, p += elsize) {
		unsigned char *front = p;
		unsigned char *back = p + elsize - 1;
		while (front < back) {
			const unsigned char c = *front;
			*front++ = *back;
			*back-- = c;
		}
	}
}

void LittleRevBytes(void *bp, int elsize, int elcount) {
}

void LittleBitField(void *bp, int elsize) {
}

//
// Colours
//

// One channel: c * 255 truncated, masked by the sign bit. The conversion is done by hand
// for values outside int so the result matches the hardware's (0x80000000, low byte 0)
// without undefined behaviour.
static uint32_t PackChannel(const float c) {
	uint32_t bits;
	memcpy(&bits, &c, sizeof(bits));
	const float scaled = c * 255.0f;
	uint32_t value = 0;
	// The upper bound is strict because 2^31 itself does not fit an int. NaN fails both
	// comparisons and leaves value at 0.
	if (scaled >= -2147483648.0f && scaled < 2147483648.0f) {
		value = (uint32_t)(int32_t)scaled;
	}
	// For a positive channel the mask keeps the low byte: 1.0 gives 255, 0.5 gives 127 (from
	// 127.5), and 2.0 gives 510, which wraps to 254.
	return value & colorMask[bits >> 31];
}

// colorOrange (1, 0.5, 0, 1) packs to 0xFF007FFF.
unsigned int PackColor(const zxVec4 &color) {
	const uint32_t dx = PackChannel(color.x);
	const uint32_t dy = PackChannel(color.y);
	const uint32_t dz = PackChannel(color.z);
	const uint32_t dw = PackChannel(color.w);
	return (dx << 0) | (dy << 8) | (dz << 16) | (dw << 24);
}

void UnpackColor(const unsigned int color, zxVec4 &unpackedColor) {
	const float scale = 1.0f / 255.0f;
	unpackedColor.Set(((color >> 0) & 255) * scale, ((color >> 8) & 255) * scale, ((color >> 16) & 255) * scale,
					  ((color >> 24) & 255) * scale);
}

// The top byte stays 0, so unpacking the result into a zxVec4 gives w = 0.
unsigned int PackColor(const zxVec3 &color) {
	const uint32_t dx = PackChannel(color.x);
	const uint32_t dy = PackChannel(color.y);
	const uint32_t dz = PackChannel(color.z);
	return (dx << 0) | (dy << 8) | (dz << 16);
}

void UnpackColor(const unsigned int color, zxVec3 &unpackedColor) {
	const float scale = 1.0f / 255.0f;
	unpackedColor.Set(((color >> 0) & 255) * scale, ((color >> 8) & 255) * scale, ((color >> 16) & 255) * scale);
}

//
// Six-bit packing
//

void SixtetsForInt(unsigned char *out, int src) {
	// Bytes are taken lowest first, each split from its high bits down. 0x010203 has b0 = 3, b1 =
	// 2, b2 = 1 and gives 0, 48, 8, 1.
	const uint32_t u = (uint32_t)src;
	const unsigned char b0 = (unsigned char)(u & 0xFF);
	const unsigned char b1 = (unsigned char)((u >> 8) & 0xFF);
	const unsigned char b2 = (unsigned char)((u >> 16) & 0xFF);
	out[0] = (unsigned char)(b0 >> 2);
	out[1] = (unsigned char)(((b0 & 3) << 4) | (b1 >> 4));
	out[2] = (unsigned char)(((b1 & 15) << 2) | (b2 >> 6));
	out[3] = (unsigned char)(b2 & 63);
}

// Expects four values of 0..63: in[3] enters b2 without a six-bit mask, so a larger one would mix
// with the bits from in[2]. 0, 48, 8, 1 gives back 0x010203. The top byte of the result is 0, so a
// negative int does not survive the round trip: -1 returns as 0xFFFFFF.
int IntForSixtets(unsigned char *in) {
	const uint32_t b0 = ((uint32_t)in[0] << 2 | (((uint32_t)in[1] >> 4) & 3)) & 0xFF;
	const uint32_t b1 = (((uint32_t)in[1] & 15) << 4 | (((uint32_t)in[2] >> 2) & 15)) & 0xFF;
	const uint32_t b2 = (((uint32_t)in[2] & 3) << 6 | (uint32_t)in[3]) & 0xFF;
	return (int)(b0 | (b1 << 8) | (b2 << 16));
}
