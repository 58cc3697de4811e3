/*
 * Implements a growable text string together with static helpers that work on plain C strings. A
 * string keeps its characters either in a buffer inside the object or in a heap block, and data,
 * len and alloced describe whichever is in use. Editing methods make room first, then move
 * characters, and leave len in step with the terminator. Because an argument may point into the
 * string being changed, several methods test for that and work from a copy or an offset.
 * Formatting goes through fixed-size buffers, some of them static rings shared between calls, and
 * the last part converts and measures UTF-8.
 */
#include "zxlib/Str.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "zxlib/math/Vector.h"

// [SECTION] Tables
// [SECTION] Storage
// [SECTION] Construction and assignment
// [SECTION] Comparison
// [SECTION] Characters, colours and hashes
// [SECTION] Searching and pieces
// [SECTION] Trimming and editing
// [SECTION] Paths
// [SECTION] Bounded C strings and formatting
// [SECTION] Units and numbers
// [SECTION] Character sets

//
// [SECTION] Tables
//

// constexpr constructor: constant-initialised, usable before any other code runs.
zxVec4 g_color_table[16] = {
	zxVec4(0.0f, 0.0f, 0.0f, 1.0f), // 0 black
	zxVec4(1.0f, 0.0f, 0.0f, 1.0f), // 1 red
	zxVec4(0.0f, 1.0f, 0.0f, 1.0f), // 2 green
	zxVec4(1.0f, 1.0f, 0.0f, 1.0f), // 3 yellow
	zxVec4(0.0f, 0.0f, 1.0f, 1.0f), // 4 blue
	zxVec4(0.0f, 1.0f, 1.0f, 1.0f), // 5 cyan
	zxVec4(1.0f, 0.0f, 1.0f, 1.0f), // 6 magenta
	zxVec4(1.0f, 1.0f, 1.0f, 1.0f), // 7 white
	zxVec4(0.5f, 0.5f, 0.5f, 1.0f), // 8 grey
	zxVec4(0.0f, 0.0f, 0.0f, 1.0f), zxVec4(0.0f, 0.0f, 0.0f, 1.0f), zxVec4(0.0f, 0.0f, 0.0f, 1.0f),
	zxVec4(0.0f, 0.0f, 0.0f, 1.0f), zxVec4(0.0f, 0.0f, 0.0f, 1.0f), zxVec4(0.0f, 0.0f, 0.0f, 1.0f),
	zxVec4(0.0f, 0.0f, 0.0f, 1.0f),
};

// The row is chosen by the kind of measure, 1 for bandwidth and 0 otherwise; the column is the
// power of 1024, so units[1][2] is "MB/s".
static const char *units[2][4] = {
	{ "B", "KB", "MB", "GB" },
	{ "B/s", "KB/s", "MB/s", "GB/s" },
};

// One thousands group of a printed number. FormatNumber takes the groups in table order, so gran
// has to fall from entry to entry.
struct formatList_t {
	int gran;
	int count;
};

// count is scratch space of FormatNumber
static formatList_t formatList[] = {
	{ 1000000000, 0 },
	{ 1000000, 0 },
	{ 1000, 0 },
};
static const int numFormatList = sizeof(formatList) / sizeof(formatList[0]);

// Must stay a power of two: the ring index wraps with & (RING_COUNT - 1), so after 3 comes 4 & 3 =
// 0.
static const int RING_COUNT = 4;
static const int RING_SIZE = 16384;

//
// [SECTION] Storage
//

bool zxStr::PointsInside(const char *p) const {
	// The addresses are compared as integers because ordering pointers into unrelated objects is
	// not defined by the language. The range covers the whole allocation, not just the len
	// characters in use.
	const uintptr_t a = (uintptr_t)p;
	const uintptr_t b = (uintptr_t)data;
	return a >= b && a < b + (uintptr_t)alloced;
}

// Rounds the request up to a multiple of STR_ALLOC_GRAN so that small appends don't each
// reallocate. If the granularity were 32, a request for 33 would become 64 and one for 32 would
// stay 32. The size must include the terminator, and len is left alone.
void zxStr::ReAllocate(int amount, bool keepold) {
	int newsize = amount;
	const int mod = amount % STR_ALLOC_GRAN;
	if (mod) {
		newsize = amount + STR_ALLOC_GRAN - mod;
	}
	alloced = newsize;

	// Only a heap block may go to realloc; baseBuffer is part of the object, so leaving it means a
	// fresh malloc and a copy.
	if (data && data != baseBuffer) {
		// realloc keeps the text whatever keepold says
		data = (char *)realloc(data, (size_t)alloced);
	} else {
		char *newbuffer = (char *)malloc((size_t)alloced);
		if (keepold && data) {
			memcpy(newbuffer, data, (size_t)len);
			newbuffer[len] = '\0';
		} else {
			// The old text is dropped here while len still holds its old value, so a caller
			// passing keepold as false has to set len itself.
			newbuffer[0] = '\0';
		}
		data = newbuffer;
	}
}

// Gives back the heap block, if there is one, and points data at the inline buffer. alloced and
// len still describe the old block afterwards, so callers must follow with Init or set all the
// fields.
void zxStr::FreeData() {
	if (data && data != baseBuffer) {
		free(data);
		data = baseBuffer;
	}
}

// This and the three functions after it have empty bodies: each string gets its own block from
// malloc, so there is no shared pool to set up, purge or report on.
void zxStr::InitMemory() {
}

void zxStr::ShutdownMemory() {
}

void zxStr::PurgeMemory() {
}

void zxStr::ShowMemoryUsage_f(const zxCmdArgs &args) {
}

//
// [SECTION] Construction and assignment
//

zxStr::zxStr() {
	Init();
}

zxStr::zxStr(const zxStr &text) {
	Init();
	const int l = text.Length();
	EnsureAlloced(l + 1);
	memcpy(data, text.data, (size_t)l + 1);
	len = l;
}

// Takes the characters from start up to but not including end, with both clamped to the text:
// "hello" with 1 and 3 gives "el", and with 3 and 99 gives "lo".
zxStr::zxStr(const zxStr &text, int start, int end) {
	Init();
	if (end > text.Length()) {
		end = text.Length();
	}
	if (start > end) {
		start = end;
	} else if (start < 0) {
		start = 0;
	}
	const int l = end - start;
	// Reached with a negative length only when end is negative and start is no greater: -5 and -1
	// become start 0 and length -1. The string then stays empty.
	if (l < 0) {
		return;
	}
	EnsureAlloced(l + 1);
	memcpy(data, text.data + start, (size_t)l);
	data[l] = '\0';
	len = l;
}

zxStr::zxStr(const char *text) {
	Init();
	if (text) {
		const int l = (int)strlen(text);
		EnsureAlloced(l + 1);
		memcpy(data, text, (size_t)l + 1);
		len = l;
	}
}

zxStr::zxStr(const char *text, int start, int end) {
	Init();
	if (!text) {
		return;
	}
	const int l = (int)strlen(text);
	if (end > l) {
		end = l;
	}
	if (start > end) {
		start = end;
	} else if (start < 0) {
		start = 0;
	}
	const int count = end - start;
	if (count < 0) {
		return;
	}
	EnsureAlloced(count + 1);
	memcpy(data, text + start, (size_t)count);
	data[count] = '\0';
	len = count;
}

zxStr::zxStr(const bool b) {
	Init();
	*this = b ? "true" : "false";
}

zxStr::zxStr(const char c) {
	Init();
	Append(c);
}

