#ifndef NORV_ZXLIB_STR_H
#define NORV_ZXLIB_STR_H

// The engine's string: NUL-terminated 8-bit text with a 20-byte inline buffer, growing on
// the C heap in 32-byte steps. Around it: comparisons, path editing, colour escapes, hashes,
// bounded C-string helpers, formatting and UTF-8 / Latin-1 conversion.
//
// The object layout is shared with the separately built game module: do not reorder or
// resize the data members (checked by zxStrLayout below).

#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "zxlib/Lib.h"

class zxVec4;
class zxCmdArgs;

#if defined(__GNUC__)
#define ZX_STR_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define ZX_STR_PRINTF(fmtIndex, firstArg)
#endif

const int C_COLOR_ESCAPE = '^';

enum Measure_t {
	MEASURE_SIZE = 0,
	MEASURE_BANDWIDTH
};

const int STR_ALLOC_BASE = 20;
const int STR_ALLOC_GRAN = 32;

class zxStr {
public:
	zxStr();
	zxStr(const zxStr &text);
	// A text on the heap changes hands, leaving text empty; one in the inline buffer is copied.
	zxStr(zxStr &&text) noexcept;
	zxStr(const zxStr &text, int start, int end);
	zxStr(const char *text);
	zxStr(const char *text, int start, int end);
	explicit zxStr(const bool b);
	explicit zxStr(const char c);
	explicit zxStr(const int i);
	explicit zxStr(const unsigned u);
	explicit zxStr(const float f);
	// Inline: most strings never leave the inline buffer.
	~zxStr() {
		if (data != baseBuffer) {
			FreeData();
		}
	}

	size_t Size() const { return sizeof(*this) + Allocated(); }
	// Heap bytes held; 0 while the text lives in the inline buffer.
	size_t Allocated() const { return data != baseBuffer ? (size_t)alloced : 0; }
	size_t DynamicMemoryUsed() const { return Allocated(); }
	const char *c_str() const { return data; }
	operator const char *() const { return data; }

	char operator[](int index) const { return data[index]; }
	char &operator[](int index) { return data[index]; }

	zxStr &operator=(const zxStr &text);
	zxStr &operator=(zxStr &&text) noexcept;
	zxStr &operator=(const char *text);

	friend zxStr operator+(const zxStr &a, const zxStr &b);

	zxStr &operator+=(const zxStr &a);
	zxStr &operator+=(const char *a);
	zxStr &operator+=(const float a);
	zxStr &operator+=(const char a);
	zxStr &operator+=(const int a);
	zxStr &operator+=(const unsigned a);
	zxStr &operator+=(const bool a);

	// Case-sensitive text equality (containers search lists of strings with ==).
	friend bool operator==(const zxStr &a, const zxStr &b) { return Cmp(a.data, b.data) == 0; }
	friend bool operator==(const zxStr &a, const char *b) { return b && Cmp(a.data, b) == 0; }
	friend bool operator==(const char *a, const zxStr &b) { return a && Cmp(a, b.data) == 0; }
	friend bool operator!=(const zxStr &a, const zxStr &b) { return !(a == b); }
	friend bool operator!=(const zxStr &a, const char *b) { return !(a == b); }
	friend bool operator!=(const char *a, const zxStr &b) { return !(a == b); }

	// Comparisons of this text with another
	int Cmp(const char *text) const { return Cmp(data, text); }
	int Cmpn(const char *text, int n) const { return Cmpn(data, text, n); }
	int CmpPrefix(const char *text) const { return Cmpn(data, text, (int)strlen(text)); }
	int Icmp(const char *text) const { return Icmp(data, text); }
	int Icmpn(const char *text, int n) const { return Icmpn(data, text, n); }
	int IcmpPrefix(const char *text) const { return Icmpn(data, text, (int)strlen(text)); }
	int IcmpNoColor(const char *text) const { return IcmpNoColor(data, text); }
	int IcmpPath(const char *text) const { return IcmpPath(data, text); }
	int IcmpnPath(const char *text, int n) const { return IcmpnPath(data, text, n); }
	int IcmpPrefixPath(const char *text) const { return IcmpnPath(data, text, (int)strlen(text)); }
	bool StartsWith(const char *prefix) const;

