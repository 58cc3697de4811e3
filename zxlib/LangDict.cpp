/*
 * Keeps the texts of a language table in a list, in order of arrival, with two hash indexes that
 * hold positions in that list: one by key for lookups, one by text for finding duplicates. Entries
 * from a language file and texts added at run time both go through Append, which keeps the list,
 * both indexes and the largest key number in step. GetString and AddString may hand out pointers
 * into the stored entries, so a caller must not hold them across a change to the table. Saving
 * writes the list in order, which lets a reload rebuild the same precedence among equal keys.
 */
#include "zxlib/LangDict.h"

#include <climits>
#include <cstdlib>

#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "zxlib/Lexer.h"
#include "zxlib/Lib.h"

static const char *const STRTABLE_ID = "#str_";
static const int STRTABLE_ID_LENGTH = 5;

// The invalid-key warning is given once per process.
static bool langDictInvalidKeyWarned = false;

zxLangDict::zxLangDict() : args(256), hash(4096, 8192), baseID(0), valueHash(4096, 8192), maxKeyNumber(LLONG_MIN) {
	hash.SetGranularity(256);
	valueHash.SetGranularity(256);
}

zxLangDict::~zxLangDict() {
	Clear();
	hash.Free();
	valueHash.Free();
	args.Clear();
}

// The indexes store positions in args, so all three are emptied together. baseID survives, so
// numbering in the emptied table starts from it again.
void zxLangDict::Clear() {
	args.Clear();
	hash.Clear();
	valueHash.Clear();
	maxKeyNumber = LLONG_MIN;
}

bool zxLangDict::Load(const char *fileName, bool clear) {
	// Clearing comes before the read, so a failed load with clear set leaves the table empty.
	if (clear) {
		Clear();
	}

	void *buffer = nullptr;
	const int len = zxLib::fileSystem->ReadFile(fileName, &buffer);
	if (len <= 0) {
		if (buffer) {
			zxLib::fileSystem->FreeFile(buffer);
		}
		return false;
	}

	// Without LEXFL_NOSTRINGCONCAT the lexer would join a key and the value after it into one
	// string. A value can still span several quoted parts when a backslash stands between them.
	zxLexer src(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWMULTICHARLITERALS |
				LEXFL_ALLOWBACKSLASHSTRINGCONCAT);
	if (!src.LoadMemory(static_cast<const char *>(buffer), len, fileName)) {
		zxLib::fileSystem->FreeFile(buffer);
		return false;
	}

	src.ExpectTokenString("{");

	zxToken tok, tok2;
	while (src.ReadToken(&tok)) {
		if (tok == "}") {
			break;
		}
		// Tokens are taken in pairs; a last key without a value is dropped.
		if (!src.ReadToken(&tok2)) {
			break;
		}
		if (tok2 == "}") {
			break;
		}
		if (tok.Cmpn("#font_", 6) != 0) {
			AddKeyVal(tok.c_str(), tok2.c_str());
		}
	}

	zxLib::Printf("%i strings read from %s\n", args.Num(), fileName);
	src.FreeSource();
	// The lexer reads the buffer in place, so it may be freed only after the last token is read.
	zxLib::fileSystem->FreeFile(buffer);
	return true;
}

// A text as it goes between the quotes of a language file, so that the reader's escape
// handling gives it back.
static void AppendEscaped(zxStr &out, const char *text) {
	for (const char *p = text; *p; p++) {
		switch (*p) {
		case '\t':
			out += "\\t";
			break;
		case '\n':
		case '\r':
			out += "\\n";
			break;
		case '\\':
			out += "\\\\";
			break;
		case '"':
			out += "\\\"";
			break;
		default:
			out += *p;
			break;
		}
	}
}

void zxLangDict::Save(const char *fileName) {
	zxFile *outFile = zxLib::fileSystem->OpenFileWrite(fileName, "fs_savepath");
	if (!outFile) {
		zxLib::Warning("Couldn't open for writing: %s", fileName);
		return;
	}
	// The lexer skips these comment lines as white space, so Load still finds the brace as its
	// first token.
	outFile->WriteFloatString("// string table\n// english\n//\n\n{\n");
	zxStr line;
	for (int i = 0; i < args.Num(); i++) {
		line = "\t\"";
		AppendEscaped(line, args[i].key.c_str());
		line += "\"\t\"";
		AppendEscaped(line, args[i].value.c_str());
		line += "\"\n";
		outFile->Write(line.c_str(), line.Length());
	}
	outFile->WriteFloatString("\n}\n");
	zxLib::fileSystem->CloseFile(outFile);
}