zxStr::zxStr(const int i) {
	Init();
	char text[64];
	snprintf(text, sizeof(text), "%d", i);
	*this = text;
}

zxStr::zxStr(const unsigned u) {
	Init();
	char text[64];
	snprintf(text, sizeof(text), "%u", u);
	*this = text;
}

// "%f", then trailing zeros and a trailing '.' go: 1.5 -> "1.5", 2.0 -> "2".
static int FloatText(char (&text)[64], const float f) {
	// "%f" prints six decimals, so a finite value has a '.' that stops the zero stripping: 100
	// goes from "100.000000" to "100." and then "100", keeping its own zeros. The largest float
	// needs about 46 characters, which fits the 64.
	int l = snprintf(text, sizeof(text), "%f", f);
	if (l < 0) {
		text[0] = '\0';
		return 0;
	}
	if (l >= (int)sizeof(text)) {
		l = (int)sizeof(text) - 1;
	}
	while (l > 0 && text[l - 1] == '0') {
		text[--l] = '\0';
	}
	if (l > 0 && text[l - 1] == '.') {
		text[--l] = '\0';
	}
	return l;
}

zxStr::zxStr(const float f) {
	Init();
	char text[64];
	FloatText(text, f);
	*this = text;
}

zxStr &zxStr::operator=(const zxStr &text) {
	if (&text == this) {
		return *this;
	}
	const int l = text.Length();
	EnsureAlloced(l + 1, false);
	memcpy(data, text.data, (size_t)l);
	data[l] = '\0';
	len = l;
	return *this;
}

// Init has to run first, because the move assignment reads data and may free what it points at.
zxStr::zxStr(zxStr &&text) noexcept {
	Init();
	*this = std::move(text);
}

// A heap block changes owner without copying. Inline text is copied instead, since its buffer
// lives inside the other object and would die with it; in that case the source keeps its text.
zxStr &zxStr::operator=(zxStr &&text) noexcept {
	if (&text == this) {
		return *this;
	}
	if (text.data == text.baseBuffer) {
		// Short enough for the inline buffer, so for whatever buffer this string has.
		memcpy(data, text.data, static_cast<size_t>(text.len) + 1);
		len = text.len;
		return *this;
	}
	FreeData();
	data = text.data;
	alloced = text.alloced;
	len = text.len;
	// The source must forget the block here, or two strings would free the same memory.
	text.Init();
	return *this;
}

// A null pointer gives an empty string. Otherwise the source is checked against this string's own
// storage before any reallocation, which could discard the characters still to be read.
zxStr &zxStr::operator=(const char *text) {
	if (!text) {
		EnsureAlloced(1, false);
		data[0] = '\0';
		len = 0;
		return *this;
	}
	if (text == data) {
		return *this;
	}
	// A pointer into our own text: move the tail forward in place.
	if ((uintptr_t)text > (uintptr_t)data && (uintptr_t)text <= (uintptr_t)(data + len)) {
		// With "abcdef" and text at data + 2, diff is 2, "cdef" moves to the front and len goes
		// from 6 to 4. Copying upwards works because the target lies below the source. A pointer
		// to the terminator itself also comes here and gives an empty string.
		const int diff = (int)(text - data);
		int i;
		for (i = 0; text[i]; i++) {
			data[i] = text[i];
		}
		data[i] = '\0';
		len -= diff;
		return *this;
	}
	const int l = (int)strlen(text);
	EnsureAlloced(l + 1, false);
	memcpy(data, text, (size_t)l + 1);
	len = l;
	return *this;
}

zxStr operator+(const zxStr &a, const zxStr &b) {
	zxStr result(a);
	result.Append(b);
	return result;
}

zxStr &zxStr::operator+=(const zxStr &a) {
	Append(a);
	return *this;
}

zxStr &zxStr::operator+=(const char *a) {
	Append(a);
	return *this;
}

zxStr &zxStr::operator+=(const float a) {
	char text[64];
	FloatText(text, a);
	Append(text);
	return *this;
}

zxStr &zxStr::operator+=(const char a) {
	Append(a);
	return *this;
}

// The digits of a number, written from the end of the buffer; its start is returned. Long
// lists append a number to every row key and row text, where printf costs more than the
// rest of the row.
static char *Decimal(unsigned int v, char *end) {
	*end = '\0';
	// The test comes last so that 0 still yields one digit. For 305 the loop writes '5', '0' and
	// '3' from right to left.
	do {
		*--end = static_cast<char>('0' + v % 10);
		v /= 10;
	} while (v != 0);
	return end;
}

zxStr &zxStr::operator+=(const int a) {
	char text[16];
	// Negating as unsigned also covers INT_MIN, whose magnitude 2147483648 does not fit an int.
	// Sign, ten digits and terminator take 12 of the 16 bytes.
	const unsigned int magnitude = a < 0 ? 0u - static_cast<unsigned int>(a) : static_cast<unsigned int>(a);
	char *start = Decimal(magnitude, text + sizeof(text) - 1);
	if (a < 0) {
		*--start = '-';
	}
	Append(start, static_cast<int>(text + sizeof(text) - 1 - start));
	return *this;
}

zxStr &zxStr::operator+=(const unsigned a) {
	char text[16];
	char *start = Decimal(a, text + sizeof(text) - 1);
	Append(start, static_cast<int>(text + sizeof(text) - 1 - start));
	return *this;
}

zxStr &zxStr::operator+=(const bool a) {
	Append(a ? "true" : "false");
	return *this;
}

void zxStr::Append(const zxStr &text) {
	// text may be *this: take its length before growing
	const int l = text.Length();
	EnsureAlloced(len + l + 1);
	// text.data is read after the growth, so a string appended to itself uses the moved buffer.
	// Only l characters are copied, which keeps source and target from overlapping in that case;
	// the terminator is written separately.
	memcpy(data + len, text.data, (size_t)l);
	len += l;
	data[len] = '\0';
}

void zxStr::Append(const char *text) {
	if (!text) {
		return;
	}
	Append(text, (int)strlen(text));
}

// count is an upper limit: at most that many characters are added, fewer if text ends sooner. Null
// text or a count of zero or less changes nothing.
void zxStr::Append(const char *text, int count) {
	if (!text || count <= 0) {
		return;
	}
	// Stop at the text's terminator: never read past it.
	int l = 0;
	// This has to be measured before any growth, while text still points at live storage.
	while (l < count && text[l]) {
		l++;
	}
	if (PointsInside(text)) {
		// growing may move our storage; keep an offset instead of the pointer
		const int offset = (int)(text - data);
		EnsureAlloced(len + l + 1);
		memmove(data + len, data + offset, (size_t)l);
	} else {
		EnsureAlloced(len + l + 1);
		memcpy(data + len, text, (size_t)l);
	}
	len += l;
	data[len] = '\0';
}

// A '\0' is refused because it would end the text early while len counted on. An index outside the
// text is clamped to the nearer end.
void zxStr::Insert(const char a, int index) {
	if (a == '\0') {
		return;
	}
	if (index < 0) {
		index = 0;
	} else if (index > len) {
		index = len;
	}
	EnsureAlloced(len + 2);
	// The extra one carries the terminator along, so none needs to be written afterwards.
	memmove(data + index + 1, data + index, (size_t)(len - index) + 1);
	data[index] = a;
	len++;
}

