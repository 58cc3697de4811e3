#ifndef NORV_ZXLIB_LIB_H
#define NORV_ZXLIB_LIB_H

// The core library's frame: host pointers filled in by the framework before zxLib::Init,
// print and error forwarders, the assertion hook, byte order, colour packing and the
// recoverable-error exception.

class zxSys;
class zxCommon;
class zxCVarSystem;
class zxFileSystem;
class zxVec3;
class zxVec4;

#if defined(__GNUC__)
#define ZX_LIB_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define ZX_LIB_PRINTF(fmtIndex, firstArg)
#endif

class zxLib {
public:
	static zxSys *sys;
	static zxCommon *common;
	static zxCVarSystem *cvarSystem;
	static zxFileSystem *fileSystem;
	static int frameNumber;

	static void Init();
	static void ShutDown();

	// Printf alone may be called before the hosts are set; it then drops the text.
	static void Printf(const char *fmt, ...) ZX_LIB_PRINTF(1, 2);
	static void PrintfIf(const bool test, const char *fmt, ...) ZX_LIB_PRINTF(2, 3);
	// The rest format into 1024 bytes (longer text is cut) and hand the result on under "%s".
	[[noreturn]] static void Error(const char *fmt, ...) ZX_LIB_PRINTF(1, 2);
	[[noreturn]] static void FatalError(const char *fmt, ...) ZX_LIB_PRINTF(1, 2);
	static void Warning(const char *fmt, ...) ZX_LIB_PRINTF(1, 2);
	static void WarningIf(const bool test, const char *fmt, ...) ZX_LIB_PRINTF(2, 3);
	static void DWarning(const char *fmt, ...) ZX_LIB_PRINTF(1, 2);
	static void DWarningIf(const bool test, const char *fmt, ...) ZX_LIB_PRINTF(2, 3);
};

// Thrown by the framework's Error for a recoverable error; the frame loop catches it.
class zxException {
public:
	char error[1024];

	zxException(const char *text = "");
};

// Prints the failed check through the platform host and raises SIGTRAP.
void AssertFailed(const char *file, int line, const char *expression);

// Checks are compiled out of optimised builds, unless the build asks for them
// (ZX_ASSERTIONS, set by the sanitizer build the tests run on).
#if defined(NDEBUG) && !defined(ZX_ASSERTIONS)
#define zxAssert(x) ((void)0)
#else
#define zxAssert(x) ((x) ? (void)0 : AssertFailed(__FILE__, __LINE__, #x))
#endif

// Byte order. Every built host is little-endian: the Little forms change nothing.
bool Swap_IsBigEndian();
short BigShort(short l);
short LittleShort(short l);
int BigInt(int l);
int LittleInt(int l);
float BigFloat(float l);
float LittleFloat(float l);
void BigRevBytes(void *bp, int elsize, int elcount);
void LittleRevBytes(void *bp, int elsize, int elcount);
void LittleBitField(void *bp, int elsize);

// Colours as 8-bit channels, x in the low byte. Negative channels give 0; values above 1
// are not clamped, only their low 8 bits are kept.
unsigned int PackColor(const zxVec4 &color);
void UnpackColor(const unsigned int color, zxVec4 &unpackedColor);
unsigned int PackColor(const zxVec3 &color);
void UnpackColor(const unsigned int color, zxVec3 &unpackedColor);

// Three bytes of src as four numbers 0..63 and back; bits 24-31 are not carried.
void SixtetsForInt(unsigned char *out, int src);
int IntForSixtets(unsigned char *in);

extern const zxVec4 colorBlack;
extern const zxVec4 colorWhite;
extern const zxVec4 colorRed;
extern const zxVec4 colorGreen;
extern const zxVec4 colorBlue;
extern const zxVec4 colorYellow;
extern const zxVec4 colorMagenta;
extern const zxVec4 colorCyan;
extern const zxVec4 colorOrange;
extern const zxVec4 colorPurple;
extern const zxVec4 colorPink;
extern const zxVec4 colorBrown;
extern const zxVec4 colorLtGrey;
extern const zxVec4 colorMdGrey;
extern const zxVec4 colorDkGrey;

#endif