	int Length() const { return len; }
	void Empty() {
		EnsureAlloced(1);
		data[0] = '\0';
		len = 0;
	}
	void Clear();
	bool IsEmpty() const { return len == 0; }
	bool IsNumeric() const { return IsNumeric(data); }
	bool IsColor() const { return IsColor(data); }
	bool HasLower() const { return HasLower(data); }
	bool HasUpper() const { return HasUpper(data); }
	int LengthWithoutColors() const { return LengthWithoutColors(data); }
	zxStr &RemoveColors();
	void CapLength(int newlen);
	void Fill(const char ch, int newlen);

	void Append(const char a) {
		// A NUL would end the text early and leave len wrong.
		if (a == '\0') {
			return;
		}
		EnsureAlloced(len + 2);
		data[len] = a;
		len++;
		data[len] = '\0';
	}
	void Append(const zxStr &text);
	void Append(const char *text);
	void Append(const char *text, int count);
	void Insert(const char a, int index);
	void Insert(const char *text, int index);
	// Latin-1 aware: A-Z and 0xC0-0xDF move down by 32.
	void ToLower();
	void ToUpper();

	int Find(const char c, int start = 0, int end = -1) const { return FindChar(data, c, start, end); }
	int Find(const char *text, bool casesensitive = true, int start = 0, int end = -1) const {
		return FindText(data, text, casesensitive, start, end);
	}
	int Last(const char c) const;
	const char *Left(int count, zxStr &result) const { return Mid(0, count, result); }
	const char *Right(int count, zxStr &result) const;
	const char *Mid(int start, int count, zxStr &result) const;
	zxStr Left(int count) const;
	zxStr Right(int count) const;
	zxStr Mid(int start, int count) const;

	void StripLeading(const char c);
	void StripLeading(const char *string);
	bool StripLeadingOnce(const char *string);
	void StripTrailing(const char c);
	void StripTrailing(const char *string);
	bool StripTrailingOnce(const char *string);
	void Strip(const char c) { StripLeading(c); StripTrailing(c); }
	void Strip(const char *string) { StripLeading(string); StripTrailing(string); }
	void StripTrailingWhitespace();
	void StripLeadingWhitespace();
	zxStr &StripQuotes();
	void Replace(const char *old, const char *nw);
	void BackSlashesToSlashes();

	// File names
	int FileNameHash() const;
	zxStr &SetFileExtension(const char *extension);
	zxStr &StripFileExtension();
	zxStr &StripAbsoluteFileExtension();
	zxStr &DefaultFileExtension(const char *extension);
	zxStr &DefaultPath(const char *basepath);
	void AppendPath(const char *text);
	zxStr &StripFilename();
	zxStr &StripPath();
	void ExtractFilePath(zxStr &dest) const;
	void ExtractFileName(zxStr &dest) const;
	void ExtractFileBase(zxStr &dest) const;
	void ExtractFileExtension(zxStr &dest) const;
	bool CheckExtension(const char *ext) const { return CheckExtension(data, ext); }

	// Over plain C strings
	static int Cmp(const char *s1, const char *s2);
	static int Cmpn(const char *s1, const char *s2, int n);
	static int Icmp(const char *s1, const char *s2);
	static int Icmpn(const char *s1, const char *s2, int n);
	static int IcmpNoColor(const char *s1, const char *s2);
	static int IcmpPath(const char *s1, const char *s2);
	static int IcmpnPath(const char *s1, const char *s2, int n);
	static void Append(char *dest, int size, const char *src);
	static void Copynz(char *dest, const char *src, int destsize);
	static int snPrintf(char *dest, int size, const char *fmt, ...) ZX_STR_PRINTF(3, 4);
	static int vsnPrintf(char *dest, int size, const char *fmt, va_list argptr);
	static int FindChar(const char *str, const char c, int start = 0, int end = -1);
	static int FindText(const char *str, const char *text, bool casesensitive = true, int start = 0, int end = -1);
	static bool Filter(const char *filter, const char *name, bool casesensitive);
	static void StripMediaName(const char *name, zxStr &mediaName);
	static bool CheckExtension(const char *name, const char *ext);
	static const char *FloatArrayToString(const float *array, const int count, const int precision);