void zxStr::Insert(const char *text, int index) {
	if (!text) {
		return;
	}
	// Growing could move the source, and opening the gap would shift it, so text from our own
	// storage is copied out first.
	if (PointsInside(text)) {
		const zxStr copy(text);
		Insert(copy.c_str(), index);
		return;
	}
	if (index < 0) {
		index = 0;
	} else if (index > len) {
		index = len;
	}
	const int l = (int)strlen(text);
	EnsureAlloced(len + l + 1);
	memmove(data + index + l, data + index, (size_t)(len - index) + 1);
	memcpy(data + index, text, (size_t)l);
	len += l;
}

void zxStr::Clear() {
	// FreeData must come before Init: constructors run Init on raw storage, so it cannot be relied
	// on to release a block.
	FreeData();
	Init();
}

// Only ever shortens: a newlen at or beyond the current length has no effect, and the storage is
// kept.
void zxStr::CapLength(int newlen) {
	if (newlen < 0) {
		newlen = 0;
	}
	if (len <= newlen) {
		return;
	}
	data[newlen] = '\0';
	len = newlen;
}

void zxStr::Fill(const char ch, int newlen) {
	if (newlen < 0 || ch == '\0') {
		newlen = 0;
	}
	EnsureAlloced(newlen + 1);
	len = newlen;
	memset(data, ch, (size_t)len);
	data[len] = '\0';
}

//
// [SECTION] Comparison
//

static inline int Sign(int d) {
	// Callers pass a non-zero difference, so 0 needs no case of its own here.
	return d < 0 ? -1 : 1;
}

static inline int FoldAscii(int c) {
	return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

static inline int FoldPath(int c) {
	if (c == '\\') {
		return '/';
	}
	return FoldAscii(c);
}

int zxStr::Cmp(const char *s1, const char *s2) {
	int c1, c2;
	do {
		// Going through signed char makes the order the same whether plain char is signed or not.
		// Bytes from 0x80 up turn negative and sort before ASCII: 0xE9 counts as -23, below 'a' at
		// 97.
		c1 = (signed char)*s1++;
		c2 = (signed char)*s2++;
		const int d = c1 - c2;
		if (d) {
			return Sign(d);
		}
	} while (c1);
	return 0;
}

int zxStr::Cmpn(const char *s1, const char *s2, int n) {
	// A negative n turns into a huge count here, so the whole strings are compared; Icmpn answers
	// 0 for the same n.
	size_t count = (size_t)(unsigned)n;
	int c1, c2;
	if (count == 0) {
		return 0;
	}
	do {
		c1 = (signed char)*s1++;
		c2 = (signed char)*s2++;
		const int d = c1 - c2;
		if (d) {
			return Sign(d);
		}
		if (!--count) {
			return 0;
		}
	} while (c1);
	return 0;
}

int zxStr::Icmp(const char *s1, const char *s2) {
	int c1, c2;
	do {
		c1 = FoldAscii((signed char)*s1++);
		c2 = FoldAscii((signed char)*s2++);
		const int d = c1 - c2;
		if (d) {
			return Sign(d);
		}
	} while (c1);
	return 0;
}

int zxStr::Icmpn(const char *s1, const char *s2, int n) {
	if (n <= 0) {
		return 0;
	}
	int c1, c2;
	do {
		c1 = FoldAscii((signed char)*s1++);
		c2 = FoldAscii((signed char)*s2++);
		const int d = c1 - c2;
		if (d) {
			return Sign(d);
		}
		if (!--n) {
			return 0;
		}
	} while (c1);
	return 0;
}

int zxStr::IcmpNoColor(const char *s1, const char *s2) {
	int c1, c2;
	do {
		// Colour codes are skipped before each character and not just at the start, and in a loop
		// because several may follow one another. Both sides must be at a visible character or the
		// end before they are compared.
		while (IsColor(s1)) {
			s1 += 2;
		}
		while (IsColor(s2)) {
			s2 += 2;
		}
		c1 = FoldAscii((signed char)*s1++);
		c2 = FoldAscii((signed char)*s2++);
		const int d = c1 - c2;
		if (d) {
			return Sign(d);
		}
	} while (c1);
	return 0;
}

// At the first difference: an entry that continues into a folder sorts before a plain
// name at the same level; otherwise the differing characters decide.
static int PathOrder(const char *s1, const char *s2, int c1, int c2) {
	// s1 and s2 point at the differing characters
	while (*s1 && *s1 != '/' && *s1 != '\\') {
		s1++;
	}
	while (*s2 && *s2 != '/' && *s2 != '\\') {
		s2++;
	}
	// "b/x" against "a.txt" differs at the first character; the scan finds a slash in the first
	// and only the end in the second, so "b/x" sorts first although 'b' is above 'a'. When both or
	// neither have a folder ahead, the characters decide.
	if (*s1 && !*s2) {
		return -1;
	}
	if (!*s1 && *s2) {
		return 1;
	}
	return c1 < c2 ? -1 : 1;
}

// Walks both paths with letter case and slash direction folded, and hands the first difference to
// PathOrder. The unfolded pointers go along too, since PathOrder looks ahead in the original text.
int zxStr::IcmpPath(const char *s1, const char *s2) {
	for (;;) {
		const int c1 = FoldPath((signed char)*s1);
		const int c2 = FoldPath((signed char)*s2);
		if (c1 != c2) {
			return PathOrder(s1, s2, c1, c2);
		}
		if (!c1) {
			return 0;
		}
		s1++;
		s2++;
	}
}

// n limits only where a difference is looked for. Once one is found, PathOrder reads on past n to
// the next slash or the end.
int zxStr::IcmpnPath(const char *s1, const char *s2, int n) {
	for (; n > 0; n--) {
		const int c1 = FoldPath((signed char)*s1);
		const int c2 = FoldPath((signed char)*s2);
		if (c1 != c2) {
			return PathOrder(s1, s2, c1, c2);
		}
		if (!c1) {
			return 0;
		}
		s1++;
		s2++;
	}
	return 0;
}

// An empty prefix matches every string, as Cmpn over 0 characters answers 0; a null prefix matches
// none.
bool zxStr::StartsWith(const char *prefix) const {
	if (!prefix) {
		return false;
	}
	const int l = (int)strlen(prefix);
	if (len < l) {
		return false;
	}
	return Cmpn(data, prefix, l) == 0;
}

//
// [SECTION] Characters, colours and hashes
//

char zxStr::ToLower(char c) {
	// The unsigned value is needed for the range tests above 0x7F. In Latin-1, as in ASCII, small
	// letters lie 32 above their capitals: 0xC9 becomes 0xE9. The comparison functions fold ASCII
	// letters only.
	const unsigned char u = (unsigned char)c;
	if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDF)) {
		return (char)(u + 32);
	}
	return c;
}

char zxStr::ToUpper(char c) {
	const unsigned char u = (unsigned char)c;
	if ((u >= 'a' && u <= 'z') || u >= 0xE0) {
		return (char)(u - 32);
	}
	return c;
}

char *zxStr::ToLower(char *s) {
	for (char *p = s; *p; p++) {
		*p = ToLower(*p);
	}
	return s;
}

char *zxStr::ToUpper(char *s) {
	for (char *p = s; *p; p++) {
		*p = ToUpper(*p);
	}
	return s;
}

void zxStr::ToLower() {
	ToLower(data);
}

void zxStr::ToUpper() {
	ToUpper(data);
}

bool zxStr::CharIsPrintable(int c) {
	// Only the low byte of c is looked at, and 0x7F to 0xA0 is left out. CharIsNumeric, by
	// contrast, compares the full int.
	const unsigned char u = (unsigned char)c;
	return (u >= 0x20 && u <= 0x7E) || u >= 0xA1;
}