const char *zxLangDict::GetString(const char *str) const {
	if (!str || str[0] == '\0') {
		return "";
	}
	if (zxStr::Cmpn(str, STRTABLE_ID, STRTABLE_ID_LENGTH) == 0) {
		const int hashKey = GetHashKey(str);
		for (int i = hash.First(hashKey); i != -1; i = hash.Next(i)) {
			// Different keys can share a hash, as "#str_1" and "#str_00001" both give 1, so the
			// whole key is compared.
			if (args[i].key.Cmp(str) == 0) {
				return args[i].value.c_str();
			}
		}
		zxLib::Warning("Unknown string id %s", str);
		return str;
	}
	return str;
}

const char *zxLangDict::AddString(const char *str) {
	if (ExcludeString(str)) {
		return str;
	}
	// The first entry of the text, as a walk from the start would find it.
	int found = -1;
	for (int i = valueHash.First(zxStr::Hash(str)); i != -1; i = valueHash.Next(i)) {
		if (args[i].value.Cmp(str) == 0 && (found < 0 || i < found)) {
			found = i;
		}
	}
	if (found >= 0) {
		return args[found].key.c_str();
	}
	zxLangKeyValue kv;
	// With 7 as the largest number and baseID 0 the new key is "#str_00008".
	kv.key = va("#str_%05i", GetNextId());
	kv.value = str;
	return args[Append(kv)].key.c_str();
}

void zxLangDict::AddKeyVal(const char *key, const char *val) {
	zxLangKeyValue kv;
	kv.key = key;
	kv.value = val;
	Append(kv);
}

// The number after the key's "#str_" prefixes, clamped so that a huge number in a file
// cannot overflow the next one.
static long long KeyNumber(const zxStr &key) {
	const char *p = key.c_str();
	// A repeated prefix is skipped too: "#str_#str_00012" counts as 12. Without digits after it
	// the number is 0.
	while (zxStr::Cmpn(p, STRTABLE_ID, STRTABLE_ID_LENGTH) == 0) {
		p += STRTABLE_ID_LENGTH;
	}
	const long long num = strtoll(p, nullptr, 10);
	return num > INT_MAX ? INT_MAX : num < INT_MIN ? INT_MIN
												   : num;
}

int zxLangDict::Append(const zxLangKeyValue &kv) {
	// The list doubles: grown by a fixed step, a large table would copy every entry again
	// at each step.
	if (args.Num() >= args.NumAllocated()) {
		args.Resize(args.Num() < 256 ? 256 : args.Num() * 2);
	}
	const int index = args.Append(kv);
	hash.Add(GetHashKey(kv.key.c_str()), index);
	valueHash.Add(zxStr::Hash(kv.value.c_str()), index);
	const long long num = KeyNumber(kv.key);
	if (num > maxKeyNumber) {
		maxKeyNumber = num;
	}
	return index;
}

const zxLangKeyValue *zxLangDict::GetKeyVal(int i) const {
	if (i < 0 || i >= args.Num()) {
		return nullptr;
	}
	return &args[i];
}

bool zxLangDict::ExcludeString(const char *str) const {
	if (!str) {
		return true;
	}
	const int len = static_cast<int>(strlen(str));
	if (len < 2) {
		return true;
	}
	if (zxStr::Cmpn(str, STRTABLE_ID, STRTABLE_ID_LENGTH) == 0) {
		return true;
	}
	if (zxStr::Icmpn(str, "gui::", 5) == 0) {
		return true;
	}
	if (str[0] == '$') {
		return true;
	}
	// Only ASCII letters count: "100%" is excluded, "10 m" is not.
	for (int i = 0; i < len; i++) {
		const char c = str[i];
		if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
			return false;
		}
	}
	return true;
}

int zxLangDict::GetNextId() const {
	if (args.Num() == 0) {
		return baseID;
	}
	// An empty table starts at baseID itself, otherwise numbering continues after the larger
	// value: baseID 100 with keys up to 7 gives 101.
	const long long id = maxKeyNumber > baseID ? maxKeyNumber : baseID;
	return id >= INT_MAX ? INT_MAX : static_cast<int>(id + 1);
}

int zxLangDict::GetHashKey(const char *str) const {
	const char *const key = str;
	unsigned int hashKey = 0;
	// the prefix is skipped unread, but never beyond the end of a shorter key
	for (int i = 0; i < STRTABLE_ID_LENGTH && *str; i++) {
		str++;
	}
	for (; *str; str++) {
		const char c = *str;
		if (c < '0' || c > '9') {
			if (!langDictInvalidKeyWarned) {
				langDictInvalidKeyWarned = true;
				zxLib::Warning("We have at least one invalid key in a language dict: %s\n"
							   " (might still work, but Vesk3 really wants #str_01234, i.e. only a number after '#str_')\n",
							   key);
			}
		}
		// "#str_00042" gives 42. Other characters are mixed in by their distance from '0', so
		// "#str_1a" gives 10 + 49 = 59; unsigned arithmetic lets long keys wrap around.
		hashKey = hashKey * 10u + static_cast<unsigned int>(c - '0');
	}
	return static_cast<int>(hashKey);
}