	// Hashes: callers mask the result with their power-of-two table size.
	static int Hash(const char *string);
	static int Hash(const char *string, int length);
	static int IHash(const char *string);
	static int IHash(const char *string, int length);

	// Characters
	static char ToLower(char c);
	static char ToUpper(char c);
	static char *ToLower(char *s);
	static char *ToUpper(char *s);
	static bool CharIsPrintable(int c);
	static bool CharIsLower(int c);
	static bool CharIsUpper(int c);
	static bool CharIsAlpha(int c);
	static bool CharIsNumeric(int c);
	static bool CharIsNewLine(char c);
	static bool CharIsTab(char c);
	static bool IsNumeric(const char *s);
	static bool IsColor(const char *s);
	static bool HasLower(const char *s);
	static bool HasUpper(const char *s);
	static int LengthWithoutColors(const char *s);
	static char *RemoveColors(char *s);
	static int ColorIndex(int c) { return c & 15; }
	static const zxVec4 &ColorForIndex(int i);

	void ReAllocate(int amount, bool keepold);
	void FreeData();

	int BestUnit(const char *format, float value, Measure_t measure);
	void SetUnit(const char *format, float value, int unit, Measure_t measure);

	static void InitMemory();
	static void ShutdownMemory();
	static void PurgeMemory();
	static void ShowMemoryUsage_f(const zxCmdArgs &args);

	static zxStr FormatNumber(int number);
	static zxStr Format(const char *fmt, ...) ZX_STR_PRINTF(1, 2);
	static zxStr VFormat(const char *fmt, va_list argptr);

	void EnsureAlloced(int amount, bool keepold = true) {
		if (amount > alloced) {
			ReAllocate(amount, keepold);
		}
	}

protected:
	int len;
	char *data;
	int alloced;
	char baseBuffer[STR_ALLOC_BASE];

	void Init() {
		len = 0;
		alloced = STR_ALLOC_BASE;
		data = baseBuffer;
		data[0] = '\0';
	}
	// True when p points into this string's own storage.
	bool PointsInside(const char *p) const;

	friend struct zxStrLayout;
};

// Binary layout seen by the game module.
struct zxStrLayout {
	static_assert(sizeof(zxStr) == 40, "zxStr size is part of the module boundary");
	static_assert(offsetof(zxStr, len) == 0, "zxStr::len offset");
	static_assert(offsetof(zxStr, data) == 8, "zxStr::data offset");
	static_assert(offsetof(zxStr, alloced) == 16, "zxStr::alloced offset");
	static_assert(offsetof(zxStr, baseBuffer) == 20, "zxStr::baseBuffer offset");
};

int sprintf(zxStr &string, const char *fmt, ...) ZX_STR_PRINTF(2, 3);
int vsprintf(zxStr &string, const char *fmt, va_list ap);

// Formats into the next of four rotating 16384-byte buffers; the result stays valid until
// four more calls.
const char *va(const char *fmt, ...) ZX_STR_PRINTF(1, 2);

// vsnprintf with its C99 result: the length the whole output would have.
int Q8_snprintfC99(char *dst, size_t size, const char *fmt, ...) ZX_STR_PRINTF(3, 4);
int Q8_vsnprintfC99(char *dst, size_t size, const char *fmt, va_list ap);

// UTF-8 <-> ISO-8859-1. Both return their output buffer, or null on invalid input or when
// the output does not fit.
char *Q8_UTF8toISO8859_1(const char *utf8str, char *isobuf, int isobufLen, char invalidChar);
char *Q8_ISO8859_1toUTF8(const char *isoStr, char *utf8buf, int utf8bufLen);
// n == SIZE_MAX means the whole string.
size_t Q8_UTF8CountCodepoints(const char *str, size_t n);
size_t Q8_UTF8CutOffAfterNCodepoints(char *str, size_t n);

#endif