bool zxStr::CharIsLower(int c) {
	const unsigned char u = (unsigned char)c;
	return (u >= 'a' && u <= 'z') || u >= 0xE0;
}

bool zxStr::CharIsUpper(int c) {
	const unsigned char u = (unsigned char)c;
	return (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDF);
}

bool zxStr::CharIsAlpha(int c) {
	return CharIsLower(c) || CharIsUpper(c);
}

bool zxStr::CharIsNumeric(int c) {
	return c >= '0' && c <= '9';
}

bool zxStr::CharIsNewLine(char c) {
	return c == '\n' || c == '\r' || c == '\v';
}

bool zxStr::CharIsTab(char c) {
	return c == '\t';
}

// Accepts one leading '-' and at most one '.': "-1.5" passes, "1.2.3" fails at the second dot and
// "1e5" at the letter. Text without any characters passes too, as nothing in it is refused.
bool zxStr::IsNumeric(const char *s) {
	if (!s) {
		return false;
	}
	if (*s == '-') {
		s++;
	}
	bool dot = false;
	for (; *s; s++) {
		if (*s >= '0' && *s <= '9') {
			continue;
		}
		if (*s == '.' && !dot) {
			dot = true;
			continue;
		}
		return false;
	}
	return true;
}

bool zxStr::HasLower(const char *s) {
	if (!s) {
		return false;
	}
	for (; *s; s++) {
		if (*s >= 'a' && *s <= 'z') {
			return true;
		}
	}
	return false;
}

bool zxStr::HasUpper(const char *s) {
	if (!s) {
		return false;
	}
	for (; *s; s++) {
		if (*s >= 'A' && *s <= 'Z') {
			return true;
		}
	}
	return false;
}

// The check of s[1] against the terminator matters to callers: they step two characters over a
// code, and an escape at the very end would otherwise carry them past the end of the text.
bool zxStr::IsColor(const char *s) {
	return s && s[0] == C_COLOR_ESCAPE && s[1] != '\0' && s[1] != ' ';
}

int zxStr::LengthWithoutColors(const char *s) {
	if (!s) {
		return 0;
	}
	int l = 0;
	while (*s) {
		if (IsColor(s)) {
			s += 2;
			continue;
		}
		s++;
		l++;
	}
	return l;
}

// Works in place: d never gets ahead of p, so no character is overwritten before it has been read.
char *zxStr::RemoveColors(char *s) {
	char *d = s;
	for (const char *p = s; *p; p++) {
		if (IsColor(p)) {
			p++; // the loop steps over the colour character
			continue;
		}
		*d++ = *p;
	}
	*d = '\0';
	return s;
}

zxStr &zxStr::RemoveColors() {
	RemoveColors(data);
	// The static version sees only a char pointer and cannot update len, so it is measured again.
	len = (int)strlen(data);
	return *this;
}

const zxVec4 &zxStr::ColorForIndex(int i) {
	// The mask brings whatever index is given into 0 to 15: 17 becomes 1 and -1 becomes 15.
	return g_color_table[i & 15];
}

// 32-bit wrapping sums, done unsigned so the overflow is defined.
int zxStr::Hash(const char *string) {
	uint32_t hash = 0;
	for (uint32_t i = 0; string[i]; i++) {
		// Weighting by position makes order count: "ab" gives 97 * 119 + 98 * 120 = 23303, "ba"
		// gives 23302. Bytes above 0x7F are sign-extended, so the sum does not depend on the
		// signedness of char.
		hash += (uint32_t)(int)(signed char)string[i] * (i + 119);
	}
	return (int)hash;
}

int zxStr::Hash(const char *string, int length) {
	uint32_t hash = 0;
	for (int i = 0; i < length && string[i]; i++) {
		hash += (uint32_t)(int)(signed char)string[i] * (uint32_t)(i + 119);
	}
	return (int)hash;
}

// Folds letters as Icmp does, so strings that Icmp calls equal have equal hashes. The two must
// keep folding alike.
int zxStr::IHash(const char *string) {
	uint32_t hash = 0;
	for (uint32_t i = 0; string[i]; i++) {
		hash += (uint32_t)FoldAscii((signed char)string[i]) * (i + 119);
	}
	return (int)hash;
}

int zxStr::IHash(const char *string, int length) {
	uint32_t hash = 0;
	for (int i = 0; i < length && string[i]; i++) {
		hash += (uint32_t)FoldAscii((signed char)string[i]) * (uint32_t)(i + 119);
	}
	return (int)hash;
}

//
// [SECTION] Searching and pieces
//

int zxStr::FindChar(const char *str, const char c, int start, int end) {
	const int l = (int)strlen(str);
	// Unlike in FindText, end is inclusive here, so it is held to the last character instead of
	// the length.
	if (end == -1 || end > l - 1) {
		end = l - 1;
	}
	if (start < 0) {
		start = 0;
	}
	for (int i = start; i <= end; i++) {
		if (str[i] == c) {
			return i;
		}
	}
	return -1;
}

int zxStr::FindText(const char *str, const char *text, bool casesensitive, int start, int end) {
	const int l = (int)strlen(str);
	// Here end is one past the last character that a match may use, and -1 stands for the whole
	// text.
	if (end == -1 || end > l) {
		end = l;
	}
	if (start < 0) {
		start = 0;
	}
	const int l2 = (int)strlen(text);
	// Stopping at end - l2 keeps str[i + j] inside the text: for "bc" in "abcabc" from 2 the last
	// start tried is 6 - 2 = 4, which matches. An empty pattern matches at the first position
	// tried.
	for (int i = start; i <= end - l2; i++) {
		int j;
		if (casesensitive) {
			for (j = 0; text[j]; j++) {
				if (str[i + j] != text[j]) {
					break;
				}
			}
		} else {
			for (j = 0; text[j]; j++) {
				if (toupper((unsigned char)str[i + j]) != toupper((unsigned char)text[j])) {
					break;
				}
			}
		}
		if (!text[j]) {
			return i;
		}
	}
	return -1;
}

int zxStr::Last(const char c) const {
	for (int i = len - 1; i >= 0; i--) {
		if (data[i] == c) {
			return i;
		}
	}
	return -1;
}

const char *zxStr::Mid(int start, int count, zxStr &result) const {
	// Emptying result would wipe the source when both are the same string, so the work is done
	// from a copy.
	if (&result == this) {
		const zxStr copy(*this);
		return copy.Mid(start, count, result);
	}
	result.Empty();
	const int l = Length();
	// With nothing to take, result is left empty and the answer is nullptr, so callers who use the
	// pointer must allow for that.
	if (start < 0 || l == 0 || start >= l || count < 1) {
		return nullptr;
	}
	// Comparing with l - start instead of adding start and count keeps a very large count from
	// overflowing.
	if (count > l - start) {
		count = l - start;
	}
	result.Append(data + start, count);
	return result.c_str();
}

zxStr zxStr::Mid(int start, int count) const {
	zxStr result;
	Mid(start, count, result);
	return result;
}

const char *zxStr::Right(int count, zxStr &result) const {
	if (count >= Length()) {
		result = *this;
		return result.c_str();
	}
	return Mid(Length() - count, count, result);
}

zxStr zxStr::Left(int count) const {
	zxStr result;
	Mid(0, count, result);
	return result;
}

zxStr zxStr::Right(int count) const {
	zxStr result;
	Right(count, result);
	return result;
}

// Wildcards: '*' any run, '?' one character, "[set]" with ranges "a-z", "[[" a literal '['.
bool zxStr::Filter(const char *filter, const char *name, bool casesensitive) {
	zxStr buf;

	while (*filter) {
		// The literal run after '*' is gathered up to the next wildcard and searched for in the
		// rest of the name. The first occurrence is taken and not revisited.
		if (*filter == '*') {
			filter++;
			buf.Empty();
			while (*filter) {
				if (*filter == '*' || *filter == '?' || (*filter == '[' && filter[1] != '[')) {
					break;
				}
				buf += *filter;
				if (*filter == '[') {
					filter++; // "[[" is one '['
				}
				filter++;
			}
			if (buf.Length()) {
				const int index = FindText(name, buf.c_str(), casesensitive);
				if (index == -1) {
					return false;
				}
				name += index + buf.Length();
			} else if (!*filter) {
				// A '*' at the end of the filter accepts whatever is left of the name. With
				// another wildcard next, the loop goes on and that one takes its turn at the
				// current position.
				return true;
			}
		} else if (*filter == '?') {
			filter++;
			// a used-up name has no character for '?' to stand for
			if (!*name) {
				return false;
			}
			name++;
		} else if (*filter == '[') {
			if (filter[1] == '[') {
				if (*name != '[') {
					return false;
				}
				filter += 2;
				name++;
			} else {
				filter++;
				if (!*name) {
					return false;
				}
				bool found = false;
				while (*filter && !found) {
					// A ']' closes the set only if no second one follows, so "[a]]" accepts 'a' or
					// ']'.
					if (*filter == ']' && filter[1] != ']') {
						break;
					}
					// A range needs a real upper bound: in "[a-]" the ']' closes the set, so 'a'
					// and '-' count as two single characters. A doubled ']' may serve as the
					// bound.
					if (filter[1] == '-' && filter[2] && (filter[2] != ']' || filter[3] == ']')) {
						if (casesensitive) {
							const int c = (signed char)*name;
							if (c >= (signed char)filter[0] && c <= (signed char)filter[2]) {
								found = true;
							}
						} else {
							const int c = toupper((unsigned char)*name);
							if (c >= toupper((unsigned char)filter[0]) && c <= toupper((unsigned char)filter[2])) {
								found = true;
							}
						}
						filter += 3;
					} else {
						if (casesensitive) {
							if (*filter == *name) {
								found = true;
							}
						} else if (toupper((unsigned char)*filter) == toupper((unsigned char)*name)) {
							found = true;
						}
						filter++;
					}
				}
				if (!found) {
					return false;
				}
				// A hit can come before the set is used up, so the rest is skipped here up to the
				// closing ']'. A set that is never closed ends at the terminator, which must not
				// be stepped over.
				while (*filter) {
					if (*filter == ']' && filter[1] != ']') {
						break;
					}
					filter++;
				}
				if (*filter) {
					filter++;
				}
				name++;
			}
		} else {
			// A name that has run out fails here, since its terminator differs from the filter
			// character, so name never moves past its end.
			if (casesensitive) {
				if (*filter != *name) {
					return false;
				}
			} else if (toupper((unsigned char)*filter) != toupper((unsigned char)*name)) {
				return false;
			}
			filter++;
			name++;
		}
	}
	// Using up the filter is what counts as a match; characters left in the name are not looked
	// at, so "ab" accepts "abc".
	return true;
}

//
// [SECTION] Trimming and editing
//

void zxStr::StripLeading(const char c) {
	// With '\0' the scan below would match the terminator and run on past the text; for other
	// characters the terminator stops it.
	if (c == '\0') {
		return;
	}
	int n = 0;
	while (data[n] == c) {
		n++;
	}
	if (n) {
		memmove(data, data + n, (size_t)(len - n) + 1);
		len -= n;
	}
}

void zxStr::StripLeading(const char *string) {
	if (!string) {
		return;
	}
	const int l = (int)strlen(string);
	// An empty pattern matches at every position and takes nothing away, so the loop below would
	// never end.
	if (l <= 0) {
		return;
	}
	// Repeats as long as the pattern leads the text: stripping "ab" from "ababc" leaves "c".
	// StripLeadingOnce would leave "abc".
	while (len >= l && !Cmpn(data, string, l)) {
		memmove(data, data + l, (size_t)(len - l) + 1);
		len -= l;
	}
}

bool zxStr::StripLeadingOnce(const char *string) {
	if (!string) {
		return false;
	}
	const int l = (int)strlen(string);
	if (l > 0 && len >= l && !Cmpn(data, string, l)) {
		memmove(data, data + l, (size_t)(len - l) + 1);
		len -= l;
		return true;
	}
	return false;
}

void zxStr::StripTrailing(const char c) {
	while (len > 0 && data[len - 1] == c) {
		data[--len] = '\0';
	}
}

void zxStr::StripTrailing(const char *string) {
	if (!string) {
		return;
	}
	const int l = (int)strlen(string);
	if (l <= 0) {
		return;
	}
	while (len >= l && !Cmpn(string, data + len - l, l)) {
		len -= l;
		data[len] = '\0';
	}
}

bool zxStr::StripTrailingOnce(const char *string) {
	if (!string) {
		return false;
	}
	const int l = (int)strlen(string);
	if (l > 0 && len >= l && !Cmpn(string, data + len - l, l)) {
		len -= l;
		data[len] = '\0';
		return true;
	}
	return false;
}

void zxStr::StripTrailingWhitespace() {
	// The unsigned cast keeps bytes from 0x80 up from turning negative and being taken for blanks.
	// Control characters go too, whereas StripLeadingWhitespace removes only what isspace accepts.
	while (len > 0 && (unsigned char)data[len - 1] <= ' ') {
		data[--len] = '\0';
	}
}

void zxStr::StripLeadingWhitespace() {
	int n = 0;
	while (n < len && isspace((unsigned char)data[n])) {
		n++;
	}
	if (n) {
		memmove(data, data + n, (size_t)(len - n) + 1);
		len -= n;
	}
}

// Acts only on text that opens with a quote; a missing closing quote is allowed. For "abc" in
// quotes len goes 5, 4, 3. A lone quote is removed as the closing one, which leaves nothing for
// the second step.
zxStr &zxStr::StripQuotes() {
	if (len == 0 || data[0] != '\"') {
		return *this;
	}
	if (data[len - 1] == '\"') {
		data[--len] = '\0';
	}
	if (len > 0) {
		memmove(data, data + 1, (size_t)len);
		len--;
	}
	return *this;
}

void zxStr::Replace(const char *old, const char *nw) {
	if (!old || !nw) {
		return;
	}
	const int oldLen = (int)strlen(old);
	// an empty pattern has no occurrences to step over
	if (oldLen == 0) {
		return;
	}
	// Copies: old and nw may point into our own text, which is rebuilt below.
	const zxStr oldString(data);
	const zxStr oldPattern(old);
	const zxStr newText(nw);
	const int newLen = newText.Length();

	// This pass must step through the text exactly as the copying pass below, or the size would
	// not fit the result. Matches don't overlap: "aa" occurs once in "aaa".
	int count = 0;
	for (int i = 0; i <= oldString.Length() - oldLen;) {
		if (!Cmpn(oldString.data + i, oldPattern.data, oldLen)) {
			count++;
			i += oldLen;
		} else {
			i++;
		}
	}
	if (!count) {
		return;
	}

	// Replacing "a" with "xyz" in "banana" needs 6 + (3 - 1) * 3 = 12 characters; the 2 covers the
	// terminator with one to spare. The old text need not survive, as oldString holds it.
	EnsureAlloced(len + (newLen - oldLen) * count + 2, false);

	int j = 0;
	for (int i = 0; i < oldString.Length();) {
		if (i <= oldString.Length() - oldLen && !Cmpn(oldString.data + i, oldPattern.data, oldLen)) {
			memcpy(data + j, newText.data, (size_t)newLen);
			j += newLen;
			i += oldLen;
		} else {
			data[j++] = oldString.data[i++];
		}
	}
	data[j] = '\0';
	len = (int)strlen(data);
}

void zxStr::BackSlashesToSlashes() {
	for (int i = 0; i < len; i++) {
		if (data[i] == '\\') {
			data[i] = '/';
		}
	}
}

//
// [SECTION] Paths
//

// Only '/' separates components here.
int zxStr::FileNameHash() const {
	// The sum ends at the first '.', and case and slash direction are folded, so "Maps\A.txt" and
	// "maps/a.map" share a hash. The mask limits the result to 0 to 1023.
	uint32_t hash = 0;
	for (uint32_t i = 0; data[i] != '\0' && data[i] != '.'; i++) {
		int c = FoldAscii((signed char)data[i]);
		if (c == '\\') {
			c = '/';
		}
		hash += (uint32_t)c * (i + 119);
	}
	return (int)(hash & 1023);
}

// The dot is optional: "map" and ".map" both turn "a/b.txt" into "a/b.map". Null just removes the
// extension.
zxStr &zxStr::SetFileExtension(const char *extension) {
	// Stripping the extension first would cut off text that the argument may point at, hence the
	// copy.
	if (PointsInside(extension)) {
		const zxStr copy(extension);
		return SetFileExtension(copy.c_str());
	}
	StripFileExtension();
	if (!extension) {
		return *this;
	}
	if (*extension != '.') {
		Append('.');
	}
	Append(extension);
	return *this;
}

zxStr &zxStr::StripFileExtension() {
	for (int i = len - 1; i >= 0; i--) {
		// A dot before the last slash belongs to a folder, so "a.b/c" is left unchanged.
		if (data[i] == '/') {
			break;
		}
		if (data[i] == '.') {
			data[i] = '\0';
			len = i;
			break;
		}
	}
	return *this;
}

// Cuts at the first dot wherever it is, folders included: "a.b/c" becomes "a".
zxStr &zxStr::StripAbsoluteFileExtension() {
	for (int i = 0; i < len; i++) {
		if (data[i] == '.') {
			data[i] = '\0';
			len = i;
			break;
		}
	}
	return *this;
}

zxStr &zxStr::DefaultFileExtension(const char *extension) {
	if (PointsInside(extension)) {
		const zxStr copy(extension);
		return DefaultFileExtension(copy.c_str());
	}
	for (int i = len - 1; i >= 0; i--) {
		if (data[i] == '/') {
			break;
		}
		// An extension that is already there wins, and the string is returned as it was.
		if (data[i] == '.') {
			return *this;
		}
	}
	if (!extension) {
		return *this;
	}
	if (*extension != '.') {
		Append('.');
	}
	Append(extension);
	return *this;
}

// Puts basepath in front unless the text already starts at the root. No separator is added, so
// basepath has to bring its own trailing slash.
zxStr &zxStr::DefaultPath(const char *basepath) {
	if (data[0] == '/') {
		return *this;
	}
	zxStr path(basepath);
	path.Append(*this);
	*this = path;
	return *this;
}

void zxStr::AppendPath(const char *text) {
	if (!text || !text[0]) {
		return;
	}
	if (PointsInside(text)) {
		const zxStr copy(text);
		AppendPath(copy.c_str());
		return;
	}
	int pos = len;
	// The 2 leaves room for an added separator and the terminator. The buffer is written directly
	// below, so all the room must exist by now.
	EnsureAlloced(len + (int)strlen(text) + 2);
	// Exactly one slash joins the parts: "a/" and "/b" give "a/b". An empty string gets no
	// separator, so appending "/b" to it gives "b".
	if (pos && data[pos - 1] != '/') {
		data[pos++] = '/';
	}
	if (text[0] == '/') {
		text++;
	}
	for (; *text; text++) {
		data[pos++] = (*text == '\\') ? '/' : *text;
	}
	len = pos;
	data[pos] = '\0';
}

// Drops the last slash as well as the name: "a/b" becomes "a". Without a slash the scan runs down
// to 0 and the string ends up empty.
zxStr &zxStr::StripFilename() {
	int pos = len - 1;
	while (pos > 0 && data[pos] != '/') {
		pos--;
	}
	if (pos < 0) {
		pos = 0;
	}
	CapLength(pos);
	return *this;
}

zxStr &zxStr::StripPath() {
	const int pos = Last('/');
	// The assignment takes a pointer into our own text and relies on operator= moving the tail in
	// place. A slash in the last position leaves an empty string.
	if (pos >= 0) {
		*this = data + pos + 1;
	}
	return *this;
}

void zxStr::ExtractFilePath(zxStr &dest) const {
	const int pos = Last('/');
	// The slash is kept: "a/b" gives "a/". Without one, pos is -1 and the count comes to 0.
	Left(pos + 1, dest);
}

void zxStr::ExtractFileName(zxStr &dest) const {
	if (len == 0) {
		dest.Empty();
		return;
	}
	// a slash in the last place does not count
	int pos = len - 1;
	// Looking at the character before pos is what skips a final slash: for "a/b/" pos goes from 3
	// to 2 and the result is "b/".
	while (pos > 0 && data[pos - 1] != '/') {
		pos--;
	}
	Right(len - pos, dest);
}

void zxStr::ExtractFileBase(zxStr &dest) const {
	ExtractFileName(dest);
	// The first dot ends the base, while ExtractFileExtension goes by the last one: "b.c.d" has
	// base "b" and extension "d".
	const int dot = dest.Find('.');
	if (dot >= 0) {
		dest.CapLength(dot);
	}
}

void zxStr::ExtractFileExtension(zxStr &dest) const {
	// Starting at len - 2 means that a dot in the last place, with nothing after it, does not
	// start an extension.
	for (int pos = len - 2; pos >= 0; pos--) {
		if (data[pos] == '/') {
			break;
		}
		if (data[pos] == '.') {
			Right(len - pos - 1, dest);
			return;
		}
	}
	dest.Empty();
}

// Builds a lookup form of the name: lower case, forward slashes, and everything from the first dot
// cut off.
void zxStr::StripMediaName(const char *name, zxStr &mediaName) {
	if (mediaName.PointsInside(name)) {
		const zxStr copy(name);
		StripMediaName(copy.c_str(), mediaName);
		return;
	}
	mediaName.Empty();
	for (const char *p = name; *p && *p != '.'; p++) {
		if (*p == '\\') {
			mediaName.Append('/');
		} else {
			mediaName.Append((char)FoldAscii((signed char)*p));
		}
	}
}

// Case-blind suffix test over ASCII letters.
bool zxStr::CheckExtension(const char *name, const char *ext) {
	const int n = (int)strlen(name);
	const int e = (int)strlen(ext);
	if (n == 0 || e > n) {
		return false;
	}
	// ext is compared as a plain suffix, so the dot is checked only if the caller includes it. The
	// length test above keeps the pointer from falling before the name.
	return Icmp(name + n - e, ext) == 0;
}

//
// [SECTION] Bounded C strings and formatting
//

void zxStr::Copynz(char *dest, const char *src, int destsize) {
	if (!src) {
		zxLib::Warning("zxStr::Copynz: NULL src");
		return;
	}
	if (destsize < 1) {
		zxLib::Warning("zxStr::Copynz: destsize < 1");
		return;
	}
	strncpy(dest, src, (size_t)destsize - 1);
	// strncpy writes no terminator when src fills the space, so the last byte is set in every
	// case.
	dest[destsize - 1] = '\0';
}

// size is that of the whole buffer and not the room left; the space after the existing text is
// worked out here, terminator included.
void zxStr::Append(char *dest, int size, const char *src) {
	const int l1 = (int)strlen(dest);
	if (l1 >= size) {
		zxLib::Error("zxStr::Append: already overflowed");
	}
	Copynz(dest + l1, src, size - l1);
}

int zxStr::snPrintf(char *dest, int size, const char *fmt, ...) {
	if (size < 1) {
		zxLib::Warning("zxStr::snPrintf: overflow of %i in %i\n", 0, size);
		return size;
	}
	va_list argptr;
	va_start(argptr, fmt);
	int l = vsnprintf(dest, (size_t)size, fmt, argptr);
	va_end(argptr);
	dest[size - 1] = '\0';
	if (l >= 32000) {
		zxLib::Error("zxStr::snPrintf: overflowed buffer");
	}
	if (l >= size) {
		zxLib::Warning("zxStr::snPrintf: overflow of %i in %i\n", l, size);
		// A return value equal to size tells the caller that the text was cut: "hello" into 4
		// bytes stores "hel" and returns 4. vsnPrintf reports the same case as -1.
		l = size;
	}
	return l;
}

int zxStr::vsnPrintf(char *dest, int size, const char *fmt, va_list argptr) {
	if (size < 1) {
		return -1;
	}
	const int l = vsnprintf(dest, (size_t)size, fmt, argptr);
	dest[size - 1] = '\0';
	if (l < 0 || l >= size) {
		return -1;
	}
	return l;
}

int sprintf(zxStr &string, const char *fmt, ...) {
	va_list argptr;
	va_start(argptr, fmt);
	const int l = vsprintf(string, fmt, argptr);
	va_end(argptr);
	return l;
}

int vsprintf(zxStr &string, const char *fmt, va_list argptr) {
	char buffer[32000];
	const int l = zxStr::vsnPrintf(buffer, sizeof(buffer) - 1, fmt, argptr);
	buffer[sizeof(buffer) - 1] = '\0';
	// The string is assigned only after formatting is done, so the arguments may point into its
	// old text. Output that is too long is stored cut, with -1 as the answer.
	string = buffer;
	return l;
}

// The result lies in a static ring: it must not be freed, and the fourth later call overwrites it.
// Copy it to keep it longer.
const char *va(const char *fmt, ...) {
	static char string[RING_COUNT][RING_SIZE];
	static int index = 0;

	char *buf = string[index];
	index = (index + 1) & (RING_COUNT - 1);

	va_list argptr;
	va_start(argptr, fmt);
	// longer output is cut at the buffer's end
	zxStr::vsnPrintf(buf, RING_SIZE, fmt, argptr);
	va_end(argptr);
	return buf;
}

zxStr zxStr::Format(const char *fmt, ...) {
	va_list argptr;
	va_start(argptr, fmt);
	zxStr result = VFormat(fmt, argptr);
	va_end(argptr);
	return result;
}

zxStr zxStr::VFormat(const char *fmt, va_list argptr) {
	char buffer[16000];
	va_list second;
	// The first vsnprintf uses up argptr, so the second pass for long output needs its own copy of
	// the arguments.
	va_copy(second, argptr);
	zxStr result;
	const int l = vsnprintf(buffer, sizeof(buffer), fmt, argptr);
	if (l >= 0 && l < (int)sizeof(buffer)) {
		result = buffer;
	} else if (l >= (int)sizeof(buffer) && l < INT_MAX) {
		// vsnprintf has reported the full length, so the second pass gets exactly that plus a
		// terminator. l below INT_MAX keeps l + 1 from overflowing. A formatting error leaves the
		// result empty.
		result.EnsureAlloced(l + 1, false);
		vsnprintf(result.data, (size_t)l + 1, fmt, second);
		result.len = l;
	}
	va_end(second);
	return result;
}

int Q8_snprintfC99(char *dst, size_t size, const char *fmt, ...) {
	va_list argptr;
	va_start(argptr, fmt);
	const int l = vsnprintf(dst, size, fmt, argptr);
	va_end(argptr);
	// This is the length the full text would have, so a value of size or more means the output was
	// cut.
	return l;
}

int Q8_vsnprintfC99(char *dst, size_t size, const char *fmt, va_list ap) {
	return vsnprintf(dst, size, fmt, ap);
}

// Drops trailing zeros and then a '.' from the text between start and *end.
static void TrimFloat(char *text, int start, int &end) {
	while (end > start && text[end - 1] == '0') {
		text[--end] = '\0';
	}
	if (end > start && text[end - 1] == '.') {
		text[--end] = '\0';
	}
}

// Writes the values with a space between them: 1.5, 2 and 0.25 at precision 2 give "1.5 2 0.25".
// The result is in a static ring of its own and is overwritten by the fourth later call.
const char *zxStr::FloatArrayToString(const float *array, const int count, const int precision) {
	static char str[RING_COUNT][RING_SIZE];
	static int index = 0;

	char *s = str[index];
	index = (index + 1) & (RING_COUNT - 1);
	s[0] = '\0';
	if (count < 1) {
		return s;
	}

	char format[16];
	// The doubled percent sign survives as a single one, so precision 3 produces the format
	// "%.3f".
	snPrintf(format, sizeof(format), "%%.%df", precision);
	int n = snPrintf(s, RING_SIZE, format, array[0]);
	if (n < 0) {
		s[0] = '\0';
		return s;
	}
	// Without decimals there is no '.' to stop the trimming, and "10" would shrink to "1".
	if (precision > 0) {
		TrimFloat(s, 0, n);
	}
	snPrintf(format, sizeof(format), " %%.%df", precision);
	for (int i = 1; i < count && n < RING_SIZE - 1; i++) {
		const int start = n;
		const int l = snPrintf(s + n, RING_SIZE - n, format, array[i]);
		if (l < 0) {
			// Drops whatever the failed call left behind, so the values before it are still
			// returned.
			s[start] = '\0';
			break;
		}
		n += l;
		if (n > RING_SIZE - 1) {
			n = RING_SIZE - 1; // cut: snPrintf answered the whole room
		}
		if (precision > 0) {
			TrimFloat(s, start, n);
		}
	}
	return s;
}

//
// [SECTION] Units and numbers
//

int zxStr::BestUnit(const char *format, float value, Measure_t measure) {
	// Picks the largest unit whose boundary value exceeds, so a value right on a boundary stays in
	// the smaller unit: 1024 is shown in B. With "%.1f", 1536 becomes "1.5 KB". format must hold
	// one floating-point conversion.
	int unit = 1;
	if (value <= 1024.0f) {
		unit = 0;
	} else if (value <= 1048576.0f) {
		unit = 1;
		value /= 1024.0f;
	} else if (value > 1073741824.0f) {
		unit = 3;
		value /= 1073741824.0f;
	} else {
		unit = 2;
		value /= 1048576.0f;
	}
	const int m = (measure == MEASURE_BANDWIDTH) ? 1 : 0;
	sprintf(*this, format, value);
	*this += " ";
	*this += units[m][unit];
	return unit;
}

void zxStr::SetUnit(const char *format, float value, int unit, Measure_t measure) {
	if (unit < 0) {
		unit = 0;
	} else if (unit > 3) {
		unit = 3;
	}
	// The clamp above limits the shift to 30 bits, which fits an unsigned int. 3145728 with unit 2
	// is divided by 1048576 and gives 3.
	value /= (float)(1u << (10 * unit));
	const int m = (measure == MEASURE_BANDWIDTH) ? 1 : 0;
	sprintf(*this, format, value);
	*this += " ";
	*this += units[m][unit];
}

zxStr zxStr::FormatNumber(int number) {
	zxStr string;
	char text[16];
	bool hit = false;

	// The table is static, so the counts of the previous call are still in it and have to be
	// cleared.
	for (int i = 0; i < numFormatList; i++) {
		formatList[i].count = 0;
	}
	for (int i = 0; i < numFormatList; i++) {
		while (number >= formatList[i].gran) {
			formatList[i].count++;
			number -= formatList[i].gran;
		}
	}
	// For 1000005 the counts are 0, 1 and 0 with 5 left over: "1," then "000," then "005". hit
	// marks that a group has been printed, after which the groups are zero-padded to three digits.
	for (int i = 0; i < numFormatList; i++) {
		if (formatList[i].count) {
			snprintf(text, sizeof(text), hit ? "%3.3i," : "%i,", formatList[i].count);
			string += text;
			hit = true;
		} else if (hit) {
			string += "000,";
		}
	}
	snprintf(text, sizeof(text), hit ? "%3.3i" : "%i", number);
	string += text;
	// Right-aligns to the width of "999,999,999"; longer results are not cut.
	while (string.Length() < 11) {
		string.Insert(' ', 0);
	}
	return string;
}

//
// [SECTION] Character sets
//

static inline bool IsCont(unsigned char c) {
	return c >= 0x80 && c <= 0xBF;
}

// Validates the UTF-8 while converting it. On malformed input or too little room it returns
// nullptr, and isobuf then holds a partial result without a terminator.
char *Q8_UTF8toISO8859_1(const char *utf8str, char *isobuf, int isobufLen, char invalidChar) {
	if (!utf8str || !isobuf || isobufLen < 1) {
		return nullptr;
	}
	const unsigned char *in = (const unsigned char *)utf8str;
	int i = 0;
	int o = 0;
	while (in[i]) {
		if (o >= isobufLen - 1) {
			return nullptr;
		}
		const unsigned char c = in[i];
		if (c < 0x80) {
			isobuf[o++] = (char)c;
			i++;
			continue;
		}
		bool representable = false;
		unsigned int codepoint = 0;
		// Two-byte sequences start at 0xC2, as 0xC0 and 0xC1 could only encode ASCII in an
		// overlong form.
		if (c >= 0xC2 && c <= 0xDF) {
			if (!IsCont(in[i + 1])) {
				return nullptr;
			}
			// For 0xC3 0xA9 this is 3 << 6 | 0x29 = 0xE9.
			codepoint = ((unsigned)(c & 0x1F) << 6) | (in[i + 1] & 0x3F);
			// every code point up to U+00FF is Latin-1
			representable = codepoint <= 0xFF;
			i += 2;
		} else if (c >= 0xE0 && c <= 0xEF) {
			const unsigned char c1 = in[i + 1];
			// The narrower limits reject overlong forms after 0xE0 and the surrogates after 0xED.
			// c1 is checked before the next byte is read, so a text that ends early is not read
			// past its terminator.
			const unsigned char lo = (c == 0xE0) ? 0xA0 : 0x80;
			const unsigned char hi = (c == 0xED) ? 0x9F : 0xBF;
			if (c1 < lo || c1 > hi || !IsCont(in[i + 2])) {
				return nullptr;
			}
			i += 3;
		} else if (c >= 0xF0 && c <= 0xF4) {
			const unsigned char c1 = in[i + 1];
			// Limits the result to U+10000 through U+10FFFF. Such sequences are only checked and
			// stepped over, since none of them fits in Latin-1.
			const unsigned char lo = (c == 0xF0) ? 0x90 : 0x80;
			const unsigned char hi = (c == 0xF4) ? 0x8F : 0xBF;
			if (c1 < lo || c1 > hi || !IsCont(in[i + 2]) || !IsCont(in[i + 3])) {
				return nullptr;
			}
			i += 4;
		} else {
			return nullptr;
		}
		if (representable) {
			isobuf[o++] = (char)codepoint;
		} else if (invalidChar != '\0') {
			isobuf[o++] = invalidChar;
		}
	}
	isobuf[o] = '\0';
	return isobuf;
}

char *Q8_ISO8859_1toUTF8(const char *isoStr, char *utf8buf, int utf8bufLen) {
	if (!isoStr || !utf8buf || utf8bufLen < 1) {
		return nullptr;
	}
	const unsigned char *in = (const unsigned char *)isoStr;
	int o = 0;
	for (int i = 0; in[i]; i++) {
		if (o >= utf8bufLen - 1) {
			return nullptr;
		}
		const unsigned char c = in[i];
		if (c < 0x80) {
			utf8buf[o++] = (char)c;
		} else {
			// Splits the byte into its top two and low six bits: 0xE9 becomes 0xC3 0xA9.
			utf8buf[o++] = (char)(0xC0 | (c >> 6));
			if (o >= utf8bufLen) {
				return nullptr;
			}
			utf8buf[o++] = (char)(0x80 | (c & 0x3F));
		}
	}
	// A two-byte character may have filled the buffer to its last byte, which leaves no room for
	// the terminator.
	if (o >= utf8bufLen) {
		return nullptr;
	}
	utf8buf[o] = '\0';
	return utf8buf;
}

// Goes by the lead byte alone. Stray continuation bytes and bytes from 0xF8 up count as 1, so a
// walk over malformed text still moves forward.
static size_t CodepointBytes(unsigned char c) {
	if (c >= 0xF0 && c <= 0xF7) {
		return 4;
	}
	if (c >= 0xE0) {
		return (c <= 0xEF) ? 3 : 1;
	}
	if (c >= 0xC0) {
		return 2;
	}
	return 1;
}

// Steps over one code point from i, stopping at the terminator.
static size_t StepCodepoint(const unsigned char *s, size_t i) {
	const size_t l = CodepointBytes(s[i]);
	size_t k = 1;
	while (k < l && s[i + k]) {
		k++;
	}
	return i + k;
}

// n is a limit in bytes, and SIZE_MAX means the whole string.
size_t Q8_UTF8CountCodepoints(const char *str, size_t n) {
	if (!str || n == 0) {
		return 0;
	}
	const unsigned char *s = (const unsigned char *)str;
	if (n == SIZE_MAX) {
		n = strlen(str);
	}
	size_t count = 0;
	size_t i = 0;
	while (i < n && s[i]) {
		const size_t next = StepCodepoint(s, i);
		// A code point that the limit cuts in two is not counted: 0xC3 0xA9 with n of 1 gives 0.
		if (next > n) {
			break;
		}
		count++;
		i = next;
	}
	return count;
}

// Returns the length in bytes of what remains: 0xC3 0xA9 'a' with n of 1 is cut after 2 bytes. An
// n of 0 cuts nothing, and neither does one beyond the end of the text.
size_t Q8_UTF8CutOffAfterNCodepoints(char *str, size_t n) {
	if (!str) {
		return 0;
	}
	unsigned char *s = (unsigned char *)str;
	if (n == 0) {
		return strlen(str);
	}
	size_t i = 0;
	size_t count = 0;
	while (s[i]) {
		i = StepCodepoint(s, i);
		if (++count == n) {
			str[i] = '\0';
			return i;
		}
	}
	return i;
}
